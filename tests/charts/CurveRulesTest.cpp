// Bands, zooming, panning, interpolation, error-bar ranges and label values of the curve controller, without a
// chart.
#include "charts/CurveRules.h"

#include "core/formats/NumberFormats.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

TEST(CurveBands, StackedFromTheTopWithGaps)
{
    struct Case {
        int count;
        std::vector<TBandPosition> bands;
        std::vector<double> separators;
    };
    const Case cases[] = {
        {1, {{0, 100}}, {}},
        {2, {{0, 46}, {50, 100}}, {104}},
        {3, {{0, 29}, {33, 62}, {67, 100}}, {71, 137}},
        {4, {{0, 21}, {25, 46}, {50, 71}, {75, 100}}, {54, 104, 154}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.count; ++i) {
            const TBandPosition band = BandPosition(i, c.count);
            EXPECT_EQ(band.Start, c.bands[size_t(i)].Start) << c.count << " " << i;
            EXPECT_EQ(band.End, c.bands[size_t(i)].End) << c.count << " " << i;
        }
        for (int k = 1; k < c.count; ++k) {
            const double height = SeparatorHeight(k, c.count);
            EXPECT_DOUBLE_EQ(height, c.separators[size_t(k - 1)]);
            // Counted from the top of a 0 .. 200 axis, each separator lies in the gap between two bands.
            const double fromTop = 100 - height / 2;
            EXPECT_GT(fromTop, BandPosition(c.count - k - 1, c.count).End) << c.count << " " << k;
            EXPECT_LT(fromTop, BandPosition(c.count - k, c.count).Start) << c.count << " " << k;
        }
    }
}

TEST(CurveZoom, FactorsOfNewRanges)
{
    EXPECT_DOUBLE_EQ(ZoomFactor(false, 1, 100, 0, 60, 20), 2.5);
    EXPECT_DOUBLE_EQ(ZoomFactor(false, 2, 100, 0, 60, 60), 2); // empty new range
    EXPECT_DOUBLE_EQ(ZoomFactor(true, 1, 1000, 1, 100, 10), 3);
    EXPECT_DOUBLE_EQ(ZoomFactor(true, 1, 1000, 0, 100, 10), 1); // an end at 0 on a log axis
}

TEST(CurveZoom, StepsOf125PercentStopBeforeTheLimit)
{
    double factor = 1;
    int steps = 0;
    while (ZoomInPercent / 100 * factor <= MaxZoomFactor) {
        factor *= ZoomInPercent / 100;
        ++steps;
    }
    EXPECT_EQ(steps, 41);
    EXPECT_LE(factor, MaxZoomFactor);
}

TEST(CurveZoom, RangesAroundAPointWithinTheLimits)
{
    struct Case {
        const char* what;
        double percent;
        double minimum, maximum;
        bool log;
        double lower, upper, center;
        bool accepted;
        double newMin, newMax, percentAfter;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"in around the middle", 125, 0, 100, false, nan, nan, nan, true, 10, 90, 125},
        {"in around a point, which stays", 125, 0, 100, false, nan, nan, 80, true, 16, 96, 125},
        {"centre outside: the middle", 125, 0, 100, false, nan, nan, 300, true, 10, 90, 125},
        {"out", 80, 0, 100, false, nan, nan, nan, true, -12.5, 112.5, 80},
        // Out on an axis that never goes below 0: the percentage moves towards 100 until the minimum stays at 0.
        {"out at the lower limit", 80, 0, 100, false, 0, nan, nan, false, 0, 0, 100},
        {"out above the lower limit", 80, 10, 110, false, 0, nan, nan, true, 60 - 5000.0 / 84, 60 + 5000.0 / 84, 84},
        {"in on a log axis", 125, 1, 10000, true, nan, nan, nan, true, std::pow(10.0, 0.4), std::pow(10.0, 3.6), 125},
        {"no percentage", 0, 0, 100, false, nan, nan, nan, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double percent = c.percent, newMin = 0, newMax = 0;
        const bool accepted
            = CalcZoomRange(percent, c.minimum, c.maximum, c.log, c.lower, c.upper, c.center, newMin, newMax);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_DOUBLE_EQ(percent, c.percentAfter);
        if (accepted) {
            EXPECT_NEAR(newMin, c.newMin, 1e-9 * std::max(1.0, std::fabs(c.newMin)));
            EXPECT_NEAR(newMax, c.newMax, 1e-9 * std::max(1.0, std::fabs(c.newMax)));
        }
    }
}

TEST(CurvePan, WithinTheLimits)
{
    struct Case {
        const char* what;
        double minimum, maximum, pixels, lower, upper;
        double newMin, newMax;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"right", 0, 100, 50, 0, nan, 10, 110},
        // Left past 0: the minimum stays at 0 and the range shrinks by the pan distance.
        {"left past 0", 0, 100, -50, 0, nan, 0, 90},
        {"left, no limit", 0, 100, -50, nan, nan, -10, 90},
        // Right past the upper limit: the maximum stays there and the range shrinks.
        {"right past the upper limit", 50, 100, 100, nan, 100, 60, 100},
        // Past the upper limit altogether: the range ends there, one pan distance wide.
        {"beyond the upper limit", 50, 100, 1000, nan, 60, -40, 60},
    };
    for (const Case& c : cases) {
        double minimum = c.minimum, maximum = c.maximum;
        PanRange(minimum, maximum, c.pixels, 500, c.lower, c.upper);
        EXPECT_DOUBLE_EQ(minimum, c.newMin) << c.what;
        EXPECT_DOUBLE_EQ(maximum, c.newMax) << c.what;
    }
}

