/*
 * Parses a finished number entry, holds it inside the limits and takes or refuses it. The number
 * is kept in step as integer and as double, and AllowFloat chooses which of them Value reports.
 * Validate stores the limited number first, lets the owner check it, and puts the previous one
 * back on refusal. SetValue writes directly, past limits and owner.
 */
#include "core/formats/NumberEntryRule.h"

#include "core/StringUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kivo {

namespace {

enum class TVariantKind { Other, Float, Ordinal };

// Sorts by stored type, not by content: a string variant "5" is Other, and a bool is an ordinal 0
// or 1.
TVariantKind kindOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return TVariantKind::Float;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return TVariantKind::Ordinal;
    default:
        return TVariantKind::Other;
    }
}

// Holds a wider integer at the int32 ends: 3000000000 becomes 2147483647.
int32_t ordinalOf(const QVariant& v)
{
    const qlonglong n = v.toLongLong();
    return int32_t(std::clamp<qlonglong>(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The integer part when it lies above -2147483647 and at most 2147483647.
bool truncToInt(double value, int32_t& result)
{
    // Written as a negated condition so that NaN, for which both comparisons are false, is turned
    // away before the cast, which would be undefined for it.
    if (!(value > -2147483647.0 && value < 2147483648.0))
        return false;
    result = int32_t(std::trunc(value));
    return true;
}

} // namespace

QString TNumberEntryRule::NotANumberText(const QString& entered)
{
    // At most 40 characters of the entry are quoted, which keeps the message box small after a
    // long paste.
    const QString typed = entered.trimmed();
    const QString what
        = typed.isEmpty() ? QStringLiteral("An empty entry") : QStringLiteral("\"%1\"").arg(typed.left(40));
    return what + QStringLiteral(" is not a number.\rPlease type a number such as 2.5 or 2,5.");
}

QString TNumberEntryRule::FormatFloat(double value) const
{
    QString s = QString::number(value, 'g', 15);
    // "e+" has to go before the plain "e", or the plus sign would stay: 1e20 reads "1E20". Fifteen
    // digits hide binary rounding, so 0.1 + 0.2 reads "0.3".
    s.replace(QLatin1String("e+"), QLatin1String("E"));
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    s.replace(QLatin1Char('.'), m_decimalSeparator);
    return s;
}

bool TNumberEntryRule::ParseFloat(const QString& text, double& value) const
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Typed numbers read with either decimal mark, as everywhere else in the program: a German desktop types
    // "1,8" whichever separator the program shows. A second mark makes the text no number.
    int marks = 0;
    // Each mark becomes a point, so "1,8" reads as 1.8, while "1.234,5" has two marks and fails:
    // thousands separators are not understood. Letters other than the exponent are refused here,
    // which also keeps out "inf" and "nan", words from_chars would accept. What remains is ASCII,
    // so toLatin1 loses nothing.
    for (QChar& c : t) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.') || c == m_decimalSeparator) {
            c = QLatin1Char('.');
            ++marks;
        } else if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('+')
            && c != QLatin1Char('e') && c != QLatin1Char('E')) {
            return false;
        }
    }
    if (marks > 1)
        return false;
    QByteArray bytes = t.toLatin1();
    bool negative = false;
    qsizetype start = 0;
    // from_chars takes no leading plus, so the sign is cut off here and applied at the end.
    if (bytes.startsWith('+') || bytes.startsWith('-')) {
        negative = bytes[0] == '-';
        start = 1;
    }
    double v = 0;
    const char* first = bytes.constData() + start;
    const char* last = bytes.constData() + bytes.size();
    // One sign at the most: from_chars would take a second one ("--2" read as 2).
    if (first != last && (*first == '-' || *first == '+'))
        return false;
    const auto [end, ec] = std::from_chars(first, last, v);
    // Trailing characters such as the second part of "1e5e3" make the text no number, and so does
    // a sign standing alone.
    if (end != last || first == last)
        return false;
    // from_chars leaves v untouched in this case, so the sign of the exponent decides: "1e400"
    // gives 1.7e308 and "1e-400" gives 0.
    if (ec == std::errc::result_out_of_range) {
        // Too large a magnitude is kept at the largest value; too small a one is zero.
        double probe = 0;
        const QByteArray mantissa = bytes.mid(start).split('e').first().split('E').first();
        std::from_chars(mantissa.constData(), mantissa.constData() + mantissa.size(), probe);
        const qsizetype e = std::max(bytes.indexOf('e'), bytes.indexOf('E'));
        v = e >= 0 && bytes.mid(e + 1).toInt() > 0 && probe != 0 ? NoMaxFloat : 0.0;
    } else if (ec != std::errc()) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

