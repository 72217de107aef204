// The content-combining kinds in a stored chain: saved, rebuilt in a fresh chain of the same run, saved to the
// same text, and found again by their settings.
#include "engine/ProcessChain.h"
#include "engine/kinds/ChannelCalcProcess.h"
#include "engine/kinds/CorrectionProcess.h"
#include "engine/kinds/ReplStatProcess.h"
#include "engine/kinds/WellStatProcess.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

TestRun twoChannelRun()
{
    return TestRunBuilder(96)
        .MeasurementType(MESSID_TRF2)
        .Channels(2)
        .Cycles(2)
        .Content("A", "B", {"A01", "A02"})
        .Content("A", "N", {"A03", "A04"})
        .Content("A", "X1", {"B01", "B02"})
        .Content("B", "X1", {"C01"})
        .Build();
}

} // namespace

TEST(KindsChainXml, EveryKindIsRebuiltFromTheStoredChainAndFoundByItsSettings)
{
    TReplStatObj median;
    median.CalcTypeID = CALCID_MEDIAN;
    median.PercentOfMedian = 25;
    median.GroupsAreRelevant = false;
    TCorrectionObj pooled;
    pooled.CorrTypeID = CORRID_AVGALLBLANKS;
    pooled.UseMedian = true;
    TChannelCalcObj delta;
    delta.ChannelCalcTypeID = CHCALCID_DELTAF;
    delta.EachGroup = true;
    TChannelCalcObj ratio;
    ratio.RatioFactor = std::nan("");
    TWellStatObj wells;
    wells.CalcTypeID = CALCID_CVN;
    wells.WellList = {{2, 1}, {1, 1}};

    auto chain = OpenTestRun(twoChannelRun());
    const int32_t root = RootOf(*chain)->GetID();
    const int32_t statId = AddProcess<TReplStatProcess>(*chain, root, median)->GetID();
    const int32_t correctionId = AddProcess<TCorrectionProcess>(*chain, statId, pooled)->GetID();
    const int32_t deltaId = AddProcess<TChannelCalcProcess>(*chain, correctionId, delta)->GetID();
    const int32_t ratioId = AddProcess<TChannelCalcProcess>(*chain, root, ratio)->GetID();
    const int32_t wellsId = AddProcess<TWellStatProcess>(*chain, deltaId, wells)->GetID();
    QString saved;
    ASSERT_TRUE(chain->SaveProcessChainToText(false, saved));
    EXPECT_TRUE(saved.contains("<RatioFactor>NAN</RatioFactor>"));
    EXPECT_TRUE(saved.contains("<WellList>(2;1)(1;1)</WellList>"));

    ScopedRecordingErrors errors;
    auto again = OpenTestRun(twoChannelRun());
    ASSERT_EQ(again->LoadProcessChainFromText(saved, true), 0);
    EXPECT_FALSE(again->LoadFailures());
    QString resaved;
    ASSERT_TRUE(again->SaveProcessChainToText(false, resaved));
    EXPECT_EQ(resaved, saved);
    EXPECT_EQ(errors.Count(), 0);

    const struct {
        TProcessType type;
        TProcessSettings settings;
        int32_t source;
        int32_t id;
    } found[] = {{tpReplicateStat, &median, root, statId}, {tpCorrections, &pooled, statId, correctionId},
        {tpChannelCalc, &delta, correctionId, deltaId}, {tpChannelCalc, &ratio, root, -1},
        {tpWellStat, &wells, deltaId, wellsId}};
    for (const auto& f : found) {
        int32_t id = -1;
        // A missing factor compares unequal to itself, so such a ratio is never taken for another.
        EXPECT_EQ(again->FindEqualProcess(f.type, f.settings, -1, id, {f.source}), f.id >= 0) << f.type;
        EXPECT_EQ(id, f.id);
    }
    EXPECT_TRUE(again->GetProcessByID(ratioId));
    EXPECT_EQ(again->GetProcessByID(wellsId)->GetSettingsText(), "CVn#2;1#1;1");
}
