// The view refresh over the real engine and workflow tree with run 2 open: what ShowSelectedData, the legend
// refresh, the row combo, the absorbance unit and page changes ask of the window, the plate and the table, and the
// calculation commands' refreshes done by it.
#include "app/mainwindow/LegendBuilder.h"
#include "app/mainwindow/pages/CalcViewRefresh.h"
#include "app/mainwindow/pages/DisplayControls.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "app/trees/WorkflowNodes.h"
#include "core/ProgramState.h"
#include "core/formats/NumberFormats.h"
#include "model/CalcObjects.h"
#include "model/PlateLayout.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/mainwindow/PlateViewFake.h"
#include "tests/support/gui/RecordingViewRefreshWindow.h"
#include "views/ProcessPresentation.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The overrides write a short text for each call into the inherited Calls list, so a test can
// check which plate calls were made and in what order. Nothing is drawn.
class RecordingPlate : public PlateViewFake {
public:
    // Kept as real state, since the refresh reads the settings and writes them back. A test sets
    // AutoScaleG here beforehand and reads the resulting range afterwards.
    TPlateColorSettings Colors;
    TPlateColorSettings GetColorSettings() const override { return Colors; }
    void SetColorSettings(const TPlateColorSettings& settings) override
    {
        Colors = settings;
        Calls << QStringLiteral("colors");
    }
    // The two limits are dropped on purpose. The range that the tests check is the one stored in
    // Colors.
    void SetValueRange(double, double) override { Calls << QStringLiteral("value range"); }
    void SetGridSize(int32_t columns, int32_t rows, bool) override
    {
        // Columns come first, so a plate of 12 columns and 8 rows is logged as "grid 12x8" and a
        // cleared one as "grid 1x1".
        Calls << QStringLiteral("grid %1x%2").arg(columns).arg(rows);
    }
    void UpdateLayout() override { Calls << QStringLiteral("layout"); }
    void InvalidateCache() override { Calls << QStringLiteral("invalidate"); }
    void Redraw() override { Calls << QStringLiteral("redraw"); }
};

// Stands in for the table page. Rebuild, collect and interval groups are logged, while the
// spectrum switch is plain state that gets no entry in Calls, so a test that compares the whole
// list sees the real work alone.
class RecordingTable : public THeadlessTableViewController {
public:
    QStringList Calls;
    bool Spectrum = false;
    void SetShowSpectrum(bool value) override { Spectrum = value; }
    bool GetShowSpectrum() const override { return Spectrum; }
    void Rebuild() override { Calls << QStringLiteral("rebuild"); }
    void CollectSelectedRanges() override { Calls << QStringLiteral("collect"); }
    void UpdateIntervalGroups() override { Calls << QStringLiteral("interval groups"); }
};

// Starts the program, loads one run and puts a TViewRefresh on top of recording views. The
// constructor can stop half way, so a test has to assert Ready() before it touches anything else
// here.
struct RefreshFixture {
    explicit RefreshFixture(int32_t run = 2)
        : run(run)
    {
        // On a failed start the constructor returns with window and refresh still null. Ready() is
        // then false because started is false.
        started = StartProgram(program, true);
        if (!started)
            return;
        window = std::make_unique<MainWindowFixture>();
        loaded = window->Load({run});
        refresh = std::make_unique<TViewRefresh>(views, plate, table, window->workflow, window->commands);
        // The refresh gets the address of the activation's own flag, not a copy. Raising that flag
        // anywhere, as the lock test does with TScopedFlag, therefore silences this refresh too.
        refresh->SetLockFlag(&window->activation->TreeEventsLockedFlag());
    }
    bool Ready() const { return started && loaded; }
    // Dereferences window without a check, and Raw() builds on the result, so both are valid only
    // once Ready() has returned true.
    TProcessChain* Chain() const { return window->Current(); }
    TEvaluationProcess* Raw() const { return Chain()->GetRawDataProcess(); }
    // Empties the three call logs and nothing else. The panel's text, the selected wells, the
    // colour settings, the current page and the table's spectrum switch survive, which lets a test
    // prepare state first and clear the noise of doing so afterwards.
    void Clear()
    {
        views.Calls.clear();
        plate.Calls.clear();
        table.Calls.clear();
    }
    // The node of a process that holds its data.
    TWorkflowNode* DataNode(const TEvaluationProcess* process) const
    {
        // Walks everything below the run's node and returns the first workflow node that belongs
        // to the process and has a data list. Nodes of the process without data are passed over,
        // and the result is null if none matches, so callers assert it before focusing it.
        for (TSelectableTreeNode* n : window->workflow.GetDataSource()->Descendants(window->RunNode(run)))
            if (TWorkflowNode* node = window->workflow.AsNode(n);
                node && node->NodeProcess == process && node->DataList())
                return node;
        return nullptr;
    }

