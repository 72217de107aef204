/*
 * Drives a chart controller against a real, shown chart widget and checks the result through
 * return values, callbacks, rendered pixels and the number of replots. Most tests share one
 * fixture: curves go in through the controller, a replot fixes the axis geometry, and then mouse
 * events or pixel probes are aimed at positions computed from that geometry. Tests that count
 * replots first drain the event queue, attach a spy, and drain the queue again after the expected
 * replot so that a surplus one would be counted too. Lifetime and window layout need their own
 * ownership, so those tests build chart and controller themselves.
 */
#include "core/GlobalPaths.h"
#include "core/formats/FormatSettings.h"
#include "core/widgets/GuiHelpers.h"
#include "tests/charts/widgets/ChartTestController.h"
#include "tests/support/gui/RecordingChartSettings.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// Every test gets a fresh 800 by 600 chart with titled axes. The titles are also what the PDF test
// later looks for in the extracted text.
class ChartController : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bitmap test renders at this same 800 by 600 and probes it with widget coordinates,
        // so changing the size here moves its probes off the curves.
        chart.resize(800, 600);
        chart.show();
        // Lets the show and resize events run now, so that they do not mix with what a test
        // triggers itself.
        QCoreApplication::processEvents();
        chart.BottomAxis()->SetTitle(QStringLiteral("Time in seconds"));
        chart.LeftAxis()->SetTitle(QStringLiteral("Signal"));
    }

    // Returns the controller's index, or its negative refusal unchanged; the title is set only
    // when a series exists. The titles passed in carry a space at each end, which selection swaps
    // for angle brackets.
    int addCurve(const TDArray& x, const TDArray& y, const QString& title)
    {
        const int index = controller.AddLineSeries(x, y);
        if (index >= 0)
            controller.GetSeries(index)->SetTitle(title);
        return index;
    }
    // Three flat curves over 0..10: y = 1 (palette red), 2 (blue), 3 (green).
    void addThreeCurves()
    {
        const TDArray x = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        addCurve(x, TDArray(x.size(), 1.0), QStringLiteral(" A01 "));
        addCurve(x, TDArray(x.size(), 2.0), QStringLiteral(" B02 "));
        addCurve(x, TDArray(x.size(), 3.0), QStringLiteral(" C03 "));
    }
    // Converts axis values to the nearest widget pixel through the series' own axes. The result is
    // only as current as the last replot, so call layout() after adding curves or changing a range
    // and before asking for a pixel.
    QPoint pixelOf(TChartSeries* series, double x, double y)
    {
        return QPoint(int(std::lround(series->keyAxis()->coordToPixel(x))),
            int(std::lround(series->valueAxis()->coordToPixel(y))));
    }
    // Replots synchronously, unlike the queued replots that the counting tests wait for.
    void layout() { chart.replot(); }

    TChart chart;
    // Declared after the chart so that it is destroyed first, while the chart it points to still
    // exists.
    TTestChartController controller {&chart};
};

