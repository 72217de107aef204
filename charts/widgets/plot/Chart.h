#pragma once
// The chart layer of the controllers, our own over QCustomPlot: a chart (TChart, the widget) with its axes
// (TChartAxis), series (charts/widgets/plot/ChartSeries.h), legend (TChartLegend) and hover tips (TMarksTipTool).
//
// Layout: the title lines at the top, a docked legend at its side, the pixel margins, then the plot, which is
// QCustomPlot's main axis rect. The horizontal axis is its bottom axis. Vertical axes of their own (CustomAxes)
// are bands: each is the left axis of an axis rect of its own, laid into the plot between a start and an end in
// percent of the plot's height; their labels stand in the left margin, which the controller sizes. Helper axes
// are hidden axes of the plot itself, spanning all of it.
//
// Every axis shows the range its TAxisScale gives; the chart brings each QCustomPlot axis up to date when it lays
// itself out. Every change queues one replot unless drawing is locked or repainting is off, as then does a lock
// taken before the queued replot is due.
// Rendering for print, pictures and images draws through RenderTo at any size without touching the widget.

#include "charts/AxisScale.h"
#include "charts/ChartLayoutRules.h"
#include "charts/curves/CurveAxis.h"

#include <QFont>
#include <QImage>
#include <QPen>
#include <QPicture>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcustomplot.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {

class TChart;
class TChartSeries;

enum class TAxisKind {
    Standard, // left, right, top or bottom axis of the plot
    Band, // a vertical axis of its own band
    Helper, // a hidden axis over the whole plot
};

class TChartAxis : public IAxisPort {
public:
    TChartAxis(TChart* chart, QCPAxis* axis, TAxisKind kind);
    TChartAxis(const TChartAxis&) = delete;
    TChartAxis& operator=(const TChartAxis&) = delete;
    ~TChartAxis() override;

    TChart* Chart() const { return m_chart; }
    QCPAxis* Axis() const { return m_axis; }
    TAxisKind Kind() const { return m_kind; }
    bool Horizontal() const;

    // The scaling, with the data range of the active series drawn against the axis.
    TAxisScale Scale() const override;
    // The switches and ends without asking the series: the data range is the one last refreshed.
    const TAxisScale& ScaleSettings() const { return m_scale; }
    // Takes the switches and ends of the scale (its data range is the chart's).
    void SetScale(const TAxisScale& scale) override;
    void SetAutomatic(bool on);
    void SetAutomaticMinimum(bool on);
    void SetAutomaticMaximum(bool on);
    void SetMinMax(double minimum, double maximum) override;
    bool Logarithmic() const override { return m_scale.Logarithmic; }
    void SetLogarithmic(bool on);
    double DesiredIncrement() const { return m_scale.DesiredIncrement; }
    void SetDesiredIncrement(double increment);
    // Computed increments: the labels follow the automatic increment rule for this number format at the range and
    // plot width they are laid out at, so a rule run while the chart was hidden and narrow does not thin them out.
    // Without one the desired increment stands (entered by the user, or 0: the chart chooses).
    const std::optional<TNumberFormatRec>& IncrementFormat() const { return m_incrementFormat; }
    void SetIncrementFormat(const std::optional<TNumberFormatRec>& format) { m_incrementFormat = format; }
    // The distance of the labels as last laid out; 0 before the first layout and on a logarithmic axis.
    double LabelIncrement() const override { return m_labelIncrement; }
    void NoteLabelIncrement(double increment) { m_labelIncrement = increment; }
    // The plot width the step was chosen at (-1: a step that does not depend on it).
    void NoteTickWidth(int width) { m_tickWidth = width; }
    bool TickWidthStale() const;
    // The range shown (GetAxisRange).
    void GetRange(double& minimum, double& maximum) const override;
    double PixelToValue(double pixel) const override;
    double ValueToPixel(double value) const override;
    double PixelLength() const override;

