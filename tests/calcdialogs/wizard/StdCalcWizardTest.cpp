// The standard-curve wizard over a headless form: the steps a run offers, runs through a scripted process manager
// over the real one (creation order, sources, reuse, a failure at each step rolled back), and the steps' rules.
#include "calcdialogs/wizard/StdCalcWizard.h"
#include "calcdialogs/CalculationController.h"
#include "core/ProgramState.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "data/testruns/TestRun.h"
#include "engine/kinds/curves/KineticProcess.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "tests/support/gui/ScriptedEngineProcessManager.h"
#include "tools/harness/EngineTestRuns.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Standards S1..S4 (concentrations 1..4) in A01..A04, samples in B01..B02, optionally a blank in H12 whose values
// stay low; the values grow with the column and, per cycle, with the column too, so every kinetic and ratio result
// still orders the standards.
TestRunBuilder WizardStandardsRun(bool blank, int cycles = 1)
{
    TestRunBuilder builder(96);
    builder.Cycles(cycles)
        .Content("A", "S1", {"A01"}, 1)
        .Content("A", "S2", {"A02"}, 2)
        .Content("A", "S3", {"A03"}, 3)
        .Content("A", "S4", {"A04"}, 4)
        .Content("A", "X1", {"B01", "B02"});
    if (blank)
        builder.Content("A", "B1", {"H12"});
    // At cycle 0 on the first channel and chromatic, A03 gives 20 + 3 * 10 = 50 and at cycle 4 it
    // gives 20 + 3 * 14 = 62. That is 3 per cycle, so the slope of each standard equals its column
    // and its concentration.
    builder.Values([](const TWell& well, int channel, int chromatic, int cycle) {
        if (well.Name() == QStringLiteral("H12"))
            return 10.0 + cycle;
        const int column = well.Name().mid(1).toInt();
        return 20.0 + column * (10.0 + cycle) + 5 * channel + 3 * chromatic;
    });
    return builder;
}

// Wraps a number as a run parameter. The kind has to be set along with the value, since it tells
// which member of the record holds it.
TResultRecord RatioRecord(double value)
{
    TResultRecord record;
    record.Kind = tpDouble;
    record.Double = value;
    return record;
}

// A well of plate 0 gets an injection at that cycle.
void WizardInject(TProcessChain& chain, const QString& wellName, int32_t cycle, double volume)
{
    // The well is looked up by name on the first plate. A name that matches no well leaves the
    // chain unchanged without any error.
    TPlate* plate = chain.PlateManager()->GetPlate(0);
    for (int i = 0; i < plate->WellCount(); ++i)
        if (plate->GetWell(i)->Name() == wellName)
            plate->GetWell(i)->AddInjection(std::make_unique<TInjection>(0, volume, cycle, -1.0, -1, -1));
}

// The ids come in the chain's own order, so comparing two of these lists shows an added, a removed
// and a moved process alike.
TIArray WizardProcessIds(const TProcessChain& chain)
{
    TIArray ids;
    for (int i = 0; i < chain.GetProcessCount(); ++i)
        ids.push_back(chain.GetProcessByIndex(i)->GetID());
    return ids;
}

