// Ranges of a chain: numbering in two families, bounds and times, notifications, deletion and renumbering, the
// settings store, and the baseline overlap check.
#include "engine/Ranges.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace kivo;
using namespace kivo::test;

namespace {

// A view on a range: logs what it is told as "<name>:changed n", "<name>:deleted n", "<name>:renumbered a>b",
// "<name>:created n".
struct RangeView : IRangeCreationObserver {
    // The log is shared and not owned: several views append to one list, so its order shows who
    // was told first. It has to outlive each view that writes to it.
    RangeView(QString name, QStringList* log, bool always = false)
        : Name(std::move(name))
        , Log(log)
        , Always(always)
    { }
    bool NotifyAlways() override { return Always; }
    TEvaluationProcess* GetProcess() override { return nullptr; }
    void RangeChanged(int32_t n) override
    {
        Log->append(QStringLiteral("%1:changed %2").arg(Name).arg(n));
        // Sampled inside the callback, because the flag is down again once the notification has
        // ended. It keeps the value of the latest change only.
        WasNotifying = IsRangeNotifying();
    }
    void RangeDeleted(int32_t n) override
    {
        // The entry is written before the throw, so a view that fails still shows in the log that
        // it was told.
        Log->append(QStringLiteral("%1:deleted %2").arg(Name).arg(n));
        if (ThrowOnDeleted)
            throw std::runtime_error("view failed");
    }
    void RangeRenumbered(int32_t from, int32_t to) override
    {
        Log->append(QStringLiteral("%1:renumbered %2>%3").arg(Name).arg(from).arg(to));
    }
    void RangeCreated(int32_t n) override { Log->append(QStringLiteral("%1:created %2").arg(Name).arg(n)); }

    QString Name;
    QStringList* Log;
    bool Always;
    bool ThrowOnDeleted = false;
    bool WasNotifying = false;
};

// Ten cycles at 0, 10, ... 90 s unless times are given.
std::unique_ptr<TProcessChain> kineticRun(int cycles = 10, std::function<double(int)> times = {})
{
    TestRunBuilder builder(96);
    builder.Cycles(cycles).Content("A", "X1", {"A01", "A02"});
    // An empty function is not handed on, so the builder keeps its own ten-second spacing.
    if (times)
        builder.Times(std::move(times));
    return OpenTestRun(builder.Build());
}

// Looks a range up by its present number. Numbers shift on deletion, so the same number can give
// another range afterwards, and a number not in use gives null. Callers here dereference the
// result at once and so pass only numbers that exist.
TRange* rangesRangeOf(TProcessChain& chain, int32_t number)
{
    return chain.Ranges().FindByID(number);
}

} // namespace

// Ranges count up from 0 and baselines down from -1, in one list kept in order of creation. The
// two results for an empty chain lie one step before each family's first number: -1 before 0, and
// 0 before -1.
TEST(Ranges, TwoFamiliesAreNumberedAndNamedApart)
{
    auto chain = kineticRun();
    EXPECT_EQ(chain->Ranges().GetHighestRangeID(), -1);
    EXPECT_EQ(chain->Ranges().GetLowestBaselineID(), 0);
    EXPECT_EQ(chain->AddRange(2, 4), 0);
    EXPECT_EQ(chain->AddBaselineRange(0, 1), -1);
    EXPECT_EQ(chain->AddRange(5, 9), 1);
    EXPECT_EQ(chain->AddBaselineRange(0, 2), -2);
    EXPECT_EQ(rangesRangeOf(*chain, 0)->Name(), "Range 1");
    EXPECT_EQ(rangesRangeOf(*chain, -1)->Name(), "Baseline 1");
    EXPECT_EQ(rangesRangeOf(*chain, -2)->Name(), "Baseline 2");
    EXPECT_EQ(rangesRangeOf(*chain, 1)->Number(), 1);
    // Each family's number has a value that means "not of this family": Number() gives -1 for a
    // baseline, BaselineNumber() gives 0 for an ordinary range.
    EXPECT_EQ(rangesRangeOf(*chain, -2)->Number(), -1);
    EXPECT_EQ(rangesRangeOf(*chain, 1)->BaselineNumber(), 0);
    EXPECT_EQ(chain->Ranges().GetRangeCount(false), 2);
    EXPECT_EQ(chain->Ranges().GetRangeCount(true), 4);
    int index = -1;
    EXPECT_EQ(chain->Ranges().FindByName("Range 2", &index), rangesRangeOf(*chain, 1));
    // The index is the place in the common list, baselines included. The order is 0, -1, 1, -2, so
    // "Range 2" with ID 1 stands at 2.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(chain->Ranges().FindByID(7, &index), nullptr);
    // A failed search overwrites the index with -1, so the 2 from the search before does not
    // linger.
    EXPECT_EQ(index, -1);
    // Bounds clamp to the cycles, times follow them.
    TRange* range = rangesRangeOf(*chain, 1);
    EXPECT_EQ(range->GetStopIndex(), 9);
    EXPECT_DOUBLE_EQ(range->StartTime(), 50);
    EXPECT_DOUBLE_EQ(range->StopTime(), 90);
    // The next number follows the highest ordinary range, 1, and ignores the two baselines.
    EXPECT_EQ(chain->AddFullCycleRange(), 2);
    EXPECT_EQ(rangesRangeOf(*chain, 2)->GetStartIndex(), 0);
    EXPECT_EQ(rangesRangeOf(*chain, 2)->GetStopIndex(), 9);
    // A private range belongs to nobody.
    TRange own;
    EXPECT_EQ(own.Name(), "unknown");
    EXPECT_EQ(own.ChainID(), -1);
    EXPECT_EQ(own.GetStartIndex(), -1);
    EXPECT_FALSE(own.IsActive());
}

