/*
 * Runs the busy flag as a timed lock that knows its owner. Acquire takes the flag by exchange,
 * then records the thread id; between failed tries it sleeps through BusySleep, which uses the
 * replaceable sleeper. Release undoes both in reverse order and then notifies the monitor.
 */
#include "data/testruns/DatabaseBusySection.h"

#include "data/testruns/TestRunMonitor.h"

#include <mutex>
#include <thread>

namespace kivo {

std::atomic<bool> DatabaseBusy {false};

namespace {

// The thread that holds DatabaseBusy; none while it is clear.
std::atomic<std::thread::id> busyHolder {};

std::mutex& busySleeperMutex()
{
    static std::mutex mutex;
    return mutex;
}
TBusySleeper& busySleeper()
{
    static TBusySleeper sleeper;
    return sleeper;
}

} // namespace

void BusySleep(std::chrono::milliseconds step)
{
    // Copied under the lock but called outside it, so a long sleep or a sleeper that calls
    // SetBusySleeper cannot block on the mutex.
    TBusySleeper sleeper;
    {
        std::lock_guard lock(busySleeperMutex());
        sleeper = busySleeper();
    }
    if (sleeper)
        sleeper(step);
    else
        std::this_thread::sleep_for(step);
}

TBusySleeper SetBusySleeper(TBusySleeper sleeper)
{
    std::lock_guard lock(busySleeperMutex());
    std::swap(busySleeper(), sleeper);
    return sleeper;
}

bool TDatabaseBusySection::Acquire(TWait wait)
{
    if (m_held)
        return true;
    const std::thread::id self = std::this_thread::get_id();
    // With 300 steps of 100 ms, a waiting caller gives up after about 30 seconds.
    for (int step = 0;; ++step) {
        if (!DatabaseBusy.exchange(true, std::memory_order_acq_rel)) {
            busyHolder.store(self, std::memory_order_release);
            m_held = true;
            return true;
        }
        // Waiting for ourselves would only run out the time: the holder is below us on this thread's stack.
        if (wait == bwTryOnce || step >= BusyWaitSteps || busyHolder.load(std::memory_order_acquire) == self)
            return false;
        BusySleep(BusyStep);
    }
}

void TDatabaseBusySection::Release()
{
    // The destructor also runs after an explicit Release; without this check it could clear a flag
    // another thread has since taken.
    if (!m_held)
        return;
    m_held = false;
    // Cleared before the flag: the other way round, this store could wipe the id of a thread that
    // had just taken it.
    busyHolder.store(std::thread::id(), std::memory_order_release);
    DatabaseBusy.store(false, std::memory_order_release);
    TTestRunMonitor::BusySectionReleased();
}

bool DatabaseBusyHeldHere()
{
    return DatabaseBusy.load(std::memory_order_acquire)
        && busyHolder.load(std::memory_order_acquire) == std::this_thread::get_id();
}

} // namespace kivo
