#include "views/table/CellText.h"

#include "core/formats/FormatSettings.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kivo {

namespace {
constexpr int CellMaxDigits = 30; // as FormatNumber clamps them

// value = 0.D x 10^exp with D the 17 significant digits of the stored double, without trailing zeros.
struct TCellDigits {
    char Digits[24];
    int Count = 0;
    int Exp = 0;
    char At(int i) const { return i >= 0 && i < Count ? Digits[i] : '0'; }
};

constexpr uint64_t Pow10[20]
    = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull, 1000000000ull,
        10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull, 100000000000000ull, 1000000000000000ull,
        10000000000000000ull, 100000000000000000ull, 1000000000000000000ull, 10000000000000000000ull};

// 10^-1 .. 10^18 as doubles (index + 1 is the power).
constexpr double Pow10Double[20]
    = {1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// 10^0 .. 10^22 in 128 bits.
struct TPow10Wide {
    unsigned __int128 Values[23];
    constexpr TPow10Wide()
        : Values()
    {
        Values[0] = 1;
        for (int i = 1; i < 23; ++i)
            Values[i] = Values[i - 1] * 10;
    }
};
constexpr TPow10Wide Pow10Wide;

// round(x * 10^s) with an exact half to even, x = mantissa * 2^exponent; false when it does not fit 128 bits.
bool ScaledRound(uint64_t mantissa, int exponent, int s, uint64_t& out)
{
    if (s < 0 || s > 22)
        return false;
    unsigned __int128 v = (unsigned __int128)mantissa * Pow10Wide.Values[s];
    if (exponent >= 0) {
        if (exponent > 10)
            return false;
        v <<= exponent;
    } else {
        const int shift = -exponent;
        if (shift >= 127)
            return false;
        const unsigned __int128 one = 1;
        const unsigned __int128 rest = v & ((one << shift) - 1);
        const unsigned __int128 half = one << (shift - 1);
        v >>= shift;
        if (rest > half || (rest == half && (v & 1)))
            ++v;
    }
    if (v >= (unsigned __int128)Pow10[18])
        return false;
    out = uint64_t(v);
    return true;
}

// The 17 significant digits of ax as an integer in [10^16, 10^17) and the decimal exponent of the first, by integer
// arithmetic, exact as the library's decimal conversion; false for numbers outside its range.
bool SeventeenDigits(double ax, uint64_t& digits, int& e10)
{
    // ax = mantissa * 2^exponent; subnormals are left to the library.
    const uint64_t bits = std::bit_cast<uint64_t>(ax);
    const int biased = int(bits >> 52);
    if (biased == 0)
        return false;
    const uint64_t mantissa = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    const int exponent = biased - 1075;
    const int binaryExponent = exponent + 53;
    // log10(2) estimates the decimal exponent; the loop below corrects it by one where needed.
    e10 = int(std::floor((binaryExponent - 1) * 0.30102999566398120));
    // Within one binade the estimate is at most one too low.
    if (e10 >= -1 && e10 < 17 && ax >= Pow10Double[e10 + 2])
        ++e10;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!ScaledRound(mantissa, exponent, 16 - e10, digits))
            return false;
        if (digits >= Pow10[17])
            ++e10; // rounding or the estimate reached the next power of ten
        else if (digits < Pow10[16])
            --e10;
        else
            return true;
    }
    return false;
}

constexpr char Pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                         "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                         "8081828384858687888990919293949596979899";

bool FastCellDigits(double ax, TCellDigits& d)
{
    uint64_t digits = 0;
    int e10 = 0;
    if (!SeventeenDigits(ax, digits, e10))
        return false;
    for (int i = 15; i >= 1; i -= 2) {
        const unsigned pair = unsigned(digits % 100);
        digits /= 100;
        d.Digits[i] = Pairs[2 * pair];
        d.Digits[i + 1] = Pairs[2 * pair + 1];
    }
    d.Digits[0] = char('0' + digits);
    d.Count = 17;
    d.Exp = e10 + 1;
    while (d.Count > 0 && d.Digits[d.Count - 1] == '0')
        --d.Count;
    return true;
}