    int32_t run;
    StartedInstallation program;
    bool started = false;
    bool loaded = false;
    std::unique_ptr<MainWindowFixture> window;
    RecordingViewRefreshWindow views;
    RecordingPlate plate;
    RecordingTable table;
    // Declared last and so destroyed first, while the window, views, plate and table it was built
    // on still exist. Keep that order when adding members.
    std::unique_ptr<TViewRefresh> refresh;
};

} // namespace

// ViewModeButtons works on the facts alone, so this test needs no installation and no loaded run.
TEST(ViewModeButtons, ColumnAndRibbonItemsFollowTheRun)
{
    struct Case {
        const char* name;
        TViewModeFacts facts;
        bool curveEnabled, curveItemEnabled, plateItems;
        TModeButtonTops tops;
    };
    // Each row changes little against its neighbour. Compared with "kinetic on the plate",
    // clearing the last fact turns off the curve item and the plate items but leaves the curve
    // button enabled, while clearing the second one turns off the button and its item but leaves
    // the plate items.
    const Case cases[] = {
        {"end point", {false, true, false, false, true}, true, false, true, {}},
        {"kinetic on the plate", {true, true, false, false, true}, true, true, true, {-1, 174, -1}},
        {"kinetic on the table", {true, true, false, false, false}, true, false, false, {-1, 174, -1}},
        {"kinetic without data", {true, false, false, false, true}, false, false, true, {-1, 174, -1}},
        {"well scan and spectra", {false, true, true, true, true}, true, false, true, {174, -1, 216}},
        {"all three", {true, true, true, true, true}, true, true, true, {174, 258, 216}},
    };
    for (const Case& c : cases) {
        const TViewModeButtons b = ViewModeButtons(c.facts);
        // Visibility has no column of its own in the table because it must equal the KineticRun
        // fact in every case.
        EXPECT_EQ(b.CurveVisible, c.facts.KineticRun) << c.name;
        EXPECT_EQ(b.CurveEnabled, c.curveEnabled) << c.name;
        EXPECT_EQ(b.CurveItemEnabled, c.curveItemEnabled) << c.name;
        EXPECT_EQ(b.ValueColorItemsEnabled, c.plateItems) << c.name;
        EXPECT_EQ(b.WellScanSpectrumItemsEnabled, c.plateItems) << c.name;
        // Tops holds the well scan, curve and spectrum positions in that order, with -1 for a
        // button that is not shown. With all three the spectrum button sits at 216, above the
        // curve button at 258.
        EXPECT_EQ(b.Tops, c.tops) << c.name;
    }
}

