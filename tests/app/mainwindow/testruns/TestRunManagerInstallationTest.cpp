// The test-run manager window's controller over the real test-run manager of a started copy of the generated
// installation: a real merge, a run the reader software adds during a delete, and the hidden service keys.
#include "app/mainwindow/testruns/TestRunManagerController.h"
#include "core/errors/LogInterface.h"
#include "data/testruns/TestRunManager.h"
#include "data/testruns/TestRunMonitor.h"
#include "tests/data/testruns/TestRunFakes.h"
#include "tests/support/ReaderRuns.h"
#include "tests/support/RecordingLog.h"
#include "tools/harness/StartedInstallation.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Hands every call to the program's manager; a delete first runs the hook.
class HookedTestRuns : public ITestRunManager {
public:
    // Only the reference is kept, so the wrapped manager must outlive this object.
    explicit HookedTestRuns(ITestRunManager& runs)
        : m_runs(runs)
    { }
    // Runs synchronously on the caller's thread. While it is empty, deletes go straight through.
    std::function<void()> BeforeDelete;

    bool SetTestRunComment(int32_t n, const QString& c) override { return m_runs.SetTestRunComment(n, c); }
    // The hook runs on every call, before the real delete, so a hook that must act only once has
    // to keep its own flag. The result of the real manager is passed back unchanged.
    int DeleteTestRun(int32_t n, bool pack) override
    {
        if (BeforeDelete)
            BeforeDelete();
        return m_runs.DeleteTestRun(n, pack);
    }
    bool MeasurementTableExists(int32_t n) override { return m_runs.MeasurementTableExists(n); }
    void ExportOrCopyTestRuns(bool copy, const TIArray& n, bool& aborted) override
    {
        m_runs.ExportOrCopyTestRuns(copy, n, aborted);
    }
    std::unique_ptr<TDataSet> GetTestRunRecord(int32_t n) override { return m_runs.GetTestRunRecord(n); }
    int32_t GetMaxTestRunNo() override { return m_runs.GetMaxTestRunNo(); }
    int32_t GetTestRunCount() override { return m_runs.GetTestRunCount(); }
    TCloseTestRunEvent GetCloseTestRunEvent() const override { return m_runs.GetCloseTestRunEvent(); }
    void GetTestRunList(TADispDataRecord& columns, uint8_t& code, TTestRuns& rows) override
    {
        m_runs.GetTestRunList(columns, code, rows);
    }
    std::optional<QStringList> GetWellNames(int32_t n, int32_t& wells) override
    {
        return m_runs.GetWellNames(n, wells);
    }
    bool ImportDroppedFiles(const QStringList& files, TIArray& n) override
    {
        return m_runs.ImportDroppedFiles(files, n);
    }
    bool ImportTestRuns(TIArray& n, const QStringList* files) override { return m_runs.ImportTestRuns(n, files); }
    bool IsLargeTestRun(int32_t n) override { return m_runs.IsLargeTestRun(n); }
    bool HasSignatures(int32_t n) override { return m_runs.HasSignatures(n); }
    int MergeTestruns(int32_t a, int32_t b, uint8_t& state, uint8_t kind) override
    {
        return m_runs.MergeTestruns(a, b, state, kind);
    }
    TMeasuredData OpenTestRun(int32_t& n, std::unique_ptr<TParameterList>& p, std::unique_ptr<TPlateManager>& m,
        QString& h, QString& v, bool& a, std::unique_ptr<TSpectraDataGroup>& s) override
    {
        return m_runs.OpenTestRun(n, p, m, h, v, a, s);
    }
    void RecalcHashValues(const TServiceAuthorisation& a, TProgressBox* p) override { m_runs.RecalcHashValues(a, p); }
    void AddChangeListener(TTestRunChangeListener l) override { m_runs.AddChangeListener(std::move(l)); }
    bool RepairDatabase(const TServiceAuthorisation& a, TProgressBox* p) override
    {
        return m_runs.RepairDatabase(a, p);
    }
    void Reset() override { m_runs.Reset(); }
    void SetCloseTestRunEvent(TCloseTestRunEvent e) override { m_runs.SetCloseTestRunEvent(std::move(e)); }
    bool CreateSignature(int32_t n) override { return m_runs.CreateSignature(n); }
    void StartMonitor() override { m_runs.StartMonitor(); }
    void StopMonitor() override { m_runs.StopMonitor(); }
    void NotifyListeners() override { m_runs.NotifyListeners(); }

private:
    ITestRunManager& m_runs;
};

