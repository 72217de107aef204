// The real main window on the generated installation, offscreen: run 2 opened through its controller shows its
// plate, tree, table and signal curves; a process made by command shows in the tree and the plate legend; Del and
// the tree's double click reach the calculation commands; the automatic mode's factory is installed.
#include "app/mainwindow/UserSwitch.h"
#include "app/mainwindow/commands/CalcCommandStates.h"
#include "app/mainwindow/commands/CalculationCommands.h"
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/startup/StartupWindows.h"
#include "app/trees/WorkflowNodes.h"
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/OpenTestWindow.h"
#include "app/widgets/pages/WorkingPageWidgets.h"
#include "app/widgets/pages/WorkingPagesRefresh.h"
#include "app/widgets/ribbon/CommandRegistry.h"
#include "app/widgets/ribbon/MainCommandBars.h"
#include "app/widgets/trees/WorkflowTreeView.h"
#include "charts/pages/SignalCurveComposer.h"
#include "core/settings/ProgramOptions.h"
#include "model/CalcObjects.h"
#include "model/PlateLayout.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/gui/WidgetShots.h"
#include "views/ProcessPresentation.h"
#include "views/ViewsFactory.h"
#include "views/widgets/PlateGrid.h"
#include "views/widgets/ViewPages.h"
#include "views/widgets/ViewsWidgets.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <set>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Each test builds one of these first and must assert started and exposed before it uses form:
// when the program does not start, the constructor returns early and form stays null. Open,
// TableGrid and LegendNames dereference form without a check of their own.
struct WindowOnInstallation {
    explicit WindowOnInstallation(bool loggedIn = true)
    {
        started = StartProgram(program, loggedIn);
        if (!started)
            return;
        form = std::make_unique<TKivoMainWindow>();
        form->resize(1200, 800);
        form->show();
        // Waits until the window system reports the window as shown. Without that, the visibility
        // checks and the grabs in the tests could run too early; a timeout leaves exposed false.
        exposed = QTest::qWaitForWindowExposed(form.get());
    }
    bool Open(int32_t run)
    {
        // A list with a single run is loaded, so a count above zero means that this very run was
        // opened.
        return form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {run}, false).Loaded > 0;
    }
    // Asked afresh on each call, because the chain comes and goes with the open run: the tests
    // expect null here after Close All. A pointer kept from before must not be used afterwards.
    TProcessChain* Chain() const { return GetEngineProcessManager()->GetChain(); }
    QTableView* TableGrid() const { return form->TablePage()->findChild<QTableView*>(); }
    bool LegendNames(const QString& caption) const
    {
        // A caption counts as found when it is contained in the legend's text, so text around it,
        // such as a leading number, does not matter.
        for (const TLegendTexts& texts : form->PagesRefresh().Legend(TPageIndex::Plate).Texts)
            if (texts.Caption.contains(caption))
                return true;
        return false;
    }

    // Declared before form on purpose. Members are destroyed in reverse order, so the window goes
    // first, while the installation it runs on still exists.
    StartedInstallation program;
    bool started = false;
    bool exposed = false;
    std::unique_ptr<TKivoMainWindow> form;
};

} // namespace

