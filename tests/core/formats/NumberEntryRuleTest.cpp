/*
 * Checks the rule behind a number entry field, which keeps a value, the text to show, optional
 * limits and a valid mark. There are two ways in: Validate takes typed text and may accept, limit
 * or refuse it, also on the word of an owner callback, while SetValue takes a value from the
 * program and applies no limits. Integer and float mode read the same entry and the same limits
 * differently, so the tests run both, by a new rule per row or by switching one rule over.
 */
#include "core/formats/NumberEntryRule.h"
#include "tests/support/NumericExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace kivo;

TEST(NumberEntryRule, EntriesGiveValueShownTextLimitOrRefusal)
{
    struct Case {
        const char* name;
        bool allowFloat;
        // Empty means that the setter is not called and the default limit stays.
        std::optional<double> min, max;
        double start; // written before the entry
        const char* entered;
        // All three are false when an entry changes nothing: 12.50 over a value of 12.5, or
        // 3000000000 in integer mode, which does not fit an int and leaves 12 standing without
        // marking the field invalid.
        bool accepted, refused, limited;
        double value; // as the mode holds it (float or integer)
        const char* shown;
        char separator = '.';
    };
    // An accepted float entry keeps its text as typed, blanks and exponent included, but a limited
    // one shows the limit: 150 with maximum 100 gives 100. Integer mode cuts towards zero, for
    // limits too, so minimum -2.5 acts as -2 and the entry -7 ends there. A number beyond the
    // double range, 1e999, is held at 1.7e308 yet does not count as limited. Point and comma are
    // both read as a decimal mark, but not one of each in the same entry.
    const Case cases[] = {
        {"float inside", true, 0.0, 100.0, 0, "12.5", true, false, false, 12.5, "12.5"},
        {"float blanks around", true, {}, {}, 0, "  7 ", true, false, false, 7, "  7 "},
        {"float above the maximum", true, 0.0, 100.0, 0, "150", true, false, true, 100, "100"},
        {"float below the minimum", true, 0.0, 100.0, 50, "-3", true, false, true, 0, "0"},
        {"float exponent", true, {}, {}, 0, "1.5e3", true, false, false, 1500, "1.5e3"},
        {"float limited exponent", true, {}, 1e-3, 0, "1e2", true, false, true, 1e-3, "0.001"},
        {"float large limit shows E", true, {}, 2e20, 0, "3e20", true, false, true, 2e20, "2E20"},
        {"float beyond double range", true, {}, {}, 0, "1e999", true, false, false, 1.7e308, "1e999"},
        {"float below double range", true, {}, {}, 5, "1e-999", true, false, false, 0, "1e-999"},
        {"float equal to the value", true, {}, {}, 12.5, "12.50", false, false, false, 12.5, "12.5"},
        {"float NaN limit holds nothing", true, test::NaN, test::NaN, 0, "-1e300", true, false, false, -1e300,
            "-1e300"},
        {"letters", true, {}, {}, 4, "abc", false, true, false, 4, "4"},
        {"two separators", true, {}, {}, 4, "1.2.3", false, true, false, 4, "4"},
        {"empty", true, {}, {}, 4, "", false, true, false, 4, "4"},
        {"sign only", true, {}, {}, 4, "-", false, true, false, 4, "4"},
        {"two signs", true, {}, {}, 4, "--2", false, true, false, 4, "4"},
        {"two mixed signs", true, {}, {}, 4, "+-2", false, true, false, 4, "4"},
        {"non-ASCII digits", true, {}, {}, 4, "\u0661", false, true, false, 4, "4"},
        {"own separator", true, {}, {}, 0, "1,5", true, false, false, 1.5, "1,5", ','},
        {"dot beside a comma separator", true, {}, {}, 1.5, "2.5", true, false, false, 2.5, "2.5", ','},
        {"comma beside a dot separator", true, {}, {}, 0, "1,8", true, false, false, 1.8, "1,8"},
        {"comma with exponent", true, {}, {}, 0, "-2,5E-3", true, false, false, -0.0025, "-2,5E-3"},
        {"a mark of each", true, {}, {}, 4, "1.234,5", false, true, false, 4, "4", ','},
        {"integer comma entry", false, {}, {}, 0, "7,9", true, false, false, 7, "7"},
        {"integer", false, {}, {}, 0, "42", true, false, false, 42, "42"},
        {"integer truncates a float entry", false, {}, {}, 0, "12.7", true, false, false, 12, "12"},
        {"integer truncates towards zero", false, {}, {}, 0, "-12.7", true, false, false, -12, "-12"},
        {"integer above the maximum", false, 0.0, 10.0, 0, "11", true, false, true, 10, "10"},
        {"integer limits are truncated", false, -2.5, {}, 0, "-7", true, false, true, -2, "-2"},
        {"integer too large keeps the value", false, {}, {}, 12, "3000000000", false, false, false, 12, "12"},
        {"integer letters", false, {}, {}, 12, "x1", false, true, false, 12, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNumberEntryRule rule(QLatin1Char(c.separator));
        rule.SetAllowFloat(c.allowFloat);
        if (c.min)
            rule.SetMinimumValue(*c.min);
        if (c.max)
            rule.SetMaximumValue(*c.max);
        rule.SetValue(c.start);
        const TNumberEntryRule::TResult r = rule.Validate(QString::fromUtf8(c.entered));
        EXPECT_EQ(r.Accepted, c.accepted);
        EXPECT_EQ(r.Refused, c.refused);
        EXPECT_EQ(r.Limited, c.limited);
        EXPECT_EQ(rule.Value().toDouble(), c.value);
        EXPECT_EQ(rule.StoredText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(rule.IsValid(), !c.refused);
        EXPECT_EQ(r.ErrorText.isEmpty(), !c.refused) << "a text that is no number is told";
        // Converting a double outside the int range to int is undefined, so rows with values such
        // as 1.7e308 or 2e20 skip this check.
        if (c.allowFloat && std::abs(c.value) < 2147483647.0) {
            EXPECT_EQ(rule.IntValue(), int(c.value)) << "the integer part follows";
        }
    }
}

TEST(NumberEntryRule, RefusalMarksTheFieldUntilAnAcceptedEntry)
{
    TNumberEntryRule rule;
    rule.SetAllowFloat(false);
    ASSERT_TRUE(rule.Validate("12").Accepted);
    EXPECT_TRUE(rule.Validate("abc").Refused);
    EXPECT_FALSE(rule.IsValid());
    // An entry equal to the number mends an invalid field and counts as accepted.
    const auto mended = rule.Validate("12");
    EXPECT_TRUE(mended.Accepted);
    EXPECT_TRUE(rule.IsValid());
    EXPECT_FALSE(rule.Validate("12").Accepted); // now it is no change

    // With ClearWrongInput a refusal empties the text.
    rule.SetClearWrongInput(true);
    EXPECT_TRUE(rule.Validate("1,2,3").Refused);
    EXPECT_EQ(rule.StoredText(), "");
    // The text is gone but the number stays, so after such a refusal the two no longer match.
    EXPECT_EQ(rule.IntValue(), 12);
}

TEST(NumberEntryRule, OwnerSeesTheNewNumberAndMayRefuseIt)
{
    TNumberEntryRule rule;
    rule.SetValue(500.0);
    double seen = 0;
    // Runs after the new number is already in the rule, which is why it can read 950 from
    // FloatValue(). Returning false brings back 500 and its text.
    auto owner = [&](QString& error) {
        seen = rule.FloatValue();
        if (seen > 900) {
            error = "Wavelength too large";
            return false;
        }
        // On acceptance the callback's text is dropped, so ErrorText stays empty.
        error = "ignored when accepted";
        return true;
    };
    auto r = rule.Validate("950", owner);
    EXPECT_EQ(seen, 950);
    EXPECT_TRUE(r.Refused);
    EXPECT_EQ(r.ErrorText, "Wavelength too large");
    EXPECT_EQ(rule.FloatValue(), 500); // reverted
    EXPECT_EQ(rule.StoredText(), "500");

    r = rule.Validate("600", owner);
    EXPECT_TRUE(r.Accepted);
    EXPECT_TRUE(r.ErrorText.isEmpty());
    EXPECT_EQ(rule.FloatValue(), 600);

    // No number: the owner is not asked.
    seen = 0;
    EXPECT_TRUE(rule.Validate("x", owner).Refused);
    EXPECT_EQ(seen, 0);
}

TEST(NumberEntryRule, WrittenValuesAndLimits)
{
    TNumberEntryRule rule;
    // With no limit set, the range read back depends on the mode: ±1.7e308 for float and
    // ±2147483647 for integer.
    EXPECT_EQ(rule.MinimumValue().toDouble(), -1.7e308);
    EXPECT_EQ(rule.MaximumValue().toDouble(), 1.7e308);
    rule.SetAllowFloat(false);
    EXPECT_EQ(rule.MinimumValue().toInt(), -2147483647);
    EXPECT_EQ(rule.MaximumValue().toInt(), 2147483647);
    rule.SetAllowFloat(true);
    // NaN limits read as empty variants; a non-numeric one removes the limit.
    rule.SetMinimumValue(test::NaN);
    // NaN is a limit that is set but holds nothing, while writing an invalid variant brings the
    // default back.
    EXPECT_FALSE(rule.MinimumValue().isValid());
    rule.SetMinimumValue(QVariant());
    EXPECT_EQ(rule.MinimumValue().toDouble(), -1.7e308);
    rule.SetMaximumValue(5e9);
    rule.SetAllowFloat(false);
    // 5e9 does not fit an int, so integer mode gives the largest int instead.
    EXPECT_EQ(rule.MaximumValue().toInt(), 2147483647);

    // 1e20 has no int counterpart and leaves 0 there. A value that is no number sets both sides to
    // their lower limits and empties the text.
    struct Case {
        const char* name;
        QVariant written;
        double floatValue;
        int intValue;
        const char* text;
    } cases[] = {
        {"float above the maximum: no limit", QVariant(250.0), 250, 250, "250"},
        {"ordinal", QVariant(7), 7, 7, "7"},
        {"float too large for the integer", QVariant(1e20), 1e20, 0, "1E20"},
        {"non-numeric: the lower limits", QVariant(QString()), -1.7e308, -2147483647, ""},
        {"boolean", QVariant(true), 1, 1, "1"},
    };
    TNumberEntryRule w(QLatin1Char(','));
    // The first row writes 250 against this maximum of 10 and keeps it: the limits hold for typed
    // entries, not for written values.
    w.SetMaximumValue(10.0);
    w.SetMinimumValue(QVariant());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.SetValue(c.written);
        EXPECT_EQ(w.FloatValue(), c.floatValue);
        EXPECT_EQ(w.IntValue(), c.intValue);
        EXPECT_EQ(w.StoredText(), c.text);
    }
    w.SetValue(0.25);
    EXPECT_EQ(w.StoredText(), "0,25");
}
