#pragma once
// The main window's command bars in both menu styles over one action set: the ribbon (modern) and the classic
// menu bar with its tool bars, built from the command layout's tables. Switching the style shows one and hides
// the other; the actions, their shortcuts and states stay. The bar layout is kept in the user's registry.

#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/commands/RibbonLayoutStore.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QMainWindow;
class QMenu;
class QMenuBar;
class QToolBar;

namespace kivo {

class TCommandRegistry;
class TRibbonBar;
class TTemplateCommands;
struct TProgramOptions;

class TMainCommandBars : public QObject {
    Q_OBJECT

public:
    // Registers a row for every command of the layout, takes over the window's own actions of those ids, and
    // installs the bars as the window's menu widget and tool bars. The registry must outlive the bars.
    TMainCommandBars(
        QMainWindow& window, TCommandRegistry& registry, const TCommandLayout& layout = MainCommandLayout());
    ~TMainCommandBars() override;

    TRibbonBar* Ribbon() const { return m_ribbon; }
    QMenuBar* MenuBar() const { return m_menuBar; }
    QMenu* Menu(const QString& name) const { return m_menus.value(name); }
    QToolBar* ToolBar(const QString& name) const { return m_toolBars.value(name); }
    // The drop-down of "Templates": the names the template commands list.
    QMenu* TemplateMenu() const;
    // A template button's drop-down (delete, change), shared by both styles.
    QMenu* TemplateButtonMenu(int index) const;
    QMenu* RecentRunsMenu() const { return m_recentMenu; }

    void ApplyMenuStyle(bool modern);
    bool IsModern() const { return m_style.Modern; }
    const TMenuStyleState& MenuStyle() const { return m_style; }
    void SetColorScheme(const QString& scheme);
    QString ColorScheme() const;
    // The options of the bars: captions under the test-run buttons, colour scheme, menu style.
    void ApplyBarOptions(const TProgramOptions& options);
    // "Fix Tool Bar Menu": fixed bars cannot be moved or docked elsewhere.
    void SetBarsFixed(bool fixed);

    // The last opened test runs, newest first, in the application menu and the classic file menu.
    void SetRecentRuns(const QStringList& entries);
    std::function<void(const QString& entry)> OpenRecentRun;
    // The template buttons are the template-button rows' actions (a click reaches the dispatcher); their
    // drop-downs and the "Templates" drop-down act on these commands, which must outlive the bars or be unset.
    void SetTemplateCommands(TTemplateCommands* templates);
    // The ribbon's colour-scheme box chose a scheme (the program option takes it).
    std::function<void(const QString& scheme)> ColorSchemeChosen;
    // After a style switch: the window shows the classic or the ribbon status bar.
    std::function<void(const TMenuStyleState& state)> MenuStyleApplied;

    // At start: the designed layout with the user's quick-access settings (see TRibbonLayoutStore).
    void RestoreLayout();
    // At closing.
    bool SaveLayout();
    TRibbonLayout CurrentLayout() const;

private:
    void PrepareActions();
    void BuildMenus();
    void BuildToolBars();
    void PrepareTemplateButtons();
    void FillTemplateMenu();
    void SetCaptionsShown(bool shown);

    QMainWindow& m_window;
    TCommandRegistry& m_registry;
    const TCommandLayout& m_layout;
    TRibbonLayoutStore m_store;
    QWidget* m_container = nullptr;
    TRibbonBar* m_ribbon = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_recentMenu = nullptr;
    QHash<QString, QMenu*> m_menus;
    QHash<QString, QMenu*> m_commandMenus; // drop-downs of commands, by id
    QHash<QString, QToolBar*> m_toolBars;
    QPointer<TTemplateCommands> m_templates;
    QMetaObject::Connection m_templateListConnection;
    TMenuStyleState m_style;
    bool m_captionsShown = true;
};

} // namespace kivo
