/*
 * Runs the ribbon and the classic menu and tool bars over one set of command rows and checks that
 * both styles stay in step. The fixture builds states, registry, window and bars in that order,
 * since each later part refers to an earlier one. Tests change a row in the states or trigger an
 * action, then look at the widgets of both styles. Clicks travel the other way, from button
 * through the shared action to the registry's dispatcher. Layout and options are checked through
 * the bars, with settings read from an empty registry root in a temporary folder.
 */
#include "app/widgets/ribbon/MainCommandBars.h"

#include "app/CommandStates.h"
#include "app/mainwindow/commands/CalcCommandStates.h"
#include "app/mainwindow/commands/TemplateCommands.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/widgets/ribbon/CommandRegistry.h"
#include "app/widgets/ribbon/RibbonBar.h"
#include "core/settings/ProgramOptions.h"
#include "platform/InstallationRoot.h"
#include "tests/support/EmptyRegistryRoot.h"
#include "tools/harness/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace kivo;

namespace {

QString Id(const char* id)
{
    return QString::fromLatin1(id);
}

// The walk starts at the object itself, so a root counts as its own ancestor. A null object skips
// the loop and gives false.
bool HasAncestor(QObject* object, const QObject* root)
{
    for (; object; object = object->parent())
        if (object == root)
            return true;
    return false;
}

// The window with its rows as the main window's rules register them, and the bars over them.
class MainCommandBarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        // The settings root must be in place before Build, because the tests go on to save and
        // restore the layout through it.
        ASSERT_TRUE(test::LoadEmptyRegistryRoot(dir, &error)) << error.toStdString();
        Build();
    }
    void TearDown() override
    {
        // The window goes first because its bars work on the registry, and the registry in turn
        // refers to the states. The states may outlive both.
        window.reset();
        registry.reset();
        // The installation root is global, so it is cleared here to keep this test's temporary
        // folder from reaching the next test.
        InstallationRoot().clear();
    }

    // Can be called again within a test to imitate a program restart: all objects are new, while
    // the settings root stays. Pointers taken from the old window, registry or bars must not be
    // used afterwards.
    void Build()
    {
        window.reset();
        registry.reset();
        // Replacing the states destroys the old ones, so it has to wait until the registry that
        // holds a reference to them is gone.
        states = std::make_unique<TCommandStates>();
        // Test run commands begin disabled, as without an open run. A test that needs them usable
        // has to enable their rows itself.
        for (const QString& id : TestRunCommandIds())
            states->Add(id, {.Enabled = false, .Caption = {}});
        for (const QString& id : CalcCommandIds())
            states->Add(id);
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(new QPlainTextEdit(window.get()));
        window->statusBar()->showMessage(QStringLiteral("Selected reader: Halvar 1"));
        // The window's own Delete Node, made before the bars.
        ownDeleteNode = new QAction(QStringLiteral("&Delete Node"), window.get());
        ownDeleteNode->setObjectName(Id(TestRunCommand::DeleteNode));
        ownDeleteNode->setShortcut(QKeySequence(Qt::Key_Delete));
        window->addAction(ownDeleteNode);
        registry = std::make_unique<TCommandRegistry>(*states);
        // The bars and the Delete Node action are held as plain pointers without ownership here;
        // Build sets both anew each time.
        bars = new TMainCommandBars(*window, *registry);
        window->resize(1280, 800);
        window->show();
        QApplication::processEvents();
    }

    // Reachable from root: the action sits in a widget below it, or in the drop-down of a command that is.
    bool Reachable(const QString& id, const QList<const QObject*>& roots, int depth = 0)
    {
        QAction* action = registry->Action(id);
        // An id without an action is not reachable. The depth limit lets the search go through
        // depths 0 to 3 and ends it at 4, so menus that lead to each other cannot recurse forever.
        if (!action || depth > 3)
            return false;
        for (QObject* place : action->associatedObjects()) {
            for (const QObject* root : roots)
                if (HasAncestor(place, root))
                    return true;
            // Drop-downs are named after their command: "menu_" has five characters, so mid(5)
            // leaves the command id.
            const QString name = place->objectName();
            if (name.startsWith(QLatin1String("menu_")) && Reachable(name.mid(5), roots, depth + 1))
                return true;
        }
        return false;
    }

    // The classic style has no single parent widget for its bars, so its roots are the menu bar
    // and each tool bar of the layout.
    QList<const QObject*> ClassicRoots() const
    {
        QList<const QObject*> roots {bars->MenuBar()};
        for (const TToolBarDef& def : MainCommandLayout().ToolBars)
            roots << bars->ToolBar(def.Name);
        return roots;
    }

    test::TempDir dir;
    std::unique_ptr<TCommandStates> states;
    std::unique_ptr<TCommandRegistry> registry;
    std::unique_ptr<QMainWindow> window;
    TMainCommandBars* bars = nullptr;
    QAction* ownDeleteNode = nullptr;
};

} // namespace