void TNumberEntryRule::ReapplyDecimalSeparator(QChar separator, QString& shownText)
{
    const QChar old = m_decimalSeparator;
    m_decimalSeparator = separator;
    // An invalid field takes the new separator for later entries but keeps its texts.
    if (!m_isValid || old == separator)
        return;
    // Writing the number back rebuilds the stored text with the separator set above; the shown
    // text belongs to the owner and is changed separately.
    SetValue(Value());
    shownText.replace(old, separator);
}

QVariant TNumberEntryRule::Value() const
{
    return m_allowFloat ? QVariant(m_floatValue) : QVariant(m_intValue);
}

// Leaves the validity mark alone: a field invalid after a refused entry stays so until Validate
// accepts one.
void TNumberEntryRule::SetValue(const QVariant& value)
{
    switch (kindOf(value)) {
    case TVariantKind::Other:
        m_intValue = m_minInt;
        m_floatValue = m_minFloat;
        m_storedText.clear();
        break;
    case TVariantKind::Float: {
        m_floatValue = value.toDouble();
        int32_t i = 0;
        // The integer twin is cut toward zero, 7.9 giving 7, and is 0 where the number does not
        // fit.
        m_intValue = truncToInt(m_floatValue, i) ? i : 0;
        m_storedText = FormatFloat(m_floatValue);
        break;
    }
    case TVariantKind::Ordinal:
        m_intValue = ordinalOf(value);
        m_floatValue = m_intValue;
        m_storedText = QString::number(m_intValue);
        break;
    }
}

QVariant TNumberEntryRule::MinimumValue() const
{
    if (!m_allowFloat)
        return QVariant(m_minInt);
    return std::isnan(m_minFloat) ? QVariant() : QVariant(m_minFloat);
}

void TNumberEntryRule::SetMinimumValue(const QVariant& value)
{
    switch (kindOf(value)) {
    case TVariantKind::Float: {
        m_minFloat = value.toDouble();
        const double t = std::trunc(m_minFloat);
        // NaN is tested first because casting it to an integer is undefined; it leaves the integer
        // side without a lower limit.
        m_minInt = std::isnan(t) || t < NoMinInt ? NoMinInt : t > NoMaxInt ? NoMaxInt : int32_t(t);
        break;
    }
    case TVariantKind::Ordinal:
        m_minInt = ordinalOf(value);
        m_minFloat = m_minInt;
        break;
    case TVariantKind::Other:
        m_minInt = NoMinInt;
        m_minFloat = NoMinFloat;
        break;
    }
}

QVariant TNumberEntryRule::MaximumValue() const
{
    if (!m_allowFloat)
        return QVariant(m_maxInt);
    return std::isnan(m_maxFloat) ? QVariant() : QVariant(m_maxFloat);
}

void TNumberEntryRule::SetMaximumValue(const QVariant& value)
{
    switch (kindOf(value)) {
    case TVariantKind::Float: {
        m_maxFloat = value.toDouble();
        const double t = std::trunc(m_maxFloat);
        // The fraction is dropped, so a maximum of 9.8 allows integers up to 9.
        m_maxInt = std::isnan(t) || t > NoMaxInt ? NoMaxInt : t < NoMinInt ? NoMinInt : int32_t(t);
        break;
    }
    case TVariantKind::Ordinal:
        m_maxInt = ordinalOf(value);
        m_maxFloat = m_maxInt;
        break;
    case TVariantKind::Other:
        m_maxInt = NoMaxInt;
        m_maxFloat = NoMaxFloat;
        break;
    }
}

