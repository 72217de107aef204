// The test-run monitor on a copy of the generated reader installation: what a poll notices, when it leaves the
// table alone, and how the listeners are told on the main thread, also while an operation holds the table. Polls are
// triggered; no test waits for the interval.
#include "data/testruns/TestRunMonitor.h"
#include "data/WorkflowServices.h"
#include "data/dbase/DbfEngine.h"
#include "tests/data/testruns/ReaderOpening.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace kivo::test {
namespace {

constexpr std::chrono::seconds kMonitorDeadline {20};

// The manager over a copy of the generated installation, told listeners counted. Only triggered polls run, and
// the pause before a notification passes at once.
class MonitoredReader {
public:
    MonitoredReader()
    {
        Manager->AddChangeListener([this](ITestRunManager* sender) {
            EXPECT_EQ(sender, Manager);
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            ++Told;
        });
    }
    ~MonitoredReader()
    {
        Opening.Manager.reset();
        MonitorInterval = m_interval;
        ProgramClosing = false;
        DebugMode = false;
    }
    MonitoredReader(const MonitoredReader&) = delete;
    MonitoredReader& operator=(const MonitoredReader&) = delete;

    TTestRunMonitor& Monitor() { return Manager->Monitor(); }

    // One triggered check of the monitor, then the notifications it posted are handled.
    void Check()
    {
        const uint64_t checks = Monitor().Stats().Checks;
        Monitor().TriggerPoll();
        ASSERT_TRUE(Monitor().WaitForChecks(checks + 1, kMonitorDeadline));
        QCoreApplication::sendPostedEvents();
    }

    int64_t TableCount() const { return TTestRunMonitor::ReadRecordCount(Path).value_or(-1); }
    // As a list window does when it is told.
    void ListAgain()
    {
        TADispDataRecord columns;
        uint8_t result = 9;
        TTestRuns rows;
        Manager->GetTestRunList(columns, result, rows);
        ASSERT_EQ(result, 0);
        ASSERT_EQ(int64_t(rows.size()), TableCount());
    }

    // As the reader software writes: a new record, or one deleted, straight into the table.
    void AppendRun(int number)
    {
        std::unique_ptr<dbase::DbfTable> table = dbase::openTable(Path, dbase::OpenMode::ReadWrite);
        ASSERT_TRUE(table->isOpen());
        ASSERT_TRUE(table->append() && table->setNumber(QStringLiteral("NR"), number) && table->post())
            << table->error().message.toStdString();
    }
    void DeleteFirstRun()
    {
        std::unique_ptr<dbase::DbfTable> table = dbase::openTable(Path, dbase::OpenMode::ReadWrite);
        ASSERT_TRUE(table->isOpen() && table->first() && table->deleteRecord());
    }

private:
    int32_t m_interval = MonitorInterval.exchange(3600 * 1000);

public:
    ReaderOpening Opening;
    TTestRunManager* Manager = Opening.Manager.get();
    QString Path = Manager->TestRunTablePath();
    int Pauses = 0;
    ScopedBusySleeper Sleeper {[this](std::chrono::milliseconds time) {
        EXPECT_EQ(time, TTestRunMonitor::NotifyPause);
        ++Pauses;
    }};
    int Told = 0;
};

TEST(TestRunMonitor, AnAddedRunIsToldAtEveryPollUntilTheRunsAreListedAgain)
{
    MonitoredReader reader;
    ASSERT_GT(reader.TableCount(), 0) << reader.Path.toStdString();
    reader.ListAgain();
    reader.Manager->StartMonitor();
    ASSERT_TRUE(reader.Manager->Monitor().Running());

    reader.Check();
    EXPECT_EQ(reader.Told, 0);

    reader.AppendRun(90);
    reader.Check();
    EXPECT_EQ(reader.Told, 1);
    reader.Check(); // the count still differs from the listing
    EXPECT_EQ(reader.Told, 2);
    EXPECT_EQ(reader.Pauses, 2);

    reader.ListAgain();
    reader.Check();
    EXPECT_EQ(reader.Told, 2);

    // One run added and another deleted between two polls leave the count as it was: not noticed.
    reader.AppendRun(91);
    reader.DeleteFirstRun();
    reader.Check();
    EXPECT_EQ(reader.Told, 2);

    const TTestRunMonitor::TStats stats = reader.Monitor().Stats();
    EXPECT_EQ(stats.Counts, 5u);
    EXPECT_EQ(stats.Notifications, 2u);
    EXPECT_EQ(stats.MemoReads, 0u); // the audit trails and signatures stay unread
    EXPECT_EQ(reader.Manager->GetTestRunCount(), int32_t(reader.TableCount()));
}

// With a listing that differs from the table, every poll that reads the table would notify.
TEST(TestRunMonitor, NoPollTouchesTheTableWhenDebuggingBusyOrClosing)
{
    {
        MonitoredReader reader;
        DebugMode = true;
        reader.Manager->StartMonitor();
        EXPECT_FALSE(reader.Monitor().Running());
        reader.Manager->NotifyListeners(); // the operations still tell the listeners themselves
        EXPECT_EQ(reader.Told, 1);
    }

    enum Hold { HeldSection, Closing };
    for (const Hold hold : {HeldSection, Closing}) {
        SCOPED_TRACE(hold);
        MonitoredReader reader;
        reader.Manager->StartMonitor();
        {
            std::optional<TDatabaseBusySection> busy;
            if (hold == HeldSection)
                ASSERT_TRUE(busy.emplace().Held());
            else
                ProgramClosing = true;
            reader.Check();
            EXPECT_EQ(reader.Monitor().Stats().Counts, 0u);
            EXPECT_EQ(reader.Told, 0);
            ProgramClosing = false;
        }
        reader.Check();
        EXPECT_EQ(reader.Monitor().Stats().Counts, 1u);
        EXPECT_EQ(reader.Told, 1);
    }
}

TEST(TestRunMonitor, StartsOneThreadStopsItAndStartsAgain)
{
    MonitoredReader reader;
    reader.Manager->StartMonitor();
    reader.Check();
    reader.Manager->StartMonitor(); // a second thread would start counting from zero
    reader.Check();
    EXPECT_EQ(reader.Monitor().Stats().Checks, 2u);
    EXPECT_EQ(reader.Told, 2);

    reader.Manager->StopMonitor();
    EXPECT_FALSE(reader.Monitor().Running());
    reader.Manager->StartMonitor();
    reader.Check();
    EXPECT_EQ(reader.Told, 3);

    reader.Manager->Reset();
    EXPECT_FALSE(reader.Monitor().Running());
    reader.Manager->StartMonitor();
    EXPECT_TRUE(reader.Monitor().Running());
}

TEST(TestRunMonitor, ListenersRunInOrderOnTheMainThreadPastOneThatThrows)
{
    MonitoredReader reader;
    QStringList calls;
    const auto named = [&calls](const QString& name) {
        return [&calls, name](ITestRunManager*) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            calls << name;
        };
    };
    reader.Manager->AddChangeListener(named(QStringLiteral("a")));
    reader.Manager->AddChangeListener([](ITestRunManager*) { throw std::runtime_error("window gone"); });
    reader.Manager->AddChangeListener({}); // no code: ignored
    reader.Manager->AddChangeListener([](ITestRunManager*) { throw 7; });
    reader.Manager->AddChangeListener(named(QStringLiteral("b")));
    reader.Manager->AddChangeListener(named(QStringLiteral("a"))); // registered twice, told twice