// Compares channel by channel, leaving room for smoothing and for the loss in 16-bit bitmaps: a
// green of 128 keeps six bits there and reads back as 130, within the tolerance of 6.
bool near(QColor a, QColor b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST_F(ChartController, AddLineSeriesRefusesMissingEmptyOrUnequalArrays)
{
    EXPECT_EQ(controller.AddLineSeries(TDArray(), TDArray()), -1);
    // Two x values against one y: the lengths must match, the longer array is not cut.
    EXPECT_EQ(controller.AddLineSeries(TDArray {1, 2}, TDArray {1}), -1);
    // The pointer overload is given a count of 3 with no data behind it, so the pointers must be
    // checked before the count is used.
    EXPECT_EQ(controller.AddLineSeries(nullptr, nullptr, 3), -1);
    EXPECT_FALSE(controller.HasSeries());
    // Asked of the chart as well as the controller, because a refused call must not leave a series
    // behind in either.
    EXPECT_EQ(chart.SeriesCount(), 0);

    // The arrays below are valid, so the -1 can only come from the missing chart. The calls after
    // it have no expectation: getting through them without a crash is the check.
    TTestChartController withoutChart(nullptr);
    EXPECT_EQ(withoutChart.AddLineSeries(TDArray {1}, TDArray {1}), -1);
    withoutChart.SelectCurve(0);
    withoutChart.ResetZoom();
    withoutChart.SaveChartImage(QStringLiteral("C:\\x.bmp"), {}, {}, false, false);
}

TEST_F(ChartController, NaNIsAGapThatKeepsItsIndex)
{
    const TDArray x = {0, 1, 2, 3, 4};
    // The third value is the gap. Count stays 5 and YValue(2) stays NaN, so point indexes still
    // match the positions in the source arrays.
    const TDArray y = {1, 2, kNaN, 2, 1};
    const int index = addCurve(x, y, QStringLiteral(" A01 "));
    ASSERT_EQ(index, 0);
    TChartSeries* series = controller.GetSeries(0);
    EXPECT_EQ(series->Count(), 5);
    EXPECT_TRUE(std::isnan(series->YValue(2)));
    EXPECT_EQ(controller.PointLabels.size(), 1u);
    // NaN takes no part in the range: of 1, 2, NaN, 2, 1 the extremes are 1 and 2.
    EXPECT_DOUBLE_EQ(controller.GetMinYValue(nullptr, true), 1);
    EXPECT_DOUBLE_EQ(controller.GetMaxYValue(nullptr, true), 2);

    // Drawn against a range that shows 0: nothing of the curve at (2, 0), its neighbours drawn.
    chart.LeftAxis()->SetMinMax(-1, 3);
    layout();
    const QImage image = chart.grab().toImage();
    // Colours are stored with red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
    const QColor red = ToQColor(0x0000FF);
    const QPoint gap = pixelOf(series, 2, 0);
    // Probes nine pixels in the column at x = 2 around y = 0. A NaN drawn as zero would put the
    // curve through this spot.
    for (int dy = -4; dy <= 4; ++dy)
        EXPECT_FALSE(near(image.pixelColor(gap.x(), gap.y() + dy), red)) << dy;
    EXPECT_TRUE(near(image.pixelColor(pixelOf(series, 1, 2)), red));
    // Hit testing has to agree with the drawing: neither the series nor the chart may report a
    // point in the gap.
    EXPECT_EQ(series->Clicked(gap), -1);
    EXPECT_EQ(chart.SeriesAt(gap), nullptr);

    // A NaN x is a gap as well, and a logarithmic axis writes nothing into the values.
    chart.LeftAxis()->SetLogarithmic(true);
    const int second = addCurve({0, 1, kNaN, 3}, {1, 2, 3, 4}, QStringLiteral(" B02 "));
    TChartSeries* other = controller.GetSeries(second);
    EXPECT_EQ(other->Count(), 4);
    double minimum, maximum, positive;
    // With true the x values are measured, with false the y values. The x array 0, 1, NaN, 3 gives
    // a maximum of 3, and the y array gives 1 to 4.
    other->GetValueRange(true, minimum, maximum, positive);
    EXPECT_DOUBLE_EQ(maximum, 3);
    other->GetValueRange(false, minimum, maximum, positive);
    EXPECT_DOUBLE_EQ(minimum, 1);
    EXPECT_DOUBLE_EQ(maximum, 4);
    // The first curve is read again after the switch to a logarithmic axis, to show that its NaN
    // was not replaced by a number.
    EXPECT_TRUE(std::isnan(series->YValue(2)));
}

TEST_F(ChartController, SelectingMarksTheTitleAndWidensTheLine)
{
    addThreeCurves();
    // Gives curve 1 two cell lists; the selection callback is expected to deliver the first, {2,
    // 3}. Curves 0 and 2 get none.
    controller.SetCurveData(1, nullptr, {{{2, 3}}, {{2, 4}}}, 5, false);
    std::vector<int> indexes;
    std::vector<TCellArray> cells;
    TChartCallbacks callbacks;
    callbacks.OnCurveIndexSelected = [&](int32_t index) { indexes.push_back(index); };
    callbacks.OnCurveSelected = [&](const TEvaluationData*, const TCellArray& c) { cells.push_back(c); };
    controller.SetCallbacks(callbacks);

    controller.SelectCurve(1);
    TChartSeries* b = controller.GetSeries(1);
    // The outer spaces become brackets, so the title keeps its length, and deselecting turns them
    // back into spaces. Selecting twice must not nest the brackets or widen the line a second
    // time.
    EXPECT_EQ(b->Title(), "<B02>");
    EXPECT_EQ(b->LinePen().Width, DefaultLineWidth + 1);
    EXPECT_EQ(controller.SelectedIndex, 1);
    // Again: the markers are put back and both callbacks fire again.
    controller.SelectCurve(1);
    EXPECT_EQ(b->Title(), "<B02>");
    EXPECT_EQ(indexes, std::vector<int>({1, 1}));
    // Must stop the test on failure, since the next line indexes the second entry.
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1], TCellArray({{2, 3}}));

    controller.SelectCurve(0);
    EXPECT_EQ(b->Title(), " B02 ");
    EXPECT_EQ(b->LinePen().Width, DefaultLineWidth);
    EXPECT_EQ(controller.GetSeries(0)->Title(), "<A01>");
    // Curve 0 has no cells, yet its selection still calls back, with an empty list.
    EXPECT_TRUE(cells.back().empty());
    // Only indexes 0 to 2 exist. An index out of range keeps the current selection instead of
    // clearing it.
    controller.SelectCurve(7);
    EXPECT_EQ(controller.SelectedIndex, 0);

    // A click on a curve selects it; the nearest point follows the selected curve.
    controller.SelectClickedSeries(controller.GetSeries(2));
    EXPECT_EQ(controller.SelectedIndex, 2);
    // The x values are 0 to 10, so index and value coincide: 3.4 is nearest to 3, and 42 lies past
    // the end and gives the last index, 10.
    EXPECT_EQ(controller.FindPointIndexByX(3.4), 3);
    EXPECT_EQ(controller.FindPointIndexByX(42), 10);
}

