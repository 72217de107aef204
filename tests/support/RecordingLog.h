#pragma once
// A log manager that records the error entries ("detail | entry | logged by") and the information entries, and
// drops the rest.

#include "core/LogInterface.h"

#include <QStringList>

namespace kivo::test {

class RecordingLog : public ILogManager {
public:
    void LogInformation(const QString& detail) override { information << detail; }
    void LogError(const QString& detail, const QString& entry, const QString& loggedBy) override
    {
        errors << detail + QStringLiteral(" | ") + entry + QStringLiteral(" | ") + loggedBy;
    }
    void LogUserAction(const QString&, const QStringList*, const QString&) override { }
    void LogAction(const QString&, const QStringList*) override { }
    QStringList errors;
    QStringList information;
};

} // namespace kivo::test
