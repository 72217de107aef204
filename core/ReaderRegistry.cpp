/*
 * Finds the installed reader software in the registry and reads the values this program needs from
 * its entries. A type index from 2 to 9 ties the fixed tables together: code, registered name, key
 * name and display name. GetInstalledReaders starts from the registered version of a type, walks
 * through its instances and keeps those whose own version is not lower. OpenControlAppKey is the
 * common way to an installation's values; the functions reading its user and its requested test
 * run refresh the registry store first, because those values change while this program runs.
 */
#include "core/ReaderRegistry.h"

#include "core/GlobalPaths.h"
#include "core/StringUtils.h"

namespace kivo {

namespace {

// By type index; indexes 0 and 1 are unused.
const char* const kCodes[10] = {"", "", "TD", "CN", "TL", "VP", "QU", "L2", "HA", "QU"};
// An empty entry keeps a type out of the search: index 7 has a code and a display name but no
// registered name, so GetInstalledReaders passes over it.
const char* const kRegisteredNames[10]
    = {"", "", "Turbiq Dunmore", "Corvin", "Tellan", "Vasker Pernat", "Quendo", "", "Halvar", "Quendo Vixa"};
// Subkey names below the vendor key. They differ from the registered names at index 2, so the two
// tables cannot stand in for each other.
const char* const kControlKeys[10]
    = {"", "", "Turbiq", "Corvin", "Tellan", "Vasker Pernat", "Quendo", "", "Halvar", "Quendo Vixa"};
const char* const kDisplayNames[10]
    = {"", "", "Turbiq Dunmore", "Corvin", "Tellan", "Pernat", "Quendo", "Lofter II", "Halvar", "Quendo"};

const QLatin1String kVendorKey("\\SOFTWARE\\ZEP Norimatics\\");
const QLatin1String kRegisteredReadersKey("\\SOFTWARE\\ZEP Norimatics\\Kivo\\1\\RegisteredReaders");
const QLatin1String kEvalAppKey("\\SOFTWARE\\ZEP Norimatics\\Kivo\\1\\EvalApp");

// Answers an empty text for an index outside 2 to 9, which the callers treat like an empty table
// entry.
QString tableText(const char* const (&table)[10], int typeIndex)
{
    return typeIndex >= 2 && typeIndex <= 9 ? QString::fromLatin1(table[typeIndex]) : QString();
}

// With or without a final backslash in the registry, the folder comes out with one, so a file name
// can be appended directly.
QString withBackslash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('\\');
}

// The reader software changes an installation's user and the test run it asks for while this program runs (and
// then sends "ZEPM_BringToFront"): those values come from the file as it is now, not from the copy read at start.
std::unique_ptr<TRegistry> openChangingControlAppKey(const QString& code, int instance)
{
    RegistryStore(TRootKey::LocalMachine).refresh();
    return OpenControlAppKey(code, instance);
}

} // namespace

QString GetReaderCodeOfType(int typeIndex)
{
    return tableText(kCodes, typeIndex);
}

QString GetRegisteredReaderName(int typeIndex)
{
    return tableText(kRegisteredNames, typeIndex);
}

QString GetControlSoftwareName(int typeIndex)
{
    return tableText(kControlKeys, typeIndex);
}

QString GetReaderDisplayName(int typeIndex)
{
    return tableText(kDisplayNames, typeIndex);
}

// The lowest index wins: "QU" stands at 6 and 9 and gives 6. The comparison is case-sensitive, and
// 0 means an unknown code.
int ReaderTypeIndexOfCode(const QString& code)
{
    for (int i = 2; i <= 9; ++i)
        if (code == QLatin1String(kCodes[i]))
            return i;
    return 0;
}

