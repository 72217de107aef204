// The "Navigation" panel of the real main window on run 2: a docked panel grows only while the working pages keep
// their minimum width plus 4 pixels; auto-hide (a click in the tree's empty space, or the stored settings) puts the
// panel behind its tab, from which it slides out and into which it slides back when the focus leaves it.
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/widgets/trees/NavigationAutoHide.h"
#include "core/widgets/FormatMemo.h"
#include "settings/KivoFormHost.h"
#include "tests/support/gui/Wait.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

TEST(NavigationPanel, GrowsOnlyWhileThePagesKeepTheirMinimumPlusFour)
{
    struct TCase {
        int Dock, Pages, PagesMinimum, DockMinimum, Maximum;
    };
    const TCase cases[] = {
        {200, 800, 500, 80, 496}, // 296 pixels to spare
        {200, 504, 500, 80, 200}, // exactly the minimum plus 4: no growth
        {200, 450, 500, 80, 200}, // pages already too narrow: the panel keeps its width
        {60, 450, 500, 80, 80}, // never below the panel's own minimum
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NavigationMaximumWidth(c.Dock, c.Pages, c.PagesMinimum, c.DockMinimum), c.Maximum) << c.Pages;

    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    QDockWidget* dock = f.form->Navigation();
    QTabWidget* pages = f.form->WorkingPages();
    // Room for the panel to grow.
    f.form->resize(1800, 900);
    QApplication::processEvents();
    const int before = dock->width();
    const int pagesMinimum = std::max(pages->minimumWidth(), pages->minimumSizeHint().width());
    f.form->resizeDocks({dock}, {5000}, Qt::Horizontal);
    QApplication::processEvents();
    f.form->resizeDocks({dock}, {5000}, Qt::Horizontal);
    QApplication::processEvents();
    EXPECT_GE(pages->width(), pagesMinimum + 4);
    EXPECT_GT(dock->width(), before);
    // Narrowing is never refused.
    f.form->resizeDocks({dock}, {150}, Qt::Horizontal);
    QApplication::processEvents();
    EXPECT_LE(dock->width(), std::max(150, dock->minimumSizeHint().width()));
}

TEST(NavigationPanel, AutoHideSlidesThePanelOutFromItsTabAndBack)
{
    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    QDockWidget* dock = f.form->Navigation();
    TNavigationAutoHide* autoHide = f.form->NavigationAutoHide();
    ASSERT_NE(autoHide, nullptr);
    QAction* showTree = f.form->CommandAction(QString::fromLatin1(ShellCommand::ShowNavTree));
    ASSERT_TRUE(showTree->isChecked());
    EXPECT_FALSE(autoHide->Tab()->isVisible());

    // The tree's empty space clicked.
    f.form->HideNavigationPanel();
    QApplication::processEvents();
    EXPECT_TRUE(autoHide->AutoHide());
    EXPECT_FALSE(dock->isVisible());
    EXPECT_TRUE(autoHide->Tab()->isVisible());
    EXPECT_TRUE(showTree->isChecked());
    TDockPanelState state;
    ASSERT_TRUE(f.form->Controller().FormHost().GetNavigationPanel(state));
    EXPECT_TRUE(state.AutoHide);
    SaveWidgetShot(*f.form, QStringLiteral("navigation-auto-hidden"));

    // The tab slides it out; the focus elsewhere in the window slides it in.
    QTest::mouseClick(autoHide->TabButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(autoHide->SlidOut());
    f.form->activateWindow();
    QApplication::setActiveWindow(f.form.get());
    f.form->WorkingPages()->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(QTest::qWaitFor([dock] { return !dock->isVisible(); }, 5000));
    EXPECT_TRUE(autoHide->AutoHide());
    EXPECT_TRUE(showTree->isChecked());

    // Switched off by the stored settings: docked and shown, "Show Navigation Tree" down.
    f.form->Controller().Commands().SetChecked(QString::fromLatin1(ShellCommand::ShowNavTree), false);
    ASSERT_FALSE(showTree->isChecked());
    f.form->Controller().FormHost().SetNavigationPanelAutoHide(false);
    QApplication::processEvents();
    EXPECT_FALSE(autoHide->AutoHide());
    EXPECT_TRUE(dock->isVisible());
    EXPECT_FALSE(dock->isFloating());
    EXPECT_FALSE(autoHide->Tab()->isVisible());
    EXPECT_TRUE(showTree->isChecked());

    // "Show Navigation Tree" docks an auto-hidden panel again and shows it.
    f.form->Controller().FormHost().SetNavigationPanelAutoHide(true);
    ASSERT_TRUE(f.Trigger(ShellCommand::ShowNavTree));
    EXPECT_FALSE(autoHide->AutoHide());
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(showTree->isChecked());
}

// Long names and description lines widen the docked panel up to two fifths of the window, so they show whole; a
// panel the user narrowed stays narrow until wider content comes.
TEST(NavigationPanel, WidensToItsContentWithinTwoFifthsOfTheWindow)
{
    struct TCase {
        int Dock, Content, Window, Width;
    };
    const TCase cases[] = {
        {200, 260, 1280, 260}, // room: as wide as the content
        {200, 900, 1280, 512}, // two fifths of the window at most
        {200, 260, 400, 200}, // a small window keeps the designed width
        {300, 260, 1280, 300}, // a wider panel is never narrowed
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NavigationWidthForContent(c.Dock, c.Content, c.Window), c.Width) << c.Content << " in " << c.Window;

    MainWindowOnRun f({2});
    ASSERT_TRUE(f.Ready());
    QDockWidget* dock = f.form->Navigation();
    TWorkflowTreeView& tree = *f.form->WorkflowTree();
    TZEPFormatMemo& info = *f.form->ProcessInfo();
    ASSERT_TRUE(f.Click(nullptr));
    ASSERT_TRUE(f.Click(f.Raw()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info.GetText().isEmpty(); }, 5000));
    const auto shownWhole = [&] {
        QApplication::processEvents();
        return f.form->NavigationContentWidth() <= dock->width();
    };
    ASSERT_GT(tree.ContentWidth(), TKivoMainWindow::NavigationWidth)
        << "run 2 has names longer than the designed width";
    ASSERT_LT(f.form->NavigationContentWidth(), f.form->width() * 2 / 5);
    EXPECT_TRUE(QTest::qWaitFor(shownWhole, 5000)) << f.form->NavigationContentWidth() << " > " << dock->width();
    EXPECT_EQ(tree.horizontalScrollBar()->maximum(), 0) << "the names need scrolling";
    EXPECT_FALSE(info.HorzBar()->isVisible()) << "the description needs scrolling";
    SaveWidgetShot(*f.form, QStringLiteral("navigation-fitted"));

    // Narrowed by the user, it stays so while nothing wider shows.
    f.form->resizeDocks({dock}, {TKivoMainWindow::NavigationWidth}, Qt::Horizontal);
    QApplication::processEvents();
    const int narrowed = dock->width();
    ASSERT_LT(narrowed, f.form->NavigationContentWidth());
    ASSERT_TRUE(f.Click(nullptr));
    // The fit is queued: two turns of the event loop run it and the resize it would make.
    QApplication::processEvents();
    QApplication::processEvents();
    KIVO_WAIT_EQ(dock->width(), narrowed);
}
