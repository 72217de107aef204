/*
 * Turns measured values, times and dilution-style numbers into display text and reads typed text
 * back into numbers, with the notation and decimals chosen per value class. A shared state object
 * holds the options, the user-editable standard formats and a table of current formats derived
 * from both the defaults and those edits. FormatValue resolves a class through GetFormatForProcess
 * to an entry of that table and hands the number to formatNumber, which picks plain or engineering
 * notation. After standard formats are edited, RecomputeCurrentFormats must run before lookups see
 * the edit. InitNumberFormats puts the state back to its defaults.
 */
#include "core/formats/NumberFormats.h"

#include "core/GlobalGui.h"
#include "core/ProgramState.h"
#include "core/StringUtils.h"
#include "core/XMLDocument.h"
#include "core/XmlValues.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace kivo {

// Factors are units per second, so 90 s x 1/60 gives 1.5 minutes. ChooseTimeUnit indexes the rows
// by TTimeUnit value, so their order must follow that enum.
const TTimeFactor TimeFactors[5] = {
    {1.0 / 3600, "", "hours"},
    {1.0 / 60, "", "minutes"},
    {1, "s", "seconds"},
    {1000, "ms", "milliseconds"},
    {1000000, "µs", "microseconds"},
};

namespace {

// Decimals beyond this carry no information in a double; a damaged setting must not ask for millions.
constexpr int MaxDigits = 30;

struct DefaultFormat {
    int Digits;
    TNumberFormat Format;
};
// Indexed directly by TValueClass, so the rows must stay in enum order. A row left out would shift
// the formats of the classes after it, and the compiler would fill the end with zero digits
// without an error.
constexpr DefaultFormat Defaults[ValueClassCount] = {
    {3, tnGeneral}, // vConcentration
    {3, tnGeneral}, // vDilution
    {2, tnGeneral}, // vTimeTo
    {1, tnGeneral}, // vCV
    {0, tnGeneral}, // vRawData
    {3, tnGeneral}, // vOd
    {0, tnGeneral}, // vmOD
    {2, tnGeneral}, // vTrans
    {3, tnGeneral}, // vChannelCalc
    {1, tnGeneral}, // vFP
    {1, tnGeneral}, // vAni
    {1, tnGeneral}, // vInt
    {1, tnGeneral}, // vSD
    {4, tnGeneral}, // vSDKin
    {2, tnGeneral}, // vKinCalc
    {0, tnGeneral}, // vCycleTimeS
    {2, tnFloat}, // vCycleTimeM
    {2, tnFloat}, // vCycleTimeH
    {2, tnFloat}, // vTimeFormat
    {2, tnGeneral}, // vIntervalTime
    {1, tnGeneral}, // vTemp
    {1, tnGeneral}, // vMPDimensions
    {1, tnGeneral}, // vVolumes
    {0, tnGeneral}, // vWavelength
    {3, tnGeneral}, // vQualityCalc1
    {1, tnGeneral}, // vQualityCalc2
    {2, tnGeneral}, // vRatioCalc
    {1, tnGeneral}, // vPercentCalc
    {2, tnGeneral}, // vTwoDigits
    {0, tnGeneral}, // vCycleInterval
    {3, tnGeneral}, // vDeltaOD
    {2, tnGeneral}, // vUnknown
    {0, tnGeneral}, // vNone
};

// Builds the editable formats in their initial state. Key supplies the default digits and notation
// for the whole group, while Covers lists the classes that follow the row once the user has
// defined it.
TStandardFormats makeStandardFormats()
{
    struct Row {
        TValueClass key;
        const char* caption;
        std::vector<TValueClass> covers;
    };
    // No class appears in two Covers lists, so a user format never competes with another for the
    // same class. The row order is also the order in which GetUserFormatsXML writes the formats.
    const Row rows[StandardFormatCount] = {
        {vRawData, "Raw Data Values (Units)", {vRawData}},
        {vFP, "FP Values", {vFP, vAni, vInt}},
        {vOd, "Absorbance Values in OD", {vOd, vDeltaOD}},
        {vmOD, "Absorbance Values in mOD", {vmOD}},
        {vTrans, "Transmission Values", {vTrans}},
        {vConcentration, "Concentration Values", {vConcentration}},
        {vDilution, "Dilution Factors", {vDilution}},
        {vTemp, "Temperature Values (°C)", {vTemp}},
        {vRatioCalc, "Ratio Calculations", {vRatioCalc}},
        {vPercentCalc, "Percentage Values (% and %CV)", {vCV, vPercentCalc}},
        {vSD, "Standard Deviations of Replicates", {vSD}},
        {vSDKin, "Standard Deviations of Kinetics", {vSDKin}},
        {vKinCalc, "Kinetic Calculations (Average, Slope, Min, Max...)", {vTimeTo, vKinCalc}},
        {vChannelCalc, "DeltaF Values", {vChannelCalc}},
        {vQualityCalc1, "Z' Values", {vQualityCalc1}},
        {vQualityCalc2, "Signal to Noise / Signal to Blank", {vQualityCalc2}},
        {vVolumes, "Injection Volumes", {vVolumes}},
    };
    TStandardFormats formats;
    for (int i = 0; i < StandardFormatCount; ++i) {
        TUserChangableFormat& f = formats[size_t(i)];
        f.Key = rows[i].key;
        f.UserDefined = false;
        f.Digits = Defaults[f.Key].Digits;
        f.Format = Defaults[f.Key].Format;
        f.Fixed = false;
        f.Caption = QString::fromUtf8(rows[i].caption);
        f.Covers = rows[i].covers;
    }
    return formats;
}

struct State {
    TNumberFormatOptions options;
    // The limits are derived from options by UpdateScientificLimits; these initial values hold
    // until that first runs.
    long double upperLimit = 1e6L;
    long double lowerLimit = 1e-6L;
    TStandardFormats standard = makeStandardFormats();
    // A lookup table derived from Defaults and standard. Changing standard has no effect on it
    // until RecomputeCurrentFormats rebuilds it.
    std::array<TNumberFormatDef, ValueClassCount> current {};
    uint16_t decimalMode = 0;
    // Empty until SetTimeSeparator is called. It is remembered here because
    // SetDecimalSeparatorMode rebuilds the format settings from the system and would otherwise
    // lose the choice.
    std::optional<QChar> timeSeparator;
    TDisplaySettings absorbanceMode = dsAbsAsOd;
    TAbsorbanceModeHandler absorbanceHandler;
    bool cycleMode = false;

