/*
 * Pins the text shown for evaluation processes: short and long captions, group headings, paths and
 * the "based on" suffix. Most tests add processes with chosen settings to a chain opened from one
 * small simulated run, then compare the strings returned for them. Some tests ask for a group
 * heading from a process type and source IDs alone, which also works with no run open. Program
 * state is global and feeds some captions, so the fixture resets it before and after each of its
 * tests.
 */
#include "views/ProcessPresentation.h"

#include "core/ProgramState.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "engine/kinds/ChannelCalcProcess.h"
#include "engine/kinds/CorrectionProcess.h"
#include "engine/kinds/GoodBadProcess.h"
#include "engine/kinds/QualityProcess.h"
#include "engine/kinds/ReplStatProcess.h"
#include "engine/kinds/TableCalcProcess.h"
#include "engine/kinds/WellStatProcess.h"
#include "engine/kinds/curves/BaselineCorrectionProcess.h"
#include "engine/kinds/curves/DiffCurveProcess.h"
#include "engine/kinds/curves/KineticProcess.h"
#include "engine/kinds/curves/ScalingProcess.h"
#include "engine/kinds/curves/SmoothCurveProcess.h"
#include "engine/kinds/fits/KineticFitProcess.h"
#include "model/FitTypes.h"
#include "tests/engine/support/WholeChain.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kivo;
using namespace kivo::test;

namespace {

// A kinetic two-channel run with blanks, negative and positive controls; samples fill the plate.
TestRun captionRun()
{
    TestRunBuilder builder(96);
    builder.Cycles(6).Channels(2).Chromatic(QStringLiteral("485"), QStringLiteral("520"), QStringLiteral("620"));
    // Cycle times start at zero and step by ten: cycles 0 to 5 lie at 0, 10, 20, 30, 40 and 50.
    builder.Times([](int cycle) { return cycle * 10.0; });
    // The content names B1, N1 and P1 are the ones the quality cases later pass as bases, so
    // renaming one here means changing those cases and their expected captions too.
    builder.Content(QStringLiteral("A"), QStringLiteral("B1"), {QStringLiteral("A01"), QStringLiteral("A02")});
    builder.Content(QStringLiteral("A"), QStringLiteral("N1"), {QStringLiteral("A03"), QStringLiteral("A04")});
    builder.Content(QStringLiteral("A"), QStringLiteral("P1"), {QStringLiteral("A05"), QStringLiteral("A06")});
    builder.FillPlate();
    return builder.Build();
}

// Members are built before SetUp runs, so the run is already open when the program state is reset.
// The reset has to leave the chain usable, because the root and the ranges are fetched from it
// straight afterwards.
class Captions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        raw = RootOf(chain);
        // AddRange returns an ID, which is looked up again to get the range object the settings
        // need. Captions number ranges from one in the order added here: cycles 0 to 5 become
        // "Range 1" and cycles 1 to 4 "Range 2". Swapping the two calls would break the expected
        // texts.
        range0 = chain.Ranges().FindByID(chain.AddRange(0, 5));
        range1 = chain.Ranges().FindByID(chain.AddRange(1, 4));
    }
    void TearDown() override { ResetProgramState(); }

    // A negative source stands for the raw data, so most callers can leave it out. The percentage
    // matters to the caption for the median type: 50 reads "Median", while 25 turns the same type
    // into "Quantile (25)".
    TReplStatProcess* statistic(TStatCalc calc, int percent = 50, int32_t source = -1)
    {
        TReplStatObj s;
        s.CalcTypeID = calc;
        s.PercentOfMedian = percent;
        return AddProcess<TReplStatProcess>(chain, source < 0 ? raw->GetID() : source, s);
    }
    // The source is always the raw data. The direction appears in captions of the slope-maximum
    // types, as "(rising)" or "(falling)", and the percentage in the quantile's; a plain slope
    // shows neither. Types that yield a time also gain "(in seconds)", but in the long caption
    // alone.
    TKineticProcess* kinetic(TKineticCalc calc, TRange* range, bool rising = true, int percent = 50)
    {
        TKinCalcObj s;
        s.SetCalcType(calc);
        s.Range = range;
        s.RisingValue = rising;
        s.QuantilePercent = percent;
        return AddProcess<TKineticProcess>(chain, raw->GetID(), s);
    }
    // The second base stays empty except for Z', whose caption names both contents. For signal to
    // blank the base is named when it isn't a blank: "N1" gives "Signal to blank (N1)", whereas
    // "b1" gives no suffix, which also shows that the lower-case spelling is accepted as the
    // blank.
    TEvaluationProcess* quality(TQualityCalc calc, const QString& base1, const QString& base2 = {})
    {
        TQualityCalcObj s;
        s.QCalcTypeID = calc;
        s.Base1 = base1;
        s.Base2 = base2;
        return AddProcess<TQualityProcess>(chain, raw->GetID(), s);
    }

    // Declaration order matters: the scripted boxes and the error recorder exist before the
    // manager opens the run, and they outlive it, since members are destroyed in reverse.
    ScopedScriptedProgressBoxes boxes;
    ScopedRecordingErrors errors;
    ScopedProcessManager manager;
    // A reference into the run opened by the manager, which must therefore be declared first. The
    // pointers below refer to objects of this chain and are filled in by SetUp.
    TProcessChain& chain = manager.OpenRun(captionRun());
    TEvaluationProcess* raw = nullptr;
    TRange* range0 = nullptr;
    TRange* range1 = nullptr;
};

} // namespace

