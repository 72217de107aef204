#pragma once
// The program's folders, the configuration read from "KIVO.INI", a few program-wide switches, the table of named
// paths by which stored paths are resolved, and the defaults of the table export. KIVO.INI is read once into an
// in-memory INI object; every later read of a key goes there. All of this belongs to the main thread.

#include "core/Enumerations.h"
#include "platform/IniFile.h"
#include "platform/PathMap.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kivo {

// Folders (Windows form, ending with "\" once set).
extern QString MainDir;
extern QString SystemDir;
extern QString ImageDir;
extern QString WinUserAppDir;
extern QString AllUserAppDir;
extern QString ControlSoftwareDir;
extern QString ConfigDir;

// The chosen reader (set at start-up).
extern QString ReaderShortId;
extern int ReaderInstance;
extern QString ReaderVersionText;

// Values of KIVO.INI.
extern int MaxOpenTestRuns;
extern int ProbeSize;
extern QList<QPair<TSemaId, bool>> TestrunTableColumns; // section TestrunTable, in the order of the file
extern int DefaultLineWidth;
extern int AxisWidth;
extern int PrintFontSize;
extern bool AdvancedChartScaling;
extern bool EnableQuantile;
extern int MinimumWavelength;
extern int MaximumWavelength;
extern int CurveFitMaxIterations; // [CurveFit] MaxIterations, for the curve-fit library

// Switches and export defaults.
extern QString ExportDir;
extern QString ExportFormat;
extern QString CsvSeparator; // ";" when the decimal separator was "," at start, else ","
extern bool CsvWithHeader;
extern bool CsvOverwriteWithoutAsking;
extern QString ExportNamePattern;
extern bool IsPreliminaryVersion;
extern bool AutomaticMode;
// Started with the single argument "DEBUG": no test-run monitor thread. Fitting stays available.
extern bool DebugMode;
extern bool IniEditing;

// The in-memory INI object; none before LoadIniFile and when the file was missing.
extern std::unique_ptr<TMemIniFile> IniFile;

// Every key of KIVO.INI that has a fixed name, with its default.
struct TIniKeyDefault {
    const char* Section;
    const char* Key;
    const char* Default;
};
extern const TIniKeyDefault KivoIniKeys[];
extern const int KivoIniKeyCount;
// The default of a key of that table; empty for other keys.
QString IniKeyDefault(const QString& section, const QString& key);

// Makes MainDir end with "\", sets SystemDir and ImageDir to their defaults, builds and creates WinUserAppDir and
// AllUserAppDir below the special folders, and sets ProbeSize and MaxOpenTestRuns to 3 and 20.
void InitGlobalPaths();
// Reads KIVO.INI (fileName empty: MainDir + "KIVO.INI", after MainDir is taken from the registry). Each value is
// read on its own: one that does not convert keeps its default and the others are still read. A missing file
// leaves every default and tells the user.
void LoadIniFile(const QString& fileName = QString());
// The value from the INI object; the default when there is none or no such key.
QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue);
// The keys of a section; empty without INI object.
QStringList ReadIniSection(const QString& section);
// "True", "False" (any case) or an integer, non-zero meaning true; any other text is false.
bool IniTextToBool(const QString& text);
// Puts every value back to its start-up state and drops the INI object (tests, and a new start-up).
void ResetGlobalPaths();

// Typed readings of keys without a program-wide value.
int GetAutoLockInterval(); // [AppSettings] AutoLockInterval, minutes; not an integer gives 10
bool IsInfoLoggingOn(); // false only for [LogManager] Logging exactly "Off"
QString GetHelpFileName(); // MainDir + [AppPath] HelpFile
QString GetReaderLibraryDir(); // ControlSoftwareDir + [Control] EXEDLLPath
QString GetUserDBPath(); // ControlSoftwareDir + [Control] UserDBPath
// The reader software's libraries, [Control] ExpImpDLL and LoginDLL: a bare file name in the library folder,
// resolved to an absolute native path inside the installation root; empty with *error otherwise.
QString GetExpImpLibraryPath(QString* error = nullptr);
QString GetLoginLibraryPath(QString* error = nullptr);
QString ResolveInstallationFile(const QString& folder, const QString& fileName, QString* error = nullptr);

// Native path of a Windows-style path; relative paths are taken from MainDir unless allowRelative is false. With
// PathScope::Installation a native path must lie on a drive of the installation as well.
QString NativePath(
    const QString& path, QString* error = nullptr, bool allowRelative = true, PathScope scope = PathScope::Anywhere);
QString WindowsPath(const QString& nativePath);
// The native folders below which DeleteFileSilently may delete: the real paths of the data folders that lie
// inside the installation once their links are resolved.
QStringList DataRootsForDeletion();

// The path key table.
struct TKeyVal {
    QString Key;
    QString Value;
};
const std::vector<TKeyVal>& PathKeyTable();
// Fills the table from the current values; the user's entries come from the last call with a user.
void FillPathKeyTable();
void FillPathKeyTable(const QString& userName, const QString& userDataPath, const QString& userPath);
// The value of the first entry whose key equals the given one exactly (case-sensitive); empty when none.
QString GetPathByKey(const QString& key);

// The login name of the user; empty, with a handled error, when the system cannot tell.
QString GetWindowsUserName();

// Object validity for the settings manager: owners register their live objects and unregister them before they
// are freed, so a stale reference is never read.
void RegisterValidObject(const void* object);
void UnregisterValidObject(const void* object);
bool IsObjectValid(const void* object);

} // namespace kivo