// Works in the order parse, compare with the held number, limit, ask the owner, then commit or
// revert. With limits 0 and 10, "12,5" is held at 10, the stored text becomes "10", and Accepted
// and Limited are both set.
TNumberEntryRule::TResult TNumberEntryRule::Validate(const QString& entered, const TOwnerCheck& ownerCheck)
{
    TResult result;
    if (m_storedText.isEmpty())
        m_storedText = QStringLiteral("0");

    // Kept for the revert, since the members are overwritten before the owner is asked.
    const int32_t previousInt = m_intValue;
    const double previousFloat = m_floatValue;
    bool parsed = false;
    QString acceptedText = entered;
    if (m_allowFloat) {
        double number = 0;
        parsed = ParseFloat(entered, number);
        if (parsed) {
            // Only a valid field may skip an equal number. After a refused "abc" over a held 5,
            // typing "5" must go on to be accepted, or the field would stay invalid.
            if (m_isValid && number == m_floatValue)
                return result;
            if (!std::isnan(m_minFloat) && number < m_minFloat) {
                m_floatValue = m_minFloat;
                result.Limited = true;
            } else if (!std::isnan(m_maxFloat) && number > m_maxFloat) {
                m_floatValue = m_maxFloat;
                result.Limited = true;
            } else {
                // Matters when a limit is NaN and so not checked: the magnitude still ends at
                // 1.7e308, without Limited being set.
                m_floatValue = std::abs(number) < NoMaxFloat ? number : std::copysign(NoMaxFloat, number);
            }
            int32_t i = 0;
            m_intValue = truncToInt(m_floatValue, i) ? i : 0;
            if (result.Limited)
                acceptedText = FormatFloat(m_floatValue);
        }
    } else {
        int n = 0;
        // Plain integers are taken directly; other numbers go through ParseFloat and lose their
        // fraction, so "7.9" holds 7 and the text becomes "7".
        if (TryStrToInt(entered.trimmed(), n)) {
            parsed = true;
            m_intValue = n;
        } else {
            double number = 0;
            if (ParseFloat(entered, number)) {
                parsed = true;
                int32_t i = 0;
                if (truncToInt(number, i))
                    m_intValue = i;
                // What was typed is no integer: the field shows the integer it holds.
                acceptedText = QString::number(m_intValue);
            }
        }
        if (parsed) {
            if (m_isValid && m_intValue == previousInt)
                return result;
            if (m_intValue < m_minInt) {
                m_intValue = m_minInt;
                result.Limited = true;
            } else if (m_intValue > m_maxInt) {
                m_intValue = m_maxInt;
                result.Limited = true;
            }
            m_floatValue = m_intValue;
            if (result.Limited)
                acceptedText = QString::number(m_intValue);
        }
    }

    // The owner is asked only about a parsed number, and by then Value already gives the limited
    // one. Without an owner check, parsing alone decides.
    const bool accepted = parsed && (!ownerCheck || ownerCheck(result.ErrorText));
    if (accepted) {
        m_storedText = acceptedText;
        m_isValid = true;
        result.Accepted = true;
        // Drops a message the owner may have written although it agreed.
        result.ErrorText.clear();
        return result;
    }
    // A refused entry leaves the number as it was; one that is no number says so unless the owner spoke.
    if (!parsed && result.ErrorText.isEmpty())
        result.ErrorText = NotANumberText(entered);
    // Both twins go back together, so Value is right in either mode.
    m_intValue = previousInt;
    m_floatValue = previousFloat;
    m_isValid = false;
    if (m_clearWrongInput)
        m_storedText.clear();
    result.Refused = true;
    result.Limited = false;
    return result;
}

} // namespace kivo
