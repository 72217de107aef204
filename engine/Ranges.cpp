#include "engine/Ranges.h"

#include "engine/EngineState.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "model/SpectraData.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// An index within 0 .. count - 1; -1 without cycles.
int32_t clampIndex(int32_t index, int32_t count)
{
    if (index < 0)
        index = 0;
    if (index >= count)
        index = count - 1;
    return index;
}

const TEvaluationCycleData* rawCycleData(const TProcessChain* chain)
{
    const TEvaluationProcess* raw = chain ? chain->GetRawDataProcess() : nullptr;
    return raw ? dynamic_cast<const TEvaluationCycleData*>(raw->GetData(0)) : nullptr;
}

// A missing time counts as 0.
double timeOf(const TCycle* cycle)
{
    const double time = cycle ? cycle->Time() : 0;
    return std::isnan(time) ? 0 : time;
}

// The kinds whose own range may overlap the baseline range of their source.
bool isRangedKind(TProcessType type, bool withFitResult)
{
    switch (type) {
    case tpKineticCalculation:
    case tpSmoothCurve:
    case tpScalingCurve:
    case tpDiffCurve:
    case tpKineticCurveFit:
        return true;
    case tpKineticFitResult:
        return withFitResult;
    default:
        return false;
    }
}

// Whether the change of the range makes the observer's process, or a dependant of a baseline correction, overlap
// its source's baseline range.
bool findsOverlap(TEvaluationProcess* process, const TRange* range)
{
    if (!process)
        return false;
    if (isRangedKind(process->GetProcessType(), true))
        return RangeOverlapsSourceBaseline(process, range);
    if (!process->BaselineRange())
        return false;
    for (IProcessObserver* observer : process->Observers().Items()) {
        TEvaluationProcess* dependant = observer->GetProcess();
        if (dependant && isRangedKind(dependant->GetProcessType(), false)
            && RangeOverlapsSourceBaseline(dependant, dependant->OwnRange()))
            return true;
    }
    return false;
}

} // namespace

// ---- TRange

TRange::TRange() = default;

TRange::TRange(TProcessChain* chain, bool isBaseline, int32_t number)
    : m_chain(chain)
    , m_isBaseline(isBaseline)
{
    SetNumber(number);
    ApplyBounds(-1, -1);
    m_active = true;
}

TRange::TRange(TProcessChain* chain, bool isBaseline, int32_t number, int32_t startIndex, int32_t stopIndex)
    : TRange(chain, isBaseline, number)
{
    ApplyBounds(startIndex, stopIndex);
}

TRange::~TRange()
{
    if (!m_active)
        return;
    const int32_t id = GetID();
    m_observers.Notify(QStringLiteral("TRange"), [id](IRangeObserver* observer) { observer->RangeDeleted(id); });
}

void TRange::SetNumber(int32_t number)
{
    if (m_isBaseline) {
        m_number = -1;
        m_baselineNumber = number;
        m_name = QStringLiteral("Baseline ") + QString::number(std::abs(number));
    } else {
        m_baselineNumber = 0;
        m_number = number;
        m_name = QStringLiteral("Range ") + QString::number(number + 1);
    }
}

int32_t TRange::ChainID() const
{
    return m_chain ? m_chain->GetChainID() : -1;
}

int32_t TRange::GetCycleCount() const
{
    if (!IsChainReady(m_chain))
        return 0;
    int32_t count = 0;
    m_chain->GetParameters()->GetIntValue(SP_NoOfCycles, 0, count);
    return std::max(count, 0);
}

void TRange::SetStartIndex(int32_t index)
{
    m_startIndex = clampIndex(index, GetCycleCount());
}

void TRange::SetStopIndex(int32_t index)
{
    index = clampIndex(index, GetCycleCount());
    if (index < m_startIndex) {
        m_startIndex = index;
        m_startTime = -1.0;
    }
    m_stopIndex = index;
}

void TRange::SetBounds(int32_t start, int32_t stop)
{
    // The constructors apply their bounds directly: ranges are made while a stored chain loads under the guard.
    if (RefuseDuringCalculation(QStringLiteral("TRange"), QStringLiteral("TRange.SetBounds")))
        return;
    ApplyBounds(start, stop);
}

