/*
 * Free functions over plain numbers and pixels, none of which keeps state between calls. The three
 * hit tests fetch each point by index through the callback and return an index or -1; the
 * callback's result decides whether the fetched pixel may be used. TValueRange gathers values one
 * by one or from other ranges, with NaN as its mark for "nothing yet". The 3-D helpers check a
 * grid, then colour it, place its ticks, thin its labels and set ribbon depths. Bad numeric input
 * mostly ends in an empty result or a default rather than an error.
 */
#include "charts/SeriesRules.h"

#include "core/FloatText.h"
#include "core/GlobalGui.h"
#include "core/SystemUtils.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// About this many labels per axis of the 3-D view.
constexpr int AxisLabelCount = 5;
// Between a shape's frame and its text.
constexpr int ShapeTextPadding = 3;

double SquaredLength(QPointF d)
{
    return QPointF::dotProduct(d, d);
}

} // namespace

void TValueRange::Include(double value)
{
    // A NaN Minimum marks the empty range, so the first number sets both ends; a leading NaN
    // leaves the range empty.
    if (std::isnan(Minimum)) {
        Minimum = Maximum = value;
    } else {
        // The argument order matters: std::min and std::max return their first argument when the
        // comparison fails, so a NaN value is ignored here. Swapped, it would replace the end.
        Minimum = std::min(Minimum, value);
        Maximum = std::max(Maximum, value);
    }
    // Including -2, 5 and 0.1 gives -2 .. 5 with PositiveMinimum 0.1.
    if (value > 0 && (std::isnan(PositiveMinimum) || value < PositiveMinimum))
        PositiveMinimum = value;
}

void TValueRange::Merge(const TValueRange& other)
{
    if (std::isnan(other.Minimum))
        return;
    Minimum = std::isnan(Minimum) ? other.Minimum : std::min(Minimum, other.Minimum);
    Maximum = std::isnan(Maximum) ? other.Maximum : std::max(Maximum, other.Maximum);
    // Tested apart from Minimum, because a filled range such as -3 .. -1 has no positive value.
    if (!std::isnan(other.PositiveMinimum))
        PositiveMinimum
            = std::isnan(PositiveMinimum) ? other.PositiveMinimum : std::min(PositiveMinimum, other.PositiveMinimum);
}

double DistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length = SquaredLength(ab);
    // t is the foot of the perpendicular from p as a fraction of ab. With a equal to b it is 0,
    // which avoids dividing by zero and measures to a. Clamping measures to the nearer end beyond
    // the segment: p (5, 3) against (0, 0) .. (4, 0) has t = 1.25, cut to 1, and a distance of
    // about 3.16.
    double t = length > 0 ? QPointF::dotProduct(p - a, ab) / length : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::sqrt(SquaredLength(p - (a + t * ab)));
}

int LineHitIndex(QPointF pixel, int count, const TPixelOf& pixelOf)
{
    QPointF a, b;
    bool hasA = false;
    for (int i = 0; i < count; ++i) {
        const bool hasB = pixelOf(i, b);
        if (hasA && hasB && DistanceToSegment(pixel, a, b) <= LineHitDistance)
            return SquaredLength(pixel - b) < SquaredLength(pixel - a) ? i : i - 1;
        a = b;
        // A gap clears hasA, so neither segment touching it is tested, and a lone point between
        // two gaps can't be hit.
        hasA = hasB;
    }
    return -1;
}

int PointerHitIndex(QPointF pixel, int count, double reach, const TPixelOf& pixelOf)
{
    QPointF p;
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        if (!pixelOf(i, p))
            continue;
        const double dx = std::fabs(p.x() - pixel.x());
        const double dy = std::fabs(p.y() - pixel.y());
        // Reach bounds a square and the sum of both offsets ranks the points in it: with reach 5,
        // offsets (5, 0) beat (3, 3), 5 against 6. While best is -1, bestDistance holds no
        // distance yet and is not compared.
        if (dx <= reach && dy <= reach && (best < 0 || dx + dy < bestDistance)) {
            best = i;
            bestDistance = dx + dy;
        }
    }
    return best;
}