// Runs the wizard without a window. Its process creation goes through the scripted manager, which
// records every call and either passes it on to the engine's manager or answers in its place. The
// tests compare those calls with the chain and with the events recorded here.
class StdCalcWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        TestRunSigned = false;
    }
    void TearDown() override
    {
        factory.FreeStdCalcWizard();
        TestRunSigned = false;
        ResetProgramState();
    }
    // The wizard of a new chain, its events recorded, shown.
    TStdCalcWizard& Open(TestRun run, bool show = true, const std::function<void(TProcessChain&)>& prepare = {})
    {
        chain = &manager.OpenRun(std::move(run), ++runNumber);
        // Ranges and injections have to be on the chain before the wizard is made, because the
        // steps it offers depend on them.
        if (prepare)
            prepare(*chain);
        IStdCalcWizard* wizard = factory.GetStdCalcWizard(chain, false, false);
        EXPECT_NE(wizard, nullptr);
        wizard->SetEvents(
            [this](IStdCalcWizard*, const std::vector<TEvaluationProcess*>& created, TEvaluationProcess* standards) {
                // The second event says whether a calculation is running: it hands over the wizard
                // at the start and null when the run is aborted, recorded as true and false.
                confirmed.push_back({created, standards});
            },
            [this](IStdCalcWizard* busy) { calculating.push_back(busy != nullptr); });
        if (show)
            wizard->Show();
        return *factory.Wizard();
    }
    // Injection at cycle 5 of 10, range 1 over cycles 1..4 and range 2 over 5..10, with a blank.
    TStdCalcWizard& OpenInjectionRun()
    {
        return Open(WizardStandardsRun(true, 10).Build(), true, [](TProcessChain& c) {
            WizardInject(c, QStringLiteral("A01"), 5, 20);
            c.AddRange(0, 3);
            c.AddRange(4, 9);
        });
    }
    QString LastBox() const { return boxes.Count() ? boxes.Last().Text : QString(); }

    ScopedScriptedMessageBoxes boxes;
    // The order of these members matters. The scripted manager wraps the one before it and is
    // installed after it, and destruction runs the other way: factory, installation, scripted
    // manager, manager.
    ScopedProcessManager manager;
    ScriptedEngineProcessManager scripted {manager};
    TScopedInstall<IEngineProcessManager> install {EngineProcessManagerInstance(), &scripted};
    TCalcDialogsFactory factory;
    TProcessChain* chain = nullptr;
    int32_t runNumber = 10;
    struct Confirmed {
        std::vector<TEvaluationProcess*> Created;
        TEvaluationProcess* Standards;
    };
    std::vector<Confirmed> confirmed;
    std::vector<bool> calculating;
};

std::vector<int> WizardKinds(const TStdCalcWizard& wizard)
{
    std::vector<int> kinds;
    for (const auto& step : wizard.Steps())
        kinds.push_back(step->Kind());
    return kinds;
}

} // namespace

