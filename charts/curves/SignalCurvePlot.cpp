/*
 * Puts curves of signal values on the chart and keeps its time axis, value axes and cycle clicks
 * in step with them. AddSignalCurve carries most of the flow: it finds or makes the value axis,
 * settles the time unit, converts the points, adds the series and widens the scale, while the
 * decisions come from the base class and the drawing goes through the ports. Labels and layout
 * that fall due while the host is busy are only noted, so FinishSignalUpdate has to run once the
 * host is no longer busy. InitTimeAxis expects the host's time axis to exist already.
 */
#include "charts/curves/SignalCurvePlot.h"

#include "charts/curves/CrosshairCurveController.h"
#include "charts/curves/SignalCurves.h"
#include "charts/curves/StandardsCurves.h"
#include "core/GlobalPaths.h"

#include <cmath>

namespace kivo {

TSignalCurvePlot::TSignalCurvePlot(TCrosshairCurveController& chart)
    : TSignalCurveLogic(static_cast<TChartCurveLogic&>(chart))
    , m_host(chart)
{ }

TSignalCurvePlot::~TSignalCurvePlot() = default;

// The flag passed along tells the time axis (true) from the value axes (false). Without a registry
// there is nothing to take back and the axes themselves stay as they are.
void TSignalCurvePlot::UnregisterSignalAxes()
{
    IChartSettingsRegistry* registry = GetChartSettingsRegistry();
    if (!registry)
        return;
    if (m_host.XAxis)
        registry->UnregisterAxis(m_host.XAxis.get(), true, SignalSettingsPrefix());
    for (TAxisReference* axisRef : m_host.Axes)
        registry->UnregisterAxis(axisRef, false, SignalSettingsPrefix());
}

void TSignalCurvePlot::AddSignalCurve(const TCurveValues& values, const QString& title, quint32& color)
{
    IChartPort& port = m_host.ChartPort();
    if (!m_host.XAxis || values.Points.empty() || !port.Alive())
        return;
    // The axis is looked up before anything changes, so a curve with neither an axis nor data
    // leaves the chart untouched. A curve without data can still join an axis that exists.
    const int32_t found = FindCurveAxis(m_host.Axes, values);
    if (found < 0 && !values.Data)
        return;

    // The span is taken from the raw points, in seconds. The unit must be settled before
    // SignalCurvePoints runs, because choosing it sets the TimeFactor that the x values are
    // converted with.
    const TSignalCurveSpan span = SignalCurveSpan(values.Points);
    if (ChooseSignalTimeUnit(span.LongestTime))
        UpdateTimeAxisTitle();
    std::vector<double> x, y;
    SignalCurvePoints(values.Points, m_host.TimeFactor, x, y);

    // The number handed to a new axis runs from 0 to 5 and then repeats: with six axes present,
    // the seventh gets 6 % 6 = 0.
    const bool newAxis = found < 0;
    TAxisReference* axisRef = newAxis ? NewValueAxis(values.ValueKind, values.KindName, values.NumberFormat,
                                  uint8_t(m_host.Axes.size() % 6), MeasType())
                                      : m_host.Axes[size_t(found)];
    const int32_t index = m_host.AddLineSeries(x, y);
    if (index < 0)
        return;
    IAxisPort* axis = port.AxisPort(axisRef->Axis);
    // Widening reads no data range: within an update the series need not be asked for theirs per curve.
    TAxisScale scale = newAxis || !m_host.Busy ? axis->Scale() : port.AxisScaleSettings(axisRef->Axis);
    ScaleForCurve(scale, newAxis, span.Smallest, span.Largest);
    axis->SetScale(scale);
    if (newAxis) {
        port.SetAxisVisible(axisRef->Axis, true);
        if (IChartSettingsRegistry* registry = GetChartSettingsRegistry())
            registry->RegisterSignalAxis(axisRef, false);
        ListNewAxis(axisRef);
    }
    // Outside an update this refreshes labels and stored scaling at once; within one it notes the
    // axis ID, so ten curves on one axis cost a single refresh.
    AxisChanged(axisRef);

    ISeriesPort& series = port.Series();
    // The record is fetched only after AddLineSeries, since growing the vector of curves could
    // leave an earlier reference dangling.
    TCurveRecord& rec = m_host.Curves[size_t(index)];
    TChartSeries* line = rec.Series;
    series.SetVertAxis(line, axisRef->Axis);
    if (values.IsFit) {
        rec.Kind = 1;
        series.SetPointerStyle(line, axisRef->PointStyle);
        series.SetPointerVisible(line, false);
    }
    if (LayoutNeeded())
        LayoutAxes();

    m_host.SetCurveData(index, values.Data, SignalCurveWells(values.Data, values.GroupIndex), values.GroupIndex, false);
    series.SetTitle(line, QLatin1Char(' ') + title + QLatin1Char(' '));
    axisRef->SeriesIndices.push_back(index);

    // The count already includes the new curve. The look is applied after the title and the fit
    // settings, so its pen, colour and hidden points have the last word.
    const TSignalLineLook look = SignalLineLookOf(title, color, int32_t(m_host.Curves.size()), DefaultLineWidth);
    if (look.HidePoints)
        series.SetPointerVisible(line, false);
    if (look.OwnPen)
        series.SetLinePen(line, look.PenStyle, look.PenWidth);
    if (look.OwnColor)
        series.SetSeriesColor(line, look.Color);
    if (look.Registered) {
        if (IChartSettingsRegistry* registry = GetChartSettingsRegistry())
            registry->RegisterSignalSeries(line, title.trimmed());
        // Read back from the series, so the caller gets the colour the chart really uses. For a
        // curve that is not registered, the caller's value stays unchanged.
        color = series.SeriesColor(line);
    }
    RefreshAxisList();
}

void TSignalCurvePlot::AxisChanged(TAxisReference* axisRef)
{
    if (NoteAxisChanged(axisRef->ID))
        return;
    // The time axis is refreshed along with the value axis, as a new curve may have changed the
    // unit or the longest time.
    m_host.UpdateAxisLabels(axisRef);
    axisRef->StoreScaling();
    m_host.UpdateAxisLabels(m_host.XAxis.get());
    m_host.XAxis->StoreScaling();
}

void TSignalCurvePlot::LayoutAxes()
{
    BeginLayoutPass();
    m_host.LayoutAxes();
}

// Must run when the host is no longer busy, or AxisChanged would just note the same axes again.
// TakeChangedAxes hands over its own list, so noting during the loop cannot disturb the iteration.
// An ID that no longer has an axis is skipped.
void TSignalCurvePlot::FinishSignalUpdate()
{
    // Axes made again within the update are found by their IDs.
    for (const int32_t id : TakeChangedAxes()) {
        if (TAxisReference* axisRef = m_host.FindAxisByID(id))
            AxisChanged(axisRef);
    }
    if (LayoutPending())
        LayoutAxes();
}

// The chart's own title is preferred as the starting text, and the result is stored in both
// places. Only the unit is replaced: "Time in s" with the unit "min" becomes "Time in min",
// however often this is called.
void TSignalCurvePlot::UpdateTimeAxisTitle()
{
    TAxisReference* time = m_host.XAxis.get();
    if (!time)
        return;
    IChartPort& port = m_host.ChartPort();
    const QString caption = AxisTitleWithUnit(time->Axis ? port.AxisTitle(time->Axis) : time->Title, time->UnitText);
    time->Title = caption;
    if (time->Axis)
        port.SetAxisTitle(time->Axis, caption);
}

void TSignalCurvePlot::SelectCurveOfData(const TEvaluationData* data)
{
    if (const int32_t index = CurveOfData(data); index >= 0)
        m_host.SelectCurve(index);
}

void TSignalCurvePlot::SetShowInjections(bool show)
{
    if (SwitchInjections(show))
        UpdateInjectionMarkers();
}

void TSignalCurvePlot::ToggleClickedPoint()
{
    ToggleClickedCycle();
}

void TSignalCurvePlot::InitTimeAxis(bool reg)
{
    // The reset comes first because the title below is built from the unit text it restores.
    ResetTimeAxis(m_host.XFormat);
    TAxisReference& time = *m_host.XAxis;
    if (time.Axis) {
        IChartPort& port = m_host.ChartPort();
        port.SetAxisTitle(time.Axis, SignalTimeAxisTitle(time.UnitText));
        time.Title = port.AxisTitle(time.Axis);
    } else {
        time.Title = SignalTimeAxisTitle(time.UnitText);
    }
    if (reg) {
        if (IChartSettingsRegistry* registry = GetChartSettingsRegistry())
            registry->RegisterSignalAxis(&time, true);
    }
}

bool TSignalCurvePlot::ClickCyclePoint(TChartSeries* series, double x, double y)
{
    ForgetClick();
    IChartPort& port = m_host.ChartPort();
    const ISeriesPort& lines = port.Series();
    for (int32_t i = 0; series && lines.IsLine(series) && i < int32_t(m_host.Curves.size()); ++i) {
        const TCurveRecord& rec = m_host.Curves[size_t(i)];
        if (rec.Series != series || !IsCycleCurve(rec) || !lines.PointsShown(series))
            continue;
        // The port takes whole pixels, so the click is rounded for the search; the marker test
        // below uses the unrounded position.
        const int32_t point = lines.ClickedPoint(series, QPoint(int(std::lround(x)), int(std::lround(y))));
        if (point < 0)
            return false;
        // A series without an axis of its own is measured against the bottom and left axes, so the
        // point's pixel can be found either way.
        TChartAxis* horizontal = lines.HorizAxis(series) ? lines.HorizAxis(series) : port.BottomAxis();
        TChartAxis* vertical = lines.VertAxis(series) ? lines.VertAxis(series) : port.LeftAxis();
        // Only a hit on the point's marker switches it; the line between selects.
        const double px = port.AxisPort(horizontal)->ValueToPixel(lines.XValues(series)[size_t(point)]);
        const double py = port.AxisPort(vertical)->ValueToPixel(lines.YValues(series)[size_t(point)]);
        if (!PointMarkerHit(px, py, x, y, lines.PointerSize(series)))
            return false;
        // Both indices have to be set before the switch, which reads the clicked point from these
        // shared fields.
        ClickedCurve = i;
        ClickedPoint = point;
        ToggleClickedPoint();
        return true;
    }
    return false;
}

} // namespace kivo
