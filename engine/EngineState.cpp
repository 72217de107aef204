/*
 * Holds the engine-wide state in file-local variables without any locking, and lets scoped guards
 * raise and lower the two depth counters, which the queries compare with zero.
 */
#include "engine/EngineState.h"

#include "core/errors/HandledException.h"

namespace kivo {

namespace {
int rangeNotificationDepth = 0;
bool reloadingTestRun = false;
QString mapVersion;
int calculationDepth = 0;
bool refusalReported = false;
} // namespace

bool IsRangeNotifying()
{
    return rangeNotificationDepth > 0;
}

TRangeNotificationGuard::TRangeNotificationGuard()
{
    ++rangeNotificationDepth;
}

TRangeNotificationGuard::~TRangeNotificationGuard()
{
    --rangeNotificationDepth;
}

bool IsReloadingTestRun()
{
    return reloadingTestRun;
}

void SetReloadingTestRun(bool reloading)
{
    reloadingTestRun = reloading;
}

const QString& CurrentMapVersion()
{
    return mapVersion;
}

void SetCurrentMapVersion(const QString& version)
{
    mapVersion = version;
}

TCalculationGuard::TCalculationGuard()
{
    // Only the step from 0 to 1 clears the flag: a nested guard, going from 1 to 2, must not bring
    // the message up a second time within the same work.
    if (calculationDepth++ == 0)
        refusalReported = false;
}

TCalculationGuard::~TCalculationGuard()
{
    --calculationDepth;
}

bool IsCalculationRunning()
{
    return calculationDepth > 0;
}

bool RefuseDuringCalculation(const QString& senderName, const QString& methodName)
{
    if (calculationDepth == 0)
        return false;
    if (!refusalReported) {
        // Set before the report, since commands that run while the message is shown are refused
        // too and must stay silent.
        refusalReported = true;
        ReportHandledError(senderName, QStringLiteral("Command refused: a calculation is running"),
            QStringLiteral("EHandledException"),
            QStringLiteral("A calculation is running. Please wait until it has finished and try again."), methodName,
            true);
    }
    return true;
}

} // namespace kivo
