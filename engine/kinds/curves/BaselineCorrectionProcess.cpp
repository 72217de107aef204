/*
 * Subtracts from each group's curve its baseline, the group's average over a range of cycles, or
 * divides the curve by it. Calculate takes the averages from a temporary TKineticProcess on the
 * same source and pairs them with the source items by position. The process observes its baseline
 * range, so new bounds lead through RangeChanged to a new calculation, and it deletes the range
 * from the chain when it goes away itself. The free functions at the end add and delete baseline
 * ranges and move an unused range out of their way.
 */
#include "engine/kinds/curves/BaselineCorrectionProcess.h"

#include "core/XmlValues.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/KindSupport.h"
#include "engine/kinds/curves/KineticProcess.h"
#include "engine/kinds/fits/GroupResult.h"

#include <cmath>

namespace kivo {

namespace {

TCorrectionObj baselineCorrection()
{
    TCorrectionObj settings;
    settings.CorrTypeID = CORRID_BASELINE;
    return settings;
}

// The element stores bounds and no range id, so reading adds a baseline range to the chain and
// looks it up by its new id. Missing bounds read as 0 and 999.
TBaseLineObj readBaselineCorrectionSettings(pugi::xml_node node, TProcessChain* chain)
{
    TBaseLineObj settings;
    settings.UseDivision = ReadXMLNodeBool(node, QStringLiteral("UseDivision"), false, false);
    if (chain) {
        const int32_t start = ReadXMLNodeInt(node, QStringLiteral("RangeStart"), 0, false);
        const int32_t stop = ReadXMLNodeInt(node, QStringLiteral("RangeStop"), 999, false);
        settings.Range = chain->Ranges().FindByID(chain->AddBaselineRange(start, stop));
    }
    return settings;
}

} // namespace

TBaselineCorrectionProcess::TBaselineCorrectionProcess(
    TProcessChain* chain, int32_t basedOnProcID, const TBaseLineObj& settings)
    : TCorrectionProcess(chain, basedOnProcID, baselineCorrection())
{
    // The process takes the range over: DropRange later deletes it from the chain, so it must not
    // be one that something else still needs.
    m_baseLine.Assign(&settings);
    if (m_baseLine.Range)
        m_baseLine.Range->AddObserver(this);
    Calculate();
}

TBaselineCorrectionProcess::TBaselineCorrectionProcess(pugi::xml_node node, TProcessChain* chain)
    : TBaselineCorrectionProcess(chain, ReadSourceID(node, chain), readBaselineCorrectionSettings(node, chain))
{ }

TBaselineCorrectionProcess::~TBaselineCorrectionProcess()
{
    DropRange();
}

void TBaselineCorrectionProcess::DoRelease()
{
    // DropRange reads m_chain, so it comes before the base's release. The destructor calls it
    // again, finds a null pointer and does nothing.
    DropRange();
    TCorrectionProcess::DoRelease();
}

void TBaselineCorrectionProcess::DropRange() noexcept
{
    // The pointer is cleared and the observer removed before the range is deleted. Otherwise the
    // deletion could come back through RangeDeleted, which would add a replacement for the range
    // being dropped.
    TRange* range = std::exchange(m_baseLine.Range, nullptr);
    if (!range)
        return;
    range->RemoveObserver(this);
    if (m_chain && m_chain->Ranges().IndexOf(range) >= 0)
        m_chain->Ranges().DeleteRange(range);
}

void TBaselineCorrectionProcess::ChangeSettings(bool useDivision, int32_t startIndex, int32_t stopIndex)
{
    TRange* range = m_baseLine.Range;
    if (!range
        || (useDivision == m_baseLine.UseDivision && startIndex == range->GetStartIndex()
            && stopIndex == range->GetStopIndex()))
        return;
    // Stored before SetBounds, because the range reports back through RangeChanged and the
    // recalculation there must already see the new value. For the same reason no Recalculate
    // follows here.
    m_baseLine.UseDivision = useDivision;
    // A change of the division alone leaves the times as they are: the range must still tell this process.
    m_notifyOnce = true;
    range->SetBounds(startIndex, stopIndex);
    m_notifyOnce = false;
}

void TBaselineCorrectionProcess::RangeChanged(int32_t)
{
    m_notifyOnce = false;
    Recalculate();
}

void TBaselineCorrectionProcess::RangeDeleted(int32_t)
{
    // The dying range is walking its observers and is removed by the list itself.
    TRange* old = std::exchange(m_baseLine.Range, nullptr);
    if (!old || !m_chain)
        return;
    // A new range takes over the old bounds while the dying one can still be read. As the bounds
    // are the same, the results still hold and are not computed again.
    m_baseLine.Range = m_chain->Ranges().FindByID(m_chain->AddBaselineRange(old->GetStartIndex(), old->GetStopIndex()));
    if (m_baseLine.Range)
        m_baseLine.Range->AddObserver(this);
}

void TBaselineCorrectionProcess::Calculate()
{
    TCorrectionProcess::Calculate();
    if (!m_ready)
        return;
    if (!m_baseLine.Range) {
        m_ready = false;
        return;
    }
    // The baselines: the average of each well's used values in the baseline range.
    TKinCalcObj average;
    average.Range = m_baseLine.Range;
    // Built on the same source, so that its items and groups should line up with those of
    // m_source. The counts are compared below before anything is paired by position.
    const TKineticProcess baselines(m_chain, m_basedOnProcID, average);
    const std::unique_ptr<TEvaluationDataList> items = m_source->GetDataList({}, {});
    bool matches = baselines.GetDataCount() == items->Count();
    for (int i = 0; i < items->Count() && matches; ++i) {
        const TEvaluationData* item = items->GetData(i);
        const TEvaluationData* baseline = baselines.GetData(i);
        if (baseline->AllDataGroupCount() != item->AllDataGroupCount()) {
            matches = false;
            break;
        }
        TGroupResult result(*item, true);
        result.Item().UnitKind = item->UnitKind;
        result.Item().UnitText = item->UnitText;
        result.Item().NumberFormat = GetResultNumberFormat(this, &result.Item(), item->NumberFormat.ValueClass);
        int g = 0;
        result.AddGroups([&](const TDataGroup& group, TSingleDataList& list, double&) {
            // The counter g follows the order in which the groups are visited and so pairs each
            // with its baseline, whose value 0 is the average.
            const double base = baseline->GetAllDataGroup(g++)->GetValue(0);
            for (int cycle = 0; cycle < group.DataCount(); ++cycle) {
                const bool used = group.IsValueUsed(cycle);
                const double value = group.GetValue(cycle);
                double corrected = SharedNaN;
                // A value of 12 on a baseline of 4 gives 8, or 3 with division. A NaN baseline, or
                // a division by 0, gives NaN, while the used mark stays that of the source value.
                if (used && !std::isnan(value) && !std::isnan(base)) {
                    if (!m_baseLine.UseDivision)
                        corrected = value - base;
                    else if (base != 0)
                        corrected = value / base;
                }
                list.Add(corrected, item->UnitKind).SetUsed(used);
            }
        });
        result.KeepIn(*this);
    }
    if (!matches) {
        // A partial correction would pass for a whole one: nothing is shown, and the source is still observed
        // so that its next change corrects again.
        ClearResults(true);
    }
    EndCalculation();
}

// Range 3 with division adds "(3)#1" to the base text; without a range the id shows as 0.
QString TBaselineCorrectionProcess::GetSettingsText() const
{
    return TCorrectionProcess::GetSettingsText() + QLatin1Char('(')
        + QString::number(m_baseLine.Range ? m_baseLine.Range->GetID() : 0) + QLatin1Char(')')
        + (m_baseLine.UseDivision ? QStringLiteral("#1") : QStringLiteral("#0"));
}

// The type tpCorrections alone does not decide: the settings must also be a TBaseLineObj,
// otherwise get_if returns null and the answer is false.
bool TBaselineCorrectionProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    const auto* other = std::get_if<const TBaseLineObj*>(&settings);
    return type == tpCorrections && other && *other && m_baseLine.IsEqual(*other);
}

