/*
 * Pins down the rules of the chart pages' helper functions and composers by calling them directly,
 * with recorders and scripted sources in place of real charts, dialogs and data. Helpers that act
 * through callbacks write into a list or counter owned by the test, so one comparison checks
 * arguments, number and order of calls. Scripted message boxes and file dialogs need their answers
 * queued before the call that opens them. The spectrum tests at the end go further and run a whole
 * composer, whose state carries over from one refill to the next within a test.
 */
#include "charts/pages/ChartPageControls.h"
#include "charts/pages/ChartSupport.h"
#include "charts/pages/EnzymeCurveComposer.h"
#include "charts/pages/SpectrumCurveComposer.h"
#include "charts/pages/StandardCurveComposer.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/fits/FitCalcProcess.h"
#include "model/CalcObjects.h"
#include "output/WorkingPageIndex.h"
#include "tests/charts/pages/ChartComposerFakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kivo::test {
namespace {

// A chart that records zooms, images and comments.
class PlotChartRecorder : public THeadlessSignalCurveController {
public:
    // One text per call, in order of arrival. Tests that go through several steps clear it between
    // them.
    QStringList Calls;
    // What GetCommentCount reports; a test sets it directly to reach the limit for new comments.
    int32_t Comments = 0;
    // The flag prints as 1 or 0 and whole numbers print without decimals, so a mouse zoom at (30,
    // 40) by 125 reads "zoom 1 30,40 125".
    void ZoomByPercent(bool fromMouse, QPointF point, double percent) override
    {
        Calls << QStringLiteral("zoom %1 %2,%3 %4").arg(fromMouse).arg(point.x()).arg(point.y()).arg(percent);
    }
    void ResetZoom() override { Calls << "reset zoom"; }
    void RestoreCrosshair() override { Calls << "restore crosshair"; }
    void ChartMouseDown(int32_t x, int32_t y, Qt::KeyboardModifiers shift) override
    {
        // The modifiers are recorded as their integer value, so an expected text must be built
        // with the same cast.
        Calls << QStringLiteral("down %1,%2 %3").arg(x).arg(y).arg(int(shift));
    }
    void SaveChartImage(
        const QString& fileName, const QString& xText, const QString& yText, bool highRes, bool toClipboard) override
    {
        // The quotes keep an empty file name visible: a clipboard image in high resolution reads
        // "image '' x y 1 1".
        Calls << QStringLiteral("image '%1' %2 %3 %4 %5").arg(fileName, xText, yText).arg(highRes).arg(toClipboard);
    }
    int32_t GetCommentCount() const override { return Comments; }
};

// ---- shared chart controls

TEST(ChartPageControls, AxisGroupShowsInTheModernStyleOnChartPagesOnly)
{
    // The expected value is a range test on the enum, so the order of TPageIndex matters: a page
    // inserted between Signal and Enzyme would be expected to show the axis group too.
    for (int index = 0; index < PageCount; ++index) {
        const TPageIndex page = TPageIndex(index);
        EXPECT_FALSE(AxisRibbonVisible(false, page)) << index;
        EXPECT_EQ(AxisRibbonVisible(true, page), page >= TPageIndex::Signal && page <= TPageIndex::Enzyme) << index;
    }
    // A fixed logarithmic axis from 1 to 50. Log and Lin must come out as opposites, the Min and
    // Max edits are open because Auto Scale is off, and Start with 0 is blocked.
    TAxisScaleState state;
    state.AutoScale = false;
    state.Log = true;
    state.Min = 1;
    state.Max = 50;
    const TAxisRibbonControls controls = AxisRibbonControlsFor(state);
    EXPECT_TRUE(controls.Log && !controls.Lin && !controls.AutoScale);
    EXPECT_FALSE(controls.StartZeroEnabled);
    EXPECT_TRUE(controls.MinMaxEnabled);
    EXPECT_FALSE(controls.Min.isEmpty());
    EXPECT_EQ(XAxisRibbonCaption("Time in s"), "X Axis (Time in s)");
}

TEST(ChartPageControls, ApplyingTheAxisControls)
{
    // Holds the requests that got as far as CheckScaling; an input rejected earlier leaves its
    // size unchanged.
    std::vector<TAxisScalingRequest> requests;
    QStringList messages;
    int applied = 0;
    bool refuseLog = false;
    TAxisRibbonTarget target;
    // Stands in for the axis. It returns false both when it accepts and when it refuses, so the
    // different results below must come from the message and the changed log flag, not from the
    // return value.
    target.CheckScaling = [&](const TAxisScalingRequest& request, bool& log, QString& message) {
        requests.push_back(request);
        if (refuseLog && log) {
            // log is passed by reference: setting it back is how the refusal reaches the caller,
            // which then has to correct the pressed buttons.
            log = false;
            message = "Logarithmic scaling is not possible because of axis minimum value < 0!\r";
        }
        return false;
    };
    // Counts how often settings really took effect, which tells a refused change from an applied
    // one.
    target.ApplySettings = [&] { ++applied; };
    target.ShowMessage = [&](const QString& text, const QString& caption) { messages << caption + ": " + text; };

    // Releasing Auto Scale releases Start with 0.
    TAxisRibbonControls shown;
    // shown is the state on display, to which a rejected edit falls back; controls is the edited
    // copy, which the call corrects in place.
    shown.Min = "0";
    shown.Max = "100";
    TAxisRibbonControls controls = shown;
    controls.AutoScale = false;
    EXPECT_EQ(
        ApplyAxisRibbonControls(TAxisRibbonSender::AutoScale, controls, shown, target), TAxisRibbonResult::Applied);
    EXPECT_FALSE(controls.StartZero);
    // One request went out, with the edit texts "0" and "100" turned into numbers and both
    // automatic options off.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].AutoScale || requests[0].StartZero);
    EXPECT_DOUBLE_EQ(requests[0].Minimum, 0);
    EXPECT_DOUBLE_EQ(requests[0].Maximum, 100);

    // A minimum that is no number: the edit goes back and the axis stays.
    controls.Min = "abc";
    EXPECT_EQ(ApplyAxisRibbonControls(TAxisRibbonSender::Min, controls, shown, target), TAxisRibbonResult::EditReset);
    // The text comes back from shown, and the request count stays at 1 because the check of the
    // edit comes before CheckScaling.
    EXPECT_EQ(controls.Min, "0");
    EXPECT_EQ(requests.size(), 1u);

    // Log refused: the text under "Apply axis settings!", Lin pressed again, nothing applied.
    refuseLog = true;
    // Starting again from shown drops what the earlier steps left in controls, such as the
    // released Auto Scale.
    controls = shown;
    // Log and Lin are two buttons for one setting, so the test sets both, as a press on Log would
    // leave them.
    controls.Log = true;
    controls.Lin = false;
    EXPECT_EQ(ApplyAxisRibbonControls(TAxisRibbonSender::Log, controls, shown, target), TAxisRibbonResult::Message);
    EXPECT_TRUE(controls.Lin && !controls.Log);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Apply axis settings!: Logarithmic"));
    // Still the one application from the Auto Scale step: neither the bad minimum nor the refused
    // log scale added another.
    EXPECT_EQ(applied, 1);

    // Lin as sender: the wanted log state is the opposite of Lin's.
    refuseLog = false;
    controls = shown;
    controls.Lin = false;
    ApplyAxisRibbonControls(TAxisRibbonSender::Lin, controls, shown, target);
    EXPECT_TRUE(requests.back().Log);

    // The classic style has no target: nothing happens.
    EXPECT_EQ(ApplyAxisRibbonControls(TAxisRibbonSender::Log, controls, shown, TAxisRibbonTarget {}),
        TAxisRibbonResult::Ignored);
}

TEST(ChartPageControls, ZoomMouseCommentsAndTreeModes)
{
    PlotChartRecorder chart;
    // With a point the zoom is sent as a mouse zoom of 125 %; without one the flag is 0, the point
    // 0,0 and the step 80 %. Since 1.25 times 0.8 is 1, the two steps cancel each other.
    ZoomChart(&chart, true, QPointF(30, 40));
    ZoomChart(&chart, false, std::nullopt);
    // The callback has to run between the reset and the crosshair: the crosshair is restored last,
    // once the zoom is gone.
    ResetChartZoom(&chart, [&] { chart.Calls << "undo zoom event"; });
    EXPECT_EQ(chart.Calls,
        QStringList({"zoom 1 30,40 125", "zoom 0 0,0 80", "reset zoom", "undo zoom event", "restore crosshair"}));

    chart.Calls.clear();
    // The middle button is sent on as Shift, even though Ctrl is held here. The left button keeps
    // its own modifiers, and the right button is not routed, so it returns false and leaves no
    // entry.
    EXPECT_TRUE(RouteChartMouseDown(&chart, 1, 2, Qt::MiddleButton, Qt::ControlModifier));
    EXPECT_TRUE(RouteChartMouseDown(&chart, 3, 4, Qt::LeftButton, Qt::ControlModifier));
    EXPECT_FALSE(RouteChartMouseDown(&chart, 5, 6, Qt::RightButton, Qt::NoModifier));
    EXPECT_EQ(chart.Calls,
        QStringList({QStringLiteral("down 1,2 %1").arg(int(Qt::ShiftModifier)),
            QStringLiteral("down 3,4 %1").arg(int(Qt::ControlModifier))}));

    // The limit is five comments: with 4 another may be inserted, with 5 the command is off.
    // Without a chart it is off as well.
    chart.Comments = 4;
    EXPECT_TRUE(InsertCommentEnabled(&chart));
    chart.Comments = 5;
    EXPECT_FALSE(InsertCommentEnabled(&chart));
    EXPECT_FALSE(InsertCommentEnabled(nullptr));

    // Signal has mode 0, so a page without a tree mode must return an empty optional; a plain 0
    // would be taken for the signal tree.
    EXPECT_EQ(TreeModeOfPage(TPageIndex::Signal), 0);
    EXPECT_EQ(TreeModeOfPage(TPageIndex::Spectrum), 3);
    EXPECT_EQ(TreeModeOfPage(TPageIndex::Standards), 1);
    EXPECT_EQ(TreeModeOfPage(TPageIndex::Enzyme), 4);
    EXPECT_FALSE(TreeModeOfPage(TPageIndex::Table).has_value());

    TChartPageControllers controllers;
    // Only the Signal getter is filled. The empty Enzyme getter must give a null controller,
    // because calling an empty std::function would throw.
    controllers.Signal = [&]() -> ICurvePlotController* { return &chart; };
    EXPECT_EQ(GetPageChartController(controllers, TPageIndex::Signal), &chart);
    EXPECT_EQ(GetPageChartController(controllers, TPageIndex::Enzyme), nullptr);
    EXPECT_EQ(GetPageChartController(controllers, TPageIndex::Plate), nullptr);
}

TEST(ChartPageControls, CrosshairGroupIsLaidOutFromTheRight)
{
    // Pairs of left edge and width. YValue's left edge of 500 is the anchor; the zeros are
    // placeholders that the layout overwrites from right to left.
    TCrosshairLayout layout;
    layout.YValue = {500, 60};
    layout.YCaption = {0, 50};
    layout.XUnit = {0, 10};
    layout.XValue = {0, 60};
    layout.XCaption = {0, 30};
    layout.LockCurve = {0, 80};
    layout.LockData = {0, 80};
    LayOutCrosshairGroup(layout, true);
    // Each left edge is the neighbour's left edge minus the own width and a gap: 500 - 50 - 3 =
    // 447, then 447 - 10 - 4 = 433, 433 - 60 - 1 = 372, 372 - 30 - 2 = 340, 340 - 80 - 5 = 255 and
    // 255 - 80 - 2 = 173.
    EXPECT_EQ(layout.YCaption.Left, 447);
    EXPECT_EQ(layout.XUnit.Left, 433);
    EXPECT_EQ(layout.XValue.Left, 372);
    EXPECT_EQ(layout.XCaption.Left, 340);
    EXPECT_EQ(layout.LockCurve.Left, 255);
    EXPECT_EQ(layout.LockData.Left, 173);
    // The same structure can be laid out again because positions derive from YValue and the
    // widths. Without the flag the first gap shrinks from 3 to 1, which gives 500 - 50 - 1 = 449.
    LayOutCrosshairGroup(layout, false);
    EXPECT_EQ(layout.YCaption.Left, 449);
    // A crosshair value that is not a number shows as an empty text, not as "nan".
    EXPECT_TRUE(CrosshairText(kNaN, TNumberFormatRec()).isEmpty());
}

// ---- chart support

TEST(ChartSupport, BitmapDestinations)
{
    PlotChartRecorder chart;
    // The chart is handed over as a function, so a test can also supply a source that has no
    // controller.
    const auto page = [&] { return TBitmapSource {&chart, "x", "y", false}; };
    {
        // Every block has its own scripted dialogs, so queued answers and recorded requests do not
        // carry over into the next case.
        ScopedScriptedMessageBoxes boxes;
        ScopedScriptedFileDialogs files;
        boxes.EnqueueButton(2); // Clipboard
        const TBitmapOutcome outcome = CreateChartBitmap(1, page);
        EXPECT_TRUE(outcome.Created && outcome.ToClipboard && !outcome.ToFile && outcome.HighResolution);
        // The clipboard needs no name, so the file dialog must not open.
        EXPECT_TRUE(files.Requests().empty());
        EXPECT_EQ(boxes.Last().Caption, "Select Destination!");
    }
    {
        ScopedScriptedMessageBoxes boxes;
        ScopedScriptedFileDialogs files;
        boxes.EnqueueButton(3); // File and Clipboard, then the file dialog is cancelled
        // Cancelling the file dialog drops the file part only. The clipboard image is still made,
        // so Created stays true while the file name is empty.
        files.EnqueueCancel();
        const TBitmapOutcome outcome = CreateChartBitmap(0, page);
        EXPECT_TRUE(outcome.Created && outcome.ToClipboard && outcome.FileName.isEmpty());
        ASSERT_EQ(files.Requests().size(), 1u);
        EXPECT_EQ(files.Requests()[0].Title, "Save Graph Bitmap ...");
    }
    {
        ScopedScriptedMessageBoxes boxes;
        ScopedScriptedFileDialogs files;
        // Button 1 is File: the name comes from the file dialog and the clipboard flag is recorded
        // as 0.
        boxes.EnqueueButton(1);
        files.EnqueueFile("/tmp/chart.bmp");
        EXPECT_EQ(CreateChartBitmap(0, page).FileName, "/tmp/chart.bmp");
        boxes.EnqueueButton(4); // Cancel
        EXPECT_FALSE(CreateChartBitmap(0, page).Created);
        boxes.EnqueueButton(2);
        EXPECT_FALSE(CreateChartBitmap(0, [] { return TBitmapSource {}; }).Created); // no controller
    }
    // Five attempts leave three images: the cancelled one and the one without a controller do not
    // reach the chart. The first number is the high resolution flag, which is 1 for the call with
    // 1 and 0 for the calls with 0.
    EXPECT_EQ(chart.Calls, QStringList({"image '' x y 1 1", "image '' x y 0 1", "image '/tmp/chart.bmp' x y 0 0"}));
    // The EC/IC part is added only when the flag is set; otherwise its text is ignored even though
    // it is given.
    EXPECT_EQ(StandardsBitmapXText("1.5", true, "50"), "1.5 (EC/IC: 50)");
    EXPECT_EQ(StandardsBitmapXText("1.5", false, "50"), "1.5");
}

TEST(ChartSupport, FilterTreeClicks)
{
    QStringList calls;
    TContentFilterClick click;
    TFilterTreeActions actions;
    actions.ToggleCheck = [&] { calls << "toggle"; };
    actions.RefillCharts = [&] { calls << "refill"; };
    actions.SelectWellCurve
        = [&](int32_t col, int32_t row) { calls << QStringLiteral("select %1,%2").arg(col).arg(row); };
    actions.ToggleSplitter = [&] { calls << "splitter"; };
    TFilterTreeHit well;
    well.OnNode = true;
    // The node's left edge splits the hit test: x = 60 lies right of 40 on the label, x = 30 lies
    // left of it on the check box.
    well.NodeLeft = 40;
    well.HasImage = true;
    well.HasCheckBox = true;
    well.WellNode = true;
    well.WellCol = 2;
    well.WellRow = 0;
    click.Click(60, well, actions); // on the label: select without refill
    // The toggle comes before the refill, so that the charts are filled from the new check state.
    click.Click(30, well, actions); // on the check box
    TFilterTreeHit header;
    header.OnHeader = true;
    click.Click(5, header, actions);
    EXPECT_EQ(calls, QStringList({"select 2,0", "toggle", "refill", "splitter"}));

    // A click arriving while one is handled is ignored.
    calls.clear();
    // The handler clicks again while its own click is still being handled. The inner click must
    // return false and do nothing; since actions is captured by reference, it would otherwise call
    // this same handler without end.
    actions.ToggleSplitter = [&] {
        calls << "outer";
        EXPECT_FALSE(click.Click(5, header, actions));
    };
    EXPECT_TRUE(click.Click(5, header, actions));
    EXPECT_EQ(calls, QStringList({"outer"}));

    EXPECT_EQ(FilterCellStyle(0), TFilterCellStyle::None);
    EXPECT_EQ(FilterCellStyle(125), TFilterCellStyle::Content);
    EXPECT_EQ(FilterCellStyle(127), TFilterCellStyle::SelectedRow);
    // The percentage is the distance to the last argument: (110 - 50) / (110 - 10) is 60 %.
    // Measured from 10 it would be 40 %.
    EXPECT_DOUBLE_EQ(PercentBetween(50, 10, 110), 60);
}

// ---- standards page

class FitGroupsStub : public IFitGroups {
public:
    // One entry per group: the size is the group count and the value says whether the group is
    // displayed, so a test describes its groups with this list alone.
    std::vector<bool> Displayed;
    // at() throws on an index outside the list, so a caller that runs past the last group fails
    // the test instead of reading stray memory.
    bool IsGroupDisplayed(int index) const override { return Displayed.at(size_t(index)); }
    // Names run A, B, C and so on by index.
    QString GetGroupName(int index) const override { return QString(QChar('A' + index)); }
    int GetGroupCount() const override { return int(Displayed.size()); }
    int GetValidGroupCount() const override { return GetGroupCount(); }
    bool GroupHasResults(int) const override { return true; }
};

TEST(StandardCurveComposer, LayoutAndGroupSelection)
{
    // One group needs no selection bar. With two, the chart starts 50 lower and is 50 shorter, so
    // its bottom edge stays at 90 + 457 = 140 + 407 = 547.
    const TFitPageGeometry one = LayoutFitPage(1, 800, 600);
    EXPECT_FALSE(one.GroupSelection);
    EXPECT_EQ(one.ChartTop, 90);
    EXPECT_EQ(one.ChartHeight, 457);
    EXPECT_EQ(one.ButtonsTop, 60);
    const TFitPageGeometry two = LayoutFitPage(2, 800, 600);
    EXPECT_TRUE(two.GroupSelection);
    EXPECT_EQ(two.ChartTop, 140);
    EXPECT_EQ(two.ChartHeight, 407);
    EXPECT_EQ(two.ResultsLeft, 698);

    FitGroupsStub groups;
    groups.Displayed = {true, false, true};
    // Three groups get a check box each, which also brings the select buttons. A hidden group
    // keeps its box, unchecked.
    TGroupSelection boxes = BuildGroupSelection(groups, 400);
    EXPECT_FALSE(boxes.Combo);
    EXPECT_TRUE(boxes.SelectButtonsVisible());
    ASSERT_EQ(boxes.Boxes.size(), 3u);
    EXPECT_EQ(boxes.Boxes[1].Caption, "B");
    EXPECT_FALSE(boxes.Boxes[1].Checked);
    EXPECT_EQ(boxes.Boxes[2].Left, 110);
    EXPECT_EQ(boxes.Boxes[0].Top, 4);

    // Six groups at the same width of 400 change to a combo box. It has seven items because "All
    // Groups" comes first, so group i sits at item i + 1.
    groups.Displayed.assign(6, true);
    TGroupSelection combo = BuildGroupSelection(groups, 400);
    EXPECT_TRUE(combo.Combo);
    EXPECT_FALSE(combo.SelectButtonsVisible());
    EXPECT_EQ(combo.Items.size(), 7);
    EXPECT_EQ(combo.Items[0], "All Groups");
    EXPECT_EQ(combo.Items[1], "Group A");
    // When everything is displayed, only "All Groups" is checked and the single groups stay
    // unchecked.
    EXPECT_EQ(combo.Checked, std::vector<bool>({true, false, false, false, false, false, false}));
    // Hiding group D (index 3) clears item 4 and "All Groups"; the five groups still displayed are
    // now checked one by one.
    groups.Displayed[3] = false;
    combo = BuildGroupSelection(groups, 400);
    EXPECT_EQ(combo.Checked, std::vector<bool>({false, true, true, true, false, true, true}));

    std::vector<bool> checks {false, true, true};
    // The click is already in the list when the rule runs. Checking item 0 clears the others, and
    // checking another item clears item 0, so the two kinds of choice do not stand side by side.
    checks[0] = true;
    ApplyExclusiveFirstItem(checks, 0);
    EXPECT_EQ(checks, std::vector<bool>({true, false, false}));
    checks[2] = true;
    ApplyExclusiveFirstItem(checks, 2);
    EXPECT_EQ(checks, std::vector<bool>({false, false, true}));
}

TEST(StandardCurveComposer, EcIcReadOutAndEntry)
{
    // Without Top and Bottom there is nothing to measure between, so even a dose-response curve
    // offers no EC/IC. With both set, the fit type still decides: linear regression has none.
    TStdCurveData curve;
    EXPECT_FALSE(EcIcAvailable(&curve, ftDoseResp));
    curve.Top = 110;
    curve.Bottom = 10;
    EXPECT_TRUE(EcIcAvailable(&curve, ftDoseResp));
    EXPECT_FALSE(EcIcAvailable(&curve, ftLinReg));
    // Typing 50 puts the crosshair half way, as entered.
    EXPECT_DOUBLE_EQ(EcIcLevel(50, 110, 10, false), 60);
    // On a log axis, half way is taken between the logarithms: 1000 and 10 are 3 and 1, the middle
    // is 2, and 10 to the power of 2 is 100. The linear case above is 10 + 0.5 * (110 - 10) = 60.
    EXPECT_NEAR(EcIcLevel(50, 1000, 10, true), 100, 1e-9);
    // EcIcPercent is the inverse of EcIcLevel: the level 60 leads back to 50 %. Note that the
    // percentage comes first in one function, while Top and Bottom come first in the other.
    EXPECT_DOUBLE_EQ(*EcIcPercent(110, 10, 60, false), 50);
    // At Bottom the read-out is 0 %, empty only for Top = Bottom or NaN.
    EXPECT_DOUBLE_EQ(*EcIcPercent(110, 10, 10, false), 0);
    // Equal Top and Bottom would mean a division by zero, so the result is an empty optional.
    EXPECT_FALSE(EcIcPercent(10, 10, 10, false).has_value());
    EXPECT_FALSE(EcIcPercent(110, 10, kNaN, false).has_value());
    EXPECT_NEAR(*EcIcPercent(1000, 10, 100, true), 50, 1e-9);
}

TEST(StandardCurveComposer, FitRangeFitTypesAndDeselect)
{
    double minimum = 0.2;
    double maximum = 90;
    // A straight line keeps the range it is given, whatever the concentrations are.
    FitCurveRange(ftLinReg, {1, 10, 100}, minimum, maximum);
    EXPECT_DOUBLE_EQ(minimum, 0.2);
    EXPECT_DOUBLE_EQ(maximum, 90);
    for (const TFitType type : {ftDoseResp, ftPolynom2, ftPolynom3}) {
        // The other fits widen the range of the concentrations to half the smallest and one and a
        // half times the largest: 1 / 2 = 0.5 and 100 * 1.5 = 150. The second and third turn pass
        // in the widened range and get the same result, so it is not widened again.
        FitCurveRange(type, {1, 10, 100}, minimum, maximum);
        EXPECT_DOUBLE_EQ(minimum, 0.5);
        EXPECT_DOUBLE_EQ(maximum, 150);
    }
    const TFitTypesArray available {
        TFitTypeClass(ftLinReg, "Linear", "Linear regression"), TFitTypeClass(ftDoseResp, "4PL", "4 parameter")};
    // The item to check is found by the short name "4PL", while the menu shows the long text "4
    // parameter".
    const std::vector<TFitTypeItem> items = FitTypeItems(available, "4PL");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Tag, 2);
    EXPECT_FALSE(items[0].Checked);
    EXPECT_TRUE(items[1].Checked);
    EXPECT_EQ(items[1].Caption, "4 parameter");
    EXPECT_FALSE(DeselectStandardEnabled(true, true));
    EXPECT_TRUE(DeselectStandardEnabled(true, false));
}

