/*
 * Tests the numeric routines for kinetic curves, control statistics, channel figures and curve
 * transforms. Most tests run tables of small inputs with worked results, where NaN stands for a
 * missing measurement or for a result that does not exist. The sliding slopes and the moving
 * average are also run over generated curves and compared window by window with a direct
 * calculation, since errors of a running sum build up only over long or badly scaled data. Several
 * cases fill the output beforehand or pass the input as output, to pin down what a routine may
 * overwrite.
 */
#include "model/CurveRoutines.h"

#include "model/Statistics.h"

#include "tests/support/NumericExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace kivo;

namespace {

using test::ExpectSame;
using test::NaN;

// Compares element by element because NaN never equals itself, so a plain array comparison would
// fail wherever a NaN is expected. The size check comes first and leaves the helper on a mismatch,
// which keeps the index valid for both arrays.
void ExpectSameArray(const TDArray& expected, const TDArray& actual, const std::string& what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        ExpectSame(expected[i], actual[i], what + " [" + std::to_string(i) + "]");
}

// Two NaN count as close, a NaN against a number does not. The tolerance scales with the larger
// magnitude, so when one side is exactly 0 the other must be 0 too.
bool CloseRelative(long double a, long double b, long double tolerance)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::fabs(a - b) <= tolerance * std::max(std::fabs(a), std::fabs(b));
}

// The moving average window by window, exactly as the averaging rule reads: the reference for the running sums.
TDArray DirectMovingAverage(const TDArray& y, int w)
{
    // h is the reach to either side of a point: width 5 gives h = 2 and five points, width 4 also
    // gives h = 2 but spans five points with the two ends weighted by half.
    const int n = int(y.size()), last = n - 1, h = w / 2;
    TDArray out = y;
    // A curve of one or two points, or a width below 2 or not below the length, comes back as
    // measured.
    if (n <= 2 || w >= n || w < 2)
        return out;
    // Mean of the valid points from s to e. With half set, the two end points enter at half weight
    // and together count as one, so only the end at e raises the count. For 1, 2, 4, 8, 16 this is
    // (0.5 + 2 + 4 + 8 + 8) / 4 = 5.625.
    auto mean = [&](int s, int e, bool half) {
        long double sum = 0;
        int count = 0;
        for (int i = s; i <= e; ++i) {
            if (std::isnan(y[size_t(i)]))
                continue;
            const bool end = half && (i == s || i == e);
            sum += end ? (long double)y[size_t(i)] / 2 : (long double)y[size_t(i)];
            count += (half && i == s) ? 0 : 1;
        }
        // A window without a counted value has no mean and gives NaN, not a division by zero.
        return count ? double(sum / count) : NaN;
    };
    const bool even = w % 2 == 0;
    // Index 0 keeps its measured value. For an even width the last point must be left out as well:
    // its window would shrink to a single half-weighted point with a count of 0 and turn into NaN.
    // For an odd width that window is just the point itself.
    for (int i = 1; i <= (even ? last - 1 : last); ++i) {
        // Near the ends the window shrinks to stay symmetric about i. In a curve of 7 points with
        // width 5, point 1 averages 0 to 2 and point 5 averages 2 * 5 - 6 = 4 to 6.
        if (i < h)
            out[size_t(i)] = mean(0, 2 * i, even);
        else if (i <= last - h)
            out[size_t(i)] = mean(i - h, i + h, even);
        else
            out[size_t(i)] = mean(2 * i - last, last, even);
    }
    return out;
}

