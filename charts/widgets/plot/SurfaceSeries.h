#pragma once
// The 3-D view of a chart: surfaces of levels over wavelength and depth (TSurfaceSeries) and the layer that draws
// the view (TChart3DView) through the QPainter projection of views/SurfaceProjection.h. While the chart is in 3-D
// view the layer covers the plot: it draws the floor and the projected wavelength, value and depth axes, every
// active surface as a mesh, every other active line series as a ribbon at its depth, and the wavelength lines as
// upright lines at the front. It draws in RenderTo too, so print and pictures show the same view.

#include "charts/widgets/plot/ChartSeries.h"

#include "core/BaseClasses.h"

#include <QRectF>

namespace kivo {

class TChart;
class TChartAxis;
class TSurfaceProjection;

class TSurfaceSeries : public TChartSeries {
    Q_OBJECT
public:
    using TChartSeries::TChartSeries;

    // One row of levels per depth value, each as long as the wavelengths; false (nothing kept) otherwise. A NaN
    // signal leaves its quads out of the mesh.
    bool SetGrid(const TDArray& wavelengths, const std::vector<TDArray>& levels, const TDArray& depths);
    int32_t Columns() const { return int32_t(m_wavelengths.size()); }
    int32_t Rows() const { return int32_t(m_depths.size()); }
    const TDArray& Wavelengths() const { return m_wavelengths; }
    const TDArray& Depths() const { return m_depths; }
    double Signal(int32_t row, int32_t col) const;

    // The palette runs from the start colour (the lowest signal) to the end colour (the highest).
    quint32 StartColor() const { return m_startColor; }
    void SetStartColor(quint32 color);
    quint32 EndColor() const { return m_endColor; }
    void SetEndColor(quint32 color);
    QColor PaletteColor(double signal, double lowest, double highest) const;
    // A wire frame, drawn solid while the surface is the selected curve.
    bool WireFrame() const { return m_wireFrame; }
    void SetWireFrame(bool on);
    bool Selected() const { return m_selected; }
    void SetSelected(bool selected);

    int Clicked(QPoint) const override { return -1; }
    void DrawLegendSymbol(QPainter& painter, const QRect& rect) const override;

protected:
    // Only the 3-D view draws a surface.
    void draw(QCPPainter*) override { }

private:
    TDArray m_wavelengths;
    TDArray m_depths;
    std::vector<TDArray> m_signals;
    quint32 m_startColor = 0xFF0000;
    quint32 m_endColor = 0xFFFFFF;
    bool m_wireFrame = true;
    bool m_selected = false;
};

// Where the 3-D view puts things: wavelength, depth and signal within their axes' ranges, projected into the plot.
class T3DFrame {
public:
    T3DFrame(const TChart& chart, const TChartAxis* depthAxis);
    ~T3DFrame();
    bool Valid() const { return m_valid; }
    QPointF Project(double wavelength, double depth, double signal) const;
    // The projection of a surface within this frame (its grid, the frame's view and value range).
    void Prepare(TSurfaceProjection& projection) const;
    QRectF Area() const { return m_area; }
    double WavelengthMinimum() const { return m_x0; }
    double WavelengthMaximum() const { return m_x1; }
    double DepthMinimum() const { return m_z0; }
    double DepthMaximum() const { return m_z1; }
    double SignalMinimum() const { return m_y0; }
    double SignalMaximum() const { return m_y1; }
    // The vertical axis the signal range comes from; nil when no series has one.
    const TChartAxis* SignalAxis() const { return m_signalAxis; }

private:
    std::unique_ptr<TSurfaceProjection> m_projection;
    QRectF m_area;
    double m_x0 = 0, m_x1 = 1, m_z0 = 0, m_z1 = 1, m_y0 = 0, m_y1 = 1;
    const TChartAxis* m_signalAxis = nullptr;
    bool m_valid = false;
};

class TChart3DView : public QCPLayerable {
    Q_OBJECT
public:
    // On the chart's axes layer, over the series; the depth axis gives the depth range (nil: 0 .. 1).
    TChart3DView(TChart* chart, const TChartAxis* depthAxis);
    void SetDepthAxis(const TChartAxis* axis) { m_depthAxis = axis; }
    QString DepthTitle;

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(true); }
    void draw(QCPPainter* painter) override;

private:
    // The floor and back walls under the series; the axes' labels and titles over them.
    void DrawFloor(QPainter& painter, const T3DFrame& frame) const;
    void DrawLabels(QPainter& painter, const T3DFrame& frame) const;

    TChart* m_chart;
    const TChartAxis* m_depthAxis;
};

} // namespace kivo
