// The main window by the keyboard alone, in both menu styles, on runs of the generated installation: key tips on
// the ribbon (Alt, F10, Escape) and Alt with a tab's letter, the usual desktop shortcuts, mnemonics that name one
// control per window, and a walk from an empty window to a run, a calculation applied and the table exported as
// CSV by QTest key events only; the chart pages leave the menus their letters.
#include "app/mainwindow/commands/CalcCommandStates.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/pages/TablePage.h"
#include "app/mainwindow/testruns/TestRunListModel.h"
#include "app/mainwindow/testruns/TestRunManagerController.h"
#include "app/widgets/OpenTestWindow.h"
#include "app/widgets/pages/FitChartPages.h"
#include "app/widgets/ribbon/MainCommandBars.h"
#include "app/widgets/ribbon/RibbonBar.h"
#include "app/widgets/ribbon/RibbonKeyTips.h"
#include "core/GlobalPaths.h"
#include "tests/app/widgets/WindowKeys.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using namespace kivo;
using namespace kivo::test;

namespace {

// The widget a user's key reaches: an open menu, else the focused control, else the active window.
QWidget* KeyboardTarget()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = KeyboardTarget();
    ASSERT_NE(target, nullptr) << "no window takes the keyboard";
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QApplication::processEvents();
}

// The letter or digit of a tip as the key that types it.
void TypeTip(const QString& tip)
{
    for (const QChar c : tip)
        PressKey(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toUpper().unicode() - 'A'));
}

// The menu style switched the way the window's command does, put back to the ribbon at the end.
struct ScopedMenuStyle {
    ScopedMenuStyle(TKivoMainWindow& form, bool modern)
        : Bars(form.CommandBars())
    {
        Bars.ApplyMenuStyle(modern);
        QApplication::processEvents();
    }
    ~ScopedMenuStyle() { Bars.ApplyMenuStyle(true); }
    TMainCommandBars& Bars;
};

const char* StyleName(bool modern)
{
    return modern ? "ribbon" : "classic menus";
}

} // namespace

