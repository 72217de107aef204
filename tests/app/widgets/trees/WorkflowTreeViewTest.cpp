/*
 * Sends simulated mouse and key events to a real workflow tree view and checks what they change in
 * the nodes, the current run and the calls recorded for the pages. TreeWindow joins the view to
 * the controllers of the main window fixture. A test first starts the program, then makes a
 * TreeWindow and calls Open, which loads both runs and lays the rows out; only then can positions
 * on the screen be asked for. The path from an event to its effect runs through the view, the
 * bound controllers and the fixture's recorders.
 */
#include "app/widgets/trees/WorkflowTreeView.h"

#include "app/widgets/trees/TreeViewControl.h"
#include "tests/app/mainwindow/MainWindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The window's tree over the controllers of a started program with runs 2 and 3 open.
struct TreeWindow {
    // The control is made from the view's address and the fixture from the control's, so the
    // members must stay declared in the order view, control, window. Bind waits for the body
    // because it needs the controllers that the fixture has made by then.
    TreeWindow()
        : control(&view)
        , window(&control)
    {
        view.Bind(window.workflow, *window.activation, *window.events);
        view.resize(400, 600);
    }
    bool Open()
    {
        if (!window.Load({2, 3}))
            return false;
        // A row under a collapsed parent has an empty visualRect, so everything is expanded, shown
        // and laid out before a test asks for a place to click.
        view.expandAll();
        view.show();
        QApplication::processEvents();
        // Loading the runs may record page calls too; clearing them lets the tests count from
        // zero.
        window.pages.Calls.clear();
        return true;
    }
    QModelIndex IndexOf(const TSelectableTreeNode* node) const { return window.workflow.Model()->IndexOf(node); }
    TWorkflowNode* Current() const
    {
        return window.workflow.AsNode(window.workflow.Model()->NodeOf(view.currentIndex()));
    }

    TWorkflowTreeView view;
    TTreeViewControl control;
    MainWindowFixture window;
};

} // namespace

TEST(WorkflowTreeView, MouseAndArrowKeysActivateTheOtherRun)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    TreeWindow tree;
    ASSERT_TRUE(tree.Open());
    const int first = tree.window.CurrentRun();
    const int other = first == 2 ? 3 : 2;

    // The rectangle is in viewport coordinates, which is why the mouse events go to the viewport
    // and not to the view itself.
    const QRect rect = tree.view.visualRect(tree.IndexOf(tree.window.RunNode(other)));
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(tree.view.viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(tree.window.CurrentRun(), other);
    EXPECT_EQ(tree.window.pages.Count("reset views"), 1);

    // Back by keys: from the second run's top node up into the first run; from the first, collapse and go down.
    tree.view.setFocus();
    const auto tops = tree.window.workflow.GetDataSource()->Children(nullptr);
    // The order of the top nodes decides the keys. If the clicked run comes first, Left collapses
    // it, so that Down lands on the next run and not on a child. If it comes second, Up reaches
    // the last visible row of the expanded first run, which activates that run just as its top
    // node would.
    if (tops.front() == tree.window.RunNode(other)) {
        QTest::keyClick(&tree.view, Qt::Key_Left);
        QTest::keyClick(&tree.view, Qt::Key_Down);
    } else {
        QTest::keyClick(&tree.view, Qt::Key_Up);
    }
    EXPECT_EQ(tree.window.CurrentRun(), first);
    // One reset came from the click and one from the keys; collapsing the node with Left adds
    // none.
    EXPECT_EQ(tree.window.pages.Count("reset views"), 2);
}

