// The crosshair and the band separators driven through a chart without widgets: the guide lines made with the
// controller and removed with it, the crosshair switched on, moved to an x or y on the curve or locked to its
// points, reset, and the separators laid out for the vertical bands. The fake's pixels are its values; the x axis
// shows 0 .. 100, the left axis 0 .. 200, and the curve runs through (0, 0), (10, 20) .. (100, 200).
#include "charts/CurveRules.h"
#include "charts/curves/CrosshairCurveController.h"
#include "tests/charts/FakeChartPort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace kivo;
using kivo::test::TFakeChartPort;
using kivo::test::TFakeChartState;
using kivo::test::TFakeSeries;

namespace {

// The crosshair controller with the operations of the curve charts above it left empty.
class TCrosshairUnderTest final : public TCrosshairCurveController {
public:
    using TCrosshairCurveController::CrosshairGrabAt;
    using TCrosshairCurveController::TCrosshairCurveController;

    // Fixed answers for the abstract operations: every point is active and nothing is selected
    // here. The tests choose their curve through SelectCurve instead.
    bool IsPointActive(const TCurveRecord&, int32_t) override { return true; }
    void ShowChart(bool) override { }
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
};

// Builds a controller on a fake chart for each test, with one selected curve of eleven points
// where y = 2x. Tests act through the controller and read the results from the fake's series, the
// shared state and the recorded moves.
class HeadlessCrosshair : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto port = std::make_unique<TFakeChartPort>(state);
        // The controller takes ownership of the port below, so the plain pointer is kept first. It
        // is good only while the controller lives.
        fake = port.get();
        // The ranges are fixed before any crosshair is shown, because its lines span them from end
        // to end.
        fake->Bottom.SetMinMax(0, 100);
        fake->Left.SetMinMax(0, 200);
        controller = std::make_unique<TCrosshairUnderTest>(std::move(port));
        controller->XAxis = std::make_unique<TAxisReference>(controller.get());
        controller->XAxis->Axis = fake->BottomAxis();
        std::vector<double> x, y;
        for (int i = 0; i <= 10; ++i) {
            x.push_back(10.0 * i);
            y.push_back(20.0 * i);
        }
        controller->AddLineSeries(x, y);
        controller->SelectCurve(0);
        // Installed last, after the curve is added and selected, so that the recorded moves come
        // from the test's own calls.
        TChartCallbacks callbacks;
        callbacks.OnCrosshairMoved = [this](double cx, double cy) { moves.emplace_back(cx, cy); };
        controller->SetCallbacks(callbacks);
    }

    // Looks the line up through the controller at each call, so the controller must still exist.
    // The cast relies on each series being one the fake made.
    TFakeSeries& vertical() const { return TFakeChartPort::Of(controller->CrosshairVLine); }
    TFakeSeries& horizontal() const { return TFakeChartPort::Of(controller->CrosshairHLine); }
    // Where the crosshair stands: the vertical line's x and the horizontal line's y.
    QPointF crosshair() const { return {vertical().X.at(0), horizontal().Y.at(0)}; }

    // Declared before the controller and therefore destroyed after it. What the port records while
    // the controller goes away can still be read here.
    TFakeChartState state;
    TFakeChartPort* fake = nullptr;
    std::unique_ptr<TCrosshairUnderTest> controller;
    std::vector<QPointF> moves;
};

} // namespace

