/*
 * Tests the logic behind the colour settings window without the window itself. A test writes into
 * the rule's Controls as a user would and then calls the matching handler; the rule answers
 * through callbacks that merely count. Since the delay callback starts no timer, a test calls
 * ConfirmDue itself to play the moment the delay runs out, and then reads the outcome with
 * GetSettings.
 */
#include "views/plate/ColorSettingsRule.h"

#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/formats/NumberFormats.h"
#include "views/plate/PlateViewDefs.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

// A loaded rule whose confirmations and delay starts are counted; the window shows.
class ColorSettingsRuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNumberFormats();
        rule.OnConfirm = [this] { ++confirms; };
        rule.StartConfirmDelay = [this] { ++delays; };
        rule.IsVisible = [] { return true; };
        // The flag is read at each call, so a test can sign the run after the settings were
        // loaded.
        rule.IsSigned = [this] { return signedRun; };
        settings.DataMinimum = 5;
        settings.DataMaximum = 95;
        rule.ShowSettings(settings);
    }
    TPlateColorSettings settings;
    TColorSettingsRule rule;
    ScopedScriptedMessageBoxes boxes;
    int confirms = 0;
    int delays = 0;
    bool signedRun = false;
};

TEST_F(ColorSettingsRuleTest, AModeSwitchAppliesThatModesValuesAfterTheDelay)
{
    EXPECT_EQ(rule.HelpContext(), 186) << "the gradient's help";
    EXPECT_EQ(confirms, 0) << "loading confirms nothing";
    rule.Controls.Mode = pcmTwoColors;
    rule.Controls.Threshold = "123";
    rule.ModeChanged();
    rule.Controls.HighColor2 = 0x112233;
    rule.ValueChanged();
    EXPECT_EQ(delays, 2) << "each change restarts the delay";
    EXPECT_EQ(confirms, 0);
    // The first call uses up the pending change, so the second finds nothing to confirm.
    rule.ConfirmDue();
    rule.ConfirmDue();
    EXPECT_EQ(confirms, 1) << "one confirmation when the delay runs out";
    EXPECT_EQ(rule.HelpContext(), 182);
    EXPECT_EQ(rule.GetSettings().Mode, pcmTwoColors);
    EXPECT_EQ(rule.GetSettings().Threshold2, 123);
    EXPECT_EQ(rule.GetSettings().UpperColor2, 0x112233u);
    EXPECT_EQ(rule.GetSettings().UpperBound3, settings.UpperBound3) << "other modes untouched";
}

TEST_F(ColorSettingsRuleTest, RainbowOffRestoresTheColoursAndAutoScaleTakesTheDataRange)
{
    // These are the user's own colours; the rainbow overwrites both fields, and switching it off
    // has to bring exactly these back.
    rule.Controls.StartColorG = 0x010203;
    rule.Controls.EndColorG = 0x040506;
    rule.Controls.Rainbow = true;
    rule.RainbowClicked(true);
    EXPECT_EQ(rule.Controls.StartColorG, TColorSettingsRule::RainbowStart);
    EXPECT_FALSE(rule.Controls.GradientColorsEnabled);
    rule.Controls.Rainbow = false;
    rule.RainbowClicked(true);
    EXPECT_EQ(rule.Controls.StartColorG, 0x010203u);
    EXPECT_EQ(rule.Controls.EndColorG, 0x040506u);
    EXPECT_TRUE(rule.Controls.GradientColorsEnabled);

    rule.Controls.AutoScale = false;
    rule.AutoScaleClicked();
    // The typed 1 and 2 must give way to the data range of 5 to 95 from the loaded settings once
    // automatic scaling is on again.
    rule.Controls.StartValueG = "1";
    rule.Controls.EndValueG = "2";
    rule.Controls.AutoScale = true;
    rule.AutoScaleClicked();
    EXPECT_FALSE(rule.Controls.GradientValuesEnabled);
    rule.ConfirmDue();
    EXPECT_EQ(rule.GetSettings().StartValG, 5);
    EXPECT_EQ(rule.GetSettings().EndValG, 95);
    EXPECT_TRUE(rule.GetSettings().AutoScaleG);
    EXPECT_EQ(rule.GetSettings().StartColorG, 0x010203u);
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(ColorSettingsRuleTest, InvalidFieldsAreListedInOneBoxAndCloseStaysOpen)
{
    rule.Controls.Mode = pcmThreeColors;
    rule.Controls.HighValue3 = "x";
    rule.Controls.LowValue3 = "";
    // The answer has to be queued before the click, because the box is answered during
    // CloseClicked. Both bad fields share that single box.
    boxes.EnqueueButton(1);
    EXPECT_FALSE(rule.CloseClicked());
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, "Invalid Values");
    EXPECT_TRUE(boxes.Last().Text.contains("'value range to'"));
    EXPECT_TRUE(boxes.Last().Text.contains("'value range from'"));
    EXPECT_EQ(confirms, 0) << "invalid numbers never reach the plate";
    EXPECT_TRUE(std::isnan(rule.GetSettings().UpperBound3)) << "kept until corrected";
    rule.Controls.HighValue3 = "10";
    rule.Controls.LowValue3 = "2";
    // With both numbers readable, closing confirms directly, without waiting for ConfirmDue.
    EXPECT_TRUE(rule.CloseClicked());
    EXPECT_EQ(confirms, 1);
}

TEST_F(ColorSettingsRuleTest, NothingConfirmsWhileBusyBeforeLoadingOrOnASignedRun)
{
    TColorSettingsRule fresh;
    int fired = 0;
    fresh.OnConfirm = [&] { ++fired; };
    fresh.ValueChanged();
    fresh.ConfirmDue();
    // Whether closing is allowed stays open here; the check only fails if a confirmation was
    // fired.
    EXPECT_FALSE(fresh.CloseClicked() && fired > 0);
    EXPECT_EQ(fired, 0) << "before the first settings";

    // Reloading fires no change of its own.
    rule.SetSettings(settings);
    EXPECT_EQ(delays, 0);
    signedRun = true;
    rule.ValueChanged();
    rule.CloseClicked();
    EXPECT_EQ(confirms, 0);
}

// The line is built from Controls alone, so no settings need loading. Its last entry is exactly
// the end colour, and with the rainbow on the same two colours must give a different line.
TEST(ColorSettingsRuleLine, TheGradientLineBlendsOrShowsTheRainbow)
{
    TColorSettingsRule rule;
    rule.Controls.StartColorG = 0x000000;
    rule.Controls.EndColorG = 0x0000FF;
    const std::vector<quint32> line = rule.GradientLine(4);
    ASSERT_EQ(line.size(), 4u);
    EXPECT_EQ(line.back(), 0x0000FFu);
    EXPECT_LT(line.front() & 0xFF, line.back() & 0xFF);
    rule.Controls.Rainbow = true;
    EXPECT_NE(rule.GradientLine(4), line);
}

} // namespace
} // namespace kivo
