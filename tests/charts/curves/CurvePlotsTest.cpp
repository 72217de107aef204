// The signal and spectrum charts' curves put on a chart without widgets: the value axis a curve goes to (made on
// first use and listed once), the look of fit and special lines, the layout an update owes, the time axis' unit;
// a spectrum's axis, reference line and surface in 3-D view, the selected surface, and the wavelength lines' span
// and snap.
#include "charts/curves/CrosshairCurveController.h"
#include "charts/curves/SignalCurvePlot.h"
#include "charts/curves/SpectrumCurveData.h"
#include "charts/curves/SpectrumCurvePlot.h"
#include "charts/curves/StandardsCurves.h"
#include "core/GlobalPaths.h"
#include "core/settings/ProgramOptions.h"
#include "model/EvaluationData.h"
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

// A plot beside the crosshair controller, with the operations of the curve charts above it left empty; new value
// axes are helper axes of the fake chart.
template <class TPlot> class TPlotHost : public TCrosshairCurveController, public TPlot {
public:
    // The plot half is given a reference to the controller half of the same object. The controller
    // is the first base and so is fully built before the plot receives it.
    explicit TPlotHost(std::unique_ptr<TFakeChartPort> port)
        : TCrosshairCurveController(std::move(port))
        , TPlot(static_cast<TCrosshairCurveController&>(*this))
    { }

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

    // Makes the axis a curve needs when none of its kind exists. Ids follow the order of creation,
    // 1 for the first and 2 for the second, and the kind name serves for both text arguments.
    TAxisReference* NewValueAxis(uint8_t valueKind, const QString& kindName, const TNumberFormatRec& format,
        uint8_t pointStyle, TMessTypID) override
    {
        auto* axisRef = new TAxisReference(this);
        // The id is read from the size before the axis is appended; after push_back the first id
        // would be 2.
        axisRef->InitValueAxis(int32_t(Axes.size()) + 1, valueKind, format, kindName, kindName, pointStyle);
        axisRef->Axis = ChartPort().AddHelperAxis(false);
        Axes.push_back(axisRef);
        // Axes and AxisZoomFactors grow together, so an index into one is valid for the other.
        AxisZoomFactors.push_back(1.0);
        return axisRef;
    }
    // Counts calls instead of touching a list, which lets a test tell an axis listed twice from
    // one listed once.
    void ListNewAxis(const TAxisReference*) override { ++Listed; }
    void RefreshAxisList() override { ++Refreshes; }

    int Listed = 0;
    int Refreshes = 0;
};

// Gives the signal plot the two injection marker operations as empty bodies, so adding a curve
// here leaves no marker series on the chart.
class TSignalPlotHost final : public TPlotHost<TSignalCurvePlot> {
public:
    using TPlotHost::TPlotHost;
    void AddInjectionMarker(int32_t, const TNumberFormatRec&, int32_t, int32_t, double, double, double) override { }
    void UpdateInjectionMarkers() override { }
};

class TSpectrumPlotHost final : public TPlotHost<TSpectrumCurvePlot> {
public:
    using TPlotHost::TPlotHost;
    void AddWavelengthLines(const TEvaluationDataList&) override { }
    void RemoveChromaticLines() override { }
    void Set3DView(bool) override { }
    void Update3DAxisLabels() override { }
    void DrawSpectrumBackground(bool, bool) override { }
    void UpdateWavelengthLabels() override { }
    void MoveWavelengthLineTo(int32_t, double) override { }
};