TEST_F(MainCommandBarsTest, EveryCommandHasItsActionInBothStyles)
{
    const TCommandLayout& layout = MainCommandLayout();
    for (const TCommandDef& def : layout.Commands) {
        // A command may be shown under its own id or under that of its twin; either one is enough
        // for a style to count as offering it.
        const bool ribbon = Reachable(def.Id, {bars->Ribbon()}) || Reachable(def.Twin, {bars->Ribbon()});
        const bool classic = Reachable(def.Id, ClassicRoots()) || Reachable(def.Twin, ClassicRoots());
        EXPECT_TRUE(ribbon) << def.Id.toStdString();
        EXPECT_TRUE(classic) << def.Id.toStdString();
    }
    // One action per id: the window's own Delete Node was taken over, so Del has one owner.
    EXPECT_EQ(registry->Action(Id(TestRunCommand::DeleteNode)), ownDeleteNode);
    // The sum adds one for each action whose shortcut is Del. Both the window and the registry are
    // searched, since an action can belong to either; a total of 2 would make the key ambiguous in
    // Qt and trigger neither action.
    int del = 0;
    for (QAction* action : window->findChildren<QAction*>() + registry->findChildren<QAction*>())
        del += action->shortcut() == QKeySequence(Qt::Key_Delete);
    EXPECT_EQ(del, 1);
}

TEST_F(MainCommandBarsTest, StateChangesShowInBothStyles)
{
    bars->ApplyMenuStyle(true);
    // The cases pick different kinds of buttons, as size and checkability may take different paths
    // in the ribbon.
    struct TCase {
        const char* Id;
        const char* ToolBar; // the classic bar that shows it, or none
    };
    const TCase cases[] = {
        {CalcCommand::OpenMeasurement, "TestRunBar"}, // large
        {CalcCommand::WellStatistic, "CalcBar"}, // small
        {CalcCommand::KineticCalc, nullptr}, // a single calculation, in a drop-down in the classic style
        {ShellCommand::ShowNavTree, nullptr}, // checkable
    };
    for (const TCase& c : cases) {
        const QString id = Id(c.Id);
        SCOPED_TRACE(c.Id);
        QAction* action = registry->Action(id);
        // One command can have several ribbon buttons, so the result is a list. The front button
        // is used below where one is enough, while disabling is checked on all of them.
        const QList<QToolButton*> ribbon = bars->Ribbon()->ButtonsFor(id);
        ASSERT_FALSE(ribbon.isEmpty());
        // Stays null for a command without a classic bar, and the classic checks are then skipped.
        QToolButton* classic = c.ToolBar
            ? qobject_cast<QToolButton*>(bars->ToolBar(QLatin1String(c.ToolBar))->widgetForAction(action))
            : nullptr;
        states->SetEnabled(id, false);
        for (QToolButton* button : ribbon)
            EXPECT_FALSE(button->isEnabled());
        if (classic) {
            EXPECT_FALSE(classic->isEnabled());
        }
        EXPECT_FALSE(action->isEnabled());
        // The row is enabled again before the checked and visible steps, so each step starts from
        // a usable button.
        states->SetEnabled(id, true);
        EXPECT_TRUE(ribbon.front()->isEnabled());
        states->SetChecked(id, true);
        EXPECT_TRUE(ribbon.front()->isChecked());
        states->SetChecked(id, false);
        states->SetVisible(id, false);
        // isHidden reads the button's own flag. isVisible would also be false for a button on a
        // ribbon tab that is not in front, whatever its row says.
        EXPECT_TRUE(ribbon.front()->isHidden());
        if (classic) {
            EXPECT_TRUE(classic->isHidden());
        }
        // Both flags are back at their starting values here, so the next case and the caption
        // check below start clean.
        states->SetVisible(id, true);
        EXPECT_FALSE(ribbon.front()->isHidden());
    }
    // A caption the rules set replaces the ribbon's short caption; the designed one brings it back.
    const QString channel = Id(CalcCommand::ChannelCalculation);
    QToolButton* button = bars->Ribbon()->ButtonsFor(channel).front();
    EXPECT_EQ(button->text(), "Channel calculations");
    states->SetCaption(channel, QStringLiteral("FP Calculations"));
    EXPECT_EQ(button->text(), "FP Calculations");
    EXPECT_EQ(registry->Action(channel)->text(), "FP Calculations");
    // The ampersand and the trailing dots belong to the menu caption. "C&hannel calculations..."
    // without them equals the designed "Channel calculations", so the ribbon treats it as the
    // designed caption and the button shows neither mark.
    states->SetCaption(channel, QStringLiteral("C&hannel calculations..."));
    EXPECT_EQ(button->text(), "Channel calculations");
    EXPECT_EQ(button->accessibleName(), "Channel calculations");
}