// ---- enzyme-kinetic page

TEST(EnzymeCurveComposer, NavigationStepsBetweenThePlotsInUse)
{
    // Plots 0 and 3 are in use. Stepping skips the unused ones and wraps at both ends: forward
    // from 3 passes 4 and arrives at 0, and back from 0 passes 4 and arrives at 3.
    const std::array<bool, 5> used {true, false, false, true, false};
    EXPECT_EQ(StepEnzymePlot(0, true, used), 3);
    EXPECT_EQ(StepEnzymePlot(3, true, used), 0);
    EXPECT_EQ(StepEnzymePlot(0, false, used), 3);
    EXPECT_EQ(StepEnzymePlot(3, false, used), 0);
    // With no current plot, both directions start at the first plot in use.
    EXPECT_EQ(StepEnzymePlot(std::nullopt, true, used), 0);
    EXPECT_EQ(StepEnzymePlot(std::nullopt, false, used), 0);
    // The empty braces make an array of five false values. The search must end without a result
    // here instead of going round for ever.
    EXPECT_FALSE(StepEnzymePlot(0, true, {}).has_value());
    EXPECT_TRUE(KmVmaxEnabled(0));
    EXPECT_FALSE(KmVmaxEnabled(3));
}

TEST(EnzymeCurveComposer, KmAndVmaxLines)
{
    TKmVmax values;
    values.Km = 0.5; // below the first concentration
    values.Vmax = 8;
    values.KmUnit = "mM";
    values.VmaxUnit = "U";
    // The lines have three points each. Because Km lies below the first concentration 1, the Vmax
    // line starts at 0 and not at 1, with its middle at (0 + 9) / 2 = 4.5.
    std::vector<TEnzymeMarkerLine> lines = KmVmaxLines(values, 1, 9, -1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].Title.startsWith("Vmax (8"));
    EXPECT_TRUE(lines[0].Title.endsWith(" U)"));
    EXPECT_EQ(lines[0].X, TDArray({0, 4.5, 9}));
    EXPECT_EQ(lines[1].X, TDArray({0.5, 0.5, 0.5}));
    // The Km line is vertical: it runs from the lower end -1 up to half of Vmax, 8 / 2 = 4, where
    // it meets the end of the Vmax/2 line at x = 0.5.
    EXPECT_EQ(lines[1].Y, TDArray({-1, -1, 4}));
    EXPECT_EQ(lines[2].Title, "Vmax/2");
    EXPECT_EQ(lines[2].X, TDArray({0, 0.5, 0.5}));
    EXPECT_DOUBLE_EQ(EnzymeLinesStart(0.5, 1), 0);
    EXPECT_DOUBLE_EQ(EnzymeLinesStart(2, 1), 1);

    // Km without Vmax: its lines lie at 0.
    values.Km = 3;
    // Without Vmax its own line is dropped and two of the three remain. With neither value, as in
    // the default structure below, no line is drawn.
    values.Vmax = kNaN;
    lines = KmVmaxLines(values, 1, 9, 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Y, TDArray({0, 0, 0}));
    EXPECT_EQ(lines[1].Y, TDArray({0, 0, 0}));
    EXPECT_TRUE(KmVmaxLines(TKmVmax {}, 1, 9, 0).empty());
}

