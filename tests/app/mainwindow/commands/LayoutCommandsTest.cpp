/*
 * Drives the layout commands against a started program and a window fixture that records its page
 * calls as strings. ApplyChange gets small callbacks, so a test can look at the window in the
 * middle of a change and compare the recorded order of steps afterwards. The click handlers are
 * judged by the dialogs they record, with and without a loaded run, and the last test follows the
 * enabled state of the change command while the calculation dialog is up. The program has to be
 * started before the fixture is built, and a run loaded before its chain or nodes are used.
 */
#include "app/mainwindow/commands/LayoutCommands.h"

#include "app/CommandStates.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/trees/WorkflowNodes.h"
#include "engine/EngineState.h"
#include "engine/SettingsObjects.h"
#include "model/CalcObjects.h"
#include "model/FitObj.h"
#include "model/FitTypes.h"
#include "tests/app/mainwindow/TemplateFixture.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The node that stands for the process; nil when none.
TWorkflowNode* layoutNodeOf(const TemplateFixture& window, const TEvaluationProcess* process)
{
    // The match is by process pointer, so the process must still be alive. A null process would
    // match the first workflow node that stands for none, which is why callers pass a process they
    // know to exist.
    const TWorkflowTreeDataSource& source = *window.workflow.GetDataSource();
    for (int i = 0; i < source.Count(); ++i) {
        // The cast gives null for a tree node of another kind, and such nodes are skipped.
        auto* node = dynamic_cast<TWorkflowNode*>(source.GetNode(i));
        if (node && node->NodeProcess == process)
            return node;
    }
    return nullptr;
}

} // namespace

TEST(LayoutCommands, TheCallbacksTakeTheViewsDownAndRebuildThemInOrder)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    TemplateFixture window;
    ASSERT_TRUE(window.Load({2}));
    window.activation->WorkflowTreeFocusedNodeChanged(false, nullptr, nullptr);
    // Loading and focusing record calls too; they are dropped so that the list holds just what the
    // change causes.
    window.pages.Calls.clear();
    bool takenDown = false;

    window.Layouts().ApplyChange([&] {
        // The flags are sampled inside the callback because they are on merely for the length of
        // the change. All three must hold at once here, and all three are checked to be off again
        // after ApplyChange returns.
        takenDown = window.activation->Activating() && window.activation->TreeEventsLocked() && IsReloadingTestRun();
        window.pages.Calls << QStringLiteral("CHANGE");
    });

    EXPECT_TRUE(takenDown);
    // The hourglass is set once for the whole change: the wait cursor stacks, so a second one would outlive it.
    const QStringList expected {"hold info", "hourglass", "hide working panel", "close range dialog",
        "crosshair boxes off", "clear plate selection", "reset content filter", "free helpers", "CHANGE", "intervals 2",
        "run pages 2", "content filter 2", "protocol pages 2 with user parameters", "refresh views", "release info",
        "working area", "selected data", "info", "cursor"};
    // Calls that are not in the expected list are passed over, so additional page calls do not
    // break the test. A repeated expected call is kept, though: a second "hourglass" would make
    // the lists differ. "CHANGE" marks where the take-down ends and the rebuilding begins.
    QStringList seen;
    for (const QString& call : window.pages.Calls)
        if (expected.contains(call))
            seen << call;
    EXPECT_EQ(seen, expected) << window.pages.Calls.join(u',').toStdString();
    EXPECT_FALSE(window.activation->Activating());
    EXPECT_FALSE(window.activation->TreeEventsLocked());
    EXPECT_FALSE(IsReloadingTestRun());
    EXPECT_EQ(window.OpenRuns(), 1);
    EXPECT_NE(window.RunNode(2), nullptr);
}