TEST_F(Captions, ByKindSettingsAndSources)
{
    // Creation is deferred through a function, because the processes need the fixture's chain and
    // should be added one at a time as the loop reaches them. The name serves as the label in
    // failure messages.
    struct Case {
        const char* name;
        std::function<TEvaluationProcess*()> make;
        QString shortCaption;
        QString longCaption;
        QString group;
    };
    // The processes pile up on one chain as the table is worked through, so each caption must come
    // out right regardless of those added earlier.
    const Case cases[] = {
        {"raw data", [&] { return raw; }, "Raw Data", "Raw Data", "Data"},
        {"average", [&] { return statistic(CALCID_AVG); }, "Average", "Average based on Raw Data", "Statistics"},
        {"median at 50 %", [&] { return statistic(CALCID_MEDIAN, 50); }, "Median", "Median based on Raw Data",
            "Statistics"},
        {"quantile", [&] { return statistic(CALCID_MEDIAN, 25); }, "Quantile (25)", "Quantile (25) based on Raw Data",
            "Statistics"},
        {"blank correction with median",
            [&] {
                // The median choice shows up in the long caption alone; the short one stays "Blank
                // corrected".
                TCorrectionObj s;
                s.UseMedian = true;
                return AddProcess<TCorrectionProcess>(chain, raw->GetID(), s);
            },
            "Blank corrected", "Blank corrected raw data (Median)", "Data corrected"},
        {"correction of a correction",
            [&] {
                TCorrectionObj s;
                auto* first = AddProcess<TCorrectionProcess>(chain, raw->GetID(), s);
                // The settings object is reused after the first correction was added, and only the
                // type changes. The group heading is built from the source's heading plus "
                // corrected", so correcting "Data corrected" yields "Data corrected corrected".
                s.CorrTypeID = CORRID_AVGALLBLANKS;
                return AddProcess<TCorrectionProcess>(chain, first->GetID(), s);
            },
            "Blank corrected (all groups)", "Blank corrected (all groups) raw data", "Data corrected corrected"},
        {"baseline by division",
            [&] {
                TBaseLineObj s;
                // Division is mentioned in the long caption only. Corrections also differ from the
                // other derived processes in carrying no "based on Raw Data".
                s.UseDivision = true;
                s.Range = range0;
                return AddProcess<TBaselineCorrectionProcess>(chain, raw->GetID(), s);
            },
            "Baseline correction", "Baseline correction (Division)", "Data corrected"},
        {"ratio, no polarization run",
            [&] { return AddProcess<TChannelCalcProcess>(chain, raw->GetID(), TChannelCalcObj()); }, "Ratio",
            "Ratio based on Raw Data", "TR-FRET Calculations"},
        {"slope: of", [&] { return kinetic(KINID_SLOPE, range0); }, "Slope of Range 1",
            "Slope of Range 1 based on Raw Data", "Kinetic calculations"},
        {"time to max: in, seconds", [&] { return kinetic(KINID_TIMETOMAX, range0); }, "Time to max in Range 1",
            "Time to max in Range 1 (in seconds) based on Raw Data", "Kinetic calculations"},
        {"maximum of slope rising", [&] { return kinetic(KINID_MAXSLOPE, range1, true); },
            "Maximum of slope (rising) in Range 2", "Maximum of slope (rising) in Range 2 based on Raw Data",
            "Kinetic calculations"},
        {"time to max slope falling", [&] { return kinetic(KINID_TIMETOMAXSLOPE, range1, false); },
            "Time to max slope (falling) in Range 2",
            "Time to max slope (falling) in Range 2 (in seconds) based on Raw Data", "Kinetic calculations"},
        {"kinetic quantile", [&] { return kinetic(KINID_MEDIAN, range0, true, 75); }, "Quantile (75) of Range 1",
            "Quantile (75) of Range 1 based on Raw Data", "Kinetic calculations"},
        {"signal to blank of a blank", [&] { return quality(QCCALCID_SB, QStringLiteral("b1")); }, "Signal to blank",
            "Signal to blank based on Raw Data", "Assay quality"},
        {"signal to blank of another content", [&] { return quality(QCCALCID_SB, QStringLiteral("N1")); },
            "Signal to blank (N1)", "Signal to blank (N1) based on Raw Data", "Assay quality"},
        {"signal to noise", [&] { return quality(QCCALCID_SN, QStringLiteral("B1")); }, "Signal to noise (B1)",
            "Signal to noise (B1) based on Raw Data", "Assay quality"},
        {"Z'", [&] { return quality(QCCALCID_ZPRIME, QStringLiteral("P1"), QStringLiteral("N1")); },
            "Z' based on P1 and N1", "Z' based on P1 and N1 based on Raw Data", "Assay quality"},
        {"percentage", [&] { return quality(QCCALCID_PERCENTRATIO, QStringLiteral("P1")); }, "Percentage calculation",
            "Percentage calculation based on Raw Data", "Assay quality"},
        {"well statistic",
            [&] {
                TWellStatObj s;
                s.CalcTypeID = CALCID_MAX;
                // The chosen wells leave no trace in the caption, which names just the statistic.
                s.SetWells({{1, 1}, {1, 2}});
                return AddProcess<TWellStatProcess>(chain, raw->GetID(), s);
            },
            "Maximum", "Maximum based on Raw Data", "Well statistics"},
        {"validation", [&] { return AddProcess<TGoodBadProcess>(chain, raw->GetID(), TGoodBadCalcObj(tpRawData)); },
            "good / bad", "good / bad based on Raw Data", "Validations"},
        {"smoothing",
            [&] {
                TSmoothObj s;
                s.AvgWidth = 3;
                s.Range = range0;
                return AddProcess<TSmoothCurveProcess>(chain, raw->GetID(), s);
            },
            "Moving average - Width: 3 (Range 1)", "Moving average - Width: 3 (Range 1) based on Raw Data",
            "Curve smoothing"},
        {"scaling", [&] { return AddProcess<TScalingProcess>(chain, raw->GetID(), range1); }, "Scaled curve (Range 2)",
            "Scaled curve (Range 2) based on Raw Data", "Curve scaling"},
        {"differentiation",
            [&] {
                TDiffCurveObj s;
                s.Order = 2;
                s.Range = range0;
                return AddProcess<TDiffCurveProcess>(chain, raw->GetID(), s);
            },
            "Order: 2 (Range 1)", "Order: 2 (Range 1) based on Raw Data", "Curve differentiation"},
    };
    // A null process ends the test, since the later calls would check nothing useful. The text
    // comparisons are non-fatal, so one wrong caption doesn't hide the remaining cases.
    for (const Case& c : cases) {
        const TEvaluationProcess* process = c.make();
        ASSERT_NE(process, nullptr) << c.name;
        EXPECT_EQ(GetProcessCaption(process, false), c.shortCaption) << c.name;
        EXPECT_EQ(GetProcessCaption(process, true), c.longCaption) << c.name;
        EXPECT_EQ(GetGroupCaption(process), c.group) << c.name;
    }
    // A null process is valid input for these three functions and gives empty text.
    EXPECT_EQ(GetProcessCaption(nullptr, true), "");
    EXPECT_EQ(GetGroupCaption(nullptr), "");
    EXPECT_EQ(GetBasedOnSuffix(nullptr), "");
}