TEST(Ranges, DeletingRenumbersEachFamilyAndTellsEveryObserver)
{
    // Declared before the chain so that it sees the first range being added and is still there
    // when the chain's ranges sign off at the end.
    RecordingFormSettings store;
    auto chain = kineticRun();
    chain->AddRange(0, 1); // Range 1
    chain->AddBaselineRange(0, 0); // Baseline 1
    chain->AddRange(2, 3); // Range 2
    chain->AddRange(4, 5); // Range 3
    chain->AddBaselineRange(1, 1); // Baseline 2
    // Only the three ordinary ranges reach the store; the two baselines leave no entry.
    EXPECT_EQ(store.Events, (QStringList {"+0 0..1", "+1 2..3", "+2 4..5"}));
    store.Events.clear();
    QStringList log;
    std::vector<std::unique_ptr<RangeView>> views;
    for (int i = 0; i < chain->Ranges().Count(); ++i) {
        TRange* range = chain->Ranges().GetItem(i);
        // The view takes the name its range has now and keeps it. After a renumbering the log
        // therefore still tells which original range spoke, as in "Range 2:renumbered 1>0".
        views.push_back(std::make_unique<RangeView>(range->Name(), &log));
        range->AddObserver(views.back().get());
    }

    EXPECT_EQ(chain->Ranges().DeleteRange(rangesRangeOf(*chain, 0)), 0);
    // The observers of every remaining range are told, even where the number stays: deleting an
    // ordinary range leaves the baselines at -1 and -2, yet both report a renumbering onto
    // themselves.
    EXPECT_EQ(log,
        (QStringList {"Range 1:deleted 0", "Baseline 1:renumbered -1>-1", "Range 2:renumbered 1>0",
            "Range 3:renumbered 2>1", "Baseline 2:renumbered -2>-2"}));
    EXPECT_EQ(chain->Ranges().GetItem(1)->Name(), "Range 1");
    EXPECT_EQ(chain->Ranges().GetItem(2)->Name(), "Range 2");
    // The store is keyed by number, so all three old entries go before the two survivors are
    // entered again. Renumbering them one at a time would have 1 move to 0 while other entries
    // still stood under their old numbers.
    EXPECT_EQ(store.Events, (QStringList {"-0", "-1", "-2", "+0 2..3", "+1 4..5"}));
    EXPECT_EQ(store.Registered.size(), 2u);

    log.clear();
    EXPECT_EQ(chain->Ranges().DeleteRange(rangesRangeOf(*chain, -1)), 0);
    EXPECT_EQ(chain->Ranges().GetItem(2)->Name(), "Baseline 1");
    EXPECT_TRUE(log.contains("Baseline 2:renumbered -2>-1"));

    // Null and a range that the chain does not hold are both refused with -1.
    EXPECT_EQ(chain->Ranges().DeleteRange(nullptr), -1);
    TRange stranger;
    EXPECT_EQ(chain->Ranges().DeleteRange(&stranger), -1);

    // A destroyed chain leaves no range registered with the store.
    for (auto& view : views)
        for (int i = 0; i < chain->Ranges().Count(); ++i)
            chain->Ranges().GetItem(i)->RemoveObserver(view.get());
    // The loop above took the views off the remaining ranges first. It tries every view on every
    // range, so RemoveObserver also has to accept a view that was not registered there.
    chain.reset();
    EXPECT_TRUE(store.Registered.empty());
}

