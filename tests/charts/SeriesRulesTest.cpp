/*
 * Checks the chart's series rules with plain numbers and pixels, so no chart or widget has to
 * exist. The hit tests receive their pixels through a callback that answers false for a gap, which
 * is how missing points reach the rules. The other tests cover value ranges, surface grids and
 * colours, axis ticks, pointer shapes, text boxes and ribbon depths. Case tables print the failing
 * input with the expectation.
 */
#include "charts/SeriesRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kivo;

namespace {

// Pixels of a series; a NaN pixel is a gap.
TPixelOf PixelsOf(const std::vector<QPointF>& pixels)
{
    // The vector is captured by copy, so the callback stays valid after the caller's temporary
    // list is gone. The index is not checked, and x alone decides whether a pixel is a gap.
    return [pixels](int index, QPointF& pixel) {
        pixel = pixels[size_t(index)];
        return !std::isnan(pixel.x());
    };
}

} // namespace

TEST(SeriesRules, ValueRanges)
{
    TValueRange range;
    EXPECT_TRUE(std::isnan(range.Minimum));
    // The positive minimum skips -2 and also 0, which has no logarithm, and ends at 0.5.
    for (const double v : {-2.0, 3.0, 0.0, 0.5, 1.0})
        range.Include(v);
    EXPECT_EQ(range.Minimum, -2);
    EXPECT_EQ(range.Maximum, 3);
    EXPECT_EQ(range.PositiveMinimum, 0.5);

    // Merging: an empty range changes nothing; into an empty one it copies; a range without positive values keeps
    // the positive minimum.
    TValueRange merged;
    merged.Merge(TValueRange());
    EXPECT_TRUE(std::isnan(merged.Minimum));
    merged.Merge(range);
    EXPECT_EQ(merged.Minimum, -2);
    EXPECT_EQ(merged.PositiveMinimum, 0.5);
    // This range has no positive value, so merging it lowers the minimum from -2 to -7 but must
    // not overwrite the 0.5.
    TValueRange negative;
    negative.Include(-7);
    merged.Merge(negative);
    EXPECT_EQ(merged.Minimum, -7);
    EXPECT_EQ(merged.Maximum, 3);
    EXPECT_EQ(merged.PositiveMinimum, 0.5);
    // Here 0.1 beats the positive minimum 0.5 and 9 beats the maximum 3, while the overall minimum
    // stays at -7.
    TValueRange small;
    small.Include(0.1);
    small.Include(9);
    merged.Merge(small);
    EXPECT_EQ(merged.Maximum, 9);
    EXPECT_EQ(merged.PositiveMinimum, 0.1);
}

TEST(SeriesRules, ClickHits)
{
    // The foot of the perpendicular, (5, 0), lies inside the segment, so the distance is the plain
    // height.
    EXPECT_DOUBLE_EQ(DistanceToSegment({5, 3}, {0, 0}, {10, 0}), 3);
    EXPECT_DOUBLE_EQ(DistanceToSegment({13, 4}, {0, 0}, {10, 0}), 5); // beyond the end
    // With both ends equal there is no direction to project on; the distance to the point itself
    // counts, sqrt(9 + 16) = 5.
    EXPECT_DOUBLE_EQ(DistanceToSegment({3, 4}, {0, 0}, {0, 0}), 5); // a segment of no length

    const double gap = std::nan("");
    // The callback carries no length, so the count of 5 is passed beside it. The gap at index 3
    // cuts off the last pixel, which belongs to no segment and so cannot be hit.
    const TPixelOf line = PixelsOf({{0, 0}, {10, 0}, {20, 0}, {gap, gap}, {40, 0}});
    struct Case {
        QPointF at;
        int index;
    };
    // The nearer end of the first segment within reach, a tie to the first; no segment across a gap.
    for (const Case& c : {Case {{2, 1}, 0}, Case {{8, 2}, 1}, Case {{5, 0}, 0}, Case {{15, -3}, 1}, Case {{10, 4}, -1},
             Case {{30, 0}, -1}, Case {{40, 0}, -1}, Case {{-3, 0}, 0}, Case {{-4, 0}, -1}}) {
        // The reach lies between 3 and 4 pixels: (-3, 0) still hits index 0, while (-4, 0) and
        // (10, 4) miss. (5, 0) is equally far from both ends and goes to index 0.
        EXPECT_EQ(LineHitIndex(c.at, 5, line), c.index) << c.at.x() << "," << c.at.y();
    }
    // With a count of 0 even a click exactly on the first pixel finds nothing.
    EXPECT_EQ(LineHitIndex({0, 0}, 0, line), -1);

    const TPixelOf points = PixelsOf({{0, 0}, {3, 3}, {gap, gap}, {3, 3}, {20, 0}});
    // The nearest pointer within reach in both directions; a tie to the first; gaps are never hit.
    for (const Case& c : {Case {{2, 2}, 1}, Case {{1, 0}, 0}, Case {{5, 0}, 1}, Case {{50, 50}, -1}, Case {{24, 0}, 4},
             Case {{25, 0}, -1}, Case {{20, 5}, -1}}) {
        // The reach of 4 is inclusive: x = 24 hits the pointer at 20 and x = 25 does not. (5, 0)
        // is 5 away from the first pointer but only 2 and 3 away from the second. Index 3 repeats
        // index 1, so the lower one wins.
        EXPECT_EQ(PointerHitIndex(c.at, 5, 4, points), c.index) << c.at.x() << "," << c.at.y();
    }

    const TPixelOf bars = PixelsOf({{0, 0}, {gap, gap}, {30, 0}});
    // Along the whisker (half its width and a pixel) and a few pixels up and down.
    for (const Case& c :
        {Case {{11, 3}, 0}, Case {{12, 0}, -1}, Case {{0, 4}, -1}, Case {{25, -2}, 2}, Case {{19, 0}, 2}}) {
        // A half width of 10 plus one pixel reaches 11: x = 11 and x = 19 hit the bars at 0 and
        // 30, x = 12 misses both. Vertically 3 pixels hit and 4 do not.
        EXPECT_EQ(ErrorBarHitIndex(c.at, 3, 10, bars), c.index) << c.at.x() << "," << c.at.y();
    }
}

