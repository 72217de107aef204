// Baseline correction: each well's curve less (or divided by) its own average over a baseline range.
#include "engine/kinds/curves/BaselineCorrectionProcess.h"

#include "engine/kinds/curves/KineticProcess.h"
#include "tests/engine/support/KindResults.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Six cycles: A01 rises 10, 12 ... 20; A02 is 0, 0, 5, 5, 5, 5; A03 is 4, 100, 8, 8, 8, 8.
std::unique_ptr<TProcessChain> baselineRun()
{
    return OpenTestRun(TestRunBuilder(96)
                           .Cycles(6)
                           .Content("A", "X1", {"A01"})
                           .Content("A", "X2", {"A02"})
                           .Content("A", "X3", {"A03"})
                           .Values([](const TWell& well, int, int, int cycle) {
                               switch (well.Column()) {
                               case 1:
                                   return 10.0 + 2 * cycle;
                               case 2:
                                   return cycle < 2 ? 0.0 : 5.0;
                               default:
                                   return cycle == 1 ? 100.0 : cycle == 0 ? 4.0 : 8.0;
                               }
                           })
                           .Build());
}

TBaseLineObj baseline(TProcessChain& chain, int start, int stop, bool division = false)
{
    TBaseLineObj settings;
    settings.UseDivision = division;
    settings.Range = chain.Ranges().FindByID(chain.AddBaselineRange(start, stop));
    return settings;
}

QStringList valuesOf(const TEvaluationProcess* process, const char* well)
{
    return FlaggedValues(GroupOfWell(process->GetData(0), well));
}

int baselineRangeCount(const TProcessChain& chain)
{
    return chain.Ranges().GetRangeCount(true) - chain.Ranges().GetRangeCount(false);
}

// Copies its source and, when asked, adds an item without data groups, of which no baseline can be taken.
class SourceWithEmptyItem : public CopyProcess {
public:
    using CopyProcess::CopyProcess;
    void Calculate() override
    {
        CopyProcess::Calculate();
        if (AddEmptyItem && GetDataCount() > 0)
            AddData(std::make_unique<TEvaluationData>());
    }
    bool AddEmptyItem = false;
};

} // namespace

TEST(BaselineCorrectionProcess, SubtractsOrDividesByTheAverageOfTheUsedBaselineValues)
{
    auto chain = baselineRun();
    auto* copy = AddProcess<CopyProcess>(*chain, RootOf(*chain)->GetID());
    // A03's outlier at cycle 1 is excluded: its baseline is 4 + 8 over cycles 0 and 2.
    const_cast<TDataGroup*>(GroupOfWell(copy->GetData(0), "A03"))->SingleData().GetItem(1).SetUsed(false);

    auto* minus = AddProcess<TBaselineCorrectionProcess>(*chain, copy->GetID(), baseline(*chain, 0, 2));
    EXPECT_EQ(valuesOf(minus, "A01"), (QStringList {"-2", "0", "2", "4", "6", "8"}));
    EXPECT_EQ(valuesOf(minus, "A03"), (QStringList {"-2", "NaN!-", "2", "2", "2", "2"}));
    EXPECT_EQ(minus->GetSettingsText(), QStringLiteral("BLC#0(%1)#0").arg(minus->GetRange()->GetID()));

    // A baseline of 0 cannot divide.
    auto* divided = AddProcess<TBaselineCorrectionProcess>(*chain, copy->GetID(), baseline(*chain, 0, 1, true));
    EXPECT_EQ(valuesOf(divided, "A02").filter("NaN!").size(), 6);
    EXPECT_EQ(valuesOf(divided, "A01").mid(0, 2),
        (QStringList {QString::number(10.0 / 11, 'g', 10), QString::number(12.0 / 11, 'g', 10)}));
    EXPECT_TRUE(divided->GetSettingsText().endsWith("#1"));
}

TEST(BaselineCorrectionProcess, RangeBeyondTheLastCycleIsClamped)
{
    auto chain = baselineRun();
    auto* process = AddProcess<TBaselineCorrectionProcess>(*chain, RootOf(*chain)->GetID(), baseline(*chain, 4, 50));
    EXPECT_EQ(process->GetRangeStop(), 5);
    EXPECT_EQ(valuesOf(process, "A01").mid(4), (QStringList {"-1", "1"}));
}

