/*
 * Finds the valleys and peaks of a spectrum, answers questions about the part in view, and
 * computes label angles, sizes and positions. FindSpectrumExtremes yields indices into the levels;
 * SpectrumExtremeWavelengths uses them on the wavelengths, so both arrays must run in parallel.
 * SpectrumVisibleRange supplies the index range that this query and
 * SpectrumExtremeSignalWavelength walk, and both leave out excluded wavelengths. The remaining
 * functions are independent calculations with no shared state.
 */
#include "charts/SpectrumRules.h"

#include "core/StringUtils.h"
#include "core/SystemUtils.h"
#include "core/formats/FormatSettings.h"
#include "model/EvaluationData.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kivo {

double ChromaticWavelength(const TEvaluationData* item)
{
    const TChromatic* chromatic = item ? item->Chromatic() : nullptr;
    double wavelength = kNaN;
    // A failed conversion returns NaN directly, so whatever was left in wavelength does not
    // matter.
    if (!chromatic
        || !TryStrToValue(
            ExtractNumericText(chromatic->ExcitationFilter(), true, CurrentDecimalSeparator()), wavelength))
        return kNaN;
    return wavelength;
}

namespace {

enum class TDirection { Level, Rising, Falling };

TDirection directionOf(double from, double to)
{
    if (to > from)
        return TDirection::Rising;
    if (to < from)
        return TDirection::Falling;
    return TDirection::Level;
}

// The first index from start on whose value differs from the value at start by at least the threshold; NaN
// values never do. -1 when none.
int32_t nextSignificantIndex(const TDArray& v, int32_t start, double threshold)
{
    // The comparison is with the value at start, not the previous one, so a slow drift counts once
    // it adds up. The threshold must be above 0, or start itself would be returned.
    for (int32_t j = start; j < int32_t(v.size()); ++j) {
        if (std::fabs(v[size_t(j)] - v[size_t(start)]) >= threshold)
            return j;
    }
    return -1;
}

// The first index of the largest (or smallest) value in [from, to]; NaN skipped; from when all are NaN.
int32_t firstExtremeIndex(const TDArray& v, int32_t from, int32_t to, bool largest)
{
    int32_t best = -1;
    for (int32_t j = from; j <= to; ++j) {
        const double x = v[size_t(j)];
        if (std::isnan(x))
            continue;
        if (best < 0 || (largest ? x > v[size_t(best)] : x < v[size_t(best)]))
            best = j;
    }
    return best < 0 ? from : best;
}

} // namespace