// A chart whose bottom axis is the host's x axis, shown from 400 to 700.
template <class THost> struct TPlotFixture {
    // Must outlive the host, whose port works on it; being declared first, it is destroyed last.
    TFakeChartState State;
    TFakeChartPort* Port = nullptr;
    std::unique_ptr<THost> Host;

    TPlotFixture()
    {
        auto port = std::make_unique<TFakeChartPort>(State);
        Port = port.get();
        Host = std::make_unique<THost>(std::move(port));
        // The x axis reference belongs to the host but is made here, and needs its chart axis
        // before a test adds curves or sets a time title.
        Host->XAxis = std::make_unique<TAxisReference>(Host.get());
        Host->XAxis->Axis = Port->BottomAxis();
        Port->Bottom.ScaleValue.SetMinMax(400, 700);
    }
    // Goes through the curve's own handle, not through the position in Port->All, because
    // reference lines and guide lines are in that list too and shift the numbers. An index without
    // a curve throws instead of reading past the end.
    TFakeSeries& Series(int32_t curve) const { return TFakeChartPort::Of(Host->Curves.at(size_t(curve)).Series); }
    // Searches all series of the port, since a reference line is not entered in Curves. Title and
    // axis must both match, so lines on different axes are counted apart.
    int ZeroLines(const TChartAxis* axis) const
    {
        int count = 0;
        for (const auto& series : Port->All)
            count += series->Title == QStringLiteral("zeroLine") && series->Axis == axis ? 1 : 0;
        return count;
    }
};

// Three points at the start, middle and end of the time span: by default (0, 1), (50, 3) and (100,
// 5). Passing null for the data makes a curve that can join an existing axis but not bring about a
// new one.
TCurveValues kineticValues(uint8_t kind, TValueClass valueClass, TEvaluationData* data, double seconds = 100)
{
    TCurveValues values;
    values.ValueKind = kind;
    values.NumberFormat = InitNumberFormat(valueClass, ChartProcessType);
    values.Data = data;
    values.Points = {{0, 1}, {seconds / 2, 3}, {seconds, 5}};
    return values;
}

// One row per cycle over 400, 450 .. 700 nm, the signal rising with the cycle.
TValueArray cycleSpectra(int cycles, uint8_t unit, TValueClass valueClass)
{
    TValueArray rows;
    for (int c = 0; c < cycles; ++c) {
        TValueEntry entry;
        for (int w = 400; w <= 700; w += 50) {
            auto cell = std::make_shared<TValue>();
            // Cycle and wavelength both show in the value: cycle 1 at 450 nm gives 1.45. No two
            // cells of a table are equal, and each row holds seven of them.
            cell->Value = c + w / 1000.0;
            cell->XValue = w;
            cell->UnitId = unit;
            cell->NumberFormat = InitNumberFormat(valueClass, ChartProcessType);
            cell->IsSpectrum = true;
            entry.push_back(cell);
        }
        rows.push_back(std::move(entry));
    }
    return rows;
}

} // namespace

