#pragma once
// The crosshair of a curve chart below the widget line: which line a press grabs, where the crosshair goes for a
// value on the selected curve (on the curve between its points, or locked to its nearest point), whether its lines
// hold their points already; comments pinned to axis values; and the extent that error bars need.

#include "charts/curves/CurveAxis.h"

#include <QPointF>

#include <optional>

namespace kivo {

// A press this close to a crosshair line grabs it, in pixels.
inline constexpr int CrosshairGrabPixels = 1;
// A comment without a vertical axis stands this far below the chart's top.
inline constexpr int CommentTopWithoutAxis = 20;

// The crosshair line a press at pixel (x, y) grabs, the vertical one before the horizontal one; lineX and lineY
// are the pixels of the vertical and the horizontal line.
enum class TCrosshairGrab { None, Vertical, Horizontal };
TCrosshairGrab CrosshairGrabAt(double x, double y, double lineX, double lineY);

// A line already holds exactly the two points (NaN equal to NaN), so a redraw handler changes nothing twice.
bool LineHoldsPoints(const double* x, const double* y, int count, double x0, double y0, double x1, double y1);

// Where the crosshair goes for x on a curve of count points: onCurve, at y interpolated between the points
// (decimal logarithms of x on a logarithmic axis), none when no segment encloses x; else at the point nearest x.
std::optional<QPointF> CrosshairAtX(const double* x, const double* y, int count, double value, bool onCurve, bool log);
// The same for y: on the curve x interpolated at y, else the point whose y is nearest.
std::optional<QPointF> CrosshairAtY(const double* x, const double* y, int count, double value, bool onCurve, bool log);
// The point the crosshair starts on: the one nearest to the middle of the shown x range; -1 when none.
int CrosshairStartPoint(const double* x, int count, double minimum, double maximum);
// The index of the finite value nearest to value in any order (the first of equals); -1 when none.
int NearestFiniteValue(const double* values, int count, double value);

// The pixel of a comment at its axis values: x on the horizontal axis, y on the first vertical axis or
// CommentTopWithoutAxis times topScale below the top without one.
QPointF CommentPixel(const IAxisPort* horizontal, const IAxisPort* vertical, double x, double y, double topScale = 1);
// The axis values of a comment put at a pixel: y 0 without a vertical axis.
QPointF CommentValues(const IAxisPort* horizontal, const IAxisPort* vertical, QPointF pixel);

// The ends of error bars over points: the highest y + |error| and the lowest y - |error|, NaN when no point has
// a finite x, y and error.
struct TErrorBarExtent {
    double Highest = kNaN;
    double Lowest = kNaN;
    void Add(double x, double y, double error);
};

} // namespace kivo
