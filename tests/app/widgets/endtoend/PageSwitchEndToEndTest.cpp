// Switching the working pages through the real main window, offscreen, on a generated kinetic run: the plate's
// mode commands work on the plate page only, the tree's selection column goes on chart pages and comes back, and
// "Show Km and Vmax" belongs to the enzyme page.
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/widgets/trees/WorkflowTreeView.h"
#include "core/ProgramState.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QTabWidget>
#include <QTreeView>

using namespace kivo;
using namespace kivo::test;

TEST(PageSwitchEndToEnd, ModeCommandsAndSelectionColumnFollowThePage)
{
    InMemoryRunsOf<> w(43, TestRunBuilder(96).Cycles(5).Content("A", "S1", {"A01", "A02", "B01"}).FillPlate());
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    ASSERT_TRUE(ProgramState().IsKineticRun);
    namespace S = ShellCommand;
    const auto state = [&w](const char* id) { return w.form->CommandStates().State(QString::fromLatin1(id)); };
    const auto selectionColumnShown = [&w] { return !w.form->WorkflowTree()->isColumnHidden(1); };
    ASSERT_EQ(w.form->WorkingPages()->currentIndex(), int(TPageIndex::Plate));
    EXPECT_TRUE(state(S::ValueMode).Enabled);
    EXPECT_TRUE(state(S::CurveMode).Enabled);
    EXPECT_TRUE(selectionColumnShown());

    struct Case {
        TPageIndex Page;
        bool PlateItems;
        bool SelectionColumn;
        bool KmVmax;
    };
    const Case cases[] = {
        {TPageIndex::Signal, false, false, false},
        {TPageIndex::Plate, true, true, false},
        {TPageIndex::Table, false, true, false},
        {TPageIndex::Protocol, false, true, false},
        {TPageIndex::Plate, true, true, false},
    };
    for (const Case& c : cases) {
        w.form->WorkingPages()->setCurrentIndex(int(c.Page));
        QApplication::processEvents();
        SCOPED_TRACE(int(c.Page));
        EXPECT_EQ(w.form->WorkingPages()->currentIndex(), int(c.Page));
        EXPECT_EQ(state(S::ValueMode).Enabled, c.PlateItems);
        EXPECT_EQ(state(S::ColorMode).Enabled, c.PlateItems);
        EXPECT_EQ(state(S::CurveMode).Enabled, c.PlateItems);
        EXPECT_EQ(selectionColumnShown(), c.SelectionColumn);
        EXPECT_EQ(state(S::ShowKmAndVmax).Visible, c.KmVmax);
    }
}

// The content filter chooses the wells of the signal and spectrum curves: shown for a kinetic or a spectral run,
// hidden for an end-point run, as each run is made current.
TEST(PageSwitchEndToEnd, ContentFilterShownForRunsWithCurvesOverTimeOrWavelength)
{
    MainWindowOnRun w({1, 4, 2});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    QTreeView* filter = w.form->ContentFilterTree();
    EXPECT_TRUE(filter->isVisible()) << "run 2 is kinetic";
    struct Case {
        int32_t Run;
        bool Shown;
    };
    for (const Case c : {Case {1, false}, Case {4, true}, Case {2, true}, Case {1, false}}) {
        SCOPED_TRACE(c.Run);
        int32_t chainId = -1;
        ASSERT_TRUE(GetEngineProcessManager()->FindChainOfTestRun(c.Run, chainId));
        TWorkflowGUIController& workflow = w.Workflow();
        TWorkflowNode* previous = workflow.FirstSelected();
        auto* node = static_cast<TWorkflowNode*>(workflow.GetDataSource()->GetTestRunNode(chainId));
        ASSERT_NE(node, nullptr);
        workflow.FocusNode(node);
        w.form->Controller().Activation().WorkflowTreeFocusedNodeChanged(true, previous, node);
        QApplication::processEvents();
        ASSERT_EQ(w.Chain()->GetChainID(), chainId);
        EXPECT_EQ(filter->isVisible(), c.Shown);
    }
}
