#include "core/GlobalPaths.h"

#include "core/ExportNames.h"
#include "core/ReaderRegistry.h"
#include "core/StringUtils.h"
#include "core/SystemUtils.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/HandledException.h"
#include "core/formats/FormatSettings.h"
#include "platform/InstallationRoot.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <unordered_set>

namespace kivo {

namespace {

QString initialCsvSeparator()
{
    return CurrentDecimalSeparator() == QLatin1Char(',') ? QStringLiteral(";") : QStringLiteral(",");
}

QString folderWithDelimiter(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('\\');
}

// Reads an integer key on its own: a value that does not convert keeps the default.
int readIniInteger(const TMemIniFile& ini, const char* section, const char* key, int def)
{
    int value = def;
    const QString text = ini.readString(QLatin1String(section), QLatin1String(key), QString()).trimmed();
    if (!text.isEmpty() && !TryStrToInt(text, value))
        value = def;
    return value;
}

bool readIniBool(const TMemIniFile& ini, const char* section, const char* key, bool def)
{
    const QString text = ini.readString(QLatin1String(section), QLatin1String(key), QString()).trimmed();
    int number = 0;
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (TryStrToInt(text, number))
        return number != 0;
    return def;
}

void resetIniValues()
{
    MaxOpenTestRuns = 20;
    ProbeSize = 3;
    TestrunTableColumns.clear();
    DefaultLineWidth = 1;
    AxisWidth = 2;
    PrintFontSize = 10;
    AdvancedChartScaling = false;
    EnableQuantile = false;
    MinimumWavelength = 180;
    MaximumWavelength = 1200;
    CurveFitMaxIterations = 200;
}

std::vector<TKeyVal>& keyTable()
{
    static std::vector<TKeyVal> table;
    return table;
}

struct PathKeyUser {
    QString Name;
    QString DataPath;
    QString UserPath;
};

PathKeyUser& pathKeyUser()
{
    static PathKeyUser user;
    return user;
}

struct ValidObjects {
    std::mutex mutex;
    std::unordered_set<const void*> objects;
};

ValidObjects& validObjects()
{
    static ValidObjects v;
    return v;
}

} // namespace

QString MainDir;
QString SystemDir;
QString ImageDir;
QString WinUserAppDir;
QString AllUserAppDir;
QString ControlSoftwareDir;
QString ConfigDir;
QString ReaderShortId = QStringLiteral("HA");
int ReaderInstance = 1;
QString ReaderVersionText = QStringLiteral("0.00");
int MaxOpenTestRuns = 20;
int ProbeSize = 3;
QList<QPair<TSemaId, bool>> TestrunTableColumns;
int DefaultLineWidth = 1;
int AxisWidth = 2;
int PrintFontSize = 10;
bool AdvancedChartScaling = false;
bool EnableQuantile = false;
int MinimumWavelength = 180;
int MaximumWavelength = 1200;
int CurveFitMaxIterations = 200;
QString ExportDir;
QString ExportFormat = QStringLiteral("CSV");
QString CsvSeparator = initialCsvSeparator();
bool CsvWithHeader = true;
bool CsvOverwriteWithoutAsking = false;
QString ExportNamePattern = GetExportNameTag(0);
bool IsPreliminaryVersion = false;
bool AutomaticMode = false;
bool DebugMode = false;
bool IniEditing = false;
std::unique_ptr<TMemIniFile> IniFile;

const TIniKeyDefault KivoIniKeys[] = {
    {"AppPath", "System", "System\\"},
    {"AppPath", "Images", "Img\\"},
    {"AppPath", "HelpFile", "KivoHelp.chm"},
    {"AppPath", "Editor", ""},
    {"AppSettings", "NoOfMaxOpendTestruns", "20"},
    {"AppSettings", "AutoLockInterval", "10"},
    {"WellScanning", "ProbeSize", "3"},
    {"ChartSettings", "DefaultLineWidth", "1"},
    {"ChartSettings", "AxisWidth", "2"},
    {"ChartSettings", "PrintFontSize", "10"},
    {"ChartSettings", "AdvancedChartScaling", "False"},
    {"ChartSettings", "MinimumWavelength", "180"},
    {"ChartSettings", "MaximumWavelength", "1200"},
    {"CalcSettings", "EnableQuantile", "False"},
    {"CurveFit", "MaxIterations", "200"},
    {"Control", "EXEDLLPath", "ExeDLL\\"},
    {"Control", "ExpImpDLL", "ExpImpPR.Dll"},
    {"Control", "LoginDLL", "LogPath.Dll"},
    {"Control", "UserDBPath", "Stamm\\"},
    {"LogManager", "Logging", "On"},
    {"Service", "HashServicePassword", ""},
    {"Service", "RepairPassword", ""},
};
const int KivoIniKeyCount = int(std::size(KivoIniKeys));

QString IniKeyDefault(const QString& section, const QString& key)
{
    for (const TIniKeyDefault& k : KivoIniKeys)
        if (section.compare(QLatin1String(k.Section), Qt::CaseInsensitive) == 0
            && key.compare(QLatin1String(k.Key), Qt::CaseInsensitive) == 0)
            return QLatin1String(k.Default);
    return QString();
}

static QString iniDefault(const char* section, const char* key)
{
    return IniKeyDefault(QLatin1String(section), QLatin1String(key));
}

void InitGlobalPaths()
{
    MainDir = folderWithDelimiter(MainDir);
    SystemDir = MainDir + QStringLiteral("System\\");
    ImageDir = MainDir + QStringLiteral("Img\\");
    const QString local = GetLocalAppDataPath();
    WinUserAppDir = local.isEmpty() ? QString() : local + QStringLiteral("\\KIVO\\");
    if (!WinUserAppDir.isEmpty())
        ForceDirectory(WinUserAppDir);
    const QString common = GetCommonAppDataPath();
    AllUserAppDir = common.isEmpty() ? QString() : common + QStringLiteral("\\KIVO\\");
    if (!AllUserAppDir.isEmpty())
        ForceDirectory(AllUserAppDir);
    ProbeSize = 3;
    MaxOpenTestRuns = 20;
}

void LoadIniFile(const QString& fileName)
{
    IniFile.reset();
    MainDir = GetEvalAppMainDir(MainDir);
    const QString file = fileName.isEmpty() ? folderWithDelimiter(MainDir) + QStringLiteral("KIVO.INI") : fileName;
    InitGlobalPaths();
    resetIniValues();

    const QString native = NativePath(file);
    if (native.isEmpty() || !QFileInfo(native).isFile()) {
        StopUnreported(QStringLiteral("Inifile ") + file + QStringLiteral(" not found! Using default settings. ")
                + QLatin1Char('\r') + QStringLiteral("This may cause unexpected behavier of KIVO!"),
            QStringLiteral("Reading INI File Error..."));
        return;
    }
    auto ini = std::make_unique<TMemIniFile>();
    QString error;
    if (!ini->loadFromFile(native, &error)) {
        ReportHandledError(
            QString(), error, QStringLiteral("EHandledException"), QString(), QStringLiteral("LoadIniFile"), false);
        return;
    }

    SystemDir = MainDir
        + ini->readString(QStringLiteral("AppPath"), QStringLiteral("System"), iniDefault("AppPath", "System"));
    ImageDir = MainDir
        + ini->readString(QStringLiteral("AppPath"), QStringLiteral("Images"), iniDefault("AppPath", "Images"));
    MaxOpenTestRuns = readIniInteger(*ini, "AppSettings", "NoOfMaxOpendTestruns", 20);
    ProbeSize = readIniInteger(*ini, "WellScanning", "ProbeSize", 3);
    for (const QString& key : ini->readSection(QStringLiteral("TestrunTable")))
        TestrunTableColumns.append({SemaIdFromName(key),
            IniTextToBool(ini->readString(QStringLiteral("TestrunTable"), key, QStringLiteral("False")))});
    DefaultLineWidth = readIniInteger(*ini, "ChartSettings", "DefaultLineWidth", 1);
    AxisWidth = readIniInteger(*ini, "ChartSettings", "AxisWidth", 2);
    PrintFontSize = readIniInteger(*ini, "ChartSettings", "PrintFontSize", 10);
    AdvancedChartScaling = readIniBool(*ini, "ChartSettings", "AdvancedChartScaling", false);
    MinimumWavelength = readIniInteger(*ini, "ChartSettings", "MinimumWavelength", 180);
    MaximumWavelength = readIniInteger(*ini, "ChartSettings", "MaximumWavelength", 1200);
    EnableQuantile = readIniBool(*ini, "CalcSettings", "EnableQuantile", false);
    CurveFitMaxIterations = readIniInteger(*ini, "CurveFit", "MaxIterations", 200);
    if (CurveFitMaxIterations < 1)
        CurveFitMaxIterations = 200;
    IniFile = std::move(ini);
}

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue)
{
    return IniFile ? IniFile->readString(section, key, defaultValue) : defaultValue;
}