TEST_F(HeadlessCrosshair, GuideLinesComeAndGoWithTheController)
{
    EXPECT_EQ(state.HelperAxes, 2) << "the ribbons' and the crosshair's";
    // Both lines exist from the start but stay inactive on the crosshair's own axis until it is
    // switched on.
    for (const TFakeSeries* line : {&vertical(), &horizontal()}) {
        EXPECT_TRUE(line->Guide);
        EXPECT_FALSE(line->Active);
        EXPECT_FALSE(line->InLegend);
        EXPECT_EQ(line->HorizAxis, controller->CrosshairAxis);
    }
    EXPECT_FALSE(controller->CrosshairPlaced());
    EXPECT_TRUE(std::isnan(controller->GetCrosshairX()));

    // Copied before the controller goes, since its members cannot be read afterwards. They are
    // only compared as addresses, with the horizontal line expected first.
    const std::vector<TChartSeries*> lines {controller->CrosshairHLine, controller->CrosshairVLine};
    controller.reset();
    // The lines first; the curve follows.
    ASSERT_GE(state.RemovedSeries.size(), 2u);
    EXPECT_EQ(std::vector<TChartSeries*>(state.RemovedSeries.begin(), state.RemovedSeries.begin() + 2), lines);
    // Both helper axes must be given back, not only the lines.
    EXPECT_EQ(state.HelperAxes, 0);
}

TEST_F(HeadlessCrosshair, SwitchedOnTheCrosshairSpansTheCurvesAxesAtTheMiddlePoint)
{
    controller->SetCrosshairActive(true);
    ASSERT_TRUE(controller->CrosshairPlaced());
    EXPECT_TRUE(vertical().Active);
    EXPECT_TRUE(horizontal().Active);
    // Either line may have been moved last; the test leaves their order open.
    EXPECT_TRUE(state.LastMoved == controller->CrosshairHLine || state.LastMoved == controller->CrosshairVLine);
    EXPECT_EQ(crosshair(), QPointF(50, 100));
    EXPECT_DOUBLE_EQ(controller->GetCrosshairX(), 50);
    // On the curve's axes, across their whole ranges.
    EXPECT_EQ(vertical().HorizAxis, fake->BottomAxis());
    EXPECT_EQ(vertical().Axis, fake->LeftAxis());
    // The vertical line runs over the left axis's 0 to 200 and the horizontal one over the bottom
    // axis's 0 to 100.
    EXPECT_EQ(vertical().Y, std::vector<double>({0, 200}));
    EXPECT_EQ(horizontal().X, std::vector<double>({0, 100}));
    // Stops the test here if no move was reported, since back() needs an element.
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back(), QPointF(50, 100));

    controller->ResetCrosshair();
    EXPECT_FALSE(controller->CrosshairActive);
    EXPECT_FALSE(vertical().Active);
    EXPECT_FALSE(controller->CrosshairPlaced());
    // Switching off is reported too, as a move to NaN, so a listener can tell that there is no
    // position left.
    EXPECT_TRUE(std::isnan(moves.back().x()));
}

TEST_F(HeadlessCrosshair, NoCrosshairWithoutACurve)
{
    controller->ClearSeries(false);
    controller->SetCrosshairActive(true);
    // Without a curve the request is refused: the flag stays off and no move is reported.
    EXPECT_FALSE(controller->CrosshairActive);
    EXPECT_FALSE(controller->CrosshairPlaced());
    EXPECT_TRUE(moves.empty());
}