int ErrorBarHitIndex(QPointF pixel, int count, double halfWidth, const TPixelOf& pixelOf)
{
    QPointF p;
    for (int i = 0; i < count; ++i) {
        // The callback has to run first, as it fills p. The search stops at the first match even
        // if a later point lies closer; a halfWidth of 4 reaches 5 pixels to either side.
        if (pixelOf(i, p) && std::fabs(p.x() - pixel.x()) <= halfWidth + 1
            && std::fabs(p.y() - pixel.y()) <= LineHitDistance)
            return i;
    }
    return -1;
}

TPointerShape PointerShape(int style, QPointF c, double s)
{
    TPointerShape shape;
    // Y grows downwards, so top is the centre minus s.
    const QPointF left(c.x() - s, c.y()), right(c.x() + s, c.y()), top(c.x(), c.y() - s), bottom(c.x(), c.y() + s);
    const QPointF topLeft(c.x() - s, c.y() - s), bottomRight(c.x() + s, c.y() + s);
    const QPointF bottomLeft(c.x() - s, c.y() + s), topRight(c.x() + s, c.y() - s);
    switch (style) {
    case 0:
    case 1:
        shape.Kind = style == 0 ? TPointerShape::Rect : TPointerShape::Ellipse;
        shape.Box = QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s);
        break;
    case 2:
    case 3: {
        // The sign of d flips the triangle: with centre (10, 10) and s = 4, style 2 has its tip at
        // (10, 6) and its base at y 14; style 3 has them at 14 and 6.
        const double d = style == 2 ? -s : s;
        shape.Kind = TPointerShape::Polygon;
        shape.Points = {{c.x(), c.y() + d}, {c.x() - s, c.y() - d}, {c.x() + s, c.y() - d}};
        break;
    }
    case 4:
        shape.Kind = TPointerShape::Lines;
        shape.Points = {left, right, top, bottom};
        break;
    case 5:
        shape.Kind = TPointerShape::Lines;
        shape.Points = {topLeft, bottomRight, bottomLeft, topRight};
        break;
    case 6:
        shape.Kind = TPointerShape::Lines;
        shape.Points = {left, right, top, bottom, topLeft, bottomRight, bottomLeft, topRight};
        break;
    case 7:
        shape.Kind = TPointerShape::Polygon;
        // The corners run round the outline in order; another order would make the edges cross.
        shape.Points = {top, right, bottom, left};
        break;
    case 8:
        shape.Kind = TPointerShape::Dot;
        shape.Points = {c};
        break;
    default:
        break;
    }
    return shape;
}

QString PointMarkText(double x, double y, bool valueOnly)
{
    const auto text = [](double value) { return GeneralFloatText(value, 15, 15, QLatin1Char('.')); };
    return valueOnly ? text(y) : text(x) + QLatin1Char(' ') + text(y);
}

QRectF ShapeTextRect(const QRectF& frame)
{
    const QRectF inner = frame.adjusted(ShapeTextPadding, ShapeTextPadding, -ShapeTextPadding, -ShapeTextPadding);
    // Only the width is stretched: a frame 100 wide leaves 94 inside and yields 4000, while the
    // height stays 6 less than the frame's.
    return QRectF(inner.left(), inner.top(), std::max(inner.width(), 4000.0), inner.height());
}

bool ValidSurfaceGrid(const TDArray& wavelengths, const std::vector<TDArray>& levels, const TDArray& depths)
{
    if (wavelengths.empty() || levels.empty() || depths.size() != levels.size())
        return false;
    // Equal row lengths let one wavelength index be used in every row. The empty cases are refused
    // above because all_of is true for no rows.
    return std::all_of(
        levels.begin(), levels.end(), [&](const TDArray& row) { return row.size() == wavelengths.size(); });
}

