// The axes of a curve chart driven through a chart without widgets: zooming by percent around a point and by a
// dragged rectangle, panning, resetting, the axis list and the left margin the labels need. The fake's pixels are
// its values, so the band of a vertical axis is the pixel span of its range: "Upper" shows 0 .. 100, "Lower"
// 200 .. 300, the x axis 0 .. 100.
#include "charts/curves/AxesCurveController.h"
#include "tests/charts/FakeChartPort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace kivo;
using kivo::test::TFakeChartPort;
using kivo::test::TFakeChartState;

namespace {

// The axes controller with the operations of the curve charts above it left empty; it counts comment placings.
class TAxesUnderTest final : public TAxesCurveController {
public:
    using TAxesCurveController::TAxesCurveController;

    void PlaceComments() override { ++Placings; }
    // No point is switched off in these tests.
    bool IsPointActive(const TCurveRecord&, int32_t) override { return true; }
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
    void SetErrorBarsVisible(bool) override { }
    void HandleSeriesClick(TChartSeries*, double, double) override { }
    TChartSeries* GetSelectedLineSeries() const override { return nullptr; }
    TSelectedCurveData GetSelectedEvaluationData() const override { return {}; }
    QString GetSelectedTitle() const override { return {}; }
    void InsertCommentAtMouse(QPoint) override { }
    void AddComment(const QString&, double, double) override { }
    void ClearComments() override { }
    int32_t GetCommentCount() const override { return 0; }
    void ApplyAxisPointStyles(bool) override { }
    void ShowAxisSettingsDialog(TAxisReference*) override { }
    void ShowCurvesSettingsDialog(bool) override { }

    // Raised by PlaceComments; tests use it to check that one user action places the comments
    // once, and a refused one not at all.
    int Placings = 0;
};

struct TAxisRange {
    double Minimum;
    double Maximum;
};

// Builds a controller with an x axis and two value axes on a fake chart. The test reads and
// changes the chart through the state and the fake, and the controller through its public members.
class HeadlessAxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Screen points are relative to this origin: the screen point (120, 300) is the chart
        // pixel (20, 250).
        state.Origin = QPoint(100, 50);
        auto port = std::make_unique<TFakeChartPort>(state);
        // The plain pointer is taken before the port moves into the controller, which owns it from
        // then on; it is valid only as long as that controller lives.
        fake = port.get();
        axes = std::make_unique<TAxesUnderTest>(std::move(port));
        axes->XAxis = std::make_unique<TAxisReference>(axes.get());
        axes->XAxis->ID = 0;
        axes->XAxis->Position = 3;
        axes->XAxis->Axis = fake->BottomAxis();
        scaleTo(*axes->XAxis, 0, 100);
        addValueAxis(1, QStringLiteral("Upper"), 0, 100);
        addValueAxis(2, QStringLiteral("Lower"), 200, 300);
    }

    // A controller on a new chart, for the next case of a table.
    void fresh()
    {
        // The controller goes first, because its port works on the state that is replaced in the
        // next step. SetUp then renews the fake pointer as well.
        axes.reset();
        state = TFakeChartState();
        SetUp();
    }
    void addValueAxis(int32_t id, const QString& title, double minimum, double maximum)
    {
        auto* axisRef = new TAxisReference(axes.get());
        axisRef->ID = id;
        axisRef->Title = title;
        axisRef->Axis = fake->AddHelperAxis(false);
        scaleTo(*axisRef, minimum, maximum);
        axes->Axes.push_back(axisRef);
        // One factor per value axis, at the same index as in Axes; 1 means not zoomed.
        axes->AxisZoomFactors.push_back(1.0);
    }
    // The axis shows the range, which is also its saved scaling.
    static void scaleTo(TAxisReference& axisRef, double minimum, double maximum)
    {
        // The range has to be set before it is stored, or the saved scaling that ResetAxes returns
        // to would be the previous range.
        TFakeChartPort::Of(axisRef.Axis).SetMinMax(minimum, maximum);
        axisRef.StoreScaling();
    }
    static TAxisRange rangeOf(const TAxisReference& axisRef)
    {
        // Read back from the chart's axis rather than from the controller, so the checks see what
        // is really shown.
        TAxisRange range {};
        axisRef.Port()->GetRange(range.Minimum, range.Maximum);
        return range;
    }
    TAxisRange x() const { return rangeOf(*axes->XAxis); }
    TAxisRange upper() const { return rangeOf(*axes->Axes[0]); }
    TAxisRange lower() const { return rangeOf(*axes->Axes[1]); }

    // Declared before the controller and therefore destroyed after it, since the port inside the
    // controller refers to this state.
    TFakeChartState state;
    TFakeChartPort* fake = nullptr;
    std::unique_ptr<TAxesUnderTest> axes;
};