TEST_F(HeadlessCrosshair, MovedCrosshairFollowsTheCurveOrItsPoints)
{
    struct Case {
        const char* Name;
        bool OnCurve;
        bool ByX;
        double Value;
        QPointF Expected;
    };
    // On the curve, y is interpolated: x 33 gives 66, and y 150 gives x 75. Locked to the points,
    // 33 goes to 30, as 40 is farther away. The value 150 lies midway between 140 and 160, and the
    // earlier point wins.
    const Case cases[] = {
        {"x on the curve", true, true, 33, {33, 66}},
        {"x locked to the points", false, true, 33, {30, 60}},
        {"y on the curve", true, false, 150, {75, 150}},
        {"y locked to the points", false, false, 150, {70, 140}},
        // Outside the curve on the curve: the crosshair stays.
        {"x past the curve", true, true, 130, {50, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Switching off and on puts the crosshair back at (50, 100). The last case needs that
        // start, because its move must leave the crosshair there.
        controller->ResetCrosshair();
        controller->SetCrosshairActive(true);
        controller->SetCrosshairLockToData(!c.OnCurve);
        if (c.ByX)
            controller->MoveCrosshairToX(c.Value);
        else
            controller->MoveCrosshairToY(c.Value);
        EXPECT_EQ(crosshair(), c.Expected);
        EXPECT_EQ(moves.back(), c.Expected);
    }
}

TEST_F(HeadlessCrosshair, APressNearALineGrabsIt)
{
    controller->SetCrosshairActive(true);
    // The lines stand at x 50 and y 100, and pixels equal values here. The first two presses are
    // one pixel from a line; the third is 30 and 90 away.
    EXPECT_EQ(controller->CrosshairGrabAt(51, 10), TCrosshairGrab::Vertical);
    EXPECT_EQ(controller->CrosshairGrabAt(20, 99), TCrosshairGrab::Horizontal);
    EXPECT_EQ(controller->CrosshairGrabAt(20, 10), TCrosshairGrab::None);
}

TEST_F(HeadlessCrosshair, SeparatorsLieBetweenTheBands)
{
    // Replaces the axes by hand and lays them out again. The list holds plain pointers, so the old
    // axes are deleted and the list emptied before new ones go in.
    const auto layOut = [this](int count) {
        for (TAxisReference* axisRef : controller->Axes)
            delete axisRef;
        controller->Axes.clear();
        for (int i = 0; i < count; ++i) {
            auto* axisRef = new TAxisReference(controller.get());
            axisRef->Axis = fake->AddHelperAxis(false);
            controller->Axes.push_back(axisRef);
        }
        controller->LayoutAxes();
    };
    layOut(3);
    // Three bands have two borders. A wrong count must stop the test before the loop indexes the
    // list.
    ASSERT_EQ(controller->Separators.size(), 2u);
    std::vector<TFakeSeries*> first;
    for (int k = 1; k <= 2; ++k) {
        TFakeSeries& line = TFakeChartPort::Of(controller->Separators[size_t(k - 1)]);
        // Kept to look at after the removal below, which relies on the fake leaving removed series
        // readable.
        first.push_back(&line);
        EXPECT_TRUE(line.Active);
        EXPECT_EQ(line.Color, clBlack);
        // The line crosses the whole helper axis, and both ends share one height, which makes it
        // horizontal.
        EXPECT_EQ(line.X, std::vector<double>({0, HelperAxisMaximum}));
        EXPECT_EQ(line.Y, std::vector<double>(2, SeparatorHeight(k, 3)));
    }

    // A single band has no border, so both earlier lines must be taken off the chart as well as
    // dropped from the list.
    layOut(1);
    EXPECT_TRUE(controller->Separators.empty());
    for (const TFakeSeries* line : first)
        EXPECT_TRUE(line->Removed);
}

TEST_F(HeadlessCrosshair, AGoneChartLeavesTheCrosshairAlone)
{
    controller->SetCrosshairActive(true);
    // From here on the chart is gone while the controller lives on, and its calls have to cope
    // with that.
    fake->Go();
    EXPECT_FALSE(controller->CrosshairPlaced());
    EXPECT_TRUE(std::isnan(controller->GetCrosshairX()));
    controller->Rescale();
    controller->ResetCrosshair();
    // The controller's own flag is cleared even though the lines can no longer be updated.
    EXPECT_FALSE(controller->CrosshairActive);
    // The lines went with the chart: nothing writes to them any more.
    EXPECT_TRUE(vertical().Active);
    // The line still shows the position from before the chart went, which proves that neither
    // rescaling nor resetting wrote to it.
    EXPECT_EQ(crosshair(), QPointF(50, 100));
    // Two bands would normally get one separator, but without a chart there is nothing to create
    // it on.
    controller->Axes.push_back(new TAxisReference(controller.get()));
    controller->Axes.push_back(new TAxisReference(controller.get()));
    controller->LayoutAxes();
    EXPECT_TRUE(controller->Separators.empty());
}