    // Band position in percent of the plot's height from its top (band axes only).
    double StartPosition() const { return m_start; }
    double EndPosition() const { return m_end; }
    void SetPositions(double start, double end) override;

    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    QString Title() const;
    void SetTitle(const QString& title);
    int TitleAngle() const { return m_titleAngle; }
    void SetTitleAngle(int angle) { m_titleAngle = angle; }
    QFont TitleFont() const;
    void SetTitleFont(const QFont& font);
    QFont LabelFont() const;
    void SetLabelFont(const QFont& font);
    // Space kept for the labels; 0: as wide as they are.
    int LabelSize() const { return m_labelSize; }
    void SetLabelSize(int size) override { m_labelSize = size; }
    // The room between two labels, in percent of a label's extent; a label closer to the one before is left out.
    int LabelSeparation() const { return m_labelSeparation; }
    void SetLabelSeparation(int percent) { m_labelSeparation = std::max(0, percent); }
    // Pen, label and title colour ($00BBGGRR); the grid takes its own colour.
    quint32 Color() const { return m_color; }
    void SetColor(quint32 color);
    int PenWidth() const { return m_penWidth; }
    void SetPenWidth(int width);
    // Ticks, inner ticks and grid are drawn with this width.
    void SetTickWidth(int width);
    quint32 GridColor() const { return m_gridColor; }
    void SetGridColor(quint32 color);
    QPen GridPen() const;
    void SetGridPen(const QPen& pen);
    bool MinorGridVisible() const;
    void SetMinorGrid(bool visible, const QPen& pen);

    // The label QCustomPlot would show for the value, before the chart's axis-label event.
    QString DefaultLabel(double value) const;

    // Called by the chart before it lays itself out: the QCustomPlot axis follows the scale.
    void ApplyToAxis();
    void SetDataRange(double minimum, double maximum, double positiveMinimum);

private:
    void Changed();

    TChart* m_chart;
    QCPAxis* m_axis;
    TAxisKind m_kind;
    TAxisScale m_scale;
    double m_start = 0;
    double m_end = 100;
    bool m_visible = true;
    int m_titleAngle = 0;
    int m_labelSize = 0;
    int m_labelSeparation = 10;
    double m_labelIncrement = 0;
    int m_tickWidth = -1;
    std::optional<TNumberFormatRec> m_incrementFormat;
    quint32 m_color = 0;
    int m_penWidth = 1;
    quint32 m_gridColor = 0xC0C0C0;
};

// The legend: one entry per active series shown in the legend, docked at a side or free at its top left.
class TChartLegend : public QCPLayerable {
    Q_OBJECT
public:
    explicit TChartLegend(TChart* chart);

    bool Visible() const { return visible(); }
    void SetVisible(bool visible);
    TLegendAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TLegendAlignment alignment);
    // Free: at (Left, Top), the chart not resized; docked: at its side, beside the plot.
    bool CustomPosition() const { return m_custom; }
    void SetCustomPosition(bool custom);
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    void SetPosition(int left, int top);
    QFont Font() const { return m_font; }
    void SetFont(const QFont& font);
    QPen FramePen() const { return m_framePen; }
    void SetFramePen(const QPen& pen);
    int HorizMargin() const { return m_horizMargin; }
    void SetHorizMargin(int margin);

    // Where it was drawn last (chart pixels); empty when hidden or without entries.
    QRect Rect() const { return m_rect; }
    // The series whose entry lies under the point, nullptr when none.
    TChartSeries* SeriesAt(QPoint point) const;
    std::vector<TChartSeries*> Entries() const;
    // The size its entries need.
    QSize SizeHint() const;

    // Called by the chart's layout; fires the chart's legend-rectangle event when the place changed.
    void Place(const QRect& rect);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    TLegendGeometry Geometry() const;

    TChart* m_chart;
    TLegendAlignment m_alignment = laRight;
    bool m_custom = false;
    int m_left = 10;
    int m_top = 10;
    QFont m_font;
    QPen m_framePen {Qt::black, 1};
    int m_horizMargin = 0;
    QRect m_rect;
};

// Tips over the points of the series under the mouse: the point's mark text, which the text event may change.
class TMarksTipTool {
public:
    enum TStyle { mtsXY, mtsValue };
    explicit TMarksTipTool(TChart* chart);

    bool Active() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    TStyle Style() const { return m_style; }
    void SetStyle(TStyle style) { m_style = style; }
    std::function<void(TMarksTipTool* tool, QString& text)> OnGetText;

    // The tip for a mouse position (empty when none) and the one shown last.
    QString TextAt(QPoint point);
    QString LastText() const { return m_lastText; }
    void MouseMoved(QPoint point, const QPoint& globalPoint);
    void Hide();

private:
    TChart* m_chart;
    bool m_active = true;
    TStyle m_style = mtsXY;
    QString m_lastText;
};

class TChart : public QCustomPlot {
    Q_OBJECT
public:
    // The series palette, $00BBGGRR; a new series takes the first colour no other series has.
    static const std::vector<quint32>& DefaultPalette();

    explicit TChart(QWidget* parent = nullptr);
    ~TChart() override;

