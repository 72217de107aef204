#pragma once
// The test-run monitor. The reader's control software adds runs to the test-run table while we run and tells us
// nothing: a background thread compares the number of records of that table with the number of runs listed last
// and, when they differ, has the test-run manager's listeners told on the main thread, where they may update
// windows and use the database. The thread opens the table itself through the dBASE engine, read-only, and touches
// neither the data access layer nor the semantic maps, which belong to the main thread.

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kivo {

// Milliseconds between two polls: 1000; the automatic mode sets 100 before it starts the monitor.
extern std::atomic<int32_t> MonitorInterval;

class TTestRunMonitor {
public:
    // The reader software may still be writing the run it just added.
    static constexpr std::chrono::milliseconds NotifyPause {500};

    // listedCount: the number of runs of the last listing, read on the monitor thread. notify is called on the
    // thread that creates the monitor (the main thread) for every notification.
    TTestRunMonitor(const std::atomic<int32_t>& listedCount, std::function<void()> notify);
    // Stops the thread; notifications not yet handled are dropped.
    ~TTestRunMonitor();
    TTestRunMonitor(const TTestRunMonitor&) = delete;
    TTestRunMonitor& operator=(const TTestRunMonitor&) = delete;

    // Starts the thread over the table at that native path, unless one runs. An empty path polls nothing.
    void Start(const QString& tablePath);
    // Returns after the thread has ended; it stays stopped until the next Start.
    void Stop();
    bool Running() const;

    // True when the caller is the main thread and may call the listeners now. Else the notification is posted to
    // the main thread; and while the main thread holds the busy section itself (a dialog's event loop inside an
    // operation), the listeners would be refused the table, so it is posted again once the section is released.
    bool NotifyHere();

    // Ends the thread's current wait at once, so that it checks now (the usual rules still apply).
    void TriggerPoll();

    // What the thread did since it started: checks (a wait ended), counts (the table was opened and counted),
    // notifications posted, memo texts read by the counts.
    struct TStats {
        uint64_t Checks = 0;
        uint64_t Counts = 0;
        uint64_t Notifications = 0;
        uint64_t MemoReads = 0;
    };
    TStats Stats() const;
    // Waits until at least that many checks were made since the start; false when the deadline passed first.
    bool WaitForChecks(uint64_t checks, std::chrono::milliseconds deadline) const;

    // The number of visible records of the table, or none when it cannot be counted now: the table is busy, the
    // program is closing, or the table cannot be opened. memoReads gets the memo texts the count read.
    static std::optional<int64_t> ReadRecordCount(const QString& tablePath, uint64_t* memoReads = nullptr);

    // Posts the notifications deferred while the busy section was held; called right after it was released.
    static void BusySectionReleased();

private:
    void Run();
    void Poll();
    // Waits the time or until stopped or triggered; false when stopped.
    bool Wait(std::chrono::milliseconds time);
    bool Stopping() const;
    void Post();

    const std::atomic<int32_t>& m_listedCount;
    std::function<void()> m_notify;
    // Lives on the main thread: notifications are queued calls to it, dropped with it.
    std::unique_ptr<QObject> m_receiver;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stop = false;
    bool m_trigger = false;
    TStats m_stats;
    QString m_path;
    std::thread m_thread;
};

} // namespace kivo
