// Table calculations: two sources combined value by value for the same wells.
#include "engine/kinds/TableCalcProcess.h"

#include "tests/engine/support/KindResults.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace kivo;
using namespace kivo::test;

namespace {

// Samples A01 (10), A02 (20), B01 (40) of group A; cycle 1 doubles; channel B adds 1000.
TestRun tableRun()
{
    // Being static, the map is usable in the lambda without a capture, and at() throws for a well
    // that isn't listed.
    static const std::map<QString, double> values {{"A01", 10}, {"A02", 20}, {"B01", 40}};
    return TestRunBuilder(96)
        .Cycles(2)
        .Channels(2)
        .Content("A", "X1", {"A01", "A02"})
        .Content("A", "X2", {"B01"})
        .Values([](const TWell& well, int channel, int, int cycle) {
            // B01, for example, is 40 and 80 in channel A and 1040 and 1080 in channel B: the
            // offset of the channel isn't doubled with the cycle.
            return values.at(well.Name()) * (cycle + 1) + 1000 * channel;
        })
        .Build();
}

// One channel name filters both sources, and an empty name takes all channels. The chromatic
// filters keep their defaults, and a factor of 1 leaves a ratio unscaled.
TTableCalcObj tableOf(TRangeCalc type, const QString& channel = {}, double factor = 1)
{
    TTableCalcObj settings;
    settings.TableCalcTypeID = type;
    settings.Channel1Filter = channel;
    settings.Channel2Filter = channel;
    settings.RatioFactor = factor;
    return settings;
}

// The first source as it is, and a copy of it whose groups can be left out.
struct TwoSources {
    // The members initialize each other in the order of declaration: First needs the chain and
    // Second needs First, so they mustn't be reordered.
    std::unique_ptr<TProcessChain> Chain = OpenTestRun(tableRun());
    TRawDataProcess* First = RootOf(*Chain);
    CopyProcess* Second = AddProcess<CopyProcess>(*Chain, First->GetID());
};

} // namespace

TEST(TableCalcProcess, OperationsCombineTheValuesOfTheSameWell)
{
    TwoSources sources;
    const int32_t first = sources.First->GetID();
    const int32_t second = sources.Second->GetID();
    // The copy of A02 is excluded at cycle 1; the copy of B01 missing.
    const_cast<TDataGroup*>(GroupOfWell(sources.Second->GetData(0), "A02"))->SetValueUsed(1, false);
    sources.Second->Keep = [](int, const TDataGroup& group) { return group.GetWell(0)->Name() != "B01"; };
    sources.Second->Recalculate();
    // The exclusion is set once more after the recalculation, so that it holds for the groups the
    // cases below read.
    const_cast<TDataGroup*>(GroupOfWell(sources.Second->GetData(0), "A02"))->SetValueUsed(1, false);
    // Both sources have 20 for A02 at cycle 0, so the ratio is 1 times the factor, the difference
    // 0, the sum 40 and the product 400. A factor of 0 is treated as no factor and gives 1, not 0.
    // At cycle 1 the excluded partner makes the result missing and unused.
    const struct {
        TRangeCalc type;
        double factor;
        QStringList a02;
        uint8_t unitKind;
    } cases[] = {
        {RGCALCID_DIV, 2, {"2", "NaN!-"}, 0},
        {RGCALCID_DIV, 0, {"1", "NaN!-"}, 0},
        {RGCALCID_MINUS, 1, {"0", "NaN!-"}, sources.First->GetData(0)->UnitKind},
        {RGCALCID_PLUS, 1, {"40", "NaN!-"}, sources.First->GetData(0)->UnitKind},
        {RGCALCID_MULT, 1, {"400", "NaN!-"}, 0},
    };
    for (const auto& c : cases) {
        auto* table = AddProcess<TTableCalcProcess>(*sources.Chain, first, second, tableOf(c.type, "A", c.factor));
        ASSERT_EQ(table->GetDataCount(), 1) << c.type;
        const TEvaluationData* item = table->GetData(0);
        // A well needs a group in both sources: B01 is absent from the copy and gets no result
        // group at all, unlike the excluded value of A02, which keeps its place.
        EXPECT_EQ(FirstWells(item), (QStringList {"A01", "A02"})) << c.type;
        EXPECT_EQ(FlaggedValues(GroupOfWell(item, "A02")), c.a02) << c.type;
        // Sums and differences keep the unit of the first source, while ratios and products don't.
        EXPECT_EQ(item->UnitKind, c.unitKind) << c.type;
        EXPECT_EQ(item->NumberFormat.ValueClass, c.type == RGCALCID_DIV ? vRatioCalc : vRawData) << c.type;
    }
}

