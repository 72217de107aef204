// The end-point pages of the calculation dialog over a headless form: corrections, replicate statistics, channel
// and spectrum calculations. Round trips go through the controller's change order (the edited process, the input,
// the change page, the Edit routine, a change, OK) and compare what is fired with what went in.
#include "calcdialogs/CalculationController.h"
#include "calcdialogs/pages/ChannelCalcPage.h"
#include "calcdialogs/pages/CorrectionPage.h"
#include "calcdialogs/pages/ReplStatPage.h"
#include "calcdialogs/pages/SharedEntries.h"
#include "calcdialogs/pages/SpecCalcPage.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/ProcessManager.h"
#include "engine/RawDataProcess.h"
#include "engine/SettingsObjects.h"
#include "tests/calcdialogs/CalcDialogTestSupport.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace kivo;
using namespace kivo::test;

namespace {

// Copy of the fields of a correction request that these tests compare. The CorrectionConfirmed
// callback fills it by position, so a member added or moved here must be added or moved there too;
// with seven bools in a row, a swapped pair would still compile.
struct Corrections {
    bool Blank, AllBlanks, NegControl, AllNegControls, UseMedian, Baseline, UseDivision;
    int32_t Start, Stop;
};

// Each test opens a run, drives one page through the controller and then looks into the optional
// that belongs to that page. An empty optional means that nothing was fired, so a test that
// applies more than once has to empty it in between, or an earlier result would pass for a new
// one.
class EndPointPagesTest : public CalcPageFixture {
protected:
    // Opens the run first and then makes a controller whose callbacks copy what is fired into this
    // fixture. A second call makes a new controller, so a page pointer fetched before it has to be
    // fetched again with PageOf.
    void Open(TMessTypID type, const TestRunBuilder& run)
    {
        OpenRun(run, type);
        RecordingRequests events;
        events.CorrectionConfirmed = [this](const TCorrectionRequest& r) {
            corrections = Corrections {r.Blank, r.AllBlanks, r.NegControl, r.AllNegControls, r.UseMedian, r.Baseline,
                r.UseDivision, r.StartCycle, r.StopCycle};
        };
        events.RepStatConfirmed = [this](const TReplStatObj& s) { replStat = s; };
        events.ChannelCalcConfirmed = [this](const TChannelCalcObj& s) { channel = s; };
        events.SpectrumCalcConfirmed = [this](const TSpecCalcObj& s) { spectrum = s; };
        MakeController(events);
    }

    // After this call a filled optional can only come from a request fired later, which is what
    // the has-value checks in the loops rely on.
    void Reset()
    {
        corrections.reset();
        replStat.reset();
        channel.reset();
        spectrum.reset();
    }

    std::optional<Corrections> corrections;
    std::optional<TReplStatObj> replStat;
    std::optional<TChannelCalcObj> channel;
    std::optional<TSpecCalcObj> spectrum;
};

// The time is ten times the zero-based cycle index, so the page's cycle 3 has the time 10 × (3 −
// 1) = 20. All contents lie in the single group A, which is why choices between groups are off for
// this run.
TestRunBuilder TenCycles()
{
    return TestRunBuilder(96)
        .Cycles(10)
        .Times([](int cycle) { return 10.0 * cycle; })
        .Content("A", "B1", {"A01"})
        .Content("A", "X1", {"A02", "A03"});
}

// A TR-FRET plate: negative controls and blanks in group A, and in group B when two groups are asked for.
TestRunBuilder TrFretRun(bool twoGroups)
{
    // The two channels are what makes the run an input for channel calculations; a later test
    // leaves them out and expects an empty input box.
    TestRunBuilder run = TestRunBuilder(96).MeasurementType(MESSID_TRF2).Channels(2);
    run.Content("A", "B1", {"A01"}).Content("A", "N1", {"A02"}).Content("A", "X1", {"A03"});
    // Group B repeats the content names of group A, so N1 exists twice and only the group tells
    // the two negative controls apart.
    if (twoGroups)
        run.Content("B", "B1", {"B01"}).Content("B", "N1", {"B02"}).Content("B", "X1", {"B03"});
    return run;
}

} // namespace

// ---- corrections

