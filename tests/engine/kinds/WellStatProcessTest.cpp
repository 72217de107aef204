// Well statistics: one statistic per cycle over chosen wells, shown in each of them.
#include "engine/kinds/WellStatProcess.h"

#include "engine/kinds/ReplStatProcess.h"
#include "tests/engine/support/KindResults.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Samples A01..A04 (values 10, 20, 30, 60) and B01 (5) of group A; each cycle adds 100.
std::unique_ptr<TProcessChain> wellRun()
{
    // Each well is a content of its own, so the tests choose wells by their cells and not by
    // sample.
    return OpenTestRun(TestRunBuilder(96)
                           .Cycles(2)
                           .Content("A", "X1", {"A01"})
                           .Content("A", "X2", {"A02"})
                           .Content("A", "X3", {"A03"})
                           .Content("A", "X4", {"A04"})
                           .Content("A", "X5", {"B01"})
                           .Values([](const TWell& well, int, int, int cycle) {
                               const double base[] = {10, 20, 30, 60};
                               // Rows and columns count from 1, cycles from 0: A04 reads base[3]
                               // and gives 60 in the first cycle and 160 in the second. Another
                               // well in row 1 beyond column 4 would need its own entry in base.
                               return (well.Row() == 1 ? base[well.Column() - 1] : 5) + 100.0 * cycle;
                           })
                           .Build());
}

// Each cell is {row, column}, so {1, 4} is A04. The cells go into WellList in the order given,
// which lets a test pass the same wells in different orders.
TWellStatObj statWellsOf(TStatCalc calc, const TCellArray& cells)
{
    TWellStatObj settings;
    settings.CalcTypeID = calc;
    settings.WellList = cells;
    return settings;
}

// Appends a data group for the well with these values to the item.
void appendGroup(TEvaluationData* item, TWell* well, std::initializer_list<double> values)
{
    auto list = std::make_unique<TSingleDataList>();
    for (double value : values)
        list->Add(value, item->UnitKind);
    // The item takes over the list. Its length is simply the number of values passed, so groups of
    // one item can differ in length.
    item->AddDataGroup({well}, std::move(list), SharedNaN, SharedNaN);
}

} // namespace

TEST(WellStatProcess, SelectedWellsShowTheStatisticOfTheSelection)
{
    auto chain = wellRun();
    TRawDataProcess* root = RootOf(*chain);
    // The average of 10, 20 and 60 is 30, and that of 110, 120 and 160 is 130. A04 is named first
    // so that the list is not in plate order.
    auto* stat = AddProcess<TWellStatProcess>(*chain, root->GetID(), statWellsOf(CALCID_AVG, {{1, 4}, {1, 1}, {1, 2}}));
    ASSERT_EQ(stat->GetDataCount(), 1);
    const TEvaluationData* item = stat->GetData(0);
    EXPECT_EQ(FirstWells(item), (QStringList {"A01", "A02", "A04"})); // data-group order, not list order
    for (const char* well : {"A01", "A02", "A04"})
        EXPECT_EQ(FlaggedValues(GroupOfWell(item, well)), (QStringList {"30", "130"})) << well;

    // An excluded well keeps its place without a value and leaves the statistic.
    root->SetWellsExcluded({{1, 4}}, false);
    item = stat->GetData(0);
    // The minus at the end marks a value that is not used.
    EXPECT_EQ(FlaggedValues(GroupOfWell(item, "A04")), (QStringList {"NaN!-", "NaN!-"}));
    // Without A04 the averages are (10 + 20) / 2 and (110 + 120) / 2.
    EXPECT_EQ(FlaggedValues(GroupOfWell(item, "A01")), (QStringList {"15", "115"}));

    stat->ChangeSettings(statWellsOf(CALCID_CV, {{1, 1}, {1, 2}}));
    EXPECT_EQ(stat->GetData(0)->UnitKind, 11);
    // A process created with CV is checked as well as one switched to it by ChangeSettings.
    auto* cv = AddProcess<TWellStatProcess>(*chain, root->GetID(), statWellsOf(CALCID_CV, {{1, 1}, {1, 2}}));
    EXPECT_EQ(cv->GetData(0)->NumberFormat.ValueClass, vCV);
    // An empty selection is valid and gives no item at all, rather than an item full of NaN.
    stat->ChangeSettings(statWellsOf(CALCID_MEDIAN, {}));
    EXPECT_EQ(stat->GetDataCount(), 0);
}

