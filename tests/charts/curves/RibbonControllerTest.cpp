// Range ribbons driven through a chart without widgets: selecting by clicks, dragging edges and moving, the cursor
// over a ribbon, zooming to a ribbon and the zoom mode, and a chart that goes first. The fake's pixels are its
// values, so a ribbon of 20 .. 50 s spans pixels 20 .. 50.
#include "charts/curves/RangedCurveController.h"
#include "core/ProgramState.h"
#include "core/formats/NumberFormats.h"
#include "data/testruns/TestRun.h"
#include "tests/charts/FakeChartPort.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace kivo;
using kivo::test::TFakeChartPort;
using kivo::test::TFakeChartState;
using kivo::test::TFakeSeries;

namespace {

// The ribbon controller with the operations of the curve charts above it left empty.
class TRibbonsUnderTest final : public TRangedCurveController {
public:
    using TRangedCurveController::TRangedCurveController;

    TAxisReference* FindAxisByID(int32_t) override { return nullptr; }
    TAxisReference* GetXAxisReference() override { return nullptr; }
    TAxisReference* GetDepthAxisReference() override { return nullptr; }
    bool IsPointActive(const TCurveRecord&, int32_t) override { return true; }
    void ScrollX(int32_t) override { }
    void ScrollY(int32_t) override { }
    void PutCrosshairOnCurve(int32_t) override { }
    void MoveCrosshairToX(double) override { }
    void MoveCrosshairToY(double) override { }
    void SetCrosshairActive(bool) override { }
    void SetCrosshairLockToData(bool) override { }
    void SetCrosshairPosition(double, double) override { }
    void ResetCrosshair() override { }
    void RestoreCrosshair() override { }
    double GetCrosshairX() const override { return 0; }
    void ShowChart(bool) override { }
    void Rescale() override { }
    void ResetAxes() override { }
    void ZoomByPercent(bool, QPointF, double) override { }
    void SetErrorBarsVisible(bool) override { }
    void HandleSeriesClick(TChartSeries*, double, double) override { }
    TChartSeries* GetSelectedLineSeries() const override { return nullptr; }
    TSelectedCurveData GetSelectedEvaluationData() const override { return {}; }
    QString GetSelectedTitle() const override { return {}; }
    void InsertCommentAtMouse(QPoint) override { }
    void AddComment(const QString&, double, double) override { }
    void ClearComments() override { }
    int32_t GetCommentCount() const override { return 0; }
    int32_t GetAxisCount() const override { return 0; }
    TAxisReference* GetAxis(int32_t) const override { return nullptr; }
    QStringList GetAxisList(int32_t&, TAxisScaleState&) const override { return {}; }
    TAxisScaleState GetXAxisInfo() const override { return {}; }
    void ApplyAxisPointStyles(bool) override { }
    void ShowAxisSettingsDialog(TAxisReference*) override { }
    void ShowCurvesSettingsDialog(bool) override { }
};

// A run of eleven cycles 10 s apart with "Range 1" over cycles 2 .. 5 (20 .. 50 s) and "Range 2" over 4 .. 7
// (40 .. 70 s), shown as ribbons of the current chain.
class HeadlessRibbons : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNumberFormats();
        ResetProgramState();
        TestRunSigned = false;
        chain = &manager.OpenRun(TestRunBuilder(96).Cycles(11).Build(), 7);
        chain->AddRange(2, 5);
        chain->AddRange(4, 7);
        auto port = std::make_unique<TFakeChartPort>(state);
        fake = port.get();
        ribbons = std::make_unique<TRibbonsUnderTest>(std::move(port));
        ribbons->ShowRanges(&chain->Ranges());
    }
    void TearDown() override
    {
        ribbons.reset();
        TestRunSigned = false;
        ResetProgramState();
    }

    TFakeSeries& shape(int index) const { return TFakeChartPort::Of(ribbons->Ribbons.GetRibbon(index)->Shape); }
    TRange* range(int32_t id) const { return chain->Ranges().FindByID(id); }
    void click(int x)
    {
        ribbons->ChartMouseDown(x, 100, Qt::NoModifier);
        ribbons->ChartMouseUp();
    }
    void drag(const std::vector<int>& xs)
    {
        ribbons->ChartMouseDown(xs.front(), 100, Qt::NoModifier);
        for (size_t i = 1; i < xs.size(); ++i)
            ribbons->ChartMouseMove(xs[i], 100);
        ribbons->ChartMouseUp();
    }

    ScopedProcessManager manager;
    TProcessChain* chain = nullptr;
    TFakeChartState state;
    TFakeChartPort* fake = nullptr;
    std::unique_ptr<TRibbonsUnderTest> ribbons;
};

} // namespace