TEST(BaselineCorrectionProcess, ChangedSettingsRecalculateThroughTheRangeEvenWhenItStays)
{
    auto chain = baselineRun();
    auto* process = AddProcess<TBaselineCorrectionProcess>(*chain, RootOf(*chain)->GetID(), baseline(*chain, 0, 2));
    auto* dependant = AddProcess<CopyProcess>(*chain, process->GetID());
    const int before = dependant->CalculateCount;
    process->ChangeSettings(false, 0, 2);
    EXPECT_EQ(dependant->CalculateCount, before);
    process->ChangeSettings(true, 0, 2);
    EXPECT_EQ(dependant->CalculateCount, before + 1);
    EXPECT_EQ(valuesOf(process, "A01")[0], QString::number(10.0 / 12, 'g', 10));
    process->ChangeSettings(true, 1, 1);
    EXPECT_EQ(valuesOf(process, "A01")[0], QString::number(10.0 / 12, 'g', 10));
    EXPECT_EQ(valuesOf(process, "A01")[1], "1");
}

TEST(BaselineCorrectionProcess, StoredCorrectionsAddTheirRangesAndClosingOneRenumbersTheRest)
{
    auto chain = baselineRun();
    const std::string golden = "<Process ID=\"2\"><RangeStart>1</RangeStart><RangeStop>3</RangeStop>"
                               "<UseDivision>-1</UseDivision><BasedOnProcID>1</BasedOnProcID>"
                               "<CorrTypeID>CORRID_BASELINE</CorrTypeID><UseMedian>0</UseMedian>"
                               "<ProcessType>tpCorrections</ProcessType></Process>";
    std::unique_ptr<TEvaluationProcess> first = ReadStoredProcess(golden, *chain, true);
    ASSERT_TRUE(first);
    first->SetID(2);
    EXPECT_EQ(StoredProcess(*first), golden);
    EXPECT_EQ(baselineRangeCount(*chain), 1);
    const TProcessSettings settings = first->GetSettings();
    const int32_t firstId = chain->AddProcess(std::move(first));
    int32_t found = -1;
    EXPECT_TRUE(chain->FindEqualProcess(tpCorrections, settings, -1, found, {RootOf(*chain)->GetID()}));
    EXPECT_EQ(found, firstId);

    std::unique_ptr<TEvaluationProcess> second = ReadStoredProcess(golden, *chain, true);
    auto* kept = static_cast<TBaselineCorrectionProcess*>(second.get());
    chain->AddProcess(std::move(second));
    EXPECT_EQ(baselineRangeCount(*chain), 2);
    EXPECT_EQ(kept->GetRange()->GetID(), -2);

    EXPECT_TRUE(chain->CloseProcess(firstId));
    EXPECT_EQ(baselineRangeCount(*chain), 1);
    EXPECT_EQ(kept->GetRange()->GetID(), -1);
}

TEST(BaselineCorrectionProcess, ARangeMovedOntoTheSourceBaselineIsReportedOnce)
{
    auto chain = baselineRun();
    auto* correction = AddProcess<TBaselineCorrectionProcess>(*chain, RootOf(*chain)->GetID(), baseline(*chain, 0, 1));
    TKinCalcObj settings;
    settings.Range = chain->Ranges().FindByID(chain->AddRange(3, 5));
    auto* kinetic = AddProcess<TKineticProcess>(*chain, correction->GetID(), settings);
    int reported = 0;
    kinetic->Range()->OnBaselineOverlap = [&](TRange*) { ++reported; };
    kinetic->Range()->SetBounds(2, 5);
    EXPECT_EQ(reported, 0);
    kinetic->Range()->SetBounds(1, 5);
    EXPECT_EQ(reported, 1);
}

TEST(BaselineCorrectionProcess, UnmatchedBaselinesLeaveNoResultsAndTheSourceStillObserved)
{
    auto chain = baselineRun();
    auto* source = AddProcess<SourceWithEmptyItem>(*chain, RootOf(*chain)->GetID());
    auto* correction = AddProcess<TBaselineCorrectionProcess>(*chain, source->GetID(), baseline(*chain, 0, 2));
    auto* dependant = AddProcess<CopyProcess>(*chain, correction->GetID());
    ASSERT_EQ(correction->GetDataCount(), 1);

    // The source's empty item has no baseline: no partial correction stays behind.
    source->AddEmptyItem = true;
    source->Recalculate();
    EXPECT_EQ(source->GetDataCount(), 2);
    EXPECT_EQ(correction->GetDataCount(), 0);
    EXPECT_EQ(dependant->GetDataCount(), 0);

    // Still observing: the next change of the source corrects again.
    source->AddEmptyItem = false;
    source->Recalculate();
    ASSERT_EQ(correction->GetDataCount(), 1);
    EXPECT_EQ(valuesOf(correction, "A01"), (QStringList {"-2", "0", "2", "4", "6", "8"}));
    EXPECT_EQ(dependant->GetDataCount(), 1);
}

