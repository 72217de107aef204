#pragma once
// A chart's hold on the ranges of one process chain: it observes the chain (new ranges) and every range of it, and
// passes what it hears on to its target. It remembers the chain it follows and leaves it, with its ranges, before it
// follows another one and when it is freed, so a chain that is no longer shown never tells the chart of its ranges
// and never calls a freed one. A chain counts as alive while the program's process manager still holds it.

#include "engine/Ranges.h"

#include <cstdint>

namespace kivo {

class TProcessChain;

// The current chain of the program's process manager; nil without a manager or a current chain.
TProcessChain* CurrentProcessChain();

class TRangeChainFollower : public IRangeCreationObserver {
public:
    // target: told of every range change of the followed chain; not owned.
    explicit TRangeChainFollower(IRangeCreationObserver* target);
    ~TRangeChainFollower() override;
    TRangeChainFollower(const TRangeChainFollower&) = delete;
    TRangeChainFollower& operator=(const TRangeChainFollower&) = delete;

    // Leaves the chain followed so far (unless it is this one) and observes this one (nil: none).
    void Follow(TProcessChain* chain);
    void Leave();
    // The chain followed, nil when it is gone or none is followed.
    TProcessChain* Chain() const;

    // IRangeCreationObserver: a chart wants every change, also when a range's times stayed.
    bool NotifyAlways() override { return true; }
    TEvaluationProcess* GetProcess() override { return nullptr; }
    void RangeChanged(int32_t rangeNumber) override;
    void RangeDeleted(int32_t rangeNumber) override;
    void RangeRenumbered(int32_t oldNumber, int32_t newNumber) override;
    void RangeCreated(int32_t rangeNumber) override;

private:
    IRangeCreationObserver* m_target;
    TProcessChain* m_chain = nullptr;
    int32_t m_chainID = -1;
};

} // namespace kivo
