/*
 * Holds the number and time format settings while they are edited and writes them back on
 * confirmation. Load must come first: it copies the stored options and formats into the model, and
 * it records the system separator and time limits that later calls rely on. The setters and resets
 * change only this copy, from which the hints and labels are built as a preview, and Confirm
 * compares it with the stored settings and saves what differs. Separately, TNumberSettingsState
 * edits one single format, and the last functions load and store the three kinetic time limits.
 */
#include "charts/FormatSettingsModel.h"

#include "core/GlobalPaths.h"

#include <cmath>

namespace kivo {

namespace {

QString fixedHint(QChar d)
{
    return QStringLiteral("Always display digits (e.g. 1") + d + QStringLiteral("200 instead of 1") + d
        + QStringLiteral("2 if three digits are defined)");
}

QString switchHint(const QString& max, const QString& min)
{
    return QStringLiteral("Switch to scientific format for values above ") + max + QStringLiteral(" or between 0 and ")
        + min;
}

// Changes a copy of the global settings, so a preview can show a separator that is not stored yet.
TFormatSettings settingsWith(QChar decimal)
{
    TFormatSettings settings = GetFormatSettings();
    settings.DecimalSeparator = decimal;
    return settings;
}

QString maxText(double limit, const TFormatSettings& settings)
{
    return FormatNumber(tnGeneral, 0, settings, limit, false);
}

// Callers pass the negative exponent as the digit count, since 10 to the power -6 needs six
// decimals to show its 1.
QString minText(double limit, int32_t digits, const TFormatSettings& settings)
{
    return FormatNumber(tnGeneral, digits, settings, limit, false);
}

// Points at the list entry itself, because Confirm writes the edited format through it; null when
// no entry has the key.
TUserChangableFormat* standardFormatOf(TValueClass key)
{
    for (TUserChangableFormat& f : StandardFormats())
        if (f.Key == key)
            return &f;
    return nullptr;
}

} // namespace

TFormatRowControls LoadFormatRow(const TNumberFormatDef& format)
{
    TFormatRowControls row;
    row.Scientific = format.Format == tnScience;
    row.Digits = format.Digits;
    row.DigitsValid = true;
    row.Fixed = format.Fixed;
    // Two switches express three formats: tnScience sets both, tnGeneral only Switch, tnFloat
    // neither. ReadFormatRow tests Scientific first, so Switch has no effect while that is on.
    row.Switch = format.Format != tnFloat;
    return row;
}

TNumberFormatDef ReadFormatRow(const TFormatRowControls& row, int32_t loadedDigits)
{
    TNumberFormatDef format;
    format.Format = row.Scientific ? tnScience : (row.Switch ? tnGeneral : tnFloat);
    // An invalid entry falls back to the digits the row was loaded with, so it does not count as a
    // change of digits.
    format.Digits = row.DigitsValid ? row.Digits : loadedDigits;
    format.Fixed = row.Fixed;
    return format;
}

QStringList TFormatSettingsModel::DecimalSeparatorItems()
{
    return {QStringLiteral("from operating system"), QStringLiteral("english/US format")};
}

QStringList TFormatSettingsModel::TimeFormatItems()
{
    return {QStringLiteral("hh:mm:ss"), QStringLiteral("h:m:s"), QStringLiteral("mm:ss"), QStringLiteral("m:s"),
        QStringLiteral("mm:ss,zzz"), QStringLiteral("m:s,z"), QStringLiteral("ss,zzz"), QStringLiteral("s,z")};
}

void TFormatSettingsModel::Load(QChar systemSeparator)
{
    m_systemSeparator = systemSeparator;
    const TNumberFormatOptions options = GetNumberFormatOptions();
    DecimalSeparatorMode = GetDecimalSeparatorMode();
    MaxExponent = options.MaxPreDecDigits;
    MinExponent = options.MaxAfterDecDigits;
    MaxExponentValid = MinExponentValid = true;
    // Exponents are kept as positive numbers: 6 and 6 stand for the limits 1000000 and 0.000001.
    m_maxLimit = std::pow(10.0, MaxExponent);
    m_minLimit = std::pow(10.0, -MinExponent);
    // Kept because StoreAdvancedKinLimits can change these limits in the stored options while the
    // model is in use; Confirm detects that by comparing with the values remembered here.
    m_rememberedMinuteLimit = options.KinTimesLowerBorder;
    m_rememberedHourLimit = options.KinTimesUpperBorder;
    TimeMode = options.KinTimesAllwaysInSec;
    TimeFormatText = options.KinTimeFormat;
    TimeSeparatorText = QString(GetFormatSettings().TimeSeparator);
    // Lets Load run again without doubling the rows.
    Rows.clear();
    for (const TUserChangableFormat& f : StandardFormats()) {
        TFormatRow row;
        row.Key = f.Key;
        row.Name = f.Caption;
        row.Default = GetDefaultNumberFormat(f.Key);
        // An entry that is not user-defined shows the default, whatever its own fields contain.
        const TNumberFormatDef shown = f.UserDefined ? TNumberFormatDef {f.Digits, f.Format, f.Fixed} : row.Default;
        row.Controls = LoadFormatRow(shown);
        row.LoadedDigits = shown.Digits;
        Rows.push_back(row);
    }
}

QChar TFormatSettingsModel::DecimalSeparator() const
{
    // Only mode 1 forces the point; any other mode uses the separator given to Load.
    return DecimalSeparatorMode == 1 ? QLatin1Char('.') : m_systemSeparator;
}

QString TFormatSettingsModel::DecimalSeparatorText() const
{
    return QStringLiteral("(Decimal separator: ") + DecimalSeparator() + QStringLiteral(" )");
}

// An invalid entry is remembered with its flag, but the limit keeps its last valid value, and
// Confirm skips the exponent.
void TFormatSettingsModel::SetMaxExponent(int32_t exponent, bool valid)
{
    MaxExponent = exponent;
    MaxExponentValid = valid;
    if (valid)
        m_maxLimit = std::pow(10.0, exponent);
}

void TFormatSettingsModel::SetMinExponent(int32_t exponent, bool valid)
{
    MinExponent = exponent;
    MinExponentValid = valid;
    if (valid)
        m_minLimit = std::pow(10.0, -exponent);
}

QString TFormatSettingsModel::HintFixed() const
{
    return QStringLiteral("¹) ") + fixedHint(DecimalSeparator());
}

QString TFormatSettingsModel::HintSwitch() const
{
    const TFormatSettings settings = settingsWith(DecimalSeparator());
    return QStringLiteral("²) ")
        + switchHint(maxText(m_maxLimit, settings), minText(m_minLimit, MinExponent, settings));
}

QString TFormatSettingsModel::MaxLabel() const
{
    return QStringLiteral("[= ") + maxText(m_maxLimit, settingsWith(DecimalSeparator())) + QLatin1Char(']');
}

QString TFormatSettingsModel::MinLabel() const
{
    return QStringLiteral("[= ") + minText(m_minLimit, MinExponent, settingsWith(DecimalSeparator()))
        + QLatin1Char(']');
}

void TFormatSettingsModel::ResetRow(size_t row)
{
    if (row >= Rows.size())
        return;
    Rows[row].Controls = LoadFormatRow(Rows[row].Default);
    // Has to follow the reset, otherwise an invalid digit entry made afterwards would fall back to
    // the digits from before it.
    Rows[row].LoadedDigits = Rows[row].Default.Digits;
}

// Affects the model only, so nothing is stored until Confirm. The time mode, format and separator
// keep their values.
void TFormatSettingsModel::ResetAll()
{
    for (size_t i = 0; i < Rows.size(); ++i)
        ResetRow(i);
    SetMaxExponent(6, true);
    SetMinExponent(6, true);
    DecimalSeparatorMode = 0;
}

TFormatConfirm TFormatSettingsModel::Confirm(bool& changed)
{
    changed = false;
    TNumberFormatOptions options = GetNumberFormatOptions();
    // Any mode other than 1 or 2 is treated as 0.
    const int32_t mode = TimeMode == 1 || TimeMode == 2 ? TimeMode : 0;
    if (mode == 2 && options.KinTimesAllwaysInSec == 2) {
        // Both checks return before the first store, so a refused confirmation leaves all settings
        // as they were and changed stays false.
        if (TimeFormatText.trimmed().isEmpty())
            return TFormatConfirm::MissingTimeFormat;
        if (TimeSeparatorText.isEmpty())
            return TFormatConfirm::MissingTimeSeparator;
    }

    if (MaxExponentValid && options.MaxPreDecDigits != MaxExponent) {
        options.MaxPreDecDigits = MaxExponent;
        changed = true;
    }
    if (MinExponentValid && options.MaxAfterDecDigits != MinExponent) {
        options.MaxAfterDecDigits = MinExponent;
        changed = true;
    }
    SetNumberFormatOptions(options);

    if (DecimalSeparatorMode != GetDecimalSeparatorMode()) {
        SetDecimalSeparatorMode(DecimalSeparatorMode);
        changed = true;
        // A decimal separator equal to the CSV separator would split numbers into two fields. If
        // the decimal separator becomes a comma while CSV also uses one, CSV switches to a
        // semicolon; in any other clash it switches to a comma.
        if (QString(DecimalSeparator()) == CsvSeparator)
            CsvSeparator = CsvSeparator == QStringLiteral(",") ? QStringLiteral(";") : QStringLiteral(",");
    }

    for (const TFormatRow& row : Rows) {
        TUserChangableFormat* entry = standardFormatOf(row.Key);
        if (!entry)
            continue;
        const TNumberFormatDef format = ReadFormatRow(row.Controls, row.LoadedDigits);
        const TNumberFormatDef stored {entry->Digits, entry->Format, entry->Fixed};
        const bool isDefault = SameNumberFormat(format, row.Default);
        // Nothing to do if a user-defined entry already holds this format, or if an entry on
        // default still matches the default. Resetting a user-defined row fails both tests when
        // its stored format differs from the default, and the entry then loses its UserDefined
        // mark below.
        if ((entry->UserDefined && SameNumberFormat(format, stored)) || (!entry->UserDefined && isDefault))
            continue;
        changed = true;
        entry->UserDefined = !isDefault;
        entry->Digits = format.Digits;
        entry->Format = format.Format;
        entry->Fixed = format.Fixed;
        RecomputeCurrentFormats();
    }

    const QChar storedSeparator = GetFormatSettings().TimeSeparator;
    // These comparisons need the old time values, so they come before options is overwritten. Mode
    // 2 looks at the format and separator, mode 0 at the two limits, and mode 1 has nothing
    // further to compare.
    if (mode != options.KinTimesAllwaysInSec)
        changed = true;
    else if (mode == 2
        && (TimeFormatText.trimmed() != options.KinTimeFormat || TimeSeparatorText.left(1) != QString(storedSeparator)))
        changed = true;
    else if (mode == 0
        && (options.KinTimesLowerBorder != m_rememberedMinuteLimit
            || options.KinTimesUpperBorder != m_rememberedHourLimit))
        changed = true;

    options.KinTimesAllwaysInSec = mode;
    // Empty texts are not written: the stored time format and separator stay in force. Of a longer
    // separator text only the first character counts, here and in the comparison above.
    if (!TimeFormatText.trimmed().isEmpty())
        options.KinTimeFormat = TimeFormatText.trimmed();
    SetNumberFormatOptions(options);
    if (!TimeSeparatorText.isEmpty())
        SetTimeSeparator(TimeSeparatorText.at(0));
    // Without this, a second Confirm would report the same change of limits again.
    m_rememberedMinuteLimit = options.KinTimesLowerBorder;
    m_rememberedHourLimit = options.KinTimesUpperBorder;
    return TFormatConfirm::Stored;
}

QString TFormatSettingsModel::MessageText(TFormatConfirm result)
{
    switch (result) {
    case TFormatConfirm::MissingTimeFormat:
        return QStringLiteral("Please enter a valid time display format!");
    case TFormatConfirm::MissingTimeSeparator:
        return QStringLiteral("Please enter a time seperator character!");
    case TFormatConfirm::Stored:
        break;
    }
    return {};
}

QString TFormatSettingsModel::MessageCaption(TFormatConfirm result)
{
    switch (result) {
    case TFormatConfirm::MissingTimeFormat:
        return QStringLiteral("Missing Time Format");
    case TFormatConfirm::MissingTimeSeparator:
        return QStringLiteral("Missing Time Separator");
    case TFormatConfirm::Stored:
        break;
    }
    return {};
}

QString TNumberSettingsState::GroupCaption(const QString& caption)
{
    // A caption of spaces counts as empty; any other is used untrimmed between the two added
    // spaces.
    return caption.trimmed().isEmpty() ? QStringLiteral(" Number Format Settings ")
                                       : QLatin1Char(' ') + caption + QLatin1Char(' ');
}

void TNumberSettingsState::SetFormat(const TNumberFormatRec& current, const TNumberFormatRec& standard)
{
    Current = current;
    Standard = standard;
}

TNumberSettingsState::TControls TNumberSettingsState::Controls() const
{
    return {Current.Format == tnScience, Current.Format != tnFloat, Current.Digits, Current.Fixed};
}

bool TNumberSettingsState::DataChanged(const TControls& controls, bool digitsValid, QString& message)
{
    message.clear();
    // Scientific format returns early: digits and Fixed keep their previous values, and the digit
    // entry is not checked.
    if (controls.Scientific) {
        Current.Format = tnScience;
        return true;
    }
    // Format and Fixed are taken over even if the digits are then refused; in that case only
    // Current.Digits keeps its old value.
    Current.Format = controls.Switch ? tnGeneral : tnFloat;
    Current.Fixed = controls.Fixed;
    // The upper limit is the stored option at the time of the call, both ends included: with 6,
    // the entries 0 to 6 pass and 7 yields the message.
    if (digitsValid && controls.Digits >= 0 && controls.Digits <= MaxDigits()) {
        Current.Digits = controls.Digits;
        return true;
    }
    message = QStringLiteral("Please enter a integer number between 0 and ") + QString::number(MaxDigits());
    return false;
}

int32_t TNumberSettingsState::MaxDigits()
{
    return GetNumberFormatOptions().MaxAfterDecDigits;
}

// Built from the stored options and separator, unlike HintSwitch, which shows the values still
// being edited.
QString TNumberSettingsState::SwitchText()
{
    const TNumberFormatOptions options = GetNumberFormatOptions();
    const TFormatSettings settings = GetFormatSettings();
    return switchHint(maxText(std::pow(10.0, options.MaxPreDecDigits), settings),
        minText(std::pow(10.0, -options.MaxAfterDecDigits), options.MaxAfterDecDigits, settings));
}

QString TNumberSettingsState::FixedText()
{
    return fixedHint(CurrentDecimalSeparator());
}

QString TNumberSettingsState::ExampleText()
{
    return QStringLiteral("(e.g. 12E3 or 1") + CurrentDecimalSeparator() + QStringLiteral("3E-9)");
}

QString AdvancedKinLimitText(double seconds, bool hourLimit)
{
    // Only exactly 1 takes the singular; 0.5 and 1.5 give "seconds".
    QString text
        = FormatFloatGeneral(seconds) + (seconds == 1 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
    // The text of a lower limit ends in "and" because it leads on to a further limit; the hour
    // limit ends the phrase.
    if (!hourLimit)
        text += QStringLiteral(" and");
    return text;
}

TAdvancedKinLimits LoadAdvancedKinLimits()
{
    const TNumberFormatOptions options = GetNumberFormatOptions();
    TAdvancedKinLimits limits;
    limits.Milliseconds.Seconds = options.KinTimesSecondMilliSecondBorder;
    limits.Minutes.Seconds = options.KinTimesLowerBorder;
    limits.Hours.Seconds = options.KinTimesUpperBorder;
    return limits;
}

void StoreAdvancedKinLimits(const TAdvancedKinLimits& limits)
{
    // Starts from the current options, so an invalid limit keeps its stored value and unrelated
    // options are written back unchanged.
    TNumberFormatOptions options = GetNumberFormatOptions();
    if (limits.Milliseconds.Valid)
        options.KinTimesSecondMilliSecondBorder = limits.Milliseconds.Seconds;
    if (limits.Minutes.Valid)
        options.KinTimesLowerBorder = limits.Minutes.Seconds;
    if (limits.Hours.Valid)
        options.KinTimesUpperBorder = limits.Hours.Seconds;
    SetNumberFormatOptions(options);
}

} // namespace kivo
