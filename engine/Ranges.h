#pragma once
// Spans of cycles that kinetic calculations, smoothing, scaling, differentiation, curve fits and baseline
// corrections work on. A range belongs to one chain, which owns all its ranges in a TRangeList and numbers them in
// two families: ordinary ranges 0, 1, 2 ... ("Range 1", "Range 2" ...) and baseline ranges -1, -2 ...
// ("Baseline 1" ...). Ranges are shared: every process and view bound to a range observes it, and moving it
// recalculates them.

#include "core/settings/FormSettings.h"
#include "engine/ObserverList.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kivo {

class TEvaluationProcess;
class TProcessChain;
class TRange;

class IRangeObserver {
public:
    virtual ~IRangeObserver() = default;
    // True when the observer wants RangeChanged also when the range's times did not change.
    virtual bool NotifyAlways() = 0;
    // The process behind the observer; nil for views and dialogs.
    virtual TEvaluationProcess* GetProcess() = 0;
    virtual void RangeChanged(int32_t rangeNumber) = 0;
    // The range is being destroyed.
    virtual void RangeDeleted(int32_t rangeNumber) = 0;
    virtual void RangeRenumbered(int32_t oldNumber, int32_t newNumber) = 0;
};

// An observer that a chain registers with each of its ranges and tells of every new one.
class IRangeCreationObserver : public IRangeObserver {
public:
    virtual void RangeCreated(int32_t rangeNumber) = 0;
};

class TRange : public IRangeSettings {
public:
    // A private range of a process, never put in a chain: "unknown", no chain, indexes -1, not active.
    TRange();
    // A range of the chain (its times come from the chain's raw data), numbered in its family, over the bounds
    // clamped to the cycles; active.
    TRange(TProcessChain* chain, bool isBaseline, int32_t number);
    TRange(TProcessChain* chain, bool isBaseline, int32_t number, int32_t startIndex, int32_t stopIndex);
    TRange(const TRange&) = delete;
    TRange& operator=(const TRange&) = delete;
    // An active range tells its observers RangeDeleted.
    ~TRange() override;

    // Names the range after the number in its family.
    void SetNumber(int32_t number);
    // The number in either family: BaselineNumber for a baseline range, else Number.
    int32_t GetID() const override { return m_isBaseline ? m_baselineNumber : m_number; }
    int32_t Number() const { return m_number; }
    int32_t BaselineNumber() const { return m_baselineNumber; }
    const QString& Name() const { return m_name; }
    bool IsBaseline() const { return m_isBaseline; }
    bool IsActive() const { return m_active; }
    TProcessChain* Chain() const { return m_chain; }
    // -1 without chain.
    int32_t ChainID() const;

    int32_t GetStartIndex() const override { return m_startIndex; }
    int32_t GetStopIndex() const override { return m_stopIndex; }
    // In the time unit of the cycle data; 0 where a cycle has no time.
    double StartTime() const { return m_startTime; }
    double StopTime() const { return m_stopTime; }

    // The run's number of cycles; 0 without a ready chain.
    int32_t GetCycleCount() const;
    // Clamped to 0 .. cycles - 1 (-1 without cycles); no notification.
    void SetStartIndex(int32_t index);
    // Clamped likewise; a stop below the start pulls the start along (its time reads -1 until the next
    // NotifyChanged).
    void SetStopIndex(int32_t index);
    // Both indexes, then NotifyChanged; ignored while a calculation runs (RefuseDuringCalculation).
    void SetBounds(int32_t start, int32_t stop) override;
    // The indexes of the cycles nearest to the times, the span kept at width cycles when width >= 0; then SetBounds.
    void SetByTimes(int32_t width, double startTime, double stopTime);
    // The index of the cycle whose time is nearest (exactly half way: the earlier one); -1 without a ready chain or
    // cycle data.
    int32_t IndexOfTime(double time) const;
    // Recomputes the times and, when active, tells the observers (those that want only real changes only when the
    // times changed); then reports a dependent range that overlaps its source's baseline range.
    void NotifyChanged();

    bool IsUsedByProcess() const;
    void AddObserver(IRangeObserver* observer) { m_observers.Add(observer); }
    void RemoveObserver(const IRangeObserver* observer) { m_observers.Remove(observer); }
    const TObserverList<IRangeObserver>& Observers() const { return m_observers; }

    // Called with the range when a change makes a dependent process's range overlap its source's baseline range.
    std::function<void(TRange*)> OnBaselineOverlap;

private:
    void UpdateTimes();
    void ApplyBounds(int32_t start, int32_t stop);

    int32_t m_number = 0;
    int32_t m_baselineNumber = -1;
    QString m_name = QStringLiteral("unknown");
    TProcessChain* m_chain = nullptr;
    int32_t m_startIndex = -1;
    int32_t m_stopIndex = -1;
    double m_startTime = 0;
    double m_stopTime = 0;
    bool m_active = false;
    bool m_isBaseline = false;
    TObserverList<IRangeObserver> m_observers;
};

// The ranges of one chain in the order they were added, both families mixed; owns them.
class TRangeList {
public:
    TRangeList() = default;
    TRangeList(const TRangeList&) = delete;
    TRangeList& operator=(const TRangeList&) = delete;
    ~TRangeList() { Clear(); }

    int Count() const { return int(m_items.size()); }
    TRange* GetItem(int index) const { return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr; }
    int IndexOf(const TRange* range) const;
    int Add(std::unique_ptr<TRange> range);
    // Frees every range, first to last (active ones tell their observers).
    void Clear();

    // The most negative baseline number, 0 without baseline ranges.
    int32_t GetLowestBaselineID() const;
    // The largest ordinary number, -1 without ordinary ranges.
    int32_t GetHighestRangeID() const;
    // The last range with that GetID (name), with its index; nil and -1 when none.
    TRange* FindByID(int32_t id, int* index = nullptr) const;
    TRange* FindByName(const QString& name, int* index = nullptr) const;
    int GetRangeCount(bool withBaselines) const;
    // Frees the range (its observers hear RangeDeleted), drops its settings entry, renumbers the others in list
    // order within their families and tells each one's observers RangeRenumbered (also when unchanged). The index
    // the range had; -1 for nil or a range not in the list.
    int DeleteRange(TRange* range);

private:
    template <class Match> TRange* FindLast(Match match, int* index) const;

    std::vector<std::unique_ptr<TRange>> m_items;
};

// True when the cycle span start..stop and the range do not overlap.
bool RangesAreDisjoint(int32_t start, int32_t stop, const TRange& range);
// The range lies outside the baseline range of the baseline correction (true when it has none).
bool IsRangeOutsideBaseline(const TEvaluationProcess* baselineCorrection, const TRange& range);
// The process exists in a ready chain, its first source is a baseline correction and the range overlaps that
// correction's baseline range.
bool RangeOverlapsSourceBaseline(const TEvaluationProcess* process, const TRange* range);

} // namespace kivo
