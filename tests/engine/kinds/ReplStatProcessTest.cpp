// Replicate statistics: one statistic per content and group, cycle by cycle, over the wells of the content.
#include "engine/kinds/ReplStatProcess.h"

#include "engine/kinds/WellStatProcess.h"
#include "tests/engine/support/KindResults.h"
#include "tests/support/NumericExpect.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace kivo;
using namespace kivo::test;

namespace {

// Group A: S1 in A01..A03 (2, 4, 9), blanks A04, A05 (1, 3), X1 in A06 (7); group B: S1 in B01, B02 (10, 20);
// group C: S2 in C01, C02 (-1, 1). Each cycle adds 100.
std::unique_ptr<TProcessChain> replicateRun(int cycles = 2)
{
    // S1 occurs in groups A and B with different values and counts, which makes pooled and grouped
    // results distinguishable. S2 has mean 0 at cycle 0 for the division by a zero mean.
    static const std::map<QString, double> base = {{"A01", 2}, {"A02", 4}, {"A03", 9}, {"A04", 1}, {"A05", 3},
        {"A06", 7}, {"B01", 10}, {"B02", 20}, {"C01", -1}, {"C02", 1}};
    return OpenTestRun(
        TestRunBuilder(96)
            .Cycles(cycles)
            .Content("A", "S1", {"A01", "A02", "A03"})
            .Content("A", "B", {"A04", "A05"})
            .Content("A", "X1", {"A06"})
            .Content("B", "S1", {"B01", "B02"})
            .Content("C", "S2", {"C01", "C02"})
            .Values([](const TWell& well, int, int, int cycle) { return base.at(well.Name()) + 100.0 * cycle; })
            .Build());
}

// The defaults keep groups apart and put the median at 50 %. The percent is filled in for the
// other statistics too, where it has no influence.
TReplStatObj statOf(TStatCalc calc, bool groupsRelevant = true, int percent = 50)
{
    TReplStatObj settings;
    settings.CalcTypeID = calc;
    settings.GroupsAreRelevant = groupsRelevant;
    settings.PercentOfMedian = percent;
    return settings;
}

// A negative source stands for the raw data of the chain, so only tests with an intermediate
// process have to pass an ID.
TReplStatProcess* addStat(TProcessChain& chain, const TReplStatObj& settings, int32_t source = -1)
{
    return AddProcess<TReplStatProcess>(chain, source < 0 ? RootOf(chain)->GetID() : source, settings);
}

} // namespace

// The cases are added one after the other to the same chain, all on the raw data, so they don't
// feed each other.
TEST(ReplStatProcess, EachStatisticOverTheReplicatesOfAContentInItsGroup)
{
    struct Case {
        TReplStatObj settings;
        double expected; // S1 of group A at cycle 0: 2, 4, 9
        uint8_t unitKind;
    };
    // The mean of 2, 4 and 9 is 5 and the squared deviations are 9, 1 and 16, together 26. The
    // plain deviation divides by n - 1 = 2, giving sqrt(13), and the variant ending in N by n = 3.
    const double sd = std::sqrt(13.0);
    const double sdn = std::sqrt(26.0 / 3);
    // The median with 25 % is a percentile with interpolation: in the sorted values 2, 4, 9 the
    // position is 0.25 * 2 = 0.5, halfway between 2 and 4, hence 3. The coefficients of variation
    // are percentages of the mean and therefore differ in unit kind from the rest.
    const Case cases[] = {
        {statOf(CALCID_AVG), 5, 6},
        {statOf(CALCID_STDDEV), sd, 6},
        {statOf(CALCID_STDDEVN), sdn, 6},
        {statOf(CALCID_CV), 100 * sd / 5, 11},
        {statOf(CALCID_CVN), 100 * sdn / 5, 11},
        {statOf(CALCID_MIN), 2, 6},
        {statOf(CALCID_MAX), 9, 6},
        {statOf(CALCID_MEDIAN), 4, 6},
        {statOf(CALCID_MEDIAN, true, 25), 3, 6},
        {statOf(CALCID_SUM), 15, 6},
    };
    auto chain = replicateRun();
    for (const Case& c : cases) {
        // The percent is part of the trace number because the median occurs twice and the type
        // alone wouldn't tell which case failed.
        SCOPED_TRACE(c.settings.CalcTypeID * 100 + c.settings.PercentOfMedian);
        TReplStatProcess* stat = addStat(*chain, c.settings);
        ASSERT_EQ(stat->GetDataCount(), 1);
        const TEvaluationData* item = stat->GetData(0);
        EXPECT_EQ(item->UnitKind, c.unitKind);
        // Plate order of the groups, group order of the contents; the wells of the content in the group.
        EXPECT_EQ(FirstWells(item), (QStringList {"A01", "A04", "A06", "B01", "C01"}));
        const TDataGroup* s1 = GroupOfWell(item, "A01");
        // A result group has one value per cycle, but it keeps the three wells it was calculated
        // from.
        ASSERT_EQ(s1->DataCount(), 2);
        EXPECT_EQ(s1->WellCount(), 3);
        ExpectSame(c.expected, s1->GetValue(0), "cycle 0");
        // Shifting every value by 100 moves only the location statistics.
        const bool shifts = c.settings.CalcTypeID == CALCID_AVG || c.settings.CalcTypeID == CALCID_MIN
            || c.settings.CalcTypeID == CALCID_MAX || c.settings.CalcTypeID == CALCID_MEDIAN;
        // The sum isn't among the shifted ones because three wells add 300, not 100. The
        // coefficients of variation change as well, since the mean grows to 105 while the
        // deviation stays, so cycle 1 isn't compared for them.
        if (shifts) {
            EXPECT_DOUBLE_EQ(s1->GetValue(1), c.expected + 100);
        }
        // The statistic spans several wells and so carries no time of its own.
        EXPECT_TRUE(std::isnan(s1->Time()));
    }
}