// A view without a window. The controller's selection overwrites Selected, so a test can both set
// the rows before a command and read back what the controller selected after it.
class ListView : public ITestRunManagerView {
public:
    std::vector<int> Selected;
    QStringList Calls;
    std::vector<int> SelectedRows() const override { return Selected; }
    void SelectRows(const std::vector<int>& rows) override { Selected = rows; }
    void SelectAllRows() override { }
    bool IsShown() const override { return true; }
    bool IsDropDownOpen() const override { return false; }
    void HideWindow() override { }
    void BringToFront() override { }
    void ListShown() override { }
    // The only call that is recorded, so an empty Calls list means that no data inspector was
    // opened.
    void ShowDataInspector(int32_t testRunNo) override { Calls << QStringLiteral("inspector %1").arg(testRunNo); }
};

// The program started, logged in with full rights, and the window's controller shown over its manager.
struct StartedManagerWindow {
    // Everything the start needs is put in place before Start: the registry value, the queued
    // login and whatever the prepare function changes. A prepare function therefore can write ini
    // values that the program sees from its first read.
    explicit StartedManagerWindow(std::function<void(StartedInstallation&)> prepare = {})
    {
        program.SetReaderRegistryValue("USER", "\"Nobody2\"");
        program.Credentials.EnqueueCredentials(
            QStringLiteral("Operator1"), QString::fromLatin1(StartedInstallation::Operator1Password));
        if (prepare)
            prepare(program);
        started = program.Start();
        // The tests need the concrete class because Monitor() is reached through it. If the cast
        // gives null, the constructor returns early and hooked and controller stay null.
        runs = dynamic_cast<TTestRunManager*>(GetTestRunManager());
        if (!runs)
            return;
        // The controller gets the wrapper, not the real manager, so that its deletes pass through
        // BeforeDelete. The tests reach the monitor through runs, past the wrapper.
        hooked = std::make_unique<HookedTestRuns>(*runs);
        controller = std::make_unique<TTestRunManagerController>(hooked.get());
        controller->SetView(&view);
        controller->Shown();
    }
    // Turns test run numbers into rows and keeps their order. A number that is not listed would be
    // stored as row -1. The view only stores the rows, so the controller has to be told of the
    // change by hand.
    void Select(std::initializer_list<int32_t> numbers)
    {
        view.Selected.clear();
        for (int32_t number : numbers)
            view.Selected.push_back(controller->Model().RowOfTestRun(number));
        controller->SelectionChanged();
    }

    // The member order matters, because destruction runs from the bottom up: the controller goes
    // first, while the view and the wrapper it points to still exist, and the program goes last.
    StartedInstallation program;
    RecordingLog log;
    // Declared after the log it points to, so it is removed before the log is destroyed. As a
    // member it is also in place before the constructor body starts the program.
    TScopedInstall<ILogManager> logInstall {LogManagerInstance(), &log};
    bool started = false;
    TTestRunManager* runs = nullptr;
    std::unique_ptr<HookedTestRuns> hooked;
    ListView view;
    std::unique_ptr<TTestRunManagerController> controller;
};

} // namespace

// Checks the text of the closing box, the disappearance of the merged run and the selection left
// behind.
TEST(TestRunManagerInstallation, MergingTenAndTwoAppendsTenToTwo)
{
    StartedManagerWindow window;
    ASSERT_TRUE(window.started);
    ASSERT_NE(window.controller->Model().RowOfTestRun(10), -1);
    // Run 10 is selected first, yet run 2 is the one that survives, so the selection order does
    // not make the first run the target here.
    window.Select({10, 2});
    EXPECT_TRUE(window.controller->Commands().State(ManagerCommand::MergeCycles).Enabled);
    // Boxes from the start are dropped so that Last() below can only be one raised by the merge.
    window.program.Boxes.Clear();
    // The answer has to be queued beforehand, because the box is answered while MergeSelected is
    // still running.
    window.program.Boxes.EnqueueButton(1);
    window.controller->MergeSelected(0);
    EXPECT_EQ(
        window.program.Boxes.Last().Text, "Test runs merged to test run no.: 2\r(Cycle(s)/intervals(s) appended)");
    EXPECT_EQ(window.controller->Model().RowOfTestRun(10), -1);
    EXPECT_NE(window.controller->Model().RowOfTestRun(2), -1);
    // The row is looked up again after the merge, since removing run 10 can shift the rows. The
    // old selection held two rows, so a single row here shows that the controller set a new one.
    EXPECT_EQ(window.view.Selected, std::vector<int>({window.controller->Model().RowOfTestRun(2)}));
}