TEST_F(ChartController, PointStatesFollowTheConcreteController)
{
    addThreeCurves();
    // Marks point 4 of curve 1. It is set before SetCurveData, because the colours checked below
    // are those the points have after that call.
    controller.InactivePoints = {{1, 4}};
    controller.SetCurveData(1, nullptr, {}, -1, false);
    auto* b = qobject_cast<TLineSeries*>(controller.GetSeries(1));
    EXPECT_EQ(b->PointColor(4), 0xC0C0C0u);
    // An inactive point is filled grey but keeps the curve's colour as its border, so it can still
    // be matched to its curve; an ordinary point such as 3 has border 0.
    EXPECT_EQ(b->PointBorderColor(4), b->SeriesColor());
    EXPECT_EQ(b->PointColor(3), DefaultPointColor);
    EXPECT_EQ(b->PointBorderColor(3), 0u);

    // A new colour: the point states are applied again and the chart change is told.
    int changes = 0;
    TChartCallbacks callbacks;
    callbacks.OnChartChanged = [&](TChart* c) { changes += c == &chart; };
    controller.SetCallbacks(callbacks);
    // Setting the colour on the series is followed by a call that tells the controller; the border
    // of the inactive point must then follow the new colour.
    b->SetSeriesColor(0x00FFFF);
    controller.SeriesColorChanged(b);
    EXPECT_EQ(b->PointBorderColor(4), 0x00FFFFu);
    EXPECT_EQ(changes, 1);

    TAChartSeries active;
    controller.GetActiveDataSeries(active);
    EXPECT_EQ(active.size(), 3u);
    EXPECT_FALSE(controller.HasActiveFitSeries());
    // Turns curve 2 into a fit curve. The vector is reused from the call before, so a size of 3
    // also shows that the method replaces its content; appending would give 6.
    controller.Curves[2].Kind = 1;
    controller.GetActiveSeries(active);
    EXPECT_EQ(active.size(), 3u);
    EXPECT_TRUE(controller.HasActiveFitSeries());
}

TEST_F(ChartController, LegendClickSelectsAndDragDoesNot)
{
    addThreeCurves();
    // The mouse events sent below reach the controller only through this wiring.
    controller.WireMouse();
    controller.SetLegendVisible(true);
    layout();
    ASSERT_FALSE(controller.LegendRect.isEmpty());
    TChartLegend* legend = chart.Legend();
    // Finds a legend entry by asking the legend itself: walks down the centre column and returns
    // the first pixel whose hit is the wanted series. This avoids relying on row heights or fonts.
    // It needs a legend that has been laid out.
    const auto entryOf = [&](TChartSeries* series) {
        const QRect rect = legend->Rect();
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const QPoint point(rect.center().x(), y);
            if (legend->SeriesAt(point) == series)
                return point;
        }
        // No entry was hit; the caller tests for a negative x before sending any mouse event
        // there.
        return QPoint(-1, -1);
    };
    const QPoint b = entryOf(controller.GetSeries(1));
    ASSERT_GE(b.x(), 0);

    // A popup is open: the press is ignored.
    controller.SetPopupOpen(true);
    SendMouse(&chart, QEvent::MouseButtonPress, b);
    SendMouse(&chart, QEvent::MouseButtonRelease, b);
    EXPECT_EQ(controller.SelectedIndex, -1);
    controller.SetPopupOpen(false);

    // Press and release on the same pixel count as a click, and the same two events that were
    // ignored under the popup now select curve 1.
    SendMouse(&chart, QEvent::MouseButtonPress, b);
    SendMouse(&chart, QEvent::MouseButtonRelease, b);
    EXPECT_EQ(controller.SelectedIndex, 1);
    EXPECT_EQ(legend->FramePen().width(), 1);

    // Dragged by an entry: the legend moves, nothing is selected.
    layout();
    const QPoint a = entryOf(controller.GetSeries(0));
    // Taken before the press, so the distance moved can be compared exactly with the mouse path of
    // (40, 30).
    const QPoint before(legend->Left(), legend->Top());
    SendMouse(&chart, QEvent::MouseButtonPress, a);
    EXPECT_EQ(legend->FramePen().color(), QColor(Qt::blue));
    SendMouse(&chart, QEvent::MouseMove, a + QPoint(40, 30));
    SendMouse(&chart, QEvent::MouseButtonRelease, a + QPoint(40, 30));
    // The drag began on the entry of curve 0, so a selection made on press or on release would
    // show up here as 0.
    EXPECT_EQ(controller.SelectedIndex, 1);
    EXPECT_EQ(QPoint(legend->Left(), legend->Top()), before + QPoint(40, 30));
    EXPECT_EQ(legend->FramePen().color(), QColor(Qt::black));

    // Docked: a drag into the left zone docks it left.
    controller.SetCustomLegendPosition(false);
    EXPECT_FALSE(legend->CustomPosition());
    layout();
    const QPoint docked = controller.LegendRect.center();
    SendMouse(&chart, QEvent::MouseButtonPress, docked);
    // A shift of three pixels must leave the legend docked right; only the next move, to x = 40 in
    // a chart 800 wide, reaches the left zone.
    SendMouse(&chart, QEvent::MouseMove, docked + QPoint(-3, 3));
    EXPECT_EQ(legend->Alignment(), laRight);
    SendMouse(&chart, QEvent::MouseMove, QPoint(40, 300));
    SendMouse(&chart, QEvent::MouseButtonRelease, QPoint(40, 300));
    EXPECT_EQ(legend->Alignment(), laLeft);
}

TEST_F(ChartController, ShiftPressStartsPanningWhereAllowed)
{
    addThreeCurves();
    controller.WireMouse();
    controller.PanningAllowed = true;
    // Only the press carries Shift. The moves after it have no modifier and still pan, so the mode
    // is decided at the press and lasts until the release.
    SendMouse(&chart, QEvent::MouseButtonPress, QPoint(400, 300), Qt::LeftButton, Qt::ShiftModifier);
    SendMouse(&chart, QEvent::MouseMove, QPoint(390, 320));
    SendMouse(&chart, QEvent::MouseButtonRelease, QPoint(390, 320));
    // The two directions count with opposite signs: x is start minus end, 400 - 390 = 10, while y
    // is end minus start, 320 - 300 = 20.
    EXPECT_EQ(controller.ScrolledX, std::vector<int>({10}));
    EXPECT_EQ(controller.ScrolledY, std::vector<int>({20}));
    // A move after the release must scroll nothing, so the list keeps its single entry.
    SendMouse(&chart, QEvent::MouseMove, QPoint(380, 330));
    EXPECT_EQ(controller.ScrolledX.size(), 1u);
}

