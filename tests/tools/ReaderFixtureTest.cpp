// The reader installation generator: deterministic output, its self-checks, and the installation the build writes
// (opened with the program's dBASE engine, settings and password box, and checked with the built reader libraries).

#include "core/GlobalPaths.h"
#include "core/XMLDocument.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/settings/SettingsDocuments.h"
#include "core/users/ServicePasswords.h"
#include "data/dbase/DbfTable.h"
#include "platform/InstallationRoot.h"
#include "readerlibs/common/KeyFile.h"
#include "readerlibs/dbfio/Dbfio.h"
#include "readerlibs/kivo_readerlib.h"
#include "tests/data/DalFixture.h"
#include "tests/readerlibs/ReaderLibrary.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"
#include "tools/mkreaderfix/Generator.h"

#include "data/ExpImpManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kivo;

namespace {

// An unreadable manifest gives an empty array, so the callers' isEmpty checks catch a missing
// installation as well as a failed run.
QByteArray Manifest(const QString& root)
{
    QFile f(root + QStringLiteral("/MANIFEST.sha256"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Generates into a fresh folder below dir; the manifest, empty on failure (then *error says why).
QByteArray GenerateInto(
    const test::TempDir& dir, const QString& name, fix::GeneratorOptions options, std::string* error = nullptr)
{
    // The options are a copy, so the caller's own keep their output folder unset and can be passed
    // again for the next folder.
    options.out = dir.FilePath(name).toStdString();
    std::string why;
    if (!fix::Generate(options, &why)) {
        if (error)
            *error = why;
        return {};
    }
    // The manifest holds a hash of each listed file's content, so comparing two of them compares
    // the generated files without reading these again.
    return Manifest(dir.FilePath(name));
}

// The folder that holds TESTRUN.DBF and one measurement table per run, named by the run's number:
// run 12 is 12.DBF.
QString RunDir(const QString& root)
{
    return root + QStringLiteral("/Users/Operator1/Data");
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The [Service] lines of KIVO.INI.
QByteArray ServiceLines(const QString& root)
{
    // The two lines are joined as they come from the split at the line feed, each with its
    // carriage return still on it; callers only count matches or compare two results, so this does
    // no harm.
    QByteArray lines;
    for (const QByteArray& line : ReadFile(root + QStringLiteral("/Program/KIVO.INI")).split('\n'))
        if (line.startsWith("HashServicePassword=") || line.startsWith("RepairPassword="))
            lines += line;
    return lines;
}

// A data packet's field definitions and rows, each element as its attributes in order.
std::vector<std::string> PacketElements(const QByteArray& xml)
{
    // Rows follow the field definitions, and the attributes keep their document order, so a
    // reordered attribute makes two packets differ while white space between the elements does
    // not. A document that does not parse gives an empty list; a caller that compares two packets
    // must check the number of elements first.
    std::vector<std::string> elements;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size())))
        return elements;
    for (const char* path : {"/DATAPACKET/METADATA/FIELDS/FIELD", "/DATAPACKET/ROWDATA/ROW"}) {
        for (pugi::xpath_node n : doc.select_nodes(path)) {
            std::string text = n.node().name();
            for (pugi::xml_attribute a : n.node().attributes())
                text += std::string(" ") + a.name() + "=" + a.value();
            elements.push_back(text);
        }
    }
    return elements;
}

} // namespace

// Folders a and b share all options, c differs in the seed and d in the key. That a and b agree
// also shows that the output folder's name does not get into the content.
TEST(ReaderFixtureGenerator, SameOptionsGiveTheSameManifestAndSeedOrRandomKeyChangeIt)
{
    test::TempDir dir;
    fix::GeneratorOptions options;
    const QByteArray first = GenerateInto(dir, QStringLiteral("a"), options);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first, GenerateInto(dir, QStringLiteral("b"), options));
    // A manifest line is the hash, two spaces and the path, so the spaces in front and the line
    // feed behind pin the whole path and not just a part of it.
    EXPECT_TRUE(first.contains("  Users/Operator1/Data/TESTRUN.DBF\n"));
    EXPECT_TRUE(first.contains("  Reader/Stamm/users.ini\n"));
    EXPECT_FALSE(first.contains(".so\n"));
    // The salted service password strings too come out the same for one seed.
    const QByteArray service = ServiceLines(dir.FilePath(QStringLiteral("a")));
    // One match for each of the two password entries: both are stored as Argon2id strings and
    // neither as plain text. Such a string carries its salt, so it repeats only when the salt is
    // derived from the seed.
    EXPECT_EQ(service.count("=$argon2id$"), 2) << service.constData();
    EXPECT_EQ(service, ServiceLines(dir.FilePath(QStringLiteral("b"))));

    fix::GeneratorOptions otherSeed = options;
    // Works only while the default seed is something else; were the default ever 7, this run would
    // equal the first and both comparisons below would fail.
    otherSeed.seed = 7;
    EXPECT_NE(first, GenerateInto(dir, QStringLiteral("c"), otherSeed));
    EXPECT_NE(service, ServiceLines(dir.FilePath(QStringLiteral("c"))));
    fix::GeneratorOptions randomKey = options;
    randomKey.randomKey = true;
    const QByteArray random = GenerateInto(dir, QStringLiteral("d"), randomKey);
    // An empty manifest would differ from the first too, so the run must have succeeded before the
    // comparison says anything about the key.
    ASSERT_FALSE(random.isEmpty());
    EXPECT_NE(first, random);
}

