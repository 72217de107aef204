/*
 * Declares one object that serves three interfaces at once: the chart port openly, and the legend
 * and series ports through Legend() and Series(). Those two return the adapter itself, so all
 * three views share the same chart pointer and end together with the adapter. A user constructs it
 * over a chart, may register a handler with SetOnGone(), and asks Alive() before calls that reach
 * the chart. Series and axes travel through it as plain pointers that belong to the chart side,
 * not to the adapter.
 */
#pragma once
// The chart ports of charts/curves/ChartPorts.h over a TChart, its legend, its tip tool and its series.

#include "charts/curves/ChartPorts.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>

namespace kivo {

class TChart;

// The legend and series bases are private, so outside code can't convert the adapter to them and
// has to go through Legend() or Series(). Their overrides are private as well, which keeps short
// names such as Title, Active and Visible from being mistaken for properties of the chart. The
// adapter does not own the chart and never deletes it.
class TChartPortAdapter final : public IChartPort, private ILegendPort, private ISeriesPort {
public:
    // Nil chart: a port that is never Alive.
    explicit TChartPortAdapter(TChart* chart);
    ~TChartPortAdapter() override;
    // The connection to the chart captures the address of this object, and the port references
    // point at it too, so a copy could not take over either role.
    TChartPortAdapter(const TChartPortAdapter&) = delete;
    TChartPortAdapter& operator=(const TChartPortAdapter&) = delete;

    // IChartPort.
    bool Alive() const override { return !m_chart.isNull(); }
    TChart* Widget() const override;
    // Holds a single handler: a second call replaces the first, and an empty function turns
    // notification off. It runs while the chart is being destroyed, so it must not use the chart.
    void SetOnGone(std::function<void()> gone) override { m_gone = std::move(gone); }
    // The conversion to a private base is allowed only inside the class, which is why this
    // accessor exists. The reference is valid as long as the adapter.
    ILegendPort& Legend() override { return *this; }
    ISeriesPort& Series() override { return *this; }
    QRect Rect() const override;
    int PlotBottom() const override;
    QMargins Margins() const override;
    void SetMarginLeft(int margin) override;
    void LockDrawing(bool up) override;
    void UndoZoom() override;
    void SetAllowZoom(bool allow) override;
    void SetHandCursor(bool on) override;
    // False as well when the chart has no tip tool.
    bool TipShowsValueOnly() const override;
    TChartSeries* AddLineSeries(const double* x, const double* y, int count) override;
    TChartSeries* AddShape(TChartAxis* vertAxis, quint32 color, Qt::Alignment verticalText) override;
    void RemoveSeries(TChartSeries* series) override;
    bool View3D() const override;
    void ZoomRect(const QRect& rect) override;
    void SetResizeCursor() override;
    TChartAxis* LeftAxis() const override;
    TChartAxis* BottomAxis() const override;
    TChartAxis* AddHelperAxis(bool horizontal) override;
    void RemoveAxis(TChartAxis* axis) override;
    // Converts the handle to its port view without creating an object, so there is nothing to
    // release.
    IAxisPort* AxisPort(TChartAxis* axis) const override;
    int LabelWidth(const TChartAxis* axis, double value) const override;
    // Width in pixels in the label font of the given axis, so that margins can be worked out for
    // text the axis is going to show.
    int TextWidth(const TChartAxis* axis, const QString& text) const override;
    void SetDesiredIncrement(TChartAxis* axis, double increment) override;
    void SetIncrementFormat(TChartAxis* axis, const TNumberFormatRec& format) override;
    void SetMinorGrid(TChartAxis* axis, bool visible) override;
    void SetMarginRight(int margin) override;

    // Axes controller.
    QPoint FromGlobal(QPoint screen) const override;

    // Crosshair and separators.
    TChartSeries* AddGuideLine(
        TChartAxis* horizontal, TChartAxis* vertical, quint32 color, int width, bool active) override;
    void MoveSeriesToLast(TChartSeries* series) override;

    // Signal and spectrum curves.
    QString AxisTitle(const TChartAxis* axis) const override;
    void SetAxisTitle(TChartAxis* axis, const QString& title) override;
    void SetAxisVisible(TChartAxis* axis, bool visible) override;
    TAxisScale AxisScaleSettings(const TChartAxis* axis) const override;
    // Returns null when x, y and z are not accepted as a grid; the chart is then left without the
    // new series.
    TChartSeries* AddSurface(
        TChartAxis* vertAxis, const TDArray& x, const std::vector<TDArray>& y, const TDArray& z) override;
    // A list by value, so a caller may remove series while walking it, as long as it does not
    // touch the pointers of those removed.
    std::vector<TChartSeries*> SeriesList() const override;
    void Changed() override;