TCellDigits CellDigits(double ax)
{
    TCellDigits d;
    if (ax == 0 || FastCellDigits(ax, d))
        return d;
    char buf[40];
    const auto result = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, 16);
    const char* e = std::find(buf, result.ptr, 'e');
    d.Digits[0] = buf[0];
    d.Count = 1;
    for (const char* p = buf + 2; p < e; ++p)
        d.Digits[d.Count++] = *p;
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), result.ptr, exponent);
    d.Exp = exponent + 1;
    while (d.Count > 0 && d.Digits[d.Count - 1] == '0')
        --d.Count;
    return d;
}

// Keeps `keep` significant digits; an exact half rounds to even, as everywhere in the program.
void RoundCellDigits(TCellDigits& d, int keep)
{
    if (d.Count == 0 || keep >= d.Count)
        return;
    if (keep < 0) {
        d.Count = 0;
        return;
    }
    const char next = d.Digits[keep];
    const bool exactHalf = next == '5' && keep + 1 == d.Count;
    const bool prevOdd = keep > 0 && (d.Digits[keep - 1] - '0') % 2 == 1;
    const bool up = next > '5' || (next == '5' && (!exactHalf || prevOdd));
    d.Count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.Digits[i] == '9') {
            d.Digits[i] = '0';
            --i;
        }
        if (i < 0) {
            d.Digits[0] = '1';
            d.Count = std::max(keep, 1);
            std::fill(d.Digits + 1, d.Digits + d.Count, '0');
            ++d.Exp;
        } else {
            ++d.Digits[i];
        }
    }
    while (d.Count > 0 && d.Digits[d.Count - 1] == '0')
        --d.Count;
}

// The fixed-point text of a finite number with n fraction digits (trailing zeros dropped unless fixed).
// The fixed-point text when the kept digits fit an integer: the 17 digits rounded to n fraction digits by integer
// arithmetic, the same rounding as RoundCellDigits; -1 otherwise.
int IntegerFixedPoint(double value, int n, bool fixed, char decimal, char* out)
{
    const double ax = std::fabs(value);
    uint64_t digits = 0;
    int e10 = 0;
    if (ax == 0 || !SeventeenDigits(ax, digits, e10))
        return -1;
    const int keep = e10 + 1 + n; // significant digits kept
    if (keep > 17)
        return -1;
    uint64_t kept = 0;
    if (keep == 17) {
        kept = digits;
    } else if (keep >= 0) {
        const uint64_t unit = Pow10[17 - keep];
        kept = digits / unit;
        const uint64_t rest = digits % unit;
        if (rest > unit / 2 || (rest == unit / 2 && (kept & 1)))
            ++kept;
    }
    if (kept == 0) {
        out[0] = '0';
        return 1;
    }
    char digitsText[24];
    char* end = digitsText + sizeof digitsText;
    char* begin = end;
    while (kept >= 100) {
        const unsigned pair = unsigned(kept % 100);
        kept /= 100;
        *--begin = Pairs[2 * pair + 1];
        *--begin = Pairs[2 * pair];
    }
    if (kept >= 10) {
        *--begin = Pairs[2 * kept + 1];
        *--begin = Pairs[2 * kept];
    } else {
        *--begin = char('0' + kept);
    }
    while (end - begin < n + 1)
        *--begin = '0';
    char* p = out;
    if (value < 0)
        *p++ = '-';
    const char* point = end - n;
    std::memcpy(p, begin, size_t(point - begin));
    p += point - begin;
    const char* fractionEnd = end;
    if (!fixed)
        while (fractionEnd > point && fractionEnd[-1] == '0')
            --fractionEnd;
    if (fractionEnd > point) {
        *p++ = decimal;
        std::memcpy(p, point, size_t(fractionEnd - point));
        p += fractionEnd - point;
    }
    return int(p - out);
}