// Kinetic curves of a plate: sigmoids on large offsets, times in ms, noise, holes, spikes and flat stretches.
std::vector<std::pair<TDArray, TDArray>> TestCurves()
{
    // The fixed seed repeats the same curves on every run with one standard library; the
    // distributions are not specified bit for bit, so another library may produce other values.
    // Adding or reordering a draw changes all curves that follow.
    std::mt19937_64 rng(7);
    std::normal_distribution<double> noise(0, 1);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::pair<TDArray, TDArray>> curves;
    for (int c = 0; c < 60; ++c) {
        // Lengths run from 20 to 197 points, so the wider windows of the test do not fit the
        // shorter curves.
        const int n = 20 + c * 3;
        // The start time and the step vary independently. The hardest mix is a start of 1e9 with a
        // step of 1.5, where squares of raw times would swamp the spacing.
        const double t0 = c % 3 == 0 ? 0 : (c % 3 == 1 ? 3.6e6 : 1e9);
        const double step = c % 2 ? 30000 : 1.5;
        const double offset = c % 4 == 0 ? 0 : std::pow(10.0, c % 7);
        TDArray x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // The jitter is up to 1 % of the time elapsed, not of one step. At i = 150 that is as
            // much as 1.5 steps, so neighbouring times in the longer curves can change order.
            x[size_t(i)] = t0 + i * step * (1 + 0.01 * unit(rng));
            const double sig = 1000 / (1 + std::exp(-(i - n / 2.0) / 3));
            y[size_t(i)] = offset + sig + noise(rng) * (c % 5);
            // The stretch repeats one exact value without noise, so windows inside it have no rise
            // at all and any residue left in a running sum shows up.
            if (c % 6 == 0 && i > n / 3 && i < n / 2)
                y[size_t(i)] = offset; // flat stretch
            if (unit(rng) < 0.05)
                y[size_t(i)] = NaN;
            if (unit(rng) < 0.02)
                x[size_t(i)] = NaN;
            // Set after the holes so that a random NaN cannot replace it. Once the spike has left
            // the window, rounding errors of its size must not remain in the sums.
            if (c % 8 == 1 && i == n / 4)
                y[size_t(i)] = -1e7; // spike
        }
        curves.emplace_back(std::move(x), std::move(y));
    }
    return curves;
}

} // namespace

TEST(KineticRoutines, SlopeOfValidPairs)
{
    struct Case {
        const char* what;
        TDArray x, y;
        double slope;
    };
    // A pair counts only if both its time and its value are valid: in the NaN time case the value
    // 100 is dropped with its time. For least squares the centred products add up to 4.5 and the
    // centred squares of x to 5, giving 0.9. Fewer than two valid pairs, equal times or different
    // lengths give NaN.
    const Case cases[] = {
        {"line", {0, 1, 2}, {1, 3, 5}, 2},
        {"NaN value", {0, 1, 2}, {1, NaN, 5}, 2},
        {"NaN time", {NaN, 1, 2}, {100, 3, 5}, 2},
        {"other length", {0, 1}, {1, 3, 5}, NaN},
        {"one valid pair", {0, 1, 2}, {NaN, 3, NaN}, NaN},
        {"equal times", {4, 4, 4}, {1, 2, 3}, NaN},
        {"empty", {}, {}, NaN},
        {"least squares", {0, 1, 2, 3}, {0, 1, 1, 3}, 0.9},
        // Times far from 0 against their spacing: raw sums of x and x squared cancel.
        {"large times", {1e9, 1e9 + 1, 1e9 + 2, 1e9 + 3}, {0, 2, 4, 6}, 2},
    };
    for (const auto& c : cases)
        ExpectSame(c.slope, ArraySlope(c.x, c.y), c.what);
    EXPECT_EQ(ExtArraySlope(TEArray {0, 1, 2}, TEArray {1, 3, 5}), 2);
}

TEST(KineticRoutines, TimeToMaxAndToThreshold)
{
    const TDArray x = {10, 20, 30, 40};
    // The maximum 7 occurs twice and the earlier one wins, at index 2.
    ExpectSame(30, XAtArrayMax(x, TDArray {NaN, 3, 7, 7}), "first maximum");
    ExpectSame(NaN, XAtArrayMax(x, TDArray {NaN, NaN}), "no valid value");
    // The maximum sits at index 2 but there are only two times, so the answer is NaN rather than a
    // read past the end.
    ExpectSame(NaN, XAtArrayMax(TDArray {10, 20}, TDArray {1, 2, 9}), "maximum beyond the times");

    struct Case {
        const char* what;
        TDArray y;
        double threshold;
        int index;
    };
    // The first valid value decides the direction. Starting at 5 with threshold 3, the search
    // looks for a value at or below 3; starting at 1, for one at or above. A first value equal to
    // the threshold is itself the hit, and -1 means no hit.
    const Case cases[] = {
        {"falls through", {NaN, 5, 4, 2}, 3, 3},
        {"starts on it", {NaN, 3, 4}, 3, 1},
        {"never reached", {1, 2}, 3, -1},
        {"rises through", {1, 5, 2}, 3, 1},
        {"NaN skipped", {5, NaN, 1}, 3, 2},
        {"no valid value", {NaN, NaN}, 3, -1},
        {"empty", {}, 3, -1},
        {"NaN threshold", {1, 2}, NaN, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IndexOfFirstThreshold(c.y, c.threshold), c.index) << c.what;
        const TDArray times = {10, 20, 30, 40};
        // The times may be longer than the curve here; only the index found has to lie within
        // them.
        ExpectSame(c.index < 0 ? NaN : times[size_t(c.index)], XAtFirstThreshold(times, c.y, c.threshold), c.what);
    }
    ExpectSame(NaN, XAtFirstThreshold(TDArray {10}, TDArray {1, 5}, 3), "index beyond the times");
}

