/*
 * Checks the main window's command wiring and some of its page and status handling on a real
 * window, shown without a user's stored settings. The fixture builds a fresh window for each test
 * and takes it down before the installation root is cleared. Reachability is worked out from the
 * objects an action was added to, following drop-down menus back to the command that opens them.
 * The remaining tests drive the window through its own methods or synthetic key releases and read
 * the result from its widgets.
 */
#include "app/widgets/KivoMainWindow.h"

#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/pages/DisplayControls.h"
#include "app/widgets/pages/WorkingPageWidgets.h"
#include "app/widgets/ribbon/CommandRegistry.h"
#include "app/widgets/ribbon/MainCommandBars.h"
#include "app/widgets/ribbon/RibbonBar.h"
#include "engine/ProcessChain.h"
#include "platform/InstallationRoot.h"
#include "tests/support/EmptyRegistryRoot.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Walks up the parent chain starting with the object itself, so a root counts as below itself, and
// a null object yields false.
bool LiesBelow(QObject* object, const QObject* root)
{
    for (; object; object = object->parent())
        if (object == root)
            return true;
    return false;
}

// The real main window over an empty user registry.
class KivoFormWiring : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(test::LoadEmptyRegistryRoot(dir, &error)) << error.toStdString();
        form = std::make_unique<TKivoMainWindow>();
        form->resize(1280, 800);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        // The window goes first, so its destructor still runs with the installation root set.
        form.reset();
        InstallationRoot().clear();
    }

    // Reachable below one of the roots, directly or in the drop-down of a command that is.
    bool Reachable(const QString& id, const QList<const QObject*>& roots, int depth = 0)
    {
        // An id without an action counts as not reachable. Depths 0 to 3 are searched, which also
        // ends the recursion should menus refer to each other.
        QAction* action = form->Commands().Action(id);
        if (!action || depth > 3)
            return false;
        for (QObject* place : action->associatedObjects()) {
            for (const QObject* root : roots)
                if (LiesBelow(place, root))
                    return true;
            const QString name = place->objectName();
            // A drop-down is named "menu_" plus the id of its command; mid(5) cuts the prefix, and
            // that command must in turn be reachable from the same roots.
            if (name.startsWith(QLatin1String("menu_")) && Reachable(name.mid(5), roots, depth + 1))
                return true;
        }
        return false;
    }

    test::TempDir dir;
    std::unique_ptr<TKivoMainWindow> form;
};

} // namespace

TEST_F(KivoFormWiring, EveryCommandIsReachableInBothStylesAndRunsThroughTheDispatcher)
{
    TMainCommandBars& bars = form->CommandBars();
    const TCommandLayout& layout = MainCommandLayout();
    // The classic roots are the menu bar and every tool bar of the layout together; a command
    // needs a place in just one of them.
    QList<const QObject*> classic {bars.MenuBar()};
    for (const TToolBarDef& def : layout.ToolBars)
        classic << bars.ToolBar(def.Name);
    for (bool modern : {true, false}) {
        bars.ApplyMenuStyle(modern);
        QApplication::processEvents();
        EXPECT_EQ(bars.Ribbon()->isVisible(), modern);
        EXPECT_EQ(bars.MenuBar()->isVisible(), !modern);
        for (const TCommandDef& def : layout.Commands) {
            SCOPED_TRACE(def.Id.toStdString());
            // A command also passes through its twin. Both root sets are checked in either style,
            // since parentage does not depend on what is visible.
            const bool ribbon = Reachable(def.Id, {bars.Ribbon()}) || Reachable(def.Twin, {bars.Ribbon()});
            const bool menus = Reachable(def.Id, classic) || Reachable(def.Twin, classic);
            EXPECT_TRUE(ribbon);
            EXPECT_TRUE(menus);
        }
    }

    QStringList dispatched;
    form->CommandDispatcher = [&dispatched](const QString& id) { dispatched << id; };
    for (const TCommandDef& def : layout.Commands) {
        QAction* action = form->Commands().Action(def.Id);
        ASSERT_NE(action, nullptr) << def.Id.toStdString();
        // QAction::trigger() does nothing on a disabled action, and no run is loaded here that
        // might enable it.
        action->setEnabled(true);
        const qsizetype before = dispatched.size();
        action->trigger();
        if (action == form->DeleteNodeAction()) {
            // It runs the bound calculation commands' Delete itself, so a node is deleted once.
            EXPECT_EQ(dispatched.size(), before);
            continue;
        }
        // last() needs a non-empty list. A command that dispatched nothing would fail the
        // comparison below, as the last entry would still be the previous command's id.
        ASSERT_FALSE(dispatched.isEmpty()) << def.Id.toStdString();
        EXPECT_EQ(dispatched.last(), def.Id);
    }
}

