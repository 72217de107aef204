/*
 * Drives the activation of a run through the workflow tree and checks what the recording pages and
 * views were told. A focus change to another run settles the old one, locks the views, rebuilds
 * them for the new run and unlocks them again, with the steps written as lines into
 * window.pages.Calls. The tests compare that log, the command states and the program state after
 * the call. A forced call, with false as first argument, runs the activation for the run already
 * current. Work given to RunWhenIdle waits while the modal check says the program is busy.
 */
#include "app/mainwindow/testruns/TestRunActivation.h"

#include "app/mainwindow/testruns/TestRunCommands.h"
#include "core/ProgramState.h"
#include "data/testruns/TestRun.h"
#include "tests/app/mainwindow/MainWindowFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <string_view>

using namespace kivo;
using namespace kivo::test;
namespace C = kivo::TestRunCommand;

namespace {

// The expected calls appear in this order (others may lie between).
::testing::AssertionResult InOrder(const QStringList& calls, const QStringList& expected)
{
    // The search resumes one past the last hit, so a line expected twice, such as "pending
    // events", has to occur twice in the log, and a line that came too early is reported as
    // missing.
    int at = 0;
    for (const QString& call : expected) {
        const int found = int(calls.indexOf(call, at));
        if (found < 0)
            return ::testing::AssertionFailure()
                << "\"" << call.toStdString() << "\" missing after position " << at << " in:\n"
                << calls.join(QLatin1Char('\n')).toStdString();
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}

// A node below the run's top node that is not the top node.
TWorkflowNode* childOf(MainWindowFixture& window, TWorkflowNode* run)
{
    for (TSelectableTreeNode* node : window.workflow.GetDataSource()->Descendants(run))
        if (node != run)
            return window.workflow.AsNode(node);
    return nullptr;
}

} // namespace

TEST(TestRunActivation, MovingToAnotherRunCollectsClearsAndRefillsInOrder)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2, 3}));
    ASSERT_EQ(window.OpenRuns(), 2);
    const int from = window.CurrentRun();
    // Which run is current after loading two is not assumed; the other one is the target.
    const int to = from == 2 ? 3 : 2;
    // The comments go while the run being left is still current.
    window.charts.Signal.Tag = [&window] { return QString::number(window.CurrentRun()); };
    // A picked spectrum that the move must reset to SpectrumIndexPlain, as checked below.
    ProgramState().SelectedSpectrumIndex = 4;
    // Lines logged by the loading could otherwise satisfy the order check.
    window.pages.Calls.clear();

    window.Focus(window.RunNode(to));

    EXPECT_EQ(window.CurrentRun(), to);
    EXPECT_EQ(ProgramState().SelectedSpectrumIndex, SpectrumIndexPlain);
    const QString b = QString::number(to);
    EXPECT_TRUE(InOrder(window.pages.Calls,
        {"collect", "signal clear comments " + QString::number(from), "tree disabled", "free helpers", "spectrum hide",
            "spectrum lock", "standards hide", "standards lock", "enzyme hide", "enzyme lock", "signal hide",
            "signal lock",
            // the activation's 23 steps
            "close details", "close manage layouts", "reset views", "release layout view", "scope " + b,
            "layout callbacks cleared", "layout bound " + b, "layout callbacks set", "run pages " + b,
            "reset content filter", "content filter " + b, "protocol pages " + b + " with user parameters",
            "intervals " + b, "register " + b, "pending events", "channels " + b, "legends", "selected data",
            "working area", "fill charts " + b, "info", "legend 0",
            // back from it
            "register active page", "pending events", "signal unlock", "enzyme unlock", "standards unlock",
            "spectrum unlock", "tree enabled", "show page 0"}));
    EXPECT_FALSE(window.activation->Activating());
    EXPECT_FALSE(window.activation->TreeEventsLocked());
    EXPECT_TRUE(window.commands.State(QString::fromLatin1(ExcelExportCommand)).Enabled);

    // Another node of the run now current changes no view.
    window.pages.Calls.clear();
    // The child belongs to the same run, so the focus moves within it and the log must stay free
    // of both the view reset and the tree lock.
    TWorkflowNode* child = childOf(window, window.RunNode(to));
    ASSERT_NE(child, nullptr);
    window.Focus(child);
    EXPECT_EQ(window.CurrentRun(), to);
    EXPECT_FALSE(window.pages.Calls.contains("reset views")) << window.pages.Calls.join(',').toStdString();
    EXPECT_FALSE(window.pages.Calls.contains("tree disabled"));
}

