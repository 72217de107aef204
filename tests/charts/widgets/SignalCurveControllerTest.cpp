// The signal chart on an offscreen chart: an axis per value kind with its first curve's scaling, the time unit of
// the x axis, the special lines, and cycles of kinetic data switched off and on through their points.
#include "charts/widgets/SignalCurveController.h"
#include "charts/SignalCurveRules.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/formats/NumberFormats.h"
#include "data/testruns/TestRun.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/curves/KineticProcess.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "tests/charts/widgets/ChartTestController.h"
#include "tests/data/DalFixture.h"
#include "tests/engine/support/KindResults.h"
#include "tests/support/gui/RecordingChartSettings.h"
#include "tools/harness/EngineTestRuns.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kivo;

namespace {

// Drives a signal curve controller on a band chart with hand-made curve values and checks the
// axes, series, settings calls, markers and cycle flags that come out. SetUp builds one well's
// data over three cycles; curve() makes values that point into that data, and add() hands them to
// the controller. Clicks travel the other way: a hit on a point changes the used flag of its cycle
// in the data group, which the tests read back. The tests without the fixture put the same
// controller over a process chain, where a switched cycle must also reach observers and a kinetic
// calculation.
class SignalChart : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart = test::ShowBandChart(window, QStringLiteral("SignalCurve"));
        controller = std::make_unique<TSignalCurveController>(chart);

        // Well A1 over three cycles at 0, 10 and 20 s.
        auto windows = std::make_unique<TKineticWindowList>();
        auto* kineticWindow = new TKineticWindow(0);
        for (int c = 0; c < 3; ++c)
            kineticWindow->AddCycle(std::make_unique<TCycle>(c + 1, 10.0 * c, std::nan("")));
        // The list is moved into the data on the next statement and is null afterwards, so the
        // window has to be in it by now.
        windows->Add(kineticWindow);
        data = std::make_unique<TEvaluationCycleData>(std::move(windows));
        TWell* well = plate.AddWell(std::make_unique<TWell>("A1"));
        auto values = std::make_unique<TSingleDataList>();
        for (int c = 0; c < 3; ++c)
            values->Add(1.0 + c, 1);
        // The first group gets index 0, the GroupIndex that curve() writes. A failure here is
        // fatal, and GoogleTest then skips the test body, so no test runs on data without a group.
        ASSERT_TRUE(data->AddDataGroup({well}, std::move(values), std::nan(""), std::nan("")));
    }

    // Builds points 10 s apart, so point i lies at the time of cycle i in the fixture's data:
    // three values give 0, 10 and 20 s. The result refers to the fixture's data by pointer; tests
    // set Data to null to turn the same values into a line that belongs to no cycles.
    TCurveValues curve(uint8_t kind, TValueClass valueClass, std::vector<double> ys, const QString& name = {})
    {
        TCurveValues values;
        for (size_t i = 0; i < ys.size(); ++i)
            values.Points.emplace_back(10.0 * double(i), ys[i]);
        values.ValueKind = kind;
        values.KindName = name;
        values.NumberFormat = InitNumberFormat(valueClass, ChartProcessType);
        values.GroupIndex = 0;
        values.Data = data.get();
        return values;
    }
    // AddSignalCurve can write to the colour it is given. Here that is add's own copy, so the
    // return value is the only way a test sees the outcome: passing NoLineColor and getting
    // something else back means the controller chose and reported a colour.
    quint32 add(const TCurveValues& values, const QString& title = QStringLiteral("A1"), quint32 color = NoLineColor)
    {
        controller->AddSignalCurve(values, title, color);
        return color;
    }

    // Members are destroyed in reverse order: the controller goes first, while the data its curves
    // point to and the window with the chart still exist. Then the data goes before the plate that
    // holds its well. Keep this order when adding members.
    QWidget window;
    TChart* chart = nullptr;
    TPlate plate {"Plate", 96};
    std::unique_ptr<TEvaluationCycleData> data;
    std::unique_ptr<TSignalCurveController> controller;
};

} // namespace

