/*
 * Checks how an axis picks its ticks and the range it shows, from plain numbers without a chart.
 * Label spacing and the tick count that follows from it come first, then the growth of a linear
 * step, logarithmic ticks with their sub ticks, and last the range made fit to draw. Failing table
 * cases print their name or their inputs.
 */
#include "charts/AxisTicks.h"
#include "core/BaseClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kivo;

namespace {

// Takes exponents, both ends included. The last one is a bound, not a promised member: -11 to 11
// by 5 gives the exponents -11, -6, -1, 4 and 9.
std::vector<double> Powers(int first, int last, int every = 1)
{
    std::vector<double> result;
    for (int e = first; e <= last; e += every)
        result.push_back(std::pow(10.0, e));
    return result;
}

} // namespace

TEST(AxisTicks, LabelsKeepApart)
{
    // Upright two lines of text; across the wider outer label and a gap; never closer than the minimum.
    EXPECT_EQ(LabelSpacing(false, 14, 500), 28);
    EXPECT_EQ(LabelSpacing(false, 5, 0), MinTickSpacingVertical);
    // The label is 60 wide and the gap adds 12.
    EXPECT_EQ(LabelSpacing(true, 14, 60), 72);
    EXPECT_EQ(LabelSpacing(true, 14, 10), MinTickSpacingHorizontal);
    EXPECT_EQ(MaxTickCount(400, 40), 10);
    // 30 / 40 leaves no room for even one label and a spacing of 0 cannot divide, yet both answer
    // 2, the least count.
    EXPECT_EQ(MaxTickCount(30, 40), 2);
    EXPECT_EQ(MaxTickCount(400, 0), 2);

    double first = 0, last = 0;
    // Only multiples of the step inside the range count: 2 and 8. A step of 0 has no multiples, so
    // the ends come back as they are.
    OuterLabelValues(0.3, 9.7, 2, first, last);
    EXPECT_DOUBLE_EQ(first, 2);
    EXPECT_DOUBLE_EQ(last, 8);
    OuterLabelValues(0.3, 9.7, 0, first, last);
    EXPECT_DOUBLE_EQ(first, 0.3);
    EXPECT_DOUBLE_EQ(last, 9.7);
    // Ends that are a step apart up to rounding stay labels.
    OuterLabelValues(0.1 * 3, 0.1 * 9, 0.1, first, last);
    // As a double, 0.1 * 3 lies slightly above 0.3, so plain rounding up to a multiple could skip
    // to 0.4.
    EXPECT_NEAR(first, 0.3, 1e-12);
    EXPECT_NEAR(last, 0.9, 1e-12);
}

TEST(AxisTicks, AskedIncrementGrowsInRoundStepsUntilLabelsFit)
{
    struct Case {
        double range, increment, fit, step;
    };
    // A step is taken once range / step is no more than the callback's answer. For 100 by 1 with
    // 40, step 2 gives 50, which is too many, and step 5 gives 20. An increment that already fits,
    // such as 20, is kept.
    for (const Case& c : {Case {100, 1, 10, 10}, Case {100, 1, 40, 5}, Case {100, 20, 10, 20}, Case {4e4, 4000, 5, 1e4},
             Case {1, 0.001, 2, 0.5}}) {
        EXPECT_DOUBLE_EQ(GrowTickStep(c.range, c.increment, [&](double) { return c.fit; }), c.step)
            << c.range << " by " << c.increment;
    }
    // A spacing that depends on the step (wider labels at coarser steps) is asked at each step.
    std::vector<double> asked;
    GrowTickStep(100, 1, [&](double step) {
        asked.push_back(step);
        return 8.0;
    });
    // With 8 allowed, step 10 still gives 10 and step 20 gives 5, so 20 is the last step asked
    // about.
    EXPECT_EQ(asked, (std::vector<double> {1, 2, 5, 10, 20}));
    // No increment never loops.
    EXPECT_EQ(GrowTickStep(100, 0, [](double) { return 1.0; }), 0);
}

