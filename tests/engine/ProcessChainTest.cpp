// The process chain: numbers of processes, closing them, the duplicate check and the finders, the run's texts and
// the names of export files.
#include "engine/ProcessChain.h"
#include "core/formats/FormatSettings.h"
#include "engine/SettingsObjects.h"
#include "model/CalcObjects.h"
#include "model/FitObj.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kivo;
using namespace kivo::test;

namespace {

// Adds one content of two wells to whatever the caller has set on the builder, then builds and
// opens the run. The builder is taken by value, so each call works on its own copy and the
// caller's settings come first.
std::unique_ptr<TProcessChain> chainRun(TestRunBuilder builder = TestRunBuilder(96))
{
    builder.Content("A", "X1", {"A01", "A02"});
    return OpenTestRun(builder.Build());
}

} // namespace

TEST(ProcessChain, ProcessNumbersStartAtOneAndFollowTheHighest)
{
    TProcessChain empty;
    // A chain without a run has no raw data process, so its highest number is 0 and it is not
    // ready. A null pointer may be asked as well and counts as not ready.
    EXPECT_EQ(empty.LastProcessNum(), 0);
    EXPECT_FALSE(IsChainReady(&empty));
    EXPECT_FALSE(IsChainReady(nullptr));

    auto chain = chainRun();
    EXPECT_TRUE(IsChainReady(chain.get()));
    const int32_t root = chain->GetRawDataProcessID();
    EXPECT_EQ(root, 1);
    auto* a = AddProcess<CopyProcess>(*chain, root);
    auto* b = AddProcess<CopyProcess>(*chain, root);
    auto* c = AddProcess<CopyProcess>(*chain, root);
    EXPECT_EQ(a->GetID(), 2);
    EXPECT_EQ(c->GetID(), 4);
    // An index counts from 0 with the raw data process first. The third copy therefore has index 3
    // but number 4, and index 4 is already past the end, which gives null instead of failing.
    EXPECT_EQ(chain->GetProcessByIndex(3), c);
    EXPECT_EQ(chain->GetProcessByIndex(4), nullptr);

    // Numbers 1 to 4 exist here. Closing 3 leaves a gap and the highest stays 4. Closing 4 then
    // brings the highest down to 2, so the next process gets 3. A number can therefore come back
    // for another process, and code that keeps one beyond a close may meet a different process
    // under it.
    EXPECT_TRUE(chain->CloseProcess(b->GetID()));
    EXPECT_EQ(chain->LastProcessNum(), 4);
    EXPECT_TRUE(chain->CloseProcess(4));
    EXPECT_EQ(chain->LastProcessNum(), 2);
    EXPECT_EQ(AddProcess<CopyProcess>(*chain, root)->GetID(), 3);
}

TEST(ProcessChain, RefusesToCloseTheRawDataProcessSourcesAndUnknownNumbers)
{
    auto chain = chainRun();
    const int32_t root = chain->GetRawDataProcessID();
    auto* a = AddProcess<CopyProcess>(*chain, root);
    auto* b = AddProcess<CopyProcess>(*chain, a->GetID());
    // The raw data process is refused even when asked through CanCloseProcess. Process a is
    // refused only as long as b reads from it, which is why the last two closes must run from the
    // dependant back to its source.
    EXPECT_FALSE(chain->CanCloseProcess(root));
    EXPECT_FALSE(chain->CloseProcess(root));
    EXPECT_TRUE(chain->IsSourceOfAnyProcess(a->GetID()));
    EXPECT_FALSE(chain->CloseProcess(a->GetID()));
    EXPECT_FALSE(chain->CloseProcess(42));
    EXPECT_EQ(chain->GetProcessCount(), 3);
    EXPECT_TRUE(chain->CloseProcess(b->GetID()));
    EXPECT_TRUE(chain->CloseProcess(a->GetID()));
}