TEST_F(EndPointPagesTest, BaselineSpinBoundsFollowTheStartCycle)
{
    Open(MESSID_FLUO1, TenCycles());
    auto* page = PageOf<TCorrectionPageController>(tpCorrections);
    ASSERT_TRUE(page);
    // The last argument offers the baseline. With false, the baseline switch clicked below would
    // be disabled.
    controller->EnableCorrections(true, false, false, false, true);
    controller->ShowDefineCalculations(tpCorrections, {});
    EXPECT_EQ(page->StartCycleCaption(), "Start" + CycleWord().toLower() + ":");
    // The baseline controls are off until this switch is on, so it is clicked before the edits are
    // driven.
    page->CBBaselineClick(true);

    // One change to an edit and the complete state expected after it.
    struct Step {
        bool Start; // the start edit changes, else the stop edit
        int32_t Value;
        // In each row the stop's minimum equals the start. Its maximum is 9 while the start is 1
        // and 10 otherwise, so a baseline can never cover all ten cycles.
        int32_t StartValue, StopMin, StopMax, StopValue;
    };
    // The rows build on each other and can't be reordered. The second asks for stop 10 while the
    // start is 1 and gets 9; the third moves the start to 3, which raises the maximum to 10 but
    // leaves the stop at 9. Going back to start 1 in the sixth row pulls the stop from 10 down to
    // 9 again.
    const Step steps[] = {
        {true, 1, 1, 1, 9, 1}, // a baseline from the first cycle ends before the last
        {false, 10, 1, 1, 9, 9},
        {true, 3, 3, 3, 10, 9},
        {false, 2, 3, 3, 10, 3}, // below the start: raised to it
        {false, 10, 3, 3, 10, 10},
        {true, 1, 1, 1, 9, 9},
        {true, 5, 5, 5, 10, 9},
        {false, 4, 5, 5, 10, 5},
    };
    // The start edit's bounds are checked once, before the steps; the table covers its value and
    // the bounds of the stop edit.
    EXPECT_EQ(page->StartCycle().Minimum, 1);
    EXPECT_EQ(page->StartCycle().Maximum, 10);
    for (const Step& s : steps) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(s.Start ? "start" : "stop").arg(s.Value).toStdString());
        if (s.Start)
            page->StartCycleChange(s.Value);
        else
            page->StopCycleChange(s.Value);
        EXPECT_EQ(page->StartCycle().Value, s.StartValue);
        EXPECT_EQ(page->StopCycle().Minimum, s.StopMin);
        EXPECT_EQ(page->StopCycle().Maximum, s.StopMax);
        EXPECT_EQ(page->StopCycle().Value, s.StopValue);
        const TRangeTimeFormat times;
        // The labels have to follow the corrected value and not the typed one: stop 10 with start
        // 1 becomes 9 and shows the time 10 × (9 − 1) = 80.
        EXPECT_EQ(page->StartTimeText(), times.Text(10.0 * (s.StartValue - 1)));
        EXPECT_EQ(page->StopTimeText(), times.Text(10.0 * (s.StopValue - 1)));
    }
}

TEST_F(EndPointPagesTest, CycleArraysAndTimeLabels)
{
    Open(MESSID_FLUO1, TenCycles());
    auto* page = PageOf<TCorrectionPageController>(tpCorrections);
    controller->ShowDefineCalculations(tpCorrections, {});

    // One cycle, or arrays that do not match: every bound 0.
    for (const auto& [numbers, times] : std::vector<std::pair<std::vector<int32_t>, std::vector<double>>> {
             {{1}, {0.0}}, {{1, 2, 3}, {0.0, 1.0}}, {{}, {}}}) {
        // SetCycles replaces the arrays that came from the run, so odd combinations can be tried
        // without building a run for each.
        page->SetCycles(numbers, times);
        for (const TSpinState& spin : {page->StartCycle(), page->StopCycle()}) {
            EXPECT_EQ(spin.Minimum, 0);
            EXPECT_EQ(spin.Maximum, 0);
            EXPECT_EQ(spin.Value, 0);
        }
    }

    // Seconds for a plain kinetic run; a missing time shows the unit alone.
    ProgramState().CurrentKineticTime = 90;
    // Cycle 2 exists but its time is not a number, which separates a missing time from a missing
    // cycle.
    page->SetCycles({1, 2, 3}, {0.0, std::nan(""), 20.0});
    const QString unit = TRangeTimeFormat().ShortUnit;
    EXPECT_EQ(unit, "s");
    EXPECT_EQ(page->StartTimeText(), TRangeTimeFormat().Text(0));
    page->StartCycleChange(2);
    EXPECT_EQ(page->StartTimeText(), "- s");
    // The stop can't lie below the start, so moving the start to 2 took the stop along to the same
    // missing time.
    EXPECT_EQ(page->StopTimeText(), "- s");
    page->StopCycleChange(3);
    EXPECT_EQ(page->StopTimeText(), TRangeTimeFormat().Text(20.0));

    // A time-resolved run in advanced mode counts in its own unit.
    ProgramState().CurrentMeasType = MESSID_ALPHA;
    // The unit is taken from the global program state and not from an argument, so type and mode
    // are both set before the label is read.
    ProgramState().CurrentAdvancedMode = true;
    page->SetCycles({1, 2}, {0.0, 0.5});
    EXPECT_TRUE(page->StartTimeText().endsWith(" ms")) << page->StartTimeText().toStdString();
}