// A row added to the table while runs are being deleted must appear through the one listing after
// the delete, and must not cause a second one when the monitor polls again.
TEST(TestRunManagerInstallation, ARunAddedDuringADeleteIsListedOnceAfterIt)
{
    StartedManagerWindow window;
    ASSERT_TRUE(window.started);
    const QString table = window.program.Native(QStringLiteral("Users/Operator1/Data/TESTRUN.DBF"));
    const int before = window.controller->Model().rowCount();
    // Two runs are deleted and the hook may run for each, so this flag limits the test to one
    // appended run.
    bool added = false;
    window.hooked->BeforeDelete = [&] {
        if (!added)
            added = AppendCopyOfLastRun(table);
        // The monitor has to be stopped before the first delete reaches the manager; otherwise it
        // could report the half-changed table and cause an extra listing.
        EXPECT_FALSE(window.runs->Monitor().Running());
    };
    window.Select({3, 4});
    window.program.Boxes.EnqueueButton(1);
    // Taken after the selection and just before the delete, so the comparison below counts only
    // listings that the delete causes.
    const int listed = window.controller->ListingCount();
    window.controller->DeleteSelected();
    ASSERT_TRUE(added);
    EXPECT_EQ(window.controller->ListingCount(), listed + 1);
    // Two runs leave and one is added: a list of 12 rows would end with 11.
    EXPECT_EQ(window.controller->Model().rowCount(), before - 2 + 1);
    EXPECT_TRUE(window.runs->Monitor().Running());

    // The monitor finds the table as listed: no further reload.
    for (int i = 0; i < 2; ++i) {
        // The count is read before the poll is triggered, so waiting for one more check cannot be
        // satisfied by checks already counted. The 30 seconds are only an upper limit.
        const uint64_t checks = window.runs->Monitor().Stats().Checks;
        window.runs->Monitor().TriggerPoll();
        ASSERT_TRUE(window.runs->Monitor().WaitForChecks(checks + 1, std::chrono::seconds(30)));
        // Delivers events queued for this thread. Without it a reload could still be waiting in
        // the queue and the listing count would look unchanged.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(window.controller->ListingCount(), listed + 1);
}

TEST(TestRunManagerInstallation, TheServiceKeysAskForTheHashServicePassword)
{
    // Sends the keys one at a time, as typing would, with the second argument true. The controller
    // has to remember how far a sequence has come between the calls.
    const auto typeKeys = [](TTestRunManagerController& controller, const char* keys) {
        for (const char* key = keys; *key; ++key)
            controller.ServiceKey(QLatin1Char(*key), true);
    };
    // Picks the service entries out of the error log and keeps the text before the first
    // separator, so "A | B" gives "A". The details after it are not compared.
    const auto serviceEntries = [](const RecordingLog& log) {
        QStringList entries;
        for (const QString& entry : log.errors)
            if (entry.contains(QLatin1String("KIVO Service Function")))
                entries << entry.section(QLatin1String(" | "), 0, 0);
        return entries;
    };
    {
        SCOPED_TRACE("no password set");
        StartedManagerWindow window(
            [](StartedInstallation& program) { program.SetIniValue("Service", "HashServicePassword", ""); });
        ASSERT_TRUE(window.started);
        window.Select({1});
        window.program.Boxes.Clear();
        typeKeys(*window.controller, "KV");
        typeKeys(*window.controller, "DBI");
        // One box for each of the two key sequences.
        EXPECT_EQ(window.program.Boxes.Count(), 2);
        EXPECT_EQ(window.program.Boxes.RefusedPasswords(), 0);
        EXPECT_TRUE(serviceEntries(window.log).isEmpty());
        EXPECT_TRUE(window.view.Calls.isEmpty());
    }
    {
        SCOPED_TRACE("password given");
        StartedManagerWindow window;
        ASSERT_TRUE(window.started);
        window.Select({1});
        window.program.Boxes.Clear();
        // A wrong key in between starts the sequence again; the other sequence's keys reset it.
        typeKeys(*window.controller, "KXV");
        typeKeys(*window.controller, "KDV");
        // The right keys in the right order, but the second one is sent with false, which must not
        // complete the sequence.
        window.controller->ServiceKey(QLatin1Char('K'), true);
        window.controller->ServiceKey(QLatin1Char('V'), false);
        // One check covers all the attempts above: none of them may have raised a box.
        EXPECT_EQ(window.program.Boxes.Count(), 0);

        // Each sequence asks for the password again, so one answer is queued for each. The small
        // letters show that case does not matter.
        window.program.Boxes.EnqueuePassword(QStringLiteral("HashService-1"));
        typeKeys(*window.controller, "kv");
        window.program.Boxes.EnqueuePassword(QStringLiteral("HashService-1"));
        typeKeys(*window.controller, "DBI");
        EXPECT_EQ(window.view.Calls, QStringList({"inspector 1"}));
        EXPECT_EQ(serviceEntries(window.log),
            QStringList({"Recalculation of hash values started by user Operator1",
                "Data inspector opened on test run 1 by user Operator1"}));
        // The recalculation has already ended when the keys return, so nothing is left running.
        EXPECT_FALSE(window.controller->Busy());

        // A wrong password opens nothing.
        window.program.Boxes.EnqueuePassword(QStringLiteral("wrong"));
        typeKeys(*window.controller, "DBI");
        // The single entry is the inspector opened earlier with the right password.
        EXPECT_EQ(window.view.Calls.size(), 1);
    }
}