// The exception from the first view must not leave DeleteRange or end its round of the observers:
// it becomes one entry in the error manager, and the second view is told after it.
TEST(Ranges, ObserverThatRaisesOnDeletionIsReportedAndTheOthersAreStillTold)
{
    ScopedRecordingErrors errors;
    auto chain = kineticRun();
    chain->AddRange(0, 3);
    QStringList log;
    RangeView first("first", &log);
    RangeView second("second", &log);
    first.ThrowOnDeleted = true;
    rangesRangeOf(*chain, 0)->AddObserver(&first);
    rangesRangeOf(*chain, 0)->AddObserver(&second);
    chain->Ranges().DeleteRange(rangesRangeOf(*chain, 0));
    EXPECT_EQ(log, (QStringList {"first:deleted 0", "second:deleted 0"}));
    EXPECT_EQ(errors.Count(), 1);
}

TEST(Ranges, BoundsClampAndAStopBelowTheStartPullsItAlong)
{
    auto chain = kineticRun();
    chain->AddRange(3, 6);
    TRange* range = rangesRangeOf(*chain, 0);
    // The stop drops from 6 to 1, below the start at 3, so the start follows to 1 and the range
    // shrinks to a single cycle instead of being reversed.
    range->SetStopIndex(1);
    EXPECT_EQ(range->GetStartIndex(), 1);
    EXPECT_EQ(range->GetStopIndex(), 1);
    // Setting an index only invalidates the times. They read -1 until NotifyChanged fetches them
    // again, here 10 s for cycle 1.
    EXPECT_DOUBLE_EQ(range->StartTime(), -1.0);
    range->NotifyChanged();
    EXPECT_DOUBLE_EQ(range->StartTime(), 10);

    range->SetBounds(-5, 42);
    EXPECT_EQ(range->GetStartIndex(), 0);
    EXPECT_EQ(range->GetStopIndex(), 9);
}

TEST(Ranges, RunsWithoutSeveralCycles)
{
    // One cycle: the range is that cycle.
    auto single = kineticRun(1);
    // The only valid index is 0, so the requested stop of 5 comes down to it.
    single->AddRange(0, 5);
    EXPECT_EQ(rangesRangeOf(*single, 0)->GetStartIndex(), 0);
    EXPECT_EQ(rangesRangeOf(*single, 0)->GetStopIndex(), 0);
    EXPECT_DOUBLE_EQ(rangesRangeOf(*single, 0)->StopTime(), 0);

    // No cycles known (the chain is not ready): every index becomes -1, no time is read.
    auto notReady = kineticRun();
    notReady->SetRawDataProcessID(-1);
    // Built directly on the chain instead of through AddRange, so it is not in the chain's list.
    // With a cycle count of 0 there is no index to clamp 2 and 5 to.
    TRange range(notReady.get(), false, 0, 2, 5);
    EXPECT_EQ(range.GetCycleCount(), 0);
    EXPECT_EQ(range.GetStartIndex(), -1);
    EXPECT_EQ(range.GetStopIndex(), -1);
    EXPECT_EQ(range.IndexOfTime(20), -1);
}

