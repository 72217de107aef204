#pragma once
// The navigation panel's auto-hide: the panel leaves its dock and a "Navigation" tab stands at the window's edge;
// a click on the tab slides the panel out, and it slides in again when the focus leaves it. Switched off, the
// panel is docked and shown as before.

#include <QObject>

#include <functional>

class QDockWidget;
class QMainWindow;
class QToolBar;
class QToolButton;
class QWidget;

namespace kivo {

class TNavigationAutoHide : public QObject {
    Q_OBJECT

public:
    TNavigationAutoHide(QMainWindow& window, QDockWidget& dock);
    ~TNavigationAutoHide() override;

    bool AutoHide() const { return m_autoHide; }
    // On: the panel hides behind its tab; off: the tab goes and the panel shows. AutoHideChanged follows a change.
    void SetAutoHide(bool on);
    // The slid-out panel (auto-hide on) hides again.
    void SlideIn();
    void SlideOut();
    bool SlidOut() const;
    QToolBar* Tab() const { return m_tab; }
    QToolButton* TabButton() const { return m_button; }

    std::function<void(bool autoHide)> AutoHideChanged;

private:
    void FocusChanged(QWidget* now);

    QMainWindow& m_window;
    QDockWidget& m_dock;
    QToolBar* m_tab;
    QToolButton* m_button;
    bool m_autoHide = false;
};

} // namespace kivo
