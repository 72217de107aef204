/*
 * Checks that number format dialogs edit a copy of the global settings and write it back only on a
 * successful Confirm. A typical test prepares the global manager state, loads a model from it,
 * edits the model's public fields, confirms, and then compares both the changed flag and the
 * manager state. Since that state is shared by the whole process, the fixture resets it around its
 * tests, and the plain tests that depend on it call InitNumberFormats themselves. The later tests
 * cover the single-format state and the time limits in the same way.
 */
#include "charts/FormatSettingsModel.h"

#include "core/GlobalPaths.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

class FormatSettingsModelTest : public ::testing::Test {
protected:
    void SetUp() override { InitNumberFormats(); }
    void TearDown() override
    {
        // InitNumberFormats is not relied on to restore the CSV separator, which Confirm may have
        // moved, so it is put back by hand.
        CsvSeparator = m_csv;
        InitNumberFormats();
    }

    // The dialog shown over the current manager state on a system whose separator is systemSeparator.
    TFormatSettingsModel shown(QChar systemSeparator = QLatin1Char(','))
    {
        TFormatSettingsModel model;
        // Load takes its values from the manager at this moment, so a test must set up the stored
        // state before it calls shown().
        model.Load(systemSeparator);
        return model;
    }

    static size_t rowOf(const TFormatSettingsModel& model, TValueClass key)
    {
        for (size_t i = 0; i < model.Rows.size(); ++i)
            if (model.Rows[i].Key == key)
                return i;
        // A missing key gives the row count, which is no valid index; callers use the result
        // unchecked and so need a key that has a row.
        return model.Rows.size();
    }

private:
    // Initialised when the fixture object is built, before SetUp and the test body run, so it
    // holds the separator from before the test.
    QString m_csv = CsvSeparator;
};

TEST_F(FormatSettingsModelTest, ShowsTheSeventeenRowsInOrderAndOffersTheSeparatorOnlyOffAPointLocale)
{
    const TFormatSettingsModel model = shown();
    ASSERT_EQ(model.Rows.size(), 17u);
    EXPECT_EQ(model.Rows.front().Name, QStringLiteral("Raw Data Values (Units)"));
    EXPECT_EQ(model.Rows[7].Name, QStringLiteral("Temperature Values (°C)"));
    EXPECT_EQ(model.Rows.back().Name, QStringLiteral("Injection Volumes"));
    EXPECT_TRUE(model.SeparatorChoiceEnabled());
    // With a point as the system separator there is no choice to offer; with the comma used above
    // there is.
    EXPECT_FALSE(shown(QLatin1Char('.')).SeparatorChoiceEnabled());
    EXPECT_EQ(model.DecimalSeparatorText(), QStringLiteral("(Decimal separator: , )"));
}

TEST_F(FormatSettingsModelTest, RowsLoadAndReadTheirFormat)
{
    struct Case {
        TNumberFormatDef format;
        bool scientific;
        bool switchOn;
        bool detailsEnabled;
    };
    // Scientific format locks the details. Of the other two, tnFloat loads with the switch off and
    // tnGeneral with it on, and reading the row back must give the same definition each time.
    const Case cases[] = {
        {{3, tnScience, false}, true, true, false},
        {{2, tnFloat, true}, false, false, true},
        {{4, tnGeneral, false}, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.Digits);
        const TFormatRowControls row = LoadFormatRow(c.format);
        EXPECT_EQ(row.Scientific, c.scientific);
        EXPECT_EQ(row.Switch, c.switchOn);
        EXPECT_EQ(row.DetailsEnabled(), c.detailsEnabled);
        EXPECT_EQ(ReadFormatRow(row, 0), c.format);
    }
    TFormatRowControls wrong = LoadFormatRow({2, tnFloat, false});
    wrong.Digits = 40;
    wrong.DigitsValid = false;
    // The 40 is flagged invalid, so the digits come from the fallback argument, 2.
    EXPECT_EQ(ReadFormatRow(wrong, 2).Digits, 2);
}

TEST_F(FormatSettingsModelTest, HintsFollowTheExponentsAndTheChosenSeparator)
{
    TFormatSettingsModel model = shown();
    // Both exponents are entered as positive numbers: 3 stands for 10^3 = 1000 as the upper limit,
    // 4 for 10^-4 = 0.0001 as the lower one.
    model.SetMaxExponent(3, true);
    model.SetMinExponent(4, true);
    EXPECT_EQ(model.MaxLabel(), QStringLiteral("[= 1000]"));
    EXPECT_EQ(model.MinLabel(), QStringLiteral("[= 0,0001]"));
    EXPECT_EQ(model.HintSwitch(),
        QStringLiteral("²) Switch to scientific format for values above 1000 or between 0 and 0,0001"));
    EXPECT_EQ(model.HintFixed(),
        QStringLiteral("¹) Always display digits (e.g. 1,200 instead of 1,2 if three digits are defined)"));
    // The labels follow the mode chosen in the model at once, without a Confirm.
    model.DecimalSeparatorMode = 1;
    EXPECT_EQ(model.MinLabel(), QStringLiteral("[= 0.0001]"));
    // An invalid entry leaves the limit as it was.
    model.SetMaxExponent(99, false);
    EXPECT_EQ(model.MaxLabel(), QStringLiteral("[= 1000]"));
}