TEST(Ranges, UnchangedTimesReachOnlyObserversThatWantEveryNotification)
{
    auto chain = kineticRun();
    chain->AddRange(2, 5);
    TRange* range = rangesRangeOf(*chain, 0);
    auto* process = AddProcess<RangeCopyProcess>(*chain, chain->GetRawDataProcessID(), range);
    // Adding the process calculates it once; the counts below are measured against this 1.
    ASSERT_EQ(process->CalculateCount, 1);
    QStringList log;
    RangeView always("always", &log, true);
    RangeView onChange("onchange", &log, false);
    range->AddObserver(&always);
    range->AddObserver(&onChange);

    // The same bounds give the same times, so only the view that asked for everything is told, and
    // the process does not recalculate.
    range->SetBounds(2, 5);
    EXPECT_EQ(log, QStringList {"always:changed 0"});
    EXPECT_EQ(process->CalculateCount, 1);
    EXPECT_TRUE(always.WasNotifying);
    EXPECT_FALSE(IsRangeNotifying());

    log.clear();
    // The start time moves from 20 s to 30 s, which reaches both views and brings the process to
    // its second calculation.
    range->SetBounds(3, 5);
    EXPECT_EQ(log, (QStringList {"always:changed 0", "onchange:changed 0"}));
    EXPECT_EQ(process->CalculateCount, 2);
    // The views are destroyed before the chain, as they were declared after it. Left registered,
    // they would remain as dangling pointers in the range.
    range->RemoveObserver(&always);
    range->RemoveObserver(&onChange);
}

TEST(Ranges, IndexOfTimeFindsTheNearestCycle)
{
    // Cycles at 0, 10, 20, (none), 40, 50.
    auto chain = kineticRun(6, [](int cycle) { return cycle == 3 ? std::nan("") : 10.0 * cycle; });
    chain->AddRange(0, 5);
    // The cycle without a time is skipped in the search. At 30 s the neighbours are cycles 2 (20
    // s) and 4 (40 s), and the tie goes to the earlier one, as it does at 5 s; 31 s is nearer to
    // cycle 4. Times outside the run give its first or last cycle.
    const TRange* range = rangesRangeOf(*chain, 0);
    struct Case {
        double time;
        int32_t index;
    };
    for (const Case& c : std::vector<Case> {
             {0, 0}, {4.9, 0}, {5, 0}, {5.1, 1}, {20, 2}, {29, 2}, {30, 2}, {31, 4}, {50, 5}, {-3, 0}, {70, 5}}) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(range->IndexOfTime(c.time), c.index);
    }
}

TEST(Ranges, SetByTimesKeepsTheWidthAndClampsToTheLastCycle)
{
    auto chain = kineticRun();
    chain->AddRange(0, 9);
    TRange* range = rangesRangeOf(*chain, 0);
    // The start time alone would give cycle 7. The first argument of 5 widens the range downwards
    // to cycle 5, since the stop already stands on the last cycle.
    range->SetByTimes(5, 70, 90); // cycles 7 and 9
    EXPECT_EQ(range->GetStartIndex(), 5);
    EXPECT_EQ(range->GetStopIndex(), 9);
    // The stop holds at 9 and the start becomes 9 - 2 = 7, although 0 s is cycle 0.
    range->SetByTimes(2, 0, 90);
    EXPECT_EQ(range->GetStartIndex(), 7);
    EXPECT_EQ(range->GetStopIndex(), 9);
    // With -1 no width is imposed and the times alone decide: 20 s is cycle 2, and 41 s is nearest
    // to cycle 4 at 40 s.
    range->SetByTimes(-1, 20, 41);
    EXPECT_EQ(range->GetStartIndex(), 2);
    EXPECT_EQ(range->GetStopIndex(), 4);
    // Both times give cycle 0, so the width opens the range upwards to 0 + 3 = 3.
    range->SetByTimes(3, 0, 0);
    EXPECT_EQ(range->GetStartIndex(), 0);
    EXPECT_EQ(range->GetStopIndex(), 3);
}

