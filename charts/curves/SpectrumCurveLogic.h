#pragma once
// The state of the spectrum chart that needs no widget (TSpectrumCurveLogic): the valleys and peaks of each curve
// and the wavelengths they and the signal extremes lie at within the shown range, the spectra group behind each
// curve, the wavelength lines' hit test, drag and hover, the measured wavelength a dragged line snaps to and the
// report of a moved line; besides, the set-up of the wavelength and cycle axes, the colour of a wavelength line,
// the picture behind the plot (colour bar and pale background) and the texts. It works on the curves of the chart's
// logic and its ports, so it runs without a chart.

#include "charts/ChartContracts.h"
#include "core/BaseClasses.h"
#include "core/formats/NumberFormats.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

namespace kivo {

class TAxisReference;
class TChartCurveLogic;
class TSpectraDataGroup;

// The height of the wavelength colour bar and its distance from the chart's bottom.
inline constexpr int SpectrumColourBarHeight = 18;
inline constexpr int SpectrumColourBarBottomGap = 20;

class TSpectrumCurveLogic {
public:
    explicit TSpectrumCurveLogic(TChartCurveLogic& chart);
    virtual ~TSpectrumCurveLogic();
    TSpectrumCurveLogic(const TSpectrumCurveLogic&) = delete;
    TSpectrumCurveLogic& operator=(const TSpectrumCurveLogic&) = delete;

    // Valleys and peaks.
    // Finds them on the curve of the index (its signals as drawn).
    void FindCurveExtremes(int32_t index);
    // The wavelengths of the valleys (or peaks) of a curve (-1: the selected one) within the range the wavelength
    // axis shows, less the excluded ones; with firstOnly the first only.
    TDArray ExtremeWavelengths(bool valleys, const TDArray& excluded, bool firstOnly, int32_t curve) const;
    // The wavelength of the curve's smallest (or largest) signal within the shown range; NaN when none.
    double ExtremeSignalWavelength(bool minimum, const TDArray& excluded, int32_t curve) const;

    // The spectra group behind a curve and its surface (-1: none).
    void SetCurveSpectra(int32_t curve, int32_t surface, const TSpectraDataGroup* spectra);
    ISpectrumCurveController::TCurveSource CurveSourceOf(int32_t index) const;
    // The curves went: their extremes and spectra with them.
    void ForgetSpectra();

    // Wavelength lines.
    // The first line whose pixel lies within 1 of x (a NaN wavelength: a line to skip); its wavelength becomes the
    // last hit one. -1 none.
    int32_t HitTestLines(const std::vector<double>& wavelengths, const std::vector<double>& pixels, int32_t x);
    // A press on the line (-1: off every line) starts its drag from its wavelength.
    bool BeginLineDrag(int32_t hit, double wavelength);
    // The measured wavelength of the selected curve (the first while none is selected) nearest to x: its point's
    // index (-1 none) and the wavelength.
    int32_t NearestMeasuredWavelength(double x, double& wavelength) const;
    // The dragged line was let go at the wavelength: the drag ends and a line moved elsewhere is reported through
    // the wavelength-line callback. The line, -1 while none was dragged.
    int32_t EndLineDrag(double wavelength);
    // The mouse over the line (-1 none): true when it came onto another line, whose label shows.
    bool HoverLine(int32_t hit);
    void ForgetLineDrag();

    // Axes.
    // The axis rebuilt at the position (vertical 0..1, depth 4 and up, else the wavelength axis), found again by id.
    TAxisReference* RebuiltAxis(uint8_t position, int32_t id) const;
    // The wavelength, cycle or a signal axis of the id; nil when none.
    TAxisReference* AxisOfId(int32_t id) const;

    // State.
    int32_t DraggedLine = -1;
    int32_t HoveredLine = -1;
    double DragStartWavelength;
    double LastHitWavelength;
    bool Rendering = false;
    bool View3D = false;
    std::vector<std::vector<int32_t>> ValleyIndices; // per curve
    std::vector<std::vector<int32_t>> PeakIndices;
    std::vector<const TSpectraDataGroup*> CurveSpectra; // per curve, not owned
    // Replots of the colour bar, for the tests of its cache.
    int32_t ColourBarPaints = 0;

private:
    // The curve of an index (-1: the selected one); nil when none.
    const TChartSeries* CurveSeries(int32_t curve) const;
    // The range the wavelength axis shows; false without one.
    bool WavelengthRange(double& minimum, double& maximum) const;

    TChartCurveLogic& m_chart;
};

// The wavelength axis: automatic, within the measurable wavelengths, in nm in the format.
void InitWavelengthAxis(TAxisReference& axis, const TNumberFormatRec& format);
// The cycle axis of the 3-D view.
void InitCycleDepthAxis(TAxisReference& axis);
// The axis of a cell's unit and value class, the last one added when several match; nil when none.
TAxisReference* FindSpectrumAxis(const std::vector<TAxisReference*>& axes, int32_t unitId, TValueClass valueClass);
// A surface grid: no empty array, as many cycles as rows, every row as long as the wavelengths.
bool IsSurfaceGrid(const TDArray& x, const std::vector<TDArray>& y, const TDArray& z);
// The plot's top and bottom margins for a chart of the height: the 3-D view leaves room above for the surface, the
// flat view below for the colour bar.
struct TSpectrumMargins {
    int Top = 0;
    int Bottom = 0;
};
TSpectrumMargins SpectrumViewMargins(bool view3D, int height);
// Its wavelength's colour when the lines are coloured, else grey.
quint32 WavelengthLineColor(double wavelength, bool coloured);
// The title a print gets when the chart has none.
QString SpectrumPrintTitle(int curveCount);

// The picture behind the plot: white, the colour bar's first plot-width pixels at the plot's left above the bottom
// gap, and the pale band (nil: none) stretched over the signal bands from top to bottom.
QImage ComposeSpectrumBackground(
    QSize chart, int plotLeft, int plotWidth, const QImage& bar, const QImage* pale, int bandTop, int bandBottom);

} // namespace kivo