TEST(EnzymeCurveComposer, FitResultsCarryTheGroupsDilutionAndCoefficient)
{
    TEnzymKinObj settings(2);
    settings.EnzymeDilutions = {2, 4};
    settings.SetCoeffEntered(true);
    // Only group 1 gets a factor, so group 0 shows what an unset factor gives although
    // coefficients are switched on.
    settings.SetCoeffFactor(1, 0.25);
    struct Case {
        int Group;
        double Dilution;
        double Coefficient;
    };
    // A group beyond the stored dilutions takes the first; an unset coefficient is 1.
    for (const Case& c : {Case {0, 2, 1}, Case {1, 4, 0.25}, Case {2, 2, 1}}) {
        const TEnzymeGroupFactors factors = EnzymeGroupFactors(settings, c.Group);
        EXPECT_DOUBLE_EQ(factors.Dilution, c.Dilution) << c.Group;
        EXPECT_DOUBLE_EQ(factors.Coefficient, c.Coefficient) << c.Group;
    }
    // No stored dilution and no coefficient entered.
    settings.EnzymeDilutions.clear();
    settings.SetCoeffEntered(false);
    settings.ClearCoeffFactors();
    EXPECT_TRUE(std::isnan(EnzymeGroupFactors(settings, 0).Dilution));
    EXPECT_DOUBLE_EQ(EnzymeGroupFactors(settings, 0).Coefficient, 1.0);
}

