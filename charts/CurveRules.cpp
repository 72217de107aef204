/*
 * Does the arithmetic of stacked axes, zooming, panning, interpolation and axis labels on plain
 * numbers, without state of its own. On logarithmic axes the zoom and interpolation functions
 * convert to decimal logarithms first and then calculate linearly. NaN stands for a missing limit,
 * centre or result, and many comparisons are negated or ordered so that NaN falls on the intended
 * side; turning them round changes that.
 */
#include "charts/CurveRules.h"

#include "charts/ChartRules.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Where a logarithmic axis has no value, its zoom starts.
constexpr double LogFloor = 1e-200;
// A zoom that leaves the limits moves its percentage by this much towards 100 each time.
constexpr double PercentStep = 1;

double toLog(double value)
{
    return std::log10(value <= 0 ? LogFloor : value);
}

bool withinLimits(double minimum, double maximum, double lowerLimit, double upperLimit)
{
    // Written as "not outside" because comparisons with NaN are false, so a NaN limit lets every
    // value pass.
    return !(minimum < lowerLimit) && !(maximum > upperLimit);
}

} // namespace

TBandPosition BandPosition(int index, int count)
{
    if (count <= 0)
        return {};
    TBandPosition band;
    // Three axes give the bands 0 to 29, 33 to 62 and 67 to 100: the start is rounded, the end
    // truncated and then shortened by the gap.
    band.Start = RoundEven(100.0 / count * index);
    band.End = index + 1 < count ? int(std::trunc(100.0 / count * (index + 1))) - BandGapPercent : 100;
    return band;
}

double SeparatorHeight(int k, int count)
{
    return count <= 0 ? 0 : RoundEven(HelperAxisMaximum / count * k) + SeparatorOffset;
}

double ZoomFactor(bool log, double factor, double oldMax, double oldMin, double newMax, double newMin)
{
    if (log) {
        if (!(oldMax > 0 && oldMin > 0 && newMax > 0 && newMin > 0))
            return factor;
        oldMax = std::log10(oldMax);
        oldMin = std::log10(oldMin);
        newMax = std::log10(newMax);
        newMin = std::log10(newMin);
    }
    const double width = newMax - newMin;
    if (!(width != 0) || !std::isfinite(width))
        return factor;
    return factor * (oldMax - oldMin) / width;
}

// percent is also a result: it returns the step that fitted. After false, newMin and newMax may
// hold a refused range and must not be used.
bool CalcZoomRange(double& percent, double minimum, double maximum, bool log, double lowerLimit, double upperLimit,
    double center, double& newMin, double& newMax)
{
    if (!(percent > 0) || !std::isfinite(minimum) || !std::isfinite(maximum))
        return false;
    if (log) {
        minimum = toLog(minimum);
        maximum = toLog(maximum);
        if (!std::isnan(center))
            center = center > 0 ? std::log10(center) : kNaN;
    }
    // Around a point inside the range that point keeps its place; else around the middle.
    double below, above;
    if (std::isnan(center) || center < minimum || center > maximum) {
        center = (minimum + maximum) / 2;
        below = above = (maximum - minimum) / 2;
    } else {
        // The two distances are scaled separately, which keeps the centre's relative place: 0 to
        // 100 around 20 at 125 percent becomes 4 to 84, with 20 still a fifth of the way along.
        below = center - minimum;
        above = maximum - center;
    }
    while (percent != 100) {
        newMin = center - 100 / percent * below;
        newMax = center + 100 / percent * above;
        if (log) {
            newMin = std::pow(10.0, newMin);
            newMax = std::pow(10.0, newMax);
        }
        if (withinLimits(newMin, newMax, lowerLimit, upperLimit))
            return true;
        // Clamping to exactly 100 is what ends the loop, also for fractional percents. Zooming 0
        // to 100 out at 80 percent with limits -5 and 105 steps up to 91, the first percent that
        // fits.
        percent = percent > 100 ? std::max(100.0, percent - PercentStep) : std::min(100.0, percent + PercentStep);
    }
    return false;
}