// Each case makes the generator write an installation that contradicts itself, either by a mapped
// name with "_Spoiled" appended (COMMENT becomes COMMENT_Spoiled) or by another key file entry.
// The generator must notice this in its own output, fail and name the item concerned.
TEST(ReaderFixtureGenerator, FailedSelfChecksNameTheirItem)
{
    test::TempDir dir;
    struct Case {
        const char* what;
        std::string spoilName;
        std::string keyEntry;
        const char* expected;
    } cases[] = {
        {"spoiled sema name", "SP_Comment", "", "SP_Comment_Spoiled"},
        {"spoiled field of TESTRUN", "COMMENT", "", "\"COMMENT_Spoiled\" of sema SP_Comment is not in TESTRUN"},
        {"spoiled measurement field", "KONZ_MANT", "",
            "\"KONZ_MANT_Spoiled\" of sema SM_Concentration is not in 1.DBF"},
        {"key file elsewhere", "", "HashKeyFile=../Stamm/other.key",
            "other.key\" is not the key file the program reads"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fix::GeneratorOptions options;
        options.spoilDbMapName = c.spoilName;
        options.hashKeyFileEntry = c.keyEntry;
        std::string error;
        // The counter gives each case its own output name, 0 to 3, so a case cannot meet the
        // folder of the one before.
        EXPECT_TRUE(GenerateInto(dir, QString::number(n++), options, &error).isEmpty());
        // These words tell a failed check of the written output from a refusal of the inputs,
        // which would also leave no manifest.
        EXPECT_NE(error.find("self-check"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // Written beside the output folder and dropped: nothing partial is left under any name.
        EXPECT_TRUE(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
}

// Each bad input is tried with an output folder that does not exist and with one that holds a
// file. Both runs are forced, so only a check made before the old folder is replaced can keep that
// file.
TEST(ReaderFixtureGenerator, BadInputsAreRefusedBeforeAnythingIsWritten)
{
    test::TempDir dir;
    const QString libs = dir.FilePath(QStringLiteral("libs"));
    // Only one of the two libraries is put here, so the refusal has to name the other.
    dir.WriteFile(QStringLiteral("libs/libkivo_expimp.so"), "elf");
    // The first line has the form of a header, but no hex digits follow: the file exists and can
    // be read, and is refused for its content.
    dir.WriteFile(QStringLiteral("badkey"), "kivo-hmac-sha256/1\r\nnot hex\r\n");
    // Libraries that the program could not load: text, and the built library as an executable or for another
    // machine (its ELF type and machine changed).
    const QByteArray library = test::ReadAll(QStringLiteral(KIVO_BINARY_DIR "/lib/kivo/libkivo_login.so"));
    // Guards the offsets 16 and 18 used below, and stops the test when the built library could not
    // be read.
    ASSERT_GT(library.size(), 20);
    // Returns a changed copy; the library itself must stay intact because it is also written as
    // the good login library and is the base of the next variant.
    const auto changed = [&](int at, char value) {
        QByteArray bytes = library;
        bytes[at] = value;
        return bytes;
    };
    // In an ELF header the type stands at offset 16, where 2 is an executable and 3 a shared
    // object, and the machine at offset 18. Flipping one bit there gives a foreign machine
    // whatever the build's own is: 0x3E for x86-64 becomes 0x7E. The text literal is split after
    // \x7F because the E that follows is a hex digit and would be taken into the escape.
    const struct {
        const char* folder;
        QByteArray bytes;
    } unloadable[] = {{"text",
                          "\x7F"
                          "ELF, but garbage"},
        {"executable", changed(16, 2)}, {"foreign", changed(18, char(library[18] ^ 0x40))}};
    // The login library is good in all three folders, so a refusal can only come from the other
    // one.
    for (const auto& u : unloadable) {
        dir.WriteFile(QStringLiteral("%1/libkivo_expimp.so").arg(QLatin1String(u.folder)), u.bytes);
        dir.WriteFile(QStringLiteral("%1/libkivo_login.so").arg(QLatin1String(u.folder)), library);
    }
    const QString old = dir.WriteFile(QStringLiteral("out/keep.txt"), "mine");
    struct Case {
        const char* what;
        QString keyFile;
        QString libDir;
        const char* expected;
    };
    // A case sets either the key file or the library folder and leaves the other empty, so only
    // one input can be at fault.
    const Case cases[] = {
        {"a missing key file", dir.FilePath(QStringLiteral("nokey")), QString(), "key file unusable"},
        {"a file that is no key file", dir.FilePath(QStringLiteral("badkey")), QString(), "is no key file"},
        {"a missing library folder", QString(), dir.FilePath(QStringLiteral("nolibs")), "library folder missing"},
        {"a library folder without the login library", QString(), libs, "libkivo_login.so"},
        {"a library of text", QString(), dir.FilePath(QStringLiteral("text")), "no shared library for this machine"},
        {"an executable", QString(), dir.FilePath(QStringLiteral("executable")), "no shared library"},
        {"a library of another machine", QString(), dir.FilePath(QStringLiteral("foreign")), "no shared library"},
    };
    // Taken once all inputs are written. The same list after a refusal shows that neither the
    // folder "new" nor a hidden working folder was left behind.
    const QStringList before = QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* out : {"new", "out"}) {
            fix::GeneratorOptions options;
            options.out = dir.FilePath(QLatin1String(out)).toStdString();
            // With force the generator may replace a folder that is not empty, so keep.txt
            // survives because of the order of the steps and not because the folder is protected.
            options.force = true;
            options.keyFile = c.keyFile.toStdString();
            options.libDir = c.libDir.toStdString();
            std::string error;
            EXPECT_FALSE(fix::Generate(options, &error));
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
            EXPECT_EQ(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
            EXPECT_TRUE(QFile::exists(old));
        }
    }
}

// The folder a generator cut short left beside the output goes with the next run; one that a running generator
// holds stays, and so does one of another output.
TEST(ReaderFixtureGenerator, FolderLeftByACutRunIsRemoved)
{
    // A working folder is named after its output, as ".out.mkreaderfix-" and six characters. The
    // three here differ in what should save them: the first has no holder and goes, the second is
    // locked, the third belongs to the output "other".
    test::TempDir dir;
    dir.WriteFile(QStringLiteral(".out.mkreaderfix-a1B2c3/Program/KIVO.INI"), "partial");
    dir.WriteFile(QStringLiteral(".out.mkreaderfix-d4E5f6/x"), "being written");
    dir.WriteFile(QStringLiteral(".other.mkreaderfix-g7H8i9/x"), "another output's");
    // Stands in for a running generator. flock belongs to the open file description, so a second
    // open of the folder conflicts with it even inside this process; the descriptor therefore has
    // to stay open until the generator has returned.
    const int held = ::open(QFile::encodeName(dir.FilePath(QStringLiteral(".out.mkreaderfix-d4E5f6"))).constData(),
        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    fix::GeneratorOptions options;
    std::string error;
    EXPECT_FALSE(GenerateInto(dir, QStringLiteral("out"), options, &error).isEmpty()) << error;
    ::close(held);
    // QDir lists by name, so the expected order is .other, .out, out. The whole list is compared,
    // which also shows that the generator's own working folder is gone.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList {QStringLiteral(".other.mkreaderfix-g7H8i9"), QStringLiteral(".out.mkreaderfix-d4E5f6"),
            QStringLiteral("out")}));
}

// The same options run twice and only force changes between the runs, so both the refusal and the
// replacement depend on that flag alone.
TEST(ReaderFixtureGenerator, NonEmptyOutputFolderIsRefusedWithoutForce)
{
    test::TempDir dir;
    const QString keep = dir.WriteFile(QStringLiteral("out/keep.txt"), "mine");
    fix::GeneratorOptions options;
    options.out = dir.FilePath(QStringLiteral("out")).toStdString();
    std::string error;
    EXPECT_FALSE(fix::Generate(options, &error));
    EXPECT_NE(error.find("not empty"), std::string::npos) << error;
    EXPECT_TRUE(QFile::exists(keep));

    options.force = true;
    EXPECT_TRUE(fix::Generate(options, &error)) << error;
    // Force replaces the folder as a whole; it does not write the installation among the files
    // that were there.
    EXPECT_FALSE(QFile::exists(keep));
}

TEST(ReaderFixtureGenerator, CommandLine)
{
    // The refused lines fix the rules: --out is needed and takes a value, a seed is digits to its
    // end, a variant must be a known one, and unknown switches fail. --key-file excludes
    // --random-key, --all-variants excludes --variant, and --demo goes neither with --all-variants
    // nor with the variant no-libraries.
    struct Case {
        std::vector<std::string> args;
        bool ok;
    } cases[] = {
        {{"--out", "x"}, true},
        {{"--out", "x", "--variant", "base", "--seed", "12", "--lib-dir", "l", "--no-hash", "--force"}, true},
        {{"--out", "x", "--key-file", "k"}, true},
        {{}, false},
        {{"--out"}, false},
        {{"--out", "x", "--seed", "12a"}, false},
        {{"--out", "x", "--variant", "nonsense"}, false},
        {{"--out", "x", "--key-file", "k", "--random-key"}, false},
        {{"--out", "x", "--bogus"}, false},
        {{"--out", "x", "--all-variants", "--large", "--orbital"}, true},
        {{"--out", "x", "--variant", "unsafe-key"}, true},
        {{"--out", "x", "--demo"}, true},
        {{"--out", "x", "--variant", "base", "--all-variants"}, false},
        {{"--out", "x", "--demo", "--all-variants"}, false},
        {{"--out", "x", "--demo", "--variant", "no-libraries"}, false},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a switch set by one line cannot influence the next.
        fix::GeneratorOptions options;
        std::string error;
        EXPECT_EQ(fix::ParseOptions(c.args, &options, &error), c.ok) << testing::PrintToString(c.args) << error;
    }
    fix::GeneratorOptions options;
    std::string error;
    ASSERT_TRUE(fix::ParseOptions({"--out", "x", "--seed", "12", "--no-hash"}, &options, &error));
    EXPECT_EQ(options.seed, 12u);
    EXPECT_TRUE(options.noHash);
    ASSERT_TRUE(fix::ParseOptions({"--out", "x", "--demo"}, &options, &error));
    // The demo brings the orbital run 12 but not the large run 9, which is what the test of the
    // demo step looks for on disk.
    EXPECT_TRUE(options.orbital);
    EXPECT_FALSE(options.large);
}

TEST(ReaderFixtureGenerator, AllVariantsWithBothRunsAreReproducible)
{
    test::TempDir dir;
    fix::GeneratorOptions options;
    // With all variants the output folder holds one installation per variant in a subfolder of its
    // name, such as a/base, each with its own manifest.
    options.allVariants = true;
    options.large = true;
    options.orbital = true;
    for (const char* name : {"a", "b"}) {
        options.out = dir.FilePath(QLatin1String(name)).toStdString();
        std::string error;
        ASSERT_TRUE(fix::Generate(options, &error)) << error;
    }
    for (const char* variant : fix::kVariants) {
        SCOPED_TRACE(variant);
        const QByteArray first = Manifest(dir.FilePath(QStringLiteral("a/") + QLatin1String(variant)));
        // Two missing manifests would compare equal below, so the first one must have content.
        ASSERT_FALSE(first.isEmpty());
        EXPECT_EQ(first, Manifest(dir.FilePath(QStringLiteral("b/") + QLatin1String(variant))));
        // The large run is written once, into base.
        EXPECT_EQ(first.contains("  Users/Operator1/Data/9.DBF\n"), std::string_view(variant) == "base");
        EXPECT_TRUE(first.contains("  Users/Operator1/Data/12.DBF\n"));
    }
}

TEST(ReaderFixtureGenerator, NoHashLeavesEveryHashValueEmpty)
{
    test::TempDir dir;
    fix::GeneratorOptions options;
    options.noHash = true;
    ASSERT_FALSE(GenerateInto(dir, QStringLiteral("n"), options).isEmpty());
    dbfio::Table table;
    ASSERT_TRUE(table.open(RunDir(dir.FilePath(QStringLiteral("n"))).toStdString() + "/TESTRUN.DBF", false));
    // The loop would pass on an empty table, so the number of records is fixed first. The options
    // ask neither for the large run 9 nor for the orbital run 12, so these two are not among the
    // ten.
    ASSERT_EQ(table.recordCount(), 10);
    for (int r = 0; r < table.recordCount(); ++r)
        EXPECT_EQ(table.value(r, "AMHV"), "") << r;
}

TEST(GeneratedInstallation, EngineOpensEveryTableOfEveryVariant)
{
    // TESTDEF, TESTRUN and the measurement tables: runs 1-7, 10, 11, 12, and 9 in base.
    const std::map<std::string, int> tablesOf
        = {{"base", 13}, {"legacy-schema", 10}, {"chroma-width-1", 11}}; // 5 and 6, or 4 left out
    for (const char* variant : fix::kVariants) {
        SCOPED_TRACE(variant);
        const QString root = test::GeneratedInstallation(QLatin1String(variant));
        ASSERT_FALSE(Manifest(root).isEmpty());
        int tables = 0;
        QDirIterator it(root, {QStringLiteral("*.DBF")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            SCOPED_TRACE(path.toStdString());
            dbase::DbfTable table;
            ASSERT_TRUE(table.open(path));
            // Walks the table record by record and compares the count with the one the table
            // reports, so a walk that ends early or runs on is noticed. Each field is converted on
            // the way, which finds a value the engine cannot read.
            qint64 records = 0;
            for (bool more = table.first(); more && !table.eof(); more = table.next()) {
                for (int f = 0; f < table.fieldCount(); ++f) {
                    bool ok = true;
                    table.text(f, &ok);
                    EXPECT_TRUE(ok) << f;
                }
                ++records;
            }
            EXPECT_EQ(records, table.recordCount());
            EXPECT_GT(records, 0);
            ++tables;
        }
        // A variant without an entry has 12 tables: TESTDEF, TESTRUN and the ten runs 1 to 7, 10,
        // 11 and 12. The entries follow from that: run 9 makes 13 in base, leaving out runs 5 and
        // 6 makes 10, leaving out run 4 makes 11.
        const auto expected = tablesOf.find(variant);
        EXPECT_EQ(tables, expected == tablesOf.end() ? 12 : expected->second);
        // Run 8 has no measurement table in any variant; the library's answer for it in the hash
        // value test goes with this.
        EXPECT_FALSE(QFile::exists(RunDir(root) + QStringLiteral("/8.DBF")));
    }
}

// Each variant changes what its name says, and nothing of the others.
TEST(GeneratedInstallation, EachVariantCarriesItsChange)
{
    // Gives the file's bytes unchanged, so expected lines of KIVO.INI must include their carriage
    // return.
    const auto text = [](const char* variant, const char* relative) {
        return ReadFile(
            test::GeneratedInstallation(QLatin1String(variant)) + QLatin1Char('/') + QLatin1String(relative));
    };
    // Answers a text in brackets when the table or the record is missing, so the comparison fails
    // and prints which of the two it was.
    const auto testRunValue = [](const char* variant, int run, const char* field) {
        dbfio::Table table;
        const std::string path = RunDir(test::GeneratedInstallation(QLatin1String(variant))).toStdString();
        if (!table.open(path + "/TESTRUN.DBF", false))
            return std::string("(no table)");
        const int record = test::recordOf(table, run);
        return record < 0 ? std::string("(no record)") : table.value(record, field);
    };
    const auto testDef = [](const char* variant, dbfio::Table* table) {
        return table->open(
            test::GeneratedInstallation(QLatin1String(variant)).toStdString() + "/Users/Operator1/TESTDEF.DBF", false);
    };
    const char* const readerIni = "Reader/ExeDLL/readerlib.ini";
    const char* const dbMap = "Program/System/Mapping/DbMap.xml";
    const char* const kivoIni = "Program/KIVO.INI";

    // The older schema: neither field named in readerlib.ini, neither sema in the map, no memo fields, no signed runs.
    for (const char* key : {"SignatureField", "AuditField"}) {
        EXPECT_TRUE(text("base", readerIni).contains(key));
        EXPECT_FALSE(text("legacy-schema", readerIni).contains(key)) << key;
    }
    // The tags on both sides of the name make the match exact: a longer name with the same
    // beginning would not count.
    for (const char* sema : {"<SemaId>SP_AuditTrail<", "<SemaId>SP_Signatures<"}) {
        EXPECT_TRUE(text("base", dbMap).contains(sema));
        EXPECT_FALSE(text("legacy-schema", dbMap).contains(sema)) << sema;
    }
    {
        dbfio::Table table;
        ASSERT_TRUE(table.open(
            RunDir(test::GeneratedInstallation(QStringLiteral("legacy-schema"))).toStdString() + "/TESTRUN.DBF",
            false));
        for (const char* field : {"AUDIT", "SIGNATURES", "ST_MISC"})
            EXPECT_LT(table.fieldIndex(field), 0) << field;
        // A field that must survive: it shows that the older schema lost the three fields above
        // and not all of its kind of name.
        EXPECT_GE(table.fieldIndex("ST_EVAL"), 0);
        // Runs 5 and 6 are the signed ones, as the login test shows. This schema has no field for
        // signatures, so their records are left out too.
        EXPECT_LT(test::recordOf(table, 5), 0);
        EXPECT_LT(test::recordOf(table, 6), 0);
    }

    EXPECT_TRUE(text("base", dbMap).contains("<SemaId>SP_ScanMode<"));
    EXPECT_FALSE(text("map-without-scanmode", dbMap).contains("<SemaId>SP_ScanMode<"));
    // The neighbouring entry is still there, so the map was read and only the scan mode was taken
    // out.
    EXPECT_TRUE(text("map-without-scanmode", dbMap).contains("<SemaId>SP_ScanDiameter<"));

    EXPECT_TRUE(text("base", dbMap).contains("<Name>ChannelsByMessTyp</Name>"));
    EXPECT_TRUE(text("no-lookup-tables", dbMap).contains("<TableList/>"));

    {
        dbfio::Table table;
        ASSERT_TRUE(table.open(
            RunDir(test::GeneratedInstallation(QStringLiteral("chroma-width-1"))).toStdString() + "/TESTRUN.DBF",
            false));
        // One character holds a single digit. Run 4 is left out of this variant, while the 2 of
        // run 2 still fits.
        EXPECT_EQ(table.fields()[size_t(table.fieldIndex("NOCHROMA"))].length, 1);
        EXPECT_LT(test::recordOf(table, 4), 0);
        EXPECT_EQ(testRunValue("chroma-width-1", 2, "NOCHROMA"), "2");
    }

    // The semicolon ends each wavelength, which leaves the comma free as decimal sign:
    // "485,5;544,5;" is the two values 485.5 and 544.5. The same fields are compared in base to
    // show that the fractions belong to the variant.
    EXPECT_EQ(testRunValue("base", 2, "EXFILT"), "485;544;");
    EXPECT_EQ(testRunValue("decimal-comma", 2, "EXFILT"), "485,5;544,5;");
    EXPECT_EQ(testRunValue("decimal-comma", 2, "EMFILT"), "520,5;590,5;");
    EXPECT_EQ(testRunValue("decimal-comma", 3, "EMFILTB"), "520,5;");
    EXPECT_TRUE(
        text("decimal-comma", dbMap).contains("<SemaId>SN_DBDecimalSeparator</SemaId><RuleList/><ItemValue>,<"));
    // Searched without quotation marks in base, so no use of the name in whatever form slips
    // through; the variant's three rules are counted with them.
    EXPECT_EQ(text("base", dbMap).count("DecimalReplaceRule"), 0);
    EXPECT_EQ(text("decimal-comma", dbMap).count("\"DecimalReplaceRule\""), 3); // excitation, emission, emission B

    {
        dbfio::Table level7;
        ASSERT_TRUE(testDef("base", &level7));
        EXPECT_EQ(level7.level(), dbfio::Level::Dbase7);
        EXPECT_GE(level7.fieldIndex("MODE"), 0);
        dbfio::Table noMode;
        ASSERT_TRUE(testDef("testdef-no-mode", &noMode));
        EXPECT_EQ(noMode.level(), dbfio::Level::Dbase7);
        EXPECT_LT(noMode.fieldIndex("MODE"), 0);
        // Only MODE is gone; this field and the dBASE 7 level stay as in base.
        EXPECT_GE(noMode.fieldIndex("ANZKINETICWINDOWS"), 0);
        dbfio::Table old;
        ASSERT_TRUE(testDef("testdef-dbase3", &old));
        EXPECT_EQ(old.level(), dbfio::Level::Dbase3);
        // Must hold before the three fields are indexed below. Joining their names then checks the
        // names and their order in one comparison.
        ASSERT_EQ(old.fields().size(), 3u);
        EXPECT_EQ(old.fields()[0].name + old.fields()[1].name + old.fields()[2].name, "TSTNAMECONFKINETICS");
        // The dBASE 3 form has fewer fields but must keep as many test definitions.
        EXPECT_EQ(old.recordCount(), noMode.recordCount());
    }

    EXPECT_TRUE(text("no-libraries", kivoIni).contains(QByteArray("ExpImpDLL=") + fix::kAbsentExpImpLibrary + "\r\n"));
    EXPECT_TRUE(text("no-libraries", kivoIni).contains(QByteArray("LoginDLL=") + fix::kAbsentLoginLibrary + "\r\n"));
    EXPECT_TRUE(text("base", kivoIni).contains("ExpImpDLL=libkivo_expimp.so\r\n"));

    // The two modes differ in the read bits for group and others: 0600 lets only the owner read,
    // 0644 everyone. The mask 0777 drops the file type bits that stat puts into the same number.
    for (const auto& [variant, mode] : {std::pair {"base", 0600u}, {"unsafe-key", 0644u}}) {
        struct stat st { };
        const std::string key
            = test::GeneratedInstallation(QLatin1String(variant)).toStdString() + "/Reader/Stamm/kivo-hash.key";
        ASSERT_EQ(::stat(key.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode) << variant;
    }
}

TEST(GeneratedInstallation, LargeAndOrbitalRuns)
{
    const QString runDir = RunDir(test::GeneratedInstallation());
    // 5242879 is 5 * 1024 * 1024 - 1, so the table has to be at least 5 MiB.
    EXPECT_GT(QFileInfo(runDir + QStringLiteral("/9.DBF")).size(), 5242879);
    dbfio::Table large;
    ASSERT_TRUE(large.open(runDir.toStdString() + "/9.DBF", false));
    // Together with the next check this fixes the number of measurement columns at 110, the bound
    // of the loop below.
    ASSERT_GE(large.fieldIndex("M110"), 0);
    EXPECT_LT(large.fieldIndex("M111"), 0);
    int values = 0;
    std::set<std::string> wells;
    for (int r = 0; r < large.recordCount(); ++r) {
        const std::string well = large.value(r, "WELLNUM");
        // Records without a well name are not counted; they belong to no well and would upset the
        // total.
        if (well.empty())
            continue;
        wells.insert(well);
        for (int c = 1; c <= 110; ++c)
            values += large.value(r, "M" + std::to_string(c)).empty() ? 0 : 1;
    }
    // The set counts a well once although it has two records. The plate has 32 rows of 48 columns:
    // A to Z are 26 rows and a to f the other 6, so f48 is the last well.
    EXPECT_EQ(wells.size(), 1536u);
    EXPECT_TRUE(wells.count("A01") && wells.count("f48")) << "rows beyond Z in lower case";
    // 1536 wells with 2 records of 110 values each make 337920, so a single empty value fails the
    // test.
    EXPECT_EQ(values, 1536 * 2 * 110);

    dbfio::Table testRun;
    ASSERT_TRUE(testRun.open(runDir.toStdString() + "/TESTRUN.DBF", false));
    const int large9 = test::recordOf(testRun, 9);
    const int orbital = test::recordOf(testRun, 12);
    ASSERT_GE(large9, 0);
    ASSERT_GE(orbital, 0);
    EXPECT_EQ(testRun.value(large9, "NOWELLS"), "1536");
    EXPECT_EQ(testRun.value(orbital, "SCANMODE"), "1");
    // Compared as a number, so the count of decimals in the stored text does not matter.
    EXPECT_EQ(std::stod(testRun.value(orbital, "SCANDIA")), 3.0);
    // Run 3 is the counterpart: its scan mode is 0, so the 1 above is particular to the orbital
    // run.
    EXPECT_EQ(testRun.value(test::recordOf(testRun, 3), "SCANMODE"), "0");
    dbfio::Table orbitalTable;
    ASSERT_TRUE(orbitalTable.open(runDir.toStdString() + "/12.DBF", false));
    // No second measurement column: the orbital run has no kinetic cycles, unlike run 2 with its
    // 30.
    EXPECT_LT(orbitalTable.fieldIndex("M2"), 0);
}

TEST(GeneratedInstallation, KineticRunHasItsWellsAndTheOneMissingValue)
{
    dbase::DbfTable table;
    ASSERT_TRUE(table.open(RunDir(test::GeneratedInstallation()) + QStringLiteral("/2.DBF")));
    const int well = table.fieldIndex(QStringLiteral("WELLNUM"));
    const int channel = table.fieldIndex(QStringLiteral("CH"));
    ASSERT_GE(table.fieldIndex(QStringLiteral("M30")), 0);
    EXPECT_LT(table.fieldIndex(QStringLiteral("M31")), 0);
    QStringList wells;
    int records = 0;
    QStringList missing;
    for (bool more = table.first(); more && !table.eof(); more = table.next()) {
        const QString name = table.text(well);
        // Leaves out records without a name and those whose name ends in ABS, so that only true
        // wells enter the counts.
        if (name.isEmpty() || name.endsWith(QLatin1String("ABS")))
            continue;
        ++records;
        if (!wells.contains(name))
            wells << name;
        // A missing value is stored as the number -1000000000, which a double holds exactly, so it
        // can be compared with ==. Each hit is noted as well, channel and cycle: B03/2/17 is
        // column M17 in the record of well B03 for channel 2.
        for (int c = 1; c <= 30; ++c)
            if (table.number(table.fieldIndex(QStringLiteral("M%1").arg(c))) == -1000000000.0)
                missing << QStringLiteral("%1/%2/%3").arg(name, table.text(channel)).arg(c);
    }
    // 48 wells are the rows A to D with 12 columns each, hence A01 as the first and D12 as the
    // last; with two channels they make 96 records.
    EXPECT_EQ(wells.size(), 48);
    EXPECT_EQ(wells.first(), QStringLiteral("A01"));
    EXPECT_EQ(wells.last(), QStringLiteral("D12"));
    EXPECT_EQ(records, 48 * 2);
    EXPECT_EQ(missing, QStringList {QStringLiteral("B03/2/17")});
}

TEST(GeneratedInstallation, BuiltLibraryChecksTheHashValues)
{
    test::TempDir dir;
    ASSERT_TRUE(test::CopyGeneratedInstallation(dir.Path()));
    const QString library = dir.FilePath(QStringLiteral("Reader/ExeDLL/libkivo_expimp.so"));
    // RTLD_NOW resolves every function at once, so an unresolved symbol fails here with a message
    // and not at the first call. RTLD_LOCAL keeps the library's symbols out of the search for
    // libraries loaded later.
    void* handle = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto check = reinterpret_cast<KrlCheckHVFn>(dlsym(handle, "CheckHV"));
    ASSERT_NE(check, nullptr);
    const QByteArray runDir = RunDir(dir.Path()).toLocal8Bit();
    const std::pair<int, int> expected[]
        = {{1, KRL_CHECK_VALID}, {2, KRL_CHECK_VALID}, {3, KRL_CHECK_VALID}, {4, KRL_CHECK_VALID}, {5, KRL_CHECK_VALID},
            {6, KRL_CHECK_VALID}, {7, KRL_CHECK_CHANGED}, {8, KRL_CHECK_CANNOT_COMPUTE}, {9, KRL_CHECK_VALID},
            {10, KRL_CHECK_VALID}, {11, KRL_CHECK_VALID}, {12, KRL_CHECK_VALID}};
    // The return value and the verdict are separate: a changed run 7 and a run 8 that cannot be
    // computed still return KRL_OK, because the check itself ran. The verdict arrives through the
    // pointer.
    for (const auto& [run, result] : expected) {
        int32_t got = -1;
        EXPECT_EQ(check(runDir.constData(), run, &got), KRL_OK) << run;
        EXPECT_EQ(got, result) << run;
    }
    dlclose(handle);
}

TEST(GeneratedInstallation, CopyKeepsFileModes)
{
    test::TempDir dir;
    ASSERT_TRUE(test::CopyGeneratedInstallation(dir.Path()));
    const std::string key = dir.FilePath(QStringLiteral("Reader/Stamm/kivo-hash.key")).toStdString();
    struct stat st { };
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    // The copy must keep 0600: a copy made with ordinary default modes would be refused by the key
    // reader below.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string error;
    {
        krl::HashKey loaded;
        EXPECT_TRUE(loaded.load(key, &error)) << error;
    }
    // Only the mode changes and the content stays as loaded above, so the refusal that follows can
    // come from nothing else.
    ASSERT_EQ(::chmod(key.c_str(), 0644), 0);
    krl::HashKey widened;
    EXPECT_FALSE(widened.load(key, &error));
    EXPECT_NE(error.find("key unusable"), std::string::npos) << error;
}

TEST(GeneratedInstallation, PasswordBoxAcceptsTheReadmeServicePasswordsOnly)
{
    test::TempDir dir;
    ASSERT_TRUE(test::CopyGeneratedInstallation(dir.Path()));
    const QByteArray readme = ReadFile(dir.FilePath(QStringLiteral("README.txt")));
    // The passwords must stand in the README under the right label; the cases below then use the
    // same constants.
    ASSERT_TRUE(readme.contains(QByteArray("hash recalculation: ") + fix::kHashServicePassword));
    ASSERT_TRUE(readme.contains(QByteArray("repair: ") + fix::kRepairPassword));

    // The order matters: the installation root comes first, the global paths are reset so that
    // they follow it, and the scripted boxes exist before LoadIniFile, so that a message it shows
    // is counted and does not wait for a click.
    ASSERT_TRUE(InstallationRoot().load(dir.Path()));
    ResetGlobalPaths();
    ScopedScriptedMessageBoxes boxes;
    test::ScopedRecordingErrors errors;
    LoadIniFile();
    ASSERT_EQ(boxes.Count(), 0); // KIVO.INI found
    // The loop finds the other password by comparing pointers and not text, so these entries must
    // be the constants themselves; a copied string would no longer match.
    const std::pair<TServicePassword, const char*> cases[]
        = {{TServicePassword::HashRecalculation, fix::kHashServicePassword},
            {TServicePassword::Repair, fix::kRepairPassword}};
    for (const auto& [which, password] : cases) {
        SCOPED_TRACE(password);
        // The init-capture is needed because a lambda cannot capture a structured binding directly
        // before C++20.
        const auto verifier = [kind = which](const QString& entry) { return VerifyServicePassword(entry, kind); };
        // The other service password is refused, then this one accepted.
        boxes.EnqueuePassword(
            QString::fromLatin1(password == fix::kRepairPassword ? fix::kHashServicePassword : fix::kRepairPassword));
        boxes.EnqueuePassword(QString::fromLatin1(password));
        // The box takes the queued entries in order: the first is refused by the verifier, the
        // second accepted, so one refusal is expected afterwards.
        EXPECT_TRUE(
            ZEPPasswordBox(nullptr, QStringLiteral("Service password:"), QStringLiteral("Service"), -1, verifier));
        EXPECT_EQ(boxes.RefusedPasswords(), 1);
        // Empties the record before the next case, which again expects exactly one refusal.
        boxes.Clear();
    }
    // Root and paths are global to the process. They are put back while the temporary folder still
    // exists, so later tests do not resolve paths into a deleted installation.
    ResetGlobalPaths();
    InstallationRoot().clear();
}

TEST(GeneratedInstallation, UsersLogInAndTheSignedRunsVerifyWithTheBuiltLibrary)
{
    test::TempDir dir;
    // The test signs a run at its end, so it works on its own copy and leaves the generated
    // installation, which other tests use, unchanged.
    ASSERT_TRUE(test::CopyGeneratedInstallation(dir.Path()));
    test::LoginLibrary login(dir.FilePath(QStringLiteral("Reader/ExeDLL/libkivo_login.so")));
    ASSERT_TRUE(login.IsLoaded());
    test::ScriptedHost host;
    login.SetHost(host.Table());
    const QString stamm = dir.FilePath(QStringLiteral("Reader/Stamm"));
    const QString runDir = RunDir(dir.Path());

    // Every user of README.txt logs in with the password given there; a wrong one is refused.
    const QByteArray readme = ReadFile(dir.FilePath(QStringLiteral("README.txt")));
    for (const fix::FixtureUser& user : fix::kFixtureUsers) {
        SCOPED_TRACE(user.name);
        const QByteArray line = QByteArray("  ") + user.name;
        const qsizetype at = readme.indexOf(line);
        ASSERT_GE(at, 0);
        // simplified() reduces the column spacing to single blanks, so the README may be aligned
        // freely. The blank after the password makes sure that the whole word is compared.
        EXPECT_TRUE(readme.mid(at, readme.indexOf('\n', at) - at)
                        .simplified()
                        .startsWith(QByteArray(user.name) + " " + user.password + " "));
        // Sets what the scripted host answers when the library asks for a name and a password;
        // ShowLogin then runs without a dialog.
        host.Credentials(user.name, user.password);
        const test::LoginLibrary::Login answer = login.ShowLogin(stamm);
        EXPECT_EQ(answer.status, KRL_OK) << login.LastError();
        EXPECT_TRUE(answer.accepted) << login.LastError();
        // The library may append more to the name after a percent sign; without one, find gives
        // npos and the whole text is compared.
        EXPECT_EQ(answer.user.substr(0, answer.user.find('%')), user.name);
        EXPECT_EQ(answer.userPath, "C:\\Users\\Operator1");
    }
    host.Credentials("Reviewer1", "Operator-1");
    EXPECT_FALSE(login.ShowLogin(stamm).accepted);

    // "0:" stands for a run without a signature and "1:0" for one with a signature, as run 1 shows
    // when it changes from the first to the second at the end. Run 7 has a changed hash value and
    // still verifies as "0:", so the two checks are independent of each other.
    const std::pair<int, const char*> expected[]
        = {{1, "0:"}, {2, "0:"}, {3, "0:"}, {4, "0:"}, {5, "1:0"}, {6, "1:0"}, {7, "0:"}, {10, "0:"}, {11, "0:"}};
    for (const auto& [run, text] : expected) {
        const test::LoginLibrary::Verification v = login.Verify(runDir, stamm, run);
        EXPECT_EQ(v.status, KRL_OK) << run << login.LastError();
        EXPECT_EQ(v.error, 0) << run;
        EXPECT_EQ(v.text, text) << run;
    }
    // The stored signature is the one of the fixed signer, date and meaning.
    dbfio::Table testRun;
    ASSERT_TRUE(testRun.open(RunDir(dir.Path()).toStdString() + "/TESTRUN.DBF", false));
    std::string memo;
    ASSERT_TRUE(testRun.memo(test::recordOf(testRun, 5), testRun.fieldIndex("SIGNATURES"), &memo));
    // rfind with position 0 tests only the beginning of the memo, so it must start with these four
    // lines and may go on with others.
    EXPECT_EQ(memo.rfind("[Signature 1]\r\nName=Reviewer1\r\nDate=2024-03-06 09:15:00\r\nMeaning=Reviewed\r\n", 0), 0u)
        << memo;
    // Closed before the library writes a new signature into the same table.
    testRun.close();
    // The reviewer's stored key is the one of the password: the library signs another run with it.
    host.Credentials(fix::kSigner, "Reviewer-1");
    // Run 1 was unsigned above, so the "1:0" that follows can only come from this signature.
    EXPECT_EQ(login.Sign(runDir, stamm, 1), 0) << login.LastError();
    EXPECT_EQ(login.Verify(runDir, stamm, 1).text, "1:0");
}

TEST(GeneratedInstallation, RepositoryRowsAreThoseOfTheDataAccessTests)
{
    const QByteArray generated
        = ReadFile(test::GeneratedInstallation() + QStringLiteral("/Program/System/DataBaseRepository.xml"));
    const std::vector<std::string> rows = PacketElements(generated);
    // 5 field definitions and 15 rows. Checked first because two packets that both failed to parse
    // would give equal empty lists.
    EXPECT_EQ(rows.size(), 5u + 15u);
    EXPECT_EQ(rows, PacketElements(test::TempInstallation::RepositoryPacket()));
}

TEST(GeneratedInstallation, DefaultsDocumentHasItsFourSectionsAndNoDefaults)
{
    TXMLDocument document(test::GeneratedInstallation() + QStringLiteral("/Program/System/KIVO.xml"));
    QString error;
    ASSERT_TRUE(document.LoadFromFile(&error)) << error.toStdString();
    // Set up after loading, so it records only what reading the defaults reports: a document
    // without defaults must come back empty without counting as an error.
    test::ScopedRecordingErrors errors;
    EXPECT_TRUE(ReadDefaultsDocument(document).empty());
    EXPECT_EQ(errors.Count(), 0);
    QStringList sections;
    for (pugi::xml_node section : document.DocumentElement().children())
        sections << QString::fromUtf8(section.name());
    // The names are compared as a list, so the order of the sections counts too, and a fifth
    // section would fail.
    EXPECT_EQ(sections,
        QStringList({QStringLiteral("KivoDefaults"), QStringLiteral("WinUserDefaults"),
            QStringLiteral("ZEPUserDefaults"), QStringLiteral("TestrunDefaults")}));
}

// The program's hash check through the libraries KIVO.INI names: the large and the orbital run are valid; without
// the libraries or with a key others may read, the check fails.
TEST(GeneratedInstallation, ProgramChecksHashValuesThroughTheNamedLibraries)
{
    // A path in the reader's Windows form; it corresponds to Users/Operator1/Data below the root
    // of the installation in use.
    const QString runPath = QStringLiteral("C:\\Users\\Operator1\\Data\\");
    const struct {
        const char* variant;
        std::vector<std::pair<int, int>> answers;
        const char* reason;
    } cases[] = {
        {"base", {{1, hcUnchanged}, {7, hcManipulated}, {9, hcUnchanged}, {12, hcUnchanged}}, ""},
        {"legacy-schema", {{1, hcUnchanged}, {12, hcUnchanged}}, ""},
        {"no-libraries", {{1, hcNotAvailable}}, fix::kAbsentExpImpLibrary},
        {"unsafe-key", {{1, hcCheckFailed}}, "key unusable"},
    };
    // Everything is built anew for each variant, the installation first because LoadIniFile reads
    // that installation's KIVO.INI.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        test::TempInstallation installation {QLatin1String(c.variant)};
        ScopedScriptedMessageBoxes boxes;
        test::ScopedRecordingErrors errors;
        LoadIniFile();
        ControlSoftwareDir = QStringLiteral("C:\\Reader\\");
        TExpImpManager manager;
        for (const auto& [run, answer] : c.answers) {
            // Missing libraries and a refused key must stay apart: the first gives hcNotAvailable,
            // the second hcCheckFailed, and neither may look like a manipulated run such as run 7.
            EXPECT_EQ(manager.CheckHashValue(runPath, run), answer) << run << manager.LastError().toStdString();
            EXPECT_TRUE(manager.LastError().contains(QLatin1String(c.reason))) << manager.LastError().toStdString();
        }
        // Unloads the library while the temporary installation that holds its file still exists;
        // the installation goes at the end of this pass.
        manager.UnloadExpImpLibrary();
    }
}