    // Fills the table with the defaults so that lookups already give usable formats before
    // InitNumberFormats has run.
    State()
    {
        for (int c = 0; c < ValueClassCount; ++c)
            current[size_t(c)] = {Defaults[c].Digits, Defaults[c].Format, false};
    }
};

State& state()
{
    // Built on first use, so code that runs during static initialisation of other translation
    // units can call in without depending on their order.
    static State s;
    return s;
}

int clampDigits(int digits)
{
    return std::clamp(digits, 0, MaxDigits);
}

// A non-negative number as decimal digits: value = 0.D x 10^Exp, D without leading or trailing zeros (empty for 0).
// Seventeen significant digits hold every double, so rounding below works on the value as it is stored.
struct Decimal {
    std::string digits;
    int exp = 0;
};

// Expects a finite value that is not negative, which formatNumber ensures. For example, 1234.5 is
// written as 1.2345000000000000e+03 and becomes the digits 12345 with exp 4, that is 0.12345 x
// 10^4.
Decimal toDecimal(double x)
{
    Decimal d;
    if (x == 0)
        return d;
    // As printf's "%.16e" writes it (d.dddddddddddddddde+XX), without its locale and format parsing.
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 16);
    const char* e = std::find(buf, written.ptr, 'e');
    d.digits.reserve(17);
    d.digits.push_back(buf[0]);
    d.digits.append(buf + 2, size_t(e - (buf + 2)));
    int exponent = 0;
    // from_chars accepts a minus sign but no plus sign, so a plus has to be stepped over first.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), written.ptr, exponent);
    d.exp = exponent + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps `keep` significant digits. An exact half rounds to even, as all rounding of the program does; the digits
// hold no trailing zeros, so a '5' that is the last digit is an exact half.
void roundTo(Decimal& d, int keep)
{
    if (d.digits.empty() || keep >= int(d.digits.size()))
        return;
    // A negative count means the value lies below a tenth of the last place shown, so it is zero:
    // 0.00012 at two decimals has exp -3 and keep -1. A count of exactly 0 goes on, because the
    // first digit can still round up into the last place.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const char next = d.digits[size_t(keep)];
    // With one digit kept, 2.5 stays at 2 because 2 is even, and 3.5 becomes 4. Any digit after
    // the 5 puts the value above the half, and it rounds up whatever the digit before.
    const bool exactHalf = next == '5' && size_t(keep) + 1 == d.digits.size();
    const bool prevOdd = keep > 0 && (d.digits[size_t(keep - 1)] - '0') % 2 == 1;
    const bool up = next > '5' || (next == '5' && (!exactHalf || prevOdd));
    d.digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9') {
            d.digits[size_t(i)] = '0';
            --i;
        }
        // The carry ran through every kept digit, so the number gains a place: 9.99 kept to two
        // digits turns 99 into 00, then into 10 with exp raised from 1 to 2. With keep 0, as for
        // 0.006 at two decimals, a single 1 must remain, which gives 0.01.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.digits.resize(std::max(keep, 1));
            ++d.exp;
        } else {
            ++d.digits[size_t(i)];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

// Positions outside the stored digits read as '0'. This supplies the zeros between the decimal
// mark and the first digit as well as those after the last stored one.
char digitAt(const Decimal& d, int i)
{
    return i >= 0 && i < int(d.digits.size()) ? d.digits[size_t(i)] : '0';
}

// Writes ax with n decimals, keeping trailing zeros when fixed is set. For 0.05 with n = 3, exp is
// -1, so the fraction reads positions -1, 0 and 1 and gives 050; that stays 0.050 when fixed and
// is cut to 0.05 otherwise.
QString fixedPoint(double ax, int n, bool fixed, QChar decimal)
{
    Decimal d = toDecimal(ax);
    // exp counts the digits before the decimal mark, so exp + n is the number of significant
    // digits that n decimals leave.
    roundTo(d, d.exp + n);
    QString s;
    if (d.digits.empty() || d.exp <= 0)
        s = QStringLiteral("0");
    else
        for (int i = 0; i < d.exp; ++i)
            s += QLatin1Char(digitAt(d, i));
    QString frac;
    for (int i = 0; i < n; ++i)
        frac += QLatin1Char(d.digits.empty() ? '0' : digitAt(d, d.exp + i));
    if (!fixed)
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
    if (!frac.isEmpty())
        s += decimal + frac;
    return s;
}

// The shift that makes the exponent a multiple of 3: the mantissa gets 1 + shift integer digits. Counted on the
// decimal digits, which stay exact where repeated division by 10 would drift for large numbers.
int engineeringShift(double ax)
{
    if (ax == 0)
        return 0;
    Decimal d = toDecimal(ax);
    // For 12345 exp is 5, so the shift is 4 % 3 = 1 and the mantissa has two integer digits:
    // 12.345E3.
    if (ax > 1)
        return (d.exp - 1) % 3;
    // Values up to 1 count the places below one after rounding to four digits. For 0.00012 that is
    // e = 4, so the shift is 3 - 1 = 2 and the result reads 120E-6.
    roundTo(d, 4);
    int e = -(d.exp - 1);
    // 0.99999 rounds to 1 here, but scientific keeps more digits and still shows it below 1.
    // Counting one place gives shift 2 and the text 999.99E-3, with an exponent that stays a
    // multiple of 3.
    if (e <= 0) // rounds to 1: multiplications by 10 until the integer part is at least 1
        e = ax >= 1 ? 0 : 1;
    return e % 3 ? 3 - e % 3 : 0;
}

// Writes up to three decimals with an exponent that is a multiple of 3, without trailing zeros:
// 1234567 becomes 1.235E6.
QString scientific(double ax, QChar decimal)
{
    int s = engineeringShift(ax);
    Decimal d = toDecimal(ax);
    const int before = d.exp;
    // The mantissa has s + 1 integer digits, and three decimals follow them.
    roundTo(d, s + 4);
    // Rounding up to the next power of ten (999999.6 to 1E6) keeps the exponent a multiple of 3.
    if (d.exp != before)
        s = d.exp - 1 >= 0 ? (d.exp - 1) % 3 : (3 - (1 - d.exp) % 3) % 3;
    // Zero has no digits to count from and gets exponent 0. The text 0E0 is later reduced to a
    // plain 0 by formatNumber.
    const int exponent = d.digits.empty() ? 0 : d.exp - (1 + s);
    QString m;
    for (int i = 0; i <= s; ++i)
        m += QLatin1Char(digitAt(d, i));
    QString frac;
    for (int i = s + 1; i < s + 4; ++i)
        frac += QLatin1Char(digitAt(d, i));
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (!frac.isEmpty())
        m += decimal + frac;
    return m + QLatin1Char('E') + QString::number(exponent);
}

bool hasNonZeroDigit(const QString& s)
{
    for (QChar c : s)
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return true;
    return false;
}

// Clock time of a day in a pattern where h is hours, m and n minutes, s seconds, z milliseconds, ":" the time
// separator and quoted parts literal text.
QString formatTimeOfDay(const QString& pattern, qint64 ms, QChar timeSeparator)
{
    // For example, 3725004 ms splits into 1 h, 2 min, 5 s and 4 ms.
    const qint64 h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, z = ms % 1000;
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == lc)
            ++run;
        auto num = [&](qint64 v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); };
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Quoted text is copied without its quotes, so letters such as h in it are not
            // replaced. A quote that is never closed takes the rest of the pattern.
            const qsizetype end = pattern.indexOf(c, i + 1);
            out += pattern.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        if (lc == QLatin1Char('h') || lc == QLatin1Char('m') || lc == QLatin1Char('n') || lc == QLatin1Char('s')) {
            const qint64 v = lc == QLatin1Char('h') ? h : lc == QLatin1Char('s') ? s : m;
            // Pairs of letters print two padded digits and a single letter left over prints the
            // value unpadded, so hh shows 7 as 07 and h shows it as 7. The width is a minimum: h
            // still shows 12 in full.
            for (qsizetype k = 0; k < run; k += 2)
                out += num(v, run - k >= 2 ? 2 : 1);
        } else if (lc == QLatin1Char('z')) {
            // One or two letters print the milliseconds without padding, three print them with
            // three digits, and further letters are copied as text.
            out += num(z, run >= 3 ? 3 : 1);
            for (qsizetype k = 3; k < run; ++k)
                out += QLatin1Char('z');
        } else if (c == QLatin1Char(':')) {
            out += QString(run, timeSeparator);
        } else {
            out += QString(run, c);
        }
        i += run;
    }
    return out;
}