// The selected data of run 2 in its order: rules, tabs, colour range, grid of the plate, table, process info;
// locked views do nothing.
TEST(ViewRefresh, ShowSelectedDataRefreshesInOrderAndNothingWhileLocked)
{
    RefreshFixture f;
    ASSERT_TRUE(f.Ready());
    TWorkflowNode* raw = f.DataNode(f.Raw());
    ASSERT_TRUE(raw);
    f.window->workflow.FocusNode(raw);
    // With automatic scaling on, the refresh has to pull the range from the data. The checks
    // further down expect the start at the raw data's minimum and the end at its maximum.
    f.plate.Colors.AutoScaleG = true;
    // Focusing the node may already have caused calls, so the logs are emptied last to leave just
    // those of ShowSelectedData.
    f.Clear();

    f.refresh->ShowSelectedData();
    // A reference to the live log, not a snapshot. It shows new content after each later Clear()
    // and refresh, and the lambda below reads through it as well.
    const QStringList& calls = f.views.Calls;
    ASSERT_FALSE(calls.isEmpty());
    const TPlate* plate = f.Chain()->PlateManager()->GetPlate(0);
    const QString grid = QStringLiteral("grid %1x%2").arg(plate->ColumnCount()).arg(plate->RowCount());
    const auto at = [&calls](const QString& call) { return calls.indexOf(call); };
    // indexOf gives -1 for a missing call, which would pass as "earlier" in the comparisons that
    // follow. Proving the first entry present closes that gap: each later EXPECT_LT then also
    // fails if its right-hand call is missing.
    EXPECT_GE(at("standards tab"), 0) << calls.join(", ").toStdString();
    EXPECT_LT(at("standards tab"), at(grid)) << calls.join(", ").toStdString();
    EXPECT_LT(at(grid), at("legend 1"));
    EXPECT_LT(at("legend 1"), at("info"));
    EXPECT_GE(at("zoom"), 0);
    // Run 2 is not assumed to be kinetic. The expected state of tab 2 is taken from the program
    // state that loading the run has set.
    EXPECT_TRUE(calls.contains(ProgramState().IsKineticRun ? "tab 2 shown" : "tab 2 hidden"));
    // The colour range follows the data.
    EXPECT_EQ(f.plate.Colors.DataMinimum, f.Raw()->GetMinValue(false));
    EXPECT_EQ(f.plate.Colors.StartValG, f.plate.Colors.DataMinimum);
    EXPECT_EQ(f.plate.Colors.EndValG, f.Raw()->GetMaxValue(false));
    EXPECT_TRUE(f.table.Calls.contains("collect"));
    EXPECT_FALSE(f.table.Calls.contains("rebuild")) << "the table rebuilds only on its page";
    EXPECT_TRUE(f.views.Panel.GetText().contains("Data:")) << f.views.Panel.GetText().toStdString();

    // On the table page the table rebuilds once; the hidden plate page prepares no grid.
    f.views.Page = TPageIndex::Table;
    // Being on the table page is not enough for the second check: PlateVisible is what tells the
    // refresh that the plate page is hidden and needs no grid.
    f.views.PlateVisible = false;
    f.Clear();
    f.refresh->ShowSelectedData();
    EXPECT_EQ(f.table.Calls.count("rebuild"), 1);
    EXPECT_FALSE(f.views.Calls.contains(grid));

    f.Clear();
    {
        // The first of two independent locks, held for the scope of the block. All three entry
        // points are called under it.
        const TViewRefresh::TLock lock(*f.refresh);
        f.refresh->ShowSelectedData();
        f.refresh->RefreshLegendAndViews(true);
        f.refresh->RefreshTableView();
    }
    {
        // The second lock is the tree events flag whose address the fixture handed over. Neither
        // block clears the logs, so the two checks below cover both.
        TScopedFlag locked(f.window->activation->TreeEventsLockedFlag());
        f.refresh->ShowSelectedData();
    }
    EXPECT_TRUE(f.views.Calls.isEmpty()) << f.views.Calls.join(", ").toStdString();
    EXPECT_TRUE(f.table.Calls.isEmpty());
}

// Kinetic-curve mode falls back to values once no display row holds cycle data; both pages' legends follow the rows,
// the table is rebuilt on its page.
TEST(ViewRefresh, LegendRefreshFallsBackToValuesWithoutCycleRows)
{
    RefreshFixture f;
    ASSERT_TRUE(f.Ready());
    TRows* rows = f.window->workflow.Rows();
    ASSERT_TRUE(rows);
    // Every display row is hidden and emptied, which leaves no row with cycle data whatever the
    // loaded workflow had put there.
    for (int i = 0; i < rows->Count(); ++i)
        rows->SetRow(i, false, nullptr);
    f.refresh->SetViewMode(TPlateViewMode::Curves);
    f.Clear();
    f.refresh->RefreshLegendAndViews(true);
    EXPECT_EQ(f.refresh->ViewMode(), TPlateViewMode::Values);
    // The order matters: the plate's cache must be dropped before the layout is done, or the old
    // picture could be reused. Only the two ends are pinned, so calls in between may change.
    EXPECT_EQ(f.plate.Calls.front(), "invalidate");
    EXPECT_EQ(f.plate.Calls.back(), "layout");
    EXPECT_EQ(f.views.Calls, (QStringList {"legend 0", "legend 1"}));

    // A row with the raw data's cycles keeps the curves.
    if (ProgramState().IsKineticRun) {
        // The curves need a visible row that holds cycles, so the raw data goes back into row 0.
        // For a run that is not kinetic this part is skipped, as there would be no cycles to find.
        rows->SetRow(0, true, f.DataNode(f.Raw()));
        f.refresh->SetViewMode(TPlateViewMode::Curves);
        f.refresh->RefreshLegendAndViews();
        EXPECT_EQ(f.refresh->ViewMode(), TPlateViewMode::Curves);
    }
    f.views.Page = TPageIndex::Table;
    f.Clear();
    f.refresh->RefreshLegendAndViews();
    EXPECT_EQ(f.views.Calls, (QStringList {"legend 0", "legend 1"}));
    // The whole list is compared: the selected ranges are collected first, then the table is
    // rebuilt from them, each exactly once.
    EXPECT_EQ(f.table.Calls, (QStringList {"collect", "rebuild"}));
}

