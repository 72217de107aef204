// CalcY and CalcX: their status codes at and beyond the standards' range, and ambiguous inverses.

#include "FitTestUtil.h"
#include "tests/support/NumericExpect.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

struct XCase {
    double y;
    int code;
    double x; // expected when the code is 15
};

// Checks CalcX for each y. The start value 123 shows that x gets written either way: the solution
// with code 15, NaN with another code. The tolerance is relative for |x| above 1 and 1e-9 absolute
// below, so a solution near zero can pass.
void expectCalcX(const FitRun& run, std::initializer_list<XCase> cases)
{
    for (const XCase& c : cases) {
        double x = 123;
        EXPECT_EQ(run.result->CalcX(x, c.y), c.code) << "y = " << c.y;
        if (c.code == 15)
            EXPECT_NEAR(x, c.x, 1e-9 * std::max(1.0, std::fabs(c.x))) << "y = " << c.y;
        else
            EXPECT_TRUE(std::isnan(x)) << "y = " << c.y;
    }
}

} // namespace

TEST(CalcCodes, LineRangeCodes)
{
    FitRun run = RunFit(ftLinReg, {1, 2, 3, 4, 5}, {3, 5, 7, 9, 11}); // y = 2x + 1
    ASSERT_EQ(run.state, 4);
    const struct {
        double x;
        int code;
    } ys[] = {
        {0.5, 8}, {1, 15}, {3, 15}, {5, 15}, {5.5, 9}, {1 - 1e-14, 15}, {5 + 1e-14, 15}, {test::NaN, 1}, {HUGE_VAL, 1}};
    // Only code 15 leaves a number in y. A distance of 1e-14 beyond the first or last standard
    // still counts as inside, while NaN and infinity give 1.
    for (const auto& c : ys) {
        double y = 123;
        EXPECT_EQ(run.result->CalcY(y, c.x), c.code) << c.x;
        EXPECT_EQ(std::isnan(y), c.code != 15) << c.x;
    }
    double y;
    run.result->CalcY(y, 5 + 1e-14); // clamped to the end: the last point of a drawn curve is kept
    EXPECT_NEAR(y, 11, 1e-12);
    // Codes 8 and 9 tell the side on which the solution lies: y = 1 solves to x = 0, left of the
    // first standard at 1, and y = 20 to 9.5, right of the last at 5.
    expectCalcX(run, {{7, 15, 3}, {1, 8, 0}, {20, 9, 9.5}, {test::NaN, 1, 0}});

    // Zero and negative values have no logarithm: as x they give 8, as y 10.
    FitRun logs = RunFit(ftLinReg, {1, 10, 100}, {1, 10, 100}, {.xLog = true, .yLog = true});
    ASSERT_EQ(logs.state, 4);
    EXPECT_EQ(logs.result->CalcY(y, 0), 8);
    EXPECT_EQ(logs.result->CalcY(y, -5), 8);
    expectCalcX(logs, {{0, 10, 0}, {-1, 10, 0}, {10, 15, 10}, {1000, 9, 0}});
}

TEST(CalcCodes, ParabolaWithItsVertexInsideIsAmbiguousWhereTwoSolutionsExist)
{
    FitRun run = RunFit(ftPolynom2, {1, 2, 3, 4, 5, 6}, {4, 1, 0, 1, 4, 9}); // (x - 3)²
    ASSERT_EQ(run.state, 4);
    // Only solutions inside the range 1 to 6 count. y = 1 is met at 2 and 4, so it is ambiguous; y
    // = 6.25 at 0.5 and 5.5, of which one is inside; y = 16 at -1 and 7, both outside; y = -1
    // nowhere.
    expectCalcX(run,
        {{1, 14, 0}, {0.01, 14, 0}, {6.25, 15, 5.5}, {-1, 10, 0}, {16, 9, 0}, {3.5, 14, 0}, {4.5, 15, 5.1213203436}});
    FitRun down = RunFit(ftPolynom2, {1, 2, 3, 4, 5}, {-4, -1, 0, -1, -4});
    expectCalcX(down, {{1, 11, 0}, {-0.25, 14, 0}});
}