// ---- spectrum page

TEST(SpectrumCurveComposer, IntervalsAndTitles)
{
    // The first check stands for all intervals and the others are shifted by one, so checks 2 and
    // 3 mean intervals 1 and 2. A hidden box gives interval 0 whatever its checks say.
    EXPECT_EQ(SpectrumIntervals(false, {false, true, true}), std::vector<int32_t>({0}));
    EXPECT_EQ(SpectrumIntervals(true, {true, false, false, false}), std::vector<int32_t>({0, 1, 2}));
    EXPECT_EQ(SpectrumIntervals(true, {false, false, true, true}), std::vector<int32_t>({1, 2}));
    EXPECT_TRUE(SpectrumIntervals(true, {false, false}).empty());
    // Intervals count from 0 and titles from 1, so interval 1 reads "Cycle 2".
    EXPECT_EQ(SpectrumCurveTitle("A01", "Cycle", 1), "A01 (Cycle 2)");
    EXPECT_TRUE(AskBeforeRemovingWavelength(1));
    EXPECT_FALSE(AskBeforeRemovingWavelength(3));
    EXPECT_EQ(ZoomSliderText(65), "65 %");
}

TEST(SpectrumCurveComposer, AddWavelengthResults)
{
    // The answers differ from function to function, so the wavelength in a result shows which one
    // was asked. The missing first minimum and the empty list of minima lead into the fallbacks.
    TWavelengthFinder finder;
    finder.FirstMinimum = [] { return kNaN; };
    finder.Extreme = [](bool minimum) { return minimum ? 300.0 : 700.0; };
    finder.FirstMaximum = [] { return 450.0; };
    finder.AllMinima = [] { return TDArray {}; };
    finder.AllMaxima = [] { return TDArray {450, 520}; };
    struct Case {
        const char* result;
        TDArray expected;
        // Tells a refused text from an empty one: both yield no wavelength.
        bool refused;
    };
    const Case cases[] = {
        {"minY", {300}, false}, // no local minimum: the smallest value
        {"maxY", {450}, false},
        {"allMaxIdx", {450, 520}, false},
        {"allMinIdx", {450}, false}, // none found: the middle, 400 + round(101 / 2) to even
        {"612", {612}, false},
        {"abc", {}, true}, // no number: refused, never the middle
        {"", {}, false},
    };
    for (const Case& c : cases) {
        // The middle of 400 and 501 is 450 because 101 / 2 = 50.5 goes to the even 50; rounding
        // halves up would give 451.
        const TWavelengthChoice choice = ResolveWavelengths(c.result, finder, 400, 501);
        EXPECT_EQ(choice.Wavelengths, c.expected) << c.result;
        EXPECT_EQ(choice.Refused, c.refused) << c.result;
    }
}

