// Range ribbons on an offscreen chart over a chain of an in-memory run of eleven cycles 10 s apart, with a kinetic
// calculation on its first range.
#include "charts/CurveRules.h"
#include "core/ProgramState.h"
#include "core/formats/NumberFormats.h"
#include "data/testruns/TestRun.h"
#include "engine/kinds/curves/KineticProcess.h"
#include "tests/charts/RecordingChartDialogs.h"
#include "tests/charts/widgets/CurveTestController.h"
#include "tests/engine/support/WholeChain.h"
#include "tools/harness/EngineTestRuns.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

TestRun elevenCycles()
{
    return TestRunBuilder(96).Cycles(11).Build();
}

class RangeRibbons : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNumberFormats();
        ResetProgramState();
        TestRunSigned = false;
        chain = &manager.OpenRun(elevenCycles(), 7);
        chain->AddRange(2, 5); // "Range 1": 20 .. 50 s
        TKinCalcObj settings;
        settings.SetCalcType(KINID_SLOPE);
        settings.Range = chain->Ranges().FindByID(0);
        kinetic = AddProcess<TKineticProcess>(*chain, RootOf(*chain)->GetID(), settings);
        kinetic->AddObserver(&recalculations);

        chart.resize(800, 600);
        chart.show();
        QCoreApplication::processEvents();
        controller.WireMouse();
        TDArray x, y;
        for (int i = 0; i <= 10; ++i) {
            x.push_back(10.0 * i);
            y.push_back(i % 3);
        }
        controller.AddCurve(x, y);
        controller.ShowRanges(&chain->Ranges());
        layout();
    }
    void TearDown() override { TestRunSigned = false; }

    void layout() { chart.replot(); }
    // The pixel of a time on the chart, at the middle of the plot's height.
    QPoint at(double seconds) const
    {
        return QPoint(
            int(std::lround(chart.BottomAxis()->Axis()->coordToPixel(seconds))), chart.PlotRect().center().y());
    }
    TRange* range(int32_t id) const { return chain->Ranges().FindByID(id); }
    TChartShape* shape(int index) const
    {
        return qobject_cast<TChartShape*>(controller.Ribbons.GetRibbon(index)->Shape);
    }

    ScopedProcessManager manager;
    TProcessChain* chain = nullptr;
    TKineticProcess* kinetic = nullptr;
    RecalcCounter recalculations;
    TChart chart;
    TTestCurveController controller {&chart};
};

} // namespace

TEST_F(RangeRibbons, ShowRangesDrawsEachRangeBehindTheCurves)
{
    chain->AddBaselineRange(0, 1);
    controller.ShowRanges(&chain->Ranges());
    ASSERT_EQ(controller.Ribbons.Count(), 2);
    TChartShape* ordinary = shape(0);
    TChartShape* baseline = shape(1);
    EXPECT_EQ(ordinary->SeriesColor(), 0xFF0000u);
    EXPECT_EQ(baseline->SeriesColor(), 0x0000FFu);
    EXPECT_DOUBLE_EQ(ordinary->X0(), 20);
    EXPECT_DOUBLE_EQ(ordinary->X1(), 50);
    EXPECT_TRUE(ordinary->Text().startsWith(QStringLiteral("Range 1 3 (")));
    EXPECT_TRUE(baseline->Text().startsWith(QStringLiteral("Baseline 1 1 (")));
    EXPECT_FALSE(ordinary->ShowInLegend());
    EXPECT_EQ(ordinary->LinePen().Style, 1); // dashed until selected
    EXPECT_LT(chart.SeriesIndex(ordinary), chart.SeriesIndex(controller.GetSeries(0)));
    EXPECT_LT(chart.SeriesIndex(baseline), chart.SeriesIndex(controller.GetSeries(0)));
    EXPECT_EQ(ordinary->VerticalTextAlignment(), Qt::AlignTop);
    EXPECT_EQ(baseline->VerticalTextAlignment(), Qt::AlignVCenter);

    // The ribbon is drawn: its dashed blue frame runs down the plot at its start time.
    layout();
    const QImage image = chart.grab().toImage();
    const QPoint left = at(20);
    int blue = 0;
    for (int dy = -20; dy <= 20; ++dy) {
        for (int dx = -1; dx <= 1; ++dx)
            blue += image.pixelColor(left + QPoint(dx, dy)) == QColor(0, 0, 255);
    }
    EXPECT_GE(blue, 10);

    Click(&chart, at(35));
    EXPECT_EQ(controller.SelectedRibbon, 0);
    EXPECT_TRUE(controller.HasActiveRibbon());
    EXPECT_EQ(controller.GetSelectedRangeID(), 0);
    EXPECT_EQ(controller.GetSelectedRangeID(1), -1);
    EXPECT_EQ(ordinary->LinePen().Width, 3);
    EXPECT_TRUE(ordinary->MarksFont().bold());
    // The selection stays through a rebuild.
    controller.ShowRanges(&chain->Ranges());
    EXPECT_EQ(controller.SelectedRibbon, 0);
    EXPECT_EQ(shape(0)->LinePen().Width, 3);
}

