// The test-run manager window's controller over a scripted test-run manager and a recording window: which commands
// a selection allows, the boxes and outcomes of merge, delete and reset, reloads while busy, and the dropped files
// that reach the import.
#include "app/mainwindow/testruns/TestRunManagerController.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "core/users/UserManager.h"
#include "data/testruns/TestRunMerge.h"
#include "settings/HeadlessSettings.h"
#include "settings/SettingsFactory.h"
#include "tests/data/testruns/TestRunFakes.h"
#include "tools/harness/TempDir.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// A run of the list: number, wells, measurement type caption, well-scan text, signed.
TTestRunRow listRow(int32_t number, int wells = 96, const QString& measType = QStringLiteral("Absorbance"),
    const QString& wellScan = {}, bool isSigned = false)
{
    TTestRunRow row;
    row.TestRunNo = number;
    row.Value(TTestRunColumn::Signed) = isSigned ? QStringLiteral("yes") : QString();
    row.Value(TTestRunColumn::Wells) = QString::number(wells);
    row.Value(TTestRunColumn::MeasType) = measType;
    row.Value(TTestRunColumn::TestId) = QString::number(number);
    row.Value(TTestRunColumn::WellScan) = wellScan;
    // A signed run with this "*" gets the style SignedWithoutSettings; with a settings text in its
    // place it is Normal. The sorting test at the end relies on that.
    row.Value(TTestRunColumn::Settings) = QStringLiteral("*");
    return row;
}

// Stands in for the manager: it answers with the results a test sets beforehand and logs commands
// as short texts in Calls, so a test can check both that a command arrived and where it came in
// the order. Rows is what the next listing returns; a delete or merge does not change it, so a
// test that wants another listing has to edit Rows itself.
class ScriptedTestRuns : public ITestRunManager {
public:
    TTestRuns Rows;
    QStringList Calls;
    int DeleteResult = 0;
    int MergeResult = 0;
    uint8_t MergeState = msMerged;
    QString MergeFailure;
    std::function<void()> DuringDelete;
    std::vector<TTestRunChangeListener> Listeners;

    // As the manager tells its listeners: posted once it releases the table.
    void PostNotification()
    {
        // The queued connection delivers the call when the event loop next handles events, not
        // inside the delete that posted it. It needs a QCoreApplication to exist, as that object
        // is the receiver.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this] {
                for (const auto& listener : Listeners)
                    listener(this);
            },
            Qt::QueuedConnection);
    }

    bool SetTestRunComment(int32_t, const QString&) override { return false; }
    int DeleteTestRun(int32_t testRunNo, bool pack) override
    {
        Calls << QStringLiteral("delete %1%2").arg(testRunNo).arg(pack ? " pack" : "");
        // The hook runs in the middle of the delete, before the posted notification, so a test can
        // act while the controller is still busy with its command.
        if (DuringDelete)
            DuringDelete();
        // Posted for a failed delete as well, since DeleteResult has no influence on it.
        PostNotification();
        return DeleteResult;
    }
    bool MeasurementTableExists(int32_t) override { return true; }
    void ExportOrCopyTestRuns(bool copy, const TIArray& numbers, bool& aborted) override
    {
        // Logs how many runs were asked for, not their numbers: two runs copied give "copy 2".
        Calls << QStringLiteral("%1 %2").arg(copy ? "copy" : "export").arg(numbers.size());
        aborted = false;
    }
    std::unique_ptr<TDataSet> GetTestRunRecord(int32_t) override { return nullptr; }
    int32_t GetMaxTestRunNo() override { return 0; }
    int32_t GetTestRunCount() override { return int32_t(Rows.size()); }
    TCloseTestRunEvent GetCloseTestRunEvent() const override { return {}; }
    // Hands out a copy of Rows with no column descriptions and result code 0, so a listing always
    // succeeds here.
    void GetTestRunList(TADispDataRecord& columns, uint8_t& resultCode, TTestRuns& rows) override
    {
        columns.clear();
        resultCode = 0;
        rows = Rows;
    }
    std::optional<QStringList> GetWellNames(int32_t, int32_t&) override { return std::nullopt; }
    bool ImportDroppedFiles(const QStringList& files, TIArray&) override
    {
        Calls << QStringLiteral("import ") + files.join(',');
        return false;
    }
    bool ImportTestRuns(TIArray&, const QStringList*) override
    {
        Calls << QStringLiteral("import");
        return false;
    }
    bool IsLargeTestRun(int32_t) override { return false; }
    bool HasSignatures(int32_t) override { return false; }
    // The answer has two parts: the return value tells whether the call itself worked, and state,
    // written through the reference, tells how the merge ended. A refusal such as msLayout
    // therefore comes with a return value of 0.
    int MergeTestruns(int32_t first, int32_t second, uint8_t& state, uint8_t kind) override
    {
        Calls << QStringLiteral("merge %1 %2 kind %3").arg(first).arg(second).arg(kind);
        state = MergeState;
        return MergeResult;
    }
    QString LastMergeFailure() const override { return MergeFailure; }
    TMeasuredData OpenTestRun(int32_t&, std::unique_ptr<TParameterList>&, std::unique_ptr<TPlateManager>&, QString&,
        QString&, bool&, std::unique_ptr<TSpectraDataGroup>&) override
    {
        return {};
    }
    void RecalcHashValues(const TServiceAuthorisation&, TProgressBox*) override { Calls << QStringLiteral("hash"); }
    void AddChangeListener(TTestRunChangeListener listener) override { Listeners.push_back(std::move(listener)); }
    bool RepairDatabase(const TServiceAuthorisation&, TProgressBox*) override { return false; }
    void Reset() override { }
    void SetCloseTestRunEvent(TCloseTestRunEvent) override { }
    bool CreateSignature(int32_t) override { return false; }
    void StartMonitor() override { Calls << QStringLiteral("start monitor"); }
    void StopMonitor() override { Calls << QStringLiteral("stop monitor"); }
    void NotifyListeners() override { }
};