TEST_F(KivoFormWiring, ClassicStatusPanelsShowReaderAndUser)
{
    form->CommandBars().ApplyMenuStyle(false);
    form->SetStatusPanels(QStringLiteral("Halvar 1"), QStringLiteral("Ada"));
    QApplication::processEvents();
    // A child widget reports itself visible only while its parents are, so the panels' checks
    // depend on the status bar.
    ASSERT_TRUE(form->statusBar()->isVisible());
    EXPECT_TRUE(form->ReaderPanel()->isVisible());
    EXPECT_TRUE(form->UserPanel()->isVisible());
    EXPECT_EQ(form->ReaderPanel()->text(), "Halvar 1");
    EXPECT_EQ(form->UserPanel()->text(), "Ada");
}

TEST_F(KivoFormWiring, RecentRunsFillTheBars)
{
    form->FillMruMenu({QStringLiteral("Assay (3)"), QStringLiteral("Blank (1)")});
    QStringList shown;
    for (QAction* action : form->CommandBars().RecentRunsMenu()->actions())
        if (!action->isSeparator())
            shown << action->text();
    // The names are searched as substrings, so an entry may carry further text around the run's
    // name.
    const QString all = shown.join('|');
    EXPECT_TRUE(all.contains("Assay (3)")) << all.toStdString();
    EXPECT_TRUE(all.contains("Blank (1)")) << all.toStdString();
}

TEST_F(KivoFormWiring, CtrlShiftHShowsTheHiddenPageAndAgainThePreviousOne)
{
    QTabWidget* pages = form->WorkingPages();
    EXPECT_FALSE(pages->isTabVisible(int(TPageIndex::HiddenParameters)));
    form->SetActivePage(TPageIndex::Table);
    // A release without a press is enough, as the window acts on the key's release.
    QTest::keyRelease(form.get(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(pages->isTabVisible(int(TPageIndex::HiddenParameters)));
    EXPECT_EQ(pages->currentIndex(), int(TPageIndex::HiddenParameters));
    QTest::keyRelease(form.get(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(pages->isTabVisible(int(TPageIndex::HiddenParameters)));
    EXPECT_EQ(pages->currentIndex(), int(TPageIndex::Table));
}

TEST_F(KivoFormWiring, PlusOnTheMicroplatePageZoomsThePlate)
{
    std::unique_ptr<TProcessChain> chain = test::OpenTestRun(test::TestRunBuilder(96).FillPlate().Build());
    form->SetActivePage(TPageIndex::Plate);
    form->PlatePage()->SetPlate(chain->PlateManager()->GetPlate(0));
    QApplication::processEvents();
    // Zoomed in once, the plate can be zoomed out again (the null plate view reports no percentage).
    ASSERT_FALSE(form->PlatePage()->Zoom().State().ZoomOutEnabled);
    QTest::keyRelease(form.get(), Qt::Key_Plus);
    EXPECT_TRUE(form->PlatePage()->Zoom().State().ZoomOutEnabled);
    // The chain owning the plate ends with this test body, while the window lives until TearDown,
    // so the page has to let go of the plate first.
    form->PlatePage()->SetPlate(nullptr);
}
