/*
 * Checks which calculation commands and dialog pages a given run and selection allow. A plain
 * context is filled by hand and given to EnableCalculationCommands, whose answer holds command
 * steps, page states and correction options, so the rules are tested without a window or loaded
 * data. The last test passes such an answer to ApplyCalcCommandStates, which writes it to the
 * command store and, if there is one, to the calculation controller. The contexts start from a
 * usable end-point run, and the cases change the fields they are about.
 */
#include "app/mainwindow/commands/CalcCommandStates.h"

#include "app/CommandStates.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "tests/support/gui/RecordingCalcDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kivo;
using namespace kivo::test;
namespace CalcCmd = kivo::CalcCommand;
namespace T = kivo::TestRunCommand;

namespace {

// An end-point run with one chromatic and channel, blanks and replicates, only the raw data.
TCalcCommandContext EndPointRun()
{
    // Fields not set here keep their defaults, among them HasController, which a later test clears
    // to turn everything off.
    TCalcCommandContext c;
    c.ChainReady = true;
    c.HasRawData = true;
    c.MeasType = MESSID_FLUO1;
    c.Chromatics = 1;
    c.Channels = 1;
    // With one process on one chromatic and one channel the table calculation stays off; cases
    // below that raise the processes or the chromatics to 2 see it on.
    c.Processes = 1;
    c.Groups = 1;
    c.Blanks = true;
    c.Replicates = true;
    c.Deletable = true;
    c.Changeable = true;
    return c;
}

TCalcCommandContext KineticRun(int cycles)
{
    TCalcCommandContext c = EndPointRun();
    c.Kinetic = true;
    c.Cycles = cycles;
    return c;
}

bool Enabled(const TCalcCommandAnswer& answer, const char* id)
{
    // A command that is absent from the answer reads as off, just like one that is present and
    // disabled.
    const TCalcCommandStep* step = answer.Command(QString::fromLatin1(id));
    return step && step->Enabled;
}

// The context is a function, so each row carries its own small recipe and builds a fresh context
// when the loop reaches it.
struct Case {
    const char* name;
    std::function<TCalcCommandContext()> context;
    // id, expected enabled
    std::vector<std::pair<const char*, bool>> commands;
    // Page type and expected state; an empty list leaves the pages of that case unchecked.
    std::vector<std::pair<TProcessType, bool>> pages;
};

} // namespace