// Page changes set the tree's chart mode only when accepted; the same absorbance unit changes nothing.
TEST(ViewRefresh, PageChangesAndAbsorbanceUnit)
{
    RefreshFixture f;
    ASSERT_TRUE(f.Ready());
    f.Clear();
    TPageSwitchFacts facts;
    facts.KineticRun = false;
    // A signal page needs a kinetic run. The refusal has to leave no trace, neither a call to the
    // window nor a change of the tree's check boxes.
    EXPECT_FALSE(f.refresh->PageChanging(TPageIndex::Signal, facts));
    EXPECT_TRUE(f.views.Calls.isEmpty());
    EXPECT_FALSE(f.window->workflow.ShowCheckBoxes());

    facts.HasStandards = true;
    EXPECT_TRUE(f.refresh->PageChanging(TPageIndex::Standards, facts));
    EXPECT_TRUE(f.window->workflow.ShowCheckBoxes());
    // Page 4 is the standards page. Only the first three calls are compared, so further calls
    // after them do not break the test.
    EXPECT_EQ(f.views.Calls.mid(0, 3), (QStringList {"page 4", "well scan mode 4", "well commands"}));
    EXPECT_TRUE(f.refresh->PageChanging(TPageIndex::Table, facts));
    // The table is no chart page, so moving there must take the check boxes of the standards page
    // away again.
    EXPECT_FALSE(f.window->workflow.ShowCheckBoxes());

    f.Clear();
    EXPECT_FALSE(f.refresh->AbsorbanceUnitClicked(GetAbsorbanceDisplayMode()));
    EXPECT_TRUE(f.views.Calls.isEmpty());
    EXPECT_TRUE(f.plate.Calls.isEmpty());
    const TDisplaySettings before = GetAbsorbanceDisplayMode();
    // Picks whichever of the two units is not current, so the click is a real change for any
    // stored setting.
    const TDisplaySettings other = before == dsAbsAsmOD ? dsAbsAsOd : dsAbsAsmOD;
    EXPECT_TRUE(f.refresh->AbsorbanceUnitClicked(other));
    EXPECT_EQ(GetAbsorbanceDisplayMode(), other);
    EXPECT_EQ(f.plate.Calls.front(), "invalidate");
    EXPECT_TRUE(f.views.Calls.contains(QStringLiteral("absorbance %1").arg(int(other))));
    // The display mode is global and outlives the fixture, so the starting unit is put back for
    // the tests that follow.
    f.refresh->AbsorbanceUnitClicked(before);
}

// Clearing every view: the window's area, the panel, the plate down to one cell, the rules again.
TEST(ViewRefresh, ClearViewsEmptiesEveryView)
{
    RefreshFixture f;
    ASSERT_TRUE(f.Ready());
    // The panel line and the selected well are leftovers for ClearViews to remove. The Clear()
    // below touches the logs alone and leaves both in place.
    f.views.Panel.AddLine(QStringLiteral("old"), 0);
    f.plate.Selected.insert({1, 1});
    f.Clear();
    f.refresh->ClearViews();
    EXPECT_EQ(f.views.Calls.front(), "working area cleared");
    EXPECT_TRUE(f.views.Panel.GetText().isEmpty());
    // The grid shrinks to a single cell, not to nothing, so the plate keeps a valid size while no
    // data is shown.
    EXPECT_TRUE(f.plate.Calls.contains("grid 1x1"));
    EXPECT_TRUE(f.plate.Selected.empty());
    EXPECT_TRUE(f.table.Calls.contains("interval groups"));
    EXPECT_TRUE(f.views.Calls.contains("tab 2 hidden"));
    EXPECT_TRUE(f.views.Calls.contains("tab 3 hidden"));
}