TEST(KineticRoutines, SlidingSlopesAndTheSteepestWindow)
{
    const TDArray x = {0, 1, 2, 3, 4, 5};
    const TDArray parabola = {0, 1, 4, 9, 16, 25};
    // The old content must vanish: results replace the vector and are not appended to it.
    TEArray slopes = {42};
    SlidingSlopes(x, parabola, 2, slopes);
    // Between neighbours i and i + 1 the parabola rises by 2i + 1. Six points give 6 - w + 1
    // windows, hence five slopes for width 2 and four for width 3.
    EXPECT_EQ(slopes, (TEArray {1, 3, 5, 7, 9}));
    SlidingSlopes(x, parabola, 3, slopes);
    EXPECT_EQ(slopes, (TEArray {2, 4, 6, 8}));
    // Widths below 2 have no slope and 7 exceeds the six points; both clear the output.
    for (int w : {1, 0, 7}) {
        SlidingSlopes(x, parabola, w, slopes);
        EXPECT_TRUE(slopes.empty()) << w;
    }
    SlidingSlopes(x, TDArray {0, 1, 4}, 2, slopes);
    EXPECT_TRUE(slopes.empty()) << "arrays of different lengths";

    const TDArray falling = {25, 16, 9, 4, 1, 0};
    const TDArray flat = {3, 3, 3, 3, 3, 3};
    // The steepest rise (slope 8) is the window starting at 3: its centre for width 4 is index 5.
    const TDArray kink = {0, 0, 0, 0, 8, 16};
    struct Case {
        const char* what;
        TDArray y;
        int width;
        bool rising;
        double maxSlope, xAtMax;
    };
    // The time reported is x at window start + width / 2, in integer division. For kink width 4
    // the steepest window starts at 2 with values 0, 0, 4, 12: slope (0.5 * 4 + 1.5 * 12) / 5 = 4,
    // time at index 4. On equal slopes the earliest window counts, as the flat rising case shows
    // with time 1. In the NaN holes case only the last window has two valid pairs.
    const Case cases[] = {
        {"parabola rising", parabola, 2, true, 9, 5},
        {"parabola falling", parabola, 2, false, NaN, NaN},
        {"falling curve rising", falling, 2, true, NaN, NaN},
        {"falling curve falling", falling, 2, false, -9, 1},
        {"flat rising", flat, 3, true, 0, 1},
        {"flat falling", flat, 3, false, 0, NaN}, // a flat window is no falling slope for the time
        {"kink width 3", kink, 3, true, 8, 4},
        {"kink width 4", {0, 0, 0, 0, 4, 12}, 4, true, 4, 4},
        {"NaN holes", {0, NaN, 4, NaN, 16, 25}, 2, true, 9, 5},
        {"all NaN", {NaN, NaN, NaN}, 2, true, NaN, NaN},
        {"too wide", parabola, 7, true, NaN, NaN},
    };
    for (const auto& c : cases) {
        // Cut to the length of the curve, as arrays of different lengths give NaN on their own and
        // the all NaN case would then pass for the wrong reason.
        const TDArray xs(x.begin(), x.begin() + ptrdiff_t(std::min(x.size(), c.y.size())));
        ExpectSame(c.maxSlope, MaxSlidingSlope(xs, c.y, c.width, c.rising), c.what);
        ExpectSame(c.xAtMax, XAtMaxSlidingSlope(xs, c.y, c.width, c.rising), c.what);
    }
    // Width 4: the windows starting at 2, 3 and 4 rise by 7, 10 and 7 per step.
    const TDArray late = {0, 0, 0, 0, 10, 20, 30, 30};
    const TDArray lx = {0, 1, 2, 3, 4, 5, 6, 7};
    ExpectSame(5, XAtMaxSlidingSlope(lx, late, 4, true), "steepest window starting at 3");
}

