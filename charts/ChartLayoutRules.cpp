/*
 * Computes chart geometry and small display decisions from plain values, without touching a chart.
 * LegendSize measures the legend, LayOutChart takes that size and cuts title, docked legend and
 * margins off the viewport in turn, and the entry functions divide the resulting legend rectangle
 * for drawing and hit tests. LegendSize and LegendEntryRects use the same paddings and must change
 * together. The colour counter and the repaint gate are the parts that keep state between calls.
 */
#include "charts/ChartLayoutRules.h"

namespace kivo {

QSize LegendSize(const TLegendGeometry& legend, int widestTitle)
{
    if (legend.Count <= 0)
        return QSize();
    const int entryWidth = LegendSymbolWidth + LegendPadding + widestTitle;
    // Padding goes around the row and between entries. Three entries with a widest title of 50 are
    // 24 + 4 + 50 = 78 wide each, so the row takes 8 + 3 * 78 + 2 * 4 = 250.
    if (legend.HorizontalRows)
        return QSize(2 * LegendPadding + legend.Count * entryWidth + (legend.Count - 1) * LegendPadding,
            2 * LegendPadding + legend.LineHeight);
    return QSize(2 * LegendPadding + entryWidth, 2 * LegendPadding + legend.Count * legend.LineHeight);
}

std::vector<QRect> LegendEntryRects(const TLegendGeometry& legend, const QRect& rect)
{
    std::vector<QRect> rects;
    const int count = legend.Count;
    if (count <= 0)
        return rects;
    const int height = legend.LineHeight;
    if (legend.HorizontalRows) {
        // LegendSize solved for the entry width: (250 - 8 - 8) / 3 = 78. In a legend that was
        // narrowed to fit the chart, the entries shrink evenly; the division drops any remainder
        // pixels.
        const int width = (rect.width() - 2 * LegendPadding - (count - 1) * LegendPadding) / count;
        for (int i = 0; i < count; ++i)
            rects.emplace_back(
                rect.left() + LegendPadding + i * (width + LegendPadding), rect.top() + LegendPadding, width, height);
    } else {
        for (int i = 0; i < count; ++i)
            rects.emplace_back(rect.left() + LegendPadding, rect.top() + LegendPadding + i * height,
                rect.width() - 2 * LegendPadding, height);
    }
    return rects;
}

// Tests the same rectangles that LegendEntryRects yields, so a point on the padding or between two
// entries of a row gives -1 although it lies inside the legend.
int LegendEntryAt(const TLegendGeometry& legend, const QRect& rect, QPoint point)
{
    if (!rect.contains(point))
        return -1;
    const std::vector<QRect> rects = LegendEntryRects(legend, rect);
    for (size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(point))
            return int(i);
    }
    return -1;
}

QRect LegendSymbolRect(const QRect& entry)
{
    return QRect(entry.left(), entry.top(), LegendSymbolWidth, entry.height());
}

QRect LegendTitleRect(const QRect& entry)
{
    return entry.adjusted(LegendSymbolWidth + LegendPadding, 0, 0, 0);
}

TChartLayout LayOutChart(const TChartLayoutInput& input)
{
    TChartLayout layout;
    QRect area = input.Viewport;
    if (input.TitleLines > 0) {
        const int height = input.TitleLines * input.TitleLineSpacing + 2 * TitleGap;
        layout.Title = QRect(area.left(), area.top(), area.width(), height);
        // setTop keeps the bottom edge, so the remaining area gets shorter instead of moving. Two
        // lines spaced 15 take 2 * 15 + 8 = 38 pixels.
        area.setTop(area.top() + height);
    }
    const QSize size = input.Legend;
    if (size.isValid() && !size.isEmpty()) {
        const int gap = LegendGap + input.LegendHorizMargin;
        QRect& legend = layout.Legend;
        // A free legend leaves the area alone, so the plot keeps its full size beneath it.
        if (input.LegendFree) {
            legend = QRect(input.LegendTopLeft, size);
        } else {
            switch (input.LegendAlignment) {
            case laLeft:
                legend = QRect(QPoint(area.left() + gap, area.top() + (area.height() - size.height()) / 2), size);
                area.setLeft(legend.right() + 1 + LegendGap);
                break;
            case laRight:
                // QRect's right() is left + width - 1, hence the ones here and below. In an area
                // from 0 to 399 with no extra margin, a legend 100 wide spans 294 to 393 and the
                // plot area then ends at 287.
                legend = QRect(
                    QPoint(area.right() - gap - size.width() + 1, area.top() + (area.height() - size.height()) / 2),
                    size);
                area.setRight(legend.left() - 1 - LegendGap);
                break;
            case laTop: {
                const int width = std::min(size.width(), area.width() - 2 * LegendGap);
                legend = QRect(area.left() + (area.width() - width) / 2, area.top() + LegendGap, width, size.height());
                area.setTop(legend.bottom() + 1 + LegendGap);
                break;
            }
            case laBottom: {
                const int width = std::min(size.width(), area.width() - 2 * LegendGap);
                legend = QRect(area.left() + (area.width() - width) / 2, area.bottom() - LegendGap - size.height() + 1,
                    width, size.height());
                area.setBottom(legend.top() - 1 - LegendGap);
                break;
            }
            }
        }
    }
    area = area.marginsRemoved(input.Margins);
    // Large margins or a large legend can use up the area; the plot still gets one pixel each way.
    if (area.width() < 1)
        area.setWidth(1);
    if (area.height() < 1)
        area.setHeight(1);
    layout.Plot = area;
    return layout;
}

