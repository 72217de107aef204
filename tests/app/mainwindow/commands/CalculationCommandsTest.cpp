/*
 * Runs the calculation commands on a loaded chain and checks what they create, change, refuse and
 * report. The fixture starts the program, loads the runs and builds the commands on the window's
 * parts, while view refreshes, dialog calls and message boxes are recorded. To provoke a chosen
 * result code or an exception, a test puts a scripted process manager in through the
 * ProcessManager hook; the other calls still reach the real manager. Outcomes are read from the
 * chain's process count, the recorded calls and the last message box. A test must check the
 * started and loaded flags first, because without a started program there are no commands to call.
 */
#include "app/mainwindow/commands/CalculationCommands.h"

#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/trees/FlatTreeModel.h"
#include "engine/EngineState.h"
#include "engine/Ranges.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/ReplStatProcess.h"
#include "engine/kinds/WellStatProcess.h"
#include "model/CalcObjects.h"
#include "model/FitObj.h"
#include "model/SpectraData.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/gui/RecordingCalcDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace kivo;
using namespace kivo::test;

namespace {

// The refreshes the commands ask for, one line each.
class RecordingCalcViews : public ICalcCommandViews {
public:
    QStringList Calls;
    bool PlateFocused = false;
    void RefreshLegendAndViews(bool invalidate) override
    {
        // The two refreshes are separate entries: contains() on a string list compares whole
        // strings, so a search for "views" does not find "views with cells".
        Calls << (invalidate ? QStringLiteral("views with cells") : QStringLiteral("views"));
    }
    void ShowProcessInfo() override { Calls << QStringLiteral("info"); }
    void UpdateStandardsPageVisibility() override { Calls << QStringLiteral("standards tab"); }
    void SyncTreeModeWithPage() override { Calls << QStringLiteral("sync"); }
    void AttachRangeCallback(TEvaluationProcess*) override { Calls << QStringLiteral("range callback"); }
    // The test sets the focus through PlateFocused; while it is true, Delete leaves the chain
    // alone.
    bool PlateHasFocus() const override { return PlateFocused; }
    void AfterDelete() override { Calls << QStringLiteral("after delete"); }
};

// The real process manager, except that the create operations answer a scripted code (CreateOK: the real one).
class ScriptedProcessManager : public IEngineProcessManager {
public:
    // Keeps a reference only, so the real manager has to outlive this object.
    explicit ScriptedProcessManager(IEngineProcessManager& real)
        : Real(real)
    { }
    IEngineProcessManager& Real;
    // The code that scripted operations return. It starts as a failure, so a test that wants a
    // process to be created has to set CreateOK.
    int32_t Code = CreateFailed;
    QStringList Errors;
    // The id handed out together with CreateExists; a message that names the equal process needs
    // the id of one that is really in the chain.
    int32_t ExistingId = -1;
    QStringList Calls;
    // The settings of each correction asked for.
    std::vector<TCorrectionObj> Corrections;

    // Takes precedence over Code: while it is set, a scripted operation throws whatever code is
    // chosen.
    bool Throw = false;

    // The common path of the create operations. It records the name, then throws, runs the real
    // operation or returns the scripted code, in that order. With CreateExists and ExistingId 7,
    // for example, the caller gets CreateExists and id 7; with CreateFailed it gets id -1.
    int32_t answer(const char* operation, int32_t& id, const std::function<int32_t()>& real)
    {
        // Recorded before the throw, so that a call which ends in an exception still leaves its
        // line.
        Calls << QString::fromLatin1(operation);
        if (Throw)
            throw std::runtime_error("scripted failure");
        // The real operation writes id itself through the captured reference, so nothing may be
        // assigned to it on this path.
        if (Code == CreateOK)
            return real();
        id = Code == CreateExists ? ExistingId : -1;
        return Code;
    }
    // For the operations that also report an error list. The real call fills the list through its
    // own reference, so the scripted errors are copied only when the code did not come from it.
    int32_t answer(const char* operation, int32_t& id, QStringList& errors, const std::function<int32_t()>& real)
    {
        const int32_t code = answer(operation, id, real);
        if (Code != CreateOK)
            errors = Errors;
        return code;
    }