TEST(ProcessChain, FailureWhileReleasingAProcessIsReportedAndTheProcessIsGone)
{
    ScopedRecordingErrors errors;
    auto chain = chainRun();
    TEvaluationProcess* root = chain->GetRawDataProcess();
    auto* a = AddProcess<CopyProcess>(*chain, root->GetID());
    a->OnRelease = [] { throw std::runtime_error("settings could not be freed"); };
    // The number is read now because a dangles once the chain has closed the process. The checks
    // after the close look it up by number for the same reason.
    const int32_t id = a->GetID();

    // An exception during release does not make the close fail. It still returns true, the process
    // has left the chain and its source, and the failure is only recorded, without being shown.
    EXPECT_TRUE(chain->CloseProcess(id));
    EXPECT_EQ(chain->GetProcessByID(id), nullptr);
    EXPECT_EQ(root->Observers().Count(), 0); // it still left its source
    ASSERT_EQ(errors.Count(), 1);
    const auto report = errors.Last();
    EXPECT_TRUE(report.Message.endsWith("CopyProcess not deleted correctly!")) << report.Message.toStdString();
    EXPECT_EQ(report.Kind, "EHandledException");
    EXPECT_EQ(report.UserText, "Error in deleting proccess");
    EXPECT_EQ(report.MethodName, "TProcessChain.CloseProcess");
    EXPECT_FALSE(report.Show);
}

TEST(ProcessChain, CleanUpClosesProcessesWithoutResultsButNotStaleOnes)
{
    auto chain = chainRun();
    // Number 98 belongs to no process, so this one is stale. It also has no results, and that is
    // what makes the difference between stale and merely empty matter in this test.
    auto* waiting = AddProcess<CopyProcess>(*chain, 98); // stale from the start: no source
    auto* alsoWaiting = AddProcess<CopyProcess>(*chain, 99);
    // Its source exists, so it is not stale, but that source has no items to copy. A data count of
    // 0 with a present source is the one combination here that the clean-up may close.
    auto* empty = AddProcess<CopyProcess>(*chain, waiting->GetID()); // a source without items: no results
    auto* full = AddProcess<CopyProcess>(*chain, chain->GetRawDataProcessID());
    ASSERT_TRUE(waiting->IsStale());
    ASSERT_FALSE(empty->IsStale());
    ASSERT_EQ(empty->GetDataCount(), 0);
    const int32_t emptyId = empty->GetID();

    chain->CloseProcessesWithoutData();
    EXPECT_EQ(chain->GetProcessByID(emptyId), nullptr);
    EXPECT_EQ(chain->GetProcessByID(waiting->GetID()), waiting);
    EXPECT_EQ(chain->GetProcessByID(alsoWaiting->GetID()), alsoWaiting);
    EXPECT_EQ(chain->GetProcessByID(full->GetID()), full);
}

