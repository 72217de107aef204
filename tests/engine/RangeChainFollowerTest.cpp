// The hold of a chart or a calculation page on the ranges of a chain: it leaves a chain before it follows another
// and when it is freed, so no chain tells it of its ranges afterwards. Run under the sanitizers, a call into a freed
// follower fails these tests.
#include "engine/RangeChainFollower.h"

#include "engine/ProcessChain.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <new>

using namespace kivo;
using namespace kivo::test;

namespace {

class RecordingTarget : public IRangeCreationObserver {
public:
    bool NotifyAlways() override { return false; }
    TEvaluationProcess* GetProcess() override { return nullptr; }
    void RangeChanged(int32_t id) override { Events << QStringLiteral("changed %1").arg(id); }
    void RangeDeleted(int32_t id) override { Events << QStringLiteral("deleted %1").arg(id); }
    void RangeRenumbered(int32_t from, int32_t to) override
    {
        Events << QStringLiteral("renumbered %1 %2").arg(from).arg(to);
    }
    void RangeCreated(int32_t id) override { Events << QStringLiteral("created %1").arg(id); }
    QStringList Events;
};

TestRun sixCycles()
{
    return TestRunBuilder(96).Cycles(6).Build();
}

} // namespace

TEST(RangeChainFollower, FollowsTheCurrentChainOnly)
{
    ScopedProcessManager manager;
    TProcessChain& first = manager.OpenRun(sixCycles(), 7);
    first.AddRange(0, 2);
    RecordingTarget target;
    TRangeChainFollower follower(&target);
    EXPECT_EQ(CurrentProcessChain(), &first);
    follower.Follow(CurrentProcessChain());
    EXPECT_EQ(follower.Chain(), &first);

    // The follower hears every change, also one that leaves the times as they were.
    TRange* range = first.Ranges().FindByID(0);
    range->SetBounds(1, 3);
    range->SetBounds(1, 3);
    first.AddRange(2, 4);
    EXPECT_EQ(target.Events, QStringList({"changed 0", "changed 0", "created 1"}));

    // A second run becomes current: the first one's ranges no longer reach the follower.
    TProcessChain& second = manager.OpenRun(sixCycles(), 8);
    second.AddRange(0, 5);
    follower.Follow(CurrentProcessChain());
    EXPECT_EQ(follower.Chain(), &second);
    target.Events.clear();
    range->SetBounds(0, 1);
    first.Ranges().DeleteRange(range);
    first.AddRange(1, 2);
    EXPECT_TRUE(target.Events.isEmpty()) << target.Events.join(", ").toStdString();
    EXPECT_FALSE(first.Ranges().GetItem(0)->Observers().Contains(&follower));

    second.Ranges().DeleteRange(second.Ranges().FindByID(0));
    EXPECT_EQ(target.Events, QStringList({"deleted 0"}));

    // Following the same chain again registers nothing twice.
    follower.Follow(&second);
    second.AddRange(0, 1);
    EXPECT_EQ(target.Events.count(QStringLiteral("created 0")), 1);
}

TEST(RangeChainFollower, AFreedFollowerIsToldNothing)
{
    ScopedProcessManager manager;
    TProcessChain& first = manager.OpenRun(sixCycles(), 7);
    first.AddRange(0, 2);
    RecordingTarget target;
    auto follower = std::make_unique<TRangeChainFollower>(&target);
    follower->Follow(&first);
    TProcessChain& second = manager.OpenRun(sixCycles(), 8);
    second.AddRange(0, 3);
    follower->Follow(&second);
    follower.reset();

    // Both chains change and lose their ranges after the follower went.
    first.Ranges().FindByID(0)->SetBounds(1, 2);
    second.Ranges().FindByID(0)->SetBounds(1, 2);
    second.AddRange(3, 4);
    second.Ranges().DeleteRange(second.Ranges().FindByID(0));
    first.Ranges().DeleteRange(first.Ranges().FindByID(0));
    EXPECT_TRUE(target.Events.isEmpty());
}

