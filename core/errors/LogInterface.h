#pragma once
// The program's log as lower layers see it: errors into the error log, information and user actions into the
// user log. The data layer's log manager implements it and installs itself; until then there is none, and the
// error manager shows its reports itself.

#include "core/Manager.h"

#include <QString>
#include <QStringList>

namespace kivo {

class ILogManager {
public:
    virtual ~ILogManager() = default;
    // A user-log entry "Application information"; written only while logging is on.
    virtual void LogInformation(const QString& detail) = 0;
    // An error-log entry; always written.
    virtual void LogError(const QString& detail, const QString& entry, const QString& loggedBy) = 0;
    // A user-action entry; lines == nullptr writes "no description available". Only while logging is on.
    virtual void LogUserAction(const QString& entry, const QStringList* lines, const QString& loggedBy) = 0;
    // LogUserAction logged by the log manager itself.
    virtual void LogAction(const QString& entry, const QStringList* lines) = 0;
};

// The holder of the program-wide log manager. Its factory (the data layer's) may answer none while the log
// cannot be opened; it is asked again on the next call, so a log that becomes available later is found.
TManagerInstance<ILogManager>& LogManagerInstance();
// The program-wide log manager, or nullptr when there is none (its log could not be opened, or it is being
// created: an error while opening the log is not logged into it).
ILogManager* GetLogManager();
// Installs the log manager (nullptr: none); tests use TScopedInstall on the holder.
void SetLogManager(ILogManager* manager);

} // namespace kivo