TEST_F(HeadlessRibbons, ShownRangesBecomeShapesOnTheHiddenRibbonAxis)
{
    ASSERT_EQ(ribbons->Ribbons.Count(), 2);
    EXPECT_EQ(state.HelperAxes, 1);
    EXPECT_FALSE(state.AllowZoom) << "range mode: no zoom by mouse";
    const TFakeSeries& first = shape(0);
    EXPECT_DOUBLE_EQ(first.X0, 20);
    EXPECT_DOUBLE_EQ(first.X1, 50);
    // Over the helper axis' 0 .. 200 less a pixel each side.
    EXPECT_DOUBLE_EQ(first.Y0, 1);
    EXPECT_DOUBLE_EQ(first.Y1, 199);
    EXPECT_EQ(first.Axis, ribbons->RibbonAxis);
    EXPECT_TRUE(first.Text.startsWith(QStringLiteral("Range 1 3 (")));
    EXPECT_EQ(first.Title, first.Text);
    EXPECT_EQ(first.TextAlignment, Qt::AlignTop);
    EXPECT_EQ(shape(1).TextAlignment, Qt::AlignVCenter);
    EXPECT_FALSE(first.Selected);

    // A rebuild keeps the selection and makes no second shape for a range.
    click(25);
    ribbons->ShowRanges(&chain->Ranges());
    EXPECT_EQ(ribbons->SelectedRibbon, 0);
    EXPECT_TRUE(shape(0).Selected);
    EXPECT_EQ(std::count_if(fake->All.begin(), fake->All.end(), [](const auto& s) { return !s->Removed; }), 2);
}

TEST_F(HeadlessRibbons, ClicksSelectCycleThroughOverlapsAndClear)
{
    click(25);
    EXPECT_EQ(ribbons->SelectedRibbon, 0);
    EXPECT_TRUE(shape(0).Selected);
    click(65);
    EXPECT_EQ(ribbons->SelectedRibbon, 1);
    EXPECT_FALSE(shape(0).Selected) << "one ribbon drawn selected at a time";
    EXPECT_TRUE(shape(1).Selected);

    // Where both lie, each click takes the other one.
    click(45);
    const int first = ribbons->SelectedRibbon;
    click(45);
    const int second = ribbons->SelectedRibbon;
    click(45);
    EXPECT_NE(first, second);
    EXPECT_EQ(ribbons->SelectedRibbon, first);
    EXPECT_EQ(ribbons->GetSelectedRangeID(), ribbons->Ribbons.GetRibbon(first)->Range->GetID());

    // No ribbon there: none selected.
    click(95);
    EXPECT_EQ(ribbons->SelectedRibbon, -1);
    EXPECT_FALSE(ribbons->HasActiveRibbon());
    EXPECT_EQ(ribbons->GetSelectedRangeID(), -1);

    // A shifted press pans and selects nothing.
    ribbons->ChartMouseDown(25, 100, Qt::ShiftModifier);
    ribbons->ChartMouseUp();
    EXPECT_EQ(ribbons->SelectedRibbon, -1);
}