    reader.Manager->NotifyListeners();
    EXPECT_EQ(calls, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}));

    // From another thread the call only posts: the listeners run when the main thread handles it.
    calls.clear();
    std::thread([&] { reader.Manager->NotifyListeners(); }).join();
    EXPECT_TRUE(calls.isEmpty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(reader.Told, 2);
}

// The credentials dialog runs its own event loop while signing holds the table: a listener told then would be
// refused the table, so it neither runs nor blocks there, and runs once the section has ended.
TEST(TestRunMonitor, AListenerToldDuringTheCredentialsDialogOfSigningRunsAfterTheSection)
{
    class DialogWithEvents : public ScriptedCredentialsHandler {
    public:
        bool AskCredentials(const TCredentialsRequest& request, QString& user, TPassword& password) override
        {
            WhileShown();
            return ScriptedCredentialsHandler::AskCredentials(request, user, password);
        }
        std::function<void()> WhileShown;
    };
    ReaderOpening opening;
    DialogWithEvents dialog;
    TScopedInstall<ICredentialsHandler> dialogInstall {CredentialsHandlerInstance(), &dialog};
    std::vector<bool> tableTaken; // per listener call: whether it got the table
    opening.Manager->AddChangeListener([&](ITestRunManager*) {
        TDatabaseBusySection section;
        tableTaken.push_back(section.Held());
    });
    bool toldWhileShown = false;
    dialog.WhileShown = [&] {
        ASSERT_TRUE(DatabaseBusy);
        opening.Manager->NotifyListeners();
        // as the monitor thread tells it, handled by the dialog's event loop
        std::thread([&] { opening.Manager->NotifyListeners(); }).join();
        QCoreApplication::sendPostedEvents();
        toldWhileShown = !tableTaken.empty();
    };

    EXPECT_FALSE(opening.Manager->CreateSignature(1)); // the dialog is cancelled
    EXPECT_EQ(dialog.Requests().size(), 1u);
    EXPECT_FALSE(toldWhileShown);
    EXPECT_FALSE(DatabaseBusy);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(tableTaken, std::vector<bool> {true}); // both calls carried nothing more than one
}

} // namespace
} // namespace kivo::test