TEST_F(FormatSettingsModelTest, ANewSeparatorEqualToTheCsvSeparatorMovesIt)
{
    struct Case {
        uint16_t storedMode;
        uint16_t chosenMode;
        QString csvBefore;
        QString csvAfter;
    };
    // With a comma as system separator, mode 0 means comma and mode 1 means point. Choosing the
    // point while the CSV separator is a point moves the latter to a comma; choosing the comma
    // while it is a comma moves it to a semicolon. A semicolon collides with neither and stays.
    const Case cases[] = {
        {0, 1, QStringLiteral("."), QStringLiteral(",")},
        {1, 0, QStringLiteral(","), QStringLiteral(";")},
        {0, 1, QStringLiteral(";"), QStringLiteral(";")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csvBefore.toStdString());
        // The stored mode has to differ from the chosen one before loading, or Confirm would have
        // no separator change to report.
        SetDecimalSeparatorMode(c.storedMode);
        CsvSeparator = c.csvBefore;
        TFormatSettingsModel model = shown(QLatin1Char(','));
        model.DecimalSeparatorMode = c.chosenMode;
        bool changed = false;
        EXPECT_EQ(model.Confirm(changed), TFormatConfirm::Stored);
        EXPECT_TRUE(changed);
        EXPECT_EQ(GetDecimalSeparatorMode(), c.chosenMode);
        EXPECT_EQ(CsvSeparator, c.csvAfter);
    }
}

TEST_F(FormatSettingsModelTest, RowsAtTheirDefaultStayNotUserDefinedAndCountAsNoChange)
{
    TFormatSettingsModel model = shown();
    const size_t fp = rowOf(model, vFP);
    // Flipping the switch first gives ResetRow something to undo; the row then equals its default
    // again and Confirm must see no change.
    model.Rows[fp].Controls.Switch = !model.Rows[fp].Controls.Switch;
    model.ResetRow(fp);
    // Starts as true so that the false expected below must have been written by Confirm.
    bool changed = true;
    EXPECT_EQ(model.Confirm(changed), TFormatConfirm::Stored);
    EXPECT_FALSE(changed);
    for (const TUserChangableFormat& f : StandardFormats())
        EXPECT_FALSE(f.UserDefined) << f.Caption.toStdString();

    // A real change is stored for every class the entry covers; back at the default it is no longer the user's.
    model = shown();
    model.Rows[fp].Controls = LoadFormatRow({5, tnFloat, true});
    ASSERT_EQ(model.Confirm(changed), TFormatConfirm::Stored);
    EXPECT_TRUE(changed);
    // The row was found through vFP but is read back through vAni, which shows that one entry
    // serves several value classes.
    EXPECT_EQ(GetCurrentNumberFormat(vAni), (TNumberFormatDef {5, tnFloat, true}));
    model = shown();
    EXPECT_EQ(model.Rows[fp].Controls.Digits, 5);
    // Confirming a freshly loaded dialog without edits is no change, even though the row holds a
    // user format.
    model.Confirm(changed);
    EXPECT_FALSE(changed);
    // Going back to the default does count as a change here, because the stored format was the
    // user's 5 digits.
    model.ResetRow(fp);
    model.Confirm(changed);
    EXPECT_TRUE(changed);
    // Rows and StandardFormats share their order, so the row index is valid for both.
    EXPECT_FALSE(StandardFormats()[fp].UserDefined);
    EXPECT_EQ(GetCurrentNumberFormat(vAni), GetDefaultNumberFormat(vAni));
}