TEST_F(HeadlessRibbons, DraggingWritesTheRangeOnReleaseOnly)
{
    struct TCase {
        const char* Name;
        std::vector<int> Path; // press, moves, release where the last move was
        int32_t Start, Stop; // the range's cycles afterwards
        double X0, X1; // the ribbon afterwards
    };
    const TCase cases[] = {
        {"left edge past the right", {21, 40, 70, 81}, 5, 8, 50, 80},
        {"right edge outwards", {49, 60, 71}, 2, 7, 20, 70},
        {"the middle: moved, its cycle count kept", {35, 50, 65}, 5, 8, 50, 80},
        {"moved past the run's end: stops at the last cycle", {35, 120, 240}, 8, 10, 80, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        range(0)->SetBounds(2, 5);
        ribbons->SelectRibbon(0);
        ribbons->ChartMouseDown(c.Path.front(), 100, Qt::NoModifier);
        for (size_t i = 1; i < c.Path.size(); ++i)
            ribbons->ChartMouseMove(c.Path[i], 100);
        // Nothing is written while the mouse moves.
        EXPECT_EQ(range(0)->GetStartIndex(), 2);
        EXPECT_EQ(range(0)->GetStopIndex(), 5);
        ribbons->ChartMouseUp();
        EXPECT_EQ(range(0)->GetStartIndex(), c.Start);
        EXPECT_EQ(range(0)->GetStopIndex(), c.Stop);
        // The ribbon shows what the range holds, on the cycle grid.
        EXPECT_DOUBLE_EQ(shape(0).X0, c.X0);
        EXPECT_DOUBLE_EQ(shape(0).X1, c.X1);
        EXPECT_EQ(ribbons->SelectedRibbon, 0);
    }

    // A signed run's ranges stay: a drag only selects.
    range(0)->SetBounds(2, 5);
    TestRunSigned = true;
    drag({35, 50, 65});
    EXPECT_EQ(range(0)->GetStartIndex(), 2);
    EXPECT_DOUBLE_EQ(shape(0).X0, 20);
}

TEST_F(HeadlessRibbons, TheCursorTellsEdgeFromInside)
{
    ribbons->SelectRibbon(0);
    struct TCase {
        int X;
        bool Resize, Hand;
    };
    for (const TCase& c :
        {TCase {21, true, false}, TCase {48, true, false}, TCase {35, false, true}, TCase {90, false, false}}) {
        ribbons->ChartMouseMove(c.X, 100);
        EXPECT_EQ(state.ResizeCursor, c.Resize) << c.X;
        EXPECT_EQ(state.HandCursor, c.Hand) << c.X;
    }
    // Signed: never an edit cursor.
    TestRunSigned = true;
    ribbons->ChartMouseMove(21, 100);
    EXPECT_FALSE(state.ResizeCursor);
    EXPECT_FALSE(state.HandCursor);
}

TEST_F(HeadlessRibbons, ZoomToARibbonAndTheZoomMode)
{
    ribbons->ZoomToRibbon(-1);
    EXPECT_TRUE(state.ZoomRects.empty()) << "no ribbon selected";
    ribbons->SelectRibbon(1);
    ribbons->ZoomToRibbon(-1);
    ribbons->ZoomToRibbon(0);
    ASSERT_EQ(state.ZoomRects.size(), 2u);
    EXPECT_EQ(state.ZoomRects[0].left(), 40);
    EXPECT_EQ(state.ZoomRects[0].right() + 1, 70);
    EXPECT_EQ(state.ZoomRects[1].left(), 20);
    EXPECT_EQ(state.ZoomRects[0].top(), state.Margins.top());

    // Zoom mode: ribbons hidden, the selection gone, zoom by mouse allowed, clicks select nothing.
    ribbons->SetRangeMode(false);
    EXPECT_FALSE(ribbons->RangesShown());
    EXPECT_TRUE(state.AllowZoom);
    EXPECT_EQ(ribbons->SelectedRibbon, -1);
    EXPECT_FALSE(shape(0).Active);
    EXPECT_FALSE(shape(1).Active);
    click(25);
    EXPECT_EQ(ribbons->SelectedRibbon, -1);
    ribbons->SetRangeMode(true);
    EXPECT_TRUE(shape(0).Active);
    click(25);
    EXPECT_EQ(ribbons->SelectedRibbon, 0);

    // A 3-D chart takes no ribbon clicks.
    ribbons->SelectRibbon(-1);
    state.View3D = true;
    click(25);
    EXPECT_EQ(ribbons->SelectedRibbon, -1);
}

TEST_F(HeadlessRibbons, FollowsTheChainAndLetsAGoneChartBe)
{
    // Created, deleted elsewhere: ribbons come and go; the shape of a deleted range leaves the chart.
    const int32_t third = chain->AddRange(8, 9);
    ASSERT_EQ(ribbons->Ribbons.Count(), 3);
    EXPECT_EQ(ribbons->GetSelectedRangeID(), third);
    TFakeSeries& removed = shape(0);
    chain->Ranges().DeleteRange(range(0));
    EXPECT_TRUE(removed.Removed);
    EXPECT_EQ(ribbons->Ribbons.Count(), 2);

    // The chart goes first: nothing more reaches it, and the controller still goes quietly.
    const size_t shapes = fake->All.size();
    fake->Go();
    EXPECT_EQ(ribbons->AddRangeRibbon(range(1)), -1);
    ribbons->ShowRanges(&chain->Ranges());
    click(45);
    ribbons->ZoomToRibbon(0);
    chain->AddRange(1, 2);
    EXPECT_TRUE(state.ZoomRects.empty());
    EXPECT_EQ(fake->All.size(), shapes);
    const int helperAxes = state.HelperAxes;
    ribbons.reset();
    EXPECT_EQ(state.HelperAxes, helperAxes);
}