TEST_F(StdCalcWizardTest, OffersTheStepsTheRunNeedsStackedInOrder)
{
    struct Case {
        const char* Name;
        std::function<TestRun()> Run;
        std::function<void(TProcessChain&)> Prepare;
        std::vector<int> Kinds;
        std::vector<int> Tops;
        int FormHeight;
        QString BasedOn;
    };
    // A step takes its height plus a gap of 10, and the first one starts at 65. With two ranges
    // the kinetic step is 112 high, so the next top is 65 + 122 = 187 and, after the range step's
    // 108, 295. The form's height is the sum of all steps, 120 for the standard curve included,
    // plus 140. The polarisation run has two channels and still gets no wavelength step.
    const std::vector<Case> cases = {
        {"end point with blanks", [] { return WizardStandardsRun(true).Build(); }, {}, {wkBlankCorr, wkStdCurve},
            {65, 129}, 324, "raw data."},
        {"polarisation over five cycles",
            [] { return WizardStandardsRun(true, 5).MeasurementType(MESSID_POLAR1).Channels(2).Build(); }, {},
            {wkBlankCorr, wkKinetic, wkStdCurve}, {65, 129, 221}, 64 + 92 + 120 + 140, "polarization data."},
        {"two channels", [] { return WizardStandardsRun(false).Channels(2).Build(); }, {}, {wkChromCalc, wkStdCurve},
            {65, 173}, 108 + 120 + 140, "raw data."},
        {"two chromatics",
            [] { return WizardStandardsRun(false).Chromatic("485", "520").Chromatic("544", "590").Build(); }, {},
            {wkChromCalc, wkStdCurve}, {65, 173}, 108 + 120 + 140, "raw data."},
        {"injection with two ranges", [] { return WizardStandardsRun(false, 10).Build(); },
            [](TProcessChain& c) {
                // The run has no blank, so the kinetic step comes first. The injection together
                // with the two ranges is what brings in the range step.
                WizardInject(c, QStringLiteral("A02"), 5, 20);
                c.AddRange(0, 3);
                c.AddRange(4, 9);
            },
            {wkKinetic, wkRangeCalc, wkStdCurve}, {65, 187, 295}, 122 + 108 + 120 + 140, "raw data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TStdCalcWizard& wizard = Open(c.Run(), true, c.Prepare);
        EXPECT_EQ(WizardKinds(wizard), c.Kinds);
        std::vector<int> tops;
        for (const auto& step : wizard.Steps()) {
            tops.push_back(step->Top());
            // The top was appended just before, so the size of the list is the expected number,
            // counted from 1.
            EXPECT_EQ(step->Number(), int(tops.size()));
            EXPECT_TRUE(step->Visible());
            EXPECT_EQ(step->Left(), 45);
        }
        EXPECT_EQ(tops, c.Tops);
        EXPECT_EQ(wizard.FormHeight(), c.FormHeight);
        EXPECT_EQ(wizard.BasedOnText(), c.BasedOn);
        // Step returns null for a kind the run does not offer, so one loop can check all the
        // cases. With two channels the wavelengths differ by channel, A and B at index 0; with one
        // channel they differ by chromatic, index 0 and 1 of A.
        if (auto* chrom = wizard.Step<TChromCalcController>(wkChromCalc)) {
            const bool channels = chain->GetChannelCount() > 1;
            EXPECT_EQ(chrom->FirstWavelength().ChannelName, "A");
            EXPECT_EQ(chrom->SecondWavelength().ChannelName, channels ? "B" : "A");
            EXPECT_EQ(chrom->SecondWavelength().ChromaticIndex, channels ? 0 : 1);
            EXPECT_EQ(chrom->OperationNames().at(chrom->OperationIndex()), "divided by");
            EXPECT_TRUE(chrom->RatioVisible());
        }
        if (auto* kinetic = wizard.Step<TKinCalcController>(wkKinetic)) {
            ASSERT_NE(kinetic->Range1(), nullptr);
            EXPECT_EQ(kinetic->Range1(), chain->Ranges().GetItem(0));
            EXPECT_EQ(kinetic->Method()->KineticCalcTypeID, KINID_AVERAGE);
            EXPECT_EQ(kinetic->Methods().size(), 7u);
            // A second range adds a row of 30: the height goes from 82 to 112 and the method box
            // moves from 48 to 78. The range step points to the same range objects as the kinetic
            // step, not to copies.
            if (auto* range = wizard.Step<TRangeCalcController>(wkRangeCalc)) {
                EXPECT_TRUE(kinetic->TwoRanges());
                EXPECT_EQ(kinetic->InjectionCycle(), 5);
                EXPECT_EQ(kinetic->Height(), 112);
                EXPECT_EQ(kinetic->MethodBoxTop(), 78);
                EXPECT_EQ(kinetic->Range2(), chain->Ranges().GetItem(1));
                EXPECT_EQ(range->FirstRange(), kinetic->Range1());
                EXPECT_EQ(range->SecondRange(), kinetic->Range2());
                EXPECT_EQ(range->Operation(), RGCALCID_DIV);
            } else {
                // This branch is reached by the polarisation run, which has five cycles and
                // therefore a last index of 4.
                EXPECT_FALSE(kinetic->TwoRanges());
                EXPECT_EQ(kinetic->Height(), 82);
                EXPECT_EQ(kinetic->MethodBoxTop(), 48);
                // The chain had no range: one over every cycle was added.
                EXPECT_EQ(kinetic->Range1()->GetStopIndex(), 4);
            }
        }
        factory.FreeStdCalcWizard();
    }
}

TEST_F(StdCalcWizardTest, AWizardIsKeptPerChainAndNotMadeForAChainThatIsNotReady)
{
    TStdCalcWizard& first = Open(WizardStandardsRun(true).Build());
    // The same chain gets the same wizard back, even though the two flags differ from those it was
    // made with.
    EXPECT_EQ(factory.GetStdCalcWizard(chain, true, true), &first);
    TProcessChain* firstChain = chain;
    TProcessChain& second = manager.OpenRun(WizardStandardsRun(false).Build(), 99);
    // Asking for another chain replaces the factory's wizard, so the first reference must not be
    // used from here on.
    IStdCalcWizard* other = factory.GetStdCalcWizard(&second, false, false);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(factory.Wizard()->Chain(), &second);
    EXPECT_NE(factory.Wizard()->Chain(), firstChain);
    // The first one's form was closed: the event came with nothing.
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_TRUE(confirmed[0].Created.empty());
    // A chain without a run and a null chain both yield null, so callers have to test the result
    // before using it.
    TProcessChain empty;
    EXPECT_EQ(factory.GetStdCalcWizard(&empty, false, false), nullptr);
    EXPECT_EQ(factory.GetStdCalcWizard(nullptr, false, false), nullptr);
}

TEST_F(StdCalcWizardTest, ARunCreatesEachStepOnThePreviousOneAndReportsThem)
{
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "range boxes swapped" : "range boxes in order");
        TStdCalcWizard& wizard = OpenInjectionRun();
        // Setting the first box to entry 1 moves the second to entry 0, so range 2 is divided by
        // range 1.
        if (swapped)
            wizard.Step<TRangeCalcController>(wkRangeCalc)->SelectEntry(0, 1);
        // The recorders belong to the fixture and still hold the calls of the previous round, so
        // they are emptied before the run.
        scripted.Calls.clear();
        confirmed.clear();
        calculating.clear();
        const int32_t raw = chain->GetRawDataProcessID();
        wizard.PerformCalculations();
        // The ids are read by position further down, so a wrong number or order of calls has to
        // end the test here.
        ASSERT_EQ(scripted.Operations(),
            (QStringList {"CreateCorrectionProcess", "CreateKineticProcess", "CreateKineticProcess",
                "CreateTableCalcProcess", "CreateStandardsCalcProcess"}))
            << LastBox().toStdString();
        std::vector<int32_t> ids;
        for (const auto& call : scripted.Calls) {
            EXPECT_EQ(call.Result, CreateOK);
            ids.push_back(call.Id);
        }
        const int32_t blank = ids[0];
        const int32_t k1 = ids[1];
        const int32_t k2 = ids[2];
        EXPECT_EQ(scripted.Calls[0].Sources, TIArray {raw});
        EXPECT_EQ(scripted.Calls[1].Sources, TIArray {blank});
        EXPECT_EQ(scripted.Calls[2].Sources, TIArray {blank});
        // Swapping the boxes does not change the order of creation: range 1 is still calculated
        // first. Only the sources of the table calculation change places.
        EXPECT_EQ(scripted.Calls[3].Sources, swapped ? (TIArray {k2, k1}) : (TIArray {k1, k2}));
        EXPECT_EQ(scripted.Calls[4].Sources, TIArray {ids[3]});
        auto* first = dynamic_cast<TKineticProcess*>(chain->GetProcessByID(k1));
        auto* second = dynamic_cast<TKineticProcess*>(chain->GetProcessByID(k2));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->Settings().Range, chain->Ranges().GetItem(0));
        EXPECT_EQ(second->Settings().Range, chain->Ranges().GetItem(1));

        // The list with the standards process, then nothing from the closing form.
        ASSERT_EQ(confirmed.size(), 2u);
        ASSERT_EQ(confirmed[0].Created.size(), 5u);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(confirmed[0].Created[i]->GetID(), ids[i]);
        EXPECT_EQ(confirmed[0].Standards, chain->GetProcessByID(ids[4]));
        EXPECT_TRUE(confirmed[1].Created.empty());
        EXPECT_EQ(confirmed[1].Standards, nullptr);
        // A run that succeeds reports its start and nothing more; the closing false is sent for an
        // aborted one.
        EXPECT_EQ(calculating, std::vector<bool> {true});
        EXPECT_FALSE(wizard.IsVisible());
        factory.FreeStdCalcWizard();
    }
}