TEST(Ranges, ProcessWhoseRangeIsDeletedGetsAFreshRangeWithTheSameBoundsWithoutRecalculating)
{
    RecordingFormSettings store;
    auto chain = kineticRun();
    chain->AddRange(2, 5);
    chain->AddRange(0, 9);
    auto* process = AddProcess<RangeCopyProcess>(*chain, chain->GetRawDataProcessID(), rangesRangeOf(*chain, 0));
    ASSERT_EQ(process->GetRangeID(), 0);
    ASSERT_TRUE(rangesRangeOf(*chain, 0)->IsUsedByProcess());

    // The process is an observer of its range and replaces it while the deletion is still running.
    // The new range must therefore be made before the renumbering, which then moves it from 2 to
    // 1.
    chain->Ranges().DeleteRange(rangesRangeOf(*chain, 0));
    ASSERT_NE(process->Range(), nullptr);
    EXPECT_EQ(process->GetRangeID(), 1); // numbered 2 when made, 1 after the renumbering
    EXPECT_EQ(process->Range()->GetStartIndex(), 2);
    EXPECT_EQ(process->Range()->GetStopIndex(), 5);
    EXPECT_TRUE(process->Range()->IsUsedByProcess());
    // The bounds are still 2..5, so the earlier result holds and the count stays at the one
    // calculation from adding the process.
    EXPECT_EQ(process->CalculateCount, 1);
    // The settings text carries the range's number and so has to follow the renumbering.
    EXPECT_EQ(process->GetSettingsText(), "(1)");
    EXPECT_EQ(store.Registered.size(), 2u);

    // A process made without a range gets one over all cycles.
    auto* full = AddProcess<RangeCopyProcess>(*chain, chain->GetRawDataProcessID(), nullptr);
    EXPECT_EQ(full->Range()->GetStopIndex(), 9);
    // SetRange reports whether the range changed: true for another range, false for the one
    // already set, and false for null, which is refused.
    EXPECT_TRUE(full->SetRange(process->Range()));
    EXPECT_FALSE(full->SetRange(process->Range()));
    EXPECT_FALSE(full->SetRange(nullptr));
}

TEST(Ranges, CreationObserversJoinEveryRange)
{
    auto chain = kineticRun();
    chain->AddRange(0, 1);
    QStringList log;
    // The view asks for every notification because the bounds never change here; otherwise the
    // plain NotifyChanged calls below would not show in its log.
    RangeView view("view", &log, true);
    chain->AddRangeCreationObserver(&view);
    // The second registration must have no effect, or the creation below would be logged twice.
    chain->AddRangeCreationObserver(&view);
    chain->AddBaselineRange(0, 2);
    EXPECT_EQ(log, QStringList {"view:created -1"});
    log.clear();
    // Range 0 existed before the view registered, so this shows that registering also joins the
    // ranges already there, while -1 was joined when it was created.
    rangesRangeOf(*chain, 0)->NotifyChanged();
    rangesRangeOf(*chain, -1)->NotifyChanged();
    EXPECT_EQ(log, (QStringList {"view:changed 0", "view:changed -1"}));
    // Removal undoes both parts: no news of later ranges, and no more changes from range 0.
    chain->RemoveRangeCreationObserver(&view);
    log.clear();
    chain->AddRange(3, 4);
    rangesRangeOf(*chain, 0)->NotifyChanged();
    EXPECT_TRUE(log.isEmpty());
}

TEST(Ranges, DisjointSpans)
{
    auto chain = kineticRun();
    chain->AddRange(3, 5);
    const TRange& range = *rangesRangeOf(*chain, 0);
    struct Case {
        int32_t start, stop;
    };
    for (const Case& c : std::vector<Case> {{0, 2}, {6, 9}, {0, 3}, {5, 9}, {4, 4}, {0, 9}, {3, 5}}) {
        SCOPED_TRACE(QStringLiteral("%1..%2").arg(c.start).arg(c.stop).toStdString());
        // Both ends belong to a range, so sharing one cycle is an overlap: 0..3 meets 3..5 in
        // cycle 3 and is not disjoint, while 0..2 and 6..9 are.
        const bool expected = c.stop < 3 || c.start > 5;
        EXPECT_EQ(RangesAreDisjoint(c.start, c.stop, range), expected);
    }
}

namespace {

// A baseline correction as the range check sees it: a process with a baseline range that it observes.
class BaselineStandIn : public CopyProcess, public IRangeObserver {
public:
    BaselineStandIn(TProcessChain* chain, int32_t sourceId, TRange* baseline)
        : CopyProcess(chain, sourceId, tpCorrections)
        , m_baseline(baseline)
    {
        m_baseline->AddObserver(this);
    }
    // Signs off through the stored pointer, so the baseline range must outlive this process.
    // RangeDeleted does nothing and does not replace the pointer, so the range must not be deleted
    // while the process exists.
    ~BaselineStandIn() override { m_baseline->RemoveObserver(this); }
    // The overlap check finds the baseline through this override when the process is the source of
    // another one.
    TRange* BaselineRange() const override { return m_baseline; }
    bool NotifyAlways() override { return false; }
    TEvaluationProcess* GetProcess() override { return this; }
    void RangeChanged(int32_t) override { Recalculate(); }
    void RangeDeleted(int32_t) override { }
    void RangeRenumbered(int32_t, int32_t) override { }

private:
    TRange* m_baseline;
};

} // namespace

