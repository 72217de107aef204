// The curve controller on an offscreen chart inside a window: stacked axes, the dialogs it opens, zoom and pan
// within the limits, the crosshair, error bars, comments pinned to axis values, and what printed charts show.
#include "charts/CurveRules.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/ProgramState.h"
#include "core/formats/NumberFormats.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/HintWindows.h"
#include "tests/charts/RecordingChartDialogs.h"
#include "tests/charts/widgets/CurveTestController.h"
#include "tests/support/gui/Wait.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kivo;
using namespace kivo::test;

namespace {

// Eleven points over 0 .. 100 s.
TDArray times()
{
    TDArray x;
    for (int i = 0; i <= 10; ++i)
        x.push_back(10.0 * i);
    return x;
}

// Puts the controller on an 800 x 600 chart in a shown window. The callbacks write into moves and
// commentsChanged, so a test reads there what the controller reported. The chart is a child of the
// window, which deletes it; the controller is held apart and has to go first.
class CurveChart : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart = ShowBandChart(window, QStringLiteral("CurveChart"));
        controller = std::make_unique<TTestCurveController>(chart);
        controller->WireMouse();
        TChartCallbacks callbacks;
        // The callbacks hold a pointer to the fixture, which is valid as long as the controller
        // lives because TearDown releases the controller before the fixture is destroyed.
        callbacks.OnCrosshairMoved = [this](double x, double y) { moves.emplace_back(x, y); };
        callbacks.OnCommentsChanged = [this] { ++commentsChanged; };
        controller->SetCallbacks(callbacks);
    }
    void TearDown() override
    {
        // The window and its chart are still alive here, as they are destroyed with the fixture
        // after TearDown. A test that has already released the controller may pass through here
        // again, since resetting an empty pointer does nothing.
        controller.reset();
        QCoreApplication::processEvents();
    }

    // A signal axis with a curve y = x / 10 (0 .. 10) and a manual x range of 0 .. 100 saved as its scaling.
    void signalCurve()
    {
        signal = controller->AddAxis(QStringLiteral("Signal"));
        TDArray y;
        for (double x : times())
            y.push_back(x / 10);
        controller->AddCurve(times(), y, signal);
        // The range is set before it is stored, because ResetAxes goes back to the stored scaling.
        // The zoom tests take 0 .. 10 and 0 .. 100 as the state with zoom factor 1.
        signal->Axis->SetMinMax(0, 10);
        signal->StoreScaling();
        chart->BottomAxis()->SetMinMax(0, 100);
        controller->XAxis->StoreScaling();
        layout();
    }
    // Replots at once instead of waiting for the event loop, so that the axis rectangle and the
    // ticks that the tests read next belong to the present size and ranges.
    void layout() { chart->replot(); }
    double xRange(double* minimum = nullptr) const
    {
        double low, high;
        GetAxisRange(chart->BottomAxis(), low, high);
        if (minimum)
            *minimum = low;
        return high - low;
    }
    // Gives the chart pixel of a pair of values, y on the signal axis, so signalCurve() or an
    // assignment to signal has to come first. The result is rounded to whole pixels: on a chart
    // 800 wide one pixel covers at least 0.125 s of 0 .. 100, which is why values read back from a
    // mouse position are compared with tolerances such as 0.2.
    QPoint pixel(double x, double y) const
    {
        return QPoint(int(std::lround(chart->BottomAxis()->Axis()->coordToPixel(x))),
            int(std::lround(signal->Axis->Axis()->coordToPixel(y))));
    }

    QWidget window;
    TChart* chart = nullptr;
    std::unique_ptr<TTestCurveController> controller;
    TAxisReference* signal = nullptr;
    std::vector<std::pair<double, double>> moves;
    int commentsChanged = 0;
};

// The column (or row) of an image in which most pixels have the colour.
int longestLine(const QImage& image, QColor colour, bool column)
{
    const int lines = column ? image.width() : image.height();
    const int length = column ? image.height() : image.width();
    // Without a single pixel of the colour best stays -1, since a count has to exceed 0 to be
    // taken. Among equal counts the first line wins, because the comparison below is strict.
    int best = -1, most = 0;
    for (int line = 0; line < lines; ++line) {
        int count = 0;
        for (int i = 0; i < length; ++i)
            count += (column ? image.pixelColor(line, i) : image.pixelColor(i, line)) == colour;
        if (count > most) {
            most = count;
            best = line;
        }
    }
    return best;
}

// The rectangle of the pixels in which two images of one size differ.
QRect difference(const QImage& a, const QImage& b)
{
    // A null rectangle united with a pixel gives that pixel, so the result grows into the bounding
    // box of all differences and stays empty for equal images. The loops run over the size of a,
    // so b must not be smaller.
    QRect rect;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                rect |= QRect(x, y, 1, 1);
        }
    }
    return rect;
}

} // namespace