TEST_F(StdCalcWizardTest, AFailureAtAnyStepClosesWhatTheRunMadeLeavesFirst)
{
    // The messages stand in the order of the creation calls, so one index picks both the call that
    // fails and the text expected for it. The last one also lists the errors of the fit, one per
    // line.
    const QStringList messages
        = {"Error creating blank correction!", "Error creating kinetic calculation based on Range1!",
            "Error creating kinetic calculation based on Range2!", "Error creating range calculation!",
            "Error creating standard curve:\rGroup A: Not enough standards\rGroup B: Not enough standards"};
    for (int failing = 0; failing < messages.size(); ++failing) {
        SCOPED_TRACE(failing);
        TStdCalcWizard& wizard = OpenInjectionRun();
        const TIArray before = WizardProcessIds(*chain);
        // The number of the last process is compared as well, since a rollback that removed the
        // processes but kept the counter would leave a gap in the numbering.
        const int32_t lastBefore = chain->LastProcessNum();
        scripted.Calls.clear();
        scripted.Closed.clear();
        confirmed.clear();
        calculating.clear();
        scripted.FitErrors = {"Group A: Not enough standards", "Group B: Not enough standards"};
        // Returning no value lets the call through to the engine's manager, so the steps before
        // the failing one create actual processes that have to be rolled back.
        scripted.Answer = [failing](const QString&, int index) -> std::optional<int32_t> {
            if (index == failing)
                return CreateFailed;
            return std::nullopt;
        };
        const int boxesBefore = boxes.Count();
        wizard.PerformCalculations();
        scripted.Answer = nullptr;

        // With the third call failing there are three calls, and the first two are closed as
        // second, then first. A process has to go before the one it is based on. When the very
        // first call fails there is nothing to close and the expected list is empty.
        ASSERT_EQ(int(scripted.Calls.size()), failing + 1);
        ASSERT_EQ(boxes.Count(), boxesBefore + 1);
        EXPECT_EQ(boxes.Last().Text, messages[failing]);
        EXPECT_EQ(boxes.Last().Caption, "Creating Process...");
        EXPECT_EQ(boxes.Last().Icon, ICON_STOP);
        // Exactly the processes made before, last first, each closed.
        std::vector<std::pair<int32_t, bool>> expected;
        for (int i = failing - 1; i >= 0; --i)
            expected.emplace_back(scripted.Calls[size_t(i)].Id, true);
        EXPECT_EQ(scripted.Closed, expected);
        EXPECT_EQ(WizardProcessIds(*chain), before);
        EXPECT_EQ(chain->LastProcessNum(), lastBefore);
        // Told as aborted, confirmed with nothing, the form stays open for corrections.
        EXPECT_EQ(calculating, (std::vector<bool> {true, false}));
        ASSERT_EQ(confirmed.size(), 1u);
        EXPECT_TRUE(confirmed[0].Created.empty());
        EXPECT_TRUE(wizard.IsVisible());
        factory.FreeStdCalcWizard();
    }
}