TEST(MainWindowEndToEnd, Run2ShowsPlateTreeTableAndSignalCurves)
{
    WindowOnInstallation w;
    ASSERT_TRUE(w.started && w.exposed);
    w.form->FirstShow();
    ASSERT_NE(w.form->ManagerWindow(), nullptr);
    EXPECT_TRUE(w.form->ManagerWindow()->isVisible());
    EXPECT_GT(w.form->ManagerWindow()->Grid()->model()->rowCount(), 0) << "the demo's runs listed";
    EXPECT_TRUE(w.form->UserPanel()->text().contains("Operator1")) << w.form->UserPanel()->text().toStdString();
    EXPECT_FALSE(w.form->ReaderPanel()->text().isEmpty());
    EXPECT_EQ(w.form->Navigation()->windowTitle(), "Navigation");
    QApplication::processEvents();
    SaveWidgetShot(*w.form, QStringLiteral("main-window-empty"));
    SaveWidgetShot(*w.form->ManagerWindow(), QStringLiteral("main-window-manager"));

    ASSERT_TRUE(w.Open(2));
    QApplication::processEvents();
    const TPlate* plate = w.Chain()->PlateManager()->GetPlate(0);
    // Compares pointers: the page has to show the chain's own plate object, and an equal copy
    // would fail.
    EXPECT_EQ(w.form->PlatePage()->ShownPlate(), plate);
    EXPECT_TRUE(w.form->TestRunInfoGroup()->isVisible());
    // The tabs lie in the order of TPageIndex, so its values serve directly as tab indexes here
    // and in the calls that change pages.
    EXPECT_EQ(w.form->WorkingPages()->currentIndex(), int(TPageIndex::Plate));
    EXPECT_TRUE(w.form->WorkingPages()->isTabVisible(int(TPageIndex::Table)));
    EXPECT_GT(w.form->WorkflowTree()->model()->rowCount(), 0);
    EXPECT_TRUE(w.form->WorkflowTree()->model()->index(0, 0).data().toString().contains("(2)"));
    SaveWidgetShot(*w.form, QStringLiteral("main-window-run2"));

    // The table page: one row per measured well.
    w.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Table));
    QApplication::processEvents();
    ASSERT_NE(w.TableGrid(), nullptr);
    EXPECT_EQ(w.TableGrid()->model()->rowCount(), 48);

    // The signal page's chart is filled from the checked wavelength and the plate's selected wells.
    TWorkflowTreeDataSource& tree = *w.form->Controller().Workflow().GetDataSource();
    // Unchecks every node below the run first, so that the single node checked in the next loop is
    // the only data source left for the curves.
    for (TSelectableTreeNode* child : tree.Descendants(tree.GetTestRunNode(w.Chain()->GetChainID()))) {
        auto* node = static_cast<TWorkflowNode*>(child);
        node->Checked = false;
    }
    for (TSelectableTreeNode* child : tree.Descendants(tree.GetTestRunNode(w.Chain()->GetChainID()))) {
        auto* node = static_cast<TWorkflowNode*>(child);
        // Takes the first checkable node that has a data list other than a temperature one, then
        // stops. Nodes without a data list are passed over by the first condition, which also
        // guards the dereference after it.
        if (node->DataList() && !node->DataList()->Temperature && node->Checkable) {
            node->Checked = true;
            break;
        }
    }
    w.form->GetPlateViewController()->SelectCell(1, 1, true);
    w.form->GetPlateViewController()->SelectCell(1, 2, true);
    w.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Signal));
    // Called directly rather than left to the page change, because the returned result tells
    // whether the composer ran and how many curves it made.
    const TSignalFillResult filled = w.form->Controller().SignalComposer().ShowSignalCurves(true);
    // The chart itself is the null factory's here; the composer's curves are what reached it.
    EXPECT_TRUE(filled.Ran);
    // One checked data list times two selected wells gives at least 2 curves.
    EXPECT_GE(filled.Curves, 2);

    // Close All: the empty window again.
    w.program.Boxes.EnqueueButton(2);
    w.form->Controller().RunCommand(CalcCommand::CloseAll);
    QApplication::processEvents();
    EXPECT_EQ(w.Chain(), nullptr);
    EXPECT_FALSE(w.form->TestRunInfoGroup()->isVisible());
    EXPECT_FALSE(w.form->WorkingAreaVisible());
}