TEST_F(SignalChart, AnAxisPerValueKindInItsOwnColour)
{
    add(curve(2, vOd, {0.1, 0.5, 0.9}));
    add(curve(6, vRawData, {100, 500, 900}));
    add(curve(2, vOd, {0.2, 0.4, 0.8})); // the OD axis again
    ASSERT_EQ(controller->Axes.size(), 2u);
    EXPECT_EQ(controller->Axes[0]->ID, 1);
    EXPECT_EQ(controller->Axes[1]->ID, 2);
    EXPECT_EQ(controller->Axes[0]->Axis->Color(), 0x000000u);
    EXPECT_EQ(controller->Axes[1]->Axis->Color(), 0xFF0000u);
    EXPECT_EQ(controller->Axes[0]->UnitText, "OD");
    EXPECT_EQ(controller->Axes[1]->UnitText, "RFU");
    // Curves 0 and 2 are both of kind 2 and share the first axis; curve 1, of kind 6, has the
    // second to itself.
    EXPECT_EQ(controller->Axes[0]->SeriesIndices, (std::vector<int32_t> {0, 2}));
    EXPECT_EQ(controller->Curves[1].Series->VertAxis(), controller->Axes[1]->Axis);

    // Named kinds all carry the same kind number, so the name has to tell them apart: two "Ratio"
    // curves share one axis and "Slope" gets another, which makes four with the two above.
    add(curve(NamedValueKind, vRawData, {1, 2}, "Ratio"));
    add(curve(NamedValueKind, vRawData, {1, 2}, "Ratio"));
    add(curve(NamedValueKind, vRawData, {1, 2}, "Slope"));
    ASSERT_EQ(controller->Axes.size(), 4u);
    EXPECT_EQ(controller->Axes[2]->Title, "Ratio");
    EXPECT_EQ(controller->Axes[3]->Title, "Slope");

    // A line without data needs the axis of its kind; a curve without points adds nothing.
    TCurveValues line = curve(7, vRawData, {1, 2});
    // Null data makes this a line. No curve of kind 7 has been added, so there is no axis to draw
    // it on and it is dropped, leaving the six curves from before.
    line.Data = nullptr;
    add(line, "Threshold");
    add(curve(7, vRawData, {}));
    EXPECT_EQ(controller->Axes.size(), 4u);
    EXPECT_EQ(controller->Curves.size(), 6u);
}

TEST_F(SignalChart, NewAxisScaledByItsFirstCurve)
{
    // Equal values have no extent to scale by, so the axis reaches one unit to either side: 5
    // gives 4 to 6, both ends fixed.
    add(curve(2, vOd, {5, 5, 5}));
    // Values from 0 upwards fix only the lower end at 0; the upper end stays automatic and can
    // grow with later curves.
    add(curve(6, vRawData, {0, 3, 7}));
    const TAxisScale equal = controller->Axes[0]->Axis->Scale();
    EXPECT_FALSE(equal.AutomaticMinimum);
    EXPECT_FALSE(equal.AutomaticMaximum);
    EXPECT_EQ(equal.Minimum, 4);
    EXPECT_EQ(equal.Maximum, 6);
    const TAxisScale fromZero = controller->Axes[1]->Axis->Scale();
    EXPECT_FALSE(fromZero.AutomaticMinimum);
    EXPECT_EQ(fromZero.Minimum, 0);
    EXPECT_TRUE(fromZero.AutomaticMaximum);
    // A negative curve on the same axis makes it automatic.
    add(curve(6, vRawData, {-1, 3}));
    EXPECT_TRUE(controller->Axes[1]->Axis->Scale().Automatic);
}