TEST(SpectrumCurveComposer, FillDrawsTheChosenIntervalsAndSurfaces)
{
    SpectrumChartRecorder chart;
    ScriptedSpectrumSource source;
    source.Chart = &chart;
    // One scripted source fills both source roles of the composer, so its request list sees
    // whatever is asked for in either role.
    TSpectrumCurveComposer composer(source, source, [&] { return &chart; });
    composer.PageActive = [] { return true; };
    source.Lines = {SpectrumRows(3)};
    // Hidden interval box: interval 0.
    TSpectrumFillResult result = composer.ShowSpectrumCurves(0, false);
    ASSERT_EQ(source.Requests.size(), 1u);
    EXPECT_EQ(source.Requests[0].Interval, 0);
    EXPECT_EQ(source.Requests[0].Title, "A01 (Cycle 1)");

    // The source keeps adding to its requests, so they are cleared before each fill that is
    // counted.
    source.Requests.clear();
    composer.IntervalBoxVisible = [] { return true; };
    // The first check is off and the last two are on, which chooses intervals 1 and 2 and hence
    // cycles 2 and 3.
    composer.IntervalChecks = [] { return std::vector<bool> {false, false, true, true}; };
    composer.ShowSpectrumCurves(0, false);
    ASSERT_EQ(source.Requests.size(), 2u);
    EXPECT_EQ(source.Requests[1].Title, "A01 (Cycle 3)");

    // 3-D: one surface of all rows; a single interval gives none.
    source.Requests.clear();
    composer.ThreeD = true;
    composer.ShowSpectrumCurves(0, false);
    ASSERT_EQ(source.Requests.size(), 1u);
    EXPECT_TRUE(source.Requests[0].Surface);
    // The checks still choose two intervals, yet the surface takes all three rows: in 3-D the
    // checks do not thin it out.
    EXPECT_EQ(source.Requests[0].Rows.size(), 3u);
    source.Requests.clear();
    source.Lines = {SpectrumRows(1)};
    result = composer.ShowSpectrumCurves(0, false);
    EXPECT_TRUE(source.Requests.empty());
    EXPECT_FALSE(result.HasSeries);
    // The wells were chosen: the text says why there is no surface.
    EXPECT_EQ(result.EmptyText, SpectrumPageText::NoSurface);
    composer.ThreeD = false;
    // No lines at all is a different case from too few rows, and it must get a different text.
    source.Lines.clear();
    result = composer.ShowSpectrumCurves(0, false);
    EXPECT_FALSE(result.HasSeries);
    EXPECT_EQ(result.EmptyText, SpectrumPageText::NoWell) << "nothing to draw at all";
}

