#pragma once
// The geometry of a chart without the chart: where the title lines, a docked or free legend and the plot go,
// the legend's size and entries, the bands of custom axes, the zoom gesture and its ranges, the palette's free
// colour and the order of series.

#include "charts/ChartRules.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

namespace kivo {

// The gap between a docked legend and the plot, and around the title lines.
inline constexpr int LegendGap = 6;
inline constexpr int TitleGap = 4;
inline constexpr int LegendPadding = 4;
inline constexpr int LegendSymbolWidth = 24;

// The legend's entries: one row across when docked at the top or bottom, else one entry a line.
struct TLegendGeometry {
    int Count = 0;
    int LineHeight = 0;
    bool HorizontalRows = false;
};
// The size the entries need, the widest title that wide; invalid without entries.
QSize LegendSize(const TLegendGeometry& legend, int widestTitle);
// The entry rectangles inside the legend's rectangle, in entry order.
std::vector<QRect> LegendEntryRects(const TLegendGeometry& legend, const QRect& rect);
// The entry under the point, -1 when none.
int LegendEntryAt(const TLegendGeometry& legend, const QRect& rect, QPoint point);
// The symbol and the title within an entry.
QRect LegendSymbolRect(const QRect& entry);
QRect LegendTitleRect(const QRect& entry);

struct TChartLayoutInput {
    QRect Viewport;
    int TitleLines = 0; // 0: no title
    int TitleLineSpacing = 0;
    QSize Legend; // invalid or empty: no legend
    bool LegendFree = false;
    QPoint LegendTopLeft; // of a free legend
    TLegendAlignment LegendAlignment = laRight;
    int LegendHorizMargin = 0;
    QMargins Margins;
};
struct TChartLayout {
    QRect Title; // empty without title
    QRect Legend; // empty without legend
    QRect Plot; // at least 1 x 1
};
// The title lines on top; a docked legend at its side (centred along it, a top or bottom one no wider than the
// chart), beside the plot; a free legend at its place, over the plot; then the margins.
TChartLayout LayOutChart(const TChartLayoutInput& input);
// The rectangles of the title lines inside the title's rectangle.
std::vector<QRect> TitleLineRects(const QRect& title, int lines, int lineSpacing);

// The band of a custom axis in parts of the plot, from start to end percent of its height (clamped to 0 .. 100).
QRectF BandInsetRect(double startPercent, double endPercent);

// A zoom rectangle dragged down-right zooms, one dragged up or left undoes the zoom.
enum class TZoomGesture { None, Zoom, Undo };
TZoomGesture ZoomGestureFor(QPoint start, QPoint end);
// The range an axis zooms to for the pixel rectangle, ordered.
void ZoomAxisRange(const QRect& rect, bool horizontal, const std::function<double(double pixel)>& pixelToValue,
    double& minimum, double& maximum);

// Pen styles as stored settings number them: 0 solid, 1 dash, 2 dot, 3 dash dot, 4 dash dot dot, 5 none.
Qt::PenStyle ChartPenStyle(int style);
// The series palette, $00BBGGRR.
const std::vector<quint32>& DefaultSeriesPalette();
// The first palette colour no series has; all taken: the colours go round by the series count.
quint32 FreePaletteColor(const std::vector<quint32>& palette, const std::vector<quint32>& used);

// The colours of a chart's series, counted: the free palette colour in the time of one look-up per palette colour,
// as FreePaletteColor answers it for the same colours.
class TSeriesColorCount {
public:
    void Add(quint32 color);
    // A colour that is not counted is left alone.
    void Remove(quint32 color);
    void Change(quint32 from, quint32 to);
    size_t Count() const { return m_total; }
    quint32 FreeColor(const std::vector<quint32>& palette) const;

private:
    std::unordered_map<quint32, size_t> m_counts;
    size_t m_total = 0;
};

// Nested repaint locks and a switch: a change while locked or not repainting waits for the last unlock or for
// repainting to be switched on.
class TRepaintGate {
public:
    int Locks() const { return m_locks; }
    bool AutoRepaint() const { return m_autoRepaint; }
    bool Open() const { return m_locks == 0 && m_autoRepaint; }
    void Lock() { ++m_locks; }
    // True when the last lock went while a change waited; an unlock without a lock does nothing.
    bool Unlock();
    // True when switched on while a change waited.
    bool SetAutoRepaint(bool on);
    // True when the change is to be drawn now; false when it waits.
    bool Change();

private:
    int m_locks = 0;
    bool m_autoRepaint = true;
    bool m_pending = false;
};

// Series order: false when nothing moved.
template <class T> bool MoveToFirst(std::vector<T>& items, const T& item)
{
    const auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end() || it == items.begin())
        return false;
    std::rotate(items.begin(), it, it + 1);
    return true;
}
template <class T> bool MoveToLast(std::vector<T>& items, const T& item)
{
    const auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end() || it + 1 == items.end())
        return false;
    std::rotate(it, it + 1, items.end());
    return true;
}

} // namespace kivo