TEST_F(EndPointPagesTest, EnableCorrectionsAndTheBaselineSwitch)
{
    Open(MESSID_FLUO1, TenCycles());
    auto* page = PageOf<TCorrectionPageController>(tpCorrections);
    controller->ShowDefineCalculations(tpCorrections, {});

    // A one-group plate: the "ignore groups" boxes are off; no content box at all turns the median off.
    controller->EnableCorrections(true, false, true, false, true);
    // The enabled states follow the arguments of the call above in the order of these four checks.
    EXPECT_TRUE(page->Blank().Enabled);
    EXPECT_FALSE(page->AllBlanks().Enabled);
    EXPECT_TRUE(page->NegControl().Enabled);
    EXPECT_FALSE(page->AllNegControls().Enabled);
    EXPECT_TRUE(page->MedianEnabled());
    EXPECT_EQ(page->BaselineGroupCaption(), "      Baseline Correction ");
    EXPECT_EQ(page->BaselineCheckCaption(), "");
    controller->EnableCorrections(false, false, false, false, false);
    EXPECT_FALSE(page->MedianEnabled());
    EXPECT_FALSE(page->Baseline().Enabled);
    // The title changes places. With the baseline offered, the group frame bears it and the check
    // box has no text; without it, the frame holds 37 blanks and the check box carries the words.
    EXPECT_EQ(page->BaselineGroupCaption(), QString(37, QLatin1Char(' ')));
    EXPECT_EQ(page->BaselineCheckCaption(), "Baseline Correction");

    // Every switch of the baseline resets the mode to subtraction.
    controller->EnableCorrections(true, true, true, true, true);
    EXPECT_FALSE(page->BaselineControlsEnabled());
    page->CBBaselineClick(true);
    EXPECT_TRUE(page->BaselineControlsEnabled());
    EXPECT_TRUE(page->InputBox().Enabled);
    // Index 1 is the division mode. It is chosen so that the later return to index 0 is a visible
    // reset and not just an untouched value.
    page->SetModeIndex(1);
    EXPECT_EQ(page->ModeIndex(), 1);
    page->CBBaselineClick(false);
    // While the baseline is off no mode is selected at all, which is -1 and not the subtraction
    // index 0.
    EXPECT_EQ(page->ModeIndex(), -1);
    page->CBBaselineClick(true);
    EXPECT_EQ(page->ModeIndex(), 0);

    // Apply: each flag only when its box is enabled and checked.
    page->CBBaselineClick(false);
    page->SetBlank(true);
    page->SetAllNegControls(true);
    page->SetMedianIndex(1);
    // The same three entries are made before and after this call, so what is sent below does not
    // depend on whether enabling the boxes also clears them.
    controller->EnableCorrections(true, true, true, true, true);
    page->SetBlank(true);
    page->SetAllNegControls(true);
    page->SetMedianIndex(1);
    controller->ApplyClick();
    ASSERT_TRUE(corrections);
    // All boxes are enabled here, so the flags expected to be false are those that were not
    // checked. Median index 1 arrives as UseMedian.
    EXPECT_TRUE(corrections->Blank);
    EXPECT_FALSE(corrections->AllBlanks);
    EXPECT_FALSE(corrections->NegControl);
    EXPECT_TRUE(corrections->AllNegControls);
    EXPECT_TRUE(corrections->UseMedian);
    EXPECT_FALSE(corrections->Baseline);
}

