#pragma once
// The series of a chart (charts/widgets/plot/Chart.h): QCustomPlot plottables that draw their points in the order
// they were added. A point whose x or y is NaN is a gap: it keeps its index, is not drawn, not hit and not counted
// in the axis ranges. Colours are Windows colour values ($00BBGGRR).

#include "charts/SeriesRules.h"
#include "charts/curves/ChartPorts.h"

#include <QFont>
#include <QPen>
#include <QString>

#include <qcustomplot.h>

#include <functional>
#include <vector>

namespace kivo {

class TChart;
class TChartAxis;

// Line pen of a series: visible, style 0-5 (see ChartPenStyle), width in pixels.
struct TSeriesPen {
    bool Visible = true;
    int Style = 0;
    int Width = 1;
};

class TChartSeries : public QCPAbstractPlottable {
    Q_OBJECT
public:
    // Drawn against the given axes (nil: the chart's bottom and left axis).
    TChartSeries(TChart* chart, TChartAxis* horizontal = nullptr, TChartAxis* vertical = nullptr);
    ~TChartSeries() override;

    TChart* ParentChart() const { return m_chart; }
    TChartAxis* HorizAxis() const { return m_horizontal; }
    TChartAxis* VertAxis() const { return m_vertical; }
    void SetHorizAxis(TChartAxis* axis);
    void SetVertAxis(TChartAxis* axis);

    // Points.
    int Count() const { return int(m_x.size()); }
    double XValue(int index) const { return m_x[size_t(index)]; }
    double YValue(int index) const { return m_y[size_t(index)]; }
    const std::vector<double>& XValues() const { return m_x; }
    const std::vector<double>& YValues() const { return m_y; }
    int AddXY(double x, double y, quint32 color = DefaultPointColor);
    void Reserve(int count);
    virtual void Clear();
    // The range of the non-gap points in x or y (NaN when none), and their smallest value above 0. Kept up to
    // date by the writers of the points: a chart asks for it on every axis scale, for all its series.
    virtual void GetValueRange(bool horizontal, double& minimum, double& maximum, double& positiveMinimum) const;

    QString Title() const { return name(); }
    void SetTitle(const QString& title);
    quint32 SeriesColor() const { return m_color; }
    void SetSeriesColor(quint32 color);
    bool Active() const { return visible(); }
    void SetActive(bool active);
    bool ShowInLegend() const { return m_showInLegend; }
    void SetShowInLegend(bool show);
    const TSeriesPen& LinePen() const { return m_pen; }
    void SetLinePen(const TSeriesPen& pen);
    void SetLineWidth(int width);
    QFont MarksFont() const { return m_marksFont; }
    void SetMarksFont(const QFont& font) { m_marksFont = font; }
    // The cursor over the series.
    Qt::CursorShape Cursor() const { return m_cursor; }
    void SetCursor(Qt::CursorShape cursor) { m_cursor = cursor; }
    int Tag = 0;

    // The point index under the pixel (-1 none): a point within its pointer, else the nearer end of a line
    // segment within a few pixels.
    virtual int Clicked(QPoint pixel) const;
    // The mark text of a point: the mark-text event's, else "x y" (or the value only).
    QString MarkText(int index, bool valueOnly) const;
    // The symbol of the series in its legend entry.
    virtual void DrawLegendSymbol(QPainter& painter, const QRect& rect) const;

    std::function<void(TChartSeries* series)> OnMouseEnter;
    std::function<void(TChartSeries* series)> OnMouseLeave;
    std::function<void(TChartSeries* series, int index, QString& text)> OnGetMarkText;

    // QCustomPlot.
    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
        const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    // Widens the ranges by point i, unless it is a gap.
    virtual void IncludePoint(size_t index, TValueRange& x, TValueRange& y) const;
    // The pixel of point i; false for a gap.
    bool PixelOf(int index, QPointF& pixel) const;
    QColor LineColor() const;
    // The pen the line is drawn with (no pen when hidden).
    QPen DrawingPen() const;
    void DrawLine(QCPPainter* painter) const;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;
    void Changed();

    TChart* m_chart;
    TChartAxis* m_horizontal;
    TChartAxis* m_vertical;
    std::vector<double> m_x;
    std::vector<double> m_y;
    std::vector<quint32> m_pointColors;
    quint32 m_color = 0;
    bool m_showInLegend = true;
    TSeriesPen m_pen;
    QFont m_marksFont;
    Qt::CursorShape m_cursor = Qt::ArrowCursor;

private:
    TValueRange m_xRange;
    TValueRange m_yRange;
};

// A line through the points with a pointer at each: style 0 rectangle, 1 circle, 2 triangle, 3 down
// triangle, 4 cross, 5 diagonal cross, 6 star, 7 diamond, 8 small dot, 9 nothing. Each point has its own fill and
// border colour (DefaultPointColor: the series colour, black).
class TLineSeries : public TChartSeries {
    Q_OBJECT
public:
    using TChartSeries::TChartSeries;

