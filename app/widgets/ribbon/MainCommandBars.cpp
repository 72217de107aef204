/*
 * Builds both menu styles of the main window, the ribbon and the classic menu bar with tool bars,
 * over one set of registry actions, and switches between them. The constructor fixes the order:
 * rows for the layout's commands first, then actions with their icons and menus, then the bars
 * that show them, and last the style. State changes go to the command states, from which the
 * registry updates the actions. Quick access, active tab and tool bar places are saved and
 * restored through m_store.
 */
#include "app/widgets/ribbon/MainCommandBars.h"

#include "app/mainwindow/commands/TemplateButtons.h"
#include "app/mainwindow/commands/TemplateCommands.h"
#include "app/widgets/ribbon/CommandIcons.h"
#include "app/widgets/ribbon/CommandRegistry.h"
#include "app/widgets/ribbon/RibbonBar.h"
#include "core/settings/ProgramOptions.h"
#include "core/widgets/GuiHelpers.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kivo {

namespace {

constexpr int kToolBarIcon = 24;

bool IsSeparator(const QString& id)
{
    return id == QLatin1String(MenuSeparator);
}

} // namespace

TMainCommandBars::TMainCommandBars(QMainWindow& window, TCommandRegistry& registry, const TCommandLayout& layout)
    : QObject(&window)
    , m_window(window)
    , m_registry(registry)
    , m_layout(layout)
    , m_store(layout.QuickAccessChoices)
{
    setObjectName(QStringLiteral("MainCommandBars"));
    // The registry makes an action only for an id that has a row, so without this step
    // PrepareActions would get nullptr for commands the states do not know yet.
    RegisterLayoutCommands(layout, registry.States());
    PrepareActions();
    // Must come before the bars are built: BuildToolBars puts the template button actions on its
    // bar without testing them for null.
    PrepareTemplateButtons();

    // A main window has room for one menu widget, so the menu bar and the ribbon share a column,
    // and ApplyMenuStyle decides which of them shows.
    m_container = new QWidget(&window);
    m_container->setObjectName(QStringLiteral("CommandBars"));
    auto* column = new QVBoxLayout(m_container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_menuBar = new QMenuBar(m_container);
    m_menuBar->setObjectName(QStringLiteral("ClassicMainMenu"));
    // A native menu bar, as on macOS, would leave this column and no longer show and hide with the
    // style.
    m_menuBar->setNativeMenuBar(false);
    column->addWidget(m_menuBar);
    m_ribbon = new TRibbonBar(layout, registry, m_container);
    column->addWidget(m_ribbon);
    window.setMenuWidget(m_container);
    BuildMenus();
    BuildToolBars();

    connect(m_ribbon, &TRibbonBar::RecentRunChosen, this, [this](const QString& entry) {
        if (OpenRecentRun)
            OpenRecentRun(entry);
    });
    connect(m_ribbon, &TRibbonBar::ColorSchemeChosen, this, [this](const QString& scheme) {
        if (ColorSchemeChosen)
            ColorSchemeChosen(scheme);
    });
    SetCaptionsShown(true);
    ApplyMenuStyle(true);
}

TMainCommandBars::~TMainCommandBars() = default;

// Adoption has to come first: once Action has made an action for an id, Adopt refuses a second
// one, and the window's own action with its shortcut would be left outside the registry.
void TMainCommandBars::PrepareActions()
{
    // The window's own actions of these ids stay the only ones (one shortcut each).
    for (QAction* own : m_window.findChildren<QAction*>())
        if (m_layout.Command(own->objectName()))
            m_registry.Adopt(own);
    for (const TCommandDef& def : m_layout.Commands) {
        QAction* action = m_registry.Action(def.Id);
        if (!action)
            continue;
        // An adopted action keeps what its owner gave it: the layout can make it checkable but not
        // take that away, and the layout's shortcut is used only where none is set.
        action->setCheckable(def.Checkable || action->isCheckable());
        if (!def.Shortcut.isEmpty() && action->shortcut().isEmpty())
            action->setShortcut(QKeySequence(def.Shortcut));
        const QString plain = PlainCaption(def.RibbonCaption.isEmpty() ? def.Caption : def.RibbonCaption);
        // The letters come from the ribbon caption, else the menu caption, else the id without its
        // first three characters; the colour depends on the id alone.
        action->setIcon(CommandIcon(def.Id, plain.isEmpty() ? def.Id.mid(3) : plain));
        if (!def.Hint.isEmpty())
            action->setStatusTip(def.Hint);
        // Shortcuts work in either style, whichever bars are hidden.
        m_window.addAction(action);
    }
    for (const TCommandDef& def : m_layout.Commands) {
        if (def.Menu.isEmpty())
            continue;
        auto* menu = new QMenu(&m_window);
        menu->setObjectName(QStringLiteral("menu_") + def.Id);
        for (const QString& id : def.Menu) {
            if (IsSeparator(id))
                menu->addSeparator();
            else if (QAction* item = m_registry.Action(id))
                menu->addAction(item);
        }
        m_commandMenus.insert(def.Id, menu);
        m_registry.Action(def.Id)->setMenu(menu);
    }
    // The template list is filled by the template manager.
    if (QAction* list = m_registry.Action(QString::fromLatin1(ShellCommand::TemplateList)); list && !list->menu()) {
        // Made only if the command has no menu from the layout or its owner. It stays empty until
        // FillTemplateMenu runs.
        auto* menu = new QMenu(&m_window);
        menu->setObjectName(QStringLiteral("menu_") + list->objectName());
        m_commandMenus.insert(list->objectName(), menu);
        list->setMenu(menu);
    }
}

QMenu* TMainCommandBars::TemplateMenu() const
{
    return m_commandMenus.value(QString::fromLatin1(ShellCommand::TemplateList));
}

void TMainCommandBars::BuildMenus()
{
    for (const TMenuDef& def : m_layout.Menus) {
        QMenu* menu = m_menuBar->addMenu(def.Caption);
        menu->setObjectName(def.Name);
        for (const QString& id : def.Ids) {
            if (IsSeparator(id)) {
                menu->addSeparator();
            } else if (id == QLatin1String(RecentRunsSlot)) {
                m_recentMenu = menu->addMenu(QStringLiteral("&last opened test runs"));
                m_recentMenu->setObjectName(QStringLiteral("RecentRunsMenu"));
                m_recentMenu->setEnabled(false);
            } else if (QAction* action = m_registry.Action(id)) {
                menu->addAction(action);
            }
        }
        m_menus.insert(def.Name, menu);
    }
}

void TMainCommandBars::BuildToolBars()
{
    for (const TToolBarDef& def : m_layout.ToolBars) {
        if (def.BreakBefore)
            m_window.addToolBarBreak(Qt::TopToolBarArea);
        auto* bar = new QToolBar(def.Caption, &m_window);
        // saveState and restoreState recognise a bar by its object name, so a changed name loses
        // its stored place.
        bar->setObjectName(def.Name);
        MoveWithoutAnimation(bar);
        bar->setIconSize(QSize(kToolBarIcon, kToolBarIcon));
        for (const QString& id : def.Ids) {
            if (IsSeparator(id)) {
                bar->addSeparator();
            } else if (id == QLatin1String(TemplateButtonsSlot)) {
                // Every possible template button is put on the bar now; those whose row is not
                // visible stay hidden. The button itself triggers the command, and its arrow opens
                // the menu made in PrepareTemplateButtons.
                for (int i = 0; i < TTemplateButtons::MaxButtons; ++i) {
                    QAction* action = m_registry.Action(TemplateButtonId(i));
                    bar->addAction(action);
                    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
                        button->setPopupMode(QToolButton::MenuButtonPopup);
                }
            } else if (QAction* action = m_registry.Action(id)) {
                bar->addAction(action);
                // Here the whole button opens the menu. The menu is looked for now, so
                // PrepareActions must have set it before.
                if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)); button && action->menu())
                    button->setPopupMode(QToolButton::InstantPopup);
            }
        }
        m_window.addToolBar(Qt::TopToolBarArea, bar);
        m_toolBars.insert(def.Name, bar);
    }
}

