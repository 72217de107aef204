#pragma once
// The rules of chart series without the chart: value ranges for the axes, which point a click hits, and the
// grid, colours and axis labels of a surface in the 3-D view. Points come as pixels through a callback that says
// false for a gap (NaN, or at or below 0 on a logarithmic axis).

#include "core/BaseClasses.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

namespace kivo {

// A value range: NaN while it holds no value; the smallest value above 0 apart.
struct TValueRange {
    double Minimum = kNaN;
    double Maximum = kNaN;
    double PositiveMinimum = kNaN;
    void Include(double value);
    // Widens by another range; an empty one changes nothing.
    void Merge(const TValueRange& other);
};

// How far from a line a click still hits it.
inline constexpr double LineHitDistance = 3;

using TPixelOf = std::function<bool(int index, QPointF& pixel)>;
double DistanceToSegment(QPointF p, QPointF a, QPointF b);
// The first segment between two neighbouring non-gap points within LineHitDistance of the pixel: the index of
// its nearer end (a tie goes to the first); -1 when none.
int LineHitIndex(QPointF pixel, int count, const TPixelOf& pixelOf);
// The point nearest to the pixel (by |dx| + |dy|; a tie goes to the first) within reach in both directions.
int PointerHitIndex(QPointF pixel, int count, double reach, const TPixelOf& pixelOf);
// The first point whose error bar whisker (halfWidth + 1 across, LineHitDistance up and down) holds the pixel.
int ErrorBarHitIndex(QPointF pixel, int count, double halfWidth, const TPixelOf& pixelOf);

// The outline of a point's pointer around its centre, size half its width: style 0 rectangle, 1 circle, 2
// triangle, 3 down triangle, 4 cross, 5 diagonal cross, 6 star, 7 diamond, 8 small dot, others nothing.
struct TPointerShape {
    enum TKind { None, Rect, Ellipse, Polygon, Lines, Dot };
    TKind Kind = None;
    QRectF Box; // of the rectangle and the circle
    std::vector<QPointF> Points; // the polygon's corners, the lines' ends in pairs, the dot
};
TPointerShape PointerShape(int style, QPointF centre, double size);
// A point's tip: "x y", or the value only.
QString PointMarkText(double x, double y, bool valueOnly);
// Where a shape's text goes inside its frame: padded, running on to the right of a narrow frame rather than cut.
QRectF ShapeTextRect(const QRectF& frame);

// A surface grid: wavelengths, one row of levels per depth, each as long as the wavelengths.
bool ValidSurfaceGrid(const TDArray& wavelengths, const std::vector<TDArray>& levels, const TDArray& depths);
// The colour of a signal between the start colour (the lowest signal) and the end colour (the highest), colours
// $00BBGGRR; the start colour for a signal that is not finite or an empty span.
QColor SurfacePaletteColor(quint32 start, quint32 end, double signal, double lowest, double highest);
// The ticks of a 3-D view's axis: at the increment when given, else about five nice steps; whole numbers when
// asked; at most 50.
std::vector<double> NiceAxisTicks(double lo, double hi, bool integers, double desired = 0);
// The labels an axis of the 3-D view keeps, given each one's point and size in axis order: a label nearer to the
// last kept one than half their extents along the axis, widened by the separation (percent), is left out.
std::vector<size_t> Kept3DAxisLabels(
    const std::vector<QPointF>& at, const std::vector<QSizeF>& sizes, int separationPercent);
// The depths of the ribbon-th line series' ribbon in the 3-D view: a depth step apart from the front, at most
// 0.8 (or 80 % of the depth range) deep.
void RibbonDepths(int ribbon, double depthMinimum, double depthMaximum, double& front, double& back);
// A range of the 3-D view: 0 .. 1 when not finite, one wide when empty or reversed.
void Widen3DRange(double& lo, double& hi);

} // namespace kivo
