// The content filter tree: groups, content kinds, contents and wells of plate 0 of the current run.
#include "app/trees/ContentFilterTree.h"
#include "core/ProgramState.h"
#include "engine/ProcessChain.h"
#include "model/PlateLayout.h"
#include "tests/app/trees/TreeTestSupport.h"
#include "tests/support/RecordingErrorManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

class ContentFilter : public ::testing::Test {
protected:
    ContentFilter()
    {
        ProgramState().IsKineticRun = true;
        controller.Attach(&view);
    }

    TProcessChain& build(TestRunBuilder& builder)
    {
        TProcessChain& chain = manager.OpenRun(builder.Build(), 7);
        controller.Build(&chain);
        return chain;
    }
    TContentFilterTreeDataSource& source() { return *controller.GetDataSource(); }
    // The shown texts, indented by two blanks per level.
    QStringList outline()
    {
        QStringList lines;
        for (int i = 0; i < source().Count(); ++i) {
            int depth = 0;
            for (const TSelectableTreeNode* up = source().GetNode(i)->Parent; up; up = up->Parent)
                ++depth;
            lines << QString(depth * 2, QLatin1Char(' ')) + source().GetCellValue(i, 0).toString();
        }
        return lines;
    }
    TSelectableTreeNode* shown(const QString& text)
    {
        for (int i = 0; i < source().Count(); ++i)
            if (source().GetCellValue(i, 0).toString() == text)
                return source().GetNode(i);
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }

    ScopedTreeState state;
    ScopedRecordingErrors errors;
    ScopedProcessManager manager;
    FakeTreeView view;
    TContentFilterTreeController controller;
};

} // namespace

TEST_F(ContentFilter, GroupsKindsContentsAndWells)
{
    TestRunBuilder builder(96);
    builder.Content("B", "X1", {"B01"}).Content("B", "B", {"B02", "B03"});
    builder.Content("A", "S1", {"A04"}).Content("A", "B2", {"A03"}).Content("A", "B1", {"A01", "A02"});
    TProcessChain& chain = build(builder);
    chain.PlateManager()->GetPlate(0)->FindWell("B02")->SetSampleId("Buffer");
    controller.Reset();
    QSignalSpy resets(controller.Model(), &QAbstractItemModel::modelReset);
    controller.Build(&chain);
    EXPECT_EQ(resets.count(), 1) << "the views take the whole tree at once";
    // Groups by letter, contents by sample name; two blanks share one kind node, a one-letter content hangs its
    // wells directly below its kind node, which carries the first well's sample ID.
    EXPECT_EQ(outline(),
        QStringList(
            {"Group A", "  Blank", "    B1 ", "      A01", "      A02", "    B2 ", "      A03", "  Standard", "    S1 ",
                "      A04", "Group B", "  Blank Buffer", "    B02", "    B03", "  Sample", "    X1 ", "      B01"}));
    EXPECT_TRUE(view.IsExpanded(shown("Group A")));
    EXPECT_TRUE(view.IsExpanded(shown("Group B")));
    EXPECT_FALSE(view.IsExpanded(shown("Blank Buffer")));

    const auto* kind = dynamic_cast<const TContentGroupTreeNode*>(shown("Blank"));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->Caption, "B");
    EXPECT_EQ(kind->ContentKind, CONTID_BLANK);
    EXPECT_EQ(source().GetImageIndex(kind), int(CONTID_BLANK));
    EXPECT_EQ(source().GetImageIndex(shown("A01")), -1) << "wells show no image";
    EXPECT_EQ(source().GetImageIndex(shown("Group A")), -1);
    EXPECT_EQ(source().GetCellValue(0, 1).toString(), "");
    // Content and well nodes colour by their group; a group node by whether the selection lies in it.
    EXPECT_EQ(controller.GetStyleCode(shown("A03")), 1);
    EXPECT_EQ(controller.GetStyleCode(shown("Blank Buffer")), 2);
    controller.Model()->SelectNode(shown("A03"), false);
    EXPECT_EQ(controller.GetStyleCode(shown("Group A")), StyleSelectedCat);
    EXPECT_EQ(controller.GetStyleCode(shown("Group B")), StyleUnselectedCat);
    TSelectableTreeNode stranger(QStringLiteral("stranger"), true);
    EXPECT_EQ(controller.GetStyleCode(&stranger), StyleUnselectedCat);
}

