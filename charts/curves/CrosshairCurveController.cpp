#include "charts/curves/CrosshairCurveController.h"

#include "charts/CurveRules.h"
#include "charts/SignalCurveRules.h"
#include "core/GlobalPaths.h"

#include <cmath>

namespace kivo {

TCrosshairCurveController::TCrosshairCurveController(std::unique_ptr<IChartPort> port)
    : TAxesCurveController(std::move(port))
{
    if (!ChartAlive())
        return;
    IChartPort& chart = ChartPort();
    CrosshairAxis = chart.AddHelperAxis(true);
    chart.AxisPort(CrosshairAxis)->SetMinMax(0, HelperAxisMaximum);
    CrosshairHLine = chart.AddGuideLine(CrosshairAxis, RibbonAxis, CrosshairColor, DefaultLineWidth + 1, false);
    CrosshairVLine = chart.AddGuideLine(CrosshairAxis, RibbonAxis, CrosshairColor, DefaultLineWidth + 1, false);
}

TCrosshairCurveController::~TCrosshairCurveController()
{
    if (ChartAlive()) {
        RemoveSeparators();
        ChartPort().RemoveSeries(CrosshairHLine);
        ChartPort().RemoveSeries(CrosshairVLine);
        ChartPort().RemoveAxis(CrosshairAxis);
    }
    ForgetCrosshair();
}

void TCrosshairCurveController::ForgetCrosshair()
{
    CrosshairHLine = CrosshairVLine = nullptr;
    CrosshairAxis = nullptr;
    Separators.clear();
}

TChartAxis* TCrosshairCurveController::HorizAxisOf(const TChartSeries* series) const
{
    TChartAxis* axis = ChartPort().Series().HorizAxis(series);
    return axis ? axis : ChartPort().BottomAxis();
}

TChartAxis* TCrosshairCurveController::VertAxisOf(const TChartSeries* series) const
{
    TChartAxis* axis = ChartPort().Series().VertAxis(series);
    return axis ? axis : ChartPort().LeftAxis();
}

bool TCrosshairCurveController::Logarithmic(TChartAxis* axis) const
{
    const IAxisPort* port = axis ? ChartPort().AxisPort(axis) : nullptr;
    return port && port->Logarithmic();
}

// Bands and separators.

void TCrosshairCurveController::LayoutAxes()
{
    const int count = int(Axes.size());
    for (int i = 0; i < count; ++i) {
        IAxisPort* axis = Axes[size_t(i)]->Port();
        if (!axis)
            continue;
        const TBandPosition band = BandPosition(i, count);
        axis->SetPositions(band.Start, band.End);
    }
    BuildSeparators();
    UpdateChartLayout(false, 1.0);
}

void TCrosshairCurveController::RemoveSeparators()
{
    for (TChartSeries* separator : Separators)
        ChartPort().RemoveSeries(separator);
    Separators.clear();
}

void TCrosshairCurveController::BuildSeparators()
{
    if (!ChartAlive())
        return;
    RemoveSeparators();
    const int count = int(Axes.size());
    for (int k = 1; k < count; ++k) {
        // Drawn on the helper axes, the separators span the plot whatever the x range shows.
        TChartSeries* line = ChartPort().AddGuideLine(CrosshairAxis, RibbonAxis, clBlack, DefaultLineWidth + 1, true);
        const double y = SeparatorHeight(k, count);
        const double xs[] = {0, HelperAxisMaximum};
        const double ys[] = {y, y};
        ChartPort().Series().SetPoints(line, xs, ys, 2);
        Separators.push_back(line);
    }
}

void TCrosshairCurveController::UpdateAxisLabels(TAxisReference* axisRef)
{
    TAxesCurveController::UpdateAxisLabels(axisRef);
    if (!axisRef)
        return;
    if (CrosshairActive && CrosshairPlaced())
        PlaceCrosshair(SelectedIndex, GetCrosshairX(), ChartPort().Series().YValues(CrosshairHLine)[0]);
    if (axisRef->Position == 0)
        UpdateChartLayout(false, 1.0);
}

// Crosshair.

bool TCrosshairCurveController::CrosshairPlaced() const
{
    if (!ChartAlive() || !CrosshairHLine || !CrosshairVLine)
        return false;
    const ISeriesPort& series = ChartPort().Series();
    return series.Count(CrosshairHLine) > 0 && series.Count(CrosshairVLine) > 0;
}

double TCrosshairCurveController::GetCrosshairX() const
{
    return CrosshairActive && CrosshairPlaced() ? ChartPort().Series().XValues(CrosshairVLine)[0] : kNaN;
}

void TCrosshairCurveController::CrosshairMoved(double x, double y)
{
    if (Callbacks.OnCrosshairMoved)
        Callbacks.OnCrosshairMoved(x, y);
}

void TCrosshairCurveController::SetLine(TChartSeries* line, double x0, double y0, double x1, double y1)
{
    if (!line)
        return;
    ISeriesPort& series = ChartPort().Series();
    if (LineHoldsPoints(series.XValues(line).data(), series.YValues(line).data(), series.Count(line), x0, y0, x1, y1))
        return;
    const double xs[] = {x0, x1};
    const double ys[] = {y0, y1};
    series.SetPoints(line, xs, ys, 2);
}

void TCrosshairCurveController::PlaceCrosshair(int32_t curve, double x, double y)
{
    const TChartSeries* series = GetSeries(curve);
    if (!ChartAlive() || !series)
        return;
    TChartAxis* horizontal = HorizAxisOf(series);
    TChartAxis* vertical = VertAxisOf(series);
    for (TChartSeries* line : {CrosshairVLine, CrosshairHLine}) {
        if (line)
            ChartPort().Series().SetAxes(line, horizontal, vertical);
    }
    double bottom, top, left, right;
    GetPortRange(ChartPort().AxisPort(vertical), bottom, top);
    GetPortRange(ChartPort().AxisPort(horizontal), left, right);
    SetLine(CrosshairVLine, x, bottom, x, top);
    SetLine(CrosshairHLine, left, y, right, y);
}

void TCrosshairCurveController::SetCrosshairPosition(double x, double y)
{
    if (SelectedIndex < 0 || SelectedIndex >= int32_t(Curves.size()))
        return;
    PlaceCrosshair(SelectedIndex, x, y);
    if (CrosshairActive)
        CrosshairMoved(x, y);
}

void TCrosshairCurveController::PutCrosshairOnCurve(int32_t index)
{
    if (index < 0)
        index = SelectedIndex;
    const TChartSeries* series = GetSeries(index);
    if (!series || !XAxis)
        return;
    const ISeriesPort& port = ChartPort().Series();
    const int count = port.Count(series);
    if (count == 0)
        return;
    double minimum, maximum;
    GetPortRange(XAxis->Port(), minimum, maximum);
    const std::vector<double>& xs = port.XValues(series);
    const std::vector<double>& ys = port.YValues(series);
    const int point = CrosshairStartPoint(xs.data(), count, minimum, maximum);
    if (point < 0)
        return;
    PlaceCrosshair(index, xs[size_t(point)], ys[size_t(point)]);
    if (CrosshairActive && index == SelectedIndex)
        CrosshairMoved(xs[size_t(point)], ys[size_t(point)]);
}

void TCrosshairCurveController::SetCrosshairActive(bool active)
{
    if (Curves.empty())
        active = false;
    if (active == CrosshairActive)
        return;
    if (active && SelectedIndex < 0)
        return;
    if (active)
        PutCrosshairOnCurve(-1);
    if (ChartAlive()) {
        for (TChartSeries* line : {CrosshairHLine, CrosshairVLine}) {
            if (!line)
                continue;
            ChartPort().Series().SetActive(line, active);
            ChartPort().MoveSeriesToLast(line);
        }
    }
    CrosshairActive = active;
    if (active && CrosshairPlaced()) {
        const double x = ChartPort().Series().XValues(CrosshairVLine)[0];
        CrosshairMoved(x, ChartPort().Series().YValues(CrosshairHLine)[0]);
        MoveCrosshairToX(x);
    } else if (!active) {
        CrosshairMoved(kNaN, kNaN);
    }
}

void TCrosshairCurveController::MoveCrosshairToX(double x)
{
    const TChartSeries* series = GetSeries(SelectedIndex);
    if (!series)
        return;
    const ISeriesPort& port = ChartPort().Series();
    const bool log = XAxis && XAxis->Axis && Logarithmic(XAxis->Axis);
    const std::optional<QPointF> at = CrosshairAtX(
        port.XValues(series).data(), port.YValues(series).data(), port.Count(series), x, CrosshairOnCurve, log);
    if (at)
        SetCrosshairPosition(at->x(), at->y());
}

void TCrosshairCurveController::MoveCrosshairToY(double y)
{
    const TChartSeries* series = GetSeries(SelectedIndex);
    if (!series)
        return;
    const ISeriesPort& port = ChartPort().Series();
    const bool log = ChartAlive() && Logarithmic(VertAxisOf(series));
    const std::optional<QPointF> at = CrosshairAtY(
        port.XValues(series).data(), port.YValues(series).data(), port.Count(series), y, CrosshairOnCurve, log);
    if (at)
        SetCrosshairPosition(at->x(), at->y());
}

double TCrosshairCurveController::InterpolateYAtX(int32_t curve, double x) const
{
    const TChartSeries* series = GetSeries(curve);
    if (!series)
        return kNaN;
    const ISeriesPort& port = ChartPort().Series();
    const bool log = XAxis && XAxis->Axis && Logarithmic(XAxis->Axis);
    return kivo::InterpolateYAtX(port.XValues(series).data(), port.YValues(series).data(), port.Count(series), x, log);
}

double TCrosshairCurveController::InterpolateXAtY(int32_t curve, double y) const
{
    const TChartSeries* series = GetSeries(curve);
    if (!series)
        return kNaN;
    const ISeriesPort& port = ChartPort().Series();
    const bool log = ChartAlive() && Logarithmic(VertAxisOf(series));
    return kivo::InterpolateXAtY(port.XValues(series).data(), port.YValues(series).data(), port.Count(series), y, log);
}

void TCrosshairCurveController::ResetCrosshair()
{
    const bool lines = ChartAlive();
    if (CrosshairActive) {
        CrosshairActive = false;
        for (TChartSeries* line : {CrosshairHLine, CrosshairVLine}) {
            if (line && lines)
                ChartPort().Series().SetActive(line, false);
        }
        CrosshairMoved(kNaN, kNaN);
    }
    for (TChartSeries* line : {CrosshairHLine, CrosshairVLine}) {
        if (line && lines)
            ChartPort().Series().SetPoints(line, nullptr, nullptr, 0);
    }
}

void TCrosshairCurveController::RestoreCrosshair()
{
    if (CrosshairActive && CrosshairPlaced())
        MoveCrosshairToX(GetCrosshairX());
}

void TCrosshairCurveController::Rescale()
{
    if (!ChartReady())
        return;
    if (CrosshairActive && CrosshairPlaced())
        PlaceCrosshair(SelectedIndex, ChartPort().Series().XValues(CrosshairVLine)[0],
            ChartPort().Series().YValues(CrosshairHLine)[0]);
    UpdateChartLayout(false, 1.0);
}

TCrosshairGrab TCrosshairCurveController::CrosshairGrabAt(int32_t x, int32_t y) const
{
    const ISeriesPort& series = ChartPort().Series();
    const IAxisPort* horizontal = ChartPort().AxisPort(series.HorizAxis(CrosshairVLine));
    const IAxisPort* vertical = ChartPort().AxisPort(series.VertAxis(CrosshairHLine));
    const double vx = horizontal ? horizontal->ValueToPixel(series.XValues(CrosshairVLine)[0]) : kNaN;
    const double hy = vertical ? vertical->ValueToPixel(series.YValues(CrosshairHLine)[0]) : kNaN;
    return kivo::CrosshairGrabAt(x, y, vx, hy);
}

} // namespace kivo