TEST_F(Captions, TableCalculationJoinsItsTwoSources)
{
    TEvaluationProcess* average = statistic(CALCID_AVG);
    TTableCalcObj s;
    s.TableCalcTypeID = RGCALCID_MINUS;
    auto* same = AddProcess<TTableCalcProcess>(chain, raw->GetID(), average->GetID(), s);
    // Without chromatics both parts are empty and equal: the caption ends with a blank.
    EXPECT_EQ(GetProcessCaption(same, false), "Raw Data - Average ");
    // The long form adds no "based on" suffix here, as both sources are already part of the
    // caption.
    EXPECT_EQ(GetProcessCaption(same, true), "Raw Data - Average ");

    // The filters now select channel A for the first source and channel B for the second, each
    // with chromatic index 0. The long caption shows that index counted from one, hence "[A/1]"
    // and "[B/1]".
    s.TableCalcTypeID = RGCALCID_DIV;
    s.Channel1Filter = QStringLiteral("A");
    s.Chrom1Filter = 0;
    s.Channel2Filter = QStringLiteral("B");
    s.Chrom2Filter = 0;
    auto* channels = AddProcess<TTableCalcProcess>(chain, raw->GetID(), average->GetID(), s);
    // The expected parts are asked from the sources themselves, so the test checks how they are
    // joined and not how a filter is worded.
    const QString partA = raw->GetChromaticFilterText(QStringLiteral("A"), 0);
    const QString partB = average->GetChromaticFilterText(QStringLiteral("B"), 0);
    // Both preconditions keep the next comparisons meaningful: empty or equal parts would not show
    // that each source gets its own filter text.
    ASSERT_FALSE(partA.isEmpty());
    ASSERT_NE(partA, partB);
    EXPECT_EQ(GetProcessCaption(channels, false), "Raw Data " + partA + " / Average " + partB);
    EXPECT_EQ(GetProcessCaption(channels, true), "Raw Data " + partA + " [A/1] / Average " + partB + " [B/1]");
    EXPECT_EQ(GetGroupCaption(channels), "Calculations");

    // Two sources: the second source's path, the first's, then the caption.
    EXPECT_EQ(GetProcessPath(raw), "Raw Data");
    // A path lists the source first and separates its steps with a backslash.
    EXPECT_EQ(GetProcessPath(average), "Raw Data\\Average");
    EXPECT_EQ(GetProcessPath(same), "Raw Data\\Average\\Raw Data\\Raw Data - Average ");
}

