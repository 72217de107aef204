// How often the real main window paints the plate grid, offscreen, on a run of the generated installation: the
// plate is the most expensive thing the window draws, so opening a run and coming back to the plate page paint it
// once, after the page's data and layouts are complete, and not again for relayouts that move nothing; a click on a
// tree node paints it once more, however the focus moves.
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/trees/WorkflowNodes.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "app/widgets/GuiWidgets.h"
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/pages/WorkingPageWidgets.h"
#include "app/widgets/trees/WorkflowTreeView.h"
#include "calcdialogs/CalcDialogsFactory.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tools/harness/WorkflowTreeIndex.h"
#include "views/ViewsFactory.h"
#include "views/widgets/PlateGrid.h"
#include "views/widgets/ViewPages.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace kivo;
using namespace kivo::test;

namespace {

// Counts the paint events of one widget, and those of all of it.
class TPlatePaintCounter : public QObject {
public:
    explicit TPlatePaintCounter(QWidget* watched)
        : m_watched(watched)
    {
        watched->installEventFilter(this);
    }
    ~TPlatePaintCounter() override
    {
        if (m_watched)
            m_watched->removeEventFilter(this);
    }
    TPlatePaintCounter(const TPlatePaintCounter&) = delete;
    TPlatePaintCounter& operator=(const TPlatePaintCounter&) = delete;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_watched && event->type() == QEvent::Paint) {
            ++Paints;
            if (static_cast<QPaintEvent*>(event)->rect() == m_watched->rect())
                ++WholePaints;
        }
        return false;
    }
    int Paints = 0;
    int WholePaints = 0;

private:
    QPointer<QWidget> m_watched;
};

struct PlatePaints : ::testing::Test {
    void SetUp() override
    {
        InstallGuiWidgets();
        Gui().Views.Renew();
        Gui().ViewPages.Renew();
        ASSERT_TRUE(StartProgram(program, true));
        form = std::make_unique<TKivoMainWindow>();
        form->resize(1280, 900);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        settle();
    }
    void TearDown() override
    {
        counter.reset();
        FreeCalculationController();
        form.reset();
        Gui().CalcDialogs.Renew();
    }
    // The event loop run until the step's paint came, then a while longer for what it still had queued (a relayout
    // or a timer's work): the count misses nothing that follows the step.
    int paintsUntilSettled()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return counter->Paints > 0; }, 5000)) << "the plate was not painted";
        settle();
        return counter->Paints;
    }
    static void settle() { QTest::qWait(300); }

    StartedInstallation program;
    std::unique_ptr<TKivoMainWindow> form;
    std::unique_ptr<TPlatePaintCounter> counter;
};

} // namespace

TEST_F(PlatePaints, OpeningARunAndComingBackToThePlatePaintItOnce)
{
    counter = std::make_unique<TPlatePaintCounter>(form->PlatePage()->Grid()->viewport());
    ASSERT_EQ(form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    QTabWidget* pages = form->WorkingPages();
    ASSERT_EQ(pages->currentIndex(), int(TPageIndex::Plate));
    EXPECT_EQ(paintsUntilSettled(), 1) << "opening the run";

    for (const TPageIndex page : {TPageIndex::Table, TPageIndex::Protocol}) {
        pages->setCurrentIndex(int(page));
        settle();
        counter->Paints = 0;
        pages->setCurrentIndex(int(TPageIndex::Plate));
        EXPECT_EQ(paintsUntilSettled(), 1) << "back from page " << int(page);
    }
}

TEST_F(PlatePaints, AClickOnATreeNodePaintsTheWholePlateOnce)
{
    ASSERT_EQ(form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded, 1);
    settle();
    TWorkflowGUIController& workflow = form->Controller().Workflow();
    TWorkflowTreeDataSource& tree = *workflow.GetDataSource();
    std::vector<TWorkflowNode*> nodes;
    for (TSelectableTreeNode* child :
        tree.Descendants(tree.GetTestRunNode(GetEngineProcessManager()->GetChain()->GetChainID()))) {
        auto* node = static_cast<TWorkflowNode*>(child);
        if (node->DataList() && !node->DataList()->Temperature && node->Checkable)
            nodes.push_back(node);
    }
    ASSERT_GE(nodes.size(), 2u);
    TWorkflowTreeView* view = form->WorkflowTree();
    view->expandAll();
    // The plate has the focus, as after a click on a well: the click in the tree takes it away.
    form->PlatePage()->Grid()->setFocus();
    settle();
    counter = std::make_unique<TPlatePaintCounter>(form->PlatePage()->Grid()->viewport());
    const QModelIndex index = WorkflowTreeIndexOf(view, nodes[1]);
    ASSERT_TRUE(index.isValid());
    settle();
    counter->Paints = 0;
    QTest::mouseClick(
        view->viewport(), Qt::LeftButton, {}, QPoint(view->TextLeft(index) + 4, view->visualRect(index).center().y()));
    ASSERT_EQ(workflow.FirstSelected(), nodes[1]);
    paintsUntilSettled();
    EXPECT_EQ(counter->WholePaints, 1);
}
