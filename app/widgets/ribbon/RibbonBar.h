#pragma once
// The ribbon of the modern menu style: an application button with its menu and the last opened test runs, the
// quick-access bar, tabs of groups with large and small buttons and drop-downs, and the help button. Every button
// shows a command's action from the registry, so it follows the command's state like the classic menus do. The
// colour schemes are style sheets kept inside the ribbon.

#include "app/mainwindow/commands/CommandLayout.h"

#include <QHash>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolBar;

namespace kivo {

class TCommandRegistry;
class TRibbonKeyTips;

// A ribbon button over a command's action; it shows the ribbon's caption while the action keeps the designed one.
class TRibbonButton : public QToolButton {
    Q_OBJECT

public:
    TRibbonButton(QAction* action, const TCommandDef* def, TRibbonButtonSize size, QWidget* parent = nullptr);

    TRibbonButtonSize Size() const { return m_size; }
    // Large buttons hide their caption when asked (the captions under the test-run buttons).
    void SetCaptionShown(bool shown);

private:
    void Follow();

    QString m_designed;
    QString m_ribbonCaption;
    QString m_hint;
    TRibbonButtonSize m_size;
    bool m_captionShown = true;
};

class TRibbonBar : public QWidget {
    Q_OBJECT

public:
    TRibbonBar(const TCommandLayout& layout, TCommandRegistry& registry, QWidget* parent = nullptr);

    QTabBar* Tabs() const { return m_tabs; }
    QWidget* Page(int index) const;
    // Every group of that name (the template group stands on two tabs).
    QList<QWidget*> Groups(const QString& name) const;
    // Every ribbon button that shows the command (tabs and quick-access bar).
    QList<QToolButton*> ButtonsFor(const QString& id) const;
    QToolButton* ApplicationButton() const { return m_appButton; }
    QMenu* ApplicationMenu() const { return m_appMenu; }
    QToolButton* HelpButton() const { return m_helpButton; }
    QToolBar* QuickAccessBar() const { return m_quickAccess; }
    QComboBox* ColorSchemeBox() const { return m_schemeBox; }
    QComboBox* DecimalSeparatorBox() const { return m_decSepBox; }
    // The axis controls (CBYAxisSelect, BYAxisLin ... BXAxisMax, LXAxis by objectName); the window fills them.
    QWidget* AxisControls() const { return m_axis; }
    // The key tips (Alt, F10) and the Alt+letter keys of the tabs.
    TRibbonKeyTips& KeyTips() const { return *m_keyTips; }

    void SetQuickAccess(const QStringList& ids);
    QStringList QuickAccess() const { return m_quickIds; }
    // Hidden tab groups leave only the tab headers; a double click on a tab switches.
    void SetShowTabGroups(bool show);
    bool ShowTabGroups() const { return m_showTabGroups; }
    void SetColorScheme(const QString& scheme);
    QString ColorScheme() const { return m_scheme; }
    // The application menu's pane of last opened test runs.
    void SetRecentRuns(const QStringList& entries);
    QList<QAction*> RecentRunActions() const { return m_recentActions; }
    // The template buttons (the six template-button rows' actions) of every group with the template slot.
    QList<QToolButton*> TemplateButtons() const;
    void SetCaptionsShown(const QStringList& ids, bool shown);

signals:
    void RecentRunChosen(const QString& entry);
    void ColorSchemeChosen(const QString& scheme);
    void QuickAccessChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildGroup(const TRibbonGroup& group, QWidget* parent);
    QWidget* BuildSlot(const QString& slot, QWidget* parent);
    TRibbonButton* AddButton(const QString& id, TRibbonButtonSize size, QWidget* parent);
    void BuildQuickAccessMenu();

    const TCommandLayout& m_layout;
    TCommandRegistry& m_registry;
    QToolButton* m_appButton = nullptr;
    QMenu* m_appMenu = nullptr;
    QAction* m_recentSection = nullptr;
    QList<QAction*> m_recentActions;
    QToolBar* m_quickAccess = nullptr;
    QMenu* m_quickAccessMenu = nullptr;
    QStringList m_quickIds;
    QTabBar* m_tabs = nullptr;
    QScrollArea* m_scroll = nullptr;
    QStackedWidget* m_pages = nullptr;
    QToolButton* m_helpButton = nullptr;
    QComboBox* m_schemeBox = nullptr;
    QComboBox* m_decSepBox = nullptr;
    QWidget* m_axis = nullptr;
    TRibbonKeyTips* m_keyTips = nullptr;
    QList<QWidget*> m_templateSlots;
    QMultiHash<QString, QWidget*> m_groups;
    QMultiHash<QString, TRibbonButton*> m_buttons;
    bool m_showTabGroups = true;
    QString m_scheme;
};

// The ribbon's style sheet of a scheme ("Blue", "Silver", "Black"; another name gives "Blue").
QString RibbonStyleSheet(const QString& scheme);

} // namespace kivo