TEST(WorkflowTreeView, SpaceAndClicksBesideTheTextToggleChecks)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    TreeWindow tree;
    ASSERT_TRUE(tree.Open());
    tree.window.views.Page = TPageIndex::Signal;
    tree.window.workflow.SetShowCheckBoxes(true);
    QApplication::processEvents();
    // The loop runs on after a match, so the last checkable node without children is taken.
    TWorkflowNode* node = nullptr;
    for (TSelectableTreeNode* candidate :
        tree.window.workflow.GetDataSource()->Descendants(tree.window.RunNode(tree.window.CurrentRun())))
        if (candidate->Checkable && !tree.window.workflow.GetDataSource()->HasChildren(candidate))
            node = tree.window.workflow.AsNode(candidate);
    ASSERT_NE(node, nullptr);
    const QModelIndex index = tree.IndexOf(node);
    ASSERT_TRUE(index.data(Qt::CheckStateRole).isValid());

    tree.view.setFocus();
    tree.view.setCurrentIndex(index);
    const bool before = node->Checked;
    QTest::keyClick(&tree.view, Qt::Key_Space);
    EXPECT_NE(node->Checked, before);

    const QRect rect = tree.view.visualRect(index);
    const int textLeft = tree.view.TextLeft(index);
    // Each distance is counted in pixels to the left of where the text starts. At 20 the click
    // hits the check box; 10 is too close to the text and 40 too far out, so both leave the state
    // alone.
    const struct {
        int left;
        bool toggles;
    } clicks[] = {{20, true}, {10, false}, {40, false}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.left);
        // Read anew for each click, since the first one has already flipped the state.
        const bool was = node->Checked;
        QTest::mouseClick(tree.view.viewport(), Qt::LeftButton, {}, QPoint(textLeft - c.left, rect.center().y()));
        EXPECT_EQ(node->Checked != was, c.toggles);
    }
    // Pressed on another node and released on the box, as when the press rebuilt and scrolled the tree under the
    // mouse: the box keeps its state.
    const bool was = node->Checked;
    // The release point is the one that toggled above, so only the press on the run's top node can
    // be what keeps the state.
    const QRect other = tree.view.visualRect(tree.IndexOf(tree.window.RunNode(tree.window.CurrentRun())));
    QTest::mousePress(tree.view.viewport(), Qt::LeftButton, {}, other.center());
    QTest::mouseRelease(tree.view.viewport(), Qt::LeftButton, {}, QPoint(textLeft - 20, rect.center().y()));
    EXPECT_EQ(node->Checked, was);
}

TEST(WorkflowTreeView, ARowChosenInTheRowEditorReachesTheNodeAndTheWindow)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    TreeWindow tree;
    ASSERT_TRUE(tree.Open());
    TWorkflowTreeDataSource* source = tree.window.workflow.GetDataSource();
    // The leaf must have no row chosen yet (RowIndex below 0), so that the editor starts at "-"
    // and a step down is a real change.
    TWorkflowNode* leaf = nullptr;
    for (TSelectableTreeNode* candidate : source->Descendants(tree.window.RunNode(tree.window.CurrentRun()))) {
        TWorkflowNode* node = tree.window.workflow.AsNode(candidate);
        if (node->ShowsData && node->DataList() && !source->HasChildren(node) && node->RowIndex < 0)
            leaf = node;
    }
    ASSERT_NE(leaf, nullptr);
    const QModelIndex cell = tree.IndexOf(leaf).siblingAtColumn(1);
    const QRect rect = tree.view.visualRect(cell);
    ASSERT_TRUE(rect.isValid());

    // The press sets the editor up for the node; the editor offers "-" and the five rows.
    QTest::mouseClick(tree.view.viewport(), Qt::LeftButton, {}, rect.center());
    // The click that selects the node may record calls of its own; only those made through the
    // editor are to be counted.
    tree.window.pages.Calls.clear();
    tree.view.edit(cell);
    auto* combo = tree.view.viewport()->findChild<QComboBox*>(QStringLiteral("RowComboBox"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 6);
    EXPECT_EQ(combo->currentData().toInt(), -1);
    // A hint on its way waits for the next move.
    tree.window.events->MouseMove(rect.left() - 50, rect.top() - 50);
    ASSERT_TRUE(tree.window.HintStarter().Active);

    combo->setFocus();
    // Down goes from "-" with the value -1 to the first row with the value 0, and Up goes back.
    // Each step writes the node's RowIndex, tells the window once and, as the next checks show,
    // the first one also stops the waiting hint.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(leaf->RowIndex, 0);
    EXPECT_EQ(tree.window.pages.Count("row selection"), 1);
    EXPECT_FALSE(tree.window.HintStarter().Active);
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(leaf->RowIndex, -1);
    EXPECT_EQ(tree.window.pages.Count("row selection"), 2);
    // Choosing the row the node holds already changes nothing.
    emit combo->activated(combo->currentIndex());
    EXPECT_EQ(tree.window.pages.Count("row selection"), 2);
}
