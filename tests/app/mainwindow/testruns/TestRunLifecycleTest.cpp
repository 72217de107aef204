/*
 * Opens and closes test runs over the real engine and workflow tree, with recorders in place of
 * pages, views and settings store. A load passes from the number through the settings scope, the
 * template answer and the registration to a chain that is ready, a tree entry and a recent entry.
 * The tests read the outcome from the engine, the run's audit trail, the boxes and the recorded
 * calls. A program must be started before a Window is used, because its helpers go to the running
 * managers. Failures, limits and aborts must leave the chains already open as they were.
 */
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "core/widgets/GuiRegistry.h"

#include "app/CommandStates.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/mainwindow/testruns/TestRunCloser.h"
#include "app/trees/WorkflowGUIController.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "core/errors/AuditTrail.h"
#include "core/formats/NumberFormats.h"
#include "core/users/UserManager.h"
#include "data/ExpImpManager.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/TestRun.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "settings/HeadlessSettings.h"
#include "tests/app/trees/TreeTestSupport.h"
#include "tests/support/gui/RecordingMainWindowViews.h"
#include "tests/support/gui/RecordingWorkingPages.h"
#include "tools/harness/StartedInstallation.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;
namespace C = kivo::TestRunCommand;

namespace {

const QString kRunPath = QStringLiteral("C:\\Users\\Operator1\\Data\\");

// The test-run settings store as the lifecycle drives it: every call one line.
class RecordingRunSettings : public THeadlessKivoFormSettings {
public:
    QStringList Calls;
    void SetTestRunScope(const QString& testRunNo) override
    {
        Calls << "scope " + testRunNo;
        // The scope is kept as a number because the audit trail is written by number further down.
        m_scope = testRunNo.toInt();
    }
    // The number logged is the mode, not the run: "close 2" means the settings are discarded,
    // whichever run it was. Returning true means that no close is refused here.
    bool CloseTestRunScope(uint8_t mode, const QString&) override
    {
        Calls << QStringLiteral("close %1").arg(mode);
        return true;
    }
    // As the settings store does: a text of the caller's own is the entry stored with the document.
    bool SaveTestRunSettings(const QString& historyText) override
    {
        Calls << "save " + historyText;
        // An empty text or "no" makes no entry. Other texts go into the trail of the run whose
        // scope was set last, so SetTestRunScope has to come first.
        if (!historyText.isEmpty() && historyText != QLatin1String("no"))
            GetBusinessLayer()->WriteAuditTrail(historyText, m_scope, nullptr);
        return true;
    }
    void CollectTestRunSettings() override { Calls << QStringLiteral("collect"); }
    void RegisterTestRunSettings(const QString& testRunNo, bool keepRowMode) override
    {
        Calls << "register " + testRunNo + (keepRowMode ? " keep" : "");
    }

private:
    int32_t m_scope = 0;
    // Puts this recorder in the place of the form settings, so that code asking for them reaches
    // the overrides above.
    TScopedInstall<IFormSettings> m_install {FormSettingsInstance(), this};
};

// Templates applied on open answer the scripted code.
class ScriptedTemplates : public THeadlessSettingsFactory {
public:
    class Manager : public THeadlessTemplateManager {
    public:
        // 0 is the answer when a case sets nothing; the lifecycle then initialises fresh settings
        // and makes a default range.
        int32_t Answer = 0;
        int32_t ApplyTemplateOnOpen(const QString&, TSettingsType, const TIDString&, TMessTypID, bool, bool) override
        {
            return Answer;
        }
    };
    Manager Templates;
    ITemplateManager& GetTemplateManager() override { return Templates; }

private:
    // Puts the factory into the registry's slot, which is how the lifecycle comes to ask the
    // scripted manager.
    TScopedGuiSlot<ISettingsFactory> m_install {Gui().Settings, this};
};

// The started program with the main window's lifecycle over the real engine and workflow tree; its closer closes
// runs by number.
struct Window {
    explicit Window(StartedInstallation& program)
        : views(pages.Calls)
        , charts(pages.Calls)
    {
        for (int i = 0; i < 5; ++i)
            rows.AddRow(0, false);
        workflow.Attach(&view, &rows);
        // Built in the order of need: the activation takes the lifecycle, and the closer takes
        // both.
        lifecycle = std::make_unique<TTestRunLifecycle>(pages, commands, workflow);
        activation = std::make_unique<TTestRunActivation>(pages, views, charts.Charts, commands, workflow, *lifecycle);
        closer = std::make_unique<TTestRunCloser>(pages, views, charts.Charts, workflow, *activation, *lifecycle);
    }
    ~Window()
    {
        // Released from the user down to the used: the closer refers to the other two and the
        // activation to the lifecycle. A pointer that a test has already reset is simply empty,
        // and resetting it again does nothing.
        closer.reset();
        activation.reset();
        lifecycle.reset();
    }