QStringList ReadIniSection(const QString& section)
{
    return IniFile ? IniFile->readSection(section) : QStringList();
}

bool IniTextToBool(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    int number = 0;
    return TryStrToInt(t, number) && number != 0;
}

void ResetGlobalPaths()
{
    IniFile.reset();
    MainDir.clear();
    SystemDir.clear();
    ImageDir.clear();
    WinUserAppDir.clear();
    AllUserAppDir.clear();
    ControlSoftwareDir.clear();
    ConfigDir.clear();
    ReaderShortId = QStringLiteral("HA");
    ReaderInstance = 1;
    ReaderVersionText = QStringLiteral("0.00");
    resetIniValues();
    ExportDir.clear();
    ExportFormat = QStringLiteral("CSV");
    CsvSeparator = initialCsvSeparator();
    CsvWithHeader = true;
    CsvOverwriteWithoutAsking = false;
    ExportNamePattern = GetExportNameTag(0);
    ExportNameList.reset();
    IsPreliminaryVersion = false;
    AutomaticMode = false;
    DebugMode = false;
    IniEditing = false;
    keyTable().clear();
    pathKeyUser() = PathKeyUser();
}

int GetAutoLockInterval()
{
    int minutes = 10;
    if (!TryStrToInt(ReadIniString(QStringLiteral("AppSettings"), QStringLiteral("AutoLockInterval"),
                         iniDefault("AppSettings", "AutoLockInterval"))
                         .trimmed(),
            minutes))
        minutes = 10;
    return minutes;
}

