/*
 * Checks the rules behind the well-scan and wavelength dialogs without opening a window:
 * statistics, captions, palette steps, threshold entries and wavelength limits. The scan cells
 * hold values counting up from a base, so the expected statistics can be worked out by hand.
 * Updating the results changes the cell that is passed in, so successive updates in one test build
 * on each other. The wavelength tests depend on two global limits, which their fixture sets and
 * puts back.
 */
#include "views/wells/AddWavelengthRule.h"
#include "views/wells/WellScanResults.h"
#include "views/wells/WellScanThresholdRule.h"

#include "core/GlobalPaths.h"
#include "tests/views/wells/ScanCells.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

TEST(WellScanResults, MethodKeptRecalculatesAndAChangedOneIsTaken)
{
    auto cell = MakeScanCell({gtUserDefined, 3, 1, 3, 3}); // values 1 .. 9
    TWellScanResults kept = TWellScanResults::Update(*cell, CALCID_AVG);
    EXPECT_TRUE(kept.Recalculated);
    EXPECT_DOUBLE_EQ(cell->Value.toDouble(), 5);
    // The squared deviations of 1 .. 9 from the mean 5 add up to 60. Divided by 9 - 1 = 8 that
    // gives 7.5, so this is the sample deviation. %CV is its share of the mean, about 54.8.
    EXPECT_NEAR(kept.SD, std::sqrt(7.5), 1e-12);
    EXPECT_NEAR(kept.CVValue, 100 * std::sqrt(7.5) / 5, 1e-12);

    // The cell still holds the average method, so this call counts as a change. Recalculated is
    // false then, yet the cell already carries the new method and its value, 9.
    TWellScanResults changed = TWellScanResults::Update(*cell, CALCID_MAX);
    EXPECT_FALSE(changed.Recalculated);
    EXPECT_EQ(cell->Statistic, CALCID_MAX);
    EXPECT_DOUBLE_EQ(cell->Value.toDouble(), 9);
    // SD and %CV describe the used points whatever the method.
    EXPECT_DOUBLE_EQ(changed.SD, kept.SD);
    EXPECT_EQ(WellScanResultCaption(CALCID_MAX), QStringLiteral("Result: (Max)"));
    // The caption uses its own short forms: the median is a bare "M", while the maximum keeps
    // "Max".
    EXPECT_EQ(WellScanResultCaption(CALCID_MEDIAN), QStringLiteral("Result: (M)"));
}

TEST(WellScanResults, NoUsedPointShowsADashThrice)
{
    // The helper calculated this cell with all nine points used. Update is given the method the
    // cell already has and so calculates again, which is how it notices the points switched off
    // here.
    auto cell = MakeScanCell({gtUserDefined, 3, 1, 3, 3});
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            cell->SetPointUsed(r, c, false);
    const TWellScanResults results = TWellScanResults::Update(*cell, CALCID_AVG);
    EXPECT_EQ(results.Result, QStringLiteral("-"));
    EXPECT_EQ(results.StdDev, QStringLiteral("-"));
    EXPECT_EQ(results.CV, QStringLiteral("-"));
}

TEST(WellScanResults, CaptionsAndTheSheetTitle)
{
    // Row and column count from one: row 2 is the letter B, and column 3 is padded to two digits.
    EXPECT_EQ(WellScanWindowCaption(2, 3, QStringLiteral("Raw Data")),
        QStringLiteral("Well Scanning Data of Well B03 (Raw Data)"));
    TValue cell;
    // Unit 2 has a fixed name. Unit 16 takes its name from UnitText, which must therefore be set
    // as well.
    cell.UnitId = 2;
    EXPECT_EQ(WellScanInfoCaption(cell), QStringLiteral(" Calculated Values in OD "));
    cell.UnitId = 16;
    cell.UnitText = QStringLiteral("ng/ml");
    EXPECT_EQ(WellScanInfoCaption(cell), QStringLiteral(" Calculated Values in ng/ml "));

    EXPECT_EQ(WellScanSheetTitle(QStringLiteral("Well Scanning Data of Well B03 (Raw Data)")),
        QStringLiteral("Well Scanning Data of Well B03"));
    // Cutting at the bracket also drops the blank before it, but cutting at the run part keeps
    // that blank, so the trailing space belongs to the expected title. A caption with neither part
    // comes back whole.
    EXPECT_EQ(WellScanSheetTitle(QStringLiteral("Well Scanning Data of Well B03 of run 12 (Raw Data)")),
        QStringLiteral("Well Scanning Data of Well B03 "));
    EXPECT_EQ(WellScanSheetTitle(QStringLiteral("Short")), QStringLiteral("Short"));
}