TEST_F(SignalChart, TimeAxisInTheUnitOfTheLongestCurve)
{
    EXPECT_EQ(controller->XAxis->Axis->Title(), "Time in s");
    add(curve(2, vOd, {1, 2, 3}));
    EXPECT_EQ(controller->TimeFactor, 1);
    EXPECT_EQ(controller->Curves[0].Series->XValue(2), 20);
    TCurveValues longRun = curve(2, vOd, {1, 2});
    // Moves the last point to 1200 s, long enough to change the whole chart to minutes: the factor
    // becomes 1/60 and the point is drawn at 1200 / 60 = 20. The 20 s of the first curve left the
    // unit at seconds.
    longRun.Points[1].first = 1200;
    add(longRun);
    EXPECT_DOUBLE_EQ(controller->TimeFactor, 1.0 / 60);
    EXPECT_EQ(controller->XAxis->Axis->Title(), "Time in minutes");
    EXPECT_EQ(controller->XAxis->NumberFormat.ValueClass, vCycleTimeM);
    EXPECT_DOUBLE_EQ(controller->Curves[1].Series->XValue(1), 20);

    // Clearing also takes the time unit back to seconds; otherwise a short curve added next would
    // start on a minute axis.
    controller->ClearSeries();
    EXPECT_EQ(controller->XAxis->Axis->Title(), "Time in s");
    EXPECT_TRUE(controller->Axes.empty());
}

TEST_F(SignalChart, SpecialLinesAndTheSettingsCurveLimit)
{
    add(curve(2, vOd, {1, 2, 3}));
    // The same values are added under different titles below, and the title alone makes them a
    // threshold or a slope line. A threshold is red whatever colour is passed in, and the caller's
    // colour comes back unchanged.
    TCurveValues threshold = curve(2, vOd, {1.5, 1.5});
    threshold.Data = nullptr;
    EXPECT_EQ(add(threshold, "A1 Threshold", 0x123456), 0x123456u);
    auto* line = dynamic_cast<TLineSeries*>(controller->Curves[1].Series);
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->PointsShown());
    EXPECT_EQ(line->SeriesColor(), clRed);
    EXPECT_EQ(line->Title(), " A1 Threshold ");

    // Without a colour a slope line gets one of its own; with one, as for B1 below, it takes the
    // caller's.
    add(threshold, "A1 Max Slope Line", NoLineColor);
    auto* slope = dynamic_cast<TLineSeries*>(controller->Curves[2].Series);
    ASSERT_NE(slope, nullptr);
    const quint32 ownColour = slope->SeriesColor();
    EXPECT_NE(ownColour, NoLineColor);
    EXPECT_EQ(slope->LinePen().Style, 1); // dashed
    add(threshold, "B1 Max Slope Line", 0x00FF00);
    EXPECT_EQ(controller->Curves[3].Series->SeriesColor(), 0x00FF00u);

    // Curves 5 .. 19 report their colour, the 20th does not.
    for (int i = 4; i < 19; ++i)
        EXPECT_NE(add(curve(2, vOd, {1, 2})), NoLineColor) << i;
    EXPECT_EQ(add(curve(2, vOd, {1, 2})), NoLineColor);
    EXPECT_EQ(controller->Curves.size(), 20u);
}

TEST_F(SignalChart, ClickedCycleSwitchedOffInTheData)
{
    add(curve(2, vOd, {1, 2, 3}));
    // This refers to the controller's own record and is no copy, so add no curve while it is in
    // use: the records could move.
    const TCurveRecord& rec = controller->Curves[0];
    ASSERT_EQ(rec.Wells.size(), 1u);
    EXPECT_TRUE(controller->IsPointActive(rec, 1));
    // The record leads to the data through its data and group index, so the flag changes in the
    // data group itself and not just in the chart.
    controller->SetPointActive(rec, 1, false);
    EXPECT_FALSE(data->GetDataGroup(0)->IsValueUsed(1));
    EXPECT_FALSE(controller->IsPointActive(rec, 1));
    auto* line = dynamic_cast<TLineSeries*>(rec.Series);
    ASSERT_NE(line, nullptr);
    // Only the inside of the point turns silver. The border keeps the series colour, so a
    // switched-off point can still be matched to its curve.
    EXPECT_EQ(line->PointColor(1), clSilver);
    EXPECT_EQ(line->PointBorderColor(1), line->SeriesColor());
    controller->SetPointActive(rec, 1, true);
    EXPECT_TRUE(data->GetDataGroup(0)->IsValueUsed(1));

    controller->SelectCurveOfData(data.get());
    EXPECT_EQ(controller->SelectedIndex, 0);
}

