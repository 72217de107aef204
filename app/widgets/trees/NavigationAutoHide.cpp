/*
 * Switches a dock panel between standing docked and hiding behind a tool bar with one button.
 * SetAutoHide changes the mode; after that the button's click and the application's focus changes
 * slide the panel out and in. Whether the panel is slid out is not stored but derived from the
 * mode and the dock's visibility.
 */
#include "app/widgets/trees/NavigationAutoHide.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>

namespace kivo {

// This object is a child of the dock and is deleted with it, while the tab is a child of the
// window. The button is created inside the tab, so m_tab must stay declared before m_button.
TNavigationAutoHide::TNavigationAutoHide(QMainWindow& window, QDockWidget& dock)
    : QObject(&dock)
    , m_window(window)
    , m_dock(dock)
    , m_tab(new QToolBar(QStringLiteral("Navigation"), &window))
    , m_button(new QToolButton(m_tab))
{
    m_tab->setObjectName(QStringLiteral("NavigationTab"));
    m_tab->setMovable(false);
    m_tab->setFloatable(false);
    // Not offered in the bars' own menu: the tab belongs to the panel.
    m_tab->toggleViewAction()->setVisible(false);
    m_button->setObjectName(QStringLiteral("NavigationTabButton"));
    m_button->setText(QStringLiteral("Navigation"));
    m_button->setToolTip(QStringLiteral("Navigation"));
    m_tab->addWidget(m_button);
    window.addToolBar(Qt::LeftToolBarArea, m_tab);
    m_tab->hide();
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (SlidOut())
            SlideIn();
        else
            SlideOut();
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

TNavigationAutoHide::~TNavigationAutoHide() = default;

void TNavigationAutoHide::SetAutoHide(bool on)
{
    if (on == m_autoHide)
        return;
    // Stored before the tab and panel change, so that focus changes they cause are judged by the
    // new mode.
    m_autoHide = on;
    // The tab stands on the panel's side of the window.
    const Qt::DockWidgetArea area = m_window.dockWidgetArea(&m_dock);
    const Qt::ToolBarArea side = area == Qt::RightDockWidgetArea ? Qt::RightToolBarArea
        : area == Qt::TopDockWidgetArea                          ? Qt::TopToolBarArea
        : area == Qt::BottomDockWidgetArea                       ? Qt::BottomToolBarArea
                                                                 : Qt::LeftToolBarArea;
    if (on && m_window.toolBarArea(m_tab) != side)
        m_window.addToolBar(side, m_tab);
    m_tab->setVisible(on);
    // A floating panel is docked first, so SlideOut later shows it at the window's edge.
    if (on && m_dock.isFloating())
        m_dock.setFloating(false);
    m_dock.setVisible(!on);
    if (AutoHideChanged)
        AutoHideChanged(on);
}

bool TNavigationAutoHide::SlidOut() const
{
    return m_autoHide && m_dock.isVisible();
}

void TNavigationAutoHide::SlideOut()
{
    if (!m_autoHide)
        return;
    m_dock.show();
    m_dock.raise();
    // The focus has to enter the panel: only a later focus change away from it makes FocusChanged
    // slide it in.
    if (QWidget* content = m_dock.widget())
        content->setFocus(Qt::OtherFocusReason);
}

void TNavigationAutoHide::SlideIn()
{
    if (m_autoHide)
        m_dock.hide();
}

// A null now means that the application lost the focus; the panel then stays out, as it does when
// a dialog or another top-level window takes the focus.
void TNavigationAutoHide::FocusChanged(QWidget* now)
{
    // Focus elsewhere in the window slides the panel in; the tab's own click decides for itself.
    if (!SlidOut() || !now || now == m_button || m_dock.isAncestorOf(now) || now->window() != m_window.window())
        return;
    SlideIn();
}

} // namespace kivo