// The bounds are written in place of the range id, since reading creates a new range from them.
bool TBaselineCorrectionProcess::SaveToXML(pugi::xml_node node) const
{
    if (node) {
        WriteXMLNodeInt(node, QStringLiteral("RangeStart"), GetRangeStart(), false);
        WriteXMLNodeInt(node, QStringLiteral("RangeStop"), GetRangeStop(), false);
        WriteXMLNodeBool(node, QStringLiteral("UseDivision"), m_baseLine.UseDivision, false);
    }
    return TCorrectionProcess::SaveToXML(node);
}

// Moves a range off an overlapping baseline and returns true only when it changed the bounds. With
// 100 cycles and a range of 0 to 99, a baseline of 0 to 9 leaves 10 to 99, and one of 90 to 99
// leaves 0 to 89. A baseline of 40 to 49 leaves 50 to 99: the part after it wins whenever cycles
// follow the baseline.
bool ShrinkRangeBesideBaseline(
    int32_t baselineStart, int32_t baselineStop, int32_t cycles, int32_t& rangeStart, int32_t& rangeStop)
{
    if (baselineStop < rangeStart || baselineStart > rangeStop)
        return false;
    int32_t start = rangeStart;
    int32_t stop = rangeStop;
    if (baselineStop < cycles - 1)
        start = baselineStop + 1;
    else
        stop = baselineStart - 1;
    // A range with no cycle left on the kept side stays as it is.
    if (stop < start || start < 0)
        return false;
    rangeStart = start;
    rangeStop = stop;
    return true;
}

TRange* AddBaselineRangeFor(TProcessChain& chain, int32_t first, int32_t last)
{
    TRangeList& ranges = chain.Ranges();
    if (ranges.GetRangeCount(false) == 1) {
        int32_t cycles = 0;
        // An unknown cycle count becomes 0. A baseline that starts at 0 or later then never counts
        // as ending before the last cycle, so the part in front of it is kept.
        if (!chain.GetParameters() || !chain.GetParameters()->GetIntValue(SP_NoOfCycles, 0, cycles))
            cycles = 0;
        for (int i = 0; i < ranges.Count(); ++i) {
            TRange* range = ranges.GetItem(i);
            if (!range || range->IsBaseline())
                continue;
            int32_t start = range->GetStartIndex();
            int32_t stop = range->GetStopIndex();
            // A range that a process uses is left alone, since new bounds would change that
            // process's results. The bounds are worked out on copies and set only when the shrink
            // succeeds.
            if (!range->IsUsedByProcess() && !RangesAreDisjoint(first, last, *range)
                && ShrinkRangeBesideBaseline(first, last, cycles, start, stop))
                range->SetBounds(start, stop);
        }
    }
    return ranges.FindByID(chain.AddBaselineRange(first, last));
}

void DropBaselineRange(TProcessChain& chain, TRange* baseline)
{
    if (baseline)
        chain.Ranges().DeleteRange(baseline);
}

} // namespace kivo