namespace {

// Counts what a process tells its observers.
class CountingObserver : public IProcessObserver {
public:
    // Counts SourceChanged calls only; the other notifications are ignored, so a cleared or
    // destroyed source does not disturb the number.
    int Changed = 0;
    void SourceCleared(int32_t) override { }
    // No evaluation process stands behind this observer.
    TEvaluationProcess* GetProcess() override { return nullptr; }
    void SourceChanged(int32_t) override { ++Changed; }
    void SourceDestroyed(int32_t) override { }
};

TZEPBitmap filled(int width, int height, QColor color)
{
    TZEPBitmap bitmap(width, height);
    bitmap.fill(color);
    return bitmap;
}

} // namespace

TEST_F(SignalChart, AxesAndOrdinaryCurvesRegisterTheirSettings)
{
    // Nothing hands the registry to the controller, so constructing it is what makes it record. It
    // must exist before the first curve is added, or that curve's calls are missed.
    test::RecordingChartSettingsRegistry registry;
    add(curve(2, vOd, {0.1, 0.5}));
    add(curve(6, vRawData, {1, 5}));
    EXPECT_EQ(registry.Calls.count(QStringLiteral("RegisterSignalAxis Y")), 2);
    // Here i is the index of the added curve: two exist, and C2 to C19 make twenty. The last one
    // is past the limit, which leaves 19 series registrations. Note that filter() matches part of
    // an entry, while count() and contains() need the whole text.
    for (int i = 2; i < 20; ++i)
        add(curve(2, vOd, {1, 2}), QStringLiteral("C%1").arg(i));
    EXPECT_EQ(registry.Calls.filter(QStringLiteral("RegisterSignalSeries")).size(), 19);
    EXPECT_FALSE(registry.Calls.contains(QStringLiteral("RegisterSignalSeries C19")));
    // Forgets the calls made while adding, so that the X registration found below can only come
    // from ClearSeries.
    registry.Calls.clear();
    controller->ClearSeries();
    EXPECT_EQ(registry.Calls.filter(QStringLiteral("UnregisterAxis Y SignalCurve")).size(), 2);
    EXPECT_TRUE(registry.Calls.contains(QStringLiteral("RegisterSignalAxis X")));
}