TEST(KineticRoutines, RunningWindowsStayWithinTheDirectForm)
{
    // Both outputs are reused over all widths and curves, so the routines must resize them each
    // time.
    TEArray slopes;
    TDArray smoothed;
    for (const auto& [x, y] : TestCurves()) {
        // The widths mix odd and even, since the moving average weights its ends differently for
        // the two, and go past the shortest curve of 20 points.
        for (int w : {2, 3, 4, 5, 8, 13, 24, 25, 31, 40, 64, 100}) {
            SlidingSlopes(x, y, w, slopes);
            // A width larger than the curve must give no windows at all. The check also protects
            // the subspans below from running past the data.
            ASSERT_EQ(slopes.size(), x.size() >= size_t(w) ? x.size() - size_t(w) + 1 : 0);
            for (size_t i = 0; i < slopes.size(); ++i) {
                // The reference recomputes the slope from the points of this window alone, so it
                // carries no error over from earlier windows.
                const long double direct
                    = ArraySlope(std::span(x).subspan(i, size_t(w)), std::span(y).subspan(i, size_t(w)));
                ASSERT_TRUE(CloseRelative(double(slopes[i]), direct, 1e-12))
                    << "width " << w << " window " << i << ": " << double(slopes[i]) << " / " << double(direct);
            }
            // The return value is true even when the width does not fit; the curve is then passed
            // on unchanged, as in the reference.
            ASSERT_TRUE(SmoothMovingAverage(y, w, smoothed));
            const TDArray direct = DirectMovingAverage(y, w);
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_TRUE(CloseRelative(smoothed[i], direct[i], 1e-12))
                    << "width " << w << " point " << i << ": " << smoothed[i] << " / " << direct[i];
        }
    }
}

TEST(QualityFigures, FromTwoControls)
{
    struct Case {
        const char* what;
        double (*figure)(std::span<const double>, std::span<const double>);
        TDArray first, second;
        double expected;
    };
    // Z' accepts controls without spread, 1 - 0 / 10 = 1, whereas S/N needs a spread to divide by
    // and gives NaN. The first array is the signal: swapping the controls turns S/B from 10 / 2
    // into 2 / 10. Equal means leave Z' with a divisor of 0.
    const Case cases[] = {
        {"Z' separated", ZPrimeFactor, {10, 10}, {0, 0}, 1},
        {"Z' spread", ZPrimeFactor, {9, 11}, {1, 3}, 0.25}, // 1 - 6 / 8
        {"Z' equal means", ZPrimeFactor, {1, 3}, {2, 2}, NaN},
        {"Z' empty control", ZPrimeFactor, {}, {1}, NaN},
        {"Z' NaN skipped", ZPrimeFactor, {9, NaN, 11}, {1, 3}, 0.25},
        {"S/N", SignalToNoise, {9, 11}, {1, 3}, 8 / std::sqrt(2.0)},
        {"S/N no spread", SignalToNoise, {10, 10}, {0, 0}, NaN},
        {"S/N no values", SignalToNoise, {NaN}, {0, 2}, NaN},
        {"S/B", SignalToBackground, {9, 11}, {1, 3}, 5},
        {"S/B order", SignalToBackground, {1, 3}, {9, 11}, 0.2},
        {"S/B background 0", SignalToBackground, {9, 11}, {-1, 1}, NaN},
    };
    for (const auto& c : cases)
        ExpectSame(c.expected, c.figure(c.first, c.second), c.what);
}