TEST_F(MainCommandBarsTest, TriggeredCommandsReachTheDispatcherAndRowsDecide)
{
    QStringList dispatched;
    const QString nav = Id(ShellCommand::ShowNavTree);
    // The dispatcher stands in for the program's command handling. It accepts the toggle of the
    // navigation tree by writing it to the row and merely records the other ids.
    registry->SetDispatcher([&](const QString& id) {
        dispatched << id;
        if (id == nav)
            states->SetChecked(nav, registry->Action(nav)->isChecked());
    });
    bars->Ribbon()->ButtonsFor(Id(ShellCommand::KivoSettings)).front()->click();
    // trigger flips a checkable action before its signal goes out. The dispatcher therefore
    // already reads the new value, true, and copies it into the row.
    registry->Action(nav)->trigger();
    EXPECT_EQ(dispatched, (QStringList {Id(ShellCommand::KivoSettings), nav}));
    EXPECT_TRUE(states->State(nav).Checked);
    // A toggle the command refuses does not stay on the button.
    const QString fix = Id(ShellCommand::FixToolBar);
    // The dispatcher does not write this command's row, which stays unchecked. The action has
    // flipped itself by then, so the registry has to put it back to the row's value.
    registry->Action(fix)->trigger();
    EXPECT_FALSE(registry->Action(fix)->isChecked());
    EXPECT_FALSE(bars->Ribbon()->ButtonsFor(fix).front()->isChecked());
}

