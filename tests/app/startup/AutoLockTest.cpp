/*
 * Drives the auto-lock with timers fired by hand and ini values written for the test, so no test
 * waits for real minutes. An armed lock watches the application's input through an event filter.
 * Input restarts the interval, and expiry unloads the reader libraries and changes the user. The
 * fixture supplies what the lock depends on: the timers, the answer whether a main window exists,
 * and a recorder in place of the library manager.
 */
#include "app/startup/AutoLock.h"
#include "core/GlobalPaths.h"
#include "data/ExpImpManager.h"
#include "tests/support/ProgramInstallationFixture.h"
#include "tools/harness/StartupFakes.h"

#include <QCoreApplication>

using namespace kivo;
using namespace kivo::test;

namespace {

// The reader libraries' manager: records the unloads.
class UnloadRecorder : public IExpImpManager {
public:
    // The order counts too, as the expiry test compares the whole list: export/import first, then
    // login.
    QStringList Calls;
    bool CalcHashValue(const QString&, int) override { return false; }
    int CheckHashValue(const QString&, int, quint8) override { return hcNotAvailable; }
    bool CallExpImp(int, const QString&, const QString&, bool& aborted, bool, TNumberMap*) override
    {
        aborted = true;
        return false;
    }
    bool ImportFileAvailable() override { return false; }
    bool LoginUser(QString&, QString&, int) override { return false; }
    bool UserExists(const QString&, bool&, bool&) override { return false; }
    int SignTestRun(const QString&, int, const QString&) override { return 6; }
    bool VerifyTestRunSignatures(const QString&, int, QString&) override { return false; }
    void UnloadExpImpLibrary() override { Calls << QStringLiteral("unload export/import"); }
    void UnloadLoginLibrary() override { Calls << QStringLiteral("unload login"); }
    bool ExpImpInUse() const override { return false; }
    bool LoginInUse() const override { return false; }
    QString LastError() const override { return {}; }
};

class AutoLockTest : public ProgramInstallationFixture {
protected:
    void TearDown() override
    {
        // The expiry test's hook holds references to locals of its test body, so it must be gone
        // before anything can call it after that body has ended.
        SetChangeUserHook({});
        ProgramInstallationFixture::TearDown();
    }
    // Takes text and not a number, so that unreadable and blank entries can be tried as well.
    // Writing the file alone would not do: the load after it brings the new value into the
    // program.
    void setInterval(const char* minutes)
    {
        writeIni(QByteArray("[AppSettings]\r\nAutoLockInterval=") + minutes + "\r\n");
        LoadIniFile();
    }

    std::vector<ManualLockTimer*> timers;
    bool hasMainWindow = true;
    // The lambda reads hasMainWindow at each call, so a test can change the answer after the lock
    // is built. The timers must be declared above the lock, which then is destroyed before them.
    TAutoLock lock {[this] { return hasMainWindow; }, ManualLockTimers(&timers)};
    UnloadRecorder libraries;
    // Declared after the recorder and therefore destroyed before it, so the installed pointer does
    // not outlast its object.
    TScopedInstall<IExpImpManager> librariesInstall {ExpImpManagerInstance(), &libraries};
};

} // namespace

TEST_F(AutoLockTest, TheIntervalInMinutesBelowOneSwitchesItOff)
{
    // Unreadable and blank entries count as 10 minutes, while numbers below one switch off. 100000
    // minutes would be 6000000000 ms, beyond a signed 32-bit number; 35791 minutes is the last
    // whole value that fits.
    const struct {
        const char* minutes;
        bool on;
        int intervalMs;
    } cases[] = {
        {"0", false, 0},
        {"-1", false, 0},
        {"abc", true, 10 * 60000},
        {"", true, 10 * 60000},
        {"1", true, 60000},
        {"25", true, 25 * 60000},
        // More than a timer holds: the longest interval it can.
        {"100000", true, 2147483647},
    };
    for (const auto& c : cases) {
        setInterval(c.minutes);
        lock.StartAutoLock();
        EXPECT_EQ(lock.AutoLockOn(), c.on) << c.minutes;
        EXPECT_EQ(lock.FilterInstalled(), c.on) << c.minutes;
        // The timer may still be null in the first rows, where nothing has been armed yet; the &&
        // turns that into false.
        EXPECT_EQ(lock.LockTimer() && lock.LockTimer()->IsActive(), c.on) << c.minutes;
        // Also guards timers.back(), which is undefined on the empty vector of the first rows.
        if (c.on) {
            EXPECT_EQ(timers.back()->IntervalMs, c.intervalMs) << c.minutes;
        }
        lock.StopAutoLock();
        EXPECT_FALSE(lock.FilterInstalled()) << c.minutes;
    }
    // One timer, made on the first arming.
    EXPECT_EQ(timers.size(), 1u);
}