TEST_F(FormatSettingsModelTest, ARefusedTimeFormatStoresNothing)
{
    struct Case {
        QString format;
        QString separator;
        TFormatConfirm result;
        QString caption;
    };
    // A format of blanks only counts as missing, even with a separator given.
    const Case cases[] = {
        {QStringLiteral("hh:mm"), QString(), TFormatConfirm::MissingTimeSeparator,
            QStringLiteral("Missing Time Separator")},
        {QStringLiteral("   "), QStringLiteral(":"), TFormatConfirm::MissingTimeFormat,
            QStringLiteral("Missing Time Format")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        // Each case starts from the defaults, so the values expected at the end of the loop do not
        // depend on the case before.
        InitNumberFormats();
        TNumberFormatOptions options = GetNumberFormatOptions();
        options.KinTimesAllwaysInSec = 2;
        SetNumberFormatOptions(options);
        TFormatSettingsModel model = shown();
        // These edits are valid in themselves. They are made so that the checks below can tell
        // whether Confirm stored a part of the dialog before it refused the time entry: the limit
        // must still be 6, not 3.
        model.SetMaxExponent(3, true);
        model.DecimalSeparatorMode = 1;
        model.Rows[0].Controls = LoadFormatRow({5, tnFloat, true});
        model.TimeMode = 2;
        model.TimeFormatText = c.format;
        model.TimeSeparatorText = c.separator;
        bool changed = true;
        EXPECT_EQ(model.Confirm(changed), c.result);
        EXPECT_FALSE(changed);
        EXPECT_EQ(TFormatSettingsModel::MessageCaption(c.result), c.caption);
        EXPECT_EQ(GetNumberFormatOptions().MaxPreDecDigits, 6);
        EXPECT_EQ(GetDecimalSeparatorMode(), 0);
        EXPECT_FALSE(StandardFormats()[0].UserDefined);
    }
    EXPECT_EQ(TFormatSettingsModel::MessageText(TFormatConfirm::MissingTimeSeparator),
        QStringLiteral("Please enter a time seperator character!"));
}

TEST_F(FormatSettingsModelTest, ResetAllChangesTheDialogOnlyUntilOk)
{
    TNumberFormatOptions options = GetNumberFormatOptions();
    options.MaxPreDecDigits = 4;
    options.MaxAfterDecDigits = 5;
    SetNumberFormatOptions(options);
    SetDecimalSeparatorMode(1);
    StandardFormats()[2].UserDefined = true;
    StandardFormats()[2].Digits = 1;
    // The entry above was edited in place rather than through a setter, so the current formats
    // have to be recomputed before the dialog loads.
    RecomputeCurrentFormats();

    TFormatSettingsModel model = shown();
    model.ResetAll();
    EXPECT_EQ(model.MaxExponent, 6);
    EXPECT_EQ(model.DecimalSeparatorMode, 0);
    // Cancel: nothing reached the manager.
    EXPECT_EQ(GetNumberFormatOptions().MaxPreDecDigits, 4);
    EXPECT_EQ(GetNumberFormatOptions().MaxAfterDecDigits, 5);
    EXPECT_EQ(GetDecimalSeparatorMode(), 1);
    EXPECT_TRUE(StandardFormats()[2].UserDefined);

    bool changed = false;
    // Only now do the reset values replace the stored ones: the limits go from 4 and 5 to 6 and 6,
    // the separator mode from 1 to 0.
    EXPECT_EQ(model.Confirm(changed), TFormatConfirm::Stored);
    EXPECT_TRUE(changed);
    EXPECT_EQ(GetNumberFormatOptions().MaxPreDecDigits, 6);
    EXPECT_EQ(GetNumberFormatOptions().MaxAfterDecDigits, 6);
    EXPECT_EQ(GetDecimalSeparatorMode(), 0);
    EXPECT_FALSE(StandardFormats()[2].UserDefined);
}

TEST_F(FormatSettingsModelTest, TheTimeDisplayCountsAsAChange)
{
    bool changed = false;
    TFormatSettingsModel model = shown();
    model.TimeMode = 1;
    model.Confirm(changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(GetNumberFormatOptions().KinTimesAllwaysInSec, 1);

    // Automatic mode: limits changed by the advanced dialog meanwhile.
    model = shown();
    model.TimeMode = 0;
    TNumberFormatOptions options = GetNumberFormatOptions();
    options.KinTimesLowerBorder = 120;
    SetNumberFormatOptions(options);
    model.Confirm(changed);
    EXPECT_TRUE(changed);

    // The user's format and separator, taken trimmed and by their first character.
    model = shown();
    model.TimeMode = 2;
    // Mode 2 is confirmed by itself first, so that the next Confirm is about the two texts.
    model.Confirm(changed);
    model.TimeFormatText = QStringLiteral(" mm:ss ");
    model.TimeSeparatorText = QStringLiteral("-x");
    model.Confirm(changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(GetNumberFormatOptions().KinTimeFormat, QStringLiteral("mm:ss"));
    EXPECT_EQ(GetFormatSettings().TimeSeparator, QLatin1Char('-'));
    // Repeating Confirm on the same model reports nothing, so the values stored by the previous
    // call are the new basis for comparison.
    model.Confirm(changed);
    EXPECT_FALSE(changed);
}

TEST(NumberSettingsStateTest, StandardSettingsUsedUntilAControlChangesTheFormat)
{
    InitNumberFormats();
    TNumberSettingsState state;
    const TNumberFormatRec standard {vOd, false, 3, tnGeneral, false};
    // Both arguments are the same record, so the state begins as defaulted.
    state.SetFormat(standard, standard);
    EXPECT_TRUE(state.Defaulted());
    TNumberSettingsState::TControls controls = state.Controls();
    EXPECT_FALSE(controls.Scientific);
    EXPECT_TRUE(controls.Switch);

    QString message;
    controls.Switch = false;
    // Turning the switch off turns tnGeneral into tnFloat, and this difference from the standard
    // ends the defaulted state.
    EXPECT_TRUE(state.DataChanged(controls, true, message));
    EXPECT_EQ(state.Current.Format, tnFloat);
    EXPECT_FALSE(state.Defaulted());
    state.ResetToStandard();
    EXPECT_TRUE(state.Defaulted());

    controls = state.Controls();
    // 7 is above the upper limit of 6, so it is refused even though the entry is passed as valid,
    // and the current 3 digits stay.
    controls.Digits = 7;
    EXPECT_FALSE(state.DataChanged(controls, true, message));
    EXPECT_EQ(message, QStringLiteral("Please enter a integer number between 0 and 6"));
    EXPECT_EQ(state.Current.Digits, 3);
    // With Scientific set, the digits entry no longer blocks the change, although it still holds 7
    // and is now passed as invalid.
    controls.Scientific = true;
    EXPECT_TRUE(state.DataChanged(controls, false, message));
    EXPECT_EQ(state.Current.Format, tnScience);

    EXPECT_EQ(TNumberSettingsState::GroupCaption(QStringLiteral("A01 Format Settings")),
        QStringLiteral(" A01 Format Settings "));
    // A blank title falls back to the general caption; both forms carry one space at each end.
    EXPECT_EQ(TNumberSettingsState::GroupCaption(QStringLiteral("  ")), QStringLiteral(" Number Format Settings "));
}

TEST(AdvancedKinSettingsTest, LimitLabelsSaySecondOrSeconds)
{
    InitNumberFormats();
    struct Case {
        double seconds;
        bool hour;
        const char* text;
    };
    // Only exactly 1 takes the singular, and the hour label drops the trailing "and".
    const Case cases[] = {
        {1, false, "1 second and"},
        {2, false, "2 seconds and"},
        {1, true, "1 second"},
        {18000, true, "18000 seconds"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdvancedKinLimitText(c.seconds, c.hour), QString::fromLatin1(c.text));
}

TEST(AdvancedKinSettingsTest, LimitsLoadAndOnlyValidEntriesAreStored)
{
    InitNumberFormats();
    TNumberFormatOptions options = GetNumberFormatOptions();
    options.KinTimesSecondMilliSecondBorder = 2;
    options.KinTimesLowerBorder = 300;
    options.KinTimesUpperBorder = 18000;
    SetNumberFormatOptions(options);
    const TAdvancedKinLimits loaded = LoadAdvancedKinLimits();
    EXPECT_EQ(loaded.Milliseconds.Seconds, 2);
    EXPECT_EQ(loaded.Minutes.Seconds, 300);
    EXPECT_EQ(loaded.Hours.Seconds, 18000);

    // Each entry carries its own valid flag, so one bad entry does not stop the others: 5 and 7200
    // are stored, the 0 is skipped.
    StoreAdvancedKinLimits({{5, true}, {0, false}, {7200, true}});
    const TNumberFormatOptions stored = GetNumberFormatOptions();
    EXPECT_EQ(stored.KinTimesSecondMilliSecondBorder, 5);
    EXPECT_EQ(stored.KinTimesLowerBorder, 300); // the wrong entry kept its limit
    EXPECT_EQ(stored.KinTimesUpperBorder, 7200);
    // No fixture cleans up after this test, so it removes its changed limits itself.
    InitNumberFormats();
}

TEST(FormatSettingsRulesTest, TimeModeAndDetailsFollowTheChoices)
{
    EXPECT_EQ(TFormatSettingsModel::TimeModeOf(false, false), 0);
    EXPECT_EQ(TFormatSettingsModel::TimeModeOf(true, false), 1);
    EXPECT_EQ(TFormatSettingsModel::TimeModeOf(false, true), 2);
    EXPECT_TRUE(TNumberSettingsState::DetailsEnabled(true));
    EXPECT_FALSE(TNumberSettingsState::DetailsEnabled(false));
}

} // namespace
