#pragma once
// The busy section of the test-run table: one operation at a time works on the table, and the test-run monitor
// keeps off it meanwhile.

#include <atomic>
#include <chrono>
#include <functional>

namespace kivo {

// Set while one operation works on the test-run table; taken and cleared only through TDatabaseBusySection.
extern std::atomic<bool> DatabaseBusy;

// Sleeps between two looks at DatabaseBusy; tests install one that lets the holder go instead.
using TBusySleeper = std::function<void(std::chrono::milliseconds)>;
// Installs the sleeper (empty: the thread's own sleep) and answers the one installed before.
TBusySleeper SetBusySleeper(TBusySleeper sleeper);
// Sleeps through the installed sleeper.
void BusySleep(std::chrono::milliseconds time);
// True when the calling thread holds DatabaseBusy.
bool DatabaseBusyHeldHere();

// Keeps the monitor and the operations off the test-run table at the same time: DatabaseBusy is taken by an
// atomic exchange, so two threads never both see it clear. A waiting section waits in steps of BusyStep, at most
// BusyWaitSteps of them, but only while another thread holds the flag: when this thread holds it already (an
// operation asked from a nested event loop of another one), it answers busy at once. The flag is cleared when the
// section ends, also by an exception. An operation that calls another one which takes the flag itself releases
// around that call (Release, then Acquire).
class TDatabaseBusySection {
public:
    static constexpr std::chrono::milliseconds BusyStep {100};
    static constexpr int BusyWaitSteps = 300;

    enum TWait { bwWait, bwTryOnce };

    explicit TDatabaseBusySection(TWait wait = bwWait) { Acquire(wait); }
    ~TDatabaseBusySection() { Release(); }
    TDatabaseBusySection(const TDatabaseBusySection&) = delete;
    TDatabaseBusySection& operator=(const TDatabaseBusySection&) = delete;

    // True while this section holds the flag.
    bool Held() const { return m_held; }
    explicit operator bool() const { return m_held; }
    // Takes the flag again after a Release; true when held.
    bool Acquire(TWait wait = bwWait);
    void Release();

private:
    bool m_held = false;
};

} // namespace kivo