TEST_F(EndPointPagesTest, ADivisionBaselineChangedKeepsItsMode)
{
    Open(MESSID_FLUO1, TenCycles());
    TBaseLineObj settings;
    settings.UseDivision = true;
    // The range is added with zero-based cycle indexes, while the page and the request count from
    // 1: 2 and 6 become cycles 3 and 7. AddBaselineRange returns an id, and the settings need the
    // range object behind it.
    settings.Range = chain->Ranges().FindByID(chain->AddBaselineRange(2, 6)); // cycles 3..7
    ASSERT_TRUE(settings.Range);
    int32_t id = -1;
    ASSERT_EQ(manager.CreateBaselineCorrectionProcess(raw->GetID(), settings, id), CreateOK);
    auto* page = PageOf<TCorrectionPageController>(tpCorrections);
    controller->EnableCorrections(true, false, false, false, true);

    OpenChange(tpCorrections, manager.GetProcess(id), raw);
    // Only the two cycles are passed. The division mode is not among the arguments, so it has to
    // come from the process given to OpenChange.
    controller->EditCorrection(3, 7);
    // A baseline process stays one while it is changed, so the content corrections and the
    // baseline switch are hidden and the input is locked.
    EXPECT_FALSE(page->ContentGroupVisible());
    EXPECT_FALSE(page->Baseline().Visible);
    EXPECT_FALSE(page->InputBox().Enabled);
    EXPECT_EQ(page->BaselineGroupCaption(), " Baseline Correction ");
    EXPECT_EQ(page->ModeIndex(), 1);
    EXPECT_EQ(page->StartCycle().Value, 3);
    EXPECT_EQ(page->StopCycle().Value, 7);
    // OK stays disabled until a setting changes, so the round trip needs a change; moving the
    // start from 3 to 2 is that change, and the stop must keep its 7.
    EXPECT_FALSE(controller->IsApplyEnabled());

    page->StartCycleChange(2);
    controller->ApplyClick();
    ASSERT_TRUE(corrections);
    EXPECT_TRUE(corrections->Baseline);
    EXPECT_TRUE(corrections->UseDivision);
    EXPECT_EQ(corrections->Start, 2);
    EXPECT_EQ(corrections->Stop, 7);
    // The content boxes are hidden during this change and must add nothing to the request.
    EXPECT_FALSE(
        corrections->Blank || corrections->AllBlanks || corrections->NegControl || corrections->AllNegControls);
    EXPECT_EQ(page->InputProcess(1), raw);
}

// ---- replicate statistics

TEST_F(EndPointPagesTest, ReplicateStatisticsRoundTrips)
{
    Open(MESSID_FLUO1, TenCycles());
    int32_t id = -1;
    // One process with default settings serves all cases. The values under test reach the page
    // through EditReplStat, so the process only has to exist.
    ASSERT_EQ(manager.CreateReplStatProcess(raw->GetID(), TReplStatObj(), id), CreateOK);
    auto* page = PageOf<TReplStatPageController>(tpReplicateStat);
    ASSERT_TRUE(page);
    // Sent is the percentage expected in the fired settings.
    struct Case {
        TStatCalc Statistic;
        int32_t Percent;
        bool Quantile;
        int32_t Sent;
    };
    std::vector<Case> cases;
    // The loop relies on the enumerators from CALCID_AVG to CALCID_SUM being consecutive, so a
    // statistic added between them is tested without a new row.
    for (int s = CALCID_AVG; s <= CALCID_SUM; ++s)
        cases.push_back({TStatCalc(s), 50, false, 50});
    // The one row with the quantile switch on. Its 75 differs from the 50 of the other rows, so a
    // default sent in its place would fail.
    cases.push_back({CALCID_MEDIAN, 75, true, 75});
    for (const Case& c : cases) {
        SCOPED_TRACE(StatCalcNames[c.Statistic]);
        // The switch is a global and is set before the page opens, so that the showing already
        // works with it.
        EnableQuantile = c.Quantile;
        Reset();
        OpenChange(tpReplicateStat, manager.GetProcess(id), raw);
        EXPECT_EQ(page->MethodBox().Index, 0); // every showing starts with the average
        EXPECT_FALSE(page->InputBox().Enabled);
        controller->EditReplStat(c.Statistic, c.Percent);
        EXPECT_EQ(page->PercentVisible(), c.Quantile);
        controller->DataChanged(); // a control changed
        controller->ApplyClick();
        ASSERT_TRUE(replStat);
        EXPECT_EQ(replStat->CalcTypeID, c.Statistic);
        EXPECT_EQ(replStat->PercentOfMedian, c.Sent);
        // EditReplStat is not given this flag, yet it has to be set in whatever is fired.
        EXPECT_TRUE(replStat->GroupsAreRelevant);
        EXPECT_EQ(page->InputProcess(1), raw);
        // Ends the showing, so the next case opens the page anew and its check for index 0 tests a
        // real reset from the statistic chosen here.
        controller->FormClosed();
    }
}

