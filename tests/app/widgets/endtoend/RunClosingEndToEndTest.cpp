// Closing open runs from the test-run manager window through the real main window on copies of the generated
// installation: Delete and Merge of an open run ("Close and ...?" answered OK) close it the way the window's own
// Close does. The run left becomes current and shows (or the window is empty), the window paints, and the run that
// stays keeps the settings its user changed.
#include "app/mainwindow/testruns/TestRunManagerController.h"
#include "app/widgets/OpenTestWindow.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "tools/harness/MainWindowOnRun.h"
#include "views/ViewContracts.h"
#include "views/plate/PlateViewController.h"
#include "views/plate/PlateViewDefs.h"
#include "views/widgets/PlateGrid.h"

#include <QPixmap>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The manager window's button clicked with the runs selected; every box answered with its default (OK).
bool clickInManager(MainWindowOnRun& f, const std::vector<int32_t>& runs, const char* button)
{
    TOpenTestWindow* window = f.ManagerWithSelected(runs);
    if (!window)
        return false;
    QPushButton* command = window->Button(button);
    if (!command || !command->isEnabled())
        return false;
    QTest::mouseClick(command, Qt::LeftButton);
    QApplication::processEvents();
    return true;
}

// The runs still open are closed when the test ends: the layout manager lets go of their chains, which the next
// test's window must not find bound.
struct RunsClosedAtTheEnd {
    MainWindowOnRun& f;
    ~RunsClosedAtTheEnd()
    {
        if (f.form && f.Chain())
            f.form->Controller().Closer().CloseAllTestRuns(false);
    }
};

int32_t currentRunAfterClose()
{
    const TProcessChain* chain = GetEngineProcessManager()->GetChain();
    return chain ? chain->GetRawDataTestRunID() : -1;
}

// The plate page and the whole window drawn, as the next paint draws them.
bool windowPaints(TKivoMainWindow& form)
{
    form.SetActivePage(TPageIndex::Plate);
    QApplication::processEvents();
    TPlateGrid* grid = form.PlatePage()->Grid();
    const QPixmap plate = grid->viewport()->grab();
    const QPixmap window = form.grab();
    return !window.isNull() && (grid->viewport()->size().isEmpty() || !plate.isNull());
}

} // namespace

// Delete and Merge of the current run, of another open run and of the only open run: the run left is current with
// its own plate on the page (or no run is open and the window is empty), and the window paints.
TEST(RunClosingEndToEnd, DeleteAndMergeOfAnOpenRunLeaveAWindowThatPaints)
{
    const struct Case {
        const char* What;
        std::vector<int32_t> Open; // the last one current
        std::vector<int32_t> Selected;
        const char* Button;
        int32_t Left; // the current run afterwards; -1: none
    } cases[] = {
        {"delete the current run", {2, 3}, {3}, ManagerCommand::Delete, 2},
        {"delete another run", {2, 3}, {2}, ManagerCommand::Delete, 3},
        {"delete the only run", {3}, {3}, ManagerCommand::Delete, -1},
        {"merge into the current run", {3, 10}, {2, 10}, ManagerCommand::MergeCycles, 3},
        {"merge another run", {10, 3}, {2, 10}, ManagerCommand::MergeCycles, 3},
        {"merge the only run", {10}, {2, 10}, ManagerCommand::MergeCycles, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        MainWindowOnRun f(c.Open);
        RunsClosedAtTheEnd closing {f};
        ASSERT_TRUE(f.Ready());
        ScopedScriptedProgressBoxes progress;
        ASSERT_TRUE(clickInManager(f, c.Selected, c.Button)) << f.LastBox();
        for (const int32_t run : c.Selected)
            EXPECT_EQ(f.form->Controller().Lifecycle().FindOpenChain(run), -1) << run << " stays open";
        EXPECT_EQ(currentRunAfterClose(), c.Left);
        EXPECT_EQ(f.Workflow().GetDataSource()->Children(nullptr).size(), c.Left < 0 ? 0u : 1u);
        const auto* plate = dynamic_cast<const TPlateViewController*>(f.form->GetPlateViewController());
        ASSERT_NE(plate, nullptr);
        if (c.Left >= 0) {
            EXPECT_EQ(plate->Plate(), f.Chain()->PlateManager()->GetPlate(0))
                << "the page shows the current run's plate";
            EXPECT_TRUE(f.form->WorkingAreaVisible());
        } else {
            EXPECT_EQ(plate->Plate(), nullptr) << "no closed run's plate stays on the page";
            EXPECT_FALSE(f.form->WorkingAreaVisible());
            QAction* close = f.form->CommandAction(QString::fromLatin1(TestRunCommand::CloseTestRun));
            ASSERT_NE(close, nullptr);
            EXPECT_FALSE(close->isEnabled()) << "no run left to close";
        }
        EXPECT_TRUE(windowPaints(*f.form));
    }
}

// The manager window is owned by the main window, so the window manager keeps it in front of the (maximised) main
// window that Delete and Merge activate again.
TEST(RunClosingEndToEnd, TheManagerWindowStaysInFrontOfTheMainWindowThroughDeleteAndMerge)
{
    MainWindowOnRun f({3, 10});
    RunsClosedAtTheEnd closing {f};
    ASSERT_TRUE(f.Ready());
    f.form->showMaximized();
    ScopedScriptedProgressBoxes progress;
    for (const auto& [runs, button] : {std::pair {std::vector<int32_t> {3}, ManagerCommand::Delete},
             std::pair {std::vector<int32_t> {2, 10}, ManagerCommand::MergeCycles}}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(clickInManager(f, runs, button)) << f.LastBox();
        TOpenTestWindow* manager = f.form->ManagerWindow();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->parentWidget(), f.form.get());
        EXPECT_TRUE(manager->isWindow());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(manager));
        EXPECT_EQ(manager->windowHandle()->transientParent(), f.form->windowHandle());
    }
}

// Run 3's new plate colours survive the delete of run 2 from the manager window: saved when run 3 is closed, they
// are there when it opens again.
TEST(RunClosingEndToEnd, TheRunLeftKeepsItsUnsavedSettings)
{
    MainWindowOnRun f({2, 3});
    RunsClosedAtTheEnd closing {f};
    ASSERT_TRUE(f.Ready());
    ASSERT_EQ(currentRunAfterClose(), 3);
    IPlateViewController& plate = *f.form->GetPlateViewController();
    TPlateColorSettings colours = plate.GetColorSettings();
    colours.Mode = pcmTwoColors;
    colours.Threshold2 = 4321;
    plate.SetColorSettings(colours);

    ScopedScriptedProgressBoxes progress;
    ASSERT_TRUE(clickInManager(f, {2}, ManagerCommand::Delete)) << f.LastBox();
    ASSERT_EQ(f.form->Controller().Lifecycle().FindOpenChain(2), -1);
    ASSERT_EQ(currentRunAfterClose(), 3);
    EXPECT_EQ(plate.GetColorSettings().Threshold2, 4321) << "run 3 shows its colours again";

    ASSERT_TRUE(f.form->Controller().Closer().SaveChangedSettings(cmSave));
    plate.SetColorSettings(TPlateColorSettings());
    ASSERT_EQ(f.form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {3}, false).Loaded, 1);
    QApplication::processEvents();
    EXPECT_EQ(plate.GetColorSettings().Mode, pcmTwoColors);
    EXPECT_EQ(plate.GetColorSettings().Threshold2, 4321);
}