// The usual keys sit on the window's actions in both styles, and on every working page of a run no shortcut and
// no Alt+letter names two things: Qt would only move the focus or do nothing.
TEST(KeyboardPath, ShortcutsAndMnemonicsNameOneThingOnEveryPageInBothStyles)
{
    MainWindowOnRun f({1});
    ASSERT_TRUE(f.Ready()) << f.LastBox();
    struct Key {
        const char* Id;
        QKeySequence Keys;
    };
    const Key keys[] = {{CalcCommand::OpenMeasurement, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {TestRunCommand::PrintPages, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {TestRunCommand::Close, QKeySequence(Qt::CTRL | Qt::Key_W)},
        {TestRunCommand::DeleteNode, QKeySequence(Qt::Key_Delete)}, {"actContextHelp", QKeySequence(Qt::Key_F1)},
        {"actNextPage", QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        {"actPreviousPage", QKeySequence(Qt::CTRL | Qt::Key_PageUp)}};
    for (const Key& k : keys) {
        QAction* action = f.form->CommandAction(QString::fromLatin1(k.Id));
        if (!action)
            action = f.form->findChild<QAction*>(QString::fromLatin1(k.Id));
        ASSERT_NE(action, nullptr) << k.Id;
        EXPECT_EQ(action->shortcut(), k.Keys) << k.Id;
        EXPECT_TRUE(f.form->actions().contains(action)) << k.Id << " answers only while its bar shows";
    }
    QTabWidget* pages = f.form->WorkingPages();
    for (const bool modern : {true, false}) {
        ScopedMenuStyle style(*f.form, modern);
        for (int page = 0; page < pages->count(); ++page) {
            if (!pages->isTabVisible(page))
                continue;
            pages->setCurrentIndex(page);
            QApplication::processEvents();
            SCOPED_TRACE(std::string(StyleName(modern)) + ", page " + pages->tabText(page).toStdString());
            EXPECT_EQ(MnemonicClashes(f.form.get()), "");
            EXPECT_EQ(ShortcutClashes(f.form.get()), "");
        }
    }
}

// The calculation dialog on each of its pages and the test-run manager: one control per Alt+letter, and the
// dialog's Apply answers to Alt+A and to Enter.
TEST(KeyboardPath, DialogMnemonicsAreUniqueAndApplyIsTheDefault)
{
    MainWindowOnRun f({1});
    ASSERT_TRUE(f.Ready()) << f.LastBox();
    ASSERT_TRUE(f.Open(nullptr, TestRunCommand::Calculations));
    TCalculationsDialog* dialog = f.Dialog();
    auto* apply = f.Find<QPushButton>("BApply");
    ASSERT_TRUE(apply);
    EXPECT_TRUE(apply->isDefault());
    EXPECT_EQ(AcceleratorOf(apply->text()), QLatin1Char('a'));
    auto* pages = dialog->findChild<QTabWidget*>(QStringLiteral("PCCalculations"));
    ASSERT_TRUE(pages);
    int walked = 0;
    for (int page = 0; page < pages->count(); ++page) {
        if (!pages->isTabVisible(page) || !pages->isTabEnabled(page))
            continue;
        pages->setCurrentIndex(page);
        QApplication::processEvents();
        SCOPED_TRACE("calculation page " + pages->tabText(page).toStdString());
        EXPECT_EQ(MnemonicClashes(dialog), "");
        ++walked;
    }
    EXPECT_GT(walked, 5);
    ASSERT_TRUE(f.CloseDialog());

    TTestRunManagerController* manager = f.form->OpenManagerWindow();
    ASSERT_TRUE(manager);
    TOpenTestWindow* window = f.form->ManagerWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(MnemonicClashes(window), "");
    EXPECT_EQ(ShortcutClashes(window), "");
    window->close();
}

// Alt pressed and released, or F10, shows a tip on the application button, the quick-access buttons and each tab;
// a tab's letter opens it with tips on its buttons; Escape steps back, then leaves. Alt and a tab's letter opens
// the tab at once. In the classic style the ribbon takes no keys and Alt reaches the menu bar.
TEST(KeyboardPath, KeyTipsWalkTheRibbonAndLeaveTheClassicMenusAlone)
{
    MainWindowOnRun f({1});
    ASSERT_TRUE(f.Ready()) << f.LastBox();
    ASSERT_TRUE(MainWindowOnRun::Activate(f.form.get()));
    TRibbonBar* ribbon = f.form->CommandBars().Ribbon();
    TRibbonKeyTips& tips = ribbon->KeyTips();
    QTabBar* tabs = ribbon->Tabs();
    ASSERT_EQ(tips.Level(), TRibbonKeyTips::TLevel::Off);
    const QStringList tabTips = tips.TabTips();
    ASSERT_EQ(tabTips.size(), tabs->count());
    EXPECT_EQ(QSet<QString>(tabTips.begin(), tabTips.end()).size(), tabTips.size());

    const auto shownTips = [&tips] {
        QStringList shown;
        for (QLabel* label : tips.Labels())
            if (label->isVisible())
                shown << label->text();
        shown.sort();
        return shown;
    };
    for (const int enter : {int(Qt::Key_Alt), int(Qt::Key_F10)}) {
        SCOPED_TRACE(enter == Qt::Key_Alt ? "Alt" : "F10");
        PressKey(enter);
        ASSERT_EQ(tips.Level(), TRibbonKeyTips::TLevel::Tabs);
        QStringList expected = tabTips;
        expected << QStringLiteral("F");
        for (int i = 1; i <= ribbon->QuickAccess().size(); ++i)
            expected << QString::number(i);
        expected.sort();
        EXPECT_EQ(shownTips(), expected);
        PressKey(Qt::Key_Escape);
        EXPECT_EQ(tips.Level(), TRibbonKeyTips::TLevel::Off);
        EXPECT_TRUE(shownTips().isEmpty());
    }

    // A tab's letter: that tab, its buttons' tips, each naming one shown button of the page.
    const int calc = 1;
    ASSERT_EQ(tabs->tabText(calc), "Calculations");
    tabs->setCurrentIndex(0);
    PressKey(Qt::Key_Alt);
    TypeTip(tabTips[calc]);
    ASSERT_EQ(tips.Level(), TRibbonKeyTips::TLevel::Buttons);
    EXPECT_EQ(tabs->currentIndex(), calc);
    const QHash<QString, QWidget*> buttons = tips.Shown();
    // Run 1 allows a handful of the calculations; disabled buttons get no tip.
    EXPECT_GE(buttons.size(), 5);
    for (auto it = buttons.begin(); it != buttons.end(); ++it) {
        EXPECT_TRUE(ribbon->Page(calc)->isAncestorOf(it.value())) << it.key().toStdString();
        EXPECT_TRUE(it.value()->isVisible() && it.value()->isEnabled()) << it.key().toStdString();
        for (auto other = buttons.begin(); other != buttons.end(); ++other)
            EXPECT_TRUE(other == it || !other.key().startsWith(it.key())) << it.key().toStdString();
    }
    PressKey(Qt::Key_Escape);
    EXPECT_EQ(tips.Level(), TRibbonKeyTips::TLevel::Tabs);
    PressKey(Qt::Key_Escape);
    EXPECT_EQ(tips.Level(), TRibbonKeyTips::TLevel::Off);
    // A click leaves the tips as well.
    PressKey(Qt::Key_F10);
    QTest::mouseClick(f.form->WorkingPages(), Qt::LeftButton);
    EXPECT_EQ(tips.Level(), TRibbonKeyTips::TLevel::Off);

    // Alt and the letter of each tab.
    for (int tab = tabs->count() - 1; tab >= 0; --tab) {
        SCOPED_TRACE(tabs->tabText(tab).toStdString());
        PressKey(Qt::Key_A + (tabTips[tab][0].unicode() - 'A'), Qt::AltModifier);
        EXPECT_EQ(tabs->currentIndex(), tab);
        EXPECT_EQ(tips.Level(), TRibbonKeyTips::TLevel::Buttons);
        PressKey(Qt::Key_Escape);
        PressKey(Qt::Key_Escape);
        ASSERT_EQ(tips.Level(), TRibbonKeyTips::TLevel::Off);
    }

    // The classic style: no tips, the ribbon's letters do nothing, Alt+A opens the calculations menu.
    {
        ScopedMenuStyle style(*f.form, false);
        tabs->setCurrentIndex(0);
        PressKey(Qt::Key_Alt);
        PressKey(Qt::Key_F10);
        EXPECT_EQ(tips.Level(), TRibbonKeyTips::TLevel::Off);
        // Whatever the style made of Alt and F10 on the menu bar ends here.
        PressKey(Qt::Key_Escape);
        PressKey(Qt::Key_C, Qt::AltModifier);
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_EQ(tips.Level(), TRibbonKeyTips::TLevel::Off);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "Alt+C opens no menu";
        EXPECT_EQ(menu->objectName(), "MenuChart");
        PressKey(Qt::Key_Escape);
        PressKey(Qt::Key_Escape);
    }
}

namespace {

// From a window without runs: Ctrl+O, the run chosen in the manager's list by arrow keys and opened by Enter; a
// replicate statistic defined in the calculation dialog (through the ribbon's key tips or the classic menus) and
// applied; the table page reached by Ctrl+PgDown and exported by its button's Alt+P.
void WalkByKeys(bool modern)
{
    SCOPED_TRACE(StyleName(modern));
    MainWindowOnRun f({});
    ASSERT_TRUE(f.started && f.exposed);
    ScopedMenuStyle style(*f.form, modern);
    if (TOpenTestWindow* shown = f.form->ManagerWindow(); shown && shown->isVisible())
        shown->close();
    ASSERT_TRUE(MainWindowOnRun::Activate(f.form.get()));

    // Open.
    PressKey(Qt::Key_O, Qt::ControlModifier);
    TOpenTestWindow* manager = f.form->ManagerWindow();
    ASSERT_TRUE(manager && QTest::qWaitFor([manager] { return manager->isVisible(); }, 5000)) << "Ctrl+O";
    ASSERT_TRUE(MainWindowOnRun::Activate(manager));
    QTableView* grid = manager->Grid();
    int row = -1;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, int(TTestRunColumn::TestId)).data(TTestRunListModel::TestRunNoRole).toInt() == 1)
            row = r;
    ASSERT_GE(row, 0) << "run 1 is not listed";
    ASSERT_TRUE(grid->hasFocus() || (grid->setFocus(), QTest::qWaitFor([grid] { return grid->hasFocus(); }, 5000)));
    PressKey(Qt::Key_Home, Qt::ControlModifier);
    for (int r = grid->currentIndex().row(); r < row; ++r)
        PressKey(Qt::Key_Down);
    ASSERT_EQ(grid->currentIndex().row(), row);
    PressKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.Chain() && f.Chain()->GetRawDataTestRunID() == 1; }, 10000))
        << f.LastBox();
    ASSERT_TRUE(QTest::qWaitFor([manager] { return !manager->isVisible(); }, 5000));
    ASSERT_TRUE(MainWindowOnRun::Activate(f.form.get()));
    const int before = f.Processes();

    // Define a replicate statistic.
    const QString statistic = QString::fromLatin1(CalcCommand::ReplicateStatistics);
    if (modern) {
        TRibbonBar* ribbon = f.form->CommandBars().Ribbon();
        PressKey(Qt::Key_Alt);
        ASSERT_EQ(ribbon->KeyTips().Level(), TRibbonKeyTips::TLevel::Tabs);
        TypeTip(ribbon->KeyTips().TabTips()[1]);
        QString tip;
        const QHash<QString, QWidget*> shown = ribbon->KeyTips().Shown();
        for (auto it = shown.begin(); it != shown.end(); ++it)
            if (ribbon->ButtonsFor(statistic).contains(qobject_cast<QToolButton*>(it.value())))
                tip = it.key();
        ASSERT_FALSE(tip.isEmpty()) << "no tip on Replicate Statistics";
        TypeTip(tip);
    } else {
        PressKey(Qt::Key_A, Qt::AltModifier); // C&alculations
        PressKey(Qt::Key_N); // &New Calculation
        PressKey(Qt::Key_R); // &Replicate Statistics...
    }
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.Dialog() && f.Dialog()->isVisible(); }, 5000));
    ASSERT_TRUE(MainWindowOnRun::Activate(f.Dialog()));
    auto* method = f.Find<QComboBox>("RepStatMethod");
    ASSERT_TRUE(method && method->isVisible()) << "the dialog shows another page";
    // Enter applies (the default button) in one style, Alt+A in the other.
    if (modern)
        PressKey(Qt::Key_Return);
    else
        PressKey(Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Processes() == before + 1; }, 5000)) << f.LastBox();
    EXPECT_EQ(f.LastOf(tpReplicateStat), f.Chain()->GetProcessByIndex(f.Processes() - 1));
    PressKey(Qt::Key_C, Qt::AltModifier); // &Close
    ASSERT_TRUE(QTest::qWaitFor([&f] { return !f.Dialog() || !f.Dialog()->isVisible(); }, 5000));

    // Export the table.
    ASSERT_TRUE(MainWindowOnRun::Activate(f.form.get()));
    QTabWidget* pages = f.form->WorkingPages();
    while (TPageIndex(pages->currentIndex()) != TPageIndex::Table) {
        const int was = pages->currentIndex();
        PressKey(Qt::Key_PageDown, Qt::ControlModifier);
        ASSERT_NE(pages->currentIndex(), was) << "Ctrl+PgDown stays on page " << was;
    }
    f.program.Boxes.Clear();
    PressKey(Qt::Key_P, Qt::AltModifier); // Ex&port CSV...
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.program.Boxes.Count() > 0; }, 5000)) << "Alt+P exports nothing";
    const QString text = f.program.Boxes.Last().Text;
    EXPECT_EQ(f.program.Boxes.Last().Caption, QString::fromLatin1(TTablePage::CsvCaption));
    ASSERT_TRUE(text.startsWith("Table exported to ")) << text.toStdString();
    const QString file = text.mid(18).chopped(1);
    EXPECT_TRUE(QFileInfo(NativePath(file)).size() > 0) << file.toStdString();
}

} // namespace

