/*
 * Holds what a spectrum chart knows about its curves and wavelength lines, and supplies its axis
 * settings, margins and background picture. The valley, peak and spectra lists run parallel to the
 * chart's curves by index, so they must be filled again after ForgetSpectra or when curves are
 * added. Queries then look up a series through the chart and limit the answer to the wavelengths
 * the axis shows. A line drag passes from HitTestLines to BeginLineDrag and ends in EndLineDrag,
 * which reports a move through the chart's callback.
 */
#include "charts/curves/SpectrumCurveLogic.h"

#include "charts/AxisScale.h"
#include "charts/ChartRules.h"
#include "charts/SpectrumRules.h"
#include "charts/curves/ChartCurveLogic.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

constexpr quint32 SpectrumLineGrey = 0x808080;

} // namespace

TSpectrumCurveLogic::TSpectrumCurveLogic(TChartCurveLogic& chart)
    : DragStartWavelength(kNaN)
    , LastHitWavelength(kNaN)
    , m_chart(chart)
{ }

TSpectrumCurveLogic::~TSpectrumCurveLogic() = default;

// Valleys and peaks.

const TChartSeries* TSpectrumCurveLogic::CurveSeries(int32_t curve) const
{
    return m_chart.GetSeries(curve < 0 ? m_chart.SelectedIndex : curve);
}

// On false both outputs are left unset, so callers must test the result before using them.
bool TSpectrumCurveLogic::WavelengthRange(double& minimum, double& maximum) const
{
    TAxisReference* axis = m_chart.GetXAxisReference();
    if (!axis || !axis->Axis)
        return false;
    GetPortRange(axis->Port(), minimum, maximum);
    return true;
}

void TSpectrumCurveLogic::FindCurveExtremes(int32_t index)
{
    const size_t count = m_chart.Curves.size();
    // Resizing keeps the extremes already found for other curves and gives new ones empty lists,
    // so each curve can be searched on its own.
    ValleyIndices.resize(count);
    PeakIndices.resize(count);
    const TChartSeries* series = m_chart.GetSeries(index);
    if (!series)
        return;
    FindSpectrumExtremes(m_chart.ChartPort().Series().YValues(series), ValleyIndices[size_t(index)],
        PeakIndices[size_t(index)], SpectrumExtremesPercent);
}

TDArray TSpectrumCurveLogic::ExtremeWavelengths(
    bool valleys, const TDArray& excluded, bool firstOnly, int32_t curve) const
{
    const int32_t index = curve < 0 ? m_chart.SelectedIndex : curve;
    const TChartSeries* series = m_chart.GetSeries(index);
    const auto& lists = valleys ? ValleyIndices : PeakIndices;
    double minimum, maximum;
    // A curve added since the last FindCurveExtremes has no list yet; it gives an empty result
    // instead of reading past the end.
    if (!series || index >= int32_t(lists.size()) || !WavelengthRange(minimum, maximum))
        return {};
    const std::vector<double>& x = m_chart.ChartPort().Series().XValues(series);
    const TIndexRange range = SpectrumVisibleRange(x, minimum, maximum);
    return SpectrumExtremeWavelengths(x, lists[size_t(index)], range, excluded, firstOnly);
}

// Works on the series' values directly, so unlike ExtremeWavelengths it needs no earlier
// FindCurveExtremes. NaN means no curve or no wavelength axis.
double TSpectrumCurveLogic::ExtremeSignalWavelength(bool minimum, const TDArray& excluded, int32_t curve) const
{
    const TChartSeries* series = CurveSeries(curve);
    double low, high;
    if (!series || !WavelengthRange(low, high))
        return kNaN;
    const ISeriesPort& port = m_chart.ChartPort().Series();
    const TIndexRange range = SpectrumVisibleRange(port.XValues(series), low, high);
    return SpectrumExtremeSignalWavelength(port.XValues(series), port.YValues(series), range, minimum, excluded);
}

void TSpectrumCurveLogic::SetCurveSpectra(int32_t curve, int32_t surface, const TSpectraDataGroup* spectra)
{
    // New entries start as null. The curve and its surface share one group, a negative index is
    // skipped, and a null group leaves the entries as they were. The pointers are borrowed, so
    // ForgetSpectra has to be called before the groups go away.
    CurveSpectra.resize(m_chart.Curves.size(), nullptr);
    for (const int32_t index : {curve, surface})
        if (index >= 0 && size_t(index) < CurveSpectra.size() && spectra)
            CurveSpectra[size_t(index)] = spectra;
}