TEST(MainWindowEndToEnd, ProcessByCommandShowsInTreeAndLegendAndDelRemovesIt)
{
    WindowOnInstallation w;
    ASSERT_TRUE(w.started && w.exposed);
    ASSERT_TRUE(w.Open(2));
    TProcessChain* chain = w.Chain();
    // Process indexes start at 0, so the old count is also the index of the next process. With 1
    // process before, the count becomes 2 and the new one is found at index 1.
    const int before = chain->GetProcessCount();
    TReplStatObj settings;
    // Only the calculation type is set; the other settings keep the defaults of TReplStatObj.
    settings.CalcTypeID = CALCID_MEDIAN;
    w.form->Controller().Calculations().CreateRepStat(chain->GetRawDataProcess(), settings);
    ASSERT_EQ(chain->GetProcessCount(), before + 1);
    TEvaluationProcess* stat = chain->GetProcessByIndex(before);
    EXPECT_TRUE(w.LegendNames(GetProcessCaption(stat, true)));
    bool inTree = false;
    // Searches the tree's data source as text lines instead of the view, so the result does not
    // depend on which branches are expanded.
    for (const QString& line : NodeOutline(*w.form->Controller().Workflow().GetDataSource()))
        inTree |= line.contains(GetGroupCaption(stat));
    EXPECT_TRUE(inTree);

    // Del on the tree deletes the selected process after the question.
    w.form->Controller().Workflow().FocusProcessNode(stat);
    w.form->WorkflowTree()->setFocus();
    QApplication::processEvents();
    // The key click is delivered synchronously, so the question comes up inside that call and its
    // answer must already be queued. After it stat counts as deleted, which is why only the
    // process count is read.
    w.program.Boxes.EnqueueButton(1);
    QTest::keyClick(w.form->WorkflowTree(), Qt::Key_Delete);
    EXPECT_EQ(chain->GetProcessCount(), before);
}

TEST(MainWindowEndToEnd, CommandActionsRunThroughTheDispatcherAndTheUserPanelChangesUser)
{
    WindowOnInstallation w;
    ASSERT_TRUE(w.started && w.exposed);
    QStringList dispatched;
    // Replaces the dispatcher with one that only records the ids, so the sample id needs no real
    // command behind it and the click on the user panel is merely noted.
    w.form->CommandDispatcher = [&](const QString& id) { dispatched << id; };
    w.form->CommandStates().Add(QStringLiteral("actSample"));
    QAction* action = w.form->CommandAction(QStringLiteral("actSample"));
    ASSERT_NE(action, nullptr);
    // A second request for the same id must return the same action object, not create another.
    EXPECT_EQ(w.form->CommandAction(QStringLiteral("actSample")), action);
    action->trigger();
    QTest::mouseClick(w.form->UserPanel(), Qt::LeftButton);
    // Comparing the whole list checks the order too, and that each trigger was dispatched exactly
    // once.
    EXPECT_EQ(dispatched, QStringList({"actSample", MainCommand::ChangeUser}));
}

TEST(MainWindowEndToEnd, InstallsTheAutomaticModeWindowFactoryAndRestoreHook)
{
    WindowOnInstallation w;
    ASSERT_TRUE(w.started && w.exposed);
    // The hook is empty until an automatic mode window is created, which shows that the creation
    // below is what sets it.
    EXPECT_FALSE(w.form->Controller().Users().RestoreHook);
    std::unique_ptr<IAutoModeWindow> window = CreateAutoModeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(w.form->Controller().Lifecycle().AutomaticMode);
    EXPECT_TRUE(w.form->Controller().Users().RestoreHook);
    window.reset();
    // The hook outlives the window harmlessly.
    w.form->Controller().Users().RestoreHook();
    // The factory depends on the living main window: once that is destroyed it returns null
    // instead of a window.
    w.form.reset();
    EXPECT_EQ(CreateAutoModeWindow(), nullptr);
}

