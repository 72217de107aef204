/*
 * Closes open runs singly, all together or through the delete command, and checks what happens to
 * settings, tree, views and the run that becomes current next. A close goes through the settings
 * store and is logged as "close scope" with a mode: 0 asks, 1 saves, 2 discards. Close All first
 * asks one four-button question when several changed runs are open, and the answer fixes the mode
 * for them. Scripted answers must be queued before the call, since questions are answered inside
 * it. A refused or failed close stops the loop and leaves the remaining runs open.
 */
#include "app/mainwindow/testruns/TestRunCloser.h"

#include "core/ProgramState.h"
#include "tests/app/mainwindow/MainWindowFixture.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The buttons are compared as one text joined by '#', so their order counts as well as their
// wording.
const QString kFourButtons = QStringLiteral("Save All#Save None#Ask Each#Cancel");

int countStartingWith(const QStringList& calls, const QString& prefix)
{
    return int(std::count_if(calls.begin(), calls.end(), [&](const QString& c) { return c.startsWith(prefix); }));
}

} // namespace

TEST(TestRunCloser, OneRunAsksOnlyForItsOwnSettingsAndTheLastCloseEmptiesTheWindow)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2}));
    window.pages.Calls.clear();
    // Set to disabled by hand so that the closing has to enable it again.
    window.views.TreeEnabled = false;

    EXPECT_TRUE(window.closer->CloseAllTestRuns(true));

    // The question about a single run's settings goes to the settings store, not to the box
    // handler, so no box is counted.
    EXPECT_EQ(program.Boxes.Count(), 0);
    EXPECT_TRUE(window.pages.Calls.contains("close scope 0: Save changed settings of test run no. 2"));
    EXPECT_EQ(window.OpenRuns(), 0);
    EXPECT_EQ(window.Engine().GetChainCount(), 0);
    EXPECT_TRUE(window.views.TreeEnabled);
    EXPECT_TRUE(window.pages.Calls.contains("clear views"));
    EXPECT_TRUE(window.pages.Calls.contains("zoom 100"));
    EXPECT_FALSE(window.closer->ClosingAll());

    // The last run closed alone: the views are cleared by the close itself.
    ASSERT_TRUE(window.Load({3}));
    window.pages.Calls.clear();
    EXPECT_TRUE(window.closer->SaveChangedSettings(cmAsk));
    EXPECT_EQ(window.OpenRuns(), 0);
    EXPECT_TRUE(window.pages.Calls.contains("clear views"));
    EXPECT_EQ(window.pages.Calls.last(), QStringLiteral("zoom 100"));
    EXPECT_FALSE(ProgramState().ClosingTestRun);
}

TEST(TestRunCloser, TheFourButtonQuestionDecidesHowEveryRunCloses)
{
    // In Ask Each the first run closes, the second is refused, and two of three stay open. A mode
    // of -1 stands for no close attempted.
    const struct {
        const char* what;
        int button;
        std::deque<bool> askEach; // answers of "Save changes?"
        bool result;
        int left;
        int scopeMode; // of every close
        int activations; // runs activated in between
    } cases[] = {
        {"Save All", 1, {}, true, 0, 1, 2},
        {"Save None", 2, {}, true, 0, 2, 0},
        {"Ask Each, Cancel at the second", 3, {true, false}, false, 2, 0, 1},
        {"Cancel", 4, {}, false, 3, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartedInstallation program;
        ASSERT_TRUE(StartProgram(program, true));
        MainWindowFixture window;
        ASSERT_TRUE(window.Load({2, 3, 4}));
        ASSERT_EQ(window.OpenRuns(), 3);
        window.pages.Calls.clear();
        window.settings.AskAnswers = c.askEach;
        program.Boxes.EnqueueButton(c.button);

        EXPECT_EQ(window.closer->CloseAllTestRuns(true), c.result);

        ASSERT_EQ(program.Boxes.Count(), 1);
        EXPECT_EQ(program.Boxes.Last().Caption, QStringLiteral("Close All Testruns"));
        EXPECT_EQ(program.Boxes.Last().Buttons.join('#'), kFourButtons);
        EXPECT_EQ(window.OpenRuns(), c.left);
        EXPECT_EQ(window.Engine().GetChainCount(), c.left);
        if (c.scopeMode >= 0) {
            // A refused close is logged too. Ask Each leaves 2 runs, so 3 - 2 + 1 = 2 lines are
            // expected; Save All leaves none, so 3 - 0 + 0 = 3.
            EXPECT_EQ(countStartingWith(window.pages.Calls, QStringLiteral("close scope %1").arg(c.scopeMode)),
                3 - c.left + (c.result ? 0 : 1));
        }
        // Save All activates the next run after the first and second close, hence 2 for three
        // runs. Save None detaches the tree events and activates nothing.
        EXPECT_EQ(window.pages.Count("reset views"), c.activations);
        if (c.button == 2) {
            EXPECT_TRUE(window.pages.Calls.contains("tree events detached"));
            EXPECT_TRUE(window.views.EventsAttached);
        }
        // The panels come back whenever they were hidden.
        EXPECT_EQ(window.pages.Count("area hidden"), window.pages.Count("area shown"));
        EXPECT_FALSE(window.closer->ClosingAll());
        EXPECT_FALSE(window.activation->Activating());
    }
}

// Runs with nothing to save are closed by Close All without the question for all of them.
TEST(TestRunCloser, UnchangedRunsCloseWithoutTheFourButtonQuestion)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2, 3, 4}));
    window.settings.RunsChanged = false;
    window.pages.Calls.clear();
    EXPECT_TRUE(window.closer->CloseAllTestRuns(true));
    EXPECT_EQ(program.Boxes.Count(), 0);
    EXPECT_EQ(countStartingWith(window.pages.Calls, QStringLiteral("close scope 0")), 3) << "each asked alone";
    EXPECT_EQ(window.OpenRuns(), 0);
}

