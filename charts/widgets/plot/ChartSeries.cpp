/*
 * Stores the points of chart series and draws them as QCustomPlot plottables: lines with optional
 * pointers, fast lines, error bars and rectangular shapes. Points go into parallel vectors while
 * running ranges are kept up to date, and automatic scaling reads those ranges instead of scanning
 * the data. Setters store a value, rebuild the plottable's pen where it is affected, and tell the
 * chart through Changed(). Drawing and hit testing of points share PixelOf(), so a point that
 * can't be placed on the axes is neither drawn nor found by a click.
 */
#include "charts/widgets/plot/ChartSeries.h"

#include "charts/SeriesRules.h"
#include "charts/widgets/plot/Chart.h"
#include "core/widgets/GuiHelpers.h"

#include <algorithm>
#include <cmath>

namespace kivo {

// The chart must not be null. A null axis means the chart's bottom or left axis: the plottable is
// bound to that one, while the member stays null to remember that none was chosen. Registration
// comes last, once colour and pen are set, but a derived class is not constructed yet at that
// moment.
TChartSeries::TChartSeries(TChart* chart, TChartAxis* horizontal, TChartAxis* vertical)
    : QCPAbstractPlottable(
        (horizontal ? horizontal : chart->BottomAxis())->Axis(), (vertical ? vertical : chart->LeftAxis())->Axis())
    , m_chart(chart)
    , m_horizontal(horizontal)
    , m_vertical(vertical)
    , m_color(chart->FreeSeriesColor())
{
    setPen(DrawingPen());
    m_marksFont.setPointSize(8);
    chart->AddSeriesInternal(this);
}

TChartSeries::~TChartSeries()
{
    // The derived part is already gone here, so the chart may use the pointer only to drop it from
    // its records.
    m_chart->ForgetSeriesInternal(this);
}

void TChartSeries::Changed()
{
    m_chart->Changed();
}

void TChartSeries::SetHorizAxis(TChartAxis* axis)
{
    m_horizontal = axis;
    setKeyAxis((axis ? axis : m_chart->BottomAxis())->Axis());
    Changed();
}

void TChartSeries::SetVertAxis(TChartAxis* axis)
{
    m_vertical = axis;
    setValueAxis((axis ? axis : m_chart->LeftAxis())->Axis());
    Changed();
}

int TChartSeries::AddXY(double x, double y, quint32 color)
{
    m_x.push_back(x);
    m_y.push_back(y);
    m_pointColors.push_back(color);
    // Runs after all the vectors have grown, because IncludePoint() reads the point back by its
    // index.
    IncludePoint(m_x.size() - 1, m_xRange, m_yRange);
    Changed();
    return Count() - 1;
}

// The count must not be negative: the conversion to size_t would turn it into a huge request.
void TChartSeries::Reserve(int count)
{
    m_x.reserve(size_t(count));
    m_y.reserve(size_t(count));
    m_pointColors.reserve(size_t(count));
}

void TChartSeries::Clear()
{
    m_x.clear();
    m_y.clear();
    m_pointColors.clear();
    // Ranges only ever grow while points are added, so this reset is the one place where they
    // shrink.
    m_xRange = m_yRange = TValueRange();
    Changed();
}

void TChartSeries::IncludePoint(size_t index, TValueRange& x, TValueRange& y) const
{
    // A NaN in either coordinate keeps the whole point out: (NaN, 5) does not widen the vertical
    // range to 5 either. This matches drawing, where such a point is a gap.
    if (std::isnan(m_x[index]) || std::isnan(m_y[index]))
        return;
    x.Include(m_x[index]);
    y.Include(m_y[index]);
}

void TChartSeries::GetValueRange(bool horizontal, double& minimum, double& maximum, double& positiveMinimum) const
{
    const TValueRange& range = horizontal ? m_xRange : m_yRange;
    minimum = range.Minimum;
    maximum = range.Maximum;
    positiveMinimum = range.PositiveMinimum;
}

void TChartSeries::SetTitle(const QString& title)
{
    setName(title);
    Changed();
}

void TChartSeries::SetSeriesColor(quint32 color)
{
    // The chart needs both the old and the new colour, so it has to be told before m_color is
    // overwritten.
    m_chart->SeriesColorChangedInternal(m_color, color);
    m_color = color;
    setPen(DrawingPen());
    Changed();
}

void TChartSeries::SetActive(bool active)
{
    setVisible(active);
    Changed();
}

void TChartSeries::SetShowInLegend(bool show)
{
    m_showInLegend = show;
    Changed();
}

void TChartSeries::SetLinePen(const TSeriesPen& pen)
{
    m_pen = pen;
    setPen(DrawingPen());
    Changed();
}

void TChartSeries::SetLineWidth(int width)
{
    m_pen.Width = width;
    setPen(DrawingPen());
    Changed();
}

QColor TChartSeries::LineColor() const
{
    return ToQColor(m_color);
}

QPen TChartSeries::DrawingPen() const
{
    // A hidden pen and a style that maps to no line both end as Qt::NoPen, so drawing and hit
    // tests need to check only that one style.
    if (!m_pen.Visible || ChartPenStyle(m_pen.Style) == Qt::NoPen)
        return QPen(Qt::NoPen);
    return QPen(LineColor(), m_pen.Width, ChartPenStyle(m_pen.Style));
}

// The index is not checked, so callers stay within Count(). On false the output pixel is left
// unchanged and must not be used.
bool TChartSeries::PixelOf(int index, QPointF& pixel) const
{
    const double x = m_x[size_t(index)];
    const double y = m_y[size_t(index)];
    if (std::isnan(x) || std::isnan(y))
        return false;
    const QCPAxis* key = mKeyAxis.data();
    const QCPAxis* value = mValueAxis.data();
    if (!key || !value)
        return false;
    // A logarithmic axis has no place for values at or below 0.
    if ((key->scaleType() == QCPAxis::stLogarithmic && x <= 0)
        || (value->scaleType() == QCPAxis::stLogarithmic && y <= 0))
        return false;
    pixel = QPointF(key->coordToPixel(x), value->coordToPixel(y));
    return true;
}

void TChartSeries::DrawLine(QCPPainter* painter) const
{
    const QPen pen = DrawingPen();
    if (pen.style() == Qt::NoPen)
        return;
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    QVector<QPointF> run;
    run.reserve(Count());
    // Points that can't be placed split the line. With six points and point 2 NaN, the runs are 0
    // to 1 and 3 to 5. A run of one point draws nothing, as a line needs two.
    const auto flush = [&] {
        if (run.size() > 1)
            painter->drawPolyline(run.constData(), int(run.size()));
        run.clear();
    };
    QPointF pixel;
    for (int i = 0; i < Count(); ++i) {
        if (PixelOf(i, pixel))
            run.append(pixel);
        else
            flush();
    }
    // The last run has no gap after it to end it, so it is drawn here.
    flush();
}

int TChartSeries::Clicked(QPoint pixel) const
{
    // A line that is not drawn can't be clicked.
    if (DrawingPen().style() == Qt::NoPen)
        return -1;
    return LineHitIndex(QPointF(pixel), Count(), [this](int i, QPointF& p) { return PixelOf(i, p); });
}

QString TChartSeries::MarkText(int index, bool valueOnly) const
{
    if (index < 0 || index >= Count())
        return QString();
    QString text = PointMarkText(XValue(index), YValue(index), valueOnly);
    // The handler receives the default text and may change it. It takes a non-const series, hence
    // the cast.
    if (OnGetMarkText)
        OnGetMarkText(const_cast<TChartSeries*>(this), index, text);
    return text;
}

void TChartSeries::DrawLegendSymbol(QPainter& painter, const QRect& rect) const
{
    QPen pen = DrawingPen();
    if (pen.style() == Qt::NoPen)
        return;
    // Caps the sample in the legend: a pen of 8 is shown as 3, a pen of 2 stays 2.
    pen.setWidth(std::min(pen.width(), 3));
    painter.setPen(pen);
    const int y = rect.center().y();
    painter.drawLine(rect.left() + 2, y, rect.right() - 2, y);
}

double TChartSeries::selectTest(const QPointF&, bool, QVariant*) const
{
    // QCustomPlot reads a negative distance as "not hit", so its own selection never picks a
    // series; clicks are resolved by Clicked() instead.
    return -1;
}

QCPRange TChartSeries::getKeyRange(bool& foundRange, QCP::SignDomain) const
{
    double minimum, maximum, positive;
    GetValueRange(true, minimum, maximum, positive);
    // NaN marks a missing range. Without this flag a series with nothing to report would still
    // take part in automatic scaling. The sign domain is not used.
    foundRange = !std::isnan(minimum);
    return foundRange ? QCPRange(minimum, maximum) : QCPRange();
}

QCPRange TChartSeries::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const
{
    double minimum, maximum, positive;
    GetValueRange(false, minimum, maximum, positive);
    foundRange = !std::isnan(minimum);
    return foundRange ? QCPRange(minimum, maximum) : QCPRange();
}

void TChartSeries::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const
{
    DrawLegendSymbol(*painter, rect.toRect());
}

// Line series.

void TLineSeries::SetPointerVisible(bool visible)
{
    m_pointerVisible = visible;
    Changed();
}

void TLineSeries::SetPointerStyle(int style)
{
    m_pointerStyle = style;
    Changed();
}

void TLineSeries::SetPointerSize(int size)
{
    m_pointerSize = size;
    Changed();
}

quint32 TLineSeries::PointColor(int index) const
{
    if (index < 0 || index >= Count())
        return DefaultPointColor;
    return m_pointColors[size_t(index)];
}

quint32 TLineSeries::PointBorderColor(int index) const
{
    // Checked against the border vector and not against Count(), as it can be empty or shorter
    // than the points. After a border is set among 100 points it has 100 entries, and point 101
    // gets the default until the next SetPointColors().
    if (index < 0 || size_t(index) >= m_borderColors.size())
        return DefaultPointColor;
    return m_borderColors[size_t(index)];
}

void TLineSeries::SetPointColors(int index, quint32 fill, quint32 border)
{
    if (index < 0 || index >= Count())
        return;
    m_pointColors[size_t(index)] = fill;
    // Border colours take no memory until one is set; then the vector is filled up to the number
    // of points with the default.
    if (m_borderColors.size() < m_x.size())
        m_borderColors.resize(m_x.size(), DefaultPointColor);
    m_borderColors[size_t(index)] = border;
    Changed();
}

void TLineSeries::Clear()
{
    // Cleared before the base class, whose Clear() ends with Changed(), so the chart is told only
    // when everything is empty.
    m_borderColors.clear();
    TChartSeries::Clear();
}

void TLineSeries::DrawPointer(QPainter& painter, QPointF c, quint32 fill, quint32 border) const
{
    // DefaultPointColor is a marker and not a colour to paint: it becomes black for the border and
    // the series colour for the fill.
    painter.setPen(QPen(border == DefaultPointColor ? QColor(Qt::black) : ToQColor(border), 1));
    painter.setBrush(fill == DefaultPointColor ? LineColor() : ToQColor(fill));
    const TPointerShape shape = PointerShape(m_pointerStyle, c, m_pointerSize);
    const std::vector<QPointF>& points = shape.Points;
    switch (shape.Kind) {
    case TPointerShape::Rect:
        painter.drawRect(shape.Box);
        break;
    case TPointerShape::Ellipse:
        painter.drawEllipse(shape.Box);
        break;
    case TPointerShape::Polygon:
        painter.drawPolygon(points.data(), int(points.size()));
        break;
    case TPointerShape::Lines:
        // Points are taken in pairs, one line per pair; an odd point at the end is ignored.
        for (size_t i = 0; i + 1 < points.size(); i += 2)
            painter.drawLine(points[i], points[i + 1]);
        break;
    case TPointerShape::Dot:
        painter.drawPoint(c);
        break;
    case TPointerShape::None:
        break;
    }
}

void TLineSeries::draw(QCPPainter* painter)
{
    DrawLine(painter);
    if (!PointsShown())
        return;
    const bool plainBorders = m_borderColors.empty();
    const auto borderOf = [&](int i) { return plainBorders ? DefaultPointColor : PointBorderColor(i); };
    QPointF pixel;
    // Vectorized output gets real shapes for each point, so pointers stay scalable and are not
    // embedded as bitmaps.
    if (painter->modes().testFlag(QCPPainter::pmVectorized)) {
        for (int i = 0; i < Count(); ++i) {
            if (PixelOf(i, pixel))
                DrawPointer(*painter, pixel, m_pointColors[size_t(i)], borderOf(i));
        }
        return;
    }
    // On pixels each pointer look is drawn once and then copied: a chart of many points spends its time here.
    // The looks are shared by the series (thousands of curves have a handful of colours).
    const int s = m_pointerSize;
    // Part of the look because a default fill is painted in the line colour. Without it two series
    // of different colours would share one image.
    const quint32 lineColor = LineColor().rgba();
    const QImage* sprite = nullptr;
    TPointerLook last {};
    for (int i = 0; i < Count(); ++i) {
        if (!PixelOf(i, pixel))
            continue;
        const TPointerLook look {m_pointColors[size_t(i)], borderOf(i), lineColor, m_pointerStyle, s};
        // The image is looked up only when the look changes from one point to the next. The
        // pointer holds until the next PointerSprite() call, which may clear or move the list, and
        // that same call replaces it.
        if (!sprite || look != last) {
            sprite = &PointerSprite(look);
            last = look;
        }
        // The image is 2s + 1 pixels wide with its centre at s. For s = 4 and a point at (100, 50)
        // it is 9 by 9 and goes to (96, 46).
        painter->drawImage(QPoint(int(std::lround(pixel.x())) - s, int(std::lround(pixel.y())) - s), *sprite);
    }
}

// The image is painted with this series' current pointer style, size and line colour, so look must
// describe exactly those, as draw() ensures.
const QImage& TLineSeries::PointerSprite(const TPointerLook& look) const
{
    // Kept for the program's charts alike; a few dozen looks at most, so the list starts afresh when full.
    struct TSprite {
        TPointerLook Look;
        QImage Image;
    };
    thread_local std::vector<TSprite> sprites;
    constexpr size_t kMaxSprites = 256;
    const auto it = std::find_if(sprites.begin(), sprites.end(), [&](const TSprite& g) { return g.Look == look; });
    if (it != sprites.end())
        return it->Image;
    if (sprites.size() >= kMaxSprites)
        sprites.clear();
    const int s = look.Size;
    QImage image(2 * s + 1, 2 * s + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DrawPointer(painter, QPointF(s, s), look.Fill, look.Border);
    // Painting has to end before the image is moved into the list.
    painter.end();
    sprites.push_back({look, std::move(image)});
    return sprites.back().Image;
}

int TLineSeries::Clicked(QPoint pixel) const
{
    if (PointsShown()) {
        // Pointers are tried first, with one pixel more than their size, so a click on a pointer
        // gives its own index; only then is the line between points tested.
        const int best = PointerHitIndex(
            QPointF(pixel), Count(), m_pointerSize + 1, [this](int i, QPointF& p) { return PixelOf(i, p); });
        if (best >= 0)
            return best;
    }
    return TChartSeries::Clicked(pixel);
}

void TLineSeries::DrawLegendSymbol(QPainter& painter, const QRect& rect) const
{
    TChartSeries::DrawLegendSymbol(painter, rect);
    if (PointsShown()) {
        // The legend shows the fill of the first point, so recolouring point 0 changes the legend
        // sample too.
        const quint32 fill = Count() > 0 ? m_pointColors[0] : DefaultPointColor;
        DrawPointer(painter, QPointF(rect.center()), fill, DefaultPointColor);
    }
}

// Fast lines.

void TFastLineSeries::draw(QCPPainter* painter)
{
    DrawLine(painter);
}

// Error bars.

int TErrorBarSeries::AddXYError(double x, double y, double error)
{
    // Must come before AddXY(), which calls IncludePoint() for the new index, and that reads the
    // error to widen the range.
    m_error.push_back(error);
    return AddXY(x, y);
}

void TErrorBarSeries::SetErrorWidth(int pixels)
{
    m_errorWidth = pixels;
    Changed();
}

void TErrorBarSeries::Clear()
{
    m_error.clear();
    TChartSeries::Clear();
}

void TErrorBarSeries::IncludePoint(size_t index, TValueRange& x, TValueRange& y) const
{
    TChartSeries::IncludePoint(index, x, y);
    const double error = index < m_error.size() ? std::fabs(m_error[index]) : kNaN;
    if (std::isnan(m_x[index]) || std::isnan(m_y[index]) || std::isnan(error))
        return;
    // The bar's top widens the maximum only: a positive top over a negative value is no positive minimum.
    y.Include(m_y[index] - error);
    // For y = -1 and error 3 the bar runs from -4 to 2: the maximum becomes 2, but 2 is not
    // recorded as a positive minimum. The calls to Include() above have already made Maximum a
    // number, which std::max needs.
    y.Maximum = std::max(y.Maximum, m_y[index] + error);
}

void TErrorBarSeries::draw(QCPPainter* painter)
{
    const QPen pen = DrawingPen();
    if (pen.style() == Qt::NoPen)
        return;
    painter->setPen(pen);
    const QCPAxis* value = mValueAxis.data();
    const double half = m_errorWidth / 2.0;
    QPointF pixel;
    for (int i = 0; i < Count(); ++i) {
        const double error = std::fabs(m_error[size_t(i)]);
        if (!PixelOf(i, pixel) || std::isnan(error))
            continue;
        // The value axis is used without its own check because PixelOf() succeeds only when both
        // axes exist.
        const double top = value->coordToPixel(m_y[size_t(i)] + error);
        const double bottom = value->coordToPixel(m_y[size_t(i)] - error);
        painter->drawLine(QPointF(pixel.x(), top), QPointF(pixel.x(), bottom));
        painter->drawLine(QPointF(pixel.x() - half, top), QPointF(pixel.x() + half, top));
        painter->drawLine(QPointF(pixel.x() - half, bottom), QPointF(pixel.x() + half, bottom));
    }
}

int TErrorBarSeries::Clicked(QPoint pixel) const
{
    return ErrorBarHitIndex(
        QPointF(pixel), Count(), m_errorWidth / 2.0, [this](int i, QPointF& p) { return PixelOf(i, p); });
}

// Shapes.

TChartShape::TChartShape(TChart* chart, TChartAxis* horizontal, TChartAxis* vertical)
    : TChartSeries(chart, horizontal, vertical)
{
    m_showInLegend = false;
}

void TChartShape::SetXRange(double x0, double x1)
{
    m_x0 = x0;
    m_x1 = x1;
    Changed();
}

void TChartShape::SetYRange(double y0, double y1)
{
    m_y0 = y0;
    m_y1 = y1;
    Changed();
}

void TChartShape::SetText(const QString& text)
{
    m_text = text;
    Changed();
}

void TChartShape::SetVerticalTextAlignment(Qt::Alignment alignment)
{
    // In this class m_vertical is the text alignment that draw() combines with Qt::AlignLeft, not
    // the axis of the same name in TChartSeries.
    m_vertical = alignment;
    Changed();
}

void TChartShape::SetTextStyle(bool bold, bool italic)
{
    m_marksFont.setBold(bold);
    m_marksFont.setItalic(italic);
    Changed();
}

QRectF TChartShape::PixelRect() const
{
    const QCPAxis* key = mKeyAxis.data();
    const QCPAxis* value = mValueAxis.data();
    if (!key || !value)
        return QRectF();
    const QPointF a(key->coordToPixel(m_x0), value->coordToPixel(m_y0));
    const QPointF b(key->coordToPixel(m_x1), value->coordToPixel(m_y1));
    // Pixel y grows downwards, and the ends may be given in either order, so the raw rectangle can
    // have a negative size. With y0 at pixel 300 and y1 at 100 the height is -200 before this
    // turns it round.
    return QRectF(a, b).normalized();
}

void TChartShape::GetValueRange(bool, double& minimum, double& maximum, double& positiveMinimum) const
{
    // A shape marks a region on existing axes, so it reports no range and automatic scaling
    // ignores it.
    minimum = maximum = positiveMinimum = kNaN;
}

int TChartShape::Clicked(QPoint) const
{
    return -1;
}

void TChartShape::DrawLegendSymbol(QPainter&, const QRect&) const { }

void TChartShape::draw(QCPPainter* painter)
{
    if (!mKeyAxis || !mValueAxis)
        return;
    const QRectF rect = PixelRect();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(DrawingPen());
    painter->drawRect(rect);
    if (m_text.isEmpty())
        return;
    painter->setFont(m_marksFont);
    // The outline pen may be invisible or patterned, so the text gets a plain pen in the series
    // colour and shows even when the outline does not.
    painter->setPen(LineColor());
    painter->drawText(ShapeTextRect(rect), Qt::AlignLeft | m_vertical | Qt::TextSingleLine, m_text);
}

} // namespace kivo
