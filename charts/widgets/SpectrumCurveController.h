#pragma once
// The main window's spectrum chart (TSpectrumCurveController): one curve of signal over wavelength per well and
// cycle, in 3-D view a surface of all cycles of a well over wavelength and cycle, the wavelength colour bar under
// the plot with an optional pale background in the wavelengths' colours, and the wavelength lines that mark the
// wavelengths cut out of the spectra, drawn on the chart. A line is dragged to another measured wavelength; its
// label shows its wavelength and can be pinned, the pinned top kept in the line's Tag. The curves, surfaces, axes and
// the lines' places are TSpectrumCurvePlot's, valleys, peaks and the drag and hover state TSpectrumCurveLogic's;
// here the 3-D view, the colour bar, the labels and the mouse. Rendering for print changes none of that state.

#include "charts/ChartContracts.h"
#include "charts/curves/SpectrumCurvePlot.h"
#include "charts/widgets/CurveController.h"
#include "core/widgets/GuiHelpers.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

class QTimer;

namespace kivo {

class TChart3DView;
class TFastLineSeries;
class TFixableHintWindow;
class TSurfaceSeries;

class TSpectrumCurveController : public TCurveController, public TSpectrumCurvePlot {
public:
    explicit TSpectrumCurveController(TChart* chart);
    ~TSpectrumCurveController() override;

    // ISpectrumCurveController.
    void AddWavelengthLines(const TEvaluationDataList& data) override;
    void RemoveChromaticLines() override;
    void Set3DView(bool on) override;
    void Update3DAxisLabels() override;
    void DrawSpectrumBackground(bool force, bool withColours) override;
    void UpdateWavelengthLabels() override { PositionWavelengthLabels(); }
    void MoveWavelengthLineTo(int32_t line, double wavelength) override;

    // A line at the wavelength (NaN: none), then registered.
    TFastLineSeries* AddWavelengthLine(double wavelength);
    void RegisterWavelengthLine(TFastLineSeries* line);
    // hover: the other unpinned labels go and the label shows for the hint time.
    void ShowWavelengthLabel(int32_t index, bool hover);
    // nil: every unpinned label goes; else the label of that timer's line.
    void HideWavelengthLabels(QTimer* timer);
    void PositionWavelengthLabels();
    void StoreLabelPositions();
    // The first line within 1 pixel of x (3-D: projected at the vertical centre); -1 none.
    int32_t HitTestWavelengthLine(int32_t x);
    // The dragged line to the measured wavelength of the selected curve nearest to x; the point's index, -1 none.
    int32_t MoveWavelengthLine(double x);
    // The wavelength of a line, NaN without points.
    double LineWavelength(int32_t index) const;

    // Overrides.
    void UpdateChartLayout(bool force, double scale) override;
    TAxisReference* GetDepthAxisReference() override { return DepthAxis.get(); }
    bool IsPointActive(const TCurveRecord&, int32_t) override { return true; }
    void ScrollX(int32_t pixels) override;
    void StoreLabelWidths() override;
    void RestoreLabelWidths(bool restore) override;
    void ApplyAxisSettings(TAxisReference*& axisRef, bool fromDialog) override;
    void ChartMouseDown(int32_t x, int32_t y, Qt::KeyboardModifiers shift) override;
    void ChartMouseMove(int32_t x, int32_t y) override;
    void ChartMouseUp() override;
    void ChartRedrawn() override;
    void ClearSeries(bool unregisterSettings = true) override;
    void ResetAxes() override;
    void ZoomToRectangle(const QRect& rect) override;
    void LoadAxisData(int32_t id) override;
    void InitCrosshairColor() override { CrosshairColor = clBlack; }
    void InitAxes(bool reg) override;
    void ShowChart(bool show) override;
    void Rescale() override { }
    void SelectCurve(int32_t index) override;

    // State.
    TSpectrumBitmapCache BitmapCache;
    std::vector<QPointer<TFastLineSeries>> WavelengthLines;
    std::vector<QPointer<TFixableHintWindow>> LineLabels;
    std::vector<QPointer<QTimer>> LabelTimers;

private:
    void ResetBitmapCache();
    // Around a bitmap rendering: a title and no colour bar for it, then the fixed wavelength labels drawn over it.
    void BeforeBitmap();
    void AfterBitmap(TZEPBitmap* bitmap, const TRenderedChart& rendered);
    // The x pixel of a wavelength on the chart (3-D: projected at the vertical centre).
    double LinePixel(double wavelength) const;
    QWidget* LabelParent() const;
    void UnregisterLines();

    QPointer<TChart3DView> m_view3D; // the chart's
    QMetaObject::Connection m_depthGone;
    bool m_zoomDrawn = false;
    QImage m_backBeforeBitmap; // while rendering a bitmap
};

} // namespace kivo
