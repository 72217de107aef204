/*
 * Puts one cycle's spectrum of a well on the chart and, in the 3-D view, the surface of the well's
 * cycles in its place. AddSpectrumCurve leads: it adds the line and perhaps a surface, scales the
 * signal axis, finds the extremes, and hands over the cell, spectra group and title. The host's
 * curve list, the extremes, the spectra groups and the axis' SeriesIndices are all addressed by
 * the same curve index. The wavelength axis has to exist beforehand, and in 3-D the cycle axis
 * too. The remaining methods place and colour wavelength lines and pass valley and peak queries to
 * the base class.
 */
#include "charts/curves/SpectrumCurvePlot.h"

#include "charts/SignalCurveRules.h"
#include "charts/SpectrumRules.h"
#include "charts/curves/CrosshairCurveController.h"
#include "charts/curves/SpectrumCurveData.h"
#include "core/GlobalPaths.h"
#include "core/settings/ProgramOptions.h"
#include "views/ValueContainer.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

const QString SpectrumPrefix = QStringLiteral("SpectrumCurve");
const QString ZeroLine = QStringLiteral("zeroLine");
constexpr quint32 LineGrey = 0x808080;

} // namespace

// The base class and m_host refer to the same chart object, so curves added through one are seen
// through the other.
TSpectrumCurvePlot::TSpectrumCurvePlot(TCrosshairCurveController& chart)
    : TSpectrumCurveLogic(static_cast<TChartCurveLogic&>(chart))
    , m_host(chart)
{ }

TSpectrumCurvePlot::~TSpectrumCurvePlot() = default;

void TSpectrumCurvePlot::UnregisterSpectrumAxes()
{
    IChartSettingsRegistry* registry = GetChartSettingsRegistry();
    if (!registry)
        return;
    if (m_host.XAxis)
        registry->UnregisterAxis(m_host.XAxis.get(), true, SpectrumPrefix);
    for (TAxisReference* axisRef : m_host.Axes)
        registry->UnregisterAxis(axisRef, false, SpectrumPrefix);
}

// Curves.