TEST(ProcessChain, FindEqualProcessComparesSourcesInOrderAndSkipsTheExcludedOne)
{
    auto chain = chainRun();
    const int32_t root = chain->GetRawDataProcessID();
    const int32_t a = AddProcess<CopyProcess>(*chain, root)->GetID();
    const int32_t b = AddProcess<CopyProcess>(*chain, root)->GetID();
    TTableCalcObj settings;
    TTableCalcObj other;
    // This process has two sources: a is given as the main one and b follows the settings. Its
    // source list is therefore {a, b} in that order, which the first two cases tell apart from {b,
    // a}.
    const int32_t table
        = AddProcess<CopyProcess>(*chain, a, tpTableCalculation, TProcessSettings(&settings), b)->GetID();
    struct Case {
        const char* name;
        TProcessType type;
        TProcessSettings settings;
        int32_t excluded;
        TIArray sources;
        int32_t found;
    };
    // Both settings objects are built alike, yet only the one the process was given matches, so
    // equal contents are not enough. The last two cases find a and b, which were added without a
    // type or settings, under tpReplicateStat. With both matching, the one earlier in the chain
    // wins until it is excluded.
    const std::vector<Case> cases = {
        {"same sources in order", tpTableCalculation, &settings, -1, {a, b}, table},
        {"sources swapped", tpTableCalculation, &settings, -1, {b, a}, -1},
        {"one source only", tpTableCalculation, &settings, -1, {a}, -1},
        {"the excluded process", tpTableCalculation, &settings, table, {a, b}, -1},
        {"other settings", tpTableCalculation, &other, -1, {a, b}, -1},
        {"another type", tpReplicateStat, &settings, -1, {a, b}, -1},
        {"the first of two equals", tpReplicateStat, TProcessSettings {}, -1, {root}, a},
        {"the second when the first is excluded", tpReplicateStat, TProcessSettings {}, a, {root}, b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting value 77 is neither a process number in this chain nor -1. A search that
        // finds nothing must therefore write -1 itself, and leaving the variable untouched would
        // fail the check below.
        int32_t id = 77;
        EXPECT_EQ(chain->FindEqualProcess(c.type, c.settings, c.excluded, id, c.sources), c.found >= 0);
        EXPECT_EQ(id, c.found);
    }
}

TEST(ProcessChain, FindersLookAtTheKindsSettings)
{
    auto chain = chainRun();
    const int32_t root = chain->GetRawDataProcessID();
    TCorrectionObj negative;
    negative.CorrTypeID = CORRID_NEGCONTRL;
    TBaseLineObj baseline;
    TStdCalcObj diluted;
    diluted.UseDilutionFactor = true;
    TStdCalcObj plain;
    TEnzymKinObj lineweaver;
    lineweaver.EnzymEquation = EE_LINEWEAVER;
    TEnzymKinObj michaelis;

    EXPECT_FALSE(chain->HasCorrectionOfTypes({CORRID_NEGCONTRL}));
    // Both variables start with values the call must not leave behind. Without any enzyme kinetics
    // it returns false but still writes a count of 0 and EE_MICHAELIS, so callers can read them
    // after a failure.
    int distinct = -1;
    TEnzymEquations first = EE_HANES;
    EXPECT_FALSE(chain->GetEnzymKinEquationInfo(distinct, first));
    EXPECT_EQ(distinct, 0);
    EXPECT_EQ(first, EE_MICHAELIS);

    AddProcess<CopyProcess>(*chain, root, tpCorrections, TProcessSettings(&negative));
    // One matching type out of the list is enough. The blank correction asked for here does not
    // exist in the chain, only the negative control does.
    EXPECT_TRUE(chain->HasCorrectionOfTypes({CORRID_BLANK, CORRID_NEGCONTRL}));
    EXPECT_FALSE(chain->HasCorrectionOfTypes({CORRID_BASELINE}));
    AddProcess<CopyProcess>(*chain, root, tpCorrections, TProcessSettings(&baseline));
    EXPECT_TRUE(chain->HasCorrectionOfTypes({CORRID_BASELINE}));

    auto* std1 = AddProcess<CopyProcess>(*chain, root, tpStandardsCalculation, TProcessSettings(&diluted));
    auto* std2 = AddProcess<CopyProcess>(*chain, root, tpStandardsCalculation, TProcessSettings(&plain));
    std::vector<TEvaluationProcess*> found;
    // With both flags false nothing is filtered out, and the processes come in chain order. With
    // both true only the calculation that uses a dilution factor remains. The list is emptied in
    // between so that the second comparison cannot see entries of the first.
    EXPECT_TRUE(chain->FindStandardsProcesses(false, false, &found));
    EXPECT_EQ(found, (std::vector<TEvaluationProcess*> {std1, std2}));
    found.clear();
    EXPECT_TRUE(chain->FindStandardsProcesses(true, true, &found));
    EXPECT_EQ(found, std::vector<TEvaluationProcess*> {std1});

    auto* lb = AddProcess<CopyProcess>(*chain, root, tpEnzymKinetic, TProcessSettings(&lineweaver));
    AddProcess<CopyProcess>(*chain, root, tpEnzymKinetic, TProcessSettings(&michaelis));
    AddProcess<CopyProcess>(*chain, root, tpEnzymKinetic, TProcessSettings(&lineweaver));
    found.clear();
    EXPECT_TRUE(chain->FindEnzymKinProcesses(EE_LINEWEAVER, &found));
    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(found.front(), lb);
    // The list is optional: null asks only whether such a process exists.
    EXPECT_FALSE(chain->FindEnzymKinProcesses(EE_SCATCHARD, nullptr));
    EXPECT_TRUE(chain->GetEnzymKinEquationInfo(distinct, first));
    // Three kinetics processes use two equations, Lineweaver twice and Michaelis once, so the
    // count is 2. The equation reported as first is that of the earliest process in the chain, not
    // the lowest enum value.
    EXPECT_EQ(distinct, 2);
    EXPECT_EQ(first, EE_LINEWEAVER);
}

TEST(ProcessChain, TextsOfTheTestRun)
{
    auto chain = chainRun(TestRunBuilder(96)
                              .Text(SP_IdNumber, {"", "B-7", ""})
                              .Text(SP_AuditTrail, {"created"})
                              .Text(SP_Signatures, {"signed by Operator1"})
                              .Text(SP_Comment, {"first comment"})
                              .Content("B", "S1", {"C01"}, 5.0, 1.0, " ")
                              .Content("B", "S2", {"C02"}, 10.0, 1.0, " ng/ml ")
                              .Content("B", "S3", {"C03"}, 20.0, 1.0, "mg/ml"));
    // An index of -1 joins all the ID texts that are not empty, and any other index formats that
    // one alone. The label counts from 1, so index 1 gives ID2. Empty texts leave no label and no
    // separator.
    EXPECT_EQ(chain->FormatIDNumbers(-1), "ID2: B-7");
    EXPECT_EQ(chain->FormatIDNumbers(0), "");
    EXPECT_EQ(chain->FormatIDNumbers(1), "ID2: B-7");
    chain->SetIDText(0, "P1");
    chain->SetIDText(2, "Q");
    // There are three ID texts, with indexes 0 to 2. Writing to index 3 is dropped without an
    // error, and reading it gives an empty text.
    chain->SetIDText(3, "ignored");
    EXPECT_EQ(chain->FormatIDNumbers(-1), "ID1: P1; ID2: B-7; ID3: Q");
    EXPECT_EQ(chain->GetIDText(3), "");

    EXPECT_EQ(chain->GetAuditTrail(), "created");
    EXPECT_EQ(chain->GetSignatures(), "signed by Operator1");
    EXPECT_EQ(chain->Comment(), "first comment");
    // The ID texts set above do not mark the chain as changed, while setting the comment further
    // down does. The check has to stand between the two.
    EXPECT_FALSE(chain->IsChanged());
    QString unit;
    EXPECT_TRUE(chain->GetParameters()->GetStringValue(SP_ConcUnit, 0, unit));
    // The units are looked at in the order of the wells: the first is only a blank and is skipped,
    // the second is trimmed to ng/ml, and the differing third one no longer counts.
    EXPECT_EQ(unit, "ng/ml"); // the first well with a unit, trimmed

    chain->SetComment("second");
    EXPECT_TRUE(chain->IsChanged());
    QString comment;
    chain->GetParameters()->GetStringValue(SP_Comment, 0, comment);
    EXPECT_EQ(comment, "second");
    EXPECT_EQ(chain->GetRawDataTestRunID(), 7);
}

TEST(ProcessChain, ChannelAndChromaticCountsByMeasurementType)
{
    auto fluorescence = chainRun(TestRunBuilder(96).Channels(2));
    EXPECT_EQ(fluorescence->GetChannelCount(), 2);
    EXPECT_EQ(fluorescence->GetChromaticCount(), 1);
    EXPECT_FALSE(fluorescence->UsesInjectors());
    EXPECT_FALSE(fluorescence->IsWellScanRun());
    auto spectral = chainRun(TestRunBuilder(96)
                                 .MeasurementType(MESSID_SPECTRO)
                                 .Chromatic("405 nm", "")
                                 .Chromatic("450 nm", "")
                                 .Chromatic("492 nm", "")
                                 .Integer(SP_NoOfChroma, 1)
                                 .Integer(SP_NoOfPumpsUsed, 2));
    EXPECT_EQ(spectral->GetChannelCount(), 1);
    // For this measurement type the number of chromatics comes from the three entries themselves.
    // The stored SP_NoOfChroma of 1 disagrees on purpose, so using it would give 1 here.
    EXPECT_EQ(spectral->GetChromaticCount(), 3);
    EXPECT_TRUE(spectral->UsesInjectors());
    TProcessChain notLoaded;
    EXPECT_EQ(notLoaded.GetChannelCount(), 0);
}

TEST(ProcessChain, ExportFileNames)
{
    const TFormatSettings format = GetFormatSettings();
    // Date and time are written with the format settings in force, because the chain reads them
    // back in that format. A fixed text would only work under one set of settings.
    const QString date = QDate(2024, 1, 31).toString(format.ShortDateFormat);
    const QString time = QStringList {"14", "30", "05"}.join(format.TimeSeparator);
    // The third ID text is always P/7. The slash cannot stay in a file name, so the expected names
    // contain P_7.
    auto build = [&](const QString& testName, const QString& dateText, const QString& id1) {
        return chainRun(TestRunBuilder(96)
                            .Text(SP_TestName, {testName})
                            .Text(SP_Date, {dateText})
                            .Text(SP_Time, {time})
                            .Text(SP_IdNumber, {id1, "", "P/7"}));
    };
    struct Case {
        const char* name;
        QString testName, date, id1;
        QString pattern;
        QString expected;
        int errors;
    };
    // Tokens in angle brackets are replaced and the rest is taken literally. An unknown token
    // gives nothing, so a<colour>b<>c becomes abc. Values are made fit for a file name before they
    // go in: ..\x comes out as _x, so the only backslash is the leading one. An unreadable date is
    // reported once even if two tokens need it, and not at all if none does.
    const std::vector<Case> cases = {
        {"name and date", "Assay", date, "", "<test run name / protocol>_<date:yyyymmdd>", "\\Assay_20240131", 0},
        {"number, method, short date and times", "Assay", date, "",
            "<automatic filename creation> <method> <date:yymmdd> <time:hhmmss> <time:hhmm>",
            "\\TRno7 Fluorescence 240131 143005 1430", 0},
        {"unknown and empty tokens vanish", "Assay", date, "", "a<colour>b<>c", "\\abc", 0},
        {"an unterminated token runs to the end", "Assay", date, "", "x<ID3", "\\xP_7", 0},
        {"a value cannot leave the folder", "Assay", date, "..\\x", "<ID1>-<ID2>", "\\_x-", 0},
        {"a device name is defused", "CON", date, "", "<test run name / protocol>", "\\_CON", 0},
        {"literal text only", "Assay", date, "", "results.csv", "\\results.csv", 0},
        {"an unreadable date leaves its tokens empty", "Assay", "31.13.20x", "", "<date:yyyymmdd>_<ID3>_<date:yymmdd>",
            "\\_P_7_", 1},
        {"an unreadable date nobody asks for", "Assay", "31.13.20x", "", "<ID3>", "\\P_7", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedRecordingErrors errors;
        auto chain = build(c.testName, c.date, c.id1);
        EXPECT_EQ(chain->BuildExportFileName(c.pattern), c.expected);
        // The count is asserted because the check below takes the last error, which exists only if
        // one was recorded.
        ASSERT_EQ(errors.Count(), c.errors);
        if (c.errors) {
            EXPECT_EQ(errors.Last().MethodName, "TProcessChain.BuildExportFileName");
        }
    }
    TProcessChain notReady;
    // A chain that is not ready replaces no tokens. The pattern comes back as it was, with only
    // the leading backslash added.
    EXPECT_EQ(notReady.BuildExportFileName("<ID1>_x"), "\\<ID1>_x");
}

TEST(ProcessChain, ChainListFindsTheHighestChainNumber)
{
    TProcessChainList chains;
    EXPECT_EQ(chains.GetHighestChainID(), -1);
    auto first = std::make_unique<TProcessChain>();
    first->SetChainID(3);
    TProcessChain* kept = first.get();
    chains.Add(std::move(first));
    auto second = chainRun();
    second->SetChainID(5);
    TProcessChain* removed = second.get();
    chains.Add(std::move(second));
    // The highest number follows the chains in the list: 3 and 5 give 5, and 3 is the highest
    // again once the second chain is removed. An empty list gives -1.
    EXPECT_EQ(chains.GetHighestChainID(), 5);
    // Remove returns the position the chain had, and -1 if the list does not hold it.
    EXPECT_EQ(chains.Remove(removed), 1);
    EXPECT_EQ(chains.Remove(removed), -1);
    EXPECT_EQ(chains.GetHighestChainID(), 3);
    // Extract hands the ownership back to the caller. The returned pointer is a temporary here, so
    // the chain is gone after this statement and kept must not be used again.
    EXPECT_EQ(chains.Extract(kept).get(), kept);
    EXPECT_EQ(chains.Count(), 0);
}