TEST_F(SignalChart, InjectionMarkersOnePerVolumeGroupUnderTheTimeAxis)
{
    // False sets the screen picture and true the print picture. Different colours let the pixel
    // checks at the end tell which one was drawn.
    controller->SetMarkerBitmap(filled(8, 12, Qt::red), false);
    controller->SetMarkerBitmap(filled(8, 12, Qt::blue), true);
    add(curve(2, vOd, {1, 2, 3}));
    // Pins the axis to 0 to 20 s, so a marker at 10 s is on the chart and one at 50 s is not.
    chart->BottomAxis()->SetMinMax(0, 20);
    chart->replot();
    controller->AddInjectionMarker(1, InitNumberFormat(vVolumes, ChartProcessType), 1, 1, 25, 3, 10);
    // Volume group 1 already has its marker, so this call adds none and the hint keeps the first
    // volume, 25. Three calls therefore leave two markers.
    controller->AddInjectionMarker(1, InitNumberFormat(vVolumes, ChartProcessType), 2, 1, 30, 3, 15);
    controller->AddInjectionMarker(2, InitNumberFormat(vVolumes, ChartProcessType), 2, 1, 30, 3, 50);
    ASSERT_EQ(controller->InjectionMarkers.size(), 2u);
    QLabel* marker = controller->InjectionMarkers[0].Image;
    const QStringList hint = marker->toolTip().split('\n');
    ASSERT_EQ(hint.size(), 3);
    EXPECT_EQ(hint[0], "Injection (volume group) 1");
    EXPECT_TRUE(hint[1].startsWith("Duration:  3")) << hint[1].toStdString();
    EXPECT_TRUE(hint[2].startsWith("Volume: 25")) << hint[2].toStdString();

    // Updating places the markers but does not show them; they stay hidden until injections are
    // switched on.
    controller->UpdateInjectionMarkers();
    EXPECT_TRUE(marker->isHidden());
    controller->SetShowInjections(true);
    EXPECT_FALSE(marker->isHidden());
    EXPECT_TRUE(controller->InjectionMarkers[1].Image->isHidden()); // at 50 s, beyond the axis
    // The picture ends at the injection time: its right edge, not its centre, lies on the pixel of
    // 10 s. The rounding has to match the controller's for the exact comparison.
    const int right = int(std::lround(chart->BottomAxis()->Axis()->coordToPixel(10)));
    EXPECT_EQ(marker->x() + marker->width(), right);
    // Its picture is drawn over the chart.
    EXPECT_EQ(chart->grab().toImage().pixelColor(marker->geometry().center()), QColor(Qt::red));

    // A legend drag hides them until the drop.
    controller->SetLegendVisible(true);
    // The legend rectangle is read only after a replot with the legend visible, since the press
    // below has to land inside it.
    chart->replot();
    const QPoint legend = controller->LegendRect.center();
    ASSERT_TRUE(controller->LegendRect.isValid());
    controller->ChartMouseDown(legend.x(), legend.y(), Qt::NoModifier);
    EXPECT_TRUE(marker->isHidden());
    controller->ChartMouseUp();
    EXPECT_FALSE(marker->isHidden());

    // Rendered at twice the size the print picture is drawn, at the chart's size the screen one.
    const QPoint topLeft = marker->pos();
    // Scale 1 must give the red screen picture and scale 2 the blue print picture. The variable
    // left goes into RenderBitmap first and into the place calculation afterwards, so the bitmap
    // has to be rendered before the marker can be located in it.
    for (const double scale : {1.0, 2.0}) {
        int left = 0;
        const int w = int(chart->width() * scale), h = int(chart->height() * scale);
        auto bitmap = ChartRendererOf(*controller)->RenderBitmap(w, h, scale, {}, {}, left, true, true);
        ASSERT_NE(bitmap, nullptr);
        const TRenderedMarker place
            = RenderedMarkerPlace(topLeft, chart->Margins().left(), chart->width(), chart->height(), left, w, h, true);
        // Two pixels in from the corner, to sample the picture itself and not its edge.
        const QColor pixel = bitmap->pixelColor(place.Position + QPoint(2, 2));
        EXPECT_EQ(pixel, scale == 1.0 ? QColor(Qt::red) : QColor(Qt::blue)) << scale;
    }
    controller->ClearSeries();
    EXPECT_TRUE(controller->InjectionMarkers.empty());
}