TEST(SeriesRules, SurfaceGridAndColours)
{
    // A valid grid has one row per depth value and one signal per wavelength. The refused ones are
    // empty, have a short row, have one row for two depths, or have no rows.
    const TDArray wavelengths = {400, 500, 600};
    EXPECT_TRUE(ValidSurfaceGrid(wavelengths, {{1, 2, 3}, {4, 5, 6}}, {1, 2}));
    EXPECT_FALSE(ValidSurfaceGrid({}, {}, {}));
    EXPECT_FALSE(ValidSurfaceGrid(wavelengths, {{1, 2, 3}, {4, 5}}, {1, 2}));
    EXPECT_FALSE(ValidSurfaceGrid(wavelengths, {{1, 2, 3}}, {1, 2}));
    EXPECT_FALSE(ValidSurfaceGrid(wavelengths, {}, {}));

    // Red ($0000FF) to white.
    struct Colour {
        double signal, lowest, highest;
        QColor colour;
    };
    for (const Colour& c : {Colour {0, 0, 10, QColor(255, 0, 0)}, Colour {10, 0, 10, QColor(255, 255, 255)},
             Colour {5, 0, 10, QColor(255, 128, 128)}, Colour {-5, 0, 10, QColor(255, 0, 0)},
             Colour {50, 0, 10, QColor(255, 255, 255)}, Colour {std::nan(""), 0, 10, QColor(255, 0, 0)},
             Colour {5, 3, 3, QColor(255, 0, 0)}}) {
        // Halfway between the ends green and blue are 127.5, rounded to 128. Signals outside the
        // range take the nearer end colour; NaN and a range of no width take the lowest colour.
        EXPECT_EQ(SurfacePaletteColor(0x0000FF, 0xFFFFFF, c.signal, c.lowest, c.highest), c.colour) << c.signal;
    }
}