TEST_F(ChartController, HoverTexts)
{
    const int index = addCurve({1, 2, 3}, {1.5, 2.5, 3.5}, QStringLiteral(" A01 "));
    TChartSeries* series = controller.GetSeries(index);
    // The y format belongs to the hovered curve and is fixed at one digit, the x format at none,
    // so the point (2, 2.5) reads as 2 and 2.5 in the tip.
    controller.HoverYFormat = InitNumberFormat(vRawData, tpQuality);
    controller.HoverYFormat.Explicit = true;
    controller.HoverYFormat.Digits = 1;
    controller.HoverYFormat.Format = tnFloat;
    controller.XFormat.Explicit = true;
    controller.XFormat.Digits = 0;
    controller.XFormat.Format = tnFloat;
    layout();
    const QPoint point = pixelOf(series, 2, 2.5);
    SendMouse(&chart, QEvent::MouseMove, point);
    EXPECT_EQ(controller.HoverSeries, series);
    EXPECT_EQ(chart.TipTool()->LastText(), "X: 2; Y: 2.5");
    controller.TipPrefix = QStringLiteral("A01");
    // TextAt builds the text for a position without a new mouse move, so changes of prefix and
    // style can be checked directly. The prefix takes a line of its own, parted by a carriage
    // return.
    EXPECT_EQ(chart.TipTool()->TextAt(point), "A01\rX: 2; Y: 2.5");
    chart.TipTool()->SetStyle(TMarksTipTool::mtsValue);
    EXPECT_EQ(chart.TipTool()->TextAt(point), "A01\rY: 2.5");

    // Away from the curve: the tip format and prefix are forgotten.
    SendMouse(&chart, QEvent::MouseMove, QPoint(5, 5));
    EXPECT_EQ(controller.HoverSeries, nullptr);
    EXPECT_EQ(controller.YFormat.ValueClass, vNone);
    EXPECT_TRUE(controller.TipPrefix.isEmpty());
    EXPECT_TRUE(chart.TipTool()->LastText().isEmpty());

    // A line without points tells its title.
    qobject_cast<TLineSeries*>(series)->SetPointerVisible(false);
    layout();
    // Halfway between two points, so the cursor is on the connecting line and on no data point.
    const QPoint middle = (pixelOf(series, 1, 1.5) + pixelOf(series, 2, 2.5)) / 2;
    SendMouse(&chart, QEvent::MouseMove, middle);
    EXPECT_EQ(chart.TipTool()->LastText(), " A01 ");
}

TEST_F(ChartController, ClearSeriesUnregistersEachSeriesOnce)
{
    RecordingChartSettingsRegistry registry;
    addThreeCurves();
    // Curve 1 now shows as <B02>, but must still be unregistered as B02: neither the markers nor
    // the outer spaces belong to the recorded name.
    controller.SelectCurve(1);
    // Kept as plain addresses, because after clearing they are only compared and must not be
    // dereferenced.
    std::vector<const void*> series = {controller.GetSeries(0), controller.GetSeries(1), controller.GetSeries(2)};
    controller.ClearSeries(true);
    EXPECT_EQ(registry.Calls, QStringList({"UnregisterSeries A01", "UnregisterSeries B02", "UnregisterSeries C03"}));
    EXPECT_EQ(registry.Objects, series);
    EXPECT_EQ(chart.SeriesCount(), 0);
    EXPECT_FALSE(controller.HasSeries());
    EXPECT_EQ(controller.SelectedIndex, -1);
    EXPECT_EQ(controller.HoverSeries, nullptr);

    addThreeCurves();
    // Passing false clears without unregistering, so the record stays at the three calls from
    // before.
    controller.ClearSeries(false);
    EXPECT_EQ(registry.Calls.size(), 3);
}

TEST(ChartControllerLifetime, AChartFreedFirstLeavesTheControllerHarmless)
{
    RecordingChartSettingsRegistry registry;
    // Held by pointer so that the chart can be destroyed while its controller is still in scope.
    auto chart = std::make_unique<TChart>();
    {
        TTestChartController controller(chart.get());
        controller.AddLineSeries(TDArray {1, 2}, TDArray {3, 4});
        // The controller has to notice the deletion by itself: its chart reads as null afterwards
        // and SelectCurve becomes a call without effect.
        chart.reset();
        EXPECT_EQ(controller.GetChart(), nullptr);
        controller.SelectCurve(0);
    }
    // Checked outside the inner block, so the controller's destructor has run as well and is
    // covered by the expectation.
    EXPECT_TRUE(registry.Calls.isEmpty());
}