TEST(SignalChartOnARun, ClickedCycleIsSwitchedAndItsProcessTellsItsDependants)
{
    QWidget window;
    TChart* chart = test::ShowBandChart(window, QStringLiteral("SignalCurve"));
    test::ScopedProcessManager manager;
    TProcessChain& chain = manager.OpenRun(test::TestRunBuilder(96).Cycles(4).FillPlate().Build());
    TEvaluationProcess* raw = test::RootOf(chain);
    ASSERT_NE(raw, nullptr);
    ASSERT_NE(dynamic_cast<TEvaluationCycleData*>(raw->GetData(0)), nullptr);
    CountingObserver observer;
    raw->AddObserver(&observer);
    TSignalCurveController controller(chart);

    TCurveValues values;
    TEvaluationData* data = raw->GetData(0);
    for (int c = 0; c < 4; ++c)
        values.Points.emplace_back(10.0 * c, 1.0 + c);
    values.ValueKind = 6;
    values.NumberFormat = InitNumberFormat(vRawData, ChartProcessType);
    values.GroupIndex = 0;
    values.Data = data;
    quint32 color = NoLineColor;
    controller.AddSignalCurve(values, QStringLiteral("A01"), color);
    // The click positions below come from the axes' pixel scales, so the chart is laid out with
    // the curve before any are computed.
    chart->replot();
    ASSERT_EQ(controller.Curves.size(), 1u);
    TChartSeries* series = controller.Curves[0].Series;
    // Gives the pixel of a point. The height is taken from the series' own axis, because each
    // value kind has a separate one.
    const auto pixelOf = [series, chart](int point) {
        return QPointF(chart->BottomAxis()->Axis()->coordToPixel(series->XValue(point)),
            series->VertAxis()->Axis()->coordToPixel(series->YValue(point)));
    };

    // A signed run changes nothing.
    TestRunSigned = true;
    QPointF p = pixelOf(2);
    controller.HandleSeriesClick(series, p.x(), p.y());
    EXPECT_TRUE(data->GetDataGroup(0)->IsValueUsed(2));
    // The flag is global and outlives this test, so it is reset right after the one click that
    // needs it; the next click must take effect.
    TestRunSigned = false;

    controller.HandleSeriesClick(series, p.x(), p.y());
    EXPECT_FALSE(data->GetDataGroup(0)->IsValueUsed(2));
    EXPECT_EQ(observer.Changed, 1);
    auto* line = dynamic_cast<TLineSeries*>(series);
    EXPECT_EQ(line->PointColor(2), clSilver);

    // Between two points the click selects and switches nothing.
    const QPointF middle = (pixelOf(0) + pixelOf(1)) / 2;
    controller.HandleSeriesClick(series, middle.x(), middle.y());
    EXPECT_TRUE(data->GetDataGroup(0)->IsValueUsed(0));
    EXPECT_TRUE(data->GetDataGroup(0)->IsValueUsed(1));
    EXPECT_EQ(observer.Changed, 1);
    EXPECT_EQ(controller.SelectedIndex, 0);

    // The same pixel as before switches the cycle back on. Each real switch notifies once, hence
    // 2; neither the signed click nor the one between points counted.
    controller.HandleSeriesClick(series, p.x(), p.y());
    EXPECT_TRUE(data->GetDataGroup(0)->IsValueUsed(2));
    EXPECT_EQ(observer.Changed, 2);
    // The observer is destroyed before the manager and its processes, so it has to be taken off
    // while it still exists.
    raw->RemoveObserver(&observer);
}

TEST_F(SignalChart, CurvesAddedInOneUpdateLayTheAxesOutOnce)
{
    const int before = controller->LayoutPasses;
    // While updating, adding curves leaves the layout alone; ending the update does it once for
    // all three. Outside an update each curve costs a pass of its own, as the last add shows.
    controller->SetUpdating(true);
    add(curve(2, vOd, {1, 2}));
    add(curve(6, vRawData, {1, 2}));
    add(curve(2, vOd, {3, 4}));
    EXPECT_EQ(controller->LayoutPasses, before);
    controller->SetUpdating(false);
    EXPECT_EQ(controller->LayoutPasses, before + 1);
    // The two axes must not start at the same place, or their labels would lie on top of each
    // other.
    EXPECT_LT(controller->Axes[0]->Axis->StartPosition(), controller->Axes[1]->Axis->StartPosition());
    add(curve(2, vOd, {5, 6}));
    EXPECT_EQ(controller->LayoutPasses, before + 2);
}