void TSpectrumCurvePlot::AddSpectrumCurve(
    const TValueArray& rows, const QString& title, int32_t row, int32_t wellCol, int32_t wellRow)
{
    IChartPort& port = m_host.ChartPort();
    // The row's first value supplies the unit, number format, cell row and spectra source further
    // down, so an empty row or a null first entry ends the call before anything is changed.
    if (!port.Alive() || !m_host.XAxis || row < 0 || row >= int32_t(rows.size()) || rows[size_t(row)].empty()
        || !rows[size_t(row)].front() || (View3D && !DepthAxis))
        return;
    m_host.TimeFactor = 1.0;
    const TValueEntry& entry = rows[size_t(row)];
    const TValue& first = *entry.front();
    const TSpectrumCurvePoints points = SpectrumCurvePoints(rows, row, View3D);
    const TDArray& x = points.X;
    const TDArray& y = points.Y;

    // A spectrum whose unit and value class already have an axis shares it; only without a match
    // is a new axis made, and newAxis then decides on scaling, registration and the reference line
    // below.
    TAxisReference* axisRef = FindSpectrumAxis(m_host.Axes, first.UnitId, first.NumberFormat.ValueClass);
    const bool newAxis = !axisRef;
    // Small dots.
    if (newAxis)
        axisRef = NewValueAxis(first.UnitId, first.UnitText, first.NumberFormat, 8, MESSID_ABSORP);
    const int32_t index = m_host.AddLineSeries(x, y);
    if (index < 0)
        return;
    double smallest, largest;
    FiniteRange(y, smallest, largest);
    int32_t surfaceIndex = -1;
    IAxisPort* depth = DepthAxis ? port.AxisPort(DepthAxis->Axis) : nullptr;
    // A surface takes at least two cycles. Its range goes into the same two variables as the
    // line's, because the signal axis has to fit the whole matrix and not just the chosen cycle.
    if (View3D && rows.size() >= 2) {
        surfaceIndex = AddSurfaceSeries(x, points.Matrix, points.Z);
        if (surfaceIndex >= 0) {
            FiniteMatrixRange(points.Matrix, smallest, largest);
            // The cycle axis counts rows from 0, so 12 rows give 0 to 11 and two rows give 0 to 1.
            if (depth)
                depth->SetMinMax(0, std::max(1.0, double(rows.size() - 1)));
        }
    }
    // The scale is read, changed as a whole and written back. An axis already in use starts from
    // its present scale, so the curves on it are taken into account; without a port the default
    // scale is worked on and dropped.
    IAxisPort* axis = port.AxisPort(axisRef->Axis);
    TAxisScale scale = axis ? axis->Scale() : TAxisScale();
    if (newAxis)
        ScaleNewSignalAxis(scale, smallest, largest);
    else
        WidenSignalAxis(scale, smallest, largest);
    if (axis)
        axis->SetScale(scale);
    if (newAxis) {
        if (axis)
            port.SetAxisVisible(axisRef->Axis, true);
        if (IChartSettingsRegistry* registry = GetChartSettingsRegistry())
            registry->RegisterSpectrumAxis(axisRef, false);
        ListNewAxis(axisRef);
        // NaN stands for a value class without a reference value, and such an axis gets no line.
        const double reference = SpectrumReferenceValue(first.NumberFormat.ValueClass);
        if (!std::isnan(reference))
            AddReferenceLine(axisRef, reference);
    }

    axisRef->StoreScaling();
    FindCurveExtremes(index);
    m_host.UpdateAxisLabels(axisRef);
    m_host.UpdateAxisLabels(m_host.XAxis.get());
    m_host.XAxis->StoreScaling();
    if (depth) {
        m_host.UpdateAxisLabels(DepthAxis.get());
        DepthAxis->StoreScaling();
    }

    ISeriesPort& lines = port.Series();
    // AddLineSeries was given the points alone, so the axis and the pointer style of its unit are
    // set here.
    TChartSeries* series = m_host.Curves[size_t(index)].Series;
    lines.SetVertAxis(series, axisRef->Axis);
    lines.SetPointerStyle(series, axisRef->PointStyle);
    lines.SetPointerVisible(series, true);
    m_host.LayoutAxes();
    // The parameters come as column, then row, but a cell is built row first; swapping them would
    // tie the curve to another well.
    const TCellArrayArray wells(1, TCellArray {TCell {wellRow, wellCol}});
    m_host.SetCurveData(index, nullptr, wells, first.Row, false);
    if (surfaceIndex >= 0)
        m_host.SetCurveData(surfaceIndex, nullptr, wells, first.Row, false);
    // The source can hold another kind of pointer, for which get_if yields null; the curve is then
    // entered with a null spectra group.
    const auto* const* spectra = std::get_if<const TSpectraDataGroup*>(&first.Source);
    SetCurveSpectra(index, surfaceIndex, spectra ? *spectra : nullptr);

    const QString shown = SpectrumCurveTitle(title, surfaceIndex >= 0);
    lines.SetTitle(series, shown);
    axisRef->SeriesIndices.push_back(index);
    // The count already includes the new line and its surface, so 3-D calls that add a surface use
    // up the limit two records at a time.
    if (int32_t(m_host.Curves.size()) < SignalSettingsCurveLimit) {
        if (IChartSettingsRegistry* registry = GetChartSettingsRegistry())
            registry->RegisterSpectrumSeries(series, shown.trimmed());
    }
    if (View3D)
        ShowSurfaceInstead(series, surfaceIndex, axisRef, title);
    RefreshAxisList();
}