TEST(SignalCurvePlot, CurvesGoToTheAxisOfTheirKindMadeAndListedOnFirstUse)
{
    TPlotFixture<TSignalPlotHost> f;
    TSignalPlotHost& host = *f.Host;
    host.InitTimeAxis(false);
    // Kept as the base for the later check, where the same title must come back with another unit.
    const QString secondsTitle = f.Port->Bottom.Title;
    EXPECT_EQ(secondsTitle, SignalTimeAxisTitle(QStringLiteral("s")));
    TEvaluationData data;
    // The rows build on one another, as they all run on one host: Curves and Axes are totals after
    // the row, not what it added. An Axis of -1 marks a row that must add nothing.
    struct {
        const char* Name;
        TCurveValues Values;
        int Curves;
        int Axes;
        int32_t Axis; // of the curve added
    } const cases[] = {
        {"no data and no axis of its kind", kineticValues(1, vRawData, nullptr), 0, 0, -1},
        {"the first raw curve makes its axis", kineticValues(1, vRawData, &data), 1, 1, 0},
        {"another raw curve joins it", kineticValues(1, vRawData, nullptr), 2, 1, 0},
        {"a ratio curve makes another", kineticValues(2, vRatioCalc, &data), 3, 2, 1},
        {"no points", TCurveValues {}, 3, 2, -1},
    };
    for (const auto& c : cases) {
        quint32 color = 0;
        host.AddSignalCurve(c.Values, QStringLiteral("A1"), color);
        ASSERT_EQ(int(host.Curves.size()), c.Curves) << c.Name;
        EXPECT_EQ(int(host.Axes.size()), c.Axes) << c.Name;
        // One listing per axis made: a curve that joins an existing axis must not list it again.
        EXPECT_EQ(host.Listed, c.Axes) << c.Name;
        // A refused row has no new series to look at, and its axis index of -1 cannot be used
        // below.
        if (c.Axis < 0)
            continue;
        const TAxisReference* axis = host.Axes[size_t(c.Axis)];
        EXPECT_EQ(f.Series(c.Curves - 1).Axis, axis->Axis) << c.Name;
        // The name is stored with a space on either side, so a comparison with the bare well name
        // would fail.
        EXPECT_EQ(f.Series(c.Curves - 1).Title, QStringLiteral(" A1 ")) << c.Name;
        EXPECT_TRUE(TFakeChartPort::Of(axis->Axis).Visible) << c.Name;
        // The axis keeps the indices of its curves, with the newest last. After the ratio curve
        // this is 2 on the second axis, while the first holds 0 and 1.
        EXPECT_EQ(axis->SeriesIndices.back(), c.Curves - 1) << c.Name;
    }
    // Three of the five rows added a curve, and each of these refreshed the list once. The refused
    // first and last rows did not.
    EXPECT_EQ(host.Refreshes, 3);

    // A curve long enough for another time unit retitles the time axis.
    quint32 color = 0;
    // Carries no data and is accepted all the same, because the axis of kind 1 exists by now. Its
    // last point lies at 50000 s, against 100 s for the curves before.
    host.AddSignalCurve(kineticValues(1, vRawData, nullptr, 50000), QStringLiteral("A2"), color);
    EXPECT_NE(host.XAxis->UnitText, QStringLiteral("s"));
    EXPECT_EQ(f.Port->Bottom.Title, AxisTitleWithUnit(secondsTitle, host.XAxis->UnitText));
    EXPECT_EQ(host.XAxis->Title, f.Port->Bottom.Title);

    // A click on a curve without cycles switches nothing and forgets the click before.
    host.ClickedCurve = 0;
    host.ClickedPoint = 1;
    EXPECT_FALSE(host.ClickCyclePoint(host.Curves[0].Series, 50, 3));
    EXPECT_EQ(host.ClickedCurve, -1);
}

TEST(SignalCurvePlot, FitAndSpecialLinesGetTheirLookAndOrdinaryCurvesReportTheirColour)
{
    TPlotFixture<TSignalPlotHost> f;
    TSignalPlotHost& host = *f.Host;
    TEvaluationData data;
    quint32 color = 0;
    host.AddSignalCurve(kineticValues(1, vRawData, &data), QStringLiteral("A1"), color);
    // The colour was 0 on the way in: for an ordinary curve the parameter brings back the colour
    // the series was given.
    EXPECT_EQ(color, f.Series(0).Color);

    TCurveValues fit = kineticValues(1, vRawData, nullptr);
    fit.IsFit = true;
    // Cleared so that the first curve's colour does not go in with the fit.
    color = 0;
    host.AddSignalCurve(fit, QStringLiteral("A1 fit"), color);
    EXPECT_EQ(host.Curves[1].Kind, 1);
    EXPECT_FALSE(f.Series(1).PointsVisible);
    // The style is taken over from the axis even though the points are hidden, so they would match
    // the other curves if shown.
    EXPECT_EQ(f.Series(1).PointerStyle, host.Axes[0]->PointStyle);

    // For a special line the parameter works the other way round: the caller chooses the colour,
    // and the call must use it and hand it back unchanged.
    color = 0x123456;
    host.AddSignalCurve(kineticValues(1, vRawData, nullptr), QStringLiteral("A1 Max Slope Line"), color);
    // The expected look comes from the function that maps titles to looks, so this checks that the
    // plot applies it and not which pen it picks.
    const TSignalLineLook look = SignalLineLookOf(QStringLiteral("A1 Max Slope Line"), 0x123456, 3, DefaultLineWidth);
    EXPECT_EQ(f.Series(2).Color, 0x123456u);
    EXPECT_EQ(f.Series(2).PenStyle, look.PenStyle);
    EXPECT_EQ(f.Series(2).LineWidth, look.PenWidth);
    EXPECT_FALSE(f.Series(2).PointsVisible);
    EXPECT_EQ(color, 0x123456u);
}