TEST_F(EndPointPagesTest, TheQuantileFieldOnlyWithItsSwitch)
{
    Open(MESSID_FLUO1, TenCycles());
    auto* page = PageOf<TReplStatPageController>(tpReplicateStat);
    EnableQuantile = true;
    controller->ShowDefineCalculations(tpReplicateStat, {});
    EXPECT_EQ(page->MethodBox().Items.size(), 9);
    // The list is indexed with the enumerator itself, so the order of its entries has to follow
    // TStatCalc.
    EXPECT_EQ(page->MethodBox().Items[CALCID_MEDIAN], "Median / Quantile");
    EXPECT_FALSE(page->PercentVisible());
    page->MethodSelected(CALCID_MEDIAN);
    EXPECT_TRUE(page->PercentVisible());
    struct Entry {
        const char* Text;
        int32_t Sent;
    };
    // The order of the entries matters. "abc" follows a valid 75 and must send 50, so an invalid
    // entry falls back to the median and does not keep the previous number; 33 then shows that the
    // field recovers.
    for (const Entry& e : {Entry {"75", 75}, Entry {"abc", 50}, Entry {"33", 33}}) {
        page->PercentEntered(QString::fromUtf8(e.Text));
        Reset();
        page->MethodSelected(CALCID_MEDIAN);
        controller->ApplyClick();
        ASSERT_TRUE(replStat) << e.Text;
        EXPECT_EQ(replStat->PercentOfMedian, e.Sent) << e.Text;
    }
    page->MethodSelected(CALCID_MAX);
    EXPECT_FALSE(page->PercentVisible());
    // Leaves the page and comes back without closing the form. The return counts as a showing, so
    // the method goes from the maximum back to the average.
    controller->PageChanging(0);
    controller->PageChanging(PageIndexOfType(tpReplicateStat));
    EXPECT_EQ(page->MethodBox().Text(), "Average");
}

// ---- channel calculations

TEST_F(EndPointPagesTest, ChannelCalculationsByMeasurementType)
{
    Open(MESSID_POLAR1, TestRunBuilder(96).MeasurementType(MESSID_POLAR1).Channels(2).Content("A", "X1", {"A01"}));
    auto* page = PageOf<TChannelCalcPageController>(tpChannelCalc);
    ASSERT_TRUE(page);
    controller->ShowDefineCalculations(tpChannelCalc, {});
    // The list depends on the measurement type, so the same index means different methods: 1 is
    // the anisotropy here and delta F in the TR-FRET run below.
    EXPECT_EQ(page->MethodBox().Items, QStringList({"Polarization", "Anisotropy", "Intensity"}));
    EXPECT_FALSE(page->RatioFactorVisible());
    EXPECT_FALSE(page->ChromaticBox().Visible); // one chromatic
    // The old controller is dropped first, so none is alive while the next run is opened.
    controller.reset();

    Open(MESSID_TRF2, TrFretRun(false));
    page = PageOf<TChannelCalcPageController>(tpChannelCalc);
    controller->ShowDefineCalculations(tpChannelCalc, {});
    EXPECT_EQ(page->MethodBox().Items, QStringList({"Ratio", "Delta F"}));
    EXPECT_TRUE(page->RatioFactorVisible());
    EXPECT_FALSE(page->NegControlBox().Visible);
    // Delta F needs a negative control where the ratio needs a multiplier, so the two controls
    // change places.
    page->MethodSelected(1);
    EXPECT_FALSE(page->RatioFactorVisible());
    EXPECT_TRUE(page->NegControlBox().Visible);
    EXPECT_TRUE(page->PicturesVisible());
    EXPECT_FALSE(page->GroupHandlingVisible()); // one group
    EXPECT_TRUE(page->NegControlBox().Text().startsWith("N1")) << page->NegControlBox().Text().toStdString();
    controller->ApplyClick();
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->ChannelCalcTypeID, CHCALCID_DELTAF);
    // With one group there is nothing to choose, and the calculation is sent as one that ignores
    // groups.
    EXPECT_TRUE(channel->IgnoreGroups);
    EXPECT_EQ(channel->NegControlContent, "N1");
}

