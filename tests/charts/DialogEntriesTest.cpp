// The kind and limits of the chart dialogs' number entries, on the rule the entry fields follow.
#include "charts/DialogEntries.h"
#include "charts/FitPageLayout.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(DialogEntries, EntriesAreHeldInTheirRangeOrRefusedWhenNotANumberOfTheirKind)
{
    struct Case {
        const char* name;
        TEntryLimits limits;
        const char* typed;
        bool refused;
        double value; // as held after the entry (whole numbers cut)
    };
    const Case cases[] = {
        {"format digits", FormatDigitsEntry, "18", false, 17},
        {"format digits", FormatDigitsEntry, "-1", false, 0},
        {"format digits", FormatDigitsEntry, "2.5", false, 2},
        {"format digits", FormatDigitsEntry, "two", true, 0},
        {"exponent", FormatExponentEntry, "9", false, 9},
        {"number digits", NumberDigitsEntry, "120", false, 99},
        {"kinetic border", KineticBorderEntry, "-3", false, 0},
        {"kinetic border", KineticBorderEntry, "90.5", false, 90.5},
        {"axis end", AxisEndEntry, "-1e300", false, -1e300},
        {"axis increment", AxisIncrementEntry, "-2", false, 0},
        {"ECx percent", ECPercentEntry, "150", false, 99},
        {"ECx percent", ECPercentEntry, "abc", true, 0},
    };
    for (const Case& c : cases) {
        TNumberEntryRule rule;
        c.limits.ApplyTo(rule);
        const TNumberEntryRule::TResult result = rule.Validate(QString::fromLatin1(c.typed));
        EXPECT_EQ(result.Refused, c.refused) << c.name << " " << c.typed;
        const double held = c.limits.AllowFloat ? rule.FloatValue() : rule.IntValue();
        EXPECT_DOUBLE_EQ(held, c.value) << c.name << " " << c.typed;
    }
    // Only the rows' digits are limited in length.
    EXPECT_EQ(FormatDigitsEntry.MaxLength, 2);
    EXPECT_EQ(FormatExponentEntry.MaxLength, 0);
}

TEST(DialogEntries, TheECxLimitsAreThePercentsThePageAccepts)
{
    // Beyond the limits the page refuses the entry (rather than holding it), so both must agree.
    const int lowest = int(ECPercentEntry.Minimum);
    const int highest = int(ECPercentEntry.Maximum);
    int percent = 0;
    EXPECT_TRUE(ParseECPercent(QString::number(lowest), percent));
    EXPECT_TRUE(ParseECPercent(QString::number(highest), percent));
    EXPECT_FALSE(ParseECPercent(QString::number(lowest - 1), percent));
    EXPECT_FALSE(ParseECPercent(QString::number(highest + 1), percent));
}
