#pragma once
// The rules of the curve controller that need no chart: where the bands of stacked vertical axes lie, zooming and
// panning an axis range within its limits, interpolating along a curve, widening a manual range for error bars,
// and the value and digits of an axis label.

#include "charts/AxisScale.h"
#include "core/formats/NumberFormats.h"

#include <cstdint>

namespace kivo {

// Zooming stops before the product of the zoom steps exceeds this factor.
inline constexpr double MaxZoomFactor = 10000;
// The steps of the main window's zoom commands, in percent.
inline constexpr double ZoomInPercent = 125;
inline constexpr double ZoomOutPercent = 80;
// The gap between two bands, in percent of the plot's height.
inline constexpr int BandGapPercent = 4;
// The hidden helper axes run over 0 .. 200; a separator lies this far above its band's lower end on them.
inline constexpr double HelperAxisMaximum = 200;
inline constexpr int SeparatorOffset = 4;
// The program-wide digit count of labels finer than an axis format shows.
inline constexpr int DefaultFineDigits = 6;

// The band of vertical axis index (of count) in percent of the plot's height from its top: it starts at
// round(100 / count x index) and ends one gap before the next band's start (truncated), the last at 100.
struct TBandPosition {
    int Start = 0;
    int End = 100;
};
TBandPosition BandPosition(int index, int count);
// The height of the separator above band k (1 .. count - 1) on a helper axis of 0 .. 200.
double SeparatorHeight(int k, int count);

// The zoom factor after an axis went from the old range to the new one: unchanged for an empty new range; on a
// logarithmic axis computed from the decimal logarithms (unchanged unless all four ends are positive).
double ZoomFactor(bool log, double factor, double oldMax, double oldMin, double newMax, double newMin);

// An axis range zoomed by percent around center (NaN or outside the range: its middle), the center staying where
// it is; on a logarithmic axis in decimal logarithms (an end at or below 0 counts as 1e-200). A range that leaves
// the limits (NaN: none) moves percent one step towards 100 and is computed again. False when percent is not
// positive or reaches 100.
bool CalcZoomRange(double& percent, double minimum, double maximum, bool log, double lowerLimit, double upperLimit,
    double center, double& newMin, double& newMax);

// An axis range panned by pixels of an axis size pixels long, kept within the limits (NaN: none): a minimum below
// the lower limit is raised to it, a maximum above the upper limit lowered to it.
void PanRange(double& minimum, double& maximum, double pixels, double size, double lowerLimit, double upperLimit);

// y on the curve at x: the first segment whose x values enclose x, linear between its points (in decimal logarithms
// of x on a logarithmic x axis); y[i] for a segment of no positive width. NaN when none encloses x or the curve has
// fewer than two points.
double InterpolateYAtX(const double* x, const double* y, int count, double value, bool logX);
// x on the curve at y: the first segment whose y values enclose y in either order (in logarithms on a logarithmic
// y axis); x[i] for a segment of no positive width.
double InterpolateXAtY(const double* x, const double* y, int count, double value, bool logY);

// A manual axis range with error bars shown: a manual minimum above the lowest bar end goes 5 % of the bars' span
// below it, a manual maximum below the highest bar end 5 % above it; automatic ends and their switches stay.
void WidenForErrorBars(TAxisScale& scale, double highest, double lowest);

// An axis label's value within the shown range: values below the minimum show the minimum; with an increment
// the value is rounded to a tenth of it. Inner: strictly inside the range and at least one increment from both
// ends; only inner labels widen the label space. Fine: the increment is finer than the format's digits show, and
// the label is written with DefaultFineDigits.
struct TAxisLabelValue {
    double Value = 0;
    bool Inner = false;
    bool Fine = false;
};
TAxisLabelValue AxisLabelValue(double value, double minimum, double maximum, double increment, int formatDigits);
// The format of a fine label: the axis' value class and notation with DefaultFineDigits, not padded.
TNumberFormatRec FineLabelFormat(const TNumberFormatRec& format);

} // namespace kivo