// Whole units and the next smaller unit in sixtieths, rounded; a rounded 60 carries into the whole units.
QString unitAndSixtieths(double value, const char* unit, const char* subUnit)
{
    const bool negative = value < 0;
    const double a = std::fabs(value);
    double whole = std::trunc(a);
    double sub = std::round((a - whole) * 60);
    // For 1.9999 the fraction rounds to 60, which must show as 2 whole units and not as 1 min 60
    // s.
    if (sub >= 60) {
        whole += 1;
        sub = 0;
    }
    QString s = (negative ? QStringLiteral("-") : QString()) + QString::number(whole, 'f', 0) + QLatin1String(unit);
    if (sub > 0)
        s += QString::number(sub, 'f', 0) + QLatin1String(subUnit);
    return s;
}

// Time values of class vCycleTimeS use the vIntervalTime format unless cycle mode is on or one of
// the three listed process types applies. By default that changes the decimals from 0 to 2.
// FormatValue and GetFormatDigits both go through here so that display and input agree.
TValueClass effectiveClass(TValueClass c, TProcessType processType)
{
    if (c == vCycleTimeS && !state().cycleMode && processType != tpTableCalculation && processType != tpWellStat
        && processType != tpSmoothCurve)
        return vIntervalTime;
    return c;
}

// Point and comma both count whatever the current setting, so numbers typed in either style can be
// read.
bool isSeparatorChar(QChar c, QChar decimal)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',') || c == decimal;
}