// The selection is a plain list of row indexes that tests set directly. Changing it tells the
// controller nothing, so a test that depends on the command states has to call SelectionChanged
// afterwards.
class RecordingView : public ITestRunManagerView {
public:
    std::vector<int> Selected;
    bool Shown = true;
    QStringList Calls;

    std::vector<int> SelectedRows() const override { return Selected; }
    void SelectRows(const std::vector<int>& rows) override { Selected = rows; }
    void SelectAllRows() override { }
    bool IsShown() const override { return Shown; }
    bool IsDropDownOpen() const override { return false; }
    void HideWindow() override { Calls << QStringLiteral("hide"); }
    void BringToFront() override { }
    void ListShown() override { }
    void ShowDataInspector(int32_t testRunNo) override { Calls << QStringLiteral("inspector %1").arg(testRunNo); }
};

// Headless settings whose layout manager returns the layouts put into Saved. Whether a layout can
// be assigned depends on them.
class LayoutsFactory : public THeadlessSettingsFactory {
public:
    class Layouts : public THeadlessLayoutManager {
    public:
        TSavedLayouts Saved;
        TSavedLayouts ReadSavedLayouts() override { return Saved; }
    } LayoutManager;
    ILayoutManager& GetLayoutManager() override { return LayoutManager; }
};

// The controller over the scripted runs, listed, with a user of full rights unless executeOnly.
struct ManagerWindow {
    // The user is set before the first listing, and the view is attached before it too, so the
    // controller has both when it reads the rows. That listing already counts in ListingCount,
    // which is why tests compare with a stored count instead of a fixed one.
    explicit ManagerWindow(TTestRuns rows, bool executeOnly = false)
    {
        users.SetUser(
            QStringLiteral("Operator1"), QStringLiteral("C:\\Data\\"), QStringLiteral("C:\\"), executeOnly ? 1 : 0);
        runs.Rows = std::move(rows);
        controller.SetView(&view);
        controller.ReloadTestRuns();
    }
    // Takes run numbers, looks up their rows in the model and keeps the given order. With the
    // standard rows, {4, 1} selects rows 3 and 0. SelectionChanged has to follow because the
    // recording view does not report the change.
    void Select(std::initializer_list<int32_t> numbers)
    {
        view.Selected.clear();
        for (int32_t number : numbers)
            view.Selected.push_back(controller.Model().RowOfTestRun(number));
        controller.SelectionChanged();
    }
    bool Enabled(const char* id) { return controller.Commands().State(QString::fromLatin1(id)).Enabled; }
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const auto& record : boxes.Records())
            texts << record.Text;
        return texts;
    }

    // The order of the members matters: they are built from top to bottom and destroyed in
    // reverse. Each install object follows the object it points to and so goes first, and the
    // controller comes last because it takes the address of runs and must be gone before runs is.
    TUserManager users;
    TScopedInstall<IUserManager> usersInstall {UserManagerInstance(), &users};
    LayoutsFactory settings;
    TScopedGuiSlot<ISettingsFactory> settingsInstall {Gui().Settings, &settings};
    ScopedScriptedMessageBoxes boxes;
    ScopedScriptedProgressBoxes progress;
    ScriptedTestRuns runs;
    RecordingView view;
    TTestRunManagerController controller {&runs};
};

