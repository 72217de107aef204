#pragma once
// The curves of a chart controller as records below the widget line: the record of one curve, which wells its
// points stand for, and the index of the standards curves by process, chromatic, channel and group that lets a
// fitted curve find its standards. The series a record names is the chart's; nothing here touches it.

#include "charts/AxisScale.h"
#include "core/BaseClasses.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace kivo {

class TChartSeries;
class TEvaluationData;

// One curve of a controller, in the order the curves were added.
struct TCurveRecord {
    TChartSeries* Series = nullptr;
    TEvaluationData* Data = nullptr; // nil when none
    bool OwnsData = false; // Data is freed with the curves
    int32_t GroupIndex = -1; // handed in with the data by the concrete controller
    uint8_t Kind = 0; // 0 data curve, 1 fitted curve, 2 hidden fit segment
    TCellArrayArray Wells; // per point the wells it stands for; empty when not set

    // One of its points stands for the well.
    bool HoldsWell(const TCell& cell) const;
};

struct TCurveRecordGroup {
    QString GroupName;
    int32_t CurveIndex = -1; // the group's data curve; -1 none
    TCurveRecord Record; // a copy of that curve's record
};
struct TCurveRecordChannelArray {
    QString ChannelName;
    std::vector<TCurveRecordGroup> Groups;
};
struct TCurveRecordChromArray {
    QString ChromaticName; // the chromatic number as text
    std::vector<TCurveRecordChannelArray> Channels;
};
struct TProcessConcentrations {
    int32_t ProcessID = -1;
    std::vector<TCurveRecordChromArray> Chromatics;
};
using TStandardsIndex = std::vector<TProcessConcentrations>;

// The group of standards shown for process, chromatic, channel and group; nil when none.
const TCurveRecordGroup* FindCurveRecordGroup(const TStandardsIndex& index, int32_t processId, const QString& chromatic,
    const QString& channel, const QString& group);
// Files the data curve (its index and a copy of its record) under process, chromatic, channel and group, making
// the levels that are missing.
void AddToStandardsIndex(TStandardsIndex& index, int32_t processId, const QString& chromatic, const QString& channel,
    const QString& group, int32_t curveIndex, const TCurveRecord& record);
// The data curve of a curve: itself for a data curve, through the fit pairs (fitted or marker curve, its data
// curve) for the others; -1 none.
int32_t DataCurveOf(
    const std::vector<TCurveRecord>& curves, const std::vector<std::pair<int32_t, int32_t>>& fitPairs, int32_t index);
// The chromatic index of a chromatic number text: the number - 1, 0 when it is none.
int ChromaticIndexOf(const QString& chromatic);
// The range rule of a new vertical axis of the standards over their smallest and largest signal: both zero shows
// -1 .. 1; otherwise the axis starts at zero on the side the values lie (automatic at the other end), a range
// across zero and a logarithmic axis are automatic. Nothing for a NaN end.
void ScaleNewStandardsAxis(TAxisScale& scale, double minimum, double maximum);

} // namespace kivo