    // Series, in drawing and legend order.
    const std::vector<TChartSeries*>& SeriesList() const { return m_series; }
    int SeriesCount() const { return int(m_series.size()); }
    TChartSeries* Series(int index) const;
    int SeriesIndex(const TChartSeries* series) const;
    // Removes and frees the series.
    void RemoveSeries(TChartSeries* series);
    void MoveSeriesToFirst(TChartSeries* series);
    void MoveSeriesToLast(TChartSeries* series);
    void ExchangeSeries(int first, int second);
    const std::vector<quint32>& Palette() const { return m_palette; }
    void SetPalette(const std::vector<quint32>& palette);
    quint32 FreeSeriesColor() const;

    // Axes. The standard ones: left and bottom visible, right and top hidden.
    TChartAxis* LeftAxis() const { return m_left.get(); }
    TChartAxis* RightAxis() const { return m_right.get(); }
    TChartAxis* TopAxis() const { return m_top.get(); }
    TChartAxis* BottomAxis() const { return m_bottom.get(); }
    // A vertical axis with a band of its own (0 to 100 percent until placed).
    TChartAxis* AddCustomAxis();
    // A hidden axis over the whole plot.
    TChartAxis* AddHelperAxis(bool horizontal);
    // Removes and frees the axis; its series move to the left or bottom axis.
    void RemoveAxis(TChartAxis* axis);
    const std::vector<TChartAxis*>& CustomAxes() const { return m_customAxes; }
    std::vector<TChartAxis*> AllAxes() const;
    TChartAxis* FindAxis(const QCPAxis* axis) const;

    QStringList TitleLines() const { return m_title; }
    void SetTitleLines(const QStringList& lines);
    QFont TitleFont() const { return m_titleFont; }
    void SetTitleFont(const QFont& font);
    // Qt::AlignHCenter (the default) or Qt::AlignLeft.
    Qt::Alignment TitleAlignment() const { return m_titleAlignment; }
    void SetTitleAlignment(Qt::Alignment alignment);

    // Pixels between the chart's edge (after title and docked legend) and the plot's axes.
    QMargins Margins() const { return m_margins; }
    void SetMargins(const QMargins& margins);
    void SetMarginLeft(int margin);
    void SetMarginRight(int margin);
    void SetMarginTop(int margin);
    void SetMarginBottom(int margin);

    QImage BackImage() const { return m_backImage; }
    // Drawn stretched over the whole chart; a null image removes it.
    void SetBackImage(const QImage& image);

    // Nested repaint lock; changes queue one replot when the last lock goes.
    void LockDrawing(bool up);
    int DrawingLocks() const { return m_repaint.Locks(); }
    bool AutoRepaint() const { return m_repaint.AutoRepaint(); }
    void SetAutoRepaint(bool on);
    // Something changed: queues one replot unless locked or not repainting.
    void Changed();

    TChartLegend* Legend() const { return m_legend; }
    TMarksTipTool* TipTool() const { return m_tipTool.get(); }

    // Zooming by a rectangle dragged down-right; dragging up-left undoes the zoom.
    bool AllowZoom() const { return m_allowZoom; }
    void SetAllowZoom(bool allow) { m_allowZoom = allow; }
    QPen ZoomPen() const { return m_zoomPen; }
    void SetZoomPen(const QPen& pen) { m_zoomPen = pen; }
    QBrush ZoomBrush() const { return m_zoomBrush; }
    void SetZoomBrush(const QBrush& brush) { m_zoomBrush = brush; }
    bool Zoomed() const { return m_zoomed; }
    // A zoom rectangle is being drawn (the button still down).
    bool ZoomDragging() const { return m_zoomDragging; }
    void SetZoomed(bool zoomed);
    // Zooms every axis but the helpers to the pixel rectangle (or lets OnZoomRect do it); undoing puts their
    // scaling back.
    void ZoomRect(const QRect& rect);
    void UndoZoom();

    // The 3-D view (drawn by the spectrum chart) and its zoom in percent.
    bool View3D() const { return m_view3D; }
    void SetView3D(bool on);
    int Zoom3D() const { return m_zoom3D; }
    void SetZoom3D(int percent);
    // The 3-D view turned and tilted, in degrees.
    int Rotation3D() const { return m_rotation3D; }
    void SetRotation3D(int degrees);
    int Elevation3D() const { return m_elevation3D; }
    void SetElevation3D(int degrees);

    // The plot (the rectangle the horizontal axis spans over all bands), in widget pixels.
    QRect PlotRect() const;