void FindSpectrumExtremes(
    const TDArray& values, std::vector<int32_t>& valleys, std::vector<int32_t>& peaks, double percent)
{
    valleys.clear();
    peaks.clear();
    double minimum = kNaN, maximum = kNaN;
    int32_t start = -1;
    for (size_t i = 0; i < values.size(); ++i) {
        const double x = values[i];
        if (std::isnan(x))
            continue;
        if (start < 0)
            start = int32_t(i);
        minimum = std::isnan(minimum) ? x : std::min(minimum, x);
        maximum = std::isnan(maximum) ? x : std::max(maximum, x);
    }
    // Values from 1 to 3 at 5 percent give 0.1. Without any number it is NaN, which the negated
    // test below also refuses.
    const double threshold = (maximum - minimum) * percent / 100;
    if (start < 0 || !(threshold > 0))
        return;

    std::vector<int32_t> foundValleys, foundPeaks;
    int32_t position = start;
    int32_t next = nextSignificantIndex(values, position, threshold);
    if (next < 0)
        return;
    // Never Level here or in the walk, since the two values differ by at least a threshold above
    // 0.
    TDirection direction = directionOf(values[size_t(position)], values[size_t(next)]);
    // Each step either moves on or turns the direction, so the walk ends; the bound only guards the loop.
    for (size_t steps = 0; steps < 4 * values.size() + 4; ++steps) {
        // Kept because the search for the extreme has to begin one step back, not at the current
        // position.
        const int32_t before = position;
        position = next;
        next = nextSignificantIndex(values, position, threshold);
        if (next < 0)
            break;
        const TDirection now = directionOf(values[size_t(position)], values[size_t(next)]);
        if (now == direction)
            continue;
        if (direction == TDirection::Rising && now == TDirection::Falling) {
            // The true top may lie past position, hidden by a change below the threshold. For 0,
            // 10, 10.3, 5 at 5 percent the threshold is 0.515: the walk stands on index 1, sees
            // the fall at index 3 and finds the peak at index 2. Storing it in next makes the walk
            // go on from the peak itself.
            next = firstExtremeIndex(values, before, next - 1, true);
            foundPeaks.push_back(next);
        } else if (direction == TDirection::Falling && now == TDirection::Rising) {
            next = firstExtremeIndex(values, before, next - 1, false);
            foundValleys.push_back(next);
        }
        direction = now;
    }

    // Turns alternate between peak and valley, so the two lists differ in length by at most one.
    // Entries are paired by their place in the lists, whichever comes first in the spectrum.
    const size_t pairs = std::min(foundValleys.size(), foundPeaks.size());
    for (size_t i = 0; i < pairs; ++i) {
        const int32_t valley = foundValleys[i];
        const int32_t peak = foundPeaks[i];
        if (std::fabs(values[size_t(valley)] - values[size_t(peak)]) > threshold) {
            valleys.push_back(valley);
            peaks.push_back(peak);
        }
    }
    // The one left over has no partner to be compared with and is taken as it is. For 0, 5, 10, 5,
    // 0 this yields peak 2 and no valley.
    if (foundValleys.size() > pairs)
        valleys.push_back(foundValleys[pairs]);
    if (foundPeaks.size() > pairs)
        peaks.push_back(foundPeaks[pairs]);
}

TIndexRange SpectrumVisibleRange(const TDArray& wavelengths, double axisMinimum, double axisMaximum)
{
    const int32_t count = int32_t(wavelengths.size());
    TIndexRange range;
    // No point at or above the minimum: none is in view (not the whole curve).
    range.First = count;
    // Both loops stop at their first match, which relies on ascending wavelengths. For 300, 400,
    // 500 an axis of 350 .. 450 gives 1 .. 1, while 320 .. 380 falls between two points and gives
    // 1 .. 0, which is empty.
    for (int32_t i = 0; i < count; ++i) {
        if (wavelengths[size_t(i)] >= axisMinimum) {
            range.First = i;
            break;
        }
    }
    range.Last = count - 1;
    for (int32_t i = 0; i < count; ++i) {
        if (wavelengths[size_t(i)] > axisMaximum) {
            range.Last = i - 1;
            break;
        }
    }
    return range;
}

bool IsExcludedWavelength(double wavelength, const TDArray& excluded)
{
    return std::any_of(
        excluded.begin(), excluded.end(), [wavelength](double x) { return std::fabs(x - wavelength) < 1e-6; });
}

TDArray SpectrumExtremeWavelengths(const TDArray& wavelengths, const std::vector<int32_t>& extremes,
    const TIndexRange& range, const TDArray& excluded, bool firstOnly)
{
    TDArray result;
    // The range is cut to the array at both ends, so one that reaches past it can't index outside;
    // a default TIndexRange visits nothing.
    for (int32_t i = std::max(range.First, 0); i <= range.Last && i < int32_t(wavelengths.size()); ++i) {
        if (std::find(extremes.begin(), extremes.end(), i) == extremes.end())
            continue;
        const double wavelength = wavelengths[size_t(i)];
        if (IsExcludedWavelength(wavelength, excluded))
            continue;
        result.push_back(wavelength);
        // Reached only after the exclusion test, so firstOnly gives the first extreme that is not
        // excluded, not merely the first.
        if (firstOnly)
            break;
    }
    return result;
}

