// The main window's tool windows through the real window on runs of the generated installation: Change User closes
// what the user who leaves had open, and "Change Format Settings" stands beside the window, which stays usable and
// whose selection the dialog follows.
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/commands/TemplateCommands.h"
#include "app/trees/WorkflowGUIController.h"
#include "charts/FormatSettingsModel.h"
#include "charts/widgets/FormatSettingsDialogs.h"
#include "core/widgets/GuiRegistry.h"
#include "model/EvaluationData.h"
#include "tools/harness/MainWindowOnRun.h"
#include "views/plate/PlateViewDefs.h"
#include "views/widgets/ColorGradientDialog.h"

#include <QGroupBox>
#include <QPointer>
#include <QPushButton>

using namespace kivo;
using namespace kivo::test;

namespace {

// The shown top-level window of that class; nil when none shows.
template <class W> W* ShownWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<W*>(w); shown && shown->isVisible())
            return shown;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* shown = qobject_cast<W*>(w); shown && shown->isWindow() && shown->isVisible())
            return shown;
    return nullptr;
}

// The run's nodes of processes, in tree order, whose selection offers a number format.
std::vector<TWorkflowNode*> FormatNodes(MainWindowOnRun& f)
{
    std::vector<TWorkflowNode*> nodes;
    TWorkflowTreeDataSource& tree = *f.Workflow().GetDataSource();
    QAction* command = f.form->CommandAction(QString::fromLatin1(TestRunCommand::ChangeFormatSettings));
    for (TSelectableTreeNode* child : tree.Descendants(tree.GetTestRunNode(f.Chain()->GetChainID()))) {
        auto* node = static_cast<TWorkflowNode*>(child);
        if (!node->NodeProcess || !f.ClickNode(node))
            continue;
        if (command->isEnabled() && f.Workflow().GetSelectedDataItem())
            nodes.push_back(node);
    }
    return nodes;
}

} // namespace

// A user change closes "Color Settings", the node's format dialog and the template dialog the user who left had
// open, and lets go of the colour window, so the next user's is made for them.
TEST(ToolWindowsEndToEnd, ChangeUserClosesThePreviousUsersToolWindows)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    f.form->Controller().FormHost().SetViewMode(int32_t(TPlateViewMode::Colors));
    f.form->Controller().FormHost().ChangeViewClick();
    ASSERT_TRUE(f.Trigger(ShellCommand::ColorSettings));
    QPointer<TColorGradientDialog> colors = ShownWindow<TColorGradientDialog>();
    ASSERT_FALSE(colors.isNull()) << "no Color Settings";

    const std::vector<TWorkflowNode*> nodes = FormatNodes(f);
    ASSERT_FALSE(nodes.empty());
    ASSERT_TRUE(f.ClickNode(nodes.front()));
    ASSERT_TRUE(f.Trigger(TestRunCommand::ChangeFormatSettings));
    QPointer<TNumberSettingsDialog> format = ShownWindow<TNumberSettingsDialog>();
    ASSERT_FALSE(format.isNull()) << "no Change Format Settings";

    ASSERT_TRUE(f.Trigger(TestRunCommand::AssignTemplate));
    ASSERT_NE(f.form->Controller().Templates().OpenDialog(), nullptr);

    f.program.Boxes.EnqueueButton(2); // the run's changes are not saved
    f.program.Credentials.EnqueueCredentials("Operator1", StartedInstallation::Operator1Password);
    ASSERT_TRUE(f.Trigger(MainCommand::ChangeUser));
    ASSERT_TRUE(QTest::qWaitFor([] { return GetEngineProcessManager()->GetChainCount() == 0; }, 5000));
    QApplication::processEvents();
    EXPECT_TRUE(colors.isNull() || !colors->isVisible()) << "Color Settings stays open";
    EXPECT_EQ(Gui().ColorSettingsDialog.Get(), nullptr) << "the colour window is kept for the next user";
    EXPECT_TRUE(format.isNull() || !format->isVisible()) << "Change Format Settings stays open";
    EXPECT_EQ(f.form->Controller().Templates().OpenDialog(), nullptr) << "the template dialog stays open";
}

// "Change Format Settings" blocks nothing: another node clicked in the tree meanwhile is the node the dialog shows
// and changes; the node it showed first keeps its format.
TEST(ToolWindowsEndToEnd, TheFormatDialogStandsBesideTheWindowAndFollowsTheSelection)
{
    MainWindowOnRun f({1});
    ASSERT_TRUE(f.Ready());
    ASSERT_NE(f.MakeCalculation(f.Raw(), CalcCommand::ReplicateStatistics, tpReplicateStat), nullptr) << f.LastBox();
    const std::vector<TWorkflowNode*> nodes = FormatNodes(f);
    ASSERT_GE(nodes.size(), 2u);
    TWorkflowNode* first = nodes.front();
    TWorkflowNode* second = nodes.back();

    ASSERT_TRUE(f.ClickNode(first));
    TEvaluationData* firstItem = f.Workflow().GetSelectedDataItem();
    const TNumberFormatRec firstFormat = firstItem->NumberFormat;
    ASSERT_TRUE(f.Trigger(TestRunCommand::ChangeFormatSettings));
    TNumberSettingsDialog* dialog = ShownWindow<TNumberSettingsDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(dialog->GBFormat->title(), TNumberSettingsState::GroupCaption(first->Caption + " Format Settings"));

    ASSERT_TRUE(MainWindowOnRun::Activate(f.form.get()));
    ASSERT_TRUE(f.ClickNode(second)) << "the window takes no click while the dialog shows";
    TEvaluationData* secondItem = f.Workflow().GetSelectedDataItem();
    ASSERT_NE(secondItem, firstItem);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->GBFormat->title(), TNumberSettingsState::GroupCaption(second->Caption + " Format Settings"));
    dialog->RBScientific->click();
    dialog->BOK->click();
    EXPECT_EQ(secondItem->NumberFormat.Format, tnScience);
    EXPECT_EQ(firstItem->NumberFormat, firstFormat);
    dialog->BCancel->click();
}