TEST_F(StdCalcWizardTest, AProcessTheChainKeepsIsNamedInTheErrorBox)
{
    TStdCalcWizard& wizard = OpenInjectionRun();
    // The next free id goes to the first process the run makes, the blank correction, so its
    // closing can be refused before it exists.
    const int32_t next = chain->GetNextProcessID();
    scripted.RefuseClose = {next};
    scripted.Answer = [](const QString& operation, int) -> std::optional<int32_t> {
        if (operation == QStringLiteral("CreateTableCalcProcess"))
            return CreateFailed;
        return std::nullopt;
    };
    wizard.PerformCalculations();
    // The table calculation is the fourth call and fails, which leaves the blank correction and
    // two kinetic processes to be closed.
    ASSERT_EQ(scripted.Calls.size(), 4u);
    ASSERT_EQ(scripted.Calls[0].Id, next);
    TEvaluationProcess* kept = chain->GetProcessByID(next);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(LastBox(),
        "Error creating range calculation!\rThese processes could not be removed again: " + kept->GetFullName());
    // The others went, leaves first.
    EXPECT_EQ(scripted.Closed.size(), 3u);
    EXPECT_EQ(chain->GetProcessByID(scripted.Calls[1].Id), nullptr);
    EXPECT_EQ(chain->GetProcessByID(scripted.Calls[2].Id), nullptr);
}

