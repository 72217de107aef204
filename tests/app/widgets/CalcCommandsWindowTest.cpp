// The calculation commands in the real main window: the standard-curve wizard from the window's Wizard action to
// the new curve shown on its page, and "Change Format Settings" following the selected node.
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/trees/WorkflowNodes.h"
#include "calcdialogs/widgets/StdCurveWizardDialog.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

using namespace kivo;
using namespace kivo::test;

namespace {

TStdCurveWizardDialog* ShownWizard()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* wizard = dynamic_cast<TStdCurveWizardDialog*>(top); wizard && wizard->isVisible())
            return wizard;
    return nullptr;
}

// The first node below the run's node that the match takes, depth first.
TWorkflowNode* FindBelow(
    TWorkflowTreeDataSource& tree, TSelectableTreeNode* parent, const std::function<bool(const TWorkflowNode&)>& match)
{
    for (TSelectableTreeNode* child : tree.Children(parent)) {
        auto* node = static_cast<TWorkflowNode*>(child);
        if (match(*node))
            return node;
        if (TWorkflowNode* found = FindBelow(tree, child, match))
            return found;
    }
    return nullptr;
}

} // namespace

TEST(CalcCommandsWindow, WizardOkShowsTheNewCurveOnTheStandardCurvePage)
{
    MainWindowOnRun w({1});
    ASSERT_TRUE(w.Ready());
    const int before = w.Processes();
    const bool filterShown = w.form->ContentFilterTree()->isVisible();
    ASSERT_TRUE(w.Click(nullptr));
    ASSERT_TRUE(w.Trigger(TestRunCommand::Wizard)) << w.LastBox();
    TStdCurveWizardDialog* wizard = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (wizard = ShownWizard()) != nullptr; }, 5000)) << w.LastBox();
    QTest::mouseClick(wizard->OkButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard->isVisible(); }, 5000)) << w.LastBox();

    ASSERT_GT(w.Processes(), before) << w.LastBox();
    auto* curve = dynamic_cast<TStandardsCalcProcess*>(w.LastOf(tpStandardsCalculation));
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(w.InTree(curve));
    QTabWidget* pages = w.form->WorkingPages();
    EXPECT_TRUE(pages->isTabVisible(int(TPageIndex::Standards)));
    EXPECT_EQ(pages->currentIndex(), int(TPageIndex::Standards));
    EXPECT_EQ(w.Workflow().GetSelectedProcess(), curve);
    // The window works again: pages, content filter and tree events back.
    EXPECT_TRUE(pages->isVisible());
    EXPECT_EQ(w.form->ContentFilterTree()->isVisible(), filterShown);
    EXPECT_FALSE(w.form->Controller().Activation().TreeEventsLocked());
    EXPECT_FALSE(w.form->Controller().Activation().Activating());
}

TEST(CalcCommandsWindow, ChangeFormatSettingsFollowsTheSelectedNode)
{
    MainWindowOnRun w({2});
    ASSERT_TRUE(w.Ready());
    QAction* format = w.form->CommandAction(QString::fromLatin1(TestRunCommand::ChangeFormatSettings));
    ASSERT_NE(format, nullptr);
    TWorkflowTreeDataSource& tree = *w.Workflow().GetDataSource();
    w.form->WorkflowTree()->expandAll();
    QApplication::processEvents();

    // A wavelength's data node shows values: its format can change.
    TWorkflowNode* data = FindBelow(tree, w.NodeOf(nullptr),
        [](const TWorkflowNode& node) { return node.DataList() && node.DataList()->Count() == 1; });
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(w.ClickNode(data));
    EXPECT_TRUE(format->isEnabled());

    // The run's own node shows none.
    ASSERT_TRUE(w.Click(nullptr));
    EXPECT_FALSE(format->isEnabled());
}
