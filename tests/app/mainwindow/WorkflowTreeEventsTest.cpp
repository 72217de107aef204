/*
 * Drives the workflow tree's event handler and checks what reaches the pages, the charts, the hint
 * and the row editor. Apart from the plain check box arithmetic, a test starts the program, loads
 * one or two runs into a main window fixture and calls the event methods directly with a node and
 * flags, so no real mouse is involved. Page refreshes land in a list of recorded calls, which is
 * cleared before a step whose calls matter. The hint and redraw timers are fired by hand, so
 * nothing here waits for time to pass.
 */
#include "app/mainwindow/WorkflowTreeEvents.h"

#include "app/trees/WorkflowNodes.h"
#include "engine/EngineState.h"
#include "tests/app/mainwindow/MainWindowFixture.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The first node of the run that matches.
TWorkflowNode* findNode(MainWindowFixture& window, int run, const std::function<bool(TWorkflowNode*)>& match)
{
    // Null means that no node below the run matched, so callers assert on the result before they
    // use it.
    TWorkflowNode* top = window.RunNode(run);
    for (TSelectableTreeNode* node : window.workflow.GetDataSource()->Descendants(top))
        if (match(window.workflow.AsNode(node)))
            return window.workflow.AsNode(node);
    return nullptr;
}

} // namespace

TEST(WorkflowTreeEvents, CheckBoxHitLiesSixteenToThirtyThreePixelsLeftOfTheText)
{
    // The text starts at x = 100 and left is the distance back from it: 16 gives x = 84 and 33
    // gives x = 67, which both still hit, while 85 and 66 miss. A left of -5 is a click at 105,
    // inside the text.
    const struct {
        int left;
        bool hit;
    } cases[] = {{10, false}, {15, false}, {16, true}, {20, true}, {33, true}, {34, false}, {40, false}, {-5, false}};
    for (const auto& c : cases)
        EXPECT_EQ(TWorkflowTreeEvents::IsCheckBoxHit(100 - c.left, 100), c.hit) << c.left;
}

TEST(WorkflowTreeEvents, ClicksOnChartPagesToggleChecksExceptTheLastSpectrumGroup)
{
    // Declared before the window so that it is destroyed after it.
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2, 4}));
    TWorkflowNode* data = findNode(window, 2, [](TWorkflowNode* n) { return n->Checkable && n->DataList(); });
    TWorkflowNode* spectrum = findNode(window, 4, [](TWorkflowNode* n) { return n->SpectraData() != nullptr; });
    ASSERT_NE(data, nullptr);
    ASSERT_NE(spectrum, nullptr);
    // The run's only checked spectrum group.
    for (TSelectableTreeNode* node : window.workflow.GetDataSource()->Descendants(window.RunNode(4)))
        if (window.workflow.AsNode(node)->SpectraData())
            node->Checked = false;
    // Made checkable by hand, so that the refused click below comes from the last-group rule and
    // not from a node that has no check box.
    spectrum->Checkable = true;
    spectrum->Checked = true;
    // With fewer than two checked spectrum groups in the chain, a click must not clear the one
    // that is left.
    ASSERT_LT(window.workflow.CountNodesOfClass(spectrum->ChainID, TNodeDataClass::Spectra, true), 2);

    const struct {
        const char* what;
        TPageIndex page;
        TWorkflowNode* node;
        bool checkBox;
        bool toggled;
        const char* refill; // nullptr: none
    } cases[] = {
        {"signal page, check box", TPageIndex::Signal, data, true, true, "refill 2"},
        {"signal page, beside the check box", TPageIndex::Signal, data, false, false, nullptr},
        {"table page", TPageIndex::Table, data, true, false, nullptr},
        {"spectrum page, last checked group", TPageIndex::Spectrum, spectrum, true, false, nullptr},
        {"spectrum page, data node", TPageIndex::Spectrum, data, true, true, "refill 3 blank corrected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.views.Page = c.page;
        window.pages.Calls.clear();
        // The rows share the data node and its state carries over: the first row flips the check
        // and the last row flips it back. Each row is therefore compared with the state just
        // before its own click.
        const bool before = c.node->Checked;
        window.events->Click(c.node, false, c.checkBox);
        EXPECT_EQ(c.node->Checked != before, c.toggled);
        // The whole list is compared, so a second refresh beside the expected one fails too.
        if (c.refill)
            EXPECT_EQ(window.pages.Calls, QStringList {c.refill});
        else
            EXPECT_TRUE(window.pages.Calls.isEmpty()) << window.pages.Calls.join(',').toStdString();
    }
    // The active curve follows the clicked node's data on the signal page.
    window.views.Page = TPageIndex::Signal;
    // The click misses the check box, so the active curve follows from the choice of node alone.
    window.events->Click(data, false, false);
    EXPECT_EQ(window.charts.Signal.ActiveData, data->DataList()->GetData(0));

    // Empty space hides the panel; locked events do nothing.
    window.pages.Calls.clear();
    window.events->Click(nullptr, true, false);
    EXPECT_TRUE(window.pages.Calls.contains("hide navigation"));
    window.pages.Calls.clear();
    // The accessor returns a reference, so the lock is set directly. The same click that has just
    // hidden the panel must now record nothing.
    window.activation->TreeEventsLockedFlag() = true;
    window.events->Click(nullptr, true, false);
    window.activation->TreeEventsLockedFlag() = false;
    EXPECT_TRUE(window.pages.Calls.isEmpty());
}