TEST(SpectrumCurveComposer, AddingAWavelengthThatExistsChangesNothingAndRefillsGoOn)
{
    SpectrumChartRecorder chart;
    ScriptedSpectrumSource source;
    source.Chart = &chart;
    source.Lines = {SpectrumRows(1)};
    TSpectrumCurveComposer composer(source, source, [&] { return &chart; });
    composer.PageActive = [] { return true; };
    ScopedScriptedMessageBoxes boxes;
    int rebuilds = 0;
    // The number returned for a wavelength decides what happens: -2 means that it exists already,
    // which gives a hint; -1 is a failure, which gives an error; 4 below stands for one that was
    // added.
    EXPECT_FALSE(composer.AddChromatics(
        {{450}, false}, [](double) { return -2; }, [&] { ++rebuilds; }));
    EXPECT_EQ(boxes.Last().Caption, "User hint");
    EXPECT_EQ(rebuilds, 0);
    // A refused choice carries no wavelength, so the message comes from the refused flag alone.
    EXPECT_FALSE(composer.AddChromatics({{}, true}, [](double) { return 0; }, {}));
    EXPECT_EQ(boxes.Last().Text, "Adding wavelength failed! Spectrum not available!");
    EXPECT_FALSE(composer.AddChromatics({{450}, false}, [](double) { return -1; }, {}));
    EXPECT_EQ(boxes.Last().Caption, "Error");
    // After the failures the page still refills.
    EXPECT_TRUE(composer.SpectrumEnabled);
    EXPECT_TRUE(composer.ShowSpectrumCurves(0, false).HasSeries);

    bool changingSeen = false;
    // One new wavelength among existing ones is enough for success: 520 is added and 450 is passed
    // over. The flags are sampled inside the callback because they are set back before the call
    // returns.
    EXPECT_TRUE(composer.AddChromatics(
        {{450, 520}, false}, [](double w) { return w > 500 ? 4 : -2; },
        [&] { changingSeen = composer.ChromaticChanging && !composer.SpectrumEnabled; }));
    EXPECT_TRUE(changingSeen);
    EXPECT_FALSE(composer.ChromaticChanging);
    // Three boxes for the three failed calls: the existing 450 in the mixed call raises no hint.
    EXPECT_EQ(boxes.Count(), 3);
}