TEST(CalcCodes, CubicInverseOnAndOffTheRange)
{
    // y = x³ - 3x on [-1.5, 3]: three real roots for |y| < 2.
    std::vector<double> x = {-1.5, -1, -0.5, 0, 0.5, 1, 1.5, 2, 2.5, 3};
    FitRun run = RunFit(ftPolynom3, x, Sample(x, [](double v) { return v * v * v - 3 * v; }));
    ASSERT_EQ(run.state, 4);
    // y = 0 has roots near -1.73, 0 and 1.73, the last two inside. y = 2 touches the curve at -1
    // and crosses it at 2, so it is ambiguous too.
    expectCalcX(run, {{0, 14, 0}, {2, 14, 0}, {18, 15, 3}, {30, 9, 0}, {-3, 8, 0}});
    double root, y;
    ASSERT_EQ(run.result->CalcX(root, 10), 15); // the only real solution
    ASSERT_EQ(run.result->CalcY(y, root), 15);
    EXPECT_NEAR(y, 10, 1e-12);
    // Monotonic on a range right of its turning point: one solution inside.
    std::vector<double> xr = {1.5, 2, 2.5, 3};
    FitRun right = RunFit(ftPolynom3, xr, Sample(xr, [](double v) { return v * v * v - 3 * v; }));
    expectCalcX(right, {{2, 15, 2}, {-1.5, 8, 0}, {1, 15, 1.8793852416}});
}

TEST(CalcCodes, PointToPointFlatSegmentsAndPeaks)
{
    FitRun run = RunFit(ftPointToPoint, {1, 2, 3, 4, 5}, {1, 2, 2, 3, 4});
    ASSERT_EQ(run.state, 4);
    // y = 2 runs along the flat piece from 2 to 3 and so has no single x. The curve doesn't go on
    // past its end points, so a y outside its values gives 10 or 11 rather than 8 or 9.
    expectCalcX(run, {{2, 14, 0}, {1.5, 15, 1.5}, {3, 15, 4}, {1, 15, 1}, {4, 15, 5}, {0, 10, 0}, {5, 11, 0}});
    double y;
    EXPECT_EQ(run.result->CalcY(y, 0.5), 8);
    EXPECT_EQ(run.result->CalcY(y, 6), 9);
    FitRun peak = RunFit(ftPointToPoint, {1, 2, 3}, {1, 3, 2});
    expectCalcX(peak, {{3, 14, 0}, {2.5, 14, 0}, {1.5, 15, 1.25}, {3.5, 11, 0}});
}

TEST(CalcCodes, SplineOutsideItsValuesAndWhenNotMonotonic)
{
    FitRun run = RunFit(ftCubicSpline, {1, 2, 3, 4, 5}, {1, 2, 4, 7, 11});
    ASSERT_EQ(run.state, 4);
    expectCalcX(run, {{0.5, 10, 0}, {12, 11, 0}, {4, 15, 3}, {1, 15, 1}, {11, 15, 5}});
    double y, x;
    ASSERT_EQ(run.result->CalcY(y, 2.3), 15);
    ASSERT_EQ(run.result->CalcX(x, y), 15);
    EXPECT_NEAR(x, 2.3, 1e-12);
    FitRun wave = RunFit(ftCubicSpline, {1, 2, 3, 4, 5}, {0, 1, 0, 1, 0});
    expectCalcX(wave, {{0.5, 14, 0}, {-1, 10, 0}, {2, 11, 0}});
}

TEST(CalcCodes, SegmentsShapedLikeAVee)
{
    FitRun run = RunFit(ftSegmReg, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 6, 4, 2, 1, 4, 7, 10});
    ASSERT_EQ(run.state, 4);
    // The lines are 10 - 2x and 3x - 14, meeting at x = 4.8, y = 0.4, so y = 0 lies below the tip.
    // y = 5 has solutions on both arms; y = 9 gives 0.5 on the left arm, outside, and 23/3 on the
    // right.
    expectCalcX(run, {{5, 14, 0}, {0, 10, 0}, {9, 15, 7.6666666667}, {12, 9, 0}});
}

