#include "data/testruns/TestRunMonitor.h"

#include "data/WorkflowServices.h"
#include "data/dbase/DbfEngine.h"
#include "data/testruns/DatabaseBusySection.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <vector>

namespace kivo {

std::atomic<int32_t> MonitorInterval {1000};

namespace {

// Monitors whose notification waits for the main thread's busy section to end.
std::mutex& deferredMonitorMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::vector<TTestRunMonitor*>& deferredMonitors()
{
    static std::vector<TTestRunMonitor*> monitors;
    return monitors;
}
std::atomic<bool> anyMonitorDeferred {false};

std::chrono::milliseconds monitorInterval()
{
    return std::chrono::milliseconds(std::max<int32_t>(MonitorInterval.load(), 0));
}

} // namespace

TTestRunMonitor::TTestRunMonitor(const std::atomic<int32_t>& listedCount, std::function<void()> notify)
    : m_listedCount(listedCount)
    , m_notify(std::move(notify))
    , m_receiver(std::make_unique<QObject>())
{ }

TTestRunMonitor::~TTestRunMonitor()
{
    Stop();
    {
        std::lock_guard lock(deferredMonitorMutex());
        std::erase(deferredMonitors(), this);
    }
    m_receiver.reset();
}

void TTestRunMonitor::Start(const QString& tablePath)
{
    if (m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
        m_trigger = false;
        m_stats = {};
        m_path = tablePath;
    }
    m_thread = std::thread([this] { Run(); });
}

void TTestRunMonitor::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool TTestRunMonitor::Running() const
{
    return m_thread.joinable();
}

void TTestRunMonitor::TriggerPoll()
{
    {
        std::lock_guard lock(m_mutex);
        m_trigger = true;
    }
    m_changed.notify_all();
}

TTestRunMonitor::TStats TTestRunMonitor::Stats() const
{
    std::lock_guard lock(m_mutex);
    return m_stats;
}

bool TTestRunMonitor::WaitForChecks(uint64_t checks, std::chrono::milliseconds deadline) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, deadline, [&] { return m_stats.Checks >= checks; });
}

bool TTestRunMonitor::Wait(std::chrono::milliseconds time)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, time, [this] { return m_stop || m_trigger; });
    return !m_stop;
}

bool TTestRunMonitor::Stopping() const
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

void TTestRunMonitor::Run()
{
    while (Wait(monitorInterval())) {
        {
            std::lock_guard lock(m_mutex);
            m_trigger = false; // a trigger from now on asks for the next check
        }
        // While an operation holds the table or the program closes, the table is left alone for two intervals.
        const bool skip = DatabaseBusy.load() || ProgramClosing.load();
        if (!skip)
            Poll();
        {
            std::lock_guard lock(m_mutex);
            ++m_stats.Checks;
        }
        m_changed.notify_all();
        if (skip && !Wait(monitorInterval()))
            break;
    }
}

void TTestRunMonitor::Poll()
{
    // Count is not changed here: it follows the next listing, and until then every poll notifies again.
    const int32_t listed = m_listedCount.load();
    if (listed < 0)
        return;
    uint64_t memoReads = 0;
    const std::optional<int64_t> count = ReadRecordCount(m_path, &memoReads);
    {
        std::lock_guard lock(m_mutex);
        m_stats.Counts += count ? 1 : 0;
        m_stats.MemoReads += memoReads;
    }
    if (!count || *count == listed)
        return;
    BusySleep(NotifyPause);
    if (Stopping())
        return; // whoever stopped the monitor lists the runs again or restarts it, which polls again
    Post();
    std::lock_guard lock(m_mutex);
    ++m_stats.Notifications;
}

std::optional<int64_t> TTestRunMonitor::ReadRecordCount(const QString& tablePath, uint64_t* memoReads)
{
    if (tablePath.isEmpty() || DatabaseBusy.load() || ProgramClosing.load())
        return std::nullopt;
    // Never waits: an operation that holds the table wins, and this poll is skipped.
    TDatabaseBusySection busy(TDatabaseBusySection::bwTryOnce);
    if (!busy)
        return std::nullopt;
    try {
        // Closed again before the section ends: pack and repair need the table closed everywhere.
        const std::unique_ptr<dbase::DbfTable> table = dbase::openTable(tablePath, dbase::OpenMode::ReadOnly);
        if (!table->isOpen())
            return std::nullopt;
        if (memoReads)
            *memoReads = table->memoReadCount();
        return table->recordCount();
    } catch (...) { // the count stays as it was; the next poll tries again
        return std::nullopt;
    }
}

void TTestRunMonitor::Post()
{
    QMetaObject::invokeMethod(
        m_receiver.get(), [this] { m_notify(); }, Qt::QueuedConnection);
}

bool TTestRunMonitor::NotifyHere()
{
    if (QThread::currentThread() != m_receiver->thread()) {
        Post();
        return false;
    }
    if (!DatabaseBusyHeldHere())
        return true;
    std::lock_guard lock(deferredMonitorMutex());
    std::vector<TTestRunMonitor*>& monitors = deferredMonitors();
    if (std::find(monitors.begin(), monitors.end(), this) == monitors.end())
        monitors.push_back(this);
    anyMonitorDeferred = true;
    return false;
}

void TTestRunMonitor::BusySectionReleased()
{
    if (!anyMonitorDeferred.load())
        return;
    // Posted, not called: the section may end deep inside an operation, long before its caller is done.
    std::lock_guard lock(deferredMonitorMutex());
    for (TTestRunMonitor* monitor : deferredMonitors())
        monitor->Post();
    deferredMonitors().clear();
    anyMonitorDeferred = false;
}

} // namespace kivo