TEST(TableCalcProcess, UnequalListsGiveNoResultButBothSourcesAreStillObserved)
{
    TwoSources sources;
    // The copy keeps channel A only, so without a channel filter two items face one and can't be
    // paired.
    sources.Second->Keep = [](int item, const TDataGroup&) { return item == 0; };
    sources.Second->Recalculate();
    auto* table = AddProcess<TTableCalcProcess>(
        *sources.Chain, sources.First->GetID(), sources.Second->GetID(), tableOf(RGCALCID_MINUS));
    EXPECT_EQ(table->GetDataCount(), 0);
    // The table was added without results, yet it fills with both channels as soon as the copy is
    // complete, which it could only learn as an observer.
    sources.Second->Keep = {};
    sources.Second->Recalculate();
    EXPECT_EQ(table->GetDataCount(), 2);
    // A change of the first source reaches it as well.
    sources.First->SetWellsExcluded({{1, 1}}, false);
    // Excluding the well in one source is enough to lose the result. Item 1 is checked because the
    // exclusion must reach channel B too.
    EXPECT_EQ(FlaggedValues(GroupOfWell(table->GetData(1), "A01")), (QStringList {"NaN!-", "NaN!-"}));
    EXPECT_EQ(table->GetData(1)->GetChromaticName(), sources.First->GetData(1)->GetChromaticName());
}

TEST(TableCalcProcess, ResultsOfAnotherChannelAreShownAsChannelA)
{
    TwoSources sources;
    auto* table = AddProcess<TTableCalcProcess>(
        *sources.Chain, sources.First->GetID(), sources.Second->GetID(), tableOf(RGCALCID_PLUS, "B"));
    ASSERT_EQ(table->GetDataCount(), 1);
    EXPECT_EQ(table->GetData(0)->GetChannelName(), "A");
    // The values prove that channel B was used despite the new name: 1040 + 1040 = 2080 and 1080 +
    // 1080 = 2160. Channel A would give 80 and 160.
    EXPECT_EQ(FlaggedValues(GroupOfWell(table->GetData(0), "B01")), (QStringList {"2080", "2160"}));
    EXPECT_EQ(table->GetData(0)->Chromatic()->Index(), 0);
}

TEST(TableCalcProcess, TheProcessManagerRefusesSourcesThatDoNotMatchAndTellsTheOrderApart)
{
    ScopedProcessManager manager;
    TProcessChain& chain = manager.OpenRun(tableRun());
    const int32_t first = chain.GetRawDataProcess()->GetID();
    const int32_t second = AddProcess<CopyProcess>(chain, first)->GetID();
    TTableCalcObj settings = tableOf(RGCALCID_DIV, "A");
    int32_t id = -1;
    ASSERT_EQ(manager.CreateTableCalcProcess(first, second, settings, id), CreateOK);
    const int32_t created = id;
    // The repeated call returns the ID of the existing table and creates nothing. The order of the
    // sources is part of the identity, since a / b isn't b / a.
    EXPECT_EQ(manager.CreateTableCalcProcess(first, second, settings, id), CreateExists);
    EXPECT_EQ(id, created);
    EXPECT_EQ(manager.CreateTableCalcProcess(second, first, settings, id), CreateOK); // swapped: another one
    EXPECT_NE(id, created);

    TTableCalcObj missing = settings;
    missing.Chrom2Filter = 3; // no such chromatic
    EXPECT_EQ(manager.CreateTableCalcProcess(first, second, missing, id), CreateSourcesDiffer);
    // A refused creation resets the ID, so the one from the previous call can't be mistaken for a
    // new process.
    EXPECT_EQ(id, -1);
    // One channel picked from either source gives one item against one, even if the names differ.
    // Without a filter on the first source it is two against one, which only passes when the last
    // argument is false. An unknown process ID fails even then.
    EXPECT_TRUE(TTableCalcProcess::SourcesMatch(first, second, "A", "B", -1, 0, true));
    EXPECT_FALSE(TTableCalcProcess::SourcesMatch(first, second, {}, "B", -1, -1, true));
    EXPECT_TRUE(TTableCalcProcess::SourcesMatch(first, second, {}, "B", -1, -1, false));
    EXPECT_FALSE(TTableCalcProcess::SourcesMatch(first, 99, {}, {}, -1, -1, false));
}