// The C-locale number of the text when it is finite.
bool finiteNumber(const QByteArray& text, double& value)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(QString::fromLatin1(text), &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// The C-locale text of a plain decimal number: optional sign, digits with at most one "," or "." as the decimal mark.
bool plainNumberText(const QString& text, QByteArray& c)
{
    const QChar decimal = CurrentDecimalSeparator();
    c.clear();
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        c += char(text[i++].unicode());
    int digits = 0, marks = 0;
    for (; i < text.size(); ++i) {
        const QChar ch = text[i];
        // isDigit also accepts digits of other scripts, which would not survive the cast to char,
        // hence the ASCII test.
        if (ch.isDigit() && ch.unicode() < 128) {
            c += char(ch.unicode());
            ++digits;
        } else if (isSeparatorChar(ch, decimal)) {
            if (++marks > 1)
                return false;
            c += '.';
        } else {
            return false;
        }
    }
    return digits > 0;
}

bool parsePlainNumber(const QString& text, double& value)
{
    QByteArray c;
    if (!plainNumberText(text, c))
        return false;
    return finiteNumber(c, value);
}

// The digits of a text with one leading "-" and, when allowed, its decimal marks; more than one mark fails.
bool extractNumber(const QString& text, double& value)
{
    const QChar decimal = CurrentDecimalSeparator();
    QString kept;
    int marks = 0;
    for (QChar ch : text) {
        if (ch.isDigit() && ch.unicode() < 128)
            kept += ch;
        else if (ch == QLatin1Char('-') && kept.isEmpty())
            kept += ch;
        else if (isSeparatorChar(ch, decimal)) {
            if (++marks > 1)
                return false;
            kept += QLatin1Char('.');
        }
    }
    return parsePlainNumber(kept, value);
}

bool isIntegerText(const QString& text, qint64& value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok;
}

// The position of the exponent mark: an "E" or "e" after a digit (blanks between allowed) and before an optional
// sign and a digit, so unit words such as "sec" or "EUR" are no exponent.
qsizetype exponentMark(const QString& t)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] != QLatin1Char('E') && t[i] != QLatin1Char('e'))
            continue;
        qsizetype p = i - 1;
        while (p >= 0 && t[p] == QLatin1Char(' '))
            --p;
        if (p < 0 || !t[p].isDigit())
            continue;
        qsizetype n = i + 1;
        while (n < t.size() && t[n] == QLatin1Char(' '))
            ++n;
        if (n < t.size() && (t[n] == QLatin1Char('-') || t[n] == QLatin1Char('+')))
            ++n;
        while (n < t.size() && t[n] == QLatin1Char(' '))
            ++n;
        if (n < t.size() && t[n].isDigit())
            return i;
    }
    return -1;
}

} // namespace

bool TUserChangableFormat::CoversClass(TValueClass c) const
{
    return std::find(Covers.begin(), Covers.end(), c) != Covers.end();
}

// The order matters: the limits are computed from the options just reset, the table from the
// standard formats just rebuilt, and the separators last, after the remembered time separator is
// gone. The handler is dropped first and so is not called for the reset of the display mode.
void InitNumberFormats()
{
    State& s = state();
    s.options = TNumberFormatOptions();
    s.standard = makeStandardFormats();
    s.absorbanceHandler = nullptr;
    s.absorbanceMode = dsAbsAsOd;
    s.cycleMode = false;
    s.timeSeparator.reset();
    UpdateScientificLimits();
    RecomputeCurrentFormats();
    SetDecimalSeparatorMode(0);
}

TNumberFormatOptions GetNumberFormatOptions()
{
    return state().options;
}

// The limits for scientific notation depend on the options, so they are recomputed with every
// change.
void SetNumberFormatOptions(const TNumberFormatOptions& options)
{
    state().options = options;
    UpdateScientificLimits();
}

// Stores the separator for later rebuilds of the settings and also applies it to the settings in
// force now.
void SetTimeSeparator(QChar separator)
{
    state().timeSeparator = separator;
    TFormatSettings fs = GetFormatSettings();
    fs.TimeSeparator = separator;
    SetFormatSettings(fs);
}

void SetCycleMode(bool cycles)
{
    state().cycleMode = cycles;
    NoteFormatsChanged();
}

bool GetCycleMode()
{
    return state().cycleMode;
}

void UpdateScientificLimits()
{
    State& s = state();
    // Beyond the range of the type the limits saturate; plain notation then always or never applies.
    const int pre = std::clamp(s.options.MaxPreDecDigits, -4000, 4000);
    const int after = std::clamp(s.options.MaxAfterDecDigits, -4000, 4000);
    s.upperLimit = std::pow(10.0L, pre);
    s.lowerLimit = std::pow(10.0L, -after);
    NoteFormatsChanged();
}

namespace {

// Formats the absolute value and puts the sign in front at the end. NaN gives an empty text, which
// callers that want a visible marker must handle before calling.
QString formatNumber(TNumberFormat format, int digits, QChar decimal, double value, bool fixed)
{
    if (std::isnan(value))
        return QString();
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const int n = clampDigits(digits);
    const long double ax = std::fabs(static_cast<long double>(value));
    // Any notation other than tnFloat and tnGeneral is shown with an exponent.
    bool sci = true;
    if (format == tnFloat)
        sci = false;
    else if (format == tnGeneral)
        sci = ax > state().upperLimit || ax < state().lowerLimit || (ax != 0 && ax < std::pow(10.0L, -n));
    QString s = sci ? scientific(double(ax), decimal) : fixedPoint(double(ax), n, fixed, decimal);
    // A value rounded away loses its sign and its decimals: -0.001 in tnFloat with two digits
    // gives 0, neither -0 nor 0.00, even when fixed decimals are asked for.
    if (!hasNonZeroDigit(s))
        return QStringLiteral("0");
    return value < 0 ? QLatin1Char('-') + s : s;
}

} // namespace

// Takes just the decimal separator from the settings; the limits for the exponent still come from
// the shared options.
QString FormatNumber(TNumberFormat format, int digits, const TFormatSettings& settings, double value, bool fixed)
{
    return formatNumber(format, digits, settings.DecimalSeparator, value, fixed);
}

QString FormatNumber(TNumberFormat format, int digits, double value, bool fixed)
{
    return formatNumber(format, digits, CurrentDecimalSeparator(), value, fixed);
}

// Shows NaN as a dash, where FormatNumber would return an empty text.
QString FormatFloatGeneral(double value)
{
    if (std::isnan(value))
        return QStringLiteral("-");
    return FormatNumber(tnGeneral, state().options.MaxAfterDecDigits, value, false);
}

QString FormatFloat3Digits(double value)
{
    return FormatNumber(tnGeneral, 3, value, false);
}