TEST_F(Captions, KineticFitResultNamesTheSourceOfItsFit)
{
    TEvaluationProcess* average = statistic(CALCID_AVG);
    // The fit runs on the average instead of the raw data, so that the suffix can tell the fit's
    // source apart from the root of the chain.
    TKinFitObj s = KineticFitSettings(ftLinReg, false, false, range0);
    auto* fit = AddProcess<TKineticFitProcess>(chain, average->GetID(), s);
    const QString fitName = GetFitDisplayName(ftLinReg, false, false, false, false);
    EXPECT_EQ(GetProcessCaption(fit, false), fitName + " of Range 1");
    EXPECT_EQ(GetProcessCaption(fit, true), fitName + " of Range 1 based on Average");
    EXPECT_EQ(GetGroupCaption(fit), "Kinetic fit calculations");

    const QString parameter = GetFitParameterNames(ftLinReg).front();
    // The pair holds the parameter and an optional alias. With an empty alias the caption falls
    // back to the parameter's own name; with "k" the alias replaces it.
    auto* named = AddProcess<TKineticFitResultProcess>(chain, fit->GetID(), std::make_pair(parameter, QString()));
    auto* aliased
        = AddProcess<TKineticFitResultProcess>(chain, fit->GetID(), std::make_pair(parameter, QStringLiteral("k")));
    EXPECT_EQ(GetProcessCaption(named, false), parameter + " of " + fitName + " (Range 1)");
    EXPECT_EQ(GetProcessCaption(aliased, false), "k of " + fitName + " (Range 1)");
    // The direct source of this process is the fit, yet the suffix names the average the fit was
    // based on. The fit itself already appears in the caption.
    EXPECT_EQ(GetProcessCaption(aliased, true), "k of " + fitName + " (Range 1) based on Average");
    EXPECT_EQ(GetGroupCaption(aliased), "Kinetic fit result parameters");
}

