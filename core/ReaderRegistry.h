#pragma once
// The registry entries of the reader control software: its installations (folder, version, user, the test run it
// asks to open), the reader types this program is registered for, and the program's own folder. Machine-wide keys
// are opened for reading only. Missing keys or values of the wrong kind never stop the program: the routines
// answer with empty texts, 0, false or nothing.

#include "core/BaseClasses.h"
#include "platform/Registry.h"

#include <QString>

#include <memory>
#include <vector>

namespace kivo {

// Reader types by type index 2 to 9; other indexes give empty texts.
QString GetReaderCodeOfType(int typeIndex);
QString GetRegisteredReaderName(int typeIndex);
QString GetControlSoftwareName(int typeIndex); // the control software's key name
QString GetReaderDisplayName(int typeIndex);
// The type index of a code (first match from index 2 on, so "QU" is 6); 0 for an unknown code.
int ReaderTypeIndexOfCode(const QString& code);

// One installed control-software instance.
struct TReaderType {
    QString Name; // display name
    QString Code; // reader code letters
    QString DisplayName; // display name again (the model name the starter shows)
    int32_t TypeIndex = 0; // 2 to 9
    QString MainDir; // folder of the control software, ending with "\"
    int32_t Instance = 1; // 1 to 9
    int32_t MajorVersion = 0;
    int32_t MinorVersion = 0;
};
using TReaderTypes = std::vector<TReaderType>;

// The ControlApp key of an installation opened for reading, with its path; nullptr when the type, the key or its
// numbered subkey does not exist.
std::unique_ptr<TRegistry> OpenControlAppKey(const QString& code, int instance, QString* keyPath = nullptr);
// The instance numbers of a reader type: 1 when its key opens; then each of 2 to 9 whose key opens and whose
// Version parses.
TIArray GetReaderInstances(const QString& code);
// The oldest control-software version accepted for a reader type; false when it is not registered or unreadable.
bool GetRegisteredReaderVersion(int typeIndex, int& major, int& minor);
// The installations whose version is at least the registered one: type index descending, instance ascending.
TReaderTypes GetInstalledReaders();

// "5.20" gives 5 and 20: the first "." at position 2 or later, the major number before it and the two characters
// after it (one at the end of the text) as the minor number; false when either is no integer.
bool ParseMajorMinorVersion(const QString& text, int& major, int& minor);
// True when (major, minor) is at least (registered major, registered minor), compared in that order.
bool VersionAtLeast(int registeredMajor, int registeredMinor, int major, int minor);

// USER, USERPATH and UserRoot of an installation (all empty and false when one of them is missing) and
// ExecuteOnlyUser (false when missing). This and AUTOOPENTESTRUNNO are read from the registry as it is now: the
// reader software changes them while the program runs.
bool ReadReaderUserSettings(
    const QString& code, int instance, QString& user, QString& userPath, QString& userRoot, bool& executeOnly);
// AUTOOPENTESTRUNNO of an installation; 0 when missing.
int ReadAutoOpenTestRunNo(const QString& code, int instance);
// This program's folder from its EvalApp key, ending with "\"; the default when it cannot be read.
QString GetEvalAppMainDir(const QString& defaultDir);

// "QU12" gives QU and 12, "QU01" QU0 and 1, "QU" QU and 1: split at the first digit 1 to 9; false when the rest is
// no integer or there are no letters.
bool SplitReaderShortId(const QString& shortId, QString& letters, int& number);
bool IsExtendedReaderType(const QString& code); // QU
// The reader this program runs for (`ReaderShortId`) is an extended type: its wavelength captions carry the
// chromatic's number.
bool IsExtendedReaderInUse();
bool IsReaderCodeQUOrHA(const QString& code);

} // namespace kivo
