/*
 * Builds a real main window in each test and checks what it shows after construction, page
 * switches and layout. Nothing is shared through a fixture: each test creates its own window on
 * the stack, shows it where visibility matters and lets Qt process events before reading results
 * that depend on them. Pages are addressed by casting TPageIndex to the tab index, so the enum
 * order and the tab order have to agree.
 */
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/pages/WorkingPageWidgets.h"

#include "app/mainwindow/pages/ParameterPages.h"
#include "core/settings/FormSettings.h"
#include "model/PlateLayout.h"
#include "settings/SettingsFactory.h"
#include "tools/harness/EngineTestRuns.h"
#include "views/HeadlessViews.h"
#include "views/widgets/ViewPages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

TEST(MainWindow, StartsWithTheProgramName)
{
    TKivoMainWindow form;
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), "Kivo");
    EXPECT_TRUE(form.isVisible());
}

TEST(MainWindow, ShowsEveryWorkingPageOnTheNullFactories)
{
    // An earlier test in the process may have installed the real views.
    THeadlessViewsFactory nullViews;
    // The slots are filled before the window is constructed. Locals die in reverse order, so the
    // window goes first and each factory outlives the slot that points to it.
    TScopedGuiSlot<IViewsFactory> views(Gui().Views, &nullViews);
    THeadlessViewPages nullPages;
    TScopedGuiSlot<IViewPages> pagesInstalled(Gui().ViewPages, &nullPages);
    TKivoMainWindow form;
    form.show();
    QTabWidget* pages = form.WorkingPages();
    ASSERT_EQ(pages->count(), int(std::size(WorkingPageCaptions)));
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QApplication::processEvents();
        QWidget* page = pages->widget(i);
        EXPECT_EQ(pages->tabText(i), WorkingPageCaptions[i]);
        // Without a run the chart pages refuse to show.
        const bool chart = TPageIndex(i) >= TPageIndex::Signal && TPageIndex(i) <= TPageIndex::Enzyme;
        // Selecting a chart tab must leave currentIndex on some other tab, and its page stays
        // hidden. Every other index must become current with its page visible.
        EXPECT_EQ(pages->currentIndex() == i, !chart) << WorkingPageCaptions[i];
        EXPECT_EQ(page->isVisible(), !chart) << WorkingPageCaptions[i];
        EXPECT_FALSE(page->objectName().isEmpty()) << WorkingPageCaptions[i];
    }
    EXPECT_EQ(pages->widget(int(TPageIndex::Signal))->objectName(), "SignalCurveView");
    EXPECT_EQ(pages->widget(int(TPageIndex::UserParameters))->objectName(), "21CFRpart11Placeholder");
}

TEST(MainWindow, KeepsItsSettingsStoreInstalledWhileItLives)
{
    {
        TKivoMainWindow form;
        EXPECT_EQ(GetFormSettings(), form.GetFormSettings());
        EXPECT_EQ(GetKivoFormSettings(), form.GetFormSettings());
    }
    // The inner block has destroyed the window, so a null here shows that its destruction also
    // withdrew the global pointer.
    EXPECT_EQ(GetFormSettings(), nullptr);
}

TEST(MainWindow, PlatePageShowsOneCellPerWellOfItsPlate)
{
    // Declared before the window, so the chain that owns the plate is still alive when the page
    // showing it is destroyed.
    std::unique_ptr<TProcessChain> chain = OpenTestRun(TestRunBuilder(96).FillPlate().Build());
    TKivoMainWindow form;
    form.resize(900, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TPlatePageWidget* page = form.PlatePage();
    ASSERT_EQ(form.WorkingPages()->widget(int(TPageIndex::Plate)), page);
    page->SetPlate(chain->PlateManager()->GetPlate(0));
    QApplication::processEvents();

    TPlateGrid* grid = page->Grid();
    const TPlateHit first = grid->HitAt(grid->CellRect(1, 1).center());
    EXPECT_EQ(first.Row, 1);
    EXPECT_EQ(first.Col, 1);
    // A point two pixels inside the bottom right corner must fall in the last well, row 8 and
    // column 12 of 8 x 12 = 96. The cells therefore reach the edge of the grid at this window
    // size.
    const TPlateHit last = grid->HitAt(QPoint(grid->width() - 2, grid->height() - 2));
    EXPECT_EQ(last.Row, 8);
    EXPECT_EQ(last.Col, 12);
    EXPECT_NE(page->findChild<QPushButton*>("MExcelExportButton"), nullptr);
    EXPECT_FALSE(page->whatsThis().isEmpty()) << "the page's help topic";
}

TEST(MainWindow, DelLeavesTheDeleteNodeActionWhileTheProtocolPageShows)
{
    TKivoMainWindow form;
    form.show();
    QAction* deleteNode = form.DeleteNodeAction();
    EXPECT_EQ(deleteNode->shortcut(), QKeySequence(Qt::Key_Delete));
    form.WorkingPages()->setCurrentIndex(int(TPageIndex::Table));
    EXPECT_NE(form.WorkingPages()->widget(int(TPageIndex::Table))->findChild<QCheckBox*>("OnlyUsedWells"), nullptr);
    form.WorkingPages()->setCurrentIndex(int(TPageIndex::Protocol));
    // The action gives up its key only while the protocol page is current; moving on to another
    // page must restore it.
    EXPECT_TRUE(deleteNode->shortcut().isEmpty());
    EXPECT_TRUE(form.ParameterPages().ProtocolShown());
    form.WorkingPages()->setCurrentIndex(int(TPageIndex::HiddenParameters));
    EXPECT_EQ(deleteNode->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_FALSE(form.ParameterPages().ProtocolShown());
}