std::vector<QRect> TitleLineRects(const QRect& title, int lines, int lineSpacing)
{
    std::vector<QRect> rects;
    int top = title.top() + TitleGap;
    for (int i = 0; i < lines; ++i, top += lineSpacing)
        rects.emplace_back(title.left(), top, title.width(), lineSpacing);
    return rects;
}

// Percentages 25 and 75 give a top of 0.25 and a height of 0.5. An end before the start gives
// height 0, not a negative one.
QRectF BandInsetRect(double startPercent, double endPercent)
{
    const double start = std::clamp(startPercent, 0.0, 100.0) / 100;
    const double end = std::clamp(endPercent, 0.0, 100.0) / 100;
    return QRectF(0, start, 1, std::max(0.0, end - start));
}

TZoomGesture ZoomGestureFor(QPoint start, QPoint end)
{
    if (end.x() > start.x() && end.y() > start.y())
        return TZoomGesture::Zoom;
    // Either direction suffices, so a drag right and up also undoes. A purely horizontal drag to
    // the right, or a click without movement, falls through to None.
    if (end.x() < start.x() || end.y() < start.y())
        return TZoomGesture::Undo;
    return TZoomGesture::None;
}

void ZoomAxisRange(const QRect& rect, bool horizontal, const std::function<double(double pixel)>& pixelToValue,
    double& minimum, double& maximum)
{
    // Pixels grow downwards: a vertical axis runs from the rectangle's bottom up.
    const double first = pixelToValue(horizontal ? rect.left() : rect.bottom());
    const double second = pixelToValue(horizontal ? rect.right() : rect.top());
    // The mapping may run backwards, as on an inverted axis, so the two values are sorted.
    minimum = std::min(first, second);
    maximum = std::max(first, second);
}

Qt::PenStyle ChartPenStyle(int style)
{
    switch (style) {
    case 0:
        return Qt::SolidLine;
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    default:
        return Qt::NoPen;
    }
}

const std::vector<quint32>& DefaultSeriesPalette()
{
    static const std::vector<quint32> palette = {0x0000FF, 0xFF0000, 0x008000, 0x004080, 0x800080, 0x808000, 0x800000,
        0x008080, 0x000080, 0x0080FF, 0x004000, 0x000000, 0x808080, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0x00FF00};
    return palette;
}

quint32 FreePaletteColor(const std::vector<quint32>& palette, const std::vector<quint32>& used)
{
    if (palette.empty())
        return 0;
    for (quint32 color : palette) {
        if (std::find(used.begin(), used.end(), color) == used.end())
            return color;
    }
    // Duplicates in used count too: with 17 palette colours all taken by 18 series, the next is
    // palette[18 % 17], the second colour.
    return palette[used.size() % palette.size()];
}

void TSeriesColorCount::Add(quint32 color)
{
    ++m_counts[color];
    ++m_total;
}

void TSeriesColorCount::Remove(quint32 color)
{
    const auto found = m_counts.find(color);
    if (found == m_counts.end())
        return;
    // An entry must go when its count reaches zero, because FreeColor takes a colour's mere
    // presence in the map as in use.
    if (--found->second == 0)
        m_counts.erase(found);
    --m_total;
}

void TSeriesColorCount::Change(quint32 from, quint32 to)
{
    // Without the check for an uncounted colour, Remove would do nothing while Add still raised
    // the total.
    if (from == to || !m_counts.contains(from))
        return;
    Remove(from);
    Add(to);
}

quint32 TSeriesColorCount::FreeColor(const std::vector<quint32>& palette) const
{
    if (palette.empty())
        return 0;
    for (quint32 color : palette)
        if (!m_counts.contains(color))
            return color;
    // m_total counts series, not distinct colours, which keeps this equal to FreePaletteColor's
    // used.size().
    return palette[m_total % palette.size()];
}

bool TRepaintGate::Unlock()
{
    if (m_locks == 0)
        return false;
    // The pending flag is only read here; it stays set until Change runs with the gate open.
    return --m_locks == 0 && m_pending;
}

bool TRepaintGate::SetAutoRepaint(bool on)
{
    m_autoRepaint = on;
    return on && m_pending;
}

bool TRepaintGate::Change()
{
    // Recomputed on each change: a closed gate marks it as waiting, an open one clears whatever
    // waited before, since the drawing now covers it.
    m_pending = !Open();
    return !m_pending;
}

} // namespace kivo