void PanRange(double& minimum, double& maximum, double pixels, double size, double lowerLimit, double upperLimit)
{
    if (!(size > 0))
        return;
    const double d = pixels / size * (maximum - minimum);
    // The ends are clamped one by one, so a range pushed against a limit gets narrower: 10 to 50
    // moved by -20 with a lower limit of 0 becomes 0 to 30. An end that reaches the opposite limit
    // is set |d| inside it, which keeps the range from collapsing there.
    double newMin = minimum + d;
    if (newMin < lowerLimit)
        newMin = lowerLimit;
    else if (newMin >= upperLimit)
        newMin = upperLimit - std::fabs(d);
    double newMax = maximum + d;
    if (newMax <= lowerLimit)
        newMax = lowerLimit + std::fabs(d);
    else if (newMax > upperLimit)
        newMax = upperLimit;
    minimum = newMin;
    maximum = newMax;
}

double InterpolateYAtX(const double* x, const double* y, int count, double value, bool logX)
{
    if (!x || !y || count < 2)
        return kNaN;
    const auto at = [&](int i) { return logX ? std::log10(x[i]) : x[i]; };
    const double v = logX ? std::log10(value) : value;
    for (int i = 0; i + 1 < count; ++i) {
        const double x0 = at(i);
        const double x1 = at(i + 1);
        // The negated test also skips segments with a NaN end or with falling x.
        if (!(x0 <= v && v <= x1))
            continue;
        if (!(x1 - x0 > 0))
            return y[i];
        return y[i] + (y[i + 1] - y[i]) * (v - x0) / (x1 - x0);
    }
    return kNaN;
}

double InterpolateXAtY(const double* x, const double* y, int count, double value, bool logY)
{
    if (!x || !y || count < 2)
        return kNaN;
    const auto at = [&](int i) { return logY ? std::log10(y[i]) : y[i]; };
    const double v = logY ? std::log10(value) : value;
    for (int i = 0; i + 1 < count; ++i) {
        const double y0 = at(i);
        const double y1 = at(i + 1);
        if (!(std::min(y0, y1) <= v && v <= std::max(y0, y1)))
            continue;
        if (!(std::fabs(y1 - y0) > 0))
            return x[i];
        // The signed difference makes falling segments work: from y 10 to 0 and x 0 to 4, the
        // value 5 gives -5 / -10 = 0.5 and so x = 2.
        return x[i] + (x[i + 1] - x[i]) * (v - y0) / (y1 - y0);
    }
    return kNaN;
}

void WidenForErrorBars(TAxisScale& scale, double highest, double lowest)
{
    if (scale.Automatic || std::isnan(highest) || std::isnan(lowest))
        return;
    const double margin = (highest - lowest) * 0.05;
    double minimum, maximum;
    scale.GetRange(minimum, maximum);
    if (!scale.MinimumIsAutomatic() && minimum > lowest)
        scale.Minimum = lowest - margin;
    if (!scale.MaximumIsAutomatic() && maximum < highest)
        scale.Maximum = highest + margin;
}

TAxisLabelValue AxisLabelValue(double value, double minimum, double maximum, double increment, int formatDigits)
{
    TAxisLabelValue label;
    const double step = std::isfinite(increment) ? std::fabs(increment) : 0;
    // Decided on the value as passed in, before it is clamped and rounded below. With a range of 0
    // to 10 and an increment of 2, the labels 2 and 8 are inner, 0 and 10 are not.
    label.Inner = value > minimum && value < maximum && value - minimum >= step && maximum - value >= step;
    if (value < minimum)
        value = minimum;
    if (step != 0)
        value = step * std::nearbyint(value / step * 10) / 10;
    label.Value = value;
    label.Fine = step != 0 && step < std::pow(10.0, -formatDigits);
    return label;
}

TNumberFormatRec FineLabelFormat(const TNumberFormatRec& format)
{
    TNumberFormatRec fine = format;
    // An explicit format keeps its own notation, otherwise the chart's format for the value class
    // supplies it. The test reads the incoming format because the copy is marked explicit in
    // either case.
    if (!format.Explicit)
        fine.Format = GetFormatForProcess(format.ValueClass, ChartProcessType).Format;
    fine.Explicit = true;
    fine.Digits = DefaultFineDigits;
    fine.Fixed = false;
    return fine;
}

} // namespace kivo