bool IsInfoLoggingOn()
{
    return ReadIniString(QStringLiteral("LogManager"), QStringLiteral("Logging"), iniDefault("LogManager", "Logging"))
        != QLatin1String("Off");
}

QString GetHelpFileName()
{
    return MainDir
        + ReadIniString(QStringLiteral("AppPath"), QStringLiteral("HelpFile"), iniDefault("AppPath", "HelpFile"));
}

QString GetReaderLibraryDir()
{
    return ControlSoftwareDir
        + ReadIniString(QStringLiteral("Control"), QStringLiteral("EXEDLLPath"), iniDefault("Control", "EXEDLLPath"));
}

QString GetUserDBPath()
{
    return ControlSoftwareDir
        + ReadIniString(QStringLiteral("Control"), QStringLiteral("UserDBPath"), iniDefault("Control", "UserDBPath"));
}

QString ResolveInstallationFile(const QString& folder, const QString& fileName, QString* error)
{
    auto refuse = [&](const QString& text) {
        if (error)
            *error = text;
        return QString();
    };
    const QString name = fileName.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return refuse(QStringLiteral("Library name \"%1\" is not a plain file name").arg(fileName));
    if (folder.isEmpty() || !InstallationRoot().isLoaded())
        return refuse(QStringLiteral("No folder for the library \"%1\"").arg(fileName));
    QString mapError;
    const QString native = NativePath(folderWithDelimiter(folder) + name, &mapError, false, PathScope::Installation);
    if (native.isEmpty())
        return refuse(mapError);
    // Inside the installation, also after links are followed.
    const QString root = InstallationRoot().path();
    const QFileInfo info(native);
    QString real;
    if (info.exists()) {
        real = info.canonicalFilePath();
    } else if (info.isSymLink()) {
        real = QDir::cleanPath(info.symLinkTarget()); // dangling, but it must not point out either
    } else {
        const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
        real = parent.isEmpty() ? QDir::cleanPath(native) : parent + QLatin1Char('/') + info.fileName();
    }
    if (!real.startsWith(root + QLatin1Char('/')))
        return refuse(QStringLiteral("Library \"%1\" lies outside the installation").arg(fileName));
    return real;
}