TEST(CurveInterpolation, LinearAndLogarithmic)
{
    const double x[] = {1, 10, 100, 100, 1000};
    const double y[] = {0, 10, 20, 30, 40};
    EXPECT_DOUBLE_EQ(InterpolateYAtX(x, y, 5, 5.5, false), 5);
    // On a logarithmic x axis the middle of 1 .. 10 in log space is sqrt(10).
    EXPECT_NEAR(InterpolateYAtX(x, y, 5, std::sqrt(10.0), true), 5, 1e-12);
    EXPECT_NEAR(InterpolateYAtX(x, y, 5, 5.5, true), 10 * std::log10(5.5), 1e-12);
    // A segment of no width gives its first value; outside the curve NaN.
    EXPECT_DOUBLE_EQ(InterpolateYAtX(x, y, 5, 100, false), 20);
    EXPECT_TRUE(std::isnan(InterpolateYAtX(x, y, 5, 2000, false)));
    EXPECT_TRUE(std::isnan(InterpolateYAtX(x, y, 1, 1, false)));

    // x at y: in either order of the segment's values, in log space on a logarithmic y axis.
    const double falling[] = {100, 10, 1};
    const double t[] = {0, 1, 2};
    EXPECT_DOUBLE_EQ(InterpolateXAtY(t, falling, 3, 55, false), 0.5);
    EXPECT_NEAR(InterpolateXAtY(t, falling, 3, std::sqrt(10.0), true), 1.5, 1e-12);
    EXPECT_DOUBLE_EQ(InterpolateXAtY(x, y, 5, 25, false), 100);
    EXPECT_TRUE(std::isnan(InterpolateXAtY(t, falling, 3, 500, false)));
}

TEST(CurveErrorBars, WidenAManualRangeOnly)
{
    TAxisScale manual;
    manual.SetMinMax(0, 10);
    WidenForErrorBars(manual, 12, -2);
    EXPECT_DOUBLE_EQ(manual.Minimum, -2.7);
    EXPECT_DOUBLE_EQ(manual.Maximum, 12.7);
    EXPECT_FALSE(manual.Automatic);

    // Bars inside the range leave it.
    TAxisScale inside;
    inside.SetMinMax(-5, 20);
    WidenForErrorBars(inside, 12, -2);
    EXPECT_DOUBLE_EQ(inside.Minimum, -5);
    EXPECT_DOUBLE_EQ(inside.Maximum, 20);

    // Starting at zero: only the manual minimum moves, the automatic maximum stays automatic.
    TAxisScale zeroBased;
    zeroBased.SetMinMax(0, 10);
    zeroBased.SetAutomaticMaximum(true);
    WidenForErrorBars(zeroBased, 12, -2);
    EXPECT_DOUBLE_EQ(zeroBased.Minimum, -2.7);
    EXPECT_TRUE(zeroBased.AutomaticMaximum);

    TAxisScale automatic;
    WidenForErrorBars(automatic, 12, -2);
    EXPECT_TRUE(automatic.Automatic);
    EXPECT_DOUBLE_EQ(automatic.Minimum, 0);
    EXPECT_DOUBLE_EQ(automatic.Maximum, 0);
}

TEST(CurveLabels, ValuesInnerAndFine)
{
    struct Case {
        double value, minimum, maximum, increment;
        int digits;
        double shown;
        bool inner, fine;
    };
    const Case cases[] = {
        {50, 0, 100, 10, 2, 50, true, false},
        {5, 0, 100, 10, 2, 5, false, false}, // less than one increment from the minimum
        {-3, 0, 100, 10, 2, 0, false, false}, // below the minimum
        {100, 0, 100, 10, 2, 100, false, false}, {0.30000000000000004, 0, 1, 0.1, 2, 0.3, true, false},
        {0.0020000001, 0, 0.01, 0.001, 2, 0.002, true, true}, // finer than two digits
        {42.123, 0, 100, 0, 2, 42.123, true, false}, // no increment: no rounding
    };
    for (const Case& c : cases) {
        const TAxisLabelValue label = AxisLabelValue(c.value, c.minimum, c.maximum, c.increment, c.digits);
        EXPECT_NEAR(label.Value, c.shown, 1e-15) << c.value;
        EXPECT_EQ(label.Inner, c.inner) << c.value;
        EXPECT_EQ(label.Fine, c.fine) << c.value;
    }
    // A fine label keeps the notation of its class and is written with six digits, not padded.
    TNumberFormatRec format = InitNumberFormat(vOd, tpQuality);
    format.Explicit = true;
    format.Digits = 2;
    format.Format = tnFloat;
    format.Fixed = true;
    const TNumberFormatRec fine = FineLabelFormat(format);
    EXPECT_EQ(fine.Digits, DefaultFineDigits);
    EXPECT_EQ(fine.Format, tnFloat);
    EXPECT_FALSE(fine.Fixed);
    EXPECT_EQ(FormatValue(0.0021, fine, true, tpQuality),
        FormatValue(
            0.0021,
            [] {
                TNumberFormatRec f = InitNumberFormat(vOd, tpQuality);
                f.Explicit = true;
                f.Digits = 6;
                f.Format = tnFloat;
                return f;
            }(),
            true, tpQuality));
}