TEST_F(RangeRibbons, DraggingTheLeftEdgePastTheRightSwapsThemAndWritesOnRelease)
{
    Click(&chart, at(35));
    ASSERT_EQ(controller.SelectedRibbon, 0);
    QCoreApplication::processEvents();
    const int before = recalculations.Count;

    SendMouse(&chart, QEvent::MouseButtonPress, at(20) + QPoint(1, 0));
    for (double t : {40.0, 70.0, 81.0}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at(t)), chart.mapToGlobal(QPointF(at(t))), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&chart, &move);
    }
    // Nothing is written while the mouse moves.
    EXPECT_EQ(recalculations.Count, before);
    EXPECT_EQ(range(0)->GetStartIndex(), 2);
    EXPECT_NEAR(shape(0)->X0(), 50, 0.5);
    EXPECT_NEAR(shape(0)->X1(), 81, 0.5);
    SendMouse(&chart, QEvent::MouseButtonRelease, at(81));

    // The range holds the nearest cycles; the kinetic calculation recalculated once; the ribbon is on the grid.
    EXPECT_EQ(range(0)->GetStartIndex(), 5);
    EXPECT_EQ(range(0)->GetStopIndex(), 8);
    EXPECT_EQ(recalculations.Count, before + 1);
    EXPECT_DOUBLE_EQ(shape(0)->X0(), 50);
    EXPECT_DOUBLE_EQ(shape(0)->X1(), 80);
    EXPECT_EQ(controller.SelectedRibbon, 0);
}

TEST_F(RangeRibbons, AMovedRibbonKeepsItsCycleCount)
{
    Click(&chart, at(35));
    Drag(&chart, {at(35), at(50), at(65)});
    EXPECT_EQ(range(0)->GetStartIndex(), 5);
    EXPECT_EQ(range(0)->GetStopIndex(), 8);

    // Moved past the end of the run: the range stops at the last cycle.
    Drag(&chart, {at(65), at(120), at(240)});
    EXPECT_EQ(range(0)->GetStopIndex(), 10);
    EXPECT_EQ(range(0)->GetStartIndex(), 8);
    EXPECT_DOUBLE_EQ(shape(0)->X1(), 100);
}

TEST_F(RangeRibbons, RangesOfTheChainFollowWithoutARebuild)
{
    // Created elsewhere (a calculation dialog): the ribbon shows at once, selected.
    const int32_t second = chain->AddRange(6, 7);
    const int32_t third = chain->AddRange(8, 9);
    ASSERT_EQ(controller.Ribbons.Count(), 3);
    EXPECT_EQ(controller.SelectedRibbon, 2);
    EXPECT_EQ(controller.GetSelectedRangeID(), third);

    // Changed elsewhere: the ribbon moves.
    range(second)->SetBounds(5, 7);
    EXPECT_DOUBLE_EQ(shape(1)->X0(), 50);

    // Deleting another range while the last ribbon is selected keeps that ribbon selected in its new slot; the
    // renumbered range shows only its name.
    chain->Ranges().DeleteRange(range(second));
    ASSERT_EQ(controller.Ribbons.Count(), 2);
    EXPECT_EQ(controller.SelectedRibbon, 1);
    EXPECT_EQ(controller.GetSelectedRangeID(), 1);
    EXPECT_EQ(shape(1)->Text(), QStringLiteral("Range 2"));
    EXPECT_EQ(shape(1)->Title(), QStringLiteral("Range 2"));
    // Its next change brings the full title back.
    range(1)->SetBounds(8, 10);
    EXPECT_TRUE(shape(1)->Text().startsWith(QStringLiteral("Range 2 9 (")));

    // Deleting the selected range clears the selection.
    chain->Ranges().DeleteRange(range(1));
    EXPECT_EQ(controller.Ribbons.Count(), 1);
    EXPECT_EQ(controller.SelectedRibbon, -1);
    EXPECT_FALSE(controller.HasActiveRibbon());
}

TEST_F(RangeRibbons, OverlappingRibbonsTakeTurnsOnRepeatedClicks)
{
    chain->AddRange(3, 7);
    std::vector<int> selected;
    for (int click = 0; click < 4; ++click) {
        Click(&chart, at(40));
        selected.push_back(controller.SelectedRibbon);
    }
    EXPECT_EQ(selected, std::vector<int>({0, 1, 0, 1}));
    // A click beside every ribbon clears the selection.
    Click(&chart, at(95));
    EXPECT_EQ(controller.SelectedRibbon, -1);
}