// The calculation commands with the view refresh: a new statistic refreshes plate, legend and process info;
// its deletion refreshes them again and the tabs with them.
TEST(CalcViewRefresh, CreateAndDeleteRefreshTheViews)
{
    RefreshFixture f;
    ASSERT_TRUE(f.Ready());
    TCalcViewHooks hooks;
    QStringList charts;
    // Both hooks log into charts by reference. The list is declared before calcViews and so
    // outlives the hooks that calcViews takes over.
    hooks.RefillSignalCurves = [&charts] { charts << QStringLiteral("signal"); };
    hooks.RefillEnzymeFits = [&charts] { charts << QStringLiteral("enzyme"); };
    TCalcViewRefresh calcViews(*f.refresh, f.views, f.plate, f.window->workflow, std::move(hooks));
    // The commands receive calcViews as their view side, so what they ask to be refreshed runs
    // through the TViewRefresh of the fixture and ends up in its logs.
    TCalculationCommands commands(calcViews, f.window->views, f.window->commands, f.window->workflow,
        *f.window->activation, *f.window->lifecycle);
    f.window->Focus(f.window->RunNode(2));
    const int before = f.Chain()->GetProcessCount();
    f.Clear();

    TReplStatObj settings;
    settings.CalcTypeID = CALCID_MAX;
    commands.CreateRepStat(f.Raw(), settings);
    // An assertion, because the new process is fetched at index before: with three processes
    // beforehand, the fourth has index 3. Without it that index would be past the end.
    ASSERT_EQ(f.Chain()->GetProcessCount(), before + 1);
    EXPECT_TRUE(f.plate.Calls.contains("invalidate"));
    EXPECT_TRUE(f.plate.Calls.contains("layout"));
    EXPECT_TRUE(f.views.Calls.contains("legend 0")) << f.views.Calls.join(", ").toStdString();
    EXPECT_TRUE(f.table.Calls.contains("collect"));

    // The new node selected: the panel describes it.
    TEvaluationProcess* stat = f.Chain()->GetProcessByIndex(before);
    // The panel describes the focused node, so the new statistic has to be focused before the
    // process info is shown.
    f.window->workflow.FocusProcessNode(stat);
    calcViews.ShowProcessInfo();
    EXPECT_TRUE(f.views.Panel.GetText().contains(GetGroupCaption(stat))) << f.views.Panel.GetText().toStdString();
    EXPECT_TRUE(f.views.Panel.GetText().contains("Based on:"));

    f.Clear();
    // Delete() asks for confirmation, so the answer must be queued before the call.
    f.program.Boxes.EnqueueButton(1); // yes, delete
    commands.Delete();
    EXPECT_EQ(f.Chain()->GetProcessCount(), before) << "deleted";
    EXPECT_TRUE(f.views.Calls.contains("legend 0")) << f.views.Calls.join(", ").toStdString();
    EXPECT_TRUE(f.views.Calls.contains("standards tab"));
    EXPECT_TRUE(f.views.Calls.contains("enzyme tab"));
    // Clear() does not empty charts, so this exact list covers the creation too: making the
    // statistic called neither hook, and deleting it called each once, signal first.
    EXPECT_EQ(charts, (QStringList {"signal", "enzyme"}));
    EXPECT_TRUE(calcViews.SelectedWells().empty());
}

