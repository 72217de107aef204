#pragma once
// Engine-wide flags and texts that the main window reads. Main thread only.

#include <QString>

namespace kivo {

// Set while a range tells its observers that it moved (the main window holds back redraws of the workflow tree).
bool IsRangeNotifying();

// Sets the range-notification flag for its lifetime; nested guards keep it set until the outermost one ends.
class TRangeNotificationGuard {
public:
    TRangeNotificationGuard();
    ~TRangeNotificationGuard();
    TRangeNotificationGuard(const TRangeNotificationGuard&) = delete;
    TRangeNotificationGuard& operator=(const TRangeNotificationGuard&) = delete;
};

// Set while an open test run is closed and loaded again (a template assigned, settings reset or cleared, a reload):
// the template manager then passes over the protocol's template and reads no evaluation of the reader software.
bool IsReloadingTestRun();
void SetReloadingTestRun(bool reloading);

// The version of the mapping file with which the last test run was opened.
const QString& CurrentMapVersion();
void SetCurrentMapVersion(const QString& version);

// Held by whatever shows a wait or progress box while it computes or opens a run (a fit's calculation, opening a
// test run, loading a stored chain). The box's updates let the user's commands run in the middle of the work, so
// meanwhile every operation that changes a chain refuses (RefuseDuringCalculation). Guards nest.
class TCalculationGuard {
public:
    TCalculationGuard();
    ~TCalculationGuard();
    TCalculationGuard(const TCalculationGuard&) = delete;
    TCalculationGuard& operator=(const TCalculationGuard&) = delete;
};

bool IsCalculationRunning();
// True while a calculation guard is held: the caller then does nothing. The first refusal under the outermost
// guard is reported to the error manager (shown), later ones are not, so a user who clicks twice sees one box.
bool RefuseDuringCalculation(const QString& senderName, const QString& methodName);

} // namespace kivo