TEST_F(EndPointPagesTest, ChannelCalculationRoundTrips)
{
    struct Case {
        const char* Name;
        bool TwoGroups;
        TChannelCalc Calculation;
        double Ratio;
        // Together the flags express three choices for a plate with two groups: both off for all
        // groups, or one of them on. No row sets both.
        bool IgnoreGroups, EachGroup;
    };
    // The second row sends the largest accepted multiplier; 1000000.5 is refused in the test after
    // this one.
    const Case cases[] = {
        {"ratio 2.5", false, CHCALCID_RATIO, 2.5, false, false},
        {"ratio at the limit", false, CHCALCID_RATIO, 1000000, false, false},
        {"delta F one group", false, CHCALCID_DELTAF, 1, true, false},
        {"delta F all groups", true, CHCALCID_DELTAF, 1, false, false},
        {"delta F each group", true, CHCALCID_DELTAF, 1, false, true},
        {"delta F ignore groups", true, CHCALCID_DELTAF, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        controller.reset();
        Open(MESSID_TRF2, TrFretRun(c.TwoGroups));
        TChannelCalcObj input;
        input.ChannelCalcTypeID = c.Calculation;
        input.RatioFactor = c.Ratio;
        input.IgnoreGroups = c.IgnoreGroups;
        input.EachGroup = c.EachGroup;
        input.NegControlContent = QStringLiteral("N1");
        // Only the choice for all groups names a particular group. B is used there because a page
        // that fell back to the first group would send A and fail.
        input.NegControlGroup
            = c.TwoGroups && !c.IgnoreGroups && !c.EachGroup ? QStringLiteral("B") : QStringLiteral("A");
        int32_t id = -1;
        ASSERT_EQ(manager.CreateChannelCalcProcess(raw->GetID(), input, id), CreateOK);
        auto* page = PageOf<TChannelCalcPageController>(tpChannelCalc);
        OpenChange(tpChannelCalc, manager.GetProcess(id), raw);
        // The chromatic is passed as 0, and what is fired is compared with the untouched ChromNr
        // of the input.
        controller->EditChannelCalc(
            c.Calculation, 0, c.IgnoreGroups, c.EachGroup, input.NegControlContent, input.NegControlGroup, c.Ratio);
        // Both conditions are needed: a ratio on two groups and delta F on one group show no group
        // choice.
        EXPECT_EQ(page->GroupHandlingVisible(), c.TwoGroups && c.Calculation == CHCALCID_DELTAF);
        if (c.Calculation == CHCALCID_DELTAF && c.TwoGroups) {
            EXPECT_EQ(page->NegControlBox().Text().contains("group:"), !c.IgnoreGroups && !c.EachGroup);
        }
        controller->DataChanged(); // a control changed
        controller->ApplyClick();
        ASSERT_TRUE(channel);
        EXPECT_EQ(channel->ChannelCalcTypeID, input.ChannelCalcTypeID);
        // Compared for delta F too, although the multiplier is hidden there.
        EXPECT_EQ(channel->RatioFactor, input.RatioFactor);
        EXPECT_EQ(channel->ChromNr, input.ChromNr);
        EXPECT_EQ(channel->IgnoreGroups, input.IgnoreGroups);
        EXPECT_EQ(channel->EachGroup, input.EachGroup);
        // The negative control box is shown for delta F only, so the ratio rows leave its values
        // out of the comparison.
        if (c.Calculation == CHCALCID_DELTAF) {
            EXPECT_EQ(channel->NegControlContent, input.NegControlContent);
            EXPECT_EQ(channel->NegControlGroup, input.NegControlGroup);
        }
        EXPECT_EQ(page->InputProcess(1), raw);
    }
}

TEST_F(EndPointPagesTest, InvalidRatioMultipliersAreRefused)
{
    Open(MESSID_TRF2, TrFretRun(false));
    auto* page = PageOf<TChannelCalcPageController>(tpChannelCalc);
    controller->ShowDefineCalculations(tpChannelCalc, {});
    EXPECT_EQ(page->DefaultRatioFactor(), 1.0); // the run has no multiplier
    struct Case {
        const char* Entry;
        int Method;
        const char* Message;
    };
    const Case cases[] = {
        {"1000000.5", 0, "Please insert a ratio factor <= 1000000 !"},
        {"abc", 0, "Please insert a valid ratio factor!"},
        {"abc", 1, "Please insert a valid ratio factor!"}, // checked although delta F hides it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Entry);
        // The request and the boxes are both cleared, because the checks below expect no request
        // and exactly one message for this case.
        Reset();
        boxes.Clear();
        page->MethodSelected(c.Method);
        page->RatioFactorEntered(QString::fromUtf8(c.Entry));
        controller->ApplyClick();
        EXPECT_FALSE(channel);
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().Caption, "Invalid Value");
        EXPECT_EQ(boxes.Last().Text, c.Message);
        // Leaves a valid multiplier behind, so the next case does not change the method with a
        // refused entry in the field.
        page->RatioFactorEntered(QStringLiteral("2"));
    }
}