static QString libraryPath(const char* key, QString* error)
{
    return ResolveInstallationFile(GetReaderLibraryDir(),
        ReadIniString(QStringLiteral("Control"), QLatin1String(key), iniDefault("Control", key)), error);
}

QString GetExpImpLibraryPath(QString* error)
{
    return libraryPath("ExpImpDLL", error);
}

QString GetLoginLibraryPath(QString* error)
{
    return libraryPath("LoginDLL", error);
}

QString NativePath(const QString& path, QString* error, bool allowRelative, PathScope scope)
{
    return InstallationRoot().pathMap().toNative(path, allowRelative ? MainDir : QString(), error, scope);
}

QString WindowsPath(const QString& nativePath)
{
    return InstallationRoot().pathMap().toWindows(nativePath);
}

QStringList DataRootsForDeletion()
{
    QStringList roots;
    const QString installation = InstallationRoot().path();
    if (installation.isEmpty())
        return roots;
    for (const QString& folder :
        {WinUserAppDir, AllUserAppDir, GetPathByKey(QStringLiteral("User")), GetPathByKey(QStringLiteral("OrgUser"))}) {
        if (folder.isEmpty())
            continue;
        const QString native = NativePath(folder, nullptr, false, PathScope::Installation);
        // Where it really is: a folder linked out of the installation, or one set to the installation itself or
        // to a drive, would open everything.
        const QString real = native.isEmpty() ? QString() : QFileInfo(native).canonicalFilePath();
        if (real.isEmpty() || !real.startsWith(installation + QLatin1Char('/')))
            continue;
        roots.append(real);
    }
    return roots;
}

const std::vector<TKeyVal>& PathKeyTable()
{
    return keyTable();
}

void FillPathKeyTable()
{
    const PathKeyUser& user = pathKeyUser();
    keyTable() = {
        {QStringLiteral("User"), user.DataPath},
        {QStringLiteral("UserName"), user.Name},
        {QStringLiteral("System"), SystemDir},
        {QStringLiteral("WinUserApp"), WinUserAppDir},
        {QStringLiteral("AllUserApp"), AllUserAppDir},
        {QStringLiteral("Config"), ConfigDir},
        {QStringLiteral("OrgUser"), user.UserPath},
    };
}

void FillPathKeyTable(const QString& userName, const QString& userDataPath, const QString& userPath)
{
    pathKeyUser() = PathKeyUser {userName, userDataPath, userPath};
    FillPathKeyTable();
}

QString GetPathByKey(const QString& key)
{
    for (const TKeyVal& kv : keyTable())
        if (kv.Key == key)
            return kv.Value;
    return QString();
}

QString GetWindowsUserName()
{
    QString error;
    const QString name = CurrentUserName(&error);
    if (name.isEmpty())
        ReportHandledError(QString(), error, QStringLiteral("EOSError"), QStringLiteral("The user name is unknown."),
            QStringLiteral("GetWindowsUserName"), false);
    return name;
}

void RegisterValidObject(const void* object)
{
    if (!object)
        return;
    std::lock_guard lock(validObjects().mutex);
    validObjects().objects.insert(object);
}

void UnregisterValidObject(const void* object)
{
    std::lock_guard lock(validObjects().mutex);
    validObjects().objects.erase(object);
}

bool IsObjectValid(const void* object)
{
    if (!object)
        return false;
    std::lock_guard lock(validObjects().mutex);
    return validObjects().objects.count(object) > 0;
}

} // namespace kivo