    // Value axes, error bars and the mouse of the curve charts.
    bool Zoomed() const override;
    void SetVerticalResizeCursor() override;
    // The index of the point under the mouse, or -1 for none.
    int PointAtMouse() const override;
    void ResetBottomAxis(int penWidth) override;
    // May return null, and otherwise returns an axis whose range the caller has to set.
    TChartAxis* AddValueAxis(int index, const QString& title) override;
    // The three arrays run in parallel and need count entries each. The sign of an error is
    // ignored when the bars are drawn.
    TChartSeries* AddErrorBars(TChartAxis* vertical, const double* x, const double* y, const double* errors, int count,
        int lineWidth, bool active) override;

private:
    // ILegendPort.
    bool Visible() const override;
    void SetVisible(bool visible) override;
    bool CustomPosition() const override;
    void SetCustomPosition(bool custom) override;
    QPoint Position() const override;
    void SetPosition(QPoint topLeft) override;
    TLegendAlignment Alignment() const override;
    void SetAlignment(TLegendAlignment alignment) override;
    void SetDragFrame(bool dragging) override;
    int HorizMargin() const override;
    void SetHorizMargin(int margin) override;
    QSize SizeHint() const override;
    TChartSeries* SeriesAt(QPoint point) const override;

    // ISeriesPort.
    QString Title(const TChartSeries* series) const override;
    void SetTitle(TChartSeries* series, const QString& title) override;
    bool Active(const TChartSeries* series) const override;
    void SetActive(TChartSeries* series, bool active) override;
    bool ShowInLegend(const TChartSeries* series) const override;
    void SetLineWidth(TChartSeries* series, int width) override;
    bool LineVisible(const TChartSeries* series) const override;
    int Count(const TChartSeries* series) const override;
    // Refers to the series' own storage, so the contents change with the points and the reference
    // must not outlive the series.
    const std::vector<double>& XValues(const TChartSeries* series) const override;
    const std::vector<double>& YValues(const TChartSeries* series) const override;
    quint32 SeriesColor(const TChartSeries* series) const override;
    // Both results are NaN for guide lines and shapes, which report no range.
    void YRange(const TChartSeries* series, double& minimum, double& maximum) const override;
    TChartAxis* VertAxis(const TChartSeries* series) const override;
    bool IsLine(const TChartSeries* series) const override;
    bool PointsShown(const TChartSeries* series) const override;
    // Has no effect on a series that is not a TLineSeries, nor for an index outside its points.
    void SetPointColors(TChartSeries* series, int index, quint32 fill, quint32 border) override;
    void SetCurveLook(TChartSeries* series, int pointerSize, int lineWidth) override;
    void SetEvents(TChartSeries* series, const TSeriesEvents& events) override;
    void SetShapeText(TChartSeries* shape, const QString& text) override;
    void SetShapeXRange(TChartSeries* shape, double x0, double x1) override;
    void SetShapeYRange(TChartSeries* shape, double y0, double y1) override;
    double ShapeX0(const TChartSeries* shape) const override;
    double ShapeX1(const TChartSeries* shape) const override;
    QRectF ShapePixelRect(const TChartSeries* shape) const override;
    void SetShapeSelected(TChartSeries* shape, bool selected) override;

    // ISeriesPort: crosshair and separators.
    TChartAxis* HorizAxis(const TChartSeries* series) const override;
    void SetAxes(TChartSeries* series, TChartAxis* horizontal, TChartAxis* vertical) override;
    // Replaces the whole set of points; it does not append.
    void SetPoints(TChartSeries* series, const double* x, const double* y, int count) override;

    // ISeriesPort: signal and spectrum curves.
    void SetVertAxis(TChartSeries* series, TChartAxis* axis) override;
    void SetSeriesColor(TChartSeries* series, quint32 color) override;
    void SetShowInLegend(TChartSeries* series, bool show) override;
    void SetLinePen(TChartSeries* series, int style, int width) override;
    void SetPointerStyle(TChartSeries* series, int style) override;
    void SetPointerVisible(TChartSeries* series, bool visible) override;
    int PointerSize(const TChartSeries* series) const override;
    int ClickedPoint(const TChartSeries* series, QPoint pixel) const override;
    void SetSurfaceLook(TChartSeries* surface, const TChartSeries* line) override;
    void SetSurfaceSelected(TChartSeries* surface, bool selected) override;

    // ISeriesPort: error bars.
    double ErrorValue(const TChartSeries* bars, int index) const override;

    // Becomes null by itself when the chart is destroyed, which is all that Alive() checks.
    QPointer<TChart> m_chart;
    std::function<void()> m_gone;
    // Kept only so that the destructor can end the connection; it stays empty for a null chart.
    QMetaObject::Connection m_destroyed;
};

} // namespace kivo