// The statistic exists before the wells are excluded, so the new values also show that it follows
// its source.
TEST(ReplStatProcess, ExcludedReplicatesDoNotCountAndLeaveTheStatisticUnusedWhenAllAre)
{
    auto chain = replicateRun();
    TRawDataProcess* root = RootOf(*chain);
    TReplStatProcess* mean = addStat(*chain, statOf(CALCID_AVG));
    // The pairs are row and column counted from 1, so {1, 6} is A06.
    root->SetWellsExcluded({{1, 6}, {1, 1}, {1, 2}}, false); // X1 entirely, two of the three S1
    // The item is fetched only after the exclusion, because a recalculation may replace the items
    // a process holds.
    const TEvaluationData* item = mean->GetData(0);
    EXPECT_EQ(FlaggedValues(GroupOfWell(item, "A06")), (QStringList {"NaN!-", "NaN!-"}));
    // Only A03 is left, so the mean is its own value, 9 and then 109. The group can still be found
    // through the excluded A01, as exclusion doesn't take a well out of the group.
    EXPECT_EQ(FlaggedValues(GroupOfWell(item, "A01")), (QStringList {"9", "109"}));
    EXPECT_EQ(FlaggedValues(GroupOfWell(item, "A04")), (QStringList {"2", "102"}));
}

// S2 is -1 and 1, so the deviation would be divided by 0. The result is missing but not marked
// unused, which sets it apart from a statistic whose wells are all excluded. One cycle is enough,
// since at the next the mean would be 100.
TEST(ReplStatProcess, CoefficientOfVariationOfAZeroMeanIsMissing)
{
    auto chain = replicateRun(1);
    TReplStatProcess* cv = addStat(*chain, statOf(CALCID_CV));
    EXPECT_EQ(Flagged(GroupOfWell(cv->GetData(0), "C01"), 0), "NaN!");
}

// Pooling runs over the wells, not over the group means: 45 / 5 = 9, whereas the means 5 and 15
// would average to 10. The groups aren't merged, so S1 still appears once for A and once for B.
TEST(ReplStatProcess, WithGroupsIgnoredEveryGroupCarriesThePooledStatisticOverItsOwnWells)
{
    auto chain = replicateRun(1);
    TReplStatProcess* pooled = addStat(*chain, statOf(CALCID_AVG, false));
    const TEvaluationData* item = pooled->GetData(0);
    EXPECT_EQ(FirstWells(item), (QStringList {"A01", "A04", "A06", "B01", "C01"}));
    EXPECT_DOUBLE_EQ(GroupOfWell(item, "A01")->GetValue(0), 9); // 2, 4, 9, 10, 20
    EXPECT_DOUBLE_EQ(GroupOfWell(item, "B01")->GetValue(0), 9);
    EXPECT_EQ(GroupOfWell(item, "A01")->WellCount(), 3);
    EXPECT_EQ(GroupOfWell(item, "B01")->WellCount(), 2);
}