TEST_F(CurveChart, AxesStackInBandsWithSeparatorsBetween)
{
    // The bands are the expected start and end positions of the axes on a scale of 0 to 100, from
    // the first axis on. Neighbours are 4 or 5 apart, which leaves room for the separator, and the
    // last band ends at 100.
    struct Case {
        int count;
        std::vector<std::pair<int, int>> bands;
    };
    const Case cases[] = {
        {1, {{0, 100}}},
        {2, {{0, 46}, {50, 100}}},
        {3, {{0, 29}, {33, 62}, {67, 100}}},
        {4, {{0, 21}, {25, 46}, {50, 71}, {75, 100}}},
    };
    for (const Case& c : cases) {
        controller->ClearSeries(false);
        for (int i = 0; i < c.count; ++i)
            controller->AddAxis(QStringLiteral("Axis %1").arg(i + 1));
        ASSERT_EQ(controller->GetAxisCount(), c.count);
        for (int i = 0; i < c.count; ++i) {
            const TChartAxis* axis = controller->GetAxis(i)->Axis;
            EXPECT_EQ(std::pair(int(axis->StartPosition()), int(axis->EndPosition())), c.bands[size_t(i)])
                << c.count << " axes, axis " << i;
            // Ids count from 1 and start again after ClearSeries. Id 0 stands for the time axis,
            // as the dialog test below shows.
            EXPECT_EQ(controller->GetAxis(i)->ID, i + 1);
        }
        ASSERT_EQ(int(controller->Separators.size()), c.count - 1);
        // Each separator runs across the plot in the gap above its band.
        for (int k = 1; k < c.count; ++k) {
            // The list counts from 0 and holds one entry fewer than there are axes, so the
            // separator above band k is entry k - 1. With one axis the loop does not run.
            TChartSeries* separator = controller->Separators[size_t(k - 1)];
            EXPECT_DOUBLE_EQ(separator->YValue(0), SeparatorHeight(k, c.count));
            EXPECT_EQ(separator->XValue(1) - separator->XValue(0), HelperAxisMaximum);
        }
    }
    // Four axes have no index 7, so the 0 expected below can come from GetAxisList alone and not
    // from the value passed in.
    int32_t index = 7;
    TAxisScaleState state;
    EXPECT_EQ(controller->GetAxisList(index, state), QStringList({"Axis 1", "Axis 2", "Axis 3", "Axis 4"}));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(state.Title, QStringLiteral("Axis 1"));

    // Clearing the curves drops the vertical axes.
    controller->ClearSeries(false);
    EXPECT_EQ(controller->GetAxisCount(), 0);
}

TEST_F(CurveChart, TheAxisAndCurvesDialogsAreAskedThroughTheHook)
{
    // The recorder is declared before the first dialog is asked for and lives to the end of the
    // test, so it also sees the release that the controller's end causes.
    RecordingChartDialogs dialogs;
    controller->AddAxis(QStringLiteral("Signal"));
    TAxisReference* second = controller->AddAxis(QStringLiteral("Temperature"));
    // The position decides the side named in the dialog: this axis is listed as right, while the
    // first one keeps its position and is listed as left.
    second->Position = 1;

    controller->ShowAxisSettingsDialog(second);
    EXPECT_EQ(dialogs.LastRequest.Caption, QStringLiteral("Axis settings"));
    EXPECT_EQ(dialogs.LastRequest.AxisEntries, QStringList({"Left Axis (1)", "Right Axis (2)"}));
    EXPECT_FALSE(dialogs.LastRequest.HorizontalPage);
    EXPECT_EQ(dialogs.LastRequest.AxisIndex, 1);
    controller->ShowAxisSettingsDialog(controller->XAxis.get());
    EXPECT_TRUE(dialogs.LastRequest.HorizontalPage);

    // The dialog's load event shows the reference of that id; an unknown id shows nothing.
    ASSERT_TRUE(dialogs.LoadAxisData);
    dialogs.LoadAxisData(2);
    dialogs.LoadAxisData(0);
    dialogs.LoadAxisData(9);
    // Three loads give two calls, as 2 and 0 are known ids and 9 is not. They are the last two
    // calls recorded, so the second axis is found at size() - 2 and the time axis at the end.
    ASSERT_EQ(dialogs.Count(QStringLiteral("ShowAxisData")), 2);
    EXPECT_EQ(dialogs.Calls[dialogs.Calls.size() - 2].Axis, second);
    EXPECT_EQ(dialogs.Calls.back().Axis, controller->XAxis.get());

    controller->ShowCurvesSettingsDialog(true);
    EXPECT_EQ(dialogs.Calls.back().What, QStringLiteral("ShowCurvesSettingsDialog"));
    EXPECT_TRUE(dialogs.Calls.back().Flag);
    controller->CloseChartDialogs();
    EXPECT_EQ(dialogs.Calls.back().What, QStringLiteral("CloseChartDialogs"));
    // New axes let an open axis dialog go of the old ones; a controller that goes releases the dialogs.
    controller->ClearSeries(false);
    EXPECT_EQ(dialogs.Calls.back().What, QStringLiteral("ResetAxisDialog"));
    controller.reset();
    EXPECT_EQ(dialogs.Calls.back().What, QStringLiteral("ReleaseChartDialogs"));
}

