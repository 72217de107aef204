#pragma once
// The signal chart below the widget line: the time span and signal range of a new curve, the wells a curve of a
// data group stands for, which axes an update has changed, and whether a click hit a point's marker.

#include "core/BaseClasses.h"

#include <cstdint>
#include <vector>

namespace kivo {

class TEvaluationData;

// The longest finite time of a curve's (time, value) points (0 when none) and the range of its values.
struct TSignalCurveSpan {
    double LongestTime = 0;
    double Smallest = 0;
    double Largest = 0;
};
TSignalCurveSpan SignalCurveSpan(const TDPairArray& points);
// One point of wells: those of the data group (missing wells left out); none without data or for a group it
// does not have.
TCellArrayArray SignalCurveWells(const TEvaluationData* data, int32_t groupIndex);
// Notes an axis that an update changed, once.
void NoteChangedAxis(std::vector<int32_t>& ids, int32_t id);
// A click at (x, y) hits a point drawn at pixel (px, py) only on its marker of that size (one pixel more).
bool PointMarkerHit(double px, double py, double x, double y, int pointerSize);

} // namespace kivo