TEST_F(ChartController, ThreeCurvesShowTheirPaletteColours)
{
    // Fonts at the print size, so that the rendering lays the chart out as the screen does.
    QFont font = chart.TitleFont();
    font.setPointSize(PrintFontSize);
    for (TChartAxis* axis : chart.AllAxes()) {
        axis->SetLabelFont(font);
        axis->SetTitleFont(font);
    }
    chart.Legend()->SetFont(font);
    addThreeCurves();
    chart.LeftAxis()->SetMinMax(0, 4);
    // The controller's layout has to be applied before the replot, because the widget pixels
    // computed below are used to probe the bitmap and both must share one geometry.
    controller.UpdateChartLayout(false, 1.0);
    layout();

    auto bitmap = std::make_unique<TZEPBitmap>(800, 600);
    QString title;
    // The bitmap is passed by reference as an owning pointer, so it is checked for null again
    // before use.
    controller.CopyToBitmap(bitmap, title, {}, {}, 1.0);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->size(), QSize(800, 600));
    EXPECT_EQ(bitmap->format(), QImage::Format_RGB16);
    EXPECT_TRUE(title.isEmpty());
    const quint32 colours[3] = {0x0000FF, 0xFF0000, 0x008000};
    EXPECT_EQ(ToQColor(colours[0]), QColor(Qt::red));
    for (int curve = 0; curve < 3; ++curve) {
        TChartSeries* series = controller.GetSeries(curve);
        EXPECT_EQ(series->SeriesColor(), colours[curve]);
        // Curve number n lies flat at y = n + 1, so every probe sits on a data point of the curve
        // and must show its palette colour.
        for (double x : {1.0, 3.0, 7.0, 9.0})
            EXPECT_TRUE(near(bitmap->pixelColor(pixelOf(series, x, curve + 1.0)), ToQColor(colours[curve])))
                << curve << " " << x;
    }
    TChartSeries* first = controller.GetSeries(0);
    // Probes between the curves, which lie at y = 1, 2 and 3, and away from whole x values. White
    // must match exactly, as it survives the 16-bit format unchanged.
    for (double x : {2.3, 6.7})
        for (double y : {1.3, 2.7})
            EXPECT_EQ(bitmap->pixelColor(pixelOf(first, x, y)), QColor(Qt::white)) << x << " " << y;
}

TEST_F(ChartController, HighResolutionIsTwiceTheSizeAndPutsEverythingBack)
{
    addThreeCurves();
    controller.SetLegendVisible(true);
    controller.SelectCurve(1);
    // A line along y = 0 with a width of its own, so that the rendering has one more width to put
    // back besides the normal and the selected one.
    const int zero = controller.AddLineSeries(TDArray {0, 10}, TDArray {0, 0});
    controller.GetSeries(zero)->SetTitle(QStringLiteral("zeroLine"));
    controller.GetSeries(zero)->SetLineWidth(AxisWidth / 2);
    // Added to the chart directly, without the controller, so its pen is restored only if the
    // rendering covers the chart's series and not just the controller's curves.
    auto* dashed = new TFastLineSeries(&chart);
    dashed->SetLinePen({true, 1, 4});
    dashed->AddXY(0, 2.5);
    dashed->AddXY(10, 2.5);
    // Fonts of different sizes, which a rendering must each put back.
    QFont font = chart.TitleFont();
    font.setPointSize(12);
    chart.SetTitleLines({QStringLiteral("Signal curves"), QStringLiteral("Run 12")});
    chart.SetTitleFont(font);
    font.setPointSize(9);
    chart.Legend()->SetFont(font);
    font.setPointSize(7);
    chart.LeftAxis()->SetLabelFont(font);
    font.setPointSize(11);
    chart.BottomAxis()->SetTitleFont(font);
    layout();
    const QImage before = chart.grab().toImage();
    const QMargins margins = chart.Margins();
    const QPoint legendPlace(chart.Legend()->Left(), chart.Legend()->Top());

    std::vector<int> rendered;
    // Runs during the rendering and is the only moment at which the temporary fonts can be read;
    // after RenderBitmap returns they are back at the screen sizes.
    controller.OnRenderLayout = [&](double) {
        rendered = {chart.TitleFont().pointSize(), chart.Legend()->Font().pointSize(),
            chart.LeftAxis()->LabelFont().pointSize(), chart.BottomAxis()->TitleFont().pointSize()};
    };
    int leftMargin = 0;
    const auto bitmap = controller.RenderBitmap(1600, 1200, 2, {}, {}, leftMargin, true, true);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->size(), QSize(1600, 1200));
    EXPECT_EQ(bitmap->format(), QImage::Format_RGB32);
    // All four fonts are rendered at one size, the print size times the scale of 2, although they
    // are 12, 9, 7 and 11 points on screen.
    EXPECT_EQ(rendered, std::vector<int>(4, 2 * PrintFontSize));

    EXPECT_EQ(chart.TitleFont().pointSize(), 12);
    EXPECT_EQ(chart.Legend()->Font().pointSize(), 9);
    EXPECT_EQ(chart.LeftAxis()->LabelFont().pointSize(), 7);
    EXPECT_EQ(chart.BottomAxis()->TitleFont().pointSize(), 11);
    EXPECT_EQ(chart.BottomAxis()->LabelFont().pointSize(), 8);
    EXPECT_EQ(chart.TitleLines().first(), "Signal curves");
    // The selected curve must come back one wider than the others; resetting every curve to the
    // default width would lose the selection mark.
    EXPECT_EQ(controller.GetSeries(1)->LinePen().Width, DefaultLineWidth + 1);
    EXPECT_EQ(controller.GetSeries(0)->LinePen().Width, DefaultLineWidth);
    EXPECT_EQ(controller.GetSeries(zero)->LinePen().Width, AxisWidth / 2);
    EXPECT_EQ(qobject_cast<TLineSeries*>(controller.GetSeries(0))->PointerSize(), 3);
    EXPECT_EQ(dashed->LinePen().Width, 4);
    EXPECT_EQ(chart.Margins(), margins);
    EXPECT_EQ(QPoint(chart.Legend()->Left(), chart.Legend()->Top()), legendPlace);

    ASSERT_TRUE(WaitFor([] { return true; }));
    // Lets any replot queued by the rendering happen before the comparison, so that a delayed
    // change would also show. The image must then match pixel for pixel.
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.grab().toImage(), before);
}