void expectRange(const TAxisRange& actual, double minimum, double maximum, const char* axis)
{
    // Zooming divides and multiplies doubles, so the ends are compared with a small tolerance.
    EXPECT_NEAR(actual.Minimum, minimum, 1e-9) << axis;
    EXPECT_NEAR(actual.Maximum, maximum, 1e-9) << axis;
}

} // namespace

TEST_F(HeadlessAxes, ZoomByPercentKeepsThePointUnderTheMouseInEachBand)
{
    struct Case {
        const char* Name;
        bool FromMouse;
        QPointF Screen; // the chart stands at (100, 50)
        double Percent;
        TAxisRange X, Upper, Lower;
        double Factor;
    };
    // At 200 % a span of 100 shrinks to 50. Around the middle that gives 25 to 75. Around x = 20
    // the point keeps its place at one fifth of the axis: 20 - 0.2 * 50 = 10, up to 60. At 400 %
    // the span is 25, so 37.5 to 62.5.
    const Case cases[] = {
        // Without the mouse every axis zooms around its middle.
        {"middle", false, {}, 200, {25, 75}, {25, 75}, {225, 275}, 2},
        // Chart pixel (20, 250): x around 20; only the lower band holds 250, the upper one zooms around its middle.
        {"mouse", true, {120, 300}, 200, {10, 60}, {25, 75}, {225, 275}, 2},
        {"zoom in four times", true, {150, 100}, 400, {37.5, 62.5}, {37.5, 62.5}, {237.5, 262.5}, 4},
    };
    for (const Case& c : cases) {
        // A new chart for each case, because zoom factors and placings would otherwise add up.
        fresh();
        axes->ZoomByPercent(c.FromMouse, c.Screen, c.Percent);
        SCOPED_TRACE(c.Name);
        expectRange(x(), c.X.Minimum, c.X.Maximum, "x");
        expectRange(upper(), c.Upper.Minimum, c.Upper.Maximum, "upper");
        expectRange(lower(), c.Lower.Minimum, c.Lower.Maximum, "lower");
        EXPECT_DOUBLE_EQ(axes->ZoomFactor, c.Factor);
        EXPECT_DOUBLE_EQ(axes->AxisZoomFactors[0], c.Factor);
        EXPECT_DOUBLE_EQ(axes->AxisZoomFactors[1], c.Factor);
        EXPECT_TRUE(axes->PanningAllowed) << "a zoomed axis shows less than its saved scaling";
        // Three axes changed, but the comments are placed once, after the zoom as a whole.
        EXPECT_EQ(axes->Placings, 1);
    }
}

