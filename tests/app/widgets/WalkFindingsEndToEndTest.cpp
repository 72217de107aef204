// Short sequences of user commands in the real main window that once left it wrong, each as the random walk
// (tools/kivo-walk) found and shrank it.
#include "app/mainwindow/CommandLayout.h"
#include "app/mainwindow/MruList.h"
#include "app/mainwindow/TestRunManagerController.h"
#include "app/widgets/MainCommandBars.h"
#include "app/widgets/OpenTestForm.h"
#include "app/widgets/RibbonBar.h"
#include "tests/app/widgets/MainWindowOnRun.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace walk_findings_test {

struct WalkedWindow : MainWindowOnRun {
    WalkedWindow()
        : MainWindowOnRun(std::vector<int32_t> {})
    { }
    int32_t CurrentRun() const { return Chain() ? Chain()->GetRawDataTestRunID() : -1; }
    // The run opened from the manager window, as its Open button does.
    bool OpenFromManager(int32_t run)
    {
        form->Controller().OpenManagerWindow();
        TOpenTestForm* window = form->ManagerWindow();
        if (!window)
            return false;
        TTestRunManagerController& manager = window->Controller();
        if (!QTest::qWaitFor([&] { return manager.AvailableTestRuns() > 0 && !manager.ReloadPending(); }, 5000))
            return false;
        manager.SelectTestRun(run);
        if (manager.GetSelectedTestRun(0, nullptr, nullptr) != run)
            return false;
        manager.OpenSelected(true);
        QApplication::processEvents();
        return QTest::qWaitFor([&] { return CurrentRun() == run; }, 5000);
    }
    // The run's entry of the recent-runs list clicked.
    bool OpenFromRecentList(int32_t run)
    {
        for (QAction* action : form->CommandBars().Ribbon()->RecentRunActions())
            if (TMruList::TestRunNoOf(action->text()) == run) {
                action->trigger();
                QApplication::processEvents();
                return QTest::qWaitFor([&] { return CurrentRun() == run; }, 5000);
            }
        return false;
    }
    QString InfoName() const { return form->findChild<QLabel*>(QStringLiteral("TestRunName"))->text(); }
};

// Run 4, then run 1, then run 4 again while it is still open: the window switches to run 4 as a click on its node
// does. It used to make run 4 the engine's current run while the information panel, the plate page and the
// settings scope stayed with run 1.
TEST(WalkFindingsEndToEnd, OpeningAnOpenRunAgainSwitchesTheWholeWindowToIt)
{
    const struct {
        const char* Way;
        bool Recent;
    } ways[] = {{"manager window", false}, {"recent-runs list", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        WalkedWindow w;
        ASSERT_TRUE(w.started && w.exposed) << w.LastBox();
        ASSERT_TRUE(w.OpenFromManager(4)) << w.LastBox();
        const QString spectrumName = w.InfoName();
        const TPlate* spectrumPlate = w.Chain()->PlateManager()->GetPlate(0);
        ASSERT_TRUE(w.OpenFromManager(1)) << w.LastBox();
        ASSERT_NE(w.InfoName(), spectrumName);

        ASSERT_TRUE(way.Recent ? w.OpenFromRecentList(4) : w.OpenFromManager(4)) << w.LastBox();
        EXPECT_EQ(w.InfoName().toStdString(), spectrumName.toStdString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.form->PlatePage()->ShownPlate() == spectrumPlate; }, 5000));
        TWorkflowNode* selected = w.Workflow().FirstSelected();
        ASSERT_NE(selected, nullptr);
        while (selected->ParentNode())
            selected = selected->ParentNode();
        EXPECT_EQ(selected, w.NodeOf(nullptr));
        w.form->Controller().Closer().CloseAllTestRuns(false);
    }
}

} // namespace walk_findings_test