TEST_F(MainCommandBarsTest, StyleAndSchemeSwitchesKeepTheActions)
{
    const TCommandLayout& layout = MainCommandLayout();
    // The action pointers are remembered before the first switch and compared at the end: menus,
    // shortcuts and buttons hold these objects, so a switch must not replace them.
    QHash<QString, QAction*> before;
    for (const TCommandDef& def : layout.Commands)
        before.insert(def.Id, registry->Action(def.Id));
    // Empty until the callback has run, which tells a missing report from one with default values.
    std::optional<TMenuStyleState> applied;
    bars->MenuStyleApplied = [&](const TMenuStyleState& state) { applied = state; };

    bars->ApplyMenuStyle(false);
    QApplication::processEvents();
    EXPECT_TRUE(bars->Ribbon()->isHidden());
    EXPECT_FALSE(bars->Ribbon()->isEnabled());
    EXPECT_FALSE(bars->MenuBar()->isHidden());
    for (const TToolBarDef& def : layout.ToolBars)
        EXPECT_FALSE(bars->ToolBar(def.Name)->isHidden()) << def.Name.toStdString();
    // The two style commands act as a pair: the bars write both rows, so one is checked and the
    // other is not.
    EXPECT_TRUE(states->State(Id(ShellCommand::ClassicMenu)).Checked);
    EXPECT_FALSE(states->State(Id(ShellCommand::ModernMenu)).Checked);
    // Has to stop the test when nothing was reported, because the next line reads the value.
    ASSERT_TRUE(applied.has_value());
    EXPECT_TRUE(applied->ClassicStatusBar);

    for (const QString& scheme : RibbonColorSchemes()) {
        bars->SetColorScheme(scheme);
        EXPECT_EQ(bars->ColorScheme(), scheme);
        EXPECT_EQ(bars->Ribbon()->ColorSchemeBox()->currentText(), scheme);
    }
    // A name outside the scheme list is not taken over and does not keep the previous scheme
    // either; the bars go to "Blue".
    bars->SetColorScheme(QStringLiteral("Purple"));
    EXPECT_EQ(bars->ColorScheme(), "Blue");

    bars->ApplyMenuStyle(true);
    QApplication::processEvents();
    EXPECT_FALSE(bars->Ribbon()->isHidden());
    EXPECT_TRUE(bars->MenuBar()->isHidden());
    EXPECT_TRUE(bars->ToolBar(QStringLiteral("TestRunBar"))->isHidden());
    EXPECT_TRUE(states->State(Id(ShellCommand::ModernMenu)).Checked);
    EXPECT_TRUE(applied->RibbonStatusBar);
    for (const TCommandDef& def : layout.Commands) {
        // The ribbon buttons are compared as well, since a button could keep an old action
        // although the registry returns the right one.
        EXPECT_EQ(registry->Action(def.Id), before.value(def.Id)) << def.Id.toStdString();
        for (QToolButton* button : bars->Ribbon()->ButtonsFor(def.Id))
            EXPECT_EQ(button->defaultAction(), before.value(def.Id));
    }

    // The ribbon's scheme box reports the user's choice.
    QString chosen;
    bars->ColorSchemeChosen = [&](const QString& scheme) { chosen = scheme; };
    QComboBox* box = bars->Ribbon()->ColorSchemeBox();
    // Setting the index from code does not emit activated, which Qt reserves for a user's choice.
    // The test emits it by hand; index 2 is "Black".
    box->setCurrentIndex(2);
    emit box->activated(2);
    EXPECT_EQ(chosen, "Black");
    EXPECT_EQ(bars->ColorScheme(), "Black");
}

