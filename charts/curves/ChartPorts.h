#pragma once
// What the curve logic asks of a chart, below the widget line: the chart itself with its axes (IChartPort), its
// legend (ILegendPort) and its series (ISeriesPort). Series and axes are the chart layer's objects, named here only:
// the logic keeps them as handles and asks the ports about them. The plot adapter in charts/widgets implements the
// ports over TChart; tests implement them without a chart. Drawing the chart into images is the render port's
// (IChartRenderPort): the widget side implements it, and the images never cross the line.

#include "charts/AxisScale.h"
#include "charts/ChartRules.h"
#include "core/BaseClasses.h"
#include "core/formats/NumberFormats.h"

#include <QMargins>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace kivo {

class IAxisPort;
class TChart;
class TChartAxis;
class TChartSeries;

// The point colour that stands for the series colour.
inline constexpr quint32 DefaultPointColor = 0x20000000;

// What a line series tells about the mouse and asks for its mark texts.
struct TSeriesEvents {
    std::function<void(TChartSeries* series)> OnMouseEnter;
    std::function<void(TChartSeries* series)> OnMouseLeave;
    std::function<void(TChartSeries* series, int index, QString& text)> OnGetMarkText;
};

class ISeriesPort {
public:
    virtual ~ISeriesPort() = default;
    virtual QString Title(const TChartSeries* series) const = 0;
    virtual void SetTitle(TChartSeries* series, const QString& title) = 0;
    virtual bool Active(const TChartSeries* series) const = 0;
    virtual void SetActive(TChartSeries* series, bool active) = 0;
    virtual bool ShowInLegend(const TChartSeries* series) const = 0;
    // The width of the line pen; LineVisible: whether its line is drawn at all.
    virtual void SetLineWidth(TChartSeries* series, int width) = 0;
    virtual bool LineVisible(const TChartSeries* series) const = 0;
    virtual int Count(const TChartSeries* series) const = 0;
    virtual const std::vector<double>& XValues(const TChartSeries* series) const = 0;
    virtual const std::vector<double>& YValues(const TChartSeries* series) const = 0;
    virtual quint32 SeriesColor(const TChartSeries* series) const = 0;
    // The range of the series' non-gap y values; NaN when none.
    virtual void YRange(const TChartSeries* series, double& minimum, double& maximum) const = 0;
    // The vertical axis the series is drawn against.
    virtual TChartAxis* VertAxis(const TChartSeries* series) const = 0;
    // A line with a pointer per point; only lines have point colours.
    virtual bool IsLine(const TChartSeries* series) const = 0;
    // A line whose points are drawn.
    virtual bool PointsShown(const TChartSeries* series) const = 0;
    // Fill and border colour of a point of a line; nothing for other series.
    virtual void SetPointColors(TChartSeries* series, int index, quint32 fill, quint32 border) = 0;
    // The look a new curve line gets: hand cursor, pointers of the size, the pen of the width.
    virtual void SetCurveLook(TChartSeries* series, int pointerSize, int lineWidth) = 0;
    virtual void SetEvents(TChartSeries* series, const TSeriesEvents& events) = 0;

    // Shapes (rectangles between two x and two y values, titled inside).
    // Title and inner text alike.
    virtual void SetShapeText(TChartSeries* shape, const QString& text) = 0;
    virtual void SetShapeXRange(TChartSeries* shape, double x0, double x1) = 0;
    virtual void SetShapeYRange(TChartSeries* shape, double y0, double y1) = 0;
    virtual double ShapeX0(const TChartSeries* shape) const = 0;
    virtual double ShapeX1(const TChartSeries* shape) const = 0;
    // In chart pixels.
    virtual QRectF ShapePixelRect(const TChartSeries* shape) const = 0;
    // Selected: a thick frame and a bold title; else a thin frame and an italic title.
    virtual void SetShapeSelected(TChartSeries* shape, bool selected) = 0;

    // Crosshair and separators.
    virtual TChartAxis* HorizAxis(const TChartSeries* series) const = 0;
    // Only the axes that differ are set.
    virtual void SetAxes(TChartSeries* series, TChartAxis* horizontal, TChartAxis* vertical) = 0;
    // The series' points replaced by these.
    virtual void SetPoints(TChartSeries* series, const double* x, const double* y, int count) = 0;