TEST(WellScanResults, PaletteStepsAreFiftiethsOfTheRangeFromTheMinimum)
{
    struct Case {
        double value;
        double minimum;
        double maximum;
        int32_t step;
    };
    // The step is the distance from the minimum times 50 over the range, rounded down and held
    // within 0 .. 49. With 10 .. 60, the value 59.5 gives 49.5 and so step 49, while 60 would give
    // 50 and is held at 49. NaN and a range of zero width have no usable quotient and give step 0.
    const Case cases[] = {
        {10, 10, 60, 0}, // the minimum
        {10.99, 10, 60, 0}, {11, 10, 60, 1}, // each step is 1 wide here
        {59.5, 10, 60, 49}, {60, 10, 60, 49}, // the maximum stays in the last step
        {5, 10, 60, 0}, // outside the range: clamped
        {99, 10, 60, 49}, {std::nan(""), 10, 60, 0}, {7, 7, 7, 0}, // an empty range
    };
    for (const Case& c : cases)
        EXPECT_EQ(WellScanPaletteStep(c.value, c.minimum, c.maximum), c.step) << c.value << " in " << c.minimum;
    EXPECT_DOUBLE_EQ(WellScanPaletteValue(0, 10, 60), 10);
    // The way back yields the lower edge of a step: 10 + 49 x 50 / 50 = 59, so the maximum itself
    // is not reached.
    EXPECT_DOUBLE_EQ(WellScanPaletteValue(49, 10, 60), 59);
}

TEST(WellScanThresholdRule, ChecksInOrderAndKeepsUncheckedLimitsNaN)
{
    using TEntries = TWellScanThresholdRule::TEntries;
    struct TCase {
        const char* Name;
        TEntries Entries;
        QString Message; // empty: accepted
    };
    // Each row lists below, above, between start and between end. The end has no check mark of its
    // own and counts only when the start is checked. Empty braces mean that no valid number was
    // entered, which matters only for a checked entry. Equal limits are refused because the start
    // must be strictly lower.
    const TCase cases[] = {
        {"nothing checked", {{false, 5}, {false, 6}, {false, 1}, 2}, {}},
        {"below only", {{true, 5}, {false, 6}, {false, 1}, 2}, {}},
        {"invalid below stops the checks", {{true, {}}, {true, {}}, {true, {}}, {}},
            QStringLiteral("Please enter a valid below threshold value!")},
        {"invalid above", {{true, 5}, {true, {}}, {false, 1}, 2},
            QStringLiteral("Please enter a valid above threshold value!")},
        {"invalid between start", {{false, {}}, {false, {}}, {true, {}}, 2},
            QStringLiteral("Please enter a valid between start threshold value!")},
        {"invalid between end", {{false, {}}, {false, {}}, {true, 1}, {}},
            QStringLiteral("Please enter a valid between end threshold value!")},
        {"equal between limits", {{false, {}}, {false, {}}, {true, 3}, 3},
            QStringLiteral("Between start value must be lower than between stop value!")},
        {"between in order", {{false, {}}, {false, {}}, {true, 3}, 4}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TWellScanThresholdRule::TResult result = TWellScanThresholdRule::Check(c.Entries);
        EXPECT_EQ(result.Ok, c.Message.isEmpty());
        EXPECT_EQ(result.Message, c.Message);
        if (!result.Ok) {
            // The caption is plural only when the two between limits contradict each other. A
            // single missing number gets the singular one.
            EXPECT_EQ(result.Caption,
                c.Message.startsWith(QStringLiteral("Between")) ? QStringLiteral("Invalid Thresholds...")
                                                                : QStringLiteral("Invalid Threshold..."));
            continue;
        }
        const TWellScanThresholds& t = result.Thresholds;
        EXPECT_EQ(t.UseBelow, c.Entries.Below.Checked);
        EXPECT_EQ(t.UseAbove, c.Entries.Above.Checked);
        EXPECT_EQ(t.UseBetween, c.Entries.BetweenStart.Checked);
        EXPECT_EQ(std::isnan(t.Below), !t.UseBelow);
        // No accepted case checks the above limit, so it is NaN throughout. The 6 entered beside
        // an unchecked mark must not get through.
        EXPECT_TRUE(std::isnan(t.Above));
        EXPECT_EQ(std::isnan(t.BetweenStart), !t.UseBetween);
        EXPECT_EQ(std::isnan(t.BetweenStop), !t.UseBetween);
    }
    // NaN marks an unused limit internally, but an edit field needs a number, so it shows 0.
    EXPECT_EQ(TWellScanThresholdRule::FieldValue(std::nan("")), 0);
    EXPECT_EQ(TWellScanThresholdRule::FieldValue(2.5), 2.5);
}

// Fixes the global wavelength limits at 180 .. 1200, so that the expected values do not depend on
// the settings in force. The previous limits are saved first and put back in TearDown, which gtest
// also runs after a failed assertion, so later tests in the same process are not affected.
class AddWavelengthRuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_min = MinimumWavelength;
        m_max = MaximumWavelength;
        MinimumWavelength = 180;
        MaximumWavelength = 1200;
    }
    void TearDown() override
    {
        MinimumWavelength = m_min;
        MaximumWavelength = m_max;
    }

