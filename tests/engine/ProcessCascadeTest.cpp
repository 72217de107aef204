// The recalculation cascade and the lifecycle of processes: who is told what, how often and in which order.
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace kivo;
using namespace kivo::test;

namespace {

// An observer that is no process; it logs its name for each SourceChanged and "<name>!" for SourceDestroyed.
struct LoggingObserver : IProcessObserver {
    LoggingObserver(QString name, QStringList* log)
        : Name(std::move(name))
        , Log(log)
    { }
    void SourceCleared(int32_t) override { }
    TEvaluationProcess* GetProcess() override { return nullptr; }
    void SourceChanged(int32_t) override
    {
        Log->append(Name);
        if (OnChanged)
            OnChanged();
    }
    void SourceDestroyed(int32_t) override
    {
        Log->append(Name + QLatin1Char('!'));
        if (ThrowOnDestroyed)
            throw std::runtime_error("observer failed");
    }

    QString Name;
    QStringList* Log;
    std::function<void()> OnChanged;
    bool ThrowOnDestroyed = false;
};

std::unique_ptr<TProcessChain> cascadeRun(int cycles = 3)
{
    return OpenTestRun(TestRunBuilder(96)
                           .Cycles(cycles)
                           .Content("A", "B", {"A01", "A02"})
                           .Content("A", "X1", {"B01", "B02"})
                           .Content("B", "X1", {"C01"})
                           .Build());
}

} // namespace

TEST(ProcessCascade, ChangeOfOneProcessRecalculatesItsSubtreeOnceDepthFirst)
{
    auto chain = cascadeRun();
    TRawDataProcess* root = RootOf(*chain);
    std::vector<int32_t> trace;
    auto* a = AddProcess<CopyProcess>(*chain, root->GetID(), tpReplicateStat, TProcessSettings {}, -1, &trace);
    auto* b = AddProcess<CopyProcess>(*chain, a->GetID(), tpReplicateStat, TProcessSettings {}, -1, &trace);
    auto* c = AddProcess<CopyProcess>(*chain, root->GetID(), tpReplicateStat, TProcessSettings {}, -1, &trace);
    ASSERT_EQ(trace, (std::vector<int32_t> {a->GetID(), b->GetID(), c->GetID()})); // each computed when created

    trace.clear();
    a->Recalculate();
    EXPECT_EQ(trace, (std::vector<int32_t> {a->GetID(), b->GetID()}));
    EXPECT_EQ(c->CalculateCount, 1);

    trace.clear();
    root->Recalculate();
    EXPECT_EQ(trace, (std::vector<int32_t> {a->GetID(), b->GetID(), c->GetID()}));
    // Full names run from the root down; a second source's name comes first.
    EXPECT_EQ(b->GetFullName(), QStringLiteral("RD\\C%1\\C%2").arg(a->GetID()).arg(b->GetID()));
    auto* both = AddProcess<CopyProcess>(*chain, a->GetID(), tpTableCalculation, TProcessSettings {}, c->GetID());
    EXPECT_EQ(both->GetFullName(),
        QStringLiteral("RD\\C%1\\RD\\C%2\\C%3").arg(c->GetID()).arg(a->GetID()).arg(both->GetID()));
    EXPECT_TRUE(c->Observers().Contains(both));
    // The copies follow the root's values all the way down.
    EXPECT_EQ(b->GetDataCount(), root->GetDataCount());
    EXPECT_DOUBLE_EQ(b->GetData(0)->GetDataGroup(0)->GetValue(2), root->GetData(0)->GetDataGroup(0)->GetValue(2));
}

