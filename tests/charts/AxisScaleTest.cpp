#include "charts/AxisScale.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace {

// An automatic axis over data from minimum to maximum.
TAxisScale dataScale(double minimum, double maximum)
{
    TAxisScale scale;
    scale.DataMinimum = minimum;
    scale.DataMaximum = maximum;
    scale.DataPositiveMinimum = minimum > 0 ? minimum : (maximum > 0 ? maximum / 10 : kNaN);
    return scale;
}

TNumberFormatRec explicitFormat(TValueClass valueClass, int digits, TNumberFormat notation = tnFloat)
{
    TNumberFormatRec format;
    format.ValueClass = valueClass;
    format.Explicit = true;
    format.Digits = digits;
    format.Format = notation;
    return format;
}

void expectRange(const TAxisScale& scale, double minimum, double maximum)
{
    double shownMin, shownMax;
    scale.GetRange(shownMin, shownMax);
    EXPECT_DOUBLE_EQ(shownMin, minimum);
    EXPECT_DOUBLE_EQ(shownMax, maximum);
}

const QString LogMaxMessage = QStringLiteral(
    "Logarithmic scaling and maximum value < 0!\rAutomatic Scaling not possible. Please change settings!\r");
const QString LogMinMessage = QStringLiteral("Logarithmic scaling is not possible because of axis minimum value < 0!\r"
                                             "Please change the minimum value of the axis!\r");

} // namespace

TEST(AxisScale, ManualEndsKeepWhatTheyShowedAndTheRangeFollowsTheData)
{
    TAxisScale scale = dataScale(2, 8);
    expectRange(scale, 2, 8);
    scale.SetAutomaticMinimum(false);
    EXPECT_FALSE(scale.Automatic);
    scale.DataMinimum = -5;
    expectRange(scale, 2, 8); // the minimum stays where it was switched off
    scale.SetAutomatic(true);
    expectRange(scale, -5, 8);

    // A logarithmic axis starts at the smallest positive value; no data: the manual ends.
    scale.Logarithmic = true;
    scale.DataPositiveMinimum = 0.5;
    expectRange(scale, 0.5, 8);
    TAxisScale empty;
    empty.SetMinMax(3, 4);
    expectRange(empty, 3, 4);
}