// Opens the ControlApp key of one installation in two steps: the installation's key first, then
// the numbered subkey found in it. Null when the code has no key name, the instance is outside 1
// to 9 or one of the keys is absent; keyPath is written only on success.
std::unique_ptr<TRegistry> OpenControlAppKey(const QString& code, int instance, QString* keyPath)
{
    const QString keyName = GetControlSoftwareName(ReaderTypeIndexOfCode(code));
    if (keyName.isEmpty() || instance < 1 || instance > 9)
        return nullptr;
    auto reg = std::make_unique<TRegistry>(TRootKey::LocalMachine);
    // The first instance uses the plain key name, the others append their number, so instance 3
    // looks for the name followed by 3.
    const QString installKey = kVendorKey + keyName + (instance == 1 ? QString() : QString::number(instance));
    if (!reg->openKeyReadOnly(installKey))
        return nullptr;
    QString numbered;
    for (const QString& sub : reg->keyNames()) {
        int n = 0;
        // The first subkey named by a number from 1 to 9 is taken, in the order the registry lists
        // them; other subkeys are passed over.
        if (TryStrToInt(sub, n) && n >= 1 && n <= 9) {
            numbered = sub;
            break;
        }
    }
    if (numbered.isEmpty())
        return nullptr;
    const QString path = installKey + QLatin1Char('\\') + numbered + QStringLiteral("\\ControlApp");
    if (!reg->openKeyReadOnly(path))
        return nullptr;
    if (keyPath)
        *keyPath = path;
    return reg;
}

// The first instance counts as soon as its key opens, while 2 to 9 also need a readable version.
// GetInstalledReaders checks the version of each instance again, the first included.
TIArray GetReaderInstances(const QString& code)
{
    TIArray instances;
    if (OpenControlAppKey(code, 1))
        instances.push_back(1);
    for (int i = 2; i <= 9; ++i) {
        auto reg = OpenControlAppKey(code, i);
        if (!reg)
            continue;
        bool ok = false;
        const QString version = reg->readString(QStringLiteral("Version"), &ok);
        int major = 0, minor = 0;
        if (ok && ParseMajorMinorVersion(version, major, minor))
            instances.push_back(i);
    }
    return instances;
}

bool GetRegisteredReaderVersion(int typeIndex, int& major, int& minor)
{
    const QString name = GetRegisteredReaderName(typeIndex);
    if (name.isEmpty())
        return false;
    TRegistry reg(TRootKey::LocalMachine);
    if (!reg.openKeyReadOnly(kRegisteredReadersKey))
        return false;
    for (const QString& sub : reg.keyNames()) {
        if (sub.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        TRegistry entry(TRootKey::LocalMachine);
        if (!entry.openKeyReadOnly(kRegisteredReadersKey + QLatin1Char('\\') + sub))
            return false;
        bool ok = false;
        const QString version = entry.readString(QStringLiteral("Version"), &ok);
        // The first subkey matching the name decides: if its version is missing or unreadable the
        // answer is false, and no further subkey is tried. The outputs then keep their old values.
        return ok && ParseMajorMinorVersion(version, major, minor);
    }
    return false;
}

TReaderTypes GetInstalledReaders()
{
    TReaderTypes readers;
    // Counting down puts the higher type indexes first in the result; within a type the instances
    // ascend.
    for (int typeIndex = 9; typeIndex >= 2; --typeIndex) {
        int regMajor = 0, regMinor = 0;
        if (!GetRegisteredReaderVersion(typeIndex, regMajor, regMinor))
            continue;
        const QString code = GetReaderCodeOfType(typeIndex);
        for (int instance : GetReaderInstances(code)) {
            auto reg = OpenControlAppKey(code, instance);
            if (!reg)
                continue;
            bool okDir = false, okVersion = false;
            const QString mainDir = reg->readString(QStringLiteral("MainDir"), &okDir);
            const QString version = reg->readString(QStringLiteral("Version"), &okVersion);
            TReaderType reader;
            reader.Name = GetReaderDisplayName(typeIndex);
            reader.Code = code;
            reader.DisplayName = reader.Name;
            reader.TypeIndex = typeIndex;
            reader.Instance = instance;
            reader.MainDir = withBackslash(mainDir);
            // An installation is listed only with both values present and a version not below the
            // registered one, which goes in as the first pair of arguments.
            if (okDir && okVersion && ParseMajorMinorVersion(version, reader.MajorVersion, reader.MinorVersion)
                && VersionAtLeast(regMajor, regMinor, reader.MajorVersion, reader.MinorVersion))
                readers.push_back(reader);
        }
    }
    return readers;
}

bool ParseMajorMinorVersion(const QString& text, int& major, int& minor)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // Refuses a text without a dot as well as one that starts with it.
    if (dot < 1)
        return false;
    int ma = 0, mi = 0;
    // At most two characters after the dot count, so "4.205" gives 4 and 20. Both parts must
    // convert before either output is written.
    if (!TryStrToInt(text.left(dot), ma) || !TryStrToInt(text.mid(dot + 1, 2), mi))
        return false;
    major = ma;
    minor = mi;
    return true;
}