namespace {

// The legend box of 215 x 80 pixels with an entry per visible row; the marker and the rest recorded.
class RecordingControlsWindow : public IDisplayControlsWindow {
public:
    explicit RecordingControlsWindow(TRows& rows)
        : Rows(rows)
    { }
    TRows& Rows;
    QStringList Calls;
    // Receives ownership of the new rows but does not install them in the workflow. The old rows
    // stay alive beside them, so a test can compare the two; null means that no replacement was
    // asked for.
    std::unique_ptr<TRows> Replaced;
    void ChangeView() override { Calls << QStringLiteral("change view"); }
    // Must stay equal to the width used for the squares below, since drop targets are worked out
    // from both.
    int32_t LegendBoxWidth(TPageIndex) const override { return 215; }
    std::vector<QRect> LegendSquares(TPageIndex) const override
    {
        std::vector<QRect> squares;
        // Laid out anew on each call, so the squares follow the rows that are visible at that
        // moment. A box 80 high holds five lines per column, so two visible rows both land in the
        // left column.
        for (const TLegendPlace& place : TLegendBuilder::Layout(215, 80, Rows.VisibleCount()))
            squares.push_back(place.Square);
        return squares;
    }
    void ShowLegendDragMarker(TPageIndex, const std::optional<QRect>& target) override
    {
        Calls << (target ? QStringLiteral("marker") : QStringLiteral("no marker"));
    }
    void SetWorkflowSelectionVisible(bool visible) override
    {
        Calls << QStringLiteral("selection column %1").arg(visible ? "shown" : "hidden");
    }
    void ReplaceDisplayRows(std::unique_ptr<TRows> rows) override { Replaced = std::move(rows); }
    void ApplyMruMaximum() override { Calls << QStringLiteral("mru"); }
    void UpdateDecimalSeparators() override { Calls << QStringLiteral("separators"); }
    void RefillParameterPages(TProcessChain*) override { Calls << QStringLiteral("parameter pages"); }
    void ProcessPendingEvents() override { }
};

// Line n of the legend's left column (box coordinates).
int32_t LegendLine(int n)
{
    return 15 + 13 * n + 5;
}

} // namespace

// A legend drag moves the display row; released on its own row, or with Ctrl, nothing changes.
TEST(DisplayControls, LegendDragMovesTheRowAndItsOwnRowChangesNothing)
{
    RefreshFixture f;
    ASSERT_TRUE(f.Ready());
    TRows& rows = *f.window->workflow.Rows();
    TWorkflowNode* raw = f.DataNode(f.Raw());
    ASSERT_TRUE(raw);
    // Exactly the first two rows are visible and share the raw data, so the legend has two entries
    // and the only possible move is a swap.
    for (int i = 0; i < rows.Count(); ++i)
        rows.SetRow(i, i < 2, i < 2 ? raw : nullptr);
    RecordingControlsWindow window(rows);
    TDisplayControls controls(*f.refresh, f.plate, f.table, f.window->workflow, window);
    // Copied before any drag, so that an unchanged or a swapped order can be told apart
    // afterwards.
    const std::vector<int> order = rows.GetDisplayOrder(true);
    ASSERT_EQ(order.size(), 2u);

    controls.LegendMouseDown(TPageIndex::Plate, 20, LegendLine(0), true, false, false);
    EXPECT_TRUE(controls.LegendDragging());
    // Pressing arms the drag, but releasing on the same spot without a move in between must report
    // that nothing changed.
    EXPECT_FALSE(controls.LegendMouseUp(TPageIndex::Plate, 20, LegendLine(0), false)) << "no move";
    controls.LegendMouseDown(TPageIndex::Plate, 20, LegendLine(0), true, false, false);
    controls.LegendMouseMove(TPageIndex::Plate, 20, LegendLine(0) + 2);
    EXPECT_FALSE(controls.LegendMouseUp(TPageIndex::Plate, 20, LegendLine(0) + 2, false)) << "its own row";
    EXPECT_EQ(rows.GetDisplayOrder(true), order);
    controls.LegendMouseDown(TPageIndex::Plate, 20, LegendLine(0), true, false, true);
    EXPECT_FALSE(controls.LegendDragging()) << "Ctrl starts no drag";

    f.Clear();
    controls.LegendMouseDown(TPageIndex::Plate, 20, LegendLine(0), true, false, false);
    controls.LegendMouseMove(TPageIndex::Plate, 20, LegendLine(1));
    EXPECT_TRUE(controls.LegendMouseUp(TPageIndex::Plate, 20, LegendLine(1), false));
    EXPECT_EQ(rows.GetDisplayOrder(true), (std::vector<int> {order[1], order[0]}));
    EXPECT_TRUE(f.views.Calls.contains("legend 0")) << "legend and views refreshed";
    // The marker shown during the drag has to be taken away on release, so its removal is the last
    // call to the window.
    EXPECT_EQ(window.Calls.last(), "no marker");
}