TEST_F(SignalChart, CurvesAddedInOneUpdateEndAsWhenAddedOneByOne)
{
    // The last curve of each kind lies within the earlier ones: one by one, an axis is labelled before its newest
    // curve is drawn on it.
    const std::vector<std::pair<uint8_t, std::vector<double>>> curves
        = {{2, {0.1, 0.9}}, {6, {-50, 400}}, {2, {0.2, 1.5}}, {6, {10, 900}}, {2, {0.3, 0.4}}, {6, {0, 300}}};
    // The second controller needs a chart of its own: on a shared one, the curves of each would
    // affect the axes of the other.
    QWidget otherWindow;
    TChart* otherChart = test::ShowBandChart(otherWindow, QStringLiteral("SignalCurve"));
    TSignalCurveController oneByOne(otherChart);
    controller->SetUpdating(true);
    for (const auto& [kind, ys] : curves) {
        add(curve(kind, kind == 2 ? vOd : vRawData, ys));
        quint32 color = NoLineColor;
        oneByOne.AddSignalCurve(curve(kind, kind == 2 ? vOd : vRawData, ys), QStringLiteral("A1"), color);
    }
    controller->SetUpdating(false);
    ASSERT_EQ(controller->Axes.size(), 2u);
    ASSERT_EQ(oneByOne.Axes.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const TAxisReference& updated = *controller->Axes[i];
        const TAxisReference& single = *oneByOne.Axes[i];
        EXPECT_EQ(updated.Axis->Scale(), single.Axis->Scale()) << i;
        EXPECT_EQ(updated.Axis->DesiredIncrement(), single.Axis->DesiredIncrement()) << i;
        EXPECT_EQ(updated.SavedMinimum, single.SavedMinimum) << i;
        EXPECT_EQ(updated.SavedMaximum, single.SavedMaximum) << i;
        EXPECT_EQ(updated.SavedAutomatic, single.SavedAutomatic) << i;
    }
    EXPECT_EQ(controller->XAxis->SavedMaximum, oneByOne.XAxis->SavedMaximum);
    EXPECT_EQ(controller->XAxis->Axis->DesiredIncrement(), oneByOne.XAxis->Axis->DesiredIncrement());
}

TEST_F(SignalChart, PressOnAPointSwitchesItsCycleThroughTheChart)
{
    add(curve(2, vOd, {1, 2, 3}));
    chart->replot();
    TChartSeries* series = controller->Curves[0].Series;
    // Mouse positions are whole pixels, so the point is rounded. The check that follows makes sure
    // the rounded position still hits the series, so that later failures are about the click and
    // not the aim.
    const QPoint point(int(std::lround(chart->BottomAxis()->Axis()->coordToPixel(series->XValue(1)))),
        int(std::lround(series->VertAxis()->Axis()->coordToPixel(series->YValue(1)))));
    ASSERT_EQ(chart->SeriesAt(point), series);
    // Only the left button switches cycles; a right click on the same point must leave the flag
    // alone.
    QTest::mouseClick(chart, Qt::RightButton, Qt::NoModifier, point);
    EXPECT_TRUE(data->GetDataGroup(0)->IsValueUsed(1));
    QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_FALSE(data->GetDataGroup(0)->IsValueUsed(1));
    QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_TRUE(data->GetDataGroup(0)->IsValueUsed(1));
}