// The hidden line stays in the curve list, which keeps its index, extremes and cell data valid. It
// is hidden even when surfaceIndex is -1. The surface is selected last, once its title, axis and
// look are set.
void TSpectrumCurvePlot::ShowSurfaceInstead(
    TChartSeries* line, int32_t surfaceIndex, TAxisReference* axisRef, const QString& title)
{
    ISeriesPort& series = m_host.ChartPort().Series();
    series.SetActive(line, false);
    series.SetShowInLegend(line, false);
    if (surfaceIndex < 0)
        return;
    TChartSeries* surface = m_host.Curves[size_t(surfaceIndex)].Series;
    series.SetTitle(surface, QLatin1Char(' ') + title + QLatin1Char(' '));
    series.SetVertAxis(surface, axisRef->Axis);
    series.SetSurfaceLook(surface, line);
    if (IChartSettingsRegistry* registry = GetChartSettingsRegistry())
        registry->RegisterSurfaceSettings(surface, title.trimmed());
    m_host.SelectCurve(surfaceIndex);
}

int32_t TSpectrumCurvePlot::AddSurfaceSeries(const TDArray& x, const std::vector<TDArray>& y, const TDArray& z)
{
    IChartPort& port = m_host.ChartPort();
    if (!port.Alive() || !IsSurfaceGrid(x, y, z))
        return -1;
    // The last axis in the list is only a starting place, since ShowSurfaceInstead later moves the
    // surface to the axis of its unit.
    TChartSeries* surface = port.AddSurface(m_host.Axes.empty() ? nullptr : m_host.Axes.back()->Axis, x, y, z);
    if (!surface)
        return -1;
    // The handlers capture this object, so it has to outlive the surface's events.
    TSeriesEvents events;
    events.OnMouseEnter = [this](TChartSeries* s) { m_host.SeriesMouseEnter(s); };
    events.OnMouseLeave = [this](TChartSeries* s) { m_host.SeriesMouseLeave(s); };
    events.OnGetMarkText
        = [this](TChartSeries* s, int index, QString& text) { text = m_host.GetPointMarkText(s, index); };
    port.Series().SetEvents(surface, events);
    // The curve record and an empty label entry are pushed together, so that one index serves both
    // lists.
    TCurveRecord rec;
    rec.Series = surface;
    rec.GroupIndex = -1;
    m_host.Curves.push_back(std::move(rec));
    m_host.PointLabels.push_back(nullptr);
    if (port.Series().ShowInLegend(surface))
        port.Changed();
    return int32_t(m_host.Curves.size()) - 1;
}

void TSpectrumCurvePlot::AddReferenceLine(TAxisReference* axisRef, double value)
{
    IChartPort& port = m_host.ChartPort();
    const TAxisReference* wavelengths = m_host.XAxis.get();
    if (!port.Alive() || !axisRef || !axisRef->Axis || !wavelengths || !wavelengths->Axis)
        return;
    ISeriesPort& series = port.Series();
    // The title and the vertical axis together identify the line, so a second call for the same
    // axis changes nothing, even with another value.
    for (const TChartSeries* other : port.SeriesList()) {
        if (series.Title(other) == ZeroLine && series.VertAxis(other) == axisRef->Axis)
            return;
    }
    double minimum, maximum;
    GetPortRange(port.AxisPort(wavelengths->Axis), minimum, maximum);
    // Two points suffice for a level line: value 0 over a range of 220 to 1000 gives (220, 0) and
    // (1000, 0). The range is the one shown at the time of the call.
    const double x[] = {minimum, maximum};
    const double y[] = {value, value};
    TChartSeries* line = port.AddLineSeries(x, y, 2);
    series.SetAxes(line, wavelengths->Axis, axisRef->Axis);
    series.SetTitle(line, ZeroLine);
    series.SetPointerVisible(line, false);
    // The division is a whole-number one, so an AxisWidth of 1 would give 0; the pen is kept at 1
    // or more.
    series.SetLinePen(line, 3, std::max(1, AxisWidth / 2));
    series.SetSeriesColor(line, LineGrey);
    series.SetShowInLegend(line, false);
    series.SetActive(line, true);
}

