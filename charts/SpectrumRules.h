#pragma once
// The rules of the spectrum chart that need no chart: the valleys and peaks of a spectrum and the queries over
// them within the wavelength axis' range, the lowest or highest signal in view, the angle of the wavelength axis'
// labels in the 3-D view and the label sizes by 3-D zoom, the reference line of a value class, and where the
// labels of wavelength lines stand on the chart and in a rendered bitmap.

#include "core/BaseClasses.h"
#include "core/formats/NumberFormats.h"

#include <cstdint>
#include <vector>

namespace kivo {

class TEvaluationData;

// The wavelength a data item was cut out of the spectra at: its chromatic's excitation filter read as a number;
// NaN without one.
double ChromaticWavelength(const TEvaluationData* item);

// The share of the signal range (in percent) a rise or fall must exceed to make a valley or peak.
inline constexpr double SpectrumExtremesPercent = 5;

// The valleys and peaks of values (indices, ascending in each list). The threshold is percent of the range of the
// values (NaN skipped); with threshold 0 (a flat spectrum) or no values there are none. A walk from significant
// change to significant change records a peak where a rise turns into a fall and a valley where a fall turns
// into a rise; valley i and peak i are kept as a pair only when they differ by more than the threshold, and one
// further valley or peak of the longer list is appended.
void FindSpectrumExtremes(
    const TDArray& values, std::vector<int32_t>& valleys, std::vector<int32_t>& peaks, double percent);

// The indices of the points within the axis range: from the first point at or above the minimum to the one before
// the first point above the maximum (the last otherwise). Empty when first > last, also when no point reaches the
// minimum.
struct TIndexRange {
    int32_t First = 0;
    int32_t Last = -1;
    bool Empty() const { return First > Last; }
};
TIndexRange SpectrumVisibleRange(const TDArray& wavelengths, double axisMinimum, double axisMaximum);

// True when the wavelength is in the list (to a millionth of a nanometre).
bool IsExcludedWavelength(double wavelength, const TDArray& excluded);

// The wavelengths of the extremes (valley or peak indices) within the visible range that are not excluded, in
// index order; firstOnly: at most one.
TDArray SpectrumExtremeWavelengths(const TDArray& wavelengths, const std::vector<int32_t>& extremes,
    const TIndexRange& range, const TDArray& excluded, bool firstOnly);

// The wavelength of the lowest (minimum) or highest signal within the range that is not excluded; on equal
// levels the first such point. NaN levels do not count; NaN when none is left.
double SpectrumExtremeSignalWavelength(
    const TDArray& wavelengths, const TDArray& levels, const TIndexRange& range, bool minimum, const TDArray& excluded);

// The angle (degrees, 0 .. 359) of the wavelength axis' title and labels in the 3-D view, from the projected
// screen offset of the axis' end from its start: 360 - arcsin(dy / length); length 0 gives 270 for dy > 0 and 90
// otherwise.
int Spectrum3DAxisAngle(int dx, int dy);

// Axis labels by the 3-D zoom in percent: from 100 up automatic size and separation 10; below, separation
// 510 - 5 zoom and size round((1 - zoom / 100) x 100) + 10.
struct T3DAxisLabels {
    bool AutomaticSize = true;
    int Separation = 10;
    int Size = 0;
};
T3DAxisLabels Spectrum3DAxisLabels(int zoom);

// The wanted label step of the depth axis: round(nice(range / 10)) when the range is wider than 10, else 0.
double SpectrumDepthIncrement(double range);

// The value a reference line marks for a value class: 0 for vDeltaOD, 1 for vRatioCalc, 100 for vPercentCalc, NaN
// for the others.
double SpectrumReferenceValue(TValueClass valueClass);

// The top of a pinned label kept between 15 pixels below the line's top pixel and 15 above its bottom pixel.
int ClampWavelengthLabelTop(int top, int lineTopPixel, int lineBottomPixel);

// A label placed on the chart, moved into a bitmap rendered at another size: x scaled from the chart's plot
// (right of its left margin) to the bitmap's (right of its left offset), y by the heights.
struct TRenderedLabel {
    int X = 0;
    int Y = 0;
};
TRenderedLabel RenderedWavelengthLabel(int labelLeft, int labelTop, int chartWidth, int chartHeight,
    int chartLeftMargin, int bitmapWidth, int bitmapHeight, int bitmapLeftOffset);

} // namespace kivo