TEST(CalcCommandStates, RunsAndSelectionsGiveTheirCommandsAndPages)
{
    const std::vector<Case> cases = {
        {"signed run: the dialog commands off, the single ones keep their own states",
            [] {
                // Ten cycles give the kinetic commands a reason to be on, which shows that signing
                // closes the dialog commands without touching the single ones.
                TCalcCommandContext c = KineticRun(10);
                c.Signed = true;
                return c;
            },
            {{T::Calculations, false}, {T::NewCalculation, false}, {T::Wizard, false}, {T::DeleteNode, false},
                {T::ChangeCalculation, false}, {CalcCmd::KineticCalc, true}, {CalcCmd::Corrections, true},
                {CalcCmd::GoodBadDecision, true}},
            {{tpKineticCalculation, true}}},
        {"end point with blanks", [] { return EndPointRun(); },
            {{CalcCmd::Corrections, true}, {CalcCmd::KineticCalc, false}, {CalcCmd::CurveScaling, false},
                {CalcCmd::KineticFitCalc, false}, {CalcCmd::Smoothing, false}, {CalcCmd::EnzymKinCalc, false},
                {T::Calculations, true}, {T::Wizard, true}, {T::DeleteNode, true}, {T::ChangeCalculation, true}},
            {{tpCorrections, true}, {tpKineticCalculation, false}, {tpSmoothCurve, false}}},
        {"three cycles: no smoothing", [] { return KineticRun(3); },
            {{CalcCmd::Smoothing, false}, {CalcCmd::KineticCalc, true}}, {{tpSmoothCurve, false}}},
        {"four cycles: smoothing", [] { return KineticRun(4); }, {{CalcCmd::Smoothing, true}}, {{tpSmoothCurve, true}}},
        {"one process on one chromatic and channel", [] { return EndPointRun(); },
            {{CalcCmd::TableCalc, false}, {CalcCmd::QualityCalc, true}, {CalcCmd::WellBasedFormula, true},
                {CalcCmd::ConcentrationsCalc, false}, {CalcCmd::StandardsCurveCalc, false}},
            {{tpTableCalculation, false}, {tpQuality, true}, {tpFormula, true}}},
        {"a standards process allows concentrations",
            [] {
                // Two processes are counted here, and the table calculation, off in the
                // one-process case above, is expected on.
                TCalcCommandContext c = EndPointRun();
                c.HasStandardsProcess = true;
                c.Processes = 2;
                return c;
            },
            {{CalcCmd::ConcentrationsCalc, true}, {CalcCmd::TableCalc, true}}, {{tpConcentrations, true}}},
        {"standards without a single-value source: no standard curve, but the kinetic calculations",
            [] {
                // StandardsSources keeps its default, so having standards is not enough for the
                // standard curve. The next case differs in that it counts one source, and there
                // the command and its page are on.
                TCalcCommandContext c = KineticRun(30);
                c.Chromatics = 2;
                c.Standards = true;
                return c;
            },
            {{CalcCmd::StandardsCurveCalc, false}, {CalcCmd::KineticCalc, true}, {CalcCmd::TableCalc, true},
                {CalcCmd::EnzymKinCalc, true}},
            {{tpStandardsCalculation, false}, {tpTableCalculation, true}}},
        {"standards with a single-value source",
            [] {
                TCalcCommandContext c = EndPointRun();
                c.Standards = true;
                c.StandardsSources = 1;
                return c;
            },
            {{CalcCmd::StandardsCurveCalc, true}}, {{tpStandardsCalculation, true}}},
        {"spectra over cycles allow the spectrum calculation",
            [] {
                // Raw spectra are added to a kinetic run of five cycles; the next case also has
                // five cycles but no raw spectra, and its spectrum calculation is off.
                TCalcCommandContext c = KineticRun(5);
                c.RawSpectra = true;
                return c;
            },
            {{CalcCmd::SpectrumCalculation, true}}, {{tpSpecCalc, true}}},
        {"no chromatics: the dialog commands follow the spectrum calculation",
            [] {
                // Without chromatics the dialog command has only the spectrum calculation to
                // follow, and that is off too because no raw spectra are set.
                TCalcCommandContext c = KineticRun(5);
                c.Chromatics = 0;
                return c;
            },
            {{T::Calculations, false}, {CalcCmd::SpectrumCalculation, false}}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const TCalcCommandAnswer answer = EnableCalculationCommands(test.context());
        for (const auto& [id, enabled] : test.commands)
            EXPECT_EQ(Enabled(answer, id), enabled) << id;
        // The comparison is with a filled optional, so a page the answer does not mention fails
        // even where false is expected. This is stricter than the command check above.
        for (const auto& [type, enabled] : test.pages)
            EXPECT_EQ(answer.Page(type), std::optional<bool>(enabled)) << int(type);
    }
}

TEST(CalcCommandStates, ChannelCalculationsByMeasurementTypeAndTheNoneState)
{
    struct Row {
        TMessTypID type;
        bool visible;
        const char* caption;
    };
    for (const Row& row : {Row {MESSID_POLAR1, true, "FP Calculations"},
             Row {MESSID_TRF2, true, "TR-FRET Calculations"}, Row {MESSID_ABSORP, false, nullptr}}) {
        TCalcCommandContext c = EndPointRun();
        c.MeasType = row.type;
        const TCalcCommandAnswer answer = EnableCalculationCommands(c);
        const TCalcCommandStep* step = answer.Command(QString::fromLatin1(CalcCmd::ChannelCalculation));
        // The step is dereferenced below, so a missing one has to end the test here.
        ASSERT_NE(step, nullptr);
        // Visible is optional as well: the answer must state it, also when the button is to be
        // hidden.
        EXPECT_EQ(step->Visible, std::optional<bool>(row.visible));
        EXPECT_EQ(step->Enabled, row.visible);
        if (row.caption) {
            EXPECT_EQ(step->Caption, std::optional<QString>(QString::fromLatin1(row.caption)));
        }
        // The absorbance display commands only for absorbance.
        EXPECT_EQ(Enabled(answer, CalcCmd::AbsViewMode), row.type == MESSID_ABSORP);
    }

    // The baseline option only for a kinetic run; the blanks over all groups only with several groups.
    TCalcCommandContext endPoint = EndPointRun();
    // Five flags: the blanks alone turn on the first. The last one comes with a kinetic run, and
    // the three between are on once the second group and the negative controls are set below.
    EXPECT_EQ(EnableCalculationCommands(endPoint).CorrectionOptions(),
        std::optional<TCorrectionOptions>(TCorrectionOptions {true, false, false, false, false}));
    TCalcCommandContext kinetic = KineticRun(10);
    kinetic.Groups = 2;
    kinetic.NegControls = true;
    EXPECT_EQ(EnableCalculationCommands(kinetic).CorrectionOptions(),
        std::optional<TCorrectionOptions>(TCorrectionOptions {true, true, true, true, true}));

    // Without a ready chain (or raw data, or controller) everything is off and the channel button hidden.
    for (auto breakIt : std::vector<std::function<void(TCalcCommandContext&)>> {
             [](TCalcCommandContext& c) { c.ChainReady = false; }, [](TCalcCommandContext& c) { c.HasRawData = false; },
             [](TCalcCommandContext& c) { c.HasController = false; }}) {
        // A fresh context in each pass, so exactly one condition is broken at a time.
        TCalcCommandContext c = EndPointRun();
        breakIt(c);
        const TCalcCommandAnswer answer = EnableCalculationCommands(c);
        for (const char* id :
            {T::Calculations, CalcCmd::Corrections, CalcCmd::GoodBadDecision, T::Wizard, CalcCmd::QualityCalc})
            EXPECT_FALSE(Enabled(answer, id)) << id;
        EXPECT_EQ(
            answer.Command(QString::fromLatin1(CalcCmd::ChannelCalculation))->Visible, std::optional<bool>(false));
        // This view command does not depend on the chain, the raw data or the controller and stays
        // on.
        EXPECT_TRUE(Enabled(answer, CalcCmd::ViewOD));
        // The answer leaves the page out altogether instead of turning it off.
        EXPECT_FALSE(answer.Page(tpCorrections).has_value());
    }
}

TEST(CalcCommandStates, WriterTurnsPagesOffFirstThenFollowsEachCommand)
{
    RecordingCalculationController controller;
    TCommandStates commands;
    // The ids are added before the answer is applied, so that the states read back below have
    // their entries.
    for (const QString& id : CalcCommandIds() + TestRunCommandIds())
        commands.Add(id);
    commands.Add(QString::fromLatin1(WorkflowPopupItem::ChangeProcessSettings));
    TCalcCommandContext c = KineticRun(10);
    // A polarisation type makes the channel calculation visible, which gives the writer a caption
    // to set as well.
    c.MeasType = MESSID_POLAR1;
    ApplyCalcCommandStates(EnableCalculationCommands(c), commands, &controller);

    // Calling first() on an empty list is not allowed, so an empty record has to stop the test.
    ASSERT_FALSE(controller.Calls.isEmpty());
    // Switching all pages off has to come first: it clears what an earlier run left on, and done
    // later it would wipe out the pages just enabled.
    EXPECT_EQ(controller.Calls.first(), "pages off");
    // The digits are the five correction flags in order. Blanks and a kinetic run give the first
    // and the last; one group without negative controls leaves the middle three at 0.
    EXPECT_EQ(controller.Calls.count("corrections 10001"), 1);
    // The corrections options come after the validations and before the channel page.
    const auto at = [&](const char* call) { return controller.Calls.indexOf(QString::fromLatin1(call)); };
    // The number in a recorded line is the page's process type as an integer, and the position in
    // the list is the order of the calls.
    EXPECT_LT(at("page 8 on"), at("corrections 10001"));
    EXPECT_LT(at("corrections 10001"), at("page 3 on"));
    EXPECT_LT(at("page 15 on"), at("page 4 on"));
    EXPECT_EQ(commands.State(QString::fromLatin1(CalcCmd::ChannelCalculation)).Caption, "FP Calculations");
    EXPECT_TRUE(commands.State(QString::fromLatin1(CalcCmd::Smoothing)).Enabled);
    EXPECT_FALSE(commands.State(QString::fromLatin1(CalcCmd::StandardsCurveCalc)).Enabled);
    EXPECT_TRUE(commands.State(QString::fromLatin1(WorkflowPopupItem::ChangeProcessSettings)).Visible);

    // Without a controller only the commands are written.
    c.Signed = true;
    // The same store is written a second time, so states from the first pass must be overwritten:
    // the popup item, visible above, disappears because the run is now signed.
    ApplyCalcCommandStates(EnableCalculationCommands(c), commands, nullptr);
    EXPECT_FALSE(commands.State(QString::fromLatin1(T::Calculations)).Enabled);
    EXPECT_FALSE(commands.State(QString::fromLatin1(WorkflowPopupItem::ChangeProcessSettings)).Visible);
}