TEST(KeyboardPath, OpenCalculateAndExportByKeysOnTheRibbon)
{
    WalkByKeys(true);
}

TEST(KeyboardPath, OpenCalculateAndExportByKeysInTheClassicMenus)
{
    WalkByKeys(false);
}

// The chart pages (standard curve on run 1, signal curves and enzyme kinetics on run 2, spectrum on run 4) answer
// each Alt+letter once in both styles; on the standard-curve page Alt+A and Alt+C reach the window's "C&alculations"
// and "&Chart" menus, or the ribbon's Chart and Calculations tabs, not the page's buttons. In the application menu
// the E of "Export" runs no "Exit Kivo".
TEST(KeyboardPath, ChartPagesLeaveTheWindowsLettersToTheMenus)
{
    const struct {
        int32_t Run;
        const char* Command; // the calculation that shows the page; empty: the run shows it
        TProcessType Type;
        TPageIndex Page;
    } runs[] = {
        {1, CalcCommand::StandardsCurveCalc, tpStandardsCalculation, TPageIndex::Standards},
        {2, CalcCommand::EnzymKinCalc, tpEnzymKinetic, TPageIndex::Enzyme},
        {2, "", tpUnknown, TPageIndex::Signal},
        {4, "", tpUnknown, TPageIndex::Spectrum},
    };
    for (const auto& r : runs) {
        MainWindowOnRun f({r.Run});
        ASSERT_TRUE(f.Ready()) << f.LastBox();
        if (*r.Command) {
            ASSERT_NE(f.MakeCalculation(f.Raw(), r.Command, r.Type), nullptr) << f.LastBox();
        }
        QTabWidget* pages = f.form->WorkingPages();
        ASSERT_TRUE(pages->isTabVisible(int(r.Page))) << r.Run << " " << int(r.Page);
        for (const bool modern : {true, false}) {
            ScopedMenuStyle style(*f.form, modern);
            pages->setCurrentIndex(int(r.Page));
            QApplication::processEvents();
            SCOPED_TRACE(std::string(StyleName(modern)) + ", page " + pages->tabText(int(r.Page)).toStdString());
            EXPECT_EQ(MnemonicClashes(f.form.get()), "");
        }
    }

    MainWindowOnRun f({1});
    ASSERT_TRUE(f.Ready()) << f.LastBox();
    ASSERT_NE(f.MakeCalculation(f.Raw(), CalcCommand::StandardsCurveCalc, tpStandardsCalculation), nullptr);
    ASSERT_TRUE(MainWindowOnRun::Activate(f.form.get()));
    f.form->SetActivePage(TPageIndex::Standards);
    QApplication::processEvents();
    TRibbonBar* ribbon = f.form->CommandBars().Ribbon();
    const struct {
        int Key;
        const char* Menu; // classic style
        const char* Tab; // ribbon
    } keys[] = {{Qt::Key_A, "MenuCalculations", "Chart"}, {Qt::Key_C, "MenuChart", "Calculations"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Menu);
        {
            ScopedMenuStyle style(*f.form, false);
            f.form->StandardCurvePage()->setFocus();
            PressKey(k.Key, Qt::AltModifier);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr) << "Alt reaches no menu";
            EXPECT_EQ(menu->objectName(), k.Menu);
            PressKey(Qt::Key_Escape);
            PressKey(Qt::Key_Escape);
        }
        f.form->StandardCurvePage()->setFocus();
        PressKey(k.Key, Qt::AltModifier);
        EXPECT_EQ(ribbon->Tabs()->tabText(ribbon->Tabs()->currentIndex()), k.Tab);
        EXPECT_EQ(ribbon->KeyTips().Level(), TRibbonKeyTips::TLevel::Buttons);
        PressKey(Qt::Key_Escape);
        PressKey(Qt::Key_Escape);
    }

    QAction* exit = f.form->CommandAction(QString::fromLatin1(ShellCommand::Exit));
    ASSERT_NE(exit, nullptr);
    QSignalSpy exits(exit, &QAction::triggered);
    QMenu* application = ribbon->ApplicationMenu();
    application->popup(f.form->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(application));
    QTest::keyClick(application, Qt::Key_E);
    QApplication::processEvents();
    EXPECT_EQ(exits.count(), 0) << "E in the application menu ends the program";
    EXPECT_TRUE(f.form->isVisible());
    application->hide();
}