    // The array form (a braced number alone would pick the start-up's single-number form).
    TTestRunLoadResult Load(const std::vector<int32_t>& runs, bool silent)
    {
        return lifecycle->LoadTestRun(runs, silent);
    }
    IEngineProcessManager& Engine() const { return *GetEngineProcessManager(); }
    TProcessChain* Current() const { return Engine().GetChain(); }
    bool On(const char* id) const { return commands.State(QString::fromLatin1(id)).Enabled; }
    QString Trail(int32_t run) const { return GetBusinessLayer()->ReadAuditTrail(run); }

    // Members are built in this order. Settings and templates are in place before the constructor
    // body creates the lifecycle, and pages stand before views and charts, which are handed its
    // list of calls.
    RecordingRunSettings settings;
    ScriptedTemplates templates;
    RecordingWorkingPages pages;
    TCommandStates commands;
    FakeTreeView view;
    TRows rows;
    TWorkflowGUIController workflow;
    RecordingMainWindowViews views;
    RecordingCharts charts;
    std::unique_ptr<TTestRunLifecycle> lifecycle;
    std::unique_ptr<TTestRunActivation> activation;
    std::unique_ptr<TTestRunCloser> closer;
};

// Starts the program as the registry user (execute-only) or with Operator1 logged in.
bool start(StartedInstallation& program, bool loggedIn)
{
    // The registry user is replaced by Nobody2 and a scripted login as Operator1 is queued before
    // the start, which asks for it. Without both, the registry's own user stays and has
    // execute-only rights.
    if (loggedIn) {
        program.SetReaderRegistryValue("USER", "\"Nobody2\"");
        program.Credentials.EnqueueCredentials("Operator1", StartedInstallation::Operator1Password);
    }
    // Both managers are part of success, since Window and the tests dereference them directly.
    return program.Start() && GetEngineProcessManager() && GetTestRunManager();
}

} // namespace