    bool PointerVisible() const { return m_pointerVisible; }
    void SetPointerVisible(bool visible);
    int PointerStyle() const { return m_pointerStyle; }
    void SetPointerStyle(int style);
    // Half the pointer's width in pixels.
    int PointerSize() const { return m_pointerSize; }
    void SetPointerSize(int size);
    quint32 PointColor(int index) const;
    quint32 PointBorderColor(int index) const;
    void SetPointColors(int index, quint32 fill, quint32 border);
    // True when points are drawn.
    bool PointsShown() const { return m_pointerVisible && m_pointerStyle != 9; }

    void Clear() override;
    int Clicked(QPoint pixel) const override;
    void DrawLegendSymbol(QPainter& painter, const QRect& rect) const override;

protected:
    void draw(QCPPainter* painter) override;

private:
    // What a pointer drawn on pixels looks like: its colours (the line's for a default fill), shape and size.
    struct TPointerLook {
        quint32 Fill = 0;
        quint32 Border = 0;
        quint32 LineColor = 0;
        int Style = 0;
        int Size = 0;
        bool operator==(const TPointerLook&) const = default;
    };
    void DrawPointer(QPainter& painter, QPointF center, quint32 fill, quint32 border) const;
    const QImage& PointerSprite(const TPointerLook& look) const;

    bool m_pointerVisible = true;
    int m_pointerStyle = 0;
    int m_pointerSize = 3;
    std::vector<quint32> m_borderColors;
};

// A plain line, drawn fast: no pointers, no point colours.
class TFastLineSeries : public TChartSeries {
    Q_OBJECT
public:
    using TChartSeries::TChartSeries;

protected:
    void draw(QCPPainter* painter) override;
};

// Vertical error bars around the points: y - error to y + error, with whiskers ErrorWidth pixels wide.
class TErrorBarSeries : public TChartSeries {
    Q_OBJECT
public:
    using TChartSeries::TChartSeries;

    int AddXYError(double x, double y, double error);
    double ErrorValue(int index) const { return m_error[size_t(index)]; }
    int ErrorWidth() const { return m_errorWidth; }
    void SetErrorWidth(int pixels);

    void Clear() override;
    int Clicked(QPoint pixel) const override;

protected:
    // The bars count in the vertical range too.
    void IncludePoint(size_t index, TValueRange& x, TValueRange& y) const override;
    void draw(QCPPainter* painter) override;

private:
    std::vector<double> m_error;
    int m_errorWidth = 20;
};

// A rectangle from (X0, Y0) to (X1, Y1) in its axes' values with a text inside: its frame in the series colour
// and pen, no fill, the text in the marks font and the series colour. It counts in no axis range, is never hit
// by a click and shows in no legend.
class TChartShape : public TChartSeries {
    Q_OBJECT
public:
    TChartShape(TChart* chart, TChartAxis* horizontal = nullptr, TChartAxis* vertical = nullptr);

    double X0() const { return m_x0; }
    double X1() const { return m_x1; }
    double Y0() const { return m_y0; }
    double Y1() const { return m_y1; }
    void SetXRange(double x0, double x1);
    void SetYRange(double y0, double y1);
    QString Text() const { return m_text; }
    void SetText(const QString& text);
    // Qt::AlignTop, Qt::AlignVCenter or Qt::AlignBottom; the text is always left-aligned.
    Qt::Alignment VerticalTextAlignment() const { return m_vertical; }
    void SetVerticalTextAlignment(Qt::Alignment alignment);
    void SetTextStyle(bool bold, bool italic);
    // The rectangle in widget pixels as last laid out.
    QRectF PixelRect() const;

    void GetValueRange(bool horizontal, double& minimum, double& maximum, double& positiveMinimum) const override;
    int Clicked(QPoint pixel) const override;
    void DrawLegendSymbol(QPainter& painter, const QRect& rect) const override;

protected:
    void draw(QCPPainter* painter) override;

private:
    double m_x0 = 0;
    double m_x1 = 0;
    double m_y0 = 0;
    double m_y1 = 0;
    QString m_text;
    Qt::Alignment m_vertical = Qt::AlignTop;
};

} // namespace kivo