    // Where the mouse was last moved over the chart.
    QPoint MousePosition() const { return m_mouse; }
    // The topmost active series with a line or point within a few pixels, and its nearest point.
    TChartSeries* SeriesAt(QPoint point, int* pointIndex = nullptr) const;

    // Draws what the chart does not hold itself over a rendering, while the axes are laid out for its size.
    using TRenderOverlay = std::function<void(QPainter& painter)>;
    // Draws the chart at that size onto the painter (vector drawing, no cached pixmaps); the widget stays as it
    // is and no event runs.
    void RenderTo(QPainter& painter, QSize size, const TRenderOverlay& overlay = {});
    QPicture CopyToPicture(QSize size = QSize(), const TRenderOverlay& overlay = {});
    QImage RenderImage(QSize size, QImage::Format format, const TRenderOverlay& overlay = {});

    // Events.
    // Set: zooming by a rectangle is the owner's; the chart changes no axis itself.
    std::function<void(const QRect& rect)> OnZoomRect;
    std::function<void()> OnZoom;
    std::function<void()> OnUndoZoom;
    // The text of an axis label; text holds the default one.
    std::function<void(TChartAxis* axis, double value, QString& text)> OnGetAxisLabel;
    std::function<void()> OnAfterDraw;
    std::function<void(const QRect& rect)> OnLegendRect;
    // A press on a series; pixel: where, in widget pixels.
    std::function<void(
        TChartSeries* series, int pointIndex, QPoint pixel, Qt::MouseButton button, Qt::KeyboardModifiers shift)>
        OnClickSeries;
    std::function<void(int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers shift)> OnMouseDown;
    std::function<void(int x, int y)> OnMouseMove;
    std::function<void(int x, int y, Qt::MouseButton button)> OnMouseUp;

    // For the series and axes of this chart.
    void AddSeriesInternal(TChartSeries* series);
    void ForgetSeriesInternal(TChartSeries* series);
    void SeriesColorChangedInternal(quint32 from, quint32 to);
    QString AxisLabel(TChartAxis* axis, double value, const QString& text);
    // The data range of the active series drawn against the axis, into its scale.
    void RefreshDataRangesFor(TChartAxis* axis);

protected:
    void updateLayout() override;
    void mousePressEvent(QMouseEvent* event) override;
    // At no size there is nothing to paint into: the layers get their buffers at the first real size. Locked or
    // not repainting, a new size waits for the replot the unlock queues (a paint before it replots first).
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class TTitleElement;
    class TZoomOverlay;
    void RefreshDataRanges();
    void ApplyAxes();
    void SetHover(TChartSeries* series);
    // Only the zoom rectangle's layer is drawn again.
    void ReplotOverlay();
    void OrderLayers();
    std::vector<TChartAxis*> ZoomableAxes() const;

    std::vector<TChartSeries*> m_series;
    TSeriesColorCount m_seriesColors;
    std::vector<quint32> m_palette;
    std::unique_ptr<TChartAxis> m_left, m_right, m_top, m_bottom;
    std::vector<TChartAxis*> m_customAxes; // owned
    std::vector<TChartAxis*> m_helperAxes; // owned
    QStringList m_title;
    QFont m_titleFont;
    Qt::Alignment m_titleAlignment = Qt::AlignHCenter;
    QMargins m_margins {10, 10, 10, 10};
    QImage m_backImage;
    TRepaintGate m_repaint;
    TChartLegend* m_legend = nullptr;
    std::unique_ptr<TMarksTipTool> m_tipTool;
    TTitleElement* m_titleElement = nullptr;
    TZoomOverlay* m_zoomOverlay = nullptr;
    bool m_allowZoom = true;
    QPen m_zoomPen {Qt::black, 1, Qt::DotLine};
    QBrush m_zoomBrush {Qt::black, Qt::BDiagPattern};
    bool m_zoomed = false;
    std::vector<std::pair<TChartAxis*, TAxisScale>> m_unzoomed;
    bool m_replotted = false; // the layers have their paint buffers
    bool m_replotQueued = false;
    bool m_sizeNotDrawn = false; // resized while locked: the buffers wait for the queued replot
    bool m_zoomDragging = false;
    QPoint m_zoomStart;
    QPoint m_zoomEnd;
    bool m_view3D = false;
    int m_zoom3D = 100;
    int m_rotation3D = 320;
    int m_elevation3D = 310;
    QRect m_titleRect;
    QPointer<TChartSeries> m_hover;
    QPoint m_mouse;
};

} // namespace kivo