// Empty and null values give an empty text, and strings pass through unchanged. Floating-point and
// currency values get the class format, while other types, integers among them, are converted to
// text as they are and ignore the digits.
QString FormatValue(const QVariant& value, const TNumberFormatRec& format, bool allowTrimming, TProcessType processType,
    bool noTimeForms)
{
    const TValueClass cls = effectiveClass(format.ValueClass, processType);
    const TVarType type = VarTypeOf(value);
    if (type == varEmpty || type == varNull)
        return QString();
    if (type == varUString || type == varString)
        return value.toString();
    if (type == varDouble || type == varSingle || type == varCurrency) {
        const double x = value.toDouble();
        if (std::isnan(x))
            return QStringLiteral("n.a.");
        // A format that is not explicit is looked up at display time, so later changes to the
        // settings show up even in records created earlier.
        const TNumberFormatDef def = format.Explicit ? format.Def() : GetFormatForProcess(cls, processType);
        // Infinity cannot be split into whole units or a time of day, so it skips the time forms
        // and ends as INF or -INF.
        if (!noTimeForms && std::isfinite(x)) {
            switch (cls) {
            case vCycleTimeM:
                return unitAndSixtieths(x, " min ", " s");
            case vCycleTimeH:
                return unitAndSixtieths(x, " h ", " min");
            case vTimeFormat: {
                constexpr qint64 day = 86400000;
                // Seconds are rounded to milliseconds and wrapped at one day: 90000 s, which is 25
                // h, shows as one o'clock. The sign is dropped.
                const double ms = std::round(std::fabs(x) * 1000);
                // Above this bound the conversion to qint64 could overflow, so such values show as
                // the start of the day.
                const qint64 ofDay = ms < 9e18 ? qint64(ms) % day : 0;
                QString pattern = state().options.KinTimeFormat;
                return formatTimeOfDay(pattern, ofDay, GetFormatSettings().TimeSeparator);
            }
            default:
                break;
            }
        }
        // Without trimming the full number of decimals is kept, whatever the format says.
        return FormatNumber(def.Format, def.Digits, x, allowTrimming ? def.Fixed : true);
    }
    QVariant text;
    if (TryVarAsType(value, varUString, text))
        return text.toString();
    return QString();
}

// Differs from FormatValue in how it shows results without a number: infinity reads "overflow",
// and NaN gives the status text selected by missingKind instead of "n.a.".
QString WellValueText(
    const QVariant& value, const TNumberFormatRec& format, TProcessType processType, uint8_t missingKind)
{
    const TVarType type = VarTypeOf(value);
    if (IsFloatVarType(type) || IsIntegerVarType(type)) {
        const double x = value.toDouble();
        if (std::isinf(x))
            return QStringLiteral("overflow");
        if (std::isnan(x))
            return TableText(ConcentrationStatusTexts, missingKind);
    }
    return FormatValue(value, format, true, processType);
}

// Reads a number leniently, with or without an exponent, and returns NaN when it cannot. Both
// "1.5E3" and "1.5x10E3" give 1500; a base other than 10 is allowed, so "2x2E3" gives 2 x 2^3 =
// 16.
double StrToValue(const QString& text)
{
    double value = kNaN;
    const qsizetype e = exponentMark(text);
    if (e < 0) {
        if (!extractNumber(text, value))
            return kNaN;
        return value;
    }
    // An x before the exponent mark separates the mantissa from a written base; without it the
    // base is 10.
    const qsizetype x = text.left(e).indexOf(QLatin1Char('x'));
    const QString mantissaText = (x >= 0 ? text.left(x) : text.left(e)).trimmed();
    const QString baseText = x >= 0 ? text.mid(x + 1, e - x - 1).trimmed() : QStringLiteral("10");
    QString exponentText;
    // Keeps the digits and a leading minus. A plus sign or a unit after the exponent is dropped,
    // so "1E3 s" still has exponent 3.
    for (QChar ch : text.mid(e + 1).trimmed()) {
        if (ch.isDigit() && ch.unicode() < 128)
            exponentText += ch;
        else if (ch == QLatin1Char('-') && exponentText.isEmpty())
            exponentText += ch;
    }
    double mantissa = kNaN;
    // The mantissa is read strictly here: unlike in a text without exponent, other characters in
    // it make the whole text fail.
    if (!parsePlainNumber(mantissaText, mantissa))
        return kNaN;
    qint64 base = 0, exponent = 0;
    // If the base or the exponent is no integer, the mantissa alone is the result.
    if (!isIntegerText(baseText, base) || !isIntegerText(exponentText, exponent))
        return mantissa;
    double result = kNaN;
    QByteArray mantissaDigits;
    if (base == 10 && std::llabs(exponent) < 100000 && plainNumberText(mantissaText, mantissaDigits)) {
        // From the decimal text as written, so that 1.5E-3 is the double nearest 0.0015 and the shortest text of a
        // double reads back to that double (a mantissa rounded to a double first could round twice).
        bool ok = false;
        result = QLocale::c().toDouble(
            QString::fromLatin1(mantissaDigits) + QLatin1Char('e') + QString::number(exponent), &ok);
        if (!ok)
            result = mantissa * std::pow(10.0, double(exponent));
    } else {
        result = mantissa * std::pow(double(base), double(exponent));
    }
    // An overflow such as 1E400 ends as infinity and is reported as unreadable.
    return std::isfinite(result) ? result : kNaN;
}

// NaN is the failure mark of StrToValue; on failure value is left unchanged.
bool TryStrToValue(const QString& text, double& value)
{
    const double v = StrToValue(text);
    if (std::isnan(v))
        return false;
    value = v;
    return true;
}