TEST(SignalCurvePlot, CurvesAddedWithinAnUpdateLayTheAxesOutOnceWhenItEnds)
{
    TPlotFixture<TSignalPlotHost> f;
    TSignalPlotHost& host = *f.Host;
    TEvaluationData data;
    quint32 color = 0;
    host.AddSignalCurve(kineticValues(1, vRawData, &data), QStringLiteral("A1"), color);
    // Outside an update the axes are laid out as soon as the curve is added.
    EXPECT_EQ(host.LayoutPasses, 1);

    host.SetUpdating(true);
    host.AddSignalCurve(kineticValues(1, vRawData, nullptr), QStringLiteral("A2"), color);
    // Needs a second axis as well, and still the layout has to wait, as the unchanged count below
    // shows.
    host.AddSignalCurve(kineticValues(2, vRatioCalc, &data), QStringLiteral("A3"), color);
    EXPECT_EQ(host.LayoutPasses, 1);
    host.SetUpdating(false);
    // Settles the layout owed by both curves in one pass. It comes after SetUpdating(false), when
    // the update is over.
    host.FinishSignalUpdate();
    EXPECT_EQ(host.LayoutPasses, 2);
    host.FinishSignalUpdate();
    // The debt was paid by the call before, so finishing again lays nothing out.
    EXPECT_EQ(host.LayoutPasses, 2);
    EXPECT_EQ(int(host.Curves.size()), 3);
}

TEST(SpectrumCurvePlot, ASpectrumGoesOnTheAxisOfItsUnitWhichGetsOneReferenceLine)
{
    TPlotFixture<TSpectrumPlotHost> f;
    TSpectrumPlotHost& host = *f.Host;
    // Two cycles on the ratio unit, so rows 0 and 1 exist and row 2 is the first one missing. The
    // OD table below has another unit and therefore needs an axis of its own.
    const TValueArray ratios = cycleSpectra(2, 2, vRatioCalc);
    const TValueArray ods = cycleSpectra(1, 3, vOd);
    struct {
        const char* Name;
        const TValueArray* Rows;
        int32_t Row;
        int Curves;
        int Axes;
    } const cases[] = {
        {"the first cycle makes the ratio axis", &ratios, 0, 1, 1},
        {"the second cycle joins it", &ratios, 1, 2, 1},
        {"no such cycle", &ratios, 2, 2, 1},
        {"an OD spectrum makes another axis", &ods, 0, 3, 2},
    };
    // For the missing cycle the checks look at the curve and axis of the row before, which must be
    // unchanged. The newest axis is last in Axes, so back() is the right one in every row.
    for (const auto& c : cases) {
        host.AddSpectrumCurve(*c.Rows, QStringLiteral("B2"), c.Row, 1, 1);
        ASSERT_EQ(int(host.Curves.size()), c.Curves) << c.Name;
        ASSERT_EQ(int(host.Axes.size()), c.Axes) << c.Name;
        EXPECT_EQ(host.Listed, c.Axes) << c.Name;
        TFakeSeries& curve = f.Series(c.Curves - 1);
        EXPECT_EQ(curve.Axis, host.Axes.back()->Axis) << c.Name;
        EXPECT_EQ(curve.Title, SpectrumCurveTitle(QStringLiteral("B2"), false)) << c.Name;
        EXPECT_TRUE(curve.PointsVisible) << c.Name;
        EXPECT_EQ(curve.PointerStyle, 8) << c.Name;
    }
    // Ratios are referred to 1 across the shown wavelengths; OD has no reference.
    ASSERT_EQ(f.ZeroLines(host.Axes[0]->Axis), 1);
    EXPECT_EQ(f.ZeroLines(host.Axes[1]->Axis), 0);
    // The axis has its line from the first ratio spectrum already; asking again must not put a
    // second one on top.
    host.AddReferenceLine(host.Axes[0], 1);
    EXPECT_EQ(f.ZeroLines(host.Axes[0]->Axis), 1);
    for (const auto& series : f.Port->All) {
        if (series->Title != QStringLiteral("zeroLine"))
            continue;
        // The ends are those of the bottom axis as the fixture sets it, 400 to 700, not those of
        // any curve.
        EXPECT_EQ(series->X, (std::vector<double> {400, 700}));
        EXPECT_EQ(series->Y, (std::vector<double> {1, 1}));
        EXPECT_FALSE(series->InLegend);
        EXPECT_FALSE(series->PointsVisible);
    }
}

