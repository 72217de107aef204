/*
 * Checks how a well's border diameter and its track bar position follow each other, which inputs
 * are clamped, and that a release fires the change event only when the diameter moves far enough.
 */
#include "views/plate/WellBorderRule.h"

#include "core/formats/NumberFormats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kivo {
namespace {

TEST(WellBorderRule, HalfAPercentDecidesWhetherAPositionChangesTheDiameter)
{
    struct Case {
        double current;
        double d;
        bool changed;
    };
    // The limit is relative to the current diameter: from 10, a step of 0.04 is 0.4 % and ignored,
    // while 0.1 is 1 % and counts.
    const Case cases[] = {
        {0, 0, false},
        {0, 0.1, true},
        {10, 9.96, false},
        {10, 10.04, false},
        {10, 9.9, true},
        {10, 10.1, true},
        {2, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WellBorderChanged(c.current, c.d), c.changed) << c.current << " -> " << c.d;
}

TEST(WellBorderRule, SetDiameterClampsAndShowsNaNAsZero)
{
    InitNumberFormats();
    TWellBorderRule rule;
    EXPECT_EQ(rule.MaxPosition(), 100);
    EXPECT_EQ(rule.Position(), 100);
    // Positions count tenths of a millimetre: 6.5 gives a maximum of 65 and 3.2 the position 32.
    rule.SetRange(6.5, 3.2);
    EXPECT_EQ(rule.MaxPosition(), 65);
    EXPECT_EQ(rule.TickInterval(), 7);
    EXPECT_EQ(rule.Position(), 32);
    EXPECT_TRUE(rule.PositionText().endsWith(" mm"));
    rule.SetDiameter(20);
    EXPECT_EQ(rule.Diameter(), 6.5);
    EXPECT_EQ(rule.Position(), 65) << "above the maximum: the end of the track bar";
    rule.SetDiameter(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(rule.Diameter(), 0);
    EXPECT_EQ(rule.Position(), 0);
    rule.SetDiameter(-1);
    EXPECT_EQ(rule.Diameter(), 0);
}

TEST(WellBorderRule, OneEventPerReleaseThatMovesFarEnough)
{
    InitNumberFormats();
    TWellBorderRule rule;
    rule.SetRange(10, 0);
    std::vector<double> fired;
    rule.OnChange = [&](double d) { fired.push_back(d); };
    // Position 0 matches the diameter already set and the second 35 repeats 3.5, so two of the
    // four releases fire.
    rule.PositionReleased(0);
    rule.PositionReleased(35);
    rule.PositionReleased(35);
    rule.PositionReleased(100);
    EXPECT_EQ(fired, (std::vector<double> {3.5, 10}));
    EXPECT_EQ(rule.Diameter(), 10);
}

} // namespace
} // namespace kivo