TEST(ProcessCascade, ObserversThatComeAndGoDuringAWalk)
{
    // Four observers a, b, c, d on the root; one of them acts while it is told. Expected: who is told in the walk
    // where it acts, and in the walk after it.
    struct Case {
        const char* name;
        int actor;
        std::function<void(TEvaluationProcess&, std::vector<std::unique_ptr<LoggingObserver>>&)> action;
        QStringList firstWalk;
        QStringList secondWalk;
        int errors;
    };
    const std::vector<Case> cases = {
        {"the first leaves", 0, [](auto& p, auto& o) { p.RemoveObserver(o[0].get()); }, {"a", "b", "c", "d"},
            {"b", "c", "d"}, 0},
        {"the second removes the third", 1, [](auto& p, auto& o) { p.RemoveObserver(o[2].get()); }, {"a", "b", "d"},
            {"a", "b", "d"}, 0},
        {"the third removes the first", 2, [](auto& p, auto& o) { p.RemoveObserver(o[0].get()); }, {"a", "b", "c", "d"},
            {"b", "c", "d"}, 0},
        {"the second removes all", 1,
            [](auto& p, auto& o) {
                for (auto& observer : o)
                    p.RemoveObserver(observer.get());
            },
            {"a", "b"}, {}, 0},
        {"the second registers a fifth", 1, [](auto& p, auto& o) { p.AddObserver(o[4].get()); }, {"a", "b", "c", "d"},
            {"a", "b", "c", "d", "e"}, 0},
        {"the second raises", 1, [](auto&, auto&) { throw std::runtime_error("observer failed"); },
            {"a", "b", "c", "d"}, {"a", "b", "c", "d"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedRecordingErrors errors;
        auto chain = cascadeRun();
        TRawDataProcess* root = RootOf(*chain);
        QStringList log;
        std::vector<std::unique_ptr<LoggingObserver>> observers;
        for (const char* name : {"a", "b", "c", "d", "e"})
            observers.push_back(std::make_unique<LoggingObserver>(name, &log));
        for (int i = 0; i < 4; ++i)
            root->AddObserver(observers[size_t(i)].get());
        observers[size_t(c.actor)]->OnChanged = [&] { c.action(*root, observers); };

        root->Recalculate();
        EXPECT_EQ(log, c.firstWalk);
        log.clear();
        root->Recalculate();
        EXPECT_EQ(log, c.secondWalk);
        EXPECT_EQ(errors.Count(), c.errors);
        for (auto& observer : observers)
            root->RemoveObserver(observer.get());
    }
}

TEST(ProcessCascade, RegisteringIsIdempotentAndRemovingAnUnknownObserverChangesNothing)
{
    auto chain = cascadeRun();
    TRawDataProcess* root = RootOf(*chain);
    QStringList log;
    LoggingObserver a("a", &log);
    LoggingObserver b("b", &log);
    root->AddObserver(&a);
    root->AddObserver(&a);
    root->AddObserver(nullptr);
    root->RemoveObserver(&b);
    root->Recalculate();
    EXPECT_EQ(log, QStringList {"a"});
    root->RemoveObserver(&a);
}

TEST(ProcessCascade, MissingSourceKeepsTheOldResultsMarksTheProcessStaleAndStillTellsObservers)
{
    auto chain = cascadeRun();
    TRawDataProcess* root = RootOf(*chain);
    auto* a = AddProcess<CopyProcess>(*chain, root->GetID());
    ASSERT_FALSE(a->IsStale());
    const int items = a->GetDataCount();
    ASSERT_GT(items, 0);
    const double value = a->GetData(0)->GetValue(0);
    QStringList log;
    LoggingObserver view("view", &log);
    a->AddObserver(&view);

    a->SetSourceID(99);
    a->Recalculate();
    EXPECT_TRUE(a->IsStale());
    EXPECT_FALSE(a->IsReady());
    ASSERT_EQ(a->GetDataCount(), items);
    EXPECT_DOUBLE_EQ(a->GetData(0)->GetValue(0), value);
    EXPECT_EQ(log, QStringList {"view"});

    // A source again: fresh results, no longer stale.
    a->SetSourceID(root->GetID());
    a->Recalculate();
    EXPECT_FALSE(a->IsStale());
    EXPECT_EQ(a->GetDataCount(), items);

    // A chain that is not ready is no source either.
    chain->SetRawDataProcessID(-1);
    a->Recalculate();
    EXPECT_TRUE(a->IsStale());
    EXPECT_EQ(a->GetDataCount(), items);
    a->RemoveObserver(&view);
}

TEST(ProcessCascade, ClosedProcessTellsItsObserversAndLeavesItsSource)
{
    ScopedRecordingErrors errors;
    auto chain = cascadeRun();
    TRawDataProcess* root = RootOf(*chain);
    auto* a = AddProcess<CopyProcess>(*chain, root->GetID());
    const int32_t id = a->GetID();
    ASSERT_TRUE(root->Observers().Contains(a));
    QStringList log;
    LoggingObserver first("first", &log);
    LoggingObserver second("second", &log);
    first.ThrowOnDestroyed = true;
    a->AddObserver(&first);
    a->AddObserver(&second);

    ASSERT_TRUE(chain->CloseProcess(id));
    EXPECT_EQ(log, (QStringList {"first!", "second!"}));
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_EQ(root->Observers().Count(), 0);
    EXPECT_EQ(chain->GetProcessByID(id), nullptr);
    root->Recalculate(); // nothing left to tell
}

TEST(ProcessCascade, DestroyedChainTellsNoObserverAndFreesDependantsFirst)
{
    QStringList log;
    LoggingObserver view("view", &log);
    {
        auto chain = cascadeRun();
        TRawDataProcess* root = RootOf(*chain);
        auto* a = AddProcess<CopyProcess>(*chain, root->GetID());
        auto* b = AddProcess<CopyProcess>(*chain, a->GetID());
        AddProcess<RangeCopyProcess>(*chain, b->GetID(), nullptr);
        a->AddObserver(&view);
        root->AddObserver(&view);
    }
    EXPECT_TRUE(log.isEmpty());
}

TEST(ProcessCascade, ClearResultsRemembersNumberFormatsOnlyWhenAsked)
{
    auto chain = cascadeRun();
    auto* a = AddProcess<CopyProcess>(*chain, RootOf(*chain)->GetID());
    TEvaluationData* item = a->GetData(0);
    TNumberFormatRec custom = item->NumberFormat;
    custom.Explicit = true;
    custom.Digits = 7;
    item->NumberFormat = custom;

    a->ClearResults(true);
    EXPECT_EQ(a->GetDataCount(), 0);
    a->Recalculate(); // the kind asks GetResultNumberFormat for each new item
    EXPECT_EQ(a->GetData(0)->NumberFormat, custom);

    TNumberFormatRec other = custom;
    other.Digits = 2;
    a->GetData(0)->NumberFormat = other;
    a->ClearResults(false);
    CopySourceItems(*a, *RootOf(*chain));
    EXPECT_EQ(a->GetData(0)->NumberFormat, custom);
}

TEST(ProcessCascade, LimitsAndListsOfAProcessWithoutValues)
{
    auto chain = cascadeRun();
    auto* empty = AddProcess<CopyProcess>(*chain, 99); // no such source: nothing computed
    EXPECT_TRUE(std::isnan(empty->MinValue()));
    EXPECT_TRUE(std::isnan(empty->MaxValue()));
    auto list = empty->GetDataList("B", "2");
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->ChannelText, "B");
    EXPECT_EQ(list->ChromaticText, "2");

    auto measured = cascadeRun();
    TRawDataProcess* run = RootOf(*measured);
    // Values row * 1000 + column * 10 + cycle over A01..C01 and cycles 0..2.
    EXPECT_DOUBLE_EQ(run->MinValue(), 1010);
    EXPECT_DOUBLE_EQ(run->MaxValue(), 3012);
}

TEST(ProcessCascade, ChangedDataRecalculatesAndReportsWhetherItWasTheProcesssOwn)
{
    auto chain = cascadeRun();
    TRawDataProcess* root = RootOf(*chain);
    auto* a = AddProcess<CopyProcess>(*chain, root->GetID());
    TEvaluationDataList own;
    own.Add(root->GetData(0));
    TEvaluationDataList foreign;
    foreign.Add(a->GetData(0));

    EXPECT_TRUE(root->UpdateForChangedData(own));
    EXPECT_EQ(a->CalculateCount, 2);
    EXPECT_FALSE(root->UpdateForChangedData(foreign));
    EXPECT_EQ(a->CalculateCount, 3);
    EXPECT_TRUE(root->HasData(root->GetData(0)));
    EXPECT_FALSE(root->HasData(nullptr));
}