TEST(AxisScale, StartAtZero)
{
    struct Case {
        const char* name;
        double dataMin, dataMax;
        bool log;
        double minimum, maximum;
        bool autoMin, autoMax;
        QString msg;
        bool logAfter;
    };
    const Case cases[] = {
        {"positive data", 2, 8, false, 0, 8, false, true, {}, false},
        {"positive data, logarithmic", 2, 8, true, 1e-200, 8, false, true, {}, true},
        {"negative maximum", -9, -3, false, -9, 0, true, false, {}, false},
        {"negative maximum, logarithmic", -9, -3, true, 1e-200, 1.0, false, false, LogMaxMessage, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAxisScale scale = dataScale(c.dataMin, c.dataMax);
        bool log = c.log;
        QString msg;
        CheckAxisScaling(scale, {}, true, true, log, 0, 0, msg);
        EXPECT_DOUBLE_EQ(scale.Minimum, c.minimum);
        EXPECT_DOUBLE_EQ(scale.Maximum, c.maximum);
        EXPECT_EQ(scale.MinimumIsAutomatic(), c.autoMin);
        EXPECT_EQ(scale.MaximumIsAutomatic(), c.autoMax);
        EXPECT_EQ(msg, c.msg);
        EXPECT_EQ(scale.Logarithmic, c.logAfter);
    }
}

TEST(AxisScale, ManualLimitsAreCheckedAtTheShownPrecision)
{
    TAxisLimits limits;
    limits.LowerLimit = 1;
    limits.UpperLimit = 100;
    limits.NumberFormat = explicitFormat(vRawData, 1);

    // Broken both ways: both messages, the old range stays.
    TAxisScale scale = dataScale(2, 8);
    scale.SetMinMax(5, 6);
    bool log = false;
    QString msg;
    EXPECT_FALSE(CheckAxisScaling(scale, limits, false, false, log, 0.5, 200, msg));
    EXPECT_EQ(msg,
        "Minium Value for this axis must be higher or equal 1!\rMaximum Value for this axis must be lower or equal "
        "100!\r");
    expectRange(scale, 5, 6);

    // Within the limits the range is set as shown: 0.96 shows as "1.0".
    msg.clear();
    CheckAxisScaling(scale, limits, false, false, log, 0.96, 42.04, msg);
    EXPECT_TRUE(msg.isEmpty());
    expectRange(scale, 1.0, 42.0);

    // NaN limits are not checked.
    limits.LowerLimit = limits.UpperLimit = kNaN;
    CheckAxisScaling(scale, limits, false, false, log, -1e9, 1e9, msg);
    EXPECT_TRUE(msg.isEmpty());
    expectRange(scale, -1e9, 1e9);
}

TEST(AxisScale, MinutesAndHoursAreComparedAsEntered)
{
    // Seconds go through their text: 1.25 shows as "1" and is then below the limit. Minutes, hours and clock
    // time have texts that do not read back as numbers.
    struct Case {
        TValueClass valueClass;
        const char* msg;
    };
    const Case cases[] = {
        {vCycleTimeM, ""},
        {vCycleTimeH, ""},
        {vTimeFormat, ""},
        {vCycleTimeS, "Minium Value for this axis must be higher or equal 1.25!\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TValueClassNames[c.valueClass]);
        TAxisLimits limits;
        limits.LowerLimit = 1.25;
        limits.NumberFormat = explicitFormat(c.valueClass, 0);
        TAxisScale scale = dataScale(0, 10);
        bool log = false;
        QString msg;
        CheckAxisScaling(scale, limits, false, false, log, 1.25, 7.75, msg);
        EXPECT_EQ(msg, c.msg);
        if (msg.isEmpty())
            expectRange(scale, 1.25, 7.75);
    }
}

TEST(AxisScale, LogarithmicSwitch)
{
    // An automatic axis whose data go below 0 stays linear.
    TAxisScale scale = dataScale(-2, 8);
    bool log = true;
    QString msg;
    EXPECT_FALSE(CheckAxisScaling(scale, {}, true, false, log, 0, 0, msg));
    EXPECT_EQ(msg, LogMinMessage);
    EXPECT_FALSE(log);
    EXPECT_FALSE(scale.Logarithmic);

    // A manual minimum below 0 under an automatic maximum (the entered range is the axis' own) makes the axis
    // automatic first, and the data go below 0.
    scale = dataScale(-2, 8);
    scale.SetAutomaticMinimum(false);
    scale.Minimum = -1;
    log = true;
    msg.clear();
    CheckAxisScaling(scale, {}, false, false, log, -1, scale.Maximum, msg);
    EXPECT_EQ(msg, LogMinMessage);
    EXPECT_FALSE(log);
    EXPECT_TRUE(scale.Automatic);

    // Positive data: switched on, then off again; both report the change.
    scale = dataScale(1, 8);
    log = true;
    msg.clear();
    EXPECT_TRUE(CheckAxisScaling(scale, {}, true, false, log, 0, 0, msg));
    EXPECT_TRUE(scale.Logarithmic);
    EXPECT_FALSE(CheckAxisScaling(scale, {}, true, false, log, 0, 0, msg));
    log = false;
    EXPECT_TRUE(CheckAxisScaling(scale, {}, true, false, log, 0, 0, msg));
    EXPECT_FALSE(scale.Logarithmic);
    EXPECT_TRUE(msg.isEmpty());
}

TEST(AxisScale, SetAxisLogarithmicKeepsAnAxisThatStartsAtZeroUsable)
{
    // Not starting at zero: only the switch changes.
    TAxisScale scale = dataScale(1, 8);
    EXPECT_TRUE(SetAxisLogarithmic(scale, true));
    EXPECT_FALSE(SetAxisLogarithmic(scale, true));
    EXPECT_TRUE(scale.Automatic);

    // Starting at zero over positive data: automatic while logarithmic.
    scale = dataScale(1, 8);
    scale.SetAutomaticMinimum(false);
    scale.Minimum = 0;
    EXPECT_TRUE(SetAxisLogarithmic(scale, true));
    EXPECT_TRUE(scale.Automatic);

    // Starting at zero over data below 0: 0 .. the computed maximum; switched off it starts at zero again.
    scale = dataScale(-3, 8);
    scale.SetAutomaticMinimum(false);
    scale.Minimum = 0;
    EXPECT_TRUE(SetAxisLogarithmic(scale, true));
    EXPECT_TRUE(scale.Logarithmic);
    EXPECT_FALSE(scale.MinimumIsAutomatic());
    EXPECT_TRUE(scale.MaximumIsAutomatic());
    EXPECT_DOUBLE_EQ(scale.Minimum, 0);
    scale.DataMaximum = 12;
    EXPECT_TRUE(SetAxisLogarithmic(scale, false));
    EXPECT_FALSE(scale.Logarithmic);
    EXPECT_TRUE(scale.MaximumIsAutomatic());
    expectRange(scale, 0, 12);
}

TEST(AxisScale, LabelIncrement)
{
    const auto width = [](int pixels) { return [pixels](const QString&) { return pixels; }; };
    struct Case {
        const char* name;
        double minimum, maximum;
        TNumberFormatRec format;
        int available, labelWidth;
        double increment;
    };
    const Case cases[] = {
        {"zero range", 5, 5, explicitFormat(vRawData, 2), 1000, 10, 0},
        {"scientific", 0, 1000, explicitFormat(vRawData, 2, tnScience), 1000, 10, 0},
        {"general with E", 0, 5e20, explicitFormat(vRawData, 2, tnGeneral), 1000, 10, 0},
        {"steps by 10 up", 0, 1000, explicitFormat(vRawData, 2), 100000, 1, 10},
        {"steps by 10 down", 0, 0.05, explicitFormat(vRawData, 0), 100000, 1, 0.01},
        {"doubled until the labels fit", 0, 100, explicitFormat(vRawData, 0), 300, 30, 16},
        {"no room: no doubling", 0, 100, explicitFormat(vRawData, 0), -20, 30, 1},
        // At least two whole steps: one step over the range left its two ends as the only labels.
        {"0 .. 1 without decimals: tenths", 0, 1, explicitFormat(vRawData, 0), 100000, 1, 0.1},
        {"0 .. 1.5 without decimals: tenths", 0, 1.5, explicitFormat(vRawData, 0), 100000, 1, 0.1},
        {"0 .. 2.5 keeps whole steps", 0, 2.5, explicitFormat(vRawData, 0), 100000, 1, 1},
        {"0 .. 65000 on 700 pixels", 0, 65000, explicitFormat(vRawData, 0), 700, 30, 4000},
        {"-3000 .. 250000 on 700 pixels", -3000, 250000, explicitFormat(vRawData, 0), 700, 36, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAxisScale scale;
        scale.SetMinMax(c.minimum, c.maximum);
        EXPECT_DOUBLE_EQ(ComputeLabelIncrement(scale, c.format, c.available, width(c.labelWidth)), c.increment);
    }
    // Labels thinned by the chart go on in round steps.
    const std::pair<double, double> steps[]
        = {{1, 2}, {2, 5}, {4000, 5000}, {5000, 10000}, {0.1, 0.2}, {0.25, 0.5}, {16, 20}, {1e-7, 2e-7}};
    for (const auto& [step, next] : steps)
        EXPECT_NEAR(NextLabelStep(step), next, next * 1e-12) << step;
    TAxisScale log;
    log.SetMinMax(1, 1000);
    log.Logarithmic = true;
    EXPECT_EQ(ComputeLabelIncrement(log, explicitFormat(vRawData, 2), 1000, width(10)), 0);
}