TEST(WorkflowTreeEvents, DoubleClickTogglesARowOrOpensChangeCalculation)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2}));
    // The node needs shown data and no children, because a node with children takes the other path
    // and opens the change calculation.
    TWorkflowNode* leaf = findNode(window, 2, [&](TWorkflowNode* n) {
        return n->ShowsData && n->DataList() && !window.workflow.GetDataSource()->HasChildren(n);
    });
    ASSERT_NE(leaf, nullptr);
    const QString popup = QString::fromLatin1(WorkflowPopupItem::ChangeProcessSettings);

    const struct {
        const char* what;
        TWorkflowNode* node;
        bool popupVisible;
        bool rowChanged;
        int changeCalculation;
    } cases[] = {
        {"node with children, item visible", window.RunNode(2), true, false, 1},
        {"node with children, item hidden", window.RunNode(2), false, false, 0},
        {"leaf", leaf, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.commands.SetVisible(popup, c.popupVisible);
        // DoubleClick takes no node and works on the focused one, so the focus has to be set
        // first.
        window.workflow.FocusNode(c.node);
        window.views.ChangeCalculations = 0;
        window.pages.Calls.clear();
        const int32_t row = c.node->RowIndex;
        window.events->DoubleClick();
        EXPECT_EQ(c.node->RowIndex != row, c.rowChanged);
        EXPECT_EQ(window.pages.Calls.contains("row selection"), c.rowChanged);
        EXPECT_EQ(window.views.ChangeCalculations, c.changeCalculation);
    }
}