TEST(TestRunActivation, ForcedCallActivatesTheCurrentRunAndIgnoresItselfWhileActivating)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2}));
    window.pages.Calls.clear();
    // A focus change that arrives while the activation lets events run is ignored.
    int nested = 0;
    // A pending-events step calls back into the activation. Were the nested call not ignored, it
    // would reset the views again and the count below would exceed one.
    window.views.OnPendingEvents = [&] {
        ++nested;
        window.activation->WorkflowTreeFocusedNodeChanged(false, nullptr, nullptr);
    };
    window.activation->WorkflowTreeFocusedNodeChanged(false, nullptr, nullptr);
    EXPECT_EQ(window.pages.Count("reset views"), 1);
    EXPECT_GE(nested, 1);
    // The register step belongs to the way back from a change of run, which a forced call does not
    // take.
    EXPECT_FALSE(window.pages.Calls.contains("register active page"));
    window.views.OnPendingEvents = {};

    // No chain at all, or the tree's event without a new node: nothing.
    window.pages.Calls.clear();
    window.activation->ActivateTestRun(nullptr);
    window.activation->WorkflowTreeFocusedNodeChanged(true, window.RunNode(2), window.RunNode(2));
    window.activation->WorkflowTreeFocusedNodeChanged(true, window.RunNode(2), nullptr);
    EXPECT_TRUE(window.pages.Calls.isEmpty()) << window.pages.Calls.join(',').toStdString();
}

TEST(TestRunActivation, SignedRunDisablesTheSettingsCommandsAndSetsTheFlagForTheActivatedRun)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({5, 2}));
    // Signed, unsigned, signed again: the flag has to be set and also cleared when the run
    // changes, not just once at loading.
    const struct {
        int run;
        bool isSigned;
    } cases[] = {{5, true}, {2, false}, {5, true}};
    const char* const commands[] = {C::ChangeTestRunLayout, C::SaveTestRunSettings, C::ResetTestRunSettings,
        C::ClearTestRunSettings, C::ResetLayout, C::AssignTemplate};
    const char* const popups[] = {WorkflowPopupItem::SaveTestRunSettings, WorkflowPopupItem::ResetTestRunSettings,
        WorkflowPopupItem::ClearTestRunSettings, WorkflowPopupItem::AssignTemplate};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        // Focusing the run that is already current would switch nothing, so that case uses the
        // forced call.
        if (window.CurrentRun() == c.run)
            window.activation->WorkflowTreeFocusedNodeChanged(false, nullptr, nullptr);
        else
            window.Focus(window.RunNode(c.run));
        ASSERT_EQ(window.CurrentRun(), c.run);
        EXPECT_EQ(bool(TestRunSigned), c.isSigned);
        // The comparison with a string_view looks at the characters; two plain char pointers would
        // be compared as addresses.
        for (const char* id : commands)
            // Reset Layout also needs a layout of the user's; the null layout manager has none.
            EXPECT_EQ(window.commands.State(QString::fromLatin1(id)).Enabled,
                !c.isSigned && id != std::string_view(C::ResetLayout))
                << id;
        for (const char* id : popups)
            EXPECT_EQ(window.commands.State(QString::fromLatin1(id)).Visible, !c.isSigned) << id;
    }
}

TEST(TestRunActivation, ExecuteOnlyUserMayAssignTemplatesButNotChangeSettings)
{
    StartedInstallation program;
    // The false argument starts the program with an execute-only user, as the next assertion
    // confirms before the rest relies on it.
    ASSERT_TRUE(StartProgram(program, false));
    ASSERT_TRUE(GetUserManager()->GetUser()->IsExecuteOnly());
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2}));
    window.activation->WorkflowTreeFocusedNodeChanged(false, nullptr, nullptr);
    EXPECT_FALSE(window.commands.State(QString::fromLatin1(C::SaveTestRunSettings)).Enabled);
    EXPECT_FALSE(window.commands.State(QString::fromLatin1(WorkflowPopupItem::SaveTestRunSettings)).Visible);
    EXPECT_TRUE(window.commands.State(QString::fromLatin1(C::AssignTemplate)).Enabled);
}

TEST(TestRunActivation, WorkArrivingWhileBusyRunsOnceWhenIdle)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    bool modal = true;
    // The flag is captured by reference, so the test ends the busy state later by changing the
    // local.
    window.activation->SetModalCheck([&modal] { return modal; });
    int runs = 0;
    window.activation->RunWhenIdle([&runs] { ++runs; });
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(window.activation->PendingCount(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
    modal = false;
    // Five seconds bound the wait: work that never starts fails the count below instead of hanging
    // the loop.
    QDeadlineTimer deadline(5000);
    while (runs == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(runs, 1);
    // A further round of events shows that the finished work was taken off the queue.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    // Idle: at once.
    window.activation->RunWhenIdle([&runs] { ++runs; });
    EXPECT_EQ(runs, 2);
}