TEST(TestRunLifecycle, RunTwoOpensReadyWithItsStateRangeTreeEntryAndAudit)
{
    const struct {
        const char* what;
        bool loggedIn;
    } cases[] = {{"Operator1 logged in", true}, {"execute-only registry user", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartedInstallation program;
        ASSERT_TRUE(start(program, c.loggedIn));
        ASSERT_EQ(GetUserManager()->GetUser()->IsExecuteOnly(), !c.loggedIn);
        Window window(program);
        // Comes before the load, as its caption and box are checked apart from those of the
        // opening.
        window.lifecycle->ShowMainWindow();
        EXPECT_TRUE(window.pages.Calls.contains("open manager"));
        EXPECT_TRUE(window.pages.Caption.contains(QStringLiteral(" - KIVO  ZEP NORIMAT")));
        // The user without a login hears why the rights are limited, once.
        ASSERT_EQ(program.Boxes.Count(), c.loggedIn ? 0 : 1);
        if (!c.loggedIn) {
            EXPECT_EQ(program.Boxes.Last().Caption, QStringLiteral("Limited rights: read only"));
        }
        // The rights notice is dropped here so that the next count covers only what the load
        // shows.
        program.Boxes.Clear();

        const TTestRunLoadResult result = window.Load({2}, false);
        EXPECT_EQ(result.Loaded, 1);
        EXPECT_EQ(program.Boxes.Count(), 0) << program.Boxes.Last().Text.toStdString();
        TProcessChain* chain = window.Current();
        ASSERT_TRUE(IsChainReady(chain));
        EXPECT_EQ(chain->GetRawDataTestRunID(), 2);

        const TProgramState& state = ProgramState();
        EXPECT_TRUE(state.IsKineticRun);
        EXPECT_EQ(state.CurrentKineticTime, 870);
        EXPECT_TRUE(GetCycleMode());
        EXPECT_EQ(CycleWord(), QStringLiteral("Cycle"));
        // No stored settings exist for the run, so a default range is made: 0 to 29, counted from
        // zero, covers 30 cycles.
        ASSERT_EQ(chain->Ranges().GetRangeCount(false), 1);
        EXPECT_EQ(chain->Ranges().GetItem(0)->GetStartIndex(), 0);
        EXPECT_EQ(chain->Ranges().GetItem(0)->GetStopIndex(), 29);

        EXPECT_FALSE(window.workflow.GetDataSource()->Children(nullptr).empty());
        ASSERT_FALSE(window.lifecycle->Mru().Entries().isEmpty());
        EXPECT_TRUE(window.lifecycle->Mru().Entries().first().endsWith(QStringLiteral(" (2)")));
        EXPECT_EQ(window.pages.MruMenu, window.lifecycle->Mru().Entries());
        // Settings made for a user whose settings are not kept are neither saved nor recorded in the run's trail.
        QStringList settingsCalls {"collect", "scope 2", "register 2"};
        if (c.loggedIn)
            settingsCalls << "save No settings available: Initialized settings.";
        EXPECT_EQ(window.settings.Calls, settingsCalls);
        EXPECT_EQ(
            window.Trail(2).count(QStringLiteral("No settings available: Initialized settings.")), c.loggedIn ? 1 : 0);
        // The entry came with a new hash value: the run still verifies.
        EXPECT_EQ(GetExpImpManager()->CheckHashValue(kRunPath, 2), hcUnchanged);

        EXPECT_TRUE(window.On(C::CloseTestRun));
        EXPECT_TRUE(window.On(C::Calculations));
        // Closing and calculating are open to both users; saving or resetting settings and
        // creating a template need the login.
        EXPECT_EQ(window.On(C::SaveTestRunSettings), c.loggedIn);
        EXPECT_EQ(window.On(C::CreateTemplate), c.loggedIn);
        EXPECT_EQ(window.On(C::ResetTestRunSettings), c.loggedIn);
        EXPECT_FALSE(window.pages.Info.SignedLabel);
        EXPECT_FALSE(window.pages.Info.ManipulatedLabel);
        EXPECT_TRUE(window.pages.Info.TestNameLine.startsWith(QStringLiteral("Test Name: ")));
        EXPECT_TRUE(window.pages.Calls.contains("protocol pages 2 with user parameters"));
        EXPECT_FALSE(window.lifecycle->Busy());
        EXPECT_FALSE(window.lifecycle->Loading());
    }
}

TEST(TestRunLifecycle, SettingsOnOpenFollowTheTemplateAnswer)
{
    // Answer 9 takes the stored settings, so nothing is audited and no default range is added.
    // Answers 7 and 10 save through the store, and the recorder writes the trail. With 6 there is
    // no save call, yet the trail entry still appears, so it is written along another path.
    const struct {
        int32_t answer;
        const char* audit; // nullptr: none
        QStringList settings;
        int ranges;
    } cases[] = {
        {9, nullptr, {"collect", "scope 2", "register 2"}, 0},
        {7, "No settings available: Assigned method template.",
            {"collect", "scope 2", "register 2 keep", "save No settings available: Assigned method template."}, 1},
        {6, "No settings available: Assigned protocol template.", {"collect", "scope 2", "register 2"}, 1},
        {10, "Opening of old test run: Created settings from excel settings.",
            {"collect", "scope 2", "register 2 keep",
                "save Opening of old test run: Created settings from excel settings."},
            1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        StartedInstallation program;
        ASSERT_TRUE(start(program, true));
        Window window(program);
        window.templates.Templates.Answer = c.answer;
        ASSERT_EQ(window.Load({2}, false).Loaded, 1);
        EXPECT_EQ(window.settings.Calls, c.settings);
        const QString trail = window.Trail(2);
        if (c.audit) {
            EXPECT_EQ(trail.count(QString::fromLatin1(c.audit)), 1) << trail.toStdString();
        }
        EXPECT_FALSE(trail.contains(QStringLiteral("No settings available: Initialized settings.")));
        EXPECT_EQ(window.Current()->Ranges().GetRangeCount(false), c.ranges);
    }
}

// A signed run opened with its stored settings: its audit-trail backup holds the stored trail and the
// signatures, as every other writer of the backup keeps them.
TEST(TestRunLifecycle, StoredSettingsKeepTheBackupOfTrailAndSignatures)
{
    StartedInstallation program;
    ASSERT_TRUE(start(program, true));
    Window window(program);
    window.templates.Templates.Answer = 9;
    ASSERT_EQ(window.Load({5}, false).Loaded, 1);
    const QString signatures = window.Current()->GetSignatures();
    // An empty signature text would make the comparison below say little, so a run that has one is
    // required.
    ASSERT_FALSE(signatures.isEmpty());
    QStringList backup;
    const TAuditTrailBackupState state = ReadAuditTrailBackup(5, &backup);
    ASSERT_TRUE(state == abIntact || state == abCannotVerify) << int(state);
    EXPECT_EQ(backup, QStringList({window.Trail(5), signatures}));
}

// Signed, copied, manipulated and broken runs of the installation.
TEST(TestRunLifecycle, SignedCopiedManipulatedAndBrokenRuns)
{
    // Run 6 is opened as a copy, so the chain shows 13 and not the number asked for. Run 8 cannot
    // be opened and gives 0.
    const struct {
        const char* what;
        int32_t run;
        int button; // the button pressed on the question the opening asks (1: the first); 0: none asked
        int32_t shown; // the run the chain shows; 0: none
        bool signedLabel, manipulatedLabel;
    } cases[] = {
        {"signed", 5, 0, 5, true, false},
        {"old signature, Copy and Open", 6, 1, 13, false, false},
        {"manipulated, Yes", 7, 1, 7, false, true},
        {"measurement table missing", 8, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartedInstallation program;
        ASSERT_TRUE(start(program, true));
        ScopedScriptedProgressBoxes progress;
        Window window(program);
        // The press is queued first because the question comes up inside the load.
        if (c.button)
            program.Boxes.EnqueueButton(c.button);
        const TTestRunLoadResult result = window.Load({c.run}, false);
        if (!c.shown) {
            EXPECT_EQ(result.Loaded, 0);
            EXPECT_EQ(window.Engine().GetChainCount(), 0);
            EXPECT_EQ(program.Boxes.Count(), 1);
            EXPECT_FALSE(window.On(C::CloseTestRun));
            continue;
        }
        ASSERT_EQ(result.Loaded, 1) << program.Boxes.Last().Text.toStdString();
        TProcessChain* chain = window.Current();
        ASSERT_TRUE(IsChainReady(chain));
        EXPECT_EQ(chain->GetRawDataTestRunID(), c.shown);
        EXPECT_TRUE(window.lifecycle->Mru().Entries().first().endsWith(QStringLiteral(" (%1)").arg(c.shown)));
        // Looked up by the number shown: for the copy of run 6 that is 13.
        EXPECT_EQ(window.lifecycle->FindOpenChain(c.shown), chain->GetChainID());
        EXPECT_EQ(window.pages.Info.SignedLabel, c.signedLabel);
        EXPECT_EQ(window.pages.Info.ManipulatedLabel, c.manipulatedLabel);
        // A signed run refuses settings and calculations; the others allow them.
        EXPECT_EQ(window.On(C::Calculations), !c.signedLabel);
        EXPECT_EQ(window.On(C::SaveTestRunSettings), !c.signedLabel);
        EXPECT_TRUE(window.On(C::CloseTestRun));
    }
}

// The broken run in silent mode: no box, only the error manager.
TEST(TestRunLifecycle, SilentFailureGoesToTheErrorManagerOnly)
{
    StartedInstallation program;
    ASSERT_TRUE(start(program, true));
    Window window(program);
    EXPECT_EQ(window.Load({8}, true).Loaded, 0);
    EXPECT_EQ(program.Boxes.Count(), 0) << program.Boxes.Last().Text.toStdString();
    EXPECT_EQ(window.Engine().GetChainCount(), 0);
    EXPECT_GT(program.Errors.Count(), 0);
}

// An unexpected fault halfway through a load leaves no chain behind; its settings go unsaved.
TEST(TestRunLifecycle, AFaultDuringTheLoadRemovesTheHalfBuiltChain)
{
    StartedInstallation program;
    ASSERT_TRUE(start(program, true));
    Window window(program);
    // Makes the pages fail while the run is being shown, which is after its chain and settings
    // scope exist.
    window.pages.FailShowingRun = true;
    int32_t number = 2;
    // The number is passed by reference and comes back as -1, which is how the caller learns of
    // the failure.
    window.lifecycle->LoadTestRunNr(number, true);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(window.Engine().GetChainCount(), 0);
    // The scope was opened, so it must be closed again, with mode 2 to discard. No register line
    // appears because the fault came first.
    EXPECT_EQ(window.settings.Calls, QStringList({"scope 2", "close 2"}));
    ASSERT_GT(program.Errors.Count(), 0);
    EXPECT_TRUE(
        program.Errors.Last().UserText.startsWith(QStringLiteral("Unexpected error while opening test run no. 2\n")));
    EXPECT_FALSE(window.On(C::CloseTestRun));
    EXPECT_EQ(program.Boxes.Count(), 0);
}

TEST(TestRunLifecycle, LoadLoopWithTheLimitLowered)
{
    StartedInstallation program;
    // Written before the start, which takes it over into MaxOpenTestRuns.
    program.SetIniValue(QStringLiteral("AppSettings"), QStringLiteral("NoOfMaxOpendTestruns"), QStringLiteral("3"));
    ASSERT_TRUE(start(program, true));
    ASSERT_EQ(MaxOpenTestRuns, 3);
    ScopedScriptedProgressBoxes progress;
    Window window(program);
    const QString maximumText
        = QStringLiteral("The maximum number of loaded test runs is reached!\nPlease close a test run first!");

    // Three of four load, then the maximum box once and the loop stops.
    TTestRunLoadResult result = window.Load({1, 2, 3, 4}, false);
    EXPECT_EQ(result.Loaded, 3);
    EXPECT_TRUE(result.LimitReached);
    ASSERT_EQ(program.Boxes.Count(), 1);
    EXPECT_EQ(program.Boxes.Last().Text, maximumText);
    EXPECT_EQ(window.Engine().GetChainCount(), 3);

    // At the limit an open number gets the box too.
    result = window.Load({1}, false);
    // Run 1 is already open, yet the limit is looked at before the open runs are.
    EXPECT_TRUE(result.LimitReached);
    ASSERT_EQ(program.Boxes.Count(), 2);
    EXPECT_EQ(program.Boxes.Last().Text, maximumText);

    // Going back to two chains makes room, so the next load gets past the limit check.
    window.lifecycle->CloseTestrun(3);
    EXPECT_EQ(window.Engine().GetChainCount(), 2);
    EXPECT_EQ(window.lifecycle->FindOpenChain(3), -1);
    // The 2 is the discard mode; the run closed here is number 3.
    EXPECT_TRUE(window.settings.Calls.contains("close 2"));

    // An open number is not loaded again: its chain becomes current.
    const int32_t chainOf1 = window.lifecycle->FindOpenChain(1);
    const int32_t chainOf2 = window.lifecycle->FindOpenChain(2);
    // Run 2 is made current first, otherwise the switch to the chain of run 1 would not show.
    window.Engine().SetCurrentChainID(chainOf2);
    result = window.Load({1}, false);
    // Loaded counts newly built chains, so an open run adds nothing even though the call did its
    // work.
    EXPECT_EQ(result.Loaded, 0);
    EXPECT_FALSE(result.LimitReached);
    EXPECT_EQ(window.Engine().GetChainCount(), 2);
    EXPECT_EQ(window.Engine().GetCurrentChainID(), chainOf1);

    // A failed load and 0 give their boxes; the run that was current before returns.
    window.pages.Calls.clear();
    program.Boxes.Clear();
    // Neither number can be opened: 0 is refused as a number, 8 fails in its data. The first does
    // not end the loop, as the second box shows.
    result = window.Load({0, 8}, false);
    EXPECT_EQ(result.Loaded, 0);
    EXPECT_EQ(window.Engine().GetChainCount(), 2);
    EXPECT_EQ(window.Engine().GetCurrentChainID(), chainOf1);
    ASSERT_EQ(program.Boxes.Count(), 2);
    EXPECT_EQ(program.Boxes.Records().front().Text, QStringLiteral("Test run number invalid! Can not open test run!"));
    // The earlier run is shown again, so its working area is refreshed and the plate is not
    // released.
    EXPECT_TRUE(window.pages.Calls.contains("working area"));
    EXPECT_FALSE(window.pages.Calls.contains("release plate"));
    EXPECT_TRUE(window.On(C::CloseTestRun));
}

TEST(TestRunLifecycle, AbortAfterTheSecondOfSixStops)
{
    StartedInstallation program;
    ASSERT_TRUE(start(program, true));
    ScopedScriptedProgressBoxes progress;
    // Presses abort in the next progress box after two steps, so runs 3, 4, 11 and 12 are not
    // opened.
    progress.AbortNextAfter(2);
    Window window(program);
    const TTestRunLoadResult result = window.Load({1, 2, 3, 4, 11, 12}, false);
    EXPECT_TRUE(result.Aborted);
    EXPECT_EQ(result.Loaded, 2);
    EXPECT_EQ(window.Engine().GetChainCount(), 2);
    ASSERT_EQ(progress.Count(), 1);
    EXPECT_TRUE(progress.Last().Request.WithAbort);
}

TEST(TestRunLifecycle, RecentEntriesOpenTheirRunOrDropWithABox)
{
    StartedInstallation program;
    ASSERT_TRUE(start(program, true));
    Window window(program);
    // The number stands in the last parentheses.
    EXPECT_TRUE(window.lifecycle->OpenRecentEntry(QStringLiteral("Assay (v2) (3)")));
    EXPECT_EQ(window.Current()->GetRawDataTestRunID(), 3);

    // Put into the list by hand so that its removal can be seen, from the list and from the menu
    // alike.
    window.lifecycle->Mru().Add(QStringLiteral("Gone (99)"));
    EXPECT_FALSE(window.lifecycle->OpenRecentEntry(QStringLiteral("Gone (99)")));
    EXPECT_FALSE(window.lifecycle->Mru().Entries().contains(QStringLiteral("Gone (99)")));
    EXPECT_FALSE(window.pages.MruMenu.contains(QStringLiteral("Gone (99)")));
    ASSERT_EQ(program.Boxes.Count(), 1);
    EXPECT_EQ(program.Boxes.Last().Text,
        QStringLiteral("Test run Gone (99) cannot be found in the data base.\nPlease use the test run manager to find "
                       "your test run."));
    EXPECT_EQ(program.Boxes.Last().Caption, QStringLiteral("Test run not found"));
    EXPECT_EQ(window.Engine().GetChainCount(), 1);

    // The start-up opens the newest entry.
    window.lifecycle->CloseTestrun(3);
    EXPECT_EQ(window.Engine().GetChainCount(), 0);
    // Closing a run keeps its recent entry, so run 3 is still the newest one and is opened anew.
    EXPECT_TRUE(window.lifecycle->OpenFirstRecentTestRun());
    EXPECT_EQ(window.Current()->GetRawDataTestRunID(), 3);
}

// The test-run manager closes open runs through the lifecycle before it deletes or merges them.
TEST(TestRunLifecycle, TheManagersCloseEventClosesTheRun)
{
    StartedInstallation program;
    ASSERT_TRUE(start(program, true));
    Window window(program);
    ASSERT_EQ(window.Load({1}, false).Loaded, 1);
    // The lifecycle has placed this callback in the manager, which can close a run without knowing
    // the window.
    const TCloseTestRunEvent close = GetTestRunManager()->GetCloseTestRunEvent();
    ASSERT_TRUE(close);
    window.pages.Calls.clear();
    close(1);
    EXPECT_EQ(window.Engine().GetChainCount(), 0);
    // Run 1 was the only one, so its close empties the views.
    EXPECT_TRUE(window.pages.Calls.contains("clear views"));
    EXPECT_TRUE(window.settings.Calls.contains("close 2")) << "its settings changes are discarded";
    window.closer.reset();
    window.lifecycle.reset();
    // The callback reaches into the lifecycle, so it has to be gone once that is destroyed.
    EXPECT_FALSE(GetTestRunManager()->GetCloseTestRunEvent());
}
