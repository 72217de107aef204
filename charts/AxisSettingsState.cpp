/*
 * Load copies an axis into Controls and the formats, edits then change Controls and EditedFormat,
 * and Apply carries both back through the target. AutoScaleChanged and LogChanged keep the enabled
 * flags in step with the two switches; Load runs them too, so a freshly loaded axis obeys the same
 * rules as an edited one. Before Load, and again after Forget, Apply writes nothing and
 * FormatEntryValue gives an empty text.
 */
#include "charts/AxisSettingsState.h"

#include <cmath>

namespace kivo {

namespace {

// NaN stands for no limit and needs its own test, because NaN <= 0 is false.
bool noLowerLimitAbove0(double lowerLimit)
{
    return std::isnan(lowerLimit) || lowerLimit <= 0;
}

QString timeUnitText(TValueClass valueClass)
{
    switch (valueClass) {
    case vCycleTimeM:
        return QString::fromLatin1(TimeFactors[tuMinutes].Long);
    case vCycleTimeH:
        return QString::fromLatin1(TimeFactors[tuHours].Long);
    default:
        return QString::fromLatin1(TimeFactors[tuSeconds].Long);
    }
}

} // namespace

QString TAxisSettingsState::FormatText(const TNumberFormatRec& format)
{
    return format.Format == tnScience ? QStringLiteral("Scientific Representation")
                                      : QStringLiteral("Floating-Point Representation");
}

QString TAxisSettingsState::DigitsText(const TNumberFormatRec& format)
{
    return QStringLiteral("Digits: ") + QString::number(format.Digits);
}

void TAxisSettingsState::Load(const TAxisDialogAxis& axis)
{
    TAxisDialogControls& c = Controls;
    c.ChartTitle = axis.ChartTitle.isEmpty() ? QString() : axis.ChartTitle.first();
    // Must precede the reading of the ends below: FormatEntryValue gives an empty text while this
    // is false.
    m_hasAxis = true;
    AxisFormat = axis.NumberFormat;

    const TValueClass valueClass = AxisFormat.ValueClass;
    c.TimeLabelVisible = valueClass == vCycleTimeS || valueClass == vCycleTimeM || valueClass == vCycleTimeH
        || valueClass == vTimeFormat;
    c.TimeLabel = c.TimeLabelVisible ? QStringLiteral("Time values in ") + timeUnitText(valueClass) + QLatin1Char(':')
                                     : QString();

    const TAxisScale& scale = axis.Scale;
    c.AutoScale = scale.Automatic;
    c.ZeroBasedEnabled = !scale.Logarithmic;
    // A scale with one manual and one automatic end loads as starting at zero, with both ZeroBased
    // and AutoScale on. A lower limit of 5 would rule that out and leave both off.
    c.ZeroBased = c.ZeroBasedEnabled && !scale.Automatic && (scale.AutomaticMinimum || scale.AutomaticMaximum)
        && noLowerLimitAbove0(axis.LowerLimit);
    if (c.ZeroBased)
        c.AutoScale = true;
    if (!c.ZeroBased && !c.AutoScale)
        c.ZeroBasedEnabled = false;
    c.ZeroBasedVisible = noLowerLimitAbove0(axis.LowerLimit);

    const bool anyAutomatic = scale.Automatic || scale.AutomaticMinimum || scale.AutomaticMaximum;
    c.AllowFloat = GetFormatDigits(AxisFormat, ChartProcessType) > 0;
    // Each end as its entry shows it, when it shows a plain number: a time shown as "1 min 48 s" is 1.8 minutes,
    // not the 148 its digits read as.
    const auto shown = [this](double value) {
        double parsed = value;
        return TryTextToNumber(FormatEntryValue(value), parsed) ? parsed : value;
    };
    // One automatic end is enough to fill both entries from the range the chart computes; the
    // stored ends count only when both are manual.
    c.Minimum = shown(anyAutomatic ? axis.ShownMinimum : scale.Minimum);
    c.Maximum = shown(anyAutomatic ? axis.ShownMaximum : scale.Maximum);
    c.MinimumValid = c.MaximumValid = true;
    c.Increment = axis.AutoIncrement ? 0 : axis.DesiredIncrement;
    c.IncrementValid = true;

    c.Visible = axis.Visible;
    // AutoScaleChanged reads Log, so it has to be set before the calls below.
    c.Log = scale.Logarithmic;
    c.Description = axis.Title;
    AutoScaleChanged(false);
    LogChanged();

    RecomputeDefaultFormat();
    EditedFormat = AxisFormat.Explicit ? AxisFormat.Def() : DefaultFormat;
}

// canFocus tells whether an invalid end may stop the switch to auto scale. In that case
// MinMaxEnabled stays on, the last test unchecks AutoScale and the caller gets the entry to
// correct. Load passes false, so it is not held up.
TAxisEntry TAxisSettingsState::AutoScaleChanged(bool canFocus)
{
    TAxisDialogControls& c = Controls;
    TAxisEntry focus = TAxisEntry::None;
    if (!c.AutoScale) {
        c.MinMaxEnabled = true;
        c.ZeroBasedEnabled = false;
        c.ZeroBased = false;
    } else if (canFocus && c.MinMaxEnabled && !c.MinimumValid) {
        focus = TAxisEntry::Minimum;
    } else if (canFocus && c.MinMaxEnabled && !c.MaximumValid) {
        focus = TAxisEntry::Maximum;
    } else {
        c.MinMaxEnabled = false;
        c.ZeroBasedEnabled = !c.Log;
    }
    if (c.MinMaxEnabled)
        c.AutoScale = false;
    return focus;
}

void TAxisSettingsState::LogChanged()
{
    TAxisDialogControls& c = Controls;
    c.IncrementEnabled = !c.Log;
    // "Start with 0" only means something with auto scale; without it the box stays off.
    c.ZeroBasedEnabled = !c.Log && c.AutoScale;
    if (c.Log)
        c.ZeroBased = false;
}

double TAxisSettingsState::RoundIncrement(double increment) const
{
    if (std::isnan(increment))
        return increment;
    TNumberFormatRec format = AxisFormat;
    const TValueClass valueClass = AxisFormat.ValueClass;
    if (valueClass == vCycleTimeM || valueClass == vCycleTimeH) {
        format = TNumberFormatRec {vIntervalTime, false, 0, tnGeneral, false};
    } else {
        const int digits = GetFormatDigits(AxisFormat, ChartProcessType);
        // Below the smallest step its digits can show, the label format could round the increment
        // to 0, which Apply takes as automatic. With 2 digits, 0.004 is less than 0.01, so it is
        // formatted with MaxAfterDecDigits instead.
        if (increment < std::pow(10.0, -digits)) {
            format.Digits = GetNumberFormatOptions().MaxAfterDecDigits;
            format.Explicit = true;
        }
    }
    double rounded = 0;
    // The rounding is done by formatting to text and reading it back; text that cannot be read
    // gives NaN, which Apply reports as an invalid increment.
    if (!TryStrToValue(FormatValue(increment, format, false, ChartProcessType), rounded))
        return std::nan("");
    return rounded;
}

TAxisApplyResult TAxisSettingsState::Apply(IAxisSettingsTarget& target)
{
    TAxisApplyResult result;
    if (!m_hasAxis)
        return result;
    TAxisDialogControls& c = Controls;
    // Tested before the first write, so an invalid increment leaves the target untouched.
    if (c.IncrementEnabled && !c.IncrementValid) {
        result.Focus = TAxisEntry::Increment;
        return result;
    }
    target.SetChartTitle(c.ChartTitle.trimmed().isEmpty() ? QStringList() : QStringList {c.ChartTitle});
    target.SetAxisTitle(c.Description);

    // An edit equal to the default clears Explicit, and loading such a format starts from the
    // default again. RoundIncrement reads AxisFormat further down, so the increment is rounded
    // with the newly edited digits.
    AxisFormat.Explicit = !SameNumberFormat(EditedFormat, DefaultFormat);
    AxisFormat.Digits = EditedFormat.Digits;
    AxisFormat.Format = EditedFormat.Format;
    AxisFormat.Fixed = EditedFormat.Fixed;
    target.SetLabelFormat(AxisFormat);

    double minimum = std::nan("");
    double maximum = std::nan("");
    if (!c.AutoScale && !c.ZeroBased) {
        if (!c.MinimumValid) {
            result.Focus = TAxisEntry::Minimum;
            return result;
        }
        if (!c.MaximumValid) {
            result.Focus = TAxisEntry::Maximum;
            return result;
        }
        minimum = c.Minimum;
        maximum = c.Maximum;
    }

    QString message;
    bool log = c.Log;
    const bool checked = target.CheckAxisScaling(c.AutoScale, c.ZeroBased, log, minimum, maximum, message);
    // The check refused logarithmic scaling. LogChanged enables the increment again, so the
    // entered increment is written below and not 0.
    if (!log && c.Log) {
        c.Log = false;
        LogChanged();
    }
    target.SetAxisVisible(c.Visible);

    const double increment = c.IncrementEnabled ? RoundIncrement(c.Increment) : 0;
    if (!std::isnan(increment) && increment >= 0)
        target.SetIncrement(increment, increment == 0);
    else
        message += QStringLiteral("Invalid increment Value!\rValue must be a valid real positive number!\r");

    // A message from the check or the increment ends here without Applied; the values above have
    // already been written.
    if (!message.isEmpty()) {
        result.Message = message;
        return result;
    }
    target.Applied(checked);
    result.Applied = true;
    return result;
}

// EditedFormat is left alone, so the next Apply compares it with the new default.
void TAxisSettingsState::RecomputeDefaultFormat()
{
    DefaultFormat = GetFormatForProcess(AxisFormat.ValueClass, ChartProcessType);
}

QString TAxisSettingsState::FormatEntryValue(double value) const
{
    if (!m_hasAxis)
        return {};
    return FormatValue(value, AxisFormat, false, ChartProcessType);
}

TNumberFormatRec TAxisSettingsState::ShownLabelFormat() const
{
    // The copy brings along what is not edited, such as the value class; Fixed also stays that of
    // the axis here.
    TNumberFormatRec shown = AxisFormat;
    shown.Digits = EditedFormat.Digits;
    shown.Format = EditedFormat.Format;
    return shown;
}

TNumberFormatRec TAxisSettingsState::EditedLabelFormat() const
{
    TNumberFormatRec edited = ShownLabelFormat();
    edited.Fixed = EditedFormat.Fixed;
    return edited;
}

TNumberFormatRec TAxisSettingsState::StandardLabelFormat() const
{
    TNumberFormatRec standard = AxisFormat;
    standard.Digits = DefaultFormat.Digits;
    standard.Format = DefaultFormat.Format;
    standard.Fixed = DefaultFormat.Fixed;
    return standard;
}

// Vertical index 2 gives id 3. An index of -1 would give 0, the id of the horizontal axis, which
// is why AxisToLoad raises a negative index first.
int32_t TAxisSettingsState::AxisIdOfPage(int page, int verticalIndex)
{
    if (page == apVertical)
        return verticalIndex + 1;
    return page == apHorizontal ? 0 : -1;
}

std::optional<int32_t> TAxisSettingsState::AxisToLoad(int page, int verticalCount, int& verticalIndex)
{
    if (page == apVertical) {
        if (verticalCount <= 0)
            return std::nullopt;
        if (verticalIndex < 0)
            verticalIndex = 0;
    }
    return AxisIdOfPage(page, verticalIndex);
}

TAxisPageChoice TAxisSettingsState::OpeningPage(bool horizontal, int32_t axisIndex, int verticalCount)
{
    if (horizontal)
        return {apHorizontal, -1};
    // The index counts from 0: with 3 vertical axes, 2 is selected, while 3 leaves the selection
    // as it is.
    return {apVertical, axisIndex >= 0 && axisIndex < verticalCount ? int(axisIndex) : -1};
}

} // namespace kivo