TEST(Ranges, OverlapWithTheSourcesBaselineIsReported)
{
    auto chain = kineticRun();
    chain->AddBaselineRange(0, 2);
    chain->AddRange(5, 9);
    TRange* baseline = rangesRangeOf(*chain, -1);
    TRange* range = rangesRangeOf(*chain, 0);
    auto* correction = AddProcess<BaselineStandIn>(*chain, chain->GetRawDataProcessID(), baseline);
    // The source is the correction and not the raw data; that link is what brings the baseline
    // 0..2 into the check of this process's range.
    auto* kinetic = AddProcess<RangeCopyProcess>(*chain, correction->GetID(), range);
    int rangeOverlaps = 0;
    int baselineOverlaps = 0;
    range->OnBaselineOverlap = [&](TRange* r) {
        EXPECT_EQ(r, range);
        ++rangeOverlaps;
    };
    baseline->OnBaselineOverlap = [&](TRange*) { ++baselineOverlaps; };

    EXPECT_FALSE(RangeOverlapsSourceBaseline(kinetic, range));
    range->SetBounds(4, 9);
    EXPECT_EQ(rangeOverlaps, 0);
    // Cycle 2 now belongs to both 2..9 and the baseline 0..2. The step before, 4..9, still left
    // cycle 3 between them and raised nothing.
    range->SetBounds(2, 9);
    EXPECT_EQ(rangeOverlaps, 1);
    EXPECT_TRUE(RangeOverlapsSourceBaseline(kinetic, range));
    EXPECT_FALSE(IsRangeOutsideBaseline(correction, *range));

    // Moved clear of the baseline first, so that the next overlap comes from the baseline's own
    // change. It grows to 0..6, meets 5..9 in cycles 5 and 6, and the callback of the baseline is
    // the one that runs.
    range->SetBounds(5, 9);
    baseline->SetBounds(0, 6); // the correction's dependant now overlaps
    EXPECT_EQ(baselineOverlaps, 1);
    // A process whose source has no baseline never overlaps.
    auto* plain = AddProcess<RangeCopyProcess>(*chain, chain->GetRawDataProcessID(), range);
    // The range still shares cycles with the baseline, but this process reads the raw data
    // directly, so the baseline does not concern it.
    EXPECT_FALSE(RangeOverlapsSourceBaseline(plain, range));
}

TEST(Ranges, StoredRangeOfAProcessIsFoundOrMadeAgain)
{
    auto chain = kineticRun();
    chain->AddRange(1, 4);
    auto* process = AddProcess<RangeCopyProcess>(*chain, chain->GetRawDataProcessID(), rangesRangeOf(*chain, 0));
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("Process");
    ASSERT_TRUE(process->SaveToXML(node));
    EXPECT_STREQ(node.child("RangeID").text().get(), "0");
    EXPECT_STREQ(node.child("RangeStart").text().get(), "1");
    EXPECT_STREQ(node.child("RangeStop").text().get(), "4");
    EXPECT_STREQ(node.child("ProcessType").text().get(), "tpKineticCalculation");
    // The stored number exists in the chain, so the very same range comes back instead of a copy.
    EXPECT_EQ(TRangeBasedProcess::ReadRangeFromXML(node, chain.get()), rangesRangeOf(*chain, 0));

    // No range has the number 5, so one is made from the stored bounds 1..4. It gets the chain's
    // next free number, 1, and not the stored one.
    node.child("RangeID").text().set("5");
    TRange* made = TRangeBasedProcess::ReadRangeFromXML(node, chain.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetID(), 1);
    EXPECT_EQ(made->GetStartIndex(), 1);
    EXPECT_EQ(made->GetStopIndex(), 4);
    // Without keys: 0 to 999, clamped to the run.
    pugi::xml_node bare = doc.append_child("Process");
    // The range that comes back is the chain's existing range 0, not a newly made one.
    EXPECT_EQ(TRangeBasedProcess::ReadRangeFromXML(bare, chain.get()), rangesRangeOf(*chain, 0));
    EXPECT_EQ(TRangeBasedProcess::ReadRangeFromXML(bare, nullptr), nullptr);
}
