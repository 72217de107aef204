/*
 * Free functions without state that turn an axis range into tick positions. ShownAxisRange makes
 * the range finite, ordered and non-empty; LabelSpacing yields the kind of spacing that
 * MaxTickCount and LogarithmicTicks take; Mode and Every of the resulting TLogTicks decide through
 * LogSubTickCount whether LogSubTicks adds anything.
 */
#include "charts/AxisTicks.h"

#include <algorithm>
#include <cmath>

namespace kivo {

int LabelSpacing(bool horizontal, int lineHeight, int widestOuterLabel)
{
    if (!horizontal)
        return std::max(MinTickSpacingVertical, 2 * lineHeight);
    return std::max(MinTickSpacingHorizontal, widestOuterLabel + 12);
}

void OuterLabelValues(double lower, double upper, double step, double& first, double& last)
{
    first = lower;
    last = upper;
    if (step > 0) {
        // The 1e-9 keeps an end that lies on a step: 0.3 / 0.1 comes out just under 3, and a bare
        // floor would make 0.2 the last label.
        first = std::ceil(lower / step - 1e-9) * step;
        last = std::floor(upper / step + 1e-9) * step;
    }
}

int MaxTickCount(int axisLength, int spacing)
{
    return std::max(2, spacing > 0 ? axisLength / spacing : 2);
}

TLogTicks LogarithmicTicks(double lower, double upper, int axisLength, int spacing)
{
    TLogTicks result;
    if (!(upper > 0))
        return result;
    if (!(lower > 0))
        lower = upper / 1e6;
    // One decade more on each side, so ticks also lie beyond the ends: 1 to 1000 gives exponents
    // -1 to 4, of which 0 to 3 count as inside.
    const double first = std::floor(std::log10(lower)) - 1;
    const double last = std::ceil(std::log10(upper)) + 1;
    const double most = MaxTickCount(axisLength, spacing);
    const auto inside = [&](double v) { return v >= lower * (1 - 1e-9) && v <= upper * (1 + 1e-9); };
    const auto countInside
        = [&](const std::vector<double>& ticks) { return std::count_if(ticks.begin(), ticks.end(), inside); };
    result.Every = std::max(1, int(std::ceil((last - first) / most)));
    for (double e = first; e <= last; e += result.Every)
        result.Ticks.push_back(std::pow(10.0, e));
    if (countInside(result.Ticks) >= 3)
        return result;
    const double decades = std::log10(upper / lower);
    std::vector<double> finer;
    for (double e = first; e <= last; ++e)
        for (const double m : {1.0, 2.0, 5.0})
            finer.push_back(m * std::pow(10.0, e));
    // log10(2) is the share of a decade between 5 and 10. For 2 to 50 on 200 pixels that is about
    // 43 pixels, enough for a spacing of 40.
    if (decades > 0 && axisLength * std::log10(2.0) / decades >= spacing && countInside(finer) >= 3) {
        result.Mode = TLogTickMode::OneTwoFive;
        result.Ticks = std::move(finer);
        return result;
    }
    if (countInside(result.Ticks) >= 2)
        return result;
    // Within about one decade the axis is nearly even.
    result.Mode = TLogTickMode::Linear;
    result.Ticks.clear();
    return result;
}

int LogSubTickCount(TLogTickMode mode, int every)
{
    return mode == TLogTickMode::Decades && every == 1 ? 8 : 0;
}

std::vector<double> LogSubTicks(const std::vector<double>& ticks, int subTickCount)
{
    std::vector<double> result;
    if (subTickCount <= 0)
        return result;
    // subTickCount only switches the sub ticks on; ticks 1, 10, 100 give 2 to 9 and 20 to 90.
    for (size_t i = 0; i + 1 < ticks.size(); ++i) {
        for (int k = 2; k <= 9; ++k)
            result.push_back(ticks[i] * k);
    }
    return result;
}

void ShownAxisRange(double& minimum, double& maximum, bool logarithmic, double positiveMinimum)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum)) {
        minimum = logarithmic ? 1 : 0;
        maximum = logarithmic ? 10 : 1;
    }
    if (minimum > maximum)
        std::swap(minimum, maximum);
    if (logarithmic) {
        // What lies at or below 0 stays out of view.
        if (maximum <= 0) {
            minimum = 1;
            maximum = 10;
        } else if (minimum <= 0) {
            // A NaN positiveMinimum fails the comparison, so -5 to 200 then becomes 0.2 to 200.
            minimum = positiveMinimum > 0 && positiveMinimum < maximum ? positiveMinimum : maximum / 1000;
        }
        if (minimum == maximum) {
            minimum /= 10;
            maximum *= 10;
        }
    } else if (minimum == maximum) {
        // A range of just 50 becomes 45 to 55; at 0 a tenth would add nothing, hence the 1.
        const double delta = minimum == 0 ? 1 : std::fabs(minimum) / 10;
        minimum -= delta;
        maximum += delta;
    }
}

} // namespace kivo