    // Chain access, lookups and closing go straight to the real manager and leave no line in
    // Calls.
    TProcessChain* GetChain(int32_t chainId) override { return Real.GetChain(chainId); }
    bool DeleteChain(int32_t chainId) override { return Real.DeleteChain(chainId); }
    void ClearChains() override { Real.ClearChains(); }
    bool FindChainOfTestRun(int32_t run, int32_t& chainId) override { return Real.FindChainOfTestRun(run, chainId); }
    ICurveFitManager* GetCurveFitMgr() override { return Real.GetCurveFitMgr(); }
    int32_t FindEqualCorrectionProcess(int32_t s, const TCorrectionObj& o, int32_t& id, int32_t c) override
    {
        return Real.FindEqualCorrectionProcess(s, o, id, c);
    }
    bool CloseProcess(int32_t processId, int32_t chainId) override { return Real.CloseProcess(processId, chainId); }
// Defines an override for the operations that share this signature. #Name turns the operation's
// name into the recorded text, so the lines in Calls match the method names exactly. Operations
// with other parameters are written out below.
#define KIVO_SCRIPTED(Name, Settings)                                                                                  \
    int32_t Name(int32_t s, const Settings& o, int32_t& id, int32_t c) override                                        \
    {                                                                                                                  \
        return answer(#Name, id, [&] { return Real.Name(s, o, id, c); });                                              \
    }
    KIVO_SCRIPTED(CreateBaselineCorrectionProcess, TBaseLineObj)
    KIVO_SCRIPTED(CreateChannelCalcProcess, TChannelCalcObj)
    KIVO_SCRIPTED(CreateConcentrationsCalcProcess, TConcentrCalcObj)
    KIVO_SCRIPTED(CreateDiffCurveProcess, TDiffCurveObj)
    KIVO_SCRIPTED(CreateFormulaProcess, TFormulaObject)
    KIVO_SCRIPTED(CreateGoodBadProcess, TGoodBadCalcObj)
    KIVO_SCRIPTED(CreateKineticProcess, TKinCalcObj)
    KIVO_SCRIPTED(CreateQualityProcess, TQualityCalcObj)
    KIVO_SCRIPTED(CreateReplStatProcess, TReplStatObj)
    KIVO_SCRIPTED(CreateSmoothCurveProcess, TSmoothObj)
    KIVO_SCRIPTED(CreateWellStatProcess, TWellStatObj)
#undef KIVO_SCRIPTED
    int32_t CreateCorrectionProcess(int32_t s, const TCorrectionObj& o, int32_t& id, int32_t c) override
    {
        // Kept before the answer is given, so the settings can be checked even when the scripted
        // code makes the correction fail.
        Corrections.push_back(o);
        return answer("CreateCorrectionProcess", id, [&] { return Real.CreateCorrectionProcess(s, o, id, c); });
    }
    int32_t CreateEnzymKinProcess(int32_t s, const TEnzymKinObj& o, int32_t& id, QStringList& e, int32_t c) override
    {
        return answer("CreateEnzymKinProcess", id, e, [&] { return Real.CreateEnzymKinProcess(s, o, id, e, c); });
    }
    int32_t CreateKineticFitProcess(int32_t s, const TKinFitObj& o, const T2SArray& names, int32_t& id, TIArray& ids,
        QStringList& e, int32_t c) override
    {
        // The ids array is filled by the real call only; under a scripted code it stays as the
        // caller passed it.
        return answer(
            "CreateKineticFitProcess", id, e, [&] { return Real.CreateKineticFitProcess(s, o, names, id, ids, e, c); });
    }
    int32_t CreateStandardsCalcProcess(int32_t s, const TStdCalcObj& o, int32_t& id, QStringList& e, int32_t c) override
    {
        return answer(
            "CreateStandardsCalcProcess", id, e, [&] { return Real.CreateStandardsCalcProcess(s, o, id, e, c); });
    }
    int32_t CreateScalingProcess(int32_t s, TRange* range, int32_t& id, int32_t c) override
    {
        return answer("CreateScalingProcess", id, [&] { return Real.CreateScalingProcess(s, range, id, c); });
    }
    int32_t AddSpectrumKineticCalc(int32_t s, const TSpecCalcObj& o, int32_t c) override
    {
        // This operation has no id to give back, so a local one satisfies the helper and is
        // dropped. The caller therefore cannot learn from CreateExists which process is the equal
        // one.
        int32_t id = -1;
        return answer("AddSpectrumKineticCalc", id, [&] { return Real.AddSpectrumKineticCalc(s, o, c); });
    }
    int32_t CreateTableCalcProcess(int32_t s1, int32_t s2, const TTableCalcObj& o, int32_t& id, int32_t c) override
    {
        return answer("CreateTableCalcProcess", id, [&] { return Real.CreateTableCalcProcess(s1, s2, o, id, c); });
    }
    int32_t NewChain() override
    {
        return Real.NewChain();
    }
    // Creating the raw data process is not scripted, unlike the calculations, and is not recorded
    // either.
    int32_t CreateRawDataProcess(int32_t run, int32_t& id, int32_t c) override
    {
        return Real.CreateRawDataProcess(run, id, c);
    }
    int32_t GetCurrentChainID() const override
    {
        return Real.GetCurrentChainID();
    }
    int GetChainCount() const override
    {
        return Real.GetChainCount();
    }
    TEvaluationProcess* GetProcess(int32_t processId, int32_t chainId) override
    {
        return Real.GetProcess(processId, chainId);
    }
    // Does nothing, where the neighbouring methods pass their call on to the real manager.
    void StartCurveFitLoader() override { }
    void SetCurrentChainID(int32_t chainId) override
    {
        Real.SetCurrentChainID(chainId);
    }
    QString GetCurveFitVersion() const override
    {
        return Real.GetCurveFitVersion();
    }
    QString GetMathLibVersion() const override
    {
        return Real.GetMathLibVersion();
    }
};

// Holds a started program, a window with loaded runs and the commands built on them. The
// declaration order of the members matters: program comes first and is therefore destroyed last.
struct CommandsFixture {
    explicit CommandsFixture(const std::vector<int32_t>& runs)
    {
        started = StartProgram(program, true);
        // The window and the commands stay null after a failed start, which is why the tests
        // assert on started before they touch either.
        if (!started)
            return;
        window = std::make_unique<MainWindowFixture>();
        loaded = window->Load(runs);
        // The commands work on the window's own views, command store, workflow, activation and
        // lifecycle, so the window has to exist first and must outlive them.
        commands = std::make_unique<TCalculationCommands>(
            calcViews, window->views, window->commands, window->workflow, *window->activation, *window->lifecycle);
    }
    ~CommandsFixture()
    {
        // The commands go before the window whose parts they use, and both go while the program,
        // the dialogs and the views still exist.
        commands.reset();
        window.reset();
    }
    // Asks for the current chain on every call, so Raw() and Processes() always describe the chain
    // that is current at that moment.
    TProcessChain* Chain() const { return window->Current(); }
    TEvaluationProcess* Raw() const { return Chain()->GetRawDataProcess(); }
    int Processes() const { return Chain()->GetProcessCount(); }
    // The last box's text ("" without one).
    QString LastBox() const { return program.Boxes.Count() ? program.Boxes.Last().Text : QString(); }
    // Focuses the tree node of the process, since ChangeCalculation and Delete take no process and
    // act on the selected node.
    void Select(TEvaluationProcess* process) { window->workflow.FocusProcessNode(process); }