QColor SurfacePaletteColor(quint32 start, quint32 end, double signal, double lowest, double highest)
{
    // The span is tested before dividing, so equal, reversed or NaN limits give t = 0. Signal 5 in
    // 0 .. 20 gives t = 0.25, which takes a channel going from 200 to 100 to 175.
    const double t = highest > lowest && std::isfinite(signal)
        ? std::clamp((signal - lowest) / (highest - lowest), 0.0, 1.0)
        : 0.0;
    const TRGB a = ColorChannels(ColorToRGB(start));
    const TRGB b = ColorChannels(ColorToRGB(end));
    const auto mix = [t](int from, int to) { return int(std::lround(from + (to - from) * t)); };
    return QColor(mix(a.R, b.R), mix(a.G, b.G), mix(a.B, b.B));
}

std::vector<double> NiceAxisTicks(double lo, double hi, bool integers, double desired)
{
    double step = desired > 0 ? desired : RoundToNiceValue(true, (hi - lo) / AxisLabelCount);
    // Rounded up so that multiples of the step are whole: 0.4 becomes 1 and 2.5 becomes 3. This
    // applies to a desired step too.
    if (integers)
        step = std::max(1.0, std::ceil(step));
    std::vector<double> ticks;
    // Written as a negation so that a NaN step is refused along with 0 and negative ones.
    if (!(step > 0) || !std::isfinite(step))
        return ticks;
    // Ticks are multiples of the step, not offsets from lo: 3 .. 12 with step 5 gives 5 and 10.
    // The small tolerance keeps ticks at lo and hi that rounding would push just outside, and a
    // tiny remainder left by the repeated addition near zero becomes 0.
    for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9 && ticks.size() < 50; v += step)
        ticks.push_back(std::fabs(v) < step * 1e-9 ? 0 : v);
    return ticks;
}

std::vector<size_t> Kept3DAxisLabels(
    const std::vector<QPointF>& at, const std::vector<QSizeF>& sizes, int separationPercent)
{
    std::vector<size_t> kept;
    const double widen = 1 + std::max(0, separationPercent) / 100.0;
    for (size_t i = 0; i < at.size() && i < sizes.size(); ++i) {
        if (!kept.empty()) {
            const size_t last = kept.back();
            const QPointF d = at[i] - at[last];
            const double distance = std::hypot(d.x(), d.y());
            // A label on the same spot as the last kept one is dropped here, before extent divides
            // by the distance.
            if (!(distance > 0))
                continue;
            // A text's extent along the axis: its width where the axis runs across, its height where it runs up.
            const auto extent = [&](const QSizeF& size) {
                return (std::fabs(d.x()) * size.width() + std::fabs(d.y()) * size.height()) / distance;
            };
            // Two labels 40 wide and 50 apart on a level axis need 44 at 10 percent and are both
            // kept; at 50 percent they need 60 and the second goes. A dropped label does not
            // become the new reference.
            if (distance < (extent(sizes[last]) + extent(sizes[i])) / 2 * widen)
                continue;
        }
        kept.push_back(i);
    }
    return kept;
}

void RibbonDepths(int ribbon, double depthMinimum, double depthMaximum, double& front, double& back)
{
    // Ribbons start one depth unit apart: ribbon 2 in 0 .. 5 spans 2 .. 2.8, leaving a space
    // before the next.
    front = depthMinimum + ribbon;
    back = front + std::min(0.8, (depthMaximum - depthMinimum) * 0.8);
}

void Widen3DRange(double& lo, double& hi)
{
    // One end that is not finite replaces both, so the comparison below works on real numbers. A
    // reversed 5 .. 2 becomes 5 .. 6.
    if (!std::isfinite(lo) || !std::isfinite(hi))
        lo = 0, hi = 1;
    if (hi <= lo)
        hi = lo + 1;
}

} // namespace kivo