TEST(TestRunCloser, ExecuteOnlyUserIsNeverAskedAndSettingsAreDiscarded)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, false));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2}));
    window.pages.Calls.clear();
    // This refusal would stop the closing if the question were asked. The run closes all the same,
    // with mode 2, so the answer was not used.
    window.settings.AskAnswers = {false};
    EXPECT_TRUE(window.closer->SaveChangedSettings(cmAsk));
    EXPECT_TRUE(window.pages.Calls.contains("close scope 2: Save changed settings of test run no. 2"));
    EXPECT_EQ(window.OpenRuns(), 0);
}

TEST(TestRunCloser, ClosingTheCurrentRunActivatesTheNextAndCancelKeepsIt)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2, 3}));
    const int first = window.CurrentRun();
    // One scripted refusal serves the first click; the second click finds it used up and closes
    // the run.
    window.settings.AskAnswers = {false};
    window.pages.Calls.clear();
    window.closer->DeleteWorkflowClick();
    EXPECT_EQ(window.OpenRuns(), 2);
    EXPECT_EQ(window.CurrentRun(), first);
    // The zoom reset comes at the end of a finished close, so its absence shows that the refused
    // one stopped earlier.
    EXPECT_TRUE(window.pages.Calls.filter(QStringLiteral("zoom")).isEmpty());

    window.closer->DeleteWorkflowClick();
    EXPECT_EQ(window.OpenRuns(), 1);
    EXPECT_NE(window.CurrentRun(), first);
    EXPECT_EQ(window.pages.Count("reset views"), 1);
    EXPECT_TRUE(window.pages.Calls.contains("signal clear comments"));
    EXPECT_TRUE(window.pages.Calls.contains("spectrum remove lines"));
    EXPECT_EQ(window.pages.Calls.last(), QStringLiteral("zoom 100"));
}

TEST(TestRunCloser, CloseAllStopsWhenACloseRemovesNoNodeAndKeepsTheRest)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2, 3}));
    // A chain the tree does not show: its close finds no node of its own to remove.
    int32_t rawId = -1;
    const int32_t orphan = window.Engine().NewChain();
    ASSERT_EQ(window.Engine().CreateRawDataProcess(4, rawId, orphan), 0);
    // With the orphan current, the closing meets it first. Both shown runs therefore stay open,
    // and the chain count remains two runs plus the orphan.
    window.Engine().SetCurrentChainID(orphan);
    window.pages.Calls.clear();

    EXPECT_FALSE(window.closer->CloseAllTestRuns(false));

    EXPECT_EQ(window.OpenRuns(), 2);
    EXPECT_EQ(window.Engine().GetChainCount(), 3);
    EXPECT_EQ(program.Errors.Count(), 1);
    EXPECT_EQ(window.pages.Count("area hidden"), window.pages.Count("area shown"));
    EXPECT_FALSE(window.closer->ClosingAll());
}

TEST(TestRunCloser, InSpectrumModeTheNextRunsSpectrumNodeIsFocusedWhenItHasOne)
{
    const struct {
        const char* what;
        bool spectrumMode;
        int closed;
        int left;
        bool spectrumFocused;
    } cases[] = {
        {"spectrum run left", true, 2, 4, true},
        {"run without spectra left", true, 4, 2, false},
        {"not in spectrum mode", false, 2, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartedInstallation program;
        ASSERT_TRUE(StartProgram(program, true));
        MainWindowFixture window;
        ASSERT_TRUE(window.Load({2, 4}));
        // Loading leaves one of the two current; the run to close is made current explicitly,
        // because the closing works on the current run.
        window.Focus(window.RunNode(c.closed));
        ASSERT_EQ(window.CurrentRun(), c.closed);
        window.views.SpectrumMode = c.spectrumMode;
        // A kinetic spectrum picked in the closed run means nothing in the next one.
        ProgramState().SelectedSpectrumIndex = 3;

        ASSERT_TRUE(window.closer->SaveChangedSettings(cmSave));

        ASSERT_EQ(window.CurrentRun(), c.left);
        const TWorkflowNode* focused = window.workflow.FirstSelected();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->ChainID, window.Current()->GetChainID());
        const TSpectraDataGroup* spectra = window.Current()->GetRawDataProcess()->Spectra();
        // A run without spectra has no group either, and two null pointers would compare equal, so
        // the node's group is checked for null first.
        EXPECT_EQ(focused->SpectraData() != nullptr && focused->SpectraData() == spectra, c.spectrumFocused);
    }
}
