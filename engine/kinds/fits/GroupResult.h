#pragma once
// The result skeleton of the kinds that build one value list per data group of each source item: an empty copy of
// the item, one data group per source data group with that group's wells, time and temperature, and the item kept
// only when it got a group. The kind's Calculate fills the lists and keeps its mathematics; the curve kinds on a
// range share engine/kinds/curves/RangeCurveProcess.h instead.

#include "engine/EvaluationProcess.h"
#include "model/EvaluationData.h"

#include <memory>
#include <type_traits>

namespace kivo {

class TGroupResult {
public:
    // withCycles: the copy keeps the source's kinetic windows (cycles).
    TGroupResult(const TEvaluationData& source, bool withCycles)
        : m_source(source)
        , m_result(source.CreateEmptyCopy(withCycles))
    { }

    // The result item, for its unit and number format.
    TEvaluationData& Item() { return *m_result; }
    // The result's data groups carry no time and no temperature (figures that belong to no cycle).
    void WithoutTimes() { m_withTimes = false; }

    // For each data group of the source: fill(group, list, time) fills a list with room for the group's values,
    // which becomes the result's data group; time starts as the group's and fill may change it. A fill that
    // answers a bool leaves the group out with false.
    template <class Fill> void AddGroups(Fill fill)
    {
        for (int g = 0; g < m_source.AllDataGroupCount(); ++g) {
            const TDataGroup* group = m_source.GetAllDataGroup(g);
            auto list = std::make_unique<TSingleDataList>();
            list->Reserve(group->DataCount());
            double time = m_withTimes ? group->Time() : SharedNaN;
            if constexpr (std::is_same_v<std::invoke_result_t<Fill, const TDataGroup&, TSingleDataList&, double&>,
                              bool>) {
                if (!fill(*group, *list, time))
                    continue;
            } else {
                fill(*group, *list, time);
            }
            m_added |= m_result->AddDataGroup(
                ListGroupWells(group), std::move(list), time, m_withTimes ? group->Temperature() : SharedNaN);
        }
    }

    // The item goes to the process when it got a group.
    void KeepIn(TEvaluationProcess& process)
    {
        if (m_added)
            process.AddData(std::move(m_result));
    }

private:
    const TEvaluationData& m_source;
    std::unique_ptr<TEvaluationData> m_result;
    bool m_added = false;
    bool m_withTimes = true;
};

} // namespace kivo