// The program paints the plate through the views' widget factory; the null factory's controller leaves every cell
// blank.
TEST(MainWindowEndToEnd, Run2PlateCellsShowTheMeasuredValues)
{
    // Must run before the window is built. The renewals below then make the new window take its
    // plate view from the widget factory just installed.
    InstallViewsWidgets();
    // Factories an earlier test in this process made stay until renewed.
    Gui().Views.Renew();
    Gui().ViewPages.Renew();
    WindowOnInstallation w;
    ASSERT_TRUE(w.started && w.exposed);
    w.form->FirstShow();
    ASSERT_TRUE(w.Open(2));
    QApplication::processEvents();
    const TPlate* plate = w.Chain()->PlateManager()->GetPlate(0);
    ASSERT_NE(plate, nullptr);
    // A well the run measured.
    int32_t row = 0;
    int32_t col = 0;
    // Rows and columns count from 1, so row 0 means that nothing was found yet. Setting row ends
    // both loops: with the first match at row 2, column 3, neither column 4 nor row 3 is looked
    // at.
    for (int32_t r = 1; r <= plate->RowCount() && !row; ++r)
        for (int32_t c = 1; c <= plate->ColumnCount() && !row; ++c)
            if (const TWell* well = plate->GetWellAt(r, c); well && well->Content() && well->Group())
                row = r, col = c;
    ASSERT_GT(row, 0);
    auto* grid = w.form->PlatePage()->findChild<TPlateGrid*>();
    ASSERT_NE(grid, nullptr);
    grid->viewport()->repaint();
    const QImage shot = grid->viewport()->grab().toImage();
    const QRect r = grid->CellRect(row, col);
    // Cuts 2 pixels off each side, so that a 40 by 20 cell gives a 36 by 16 image without the grid
    // lines at its edge. The cell's rectangle is used as image pixels, which fits at a device
    // pixel ratio of 1.
    const QImage cell = shot.copy(r.adjusted(2, 2, -2, -2));
    std::set<QRgb> colors;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            colors.insert(cell.pixel(x, y));
    // A blank cell has hardly more than its background colour, while drawn text adds further
    // shades; hence the demand for at least 3 colours.
    EXPECT_GT(colors.size(), 2u) << "the measured well's cell is painted with its values";
    SaveWidgetShot(*w.form, QStringLiteral("main-window-run2-plate"));

    // The table page shows the same wells' values.
    w.form->WorkingPages()->setCurrentIndex(int(TPageIndex::Table));
    QApplication::processEvents();
    ASSERT_NE(w.TableGrid(), nullptr);
    const QAbstractItemModel* table = w.TableGrid()->model();
    ASSERT_GT(table->rowCount(), 0);
    bool number = false;
    for (int c = 0; c < table->columnCount() && !number; ++c)
        table->index(0, c).data().toString().toDouble(&number);
    EXPECT_TRUE(number) << "the table's first well row holds a value";
}

TEST(MainWindowEndToEnd, ShellCommandsRunThroughTheDispatcher)
{
    WindowOnInstallation w;
    // Asserted separately from exposed, so that a failure tells whether the start or the showing
    // of the window went wrong.
    ASSERT_TRUE(w.started);
    ASSERT_TRUE(w.exposed);
    ASSERT_TRUE(w.Open(2));
    ASSERT_NE(w.Chain(), nullptr);

    // The menu styles switch the bars and are kept as the program option.
    w.form->CommandAction(QString::fromLatin1(ShellCommand::ClassicMenu))->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(w.form->CommandBars().IsModern());
    // The bars and the stored option are checked separately, since one could change without the
    // other. Going back to the modern style afterwards tests the other direction as well.
    EXPECT_FALSE(GetProgramOptions().Office2007RibbonMenu);
    w.form->CommandAction(QString::fromLatin1(ShellCommand::ModernMenu))->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(w.form->CommandBars().IsModern());
    EXPECT_TRUE(GetProgramOptions().Office2007RibbonMenu);

    // Close All: the empty window again.
    w.program.Boxes.EnqueueButton(2);
    QAction* closeAll = w.form->CommandAction(QString::fromLatin1(CalcCommand::CloseAll));
    // QAction ignores trigger while it is disabled, so enabling it here keeps the test independent
    // of the command's current state.
    closeAll->setEnabled(true);
    closeAll->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w.Chain(), nullptr);
    EXPECT_FALSE(w.form->TestRunInfoGroup()->isVisible());
    EXPECT_FALSE(w.form->WorkingAreaVisible());
}