void TMainCommandBars::ApplyMenuStyle(bool modern)
{
    m_style = MenuStyleState(modern, m_ribbon->ShowTabGroups());
    m_ribbon->setVisible(m_style.RibbonVisible);
    m_ribbon->setEnabled(m_style.RibbonVisible);
    m_ribbon->SetShowTabGroups(m_style.ShowTabGroups);
    for (QWidget* group : m_ribbon->Groups(QStringLiteral("HomeGrpTemplates")))
        group->setVisible(m_style.TemplateGroupVisible);
    m_menuBar->setVisible(m_style.ClassicBarsVisible);
    for (QToolBar* bar : std::as_const(m_toolBars))
        bar->setVisible(m_style.ClassicBarsVisible);
    TCommandStates& states = m_registry.States();
    // The two rows are set as a pair, so exactly one style command is ticked; the registry carries
    // this to the actions.
    states.SetChecked(QString::fromLatin1(ShellCommand::ModernMenu), modern);
    states.SetChecked(QString::fromLatin1(ShellCommand::ClassicMenu), !modern);
    if (MenuStyleApplied)
        MenuStyleApplied(m_style);
}

void TMainCommandBars::SetColorScheme(const QString& scheme)
{
    m_ribbon->SetColorScheme(scheme);
}

QString TMainCommandBars::ColorScheme() const
{
    return m_ribbon->ColorScheme();
}

