#pragma once
// Changes the program's number format record for one scope (a test) and puts the previous record back.

#include "core/formats/FormatSettings.h"

#include <functional>

namespace kivo::test {

class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(const std::function<void(TFormatSettings&)>& edit)
        : m_saved(GetFormatSettings())
    {
        TFormatSettings settings = m_saved;
        edit(settings);
        SetFormatSettings(settings);
    }
    ~ScopedFormatSettings() { SetFormatSettings(m_saved); }
    ScopedFormatSettings(const ScopedFormatSettings&) = delete;
    ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

private:
    TFormatSettings m_saved;
};

// The edit for a decimal separator, with the other of comma and dot as the thousands separator.
inline std::function<void(TFormatSettings&)> WithDecimalSeparator(QChar separator)
{
    return [separator](TFormatSettings& s) {
        s.DecimalSeparator = separator;
        s.ThousandSeparator = separator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    };
}

} // namespace kivo::test