TEST_F(StdCalcWizardTest, ExistingProcessesAreReusedAndNeverClosed)
{
    TStdCalcWizard& wizard = OpenInjectionRun();
    wizard.PerformCalculations();
    ASSERT_EQ(confirmed.size(), 2u);
    auto* standards = dynamic_cast<TStandardsCalcProcess*>(confirmed[0].Standards);
    ASSERT_NE(standards, nullptr);
    // The ids after the first complete run are the reference for both later runs, neither of which
    // may add or remove a process.
    const TIArray made = WizardProcessIds(*chain);

    // Again, failing at the standard curve: the four equal processes are found and stay.
    wizard.Show();
    scripted.Calls.clear();
    scripted.Closed.clear();
    scripted.Answer = [](const QString& operation, int) -> std::optional<int32_t> {
        if (operation == QStringLiteral("CreateStandardsCalcProcess"))
            return CreateFailed;
        return std::nullopt;
    };
    wizard.PerformCalculations();
    scripted.Answer = nullptr;
    ASSERT_EQ(scripted.Calls.size(), 5u);
    // An equal process is answered with CreateExists and used as the source of the next step. It
    // was not made by this run, so the rollback leaves it alone.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(scripted.Calls[i].Result, CreateExists);
    EXPECT_TRUE(scripted.Closed.empty());
    EXPECT_EQ(WizardProcessIds(*chain), made);
    // No fit errors were scripted here, so the message ends with the colon.
    EXPECT_EQ(LastBox(), "Error creating standard curve:");

    // A second OK with unchanged steps but a logarithmic y axis: nothing new, the standard curve takes the axis.
    confirmed.clear();
    // The form stayed open after the failure, so the run can be repeated without showing it again.
    wizard.Step<TStdCalcController>(wkStdCurve)->SetLogY(true);
    wizard.PerformCalculations();
    EXPECT_EQ(WizardProcessIds(*chain), made);
    ASSERT_EQ(confirmed.size(), 2u);
    // The list names only new processes and is empty, while the standards process is still handed
    // over, so a receiver must not take an empty list for a failed run.
    EXPECT_TRUE(confirmed[0].Created.empty());
    EXPECT_EQ(confirmed[0].Standards, standards);
    EXPECT_TRUE(standards->GetYValuesLog());
    EXPECT_FALSE(standards->GetToggle());
}

TEST_F(StdCalcWizardTest, ASingleCycleRangeStopsTheRunAndRollsBack)
{
    TStdCalcWizard& wizard = OpenInjectionRun();
    auto* kinetic = wizard.Step<TKinCalcController>(wkKinetic);
    kinetic->SelectMethod(0); // "Slope"
    // The bounds are set on the range itself and not through the step's StopChanged, which would
    // have switched the method to "Average". So the slope method meets a single cycle and the
    // check made during the run is reached.
    chain->Ranges().GetItem(0)->SetBounds(2, 2);
    const TIArray before = WizardProcessIds(*chain);
    wizard.PerformCalculations();
    EXPECT_EQ(LastBox(),
        "A range with only one cycle/interval is not allowed\rin combination with this calculation method!\rPlease "
        "change the method or the range boundaries!");
    // The blank correction made before the check went again.
    EXPECT_EQ(scripted.Operations(), QStringList {"CreateCorrectionProcess"});
    EXPECT_EQ(WizardProcessIds(*chain), before);
    EXPECT_EQ(calculating, (std::vector<bool> {true, false}));
    EXPECT_TRUE(wizard.IsVisible());
}

TEST_F(StdCalcWizardTest, TheKineticStepHandsOnItsThresholdAndSlopeUnit)
{
    TStdCalcWizard& wizard = OpenInjectionRun();
    auto* kinetic = wizard.Step<TKinCalcController>(wkKinetic);
    kinetic->SelectMethod(1); // time to threshold
    EXPECT_TRUE(kinetic->ThresholdVisible());
    EXPECT_FALSE(kinetic->SlopeTypeVisible());
    // The text is kept as typed and is read as a number only when the run starts, so the error
    // appears there and not here.
    kinetic->SetThresholdText(QStringLiteral("x"));
    const TIArray before = WizardProcessIds(*chain);
    wizard.PerformCalculations();
    ASSERT_GE(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Last().Text.contains("Please insert a valid threshold!"));
    EXPECT_EQ(WizardProcessIds(*chain), before);

    kinetic->SetThresholdText(QStringLiteral("60"));
    kinetic->SelectSlopeType(stMin);
    // The earlier run was aborted and left the form open, so the corrected threshold is used by
    // the same wizard.
    wizard.PerformCalculations();
    EXPECT_EQ(scripted.LastKinetic.KineticCalcTypeID, KINID_TIMETOTHRESH);
    EXPECT_EQ(scripted.LastKinetic.ThresholdValue, 60.0);

    // The slope unit shown for "Slope" goes with it.
    factory.FreeStdCalcWizard();
    // A new chain and a new wizard, so the slope unit starts at its default again and not at the
    // one selected above.
    TStdCalcWizard& again = OpenInjectionRun();
    auto* slope = again.Step<TKinCalcController>(wkKinetic);
    EXPECT_EQ(slope->SlopeIndex(), int(stSec));
    slope->SelectMethod(0);
    EXPECT_TRUE(slope->SlopeTypeVisible());
    slope->SelectSlopeType(stMin);
    again.PerformCalculations();
    EXPECT_EQ(scripted.LastKinetic.KineticCalcTypeID, KINID_SLOPE);
    EXPECT_EQ(scripted.LastKinetic.SlopeType, stMin);
}