    // Signal and spectrum curves.
    // Set even when it is the series' axis already.
    virtual void SetVertAxis(TChartSeries* series, TChartAxis* axis) = 0;
    virtual void SetSeriesColor(TChartSeries* series, quint32 color) = 0;
    virtual void SetShowInLegend(TChartSeries* series, bool show) = 0;
    // A drawn line pen of the style (numbered as the settings store them) and width.
    virtual void SetLinePen(TChartSeries* series, int style, int width) = 0;
    // The point markers of a line; nothing (size 0) for other series.
    virtual void SetPointerStyle(TChartSeries* series, int style) = 0;
    virtual void SetPointerVisible(TChartSeries* series, bool visible) = 0;
    virtual int PointerSize(const TChartSeries* series) const = 0;
    // The point of the series at a chart pixel; -1 none.
    virtual int ClickedPoint(const TChartSeries* series, QPoint pixel) const = 0;
    // A surface drawn in the start colour and pen of the line; nothing for other series.
    virtual void SetSurfaceLook(TChartSeries* surface, const TChartSeries* line) = 0;
    virtual void SetSurfaceSelected(TChartSeries* surface, bool selected) = 0;

    // The error of a point of error bars.
    virtual double ErrorValue(const TChartSeries* bars, int index) const = 0;
};

class ILegendPort {
public:
    virtual ~ILegendPort() = default;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    // Free at (Left, Top), else docked at the side of Alignment.
    virtual bool CustomPosition() const = 0;
    virtual void SetCustomPosition(bool custom) = 0;
    virtual QPoint Position() const = 0;
    virtual void SetPosition(QPoint topLeft) = 0;
    virtual TLegendAlignment Alignment() const = 0;
    virtual void SetAlignment(TLegendAlignment alignment) = 0;
    // The frame shows that the legend is being dragged.
    virtual void SetDragFrame(bool dragging) = 0;
    virtual int HorizMargin() const = 0;
    virtual void SetHorizMargin(int margin) = 0;
    virtual QSize SizeHint() const = 0;
    // The series of the entry under a chart pixel; nil when none.
    virtual TChartSeries* SeriesAt(QPoint point) const = 0;
};

class IChartPort {
public:
    virtual ~IChartPort() = default;
    // False once the chart is gone; a headless port is always there.
    virtual bool Alive() const = 0;
    // The chart widget the callbacks name; nil when headless or gone.
    virtual TChart* Widget() const = 0;
    // Called once when the chart goes before the port.
    virtual void SetOnGone(std::function<void()> gone) = 0;
    virtual ILegendPort& Legend() = 0;
    virtual ISeriesPort& Series() = 0;

    virtual QRect Rect() const = 0;
    virtual int PlotBottom() const = 0;
    virtual QMargins Margins() const = 0;
    virtual void SetMarginLeft(int margin) = 0;
    // Repaints wait until every lock is gone.
    virtual void LockDrawing(bool up) = 0;
    // Zoom back to the full ranges and no zooming by dragging.
    virtual void UndoZoom() = 0;
    virtual void SetAllowZoom(bool allow) = 0;
    // The hand cursor of panning; off: the default cursor.
    virtual void SetHandCursor(bool on) = 0;
    // The mark-tip tool shows values only (no x).
    virtual bool TipShowsValueOnly() const = 0;
    // A new line series on the chart's bottom and left axes; the controller keeps the handle.
    virtual TChartSeries* AddLineSeries(const double* x, const double* y, int count) = 0;
    // A new shape on the bottom axis and the vertical one, behind every other series, its frame and text in the
    // colour, its text aligned vertically so.
    virtual TChartSeries* AddShape(TChartAxis* vertAxis, quint32 color, Qt::Alignment verticalText) = 0;
    virtual void RemoveSeries(TChartSeries* series) = 0;
    // The chart draws in 3-D.
    virtual bool View3D() const = 0;
    // Zooms to a pixel rectangle as a dragged one does.
    virtual void ZoomRect(const QRect& rect) = 0;
    // The cursor for moving an edge left or right.
    virtual void SetResizeCursor() = 0;

    // Axes.
    virtual TChartAxis* LeftAxis() const = 0;
    virtual TChartAxis* BottomAxis() const = 0;
    // A hidden axis from 0 to 200 for lines and shapes over the plot's height (or width); the chart keeps it.
    virtual TChartAxis* AddHelperAxis(bool horizontal) = 0;
    virtual void RemoveAxis(TChartAxis* axis) = 0;
    // The scaling and layout of an axis; nil for a nil axis.
    virtual IAxisPort* AxisPort(TChartAxis* axis) const = 0;
    // Widths in the axis' label font: of the label the axis shows for a value, of any text.
    virtual int LabelWidth(const TChartAxis* axis, double value) const = 0;
    virtual int TextWidth(const TChartAxis* axis, const QString& text) const = 0;
    // 0: the axis chooses its label distance.
    virtual void SetDesiredIncrement(TChartAxis* axis, double increment) = 0;
    // The format the axis applies when it chooses its label distance again at another range or width.
    virtual void SetIncrementFormat(TChartAxis* axis, const TNumberFormatRec& format) = 0;
    // Minor grid lines in the axis' grid pen.
    virtual void SetMinorGrid(TChartAxis* axis, bool visible) = 0;
    virtual void SetMarginRight(int margin) = 0;

