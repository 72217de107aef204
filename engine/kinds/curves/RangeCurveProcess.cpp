/*
 * Runs the shared loop that makes a new curve for each well, with the derived kind filling in the
 * steps. PrepareRange runs once and PrepareItem once per data item before its groups;
 * TransformRange then computes the curve and may set the factor that OutsideValue receives for the
 * remaining cycles.
 */
#include "engine/kinds/curves/RangeCurveProcess.h"

#include "engine/ProcessChain.h"
#include "engine/kinds/fits/GroupResult.h"

#include <algorithm>
#include <vector>

namespace kivo {

TRangeCurveProcess::TRangeCurveProcess(TProcessChain* chain, TProcessType type, TRange* range)
    : TRangeBasedProcess(chain, type, range)
{ }

void TRangeCurveProcess::Calculate()
{
    TBasedOnProcess::Calculate();
    if (!m_ready)
        return;
    const int32_t start = m_range ? std::max(m_range->GetStartIndex(), 0) : 0;
    // Without a range stop is -1, so the length is 0 and no value is read.
    const int32_t stop = m_range ? m_range->GetStopIndex() : -1;
    PrepareRange(stop - start + 1);
    const std::unique_ptr<TEvaluationDataList> items = m_source->GetDataList({}, {});
    // One scratch buffer for the range's values and one for its curve, whatever the number of wells.
    std::vector<double> values;
    TDArray curve;
    for (int i = 0; i < items->Count(); ++i) {
        const TEvaluationData* item = items->GetData(i);
        TGroupResult result(*item, true);
        PrepareItem(result.Item(), *item);
        result.AddGroups([&](const TDataGroup& group, TSingleDataList& list, double&) {
            const int count = group.DataCount();
            values.clear();
            for (int cycle = start; cycle <= stop && cycle < count; ++cycle)
                values.push_back(group.GetValue(cycle));
            double factor = 1;
            curve.clear();
            // A curve of another length counts as not computed, since it is indexed by cycle -
            // start below. With a range of 5 to 9 and a group of 8 cycles, the values of 5 to 7
            // are passed and cycle 7 reads entry 2.
            const bool computed
                = !values.empty() && TransformRange(values, curve, factor) && curve.size() == values.size();
            const bool used = computed && ValuesUsed(count > 0 && group.IsValueUsed(0));
            for (int cycle = 0; cycle < count; ++cycle) {
                double value = SharedNaN;
                if (computed)
                    value = cycle >= start && cycle <= stop ? curve[size_t(cycle - start)]
                                                            : OutsideValue(group.GetValue(cycle), factor);
                list.Add(value, result.Item().UnitKind).SetUsed(used);
            }
        });
        result.KeepIn(*this);
    }
    EndCalculation();
}

} // namespace kivo