TEST_F(RangeRibbons, ZoomModeHidesTheRibbonsAndRangeModeShowsThem)
{
    Click(&chart, at(35));
    controller.SetZoomMode(true);
    EXPECT_FALSE(shape(0)->Active());
    EXPECT_EQ(controller.SelectedRibbon, -1);
    EXPECT_FALSE(controller.RangesShown());
    EXPECT_TRUE(chart.AllowZoom());
    // No ribbon is selected by a click in zoom mode.
    Click(&chart, at(35));
    EXPECT_EQ(controller.SelectedRibbon, -1);

    controller.SetRangeMode(true);
    EXPECT_TRUE(shape(0)->Active());
    EXPECT_TRUE(controller.RangesShown());
    EXPECT_FALSE(chart.AllowZoom());
    Click(&chart, at(35));
    EXPECT_EQ(controller.SelectedRibbon, 0);

    // Zooming to the ribbon shows its times across the plot.
    controller.ZoomToRibbon();
    double minimum, maximum;
    chart.BottomAxis()->GetRange(minimum, maximum);
    EXPECT_NEAR(minimum, 20, 0.5);
    EXPECT_NEAR(maximum, 50, 0.5);
}

TEST_F(RangeRibbons, AMouseMoveWithoutAPressReplotsNothing)
{
    Click(&chart, at(35));
    layout();
    QCoreApplication::processEvents();
    QSignalSpy replots(&chart, &QCustomPlot::afterReplot);
    for (double t : {5.0, 20.0, 21.0, 35.0, 50.0, 70.0}) {
        SendMouse(&chart, QEvent::MouseMove, at(t));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(replots.count(), 0);
    // Over the selected ribbon's edge the cursor offers to size it.
    SendMouse(&chart, QEvent::MouseMove, at(20) + QPoint(1, 0));
    EXPECT_EQ(chart.cursor().shape(), Qt::SizeHorCursor);
    SendMouse(&chart, QEvent::MouseMove, at(35));
    EXPECT_EQ(chart.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(RangeRibbons, AChainNoLongerShownKeepsItsRangesToItself)
{
    TProcessChain& second = manager.OpenRun(elevenCycles(), 8);
    second.AddRange(0, 10);
    controller.ShowRanges(&second.Ranges());
    ASSERT_EQ(controller.Ribbons.Count(), 1);
    TRange* shown = second.Ranges().FindByID(0);
    EXPECT_EQ(controller.Ribbons.GetRibbon(0)->Range, shown);

    // The first run's "Range 1" goes (its kinetic calculation makes itself a new one): the second run's ribbon of
    // the same number stays.
    chain->Ranges().DeleteRange(range(0));
    chain->AddRange(1, 2);
    ASSERT_EQ(controller.Ribbons.Count(), 1);
    EXPECT_EQ(controller.Ribbons.GetRibbon(0)->Range, shown);
    EXPECT_DOUBLE_EQ(shape(0)->X1(), 100);
}

TEST_F(RangeRibbons, ASignedRunsRibbonsAreSelectedButNotMoved)
{
    TestRunSigned = true;
    Click(&chart, at(35));
    EXPECT_EQ(controller.SelectedRibbon, 0);
    Drag(&chart, {at(35), at(60), at(80)});
    Drag(&chart, {at(20) + QPoint(1, 0), at(5)});
    EXPECT_DOUBLE_EQ(shape(0)->X0(), 20);
    EXPECT_DOUBLE_EQ(shape(0)->X1(), 50);
    EXPECT_EQ(range(0)->GetStartIndex(), 2);
    EXPECT_EQ(range(0)->GetStopIndex(), 5);
    EXPECT_EQ(controller.SelectedRibbon, 0);
}

TEST_F(RangeRibbons, ClearingTheCurvesHidesTheRibbonsAndAddingOneFitsThem)
{
    controller.ClearSeries(false);
    EXPECT_EQ(controller.Ribbons.Count(), 1);
    EXPECT_FALSE(shape(0)->Active());
    EXPECT_DOUBLE_EQ(shape(0)->Y1(), 1);
    controller.AddCurve({0, 100}, {1, 2});
    EXPECT_DOUBLE_EQ(shape(0)->Y0(), 0);
    EXPECT_DOUBLE_EQ(shape(0)->Y1(), HelperAxisMaximum);
    controller.ShowRanges(&chain->Ranges());
    EXPECT_TRUE(shape(0)->Active());
}

TEST_F(RangeRibbons, AFreedControllerIsToldNothingMore)
{
    const int observers = range(0)->Observers().Count();
    {
        TChart other;
        TTestCurveController freed {&other};
        freed.ShowRanges(&chain->Ranges());
        ASSERT_EQ(freed.Ribbons.Count(), 1);
        EXPECT_EQ(range(0)->Observers().Count(), observers + 1);
    }
    EXPECT_EQ(range(0)->Observers().Count(), observers);
    // The chain's ranges change, come and go; the controller still shown follows them.
    range(0)->SetBounds(3, 6);
    chain->AddRange(1, 2);
    chain->Ranges().DeleteRange(range(0));
    ASSERT_EQ(controller.Ribbons.Count(), chain->Ranges().Count());
    for (int i = 0; i < controller.Ribbons.Count(); ++i) {
        const TRange* shown = controller.Ribbons.GetRibbon(i)->Range;
        EXPECT_EQ(chain->Ranges().FindByID(shown->GetID()), shown);
        EXPECT_DOUBLE_EQ(shape(i)->X0(), shown->StartTime());
        EXPECT_DOUBLE_EQ(shape(i)->X1(), shown->StopTime());
    }
}
