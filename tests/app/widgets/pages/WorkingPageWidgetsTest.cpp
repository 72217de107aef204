/*
 * Drives the plate page, table page and parameter pages as separate widgets on screen, sending
 * them real mouse, wheel and key events, and checks what reaches their controllers. The plate and
 * table tests pass a controller into the page, act on the page, then read the selection, zoom or
 * rebuild count back from that controller. Tests that need real data first load run 2 of a started
 * installation; the others use a bare plate or none. Each test waits until its window is exposed
 * before it sends input.
 */
#include "app/widgets/pages/WorkingPageWidgets.h"

#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/pages/ParameterPages.h"
#include "core/BaseClasses.h"
#include "model/PlateLayout.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/mainwindow/PlateViewFake.h"
#include "views/HeadlessViews.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kivo;
using namespace kivo::test;

namespace {

// Row 0 and column 0 are the header cells, so wells count from 1: (1, 1) is the first well and (0,
// 0) the corner.
QPoint Center(const TPlateGrid& grid, int32_t row, int32_t col)
{
    return grid.CellRect(row, col).center();
}

void Drag(QWidget* target, QPoint from, QPoint to)
{
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    // A move with the button held, as the grid sees it during a drag.
    QMouseEvent move(QEvent::MouseMove, to, target->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the move before it returns, so the grid has handled it by the time the
    // release arrives.
    QApplication::sendEvent(target, &move);
    QTest::mouseRelease(target, Qt::LeftButton, {}, to);
}

// Works on its own copy and orders by row, then column, so a comparison does not depend on the
// order in which the grid selected the wells: {2, 1}, {1, 2} becomes {1, 2}, {2, 1}.
TCellArray Sorted(TCellArray cells)
{
    std::sort(cells.begin(), cells.end(),
        [](const TCell& a, const TCell& b) { return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col; });
    return cells;
}

// The table page's controller: what the page asked of it.
class CountingTable : public THeadlessTableViewController {
public:
    // Counts direct rebuilds as well as those caused by a changed switch, so a test sees the total
    // work the page asked for.
    int Rebuilds = 0;
    bool ShowUnused = true;
    void Rebuild() override { ++Rebuilds; }
    void SetShowUnusedWells(bool value) override
    {
        if (value != ShowUnused) {
            ShowUnused = value;
            ++Rebuilds;
        }
    }
    bool GetShowUnusedWells() const override { return ShowUnused; }
};

// Starts the program and loads run 2. Members are destroyed in reverse order, so the window goes
// before the installation it was loaded from.
struct StartedRunTwo {
    StartedRunTwo()
    {
        // The && stops at a failed start, which leaves window null; tests must assert started
        // before they use it.
        started = StartProgram(program, true) && (window = std::make_unique<MainWindowFixture>())->Load({2});
    }
    StartedInstallation program;
    std::unique_ptr<MainWindowFixture> window;
    bool started = false;
};

TEST(WorkingPageWidgets, PlatePageSelectsByDragAndWalksItsControls)
{
    StartedRunTwo run;
    ASSERT_TRUE(run.started);
    THeadlessPlateViewController plate;
    int toggles = 0;
    TPlatePageWidget page(plate, {.ToggleWells = [&] { ++toggles; }}, nullptr);
    page.resize(720, 480);
    page.SetPlate(run.window->Current()->PlateManager()->GetPlate(0));
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    TPlateGrid* grid = page.Grid();
    EXPECT_EQ(plate.GridColumns() * plate.GridRows(), 96);
    // The corner selects every well with a defined content.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Center(*grid, 0, 0));
    EXPECT_EQ(plate.GetSelected().size(), 48u);

    Drag(grid->viewport(), Center(*grid, 1, 1), Center(*grid, 2, 2));
    // The drag covers the rectangle between its two corners, both included: rows 1 to 2 by columns
    // 1 to 2 gives four wells.
    EXPECT_EQ(Sorted(plate.GetSelected()), (TCellArray {{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
    EXPECT_FALSE(grid->DragMarkerShown());
    // A plain click starts over; Ctrl+T and F5 toggle the wells.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Center(*grid, 3, 4));
    EXPECT_EQ(plate.GetSelected(), (TCellArray {{3, 4}}));
    QTest::keyClick(grid, Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_EQ(toggles, 2);

    // The header column: a press shows the row's drag marker.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, Center(*grid, 2, 0));
    EXPECT_TRUE(grid->DragMarkerShown());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, Center(*grid, 2, 0));
    EXPECT_FALSE(grid->DragMarkerShown());

    // Tab walks the grid and the enabled controls.
    grid->setFocus();
    QStringList walked {QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    // Five names are recorded, the starting one and one for each Tab, but only the first four are
    // compared. ZoomOut is not among them, as Tab passes over a disabled button.
    EXPECT_EQ(walked.mid(0, 4), (QStringList {"PlateGrid", "ZoomIn", "ZoomValue", "CBLegendInCol"}))
        << walked.join(",").toStdString();

    page.CopyToClipboard();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), grid->grab().size());
}

TEST(WorkingPageWidgets, QuadrantLinesAndTheEmptyGrid)
{
    THeadlessPlateViewController plate;
    TPlatePageWidget page(plate, {}, nullptr);
    page.SetPlate(nullptr);
    EXPECT_EQ(page.Grid()->HitAt({300, 300}), TPlateGridHit {}) << "no plate: only the corner";
    // Columns come first: 24 columns by 16 rows, set directly on the grid while the page still has
    // no plate.
    page.Grid()->SetPlateSize(24, 16);
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Below and right of the grid: the last cell.
    const TPlateGridHit hit = page.Grid()->HitAt({page.Grid()->width() + 40, page.Grid()->height() + 40});
    EXPECT_EQ(hit.Col, 24);
    EXPECT_EQ(hit.Row, 16);
    // Nothing selectable without a plate's contents.
    Drag(page.Grid()->viewport(), Center(*page.Grid(), 1, 1), Center(*page.Grid(), 2, 2));
    EXPECT_TRUE(plate.GetSelected().empty());
}

TEST(WorkingPageWidgets, CtrlWheelZoomsThePlate)
{
    PlateViewFake plate;
    TPlate shown(QStringLiteral("Plate"), 96);
    TPlatePageWidget page(plate, {}, nullptr);
    page.SetPlate(&shown);
    page.resize(720, 480);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Sends one wheel step to the grid's viewport; Qt reports a usual mouse notch as 120, positive
    // when turned away from the user.
    auto wheel = [&](Qt::KeyboardModifiers mods, int delta) {
        const QPointF at = page.Grid()->rect().center();
        QWheelEvent event(
            at, page.Grid()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(page.Grid()->viewport(), &event);
    };
    auto* zoomOut = page.findChild<QPushButton*>("ZoomOut");
    auto* edit = page.findChild<QSpinBox*>("ZoomValue");
    wheel(Qt::NoModifier, 120);
    EXPECT_EQ(plate.ZoomPercent, 100) << "a plain wheel scrolls";
    wheel(Qt::ControlModifier, 120);
    EXPECT_EQ(plate.ZoomPercent, 150);
    EXPECT_EQ(edit->value(), 150);
    EXPECT_TRUE(zoomOut->isEnabled());
    // One step back undoes one step forward, 100 to 150 to 100, and at 100 the zoom-out button is
    // disabled again.
    wheel(Qt::ControlModifier, -120);
    EXPECT_EQ(plate.ZoomPercent, 100);
    EXPECT_FALSE(zoomOut->isEnabled());
}

TEST(WorkingPageWidgets, TablePageAsksOneRebuildAndKeepsAnUnchangedSwitch)
{
    CountingTable table;
    int refreshes = 0;
    TTablePageHooks hooks;
    hooks.RefreshTableView = [&] { table.Rebuild(); };
    // This callback raises both counters, while the RefreshTableView hook raises only Rebuilds.
    // Both standing at 1 after the show means one refresh and no extra call through the hook.
    TTablePageWidget page(
        table, hooks, [&] { ++refreshes, table.Rebuild(); }, {}, nullptr);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(table.Rebuilds, 1);
    // The box is the inverse of the controller's switch: unchecked while ShowUnused is true.
    EXPECT_FALSE(page.OnlyUsedWells()->isChecked());

    QTest::mouseClick(page.OnlyUsedWells(), Qt::LeftButton);
    EXPECT_FALSE(table.ShowUnused);
    EXPECT_EQ(table.Rebuilds, 2);
    // The box is already checked, so the controller is given the value it holds and the count
    // stays at 2.
    page.Page().OnlyUsedWellsClicked(true);
    EXPECT_EQ(table.Rebuilds, 2) << "set unchanged rebuilds nothing";
}

TEST(WorkingPageWidgets, DelDeletesNoWorkflowNodeWhileTheProtocolPageShows)
{
    StartedRunTwo run;
    ASSERT_TRUE(run.started);
    QMainWindow host;
    auto* pages = new QTabWidget(&host);
    // Tabs are added in page order, so a tab's index equals its TPageIndex value. The protocol
    // page gets a line edit, a widget that handles Delete itself when it has the focus.
    for (int i = 0; i < PageCount; ++i)
        pages->addTab(TPageIndex(i) == TPageIndex::Protocol ? new QLineEdit : new QWidget, QString::number(i));
    host.setCentralWidget(pages);
    auto* deleteNode = new QAction(QStringLiteral("&Delete Node"), &host);
    deleteNode->setShortcut(QKeySequence(Qt::Key_Delete));
    host.addAction(deleteNode);
    int deletes = 0;
    QObject::connect(deleteNode, &QAction::triggered, &host, [&] {
        ++deletes;
        TWorkflowTreeDataSource* source = run.window->workflow.GetDataSource();
        // Removes the last node, so a triggered action shows up in the data source's count as well
        // as in deletes.
        source->DeleteNode(source->Count() - 1, false);
    });

    TParameterPagesHooks hooks;
    hooks.SetDeleteShortcuts = DeleteShortcutSwitch({deleteNode});
    hooks.CurrentChain = [&] { return run.window->Current(); };
    TParameterPages parameters(hooks);
    // Binding comes before the page changes below, so that they reach the parameter pages and
    // their shortcut hook.
    BindParameterPages(*pages, parameters);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    pages->setCurrentIndex(int(TPageIndex::Protocol));
    pages->currentWidget()->setFocus();
    QTest::keyClick(pages->currentWidget(), Qt::Key_Delete);
    // Read after the first key press, so it only serves as the baseline for the second; that the
    // first deleted nothing is shown by deletes.
    const int nodes = run.window->workflow.GetDataSource()->Count();
    EXPECT_EQ(deletes, 0);

    pages->setCurrentIndex(int(TPageIndex::Plate));
    pages->setFocus();
    // The same key now triggers the action once: leaving the protocol page has given the shortcut
    // back.
    QTest::keyClick(pages, Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(run.window->workflow.GetDataSource()->Count(), nodes - 1);
}

} // namespace
