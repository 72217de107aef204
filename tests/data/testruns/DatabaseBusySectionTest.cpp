/*
 * Tests how TDatabaseBusySection takes, waits for and gives back the global DatabaseBusy flag.
 * BusyHolderThread plays the rival owner on a second thread, and ScopedBusySleeper turns each
 * waiting step into a callback, so steps are counted instead of slept through. A refused section
 * must leave the flag to its holder.
 */
#include "data/testruns/DatabaseBusySection.h"
#include "tests/data/testruns/TestRunFakes.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kivo {
namespace {

using test::ScopedBusySleeper;

// A thread that takes the section and keeps it until told to let go.
class BusyHolderThread {
public:
    BusyHolderThread()
        : m_thread([this] {
            // Declared before the lock, so it ends after it, as the thread function returns; the
            // join in LetGo therefore also waits for the flag to be cleared.
            TDatabaseBusySection section;
            std::unique_lock lock(m_mutex);
            m_held = section.Held();
            m_taken = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_letGo; });
        })
    {
        std::unique_lock lock(m_mutex);
        // Returning only after the attempt is over lets Held() read m_held without the lock.
        m_changed.wait(lock, [this] { return m_taken; });
    }
    ~BusyHolderThread() { LetGo(); }

    bool Held() const { return m_held; }
    // Tells the holder to let go and waits until its section has ended.
    void LetGo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_letGo = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_taken = false;
    bool m_held = false;
    bool m_letGo = false;
    // Must stay the last member: the thread starts during initialization and uses the members
    // above at once.
    std::thread m_thread;
};

TEST(DatabaseBusySection, TakesAndClearsTheFlagAlsoOnAnException)
{
    {
        TDatabaseBusySection section;
        EXPECT_TRUE(section.Held());
        EXPECT_TRUE(DatabaseBusy.load());
        // released around a call that takes it itself, then taken again
        section.Release();
        EXPECT_FALSE(DatabaseBusy.load());
        EXPECT_TRUE(section.Acquire());
        EXPECT_TRUE(DatabaseBusy.load());
    }
    EXPECT_FALSE(DatabaseBusy.load());

    EXPECT_THROW(
        {
            TDatabaseBusySection section;
            throw std::runtime_error("failed operation");
        },
        std::runtime_error);
    EXPECT_FALSE(DatabaseBusy.load());
}

TEST(DatabaseBusySection, AcquireWaitsWhileAnotherThreadHoldsIt)
{
    BusyHolderThread holder;
    ASSERT_TRUE(holder.Held());
    int sleeps = 0;
    ScopedBusySleeper sleeper([&](std::chrono::milliseconds step) {
        EXPECT_EQ(step, TDatabaseBusySection::BusyStep);
        ++sleeps;
        // The first step frees the flag, and LetGo joins the thread, so the next attempt succeeds
        // with exactly one step counted.
        holder.LetGo();
    });

    TDatabaseBusySection section;
    EXPECT_TRUE(section.Held());
    EXPECT_EQ(sleeps, 1);
}

TEST(DatabaseBusySection, GivesUpAfterTheLastStepAndTryOnceDoesNotWait)
{
    BusyHolderThread holder;
    int sleeps = 0;
    ScopedBusySleeper sleeper([&](std::chrono::milliseconds) { ++sleeps; });

    TDatabaseBusySection tryOnce(TDatabaseBusySection::bwTryOnce);
    EXPECT_FALSE(tryOnce.Held());
    EXPECT_EQ(sleeps, 0);

    TDatabaseBusySection waiting;
    EXPECT_FALSE(waiting.Held());
    // The holder never lets go here, so every step is used up before the section gives up.
    EXPECT_EQ(sleeps, TDatabaseBusySection::BusyWaitSteps);
    // the refused sections leave the holder's flag alone
    EXPECT_TRUE(DatabaseBusy.load());
}

TEST(DatabaseBusySection, NestedEventLoopOfTheHolderAnswersBusyAtOnce)
{
    int sleeps = 0;
    ScopedBusySleeper sleeper([&](std::chrono::milliseconds) { ++sleeps; });
    TDatabaseBusySection outer;
    ASSERT_TRUE(outer.Held());

    bool innerHeld = true;
    QEventLoop loop;
    // Runs on the thread that owns the outer section. Waiting could not help, since the outer
    // section cannot end before the loop returns.
    QTimer::singleShot(0, &loop, [&] {
        TDatabaseBusySection inner;
        innerHeld = inner.Held();
        loop.quit();
    });
    QTimer::singleShot(std::chrono::seconds(20), &loop, &QEventLoop::quit); // a hang fails, not blocks
    loop.exec();

    EXPECT_FALSE(innerHeld);
    EXPECT_EQ(sleeps, 0);
    EXPECT_TRUE(DatabaseBusy.load()); // the refused inner section does not clear the outer one's flag
}

} // namespace
} // namespace kivo
