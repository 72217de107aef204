/*
 * Checks how the axis settings state loads an axis into dialog controls, judges the entries and
 * writes them back, with neither widgets nor a chart. The usual path is to build an axis with
 * odAxis, call Load, change Controls and hand a recording target to Apply, then compare what was
 * recorded. Load has to come first, since Apply writes nothing without an axis. The recorder runs
 * the real scaling rule on its own copy of the scale, so range refusals arise as they do in a
 * chart. The static page helpers are checked from tables and need no loaded state.
 */
#include "charts/AxisSettingsState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace kivo;

namespace {

// Records what Apply writes; the scaling check is the charts' own rule on a copy of the axis' scale.
class RecordingAxisTarget : public IAxisSettingsTarget {
public:
    // Copies the scale, so Apply never changes the axis the test loaded from. The upper limit of
    // 1.7e308 is close to the largest double and so does not restrict the ranges used here.
    explicit RecordingAxisTarget(const TAxisDialogAxis& axis)
        : Scale(axis.Scale)
        , Limits {axis.LowerLimit, 1.7e308, axis.NumberFormat}
    { }

    void SetChartTitle(const QStringList& lines) override { ChartTitle = lines; }
    void SetAxisTitle(const QString& title) override { AxisTitle = title; }
    void SetLabelFormat(const TNumberFormatRec& format) override { Format = format; }
    // The rule may clear log, and through the reference that reaches the caller. The kivo:: prefix
    // is needed because this member hides the free function of the same name.
    bool CheckAxisScaling(
        bool autoScale, bool zeroBased, bool& log, double minimum, double maximum, QString& message) override
    {
        ++Checks;
        return kivo::CheckAxisScaling(Scale, Limits, autoScale, zeroBased, log, minimum, maximum, message);
    }
    void SetAxisVisible(bool visible) override { Visible = visible; }
    void SetIncrement(double increment, bool automatic) override
    {
        Increment = increment;
        AutoIncrement = automatic;
    }
    // Counts completed applies only; a refused Apply must leave the count at 0.
    void Applied(bool) override { ++AppliedCount; }

