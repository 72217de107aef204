/*
 * Turns doubles into the stored text form and back, and reads integers from text that must be a
 * number from its first character to its last.
 */
#include "curvefit/XmlNumber.h"

#include "core/FloatText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace kivo::cf {

QString NumberToXml(double value)
{
    return GeneralFloatText(value, 18, 18, QLatin1Char('@'));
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
    // The buffer keeps one byte for the terminator, so texts of up to 63 characters are accepted.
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
    // from_chars takes no leading plus sign, so one is stepped over: "+1@5" is parsed as "1.5".
    if (*b == '+')
        ++b;
    double d = 0;
    auto res = std::from_chars(b, buf + n, d, std::chars_format::general);
    // Parsing has to reach the end: "1.5.2" stops after "1.5" and is refused, as is a number
    // outside the range of a double.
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
