/*
 * Takes settings texts the whole way from parsing to finished processes in a real process chain.
 * Each test opens a built run, sets what the holder must know about it, parses the texts into that
 * holder and hands it to CreateProcessesFromSettings. The checks then look at the processes added
 * behind those already there: their kinds and order, the cycle ranges, and which process each one
 * is based on.
 */
#include "settings/templates/ProtocolEvaluation.h"

#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/kinds/TableCalcProcess.h"
#include "model/CalcObjects.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// A 96-well run with blanks, standards and duplicate samples, opened with a full-cycle range and, when asked, a
// blank correction as its second process.
struct ImportRun {
    ImportRun(int cycles, bool blankCorrection)
    {
        TestRunBuilder builder(96);
        builder.Cycles(cycles)
            .Content(QStringLiteral("A"), QStringLiteral("B1"), {QStringLiteral("A01"), QStringLiteral("A02")})
            .Content(QStringLiteral("A"), QStringLiteral("S1"), {QStringLiteral("B01"), QStringLiteral("B02")}, 1.0)
            .Content(QStringLiteral("A"), QStringLiteral("S2"), {QStringLiteral("B03"), QStringLiteral("B04")}, 10.0)
            .Content(QStringLiteral("A"), QStringLiteral("S3"), {QStringLiteral("B05"), QStringLiteral("B06")}, 100.0)
            .Content(QStringLiteral("A"), QStringLiteral("X1"), {QStringLiteral("C01"), QStringLiteral("C02")});
        // The chain is kept as a plain pointer into what processes has opened, so it must not be
        // used after this object is gone.
        chain = &processes.OpenRun(builder.Build(), 3);
        chain->AddFullCycleRange();
        if (blankCorrection) {
            int32_t id = -1;
            // ASSERT_EQ cannot be used in a constructor, because it returns from the function. A
            // failure here is recorded and the test runs on without the correction.
            EXPECT_EQ(processes.CreateCorrectionProcess(
                          chain->GetRawDataProcessID(), TCorrectionObj(), id, chain->GetChainID()),
                CreateOK);
        }
    }
    // The processes after the raw data (and the blank correction) as their kinds, in order.
    QStringList kinds(int from) const
    {
        QStringList list;
        // Callers pass the process count taken before the import, so that only the new processes
        // are listed. The process type serves as the index into the table of names.
        for (int i = from; i < chain->GetProcessCount(); ++i)
            list << QString::fromLatin1(TProcessTypeNames[chain->GetProcessByIndex(i)->GetProcessType()]);
        return list;
    }
    // Describes the built run to the parsers, so it has to be filled before the texts are read.
    // More than one cycle makes the run kinetic; replicates and standards are fixed because the
    // constructor puts both on the plate.
    TSettingsHolder holder(int cycles) const
    {
        TSettingsHolder made;
        made.IsKinetic = cycles > 1;
        made.HasReplicates = true;
        made.StandardsPresent = true;
        return made;
    }

    // Declared first so that it is destroyed last: the scripted boxes stay in place while the
    // process manager is set up and taken down.
    ScopedScriptedMessageBoxes boxes;
    ScopedProcessManager processes;
    TProcessChain* chain = nullptr;
};

} // namespace