    TAxisScale Scale;
    TAxisLimits Limits;
    // Optional, so that a title never written can be told from one written as an empty list.
    std::optional<QStringList> ChartTitle;
    QString AxisTitle;
    std::optional<TNumberFormatRec> Format;
    int Checks = 0;
    bool Visible = false;
    std::optional<double> Increment;
    bool AutoIncrement = false;
    int AppliedCount = 0;
};

// A linear axis from 0 to 2 drawn in OD with three fixed decimals unless given otherwise.
TAxisDialogAxis odAxis(TNumberFormatRec format = {vOd, true, 3, tnFloat, false})
{
    TAxisDialogAxis axis;
    axis.ChartTitle = {QStringLiteral("Signal"), QStringLiteral("second line")};
    axis.NumberFormat = format;
    axis.Scale.SetMinMax(0, 2);
    // The data end inside the 0 to 2 range, so shown ends and data ends cannot be mistaken for
    // each other.
    axis.Scale.DataMinimum = 0.1;
    axis.Scale.DataMaximum = 1.9;
    axis.Scale.DataPositiveMinimum = 0.1;
    axis.Title = QStringLiteral("OD");
    // NaN means no lower limit; the scaling rule skips the check then.
    axis.LowerLimit = std::nan("");
    return axis;
}

class AxisSettingsStateTest : public ::testing::Test {
protected:
    // Initialising before and after each test keeps number formats from carrying over between
    // tests in either direction.
    void SetUp() override { InitNumberFormats(); }
    void TearDown() override { InitNumberFormats(); }
};

TEST_F(AxisSettingsStateTest, LoadingFollowsTheScaleAndTheLimits)
{
    // The first four values after the name set up the axis; the six in the last row are the
    // control states expected from Load.
    struct Case {
        const char* name;
        bool automatic, autoMin, log;
        double lowerLimit;
        bool autoScale, zeroBased, zeroEnabled, zeroVisible, minMaxEnabled, incrementEnabled;
    };
    // "from zero" and "lower limit 10" differ only in the limit. With 0, auto scale and zero based
    // are both on and the ends are locked; with 10, both are off, the zero box is hidden and the
    // ends can be edited. A logarithmic axis keeps the zero box visible but disabled, and its
    // increment is disabled too.
    const Case cases[] = {
        {"manual", false, false, false, std::nan(""), false, false, false, true, true, true},
        {"automatic", true, true, false, std::nan(""), true, false, true, true, false, true},
        {"from zero", false, true, false, 0, true, true, true, true, false, true},
        {"logarithmic", true, true, true, std::nan(""), true, false, false, true, false, false},
        {"lower limit 10", false, true, false, 10, false, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAxisDialogAxis axis = odAxis();
        // SetAutomatic also affects the minimum, so the minimum's own flag has to be set after it
        // or the row's value would be lost.
        axis.Scale.SetAutomatic(c.automatic);
        axis.Scale.SetAutomaticMinimum(c.autoMin);
        axis.Scale.Logarithmic = c.log;
        axis.LowerLimit = c.lowerLimit;
        TAxisSettingsState state;
        state.Load(axis);
        const TAxisDialogControls& controls = state.Controls;
        EXPECT_EQ(controls.AutoScale, c.autoScale);
        EXPECT_EQ(controls.ZeroBased, c.zeroBased);
        EXPECT_EQ(controls.ZeroBasedEnabled, c.zeroEnabled);
        EXPECT_EQ(controls.ZeroBasedVisible, c.zeroVisible);
        EXPECT_EQ(controls.MinMaxEnabled, c.minMaxEnabled);
        EXPECT_EQ(controls.IncrementEnabled, c.incrementEnabled);
        // The axis title list has two lines, but the control shows only the first.
        EXPECT_EQ(controls.ChartTitle, QStringLiteral("Signal"));
        EXPECT_EQ(controls.Description, QStringLiteral("OD"));
        EXPECT_FALSE(controls.TimeLabelVisible);
    }
}

TEST_F(AxisSettingsStateTest, LoadingShowsEndsAsTheyAreDisplayedAndTheTimeUnit)
{
    TAxisDialogAxis axis = odAxis();
    axis.Scale.SetMinMax(0.12345, 2);
    TAxisSettingsState state;
    state.Load(axis);
    EXPECT_DOUBLE_EQ(state.Controls.Minimum, 0.123);
    EXPECT_TRUE(state.Controls.AllowFloat);
    EXPECT_EQ(TAxisSettingsState::FormatText(state.AxisFormat), QStringLiteral("Floating-Point Representation"));
    EXPECT_EQ(TAxisSettingsState::DigitsText(state.AxisFormat), QStringLiteral("Digits: 3"));

    axis = odAxis({vCycleTimeM, false, 0, tnGeneral, false});
    axis.Scale.SetMinMax(0, 1.8);
    // Loads into the state already used above, so the minutes axis must fully replace the OD axis.
    state.Load(axis);
    EXPECT_TRUE(state.Controls.TimeLabelVisible);
    EXPECT_EQ(state.Controls.TimeLabel, QStringLiteral("Time values in minutes:"));
    // Shown as "1 min 48 s", no plain number: the end stays 1.8 minutes, never the 148 of its digits.
    EXPECT_EQ(state.FormatEntryValue(1.8), QStringLiteral("1 min 48 s"));
    EXPECT_DOUBLE_EQ(state.Controls.Maximum, 1.8);
}

TEST_F(AxisSettingsStateTest, ApplyRoundsTheIncrementToWhatTheLabelsShow)
{
    struct Case {
        double entered;
        double taken;
        bool automatic;
    };
    // With three digits 0.12345 becomes 0.123. Rounding 0.0004 would give 0, which stands for an
    // automatic increment, so a small entry like this is kept as typed.
    const Case cases[] = {
        {0, 0, true},
        {0.0004, 0.0004, false},
        {0.25, 0.25, false},
        {0.12345, 0.123, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        const TAxisDialogAxis axis = odAxis();
        TAxisSettingsState state;
        state.Load(axis);
        state.Controls.Increment = c.entered;
        RecordingAxisTarget target(axis);
        const TAxisApplyResult result = state.Apply(target);
        EXPECT_TRUE(result.Applied);
        // Stops the test if no increment was written, as the next line dereferences the optional.
        ASSERT_TRUE(target.Increment);
        EXPECT_DOUBLE_EQ(*target.Increment, c.taken);
        EXPECT_EQ(target.AutoIncrement, c.automatic);
        EXPECT_EQ(target.AppliedCount, 1);
    }
}

TEST_F(AxisSettingsStateTest, ApplyWritesTitlesAndTheExplicitFlag)
{
    const TAxisDialogAxis axis = odAxis();
    TAxisSettingsState state;
    state.Load(axis);
    // A title of blanks only is written as an empty list. The later " New title" keeps its leading
    // space, so blanks decide whether there is a title but are not cut from it.
    state.Controls.ChartTitle = QStringLiteral("  ");
    state.Controls.Description = QStringLiteral("Signal in OD");
    // The loaded format is explicit; choosing the default format again must clear that flag.
    state.SetEditedFormat(state.DefaultFormat);
    RecordingAxisTarget target(axis);
    state.Apply(target);
    ASSERT_TRUE(target.ChartTitle);
    EXPECT_TRUE(target.ChartTitle->isEmpty());
    EXPECT_EQ(target.AxisTitle, QStringLiteral("Signal in OD"));
    ASSERT_TRUE(target.Format);
    EXPECT_FALSE(target.Format->Explicit);

    state.Controls.ChartTitle = QStringLiteral(" New title");
    // The edited format carries digits, notation and the fixed flag but no value class, so the vOd
    // checked below has to come from the axis.
    state.SetEditedFormat({5, tnScience, false});
    state.Apply(target);
    EXPECT_EQ(*target.ChartTitle, QStringList {QStringLiteral(" New title")});
    EXPECT_TRUE(target.Format->Explicit);
    EXPECT_EQ(target.Format->Format, tnScience);
    EXPECT_EQ(target.Format->ValueClass, vOd);
}

TEST_F(AxisSettingsStateTest, RefusedAppliesNameTheEntryOrTheMessage)
{
    TAxisDialogAxis axis = odAxis();
    TAxisSettingsState state;
    state.Load(axis);
    // An entry that is not valid stops Apply before the scaling rule runs, hence the 0 checks
    // expected below.
    state.Controls.MinimumValid = false;
    EXPECT_FALSE(state.EntriesValid());
    RecordingAxisTarget target(axis);
    TAxisApplyResult result = state.Apply(target);
    EXPECT_EQ(result.Focus, TAxisEntry::Minimum);
    EXPECT_EQ(target.Checks, 0);

    // Auto scale asked while the minimum is wrong: the entry keeps the focus and auto scale is off again.
    state.Controls.AutoScale = true;
    EXPECT_EQ(state.AutoScaleChanged(true), TAxisEntry::Minimum);
    EXPECT_FALSE(state.Controls.AutoScale);

    // Loading again makes the minimum entry valid, so the next refusal can only be due to the
    // increment.
    state.Load(axis);
    // -1 reads as a number but is out of range, which gives a message. An entry marked invalid, as
    // further down, returns the field to focus instead.
    state.Controls.Increment = -1;
    result = state.Apply(target);
    EXPECT_FALSE(result.Applied);
    EXPECT_EQ(
        result.Message, QStringLiteral("Invalid increment Value!\rValue must be a valid real positive number!\r"));
    EXPECT_EQ(target.AppliedCount, 0);
    state.Controls.IncrementValid = false;
    EXPECT_EQ(state.Apply(target).Focus, TAxisEntry::Increment);
}

TEST_F(AxisSettingsStateTest, LogarithmicScalingOfNegativeValuesFallsBackToLinear)
{
    TAxisDialogAxis axis = odAxis();
    axis.Scale.SetAutomatic(true);
    axis.Scale.DataMinimum = -1;
    // All data are negative, from -1 to -0.5, so there is no smallest positive value.
    axis.Scale.DataPositiveMinimum = std::nan("");
    axis.Scale.DataMaximum = -0.5;
    TAxisSettingsState state;
    state.Load(axis);
    // The control is set first and LogChanged called after it, in the order a click on the box
    // would produce; the call then disables the increment.
    state.Controls.Log = true;
    state.LogChanged();
    EXPECT_FALSE(state.Controls.IncrementEnabled);
    RecordingAxisTarget target(axis);
    const TAxisApplyResult result = state.Apply(target);
    EXPECT_FALSE(result.Applied);
    EXPECT_FALSE(result.Message.isEmpty());
    // A refusal must also take the controls back to linear, otherwise the dialog would show a
    // scaling the axis does not have.
    EXPECT_FALSE(state.Controls.Log);
    EXPECT_TRUE(state.Controls.IncrementEnabled);
    EXPECT_EQ(target.AppliedCount, 0);
}

TEST_F(AxisSettingsStateTest, NothingHappensWithoutAnAxis)
{
    TAxisSettingsState state;
    RecordingAxisTarget target(odAxis());
    EXPECT_FALSE(state.Apply(target).Applied);
    // Still unset, so not even the title, which Apply writes for a loaded axis, reached the
    // target.
    EXPECT_FALSE(target.ChartTitle);
    EXPECT_TRUE(state.FormatEntryValue(1.5).isEmpty());
}

TEST_F(AxisSettingsStateTest, PagesLoadTheirAxisAndTheFormatBoxShowsTheEditedFormat)
{
    struct Case {
        int page;
        int verticalIndex;
        int32_t id;
    };
    // Vertical indexes count from 0 and vertical IDs from 1, so index 2 gives ID 3. The horizontal
    // axis is 0 and the depth axis -1, whatever the index.
    const Case cases[] = {{apVertical, 0, 1}, {apVertical, 2, 3}, {apHorizontal, 2, 0}, {apDepth, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(TAxisSettingsState::AxisIdOfPage(c.page, c.verticalIndex), c.id) << c.page << " " << c.verticalIndex;

    TAxisSettingsState state;
    // The axis is fixed and the edited format is not, which shows which of the two each function
    // takes the flag from.
    state.Load(odAxis({vOd, true, 3, tnFloat, true}));
    state.SetEditedFormat({5, tnScience, false});
    const TNumberFormatRec shown = state.ShownLabelFormat();
    EXPECT_EQ(shown.ValueClass, vOd);
    EXPECT_EQ(shown.Digits, 5);
    EXPECT_EQ(shown.Format, tnScience);
    EXPECT_TRUE(shown.Fixed); // the box shows the axis' fixed flag; the number dialog edits its own
    EXPECT_FALSE(state.EditedLabelFormat().Fixed);
    const TNumberFormatRec standard = state.StandardLabelFormat();
    EXPECT_EQ(standard.Digits, state.DefaultFormat.Digits);
    EXPECT_EQ(standard.Format, state.DefaultFormat.Format);
    EXPECT_EQ(standard.Fixed, state.DefaultFormat.Fixed);
}

} // namespace

TEST_F(AxisSettingsStateTest, OpeningAndChangingPagesChooseTheAxisToLoad)
{
    // A request opens the horizontal page, or the vertical page with the requested axis when it is listed.
    struct Opening {
        bool horizontal;
        int32_t axisIndex;
        int count;
        int page;
        int selected;
    };
    // With three axes the valid indexes are 0 to 2, so -1 and 3 select nothing, and neither does 0
    // in an empty list. The horizontal page ignores the requested index.
    const Opening openings[] = {{true, 1, 3, apHorizontal, -1}, {false, 1, 3, apVertical, 1},
        {false, -1, 3, apVertical, -1}, {false, 3, 3, apVertical, -1}, {false, 0, 0, apVertical, -1}};
    for (const Opening& o : openings) {
        const TAxisPageChoice choice = TAxisSettingsState::OpeningPage(o.horizontal, o.axisIndex, o.count);
        EXPECT_EQ(choice.Page, o.page) << o.horizontal << " " << o.axisIndex << " " << o.count;
        EXPECT_EQ(choice.VerticalIndex, o.selected) << o.horizontal << " " << o.axisIndex << " " << o.count;
    }

    // The vertical page loads nothing without vertical axes and the first one without a selection.
    struct Load {
        int page;
        int count;
        int index;
        // Empty means there is nothing to load. A number such as 0 or -1 could not say that, since
        // both are IDs of real axes.
        std::optional<int32_t> id;
        int indexAfter;
    };
    // Three vertical axes without a selection give ID 1 and move the index from -1 to 0. The other
    // pages leave the index as it was.
    const Load loads[] = {{apVertical, 0, -1, std::nullopt, -1}, {apVertical, 3, -1, 1, 0}, {apVertical, 3, 2, 3, 2},
        {apHorizontal, 0, -1, 0, -1}, {apDepth, 2, 1, -1, 1}};
    for (const Load& l : loads) {
        // AxisToLoad may change the index it is given, so it gets a copy and the table row stays
        // constant.
        int index = l.index;
        EXPECT_EQ(TAxisSettingsState::AxisToLoad(l.page, l.count, index), l.id) << l.page << " " << l.count;
        EXPECT_EQ(index, l.indexAfter) << l.page << " " << l.count;
    }
}