// The strict counterpart of StrToValue: the trimmed text must be a number from start to end, with
// the current decimal separator as its sole mark. "12 mg" fails here, while StrToValue reads 12.
bool TryTextToNumber(const QString& text, double& value)
{
    const QString t = text.trimmed();
    const QChar decimal = CurrentDecimalSeparator();
    QByteArray c;
    qsizetype i = 0;
    // Copies the digits at the given position, moves that position past them and returns how many
    // there were.
    auto digitsFrom = [&](qsizetype& at) {
        const qsizetype start = at;
        while (at < t.size() && t[at].unicode() >= u'0' && t[at].unicode() <= u'9')
            c += char(t[at++].unicode());
        return at - start;
    };
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        c += char(t[i++].unicode());
    qsizetype mantissa = digitsFrom(i);
    if (i < t.size() && t[i] == decimal) {
        c += '.';
        ++i;
        mantissa += digitsFrom(i);
    }
    // Digits on either side of the mark are enough, so "5." and ".5" pass this check and a lone
    // mark does not.
    if (mantissa == 0)
        return false;
    if (i < t.size() && (t[i] == QLatin1Char('E') || t[i] == QLatin1Char('e'))) {
        c += 'e';
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
            c += char(t[i++].unicode());
        if (digitsFrom(i) == 0)
            return false;
    }
    // Characters left over after the number make the text fail, as does a number that is not
    // finite.
    return i == t.size() && finiteNumber(c, value);
}

TNumberFormatDef GetDefaultNumberFormat(TValueClass valueClass)
{
    // Class values at or above the table size fall back to the entry of vNone, which keeps the
    // index within the table.
    const int c = int(valueClass) < ValueClassCount ? int(valueClass) : int(vNone);
    return {Defaults[c].Digits, Defaults[c].Format, false};
}

TNumberFormatDef GetCurrentNumberFormat(TValueClass valueClass)
{
    const int c = int(valueClass) < ValueClassCount ? int(valueClass) : int(vNone);
    return state().current[size_t(c)];
}

namespace {

// The format of raw data shown as absorbance: OD, mOD or transmission, as the display mode says.
std::optional<TNumberFormatDef> absorbanceFormat()
{
    switch (state().absorbanceMode) {
    case dsAbsAsOd:
        return GetCurrentNumberFormat(vOd);
    case dsAbsAsmOD:
        return GetCurrentNumberFormat(vmOD);
    case dsAbsAsTrans:
        return GetCurrentNumberFormat(vTrans);
    default:
        return std::nullopt;
    }
}

} // namespace

// Picks the table entry for a class, with some classes borrowing the format of another depending
// on the process. In an absorbance run raw data takes the absorbance format first, whatever the
// process type.
TNumberFormatDef GetFormatForProcess(TValueClass valueClass, TProcessType processType)
{
    // The values of an absorbance run are absorbances in every calculation: the whole-unit raw data format would
    // show 1.4791 OD as "1".
    const TMessTypID run = ProgramState().CurrentMeasType;
    if (valueClass == vRawData && (run == MESSID_ABSORP || run == MESSID_SPECTRO))
        if (const std::optional<TNumberFormatDef> format = absorbanceFormat())
            return *format;
    switch (processType) {
    case tpReplicateStat:
        // Standard deviations of replicates take the vFP format here, so a user format for vSD has
        // no effect in this process.
        if (valueClass == vSD)
            return GetCurrentNumberFormat(vFP);
        break;
    case tpCorrections:
    case tpConcentrations:
        // These two processes use the absorbance format for raw data even when the run is of
        // another type.
        if (valueClass == vRawData)
            if (const std::optional<TNumberFormatDef> format = absorbanceFormat())
                return *format;
        break;
    case tpTableCalculation:
    case tpWellStat:
    case tpSmoothCurve:
        if (valueClass == vChannelCalc)
            return GetCurrentNumberFormat(vRawData);
        break;
    default:
        break;
    }
    return GetCurrentNumberFormat(valueClass);
}

// The digits and notation copied here are those valid now. Because Explicit is false, FormatValue
// and GetFormatDigits ignore the copies and look the class up again.
TNumberFormatRec InitNumberFormat(TValueClass valueClass, TProcessType processType)
{
    const TNumberFormatDef def = GetFormatForProcess(valueClass, processType);
    TNumberFormatRec r;
    r.ValueClass = valueClass;
    r.Explicit = false;
    r.Digits = def.Digits;
    r.Format = def.Format;
    r.Fixed = def.Fixed;
    return r;
}

int GetFormatDigits(const TNumberFormatRec& format, TProcessType processType)
{
    if (format.Explicit)
        return format.Digits;
    return GetFormatForProcess(effectiveClass(format.ValueClass, processType), processType).Digits;
}

// With two digits the pattern accepts -12.34, 12,3 and an empty text, but not 12.345. It has no
// anchors, so it has to be matched against the whole input. With zero digits no decimal mark is
// allowed.
QString GetNumberEditRegex(const TNumberFormatRec& format, TProcessType processType)
{
    QString re = QStringLiteral("-?\\d*");
    const int digits = GetFormatDigits(format, processType);
    // Typed numbers are read with either decimal mark, so the mask lets both through besides the program's own.
    if (digits > 0) {
        QString marks = QStringLiteral(".,");
        if (!marks.contains(CurrentDecimalSeparator()))
            marks += CurrentDecimalSeparator();
        re += QLatin1Char('[') + QRegularExpression::escape(marks) + QStringLiteral("]?[0-9]{0,")
            + QString::number(digits) + QLatin1Char('}');
    }
    return re;
}

