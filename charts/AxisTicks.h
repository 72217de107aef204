#pragma once
// Where the ticks of a chart axis go, without the chart: the room two labels need, how far an asked-for increment
// grows so labels keep apart, the ticks of a logarithmic axis (decades, 1-2-5 steps or plain steps) and the range
// an axis shows for its scale.

#include "charts/AxisScale.h"

#include <vector>

namespace kivo {

// Ticks never come closer than this many pixels, whatever increment is asked for.
inline constexpr int MinTickSpacingVertical = 16;
inline constexpr int MinTickSpacingHorizontal = 40;

// The distance two labels need: two lines of text upright (one line of labels reads as a wall of numbers);
// across, the wider of the outer labels and a gap.
int LabelSpacing(bool horizontal, int lineHeight, int widestOuterLabel);
// The outer label values of a linear axis at the step (without a step: the range's ends).
void OuterLabelValues(double lower, double upper, double step, double& first, double& last);
// How many labels an axis of that length holds at that spacing; at least 2.
int MaxTickCount(int axisLength, int spacing);

// An increment (computed or entered) grows in round steps while the labels at it would be more than fit;
// maxTicks gives the labels that fit at a step.
template <class TMaxTicks> double GrowTickStep(double rangeSize, double increment, const TMaxTicks& maxTicks);

enum class TLogTickMode { Decades, OneTwoFive, Linear };

// The ticks of a logarithmic axis over lower .. upper (a lower end at or below 0 counts as a millionth of the
// upper one): every decade, every few when they would crowd; 1, 2 and 5 of each decade when fewer than three
// decades are in view and the closest pair (5 to 10) keeps spacing apart; decades again when at least two are in
// view; else plain steps (Linear: the caller lays them). No ticks while upper is not above 0.
struct TLogTicks {
    TLogTickMode Mode = TLogTickMode::Decades;
    int Every = 1; // decades between ticks
    std::vector<double> Ticks;
};
TLogTicks LogarithmicTicks(double lower, double upper, int axisLength, int spacing);
// Sub ticks of a logarithmic axis: 2 .. 9 times each tick but the last, only between neighbouring decades.
int LogSubTickCount(TLogTickMode mode, int every);
std::vector<double> LogSubTicks(const std::vector<double>& ticks, int subTickCount);

// The range an axis shows for its scale's range: a range that is not finite becomes 0 .. 1 (1 .. 10 when
// logarithmic); the ends are ordered; a logarithmic axis keeps to positive values (from the smallest positive
// data value, else a thousandth of the maximum); an empty range widens (by a tenth of the value on each side, a
// decade when logarithmic, 1 around 0).
void ShownAxisRange(double& minimum, double& maximum, bool logarithmic, double positiveMinimum);

template <class TMaxTicks> double GrowTickStep(double rangeSize, double increment, const TMaxTicks& maxTicks)
{
    double step = increment;
    while (step > 0 && rangeSize / step > maxTicks(step))
        step = NextLabelStep(step);
    return step;
}

} // namespace kivo
