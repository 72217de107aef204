/*
 * Builds a reader installation on disk from a seed and a set of options, as a test fixture or a
 * demo. ParseOptions turns the command line into a GeneratorOptions; Generate then checks the
 * inputs, computes the password strings once and has everything written to a locked folder beside
 * the output, which takes the output's name only when all is done. GenerateOne fills one
 * installation in a fixed order: configuration and run files, libraries, checks on what was
 * written, and the manifest at the end. Failures travel up as a false return with the reason in
 * *error.
 */
#include "tools/mkreaderfix/Generator.h"

#include "core/Enumerations.h"
#include "core/GlobalPaths.h"
#include "core/users/InstallationKey.h"
#include "core/users/ServicePasswords.h"
#include "platform/IniFile.h"
#include "platform/InstallationRoot.h"
#include "readerlibs/common/Digest.h"
#include "readerlibs/common/Files.h"
#include "readerlibs/common/KeyFile.h"
#include "readerlibs/common/UserStore.h"
#include "tools/mkreaderfix/Writers.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kivo::fix {

// The state moves on by a fixed odd step and wraps modulo 2^64, which is intended; the shifts and
// multiplications then scramble a copy of it. The same seed gives the same sequence, so an
// additional call anywhere shifts all values drawn after it and changes the generated data.
uint64_t SplitMix64::Next()
{
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The result
// lies in [0, 1): the largest value is (2^53 - 1) / 2^53, so 1.0 itself is not reached. Uses up
// one call of Next().
double SplitMix64::Uniform()
{
    return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

std::string UsageText()
{
    std::string variants;
    // Lists the names from the same table that IsVariant searches, so the help text and the
    // accepted values cannot drift apart.
    for (const char* name : kVariants)
        variants += std::string(variants.empty() ? "" : ", ") + name;
    return "usage: mkreaderfix --out DIR [--variant NAME | --all-variants] [--large] [--orbital] [--seed N]\n"
           "                   [--lib-dir DIR] [--key-file FILE | --random-key] [--no-hash] [--demo] [--force]\n"
           "variants: "
        + variants + "\n";
}

bool IsVariant(const std::string& name)
{
    return std::any_of(std::begin(kVariants), std::end(kVariants), [&](const char* v) { return name == v; });
}

// Collects into a local object and assigns *options only at the very end, so a failed parse leaves
// the caller's options untouched and *error filled. An option given twice takes its last value.
// Rules about combinations are checked after the loop, which makes them independent of the order
// of the arguments.
bool ParseOptions(const std::vector<std::string>& args, GeneratorOptions* options, std::string* error)
{
    GeneratorOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fetches the argument after the option and moves i onto it, so the loop's own ++i then
        // steps past the value. The reference a was bound before that and still names the option
        // in the message. The next argument is taken whatever it looks like, even with leading
        // dashes.
        auto value = [&](std::string* target) {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            *target = args[++i];
            return true;
        };
        if (a == "--out") {
            if (!value(&o.out))
                return false;
        } else if (a == "--variant") {
            if (!value(&o.variant))
                return false;
            if (!IsVariant(o.variant)) {
                *error = "unknown variant: " + o.variant;
                return false;
            }
        } else if (a == "--seed") {
            std::string text;
            if (!value(&text))
                return false;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), o.seed);
            // from_chars stops at the first character it cannot use: "12x" yields 12 with end at
            // the x, and the comparison with the end of the text refuses it. Leading blanks are
            // not skipped, and a number too large for the seed is reported through ec.
            if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
                *error = "--seed needs a whole number: " + text;
                return false;
            }
        } else if (a == "--lib-dir") {
            if (!value(&o.libDir))
                return false;
        } else if (a == "--key-file") {
            if (!value(&o.keyFile))
                return false;
        } else if (a == "--all-variants") {
            o.allVariants = true;
        } else if (a == "--large") {
            o.large = true;
        } else if (a == "--orbital") {
            o.orbital = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--random-key") {
            o.randomKey = true;
        } else if (a == "--no-hash") {
            o.noHash = true;
        } else if (a == "--force") {
            o.force = true;
        } else {
            *error = "unknown option: " + a;
            return false;
        }
    }
    // Also catches an --out whose value is an empty string.
    if (o.out.empty()) {
        *error = "--out is required";
        return false;
    }
    if (o.randomKey && !o.keyFile.empty()) {
        *error = "--key-file and --random-key exclude each other";
        return false;
    }
    // Searches the raw arguments instead of looking at o.variant, because the stored value cannot
    // tell an explicit "--variant base" from a variant that was set without the option.
    const bool variantGiven = std::find(args.begin(), args.end(), "--variant") != args.end();
    if (o.allVariants && variantGiven) {
        *error = "--variant and --all-variants exclude each other";
        return false;
    }
    // An explicit "--variant base" is still accepted together with --demo.
    if (o.demo && (o.allVariants || o.variant != "base")) {
        *error = "--demo writes the base installation only";
        return false;
    }
    // The demo's introduction lists an orbital scan as run 12, so the demo needs that run whether
    // or not --orbital was given.
    if (o.demo)
        o.orbital = true;
    *options = std::move(o);
    return true;
}

