#include "curvefit/XmlNumber.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace kivo::cf {

QString NumberToXml(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 17);
    *res.ptr = '\0';
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    const char* e = std::strchr(p, 'e');
    std::string digits;
    for (const char* q = p; q < e; ++q)
        if (*q != '.')
            digits.push_back(*q);
    const int exponent = std::atoi(e + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out;
    if (negative)
        out.push_back('-');
    if (digits == "0") {
        out.push_back('0');
    } else if (exponent < -5 || exponent >= 18) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('@');
            out.append(digits, 1);
        }
        out.push_back('E');
        out.append(std::to_string(exponent));
    } else if (exponent < 0) {
        out.append("0@");
        out.append(size_t(-exponent - 1), '0');
        out.append(digits);
    } else {
        const size_t intDigits = size_t(exponent) + 1;
        if (digits.size() <= intDigits) {
            out.append(digits);
            out.append(intDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, intDigits);
            out.push_back('@');
            out.append(digits, intDigits);
        }
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

bool XmlToNumber(const char* text, double& value)
{
    if (!text)
        return false;
    if (std::strcmp(text, "NAN") == 0) {
        value = std::nan("");
        return true;
    }
    if (std::strcmp(text, "INF") == 0 || std::strcmp(text, "-INF") == 0) {
        value = text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    // Only sign, digits, one separator and an exponent; from_chars then rejects every malformed arrangement.
    char buf[64];
    size_t n = std::strlen(text);
    if (n == 0 || n >= sizeof buf)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '@')
            c = '.';
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'E' || c == 'e'))
            return false;
        buf[i] = c;
    }
    buf[n] = '\0';
    const char* b = buf;
    if (*b == '+')
        ++b;
    double d = 0;
    auto res = std::from_chars(b, buf + n, d, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != buf + n)
        return false;
    value = d;
    return true;
}

bool XmlToInt(const char* text, long long& value)
{
    if (!text || !*text)
        return false;
    const char* end = text + std::strlen(text);
    long long v = 0;
    auto res = std::from_chars(text, end, v);
    if (res.ec != std::errc() || res.ptr != end)
        return false;
    value = v;
    return true;
}

} // namespace kivo::cf