void TMainCommandBars::ApplyBarOptions(const TProgramOptions& options)
{
    SetCaptionsShown(options.ShowQuickCaptions);
    SetColorScheme(options.ColorScheme);
    if (options.Office2007RibbonMenu != m_style.Modern)
        ApplyMenuStyle(options.Office2007RibbonMenu);
}

void TMainCommandBars::SetCaptionsShown(bool shown)
{
    m_captionsShown = shown;
    m_ribbon->SetCaptionsShown(m_layout.TestRunButtons, shown);
    for (const QString& name : {QStringLiteral("TestRunBar"), QStringLiteral("UserButtonBar")})
        if (QToolBar* bar = m_toolBars.value(name))
            bar->setToolButtonStyle(shown ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

void TMainCommandBars::SetBarsFixed(bool fixed)
{
    for (QToolBar* bar : std::as_const(m_toolBars)) {
        bar->setMovable(!fixed);
        bar->setFloatable(!fixed);
        bar->setAllowedAreas(fixed ? Qt::TopToolBarArea : Qt::AllToolBarAreas);
    }
}

// The ribbon goes first because it supplies the actions the classic menu copies. Each classic item
// triggers its ribbon twin, so a choice in either style takes the same path. The copies are made
// again on every call to match the ribbon's present list.
void TMainCommandBars::SetRecentRuns(const QStringList& entries)
{
    m_ribbon->SetRecentRuns(entries);
    m_recentMenu->clear();
    for (QAction* ribbonItem : m_ribbon->RecentRunActions()) {
        QAction* item = m_recentMenu->addAction(ribbonItem->text());
        item->setObjectName(ribbonItem->objectName());
        connect(item, &QAction::triggered, ribbonItem, &QAction::trigger);
    }
    m_recentMenu->setEnabled(!entries.isEmpty());
}

void TMainCommandBars::PrepareTemplateButtons()
{
    // The rows exist before the template commands are made, so both styles can show their actions from the start.
    TCommandStates& states = m_registry.States();
    for (int i = 0; i < TTemplateButtons::MaxButtons; ++i) {
        const QString id = TemplateButtonId(i);
        if (!states.Contains(id))
            states.Add(id, {.Visible = false, .Caption = {}});
        QAction* action = m_registry.Action(id);
        auto* menu = new QMenu(&m_window);
        menu->setObjectName(QStringLiteral("menu_") + id);
        const auto item = [&](const QString& caption, const QString& hint, const char* name, auto click) {
            QAction* entry = menu->addAction(caption);
            entry->setObjectName(id + QLatin1String(name));
            entry->setStatusTip(hint);
            // i and click are copied, since the loop has moved on when a click comes. The commands
            // are looked up then too, because SetTemplateCommands sets them after these menus are
            // made and may pass nullptr.
            connect(entry, &QAction::triggered, this, [this, i, click] {
                if (m_templates)
                    (m_templates.data()->*click)(i);
            });
        };
        item(TTemplateButtons::DeleteItemCaption, TTemplateButtons::DeleteItemHint, "Delete",
            &TTemplateCommands::BDeleteTButtonClick);
        item(TTemplateButtons::ChangeItemCaption, TTemplateButtons::ChangeItemHint, "Change",
            &TTemplateCommands::BEditTButtonClick);
        m_commandMenus.insert(id, menu);
        action->setMenu(menu);
        // The image follows the button's image slot, which it keeps when the buttons before it go.
        const auto followImage = [action, i] {
            const int image = action->property("ImageIndex").toInt();
            // Setting the icon emits changed, which runs this again; IconImage, stored before
            // setIcon, ends that second run here. The null test lets the first icon be drawn when
            // both properties read 0.
            if (action->property("IconImage").toInt() == image && !action->icon().isNull())
                return;
            action->setProperty("IconImage", image);
            // Below FirstButtonImage the number comes from the position, so the button with i = 2
            // reads "Template 3"; from there on it comes from the slot, so FirstButtonImage + 4
            // reads "Template 5" and its tile shows T5.
            action->setIcon(CommandIcon(QStringLiteral("TemplateImage%1").arg(image),
                QStringLiteral("Template %1")
                    .arg(image < TTemplateButtons::FirstButtonImage ? i + 1
                                                                    : image - TTemplateButtons::FirstButtonImage + 1)));
        };
        connect(action, &QAction::changed, this, followImage);
        followImage();
    }
}

QMenu* TMainCommandBars::TemplateButtonMenu(int index) const
{
    return m_commandMenus.value(TemplateButtonId(index));
}

void TMainCommandBars::SetTemplateCommands(TTemplateCommands* templates)
{
    // The former object's signal must not refill the list any more. The fill at the end is needed
    // because the signal tells only of later changes; with nullptr it just empties the menu.
    disconnect(m_templateListConnection);
    m_templates = templates;
    if (templates)
        m_templateListConnection
            = connect(templates, &TTemplateCommands::TemplateListChanged, this, &TMainCommandBars::FillTemplateMenu);
    FillTemplateMenu();
}

void TMainCommandBars::FillTemplateMenu()
{
    QMenu* menu = TemplateMenu();
    if (!menu)
        return;
    menu->clear();
    if (!m_templates)
        return;
    for (const QString& name : m_templates->TemplateListNames()) {
        // "&&" keeps a name's own "&" from becoming an accelerator.
        QAction* item = menu->addAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setStatusTip(TTemplateCommands::TemplateListHint(name));
        // The name is captured as it was listed: "R&D" is shown from the text "R&&D" but passed on
        // as "R&D".
        connect(item, &QAction::triggered, this, [this, name] {
            if (m_templates)
                m_templates->AssignTemplateButtonClicked(-1, name);
        });
    }
}

TRibbonLayout TMainCommandBars::CurrentLayout() const
{
    TRibbonLayout layout;
    layout.QuickAccess = m_ribbon->QuickAccess();
    layout.ShowTabGroups = m_ribbon->ShowTabGroups();
    layout.ActiveTab = m_ribbon->Tabs()->currentIndex();
    layout.ToolBars = m_window.saveState();
    return layout;
}

void TMainCommandBars::RestoreLayout()
{
    TRibbonLayout designed;
    designed.QuickAccess = m_layout.QuickAccess;
    // Taken before restoreState, so the store is given the bars as they stand now, not a restored
    // state.
    designed.ToolBars = m_window.saveState();
    const TRibbonLayout layout = m_store.StartWith(designed);
    m_ribbon->SetQuickAccess(layout.QuickAccess);
    // Has to precede the ApplyMenuStyle call below, which reads this setting back from the ribbon
    // to work out the style.
    m_ribbon->SetShowTabGroups(layout.ShowTabGroups);
    // A stored tab may no longer exist: with 4 tabs, 6 becomes 3 and -1 becomes 0.
    m_ribbon->Tabs()->setCurrentIndex(std::clamp(layout.ActiveTab, 0, m_ribbon->Tabs()->count() - 1));
    m_window.restoreState(layout.ToolBars);
    // The style decides what is shown; the restored state must not show the other style's bars.
    ApplyMenuStyle(m_style.Modern);
}

bool TMainCommandBars::SaveLayout()
{
    return m_store.Save(CurrentLayout());
}

} // namespace kivo