TEST_F(EndPointPagesTest, NoDualChannelInputFiresNothing)
{
    // The type is a TR-FRET one but the run has no second channel, so no process qualifies as
    // input.
    Open(MESSID_TRF2, TestRunBuilder(96).MeasurementType(MESSID_TRF2).Content("A", "N1", {"A01"}));
    auto* page = PageOf<TChannelCalcPageController>(tpChannelCalc);
    controller->ShowDefineCalculations(tpChannelCalc, {});
    EXPECT_TRUE(page->InputBox().Items.isEmpty());
    EXPECT_EQ(page->InputProcess(1), nullptr);
    // Reports a change, so that OK is not skipped just because nothing was edited. The missing
    // input must then stop the request without a message.
    controller->DataChanged();
    controller->ApplyClick();
    EXPECT_FALSE(channel);
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(EndPointPagesTest, NegativeControlsLoseTheirGroupForEachGroup)
{
    Open(MESSID_TRF2, TrFretRun(true));
    auto* page = PageOf<TChannelCalcPageController>(tpChannelCalc);
    controller->ShowDefineCalculations(tpChannelCalc, {});
    page->MethodSelected(1);
    EXPECT_TRUE(page->GroupHandlingVisible());
    // A copy, since choosing the group handling below changes the list in the box.
    const QStringList grouped = page->NegControlBox().Items;
    // Needed because all_of is true for an empty list.
    ASSERT_FALSE(grouped.isEmpty());
    EXPECT_TRUE(std::all_of(grouped.begin(), grouped.end(), [](const QString& t) { return t.contains("group:"); }));
    EXPECT_TRUE(page->NegControlBox().Text().startsWith("N1"));
    // Index 1 is the choice for each group, as the fired flags confirm.
    page->GroupHandlingSelected(1);
    const QStringList plain = page->NegControlBox().Items;
    EXPECT_TRUE(std::none_of(plain.begin(), plain.end(), [](const QString& t) { return t.contains("group:"); }));
    // The chosen entry is kept by its text.
    EXPECT_TRUE(page->NegControlBox().Text().startsWith("N1"));
    controller->ApplyClick();
    ASSERT_TRUE(channel);
    EXPECT_TRUE(channel->EachGroup);
    EXPECT_FALSE(channel->IgnoreGroups);
}

// ---- spectrum calculations

TEST_F(EndPointPagesTest, SpectrumCalculationRoundTrips)
{
    Open(MESSID_SPECTRO,
        TestRunBuilder(96)
            .MeasurementType(MESSID_SPECTRO)
            .Cycles(10)
            .Spectra(400, 450, 10)
            .Content("A", "B1", {"A01"})
            .Content("A", "X1", {"A02"}));
    ASSERT_TRUE(raw->Spectra());
    auto* page = PageOf<TSpecCalcPageController>(tpSpecCalc);
    ASSERT_TRUE(page);

    // Without blank-corrected spectra only "Spectrum".
    auto* rawData = dynamic_cast<TRawDataProcess*>(raw);
    // Dropped before the showing, since the input list offers what the run holds then.
    // UpdateBlankCorrectedSpectra brings the spectra back for the round trips.
    ASSERT_TRUE(rawData->DropBlankCorrectedSpectra());
    controller->ShowDefineCalculations(tpSpecCalc, {});
    EXPECT_EQ(page->InputBox().Items, QStringList({"Spectrum"}));
    // The page starts with the first and the last cycle of the run.
    EXPECT_EQ(page->CycleBox(1).Text(), "1");
    EXPECT_EQ(page->CycleBox(2).Text(), "10");
    // The arguments are the box number and a zero-based entry, so this puts cycle 10 into box 1.
    // Box 2 held that cycle and has to move to 1.
    page->CycleSelected(1, 9);
    EXPECT_EQ(page->CycleBox(2).Text(), "1"); // the cycles always differ
    EXPECT_FALSE(page->PercentageVisible());
    page->MethodSelected(1);
    EXPECT_EQ(page->OperatorText(), "divided by");
    EXPECT_TRUE(page->PercentageVisible());
    // Checked on purpose before the method goes back, so the percentage has to disappear even
    // while it is set.
    page->PercentageChange(true);
    page->MethodSelected(0);
    EXPECT_EQ(page->OperatorText(), "minus");
    EXPECT_FALSE(page->PercentageVisible());
    controller->FormClosed();

    ASSERT_TRUE(rawData->UpdateBlankCorrectedSpectra());
    struct Case {
        TSpectrumDataCalcType Method;
        bool BlankCorrected, Percentage;
    };
    // The last row repeats the ratio with both flags off, so a blank correction or percentage left
    // over from the row before would show.
    for (const Case& c :
        {Case {scDifference, false, false}, Case {scRatio, true, true}, Case {scRatio, false, false}}) {
        SCOPED_TRACE(int(c.Method));
        Reset();
        TSpecCalcObj input;
        // The settings count cycles from 0 and the boxes from 1, so 2 and 7 appear as "3" and "8".
        input.Cycle1 = 2;
        input.Cycle2 = 7;
        input.Method = c.Method;
        input.BlankCorrected = c.BlankCorrected;
        input.AsPercentage = c.Percentage;
        // The raw data process stands in for the edited process as well as the input, because
        // EditSpecCalc supplies all the settings.
        OpenChange(tpSpecCalc, raw, raw);
        EXPECT_EQ(page->InputBox().Items, QStringList({"Spectrum", "Spectrum blank corrected"}));
        controller->EditSpecCalc(input);
        EXPECT_EQ(page->CycleBox(1).Text(), "3");
        EXPECT_EQ(page->CycleBox(2).Text(), "8");
        // Selects entry 7, which box 2 already shows as cycle 8. It counts as a change for OK but
        // leaves the expected values as they are.
        page->CycleSelected(2, 7);
        controller->ApplyClick();
        ASSERT_TRUE(spectrum);
        EXPECT_EQ(spectrum->Cycle1, input.Cycle1);
        EXPECT_EQ(spectrum->Cycle2, input.Cycle2);
        EXPECT_EQ(spectrum->Method, input.Method);
        EXPECT_EQ(spectrum->BlankCorrected, input.BlankCorrected);
        EXPECT_EQ(spectrum->AsPercentage, input.AsPercentage);
        EXPECT_EQ(page->InputProcess(1), raw);
        controller->FormClosed();
    }
}

TEST_F(EndPointPagesTest, TheRunsRatioMultiplierIsTheDefault)
{
    struct Case {
        const char* Name;
        std::optional<double> Multiplier;
        double Expected;
    };
    const Case cases[] = {{"absent", std::nullopt, 1.0}, {"3.5", 3.5, 3.5}, {"NaN", std::nan(""), 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        controller.reset();
        // The builder is kept in a variable because the parameter has to be part of the run before
        // Open uses it.
        TestRunBuilder run = TrFretRun(false);
        if (c.Multiplier) {
            TResultRecord record;
            // The kind names the member that holds the value, so it is set together with Double.
            record.Kind = tpDouble;
            record.Double = *c.Multiplier;
            run.Parameter(SP_RatioMult, record);
        }
        Open(MESSID_TRF2, run);
        auto* page = PageOf<TChannelCalcPageController>(tpChannelCalc);
        // Read before the page is shown: the default is known once the controller exists, and
        // after the showing it must also have reached the selected calculation.
        EXPECT_EQ(page->DefaultRatioFactor(), c.Expected);
        controller->ShowDefineCalculations(tpChannelCalc, {});
        EXPECT_EQ(page->SelectedCalculation()->RatioFactor, c.Expected);
    }
}
