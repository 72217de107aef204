// The content filter tree: a root per open run, below it the groups, content kinds, contents and wells of the run's
// plate 0.
#include "app/trees/ContentFilterTree.h"
#include "core/ProgramState.h"
#include "data/testruns/ViewNames.h"
#include "engine/ProcessChain.h"
#include "model/PlateLayout.h"
#include "tests/app/trees/TreeTestSupport.h"
#include "tools/harness/RecordingErrorManager.h"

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

    TProcessChain& build(TestRunBuilder& builder, int32_t run = 7, bool current = true)
    {
        TProcessChain& chain = manager.OpenRun(builder.Build(), run);
        controller.Build(&chain, current);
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
    const QString run = GetProcessNumberCaption(&chain);
    EXPECT_EQ(outline(),
        QStringList({run, "  Group A", "    Blank", "      B1 ", "        A01", "        A02", "      B2 ",
            "        A03", "    Standard", "      S1 ", "        A04", "  Group B", "    Blank Buffer", "      B02",
            "      B03", "    Sample", "      X1 ", "        B01"}));
    EXPECT_TRUE(view.IsExpanded(shown(run)));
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
    EXPECT_EQ(source().GetImageIndex(shown(run)), -1);
    EXPECT_EQ(source().GetCellValue(0, 1).toString(), "");
    // Content and well nodes colour by their group; a group node by whether the selection lies in it.
    EXPECT_EQ(controller.GetStyleCode(shown("A03")), 1);
    EXPECT_EQ(controller.GetStyleCode(shown("Blank Buffer")), 2);
    controller.Model()->SelectNode(shown("A03"), false);
    EXPECT_EQ(controller.GetStyleCode(shown("Group A")), StyleSelectedCat);
    EXPECT_EQ(controller.GetStyleCode(shown("Group B")), StyleUnselectedCat);
    EXPECT_EQ(controller.GetStyleCode(shown(run)), StyleSelectedCat);
    TSelectableTreeNode stranger(QStringLiteral("stranger"), true);
    EXPECT_EQ(controller.GetStyleCode(&stranger), StyleUnselectedCat);
}

TEST_F(ContentFilter, OneGroupHangsItsKindsBelowTheRun)
{
    TestRunBuilder builder(96);
    builder.Content("A", "S1", {"A01"}).Content("A", "X1", {"A02"});
    TProcessChain& chain = build(builder);
    const QString run = GetProcessNumberCaption(&chain);
    ASSERT_FALSE(run.trimmed().isEmpty());
    EXPECT_TRUE(run.contains(QStringLiteral("(7)"))) << run.toStdString();
    EXPECT_EQ(outline(), QStringList({run, "  Standard", "    S1 ", "      A01", "  Sample", "    X1 ", "      A02"}));
    const auto* root = dynamic_cast<const TRunFilterNode*>(shown(run));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->ChainID, chain.GetChainID());
    EXPECT_EQ(controller.CurrentRoot(), root);
    EXPECT_EQ(controller.GetStyleCode(shown("A01")), 1) << "wells colour by the run's one group";
}

TEST_F(ContentFilter, OneRootPerRunTheCurrentFirstAndOnlyItsWellsCount)
{
    TestRunBuilder current(96);
    current.Content("A", "X1", {"A01", "A02"});
    TestRunBuilder other(96);
    other.Content("A", "X2", {"A01", "A03"});
    TProcessChain& first = build(current, 7, true);
    TProcessChain& second = build(other, 8, false);
    const QString firstRun = GetProcessNumberCaption(&first);
    const QString secondRun = GetProcessNumberCaption(&second);
    ASSERT_NE(firstRun, secondRun);
    EXPECT_EQ(outline(),
        QStringList({firstRun, "  Sample", "    X1 ", "      A01", "      A02", secondRun, "  Sample", "    X2 ",
            "      A01", "      A03"}));
    EXPECT_TRUE(view.IsExpanded(shown(firstRun)));
    EXPECT_FALSE(view.IsExpanded(shown(secondRun))) << "another run's root stays closed";
    EXPECT_EQ(controller.CurrentRoot(), shown(firstRun));
    // Positions name the current run's wells: the other run's A03 has no place, its A01 is not the one checked.
    EXPECT_EQ(source().GetWellNode(1, 3), nullptr);
    controller.CheckWell(1, 1);
    EXPECT_TRUE(source().GetWellNode(1, 1)->Checked);
    EXPECT_EQ(source().GetWellNode(1, 1)->Parent, shown("X1 "));
    // A check in the other run's subtree does not choose the current run's curves.
    source().SetCellValue(source().FindKeyOfNode(shown("X2 ")), 0, true);
    EXPECT_EQ(source().GetCheckedWells(), TCellArray({{1, 1}}));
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
    const QString run = GetProcessNumberCaption(manager.GetChain());
    EXPECT_FALSE(shown(run)->Checked);
    controller.CheckWell(1, 3);
    EXPECT_TRUE(shown(run)->Checked) << "every content checked";
    EXPECT_EQ(source().GetCheckedWells(), TCellArray({{1, 1}, {1, 2}, {1, 3}}));
    controller.UncheckWell(1, 1);
    EXPECT_FALSE(shown(run)->Checked);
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
    // The reset of the tree frees every well: none is found at its place any more (a run's curves asked for them
    // before the next run's tree was built).
    controller.Reset();
    EXPECT_EQ(source().GetWellNode(1, 2), nullptr);
    controller.SelectWells({{1, 2}});
    EXPECT_TRUE(source().GetCheckedWells().empty());
}

TEST_F(ContentFilter, AnEndPointRunWithoutSpectraShowsNothing)
{
    TestRunBuilder builder(96);
    builder.Content("A", "B1", {"A01"});
    TProcessChain& chain = build(builder);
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
    EXPECT_EQ(source().GetCellValue(0, 0).toString(), GetProcessNumberCaption(&chain));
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