TEST(ReplStatProcess, ContentsWithoutDataGroupsInTheSourceAddNothing)
{
    auto chain = replicateRun(1);
    TWellStatObj wells;
    // Only A01 and A02 get data in the selection, so the blanks, X1 and the contents of groups B
    // and C have nothing to calculate from and are left out of the result.
    wells.WellList = {{1, 1}, {1, 2}};
    auto* selection = AddProcess<TWellStatProcess>(*chain, RootOf(*chain)->GetID(), wells);
    TReplStatProcess* onSelection = addStat(*chain, statOf(CALCID_SUM), selection->GetID());
    ASSERT_EQ(onSelection->GetDataCount(), 1);
    EXPECT_EQ(FirstWells(onSelection->GetData(0)), (QStringList {"A01"}));
    // The well list comes from the content and includes A03, although the selection has no value
    // for it. The number of wells is therefore not the number of values that entered the sum.
    EXPECT_EQ(GroupOfWell(onSelection->GetData(0), "A01")->WellCount(), 3);
    EXPECT_DOUBLE_EQ(GroupOfWell(onSelection->GetData(0), "A01")->GetValue(0), 6); // two wells, mean 3 each

    wells.WellList = {{8, 12}}; // no measured well: no source item, no result item
    // Only the selection is changed. The statistic built on it must empty itself through the
    // notification.
    selection->ChangeSettings(wells);
    EXPECT_EQ(selection->GetDataCount(), 0);
    EXPECT_EQ(onSelection->GetDataCount(), 0);
}

TEST(ReplStatProcess, SettingsTextAndEquality)
{
    auto chain = replicateRun(1);
    TReplStatProcess* stat = addStat(*chain, statOf(CALCID_MEDIAN, false, 25));
    // The text is made of the statistic, the group switch and, for the median alone, the percent:
    // M, 0 and 25. With groups relevant and 50 % it would read M150.
    EXPECT_EQ(stat->GetSettingsText(), "M025");
    TReplStatProcess* avg = addStat(*chain, statOf(CALCID_AVG));
    EXPECT_EQ(avg->GetSettingsText(), "AVG1");
    EXPECT_EQ(addStat(*chain, statOf(CALCID_STDDEVN, false))->GetSettingsText(), "SDn0");

    const std::pair<TReplStatObj, bool> cases[] = {
        {statOf(CALCID_MEDIAN, false, 25), true},
        {statOf(CALCID_MEDIAN, false, 50), false}, // the percent counts for the median
        {statOf(CALCID_MEDIAN, true, 25), false},
    };
    for (const auto& [settings, equal] : cases)
        EXPECT_EQ(stat->IsEqualProcess(tpReplicateStat, &settings), equal);
    const TReplStatObj mean = statOf(CALCID_AVG);
    const TReplStatObj meanOtherPercent = statOf(CALCID_AVG, true, 10);
    EXPECT_TRUE(avg->IsEqualProcess(tpReplicateStat, &meanOtherPercent)); // ... and only for the median
    // The settings are the same as those of avg, so the process type alone makes the difference.
    // Null settings, checked next, compare as unequal instead of being dereferenced.
    EXPECT_FALSE(avg->IsEqualProcess(tpWellStat, &mean));
    EXPECT_FALSE(avg->IsEqualProcess(tpReplicateStat, static_cast<const TReplStatObj*>(nullptr)));
    int32_t found = -1;
    // The search needs the same sources besides equal settings. It finds the average although the
    // percent is 10 instead of 50, in line with the comparison above.
    EXPECT_TRUE(chain->FindEqualProcess(tpReplicateStat, &meanOtherPercent, -1, found, {RootOf(*chain)->GetID()}));
    EXPECT_EQ(found, avg->GetID());
}

TEST(ReplStatProcess, ChangedSettingsRecalculateEqualOnesDoNot)
{
    auto chain = replicateRun(1);
    TReplStatProcess* stat = addStat(*chain, statOf(CALCID_AVG));
    // The address of the item serves as the sign of a recalculation: if it is unchanged after
    // ChangeSettings, the results weren't built again. The pointer isn't used after the settings
    // really change.
    const TEvaluationData* before = stat->GetData(0);
    // 75 instead of 50 percent makes no difference to an average, so this counts as equal
    // settings.
    stat->ChangeSettings(statOf(CALCID_AVG, true, 75));
    EXPECT_EQ(stat->GetData(0), before);
    stat->ChangeSettings(statOf(CALCID_MAX));
    EXPECT_EQ(stat->GetCalcType(), CALCID_MAX);
    EXPECT_DOUBLE_EQ(GroupOfWell(stat->GetData(0), "A01")->GetValue(0), 9);
}