TEST(RangeChainFollower, AChainFreedFirstIsLeftAlone)
{
    ScopedProcessManager manager;
    TProcessChain& first = manager.OpenRun(sixCycles(), 7);
    first.AddRange(0, 2);
    RecordingTarget target;
    {
        TRangeChainFollower follower(&target);
        follower.Follow(&first);
        ASSERT_TRUE(manager.DeleteChain(first.GetChainID()));
        // Its ranges said goodbye; the follower forgets the chain and never touches it again.
        EXPECT_EQ(target.Events, QStringList({"deleted 0"}));
        EXPECT_EQ(follower.Chain(), nullptr);
        follower.Follow(nullptr);
    }
}

// A run closed and opened again may get its freed chain's address and number back from the allocator: the follower
// follows the new chain all the same and hears of the ranges its stored settings make.
TEST(RangeChainFollower, ANewChainAtAFreedChainsAddressIsFollowedAnew)
{
    // The manager holds the chain made in place here, under the number 0 every new chain of it gets first.
    class TPlacedChainManager : public ScopedProcessManager {
    public:
        TProcessChain* GetChain(int32_t chainId) override
        {
            if (Placed && (chainId < 0 || chainId == Placed->GetChainID()))
                return Placed;
            return ScopedProcessManager::GetChain(chainId);
        }
        TProcessChain* Placed = nullptr;
    };
    TPlacedChainManager manager;
    alignas(TProcessChain) std::byte place[sizeof(TProcessChain)];
    RecordingTarget target;
    TRangeChainFollower follower(&target);

    manager.Placed = new (place) TProcessChain();
    follower.Follow(CurrentProcessChain());
    manager.Placed->AddRange(0, 2);
    EXPECT_EQ(target.Events, QStringList({"created 0"}));
    // The run is closed: its chain goes, and a new one is made at its place.
    manager.Placed->~TProcessChain();
    manager.Placed = nullptr;
    EXPECT_EQ(follower.Chain(), nullptr);
    manager.Placed = new (place) TProcessChain();
    EXPECT_EQ(follower.Chain(), nullptr) << "the new chain never heard of the follower";
    target.Events.clear();

    follower.Follow(CurrentProcessChain());
    EXPECT_EQ(follower.Chain(), manager.Placed);
    manager.Placed->AddRange(0, 5);
    manager.Placed->Ranges().DeleteRange(manager.Placed->Ranges().FindByID(0));
    EXPECT_EQ(target.Events, QStringList({"created 0", "deleted 0"}));

    follower.Leave();
    manager.Placed->~TProcessChain();
    manager.Placed = nullptr;
}

TEST(RangeChainFollower, NoProcessManagerNoCurrentChain)
{
    EXPECT_EQ(CurrentProcessChain(), nullptr);
}

// A page's follower: its refresh runs on every notification, on a change of bounds only when the times moved unless
// it asked for every change; a chain outside the process manager is left when the follower goes.
TEST(RangeChainFollower, RefreshFollowsTheNotifyPolicyOnAnUnmanagedChain)
{
    struct Case {
        bool NotifyAlways;
        int Refreshes;
    };
    // Moved, created, deleted, the other one renumbered; the unchanged bounds only with notifyAlways.
    for (const Case& c : {Case {false, 4}, Case {true, 5}}) {
        SCOPED_TRACE(c.NotifyAlways);
        std::unique_ptr<TProcessChain> chain = OpenTestRun(sixCycles());
        chain->AddRange(0, 2);
        int refreshes = 0;
        {
            TRangeChainFollower follower([&refreshes] { ++refreshes; }, c.NotifyAlways);
            follower.Follow(chain.get());
            EXPECT_EQ(follower.Chain(), chain.get());
            TRange* range = chain->Ranges().FindByID(0);
            range->SetBounds(1, 3);
            range->SetBounds(1, 3);
            chain->AddRange(2, 4);
            chain->Ranges().DeleteRange(range);
            EXPECT_EQ(refreshes, c.Refreshes);
        }
        // Gone with the follower: nothing reaches it any more.
        chain->AddRange(1, 2);
        chain->Ranges().GetItem(0)->SetBounds(0, 5);
        EXPECT_EQ(refreshes, c.Refreshes);
    }
}