// One row for each kind of selection the command states depend on: runs 1 and 2 are plain 96-well
// end points, 3 has 384 wells, 4 and 5 are spectra, and 12 is a well scan. The number is not the
// row: run 12 sits in row 5.
TTestRuns standardRows()
{
    return {listRow(1), listRow(2), listRow(3, 384), listRow(4, 96, QStringLiteral("Absorbance spectrum")),
        listRow(5, 96, QStringLiteral("Absorbance spectrum")),
        listRow(12, 96, QStringLiteral("Absorbance"), QStringLiteral("yes"))};
}

} // namespace

TEST(TestRunManagerController, CommandsFollowTheSelectionTheUserAndTheBusyState)
{
    using namespace ManagerCommand;
    // The order has to match the letters below and the columns of each expected string, as the
    // three are compared by position.
    const char* ids[] = {Open, Export, Copy, Delete, ResetSettings, Import, SelectAll, MergeCycles, MergeWavelengths,
        MergeSpectra, AssignLayout};
    // Reading one case: for {12, 1} the string "oecdris-W-A" has all seven general commands, no
    // merge of cycles because of the well scan, the merge of wavelengths, no merge of spectra, and
    // the layout command. Merging spectra is already offered when one of two runs is a spectrum,
    // as {4, 1} shows.
    const struct {
        const char* what;
        std::initializer_list<int32_t> selected;
        bool executeOnly;
        bool busy;
        const char* enabled; // one letter per id above: o e c d r i s C W S A, "-" disabled
    } cases[] = {
        {"nothing selected", {}, false, false, "-----is----"},
        {"one row", {1}, false, false, "oecdris---A"},
        {"execute-only, one row", {1}, true, false, "oe----s----"},
        {"two end-point runs", {1, 2}, false, false, "oecdrisCW-A"},
        {"execute-only, two runs", {1, 2}, true, false, "oe----s----"},
        {"a spectrum and an end point", {4, 1}, false, false, "oecdris--SA"},
        {"two spectra", {4, 5}, false, false, "oecdris--SA"},
        {"a well scan", {12, 1}, false, false, "oecdris-W-A"},
        {"96 and 384 wells", {1, 3}, false, false, "oecdrisCW--"},
        {"384 wells without a saved layout", {3}, false, false, "oecdris----"},
        {"three runs", {1, 2, 4}, false, false, "oecdris---A"},
        {"busy", {1, 2}, false, true, "----------A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerWindow window(standardRows(), c.executeOnly);
        // One saved layout, for 96 wells. That is why run 3 alone with its 384 wells has no "A",
        // and why the mixed pair {1, 3} loses it as well while both merges stay possible.
        window.settings.LayoutManager.Saved = {{QStringLiteral("Plate 96"), 96}};
        window.Select(c.selected);
        // Set after the selection, so the busy case also checks that the states follow without a
        // new selection.
        window.controller.SetBusy(c.busy);
        QString states;
        const QString letters = QStringLiteral("oecdrisCWSA");
        // Builds a string of the same form as the expected one, so a failure shows all eleven
        // states at once.
        for (size_t i = 0; i < std::size(ids); ++i)
            states += window.Enabled(ids[i]) ? letters[qsizetype(i)] : QLatin1Char('-');
        EXPECT_EQ(states, QString::fromLatin1(c.enabled));
    }
}

TEST(TestRunManagerController, TheSmallerNumberIsTheTargetAndOnlyAMergeThatTookPlaceDropsTheSettings)
{
    // answer is the button queued for the question, result and state are what the scripted manager
    // gives back, and merged tells whether the settings of both runs must be gone. A null text
    // means that no box may follow the question.
    const struct {
        const char* what;
        int answer; // 1 OK, 2 Cancel
        int result;
        uint8_t state;
        bool merged;
        const char* text; // of the last box
    } cases[] = {
        {"merged", 1, 0, msMerged, true, "Test runs merged to test run no.: 2\r(Cycle(s)/intervals(s) appended)"},
        {"cancelled", 2, 0, msMerged, false, nullptr},
        {"refused: layouts", 1, 0, msLayout, false,
            "Test runs not merged!\rCycles/Intervals not appendable because of different layouts."},
        {"failed", 1, 1, msError, false, "ERROR! Test runs  NOT merged.\rPlease contact support!"},
        {"open run kept open", 1, 2, msError, false, nullptr},
        // The system's reason follows the merge's own text.
        {"full disk", 1, 0, msCopy, false, "Test runs not merged\rCannot write 2tmp.DBF: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerWindow window({listRow(10), listRow(2)});
        TestRunSettingsStore store;
        // Both runs start with settings, so a merge that took place must empty the store, and any
        // other ending must leave both documents.
        store.Documents
            = {{QStringLiteral("2"), QStringLiteral("<two/>")}, {QStringLiteral("10"), QStringLiteral("<ten/>")}};
        window.runs.MergeResult = c.result;
        window.runs.MergeState = c.state;
        // The reason is set for this case alone. The expected box is the text for msCopy, a
        // carriage return and then this reason.
        if (c.state == msCopy)
            window.runs.MergeFailure = QStringLiteral("Cannot write 2tmp.DBF: No space left on device");
        // The larger number is selected first on purpose: the call must still read "merge 2 10",
        // with 2 as the target.
        window.Select({10, 2});
        window.boxes.EnqueueButton(c.answer);
        const int listed = window.controller.ListingCount();
        window.controller.MergeSelected(mkCycles);

        ASSERT_GE(window.boxes.Count(), 1);
        EXPECT_EQ(window.boxes.Records()[0].Text,
            "Merging Cycles/Intervals of test run  2 and test run 10!\rAttention: settings of both test runs will be "
            "lost!\rDo you want to proceed");
        // After Cancel the manager must not be asked at all; the kind 0 is what mkCycles arrives
        // as.
        EXPECT_EQ(window.runs.Calls.contains("merge 2 10 kind 0"), c.answer == 1);
        EXPECT_EQ(store.Documents.isEmpty(), c.merged);
        if (!c.merged) {
            EXPECT_EQ(store.Documents.size(), 2);
        }
        // With a return value of 2 the controller adds no box of its own, so the question stays
        // the only one, just as after Cancel.
        if (c.text)
            EXPECT_EQ(window.boxes.Last().Text, QString::fromLatin1(c.text));
        else
            EXPECT_EQ(window.boxes.Count(), 1);
        // Once the question is answered with OK the list is read again exactly once, also when the
        // merge was refused or failed. Cancel reads nothing.
        EXPECT_EQ(window.controller.ListingCount(), listed + (c.answer == 1 ? 1 : 0));
        EXPECT_FALSE(window.controller.Busy());
    }
}

TEST(TestRunManagerController, MergesOfSignedRunsOrOfOtherCountsAreRefusedBeforeTheQuestion)
{
    // No button is queued here, because both refusals come before the question. The first is about
    // the number of rows, the second about run 3, which is signed.
    ManagerWindow window({listRow(1), listRow(2), listRow(3, 96, "Absorbance", {}, true)});
    window.Select({1});
    window.controller.MergeSelected(mkCycles);
    EXPECT_EQ(window.boxes.Last().Text, "Only two test runs can be merged together!");
    window.Select({1, 3});
    window.controller.MergeSelected(mkChromatics);
    EXPECT_EQ(window.boxes.Last().Text,
        "Signed Test runs can NOT be merged.\rPlease copy the signed test run first and merge the copied test run");
    EXPECT_FALSE(window.runs.Calls.join(' ').contains("merge"));
}

TEST(TestRunManagerController, EveryMergeStateHasItsText)
{
    // The text depends on the kind as well as the state: msFieldCount speaks of wavelengths or of
    // cycles, and the successful endings name what was appended. msAuditTrail, msHash and
    // msSourceKept begin with the success text and add what is left over. The texts for msMerged
    // and msLayout are checked through the controller in the merge test above.
    const struct {
        uint8_t state;
        uint8_t kind;
        QString text;
    } cases[] = {
        {msFieldCount, mkChromatics,
            "Test runs not merged\rWavelengths not appendable because of different number of measured cycles."},
        {msFieldCount, mkCycles,
            "Test runs not merged!\rCycles/Intervals not appendable because the merged test run would reach the "
            "maximum number of allowed cycles/intervals."},
        {msReplace, mkCycles,
            "Test runs not merged: the merged data could not be stored. Both test runs are unchanged."},
        {msAuditTrail, mkCycles,
            "Test runs merged to test run no.: 2\r(Cycle(s)/intervals(s) appended)\rbut the audit trail entry of test "
            "run no. 2 could not be written yet: the merge is finished when the program starts again."},
        {msHash, mkSpectrum,
            "Test runs merged to test run no.: 2\r(Cycle(s)/intervals(s) of Spectra appended)\rbut the hash value of "
            "test run no. 2 could not be written yet: the merge is finished when the program starts again."},
        {msNotSpectra, mkSpectrum, "Test runs not merged because both test runs must be measured spectra."},
        {msStartedEarlier, mkCycles, "Test runs not merged because test run no. 10 was started before test run no. 2."},
        {msSourceKept, mkChromatics,
            "Test runs merged to test run no.: 2\r(Wavelength(s) appended)\rTest run no. 10 could not be removed and "
            "is "
            "kept."},
        {msCopy, mkCycles, "Test runs not merged"},
    };
    // Run 2 is the target and run 10 the one merged into it. The state is cast for the failure
    // message because a uint8_t would be printed as a character.
    for (const auto& c : cases)
        EXPECT_EQ(MergeStateText(c.state, c.kind, 2, 10), c.text) << int(c.state);
}

// The commands called as the keys, buttons and pop-up menu call them, also where the window greys them: an
// execute-only user gets one box that names the change and the manager is not asked; a user with full rights
// reaches it. Export stays open to both.
TEST(TestRunManagerController, TheCommandsAnExecuteOnlyUserMayNotMakeAreRefusedBeforeTheManager)
{
    // Refused is the part of the message that changes from command to command; the rest, with the
    // user's name, is put around it below. Reaches is a log entry of the scripted manager: "delete
    // 1" has no "pack" since run 1 is not the last of the two selected.
    const struct {
        const char* What;
        std::function<void(TTestRunManagerController&)> Command;
        const char* Refused; // nil: allowed to an execute-only user
        const char* Reaches; // the manager's call for a user with full rights; nil: none to check
    } cases[] = {
        {"delete", [](TTestRunManagerController& c) { c.DeleteSelected(); }, "test runs can not be deleted",
            "delete 1"},
        {"import", [](TTestRunManagerController& c) { c.Import(); }, "test runs can not be imported", "import"},
        {"copy", [](TTestRunManagerController& c) { c.CopySelected(); }, "test runs can not be copied", "copy 2"},
        {"merge", [](TTestRunManagerController& c) { c.MergeSelected(0); }, "test runs can not be merged",
            "merge 1 2 kind 0"},
        {"reset", [](TTestRunManagerController& c) { c.ResetSelectedSettings(); }, "test run settings can not be reset",
            nullptr},
        {"assign layout", [](TTestRunManagerController& c) { c.AssignLayout(); },
            "layouts can not be assigned to test runs", nullptr},
        {"export", [](TTestRunManagerController& c) { c.ExportSelected(); }, nullptr, "export 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        for (const bool executeOnly : {true, false}) {
            SCOPED_TRACE(executeOnly);
            ManagerWindow window({listRow(1), listRow(2)}, executeOnly);
            window.Select({1, 2});
            // Drops what was logged while the window was set up, so the log holds the calls of the
            // command alone.
            window.runs.Calls.clear();
            // Enough OK answers for the questions a command asks a user with full rights. The
            // execute-only user must be refused without any question, so his box list holds a
            // single text.
            for (int i = 0; i < 3; ++i)
                window.boxes.EnqueueButton(1);
            c.Command(window.controller);
            const QStringList boxes = window.BoxTexts();
            // Export has no Refused text, so its execute-only run takes the lower path too and
            // must reach the manager like that of a user with full rights.
            if (executeOnly && c.Refused) {
                EXPECT_EQ(boxes,
                    QStringList {QStringLiteral("User Operator1 has limited rights (read only): %1!")
                                     .arg(QLatin1String(c.Refused))});
                EXPECT_TRUE(window.runs.Calls.isEmpty()) << window.runs.Calls.join(',').toStdString();
                continue;
            }
            // Other boxes are allowed here, such as a question or a result; only the refusal may
            // not appear.
            for (const QString& box : boxes)
                EXPECT_FALSE(box.contains(QStringLiteral("limited rights"))) << box.toStdString();
            if (c.Reaches) {
                EXPECT_TRUE(window.runs.Calls.contains(QString::fromLatin1(c.Reaches)))
                    << window.runs.Calls.join(',').toStdString();
            }
        }
    }
}

TEST(TestRunManagerController, SixDeletedRunsAreCountedInTheBoxFiveAreNot)
{
    // Five and six lie on the two sides of the limit: both show the progress box with the same
    // title, but the text "Deleting no. 1 of 6" and its followers appear from six on.
    for (int count : {5, 6}) {
        SCOPED_TRACE(count);
        TTestRuns rows;
        for (int i = 1; i <= count; ++i)
            rows.push_back(listRow(i));
        ManagerWindow window(rows);
        // The rows are set directly and SelectionChanged is not called: DeleteSelected reads the
        // selection from the view itself.
        window.view.Selected.clear();
        for (int row = 0; row < count; ++row)
            window.view.Selected.push_back(row);
        window.boxes.EnqueueButton(1);
        window.controller.DeleteSelected();
        EXPECT_EQ(window.boxes.Records()[0].Text,
            QStringLiteral("All selected (%1) test run data will be deleted.\rDo you want to proceed").arg(count));
        ASSERT_EQ(window.progress.Count(), 1);
        const auto& box = window.progress.Last();
        EXPECT_EQ(box.Request.Title, "Deleting test runs - please wait!");
        if (count == 6)
            EXPECT_EQ(box.Texts,
                QStringList({"Deleting no. 1 of 6", "Deleting no. 2 of 6", "Deleting no. 3 of 6", "Deleting no. 4 of 6",
                    "Deleting no. 5 of 6", "Deleting no. 6 of 6"}));
        else
            EXPECT_TRUE(box.Texts.isEmpty());
        // The monitor has to be stopped before the first delete and started after the last, so
        // these two calls enclose the rest of the log.
        EXPECT_EQ(window.runs.Calls.first(), "stop monitor");
        EXPECT_EQ(window.runs.Calls.last(), "start monitor");
        // Only the last delete has to ask for packing: with six runs this is "delete 6 pack".
        EXPECT_TRUE(window.runs.Calls.contains(QStringLiteral("delete %1 pack").arg(count)));
        // The question is the only message box, as no delete failed.
        EXPECT_EQ(window.boxes.Count(), 1);
    }
}

TEST(TestRunManagerController, NotificationsDuringADeleteGiveOneReloadAfterIt)
{
    ManagerWindow window({listRow(1), listRow(2), listRow(3)});
    int reloadsDuringDelete = 0;
    // Runs inside each of the two deletes. Together with the notification each delete posts, the
    // listeners are told four times, and one reload has to cover them all.
    window.runs.DuringDelete = [&] {
        // A run the reader software adds meanwhile; the listeners are told at once.
        window.runs.Rows.push_back(listRow(40));
        for (const auto& listener : window.runs.Listeners)
            listener(&window.runs);
        // Counts a notification that did not leave a reload pending. The sum must stay 0, as the
        // controller may only note the reload while it deletes.
        reloadsDuringDelete += window.controller.ReloadPending() ? 0 : 1;
    };
    window.Select({1, 2});
    window.boxes.EnqueueButton(1);
    const int listed = window.controller.ListingCount();
    window.controller.DeleteSelected();
    EXPECT_EQ(reloadsDuringDelete, 0);
    EXPECT_EQ(window.controller.ListingCount(), listed + 1);
    // The row added during the delete is in the new listing, so the reload read the rows after the
    // deletes and not before.
    EXPECT_NE(window.controller.Model().RowOfTestRun(40), -1);
    // The notifications the deletes posted were delivered before the reload.
    QCoreApplication::processEvents();
    // Handling the remaining events would bring a second listing if a posted notification were
    // still waiting. The count stays the same, so none was.
    EXPECT_EQ(window.controller.ListingCount(), listed + 1);
    // The monitor starts again only over the new listing.
    EXPECT_EQ(window.runs.Calls.last(), "start monitor");
}

TEST(TestRunManagerController, AFailedDeleteIsToldAndTheOthersGoOn)
{
    ManagerWindow window({listRow(1), listRow(2)});
    // The same result goes to both deletes. The second message shows that the first failure did
    // not end the loop.
    window.runs.DeleteResult = 1;
    window.Select({1, 2});
    window.boxes.EnqueueButton(1);
    window.controller.DeleteSelected();
    // The first text, the question, is left out. Then comes one box per failed run and a closing
    // one for the whole selection.
    EXPECT_EQ(window.BoxTexts().mid(1),
        QStringList({"ERROR! Test run no. 1 NOT deleted.\rCheck if test run is open or contact support!",
            "ERROR! Test run no. 2 NOT deleted.\rCheck if test run is open or contact support!",
            "NOT all selected test runs deleted!"}));
}

TEST(TestRunManagerController, ResetSkipsSignedAndOpenRunsAndResetsTheOthers)
{
    // One run for each outcome: 1 is reset, 2 is signed and 3 is reported as open by the callback
    // below.
    ManagerWindow window({listRow(1), listRow(2, 96, "Absorbance", {}, true), listRow(3)});
    TestRunSettingsStore store;
    RecordingBusinessLayer business;
    for (const char* number : {"1", "2", "3"})
        store.Documents.insert(QString::fromLatin1(number), QStringLiteral("<s/>"));
    window.controller.SetIsOpenCallback([](int32_t number) { return number == 3; });
    window.Select({1, 2, 3});
    window.boxes.EnqueueButton(1);
    const int listed = window.controller.ListingCount();
    window.controller.ResetSelectedSettings();
    // The signed run 2 comes before the open run 3 in the list, yet its message comes last: an
    // open run is named at once in a box of its own, while signed runs are told together, without
    // numbers, after the loop.
    EXPECT_EQ(window.BoxTexts(),
        QStringList({"Reset settings of all selected (3) test runs?",
            "Test run no. 3 is opened!\rClose test run first to reset the settings\ror use the reset test run "
            "settings in the main menu!",
            "At least one test run was signed!\rSettings and layout changes can not be reseted for signed test "
            "runs!"}));
    // Only the document of run 1 is removed. The business layer gets an entry for that run alone,
    // so a skipped run leaves no trace of a reset.
    EXPECT_EQ(store.Documents.keys(), QStringList({"2", "3"}));
    EXPECT_EQ(business.Entries, QStringList({"1: All layout changes reset to protocol layout"}));
    EXPECT_EQ(window.controller.ListingCount(), listed + 1);
}

TEST(TestRunManagerController, ABusyWindowOnlyMarksTheReloadUntilTheCommandEnds)
{
    ManagerWindow window({listRow(1)});
    const int listed = window.controller.ListingCount();
    window.controller.SetBusy(true);
    // Two notifications while busy, so that the single reload after SetBusy(false) shows they were
    // merged into one and not counted.
    window.runs.Listeners.front()(&window.runs);
    window.runs.Listeners.front()(&window.runs);
    EXPECT_TRUE(window.controller.ReloadPending());
    EXPECT_EQ(window.controller.ListingCount(), listed);
    // Ending the busy state carries out the noted reload at once; no event loop and no further
    // notification is needed.
    window.controller.SetBusy(false);
    EXPECT_FALSE(window.controller.ReloadPending());
    EXPECT_EQ(window.controller.ListingCount(), listed + 1);

    // A hidden window reads nothing; it lists when shown.
    window.view.Shown = false;
    // The window is not busy now, so it is the hidden view alone that holds the reload back. Shown
    // then reads the list, which gives the second listing.
    window.runs.Listeners.front()(&window.runs);
    EXPECT_EQ(window.controller.ListingCount(), listed + 1);
    window.view.Shown = true;
    window.controller.Shown();
    EXPECT_EQ(window.controller.ListingCount(), listed + 2);
    // Showing the window also starts the monitor, and that comes after the list has been read.
    EXPECT_EQ(window.runs.Calls.last(), "start monitor");
}

TEST(TestRunManagerController, OpenAsksForARowAndHandsTheRunsInGridOrder)
{
    ManagerWindow window({listRow(7), listRow(3), listRow(5)});
    TIArray confirmed;
    window.controller.SetConfirmCallback([&](const TIArray& numbers) { confirmed = numbers; });
    // The argument decides whether an empty selection is told to the user: false stays silent,
    // true shows the box checked below.
    window.controller.OpenSelected(false); // Enter without a row: nothing
    EXPECT_EQ(window.boxes.Count(), 0);
    window.controller.OpenSelected(true);
    EXPECT_EQ(window.boxes.Last().Text, "please select at least one row!");
    EXPECT_EQ(window.boxes.Last().Caption, "Manage test runs...");
    // Row 2 is run 5 and row 0 is run 7, so the callback gets {5, 7}: the runs arrive in the order
    // in which the view names its rows.
    window.view.Selected = {2, 0};
    window.controller.OpenSelected(false);
    EXPECT_EQ(confirmed, (TIArray {5, 7}));
    // The number of runs handed over, kept by the controller after the window is hidden.
    EXPECT_EQ(window.controller.SelectedAtConfirm(), 2);
    EXPECT_EQ(window.view.Calls, QStringList({"hide"}));
    // Two rows are still selected. With true the check wants exactly one row, so it fails and
    // tells the user.
    EXPECT_FALSE(window.controller.CheckSelection(true));
    EXPECT_EQ(window.boxes.Last().Text, "please select only one row!");
}

TEST(TestRunManagerController, OnlyRegularLocalFilesOfADropReachTheImport)
{
    TempDir dir;
    const QString run = dir.WriteFile(QStringLiteral("a.RUN"), "x");
    const QString text = dir.WriteFile(QStringLiteral("b.txt"), "x");
    QDir(dir.Path()).mkpath(QStringLiteral("folder.RUN"));
    // The first argument is the target, the second the link. Three links are made: to a file, to a
    // folder and to a name that does not exist. The last can be created because a symbolic link
    // does not need its target.
    ASSERT_TRUE(QFile::link(run, dir.FilePath(QStringLiteral("link.RUN"))));
    ASSERT_TRUE(QFile::link(dir.FilePath(QStringLiteral("folder.RUN")), dir.FilePath(QStringLiteral("dirlink.RUN"))));
    ASSERT_TRUE(QFile::link(dir.FilePath(QStringLiteral("gone.RUN")), dir.FilePath(QStringLiteral("dangling.RUN"))));
    const QList<QUrl> urls {QUrl::fromLocalFile(run), QUrl::fromLocalFile(text),
        QUrl::fromLocalFile(dir.FilePath(QStringLiteral("link.RUN"))),
        QUrl::fromLocalFile(dir.FilePath(QStringLiteral("folder.RUN"))),
        QUrl::fromLocalFile(dir.FilePath(QStringLiteral("dirlink.RUN"))),
        QUrl::fromLocalFile(dir.FilePath(QStringLiteral("dangling.RUN"))),
        QUrl(QStringLiteral("https://example.org/c.RUN")),
        QUrl::fromLocalFile(dir.FilePath(QStringLiteral("missing.RUN")))};
    // Of the eight addresses three pass: the two files and the link to a file. The folder, the
    // link to it, the dangling link, the web address and the missing file are refused, which gives
    // the five counted below.
    QStringList refused;
    const QStringList files = DroppedImportFiles(urls, &refused);
    // The expected paths are made canonical too, since the directory for temporary files may
    // itself be reached through a link.
    const QString canonicalRun = QFileInfo(run).canonicalFilePath();
    // The .txt file passes here: the import itself refuses files of other kinds, with its own box.
    EXPECT_EQ(files, QStringList({canonicalRun, QFileInfo(text).canonicalFilePath(), canonicalRun}));
    EXPECT_EQ(refused.size(), 5);
    // What was refused is reported as text; for an address that is not a local file this is the
    // whole address.
    EXPECT_TRUE(refused.contains("https://example.org/c.RUN"));
}

TEST(TestRunManagerController, TheListSortsByTheKindOfItsColumn)
{
    TTestRunListModel model;
    TTestRunSortProxy sorted;
    sorted.setSourceModel(&model);
    // The testers follow the signals of model and proxy for the rest of the test. In this mode
    // they write a warning for a broken model rule instead of failing the test.
    QAbstractItemModelTester modelTester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester proxyTester(&sorted, QAbstractItemModelTester::FailureReportingMode::Warning);
    TTestRuns rows {listRow(9), listRow(10), listRow(100), listRow(2)};
    // Each of the first three rows is prepared for one style: run 9 is invalid, run 10 is signed
    // but still has the "*" from listRow, and run 100 is signed with a settings text.
    rows[0].Value(TTestRunColumn::Modified) = QStringLiteral("INVALID");
    rows[1].Value(TTestRunColumn::Signed) = QStringLiteral("yes");
    rows[2].Value(TTestRunColumn::Signed) = QStringLiteral("yes");
    rows[2].Value(TTestRunColumn::Settings) = QStringLiteral("<settings/>");
    model.SetRows({}, rows);
    sorted.sort(int(TTestRunColumn::TestId), Qt::AscendingOrder);
    QStringList order;
    for (int row = 0; row < sorted.rowCount(); ++row)
        order << sorted.index(row, int(TTestRunColumn::TestId)).data().toString();
    // Sorted as texts, the order would be 10, 100, 2, 9.
    EXPECT_EQ(order, QStringList({"2", "9", "10", "100"})); // as numbers, not as texts
    // The styles are read from the model, not from the proxy, so the row numbers are those of the
    // unsorted list: row 0 is run 9.
    EXPECT_EQ(model.index(0, int(TTestRunColumn::TestName)).data(TTestRunListModel::RowStyleRole).toInt(),
        int(TTestRunRowStyle::Invalid));
    EXPECT_EQ(model.index(1, int(TTestRunColumn::TestName)).data(TTestRunListModel::RowStyleRole).toInt(),
        int(TTestRunRowStyle::SignedWithoutSettings));
    EXPECT_EQ(model.index(2, int(TTestRunColumn::TestName)).data(TTestRunListModel::RowStyleRole).toInt(),
        int(TTestRunRowStyle::Normal));
    // A row past the four listed and a column one past the last both give an empty text instead of
    // an access out of range.
    EXPECT_EQ(model.CellText(7, TTestRunColumn::TestName), QString());
    EXPECT_EQ(model.CellText(0, TTestRunColumn(TestRunColumnCount)), QString());

    // The filter does not need the whole cell to match: "10" also keeps 100, while 2 and 9 drop
    // out.
    sorted.SetColumnFilter(int(TTestRunColumn::TestId), QStringLiteral("10"));
    EXPECT_EQ(sorted.rowCount(), 2); // 10 and 100
    // An empty filter lets all rows through again. Without this step the new row with number 1
    // would not match "10" and the count would be 0.
    sorted.SetColumnFilter(int(TTestRunColumn::TestId), {});
    model.SetRows({}, {listRow(1)});
    EXPECT_EQ(sorted.rowCount(), 1);
}