TEST(WorkflowTreeEvents, HintRestartsOnlyAfterMovesOfMoreThanOnePixel)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2}));
    TWorkflowNode* run = window.RunNode(2);
    window.events->NodeUnderMouse = [run] { return run; };

    // The distance counts from the last restart, not from the previous move. The first three moves
    // stay within one pixel of the start; (0, 2) is two pixels down and restarts, although it is
    // only one pixel from (0, 1). (1, 3) is then one pixel off on both axes, and (3, 3) is three
    // off in x.
    const struct {
        int x, y;
    } moves[] = {{1, 0}, {1, 1}, {0, 1}, {0, 2}, {1, 3}, {3, 3}};
    const bool expected[] = {false, false, false, true, false, true};
    int starts = 0;
    for (size_t i = 0; i < std::size(moves); ++i) {
        SCOPED_TRACE(i);
        window.events->MouseMove(moves[i].x, moves[i].y);
        if (expected[i])
            ++starts;
        EXPECT_EQ(window.HintStarter().Starts, starts);
    }
    EXPECT_EQ(window.HintStarter().Interval, TWorkflowTreeEvents::HintShowMs);

    // Firing the start timer shows the hint and starts the second timer, which hides it again.
    window.HintStarter().Fire();
    EXPECT_TRUE(window.views.HintShown);
    EXPECT_EQ(window.views.Hint, window.workflow.GetHintText(run));
    EXPECT_TRUE(window.HintHide().Active);
    EXPECT_EQ(window.HintHide().Interval, TWorkflowTreeEvents::HintHideMs);
    EXPECT_TRUE(window.events->HintsEnabled());
    window.HintHide().Fire();
    EXPECT_FALSE(window.views.HintShown);

    // A failing hit test shows nothing; a left button press hides the hint.
    window.events->NodeUnderMouse = [] { return nullptr; };
    window.HintStarter().Fire();
    EXPECT_FALSE(window.views.HintShown);
    // Set by hand, because the failed hit test has left no hint for the button press to hide.
    window.views.HintShown = true;
    window.events->MouseDown(true, nullptr);
    EXPECT_FALSE(window.views.HintShown);
}

TEST(WorkflowTreeEvents, SelectionEditorAndRedraw)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({4}));
    TWorkflowNode* run = window.RunNode(4);
    TWorkflowNode* spectrum = findNode(window, 4,
        [](TWorkflowNode* n) { return n->Caption.contains(QLatin1String("spectrum"), Qt::CaseInsensitive); });
    ASSERT_NE(spectrum, nullptr);

    // One selected node: its description; two: none.
    window.workflow.FocusNode(run);
    window.events->SelectionChanged();
    QString text;
    run->GetInfoText(text);
    EXPECT_EQ(window.views.ProcessInfo, text);
    // Select without a clear flag adds the spectrum row to the selection, so the run stays
    // selected and two nodes result.
    window.workflow.Model()->SelectionModel()->select(
        window.workflow.Model()->IndexOf(spectrum), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(window.workflow.SelectedNodes().size(), 2U);
    window.events->SelectionChanged();
    EXPECT_EQ(window.views.ProcessInfo, QString());

    // A spectrum node takes no row.
    TWorkflowNode* settings = findNode(window, 4, [](TWorkflowNode* n) { return n->Caption == "Test Settings"; });
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(window.events->MouseDown(true, spectrum), (TRowEditorSetup {true, 0, false}));
    // The settings node gets the number one past the current row count, where the spectrum node
    // gets 0.
    EXPECT_EQ(window.events->MouseDown(true, settings), (TRowEditorSetup {false, window.rows.Count() + 1, true}));
    EXPECT_TRUE(window.events->MouseUp(true, spectrum, true));
    EXPECT_FALSE(window.events->MouseUp(true, settings, true));

    // While a range tells its observers, the redraw waits for its timer, restarted by every request.
    window.pages.Calls.clear();
    {
        // The notification counts as running until the end of this block, so both redraw requests
        // fall inside it.
        TRangeNotificationGuard notifying;
        window.workflow.OnRedraw();
        window.workflow.OnRedraw();
        EXPECT_TRUE(window.events->RedrawPending());
        EXPECT_TRUE(window.Redraw().Active);
        EXPECT_EQ(window.Redraw().Interval, TWorkflowTreeEvents::RedrawMs);
        EXPECT_EQ(window.Redraw().Starts, 2);
    }
    // The end of the notification does not draw by itself; the refresh still waits for the timer.
    EXPECT_TRUE(window.pages.Calls.isEmpty());
    window.Redraw().Fire();
    // Two requests end in a single refresh.
    EXPECT_EQ(window.pages.Calls, QStringList {"selected data"});
    EXPECT_FALSE(window.events->RedrawPending());

    // Outside a range notification the redraw shows the data at once.
    window.pages.Calls.clear();
    window.workflow.OnRedraw();
    EXPECT_EQ(window.pages.Calls, QStringList {"selected data"});
    EXPECT_FALSE(window.events->RedrawPending());
    EXPECT_FALSE(window.Redraw().Active);
}