TEST_F(ChartController, ChartsGoIntoPdfAsVectorsAndText)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/pdftotext")) || !QFile::exists(QStringLiteral("/usr/bin/pdfimages")))
        GTEST_SKIP() << "poppler-utils are missing";
    addThreeCurves();
    controller.SetLegendVisible(true);
    layout();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.pdf"));
    {
        // The inner block ends the painter and then the writer, in reverse order of declaration,
        // so the file is complete before the external tools read it.
        QPdfWriter writer(path);
        writer.setResolution(300);
        QPainter painter(&writer);
        chart.RenderTo(painter, QSize(800, 600));
        writer.newPage();
        // The second page takes the route through a recorded picture, the first draws straight
        // onto the writer. Each text is therefore expected twice, once per page.
        const QPicture picture = controller.CopyToPicture();
        painter.drawPicture(0, 0, picture);
    }
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    // The dash sends the extracted text to standard output. Labels drawn as outlines or pixels
    // would not be found there.
    const QString text = run(QStringLiteral("/usr/bin/pdftotext"), {path, QStringLiteral("-")});
    for (const char* expected : {"Time in seconds", "Signal", "A01", "B02", "C03"})
        EXPECT_EQ(text.count(QString::fromLatin1(expected)), 2) << expected << "\n" << text.toStdString();
    const QStringList images = run(QStringLiteral("/usr/bin/pdfimages"), {QStringLiteral("-list"), path})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(images.size(), 2) << images.join(QLatin1Char('\n')).toStdString(); // the two header lines
}

TEST_F(ChartController, ManyCurvesInOneUpdateReplotOnce)
{
    // Works off the replot that the fixture's setup may have queued, so that the spy starts from a
    // quiet chart.
    QCoreApplication::processEvents();
    QSignalSpy replots(&chart, &QCustomPlot::afterReplot);
    controller.SetUpdating(true);
    EXPECT_TRUE(controller.Busy);
    TDArray x(110), y(110);
    for (int i = 0; i < 110; ++i)
        x[size_t(i)] = i * 30.0;
    for (int curve = 0; curve < 1536; ++curve) {
        for (int i = 0; i < 110; ++i)
            y[size_t(i)] = curve + std::sin(i / 10.0);
        // Returned indexes count up from 0 without gaps, even while updating. A refusal stops the
        // test at once, so it does not fail for each curve that follows.
        ASSERT_EQ(controller.AddLineSeries(x, y), curve);
    }
    // Gives a queued replot the chance to run in the middle of the update; none may.
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 0);
    controller.SetUpdating(false);
    EXPECT_FALSE(controller.Busy);
    ASSERT_TRUE(WaitFor([&] { return replots.count() > 0; }));
    // The wait ends at the first replot. This further pass lets a second one run, so the count of
    // exactly 1 means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
}