    // Axes controller.
    // A screen point in chart pixels.
    virtual QPoint FromGlobal(QPoint screen) const = 0;

    // Crosshair and separators.
    // A guide line on the two axes, which it never widens: no points yet, not in the legend, a solid pen of the
    // width in the colour.
    virtual TChartSeries* AddGuideLine(
        TChartAxis* horizontal, TChartAxis* vertical, quint32 color, int width, bool active)
        = 0;
    // Drawn over every other series.
    virtual void MoveSeriesToLast(TChartSeries* series) = 0;

    // Signal and spectrum curves.
    virtual QString AxisTitle(const TChartAxis* axis) const = 0;
    virtual void SetAxisTitle(TChartAxis* axis, const QString& title) = 0;
    virtual void SetAxisVisible(TChartAxis* axis, bool visible) = 0;
    // The axis' switches and ends without asking its series for their data range.
    virtual TAxisScale AxisScaleSettings(const TChartAxis* axis) const = 0;
    // A wire-frame surface of the grid (wavelengths, one row per cycle, cycles) on the bottom axis and the vertical
    // one, white at its end; nil when the grid does not fit.
    virtual TChartSeries* AddSurface(
        TChartAxis* vertAxis, const TDArray& x, const std::vector<TDArray>& y, const TDArray& z)
        = 0;
    // Every series of the chart, in drawing order.
    virtual std::vector<TChartSeries*> SeriesList() const = 0;
    // The legend and plot are drawn anew.
    virtual void Changed() = 0;

    // Value axes, error bars and the mouse of the curve charts.
    // Zoomed by a dragged rectangle, which the chart's own undo takes back.
    virtual bool Zoomed() const = 0;
    // The cursor for moving a line up or down.
    virtual void SetVerticalResizeCursor() = 0;
    // The point of the series under the mouse; -1 when none.
    virtual int PointAtMouse() const = 0;
    // The bottom axis as the x axis starts: linear, 0 .. 2, visible, automatic, its pen of the width and ticks
    // half as wide.
    virtual void ResetBottomAxis(int penWidth) = 0;
    // A vertical axis of its own for the index-th value axis, titled so, in that axis' colour; not automatic.
    virtual TChartAxis* AddValueAxis(int index, const QString& title) = 0;
    // Error bars on the bottom axis and the vertical one, not in the legend, 20 pixels wide, a solid pen of the
    // width; the chart keeps them.
    virtual TChartSeries* AddErrorBars(TChartAxis* vertical, const double* x, const double* y, const double* errors,
        int count, int lineWidth, bool active)
        = 0;
};

// What a controller asks of the side that draws its chart: the chart's events wired to the controller while the
// port lives, and the chart saved as an image.
class IChartRenderPort {
public:
    virtual ~IChartRenderPort() = default;
    // The chart as a BMP file (a failure is shown to the user) and on the clipboard; twice the size in 32-bit
    // colour for high resolution. False when the file could not be written.
    virtual bool SaveImage(
        const QString& fileName, const QString& xText, const QString& yText, bool highRes, bool toClipboard)
        = 0;
};

// The comments pinned to a chart's axis values, by the ids the port gives them, and the chart they stand on. An id
// whose comment went answers as a hidden comment and takes no orders.
class ICommentPort {
public:
    virtual ~ICommentPort() = default;
    // Told the id of a comment the user closed.
    virtual void SetOnClosed(std::function<void(int id)> closed) = 0;
    // A new hidden comment over the chart, named so; an id never given before.
    virtual int NewComment(const QString& name) = 0;
    // The comment closes and frees itself.
    virtual void Release(int id) = 0;
    virtual bool Exists(int id) const = 0;
    // The axis values it stands at.
    virtual QPointF Values(int id) const = 0;
    virtual void SetValues(int id, QPointF values) = 0;
    // Shown with the text, its top left at a chart pixel.
    virtual void ShowAt(int id, QPoint pixel, const QString& text) = 0;
    virtual void SetText(int id, const QString& text) = 0;
    // Its top left at a chart pixel.
    virtual void MoveTo(int id, QPoint pixel) = 0;
    virtual void RealignCloseButton(int id) = 0;
    virtual bool Visible(int id) const = 0;
    virtual void SetVisible(int id, bool visible) = 0;
    // Over the widgets beside it.
    virtual void Raise(int id) = 0;
    // False detaches its mouse and edit handlers, true attaches them again.
    virtual void LockEvents(int id, bool lock) = 0;
    // A text being edited is kept.
    virtual void StoreEditedText(int id) = 0;
    // The chart.
    virtual bool ChartVisible() const = 0;
    virtual void SetChartVisible(bool visible) = 0;
    virtual bool AutoRepaint() const = 0;
    virtual void SetAutoRepaint(bool on) = 0;
};

} // namespace kivo
