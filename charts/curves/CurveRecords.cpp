/*
 * Files standard curves in a tree of process, chromatic, channel and group, and holds small rules
 * for curves and their axes. AddToStandardsIndex creates the levels that are missing, and
 * FindCurveRecordGroup walks the same levels by exact match. DataCurveOf leads from a fitted curve
 * back to its data, and ScaleNewStandardsAxis picks a scale from the data range.
 */
#include "charts/curves/CurveRecords.h"

#include <algorithm>
#include <cmath>

namespace kivo {

bool TCurveRecord::HoldsWell(const TCell& cell) const
{
    return std::any_of(Wells.begin(), Wells.end(),
        [&cell](const TCellArray& wells) { return std::find(wells.begin(), wells.end(), cell) != wells.end(); });
}

// The result points into the index, so don't keep it across a later AddToStandardsIndex, which may
// move the entries. Of several groups with the same name, the one added first is returned.
const TCurveRecordGroup* FindCurveRecordGroup(const TStandardsIndex& index, int32_t processId, const QString& chromatic,
    const QString& channel, const QString& group)
{
    for (const TProcessConcentrations& process : index) {
        if (process.ProcessID != processId)
            continue;
        for (const TCurveRecordChromArray& chrom : process.Chromatics) {
            if (chrom.ChromaticName != chromatic)
                continue;
            for (const TCurveRecordChannelArray& chan : chrom.Channels) {
                if (chan.ChannelName != channel)
                    continue;
                for (const TCurveRecordGroup& entry : chan.Groups) {
                    if (entry.GroupName == group)
                        return &entry;
                }
            }
        }
    }
    return nullptr;
}

void AddToStandardsIndex(TStandardsIndex& index, int32_t processId, const QString& chromatic, const QString& channel,
    const QString& group, int32_t curveIndex, const TCurveRecord& record)
{
    auto process = std::find_if(
        index.begin(), index.end(), [&](const TProcessConcentrations& p) { return p.ProcessID == processId; });
    if (process == index.end()) {
        index.push_back({processId, {}});
        // Adding an element can invalidate iterators, so the position is taken anew; the levels
        // below do the same.
        process = index.end() - 1;
    }
    auto chrom = std::find_if(process->Chromatics.begin(), process->Chromatics.end(),
        [&](const TCurveRecordChromArray& c) { return c.ChromaticName == chromatic; });
    if (chrom == process->Chromatics.end()) {
        process->Chromatics.push_back({chromatic, {}});
        chrom = process->Chromatics.end() - 1;
    }
    auto chan = std::find_if(chrom->Channels.begin(), chrom->Channels.end(),
        [&](const TCurveRecordChannelArray& c) { return c.ChannelName == channel; });
    if (chan == chrom->Channels.end()) {
        chrom->Channels.push_back({channel, {}});
        chan = chrom->Channels.end() - 1;
    }
    // The group is appended without a search for its name, so a repeated call adds a second entry.
    chan->Groups.push_back({group, curveIndex, record});
}

int32_t DataCurveOf(
    const std::vector<TCurveRecord>& curves, const std::vector<std::pair<int32_t, int32_t>>& fitPairs, int32_t index)
{
    if (index < 0 || index >= int32_t(curves.size()))
        return -1;
    // A curve of kind 0 is its own data curve. Others go through the pairs: with {3, 1}, fit 3
    // leads to curve 1, and a fit without a pair gives -1.
    if (curves[size_t(index)].Kind == 0)
        return index;
    for (const auto& [fit, data] : fitPairs) {
        if (fit == index)
            return data;
    }
    return -1;
}

int ChromaticIndexOf(const QString& chromatic)
{
    bool ok = false;
    const int number = chromatic.toInt(&ok);
    // "3" becomes index 2; text that is not a number falls back to the first index, 0.
    return ok ? number - 1 : 0;
}

void ScaleNewStandardsAxis(TAxisScale& scale, double minimum, double maximum)
{
    if (std::isnan(minimum) || std::isnan(maximum))
        return;
    // Data that is all zero has no extent, so it gets a range around zero.
    if (minimum == 0 && maximum == 0) {
        scale.SetMinMax(-1, 1);
        return;
    }
    // A single value is stretched to zero to give the axis a length: 5 becomes 0 to 5, and -5
    // becomes -5 to 0.
    if (minimum == maximum) {
        if (minimum > 0)
            minimum = 0;
        else
            maximum = 0;
    }
    if (minimum >= 0 || scale.Logarithmic) {
        if (scale.Logarithmic) {
            scale.SetMinMax(minimum, maximum);
            scale.SetAutomatic(true);
        } else {
            // All automatic is switched off before the maximum's is switched on, so zero stays
            // fixed while the top follows the data. ScaleState reports this mix as zero-based.
            scale.SetAutomatic(false);
            scale.Minimum = 0;
            scale.Maximum = maximum;
            scale.SetAutomaticMaximum(true);
        }
    } else if (maximum >= 0) {
        // Data on both sides of zero, such as -2 to 5, needs no fixed end.
        scale.SetAutomatic(true);
    } else {
        // The mirror case for negative data: -5 to -2 is shown up to a fixed 0, with the lower end
        // automatic.
        scale.SetAutomatic(false);
        scale.Minimum = minimum;
        scale.Maximum = 0;
        scale.SetAutomaticMinimum(true);
    }
}

} // namespace kivo