ISpectrumCurveController::TCurveSource TSpectrumCurveLogic::CurveSourceOf(int32_t index) const
{
    ISpectrumCurveController::TCurveSource source;
    const std::vector<TCurveRecord>& curves = m_chart.Curves;
    if (index < 0 || index >= int32_t(curves.size()))
        return source;
    if (size_t(index) < CurveSpectra.size())
        source.Spectra = CurveSpectra[size_t(index)];
    if (!curves[size_t(index)].Wells.empty())
        source.Wells = curves[size_t(index)].Wells.front();
    return source;
}

void TSpectrumCurveLogic::ForgetSpectra()
{
    ValleyIndices.clear();
    PeakIndices.clear();
    CurveSpectra.clear();
}

// Wavelength lines.

int32_t TSpectrumCurveLogic::HitTestLines(
    const std::vector<double>& wavelengths, const std::vector<double>& pixels, int32_t x)
{
    for (size_t i = 0; i < wavelengths.size() && i < pixels.size(); ++i) {
        if (std::isnan(wavelengths[i]))
            continue;
        // The first line within one pixel wins: a line at 100.6 is hit from x = 100 but not from x
        // = 102. A miss leaves LastHitWavelength at the line hit before.
        if (std::fabs(pixels[i] - x) <= 1) {
            LastHitWavelength = wavelengths[i];
            return int32_t(i);
        }
    }
    return -1;
}

bool TSpectrumCurveLogic::BeginLineDrag(int32_t hit, double wavelength)
{
    if (hit < 0) {
        DragStartWavelength = kNaN;
        return false;
    }
    DraggedLine = hit;
    DragStartWavelength = wavelength;
    return true;
}

int32_t TSpectrumCurveLogic::NearestMeasuredWavelength(double x, double& wavelength) const
{
    wavelength = kNaN;
    // Without a selected curve the first one supplies the measured wavelengths.
    const int32_t curve = m_chart.GetSeries(m_chart.SelectedIndex) ? m_chart.SelectedIndex : 0;
    const TChartSeries* series = m_chart.GetSeries(curve);
    if (!series)
        return -1;
    const ISeriesPort& port = m_chart.ChartPort().Series();
    const std::vector<double>& values = port.XValues(series);
    const int32_t index = FindNearestPointIndex(values.data(), port.Count(series), x, true);
    if (index >= 0)
        wavelength = values[size_t(index)];
    return index;
}

int32_t TSpectrumCurveLogic::EndLineDrag(double wavelength)
{
    // The drag is copied and cleared before the callback runs, so code called from there finds no
    // drag in progress.
    const int32_t line = DraggedLine;
    const double start = DragStartWavelength;
    DraggedLine = -1;
    DragStartWavelength = kNaN;
    if (line < 0)
        return -1;
    // A line dropped where it started, or at no wavelength, is not reported as moved, yet its
    // index is still returned. Dragging from 450 to 452 reports 452 with 450 as the old place.
    if (!std::isnan(wavelength) && wavelength != start && m_chart.Callbacks.OnWavelengthLineMoved)
        m_chart.Callbacks.OnWavelengthLineMoved(line, wavelength, start);
    return line;
}

bool TSpectrumCurveLogic::HoverLine(int32_t hit)
{
    // True only on the move onto a line: hits of 2, 2, -1, 2 give true, false, false, true.
    const bool entered = hit >= 0 && hit != HoveredLine;
    HoveredLine = hit;
    return entered;
}

// Drops a drag without reporting it: EndLineDrag stops at a negative line before it reaches the
// callback.
void TSpectrumCurveLogic::ForgetLineDrag()
{
    DraggedLine = -1;
    HoveredLine = -1;
}

// Axes.

TAxisReference* TSpectrumCurveLogic::RebuiltAxis(uint8_t position, int32_t id) const
{
    // Only positions 0 and 1 are looked up by ID. Positions 2 and 3 mean the wavelength axis, and
    // 4 and above the depth axis, whatever the ID.
    if (position <= 1)
        return m_chart.FindAxisByID(id);
    if (position >= 4)
        return m_chart.GetDepthAxisReference();
    return m_chart.GetXAxisReference();
}

