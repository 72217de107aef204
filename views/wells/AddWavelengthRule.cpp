/*
 * Holds the wavelength entry inside limits that start at the INI values and may be narrowed by a
 * spectrum. SetRange must run before Middle and CheckEntry if they are to use the spectrum's
 * range, as both read the two stored bounds.
 */
#include "views/wells/AddWavelengthRule.h"

#include "core/GlobalPaths.h"
#include "core/formats/NumberFormats.h"

#include <algorithm>
#include <cmath>

namespace kivo {

TAddWavelengthRule::TAddWavelengthRule()
    : m_lower(MinimumWavelength)
    , m_upper(MaximumWavelength)
{ }

void TAddWavelengthRule::SetRange(double lowest, double highest)
{
    // Starting again from the INI limits keeps a former spectrum's range from narrowing this one.
    m_lower = MinimumWavelength;
    m_upper = MaximumWavelength;
    if (!std::isnan(lowest) && m_lower <= lowest && lowest <= highest)
        m_lower = lowest;
    // Compared with the lower bound already narrowed above, so the upper one cannot fall below it;
    // NaN leaves the INI limit.
    if (!std::isnan(highest) && highest <= m_upper && highest >= m_lower)
        m_upper = highest;
}

int32_t TAddWavelengthRule::Middle() const
{
    return int32_t(std::lround(m_lower + (m_upper - m_lower) / 2));
}

std::optional<int32_t> TAddWavelengthRule::CheckEntry(const QString& text) const
{
    double value = 0;
    // Infinity and NaN parsed as numbers must stop here, before the clamp and the conversion to an
    // integer.
    if (!TryStrToValue(text.trimmed(), value) || !std::isfinite(value))
        return std::nullopt;
    // The field takes whole numbers only: decimals are cut before the range is applied.
    value = std::max(m_lower, std::min(std::trunc(value), m_upper));
    return int32_t(std::lround(value));
}

QString TAddWavelengthRule::SelectionText(TChoice choice, int32_t wavelength)
{
    switch (choice) {
    case awNextMin:
        return QStringLiteral("minY");
    case awNextMax:
        return QStringLiteral("maxY");
    case awEntered:
        return QString::number(wavelength);
    case awAllMin:
        return QStringLiteral("allMinIdx");
    case awAllMax:
        return QStringLiteral("allMaxIdx");
    }
    return {};
}

} // namespace kivo
