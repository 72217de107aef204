#pragma once
// The spectrum chart's curves put on the chart through its ports (TSpectrumCurvePlot): a cycle's spectrum of a
// well on the signal axis of its unit (made on first use, with its reference line), and in 3-D view the surface of
// all the well's cycles in its place; the cycle axis of the 3-D view; the selected surface; the valleys, peaks and
// extreme wavelengths asked of the chart. It sits beside TCurveController in the spectrum chart's controller,
// whose value axes and axis dialog it asks for through IValueAxisHost; it runs without a chart widget.

#include "charts/ChartContracts.h"
#include "charts/curves/SpectrumCurveLogic.h"
#include "charts/curves/ValueAxisHost.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kivo {

class TCrosshairCurveController;

class TSpectrumCurvePlot : public TSpectrumCurveLogic,
                           public virtual IValueAxisHost,
                           public virtual ISpectrumCurveController {
public:
    explicit TSpectrumCurvePlot(TCrosshairCurveController& chart);
    ~TSpectrumCurvePlot() override;

    // ISpectrumCurveController.
    void AddSpectrumCurve(
        const TValueArray& rows, const QString& title, int32_t row, int32_t wellCol, int32_t wellRow) override;
    double GetLastHitWavelength() const override { return LastHitWavelength; }
    TDArray FindValleyWavelengths(const TDArray& excluded, bool firstOnly, int32_t curve) const override;
    TDArray FindPeakWavelengths(const TDArray& excluded, bool firstOnly, int32_t curve) const override;
    double FirstValleyWavelength(const TDArray& excluded, int32_t curve) const override;
    double FirstPeakWavelength(const TDArray& excluded, int32_t curve) const override;
    double ExtremeWavelength(bool minimum, const TDArray& excluded, int32_t curve) const override;
    TCurveSource CurveSource(int32_t index) const override { return CurveSourceOf(index); }

    // The surface of a well's cycles: -1 when an array is empty or a row's length differs from the wavelengths'.
    int32_t AddSurfaceSeries(const TDArray& x, const std::vector<TDArray>& y, const TDArray& z);
    // The axis' "zeroLine" at the value, across the wavelength axis (made once per axis).
    void AddReferenceLine(TAxisReference* axisRef, double value);
    // The surfaces drawn selected when they are the curve of the index, which the active-curve callback is told.
    void ShowSelectedCurve(int32_t index);
    void UnregisterSpectrumAxes();

    // Wavelength lines, which the widget side keeps with their labels.
    // The wavelength of a line; NaN without line or points.
    double WavelengthOf(const TChartSeries* line) const;
    // The line's two points at the wavelength across its vertical axis' current range (0 to 1 without one), in the
    // wavelength's colour.
    void PlaceWavelengthLine(TChartSeries* line, double wavelength);
    void ColourWavelengthLine(TChartSeries* line);
    // The dragged line (nil: none) to the measured wavelength of the selected curve nearest to x; the point's index,
    // -1 none.
    int32_t MoveDraggedLine(TChartSeries* line, double x);

    std::unique_ptr<TAxisReference> DepthAxis;

private:
    // The 3-D view draws the surface: the line curve is hidden and the surface takes its title, axis and pen.
    void ShowSurfaceInstead(TChartSeries* line, int32_t surfaceIndex, TAxisReference* axisRef, const QString& title);

    TCrosshairCurveController& m_host;
};

} // namespace kivo