TEST(SpectrumCurvePlot, In3DViewTheSurfaceOfTheCyclesTakesTheCurvesPlace)
{
    TPlotFixture<TSpectrumPlotHost> f;
    TSpectrumPlotHost& host = *f.Host;
    host.View3D = true;
    // Without the cycle axis nothing is drawn.
    host.AddSpectrumCurve(cycleSpectra(3, 3, vOd), QStringLiteral("B2"), 0, 1, 1);
    // Not even the flat line is added: in 3-D view the call gives up as a whole when the depth
    // axis is absent.
    EXPECT_TRUE(host.Curves.empty());

    host.DepthAxis = std::make_unique<TAxisReference>(&host);
    host.DepthAxis->Axis = f.Port->AddHelperAxis(true);
    host.AddSpectrumCurve(cycleSpectra(3, 3, vOd), QStringLiteral("B2"), 0, 1, 1);
    // One call makes two curves, the line at index 0 and the surface at 1. The line stays in the
    // list but is inactive and out of the legend, so the surface alone is seen.
    ASSERT_EQ(int(host.Curves.size()), 2);
    const TFakeSeries& line = f.Series(0);
    const TFakeSeries& surface = f.Series(1);
    EXPECT_FALSE(line.Active);
    EXPECT_FALSE(line.InLegend);
    EXPECT_EQ(line.Title, SpectrumCurveTitle(QStringLiteral("B2"), true));
    EXPECT_TRUE(surface.Surface);
    // One grid row per cycle, although the call named cycle 0: the surface is made from the whole
    // table.
    EXPECT_EQ(surface.Grid.size(), 3u);
    EXPECT_TRUE(surface.Title.contains(QStringLiteral("B2")));
    EXPECT_EQ(surface.Axis, host.Axes[0]->Axis);
    EXPECT_EQ(surface.Color, line.Color);
    EXPECT_EQ(host.SelectedIndex, 1);
    // The shared group ties the hidden line to its surface, so the two can be recognised as one
    // spectrum.
    EXPECT_EQ(host.Curves[1].GroupIndex, host.Curves[0].GroupIndex);
    double low, high;
    TFakeChartPort::Of(host.DepthAxis->Axis).GetRange(low, high);
    // Three cycles are numbered 0, 1 and 2, so the depth axis ends at 2 and not at 3.
    EXPECT_EQ(high, 2);
}

