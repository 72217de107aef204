/*
 * Drives the start-up in tests without real windows or real time. The window fakes append a text
 * to their record for each call and keep the callbacks they are given, so the test decides when a
 * selection closes or a timer runs out. The start-up windows and the main window keep separate
 * records, so the order between calls to the one and to the other is not recorded.
 */
#include "tools/harness/StartupFakes.h"

#include "app/startup/ReaderListModel.h"

#include <utility>

namespace kivo::test {

void RecordingMainWindow::ShowMainWindow()
{
    Calls << QStringLiteral("show");
}

void RecordingMainWindow::LoadTestRun(int32_t testRunNo, bool silent)
{
    Calls << QStringLiteral("load %1%2").arg(testRunNo).arg(silent ? QStringLiteral(" silent") : QString());
}

bool RecordingMainWindow::OpenFirstRecentTestRun()
{
    Calls << (HasRecentTestRuns ? QStringLiteral("recent") : QStringLiteral("recent (none)"));
    return HasRecentTestRuns;
}

void RecordingMainWindow::SetStarterHooks(std::function<void()> stopAutoLock, std::function<void()> startAutoLock)
{
    Calls << QStringLiteral("hooks");
    StopAutoLock = std::move(stopAutoLock);
    StartAutoLock = std::move(startAutoLock);
}

IStarterMainWindow* RecordingStartupWindows::CreateMainWindow()
{
    Calls << QStringLiteral("main window");
    m_main = std::make_unique<RecordingMainWindow>();
    return m_main.get();
}

void RecordingStartupWindows::ShowReaderSelection(TReaderListModel& readers, std::function<void()> closed)
{
    Calls << QStringLiteral("selection");
    // Only borrowed: the list must outlive the open selection.
    m_selection = &readers;
    m_closed = std::move(closed);
}

void RecordingStartupWindows::CloseSelection(int row)
{
    if (!m_selection)
        return;
    if (row >= 0)
        m_selection->Choose(row);
    else
        m_selection->ChooseNone();
    // The selection and its handler are both cleared before the handler runs, so a handler that
    // opens another selection keeps the new list and handler.
    m_selection = nullptr;
    if (const std::function<void()> closed = std::exchange(m_closed, nullptr))
        closed();
}

void RecordingStartupWindows::ReleaseWindows()
{
    Calls << QStringLiteral("release");
    m_selection = nullptr;
    m_closed = nullptr;
    // Pointers from CreateMainWindow and Main() end here, and so does the main window's own
    // record.
    m_main.reset();
}

void ManualLockTimer::Start(int intervalMs)
{
    ++Starts;
    IntervalMs = intervalMs;
    m_active = true;
}

void ManualLockTimer::Fire()
{
    // Firing leaves the timer active, so it can fire again without a new Start; after Stop it does
    // nothing.
    if (m_active && m_timeout)
        m_timeout();
}

TLockTimerFactory ManualLockTimers(std::vector<ManualLockTimer*>* made)
{
    // The list behind `made` must outlive the factory; its entries are valid only while the
    // timers' owner keeps them.
    return [made](std::function<void()> timeout) {
        auto timer = std::make_unique<ManualLockTimer>(std::move(timeout));
        if (made)
            made->push_back(timer.get());
        return std::unique_ptr<ILockTimer>(std::move(timer));
    };
}

} // namespace kivo::test