TEST(SignalChartOnAGeneratedRun, GapOfRunTwoAndACycleSwitchedOffRecalculatesItsKineticProcess)
{
    QWidget window;
    TChart* chart = test::ShowBandChart(window, QStringLiteral("SignalCurve"));
    test::GeneratedRunAccess access;
    test::ScopedProcessManager manager;
    manager.NewChain();
    int32_t id = -1;
    manager.CreateRawDataProcess(2, id);
    TProcessChain* chain = manager.GetChain(-1);
    ASSERT_NE(chain, nullptr);
    TEvaluationProcess* raw = test::RootOf(*chain);
    ASSERT_NE(raw, nullptr);

    // B03 of chromatic 2.
    const auto secondChromatic = [](const TEvaluationProcess* process) -> TEvaluationData* {
        for (int i = 0; i < process->GetDataCount(); ++i) {
            TEvaluationData* item = process->GetData(i);
            if (item->Chromatic() && item->Chromatic()->Index() == 1)
                return item;
        }
        return nullptr;
    };
    auto* data = dynamic_cast<TEvaluationCycleData*>(secondChromatic(raw));
    ASSERT_NE(data, nullptr);
    // Stays -1 if no group belongs to B03, which the assertion after the loop catches before it is
    // used as an index.
    int32_t position = -1;
    for (int g = 0; g < data->DataGroupCount(); ++g) {
        if (data->GetDataGroup(g)->GetWell(0) && data->GetDataGroup(g)->GetWell(0)->Name() == "B03")
            position = g;
    }
    ASSERT_GE(position, 0);
    ASSERT_GT(data->CycleCount(), 18);
    // Index 16 is cycle 17, the gap this test is about. The count check before it guarantees that
    // the neighbouring indices 17 and 18 exist too.
    ASSERT_TRUE(data->IsValueInvalidAt(position, 16));

    TKinCalcObj settings;
    settings.SetCalcType(KINID_SLOPE);
    settings.SlopeType = stSec;
    // Cycle indices 14 to 20 include index 17, the one clicked below. With a range that left it
    // out, the slope would not depend on that cycle.
    settings.Range = chain->Ranges().FindByID(chain->AddRange(14, 20));
    auto* kinetic = test::AddProcess<TKineticProcess>(*chain, raw->GetID(), settings);
    // Looks the result up from the process on every call, so the value read after the click does
    // not rely on objects fetched before the recalculation.
    const auto slope = [&] { return test::GroupOfWell(secondChromatic(kinetic), "B03")->GetValue(0); };
    const double before = slope();
    ASSERT_TRUE(std::isfinite(before));

    TSignalCurveController controller(chart);
    TCurveValues values;
    for (int c = 0; c < data->CycleCount(); ++c) {
        // An invalid cycle is added as NaN and not left out, so point index and cycle index stay
        // equal. Dropping the gap would shift index 17 to the following cycle.
        values.Points.emplace_back(data->GetCycle(c)->Time(),
            data->IsValueInvalidAt(position, c) ? kNaN : data->GetTransformedValueAt(position, c));
    }
    values.ValueKind = 6;
    values.NumberFormat = InitNumberFormat(vRawData, ChartProcessType);
    values.GroupIndex = position;
    values.Data = data;
    quint32 color = NoLineColor;
    controller.AddSignalCurve(values, QStringLiteral("B03"), color);
    chart->replot();
    auto* series = qobject_cast<TLineSeries*>(controller.Curves.at(0).Series);
    ASSERT_NE(series, nullptr);
    // The gap keeps its place in the series but has no position, not even in time.
    EXPECT_TRUE(std::isnan(series->XValue(16))); // the gap at cycle 17
    EXPECT_FALSE(std::isnan(series->XValue(17)));

    // Index 17 is the first point after the gap. If the gap had shifted the points, the click
    // would switch a neighbour, which is why index 18 is checked as well.
    const QPoint cycle18(int(std::lround(chart->BottomAxis()->Axis()->coordToPixel(series->XValue(17)))),
        int(std::lround(series->VertAxis()->Axis()->coordToPixel(series->YValue(17)))));
    QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, cycle18);
    EXPECT_FALSE(data->GetDataGroup(position)->IsValueUsed(17));
    EXPECT_TRUE(data->GetDataGroup(position)->IsValueUsed(18));
    EXPECT_EQ(series->PointColor(17), 0xC0C0C0u);
    EXPECT_EQ(series->PointBorderColor(17), series->SeriesColor());
    // Nothing here asks for a recalculation: switching the cycle through the chart has to be
    // enough for the kinetic result to change.
    EXPECT_NE(slope(), before);
}