TEST_F(HeadlessAxes, ZoomByPercentStopsAtTheTotalFactorAndTheLimits)
{
    struct Case {
        const char* Name;
        double StartFactor;
        double LowerLimit;
        double Percent;
    };
    // A start factor of 6000 doubled is 12000, past the total of 10000. At 50 % the span doubles
    // to -50 to 150, below the limit of 0. The limit -1.7e308 is so low that it never takes part.
    const Case cases[] = {
        {"past 10000", 6000, -1.7e308, 200},
        // Zooming out of 0 .. 100 around its middle would show below 0 at every step towards 100 %.
        {"below the lower limit", 1, 0, 50},
        {"no step", 1, -1.7e308, 100},
    };
    for (const Case& c : cases) {
        fresh();
        SCOPED_TRACE(c.Name);
        // Set after fresh(), which builds a new controller and would discard them.
        axes->ZoomFactor = c.StartFactor;
        axes->XAxis->LowerLimit = c.LowerLimit;
        axes->ZoomByPercent(false, {}, c.Percent);
        expectRange(x(), 0, 100, "x");
        // The limit belongs to the x axis alone, yet the value axis stays as well: a zoom is done
        // for the whole chart or not at all.
        expectRange(upper(), 0, 100, "upper");
        EXPECT_DOUBLE_EQ(axes->ZoomFactor, c.StartFactor);
        EXPECT_FALSE(axes->PanningAllowed);
        EXPECT_EQ(axes->Placings, 0);
    }
}

TEST_F(HeadlessAxes, ZoomToRectangleZoomsOnlyTheBandThePressLiesIn)
{
    struct Case {
        const char* Name;
        QRect Rect;
        TAxisRange X, Upper, Lower;
    };
    // A QRect made from two points includes both corners, so its right and bottom edges are again
    // 40 and 50 and the ranges come out exact. The press is the top left corner, and its y chooses
    // the band: 80 lies in the upper one, so a release at 250 is cut off at that band's end, 100.
    const Case cases[] = {
        {"inside the upper band", QRect(QPoint(10, 20), QPoint(40, 50)), {10, 40}, {20, 50}, {200, 300}},
        // A release in the next band zooms the pressed one to its end.
        {"on into the lower band", QRect(QPoint(10, 80), QPoint(40, 250)), {10, 40}, {80, 100}, {200, 300}},
        {"inside the lower band", QRect(QPoint(10, 210), QPoint(40, 260)), {10, 40}, {0, 100}, {210, 260}},
        // A press left of the x range keeps the x range.
        {"left of the x axis", QRect(QPoint(-10, 20), QPoint(40, 50)), {0, 100}, {20, 50}, {200, 300}},
    };
    for (const Case& c : cases) {
        fresh();
        SCOPED_TRACE(c.Name);
        axes->ZoomToRectangle(c.Rect);
        expectRange(x(), c.X.Minimum, c.X.Maximum, "x");
        expectRange(upper(), c.Upper.Minimum, c.Upper.Maximum, "upper");
        expectRange(lower(), c.Lower.Minimum, c.Lower.Maximum, "lower");
        EXPECT_TRUE(axes->PanningAllowed);
        EXPECT_EQ(axes->Placings, 1);
    }
    fresh();
    axes->ZoomToRectangle(QRect(QPoint(10, 20), QPoint(40, 50)));
    // The visible x span goes from 100 to 30, a factor of 3.33, and the upper axis from 100 to 30
    // as well. The lower axis was not touched and keeps its own factor of 1.
    EXPECT_NEAR(axes->ZoomFactor, 100.0 / 30, 1e-9);
    EXPECT_NEAR(axes->AxisZoomFactors[0], 100.0 / 30, 1e-9);
    EXPECT_DOUBLE_EQ(axes->AxisZoomFactors[1], 1.0);
}

TEST_F(HeadlessAxes, ZoomToRectangleStopsAtTheTotalFactor)
{
    // 9000 times 3.33 is about 30000, past the total of 10000, so neither the ranges nor the
    // factors may change.
    axes->ZoomFactor = 9000;
    axes->AxisZoomFactors[0] = 9000;
    axes->ZoomToRectangle(QRect(QPoint(10, 20), QPoint(40, 50)));
    expectRange(x(), 0, 100, "x");
    expectRange(upper(), 0, 100, "upper");
    EXPECT_DOUBLE_EQ(axes->ZoomFactor, 9000);
    EXPECT_DOUBLE_EQ(axes->AxisZoomFactors[0], 9000);
}