TEST(SeriesRules, AxesOfThe3DView)
{
    struct Case {
        double lo, hi;
        bool integers;
        double desired;
        std::vector<double> ticks;
    };
    for (const Case& c : {Case {0, 10, false, 2.5, {0, 2.5, 5, 7.5, 10}}, Case {0.2, 3.4, true, 0.4, {1, 2, 3}},
             Case {-0.2, 0.2, false, 0.1, {-0.2, -0.1, 0, 0.1, 0.2}}, Case {5, 1, false, 1, {}}}) {
        // Ticks are multiples of the step inside the range, so 0.2 to 3.4 starts at 1. For integer
        // axes the desired 0.4 is raised to 1, and a reversed range gives no ticks.
        const std::vector<double> ticks = NiceAxisTicks(c.lo, c.hi, c.integers, c.desired);
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.lo << " .. " << c.hi;
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], c.ticks[i], 1e-12) << c.lo << " .. " << c.hi;
    }
    // Zero is exactly zero, and an axis holds at most 50 labels.
    EXPECT_EQ(NiceAxisTicks(-0.3, 0.3, false, 0.1)[3], 0.0);
    // A step of 1 would need 1001 labels here.
    EXPECT_EQ(NiceAxisTicks(0, 1000, false, 1).size(), 50u);
    // Without an increment: about five nice steps.
    const std::vector<double> nice = NiceAxisTicks(0, 100, false);
    EXPECT_GE(nice.size(), 4u);
    EXPECT_LE(nice.size(), 7u);

    struct Range {
        double lo, hi, widenedLo, widenedHi;
    };
    for (const Range& r : {Range {2, 5, 2, 5}, Range {5, 5, 5, 6}, Range {5, 2, 5, 6}, Range {std::nan(""), 5, 0, 1},
             Range {0, HUGE_VAL, 0, 1}}) {
        double lo = r.lo, hi = r.hi;
        // Both ends are changed in place. An empty or reversed range keeps its lower end and
        // becomes one wide, 5 to 6; a NaN or infinite end gives 0 to 1.
        Widen3DRange(lo, hi);
        EXPECT_EQ(lo, r.widenedLo) << r.lo << " .. " << r.hi;
        EXPECT_EQ(hi, r.widenedHi) << r.lo << " .. " << r.hi;
    }
}

TEST(SeriesRules, PointersTipsAndShapes)
{
    struct Case {
        int style;
        TPointerShape::TKind kind;
        std::vector<QPointF> points;
    };
    // With a half size of 3 the shapes span x 7 to 13 and y 17 to 23. Screen y grows downwards, so
    // the triangle with its tip at y = 17 points up.
    const QPointF c(10, 20);
    const std::vector<Case> cases = {
        {0, TPointerShape::Rect, {}},
        {1, TPointerShape::Ellipse, {}},
        {2, TPointerShape::Polygon, {{10, 17}, {7, 23}, {13, 23}}},
        {3, TPointerShape::Polygon, {{10, 23}, {7, 17}, {13, 17}}},
        {4, TPointerShape::Lines, {{7, 20}, {13, 20}, {10, 17}, {10, 23}}},
        {5, TPointerShape::Lines, {{7, 17}, {13, 23}, {7, 23}, {13, 17}}},
        {6, TPointerShape::Lines, {{7, 20}, {13, 20}, {10, 17}, {10, 23}, {7, 17}, {13, 23}, {7, 23}, {13, 17}}},
        {7, TPointerShape::Polygon, {{10, 17}, {13, 20}, {10, 23}, {7, 20}}},
        {8, TPointerShape::Dot, {c}},
        {9, TPointerShape::None, {}},
        {-1, TPointerShape::None, {}},
    };
    for (const Case& k : cases) {
        const TPointerShape shape = PointerShape(k.style, c, 3);
        EXPECT_EQ(shape.Kind, k.kind) << k.style;
        // For Lines each pair of points is one stroke, so the order matters; style 6 is the
        // strokes of style 4 followed by those of style 5. Rect and Ellipse leave the points empty
        // and use the box.
        EXPECT_EQ(shape.Points, k.points) << k.style;
        if (k.kind == TPointerShape::Rect || k.kind == TPointerShape::Ellipse) {
            EXPECT_EQ(shape.Box, QRectF(7, 17, 6, 6)) << k.style;
        }
    }

    EXPECT_EQ(PointMarkText(1.5, -2, false), "1.5 -2");
    EXPECT_EQ(PointMarkText(1.5, 0.25, true), "0.25");

    // The text runs on to the right of a narrow frame.
    EXPECT_EQ(ShapeTextRect(QRectF(10, 10, 20, 30)), QRectF(13, 13, 4000, 24));
    // The text is inset by 3 on each side, giving 5000 - 6 = 4994 and 10 - 6 = 4. The frame above
    // would leave only 14 pixels of width, so it gets 4000 instead.
    EXPECT_EQ(ShapeTextRect(QRectF(0, 0, 5000, 10)), QRectF(3, 3, 4994, 4));

    double front = 0, back = 0;
    RibbonDepths(2, 1, 11, front, back);
    EXPECT_DOUBLE_EQ(front, 3);
    EXPECT_DOUBLE_EQ(back, 3.8);
    // With 0.5 as the last argument the ribbon is 0.4 deep instead of the 0.8 above.
    RibbonDepths(0, 0, 0.5, front, back);
    EXPECT_DOUBLE_EQ(front, 0);
    EXPECT_DOUBLE_EQ(back, 0.4);
}