TEST_F(ContentFilter, OneGroupShowsAllContents)
{
    TestRunBuilder builder(96);
    builder.Content("A", "S1", {"A01"}).Content("A", "X1", {"A02"});
    build(builder);
    EXPECT_EQ(outline(),
        QStringList({"All Contents", "  Standard", "    S1 ", "      A01", "  Sample", "    X1 ", "      A02"}));
}

TEST_F(ContentFilter, CheckingWellsChecksContentsAndGroups)
{
    TestRunBuilder builder(96);
    builder.Content("A", "B1", {"A01", "A02"}).Content("A", "S1", {"A03"});
    build(builder);
    controller.CheckWell(1, 1);
    EXPECT_FALSE(shown("B1 ")->Checked);
    controller.CheckWell(1, 2);
    EXPECT_TRUE(shown("B1 ")->Checked) << "its last unchecked well";
    EXPECT_TRUE(shown("Blank")->Checked);
    EXPECT_FALSE(shown("All Contents")->Checked);
    controller.CheckWell(1, 3);
    EXPECT_TRUE(shown("All Contents")->Checked) << "every content checked";
    EXPECT_EQ(source().GetCheckedWells(), TCellArray({{1, 1}, {1, 2}, {1, 3}}));
    controller.UncheckWell(1, 1);
    EXPECT_FALSE(shown("All Contents")->Checked);
    EXPECT_FALSE(shown("B1 ")->Checked);
    EXPECT_TRUE(shown("S1 ")->Checked);
    EXPECT_EQ(source().GetCheckedWells(), TCellArray({{1, 2}, {1, 3}}));

    // Positions without a node.
    EXPECT_EQ(source().GetWellNode(1, 40), nullptr);
    EXPECT_EQ(source().GetWellNode(30, 1), nullptr);
    EXPECT_EQ(source().GetWellNode(-1, 1), nullptr);
    controller.CheckWell(8, 12);
    EXPECT_EQ(source().GetCheckedWells().size(), 2u);
    // A deleted well leaves the grid.
    TSelectableTreeNode* well = source().GetWellNode(1, 3);
    source().DeleteNode(source().FindKeyOfNode(well->Parent));
    EXPECT_EQ(source().GetWellNode(1, 3), nullptr);
    EXPECT_EQ(source().GetCheckedWells(), TCellArray({{1, 2}}));
}

TEST_F(ContentFilter, AnEndPointRunWithoutSpectraShowsNothing)
{
    TestRunBuilder builder(96);
    builder.Content("A", "B1", {"A01"});
    build(builder);
    ProgramState().IsKineticRun = false;
    ProgramState().HasSpectra = false;
    ASSERT_GT(source().Count(), 0);
    for (int i = 0; i < source().Count(); ++i) {
        EXPECT_EQ(source().GetCellValue(i, 0).toString(), "");
        EXPECT_EQ(source().GetImageIndex(source().GetNode(i)), -1);
    }
    controller.CheckWell(1, 1);
    EXPECT_TRUE(source().GetCheckedWells().empty());
    // A run with spectra shows its tree again.
    ProgramState().HasSpectra = true;
    EXPECT_EQ(source().GetCellValue(0, 0).toString(), "All Contents");
}

TEST_F(ContentFilter, SelectingTheWellsOfACurve)
{
    TestRunBuilder builder(96);
    builder.Content("A", "B1", {"A01", "A02"}).Content("A", "B2", {"A03"}).Content("B", "S1", {"B01"});
    build(builder);
    // Wells in two contents: both content nodes join the selection, expanded with everything below.
    controller.SelectWells({{1, 1}, {1, 2}, {1, 3}});
    std::vector<TSelectableTreeNode*> selected = controller.SelectedNodes();
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0], shown("B1 "));
    EXPECT_EQ(selected[1], shown("B2 "));
    EXPECT_TRUE(view.IsExpanded(shown("B1 ")));
    EXPECT_TRUE(view.IsExpanded(shown("B2 ")));

    // One well: the tree collapses, the well's ancestors open and the well alone is selected.
    controller.SelectWells({{2, 1}});
    selected = controller.SelectedNodes();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], shown("B01"));
    EXPECT_EQ(controller.Model()->FocusedNode(), shown("B01"));
    EXPECT_FALSE(view.IsExpanded(shown("Group A")));
    EXPECT_FALSE(view.IsExpanded(shown("B1 ")));
    EXPECT_TRUE(view.IsExpanded(shown("Group B")));
    EXPECT_TRUE(view.IsExpanded(shown("S1 ")));
    // A cell without a well node changes nothing.
    controller.SelectWells({{8, 12}});
    EXPECT_EQ(controller.SelectedNodes(), selected);
}