TEST_F(HeadlessAxes, PanningMovesTheRangeWithinTheLimits)
{
    struct Case {
        const char* Name;
        int Pixels;
        double LowerLimit, UpperLimit;
        TAxisRange X;
    };
    // NaN as a limit means that there is none. At a limit only the crossing end is held while the
    // other still moves, so the visible span shrinks: 0 to 100 moved by 10 with an upper limit of
    // 100 shows 10 to 100.
    const Case cases[] = {
        // The fake axis is 100 pixels long: a pixel is a hundredth of the range.
        {"right", 10, kNaN, kNaN, {10, 110}},
        {"left", -25, kNaN, kNaN, {-25, 75}},
        {"stopped at the upper limit", 10, kNaN, 100, {10, 100}},
        {"stopped at the lower limit", -25, 0, kNaN, {0, 75}},
    };
    for (const Case& c : cases) {
        fresh();
        SCOPED_TRACE(c.Name);
        // The limits belong to the axis reference, so they are set again for each new chart.
        axes->XAxis->LowerLimit = c.LowerLimit;
        axes->XAxis->UpperLimit = c.UpperLimit;
        axes->ScrollX(c.Pixels);
        expectRange(x(), c.X.Minimum, c.X.Maximum, "x");
        expectRange(upper(), 0, 100, "upper");
        EXPECT_EQ(axes->Placings, 1);
    }
}

TEST_F(HeadlessAxes, VerticalPanMovesTheBandsThatHoldThePanStart)
{
    // Pixel 250 lies in the lower band, 200 to 300, so that axis alone moves by 10.
    axes->PanStart = QPoint(50, 250);
    axes->ScrollY(10);
    expectRange(upper(), 0, 100, "upper");
    expectRange(lower(), 210, 310, "lower");

    // Pixel 150 lies between the bands: no axis moves, and the lower one keeps the 210 to 310 of
    // the first pan.
    axes->PanStart = QPoint(50, 150);
    axes->ScrollY(10);
    expectRange(upper(), 0, 100, "upper");
    expectRange(lower(), 210, 310, "lower");
}

TEST_F(HeadlessAxes, ResetAxesBringsBackTheSavedScalingAndFactors)
{
    // Two zooms in a row show that a reset returns to the saved scaling, not just one step back.
    axes->ZoomToRectangle(QRect(QPoint(10, 20), QPoint(40, 50)));
    axes->ZoomByPercent(false, {}, 200);
    // Cleared so that the count below belongs to the reset alone.
    axes->Placings = 0;

    axes->ResetAxes();
    expectRange(x(), 0, 100, "x");
    expectRange(upper(), 0, 100, "upper");
    expectRange(lower(), 200, 300, "lower");
    EXPECT_DOUBLE_EQ(axes->ZoomFactor, 1.0);
    EXPECT_EQ(axes->AxisZoomFactors, std::vector<double>({1.0, 1.0}));
    EXPECT_FALSE(axes->PanningAllowed);
    EXPECT_EQ(axes->Placings, 1);
}

TEST_F(HeadlessAxes, AGoneChartIsNeitherZoomedNorPanned)
{
    // From here on the controller's port stands for a closed chart. The four calls must then leave
    // ranges, factors and comments as they are.
    fake->Go();
    axes->ZoomByPercent(false, {}, 200);
    axes->ZoomToRectangle(QRect(QPoint(10, 20), QPoint(40, 50)));
    axes->ScrollX(10);
    axes->UpdateChartLayout(false, 1.0);
    expectRange(x(), 0, 100, "x");
    expectRange(upper(), 0, 100, "upper");
    EXPECT_DOUBLE_EQ(axes->ZoomFactor, 1.0);
    EXPECT_EQ(axes->Placings, 0);
}

