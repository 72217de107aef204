#include "engine/RangeChainFollower.h"

#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"

namespace kivo {

namespace {

TProcessChain* chainOf(int32_t chainID)
{
    IEngineProcessManager* manager = EngineProcessManagerInstance().Peek();
    if (!manager)
        return nullptr;
    try {
        return manager->GetChain(chainID);
    } catch (...) {
        // A chain that cannot be reached is not followed; the process manager reports its own faults.
        return nullptr;
    }
}

} // namespace

TProcessChain* CurrentProcessChain()
{
    return chainOf(-1);
}

TProcessChain* ManagedProcessChain(int32_t chainID)
{
    return chainOf(chainID);
}

TRangeChainFollower::TRangeChainFollower(IRangeCreationObserver* target)
    : m_target(target)
{ }

TRangeChainFollower::TRangeChainFollower(std::function<void()> refresh, bool notifyAlways)
    : m_refresh(std::move(refresh))
    , m_notifyAlways(notifyAlways)
{ }

TRangeChainFollower::~TRangeChainFollower()
{
    Leave();
}

TProcessChain* TRangeChainFollower::Chain() const
{
    if (!m_chain || (m_managed && chainOf(m_chainID) != m_chain))
        return nullptr;
    // A freed chain may leave its address and number to a new one (a run closed and opened again), which never
    // heard of this follower: that one is not followed yet, or its ranges would never reach the target.
    return m_chain->HasRangeCreationObserver(this) ? m_chain : nullptr;
}

void TRangeChainFollower::Follow(TProcessChain* chain)
{
    if (chain && chain == Chain())
        return;
    Leave();
    if (!chain)
        return;
    m_chain = chain;
    m_chainID = chain->GetChainID();
    m_managed = chainOf(m_chainID) == chain;
    chain->AddRangeCreationObserver(this);
}

void TRangeChainFollower::Leave()
{
    if (TProcessChain* chain = Chain())
        chain->RemoveRangeCreationObserver(this);
    m_chain = nullptr;
    m_chainID = -1;
    m_managed = false;
}

void TRangeChainFollower::Refresh() const
{
    if (m_refresh)
        m_refresh();
}

void TRangeChainFollower::RangeChanged(int32_t rangeNumber)
{
    if (m_target)
        m_target->RangeChanged(rangeNumber);
    Refresh();
}

void TRangeChainFollower::RangeDeleted(int32_t rangeNumber)
{
    if (m_target)
        m_target->RangeDeleted(rangeNumber);
    Refresh();
}

void TRangeChainFollower::RangeRenumbered(int32_t oldNumber, int32_t newNumber)
{
    if (m_target)
        m_target->RangeRenumbered(oldNumber, newNumber);
    Refresh();
}

void TRangeChainFollower::RangeCreated(int32_t rangeNumber)
{
    if (m_target)
        m_target->RangeCreated(rangeNumber);
    Refresh();
}

} // namespace kivo