private:
    int m_min = 0;
    int m_max = 0;
};

TEST_F(AddWavelengthRuleTest, RangeNarrowsInsideTheIniLimits)
{
    struct TCase {
        double Lowest, Highest, Lower, Upper;
    };
    // A limit is taken only if it narrows the range, and NaN leaves it alone. In the reversed case
    // the upper limit becomes 300, and a lowest of 900 would lie above it, so 180 stays.
    const TCase cases[] = {
        {200, 1000, 200, 1000}, {150, 1000, 180, 1000}, // below the INI minimum
        {200, 1300, 200, 1200}, {std::nan(""), std::nan(""), 180, 1200},
        {900, 300, 180, 300}, // reversed: the lowest is refused
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Lowest);
        // A new rule for each case, so that one case's narrowed range cannot affect the next.
        TAddWavelengthRule rule;
        rule.SetRange(c.Lowest, c.Highest);
        EXPECT_EQ(rule.Lower(), c.Lower);
        EXPECT_EQ(rule.Upper(), c.Upper);
    }
    TAddWavelengthRule rule;
    rule.SetRange(200, 1000);
    EXPECT_EQ(rule.Middle(), 600);
}

TEST_F(AddWavelengthRuleTest, EntriesAreCutClampedOrRefused)
{
    TAddWavelengthRule rule;
    rule.SetRange(200, 1000);
    EXPECT_EQ(rule.CheckEntry(QStringLiteral("450")), 450);
    // Decimals are cut, not rounded: 450.7 gives 450. Numbers outside 200 .. 1000 move to the
    // nearer limit, while text that is no number, or empty, gives no value at all.
    EXPECT_EQ(rule.CheckEntry(QStringLiteral("450.7")), 450);
    EXPECT_EQ(rule.CheckEntry(QStringLiteral("5000")), 1000);
    EXPECT_EQ(rule.CheckEntry(QStringLiteral("12")), 200);
    EXPECT_EQ(rule.CheckEntry(QStringLiteral("abc")), std::nullopt);
    EXPECT_EQ(rule.CheckEntry(QString()), std::nullopt);
    // The number matters only for awEntered. The other two selections give fixed words and ignore
    // the 0.
    EXPECT_EQ(TAddWavelengthRule::SelectionText(TAddWavelengthRule::awNextMin, 0), QStringLiteral("minY"));
    EXPECT_EQ(TAddWavelengthRule::SelectionText(TAddWavelengthRule::awEntered, 450), QStringLiteral("450"));
    EXPECT_EQ(TAddWavelengthRule::SelectionText(TAddWavelengthRule::awAllMax, 0), QStringLiteral("allMaxIdx"));
}

} // namespace