TEST_F(HeadlessAxes, AxisListFindsTheAxesByIdAndChartAxis)
{
    int32_t index = 1;
    // Hides the fixture's member of the same name; here it receives the scaling of the chosen
    // axis.
    TAxisScaleState state;
    // The index goes in and out: a valid one is kept and selects the axis whose scaling is filled
    // in.
    EXPECT_EQ(axes->GetAxisList(index, state), QStringList({QStringLiteral("Upper"), QStringLiteral("Lower")}));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(state.Title, QStringLiteral("Lower"));
    EXPECT_DOUBLE_EQ(state.Min, 200);

    // There are only two axes, so the call itself corrects the index to 0.
    index = 5;
    axes->GetAxisList(index, state);
    EXPECT_EQ(index, 0) << "out of range: the first axis";
    EXPECT_EQ(state.Title, QStringLiteral("Upper"));

    // IDs and list positions differ: ID 2 is the axis at index 1. An unknown ID and an index
    // outside the list, also a negative one, give a null pointer.
    EXPECT_EQ(axes->FindAxisByID(2), axes->Axes[1]);
    EXPECT_EQ(axes->FindAxisByID(3), nullptr);
    EXPECT_EQ(axes->GetAxis(1), axes->Axes[1]);
    EXPECT_EQ(axes->GetAxis(2), nullptr);
    EXPECT_EQ(axes->GetAxis(-1), nullptr);
    EXPECT_DOUBLE_EQ(axes->GetXAxisInfo().Max, 100);
}

TEST_F(HeadlessAxes, LeftMarginWidensForTheWidestVerticalLabels)
{
    // Measured labels: the widest one plus 30 pixels at scale 1.
    axes->Axes[0]->MaxLabelWidth = 40;
    // The wider label counts, not the sum: 40 + 30 = 70.
    axes->Axes[1]->MaxLabelWidth = 20;
    axes->UpdateChartLayout(false, 1.0);
    EXPECT_EQ(state.Margins.left(), 70);
    EXPECT_EQ(axes->Placings, 1);

    // Never narrowed; forced layouts place no comments.
    axes->Axes[0]->MaxLabelWidth = 10;
    // 10 + 30 would need only 40 pixels, but the margin stays at 70.
    axes->UpdateChartLayout(true, 1.0);
    EXPECT_EQ(state.Margins.left(), 70);
    EXPECT_EQ(axes->Placings, 1);

    // Busy: only a forced layout.
    axes->Axes[0]->MaxLabelWidth = 60;
    axes->Busy = true;
    axes->UpdateChartLayout(false, 1.0);
    EXPECT_EQ(state.Margins.left(), 70);
    axes->UpdateChartLayout(true, 2.0);
    // The forced layout runs although the controller is busy, and the scale applies to the whole
    // margin: (60 + 30) * 2 = 180.
    EXPECT_EQ(state.Margins.left(), 180);
    axes->Busy = false;
}

TEST_F(HeadlessAxes, LabelWidthsAreKeptOverARendering)
{
    axes->XAxis->MaxLabelWidth = 33;
    axes->Axes[1]->MaxLabelWidth = 44;
    // Saves the widths of the x axis and the value axes; the values written next play the part of
    // a rendering that measures its own.
    axes->StoreLabelWidths();
    axes->XAxis->MaxLabelWidth = 1;
    axes->Axes[1]->MaxLabelWidth = 2;
    axes->RestoreLabelWidths(true);
    EXPECT_EQ(axes->XAxis->MaxLabelWidth, 33);
    EXPECT_EQ(axes->Axes[1]->MaxLabelWidth, 44);
    // Without restoring, the widths are set to -1, including that of the first axis, which this
    // test never assigned.
    axes->RestoreLabelWidths(false);
    EXPECT_EQ(axes->XAxis->MaxLabelWidth, -1) << "measured anew";
    EXPECT_EQ(axes->Axes[0]->MaxLabelWidth, -1);
}