    StartedInstallation program;
    bool started = false;
    bool loaded = false;
    RecordingCalcDialogs dialogs;
    RecordingCalcViews calcViews;
    std::unique_ptr<MainWindowFixture> window;
    std::unique_ptr<TCalculationCommands> commands;
};

TReplStatObj ReplStat(TStatCalc statistic)
{
    // Only the statistic is set, so two results are equal exactly when their statistics are. The
    // tests use this to ask for a duplicate or for a different process.
    TReplStatObj settings;
    settings.CalcTypeID = statistic;
    return settings;
}

} // namespace

TEST(CalculationCommands, EqualReplicateStatisticsShowTheMessageAndCreateNothing)
{
    CommandsFixture f({1});
    ASSERT_TRUE(f.started && f.loaded);
    // The loaded run brings processes of its own, so the tests compare counts with this start
    // value and not with a fixed number.
    const int before = f.Processes();
    f.commands->CreateRepStat(f.Raw(), ReplStat(CALCID_AVG));
    ASSERT_EQ(f.Processes(), before + 1);
    EXPECT_TRUE(f.calcViews.Calls.contains("views with cells"));
    // Counted after the first create, so that the next comparison sees only the box of the refused
    // second one.
    const int boxes = f.program.Boxes.Count();

    f.commands->CreateRepStat(f.Raw(), ReplStat(CALCID_AVG));
    EXPECT_EQ(f.Processes(), before + 1);
    ASSERT_EQ(f.program.Boxes.Count(), boxes + 1);
    EXPECT_EQ(f.program.Boxes.Last().Caption, "Process already exists!");
    EXPECT_TRUE(f.LastBox().startsWith("A Process \"")) << f.LastBox().toStdString();
    EXPECT_TRUE(f.LastBox().endsWith("already exists in the Workflow!"));
    // This phrase belongs to the refusal of a change, which the next test checks; a refused create
    // must not use it.
    EXPECT_FALSE(f.LastBox().contains("with the same parameters used"));
}

TEST(CalculationCommands, ChangingToAnotherProcessesSettingsIsRefusedAndKeepsTheOldOnes)
{
    CommandsFixture f({1});
    ASSERT_TRUE(f.started && f.loaded);
    f.commands->CreateRepStat(f.Raw(), ReplStat(CALCID_AVG));
    f.commands->CreateRepStat(f.Raw(), ReplStat(CALCID_MEDIAN));
    // A new process is appended to the chain, so the last index is the median statistic.
    TEvaluationProcess* second = f.Chain()->GetProcessByIndex(f.Processes() - 1);
    ASSERT_NE(second, nullptr);
    // The flag marks a change of the given process; a target with just Input set, as in later
    // tests, asks for a new one.
    const TCalcTarget change {true, second};
    f.calcViews.Calls.clear();

    f.commands->DlgConfirmedRepStat(change, ReplStat(CALCID_AVG));

    EXPECT_TRUE(f.LastBox().contains("with the same parameters used\r")) << f.LastBox().toStdString();
    // The settings are a variant, and std::get throws if the process holds another kind, so this
    // also checks the kind.
    const auto* kept = std::get<const TReplStatObj*>(second->GetSettings());
    EXPECT_EQ(kept->CalcTypeID, CALCID_MEDIAN);
    EXPECT_FALSE(f.calcViews.Calls.contains("views"));
    // The tree's page mode is set again even when the change is refused; only the refresh is left
    // out.
    EXPECT_TRUE(f.calcViews.Calls.contains("sync"));

    // A change to settings nobody has goes through and refreshes.
    f.commands->DlgConfirmedRepStat(change, ReplStat(CALCID_MAX));
    // The settings are read from the process again, so the check does not lean on the pointer
    // taken before the change.
    EXPECT_EQ(std::get<const TReplStatObj*>(second->GetSettings())->CalcTypeID, CALCID_MAX);
    EXPECT_TRUE(f.calcViews.Calls.contains("views"));
    EXPECT_TRUE(f.calcViews.Calls.contains("standards tab"));
}

TEST(CalculationCommands, BaselineShrinksTheLoneUnusedRange)
{
    struct Row {
        int first, last, start, stop;
    };
    // The range covers cycles 0 to 9. A baseline of 3 to 5 leaves 6 to 9, the four cycles behind
    // it, and not 0 to 2 in front. A baseline of 7 to 9 reaches the end, so the part in front, 0
    // to 6, remains.
    for (const Row& row : {Row {3, 5, 6, 9}, Row {7, 9, 0, 6}}) {
        SCOPED_TRACE(row.first);
        // Each row loads the run anew, so the shrunken range and the baseline of one row cannot
        // affect the next.
        CommandsFixture f({10});
        ASSERT_TRUE(f.started && f.loaded);
        TRangeList& ranges = f.Chain()->Ranges();
        // GetRangeCount(false) leaves the baselines out. The case needs exactly one ordinary
        // range, so one is added if the run has none.
        if (ranges.GetRangeCount(false) == 0)
            f.Chain()->AddRange(0, 9);
        ASSERT_EQ(ranges.GetRangeCount(false), 1);
        TRange* range = nullptr;
        for (int i = 0; i < ranges.Count(); ++i)
            if (!ranges.GetItem(i)->IsBaseline())
                range = ranges.GetItem(i);
        range->SetBounds(0, 9);
        // A precondition of the case: the range may be shrunk because no process works on it yet.
        ASSERT_FALSE(range->IsUsedByProcess());
        const int before = f.Processes();

        f.commands->CreateBaselineCorrection(f.Raw(), false, row.first, row.last);

        EXPECT_EQ(range->GetStartIndex(), row.start);
        EXPECT_EQ(range->GetStopIndex(), row.stop);
        EXPECT_EQ(f.Processes(), before + 1);
        // The count with baselines minus the count without them is the number of baselines, so
        // exactly one was added.
        EXPECT_EQ(ranges.GetRangeCount(true) - ranges.GetRangeCount(false), 1);
        EXPECT_TRUE(f.calcViews.Calls.contains("range callback"));
    }
}

TEST(CalculationCommands, FailedBaselineLeavesNoBaselineRange)
{
    CommandsFixture f({10});
    ASSERT_TRUE(f.started && f.loaded);
    ScriptedProcessManager fake(*GetEngineProcessManager());
    // The commands ask this hook for their manager, so replacing it redirects their create calls
    // while the loaded chain stays the real one.
    f.commands->ProcessManager = [&fake] { return &fake; };
    TRangeList& ranges = f.Chain()->Ranges();
    // Taken as a difference before the call, so the check holds whether or not the run already has
    // baselines.
    const int baselines = ranges.GetRangeCount(true) - ranges.GetRangeCount(false);
    fake.Code = CreateFailed;
    f.commands->CreateBaselineCorrection(f.Raw(), true, 2, 4);
    // One entry only: a failed baseline is not tried a second time.
    EXPECT_EQ(fake.Calls, QStringList {"CreateBaselineCorrectionProcess"});
    EXPECT_EQ(ranges.GetRangeCount(true) - ranges.GetRangeCount(false), baselines);
    EXPECT_EQ(f.LastBox(), "Error creating baseline correction process!");
}

// The corrections page asks for several corrections at once: each ticked one is made on its own, in the page's
// order, all with the chosen average; the baseline comes first; nothing ticked makes nothing.
TEST(CalculationCommands, ACorrectionRequestMakesEachTickedCorrection)
{
    CommandsFixture f({10});
    ASSERT_TRUE(f.started && f.loaded);
    ScriptedProcessManager fake(*GetEngineProcessManager());
    f.commands->ProcessManager = [&fake] { return &fake; };
    TCalcTarget onRaw;
    onRaw.Input = f.Raw();
    // All creates fail on purpose, and three calls are still expected below. One failed correction
    // must not keep the next from being tried.
    fake.Code = CreateFailed;

    f.commands->DlgConfirmedCorrection(onRaw, TCorrectionRequest {});
    EXPECT_TRUE(fake.Calls.isEmpty());

    // The order in which the fields are set plays no part: Baseline is ticked after the other two
    // here and still has to be made first.
    TCorrectionRequest request;
    request.Blank = true;
    request.AllNegControls = true;
    request.UseMedian = true;
    request.Baseline = true;
    request.StartCycle = 2;
    request.StopCycle = 4;
    f.commands->DlgConfirmedCorrection(onRaw, request);
    EXPECT_EQ(fake.Calls,
        QStringList({"CreateBaselineCorrectionProcess", "CreateCorrectionProcess", "CreateCorrectionProcess"}));
    // Two and not three, because the baseline is created from another settings type and does not
    // pass through Corrections. The size is asserted before the elements are read.
    ASSERT_EQ(fake.Corrections.size(), 2u);
    EXPECT_EQ(fake.Corrections[0].CorrTypeID, CORRID_BLANK);
    EXPECT_EQ(fake.Corrections[1].CorrTypeID, CORRID_AVGALLNEGCONTRL);
    // The page has one choice of average, which has to reach both corrections.
    EXPECT_TRUE(fake.Corrections[0].UseMedian && fake.Corrections[1].UseMedian);
}

TEST(CalculationCommands, CreateCodesGiveTheKindsTexts)
{
    CommandsFixture f({10});
    ASSERT_TRUE(f.started && f.loaded);
    ScriptedProcessManager fake(*GetEngineProcessManager());
    f.commands->ProcessManager = [&fake] { return &fake; };
    TEvaluationProcess* raw = f.Raw();
    TRange* range = f.Chain()->Ranges().GetItem(0);
    // The row holds the create call as a function, because the loop runs it twice: once answered
    // by a failure and once by an equal process.
    struct Row {
        const char* name;
        std::function<void()> create;
        QString failure;
        int icon = ICON_STOP;
        bool fit = false;
    };
    TKinCalcObj kinetic;
    TSmoothObj smooth;
    TDiffCurveObj diff;
    TKinFitObj kinFit;
    TStdCalcObj standards;
    TEnzymKinObj enzyme;
    TSpecCalcObj spectrum;
    TGoodBadCalcObj goodBad(tpRawData);
    auto* c = f.commands.get();
    // The calls capture the settings above by reference, so those locals have to live until the
    // loop has finished.
    const std::vector<Row> rows = {
        {"correction", [&] { c->CreateCorrection(raw, TCorrectionObj {}); }, "Error creating correction process!"},
        {"repl stat", [&] { c->CreateRepStat(raw, ReplStat(CALCID_AVG)); },
            "Error creating replicate statistic process!"},
        {"channel", [&] { c->CreateChannelCalc(raw, TChannelCalcObj {}); },
            "Error creating channel calculation process!"},
        {"smoothing", [&] { c->CreateSmoothing(raw, smooth); }, "Error creating moving average process!"},
        {"kinetic fit", [&] { c->CreateKineticFit(raw, kinFit, {}); },
            "Error creating kinetic fit calculation process:\rWell A01: failed!", ICON_WARNING, true},
        {"kinetic", [&] { c->CreateKineticCalc(raw, kinetic); }, "Error creating kinetic calculation process!"},
        {"standards", [&] { c->CreateStandardsCalc(raw, standards); },
            "Error creating standards calculations process:\rWell A01: failed!", ICON_STOP, true},
        {"concentrations", [&] { c->CreateConcentrationCalc(raw, TConcentrCalcObj {}); },
            "Error creating concentrations calculation process!"},
        {"validation", [&] { c->CreateGoodBad(raw, goodBad); }, "Error creating validation process!"},
        {"quality", [&] { c->CreateQualityCalc(raw, TQualityCalcObj {}); },
            "Error creating assay quality calculation process!"},
        {"formula", [&] { c->CreateFormula(raw, TFormulaObject {}); }, "Error creating formula process!"},
        {"enzyme", [&] { c->CreateEnzymKin(raw, enzyme); },
            "Error creating enzyme kinetic calculations process:\rWell A01: failed!", ICON_STOP, true},
        {"scaling", [&] { c->CreateScaling(raw, range); }, "Error creating curve scaling process!"},
        {"differentiation", [&] { c->CreateDifferentiation(raw, diff); },
            "Error creating curve differentiation process!"},
        {"data", [&] { c->CreateTableCalc(raw, raw, TTableCalcObj {}); }, "Error creating data calculations process!"},
        {"well stat", [&] { c->CreateWellStat(raw, TWellStatObj {}); },
            "Error creating statistic over selected wells!"},
        {"spectrum", [&] { c->CreateSpectrumCalc(raw, spectrum); }, "Error creating spectrum calculation!"},
    };
    // Kinds that report errors add them to their text after a colon and a carriage return, and the
    // closing exclamation mark follows the list: "Well A01: failed" becomes ":\rWell A01:
    // failed!". The other kinds have no error list and show their plain sentence.
    fake.Errors = {"Well A01: failed"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int processes = f.Processes();
        fake.Code = CreateFailed;
        f.calcViews.Calls.clear();
        row.create();
        EXPECT_EQ(f.Processes(), processes);
        EXPECT_EQ(f.LastBox(), row.failure);
        EXPECT_EQ(f.program.Boxes.Last().Caption, "Creating Process...");
        // The kinetic fit is the only row with a warning icon; the others show the stop icon.
        EXPECT_EQ(f.program.Boxes.Last().Icon, row.icon);
        EXPECT_FALSE(f.calcViews.Calls.contains("views with cells"));

        // An equal process: the message names it, without "with the same parameters used". The spectrum
        // calculation has no equal one held, so it fails again.
        fake.Code = CreateExists;
        // The id of the raw data process is used because it exists in the chain, so the message
        // can look up a process to name.
        fake.ExistingId = raw->GetID();
        row.create();
        EXPECT_EQ(f.Processes(), processes);
        if (QString(row.name) == "spectrum") {
            EXPECT_EQ(f.LastBox(), row.failure);
        } else {
            EXPECT_TRUE(f.LastBox().endsWith("already exists in the Workflow!")) << f.LastBox().toStdString();
            EXPECT_FALSE(f.LastBox().contains("with the same parameters used"));
        }
    }

    // Sources that do not match.
    fake.Code = CreateSourcesDiffer;
    // Both sources are the same process, so the mismatch comes from the scripted code alone and
    // not from the data.
    c->CreateTableCalc(raw, raw, TTableCalcObj {});
    // The word for a cycle is taken from the program at run time, so the expected text follows its
    // current wording.
    EXPECT_TRUE(f.LastBox().contains(
        "\" are not compatible!\rNo. of wavelengths and No. of " + CycleWord() + "s must be identical!"))
        << f.LastBox().toStdString();
    EXPECT_EQ(f.program.Boxes.Last().Caption, "Creating channel calculations...");
    // A missing second source.
    c->CreateTableCalc(raw, nullptr, TTableCalcObj {});
    // The scripted code still says that the sources differ, so this other text shows that a
    // missing source is recognised on its own.
    EXPECT_EQ(f.LastBox(), "Error creating data calculations process!\rMissing base process(es)!");
}

TEST(CalculationCommands, SelectionGuardsAndTheHeldCalculation)
{
    CommandsFixture f({1});
    ASSERT_TRUE(f.started && f.loaded);
    // Without a selected node the new-calculation commands do nothing.
    f.window->workflow.Model()->ClearSelection();
    f.commands->NewCalculation(tpReplicateStat);
    // The number after "define" is the process type as an integer, so this looks for the page of
    // exactly this calculation.
    EXPECT_FALSE(f.dialogs.Controller.Calls.contains(QStringLiteral("define %1").arg(int(tpReplicateStat))));
    f.window->Focus(f.window->RunNode(1));
    f.commands->NewCalculation(tpReplicateStat);
    EXPECT_TRUE(f.dialogs.Controller.Calls.contains(QStringLiteral("define %1").arg(int(tpReplicateStat))));
    // Opening the calculation has also made the commands the receiver of the dialog's requests;
    // the test of the shown and closed dialog sends its events through this pointer.
    EXPECT_EQ(f.dialogs.Requests, f.commands.get());

    // While a boxed calculation runs a create changes nothing and adds no box of its own.
    const int before = f.Processes();
    const int boxes = f.program.Boxes.Count();
    {
        // The calculation counts as running until the guard leaves this block. The two creates use
        // different statistics, so neither could be turned down as a copy of the other.
        TCalculationGuard guard;
        f.commands->CreateRepStat(f.Raw(), ReplStat(CALCID_AVG));
        f.commands->CreateRepStat(f.Raw(), ReplStat(CALCID_MEDIAN));
    }
    EXPECT_EQ(f.Processes(), before);
    // Only boxes that were added since the count are looked at. One of another kind is accepted,
    // as long as it does not report a failed create.
    for (int i = boxes; i < f.program.Boxes.Count(); ++i)
        EXPECT_FALSE(f.program.Boxes.Records()[size_t(i)].Text.startsWith("Error creating"));
}

TEST(CalculationCommands, ChangeCalculationOnABlankCorrectionDoesNothing)
{
    CommandsFixture f({1});
    ASSERT_TRUE(f.started && f.loaded);
    f.commands->CreateCorrection(f.Raw(), TCorrectionObj {});
    TEvaluationProcess* correction = f.Chain()->GetProcessByIndex(f.Processes() - 1);
    // Makes sure the selected process really is a correction; otherwise the missing page below
    // would prove nothing.
    ASSERT_EQ(correction->GetProcessType(), tpCorrections);
    f.Select(correction);
    f.commands->ChangeCalculation();
    EXPECT_FALSE(f.dialogs.Controller.Calls.contains(QStringLiteral("change %1").arg(int(tpCorrections))));

    // A replicate statistic opens its page filled with its settings, after its process and source.
    f.commands->CreateRepStat(f.Raw(), ReplStat(CALCID_MEDIAN));
    TEvaluationProcess* stat = f.Chain()->GetProcessByIndex(f.Processes() - 1);
    f.Select(stat);
    // The whole list is compared below, so the lines left by earlier calls have to go first.
    f.dialogs.Controller.Calls.clear();
    f.commands->ChangeCalculation();
    const int type = int(tpReplicateStat);
    EXPECT_EQ(f.dialogs.Controller.Calls,
        QStringList(
            {QStringLiteral("edited %1").arg(type), QStringLiteral("input %1 %2 1").arg(type).arg(f.Raw()->GetID()),
                QStringLiteral("change %1").arg(type), QStringLiteral("edit repl stat %1").arg(int(CALCID_MEDIAN))}));
}

TEST(CalculationCommands, DialogShownAndClosedLockTheRunCommands)
{
    CommandsFixture f({1});
    ASSERT_TRUE(f.started && f.loaded);
    auto& commands = f.window->commands;
    const QString wizard = QString::fromLatin1(TestRunCommand::Wizard);
    const QString close = QString::fromLatin1(TestRunCommand::CloseTestRun);
    // Switched on by hand, so that finding it off below can only be the effect of the shown
    // dialog.
    commands.SetEnabled(wizard, true);
    // The controller is fetched first, so that Requests is set when the dialog's events are sent
    // through it below.
    ASSERT_NE(f.commands->GetCalculationController(), nullptr);
    ASSERT_NE(f.dialogs.Requests, nullptr);
    f.dialogs.Requests->OnCalcDialogShown();
    EXPECT_FALSE(commands.State(wizard).Enabled);
    EXPECT_FALSE(commands.State(close).Enabled);
    EXPECT_FALSE(f.window->views.IsTreeEnabled());
    // The wizard follows the run's commands again, not the dialog.
    f.dialogs.Requests->OnCalcDialogClosed();
    // Only the close command is checked for coming back, together with the tree; the wizard's
    // state after closing is left open here.
    EXPECT_TRUE(commands.State(close).Enabled);
    EXPECT_TRUE(f.window->views.IsTreeEnabled());
}

TEST(CalculationCommands, DeleteIgnoresThePlateFocus)
{
    CommandsFixture f({1});
    ASSERT_TRUE(f.started && f.loaded);
    f.commands->CreateRepStat(f.Raw(), ReplStat(CALCID_AVG));
    TEvaluationProcess* stat = f.Chain()->GetProcessByIndex(f.Processes() - 1);
    f.Select(stat);
    const int before = f.Processes();
    f.calcViews.PlateFocused = true;
    // No answer is queued for this call: with the focus on the plate the command has to stop
    // before it asks or deletes.
    f.commands->Delete();
    EXPECT_EQ(f.Processes(), before);
    f.calcViews.PlateFocused = false;
    // The answer must be waiting before Delete is called, because the question is asked inside
    // that call.
    f.program.Boxes.EnqueueButton(1); // yes, delete
    f.commands->Delete();
    EXPECT_EQ(f.Processes(), before - 1);
    EXPECT_TRUE(f.calcViews.Calls.contains("after delete"));
    EXPECT_GE(f.dialogs.Freed, 1);
}

TEST(CalculationCommands, AnExceptionInAConfirmHandlerIsReportedWithItsNameAndRefreshesNothing)
{
    CommandsFixture f({1});
    ASSERT_TRUE(f.started && f.loaded);
    ScriptedProcessManager fake(*GetEngineProcessManager());
    f.commands->ProcessManager = [&fake] { return &fake; };
    // The exception starts inside the create operation and has to be caught by the confirm
    // handler, so the calls below must return normally.
    fake.Throw = true;
    TCalcTarget onRaw;
    onRaw.Input = f.Raw();
    const int before = f.Processes();
    f.calcViews.Calls.clear();

    f.commands->DlgConfirmedRepStat(onRaw, ReplStat(CALCID_AVG));
    ASSERT_GE(f.program.Errors.Count(), 1);
    // The reported name is a text with its own prefix, which differs from the class that is called
    // here. Anyone renaming the handler's class has to keep it.
    EXPECT_EQ(f.program.Errors.Last().MethodName, "TKivoForm.DlgConfirmedRepStat");
    EXPECT_TRUE(f.program.Errors.Last().Message.contains("scripted failure"));
    f.commands->DlgConfirmedGoodBad(onRaw, TGoodBadCalcObj(tpRawData));
    // A second handler is called to show that each one reports under its own name.
    EXPECT_EQ(f.program.Errors.Last().MethodName, "TKivoForm.DlgConfirmedGoodBad");

    EXPECT_EQ(f.Processes(), before);
    // Neither failed confirm may refresh the views, since no process was added.
    EXPECT_FALSE(f.calcViews.Calls.contains("views with cells"));
    // The tree's page mode is set again all the same.
    EXPECT_EQ(f.calcViews.Calls.count("sync"), 2);

    // Without throwing, the event creates through the page's input.
    fake.Throw = false;
    // CreateOK sends the call on to the real manager, so this time a process really joins the
    // chain.
    fake.Code = CreateOK;
    f.commands->DlgConfirmedRepStat(onRaw, ReplStat(CALCID_AVG));
    EXPECT_EQ(f.Processes(), before + 1);
    EXPECT_TRUE(f.calcViews.Calls.contains("views with cells"));
}

TEST(CalculationCommands, ChangeCalculationOnAKineticFitResultOpensItsFit)
{
    CommandsFixture f({10});
    ASSERT_TRUE(f.started && f.loaded);
    TRangeList& ranges = f.Chain()->Ranges();
    if (ranges.GetRangeCount(false) == 0)
        f.Chain()->AddRange(0, 9);
    TRange* range = nullptr;
    for (int i = 0; i < ranges.Count() && !range; ++i)
        if (!ranges.GetItem(i)->IsBaseline())
            range = ranges.GetItem(i);
    // The fit needs a type and a range of cycles, so the first range that is not a baseline is
    // looked up before this point.
    TKinFitObj linear;
    linear.SetFitTypeClass(TFitTypeClass(ftLinReg, GetFitTypeName(ftLinReg), GetFitTypeName(ftLinReg)));
    linear.Range = range;
    f.commands->CreateKineticFit(f.Raw(), linear, {{"m", ""}});
    TEvaluationProcess* result = nullptr;
    TEvaluationProcess* fit = nullptr;
    // The fit leaves two processes in the chain, the curve fit and its result, which are told
    // apart by type and not by their position.
    for (int i = 0; i < f.Processes(); ++i) {
        TEvaluationProcess* process = f.Chain()->GetProcessByIndex(i);
        if (process->GetProcessType() == tpKineticFitResult)
            result = process;
        if (process->GetProcessType() == tpKineticCurveFit)
            fit = process;
    }
    // If the fit itself failed there is no result process, and the last box then tells why.
    ASSERT_NE(result, nullptr) << f.LastBox().toStdString();
    f.Select(result);
    f.dialogs.Controller.Calls.clear();
    f.commands->ChangeCalculation();
    // The page expected is that of the curve fit, although the selected node belongs to the
    // result: the command has to go from the result to the process that holds the settings.
    const int type = int(tpKineticCurveFit);
    EXPECT_TRUE(f.dialogs.Controller.Calls.contains(QStringLiteral("change %1").arg(type)));
    EXPECT_TRUE(f.dialogs.Controller.Calls.contains("edit kinetic fit 1"));
    EXPECT_EQ(f.dialogs.Controller.GetPageEditedProcess(tpKineticCurveFit), fit);
}

TEST(CalculationCommands, EnablingReadsTheKineticRun)
{
    CommandsFixture f({2});
    ASSERT_TRUE(f.started && f.loaded);
    f.window->Focus(f.window->RunNode(2));
    // Here the context is read from the loaded run and the tree's selection, so the run's node
    // must have the focus before this call.
    const TCalcCommandContext context = ReadCalcCommandContext(f.window->workflow, f.Chain(), true);
    EXPECT_TRUE(context.Kinetic);
    EXPECT_EQ(context.Cycles, 30);
    // Without a source for standards the standards curve command and its page have to be off,
    // which is checked below.
    EXPECT_EQ(context.StandardsSources, 0);
    f.dialogs.Controller.Calls.clear();
    // The request enters through the window's command store, and its effect is read in two places:
    // the command states and the calls that reach the dialog's controller.
    f.window->commands.EnableCalculationCommands();
    const auto enabled = [&](const char* id) { return f.window->commands.State(QString::fromLatin1(id)).Enabled; };
    EXPECT_TRUE(enabled(CalcCommand::KineticCalc));
    EXPECT_FALSE(enabled(CalcCommand::StandardsCurveCalc));
    EXPECT_TRUE(enabled(CalcCommand::TableCalc));
    EXPECT_TRUE(enabled(TestRunCommand::Calculations));
    // value(0) gives an empty string for an empty list, so a missing call fails the comparison
    // instead of breaking the access.
    EXPECT_EQ(f.dialogs.Controller.Calls.value(0), "pages off");
    EXPECT_TRUE(f.dialogs.Controller.Calls.contains(QStringLiteral("page %1 on").arg(int(tpKineticCalculation))));
    EXPECT_TRUE(f.dialogs.Controller.Calls.contains(QStringLiteral("page %1 off").arg(int(tpStandardsCalculation))));
}

namespace {

// The well statistic dialog as the commands drive it, one line per call.
class RecordingWellStatDialog : public IWellStatDialog {
public:
    QStringList Calls;
    // The process under change as the commands set it; the dialog hands it back but does not own
    // it.
    TEvaluationProcess* Changed = nullptr;
    void SetOnConfirm(std::function<void(IWellStatDialog&)>) override { }
    void SetChangedProcess(TEvaluationProcess* process) override { Changed = process; }
    TEvaluationProcess* GetChangedProcess() const override { return Changed; }
    void SetProcessList(const TProcessCaptionList& processes) override
    {
        // Only the number of offered processes is recorded, not their captions.
        Calls << QStringLiteral("list %1").arg(processes.size());
    }
    // The line carries the index itself, so the test can see which entry was picked, and a missing
    // line means that none was.
    void SelectMethod(int32_t index) override { Calls << QStringLiteral("method %1").arg(index); }
    TEvaluationProcess* GetSelectedProcess() const override { return nullptr; }
    TStatCalc GetMethod() const override { return CALCID_AVG; }
    void Show() override { Calls << QStringLiteral("show"); }
    bool IsVisible() const override { return false; }
    void Close() override { }
};

} // namespace

TEST(CalculationCommands, ChangingAWellStatisticSelectsOnlyAMethodTheDialogLists)
{
    CommandsFixture f({1});
    ASSERT_TRUE(f.started && f.loaded);
    RecordingWellStatDialog dialog;
    f.commands->WellStatDialog = &dialog;
    TWellStatObj settings;
    settings.CalcTypeID = CALCID_MEDIAN;
    settings.WellList = {{1, 1}, {1, 2}};
    f.commands->CreateWellStat(f.Raw(), settings);
    // The cast gives null if the newest process is not a well statistic, which also covers a
    // create that failed and added nothing.
    auto* stat = dynamic_cast<TWellStatProcess*>(f.Chain()->GetProcessByIndex(f.Processes() - 1));
    ASSERT_NE(stat, nullptr) << f.LastBox().toStdString();
    // The stored settings are written in place, past the create and change commands, so that a
    // statistic the dialog does not list can be put there as well.
    auto* stored = const_cast<TWellStatObj*>(std::get<const TWellStatObj*>(stat->GetSettings()));

    struct Case {
        int Stored;
        QStringList Calls;
    };
    // The index passed to the dialog equals the number of the statistic. The average is entry 0
    // and CALCID_SUM is the last one listed, so one above it and -1 are the values just outside
    // the list.
    const std::vector<Case> cases = {
        {CALCID_AVG, {"list 1", "show", "method 0"}},
        {CALCID_MEDIAN, {"list 1", "show", QStringLiteral("method %1").arg(int(CALCID_MEDIAN))}},
        {CALCID_SUM, {"list 1", "show", QStringLiteral("method %1").arg(int(CALCID_SUM))}},
        // A kind the dialog does not list selects nothing.
        {CALCID_SUM + 1, {"list 1", "show"}},
        {-1, {"list 1", "show"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        stored->CalcTypeID = TStatCalc(c.Stored);
        f.Select(stat);
        dialog.Calls.clear();
        f.commands->ChangeCalculation();
        EXPECT_EQ(dialog.Calls, c.Calls);
        // The dialog is opened for the process even when no method could be selected.
        EXPECT_EQ(dialog.Changed, stat);
    }
    // Puts a listed statistic back, so that the process does not keep the value -1 of the last
    // case.
    stored->CalcTypeID = CALCID_MEDIAN;
    // The dialog is declared after the fixture and is destroyed before it, so the commands must
    // not hold its address any longer.
    f.commands->WellStatDialog = nullptr;
}