TEST(BaselineCorrectionProcess, ADeletedBaselineRangeIsReplacedByABaselineRangeOfItsBounds)
{
    auto chain = baselineRun();
    auto* correction = AddProcess<TBaselineCorrectionProcess>(*chain, RootOf(*chain)->GetID(), baseline(*chain, 1, 3));
    TRange* old = correction->GetRange();
    chain->Ranges().DeleteRange(old);
    TRange* range = correction->GetRange();
    ASSERT_TRUE(range);
    EXPECT_GE(chain->Ranges().IndexOf(range), 0);
    EXPECT_TRUE(range->IsBaseline());
    EXPECT_EQ(correction->GetRangeStart(), 1);
    EXPECT_EQ(correction->GetRangeStop(), 3);
    EXPECT_EQ(baselineRangeCount(*chain), 1);
    // The new range is observed: moving it corrects by the new baseline.
    range->SetBounds(0, 0);
    EXPECT_EQ(valuesOf(correction, "A01")[0], "0");
}

// A new baseline makes room in a lone range no process uses: the range keeps the cycles after the baseline, or before
// it when the baseline reaches the last cycle; a range that would keep no cycle, or that lies beside the baseline,
// stays. A correction that was not made drops its range again.
TEST(BaselineCorrectionProcess, ANewBaselineRangeShrinksTheLoneUnusedRange)
{
    struct Case {
        int rangeStart, rangeStop, first, last;
        int start, stop; // the range afterwards
    };
    const Case cases[] = {
        {0, 5, 1, 2, 3, 5},
        {0, 5, 4, 5, 0, 3},
        {0, 5, 0, 5, 0, 5}, // no cycle would stay
        {0, 5, 0, 1, 2, 5},
        {0, 2, 3, 4, 0, 2}, // beside the baseline
        {2, 5, 0, 3, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.rangeStart << ".." << c.rangeStop << " baseline " << c.first << ".." << c.last);
        auto chain = baselineRun();
        while (chain->Ranges().GetRangeCount(false) > 0)
            chain->Ranges().DeleteRange(chain->Ranges().GetItem(0));
        TRange* range = chain->Ranges().FindByID(chain->AddRange(c.rangeStart, c.rangeStop));
        TRange* added = AddBaselineRangeFor(*chain, c.first, c.last);
        ASSERT_TRUE(added);
        EXPECT_TRUE(added->IsBaseline());
        EXPECT_EQ(added->GetStartIndex(), c.first);
        EXPECT_EQ(added->GetStopIndex(), c.last);
        EXPECT_EQ(range->GetStartIndex(), c.start);
        EXPECT_EQ(range->GetStopIndex(), c.stop);
        DropBaselineRange(*chain, added);
        EXPECT_EQ(baselineRangeCount(*chain), 0);
        EXPECT_EQ(chain->Ranges().GetRangeCount(false), 1);
    }

    // A range a process uses, or one of two, keeps its cycles.
    for (const bool used : {true, false}) {
        SCOPED_TRACE(used ? "used" : "one of two");
        auto chain = baselineRun();
        while (chain->Ranges().GetRangeCount(false) > 0)
            chain->Ranges().DeleteRange(chain->Ranges().GetItem(0));
        TRange* range = chain->Ranges().FindByID(chain->AddRange(0, 5));
        if (used) {
            TKinCalcObj slope;
            slope.SetCalcType(KINID_SLOPE);
            slope.Range = range;
            AddProcess<TKineticProcess>(*chain, RootOf(*chain)->GetID(), slope);
            ASSERT_TRUE(range->IsUsedByProcess());
        } else {
            chain->AddRange(0, 3);
        }
        ASSERT_TRUE(AddBaselineRangeFor(*chain, 1, 2));
        EXPECT_EQ(range->GetStartIndex(), 0);
        EXPECT_EQ(range->GetStopIndex(), 5);
    }
    // Without a chain's cycle count the baseline counts as reaching the last cycle.
    int32_t start = 0;
    int32_t stop = 9;
    EXPECT_TRUE(ShrinkRangeBesideBaseline(3, 5, 0, start, stop));
    EXPECT_EQ(stop, 2);
    // A baseline over every cycle leaves the range no cycle: it stays; so does one at the very start of a range that
    // ends on the last cycle.
    start = 0;
    stop = 9;
    EXPECT_FALSE(ShrinkRangeBesideBaseline(0, 9, 10, start, stop));
    EXPECT_EQ(stop, 9);
    EXPECT_FALSE(ShrinkRangeBesideBaseline(0, 9, 10, start, stop));
}
