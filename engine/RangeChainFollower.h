#pragma once
// A hold on the ranges of one process chain for a chart or a calculation page: it observes the chain (new ranges)
// and every range of it, and passes what it hears on to its target or runs its refresh. It remembers the chain it
// follows and leaves it, with its ranges, before it follows another one and when it is freed, so a chain that is no
// longer shown never tells its owner of its ranges and never calls a freed follower. A chain the program's process
// manager held when followed counts as alive while the manager still holds it; any other chain must outlive the
// follower or be left first.

#include "engine/Ranges.h"

#include <cstdint>
#include <functional>

namespace kivo {

class TProcessChain;

// The current chain of the program's process manager; nil without a manager or a current chain.
TProcessChain* CurrentProcessChain();
// The chain of that number the program's process manager holds; nil without a manager or such a chain.
TProcessChain* ManagedProcessChain(int32_t chainID);

class TRangeChainFollower : public IRangeCreationObserver {
public:
    // target: told of every range change of the followed chain, also one that leaves the times as they were; not
    // owned.
    explicit TRangeChainFollower(IRangeCreationObserver* target);
    // refresh: run on every range notification; with notifyAlways also on changes that leave the times as they
    // were.
    explicit TRangeChainFollower(std::function<void()> refresh, bool notifyAlways = false);
    ~TRangeChainFollower() override;
    TRangeChainFollower(const TRangeChainFollower&) = delete;
    TRangeChainFollower& operator=(const TRangeChainFollower&) = delete;

    // Leaves the chain followed so far (unless it is this one) and observes this one (nil: none).
    void Follow(TProcessChain* chain);
    void Leave();
    // The chain followed, nil when it is gone (also when a new chain took its address and number) or none is
    // followed.
    TProcessChain* Chain() const;

    bool NotifyAlways() override { return m_notifyAlways; }
    TEvaluationProcess* GetProcess() override { return nullptr; }
    void RangeChanged(int32_t rangeNumber) override;
    void RangeDeleted(int32_t rangeNumber) override;
    void RangeRenumbered(int32_t oldNumber, int32_t newNumber) override;
    void RangeCreated(int32_t rangeNumber) override;

private:
    void Refresh() const;

    IRangeCreationObserver* m_target = nullptr;
    std::function<void()> m_refresh;
    bool m_notifyAlways = true;
    TProcessChain* m_chain = nullptr;
    int32_t m_chainID = -1;
    // The process manager held the chain when it was followed: its leaving the manager means it is gone.
    bool m_managed = false;
};

} // namespace kivo
