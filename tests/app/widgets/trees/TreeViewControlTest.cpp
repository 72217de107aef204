// The workflow tree in a real QTreeView: the window's side of the tree controller.
#include "app/widgets/trees/TreeViewControl.h"

#include "app/trees/WorkflowGUIController.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/ProcessChain.h"
#include "tests/app/trees/TreeTestSupport.h"

#include <QApplication>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The captions of the view's rows below the parent, as the view shows them.
QStringList shownCaptions(QTreeView& view, const QModelIndex& parent = {})
{
    QStringList captions;
    QAbstractItemModel* model = view.model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        captions << index.data().toString();
        if (view.isExpanded(index))
            captions << shownCaptions(view, index);
    }
    return captions;
}

// Run 2's workflow tree shown in a real QTreeView.
struct TreeOnRun2 {
    TreeOnRun2()
    {
        for (int i = 0; i < 5; ++i)
            rows.AddRow(0, false);
        view.setObjectName(QStringLiteral("WorkflowTree"));
        controller.Attach(&control, &rows);
        chain = runs.Open(2);
        if (chain)
            controller.Build(chain);
        view.show();
    }
    GeneratedRuns runs;
    ScopedScriptedMessageBoxes boxes;
    TRows rows;
    QTreeView view;
    TTreeViewControl control {&view};
    TWorkflowGUIController controller;
    TProcessChain* chain = nullptr;
};

} // namespace

TEST(TreeViewControl, ShowsRunTwoAndHandsChecksToTheStore)
{
    TreeOnRun2 f;
    ASSERT_NE(f.chain, nullptr);
    TProcessChain* chain = f.chain;
    QTreeView& view = f.view;
    TWorkflowGUIController& controller = f.controller;
    QApplication::processEvents();

    ASSERT_EQ(view.model(), controller.Model());
    EXPECT_EQ(view.selectionModel(), controller.Model()->SelectionModel());
    const QStringList captions = shownCaptions(view);
    EXPECT_EQ(captions.mid(0, 8),
        QStringList({"FL Kinetic (2)", "Test Settings", "Layout", "Standard Concentrations", "Injections", "Volume 1",
            "Data", "Temperature"}));
    EXPECT_EQ(captions.size(), 11) << captions.join('|').toStdString();
    EXPECT_EQ(view.model()->headerData(1, Qt::Horizontal).toString(), "Row");
    // The run node is the view's current and selected row.
    TWorkflowNode* run = controller.GetDataSource()->GetTestRunNode(chain->GetChainID());
    EXPECT_EQ(controller.Model()->NodeOf(view.currentIndex()), run);

    // With check boxes shown, a click on a check box reaches the store and checks the subtree.
    controller.SetShowCheckBoxes(true);
    TWorkflowNode* group = FindWorkflowNode(*controller.GetDataSource(), "Data");
    ASSERT_NE(group, nullptr);
    const QModelIndex index = controller.Model()->IndexOf(group);
    ASSERT_TRUE(view.model()->flags(index) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(index.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::PartiallyChecked) << "rows check nodes";
    EXPECT_TRUE(view.model()->setData(index, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(group->Checked);
    for (TSelectableTreeNode* below : controller.GetDataSource()->Descendants(group))
        EXPECT_TRUE(below->Checked) << below->Caption.toStdString();
    EXPECT_TRUE(view.model()->setData(index, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(group->Checked);
    EXPECT_FALSE(FindWorkflowNode(*controller.GetDataSource(), "Temperature")->Checked);

    // A change of the node list rebuilds the model; the view keeps the expansion of every node.
    TWorkflowTreeDataSource& source = *controller.GetDataSource();
    const TWorkflowNode* folder = FindWorkflowNode(source, "Raw Data");
    view.collapse(controller.Model()->IndexOf(folder));
    const int added = source.AddNode(std::make_unique<TWorkflowNode>(
        QStringLiteral("passing"), nullptr, ImageOther, -1, TWorkflowNodeData(), nullptr, false, nullptr, -1));
    source.DeleteNode(added, true);
    QApplication::processEvents();
    EXPECT_FALSE(view.isExpanded(controller.Model()->IndexOf(folder)));
    EXPECT_TRUE(view.isExpanded(controller.Model()->IndexOf(group)));
    EXPECT_TRUE(view.isExpanded(controller.Model()->IndexOf(run)));
    controller.Attach(nullptr, &f.rows);
    EXPECT_EQ(view.model(), nullptr);
}

// A checkable node without checkable children or data of its own (a group whose lists give no curves on the
// chosen page) shows a folder, open or closed as the view has it; asking the view whether it is open asks the
// node's flags again, which must not ask the view once more.
TEST(TreeViewControl, CheckableFolderNodesAnswerTheirFlags)
{
    TreeOnRun2 f;
    ASSERT_NE(f.chain, nullptr);
    QTreeView& view = f.view;
    TWorkflowGUIController& controller = f.controller;
    controller.SetShowCheckBoxes(true);
    controller.SetDisplayMode(dmSignalCurves);
    TWorkflowNode* folder = FindWorkflowNode(*controller.GetDataSource(), "Injections");
    ASSERT_NE(folder, nullptr);
    ASSERT_FALSE(controller.GetDataSource()->Children(folder).empty());
    folder->Checkable = true;
    folder->ShowsData = false;
    const QModelIndex index = controller.Model()->IndexOf(folder);
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open);
        view.setExpanded(index, open);
        QApplication::processEvents();
        EXPECT_FALSE(view.model()->flags(index) & Qt::ItemIsUserCheckable);
        EXPECT_EQ(view.isExpanded(index), open);
        EXPECT_EQ(
            index.data(TFlatTreeModel::StateImageRole).toInt(), open ? StateImageFolderOpen : StateImageFolderClosed);
        EXPECT_FALSE(index.data(Qt::CheckStateRole).isValid());
    }
}