TEST_F(CurveChart, ZoomStepsStopBeforeTheLimitAndResetPutsTheScalingBack)
{
    signalCurve();
    double previous = xRange();
    int steps = 0;
    // Sixty tries are more than the limit admits. Counting just the steps that narrow the range
    // shows both that the allowed ones work and that the later ones change nothing.
    for (int i = 0; i < 60; ++i) {
        controller->ZoomByPercent(false, QPointF(), ZoomInPercent);
        const double now = xRange();
        if (now < previous)
            ++steps;
        previous = now;
    }
    // 1.25^41 is below 10000, 1.25^42 above.
    EXPECT_EQ(steps, 41);
    EXPECT_LE(controller->ZoomFactor, MaxZoomFactor);
    EXPECT_NEAR(controller->ZoomFactor, std::pow(1.25, 41), 1e-6);
    // 1.25^41 is about 9404, so 100 s have shrunk to about 0.0106 s. A 42nd step would have
    // reached about 11755.
    EXPECT_NEAR(xRange(), 100 / std::pow(1.25, 41), 1e-9);
    EXPECT_TRUE(controller->PanningAllowed);

    controller->ResetAxes();
    double minimum;
    EXPECT_DOUBLE_EQ(xRange(&minimum), 100);
    EXPECT_DOUBLE_EQ(minimum, 0);
    EXPECT_EQ(controller->ZoomFactor, 1.0);
    EXPECT_EQ(controller->AxisZoomFactors, std::vector<double>({1.0}));
    EXPECT_FALSE(controller->PanningAllowed);

    // Zooming out near 0: 80 % would start below the time axis' lower limit 0, so the step moves towards 100 %
    // until the range starts at 0.
    chart->BottomAxis()->SetMinMax(2, 38);
    // With false as first argument the zoom goes around the middle of the range, here 20. At 80 %
    // the width 36 would become 36 / 0.8 = 45, that is -2.5 .. 42.5. At 90 % it becomes 36 / 0.9 =
    // 40, that is 0 .. 40, and the zoom factor goes from 1 to 0.9.
    controller->ZoomByPercent(false, QPointF(), ZoomOutPercent);
    EXPECT_NEAR(xRange(&minimum), 40, 1e-9);
    EXPECT_NEAR(minimum, 0, 1e-9);
    EXPECT_NEAR(controller->ZoomFactor, 0.9, 1e-12);
}

TEST_F(CurveChart, ZoomAroundTheMouseAndByRectangle)
{
    signalCurve();
    // Around the mouse: the value under it keeps its share of the range on both axes.
    const QPoint at = pixel(30, 6);
    // The rounded pixel is turned back into values, since 30 and 6 rarely fall on a whole pixel.
    // The expected limits are then computed from the position really used, which allows a
    // tolerance of 1e-9.
    const double x = chart->BottomAxis()->Axis()->pixelToCoord(at.x());
    const double y = signal->Axis->Axis()->pixelToCoord(at.y());
    // 200 % halves both ranges. With x near 30 the time axis goes to about 15 .. 65, and with y
    // near 6 the signal axis goes to about 3 .. 8, so the mouse stays at 30 % and 60 % of them.
    // The position is passed in screen coordinates.
    controller->ZoomByPercent(true, chart->mapToGlobal(QPointF(at)), 200);
    double minimum, maximum;
    GetAxisRange(chart->BottomAxis(), minimum, maximum);
    EXPECT_NEAR(minimum, x / 2, 1e-9);
    EXPECT_NEAR(maximum, x + (100 - x) / 2, 1e-9);
    GetAxisRange(signal->Axis, minimum, maximum);
    EXPECT_NEAR(minimum, y / 2, 1e-9);
    EXPECT_NEAR(maximum, y + (10 - y) / 2, 1e-9);
    EXPECT_NEAR(controller->ZoomFactor, 2, 1e-12);
    EXPECT_NEAR(controller->AxisZoomFactors[0], 2, 1e-12);

    // Both ranges have to be back at their stored scaling before pixel() is asked for the corners,
    // and the zoom factor has to start from 1 again for the 2.5 expected below.
    controller->ResetAxes();
    layout();
    // Pixels count downwards, so the larger value 8 gives the top edge and 4 the bottom. The
    // rectangle covers 40 of 100 s, which makes the zoom factor 100 / 40 = 2.5.
    const QRect rect(pixel(20, 8), pixel(60, 4));
    controller->ZoomToRectangle(rect);
    GetAxisRange(chart->BottomAxis(), minimum, maximum);
    EXPECT_NEAR(minimum, 20, 0.2);
    EXPECT_NEAR(maximum, 60, 0.2);
    GetAxisRange(signal->Axis, minimum, maximum);
    EXPECT_NEAR(minimum, 4, 0.05);
    EXPECT_NEAR(maximum, 8, 0.05);
    EXPECT_NEAR(controller->ZoomFactor, 2.5, 0.05);
    EXPECT_TRUE(controller->PanningAllowed);
}

TEST_F(CurveChart, PanningLeftPastZeroKeepsTheMinimumAndShrinksTheRange)
{
    signalCurve();
    chart->BottomAxis()->SetMinMax(10, 90);
    layout();
    // One pixel stands for 80 / length seconds, which is the tolerance used for the maximum below,
    // because the quarter is cut to whole pixels.
    const int length = chart->BottomAxis()->Axis()->axisRect()->width();
    // A quarter of the axis to the left: 20 s, of which 10 lie before 0.
    controller->ScrollX(-length / 4);
    double minimum, maximum;
    GetAxisRange(chart->BottomAxis(), minimum, maximum);
    // The full step would lead to -10 .. 70. The minimum stops at 0 while the maximum still moves
    // by about 20, so the range shrinks from 80 to about 70.
    EXPECT_DOUBLE_EQ(minimum, 0);
    EXPECT_NEAR(maximum, 70, 80.0 / length);
    // To the right there is no upper limit: the range keeps its width.
    const double width = maximum - minimum;
    controller->ScrollX(length / 4);
    GetAxisRange(chart->BottomAxis(), minimum, maximum);
    EXPECT_NEAR(maximum - minimum, width, 1e-9);
    // The step is now a quarter of the smaller range, about 17.5 s, and both ends move by it.
    EXPECT_NEAR(minimum, width / 4, 70.0 / length);
}