QString GetValueAxisCaption(int unit, const TNumberFormatRec& format, TMessTypID messType)
{
    // These two units settle the caption before the value class is looked at.
    if (unit == 10)
        return QStringLiteral("Temperature");
    if (unit == 16)
        return QString();
    const QString unitText = TableText(UnitNames, unit);
    switch (format.ValueClass) {
    case vCV:
        return QStringLiteral("CV in %");
    case vOd:
    case vmOD:
    case vTrans:
    case vSDKin:
    case vTwoDigits:
    case vCycleInterval:
    case vUnknown:
        return QString();
    case vChannelCalc:
        return QStringLiteral("DeltaF");
    case vFP:
        return QStringLiteral("Polarization");
    case vAni:
        return QStringLiteral("Anisotropy");
    case vInt:
        return QStringLiteral("Intensity");
    case vTimeFormat:
        return QStringLiteral("Time (") + state().options.KinTimeFormat + QLatin1Char(')');
    case vQualityCalc1:
        return QStringLiteral("Z'");
    case vQualityCalc2:
        return QStringLiteral("Signal to Blank/Noise");
    case vRatioCalc:
        return QStringLiteral("Ratio");
    case vPercentCalc:
        return QStringLiteral("%");
    case vDeltaOD:
        return QStringLiteral("Delta ") + unitText;
    default:
        break;
    }
    if (unit == 0)
        return QString();
    // For these measurement types the unit stands alone; others are captioned as the type's short
    // name, " in " and the unit.
    if (messType == MESSID_ABSORP || messType == MESSID_ALPHA || messType == MESSID_SPECTRO)
        return unitText;
    return TableText(MessTypeShortNames, messType) + QStringLiteral(" in ") + unitText;
}

// Composes the axis units first and adds the words for the long captions afterwards. The
// concentration unit is c, and the time part comes from the slope unit name.
void GetEnzymeAxisCaptions(TEnzymEquations equation, TSlopeType slopeType, const QString& c, bool shortCaptions,
    QString& xCaption, QString& yCaption)
{
    const QString T = TableText(SlopeUnitNames, slopeType);
    // T may begin with a slash and t is the same text without it. With c as mM and T as /s, c + T
    // gives mM/s, and one + t gives 1/s.
    const QString t = T.startsWith(QLatin1Char('/')) ? T.mid(1) : T;
    const QString slash = QStringLiteral("/");
    const QString one = QStringLiteral("1/");
    QString x, y;
    switch (equation) {
    case EE_MICHAELIS:
        x = c;
        y = c + slash + t;
        break;
    case EE_LINEWEAVER:
        x = one + c;
        y = t + slash + c;
        break;
    case EE_EADIE:
        x = one + t;
        y = c + T;
        break;
    case EE_SCATCHARD:
        x = c + T;
        y = one + t;
        break;
    case EE_HANES:
        x = c;
        y = t;
        break;
    default:
        // Clearing both captions and returning here means the second switch meets just the five
        // equations above. A new equation has to be added to both switches, or its long captions
        // would leave the output arguments untouched.
        xCaption.clear();
        yCaption.clear();
        return;
    }
    if (shortCaptions) {
        xCaption = x;
        yCaption = y;
        return;
    }
    const QString conc = QStringLiteral("Concentration in ");
    const QString velocity = QStringLiteral("Reaction velocitiy in ");
    switch (equation) {
    case EE_MICHAELIS:
        xCaption = conc + x;
        yCaption = velocity + y;
        break;
    case EE_LINEWEAVER:
        xCaption = QStringLiteral("1 / Concentration (") + x + QLatin1Char(')');
        yCaption = QStringLiteral("1 / Reaction velocitiy (") + y + QLatin1Char(')');
        break;
    case EE_EADIE:
        xCaption = QStringLiteral("Reaction velocitiy / Concentration (") + x + QLatin1Char(')');
        yCaption = velocity + y;
        break;
    case EE_SCATCHARD:
        xCaption = velocity + x;
        yCaption = QStringLiteral("Reaction velocitiy / Concentration (") + y + QLatin1Char(')');
        break;
    case EE_HANES:
        xCaption = conc + x;
        yCaption = QStringLiteral("Concentration / Reaction velocitiy (") + y + QLatin1Char(')');
        break;
    }
}

// Chooses the unit for times whose size is given by a, in seconds as the factors imply. It reports
// the factor and does not scale anything itself; the caller has to apply it.
void ChooseTimeUnit(TMessTypID messType, bool timeResolved, double a, double& factor, TValueClass& valueClass,
    QString& longUnit, QString& shortUnit)
{
    const TNumberFormatOptions& o = state().options;
    auto set = [&](TTimeUnit u, TValueClass c) {
        factor = TimeFactors[u].Factor;
        longUnit = QString::fromUtf8(TimeFactors[u].Long);
        shortUnit = QString::fromUtf8(TimeFactors[u].Short);
        valueClass = c;
    };
    // For time-resolved data the measurement type decides and a is not used. For other types than
    // these three, the factor and the unit texts keep what the caller passed in.
    if (timeResolved) {
        if (messType == MESSID_TRF2 || messType == MESSID_TRF)
            set(tuMicroseconds, vCycleTimeS);
        else if (messType == MESSID_ALPHA)
            set(tuMilliseconds, vCycleTimeS);
        valueClass = vCycleTimeS;
        return;
    }
    switch (o.KinTimesAllwaysInSec) {
    case 1:
        set(a < o.KinTimesSecondMilliSecondBorder ? tuMilliseconds : tuSeconds, vCycleTimeS);
        break;
    case 2:
        set(tuSeconds, vTimeFormat);
        // With class vTimeFormat, FormatValue shows a clock time from a pattern, so no short unit
        // is given.
        shortUnit.clear();
        break;
    case 0:
        // Both comparisons are strict: a time equal to the lower border stays in seconds, and one
        // equal to the upper border goes to hours.
        if (a > o.KinTimesLowerBorder && a < o.KinTimesUpperBorder)
            set(tuMinutes, vCycleTimeM);
        else if (a >= o.KinTimesUpperBorder)
            set(tuHours, vCycleTimeH);
        else
            set(a < o.KinTimesSecondMilliSecondBorder ? tuMilliseconds : tuSeconds, vCycleTimeS);
        break;
    default:
        break;
    }
}