void TRange::ApplyBounds(int32_t start, int32_t stop)
{
    SetStartIndex(start);
    SetStopIndex(stop);
    NotifyChanged();
}

void TRange::SetByTimes(int32_t width, double startTime, double stopTime)
{
    const int32_t count = GetCycleCount();
    int32_t start = std::clamp(IndexOfTime(startTime), 0, std::max(count, 0));
    int32_t stop = IndexOfTime(stopTime);
    if (stop < 0)
        stop = start;
    stop = std::min(stop, count);
    if (width >= 0) {
        // The cycle count is the upper end here; SetBounds clamps the stop to the last cycle afterwards.
        while (stop - start < width) {
            if (stop != count)
                ++stop;
            else if (start > 0)
                --start;
            else
                break;
        }
        while (stop - start > width) {
            if (start == count)
                break;
            ++start;
        }
    }
    SetBounds(start, stop);
}

int32_t TRange::IndexOfTime(double time) const
{
    if (!IsChainReady(m_chain))
        return -1;
    const TEvaluationCycleData* data = rawCycleData(m_chain);
    if (!data)
        return -1;
    const int count = data->CycleCount();
    auto cycleTime = [data](int i) {
        const TCycle* cycle = data->GetCycle(i);
        return cycle ? cycle->Time() : std::nan("");
    };
    for (int i = 0; i + 1 < count; ++i) {
        const double first = cycleTime(i);
        if (std::isnan(first))
            continue;
        // A cycle without time is passed over: the pair ends at the next cycle that has one.
        int next = i + 1;
        while (next < count && std::isnan(cycleTime(next)))
            ++next;
        if (next >= count)
            continue;
        const double nextTime = cycleTime(next);
        if ((first <= time && time < nextTime) || (first < time && time <= nextTime))
            return time - first > (nextTime - first) / 2 ? next : i;
    }
    if (count == 0)
        return -1;
    if (time <= cycleTime(0))
        return 0;
    if (time >= cycleTime(count - 1))
        return count - 1;
    return -1;
}

void TRange::UpdateTimes()
{
    const TEvaluationProcess* raw = m_chain->GetRawDataProcess();
    const TEvaluationCycleData* data = rawCycleData(m_chain);
    const TSpectraDataGroup* spectra = raw ? raw->Spectra() : nullptr;
    if (data && data->CycleCount() > 1) {
        m_startTime = timeOf(data->GetCycle(m_startIndex));
        m_stopTime = timeOf(data->GetCycle(m_stopIndex));
    } else if (spectra) {
        m_startTime = timeOf(spectra->GetCycle(m_startIndex));
        m_stopTime = timeOf(spectra->GetCycle(m_stopIndex));
    } else {
        // At most one cycle: the range can only be that cycle, or nothing.
        const int32_t count = data ? data->CycleCount() : GetCycleCount();
        m_startTime = 0;
        m_stopTime = 0;
        m_startIndex = clampIndex(m_startIndex, count);
        m_stopIndex = clampIndex(m_stopIndex, count);
    }
}

void TRange::NotifyChanged()
{
    TRangeNotificationGuard notifying;
    const double oldStart = m_startTime;
    const double oldStop = m_stopTime;
    if (!IsChainReady(m_chain))
        return;
    UpdateTimes();
    if (!m_active)
        return;
    const bool sameTimes = m_startTime == oldStart && m_stopTime == oldStop;
    const int32_t id = GetID();
    bool overlap = false;
    m_observers.Notify(QStringLiteral("TRange"), [&](IRangeObserver* observer) {
        if (sameTimes && !observer->NotifyAlways())
            return;
        observer->RangeChanged(id);
        if (!overlap)
            overlap = findsOverlap(observer->GetProcess(), this);
    });
    if (overlap && OnBaselineOverlap)
        OnBaselineOverlap(this);
}

bool TRange::IsUsedByProcess() const
{
    const auto& observers = m_observers.Items();
    return std::any_of(observers.begin(), observers.end(), [](IRangeObserver* o) { return o->GetProcess(); });
}

// ---- TRangeList

int TRangeList::IndexOf(const TRange* range) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].get() == range)
            return i;
    return -1;
}

int TRangeList::Add(std::unique_ptr<TRange> range)
{
    if (!range)
        return -1;
    m_items.push_back(std::move(range));
    return Count() - 1;
}