TEST_F(Captions, ChannelGroupFollowsTheMeasurementTypeOfTheActiveRun)
{
    EXPECT_EQ(GetTypeGroupCaption(tpChannelCalc, {}), "TR-FRET Calculations");
    // The heading is read from the global measurement type at the time of the call, with no
    // process or source needed. TearDown undoes this change.
    ProgramState().CurrentMeasType = MESSID_POLAR1;
    EXPECT_EQ(GetTypeGroupCaption(tpChannelCalc, {}), "FP Calculations");
    ProgramState().CurrentMeasType = MESSID_TRF2;
    EXPECT_EQ(GetTypeGroupCaption(tpChannelCalc, {}), "TR-FRET Calculations");
}

TEST_F(Captions, CorrectionGroupReadsItsSourceFromItsOwnChain)
{
    // Two sources, or none: " corrected" alone.
    EXPECT_EQ(GetTypeGroupCaption(tpCorrections, {raw->GetID(), raw->GetID()}), " corrected");
    EXPECT_EQ(GetTypeGroupCaption(tpCorrections, {}), " corrected");
    // With exactly one source, its heading "Data" is put in front of " corrected".
    EXPECT_EQ(GetTypeGroupCaption(tpCorrections, {raw->GetID()}), "Data corrected");

    // A correction of a run whose chain is not the current one still names its own source.
    std::unique_ptr<TProcessChain> other = OpenTestRun(captionRun(), 8);
    TCorrectionObj s;
    auto* correction = AddProcess<TCorrectionProcess>(*other, RootOf(*other)->GetID(), s);
    // Guards the premise: if the second chain were the current one, a lookup in the wrong chain
    // would go unnoticed.
    ASSERT_NE(manager.GetChain(-1), other.get());
    EXPECT_EQ(GetGroupCaption(correction), "Data corrected");
}

TEST(CaptionsWithoutRun, NothingOpen)
{
    // No fixture is used here, so the state has to be cleared by hand of whatever earlier tests
    // left behind.
    ResetProgramState();
    EXPECT_EQ(GetTypeGroupCaption(tpChannelCalc, {}), "TR-FRET Calculations");
    // With no chain open, source ID 1 can't be resolved, and the heading is left without its front
    // part.
    EXPECT_EQ(GetTypeGroupCaption(tpCorrections, {1}), " corrected");
    EXPECT_EQ(GetTypeGroupCaption(tpSpecCalc, {}), "");
    EXPECT_EQ(GetTypeGroupCaption(tpUnknown, {}), "");
}

TEST(CaptionsWithoutRun, WellScanRawDataCarriesTheChosenStatistic)
{
    TestRunBuilder builder(96);
    TResultRecord mode;
    // A parameter record pairs a kind with the matching value field: an ordinal for the scan mode,
    // a double for the width.
    mode.Kind = tpGridTypes;
    mode.Ordinal = gtMatrix;
    TResultRecord width;
    width.Kind = tpDouble;
    width.Double = 6.5;
    builder.Parameter(SP_ScanMode, mode).Parameter(SP_WellWidth, width);
    std::unique_ptr<TProcessChain> chain = OpenTestRun(builder.Build());
    const TEvaluationProcess* raw = RootOf(*chain);
    ASSERT_TRUE(chain->IsWellScanRun());
    // Without the workflow tree's data source there is no statistic to name.
    EXPECT_EQ(GetProcessCaption(raw, false), "Raw Data");
    // The hook is global, and setting it returns the previous one, kept for restoring. The same
    // statistic is abbreviated to "Max" in the short caption and written as "Maximum" in the long
    // one.
    const TScanStatisticHook before = SetScanStatisticHook([](const TProcessChain*) { return CALCID_MAX; });
    EXPECT_EQ(GetProcessCaption(raw, false), "Raw Data (Max)");
    EXPECT_EQ(GetProcessCaption(raw, true), "Raw Data (Maximum)");
    // Reached even if the comparisons above fail, as they are non-fatal, so the hook doesn't leak
    // into later tests.
    SetScanStatisticHook(before);
}
