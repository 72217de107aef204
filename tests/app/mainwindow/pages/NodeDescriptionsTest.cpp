/*
 * Opens a run in a started program, picks a raw-data node and a group node from its workflow tree,
 * and compares what the panel, the export describer and the hint say about them. The describer is
 * installed only after the panel checks, and the same raw-data node then serves for the export and
 * the hint.
 */
#include "app/mainwindow/pages/NodeDescriptions.h"

#include "tests/app/mainwindow/MainWindowFixture.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

TEST(NodeDescriptions, PanelHintAndExportDescribeTheOneSelectedNode)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2}));
    TWorkflowNode* rawNode = nullptr;
    // Takes the first node with both a process and a data list, since a group node lacks what the
    // description needs.
    for (TSelectableTreeNode* n : window.workflow.GetDataSource()->Descendants(window.RunNode(2)))
        if (TWorkflowNode* node = window.workflow.AsNode(n); node && node->NodeProcess && node->DataList()) {
            rawNode = node;
            break;
        }
    ASSERT_TRUE(rawNode);

    TTextInfo panel;
    ShowProcessInfo({rawNode}, panel);
    EXPECT_TRUE(panel.GetText().contains("Data:")) << panel.GetText().toStdString();
    ShowProcessInfo({rawNode, rawNode}, panel);
    EXPECT_TRUE(panel.GetText().isEmpty()) << "two nodes: the panel is empty";
    // A process group describes nothing: the raw data's description does not stay.
    TWorkflowNode* groupNode = nullptr;
    for (TSelectableTreeNode* n : window.workflow.GetDataSource()->Descendants(window.RunNode(2)))
        if (TWorkflowNode* node = window.workflow.AsNode(n); node && node->GroupData()) {
            groupNode = node;
            break;
        }
    ASSERT_TRUE(groupNode);
    ShowProcessInfo({rawNode}, panel);
    // The panel must hold text first, or its being empty afterwards would not show that the group
    // node cleared it.
    ASSERT_FALSE(panel.GetText().isEmpty());
    ShowProcessInfo({groupNode}, panel);
    EXPECT_TRUE(panel.GetText().isEmpty()) << panel.GetText().toStdString();

    // Has to come before the describer is fetched, and stays in scope for the export and the hint
    // below.
    TNodeDescriptionInstall install(window.workflow.GetDataSource());
    EXPECT_NE(GetProcessNodeDescriber(), nullptr);
    TTextInfo exported;
    GetProcessNodeDescriber()->DescribeNode(rawNode, exported);
    EXPECT_TRUE(exported.GetText().contains("Data:"));
    // The hint is plain: no heading; a raw-data node without scan settings then reads its caption.
    QString hint;
    rawNode->GetInfoText(hint);
    EXPECT_FALSE(hint.contains("Data:")) << hint.toStdString();
    EXPECT_FALSE(hint.isEmpty());
    // Reading the hint must not leave the plain mode switched on, or later descriptions would lose
    // their headings too.
    EXPECT_FALSE(PlainDescriptionMode());
}

} // namespace