// Ends each line with CR LF, the last one included; an empty entry gives a blank line. The views
// are read only during the call, so callers may pass strings built inside the braces, which live
// until the full expression ends.
std::string CrLf(std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

bool WriteText(const std::string& path, std::string_view bytes, std::string* error, unsigned mode)
{
    // A failure to create the folders is not reported here: the file then cannot be opened, and
    // the check of the stream below catches it.
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write error such as a full disk may show up only here. The
    // stream has to be tested after it, not before.
    out.close();
    // chmod sets the mode exactly as passed, without the umask taking bits away. It is not reached
    // when the stream has failed.
    if (!out || ::chmod(path.c_str(), mode) != 0) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

namespace {

std::string Join(const std::string& root, std::string_view relative)
{
    return root + "/" + std::string(relative);
}

// With drive C mapped to ".", the Windows paths correspond to folders that GenerateOne creates
// under the root: C:\Users\Operator1\Documents is Users/Operator1/Documents.
std::string KivoRootIni()
{
    return CrLf({"[Drives]", "C=.", "[Folders]", "LocalAppData=C:\\AppData\\Local", "CommonAppData=C:\\ProgramData",
        "Documents=C:\\Users\\Operator1\\Documents", "[Registry]", "Machine=registry.json", "User=registry-user.json"});
}

// The reader software's folder, as the registry names it.
constexpr const char* kControlAppKey = "SOFTWARE\\ZEP Norimatics\\Halvar\\1\\ControlApp";

// Backslashes are escaped twice, once for C++ and once for JSON: four in the source are two in the
// file and one in the value. The ControlApp key must stay equal to kControlAppKey, because
// ProgramKeyFile reads MainDir from it, and MainDir must lead to the Reader folder that
// GenerateOne creates.
std::string RegistryJson()
{
    return "{ \"format\": \"kivo-registry/1\",\n"
           "  \"keys\": {\n"
           "    \"SOFTWARE\\\\ZEP Norimatics\\\\Halvar\\\\1\\\\ControlApp\": {\n"
           "      \"MainDir\": \"C:\\\\Reader\", \"Version\": \"5.20\", \"USER\": \"Operator1\",\n"
           "      \"USERPATH\": \"C:\\\\Users\\\\Operator1\\\\Data\", \"UserRoot\": \"C:\\\\Users\\\\Operator1\",\n"
           "      \"ExecuteOnlyUser\": false, \"AUTOOPENTESTRUNNO\": 0 },\n"
           "    \"SOFTWARE\\\\ZEP Norimatics\\\\Kivo\\\\1\\\\RegisteredReaders\\\\Halvar\": { \"Version\": \"5.00\" "
           "},\n"
           "    \"SOFTWARE\\\\ZEP Norimatics\\\\Kivo\\\\1\\\\EvalApp\": { \"MainDir\": \"C:\\\\Program\" } } }\n";
}

// The two password arguments are the finished Argon2id strings from MakeSecrets, not plain text.
// The no-libraries variant differs only in the names of the two libraries, which come from the
// kAbsent constants.
std::string KivoIni(
    const GeneratorOptions& options, const std::string& hashServicePassword, const std::string& repairPassword)
{
    const bool noLibraries = options.variant == "no-libraries";
    return CrLf({"[AppPath]", "System=System\\", "Images=Img\\", "[AppSettings]", "NoOfMaxOpendTestruns=20",
        options.demo ? "AutoLockInterval=10" : "AutoLockInterval=0", "[Control]", "EXEDLLPath=ExeDLL\\",
        std::string("ExpImpDLL=") + (noLibraries ? kAbsentExpImpLibrary : "libkivo_expimp.so"),
        std::string("LoginDLL=") + (noLibraries ? kAbsentLoginLibrary : "libkivo_login.so"), "UserDBPath=Stamm\\",
        "[LogManager]", "Logging=On", "[Service]", "HashServicePassword=" + hashServicePassword,
        "RepairPassword=" + repairPassword, "[TestrunTable]", "SP_MeasDBNr=True", "SP_TestName=True", "SP_Date=True",
        "SP_Time=True", "SP_MeasTyp=True", "SP_Comment=True"});
}

std::string RepositoryXml()
{
    // A null driver means that the row gets no DRIVER attribute at all, rather than an empty one.
    struct Row {
        const char* name;
        const char* type;
        const char* path;
        const char* driver;
        int userDb;
    };
    static const Row rows[] = {
        {"DBMapping", "atXML", "@System@Mapping", nullptr, 0},
        {"Logging", "atText", "@WinUserApp@Log", nullptr, 0},
        {"CommonSettings", "atXML", "@AllUserApp@Settings", nullptr, 0},
        {"WinUserSettings", "atXML", "@WinUserApp@Settings", nullptr, 0},
        {"KIVODefaults", "atXML", "@System@", nullptr, 0},
        {"MessTypDB", "atXML", "@System@", nullptr, 0},
        {"MethodTemplateDB", "atXML", "@System@MethodTemplates", nullptr, 0},
        {"CommonTemplateDB", "atXML", "@AllUserApp@Templates", nullptr, 0},
        {"ZEPUserSettings", "atXML", "@OrgUser@Settings", nullptr, 1},
        {"TestrunSettings", "atXML", "@User@Settings", nullptr, 1},
        {"UserTemplateDB", "atXML", "@OrgUser@Templates", nullptr, 1},
        {"LayoutTemplateDB", "atXML", "@OrgUser@Layouts", nullptr, 1},
        {"FDABackup", "atXML", "@User@Backup", nullptr, 1},
        {"ReaderUser", "ttDBase", "@User@", "STANDARD", 1},
        {"Definit", "ttDBase", "@OrgUser@", "STANDARD", 1},
    };
    // The field names declared here must match the attribute names written for the rows below, so
    // a new column needs a change in both places.
    std::string xml = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                      "<FIELD attrname=\"DBNAME\" fieldtype=\"string\" WIDTH=\"40\"/>"
                      "<FIELD attrname=\"DBTYPE\" fieldtype=\"string\" WIDTH=\"20\"/>"
                      "<FIELD attrname=\"PATH\" fieldtype=\"string\" WIDTH=\"255\"/>"
                      "<FIELD attrname=\"DRIVER\" fieldtype=\"string\" WIDTH=\"40\"/>"
                      "<FIELD attrname=\"USERDB\" fieldtype=\"i4\"/>"
                      "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (const Row& r : rows) {
        // The values go into the XML unescaped. That works because the table holds no quotes,
        // ampersands or angle brackets; new rows must keep to this.
        xml += std::string("<ROW DBNAME=\"") + r.name + "\" DBTYPE=\"" + r.type + "\" PATH=\"" + r.path + "\"";
        if (r.driver)
            xml += std::string(" DRIVER=\"") + r.driver + "\"";
        xml += " USERDB=\"" + std::to_string(r.userDb) + "\"/>";
    }
    xml += "</ROWDATA></DATAPACKET>";
    return xml;
}

// The defaults document: its four sections, none holding defaults.
std::string DefaultsXml()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><KivoDefaultSettings><KivoDefaults/>"
           "<WinUserDefaults/><ZEPUserDefaults/><TestrunDefaults/></KivoDefaultSettings>";
}

std::string MessTypXml()
{
    std::string xml = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                      "<FIELD attrname=\"Conf\" fieldtype=\"i4\"/>"
                      "<FIELD attrname=\"Method\" fieldtype=\"string\" WIDTH=\"20\"/>"
                      "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    // Writes one row for each index below MESSID_UNDEF, with Conf counted from 1: index 0 becomes
    // Conf="1". The numbers therefore follow the order of TMessTypIDNames, and reordering that
    // table changes the file.
    for (int i = 0; i < MESSID_UNDEF; ++i)
        xml += "<ROW Conf=\"" + std::to_string(i + 1) + "\" Method=\"" + TMessTypIDNames[i] + "\"/>";
    xml += "</ROWDATA></DATAPACKET>";
    return xml;
}

std::string ReaderIni(const GeneratorOptions& options)
{
    // hashKeyFileEntry replaces the whole line, key name and equals sign included, not just the
    // path. The default path leads from Reader/ExeDLL, where this ini is written, to the key file
    // in Reader/Stamm.
    const std::string keyEntry
        = options.hashKeyFileEntry.empty() ? "HashKeyFile=../Stamm/kivo-hash.key" : options.hashKeyFileEntry;
    // The older schema has neither field; the libraries read the absent keys as "none".
    if (options.variant == "legacy-schema")
        return CrLf({"[Database]", "TestRunTable=TESTRUN", "NumberField=NR", "HashField=AMHV", "MarkField=SELEXP",
            "ModifiedField=MODIFSTAT", "[Security]", keyEntry});
    return CrLf({"[Database]", "TestRunTable=TESTRUN", "NumberField=NR", "HashField=AMHV", "MarkField=SELEXP",
        "SignatureField=SIGNATURES", "AuditField=AUDIT", "ModifiedField=MODIFSTAT", "[Security]", keyEntry});
}

// A key file is a few dozen bytes; anything larger is none.
constexpr uint64_t kMaxKeyFileSize = 4096;
// CheckInputs and CopyLibraries both go through this list. KivoIni spells out the same names, so a
// renamed library has to be changed there too.
constexpr const char* kLibraries[] = {"libkivo_expimp.so", "libkivo_login.so"};

// The given key file's text when it is a key file.
bool ReadGivenKeyFile(const std::string& path, std::string* text, std::string* error)
{
    std::string why;
    if (!krl::readFile(path, kMaxKeyFileSize, text, &why)) {
        *error = "key file unusable: " + why;
        return false;
    }
    krl::HashKey key;
    // Parsing serves only as a check of the form; the caller gets the text as it was read and has
    // to wipe it after use.
    if (!key.parse(*text)) {
        // The refused file may still hold secret material, and clear() alone would leave its bytes
        // in the buffer, so they are overwritten first.
        sodium_memzero(text->data(), text->size());
        text->clear();
        *error = "key file unusable: " + path + " is no key file of the form kivo-hmac-sha256/1";
        return false;
    }
    return true;
}

// The identification, type and machine of an ELF file (at the same place in either class); empty for another file.
std::string ElfStart(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Twenty bytes cover the 16 of the identification, the type at offset 16 and the machine at
    // offset 18. A shorter file fails the read and counts as no ELF file.
    std::string bytes(20, '\0');
    if (!in.read(bytes.data(), std::streamsize(bytes.size())) || bytes.compare(0, SELFMAG, ELFMAG) != 0)
        return {};
    return bytes;
}

} // namespace

