/*
 * Works out the range an axis shows, applies the user's scaling choice to it and picks the step
 * between labels. The range is built in layers: the data limits, then the replacement of a
 * non-positive minimum on a logarithmic axis, then manual limits over either end. CheckAxisScaling
 * settles the limits before the logarithmic flag, because that decision depends on the resulting
 * range. The label functions read the finished range and leave the scale unchanged.
 */
#include "charts/AxisScale.h"

#include "core/FloatText.h"
#include "core/formats/FormatSettings.h"

#include <cmath>

namespace kivo {

namespace {

// What start at zero gives a logarithmic axis in place of 0.
constexpr double LogZero = 1e-200;

// Limits in messages, as the locale writes a float.
QString limitText(double value)
{
    return GeneralFloatText(value, 15, 15, CurrentDecimalSeparator());
}

// A manual limit at the precision the axis shows it; time forms of minutes, hours and clock time are compared
// as entered, since their texts do not read back as numbers.
double displayedValue(double value, const TNumberFormatRec& format)
{
    switch (format.ValueClass) {
    case vCycleTimeM:
    case vCycleTimeH:
    case vTimeFormat:
        return value;
    default:
        return StrToValue(FormatValue(value, format, true, ChartProcessType));
    }
}

} // namespace

void TAxisScale::SetAutomatic(bool on)
{
    SetAutomaticMinimum(on);
    SetAutomaticMaximum(on);
}

void TAxisScale::SetAutomaticMinimum(bool on)
{
    // Leaving automatic mode freezes the computed minimum as the manual one, so the shown range
    // does not jump. This must run before the flag changes.
    if (!on && MinimumIsAutomatic()) {
        double minimum, maximum;
        GetComputedRange(minimum, maximum);
        Minimum = minimum;
    }
    AutomaticMinimum = on;
    // Automatic stands for both ends together; the setters here keep it in step with the two
    // flags.
    Automatic = AutomaticMinimum && AutomaticMaximum;
}

void TAxisScale::SetAutomaticMaximum(bool on)
{
    if (!on && MaximumIsAutomatic()) {
        double minimum, maximum;
        GetComputedRange(minimum, maximum);
        Maximum = maximum;
    }
    AutomaticMaximum = on;
    Automatic = AutomaticMinimum && AutomaticMaximum;
}

void TAxisScale::SetMinMax(double minimum, double maximum)
{
    Automatic = AutomaticMinimum = AutomaticMaximum = false;
    Minimum = minimum;
    Maximum = maximum;
}

void TAxisScale::GetLinearComputedRange(double& minimum, double& maximum) const
{
    // NaN marks missing data limits; the stored limits then stand in for them.
    if (std::isnan(DataMinimum) || std::isnan(DataMaximum)) {
        minimum = Minimum;
        maximum = Maximum;
        return;
    }
    minimum = DataMinimum;
    maximum = DataMaximum;
}

void TAxisScale::GetComputedRange(double& minimum, double& maximum) const
{
    GetLinearComputedRange(minimum, maximum);
    // With data from -3 to 100 and a DataPositiveMinimum of 0.5, a logarithmic axis gets 0.5 to
    // 100. If that value is NaN, the non-positive minimum stays.
    if (Logarithmic && !std::isnan(DataMinimum) && DataMinimum <= 0 && !std::isnan(DataPositiveMinimum))
        minimum = DataPositiveMinimum;
}

void TAxisScale::GetRange(double& minimum, double& maximum) const
{
    GetComputedRange(minimum, maximum);
    if (!MinimumIsAutomatic())
        minimum = Minimum;
    if (!MaximumIsAutomatic())
        maximum = Maximum;
}

// Returns true only when the logarithmic flag was switched, not when limits changed. Messages are
// appended to msg, and log is cleared when the data rule logarithmic scaling out.
bool CheckAxisScaling(TAxisScale& scale, const TAxisLimits& limits, bool autoScale, bool zeroBased, bool& log,
    double minimum, double maximum, QString& msg)
{
    const auto add = [&msg](const char* text) { msg += QString::fromLatin1(text) + QLatin1Char('\r'); };
    bool changed = false;

    const bool automatic = autoScale && !zeroBased;
    if (scale.Automatic != automatic)
        scale.SetAutomatic(automatic);

    if (autoScale && zeroBased) {
        double computedMin, computedMax;
        // Automatic mode is switched on briefly so that GetRange reports the data and not old
        // manual limits. Switching it off freezes both ends, and one is released again below: on a
        // linear axis, data from 3 to 80 give a fixed 0 with an automatic maximum, data from -9 to
        // -2 an automatic minimum with a fixed 0.
        scale.SetAutomatic(true);
        scale.GetRange(computedMin, computedMax);
        scale.SetAutomatic(false);
        if (computedMax >= 0) {
            scale.Minimum = log ? LogZero : 0;
            scale.Maximum = computedMax;
            scale.SetAutomaticMaximum(true);
        } else if (log) {
            add("Logarithmic scaling and maximum value < 0!");
            add("Automatic Scaling not possible. Please change settings!");
            scale.SetMinMax(LogZero, 1.0);
        } else {
            scale.Minimum = computedMin;
            scale.Maximum = 0;
            scale.SetAutomaticMinimum(true);
        }
    } else if (!autoScale) {
        // The limits are rounded to their displayed form first, so the checks and the stored
        // values agree with what the axis shows.
        const double lower = displayedValue(minimum, limits.NumberFormat);
        const double upper = displayedValue(maximum, limits.NumberFormat);
        bool refused = false;
        // A NaN limit leaves that side unbounded. Both sides are checked before anything is
        // stored, so one refusal keeps both entered values out and msg can name both.
        if (!std::isnan(limits.LowerLimit) && lower < limits.LowerLimit) {
            msg += QStringLiteral("Minium Value for this axis must be higher or equal ") + limitText(limits.LowerLimit)
                + QStringLiteral("!\r");
            refused = true;
        }
        if (!std::isnan(limits.UpperLimit) && upper > limits.UpperLimit) {
            msg += QStringLiteral("Maximum Value for this axis must be lower or equal ") + limitText(limits.UpperLimit)
                + QStringLiteral("!\r");
            refused = true;
        }
        if (!refused && (lower != scale.Minimum || upper != scale.Maximum))
            scale.SetMinMax(lower, upper);
    }

    if (scale.Logarithmic && !log) {
        scale.Logarithmic = false;
        changed = true;
    } else if (log) {
        double shownMin, shownMax;
        scale.GetRange(shownMin, shownMax);
        // A manual minimum of -5 with an automatic maximum becomes fully automatic here, which
        // makes the data check below apply. The zero-based minimum LogZero is positive and keeps
        // its fixed end.
        if ((scale.MaximumIsAutomatic() && shownMin < 0) || (scale.MinimumIsAutomatic() && shownMax > 0))
            scale.SetAutomatic(true);
        double dataMin, dataMax;
        // The linear range is needed here: GetComputedRange may already have replaced a negative
        // minimum with a positive one.
        scale.GetLinearComputedRange(dataMin, dataMax);
        if (scale.Automatic && dataMin < 0) {
            add("Logarithmic scaling is not possible because of axis minimum value < 0!");
            add("Please change the minimum value of the axis!");
            log = false;
        } else if (!scale.Logarithmic) {
            scale.Logarithmic = true;
            changed = true;
        }
    }
    return changed;
}

// Returns whether the flag changed. Limits are touched only when the minimum is manual and the
// maximum automatic; other combinations keep theirs.
bool SetAxisLogarithmic(TAxisScale& scale, bool log)
{
    if (scale.Logarithmic == log)
        return false;
    if (!scale.MinimumIsAutomatic() && scale.MaximumIsAutomatic()) {
        if (log) {
            scale.SetAutomatic(true);
            double minimum, maximum;
            scale.GetLinearComputedRange(minimum, maximum);
            // The negated test also catches NaN. Data from 2 to 50 leave the axis fully automatic,
            // while data from -3 to 50 fix the minimum at 0 and let the maximum follow the data.
            if (!(minimum >= 0)) {
                scale.Minimum = 0;
                scale.Maximum = maximum;
                scale.AutomaticMinimum = false;
                scale.Automatic = false;
            }
        } else {
            double minimum, maximum;
            scale.GetRange(minimum, maximum);
            scale.Minimum = 0;
            scale.Maximum = maximum;
            scale.AutomaticMinimum = false;
            scale.AutomaticMaximum = true;
            scale.Automatic = false;
        }
    }
    scale.Logarithmic = log;
    return true;
}

double ComputeLabelIncrement(
    const TAxisScale& scale, const TNumberFormatRec& format, int availableWidth, const TTextMeasure& measure)
{
    if (scale.Logarithmic)
        return 0;
    double minimum, maximum;
    scale.GetRange(minimum, maximum);
    return LabelIncrementForRange(minimum, maximum, format, availableWidth, measure);
}

// Returns 0 when no step is computed. Otherwise the step starts at one unit of the last shown
// decimal and is adapted to the range, then to the room for labels.
double LabelIncrementForRange(
    double minimum, double maximum, const TNumberFormatRec& format, int availableWidth, const TTextMeasure& measure)
{
    const QString maxText = FormatValue(maximum, format, true, ChartProcessType);
    const TNumberFormat notation
        = format.Explicit ? format.Format : GetFormatForProcess(format.ValueClass, ChartProcessType).Format;
    const double range = std::fabs(maximum - minimum);
    // A zero range has to leave here, since the refining loop below would shrink the step until it
    // underflows to 0.
    if (range == 0 || !std::isfinite(range) || notation == tnScience
        || (notation == tnGeneral && maxText.contains(QLatin1Char('E'))))
        return 0;
    double increment = std::pow(10.0, -GetFormatDigits(format, ChartProcessType));
    if (range < 2 * increment) {
        // At least two whole steps: a range of one step (0 .. 1 on an axis without decimals) showed its two ends
        // only. Finer steps get the fine label digits.
        while (range < 2 * increment)
            increment /= 10;
    } else {
        // Limits the axis to about 100 steps: a range of 50 with two decimals goes from 0.01
        // through 0.1 to 1.
        while (range / 100 > increment)
            increment *= 10;
    }
    // A chart narrower than its margins has no room to fit labels into.
    const int width = measure ? measure(maxText) : 0;
    if (availableWidth > 0 && width > 0) {
        // The widest text is taken to be the maximum's. With range 50, step 1, labels 40 wide and
        // 400 available, the step doubles to 8, where 250 fits.
        while (availableWidth < range / increment * width)
            increment *= 2;
    }
    return increment;
}

// Gives the next coarser step of the 1, 2, 5, 10 series: 0.3 becomes 0.5, 20 becomes 50 and 7
// becomes 10.
double NextLabelStep(double step)
{
    // Zero, negative, NaN and infinite steps have no usable logarithm and come back unchanged.
    if (!(step > 0) || !std::isfinite(step))
        return step;
    const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
    const double mantissa = step / magnitude;
    // A little slack so that 2.0000000001 counts as 2.
    constexpr double slack = 1e-9;
    // The slack also makes 1.9999999999 count as 2, so it moves on to 5 instead of barely
    // changing.
    if (mantissa < 2 - slack)
        return 2 * magnitude;
    if (mantissa < 5 - slack)
        return 5 * magnitude;
    return 10 * magnitude;
}

} // namespace kivo