TEST(ReaderEvaluationImport, TheFourTextsBecomeProcesses)
{
    // The three texts go to their parsers unchanged, and kinds lists only what the import adds, so
    // an empty list means that nothing new was needed.
    struct Case {
        const char* name;
        int cycles;
        bool blankCorrection;
        const char* raw;
        const char* eval;
        const char* curve;
        QStringList kinds;
    };
    // In "layout table" the second operand is a layout and holds no measured values, so just the
    // reduction of table 1 appears and no table calculation. In the averages cases tables 1 and 3
    // both ask for averages and one statistics process results.
    const Case cases[] = {
        // An end point run uses the raw data and the blank correction as they are.
        {"end point", 1, true, "RdR1Start:2;RdR1Stop:5;",
            "EvCalcMode:Maximum;EvDD1:Raw Data - Blank corrected;"
            "EvVerkn:None;EvDD3:Layout;",
            "", {}},
        {"kinetic slope", 6, true, "RdR1Start:2;RdR1Stop:5;", "EvCalcMode:Slope/Minute;EvDD1:Raw Data;", "",
            {"tpKineticCalculation"}},
        {"layout table", 6, true, "RdR1Start:1;RdR1Stop:6;",
            "EvDD1:Raw Data;EvDD2:Dilution factors;EvVerkn:TABLE1 / TABLE2;", "", {"tpKineticCalculation"}},
        // Blank-corrected data without a blank correction: that table is skipped, table 2 is made.
        {"no blank base", 6, false, "RdR1Start:1;RdR1Stop:6;",
            "EvDD1:Raw Data - Blank corrected;EvVerkn:None;"
            "EvDD3:Layout;",
            "", {"tpKineticCalculation"}},
        {"averages and a standard curve", 1, true, "RdR1Start:1;", "EvDD1:Averages;EvVerkn:None;EvDD3:Averages;",
            "StFitMode:Linear Regression;", {"tpReplicateStat", "tpStandardsCalculation"}},
        {"no fitter", 1, true, "RdR1Start:1;", "EvDD1:Averages;EvVerkn:None;EvDD3:Averages;", "StFitMode:Spline;",
            {"tpReplicateStat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportRun run(c.cycles, c.blankCorrection);
        // Depends on the case, as the blank correction is one more process in front of the
        // imported ones.
        const int before = run.chain->GetProcessCount();
        TSettingsHolder holder = run.holder(c.cycles);
        ParseRawDataSettings(QString::fromLatin1(c.raw), holder);
        ParseEvaluationSettings(QString::fromLatin1(c.eval), holder);
        ParseStandardCurveSettings(QString::fromLatin1(c.curve), holder);
        // True is expected in every case, also where a table is skipped or the fit is unknown: a
        // part that cannot be made is left out and does not fail the import.
        EXPECT_TRUE(CreateProcessesFromSettings(run.chain, holder));
        EXPECT_EQ(run.kinds(before), c.kinds);
    }
}

TEST(ReaderEvaluationImport, RangesFollowTheRawDataText)
{
    // Ten cycles, so the last valid index is 9. The run already has its full-cycle range, and the
    // count of three below shows that it does not stay on as a fourth.
    ImportRun run(10, true);
    TSettingsHolder holder = run.holder(10);
    // The texts count from 1: cycles 2 to 4 become indices 1 to 3, and 6 to 40 would become 5 to
    // 39 before the limit applies.
    ParseRawDataSettings(
        QStringLiteral("RdR1Start:2;RdR1Stop:4;RdR2Start:6;RdR2Stop:40;RDBaselineEnabled:1;RDBaselineStop:2;"), holder);
    ParseEvaluationSettings(QStringLiteral("EvDD1:Raw Data;EvDD2:Raw Data - Blank corrected;EvRangeT2:2;"
                                           "EvVerkn:None;EvDD3:Layout;"),
        holder);
    const int before = run.chain->GetProcessCount();
    ASSERT_TRUE(CreateProcessesFromSettings(run.chain, holder));
    const TRangeList& ranges = run.chain->Ranges();
    ASSERT_EQ(ranges.Count(), 3);
    EXPECT_EQ(ranges.GetItem(0)->GetStartIndex(), 1);
    EXPECT_EQ(ranges.GetItem(0)->GetStopIndex(), 3);
    // The second range ends at the last cycle.
    EXPECT_EQ(ranges.GetItem(1)->GetStartIndex(), 5);
    EXPECT_EQ(ranges.GetItem(1)->GetStopIndex(), 9);
    // The baseline range comes after the two evaluation ranges and ends at index 1, for its stop
    // at cycle 2.
    EXPECT_TRUE(ranges.GetItem(2)->IsBaseline());
    EXPECT_EQ(ranges.GetItem(2)->GetStopIndex(), 1);
    // The run's own blank correction lies before this list, so both corrections shown are new.
    // They come ahead of the reductions.
    EXPECT_EQ(run.kinds(before),
        QStringList({"tpCorrections", "tpCorrections", "tpKineticCalculation", "tpKineticCalculation"}));
}

TEST(ReaderEvaluationImport, TwoTablesAreCombinedInTheGivenOrder)
{
    ImportRun run(10, false);
    TSettingsHolder holder = run.holder(10);
    ParseRawDataSettings(QStringLiteral("RdR1Start:1;RdR1Stop:5;RdR2Start:6;RdR2Stop:10;"), holder);
    // Table 1 is a plain reduction of cycles 1 to 5. Table 2 needs a reduction of cycles 6 to 10
    // and then the averages of it, which explains three processes before the combination.
    ParseEvaluationSettings(
        QStringLiteral("EvCalcMode:Maximum;EvDD1:Raw Data;EvDD2:Averages;EvRangeT2:2;EvVerkn:Table2 - Table1;"),
        holder);
    const int before = run.chain->GetProcessCount();
    ASSERT_TRUE(CreateProcessesFromSettings(run.chain, holder));
    ASSERT_EQ(run.kinds(before),
        QStringList({"tpKineticCalculation", "tpKineticCalculation", "tpReplicateStat", "tpTableCalculation"}));
    // Each step builds on the process the step before made: the statistics on the second range's reduction, the
    // combination on the statistics first.
    const auto* second = dynamic_cast<const TBasedOnProcess*>(run.chain->GetProcessByIndex(before + 1));
    const auto* statistics = dynamic_cast<const TBasedOnProcess*>(run.chain->GetProcessByIndex(before + 2));
    const auto* combined = dynamic_cast<const TTableCalcProcess*>(run.chain->GetProcessByIndex(before + 3));
    ASSERT_TRUE(second && statistics && combined);
    EXPECT_EQ(statistics->BasedOnProcID(), second->GetID());
    // "Table2 - Table1" makes table 2 the first operand. Its last step is the statistics process,
    // while table 1 ends with its reduction, the first process added.
    EXPECT_EQ(combined->BasedOnProcID(), statistics->GetID());
    EXPECT_EQ(combined->BasedOnProc2ID(), run.chain->GetProcessByIndex(before)->GetID());
    EXPECT_EQ(combined->GetChrom1Filter(), 0);
    // The process has not only been added to the chain but also holds calculated values.
    EXPECT_GT(combined->GetDataCount(), 0);
}

TEST(ReaderEvaluationImport, TwoChannelsAreCombinedFromTheFirstTable)
{
    ScopedScriptedMessageBoxes boxes;
    ScopedProcessManager processes;
    // ImportRun is not used here because the combination needs a run with two channels.
    TProcessChain& chain = processes.OpenRun(TestRunBuilder(96).Channels(2).FillPlate().Build(), 3);
    TSettingsHolder holder;
    ParseRawDataSettings(QStringLiteral("RdR1Start:1;"), holder);
    // Table 1 names channel B, but the ratio needs both channels.
    ParseEvaluationSettings(QStringLiteral("EvDD1:Raw Data;EvDDD1:B;EvVerkn:Ratio A/B;"), holder);
    ASSERT_TRUE(CreateProcessesFromSettings(&chain, holder));
    // The raw data and the ratio, with no process in between for the single table.
    ASSERT_EQ(chain.GetProcessCount(), 2);
    const auto* ratio = dynamic_cast<const TBasedOnProcess*>(chain.GetProcessByIndex(1));
    ASSERT_NE(ratio, nullptr);
    EXPECT_EQ(ratio->GetProcessType(), tpChannelCalc);
    EXPECT_EQ(ratio->BasedOnProcID(), chain.GetRawDataProcessID());
    EXPECT_GT(ratio->GetDataCount(), 0);
}