TEST_F(MainCommandBarsTest, BarOptionsDecideCaptionsSchemeAndStyle)
{
    const TCommandLayout& layout = MainCommandLayout();
    TProgramOptions options;
    options.ShowQuickCaptions = false;
    options.ColorScheme = QStringLiteral("Silver");
    options.Office2007RibbonMenu = false;
    // Makes one template button visible, so that the caption option is tried on a template button
    // in use and not just on the fixed commands.
    states->SetState(TemplateButtonId(0), {.Visible = true, .Caption = {}, .ImageIndex = 9});
    bars->ApplyBarOptions(options);
    // The menu style comes from the options too: with Office2007RibbonMenu false, no separate
    // ApplyMenuStyle call is needed.
    EXPECT_FALSE(bars->IsModern());
    EXPECT_EQ(bars->ColorScheme(), "Silver");
    for (const QString& id : layout.TestRunButtons)
        for (QToolButton* button : bars->Ribbon()->ButtonsFor(id))
            if (!bars->Ribbon()->QuickAccessBar()->isAncestorOf(button)) {
                EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << id.toStdString();
            }
    for (QToolButton* button : bars->Ribbon()->TemplateButtons())
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(bars->ToolBar(QStringLiteral("TestRunBar"))->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // Small buttons keep their text.
    EXPECT_EQ(
        bars->Ribbon()->ButtonsFor(Id(CalcCommand::CloseAll)).front()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

    // The second pass turns both options back on, which shows that applying them reverses the
    // earlier state as well as setting it.
    options.ShowQuickCaptions = true;
    options.Office2007RibbonMenu = true;
    bars->ApplyBarOptions(options);
    EXPECT_TRUE(bars->IsModern());
    EXPECT_EQ(bars->Ribbon()->ButtonsFor(Id(CalcCommand::OpenMeasurement)).front()->toolButtonStyle(),
        Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(bars->ToolBar(QStringLiteral("UserButtonBar"))->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

TEST_F(MainCommandBarsTest, RecentRunsInTheApplicationMenuAndTheFileMenu)
{
    QStringList opened;
    bars->OpenRecentRun = [&](const QString& entry) { opened << entry; };
    // The second entry holds an ampersand, which Qt would read as an accelerator mark in a menu
    // text.
    bars->SetRecentRuns({QStringLiteral("Kinetic (2)"), QStringLiteral("R&D plate (9)")});
    const QList<QAction*> items = bars->Ribbon()->RecentRunActions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "&1 Kinetic (2)");
    // The position supplies the accelerator, as in "&2", and the ampersand of the entry is doubled
    // so that the menu shows it as a character.
    EXPECT_EQ(items[1]->text(), "&2 R&&D plate (9)");
    EXPECT_TRUE(bars->Ribbon()->ApplicationMenu()->actions().contains(items[1]));
    items[1]->trigger();
    ASSERT_TRUE(bars->RecentRunsMenu()->isEnabled());
    bars->RecentRunsMenu()->actions().front()->trigger();
    // The ribbon's second item was triggered first and the classic menu's first item after it,
    // hence the reversed order. The callback gets the plain entry, without number or doubled
    // ampersand.
    EXPECT_EQ(opened, (QStringList {QStringLiteral("R&D plate (9)"), QStringLiteral("Kinetic (2)")}));

    // An empty list has to remove the old items as well as disable the submenu; otherwise runs
    // that are no longer listed could still be opened.
    bars->SetRecentRuns({});
    EXPECT_TRUE(bars->Ribbon()->RecentRunActions().isEmpty());
    EXPECT_FALSE(bars->RecentRunsMenu()->isEnabled());
    EXPECT_TRUE(bars->RecentRunsMenu()->actions().isEmpty());
}

TEST_F(MainCommandBarsTest, TemplateButtonsFollowTheirRowsInBothStyles)
{
    QStringList dispatched;
    registry->SetDispatcher([&](const QString& id) { dispatched << id; });
    QToolBar* bar = bars->ToolBar(QStringLiteral("UserButtonBar"));
    // Reads both styles afresh on each call, so the same lambda serves after every change of a
    // row. Hidden buttons stay in the lists and have to be filtered out.
    const auto shown = [&] {
        // Per style: the captions of the template buttons shown, in order.
        QStringList ribbon;
        for (QToolButton* button : bars->Ribbon()->TemplateButtons())
            if (!button->isHidden())
                ribbon << button->text();
        QStringList classic;
        // The bar also holds other actions such as "Add Button", so the template ones are picked
        // by their name prefix.
        for (QAction* action : bar->actions())
            if (action->objectName().startsWith(QLatin1String("actTemplateButton")) && action->isVisible())
                classic << action->text();
        return std::pair {ribbon, classic};
    };
    // No button before the template commands show one; two ribbon groups (Home and Templates) show them.
    EXPECT_EQ(shown(), std::pair(QStringList(), QStringList()));
    states->SetState(TemplateButtonId(0), {.Visible = true, .Caption = QStringLiteral("ELISA"), .ImageIndex = 9});
    states->SetState(TemplateButtonId(1), {.Visible = true, .Caption = QStringLiteral("Kinetic"), .ImageIndex = 11});
    // The ribbon list holds the two captions once per group, four in all, while the classic bar
    // has them once.
    EXPECT_EQ(
        shown(), std::pair(QStringList({"ELISA", "Kinetic", "ELISA", "Kinetic"}), QStringList({"ELISA", "Kinetic"})));
    // They stand before "Add Button".
    const QList<QAction*> actions = bar->actions();
    // The button with index 5 stands directly before "Add Button" although its row is still
    // hidden. Places are fixed from the start, and a row that appears later needs no reordering.
    EXPECT_EQ(actions.indexOf(registry->Action(TemplateButtonId(5))) + 1,
        actions.indexOf(registry->Action(Id(TestRunCommand::AddButton))));

    // A caption or visibility change of a row shows in both.
    states->SetCaption(TemplateButtonId(1), QStringLiteral("Kinetic Fit"));
    states->SetVisible(TemplateButtonId(0), false);
    EXPECT_EQ(shown(), std::pair(QStringList({"Kinetic Fit", "Kinetic Fit"}), QStringList({"Kinetic Fit"})));
    // Captions off: the rows' captions are empty, the buttons show their image only.
    states->SetCaption(TemplateButtonId(1), QString());
    for (QToolButton* button : bars->Ribbon()->TemplateButtons())
        if (!button->isHidden()) {
            EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        }

    // A click on either style's button reaches the dispatcher with the row's id; the arrow holds delete and change.
    QToolButton* ribbonButton = bars->Ribbon()->ButtonsFor(TemplateButtonId(1)).front();
    EXPECT_EQ(ribbonButton->popupMode(), QToolButton::MenuButtonPopup);
    // The point near the top left corner hits the button face. With MenuButtonPopup the right edge
    // is the arrow, and a click there would open the menu instead of triggering the command.
    QTest::mouseClick(ribbonButton, Qt::LeftButton, {}, QPoint(4, 4));
    bars->ApplyMenuStyle(false);
    // Lets the classic bar be shown and laid out before its button is clicked.
    QApplication::processEvents();
    auto* classicButton = qobject_cast<QToolButton*>(bar->widgetForAction(registry->Action(TemplateButtonId(1))));
    ASSERT_NE(classicButton, nullptr);
    EXPECT_EQ(classicButton->popupMode(), QToolButton::MenuButtonPopup);
    QTest::mouseClick(classicButton, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(dispatched, QStringList({TemplateButtonId(1), TemplateButtonId(1)}));
    QStringList items;
    for (QAction* item : bars->TemplateButtonMenu(1)->actions())
        items << item->text();
    EXPECT_EQ(items, QStringList({"Delete Template Button", "Change Assigned Template..."}));
    // The menu hangs on the shared action, which is how both styles offer the same two entries.
    EXPECT_EQ(registry->Action(TemplateButtonId(1))->menu(), bars->TemplateButtonMenu(1));
}

TEST_F(MainCommandBarsTest, LayoutIsSavedAndRestoredThroughTheRegistry)
{
    // Nothing has been saved in the empty registry yet, so restoring has to leave the designed
    // quick access commands.
    bars->RestoreLayout();
    EXPECT_EQ(bars->Ribbon()->QuickAccess(), MainCommandLayout().QuickAccess);
    const QStringList quick {Id(ShellCommand::About), Id(CalcCommand::OpenMeasurement)};
    bars->Ribbon()->SetQuickAccess(quick);
    bars->Ribbon()->SetShowTabGroups(false);
    // Moves away from the first tab on purpose, so that the check after the restart can tell a
    // restored tab from the start tab.
    bars->Ribbon()->Tabs()->setCurrentIndex(2);
    ASSERT_TRUE(bars->SaveLayout());

    // New states, registry, window and bars over the same settings root: what survives can only
    // have come from the saved layout.
    Build();
    bars->RestoreLayout();
    EXPECT_EQ(bars->Ribbon()->QuickAccess(), quick);
    EXPECT_FALSE(bars->Ribbon()->ShowTabGroups());
    EXPECT_EQ(bars->Ribbon()->Tabs()->currentIndex(), 0); // the Home tab at start
    QAction* about = registry->Action(Id(ShellCommand::About));
    // The quick access list alone could be right while the bar was not rebuilt, so the button
    // itself is looked for.
    EXPECT_NE(bars->Ribbon()->QuickAccessBar()->widgetForAction(about), nullptr);
    // The classic style shows the groups again when switching back.
    bars->ApplyMenuStyle(false);
    // The restored value was false, so true here comes from the switch to classic and back, not
    // from the saved layout.
    bars->ApplyMenuStyle(true);
    EXPECT_TRUE(bars->Ribbon()->ShowTabGroups());
}

TEST_F(MainCommandBarsTest, MenuAcceleratorsAndRibbonTabOrder)
{
    bars->ApplyMenuStyle(false);
    QApplication::processEvents();
    // The menu bar's captions and their letters, as the user reaches them with Alt.
    struct TCase {
        const char* Caption;
        char Letter;
    };
    // The letter is the one after the ampersand, in lower case: "Test Ru&n" gives n and
    // "Te&mplates" gives m. The nine letters differ from each other, so Alt with a letter picks
    // one menu.
    const TCase top[] = {{"&File", 'f'}, {"Test Ru&n", 'n'}, {"C&alculations", 'a'}, {"Te&mplates", 'm'},
        {"&Layouts", 'l'}, {"&View", 'v'}, {"&Chart", 'c'}, {"&Settings", 's'}, {"&Help", 'h'}};
    const QList<QAction*> menus = bars->MenuBar()->actions();
    // Has to hold before the loop, which uses the menu index to read the table.
    ASSERT_EQ(menus.size(), std::size(top));
    for (qsizetype i = 0; i < menus.size(); ++i) {
        EXPECT_EQ(menus[i]->text(), QLatin1String(top[i].Caption));
        EXPECT_EQ(AcceleratorOf(menus[i]->text()), QChar::fromLatin1(top[i].Letter));
        // Inside each menu no two visible entries share a letter.
        QSet<QChar> letters;
        for (QAction* item : menus[i]->menu()->actions()) {
            const QChar letter = AcceleratorOf(item->text());
            // Entries without an accelerator, such as separators, cannot clash and are passed
            // over.
            if (letter.isNull())
                continue;
            EXPECT_FALSE(letters.contains(letter)) << item->text().toStdString();
            letters.insert(letter);
        }
    }

    // Tab walks the ribbon from the application button along the Home tab's first group in table order (an open
    // run enables its commands; disabled buttons are skipped).
    for (const QString& id : states->Ids())
        states->SetEnabled(id, true);
    bars->ApplyMenuStyle(true);
    QApplication::processEvents();
    // Keyboard focus needs an active window; otherwise focusWidget would return null and the walk
    // would end at once.
    window->activateWindow();
    bars->Ribbon()->ApplicationButton()->setFocus();
    QStringList order;
    // The limit of 40 steps ends the walk if Tab circles inside the ribbon. Leaving the ribbon or
    // losing the focus ends it earlier.
    for (int i = 0; i < 40; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !bars->Ribbon()->isAncestorOf(focus))
            break;
        // The name is noted before Tab is pressed, so the widget that starts the walk is part of
        // the order too.
        order << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    const QStringList expected {QStringLiteral("rb_actOpenMeasurement"), QStringLiteral("rb_actCloseTestRun"),
        QStringLiteral("rb_actExport"), QStringLiteral("rb_actPrint"), QStringLiteral("rb_actCloseAll"),
        QStringLiteral("rb_actSaveTestRunSettings"), QStringLiteral("rb_actSignCurrentTestRun")};
    // Other stops, such as the tab row, come before the group, so the expected names are compared
    // as one unbroken stretch from the first of them.
    const qsizetype first = order.indexOf(expected.front());
    ASSERT_GE(first, 0) << order.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(order.mid(first, expected.size()), expected);
    EXPECT_LT(order.indexOf(QStringLiteral("RibbonTabs")), first);
}

// Pictures of both styles for a look by eye (KIVO_BARS_SHOTS=folder); never compared.
TEST_F(MainCommandBarsTest, Screenshots)
{
    // An unset variable reads as empty, so a normal run skips the test and writes no files.
    const QString folder = qEnvironmentVariable("KIVO_BARS_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "KIVO_BARS_SHOTS not set";
    QDir().mkpath(folder);
    // Fills the recent runs and two template buttons so that the pictures show these parts in use.
    bars->SetRecentRuns({QStringLiteral("Kinetic (2)")});
    states->SetState(TemplateButtonId(0), {.Visible = true, .Caption = QStringLiteral("ELISA"), .ImageIndex = 9});
    states->SetState(TemplateButtonId(1), {.Visible = true, .Caption = QStringLiteral("Kinetic"), .ImageIndex = 10});
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    for (const QString& scheme : RibbonColorSchemes()) {
        bars->SetColorScheme(scheme);
        for (int tab = 0; tab < bars->Ribbon()->Tabs()->count(); ++tab) {
            bars->Ribbon()->Tabs()->setCurrentIndex(tab);
            QApplication::processEvents();
            // Blue is taken on all tabs, the other schemes on the first tab alone, which keeps the
            // number of pictures small while still showing each colour set.
            if (scheme == QLatin1String("Blue") || tab == 0) {
                // The first call fills folder and scheme, the next ones tab and scale: the first
                // Blue picture at scale 1 is named "ribbon-Blue-0-x1.png".
                EXPECT_TRUE(window->grab().save(
                    QStringLiteral("%1/ribbon-%2-%3-x%4.png").arg(folder, scheme).arg(tab).arg(scale)));
            }
        }
    }
    bars->ApplyMenuStyle(false);
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(QStringLiteral("%1/classic-x%2.png").arg(folder, scale)));
}