// Returns the stored formats themselves, not a copy. The change is signalled before the caller
// edits anything, so RecomputeCurrentFormats must follow the edits to bring them into the table
// and signal again.
TStandardFormats& StandardFormats()
{
    // Handed out to be changed.
    NoteFormatsChanged();
    return state().standard;
}

// Starts from the default of a class and replaces it with the first user-defined format that
// covers it. A user format for vFP with 3 digits therefore also applies to vAni and vInt.
void RecomputeCurrentFormats()
{
    State& s = state();
    for (int c = 0; c < ValueClassCount; ++c) {
        TNumberFormatDef def {Defaults[c].Digits, Defaults[c].Format, false};
        for (const TUserChangableFormat& f : s.standard) {
            if (f.UserDefined && f.CoversClass(TValueClass(c))) {
                def = {clampDigits(f.Digits), f.Format, f.Fixed};
                break;
            }
        }
        s.current[size_t(c)] = def;
    }
    NoteFormatsChanged();
}

namespace {

// pugixml may deliver the document in several pieces, so the data is appended.
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

} // namespace

// Writes the user-defined and the untouched formats alike, in the form that SetUserFormatsFromXML
// reads back.
QString GetUserFormatsXML()
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    pugi::xml_node formats = doc.append_child("FormatSettingsXML").append_child("UserNumberStandardFormats");
    for (const TUserChangableFormat& f : state().standard) {
        pugi::xml_node key = formats.append_child("ValueClassKey");
        WriteXMLNodeString(key, QStringLiteral("ValueClass"), EnumToStr(f.Key), true);
        WriteXMLNodeBool(key, QStringLiteral("FormatUserDef"), f.UserDefined, true);
        pugi::xml_node type = key.append_child("FormatType");
        // The notation is an index into the name table, so values above tnScience are written as
        // tnScience to stay within it.
        type.text().set(TNumberFormatNames[f.Format <= tnScience ? f.Format : tnScience]);
        WriteXMLNodeInt(type, QStringLiteral("FormatNumDigits"), f.Digits, true);
        WriteXMLNodeBool(type, QStringLiteral("FormatFixDigits"), f.Fixed, true);
    }
    StringWriter w;
    doc.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
    return QString::fromStdString(w.out);
}

// Text that does not parse, or that has no format section, changes nothing. Formats not mentioned
// in the XML keep their present settings, so this merges into the state and does not reset it
// first.
void SetUserFormatsFromXML(const QString& xml)
{
    pugi::xml_document doc;
    const QByteArray utf8 = xml.toUtf8();
    if (!ParseXml(doc, utf8))
        return;
    const pugi::xml_node formats = doc.document_element().child("UserNumberStandardFormats");
    if (!formats)
        return;
    TStandardFormats& standard = state().standard;
    for (pugi::xml_node key = formats.first_child(); key; key = key.next_sibling()) {
        if (key.type() != pugi::node_element)
            continue;
        TValueClass cls;
        if (!key.attribute("ValueClass") || !TryEnumFromName(FromXml(key.attribute("ValueClass").value()), cls))
            continue;
        auto it = std::find_if(standard.begin(), standard.end(), [cls](const auto& f) { return f.Key == cls; });
        if (it == standard.end())
            continue;
        it->UserDefined = ReadXMLNodeBool(key, QStringLiteral("FormatUserDef"), false, true);
        const pugi::xml_node type = key.child("FormatType");
        // A format switched off by the XML keeps its stored digits and notation, but
        // RecomputeCurrentFormats passes over them and uses the defaults.
        if (!it->UserDefined || !type)
            continue;
        TNumberFormat format;
        // An unknown notation keeps the one stored before.
        if (TryEnumFromName(FromXml(type.text().get()).trimmed(), format))
            it->Format = format;
        // A missing digit count reads as 0, and an excessive one is cut to MaxDigits.
        it->Digits = clampDigits(ReadXMLNodeInt(type, QStringLiteral("FormatNumDigits"), 0, true));
        it->Fixed = ReadXMLNodeBool(type, QStringLiteral("FormatFixDigits"), false, true);
    }
    RecomputeCurrentFormats();
}

// Mode 1 forces a decimal point with a blank between thousands; other modes leave the system's
// separators in place.
void SetDecimalSeparatorMode(uint16_t mode)
{
    State& s = state();
    s.decimalMode = mode;
    // Starting from the system settings undoes an earlier mode 1, but it also discards the chosen
    // time separator, which is why that is put back below.
    TFormatSettings fs = SystemFormatSettings();
    if (mode == 1) {
        fs.DecimalSeparator = QLatin1Char('.');
        fs.ThousandSeparator = QLatin1Char(' ');
    }
    if (s.timeSeparator)
        fs.TimeSeparator = *s.timeSeparator;
    SetFormatSettings(fs);
}

uint16_t GetDecimalSeparatorMode()
{
    return state().decimalMode;
}

// The mode dsEqual is stored as OD. The handler is called after the new mode is in place, so it
// can query the formats, and it is called even when the mode did not change.
void SetAbsorbanceDisplayMode(TDisplaySettings mode)
{
    State& s = state();
    s.absorbanceMode = mode == dsEqual ? dsAbsAsOd : mode;
    NoteFormatsChanged();
    if (s.absorbanceHandler)
        s.absorbanceHandler(s.absorbanceMode);
}

TDisplaySettings GetAbsorbanceDisplayMode()
{
    return state().absorbanceMode;
}

// There is one handler at a time: a new one replaces the old, and an empty one turns the
// notification off.
void SetAbsorbanceModeHandler(TAbsorbanceModeHandler handler)
{
    state().absorbanceHandler = std::move(handler);
}

} // namespace kivo