TEST(TableCalcProcess, StoredElementReadsBackWithAMissingFactorLeftMissing)
{
    TwoSources sources;
    TTableCalcObj settings = tableOf(RGCALCID_DIV, "A");
    settings.Chrom1Filter = 0;
    settings.Chrom2Filter = 0;
    // 1 and 2 are the IDs of the raw data and its copy, the first processes of the chain. They
    // also appear in the golden text, so the sources must be created in this order.
    auto* made = AddProcess<TTableCalcProcess>(*sources.Chain, 1, 2, settings);
    // The parts are the operation, the two channels, the two chromatics and the factor.
    EXPECT_EQ(made->GetSettingsText(), "#/#A#A#0#0#1");
    const std::string golden = "<Process ID=\"4\"><BasedOnProc1ID>1</BasedOnProc1ID><BasedOnProc2ID>2</BasedOnProc2ID>"
                               "<Channel1Filter>A</Channel1Filter><Channel2Filter>A</Channel2Filter>"
                               "<Chrom1Filter>0</Chrom1Filter><Chrom2Filter>0</Chrom2Filter>"
                               "<TableCalcTypeID>RGCALCID_DIV</TableCalcTypeID><RatioFactor>NAN</RatioFactor>"
                               "<ProcessType>tpTableCalculation</ProcessType></Process>";
    ScopedRecordingErrors errors;
    std::unique_ptr<TEvaluationProcess> read = ReadStoredProcess(golden, *sources.Chain);
    ASSERT_TRUE(read);
    read->SetID(4);
    EXPECT_EQ(StoredProcess(*read), golden);
    const auto& table = static_cast<const TTableCalcProcess&>(*read);
    // The missing factor must stay NaN and not become 1, or the element would be written back
    // differently. In the calculation it acts like 1: B01 gives 40 / 40 at cycle 0 and 80 / 80 at
    // cycle 1.
    EXPECT_TRUE(std::isnan(table.GetRatioFactor()));
    EXPECT_EQ(read->GetSettingsText(), "#/#A#A#0#0#NAN");
    EXPECT_EQ(FlaggedValues(GroupOfWell(read->GetData(0), "B01")), (QStringList {"1", "1"})); // unscaled
    EXPECT_EQ(read->GetBasedOnIDs(), (TIArray {1, 2}));

    const int32_t readId = sources.Chain->AddProcess(std::move(read));
    int32_t id = -1;
    // The third argument leaves one process out of the search, here the one just read, so the
    // table made first is found. With the source IDs swapped nothing matches, even though no
    // process is left out.
    EXPECT_TRUE(sources.Chain->FindEqualProcess(tpTableCalculation, &settings, readId, id, {1, 2}));
    EXPECT_EQ(id, made->GetID());
    EXPECT_FALSE(sources.Chain->FindEqualProcess(tpTableCalculation, &settings, -1, id, {2, 1}));
    EXPECT_EQ(TTableCalcProcess::GetCalcNames(), (QStringList {"minus", "divided by", "plus", "multiplied by"}));
    EXPECT_EQ(errors.Count(), 0);
}

TEST(TableCalcProcess, ValuesBeyondAShorterSecondGroupAreNotComputed)
{
    TwoSources sources;
    // The copied B01 is removed first so that a shorter group can take its place.
    sources.Second->Keep = [](int, const TDataGroup& group) { return group.GetWell(0)->Name() != "B01"; };
    sources.Second->Recalculate();
    // The second source holds one value of B01, the first two.
    TEvaluationData* item = sources.Second->GetData(0);
    auto list = std::make_unique<TSingleDataList>();
    list->Add(8, item->UnitKind);
    // The item takes over the value list, and the group uses the same well as the first source, by
    // which the two are matched.
    item->AddDataGroup(
        {GroupOfWell(sources.First->GetData(0), "B01")->GetWell(0)}, std::move(list), SharedNaN, SharedNaN);
    // The table is created after the group was added, so its first calculation already sees it.
    auto* table = AddProcess<TTableCalcProcess>(
        *sources.Chain, sources.First->GetID(), sources.Second->GetID(), tableOf(RGCALCID_DIV, "A"));
    // Cycle 0 is 40 / 8 = 5. Cycle 1 has no partner, and the result keeps the length of the first
    // source with a missing, unused value instead of reading past the end of the second.
    EXPECT_EQ(FlaggedValues(GroupOfWell(table->GetData(0), "B01")), (QStringList {"5", "NaN!-"}));
}