// The first pair is the minimum. The minor part compares as a whole number: against a registered
// 4.20, version 4.3 fails because 3 is less than 20, while 5.0 passes.
bool VersionAtLeast(int registeredMajor, int registeredMinor, int major, int minor)
{
    return major > registeredMajor || (major == registeredMajor && minor >= registeredMinor);
}

bool ReadReaderUserSettings(
    const QString& code, int instance, QString& user, QString& userPath, QString& userRoot, bool& executeOnly)
{
    // Cleared first, so that a caller finds no values of an earlier reader after a failure.
    user.clear();
    userPath.clear();
    userRoot.clear();
    executeOnly = false;
    auto reg = openChangingControlAppKey(code, instance);
    if (!reg)
        return false;
    bool okUser = false, okPath = false, okRoot = false;
    const QString u = reg->readString(QStringLiteral("USER"), &okUser);
    const QString p = reg->readString(QStringLiteral("USERPATH"), &okPath);
    const QString r = reg->readString(QStringLiteral("UserRoot"), &okRoot);
    // The three texts belong together: if one is missing, none is handed out.
    if (!okUser || !okPath || !okRoot)
        return false;
    user = u;
    userPath = p;
    userRoot = r;
    bool okFlag = false;
    const bool flag = reg->readBool(QStringLiteral("ExecuteOnlyUser"), &okFlag);
    // The flag is optional; without it the user is not restricted and the call still succeeds.
    executeOnly = okFlag && flag;
    return true;
}

// 0 stands for no request, be it that the installation, the value or a readable number is missing.
int ReadAutoOpenTestRunNo(const QString& code, int instance)
{
    auto reg = openChangingControlAppKey(code, instance);
    if (!reg)
        return 0;
    bool ok = false;
    const int number = reg->readInteger(QStringLiteral("AUTOOPENTESTRUNNO"), &ok);
    return ok ? number : 0;
}

QString GetEvalAppMainDir(const QString& defaultDir)
{
    TRegistry reg(TRootKey::LocalMachine);
    if (!reg.openKeyReadOnly(kEvalAppKey))
        return defaultDir;
    bool ok = false;
    const QString dir = reg.readString(QStringLiteral("MainDir"), &ok);
    return ok ? withBackslash(dir) : defaultDir;
}

bool SplitReaderShortId(const QString& shortId, QString& letters, int& number)
{
    for (qsizetype i = 0; i < shortId.size(); ++i) {
        const char16_t c = shortId.at(i).unicode();
        // The number starts at the first digit from 1 to 9; a 0 before it stays with the letters.
        if (c >= '1' && c <= '9') {
            int n = 0;
            // Everything from that digit on must be a number and at least one character must
            // precede it, so "CN2x" and "2CN" are refused with the outputs unchanged.
            if (!TryStrToInt(shortId.mid(i), n) || i == 0)
                return false;
            letters = shortId.left(i);
            number = n;
            return true;
        }
    }
    // An id without a number means the first instance: "CN" gives "CN" and 1, as "CN1" does.
    letters = shortId;
    number = 1;
    return true;
}

bool IsExtendedReaderType(const QString& code)
{
    return code.toUpper() == QLatin1String("QU");
}

bool IsExtendedReaderInUse()
{
    QString letters;
    int number = 0;
    // The instance number has to come off before the comparison, so "QU2" counts just as "QU"
    // does.
    return SplitReaderShortId(ReaderShortId, letters, number) && IsExtendedReaderType(letters);
}

bool IsReaderCodeQUOrHA(const QString& code)
{
    const QString upper = code.toUpper();
    return upper == QLatin1String("QU") || upper == QLatin1String("HA");
}

} // namespace kivo