// Two calculations hang on the same raw data, the standard curve and a mean. Just the first is
// closed within the change, so the second shows that the rebuilt tree keeps what still exists.
TEST(LayoutCommands, ALayoutThatLeavesTheStandardCurveWithoutResultsDropsItsNode)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    TemplateFixture window;
    ASSERT_TRUE(window.Load({1}));
    window.activation->WorkflowTreeFocusedNodeChanged(false, nullptr, nullptr);
    TProcessChain* chain = window.Current();
    const int32_t chainId = chain->GetChainID();
    TStdCalcObj fit;
    const QString linear = QStringLiteral("Linear regression fit");
    fit.SetFitTypeClass(TFitTypeClass(FitTypeFromName(linear), linear, linear));
    int32_t standardsId = -1;
    QStringList errors;
    ASSERT_EQ(
        window.Engine().CreateStandardsCalcProcess(chain->GetRawDataProcessID(), fit, standardsId, errors, chainId),
        CreateOK);
    TReplStatObj mean;
    int32_t meanId = -1;
    ASSERT_EQ(window.Engine().CreateReplStatProcess(chain->GetRawDataProcessID(), mean, meanId, chainId), CreateOK);
    // The engine calls above create the processes alone; their tree nodes are added here by hand.
    for (int32_t id : {standardsId, meanId})
        window.workflow.AddProcessNode(chain, chain->GetProcessByID(id));
    const TWorkflowNode* standardsNode = layoutNodeOf(window, chain->GetProcessByID(standardsId));
    ASSERT_NE(standardsNode, nullptr);
    // The caption is copied because the node is expected to be gone after the change, when its
    // pointer may no longer be read.
    const QString standardsCaption = standardsNode->Caption;
    ASSERT_FALSE(standardsCaption.isEmpty());
    const TWorkflowNode* meanNodeBefore = layoutNodeOf(window, chain->GetProcessByID(meanId));
    ASSERT_NE(meanNodeBefore, nullptr);
    const QString meanCaption = meanNodeBefore->Caption;

    // The manager removed the standards: the standard curve computes nothing and is closed.
    window.Layouts().ApplyChange([&] { ASSERT_TRUE(window.Engine().CloseProcess(standardsId, chainId)); });

    EXPECT_EQ(chain->GetProcessByID(standardsId), nullptr);
    EXPECT_EQ(window.Current(), chain);
    // The search goes by the saved caption and the chain ID, since the closed process no longer
    // gives a pointer to look for.
    EXPECT_EQ(FindWorkflowNode(*window.workflow.GetDataSource(), standardsCaption, chainId), nullptr);
    // The node is looked up afresh instead of reusing meanNodeBefore, which the rebuilding may
    // have left dangling.
    const TWorkflowNode* meanNode = layoutNodeOf(window, chain->GetProcessByID(meanId));
    ASSERT_NE(meanNode, nullptr);
    EXPECT_EQ(meanNode->Caption, meanCaption);
    EXPECT_NE(window.RunNode(1), nullptr);
    EXPECT_EQ(window.OpenRuns(), 1);
}

TEST(LayoutCommands, CommandsNeedARunExceptManageLayouts)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    TemplateFixture window;
    // Without a run these three clicks must leave no trace, not even a layout binding.
    window.layouts.BChangeLayoutClick();
    window.layouts.BCreateLayoutClick();
    window.layouts.BAssignLayoutClick();
    EXPECT_TRUE(window.pages.Calls.isEmpty()) << window.pages.Calls.join(u',').toStdString();
    window.layouts.BManageLayoutsClick();
    EXPECT_EQ(window.pages.Calls, QStringList({"manage layouts"}));

    ASSERT_TRUE(window.Load({2}));
    const struct {
        // Member function pointers let one loop run all four handlers on the same fixture.
        void (TLayoutCommands::*click)();
        const char* dialog;
    } commands[] = {
        {&TLayoutCommands::BChangeLayoutClick, "change layout dialog"},
        {&TLayoutCommands::BCreateLayoutClick, "create layout dialog"},
        {&TLayoutCommands::BAssignLayoutClick, "assign layout dialog"},
        {&TLayoutCommands::BManageLayoutsClick, "manage layouts"},
    };
    for (const auto& c : commands) {
        window.pages.Calls.clear();
        (window.layouts.*c.click)();
        // With run 2 loaded the layout is bound to the run first and the dialog opened second.
        // This holds for managing layouts too, which recorded no binding while no run was there.
        EXPECT_EQ(window.pages.Calls, QStringList({"layout bound 2", c.dialog}));
    }
}

TEST(LayoutCommands, TheCalculationDialogHoldsChangeLayoutOffAlsoInTheLayoutWindow)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    TemplateFixture window;
    ASSERT_TRUE(window.Load({2}));
    const QString change = QString::fromLatin1(TestRunCommand::ChangeTestRunLayout);
    ASSERT_TRUE(window.commands.State(change).Enabled);

    // The hold has to work in three places: on the command's state at once, on a layout window
    // opened later, and against the command rules when they run again. Releasing it must bring
    // back both the command and the button of the window that is already open.
    window.layouts.SetCalculationDialogShown(true);
    EXPECT_FALSE(window.commands.State(change).Enabled);
    // Opened only now, the window's button is off too.
    window.layouts.BViewLayoutClick();
    ASSERT_NE(window.templateFactory.LayoutView, nullptr);
    EXPECT_FALSE(window.templateFactory.LayoutView->ChangeEnabled);
    // The command rules run meanwhile: still off.
    window.lifecycle->EnableTestRunCommands(true, false);
    EXPECT_FALSE(window.commands.State(change).Enabled);

    window.layouts.SetCalculationDialogShown(false);
    EXPECT_TRUE(window.commands.State(change).Enabled);
    EXPECT_TRUE(window.templateFactory.LayoutView->ChangeEnabled);
}