TEST(ChannelFigures, NaNForNaNOperandsAndZeroDivisors)
{
    // The figures are computed while the table is built, with the actual value stored ahead of the
    // expected one; ExpectSame below takes them the other way round.
    struct Case {
        const char* what;
        double actual, expected;
    };
    // PercentOfRange accepts a reversed range: (50 - 200) / (0 - 200) is 75 %. PercentDeviation
    // divides by the signed reference, so going from -2 up to 0 is 100 * 2 / -2 = -100.
    const Case cases[] = {
        {"Polarization equal", Polarization(1, 1), 0},
        {"Polarization", Polarization(3, 1), 500},
        {"Polarization a + b = 0", Polarization(1, -1), NaN},
        {"Polarization NaN", Polarization(NaN, 1), NaN},
        {"Anisotropy", Anisotropy(3, 1), 400},
        {"Anisotropy a + 2b = 0", Anisotropy(1, -0.5), NaN},
        {"TotalIntensity", TotalIntensity(3, 1), 5},
        {"TotalIntensity NaN", TotalIntensity(3, NaN), NaN},
        {"RatioWithFactor", RatioWithFactor(6, 3, 10), 20},
        {"RatioWithFactor b = 0", RatioWithFactor(1, 0, 1), NaN},
        {"RatioWithFactor NaN factor", RatioWithFactor(1, 2, NaN), NaN},
        {"DeltaFPercent", DeltaFPercent(2, 1, 1, 1), 100},
        {"DeltaFPercent below", DeltaFPercent(3, 4, 1, 1), -25},
        {"DeltaFPercent r = 0", DeltaFPercent(2, 1, 1, 0), NaN},
        {"PercentOfRange", PercentOfRange(0, 200, 50), 25},
        {"PercentOfRange reversed", PercentOfRange(200, 0, 50), 75},
        {"PercentOfRange high = low", PercentOfRange(5, 5, 1), NaN},
        {"PercentDeviation above", PercentDeviation(4, 5), 25},
        {"PercentDeviation below", PercentDeviation(4, 3), -25},
        {"PercentDeviation negative reference", PercentDeviation(-2, 0), -100},
        {"PercentDeviation reference 0", PercentDeviation(0, 1), NaN},
    };
    for (const auto& c : cases)
        ExpectSame(c.expected, c.actual, c.what);
}

TEST(CurveTransforms, MovingAverage)
{
    struct Case {
        const char* what;
        TDArray y;
        int width;
        TDArray expected;
    };
    // Peak even shows the half weights: at index 1 the window 0, 0, 6 gives (0 + 0 + 3) / 2 = 1.5.
    // A NaN inside the curve is replaced by the mean of its valid neighbours, (0 + 6) / 2 = 3,
    // while one at the end stays because its window holds nothing else.
    const Case cases[] = {
        {"line", {1, 2, 3, 4, 5}, 3, {1, 2, 3, 4, 5}},
        {"peak odd", {0, 0, 6, 0, 0}, 3, {0, 2, 2, 2, 0}},
        {"peak even", {0, 0, 6, 0, 0}, 2, {0, 1.5, 3, 1.5, 0}},
        {"growing and shrinking windows", {1, 2, 4, 8, 16, 32, 64}, 5, {1, 7.0 / 3, 6.2, 12.4, 24.8, 112.0 / 3, 64}},
        {"half-weighted ends", {1, 2, 4, 8, 16, 32, 64}, 4, {1, 2.25, 5.625, 11.25, 22.5, 36, 64}},
        {"NaN left out", {0, NaN, 6, 0, 0}, 3, {0, 3, 3, 2, 0}},
        {"NaN at the end stays", {0, 3, 6, 0, NaN}, 3, {0, 3, 3, 3, NaN}},
        {"window without valid value", {1, NaN, NaN, NaN, 5}, 3, {1, 1, NaN, 5, 5}},
        // Too short or too wide: the curve stays as measured, not zeros.
        {"two points", {4, 8}, 3, {4, 8}},
        {"width of the curve", {1, 2, 3}, 3, {1, 2, 3}},
        {"width beyond the curve", {1, 5, 3, 4}, 9, {1, 5, 3, 4}},
        {"width 1", {1, 5, 3, 4}, 1, {1, 5, 3, 4}},
        {"width 0", {1, 5, 3, 4}, 0, {1, 5, 3, 4}},
        {"one point", {7}, 3, {7}},
        {"empty", {}, 3, {}},
    };
    for (const auto& c : cases) {
        // Longer than any curve in the table, so a routine that wrote values without shrinking the
        // output would leave some 99 behind.
        TDArray out = {99, 99, 99, 99, 99, 99, 99, 99, 99};
        EXPECT_TRUE(SmoothMovingAverage(c.y, c.width, out)) << c.what;
        ExpectSameArray(c.expected, out, c.what);
    }
}