TEST(AxisTicks, LogarithmicAxes)
{
    struct Case {
        const char* name;
        double lower, upper;
        int length, spacing;
        TLogTickMode mode;
        int every;
        std::vector<double> ticks;
    };
    // Decade ticks reach one decade past the range: 1 to 1e6 covers exponents 0 to 6 and the list
    // runs from -1 to 7. An upper end of 50 first rounds up to 100. Linear cases expect an empty
    // list.
    const std::vector<Case> cases = {
        {"six decades", 1, 1e6, 400, 40, TLogTickMode::Decades, 1, Powers(-1, 7)},
        {"crowded decades thin out", 1e-10, 1e10, 200, 40, TLogTickMode::Decades, 5, Powers(-11, 11, 5)},
        {"under two decades: 1, 2 and 5", 1, 50, 400, 40, TLogTickMode::OneTwoFive, 1,
            {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000}},
        {"too narrow for 1, 2 and 5", 1, 50, 100, 20, TLogTickMode::Decades, 1, Powers(-1, 3)},
        {"too narrow for two decades: plain steps", 1, 50, 100, 40, TLogTickMode::Linear, 2, {}},
        {"within a decade: plain steps", 2, 8, 400, 40, TLogTickMode::Linear, 1, {}},
        {"nothing above 0", -5, 0, 400, 40, TLogTickMode::Decades, 1, {}},
        {"lower end at 0: a millionth of the upper", 0, 1000, 400, 40, TLogTickMode::Decades, 1, Powers(-4, 4)},
    };
    for (const Case& c : cases) {
        const TLogTicks ticks = LogarithmicTicks(c.lower, c.upper, c.length, c.spacing);
        EXPECT_EQ(ticks.Mode, c.mode) << c.name;
        EXPECT_EQ(ticks.Every, c.every) << c.name;
        // Must stop the test on a mismatch, because the loop below indexes both lists.
        ASSERT_EQ(ticks.Ticks.size(), c.ticks.size()) << c.name;
        // The tolerance scales with the tick, as the values run from 1e-11 to 1e9.
        for (size_t i = 0; i < c.ticks.size(); ++i)
            EXPECT_NEAR(ticks.Ticks[i], c.ticks[i], c.ticks[i] * 1e-12) << c.name << " tick " << i;
    }
    // Sub ticks only between neighbouring decades.
    EXPECT_EQ(LogSubTickCount(TLogTickMode::Decades, 1), 8);
    EXPECT_EQ(LogSubTickCount(TLogTickMode::Decades, 5), 0);
    EXPECT_EQ(LogSubTickCount(TLogTickMode::OneTwoFive, 1), 0);
    // Each gap is split evenly in value, not in exponent: 10 to 100 gives steps of 10. A single
    // tick has no gap to split.
    EXPECT_EQ(
        LogSubTicks({1, 10, 100}, 8), (std::vector<double> {2, 3, 4, 5, 6, 7, 8, 9, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_TRUE(LogSubTicks({1, 10, 100}, 0).empty());
    EXPECT_TRUE(LogSubTicks({10}, 8).empty());
}

TEST(AxisTicks, ShownRange)
{
    struct Case {
        const char* name;
        double minimum, maximum;
        bool log;
        double positive, shownMinimum, shownMaximum;
    };
    // An empty range widens by a tenth of its value, -20 to -22 and -18, by 1 around 0, or tenfold
    // each way on a logarithmic axis. Without a usable positive value, the logarithmic lower end
    // is a thousandth of the maximum: 100 gives 0.1.
    const std::vector<Case> cases = {
        {"plain", 2, 8, false, kNaN, 2, 8},
        {"reversed", 8, 2, false, kNaN, 2, 8},
        {"no data", kNaN, kNaN, false, kNaN, 0, 1},
        {"no data, logarithmic", kNaN, 5, true, kNaN, 1, 10},
        {"infinite", 0, HUGE_VAL, false, kNaN, 0, 1},
        {"empty around 0", 0, 0, false, kNaN, -1, 1},
        {"empty", -20, -20, false, kNaN, -22, -18},
        {"logarithmic, nothing above 0", -5, 0, true, kNaN, 1, 10},
        {"logarithmic from the smallest positive value", -5, 100, true, 0.5, 0.5, 100},
        {"logarithmic, positive value above the maximum", 0, 100, true, 200, 0.1, 100},
        {"logarithmic, no positive value", 0, 100, true, kNaN, 0.1, 100},
        {"logarithmic and empty", 5, 5, true, kNaN, 0.5, 50},
    };
    for (const Case& c : cases) {
        // The range is changed in place, so the case's own values are copied first.
        double minimum = c.minimum, maximum = c.maximum;
        ShownAxisRange(minimum, maximum, c.log, c.positive);
        EXPECT_DOUBLE_EQ(minimum, c.shownMinimum) << c.name;
        EXPECT_DOUBLE_EQ(maximum, c.shownMaximum) << c.name;
    }
}
