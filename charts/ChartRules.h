#pragma once
// The rules of the chart controllers that need no chart: axis label texts, the nearest point of a curve, where a
// dragged or dropped legend goes, and the sizes of a chart rendered for print or as a picture.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

namespace kivo {

// The text of an axis label: trimmed, with "," and "." shown as the program's decimal separator.
QString FormatAxisLabelText(const QString& label);

// The index of the point nearest to v among the first pair of neighbours that encloses it: in point order for x
// (byOrder), between the smaller and the larger value for y; a tie goes to the first point. Without an enclosing
// pair: -1 for no points, 0 below the first value, the last index above the last value, else -1. NaN values are
// gaps and enclose nothing.
int FindNearestPointIndex(const double* values, int count, double v, bool byOrder);

// Where a legend is docked; a free legend sits at its own position.
enum TLegendAlignment : uint8_t { laLeft, laRight, laTop, laBottom };

// A docked legend dragged from start to point: false while the mouse is less than this far away in both
// directions. Otherwise the point is classified against zones of 20 % of the chart's width and height at each
// side, ties are broken by the side it was docked to, and alignment becomes the side it docks to (unchanged when
// the point lies in no zone).
inline constexpr int LegendDockDistance = 7;
bool DockedLegendDragTarget(
    TLegendAlignment docked, QPoint start, QPoint point, const QRect& chart, TLegendAlignment& alignment);

// A free legend moved by offset stays inside: its top between 1 and the plot height less its height, its left
// between 1 and the chart width less its width. The new top left.
QPoint MoveFreeLegend(const QRect& legend, QPoint offset, int plotHeight, int chartWidth);

// A free legend dropped on or beyond the chart's upper edge goes to (10, 1), one dropped below the plot to 10
// from the left and 20 above the plot's bottom; true when it was moved (it is then aligned right).
bool DropFreeLegend(QPoint& topLeft, int plotBottom);

// A visible free legend kept inside the chart after a redraw: no negative top, no right edge beyond the chart,
// no negative left; one wider than the chart (or without width) starts at 0.
QPoint KeepFreeLegendInside(const QRect& legend, int chartWidth);

// The sizes of a chart rendered at another size and resolution. Rounding is to the nearest integer, halves to
// even.
struct TRenderScales {
    double Sx = 1; // target width / chart width
    double Sy = 1;
    int FontSize = 10; // trunc(print font size x scale)
    int PointSize = 3; // max(1, round(scale x 3))
    double FontFactor = 1; // print font size / reference font size x scale: label sizes and margins
};
TRenderScales ComputeRenderScales(QSize target, QSize chart, double scale, int printFontSize, int referenceFontSize);

// Round to nearest, halves to even.
int RoundEven(double value);

// Rendered pen widths: a zero line is scaled, a curve at least 1 pixel wide, a fast line scaled.
enum class TRenderedLine { ZeroLine, Curve, FastLine };
int RenderedLineWidth(TRenderedLine kind, int width, double scale);

} // namespace kivo