TEST(SpectrumCurveComposer, ACurveChosenInTheChartReachesTheTreesButARefillsOwnChoiceDoesNot)
{
    SpectrumChartRecorder chart;
    ScriptedSpectrumSource source;
    source.Chart = &chart;
    source.Lines = {SpectrumRows(1)};
    TSpectrumCurveComposer composer(source, source, [&] { return &chart; });
    composer.PageActive = [] { return true; };
    // Connects the chart back to the composer, so a selection made by the refill comes in the same
    // way as one made by the user; the composer has to tell them apart.
    chart.Selected = [&](int32_t index) {
        composer.SpectrumCurveSelected(index);
        composer.SpectrumActiveCurveChanged(index);
    };
    std::vector<TCellArray> chosen;
    composer.CurveSelected = [&](const TSpectraDataGroup* spectra, const TCellArray& wells) {
        EXPECT_NE(spectra, nullptr);
        chosen.push_back(wells);
    };
    QStringList titles;
    composer.ActiveCurveChanged = [&](const QString& title) { titles << title; };

    // The refill selects its first curve by itself: the trees keep their selection; the crosshair group names
    // the curve once the refill is done.
    ASSERT_TRUE(composer.ShowSpectrumCurves(0, false).HasSeries);
    EXPECT_TRUE(chosen.empty());
    // One title although the selection happened in the middle of the refill: the name is reported
    // a single time.
    EXPECT_EQ(titles, QStringList {"A01 (Cycle 1)"});

    // The chart now has two curves, so index 1 is a valid choice made outside a refill, and it
    // must be passed on with the wells of its curve.
    chart.Series = 2;
    chart.SelectCurve(1);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], (TCellArray {{1, 2}}));
    chart.SelectCurve(5); // no such curve: no source, nothing selected
    EXPECT_EQ(chosen.size(), 1u);

    // An empty chart names no curve.
    source.Lines.clear();
    chart.Series = 0;
    titles.clear();
    composer.ShowSpectrumCurves(0, false);
    // The empty title is reported too, not left out; otherwise the crosshair group would keep the
    // name of the last curve.
    EXPECT_EQ(titles, QStringList {QString()});
    // The brackets appear only with a title. The blanks at both ends belong to the caption and are
    // compared with it.
    const struct {
        const char* title;
        const char* caption;
    } captions[] = {{"", "      Show crosshair for active curve "},
        {"A01 (Cycle 1)", "      Show crosshair for active curve (A01 (Cycle 1)) "}};
    for (const auto& c : captions)
        EXPECT_EQ(SpectrumCrosshairCaption(c.title), c.caption) << c.title;
}

} // namespace
} // namespace kivo::test