// The table's spectrum box: "Selected data" leaves spectra, a spectrum switches to them; the tree's selection
// column follows.
TEST(DisplayControls, TableSpectrumBoxSwitchesTheTable)
{
    RefreshFixture f;
    ASSERT_TRUE(f.Ready());
    RecordingControlsWindow window(*f.window->workflow.Rows());
    TDisplayControls controls(*f.refresh, f.plate, f.table, f.window->workflow, window);
    controls.TableSpectrumChanged(SpectrumIndexPlain, false);
    EXPECT_TRUE(window.Calls.isEmpty()) << "a hidden box changes nothing";

    controls.TableSpectrumChanged(SpectrumIndexBlankCorrected, true);
    // Choosing a spectrum has three effects that belong together: the table shows spectra, the
    // program state names the spectrum, and the selection column goes, as the tree's selection no
    // longer decides what the table shows.
    EXPECT_TRUE(f.table.Spectrum);
    EXPECT_EQ(ProgramState().SelectedSpectrumIndex, SpectrumIndexBlankCorrected);
    EXPECT_EQ(window.Calls.last(), "selection column hidden");
    f.Clear();
    controls.TableSpectrumChanged(SpectrumIndexPlain, true);
    // The table was in spectra mode already, so the switch itself does not change. The new
    // spectrum must still cause one full collect and rebuild.
    EXPECT_EQ(f.table.Calls, (QStringList {"collect", "rebuild"})) << "another spectrum rebuilds";
    controls.TableSpectrumChanged(SpectrumIndexSelectedData, true);
    EXPECT_FALSE(f.table.Spectrum);
    EXPECT_EQ(window.Calls.last(), "selection column shown");
    // ProgramState is global, so the selected spectrum is put back for later tests.
    ProgramState().SelectedSpectrumIndex = SpectrumIndexPlain;
}

// More display rows keep the old rows' contents and take the next colours; the refresh follows.
TEST(DisplayControls, ApplyDisplaySettingsResizesTheRows)
{
    RefreshFixture f;
    ASSERT_TRUE(f.Ready());
    TRows& rows = *f.window->workflow.Rows();
    TWorkflowNode* raw = f.DataNode(f.Raw());
    rows.SetRow(0, true, raw);
    RecordingControlsWindow window(rows);
    TDisplayControls controls(*f.refresh, f.plate, f.table, f.window->workflow, window);

    // The rows already number five, so no new set is built. The second value still takes effect:
    // false gives RowMode 1, and true in the later call gives 0.
    controls.ApplyDisplaySettings({5, false});
    EXPECT_FALSE(window.Replaced) << "the same count keeps the rows";
    EXPECT_EQ(rows.RowMode, 1);
    // The tree's refresh puts its nodes into the rows.
    IInfoObject* first = rows.InfoObject(0);
    // The pointer is read after the refresh on purpose, since that may have exchanged the object
    // set above. It is the one that the resized rows must carry over.
    ASSERT_NE(first, nullptr);
    controls.ApplyDisplaySettings({7, true});
    ASSERT_TRUE(window.Replaced);
    EXPECT_EQ(rows.RowMode, 0);
    EXPECT_EQ(window.Replaced->Count(), 7);
    EXPECT_EQ(window.Replaced->InfoObject(0), first);
    EXPECT_TRUE(window.Replaced->Visible(0));
    // The old five rows end at index 4, so index 6 is a newly added row and takes the seventh
    // entry of the colour table.
    EXPECT_EQ(window.Replaced->Color(6), DisplayRowColors[6]);
    EXPECT_TRUE(window.Calls.contains("mru"));
    // Fewer rows drop the ones beyond.
    const std::unique_ptr<TRows> fewer = ResizeDisplayRows(*window.Replaced, 5);
    EXPECT_EQ(fewer->Count(), 5);
    EXPECT_EQ(fewer->InfoObject(0), first);
}