TEST(WellStatProcess, GroupsOfDifferentLengthsCountOnlyTheirOwnValues)
{
    auto chain = wellRun();
    auto* copy = AddProcess<CopyProcess>(*chain, RootOf(*chain)->GetID());
    TPlate* plate = chain->PlateManager()->GetPlate(0);
    TContent* content = plate->FindGroup("A")->AddContent(std::make_unique<TContent>("S9", 0, QString(), 1));
    for (const char* name : {"H11", "H12"}) {
        plate->FindWell(name)->SetGroup(plate->FindGroup("A"));
        content->AddWell(plate->FindWell(name));
    }
    // The groups are appended as H12, H11, H10, against the order of the well list, with two, one
    // and three values. A result length taken from the first group or the first listed well alone
    // would not be checked by equal lengths.
    appendGroup(copy->GetData(0), plate->FindWell("H12"), {10, 20});
    appendGroup(copy->GetData(0), plate->FindWell("H11"), {1000});
    appendGroup(copy->GetData(0), plate->FindWell("H10"), {7, 9, 11});

    // The last selected group has three values; the shorter ones count where they have one.
    auto* stat
        = AddProcess<TWellStatProcess>(*chain, copy->GetID(), statWellsOf(CALCID_SUM, {{8, 10}, {8, 11}, {8, 12}}));
    EXPECT_EQ(FlaggedValues(GroupOfWell(stat->GetData(0), "H11")), (QStringList {"1017"}));
    // Position by position the sums are 10 + 1000 + 7 = 1017, 20 + 9 = 29 and 11 alone. H11 shows
    // just the first, as it has one value.
    EXPECT_EQ(FlaggedValues(GroupOfWell(stat->GetData(0), "H10")), (QStringList {"1017", "29", "11"}));

    // The replicates of S9: the first group has two values, the second one.
    TReplStatObj mean;
    auto* replicates = AddProcess<TReplStatProcess>(*chain, copy->GetID(), mean);
    // The means are (10 + 1000) / 2 = 505 and 20 alone; H10 was not added to S9 and stays out. H11
    // shows both here, one more than it has itself.
    EXPECT_EQ(FlaggedValues(GroupOfWell(replicates->GetData(0), "H11")), (QStringList {"505", "20"}));
}

TEST(WellStatProcess, SettingsTextAndEqualityWhateverTheOrderOfTheWells)
{
    auto chain = wellRun();
    auto* stat
        = AddProcess<TWellStatProcess>(*chain, RootOf(*chain)->GetID(), statWellsOf(CALCID_AVG, {{1, 1}, {1, 2}}));
    // The text lists the cells as row;column in list order, although equality ignores that order.
    EXPECT_EQ(stat->GetSettingsText(), "AVG#1;1#1;2");
    const TWellStatObj reversed = statWellsOf(CALCID_AVG, {{1, 2}, {1, 1}});
    const TWellStatObj fewer = statWellsOf(CALCID_AVG, {{1, 2}});
    const TWellStatObj other = statWellsOf(CALCID_MAX, {{1, 1}, {1, 2}});
    EXPECT_TRUE(stat->IsEqualProcess(tpWellStat, &reversed));
    EXPECT_FALSE(stat->IsEqualProcess(tpWellStat, &fewer));
    EXPECT_FALSE(stat->IsEqualProcess(tpWellStat, &other));
    // The same item pointer after the change shows that equal settings leave the results in place.
    const TEvaluationData* before = stat->GetData(0);
    stat->ChangeSettings(reversed);
    EXPECT_EQ(stat->GetData(0), before);
}

TEST(WellStatProcess, StoredElementReadsBackAndAMalformedWellListGivesNoProcess)
{
    auto chain = wellRun();
    const std::string golden = "<Process ID=\"2\"><BasedOnProcID>1</BasedOnProcID><CalcTypeID>CALCID_MIN</CalcTypeID>"
                               "<WellList>(1;2)(1;1)</WellList><ProcessType>tpWellStat</ProcessType></Process>";
    std::unique_ptr<TEvaluationProcess> read = ReadStoredProcess(golden, *chain);
    ASSERT_TRUE(read);
    // The written element carries the process ID, so it must be 2 to match the golden text.
    read->SetID(2);
    EXPECT_EQ(StoredProcess(*read), golden);
    EXPECT_EQ(read->GetSettingsText(), "Min#1;2#1;1");
    // The minimum of A02's 20 and A01's 10 in the first cycle, computed although the process was
    // never added to the chain.
    EXPECT_DOUBLE_EQ(read->GetData(0)->GetAllDataGroup(0)->GetValue(0), 10);

    // The recorder has to exist before the read, so that it catches the error about the unclosed
    // cell.
    ScopedRecordingErrors errors;
    EXPECT_FALSE(ReadStoredProcess(
        "<Process><BasedOnProcID>1</BasedOnProcID><WellList>(1;2</WellList><ProcessType>tpWellStat</ProcessType>"
        "</Process>",
        *chain));
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_TRUE(errors.Last().UserText.endsWith("(1;2"));
}
