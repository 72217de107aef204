/*
 * Turns presses, axis values and curve points into crosshair and comment positions, using plain
 * arrays and axis ports. CrosshairAtX and CrosshairAtY either interpolate on the curve or snap to
 * a point, and return nothing when there is no place to go; the index searches return -1 instead.
 * The functions keep no state between calls, while TErrorBarExtent gathers its two ends over
 * repeated Add calls.
 */
#include "charts/curves/CurveCrosshair.h"

#include "charts/ChartRules.h"
#include "charts/CurveRules.h"

#include <cmath>

namespace kivo {

namespace {

bool sameValue(double a, double b)
{
    // NaN never equals itself, so without the second test a line holding NaN would look changed at
    // each redraw.
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

TCrosshairGrab CrosshairGrabAt(double x, double y, double lineX, double lineY)
{
    // Where the lines cross, both tests hold and the vertical line wins. A line whose pixel is NaN
    // is not grabbed.
    if (std::fabs(x - lineX) <= CrosshairGrabPixels)
        return TCrosshairGrab::Vertical;
    if (std::fabs(y - lineY) <= CrosshairGrabPixels)
        return TCrosshairGrab::Horizontal;
    return TCrosshairGrab::None;
}

bool LineHoldsPoints(const double* x, const double* y, int count, double x0, double y0, double x1, double y1)
{
    // The count is tested first, so shorter arrays are never read.
    return count == 2 && sameValue(x[0], x0) && sameValue(y[0], y0) && sameValue(x[1], x1) && sameValue(y[1], y1);
}

std::optional<QPointF> CrosshairAtX(const double* x, const double* y, int count, double value, bool onCurve, bool log)
{
    if (onCurve) {
        const double at = InterpolateYAtX(x, y, count, value, log);
        return std::isnan(at) ? std::nullopt : std::optional<QPointF>(QPointF(value, at));
    }
    // Snapping returns the point's own x, not the one asked for: with points at 1, 2 and 4, a
    // value of 2.8 lands on 2.
    const int point = FindNearestPointIndex(x, count, value, true);
    return point >= 0 ? std::optional<QPointF>(QPointF(x[point], y[point])) : std::nullopt;
}

std::optional<QPointF> CrosshairAtY(const double* x, const double* y, int count, double value, bool onCurve, bool log)
{
    if (onCurve) {
        const double at = InterpolateXAtY(x, y, count, value, log);
        return std::isnan(at) ? std::nullopt : std::optional<QPointF>(QPointF(at, value));
    }
    const int point = FindNearestPointIndex(y, count, value, false);
    return point >= 0 ? std::optional<QPointF>(QPointF(x[point], y[point])) : std::nullopt;
}

int CrosshairStartPoint(const double* x, int count, double minimum, double maximum)
{
    // A shown range of 10 to 30 looks for the point nearest 20; the plain mean is used on
    // logarithmic axes too.
    return count > 0 ? FindNearestPointIndex(x, count, (minimum + maximum) / 2, true) : -1;
}

int NearestFiniteValue(const double* values, int count, double value)
{
    int nearest = -1;
    double distance = 0;
    for (int i = 0; i < count; ++i) {
        const double v = values[i];
        if (std::isnan(v))
            continue;
        // The strict comparison keeps the first of equals: for 2 in NaN, 1, 3 the result is index
        // 1.
        if (nearest < 0 || std::abs(v - value) < distance) {
            nearest = i;
            distance = std::abs(v - value);
        }
    }
    return nearest;
}

QPointF CommentPixel(const IAxisPort* horizontal, const IAxisPort* vertical, double x, double y, double topScale)
{
    const double px = horizontal ? horizontal->ValueToPixel(x) : kNaN;
    // topScale affects just this fallback: 20 at a scale of 1.5 gives pixel 30.
    const double py = vertical ? vertical->ValueToPixel(y) : CommentTopWithoutAxis * topScale;
    return {px, py};
}

QPointF CommentValues(const IAxisPort* horizontal, const IAxisPort* vertical, QPointF pixel)
{
    const double x = horizontal ? horizontal->PixelToValue(pixel.x()) : kNaN;
    const double y = vertical ? vertical->PixelToValue(pixel.y()) : 0;
    return {x, y};
}

void TErrorBarExtent::Add(double x, double y, double error)
{
    // The sign of the error is dropped, so y 10 with error -2 reaches from 8 to 12.
    error = std::fabs(error);
    if (std::isnan(y) || std::isnan(error) || std::isnan(x))
        return;
    // The first valid point replaces the NaN; std::max(NaN, v) would return NaN and the extent
    // would never start.
    Highest = std::isnan(Highest) ? y + error : std::max(Highest, y + error);
    Lowest = std::isnan(Lowest) ? y - error : std::min(Lowest, y - error);
}

} // namespace kivo