// Every curve with a series is told its state, which also clears the previous selection. An index
// out of range deselects all of them and leaves the callback uncalled.
void TSpectrumCurvePlot::ShowSelectedCurve(int32_t index)
{
    const std::vector<TCurveRecord>& curves = m_host.Curves;
    const bool valid = index >= 0 && index < int32_t(curves.size());
    ISeriesPort& series = m_host.ChartPort().Series();
    for (const TCurveRecord& rec : curves) {
        if (rec.Series)
            series.SetSurfaceSelected(rec.Series, valid && curves[size_t(index)].Series == rec.Series);
    }
    if (m_host.Callbacks.OnActiveCurveChanged && valid)
        m_host.Callbacks.OnActiveCurveChanged(index);
}

// Wavelength lines.

double TSpectrumCurvePlot::WavelengthOf(const TChartSeries* line) const
{
    const ISeriesPort& series = m_host.ChartPort().Series();
    return line && series.Count(line) > 0 ? series.XValues(line).front() : kNaN;
}

// The colour comes from the line's first x value, so the points have to be set before this is
// called.
void TSpectrumCurvePlot::ColourWavelengthLine(TChartSeries* line)
{
    ISeriesPort& series = m_host.ChartPort().Series();
    if (!line || series.Count(line) == 0)
        return;
    series.SetSeriesColor(
        line, WavelengthLineColor(series.XValues(line).front(), GetProgramOptions().ChromaticLinesColored));
}

// Both points share the wavelength: 450 on an axis showing 0 to 2.5 gives (450, 2.5) and (450, 0).
// The ends are fixed values, so the line has to be placed again after the axis range changes.
void TSpectrumCurvePlot::PlaceWavelengthLine(TChartSeries* line, double wavelength)
{
    if (!line)
        return;
    IChartPort& port = m_host.ChartPort();
    double minimum = 0, maximum = 1;
    if (TChartAxis* axis = port.Series().VertAxis(line))
        GetPortRange(port.AxisPort(axis), minimum, maximum);
    const double x[] = {wavelength, wavelength};
    const double y[] = {maximum, minimum};
    port.Series().SetPoints(line, x, y, 2);
    ColourWavelengthLine(line);
}

// The index is returned even when there is no line to move; with -1 the line stays where it was.
int32_t TSpectrumCurvePlot::MoveDraggedLine(TChartSeries* line, double x)
{
    double wavelength = kNaN;
    const int32_t index = NearestMeasuredWavelength(x, wavelength);
    // The wavelength comes from the curve whose point was found, whatever the lengths of the others.
    if (index >= 0 && line)
        PlaceWavelengthLine(line, wavelength);
    return index;
}

// Valleys and peaks.

TDArray TSpectrumCurvePlot::FindValleyWavelengths(const TDArray& excluded, bool firstOnly, int32_t curve) const
{
    return ExtremeWavelengths(true, excluded, firstOnly, curve);
}

TDArray TSpectrumCurvePlot::FindPeakWavelengths(const TDArray& excluded, bool firstOnly, int32_t curve) const
{
    return ExtremeWavelengths(false, excluded, firstOnly, curve);
}

// An empty result becomes NaN, so callers test with isnan and not against 0.
double TSpectrumCurvePlot::FirstValleyWavelength(const TDArray& excluded, int32_t curve) const
{
    const TDArray found = FindValleyWavelengths(excluded, true, curve);
    return found.empty() ? kNaN : found.front();
}

double TSpectrumCurvePlot::FirstPeakWavelength(const TDArray& excluded, int32_t curve) const
{
    const TDArray found = FindPeakWavelengths(excluded, true, curve);
    return found.empty() ? kNaN : found.front();
}

// This goes by the smallest or largest signal in the shown range, which need not be a valley or
// peak.
double TSpectrumCurvePlot::ExtremeWavelength(bool minimum, const TDArray& excluded, int32_t curve) const
{
    return ExtremeSignalWavelength(minimum, excluded, curve);
}

} // namespace kivo
