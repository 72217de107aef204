#pragma once
// The start-up's windows for tests: a main window and windows that record what the start-up asked of them, one
// line per call ("show", "load 7 silent", "selection", "start window"), and a lock timer fired by hand.

#include "app/startup/AutoLock.h"
#include "app/startup/StartupWindows.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kivo::test {

class RecordingMainWindow : public IStarterMainWindow {
public:
    QStringList Calls;
    // Whether the list of last opened test runs has an entry.
    bool HasRecentTestRuns = false;
    std::function<void()> StopAutoLock;
    std::function<void()> StartAutoLock;

    void ShowMainWindow() override;
    void LoadTestRun(int32_t testRunNo, bool silent) override;
    bool OpenFirstRecentTestRun() override;
    void SetStarterHooks(std::function<void()> stopAutoLock, std::function<void()> startAutoLock) override;
};

class RecordingStartupWindows : public IStartupWindows {
public:
    QStringList Calls;
    RecordingMainWindow* Main() const { return m_main.get(); }
    // The list the selection window shows while it is open; nullptr otherwise.
    TReaderListModel* Selection() const { return m_selection; }
    // The user closes the open selection window: OK on the row, or (row -1) Cancel; the close handler runs at once.
    void CloseSelection(int row);

    void InstallHandlers() override { Calls << QStringLiteral("handlers"); }
    void UninstallHandlers() override { Calls << QStringLiteral("no handlers"); }
    void SetApplicationTitle(const QString& title) override { Calls << QStringLiteral("title ") + title; }
    IStarterMainWindow* CreateMainWindow() override;
    void ShowReaderSelection(TReaderListModel& readers, std::function<void()> closed) override;
    void HideReaderSelection() override { Calls << QStringLiteral("hide selection"); }
    void ShowStartWindow() override { Calls << QStringLiteral("start window"); }
    void StartupFinished() override { Calls << QStringLiteral("finished"); }
    void ReleaseWindows() override;

private:
    std::unique_ptr<RecordingMainWindow> m_main;
    TReaderListModel* m_selection = nullptr;
    std::function<void()> m_closed;
};

// A lock timer that only the test fires.
class ManualLockTimer : public ILockTimer {
public:
    explicit ManualLockTimer(std::function<void()> timeout)
        : m_timeout(std::move(timeout))
    { }
    void Start(int intervalMs) override;
    void Stop() override { m_active = false; }
    bool IsActive() const override { return m_active; }
    // The timer's event, as an active timer's interval ends.
    void Fire();

    int Starts = 0; // how often it was started, each start the full interval
    int IntervalMs = 0;

private:
    std::function<void()> m_timeout;
    bool m_active = false;
};

// Makes ManualLockTimers and lists each one made (owned by the auto-lock).
TLockTimerFactory ManualLockTimers(std::vector<ManualLockTimer*>* made);

} // namespace kivo::test