TAxisReference* TSpectrumCurveLogic::AxisOfId(int32_t id) const
{
    TAxisReference* wavelength = m_chart.GetXAxisReference();
    if (wavelength && wavelength->ID == id)
        return wavelength;
    // InitCycleDepthAxis gives the depth axis the ID -1, so it is compared here before the search
    // among the value axes.
    TAxisReference* depth = m_chart.GetDepthAxisReference();
    if (depth && depth->ID == id)
        return depth;
    return m_chart.FindAxisByID(id);
}

void InitWavelengthAxis(TAxisReference& axis, const TNumberFormatRec& format)
{
    axis.AutoIncrement = true;
    axis.LowerLimit = MinimumWavelength;
    axis.UpperLimit = MaximumWavelength;
    axis.UnitText = QStringLiteral("nm");
    axis.NumberFormat = format;
    axis.Title = QStringLiteral("Wavelength in nm");
    axis.LabelWidth = -1;
    axis.MaxLabelWidth = -1;
}

void InitCycleDepthAxis(TAxisReference& axis)
{
    axis.AutoIncrement = true;
    axis.LowerLimit = 0;
    axis.UpperLimit = kNaN;
    axis.ID = -1;
    axis.Position = 4;
    axis.ValueKind = 0;
    axis.NumberFormat = InitNumberFormat(vCycleInterval, ChartProcessType);
    axis.LabelWidth = -1;
    axis.MaxLabelWidth = -1;
    axis.Title = CycleWord() + QLatin1Char('s');
}

TAxisReference* FindSpectrumAxis(const std::vector<TAxisReference*>& axes, int32_t unitId, TValueClass valueClass)
{
    TAxisReference* found = nullptr;
    // The search runs to the end, so the last of several matching axes is returned. Unit and value
    // class must both match.
    for (TAxisReference* axis : axes) {
        if (axis && axis->ValueKind == unitId && axis->NumberFormat.ValueClass == valueClass)
            found = axis;
    }
    return found;
}

bool IsSurfaceGrid(const TDArray& x, const std::vector<TDArray>& y, const TDArray& z)
{
    if (x.empty() || y.empty() || z.empty() || z.size() != y.size())
        return false;
    // Each row needs one signal per wavelength: 3 wavelengths and 2 cycles take two rows of 3 and
    // two depths. A single short row rejects the whole grid.
    for (const TDArray& row : y) {
        if (row.size() != x.size())
            return false;
    }
    return true;
}

TSpectrumMargins SpectrumViewMargins(bool view3D, int height)
{
    // Percentages are cut to whole pixels. A flat view of height 250 gets 12 and 60, because 20
    // percent would be just 50; from height 300 on the percentage takes over. In 3-D the same
    // height gives 25 and 12.
    height = std::max(height, 1);
    if (view3D)
        return {height * 10 / 100, height * 5 / 100};
    return {height * 5 / 100, std::max(60, height * 20 / 100)};
}

quint32 WavelengthLineColor(double wavelength, bool coloured)
{
    return coloured ? WavelengthToColor(wavelength, 0) : SpectrumLineGrey;
}

QString SpectrumPrintTitle(int curveCount)
{
    return curveCount < 2 ? QStringLiteral("Absorbtion Spectrum") : QStringLiteral("Absorbtion Spectra");
}

QImage ComposeSpectrumBackground(
    QSize chart, int plotLeft, int plotWidth, const QImage& bar, const QImage* pale, int bandTop, int bandBottom)
{
    QImage image(chart, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The pale picture is stretched over the band with both edge rows included, so 10 to 20 fills
    // 11 rows. It is drawn first, which leaves the colour bar on top where they overlap.
    if (pale && bandBottom > bandTop)
        painter.drawImage(QRect(plotLeft, bandTop, plotWidth, bandBottom - bandTop + 1), *pale);
    // Placed from the bottom edge up. The bar is cut to the plot's width rather than stretched, so
    // its columns keep their pixel positions.
    painter.drawImage(QPoint(plotLeft, image.height() - SpectrumColourBarBottomGap - SpectrumColourBarHeight),
        bar.copy(0, 0, plotWidth, SpectrumColourBarHeight));
    // Painting has to end before the image is returned, because a painter must not stay active on
    // an image that is being handed over.
    painter.end();
    return image;
}

} // namespace kivo