TEST(CurveTransforms, Differentiation)
{
    struct Case {
        const char* what;
        TDArray y;
        int order;
        TDArray expected;
    };
    // Inner points take half the difference of their neighbours, the two ends the plain
    // difference: 0, 1, 4, 9 gives 1, 4 / 2, 8 / 2, 5. Order 2 repeats this on the result. A point
    // that is NaN stays NaN even when both its neighbours are valid.
    const Case cases[] = {
        {"order 1", {0, 1, 4, 9}, 1, {1, 2, 4, 5}},
        {"order 2", {0, 1, 4, 9}, 2, {1, 1.5, 1.5, 1}},
        {"order 0", {0, 1, 4, 9}, 0, {0, 1, 4, 9}},
        {"two values", {3, 5}, 1, {2, 2}},
        {"NaN spreads to its neighbours", {0, NaN, 4, 9, 16}, 1, {NaN, NaN, NaN, 6, 7}},
    };
    for (const auto& c : cases) {
        TDArray out;
        ASSERT_TRUE(DifferentiateArray(c.y, c.order, out)) << c.what;
        ExpectSameArray(c.expected, out, c.what);
        TDArray inPlace = c.y;
        // With input and output the same array, each point still needs the old value of its left
        // neighbour, so overwriting from left to right without keeping it would fail here.
        ASSERT_TRUE(DifferentiateArray(inPlace, c.order, inPlace)) << c.what;
        ExpectSameArray(c.expected, inPlace, std::string(c.what) + " in place");
    }
    TDArray untouched = {42};
    // Fewer than two values have no difference: the call returns false and must leave the output
    // as it was.
    EXPECT_FALSE(DifferentiateArray(TDArray {5}, 1, untouched));
    EXPECT_FALSE(DifferentiateArray(TDArray {}, 1, untouched));
    EXPECT_EQ(untouched, TDArray {42});

    TEArray ext;
    ASSERT_TRUE(DifferentiateExtArray(TEArray {0, 1, 4, 9}, 1, ext));
    EXPECT_EQ(ext, (TEArray {1, 2, 4, 5}));
}

TEST(CurveTransforms, ScalingToPercentOfTheLargestMagnitude)
{
    TDArray out;
    double factor = 0;
    // The factor is 100 over the signed value of largest magnitude, here 100 / -4 = -25. That
    // value always becomes +100 and the other signs flip with it.
    ASSERT_TRUE(ScaleToPercentOfMax(TDArray {1, -4, 2}, out, factor));
    EXPECT_EQ(factor, -25);
    EXPECT_EQ(out, (TDArray {-25, 100, -50}));

    ASSERT_TRUE(ScaleToPercentOfMax(TDArray {2, NaN, 1}, out, factor));
    EXPECT_EQ(factor, 50);
    ExpectSameArray({100, NaN, 50}, out, "NaN stays");

    TDArray inPlace = {0.5, 0.25};
    ASSERT_TRUE(ScaleToPercentOfMax(inPlace, inPlace, factor));
    EXPECT_EQ(inPlace, (TDArray {100, 50}));

    // Without a valid value other than 0 there is nothing to scale to, so the call reports false
    // and keeps both the output and the factor.
    for (const TDArray& y : {TDArray {0, 0}, TDArray {NaN}, TDArray {}}) {
        TDArray kept = {7};
        double keptFactor = 3;
        EXPECT_FALSE(ScaleToPercentOfMax(y, kept, keptFactor));
        EXPECT_EQ(kept, TDArray {7});
        EXPECT_EQ(keptFactor, 3);
    }

    TEArray ext;
    long double extFactor = 0;
    ASSERT_TRUE(ScaleExtToPercentOfMax(TEArray {-0.5L, 0.25L}, ext, extFactor));
    EXPECT_EQ(extFactor, -200);
    EXPECT_EQ(ext, (TEArray {100, -50}));
}

TEST(CurveTransforms, PercentTransmission)
{
    // The percentage is 100 * 10^-A, so a negative absorbance gives more than 100 %. Underflow
    // ends at 0, but overflow must give NaN and not infinity.
    const std::pair<double, double> cases[] = {
        {0, 100}, {1, 10}, {2, 1}, {-1, 1000}, {NaN, NaN}, // a missing absorbance is no transmission of 0 %
        {5000, 0}, // beyond any reader: opaque
        {-400, NaN}, // 10^400 does not fit a double
    };
    for (const auto& [absorbance, percent] : cases)
        ExpectSame(percent, PercentTransmission(absorbance), "absorbance " + std::to_string(absorbance));
}
