/*
 * Keeps a diameter in millimetres and a track bar position in tenths in step. SetRange and
 * SetDiameter clamp and move both silently; only PositionReleased calls OnChange.
 */
#include "views/plate/WellBorderRule.h"

#include "core/formats/NumberFormats.h"

#include <cmath>

namespace kivo {

namespace {

int32_t tenths(double mm)
{
    return int32_t(std::lround(mm * 10));
}

QString dimension(double mm)
{
    return FormatValue(mm, InitNumberFormat(vMPDimensions, tpUnknown), false, tpUnknown);
}

} // namespace

bool WellBorderChanged(double current, double d)
{
    // At 25 mm a step to 25.1 stays below the limit of 25.125 and does not count; at 10 mm a step
    // to 10.1 does.
    return d < current * 0.995 || d > current * 1.005;
}

TWellBorderRule::TWellBorderRule()
{
    ShowDiameter(10);
}

int32_t TWellBorderRule::MaxPosition() const
{
    return tenths(m_maxDiameter);
}

int32_t TWellBorderRule::TickInterval() const
{
    // Ten ticks over the range.
    return std::max(1, int32_t(std::lround(m_maxDiameter)));
}

void TWellBorderRule::SetRange(double maximum, double current)
{
    m_maxDiameter = std::isfinite(maximum) && maximum > 0 ? maximum : 0;
    SetDiameter(current);
}

void TWellBorderRule::SetDiameter(double diameter)
{
    // Written as a negation so that NaN also becomes 0.
    if (!(diameter >= 0))
        diameter = 0;
    else if (diameter > m_maxDiameter)
        diameter = m_maxDiameter;
    ShowDiameter(diameter);
    // The position is rounded but the diameter stays exact: 6.38 stands at 64, and releasing there
    // keeps 6.38.
    m_position = tenths(m_diameter);
}

void TWellBorderRule::PositionReleased(int32_t position)
{
    m_position = position;
    const double d = position / 10.0;
    if (!WellBorderChanged(m_diameter, d))
        return;
    ShowDiameter(d);
    if (OnChange)
        OnChange(d);
}

void TWellBorderRule::ShowDiameter(double diameter)
{
    m_diameter = diameter;
}

QString TWellBorderRule::MaxText() const
{
    return dimension(m_maxDiameter);
}

QString TWellBorderRule::PositionText() const
{
    return dimension(m_diameter) + QStringLiteral(" mm");
}

} // namespace kivo