int CellFixedPoint(double value, int n, bool fixed, char decimal, char* out)
{
    const int length = IntegerFixedPoint(value, n, fixed, decimal, out);
    if (length >= 0)
        return length;
    const double ax = std::fabs(value);
    TCellDigits d = CellDigits(ax);
    RoundCellDigits(d, d.Exp + n);
    char* p = out + 1; // room for the sign
    bool nonZero = false;
    if (d.Count == 0 || d.Exp <= 0) {
        *p++ = '0';
    } else {
        for (int i = 0; i < d.Exp; ++i) {
            const char c = d.At(i);
            nonZero = nonZero || c != '0';
            *p++ = c;
        }
    }
    char* fraction = p + 1;
    char* end = fraction;
    for (int i = 0; i < n; ++i) {
        const char c = d.Count == 0 ? '0' : d.At(d.Exp + i);
        nonZero = nonZero || c != '0';
        *end++ = c;
    }
    if (!fixed)
        while (end > fraction && end[-1] == '0')
            --end;
    if (end > fraction) {
        *p = decimal;
        p = end;
    }
    if (!nonZero) {
        out[0] = '0';
        return 1;
    }
    if (value < 0) {
        out[0] = '-';
        return int(p - out);
    }
    std::memmove(out, out + 1, size_t(p - out - 1));
    return int(p - out - 1);
}
} // namespace

TCellTextFormatter::TCellTextFormatter()
{
    const QChar decimal = CurrentDecimalSeparator();
    m_asciiDecimal = decimal.unicode() > 0 && decimal.unicode() < 128;
    m_decimal = m_asciiDecimal ? char(decimal.unicode()) : '.';
    const TNumberFormatOptions options = GetNumberFormatOptions();
    m_upperLimit = std::pow(10.0L, std::clamp(options.MaxPreDecDigits, -4000, 4000));
    m_lowerLimit = std::pow(10.0L, -std::clamp(options.MaxAfterDecDigits, -4000, 4000));
}

int TCellTextFormatter::Format(double value, const TNumberFormatRec& format, TProcessType processType, char* out) const
{
    if (!m_hasLast || !(format == m_lastFormat) || processType != m_lastProcess) {
        m_hasLast = true;
        m_lastFormat = format;
        m_lastProcess = processType;
        TValueClass cls = format.ValueClass;
        // The clock and sixtieths forms of time columns are FormatValue's.
        m_lastCovered = m_asciiDecimal && cls != vCycleTimeM && cls != vCycleTimeH && cls != vTimeFormat;
        if (cls == vCycleTimeS && !GetCycleMode() && processType != tpTableCalculation && processType != tpWellStat
            && processType != tpSmoothCurve)
            cls = vIntervalTime;
        m_lastDef = format.Explicit ? format.Def() : GetFormatForProcess(cls, processType);
        m_lastCovered = m_lastCovered && m_lastDef.Format != tnScience;
    }
    // NaN and infinities have the texts of their own (WellValueText).
    if (!m_lastCovered || !std::isfinite(value))
        return -1;
    const int n = std::clamp(int(m_lastDef.Digits), 0, CellMaxDigits);
    if (m_lastDef.Format == tnGeneral) {
        const long double ax = std::fabs(static_cast<long double>(value));
        if (ax > m_upperLimit || ax < m_lowerLimit || (ax != 0 && ax < std::pow(10.0L, -n)))
            return -1;
    }
    return CellFixedPoint(value, n, m_lastDef.Fixed, m_decimal, out);
}

QString TCellTextFormatter::Text(double value, const TNumberFormatRec& format, TProcessType processType) const
{
    char buffer[BufferSize];
    const int length = Format(value, format, processType, buffer);
    if (length >= 0)
        return QString::fromLatin1(buffer, length);
    return WellValueText(value, format, processType);
}

} // namespace kivo