TEST_F(StdCalcWizardTest, WavelengthBoxesSwapAndTheMultiplierFallsBackToTheRuns)
{
    TStdCalcWizard& wizard
        = Open(WizardStandardsRun(false).Channels(2).Parameter(SP_RatioMult, RatioRecord(1000)).Build());
    auto* chrom = wizard.Step<TChromCalcController>(wkChromCalc);
    ASSERT_NE(chrom, nullptr);
    // The first argument is the box and the second the entry. Choosing an entry that the other box
    // holds makes the two swap, so they cannot show the same wavelength: box 0 takes B and box 1
    // gets A.
    chrom->SelectEntry(0, 1);
    EXPECT_EQ(chrom->FirstIndex(), 1);
    EXPECT_EQ(chrom->SecondIndex(), 0);
    EXPECT_EQ(chrom->FirstWavelength().ChannelName, "B");
    EXPECT_EQ(chrom->SecondWavelength().ChannelName, "A");
    // The same works from the second box: it takes B back and the first returns to A.
    chrom->SelectEntry(1, 1);
    EXPECT_EQ(chrom->FirstWavelength().ChannelName, "A");

    struct Case {
        QString Text;
        double Factor;
    };
    // A text that is no number, an empty one and a number as large as 1e200 all give the run's
    // multiplier of 1000; of these texts only "2" is taken as typed.
    for (const Case& c : {Case {"2", 2.0}, Case {"abc", 1000.0}, Case {"", 1000.0}, Case {"1e200", 1000.0}}) {
        SCOPED_TRACE(c.Text.toStdString());
        factory.FreeStdCalcWizard();
        TStdCalcWizard& fresh
            = Open(WizardStandardsRun(false).Channels(2).Parameter(SP_RatioMult, RatioRecord(1000)).Build());
        auto* step = fresh.Step<TChromCalcController>(wkChromCalc);
        step->SetRatioText(c.Text);
        EXPECT_EQ(step->GetRatioFactor(), c.Factor);
    }
    // Without the run's multiplier: 1.
    factory.FreeStdCalcWizard();
    auto* plain = Open(WizardStandardsRun(false).Channels(2).Build()).Step<TChromCalcController>(wkChromCalc);
    plain->SetRatioText(QStringLiteral("x"));
    EXPECT_EQ(plain->GetRatioFactor(), 1.0);
    // Unchecked, the step offers nothing and is skipped.
    plain->CheckBoxClick(false);
    EXPECT_FALSE(plain->Enabled());
    EXPECT_EQ(plain->FirstIndex(), -1);
    EXPECT_FALSE(plain->RatioVisible());
    // With one cycle and no blank the wavelength step is the only one before the standard curve,
    // so once it is unchecked a single call remains.
    factory.Wizard()->PerformCalculations();
    EXPECT_EQ(scripted.Operations(), QStringList {"CreateStandardsCalcProcess"});
}