TEST(CalcCodes, InverseOfEveryMonotonicCurveOnAGrid)
{
    std::vector<double> x = {1, 1.5, 2, 3, 4.5, 6, 8, 10};
    const struct {
        const char* what;
        TFitType type;
        FitSettings s;
        std::function<double(double)> f;
    } cases[] = {
        {"line", ftLinReg, {}, [](double v) { return 3 - 0.7 * v; }},
        {"line log-log", ftLinReg, {.xLog = true, .yLog = true}, [](double v) { return 2 * std::pow(v, 0.6); }},
        {"parabola", ftPolynom2, {}, [](double v) { return 1 + v + 0.1 * v * v; }},
        {"parabola log x", ftPolynom2, {.xLog = true},
            [](double v) { return 1 + std::log10(v) + std::pow(std::log10(v), 2); }},
        {"cubic", ftPolynom3, {}, [](double v) { return 1 + v + 0.1 * v * v - 0.004 * v * v * v; }},
        {"segments", ftSegmReg, {}, [](double v) { return v < 4 ? v : 4 + 3 * (v - 4); }},
        {"point to point", ftPointToPoint, {}, [](double v) { return std::sqrt(v); }},
        {"spline", ftCubicSpline, {.yLog = true}, [](double v) { return std::sqrt(v); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FitRun run = RunFit(c.type, x, Sample(x, c.f), c.s);
        ASSERT_EQ(run.state, 4);
        // 0.0625 is a power of two, so v takes exact steps and reaches 10, the last standard,
        // itself.
        for (double v = 1; v <= 10; v += 0.0625) {
            double y, back;
            ASSERT_EQ(run.result->CalcY(y, v), 15) << v;
            ASSERT_EQ(run.result->CalcX(back, y), 15) << v;
            EXPECT_TRUE(RelClose(back, v, 1e-9)) << v << " -> " << back;
        }
    }
}

TEST(CalcCodes, FourParameterCurvesRisingAndFalling)
{
    std::vector<double> x = {1, 2, 5, 10, 20, 50, 100};
    for (double slope : {1.0, -1.0}) {
        SCOPED_TRACE(slope);
        FitRun run = RunFit(ftDoseResp, x, Sample(x, [&](double v) { return 100 / (1 + std::pow(10 / v, slope)); }));
        ASSERT_EQ(run.state, 4);
        // 8 and 9 follow x, not y: y = 5 solves to about 0.53 on the rising curve, below the first
        // standard, but to 190 on the falling one, beyond the last.
        const int belowX = slope > 0 ? 8 : 9, aboveX = slope > 0 ? 9 : 8;
        // y below Bottom, between Bottom and the curve at the first standard, inside, beyond the last, above Top.
        expectCalcX(
            run, {{-5, 10, 0}, {0, 10, 0}, {5, belowX, 0}, {50, 15, 10}, {95, aboveX, 0}, {100, 11, 0}, {105, 11, 0}});
        double y;
        EXPECT_EQ(run.result->CalcY(y, 0), 8);
        EXPECT_EQ(run.result->CalcY(y, -1), 8);
        EXPECT_EQ(run.result->CalcY(y, 101), 9);
    }
}

TEST(CalcCodes, HyperbolaAndExponentialBeyondTheirValues)
{
    std::vector<double> x = {0.5, 1, 2, 4, 8};
    FitRun hyp = RunFit(ftHyperbel, x, Sample(x, [](double v) { return 10 * v / (2 + v); }));
    ASSERT_EQ(hyp.state, 4);
    // The curve approaches 10 without reaching it, so 10.5 and 12 have no solution in reach. y = 1
    // solves to about 0.22, left of 0.5, and y = 9 to 18, right of 8.
    expectCalcX(hyp, {{5, 15, 2}, {10.5, 11, 0}, {12, 11, 0}, {1, 8, 0}, {9, 9, 0}});
    FitRun ex = RunFit(ftExponential, x, Sample(x, [](double v) { return 2 * std::exp(0.5 * v); }));
    ASSERT_EQ(ex.state, 4);
    expectCalcX(ex, {{0, 10, 0}, {-1, 10, 0}, {2 * std::exp(1.0), 15, 2}, {1, 8, 0}, {200, 9, 0}});
    FitRun negative = RunFit(ftExponential, x, Sample(x, [](double v) { return -2 * std::exp(0.5 * v); }));
    ASSERT_EQ(negative.state, 4);
    // This curve nears 0 from below, so y = 0 lies above its values and gives 11 instead of 10.
    expectCalcX(negative, {{0, 11, 0}, {-2 * std::exp(1.0), 15, 2}});
}