double SpectrumExtremeSignalWavelength(
    const TDArray& wavelengths, const TDArray& levels, const TIndexRange& range, bool minimum, const TDArray& excluded)
{
    // The shorter length limits the walk, as both arrays are read at the same index.
    const int32_t count = int32_t(std::min(wavelengths.size(), levels.size()));
    int32_t best = -1;
    for (int32_t i = std::max(range.First, 0); i <= range.Last && i < count; ++i) {
        const double signal = levels[size_t(i)];
        // NaN is skipped before it can become best; every later comparison with it would fail and
        // freeze the result.
        if (std::isnan(signal) || IsExcludedWavelength(wavelengths[size_t(i)], excluded))
            continue;
        if (best < 0 || (minimum ? signal < levels[size_t(best)] : signal > levels[size_t(best)]))
            best = i;
    }
    return best < 0 ? kNaN : wavelengths[size_t(best)];
}

int Spectrum3DAxisAngle(int dx, int dy)
{
    // Converted to double before multiplying, so large offsets can't overflow an int.
    const int length = int(std::lround(std::sqrt(double(dx) * dx + double(dy) * dy)));
    int angle = 0;
    if (length != 0) {
        const double ratio = std::clamp(double(dy) / length, -1.0, 1.0);
        // Only dy and the length count, so the sign of dx has no effect. Offsets (3, 4) have
        // length 5 and an arcsine of about 53 degrees, giving 307; (3, -4) gives 413.
        angle = 360 - int(std::lround(std::asin(ratio) * 180 / std::numbers::pi));
    } else {
        angle = dy > 0 ? 270 : 90;
    }
    // Brings 413 to 53 and 360 to 0.
    return ((angle % 360) + 360) % 360;
}

T3DAxisLabels Spectrum3DAxisLabels(int zoom)
{
    if (zoom >= 100)
        return {};
    // Zoom 40 gives separation 310 and size 70; both shrink as the zoom nears 100.
    return {false, 510 - 5 * zoom, int(std::lround((1 - zoom / 100.0) * 100)) + 10};
}

double SpectrumDepthIncrement(double range)
{
    // The negated test sends NaN to 0 as well. NiceAxisTicks treats a desired step of 0 as not
    // given and picks its own.
    if (!(range > 10))
        return 0;
    return double(std::lround(RoundToNiceValue(true, range / 10)));
}

double SpectrumReferenceValue(TValueClass valueClass)
{
    switch (valueClass) {
    case vDeltaOD:
        return 0;
    case vRatioCalc:
        return 1;
    case vPercentCalc:
        return 100;
    default:
        return kNaN;
    }
}

int ClampWavelengthLabelTop(int top, int lineTopPixel, int lineBottomPixel)
{
    const int low = lineTopPixel + 15;
    const int high = lineBottomPixel - 15;
    // A line shorter than 30 pixels leaves no room between the margins, and std::clamp must not be
    // called with its limits reversed. A line from 100 to 120 gives 115 against 105, so the label
    // stays at 115.
    if (high < low)
        return low;
    return std::clamp(top, low, high);
}

TRenderedLabel RenderedWavelengthLabel(int labelLeft, int labelTop, int chartWidth, int chartHeight,
    int chartLeftMargin, int bitmapWidth, int bitmapHeight, int bitmapLeftOffset)
{
    TRenderedLabel label;
    const int plotWidth = chartWidth - chartLeftMargin;
    // The chart's margin is taken off before scaling and the bitmap's offset added after, so a
    // label at the plot's left edge lands exactly on the offset. A plot without width puts every
    // label there.
    label.X = plotWidth > 0
        ? int(std::lround(double(bitmapWidth - bitmapLeftOffset) / plotWidth * (labelLeft - chartLeftMargin)))
            + bitmapLeftOffset
        : bitmapLeftOffset;
    // Height has no margin to remove: top 40 in a chart 300 high becomes 80 in a bitmap 600 high.
    label.Y = chartHeight > 0 ? int(std::lround(double(bitmapHeight) / chartHeight * labelTop)) : labelTop;
    return label;
}

} // namespace kivo
