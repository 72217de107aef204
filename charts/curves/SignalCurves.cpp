/*
 * Small helpers without state for adding signal curves and handling clicks on them. They work on
 * plain points, IDs and pixels, so the plot and its logic can call them in any order.
 */
#include "charts/curves/SignalCurves.h"

#include "model/EvaluationData.h"
#include "model/Statistics.h"

#include <algorithm>
#include <cmath>

namespace kivo {

TSignalCurveSpan SignalCurveSpan(const TDPairArray& points)
{
    TSignalCurveSpan span;
    std::vector<double> values;
    values.reserve(points.size());
    // An infinite or NaN time is left out of the longest time, but its value still counts towards
    // the range.
    for (const auto& [time, value] : points) {
        if (std::isfinite(time))
            span.LongestTime = std::max(span.LongestTime, time);
        values.push_back(value);
    }
    span.Smallest = ArrayMin(values);
    span.Largest = ArrayMax(values);
    return span;
}

TCellArrayArray SignalCurveWells(const TEvaluationData* data, int32_t groupIndex)
{
    TCellArrayArray wells;
    if (!data || groupIndex < 0 || groupIndex >= data->DataGroupCount())
        return wells;
    TCellArray cells;
    for (const TWell* well : data->GetDataGroup(groupIndex)->Wells()) {
        if (well)
            cells.push_back({well->Row(), well->Column()});
    }
    // A group whose wells are all missing still yields one entry, an empty one.
    wells.push_back(std::move(cells));
    return wells;
}

void NoteChangedAxis(std::vector<int32_t>& ids, int32_t id)
{
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

bool PointMarkerHit(double px, double py, double x, double y, int pointerSize)
{
    // Each direction is tested alone, so the target is a square: at size 4, a click 5 pixels off
    // hits and one 6 off misses.
    const int reach = pointerSize + 1;
    return !(std::abs(px - x) > reach || std::abs(py - y) > reach);
}

} // namespace kivo