void TRangeList::Clear()
{
    // Out of the list first: an observer told of a deletion sees no half-freed list.
    std::vector<std::unique_ptr<TRange>> old;
    old.swap(m_items);
    for (auto& range : old)
        range.reset();
}

int32_t TRangeList::GetLowestBaselineID() const
{
    int32_t lowest = 0;
    for (const auto& range : m_items)
        if (range->IsBaseline())
            lowest = std::min(lowest, range->BaselineNumber());
    return lowest;
}

int32_t TRangeList::GetHighestRangeID() const
{
    int32_t highest = -1;
    for (const auto& range : m_items)
        if (!range->IsBaseline())
            highest = std::max(highest, range->Number());
    return highest;
}

template <class Match> TRange* TRangeList::FindLast(Match match, int* index) const
{
    int at = -1;
    for (int i = 0; i < Count(); ++i)
        if (match(*m_items[size_t(i)]))
            at = i;
    if (index)
        *index = at;
    return GetItem(at);
}

TRange* TRangeList::FindByID(int32_t id, int* index) const
{
    return FindLast([id](const TRange& range) { return range.GetID() == id; }, index);
}

TRange* TRangeList::FindByName(const QString& name, int* index) const
{
    return FindLast([&name](const TRange& range) { return range.Name() == name; }, index);
}

int TRangeList::GetRangeCount(bool withBaselines) const
{
    if (withBaselines)
        return Count();
    return int(std::count_if(m_items.begin(), m_items.end(), [](const auto& r) { return !r->IsBaseline(); }));
}

int TRangeList::DeleteRange(TRange* range)
{
    const int index = IndexOf(range);
    if (index < 0)
        return -1;
    const int32_t number = range->GetID();
    const bool ordinary = !range->IsBaseline();
    std::unique_ptr<TRange> owned = std::move(m_items[size_t(index)]);
    m_items.erase(m_items.begin() + index);
    owned.reset();
    IFormSettings* store = GetFormSettings();
    if (store && ordinary)
        store->UnregisterRangeSettings(number);

    // All old entries go before any new one is made, so that no renumbered range takes another's entry.
    std::vector<std::pair<TRange*, int32_t>> oldNumbers;
    oldNumbers.reserve(m_items.size());
    for (const auto& r : m_items) {
        oldNumbers.emplace_back(r.get(), r->GetID());
        if (store && !r->IsBaseline())
            store->UnregisterRangeSettings(r->GetID());
    }
    int32_t nextBaseline = -1;
    int32_t nextRange = 0;
    for (const auto& r : m_items)
        r->SetNumber(r->IsBaseline() ? nextBaseline-- : nextRange++);
    for (auto& [r, oldNumber] : oldNumbers) {
        if (store && !r->IsBaseline())
            store->RegisterRangeSettings(r);
    }
    for (auto& [r, oldNumber] : oldNumbers) {
        const int32_t newNumber = r->GetID();
        const int32_t from = oldNumber;
        r->Observers().Notify(QStringLiteral("TRangeList"),
            [from, newNumber](IRangeObserver* observer) { observer->RangeRenumbered(from, newNumber); });
    }
    return index;
}

// ---- overlap tests

bool RangesAreDisjoint(int32_t start, int32_t stop, const TRange& range)
{
    const int32_t s = range.GetStartIndex();
    const int32_t e = range.GetStopIndex();
    const bool overlap = (s >= start && s <= stop) || (e >= start && e <= stop) || (s <= start && e >= stop);
    return !overlap;
}

bool IsRangeOutsideBaseline(const TEvaluationProcess* baselineCorrection, const TRange& range)
{
    const TRange* baseline = baselineCorrection ? baselineCorrection->BaselineRange() : nullptr;
    return !baseline || RangesAreDisjoint(baseline->GetStartIndex(), baseline->GetStopIndex(), range);
}

bool RangeOverlapsSourceBaseline(const TEvaluationProcess* process, const TRange* range)
{
    if (!process || !range || !IsChainReady(process->Chain()))
        return false;
    const TIArray sources = process->GetBasedOnIDs();
    if (sources.empty())
        return false;
    const TEvaluationProcess* source = process->Chain()->GetProcessByID(sources.front());
    return source && source->BaselineRange() && !IsRangeOutsideBaseline(source, *range);
}

} // namespace kivo