TEST_F(AutoLockTest, KeyAndMouseInputRestartsTheFullIntervalAndPassesOn)
{
    setInterval("5");
    lock.StartAutoLock();
    ASSERT_NE(lock.LockTimer(), nullptr);
    QObject target;
    const struct {
        QEvent::Type type;
        bool restarts;
    } cases[] = {
        {QEvent::KeyPress, true},
        {QEvent::KeyRelease, true},
        {QEvent::MouseMove, true},
        {QEvent::MouseButtonPress, true},
        {QEvent::MouseButtonRelease, true},
        {QEvent::MouseButtonDblClick, true},
        {QEvent::Wheel, true},
        {QEvent::Timer, false},
        {QEvent::Paint, false},
        {QEvent::FocusIn, false},
    };
    for (const auto& c : cases) {
        // Counted anew in each round, because the arming at the loop's end starts the timer as
        // well.
        const int before = timers.back()->Starts;
        // The interval is read again at every restart.
        setInterval("7");
        QEvent event(c.type);
        QCoreApplication::sendEvent(&target, &event);
        EXPECT_EQ(timers.back()->Starts - before, c.restarts ? 1 : 0) << c.type;
        // The two intervals show whether the ini value was read again: 420000 ms after a restart,
        // and still 300000 ms where the event was none of the lock's business.
        EXPECT_EQ(timers.back()->IntervalMs, (c.restarts ? 7 : 5) * 60000) << c.type;
        // Back to 5 minutes for the next row. Without it a Timer event after a Wheel event would
        // find 7 minutes left over and fail.
        setInterval("5");
        lock.StartAutoLock();
    }
    EXPECT_TRUE(lock.FilterInstalled());

    // Switched off in the meantime: the next input ends the auto-lock.
    setInterval("0");
    QEvent key(QEvent::KeyPress);
    QCoreApplication::sendEvent(&target, &key);
    EXPECT_FALSE(lock.FilterInstalled());
    EXPECT_FALSE(lock.LockTimer()->IsActive());
}

TEST_F(AutoLockTest, ExpiryUnloadsTheLibrariesAndChangesTheUserOnce)
{
    int changes = 0;
    SetChangeUserHook([&] {
        ++changes;
        // The main window's login runs while the lock is stopped.
        EXPECT_FALSE(lock.FilterInstalled());
    });
    setInterval("10");
    // The automatic mode still unloads the libraries but leaves the user alone; without a main
    // window neither happens.
    const struct {
        const char* what;
        bool automatic;
        bool mainWindow;
        QStringList calls;
        int changes;
    } cases[] = {
        {"program", false, true, {"unload export/import", "unload login"}, 1},
        {"automatic mode", true, true, {"unload export/import", "unload login"}, 0},
        {"no main window", false, false, {}, 0},
    };
    for (const auto& c : cases) {
        AutomaticMode = c.automatic;
        hasMainWindow = c.mainWindow;
        libraries.Calls.clear();
        changes = 0;
        lock.StartAutoLock();
        // Runs the expiry at once within this call, so its effects can be checked on the next
        // lines.
        timers.back()->Fire();
        EXPECT_EQ(libraries.Calls, c.calls) << c.what;
        EXPECT_EQ(changes, c.changes) << c.what;
        // Armed again afterwards.
        EXPECT_TRUE(lock.LockTimer()->IsActive()) << c.what;
        EXPECT_TRUE(lock.FilterInstalled()) << c.what;
    }
    // A global flag that outlives the fixture object, so it is set back by hand.
    AutomaticMode = false;
}
