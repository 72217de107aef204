/*
 * Converts the bytes of table fields to QString and double and back, with no state kept between
 * calls. Stored fields and free number texts are trimmed in different ways, then meet in one
 * strict shape check, so both accept the same digits, point and exponent. Numbers are written with
 * std::to_chars, which ignores the locale. Failure is told by the return value alone, and the
 * output pointers must not be null.
 */
#include "data/dbase/DbfValues.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace kivo::dbase {

namespace {

// CP-1252 0x80..0x9F; the five unassigned bytes map to the C1 control of the same value and back.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
    0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Checks the shape of a number text (no "inf", "nan", hex or a leading "+" reaches from_chars).
bool parseDecimal(const char* b, const char* e, double* out)
{
    const char* p = b;
    if (p < e && *p == '-')
        ++p;
    // Digits on both sides of the point share one count, so "5." and ".5" pass while "-" or "."
    // alone fails.
    int digits = 0;
    while (p < e && isDigit(*p))
        ++p, ++digits;
    if (p < e && *p == '.') {
        ++p;
        while (p < e && isDigit(*p))
            ++p, ++digits;
    }
    if (digits == 0)
        return false;
    if (p < e && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < e && (*p == '-' || *p == '+'))
            ++p;
        int exp = 0;
        while (p < e && isDigit(*p))
            ++p, ++exp;
        if (exp == 0)
            return false;
    }
    if (p != e)
        return false;
    // A text of good shape can still be out of range: "1e999" gives an error code here and is
    // refused.
    auto r = std::from_chars(b, e, *out, std::chars_format::general);
    return r.ptr == e && r.ec == std::errc() && std::isfinite(*out);
}

} // namespace

QString decodeCp1252(const char* data, qsizetype size)
{
    // Latin-1 gives each byte the code of the same value, which is right except for 0x80 to 0x9F;
    // byte 0x80 becomes U+20AC below.
    QString s = QString::fromLatin1(data, size);
    for (QChar& c : s) {
        ushort u = c.unicode();
        if (u >= 0x80 && u < 0xA0)
            c = QChar(kHigh[u - 0x80]);
    }
    return s;
}

bool encodeCp1252(QStringView text, QByteArray* out)
{
    // One UTF-16 unit makes one byte, so the size is final up front. A surrogate is in no table
    // slot and fails the whole text.
    out->resize(text.size());
    char* d = out->data();
    for (QChar c : text) {
        ushort u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            *d++ = static_cast<char>(u);
            continue;
        }
        int found = -1;
        for (int k = 0; k < 32; ++k)
            if (kHigh[k] == u) {
                found = k;
                break;
            }
        if (found < 0) {
            out->clear();
            return false;
        }
        *d++ = static_cast<char>(0x80 + found);
    }
    return true;
}

StoredNumber parseStoredNumber(const char* data, int size, double* out)
{
    const char* b = data;
    const char* e = data + size;
    // NUL counts as padding like the blank, but only at the ends: "1 2" keeps its inner blank and
    // comes out as Bad.
    while (b < e && (*b == ' ' || *b == '\0'))
        ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\0'))
        --e;
    if (b == e)
        return StoredNumber::Null;
    return parseDecimal(b, e, out) ? StoredNumber::Value : StoredNumber::Bad;
}

bool parseNumberText(QStringView text, double* out)
{
    QStringView t = text.trimmed();
    // Keeps the copy inside buf and makes sure that buf[0] is set when the sign is tested.
    if (t.isEmpty() || t.size() > 64)
        return false;
    char buf[64];
    int n = 0;
    for (QChar c : t) {
        if (c.unicode() > 0x7F)
            return false;
        buf[n++] = static_cast<char>(c.unicode());
    }
    const char* b = buf;
    if (*b == '+')
        ++b;
    return parseDecimal(b, buf + n, out);
}

QString numberText(double value)
{
    if (std::isnan(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    // Below 2^53 a double holds every integer exactly, so the cast loses nothing; larger values
    // take the 15-digit path.
    if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0) {
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        return QString::fromLatin1(buf, r.ptr - buf);
    }
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    QByteArray s(buf, r.ptr - buf);
    // to_chars writes 1e-7 as "1e-07", which becomes "1E-7" here; "1e+20" becomes "1E20".
    qsizetype e = s.indexOf('e');
    if (e >= 0) {
        QByteArray mant = s.left(e);
        QByteArray exp = s.mid(e + 1);
        bool negative = exp.startsWith('-');
        if (exp.startsWith('-') || exp.startsWith('+'))
            exp.remove(0, 1);
        while (exp.size() > 1 && exp.startsWith('0'))
            exp.remove(0, 1);
        s = mant + 'E' + (negative ? "-" : "") + exp;
    }
    return QString::fromLatin1(s);
}

bool formatNumber(double value, int length, int decimals, char* out)
{
    if (!std::isfinite(value) || length <= 0)
        return false;
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return false;
    const char* b = buf;
    int n = static_cast<int>(r.ptr - buf);
    // "-0.00" is written without its sign.
    if (buf[0] == '-') {
        // The sign goes before the width is checked, so -0.001 with 2 decimals becomes "0.00" and
        // fits 4 bytes.
        bool zero = true;
        for (int i = 1; i < n; ++i)
            if (buf[i] != '0' && buf[i] != '.')
                zero = false;
        if (zero)
            ++b, --n;
    }
    // Up to here out is untouched; success fills exactly length bytes and adds no terminator.
    if (n > length)
        return false;
    std::memset(out, ' ', static_cast<size_t>(length - n));
    std::memcpy(out + (length - n), b, static_cast<size_t>(n));
    return true;
}

} // namespace kivo::dbase
