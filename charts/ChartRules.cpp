/*
 * Works out legend positions, nearest points, label texts and print sizes from the values passed
 * in, keeping no state between calls. DockedLegendDragTarget and DropFreeLegend answer true or
 * false and change a reference parameter in place, so the caller sets that parameter beforehand.
 * Point sizes and pen widths both go through RoundEven and so round alike.
 */
#include "charts/ChartRules.h"

#include "core/formats/FormatSettings.h"

#include <algorithm>
#include <cmath>

namespace kivo {

QString FormatAxisLabelText(const QString& label)
{
    QString text = label.trimmed();
    // Both characters pass through '@', so the final separator is not replaced again by a later
    // step: "1,5" and "1.5" both become "1@5" first. An '@' already in the label turns into the
    // separator too.
    text.replace(QLatin1Char(','), QLatin1Char('@'));
    text.replace(QLatin1Char('.'), QLatin1Char('@'));
    text.replace(QLatin1Char('@'), CurrentDecimalSeparator());
    return text;
}

int FindNearestPointIndex(const double* values, int count, double v, bool byOrder)
{
    if (count <= 0 || std::isnan(v))
        return -1;
    for (int i = 0; i + 1 < count; ++i) {
        double lower = values[i];
        double upper = values[i + 1];
        if (!byOrder && lower > upper)
            std::swap(lower, upper);
        // The two half-open tests together admit both ends but refuse a pair of equal values.
        // Between 1 and 4, v = 3 is nearer to 4 and gives i + 1, while 2.5 is a tie and gives i.
        if ((lower <= v && v < upper) || (lower < v && v <= upper))
            return std::fabs(values[i + 1] - v) < std::fabs(values[i] - v) ? i + 1 : i;
    }
    if (v < values[0])
        return 0;
    if (v > values[count - 1])
        return count - 1;
    return -1;
}

bool DockedLegendDragTarget(
    TLegendAlignment docked, QPoint start, QPoint point, const QRect& chart, TLegendAlignment& alignment)
{
    if (std::abs(point.x() - start.x()) < LegendDockDistance && std::abs(point.y() - start.y()) < LegendDockDistance)
        return false;
    const double zoneX = chart.width() * 0.2;
    const double zoneY = chart.height() * 0.2;
    // QRect::right() and bottom() are one less than these sums, so the edges are added up from the
    // sizes.
    const double right = chart.left() + chart.width();
    const double bottom = chart.top() + chart.height();
    bool hitLeft = point.x() <= chart.left() + zoneX;
    bool hitRight = point.x() >= right - zoneX;
    bool hitTop = point.y() <= chart.top() + zoneY;
    bool hitBottom = point.y() >= bottom - zoneY;
    // In a corner two zones are hit and one has to go. From laTop, a top corner drops hitTop so
    // that the legend can leave its side, and a bottom corner keeps only hitBottom; the other
    // sides work likewise.
    switch (docked) {
    case laTop:
        if (hitBottom)
            hitLeft = hitRight = false;
        if (hitTop && (hitLeft || hitRight))
            hitTop = false;
        break;
    case laBottom:
        if (hitTop)
            hitLeft = hitRight = false;
        if (hitBottom && (hitLeft || hitRight))
            hitBottom = false;
        break;
    case laLeft:
        if (hitRight)
            hitTop = hitBottom = false;
        if (hitLeft && (hitTop || hitBottom))
            hitLeft = false;
        break;
    case laRight:
        if (hitLeft)
            hitTop = hitBottom = false;
        if (hitRight && (hitTop || hitBottom))
            hitRight = false;
        break;
    }
    // Applied in this order, the last one wins.
    if (hitRight)
        alignment = laRight;
    if (hitLeft)
        alignment = laLeft;
    if (hitTop)
        alignment = laTop;
    if (hitBottom)
        alignment = laBottom;
    return true;
}

QPoint MoveFreeLegend(const QRect& legend, QPoint offset, int plotHeight, int chartWidth)
{
    // The lower bound of 1 is applied last and wins: a legend 120 high in a plot of 100 gets -20
    // here and then 1.
    int top = std::min(legend.top() + offset.y(), plotHeight - legend.height());
    int left = std::min(legend.left() + offset.x(), chartWidth - legend.width());
    return QPoint(std::max(left, 1), std::max(top, 1));
}

bool DropFreeLegend(QPoint& topLeft, int plotBottom)
{
    if (topLeft.y() <= 0) {
        topLeft = QPoint(10, 1);
        return true;
    }
    if (topLeft.y() > plotBottom) {
        topLeft = QPoint(10, plotBottom - 20);
        return true;
    }
    return false;
}

QPoint KeepFreeLegendInside(const QRect& legend, int chartWidth)
{
    int left = legend.left();
    const int top = std::max(legend.top(), 0);
    if (left + legend.width() > chartWidth)
        left = legend.width() > 0 ? chartWidth - legend.width() : 0;
    if (left < 0 || legend.width() > chartWidth)
        left = 0;
    return QPoint(left, top);
}

int RoundEven(double value)
{
    return int(std::nearbyint(value));
}

TRenderScales ComputeRenderScales(QSize target, QSize chart, double scale, int printFontSize, int referenceFontSize)
{
    TRenderScales r;
    r.Sx = chart.width() > 0 ? double(target.width()) / chart.width() : 1;
    r.Sy = chart.height() > 0 ? double(target.height()) / chart.height() : 1;
    r.FontSize = int(std::trunc(printFontSize * scale));
    r.PointSize = std::max(1, RoundEven(scale * 3));
    r.FontFactor = referenceFontSize > 0 ? double(printFontSize) / referenceFontSize * scale : scale;
    return r;
}

int RenderedLineWidth(TRenderedLine kind, int width, double scale)
{
    switch (kind) {
    case TRenderedLine::Curve:
        return std::max(1, RoundEven(width * scale));
    case TRenderedLine::ZeroLine:
    case TRenderedLine::FastLine:
        break;
    }
    // There is no minimum here: width 1 at scale 0.4 gives 0, where a curve still gets 1.
    return RoundEven(width * scale);
}

} // namespace kivo