TEST(SpectrumCurvePlot, SurfacesOnlyOfFittingGridsAndOnlyTheSelectedOneMarked)
{
    TPlotFixture<TSpectrumPlotHost> f;
    TSpectrumPlotHost& host = *f.Host;
    // Taken beforehand to show that a refused grid leaves nothing on the port, not even an empty
    // series.
    const size_t series = f.Port->All.size();
    // The second row holds one value for two wavelengths, so the grid has a hole and is refused as
    // a whole. The empty grid below is refused too.
    EXPECT_EQ(host.AddSurfaceSeries({400, 500}, {{1, 2}, {1}}, {0, 1}), -1);
    EXPECT_EQ(host.AddSurfaceSeries({}, {}, {}), -1);
    EXPECT_EQ(f.Port->All.size(), series);

    const int32_t line = host.AddLineSeries(TDArray {400, 500}, TDArray {1, 2});
    const int32_t first = host.AddSurfaceSeries({400, 500}, {{1, 2}, {3, 4}}, {0, 1});
    const int32_t second = host.AddSurfaceSeries({400, 500}, {{1, 2}, {3, 4}}, {0, 1});
    ASSERT_EQ(first, line + 1);
    ASSERT_EQ(second, line + 2);
    EXPECT_EQ(f.State.Changes, 2);
    EXPECT_TRUE(static_cast<bool>(f.Series(first).Events.OnGetMarkText));
    std::vector<int32_t> told;
    TChartCallbacks callbacks;
    callbacks.OnActiveCurveChanged = [&told](int32_t index) { told.push_back(index); };
    host.SetCallbacks(callbacks);
    // The line, first and second have indices 0, 1 and 2. Selecting the line, -1 or 9 must unmark
    // both surfaces, yet the callback hears of the three real curves alone, as the list below
    // shows.
    for (const int32_t selected : {second, first, line, -1, 9}) {
        host.ShowSelectedCurve(selected);
        EXPECT_EQ(f.Series(first).Selected, selected == first) << selected;
        EXPECT_EQ(f.Series(second).Selected, selected == second) << selected;
    }
    EXPECT_EQ(told, (std::vector<int32_t> {second, first, line}));
}

TEST(SpectrumCurvePlot, AWavelengthLineSpansItsAxisAndADraggedOneSnapsToAMeasuredWavelength)
{
    TPlotFixture<TSpectrumPlotHost> f;
    TSpectrumPlotHost& host = *f.Host;
    // Supplies the measured wavelengths a dragged line can snap to; their indices 0 to 3 are the
    // points expected below.
    host.AddLineSeries(TDArray {400, 450, 520, 700}, TDArray {1, 2, 3, 4});
    f.Port->Left.ScaleValue.SetMinMax(-1, 5);
    TChartSeries* line = f.Port->AddGuideLine(f.Port->BottomAxis(), f.Port->LeftAxis(), 0, 1, true);
    // A guide line just made has no position yet, and NaN tells that apart from any real
    // wavelength. A null line gets the same answer.
    EXPECT_TRUE(std::isnan(host.WavelengthOf(line)));
    EXPECT_TRUE(std::isnan(host.WavelengthOf(nullptr)));

    host.PlaceWavelengthLine(line, 450);
    const TFakeSeries& drawn = TFakeChartPort::Of(line);
    EXPECT_EQ(drawn.X, (std::vector<double> {450, 450}));
    // Drawn from the top of the left axis to its bottom, so the order is 5, then -1.
    EXPECT_EQ(drawn.Y, (std::vector<double> {5, -1}));
    EXPECT_EQ(host.WavelengthOf(line), 450);
    // The colour depends on a program option, so the expected one is worked out with the option's
    // current value.
    EXPECT_EQ(drawn.Color, WavelengthLineColor(450, GetProgramOptions().ChromaticLinesColored));

    struct {
        double X;
        int32_t Point;
        double Wavelength;
    } const cases[] = {{430, 1, 450}, {600, 2, 520}, {690, 3, 700}, {100, 0, 400}};
    // Each x snaps to the nearest point: 430 is 30 from 400 but 20 from 450, and 600 is 80 from
    // 520 but 100 from 700. An x of 100 lies below all points and takes the first. The last case
    // leaves the line at 400, which the final check relies on.
    for (const auto& c : cases) {
        EXPECT_EQ(host.MoveDraggedLine(line, c.X), c.Point) << c.X;
        EXPECT_EQ(host.WavelengthOf(line), c.Wavelength) << c.X;
    }
    // Without a dragged line the point is still found and nothing moves.
    EXPECT_EQ(host.MoveDraggedLine(nullptr, 520), 2);
    EXPECT_EQ(host.WavelengthOf(line), 400);
}