TEST_F(CurveChart, AZoomStepAndAPanStepReplotOnce)
{
    signalCurve();
    controller->AddComment(QStringLiteral("Peak"), 40, 5);
    // Replots still waiting from the preparation are worked off before the spy is created, or they
    // would be counted for the zoom step. The comment is on the chart because it has to be moved
    // with each change of range, and that must not cost a replot of its own.
    QCoreApplication::processEvents();
    QSignalSpy replots(chart, &QCustomPlot::afterReplot);
    controller->ZoomByPercent(false, QPointF(), ZoomInPercent);
    ASSERT_TRUE(WaitFor([&] { return replots.count() > 0; }));
    // WaitFor returns at the first replot. Another round of the event loop gives a second one that
    // is already queued the chance to be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
    replots.clear();
    controller->ScrollX(-20);
    ASSERT_TRUE(WaitFor([&] { return replots.count() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
}

TEST_F(CurveChart, CrosshairFollowsTheSelectedCurve)
{
    signalCurve();
    // Without a selected curve nothing happens.
    controller->SetCrosshairActive(true);
    EXPECT_FALSE(controller->CrosshairActive);
    EXPECT_TRUE(moves.empty());

    controller->SelectCurve(0);
    controller->SetCrosshairActive(true);
    ASSERT_TRUE(controller->CrosshairActive);
    EXPECT_TRUE(controller->CrosshairVLine->Active());
    ASSERT_FALSE(moves.empty());
    // The point nearest the middle of the time axis.
    EXPECT_EQ(moves.back(), std::pair(50.0, 5.0));
    EXPECT_EQ(controller->GetCrosshairX(), 50);

    // Locked to the data: the nearest point; locked to the curve: interpolated.
    controller->MoveCrosshairToX(72);
    // The points lie 10 apart, so 72 goes to the point at 70, where the curve has the value 7.
    EXPECT_EQ(moves.back(), std::pair(70.0, 7.0));
    controller->SetCrosshairLockToData(false);
    controller->MoveCrosshairToX(72);
    EXPECT_EQ(moves.back().first, 72);
    EXPECT_NEAR(moves.back().second, 7.2, 1e-12);
    // The opposite direction: y = x / 10 reaches 3.5 at x = 35, halfway between the points at 30
    // and 40.
    controller->MoveCrosshairToY(3.5);
    EXPECT_NEAR(moves.back().first, 35, 1e-12);
    // Beyond the curve there is nothing to interpolate: the crosshair stays.
    const size_t count = moves.size();
    controller->MoveCrosshairToX(130);
    EXPECT_EQ(moves.size(), count);

    // Dragging the vertical line moves it along the curve and does not zoom.
    layout();
    // The crosshair stands at 35 since the last move that counted. The grip is taken at the height
    // of y = 8, well above the curve's 3.5 there, so that the mouse meets the line and not the
    // curve.
    const QPoint line(pixel(35, 0).x(), pixel(0, 8).y());
    SendMouse(chart, QEvent::MouseMove, line);
    EXPECT_EQ(chart->cursor().shape(), Qt::SizeHorCursor);
    // The curve rises by 0.1 per second, so the tolerance of 0.2 s for x below becomes 0.02 for y.
    Drag(chart, {line, pixel(60, 8)});
    EXPECT_NEAR(controller->GetCrosshairX(), 60, 0.2);
    EXPECT_NEAR(moves.back().second, 6, 0.02);
    EXPECT_FALSE(controller->DraggingVLine);
    EXPECT_EQ(controller->ZoomFactor, 1.0);

    controller->SetCrosshairActive(false);
    // Switching off is reported as a last move with NaN for both values. NaN is unequal to itself,
    // so the pair cannot be compared as the others are.
    EXPECT_TRUE(std::isnan(moves.back().first) && std::isnan(moves.back().second));
    EXPECT_FALSE(controller->CrosshairVLine->Active());
    EXPECT_TRUE(std::isnan(controller->GetCrosshairX()));
}

TEST_F(CurveChart, OnALogarithmicAxisTheCrosshairInterpolatesInLogarithms)
{
    signal = controller->AddAxis(QStringLiteral("Signal"));
    controller->AddCurve({1, 100, 1000}, {0, 2, 5}, signal);
    // Between the points (1, 0) and (100, 2) the value 10 lies 9 / 99 of the way, which gives 2 *
    // 9 / 99 = 18 / 99, about 0.18.
    const double y = controller->InterpolateYAtX(0, 10);
    EXPECT_NEAR(y, 18.0 / 99, 1e-12); // linear while the axis is linear
    SetAxisLogarithmic(chart->BottomAxis(), true);
    // In logarithms 10 is halfway between 1 and 100, so the result is halfway between 0 and 2.
    EXPECT_NEAR(controller->InterpolateYAtX(0, 10), 1, 1e-12);
    // When y is given, the scale of the y axis decides. The value 1 is halfway between 0 and 2, so
    // x is 1 + 99 / 2 = 50.5, although the time axis is logarithmic by now.
    EXPECT_NEAR(controller->InterpolateXAtY(0, 1), 50.5, 1e-12); // y stays linear
    SetAxisLogarithmic(signal->Axis, true);
    // The share of the way from 2 to 5 at which 3 lies in logarithms, about 0.4425. The result x
    // is still taken linearly between 100 and 1000, which gives about 498.3.
    const double t = (std::log10(3) - std::log10(2)) / (std::log10(5) - std::log10(2));
    EXPECT_NEAR(controller->InterpolateXAtY(0, 3), 100 + t * 900, 1e-9);
}

TEST_F(CurveChart, ErrorBarsWidenAManualRangeOnly)
{
    signalCurve();
    // This axis gets no range of its own, so its scale stays automatic and serves as the
    // counterpart to the manual signal axis.
    TAxisReference* automatic = controller->AddAxis(QStringLiteral("Ratio"));
    controller->AddCurve({0, 100}, {1, 2}, automatic);
    // Unequal arrays add nothing.
    controller->AddErrorBars({0, 50}, {1, 2}, {1}, signal, 0);
    EXPECT_TRUE(controller->ErrorSeries.empty());

    TDArray errors(times().size(), 1.0);
    errors[10] = 2; // 10 +- 2
    TDArray y;
    for (double x : times())
        y.push_back(x / 10);
    controller->AddErrorBars(times(), y, errors, signal, 0);
    controller->AddErrorBars({0, 100}, {1, 2}, {0.5, 0.5}, automatic, 1);
    ASSERT_EQ(controller->ErrorSeries.size(), 2u);
    // The search goes by the curve index passed last to AddErrorBars, and -1 means that the curve
    // has no bars.
    EXPECT_EQ(controller->IndexOfErrorSeries(1), 1);
    EXPECT_EQ(controller->IndexOfErrorSeries(5), -1);
    // Bars are added hidden and in the colour of their curve; SetErrorBarsVisible below brings
    // them up.
    EXPECT_FALSE(controller->ErrorSeries[0].Series->Active());
    EXPECT_EQ(controller->ErrorSeries[0].Series->SeriesColor(), controller->GetSeries(0)->SeriesColor());

    // Bars from -1 to 12: the manual 0 .. 10 goes 5 % of 13 beyond both.
    controller->SetErrorBarsVisible(true);
    EXPECT_TRUE(controller->ErrorSeries[0].Series->Active());
    // The limits become -1.65 and 12.65. The scale has to stay manual after the widening, and the
    // automatic axis must not be turned into a manual one by it.
    const TAxisScale scale = signal->Axis->Scale();
    EXPECT_NEAR(scale.Minimum, -1 - 0.65, 1e-12);
    EXPECT_NEAR(scale.Maximum, 12 + 0.65, 1e-12);
    EXPECT_FALSE(scale.Automatic);
    EXPECT_TRUE(automatic->Axis->Scale().Automatic);
    controller->SetErrorBarsVisible(false);
    EXPECT_FALSE(controller->ErrorSeries[1].Series->Active());

    // The selected curve's bars are drawn wider.
    controller->SelectCurve(0);
    EXPECT_EQ(controller->ErrorSeries[0].Series->LinePen().Width, DefaultLineWidth + 1);
    // Selecting the other curve has to take the extra width back from the bars selected before.
    controller->SelectCurve(1);
    EXPECT_EQ(controller->ErrorSeries[0].Series->LinePen().Width, DefaultLineWidth);
    controller->ClearSeries(false);
    EXPECT_TRUE(controller->ErrorSeries.empty());
}

TEST_F(CurveChart, ACommentKeepsItsValuesThroughZoomAndPan)
{
    signalCurve();
    const QPoint at = pixel(30, 6);
    controller->InsertCommentAtMouse(chart->mapToGlobal(at));
    ASSERT_EQ(controller->GetCommentCount(), 1);
    TFixableComment* comment = controller->GetComment(0);
    // The comment is a child of the window and not of the chart, so its position is compared with
    // chart points mapped to the window.
    EXPECT_EQ(comment->parentWidget(), &window);
    EXPECT_NEAR(comment->XValue(), 30, 0.2);
    EXPECT_NEAR(comment->YValue(), 6, 0.05);
    KIVO_WAIT_EQ(comment->pos(), chart->mapTo(&window, at));
    // Zoom and pan may change where the comment stands but not what it is pinned to, so these
    // values are compared exactly at the end and not within a tolerance.
    const double x = comment->XValue(), y = comment->YValue();

    // At the pixel of its values, rounded.
    const auto placedAt = [&](double vx, double vy) {
        // The pixel is worked out after the replot, from the ranges the comment was placed by. The
        // Manhattan length adds both directions, so a deviation of one pixel is accepted in x or
        // in y but not in both.
        layout();
        return (comment->pos() - chart->mapTo(&window, pixel(vx, vy))).manhattanLength() <= 1;
    };
    controller->ZoomByPercent(false, QPointF(), ZoomInPercent);
    EXPECT_TRUE(placedAt(x, y));
    controller->ScrollX(-30);
    EXPECT_TRUE(placedAt(x, y));
    controller->ResetAxes();
    EXPECT_TRUE(placedAt(x, y));
    EXPECT_EQ(comment->XValue(), x);
    EXPECT_EQ(comment->YValue(), y);

    // Restored on a hidden chart, a comment only takes its text; showing the chart shows it at its values.
    controller->ShowChart(false);
    EXPECT_FALSE(comment->GetVisible());
    controller->AddComment(QStringLiteral("Stored"), 70, 2);
    TFixableComment* stored = controller->GetComment(1);
    EXPECT_FALSE(stored->GetVisible());
    EXPECT_EQ(stored->GetLine(0), QStringLiteral("Stored"));
    controller->ShowChart(true);
    EXPECT_TRUE(stored->GetVisible());
    layout();
    EXPECT_LE((stored->pos() - chart->mapTo(&window, pixel(70, 2))).manhattanLength(), 1);

    // Closing one releases it and tells the main window.
    controller->CommentClosed(controller->Comments.at(1));
    EXPECT_EQ(controller->GetCommentCount(), 1);
    // The counter runs from the start of the test: inserting and adding comments did not raise it,
    // closing this one did.
    EXPECT_EQ(commentsChanged, 1);
    controller->ClearComments();
    EXPECT_EQ(controller->GetCommentCount(), 0);
}

TEST_F(CurveChart, FineLabelsUseSixDigits)
{
    signalCurve();
    signal->NumberFormat = TTestCurveController::explicitFormat(vRawData, 1);
    QString text;
    controller->FormatAxisLabel(signal->Axis, 5, text);
    EXPECT_EQ(text, FormatValue(5, signal->NumberFormat, true, ChartProcessType));
    signal->Axis->SetMinMax(0, 0.001);
    layout();
    // These two conditions make sure that the case is a fine one: there is a step between labels,
    // and it is smaller than 0.1. Otherwise the check of the fine format below would say little.
    ASSERT_GT(signal->Axis->LabelIncrement(), 0);
    ASSERT_LT(signal->Axis->LabelIncrement(), 0.1);
    controller->FormatAxisLabel(signal->Axis, 0.0004, text);
    EXPECT_EQ(text, FormatValue(0.0004, FineLabelFormat(signal->NumberFormat), true, ChartProcessType));
    // If both formats gave the same text, the check above would pass even without the switch to
    // the fine one.
    EXPECT_NE(text, FormatValue(0.0004, signal->NumberFormat, true, ChartProcessType));
}

namespace {

// The labels an axis shows inside its range, with their pixel positions along it.
struct ShownLabels {
    // Pixels and Texts run in parallel: entry i of both belongs to the same label, as they are
    // filled together.
    std::vector<double> Pixels;
    QStringList Texts;
};
ShownLabels shownLabels(TChartAxis* axis)
{
    ShownLabels shown;
    double minimum, maximum;
    axis->GetRange(minimum, maximum);
    const QVector<double> ticks = axis->Axis()->tickVector();
    const QVector<QString> texts = axis->Axis()->tickVectorLabels();
    // A billionth of the range is allowed at both ends, so that a tick meant to stand exactly on a
    // limit is not lost to rounding.
    const double slack = (maximum - minimum) * 1e-9;
    // The tick and label vectors are read up to the shorter one, so a tick without a text is left
    // out.
    for (int i = 0; i < ticks.size() && i < texts.size(); ++i) {
        if (ticks[i] < minimum - slack || ticks[i] > maximum + slack)
            continue;
        shown.Pixels.push_back(axis->Axis()->coordToPixel(ticks[i]));
        shown.Texts.append(texts[i]);
    }
    return shown;
}

} // namespace

TEST_F(CurveChart, ValueLabelsNeitherCrowdNorThinOutAtAnyRangeAndWidth)
{
    signalCurve();
    struct Range {
        const char* name;
        double minimum, maximum;
        int digits;
        bool log;
    };
    // The ranges strain the labels in different ways: steps finer than the format's decimals (0 ..
    // 1 with none), long texts (-3000 .. 250000), and logarithmic ranges over six decades, one
    // decade and less than one (100 .. 250).
    const Range ranges[] = {
        {"0 .. 1 without decimals", 0, 1, 0, false},
        {"0 .. 4", 0, 4, 2, false},
        {"0 .. 65000", 0, 65000, 0, false},
        {"-3000 .. 250000", -3000, 250000, 0, false},
        {"0 .. 0.001", 0, 0.001, 3, false},
        {"log 1 .. 1e6", 1, 1e6, 0, true},
        {"log 1 .. 10", 1, 10, 1, true},
        {"log 100 .. 250", 100, 250, 0, true},
    };
    const QSize sizes[] = {{420, 260}, {1600, 900}};
    // The font of the value axis is used to measure the labels of both axes.
    const QFontMetrics metrics(signal->Axis->LabelFont());
    const auto check = [&](TChartAxis* axis, bool large) {
        const ShownLabels shown = shownLabels(axis);
        SCOPED_TRACE(shown.Texts.join(QLatin1Char('|')).toStdString());
        // Not thinned out to one or two; more on a large chart.
        EXPECT_GE(shown.Texts.size(), large ? 5 : 3);
        // No two alike (fine steps get their digits) and none overlapping the next.
        EXPECT_EQ(QSet<QString>(shown.Texts.begin(), shown.Texts.end()).size(), shown.Texts.size());
        for (int i = 1; i < shown.Texts.size(); ++i) {
            // The pixels of a vertical axis fall as its values rise, so the sign of the distance
            // depends on the axis.
            const double distance = std::fabs(shown.Pixels[size_t(i)] - shown.Pixels[size_t(i) - 1]);
            // Labels side by side are taken as centred on their ticks, so half of each must fit
            // between the two: texts 40 and 60 wide need 50 pixels. Labels above each other need
            // the height of one line.
            const double needed = axis->Horizontal()
                ? (metrics.horizontalAdvance(shown.Texts[i]) + metrics.horizontalAdvance(shown.Texts[i - 1])) / 2.0
                : metrics.height();
            EXPECT_GE(distance, needed) << shown.Texts[i - 1].toStdString() << " / " << shown.Texts[i].toStdString();
        }
    };
    for (const QSize size : sizes) {
        chart->setGeometry(QRect(QPoint(40, 30), size));
        window.resize(size + QSize(80, 60));
        for (const Range& r : ranges) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 x %3")
                             .arg(QLatin1String(r.name))
                             .arg(size.width())
                             .arg(size.height())
                             .toStdString());
            signal->NumberFormat = TTestCurveController::explicitFormat(vRawData, r.digits);
            controller->XAxis->NumberFormat = TTestCurveController::explicitFormat(vRawData, r.digits);
            for (TAxisReference* axisRef : {signal, controller->XAxis.get()}) {
                axisRef->Axis->SetLogarithmic(r.log);
                axisRef->Axis->SetMinMax(r.minimum, r.maximum);
                // The label steps depend on the format, the kind of scale and the range, so this
                // call follows once all three are set.
                controller->UpdateAxisLabels(axisRef);
            }
            layout();
            // Non-log ranges have room for five labels upright on the large chart.
            const bool large = size.width() > 1000 && !r.log;
            {
                SCOPED_TRACE("value axis");
                check(signal->Axis, large);
            }
            {
                SCOPED_TRACE("time axis");
                check(chart->BottomAxis(), large);
            }
        }
    }
    // Increments computed while the chart was hidden and narrow follow it when it is shown wide.
    for (TAxisReference* axisRef : {signal, controller->XAxis.get()}) {
        axisRef->NumberFormat = TTestCurveController::explicitFormat(vRawData, 0);
        axisRef->Axis->SetLogarithmic(false);
        axisRef->Axis->SetMinMax(0, 65000);
    }
    chart->hide();
    chart->setGeometry(40, 30, 120, 90);
    // The steps are worked out here for a hidden chart of 120 x 90, where few labels fit. If they
    // were kept, the chart shown 1200 wide would have too few.
    controller->UpdateAxisLabels(signal);
    controller->UpdateAxisLabels(controller->XAxis.get());
    chart->setGeometry(40, 30, 1200, 800);
    chart->show();
    layout();
    EXPECT_GE(shownLabels(signal->Axis).Texts.size(), 6);
    EXPECT_GE(shownLabels(chart->BottomAxis()).Texts.size(), 6);
    // A chart laid out narrow and then made wide draws, at the one replot of its resize, the labels of its new
    // width: the ticks are set up before the layout, at the width of the layout before.
    chart->setGeometry(40, 30, 160, 120);
    layout();
    chart->setGeometry(40, 30, 1200, 800);
    // There is deliberately no layout() before this: a second replot would hide that the first one
    // still drew the ticks of the narrow chart.
    EXPECT_GE(shownLabels(signal->Axis).Texts.size(), 6);
    EXPECT_GE(shownLabels(chart->BottomAxis()).Texts.size(), 6);
}

TEST_F(CurveChart, PrintedChartsShowTheReadOutsAndCommentsAtTheirPlaces)
{
    signalCurve();
    controller->SelectCurve(0);
    controller->SetCrosshairActive(true);
    ASSERT_EQ(moves.back(), std::pair(50.0, 5.0));
    layout();
    // Prints the chart into a bitmap of twice its 800 x 600, so the positions measured below are
    // pixels of the enlarged picture and not of the widget.
    const auto render = [&](const QString& xText, const QString& yText) {
        auto bitmap = std::make_unique<TZEPBitmap>(1600, 1200, QImage::Format_RGB32);
        EXPECT_TRUE(ChartRendererOf(*controller)->RenderChartImage(&bitmap, {}, xText, yText, true, true, false, 2));
        return QImage(*bitmap);
    };
    // This print is the reference. Each later one adds a single thing, so that the rectangle of
    // the difference shows where that thing was drawn. This works because two prints of the same
    // state agree in every pixel, which is checked first.
    const QImage plain = render({}, {});
    ASSERT_EQ(plain.size(), QSize(1600, 1200));
    // Printing leaves nothing behind that a second print would show.
    ASSERT_TRUE(difference(plain, render({}, {})).isEmpty());
    const QColor grey = ToQColor(controller->CrosshairColor);
    // The lines are found by their colour: the column with the most grey pixels is the vertical
    // line, the row with the most is the horizontal one. The result is -1 if the colour does not
    // occur, which the two conditions after it rule out.
    const int lineX = longestLine(plain, grey, true);
    const int lineY = longestLine(plain, grey, false);
    ASSERT_GT(lineX, 0);
    ASSERT_GT(lineY, 0);

    // The x read-out stands right of the vertical line, above its lower end; the y read-out right of the
    // horizontal line's left end, above it.
    const QRect xText = difference(plain, render(QStringLiteral("X: 50 s"), {}));
    ASSERT_FALSE(xText.isEmpty());
    // Image rows count downwards, so a bottom greater than lineY lies below the horizontal line
    // and a smaller one above it.
    EXPECT_GE(xText.left(), lineX + 2);
    EXPECT_LE(xText.left(), lineX + 20);
    EXPECT_GT(xText.bottom(), lineY);
    const QRect yText = difference(plain, render({}, QStringLiteral("Y: 5.0")));
    ASSERT_FALSE(yText.isEmpty());
    EXPECT_LT(yText.bottom(), lineY);
    EXPECT_GE(yText.bottom(), lineY - 40);
    EXPECT_LT(yText.left(), lineX);

    // A comment at the crosshair's point is written from the lines' crossing on.
    controller->AddComment(QStringLiteral("Peak here"), 50, 5);
    // The comment is pinned to 50 and 5, the values of the crosshair, so its text should start
    // near the crossing already measured.
    const QRect comment = difference(plain, render({}, {}));

    ASSERT_FALSE(comment.isEmpty());
    EXPECT_NEAR(comment.left(), lineX, 8);
    EXPECT_NEAR(comment.top(), lineY, 12);
    // More than 40 pixels in width means that a text was written and not just a mark set.
    EXPECT_GT(comment.width(), 40);

    // Skipping leaves the test here, so without the tool the image checks above have still run and
    // just the PDF part is left out.
    if (!QFile::exists(QStringLiteral("/usr/bin/pdftotext")))
        GTEST_SKIP() << "poppler-utils are missing";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.pdf"));
    {
        // The block ends before the file is read, because the PDF is complete once painting has
        // ended. The painter is declared after the writer and so is destroyed before it.
        QPdfWriter writer(path);
        QPainter painter(&writer);
        // A QPicture replays the drawing commands, so texts reach the PDF as text and can be found
        // by pdftotext. A chart drawn as pixels would fail here.
        const QPicture picture = ChartRendererOf(*controller)->CopyToPicture(QSize(800, 600), "X: 50 s", "Y: 5.0");
        painter.drawPicture(0, 0, picture);
    }
    QProcess process;
    // The dash as output name sends the text to standard output, where it is read below.
    process.start(QStringLiteral("/usr/bin/pdftotext"), {path, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    for (const char* expected : {"X: 50 s", "Y: 5.0", "Peak here"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected << "\n" << text.toStdString();
}

TEST_F(CurveChart, CurvesOfAWellAndClicksOnCurves)
{
    signalCurve();
    controller->AddCurve(times(), TDArray(times().size(), 2.0), signal);
    controller->AddCurve(times(), TDArray(times().size(), 3.0), signal);
    const TCell a1 {0, 0}, b2 {1, 1}, c3 {2, 2};
    // Each point of a curve gets its own list of wells. Curve 1 stands for two wells, with a1 in
    // second place, so the search below must look beyond the first entry.
    controller->SetCurveData(0, nullptr, TCellArrayArray(times().size(), TCellArray {a1}), -1, false);
    controller->SetCurveData(1, nullptr, TCellArrayArray(times().size(), TCellArray {b2, a1}), -1, false);
    controller->SetCurveData(2, nullptr, TCellArrayArray(times().size(), TCellArray {c3}), -1, false);
    std::vector<int32_t> indices;
    controller->CurvesOfWell(0, 0, indices);
    EXPECT_EQ(indices, std::vector<int32_t>({0, 1}));
    // A hidden curve stands for no well.
    controller->GetSeries(0)->SetActive(false);
    controller->CurvesOfWell(0, 0, indices);
    // The list still held 0 and 1 from the call before, so this also shows that CurvesOfWell
    // replaces its contents and does not append.
    EXPECT_EQ(indices, std::vector<int32_t>({1}));
    controller->SelectCurveOfWell(c3);
    EXPECT_EQ(controller->SelectedIndex, 2);
    // A well without a curve leaves the selection as it was.
    controller->SelectCurveOfWell(TCell {7, 7});
    EXPECT_EQ(controller->SelectedIndex, 2);

    // Without the crosshair a click selects the curve; with it, a click on the selected curve moves the crosshair
    // there and one on another curve selects that one.
    controller->HandleSeriesClick(controller->GetSeries(1), 0, 0);
    EXPECT_EQ(controller->SelectedIndex, 1);
    controller->SetCrosshairLockToData(false);
    controller->SetCrosshairActive(true);
    layout();
    // The click passes its x pixel and 0 for y, far from the curve. The 2 expected below therefore
    // comes from the curve's value at x, not from the height of the click.
    controller->HandleSeriesClick(controller->GetSeries(1), pixel(20, 0).x(), 0);
    EXPECT_NEAR(controller->GetCrosshairX(), 20, 0.2);
    EXPECT_NEAR(moves.back().second, 2, 1e-12);
    // The click is at 80, but the crosshair is expected at 20 afterwards: a click on another curve
    // changes the selection and does not use its own position.
    controller->HandleSeriesClick(controller->GetSeries(2), pixel(80, 0).x(), 0);
    EXPECT_EQ(controller->SelectedIndex, 2);
    // The crosshair went along to the same x on the new curve.
    EXPECT_NEAR(controller->GetCrosshairX(), 20, 0.2);
    EXPECT_NEAR(moves.back().second, 3, 1e-12);
}

TEST_F(CurveChart, AxisScaleStatesForTheMainWindowsControls)
{
    signalCurve();
    struct Case {
        const char* what;
        bool automaticMinimum, automaticMaximum;
        double lowerLimit;
        bool zeroBased, autoScale;
    };
    // In these cases one automatic end makes a scale zero-based, and two automatic ends make it
    // automatic without that. A lower limit of 1 rules out zero, so the last case sets neither
    // flag although its maximum is automatic. The limit -1.7e308 is close to the lowest double and
    // amounts to no limit.
    const Case cases[] = {
        {"automatic", true, true, 0, false, true},
        {"manual", false, false, 0, false, false},
        {"automatic maximum from zero", false, true, 0, true, true},
        {"automatic minimum from zero", true, false, -1.7e308, true, true},
        {"never at zero", false, true, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scale is changed as a copy and takes effect with SetScale. Every case sets the same
        // 2 .. 8, so the flags cannot come from a minimum that happens to be 0.
        TAxisScale scale = signal->Axis->Scale();
        scale.SetMinMax(2, 8);
        scale.SetAutomaticMinimum(c.automaticMinimum);
        scale.SetAutomaticMaximum(c.automaticMaximum);
        signal->Axis->SetScale(scale);
        signal->LowerLimit = c.lowerLimit;
        const TAxisScaleState state = controller->GetAxisScaleState(signal);
        EXPECT_EQ(state.ZeroBased, c.zeroBased);
        EXPECT_EQ(state.AutoScale, c.autoScale);
        EXPECT_FALSE(state.Log);
    }
    // The switch must leave the reported range at 0 .. 100, even though 0 has no logarithm.
    SetAxisLogarithmic(chart->BottomAxis(), true);
    const TAxisScaleState x = controller->GetXAxisInfo();
    EXPECT_TRUE(x.Log);
    EXPECT_DOUBLE_EQ(x.Min, 0);
    EXPECT_DOUBLE_EQ(x.Max, 100);
}