TEST(ReplStatProcess, APrivateInstanceStaysOutOfTheChainAndDoesNotFollowItsSource)
{
    auto chain = replicateRun(1);
    TRawDataProcess* root = RootOf(*chain);
    const int processes = chain->GetProcessCount();
    {
        // The results are calculated on creation, but the caller owns the process: it gets no
        // place in the chain and isn't registered with the source.
        auto stat = TReplStatProcess::CreatePrivate(chain.get(), root, statOf(CALCID_AVG));
        EXPECT_EQ(stat->GetDataCount(), 1);
        EXPECT_EQ(chain->GetProcessCount(), processes);
        EXPECT_FALSE(root->Observers().Contains(stat.get()));
        // The source recalculates while the private process is alive, and the count after the
        // block shows that its destruction leaves no observer behind.
        root->Recalculate();
    }
    EXPECT_EQ(root->Observers().Count(), 0);

    // Restricted to one content, every source item keeps its place, also one without that content.
    auto blanks = TReplStatProcess::CreatePrivate(chain.get(), root, statOf(CALCID_AVG), "B");
    EXPECT_EQ(FirstWells(blanks->GetData(0)), (QStringList {"A04"}));
    // No well has the content N, and the result is an item without groups, so indexes into the
    // results still match those of the source.
    auto none = TReplStatProcess::CreatePrivate(chain.get(), root, statOf(CALCID_AVG), "N");
    ASSERT_EQ(none->GetDataCount(), 1);
    EXPECT_EQ(none->GetData(0)->AllDataGroupCount(), 0);
}

TEST(ReplStatProcess, StoredElementReadsBackAndWritesTheSame)
{
    auto chain = replicateRun(1);
    const std::string golden
        = "<Process ID=\"2\"><BasedOnProcID>1</BasedOnProcID><CalcTypeID>CALCID_MEDIAN</CalcTypeID>"
          "<GroupsAreRelevant>0</GroupsAreRelevant><PercentOfMedian>25</PercentOfMedian>"
          "<ProcessType>tpReplicateStat</ProcessType></Process>";
    std::unique_ptr<TEvaluationProcess> read = ReadStoredProcess(golden, *chain);
    ASSERT_TRUE(read);
    // The ID is set by hand to that of the golden text, so the comparison doesn't depend on
    // whether reading takes it over.
    read->SetID(2);
    EXPECT_EQ(StoredProcess(*read), golden);
    EXPECT_EQ(read->GetSettingsText(), "M025");
    // Reading also calculates: the process has its result without having been added to the chain.
    EXPECT_EQ(read->GetDataCount(), 1);

    struct Case {
        const char* name;
        std::string body;
        QString settingsText;
        int reports;
    };
    // Missing elements and a percent that is no number fall back silently to the average, relevant
    // groups and 50 %. An unknown statistic also becomes the average, but is reported.
    const Case cases[] = {
        {"defaults", "", "AVG1", 0},
        {"percent no number", "<CalcTypeID>CALCID_MEDIAN</CalcTypeID><PercentOfMedian>x</PercentOfMedian>", "M150", 0},
        {"unknown statistic", "<CalcTypeID>CALCID_MODE</CalcTypeID>", "AVG1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A recorder per case starts the count at zero, so a report from one case can't hide in
        // the next.
        ScopedRecordingErrors errors;
        auto process = ReadStoredProcess("<Process>" + c.body
                + "<BasedOnProcID>1</BasedOnProcID><ProcessType>tpReplicateStat</ProcessType></Process>",
            *chain);
        ASSERT_TRUE(process);
        EXPECT_EQ(process->GetSettingsText(), c.settingsText);
        // This has to be an assertion that stops the test, because Last() below needs a recorded
        // error.
        ASSERT_EQ(errors.Count(), c.reports);
        if (c.reports) {
            EXPECT_EQ(errors.Last().Message, "Unknown Enum type!");
            EXPECT_EQ(errors.Last().UserText, "Reading XML. Type set to default. Unknown type: CALCID_MODE");
        }
    }
}
