#pragma once
// A log manager that records the error entries ("detail | entry | logged by"), the user actions ("entry | lines
// joined by / | logged by") and the information entries, and drops the rest.

#include "core/errors/LogInterface.h"

#include <QStringList>

namespace kivo::test {

class RecordingLog : public ILogManager {
public:
    void LogInformation(const QString& detail) override { information << detail; }
    void LogError(const QString& detail, const QString& entry, const QString& loggedBy) override
    {
        errors << detail + QStringLiteral(" | ") + entry + QStringLiteral(" | ") + loggedBy;
    }
    void LogUserAction(const QString& entry, const QStringList* lines, const QString& loggedBy) override
    {
        userActions << entry + QStringLiteral(" | ") + (lines ? lines->join(QLatin1Char('/')) : QString())
                + QStringLiteral(" | ") + loggedBy;
    }
    void LogAction(const QString&, const QStringList*) override { }
    QStringList errors;
    QStringList information;
    QStringList userActions;
};

} // namespace kivo::test
