#pragma once
// The program's log as lower layers see it: errors into the error log, information and user actions into the
// user log. The data layer's log manager implements it and installs itself; until then there is none, and the
// error manager shows its reports itself.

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

// The program-wide log manager, or nullptr when there is none (its log could not be opened). Without an
// installed one, the factory is asked on every call, so a log that becomes available later is found.
ILogManager* GetLogManager();
// Installs the log manager (nullptr: none); tests install a recording fake.
void SetLogManager(ILogManager* manager);
// The factory GetLogManager asks while nothing is installed; it may answer nullptr.
void SetLogManagerFactory(ILogManager* (*factory)());

} // namespace kivo