// Run 4's spectra with their blank correction: both boxes filled from the raw data, the plate's only in spectra
// mode; a choice in either box reaches the selected spectrum, the table's switches the table; the print's alignment
// puts a table of data on "Selected data".
TEST(DisplayControls, SpectrumBoxesOfARunWithSpectra)
{
    RefreshFixture f(4);
    ASSERT_TRUE(f.Ready());
    // The second item of both boxes exists only with blank corrected spectra, and the indices used
    // below count on it.
    ASSERT_TRUE(f.Raw()->BlankCorrectedSpectra());
    RecordingControlsWindow window(*f.window->workflow.Rows());
    TDisplayControls controls(*f.refresh, f.plate, f.table, f.window->workflow, window);
    {
        const TViewRefresh::TLock held(*f.refresh);
        f.refresh->RefillSpectrumSelections();
        EXPECT_FALSE(f.views.Calls.contains("spectrum boxes plate hidden")) << "nothing while locked";
    }
    f.refresh->RefillSpectrumSelections();
    EXPECT_EQ(f.views.PlateSpectrum.Items, (QStringList {"Spectrum", "Spectrum blank corrected"}));
    EXPECT_FALSE(f.views.PlateSpectrum.Visible) << "values mode";
    EXPECT_EQ(f.views.TableSpectrum.Items, (QStringList {"Spectrum", "Spectrum blank corrected", "Selected data"}));
    EXPECT_TRUE(f.views.TableSpectrum.Visible);
    // In values mode the plate's box is hidden, so the plate reports no spectrum at all instead of
    // the first item.
    EXPECT_EQ(f.refresh->PlateSpectrumIndex(), std::nullopt);

    f.refresh->SetViewMode(TPlateViewMode::Spectra);
    // The mode decides whether the plate's box is visible, and the refill applies it, so the boxes
    // are filled again after the change.
    f.refresh->RefillSpectrumSelections();
    ASSERT_TRUE(f.views.PlateSpectrum.Visible);
    f.Clear();
    // True addresses the plate's box and false the table's. Item 1 is the blank corrected spectrum
    // in both.
    controls.SpectrumBoxChosen(true, 1);
    EXPECT_EQ(ProgramState().SelectedSpectrumIndex, SpectrumIndexBlankCorrected);
    EXPECT_EQ(f.views.PlateSpectrum.ItemIndex, 1);
    EXPECT_TRUE(f.views.Calls.contains("legend 0"));
    // Another spectrum changes the picture but not the grid, so the cache is dropped and the plate
    // redrawn without a new layout.
    EXPECT_EQ(f.plate.Calls, (QStringList {"invalidate", "redraw"}));
    f.Clear();
    controls.SpectrumBoxChosen(true, 1);
    EXPECT_TRUE(f.plate.Calls.isEmpty()) << "the same spectrum again";
    // A refill keeps the chosen item.
    f.refresh->RefillSpectrumSelections();
    EXPECT_EQ(f.refresh->PlateSpectrumIndex(), SpectrumIndexBlankCorrected);

    // The table page shows the spectrum its box names.
    ProgramState().HasSpectra = true;
    f.Clear();
    controls.TableViewShow();
    EXPECT_TRUE(f.table.Spectrum);
    // The plate's choice had left the blank corrected spectrum selected. Showing the table
    // replaces it with the plain one, because the table's own box still stands on item 0.
    EXPECT_EQ(ProgramState().SelectedSpectrumIndex, SpectrumIndexPlain);
    EXPECT_EQ(window.Calls.last(), "selection column hidden");
    controls.SpectrumBoxChosen(false, 2);
    EXPECT_FALSE(f.table.Spectrum) << "Selected data";
    EXPECT_EQ(window.Calls.last(), "selection column shown");
    f.Clear();
    controls.TableViewShow();
    EXPECT_FALSE(f.table.Spectrum);
    // Clear() left the box on "Selected data", so showing the page has no mode to change, and the
    // exact list rules out a second rebuild.
    EXPECT_EQ(f.table.Calls, QStringList {"rebuild"}) << "one rebuild";

    // Without spectra the table shows its data and the box says so.
    controls.SpectrumBoxChosen(false, 0);
    ASSERT_TRUE(f.table.Spectrum);
    ProgramState().HasSpectra = false;
    controls.TableViewShow();
    EXPECT_FALSE(f.table.Spectrum);
    EXPECT_EQ(f.views.TableSpectrum.ItemIndex, 2);
    // The print's alignment: a table of data shows "Selected data"; a table of spectra names the selected one.
    f.refresh->SetSpectrumBoxIndex(false, 1);
    controls.AlignTableSpectrumSelection();
    EXPECT_EQ(f.views.TableSpectrum.ItemIndex, 2);
    // The switch is set directly, without the controls, so the box and the table now agree on
    // spectra. The alignment then carries item 1 into the program state.
    f.table.Spectrum = true;
    f.refresh->SetSpectrumBoxIndex(false, 1);
    controls.AlignTableSpectrumSelection();
    EXPECT_EQ(ProgramState().SelectedSpectrumIndex, SpectrumIndexBlankCorrected);
    ProgramState().SelectedSpectrumIndex = SpectrumIndexPlain;
}