// A refill clears the chart, then adds its curves in one update and lets the events through for its progress box:
// the replot the clearing queued waits for the update's end, so the chart is drawn once, with every curve.
TEST_F(ChartController, AReplotQueuedBeforeAnUpdateWaitsForItsEnd)
{
    addThreeCurves();
    layout();
    QCoreApplication::processEvents();
    QSignalSpy replots(&chart, &QCustomPlot::afterReplot);
    // Clearing comes before the update starts, so the replot it queues is already pending when the
    // lock begins.
    controller.ClearSeries(true);
    controller.SetUpdating(true);
    TDArray x(30), y(30);
    for (int curve = 0; curve < 64; ++curve) {
        for (int i = 0; i < 30; ++i) {
            x[size_t(i)] = i;
            y[size_t(i)] = curve + i;
        }
        ASSERT_EQ(controller.AddLineSeries(x, y), curve);
        // Events run after curves 0, 16, 32 and 48, four chances for the pending replot to slip
        // through with only part of the curves.
        if (curve % 16 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 0);
    controller.SetUpdating(false);
    ASSERT_TRUE(WaitFor([&] { return replots.count() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
}

// Resized while drawing is locked or not repainting (shown again, a layout pass while curves are added), the chart
// replots once when that ends, laid out at the last size; a paint that comes before lays it out first.
TEST_F(ChartController, ResizesWhileLockedReplotOnceAtTheLastSize)
{
    addThreeCurves();
    layout();
    QCoreApplication::processEvents();
    QSignalSpy replots(&chart, &QCustomPlot::afterReplot);
    controller.LockDrawing(true);
    chart.resize(700, 500);
    chart.resize(640, 480);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 0);
    controller.LockDrawing(false);
    ASSERT_TRUE(WaitFor([&] { return replots.count() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
    // Shows that the single replot used 640 by 480 and not the intermediate 700 by 500.
    EXPECT_EQ(chart.viewport(), chart.rect());
    EXPECT_LE(chart.axisRect()->outerRect().right(), 640);

    chart.SetAutoRepaint(false);
    chart.resize(500, 400);
    // With repainting off the layout still belongs to the 640 wide chart, so its right edge lies
    // beyond the new width of 500.
    EXPECT_GT(chart.axisRect()->outerRect().right(), 500) << "not laid out yet";
    chart.SetAutoRepaint(true);
    // Grabbing forces a paint, and that paint has to lay the chart out first. This accounts for
    // the second replot, and turning repainting on adds no third.
    const QImage shot = chart.grab().toImage();
    EXPECT_EQ(replots.count(), 2);
    EXPECT_LE(chart.axisRect()->outerRect().right(), 500);
    EXPECT_EQ(shot.width(), 500);
}

// A chart below a row whose caption changes after the curves were added (the caption's row grows a line, the
// chart is laid out shorter) is drawn once, at the size it ends at; so is a chart resized before its queued replot.
TEST(ChartLayoutSettle, ACaptionChangedAfterTheCurvesLeavesOneReplotAtTheFinalSize)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* row = new QWidget(&window);
    auto* rowLayout = new QHBoxLayout(row);
    auto* caption = new QLabel(QStringLiteral("Temperature:"), row);
    rowLayout->addWidget(caption);
    layout->addWidget(row);
    auto* chart = new TChart(&window);
    // The stretch factor gives the chart the spare height, so a taller caption row is taken from
    // the chart.
    layout->addWidget(chart, 1);
    // Declared after the window, so it is destroyed before the window deletes the chart as its
    // child.
    TTestChartController controller {chart};
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(WaitFor([&] { return chart->height() > 0; }));
    QCoreApplication::processEvents();
    const int tallChart = chart->height();

    QSignalSpy replots(chart, &QCustomPlot::afterReplot);
    const TDArray x = {0, 1, 2, 3};
    controller.AddLineSeries(x, TDArray(x.size(), 1.0));
    // The curve has just queued a replot, and the three-line caption now makes the layout shrink
    // the chart. Both must end in one replot at the new height.
    caption->setText(QStringLiteral("Fluorescence\nin\nRFU:"));
    ASSERT_TRUE(WaitFor([&] { return replots.count() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
    // Makes sure that the caption really changed the chart's height; otherwise a single replot
    // would prove nothing.
    EXPECT_LT(chart->height(), tallChart);
    EXPECT_EQ(chart->viewport(), chart->rect());

    controller.AddLineSeries(x, TDArray(x.size(), 2.0));
    // The second case resizes the chart directly, after a new curve has queued its replot and
    // before events run.
    chart->resize(chart->width() - 50, chart->height());
    ASSERT_TRUE(WaitFor([&] { return replots.count() > 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 2);
    EXPECT_EQ(chart->viewport(), chart->rect());
}

TEST_F(ChartController, ResetZoomUndoesItAndForbidsZooming)
{
    addThreeCurves();
    int zooms = 0, undos = 0;
    chart.OnZoom = [&] { ++zooms; };
    chart.OnUndoZoom = [&] { ++undos; };
    layout();
    // A drag from top left to bottom right zooms into the rectangle and switches the axis from
    // automatic to fixed scaling.
    SendMouse(&chart, QEvent::MouseButtonPress, QPoint(300, 200));
    SendMouse(&chart, QEvent::MouseMove, QPoint(500, 400));
    SendMouse(&chart, QEvent::MouseButtonRelease, QPoint(500, 400));
    EXPECT_EQ(zooms, 1);
    EXPECT_TRUE(chart.Zoomed());
    EXPECT_FALSE(chart.BottomAxis()->Scale().Automatic);
    // Dragging up-left undoes it.
    SendMouse(&chart, QEvent::MouseButtonPress, QPoint(500, 400));
    SendMouse(&chart, QEvent::MouseButtonRelease, QPoint(300, 200));
    EXPECT_EQ(undos, 1);
    EXPECT_TRUE(chart.BottomAxis()->Scale().Automatic);

    // Zooms again by a direct call, so that ResetZoom has something to undo; the second undo is
    // counted below.
    chart.ZoomRect(QRect(300, 200, 200, 200));
    controller.LegendMoved = true;
    controller.ResetZoom();
    EXPECT_EQ(undos, 2);
    EXPECT_FALSE(chart.Zoomed());
    EXPECT_FALSE(chart.AllowZoom());
    EXPECT_FALSE(controller.LegendMoved);
    EXPECT_TRUE(chart.BottomAxis()->Scale().Automatic);
}

TEST_F(ChartController, AxesOfTheirOwn)
{
    addThreeCurves();
    TChartAxis* axis = CreateCustomAxis(&chart, 8, QStringLiteral("Signal (2)"));
    EXPECT_EQ(axis->Color(), 0xFF0000u); // index 8 modulo 7
    EXPECT_EQ(axis->PenWidth(), AxisWidth);
    EXPECT_EQ(axis->TitleAngle(), 90);
    // Positions are percentages of the plot height measured from the top, so 50 to 100 is the
    // lower half.
    axis->SetPositions(50, 100);
    // Moves the curve at y = 3 to the new axis and leaves those at 1 and 2 on the left one. The
    // ranges expected further down follow from this split.
    controller.GetSeries(2)->SetVertAxis(axis);
    controller.YRef.Axis = axis;
    controller.XRef.Axis = chart.BottomAxis();
    layout();
    // The band is the lower half of the plot; its curve lies inside it.
    const QRect plot = chart.PlotRect();
    const QRect band = axis->Axis()->axisRect()->rect();
    EXPECT_EQ(band.left(), plot.left());
    EXPECT_NEAR(band.top(), plot.top() + plot.height() / 2, 1);
    EXPECT_NEAR(controller.GetMaxYValue(&controller.YRef, true), 3, 0);

    // The scaling check on the reference's axis; limits enter as the axis shows them.
    controller.YRef.NumberFormat.Explicit = true;
    controller.YRef.NumberFormat.Digits = 1;
    controller.YRef.NumberFormat.Format = tnFloat;
    bool log = false;
    QString msg;
    // The limits are rounded to the axis's one digit: 0.96 is shown as 1.0 and 4.04 as 4.0, and
    // those are the values that take effect.
    CheckAxisScaling(&controller.YRef, false, false, log, 0.96, 4.04, msg);
    double minimum, maximum;
    GetAxisRange(axis, minimum, maximum);
    EXPECT_DOUBLE_EQ(minimum, 1.0);
    EXPECT_DOUBLE_EQ(maximum, 4.0);

    // Stored and applied scaling.
    controller.YRef.StoreScaling();
    // Automatic scaling drops the limits, so the 4.0 read afterwards can only come from the stored
    // scaling.
    axis->SetAutomatic(true);
    controller.YRef.ApplyScaling();
    GetAxisRange(axis, minimum, maximum);
    EXPECT_DOUBLE_EQ(maximum, 4.0);

    // From the dialog with a rebuilt chart: the reference is looked up again and takes the asked state.
    TChartCallbacks callbacks;
    callbacks.OnAxisRebuild
        = [](uint8_t position, bool logarithmic, bool& rebuilt, bool& askLog, double max, double min) {
              EXPECT_EQ(position, 0);
              EXPECT_FALSE(logarithmic);
              EXPECT_DOUBLE_EQ(max, 2.0); // the left axis of the old reference
              EXPECT_DOUBLE_EQ(min, 1.0);
              rebuilt = true;
              askLog = true;
          };
    TAxisReference* changed = nullptr;
    callbacks.OnAxisChanged = [&](TAxisReference* ref) { changed = ref; };
    controller.SetCallbacks(callbacks);
    TAxisReference other(&controller);
    other.ID = 1;
    other.Axis = chart.LeftAxis();
    // Passed by reference, because a rebuild can make the old axis reference obsolete; the
    // controller then points it at its current one, here YRef.
    TAxisReference* ref = &other;
    // With true the rebuild callback runs first, and the logarithmic state it asks for lands on
    // YRef's axis. The axis change is not reported in this case, only by the later call with
    // false.
    controller.ApplyAxisSettings(ref, true);
    EXPECT_EQ(ref, &controller.YRef);
    EXPECT_TRUE(axis->Logarithmic());
    EXPECT_EQ(changed, nullptr);
    controller.ApplyAxisSettings(ref, false);
    EXPECT_EQ(changed, &controller.YRef);

    // Label increments: computed for a linear axis, none on a logarithmic one, whose minor grid shows.
    controller.UpdateAxisLabels(&controller.YRef);
    EXPECT_EQ(axis->DesiredIncrement(), 0);
    EXPECT_TRUE(axis->MinorGridVisible());
    controller.UpdateAxisLabels(&controller.XRef);
    EXPECT_GT(chart.BottomAxis()->DesiredIncrement(), 0);
    EXPECT_FALSE(chart.BottomAxis()->MinorGridVisible());
    EXPECT_GT(chart.Margins().right(), 10);
}

TEST_F(ChartController, AxisLabelsGoThroughTheController)
{
    QString text = QStringLiteral(" 2.5 ");
    // Calls the chart's label hook directly. The padded text must come back without its spaces and
    // with the current decimal separator, for example 2,5 where that is a comma.
    chart.OnGetAxisLabel(chart.LeftAxis(), 2.5, text);
    EXPECT_EQ(text, QStringLiteral("2") + CurrentDecimalSeparator() + QStringLiteral("5"));
}

TEST_F(ChartController, SeriesOrderErrorBarsAndRepaintLocks)
{
    addThreeCurves();
    controller.SetLegendVisible(true);
    TChartSeries* a = controller.GetSeries(0);
    TChartSeries* c = controller.GetSeries(2);
    // Starting from a, b, c this gives c, a, b, and exchanging places 1 and 2 then gives c, b, a.
    // The legend has to follow the same order.
    chart.MoveSeriesToFirst(c);
    EXPECT_EQ(chart.SeriesIndex(c), 0);
    chart.ExchangeSeries(1, 2);
    EXPECT_EQ(chart.Legend()->Entries(), std::vector<TChartSeries*>({c, controller.GetSeries(1), a}));
    c->SetActive(false);
    EXPECT_EQ(chart.Legend()->Entries().size(), 2u);
    // With true only active curves count, so hiding the one at y = 3 leaves 2; with false it still
    // counts.
    EXPECT_DOUBLE_EQ(controller.GetMaxYValue(nullptr, true), 2);
    EXPECT_DOUBLE_EQ(controller.GetMaxYValue(nullptr, false), 3);

    // Error bars count in the range of their axis.
    auto* bars = new TErrorBarSeries(&chart);
    // A point at y = 2 with an error of 1.5 spans 0.5 to 3.5, wider than the active curves at 1
    // and 2, so both limits come from the bar.
    bars->AddXYError(5, 2, 1.5);
    double minimum, maximum;
    chart.LeftAxis()->GetRange(minimum, maximum);
    EXPECT_DOUBLE_EQ(minimum, 0.5);
    EXPECT_DOUBLE_EQ(maximum, 3.5);

    // Nested locks: one replot when the last one goes; none while repainting is off.
    QCoreApplication::processEvents();
    QSignalSpy replots(&chart, &QCustomPlot::afterReplot);
    controller.LockDrawing(true);
    controller.LockDrawing(true);
    a->SetTitle(QStringLiteral(" X "));
    // One of two locks is released, so the title change made under them must still wait.
    controller.LockDrawing(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 0);
    controller.LockDrawing(false);
    ASSERT_TRUE(WaitFor([&] { return replots.count() == 1; }));
    chart.SetAutoRepaint(false);
    a->SetTitle(QStringLiteral(" Y "));
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
    // The change made while repainting was off is not lost: turning it on again brings the one
    // replot still owed.
    chart.SetAutoRepaint(true);
    ASSERT_TRUE(WaitFor([&] { return replots.count() == 2; }));
}