TEST_F(StdCalcWizardTest, CycleEditsFollowTheRangeRules)
{
    TStdCalcWizard& wizard = OpenInjectionRun();
    auto* kinetic = wizard.Step<TKinCalcController>(wkKinetic);
    TRange* range1 = chain->Ranges().GetItem(0);
    // The boxes count cycles from 1 and the ranges from 0, so the range 0 to 3 is shown as 1 to 4.
    EXPECT_EQ(kinetic->CycleMaximum(), 10);
    EXPECT_EQ(kinetic->StartValue(0), 1);
    EXPECT_EQ(kinetic->StopValue(0), 4);

    // Range 1 stops at cycle 4, so a start of 6 is refused with a message, and both the box and
    // the range keep their old value. Below, a stop of 2 is refused in the same way for range 2,
    // which starts at cycle 5.
    kinetic->StartChanged(0, 6);
    EXPECT_EQ(
        LastBox(), "The stop cycle must be higher or equal the start cycle!\rPlease change the range boundaries!");
    EXPECT_EQ(kinetic->StartValue(0), 1);
    EXPECT_EQ(range1->GetStartIndex(), 0);
    kinetic->StopChanged(1, 2);
    EXPECT_EQ(LastBox(), "The start cycle must be less or equal the stop cycle!\rPlease change the range boundaries!");
    EXPECT_EQ(kinetic->StopValue(1), 10);

    kinetic->StartChanged(0, 2);
    EXPECT_EQ(range1->GetStartIndex(), 1);
    EXPECT_EQ(kinetic->StartValue(0), 2);

    // A single cycle with "Slope": "Average".
    kinetic->SelectMethod(0);
    // Start and stop are now both 2. A slope needs more than one cycle, so the step changes the
    // method on its own and without a message.
    kinetic->StopChanged(0, 2);
    EXPECT_EQ(range1->GetStopIndex(), 1);
    EXPECT_EQ(kinetic->Method()->KineticCalcTypeID, KINID_AVERAGE);

    // A signed run's ranges stay as they are.
    TestRunSigned = true;
    // An edit in a signed run is dropped silently: the range stays at index 1, the box goes back
    // to 2 and the number of message boxes does not change.
    const int boxesBefore = boxes.Count();
    EXPECT_FALSE(kinetic->RangesEditable());
    kinetic->StopChanged(0, 5);
    EXPECT_EQ(range1->GetStopIndex(), 1);
    EXPECT_EQ(kinetic->StopValue(0), 2);
    EXPECT_EQ(boxes.Count(), boxesBefore);
}

TEST_F(StdCalcWizardTest, ADeletedRangeRebindsAShownWizardAndFreesAHiddenOne)
{
    TStdCalcWizard& wizard = OpenInjectionRun();
    auto* kinetic = wizard.Step<TKinCalcController>(wkKinetic);
    TRange* second = chain->Ranges().GetItem(1);
    // Deleting a range clears the step's pointer at once, so it does not dangle. Picking a new
    // range waits for the event loop, which is why events are processed between the two checks.
    chain->Ranges().DeleteRange(chain->Ranges().GetItem(0));
    EXPECT_EQ(kinetic->Range1(), nullptr);
    QCoreApplication::processEvents();
    // The chain's first range now, shown with its cycles.
    EXPECT_EQ(kinetic->Range1(), second);
    EXPECT_EQ(kinetic->StartValue(0), second->GetStartIndex() + 1);

    // A closed wizard is hidden but still held by the factory, and losing its range now frees it
    // instead of binding it to another one.
    wizard.Close();
    chain->Ranges().DeleteRange(chain->Ranges().GetItem(0));
    // Freed only after the notification.
    EXPECT_NE(factory.Wizard(), nullptr);
    // Freeing waits for the event loop as well, so the wizard is not destroyed while the range
    // list is still notifying it. After this line the wizard and kinetic variables refer to freed
    // objects and must not be used.
    QCoreApplication::processEvents();
    EXPECT_EQ(factory.Wizard(), nullptr);
}

TEST_F(StdCalcWizardTest, WithoutFitMethodsTheStandardCurveHasNoLogAxes)
{
    for (bool library : {true, false}) {
        SCOPED_TRACE(library ? "with the curve-fit library" : "without");
        // This is set before the wizard is made, because the standard curve step takes its fit
        // types and its initial axes from what the manager offers at that time.
        scripted.NoCurveFit = !library;
        chain = &manager.OpenRun(WizardStandardsRun(false).Build(), ++runNumber);
        ASSERT_NE(factory.GetStdCalcWizard(chain, true, true), nullptr);
        auto* curve = factory.Wizard()->Step<TStdCalcController>(wkStdCurve);
        EXPECT_EQ(curve->FitTypes().empty(), !library);
        // With fit types both axes start as logarithmic. Without them the fit type is ftUndef, the
        // choice is disabled and both axes are linear.
        EXPECT_EQ(curve->LogEnabled(), library);
        EXPECT_EQ(curve->Settings().GetFitType() == ftUndef, !library);
        EXPECT_EQ(curve->Settings().XValuesLog, library);
        EXPECT_EQ(curve->Settings().YValuesLog, library);
        EXPECT_FALSE(curve->UseDilutionVisible());
        factory.FreeStdCalcWizard();
    }
}