// Takes the running generator as the model: a library fits when its class, byte order and machine
// equal those of /proc/self/exe and its type is ET_DYN. If either file cannot be read as ELF, the
// answer is false.
bool IsSharedObjectForThisMachine(const std::string& path)
{
    const std::string library = ElfStart(path);
    const std::string self = ElfStart("/proc/self/exe");
    if (library.empty() || self.empty())
        return false;
    // The cast to unsigned char keeps bytes from 0x80 upwards from turning into huge values where
    // char is signed.
    const auto byte = [&](size_t i) { return unsigned(static_cast<unsigned char>(library[i])); };
    // The type is stored in the file's own byte order. The bytes 03 00 in a little-endian file and
    // 00 03 in a big-endian one both give 3, which is ET_DYN.
    const unsigned type = library[EI_DATA] == ELFDATA2LSB ? byte(16) | byte(17) << 8 : byte(16) << 8 | byte(17);
    // The two machine bytes can be compared raw, because the byte order of both files has already
    // been found equal.
    return library[EI_CLASS] == self[EI_CLASS] && library[EI_DATA] == self[EI_DATA] && type == ET_DYN
        && library.compare(18, 2, self, 18, 2) == 0;
}

namespace {

// The inputs, checked before anything is written: a given key file must be one, a given library folder must hold
// both libraries.
bool CheckInputs(const GeneratorOptions& options, std::string* error)
{
    if (!options.keyFile.empty()) {
        std::string text;
        const bool ok = ReadGivenKeyFile(options.keyFile, &text, error);
        // Only the verdict matters here. KeyFileText reads the file again when its text is needed,
        // so this copy of the key is wiped at once, after a failure as well.
        sodium_memzero(text.data(), text.size());
        if (!ok)
            return false;
    }
    if (options.libDir.empty())
        return true;
    std::error_code ec;
    if (!fs::is_directory(options.libDir, ec)) {
        *error = "library folder missing: " + options.libDir;
        return false;
    }
    // Both files are looked for before either is examined as ELF. A missing library would fail the
    // ELF test too, but with a message that misleads the user.
    for (const char* name : kLibraries) {
        const std::string path = (fs::path(options.libDir) / name).string();
        if (!fs::is_regular_file(path, ec) || ::access(path.c_str(), R_OK) != 0) {
            *error = "library missing or unreadable: " + path;
            return false;
        }
    }
    for (const char* name : kLibraries) {
        const std::string path = (fs::path(options.libDir) / name).string();
        if (!IsSharedObjectForThisMachine(path)) {
            *error = "no shared library for this machine (an ELF shared object of its class and kind): " + path;
            return false;
        }
    }
    return true;
}

// Chooses the key's source: a given file is passed on with its text unchanged, otherwise the key
// is random or derived from the seed. Seed 7, for example, hashes the text "kivo-fixture-key/1:7".
// The caller has to wipe *text.
bool KeyFileText(const GeneratorOptions& options, std::string* text, std::string* error)
{
    if (!options.keyFile.empty())
        return ReadGivenKeyFile(options.keyFile, text, error);
    krl::Digest key {};
    if (options.randomKey) {
        randombytes_buf(key.data(), key.size());
    } else {
        // Public by design: derived from the seed so that the fixture is reproducible.
        const std::string material = "kivo-fixture-key/1:" + std::to_string(options.seed);
        crypto_hash_sha256(key.data(), reinterpret_cast<const unsigned char*>(material.data()), material.size());
    }
    *text = CrLf({"kivo-hmac-sha256/1", krl::toHex(key)});
    // Wipes the binary key only; its hexadecimal form lives on in *text until GenerateOne has
    // written it.
    sodium_memzero(key.data(), key.size());
    return true;
}

// What a newcomer finds in the demo, ahead of the passwords.
std::string DemoIntroduction()
{
    // This is fixed text, kept in step by hand: the 10 minutes repeat the AutoLockInterval that
    // KivoIni sets for the demo, and the run numbers have to agree with the runs that are written.
    return CrLf({"Kivo demo installation", "",
        "A reader installation with generated test runs, written by ./run.sh on its first start. ./run.sh starts",
        "Kivo on it every time and never writes it again; delete this folder to start afresh.", "",
        "Test runs in Users/Operator1/Data:",
        "  1, 11    absorbance end point with a standard curve (11: another filter)",
        "  2, 10    fluorescence kinetics with an injection (10: continues run 2)",
        "  3        fluorescence polarisation", "  4        absorbance spectrum", "  5, 6     signed runs",
        "  7        changed after its hash value was stored", "  8        a run whose measurement table is missing",
        "  12       orbital scan", "",
        "The program locks itself after 10 minutes without input; unlock it with the password of the user."});
}

std::string ReadmeText(const GeneratorOptions& options)
{
    std::string text
        = options.demo ? DemoIntroduction() : CrLf({"Kivo test reader installation (variant " + options.variant + ")"});
    // The condition for the sentence about the key mirrors the choice in KeyFileText, where a
    // given file or a random key takes the place of the seed. A new key source has to be added in
    // both.
    text += CrLf({"", "Written by mkreaderfix, seed " + std::to_string(options.seed) + ".", "",
        "Start the program with: kivo --root <this folder>", "",
        options.randomKey || !options.keyFile.empty()
            ? "Reader/Stamm/kivo-hash.key was not derived from the seed."
            : "Reader/Stamm/kivo-hash.key is derived from the seed and therefore PUBLIC: it protects nothing. Use "
              "--random-key for any real use.",
        "", "Service passwords (public test passwords, valid only for this installation):",
        "  hash recalculation: " + std::string(kHashServicePassword), "  repair: " + std::string(kRepairPassword), "",
        "Users (public test passwords):"});
    for (const FixtureUser& u : kFixtureUsers) {
        std::string line = "  " + std::string(u.name);
        // resize pads with blanks to a fixed column but also cuts longer text. "  Operator1" has
        // 11 characters and gets two blanks; a name of more than 10 characters or a password of
        // more than 12 would lose the gap to the next column or be cut.
        line.resize(13, ' ');
        line += u.password;
        line.resize(26, ' ');
        text += CrLf({line + u.roles});
    }
    text += CrLf({"", std::string("Runs 5 and 6 carry a signature of ") + kSigner + "."});
    return text;
}

// The Argon2id string of a service password, salted from the seed.
bool ServiceHash(
    const GeneratorOptions& options, const char* key, const char* password, std::string* hash, std::string* error)
{
    // The label contains the name of the entry, so the two service passwords are salted under
    // different labels while the same seed reproduces the same strings.
    const SeedSalt salt(options, std::string("service:") + key);
    *hash = ServicePasswordHashWithSalt(QString::fromLatin1(password),
        QByteArray(reinterpret_cast<const char*>(salt.bytes.data()), static_cast<qsizetype>(salt.bytes.size())))
                .toStdString();
    // An empty string is how the hash function's failure is recognised here.
    if (hash->empty()) {
        *error = std::string("cannot hash the service password ") + key;
        return false;
    }
    return true;
}

// Where the program looks for the installation key: TInstallationKey::FilePath() with this installation's registry
// and KIVO.INI, mapped through its drives. FilePath() reads the program's globals, which are restored after.
bool ProgramKeyFile(const std::string& root, std::string* path, std::string* error)
{
    TInstallationRoot installation;
    QString why;
    TRegValue readerFolder;
    auto ini = std::make_unique<TMemIniFile>();
    // Reads registry.json and KIVO.INI back from disk through the program's own classes, so both
    // files must have been written before this is called.
    if (!installation.load(QString::fromStdString(root), &why)
        || !installation.registry(TRootKey::LocalMachine)
                .value(QLatin1String(kControlAppKey), QStringLiteral("MainDir"), &readerFolder)
        || !ini->loadFromFile(QString::fromStdString(root) + QStringLiteral("/Program/KIVO.INI"), &why)) {
        *error = "self-check: the installation's key file cannot be told: " + why.toStdString();
        return false;
    }
    // From here until the folder is restored the globals describe the new installation. There must
    // be no return in between, or the rest of the process would go on with them.
    const QString savedFolder = ControlSoftwareDir;
    ControlSoftwareDir = readerFolder.Text + QLatin1Char('\\');
    // The first swap puts the new ini into the global and keeps the old one in the local pointer;
    // the second reverses this, so the temporary ini is freed on return and the global gets its
    // own back.
    std::swap(IniFile, ini);
    const QString windows = TInstallationKey::FilePath();
    std::swap(IniFile, ini);
    ControlSoftwareDir = savedFolder;
    *path = installation.pathMap().toNative(windows, QString(), &why).toStdString();
    if (path->empty()) {
        *error = "self-check: the installation's key file " + windows.toStdString() + ": " + why.toStdString();
        return false;
    }
    return true;
}

// A plain file at the path counts as occupied, since it exists but is no directory. Generate then
// demands --force, as it does for a folder with contents.
bool EmptyOrAbsent(const std::string& dir)
{
    std::error_code ec;
    if (!fs::exists(dir, ec))
        return true;
    return fs::is_directory(dir, ec) && fs::is_empty(dir, ec);
}

bool CopyLibraries(const GeneratorOptions& options, const std::string& exeDll, std::string* error)
{
    for (const char* name : kLibraries) {
        const fs::path source = fs::path(options.libDir) / name;
        std::error_code ec;
        if (!fs::exists(source, ec)) {
            *error = "library missing: " + source.string();
            return false;
        }
        if (!fs::copy_file(source, fs::path(exeDll) / name, fs::copy_options::overwrite_existing, ec)) {
            *error = "cannot copy " + source.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

bool WriteManifest(const std::string& root, std::string* error)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::string relative = fs::relative(entry.path(), root).generic_string();
        // The manifest cannot contain its own hash, and the libraries are left out, so it says
        // nothing about the .so files that CopyLibraries put there.
        if (relative == "MANIFEST.sha256" || entry.path().extension() == ".so")
            continue;
        files.push_back(relative);
    }
    // A directory iterator returns entries in no defined order; sorting makes the manifest the
    // same for the same files.
    std::sort(files.begin(), files.end());
    std::string text;
    for (const std::string& relative : files) {
        // Read whole: the large run's table is megabytes.
        std::ifstream in(Join(root, relative), std::ios::binary);
        std::string bytes(static_cast<size_t>(fs::file_size(Join(root, relative))), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A file that yields fewer bytes than its size promised sets the fail bit and is refused,
        // so no hash of a partial read gets into the manifest. An empty file passes and is listed
        // with the hash of no bytes.
        if (!in) {
            *error = "cannot read " + Join(root, relative);
            return false;
        }
        // Hash, two blanks and relative path: the line format that sha256sum uses.
        text += krl::sha256Hex(bytes) + "  " + relative + "\n";
    }
    return WriteText(Join(root, "MANIFEST.sha256"), text, error);
}

// The Argon2id strings and the signer's key: the same for every variant of one seed, so computed once.
struct Secrets {
    std::string hashService;
    std::string repair;
    // The finished text of the user store, which GenerateOne writes unchanged.
    std::string users;
    // Produced together with the user store text and handed to FinishRuns once the files are on
    // disk.
    krl::SigningKey signerKey;
};

bool MakeSecrets(const GeneratorOptions& options, Secrets* secrets, std::string* error)
{
    return ServiceHash(options, "HashServicePassword", kHashServicePassword, &secrets->hashService, error)
        && ServiceHash(options, "RepairPassword", kRepairPassword, &secrets->repair, error)
        && UserStoreText(options, &secrets->users, &secrets->signerKey, error);
}

// A hidden folder beside the output folder, where the installation is written before it takes the output's name:
// a failure or a cut leaves no partial installation under that name. The folder stays locked (*lock) while it is
// written: one of an earlier run whose lock can be taken was left by a generator cut short, and goes first.
bool MakeSibling(const std::string& out, std::string* sibling, int* lock, std::string* error)
{
    std::error_code ec;
    std::string absolute = fs::absolute(out, ec).lexically_normal().string();
    // With a trailing slash, filename() would be empty and parent_path() the output folder itself,
    // so the sibling would be created inside the folder it is meant to replace.
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    const fs::path target(absolute);
    fs::create_directories(target.parent_path(), ec);
    const std::string prefix = "." + target.filename().string() + ".mkreaderfix-";
    std::vector<fs::path> left;
    for (const fs::directory_entry& e : fs::directory_iterator(target.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        // The six extra characters are those that mkdtemp puts in for XXXXXX. For an output named
        // demo this matches .demo.mkreaderfix-a1B2c3 but no longer or shorter name. Matches are
        // collected first and removed afterwards, so the folder is not changed while it is being
        // iterated.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            left.push_back(e.path());
    }
    for (const fs::path& p : left) {
        // O_NOFOLLOW refuses a symbolic link that bears such a name, and O_CLOEXEC keeps the
        // descriptor, and the lock that goes with it, out of programs started from this process.
        const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // LOCK_NB makes the call fail at once when another generator holds the lock; its folder is
        // then left alone.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            fs::remove_all(p, ec);
        if (fd >= 0)
            ::close(fd);
    }
    // Repeats only when the new folder was removed by another run in the short time between
    // mkdtemp and flock; every other outcome returns.
    while (true) {
        std::string pattern = (target.parent_path() / (prefix + "XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) {
            *error = "cannot create a folder beside " + out + ": " + std::strerror(errno);
            return false;
        }
        *lock = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st { };
        // fstat asks the open descriptor, not the path, so it still answers when the folder's name
        // is already gone. The link count tested below relies on that.
        if (*lock < 0 || ::flock(*lock, LOCK_EX | LOCK_NB) != 0 || ::fstat(*lock, &st) != 0) {
            *error = "cannot lock the folder " + pattern + ": " + std::strerror(errno);
            // Closed only after the message is built, because close may change errno.
            if (*lock >= 0)
                ::close(*lock);
            return false;
        }
        // Another run that found it before it was locked took it for left and removed it: another name.
        if (st.st_nlink == 0) {
            ::close(*lock);
            continue;
        }
        // mkdtemp makes it private; the installation gets the usual mode.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(pattern.c_str(), 0777 & ~mask);
        *sibling = pattern;
        // The descriptor in *lock stays open and passes to the caller, who must keep it until the
        // folder has been renamed or removed.
        return true;
    }
}

// Puts the written installation in place of the output folder (replaced when allowed).
bool ReplaceOutput(const GeneratorOptions& options, const std::string& written, std::string* error)
{
    std::error_code ec;
    // Generate has already insisted on --force for an occupied output. The old contents go only at
    // this point, after the new installation is complete, so a failure during generation leaves
    // the old output as it was.
    if (!EmptyOrAbsent(options.out)) {
        fs::remove_all(options.out, ec);
        if (ec) {
            *error = "cannot remove " + options.out + ": " + ec.message();
            return false;
        }
    } else if (fs::exists(options.out, ec)) {
        fs::remove(options.out, ec);
    }
    // The sibling lies in the same parent folder as the output, so this is a change of name and
    // not a copy.
    fs::rename(written, options.out, ec);
    if (ec) {
        *error = "cannot rename " + written + " to " + options.out + ": " + ec.message();
        return false;
    }
    return true;
}

// Fills options.out, which Generate has pointed at the sibling folder or a subfolder of it. The
// order matters: the later checks read files written earlier, and FinishRuns needs the key file,
// the run folder and the paths found by ProgramKeyFile.
bool GenerateOne(const GeneratorOptions& options, const Secrets& secrets, std::string* error)
{
    const std::string& root = options.out;
    std::error_code ec;
    for (const char* dir : {"Program/Img", "Program/System/MethodTemplates", "Program/System/Mapping", "Reader/ExeDLL",
             "Reader/Stamm", "Users/Operator1/Documents", "Users/Operator1/Data", "AppData/Local", "ProgramData"}) {
        // create_directories also returns false when the folder already exists, so only ec tells a
        // failure apart.
        if (!fs::create_directories(Join(root, dir), ec) && ec) {
            *error = "cannot create " + Join(root, dir) + ": " + ec.message();
            return false;
        }
    }

    // DbMapText reports this count along with the text, and CheckDbMap gets both once the files
    // are written.
    int semaCount = 0;
    const std::string dbMap = DbMapText(options, &semaCount);
    std::string keyText;
    if (!KeyFileText(options, &keyText, error))
        return false;
    const std::string exeDll = Join(root, "Reader/ExeDLL");
    const std::string runDir = Join(root, "Users/Operator1/Data");
    const std::string keyFile = Join(root, "Reader/Stamm/kivo-hash.key");
    // The chain stops at the first failure, so *error keeps the reason for that one. The key file
    // and the user store get mode 0600; the other files written here take the default.
    const bool written = WriteText(Join(root, "kivo-root.ini"), KivoRootIni(), error)
        && WriteText(Join(root, "registry.json"), RegistryJson(), error)
        && WriteText(Join(root, "README.txt"), ReadmeText(options), error)
        && WriteText(Join(root, "Program/KIVO.INI"), KivoIni(options, secrets.hashService, secrets.repair), error)
        && WriteText(Join(root, "Program/System/DataBaseRepository.xml"), RepositoryXml(), error)
        && WriteText(Join(root, "Program/System/MessTypDefinition.xml"), MessTypXml(), error)
        && WriteText(Join(root, "Program/System/KIVO.xml"), DefaultsXml(), error)
        && WriteText(Join(root, "Program/System/Mapping/DbMap.xml"), dbMap, error)
        && WriteText(Join(exeDll, "readerlib.ini"), ReaderIni(options), error)
        && WriteText(keyFile, keyText, error, 0600)
        && WriteText(Join(root, "Reader/Stamm/") + krl::kUserStoreName, secrets.users, error, 0600)
        && WriteRuns(options, runDir, Join(root, "Users/Operator1"), error);
    // Placed before the result is tested, so the key text is wiped when writing failed as well.
    sodium_memzero(keyText.data(), keyText.size());
    if (!written)
        return false;
    if (!options.libDir.empty() && !CopyLibraries(options, exeDll, error))
        return false;

    if (!CheckDbMap(dbMap, semaCount, error))
        return false;
    InstallationFolders folders {exeDll, {}, Join(root, "Reader/Stamm"), runDir};
    // ProgramKeyFile fills in programKeyFile first, because FinishRuns receives the folders with
    // that path already set.
    if (!ProgramKeyFile(root, &folders.programKeyFile, error)
        || !FinishRuns(options, folders, dbMap, secrets.signerKey, error))
        return false;
    // Widened only after every hash value was stored and checked with it.
    if (options.variant == "unsafe-key" && ::chmod(keyFile.c_str(), 0644) != 0) {
        *error = "cannot change the mode of " + keyFile;
        return false;
    }
    // Last, so that a folder with a manifest is a complete installation.
    return WriteManifest(root, error);
}

} // namespace

bool Generate(const GeneratorOptions& options, std::string* error)
{
    if (sodium_init() < 0) {
        *error = "libsodium cannot start";
        return false;
    }
    // Refused before anything is computed or written, so a forgotten --force costs no time and
    // changes nothing.
    if (!EmptyOrAbsent(options.out) && !options.force) {
        *error = "--out " + options.out + " is not empty (use --force to replace it)";
        return false;
    }
    Secrets secrets;
    std::string sibling;
    int lock = -1;
    // The order goes from cheap to lasting: input checks first, then the deliberately slow
    // Argon2id hashing, and the sibling folder last, so bad input leaves nothing behind on disk.
    if (!CheckInputs(options, error) || !MakeSecrets(options, &secrets, error)
        || !MakeSibling(options.out, &sibling, &lock, error))
        return false;
    // Closes the descriptor, and so gives up the lock, on every return below. That happens after
    // the rename or the clean-up, so another generator cannot take the folder for an abandoned one
    // while it is in use.
    const std::unique_ptr<int, void (*)(int*)> locked(&lock, [](int* fd) { ::close(*fd); });
    // Only the copy points to the sibling; options.out keeps the final name for ReplaceOutput and
    // its messages.
    GeneratorOptions into = options;
    into.out = sibling;
    bool written = true;
    if (!options.allVariants) {
        written = GenerateOne(into, secrets, error);
    } else {
        for (const char* name : kVariants) {
            GeneratorOptions one = into;
            one.allVariants = false;
            one.variant = name;
            // With all variants, each installation gets a subfolder named after its variant, such
            // as OUT/base, and the whole set takes the output's name in one rename.
            one.out = Join(into.out, name);
            // The large run shows size, not a variant's change: written once.
            one.large = options.large && one.variant == "base";
            if (!GenerateOne(one, secrets, error)) {
                *error = std::string(name) + ": " + *error;
                // The first variant that fails ends the run. The ones already written are removed
                // with the sibling, so no partial set appears under the output's name.
                written = false;
                break;
            }
        }
    }
    if (written && ReplaceOutput(options, sibling, error))
        return true;
    // Errors of the clean-up go into this local code and are dropped, so *error still names the
    // original cause.
    std::error_code ec;
    fs::remove_all(sibling, ec);
    return false;
}

} // namespace kivo::fix
