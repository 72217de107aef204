/*
 * Decides which window a box or dialog belongs to and where it is centred, and installs the Qt
 * versions of the program's box services. Both choices can fall back on the main window, held in
 * one static guarded pointer that SetMainForm writes; DialogOwner prefers a modal or active window
 * over it. TWindowOwnerFilter applies DialogOwner when a parentless window is shown, and closes a
 * tool window on an Escape nobody took. TWidgetHandlers creates the handlers first and then puts
 * them in place for its own lifetime.
 */
#include "core/widgets/WidgetServices.h"

#include "core/ProgramServices.h"
#include "core/widgets/CredentialsDialog.h"
#include "core/widgets/QtFileDialogs.h"
#include "core/widgets/SmallMessage.h"
#include "core/widgets/ZEPCommonDialog.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>

namespace kivo {

namespace {

// QPointer becomes null when the widget is destroyed, so MainForm goes on to its search instead of
// returning a dead window.
QPointer<QWidget>& mainFormRef()
{
    static QPointer<QWidget> form;
    return form;
}

} // namespace

void SetMainForm(QWidget* form)
{
    mainFormRef() = form;
}

QWidget* MainForm()
{
    if (QWidget* form = mainFormRef())
        return form;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

QPoint CentredOnMainForm(const QSize& size)
{
    const QWidget* main = MainForm();
    if (!main) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry().topLeft() : QPoint(0, 0);
    }
    const QRect g = main->frameGeometry();
    // With a main frame at left 100 and 800 wide, a box 300 wide lands at 100 + 500 / 2 = 350; a
    // box larger than the frame sticks out evenly on both sides.
    return QPoint(g.left() + (g.width() - size.width()) / 2, g.top() + (g.height() - size.height()) / 2);
}

QWidget* DialogOwner(const QWidget* except)
{
    const auto usable = [except](QWidget* w) {
        return w && w != except && w->isVisible() && !w->isMinimized()
            && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog || w->windowType() == Qt::Tool);
    };
    // The window being shown may already be the active modal one, so `except` keeps it from
    // becoming its own owner.
    if (QWidget* modal = QApplication::activeModalWidget(); usable(modal))
        return modal;
    if (QWidget* active = QApplication::activeWindow(); usable(active))
        return active;
    QWidget* main = MainForm();
    return usable(main) ? main : nullptr;
}

namespace {

// Windows that take an owner: dialogs and tool windows, never the main window, popups or tips.
bool isOwnedWindowKind(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    return (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) && !qobject_cast<const QMainWindow*>(w)
        && w != MainForm();
}

} // namespace

bool TWindowOwnerFilter::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() != QEvent::Show && event->type() != QEvent::KeyPress) || !watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || !isOwnedWindowKind(window))
        return false;
    if (event->type() == QEvent::Show) {
        // Before the dialog's own show handler, which centres it over its transient parent.
        QWindow* handle = window->windowHandle();
        if (!window->parentWidget() && handle && !handle->transientParent())
            if (QWidget* owner = DialogOwner(window); owner && owner->window()->windowHandle())
                handle->setTransientParent(owner->window()->windowHandle());
        return false;
    }
    // An Escape that no control took reaches the window: a tool window that does not take it either closes, as a
    // dialog does.
    auto* key = static_cast<QKeyEvent*>(event);
    // sendEvent below runs through this filter again; the flag lets that second pass reach the
    // window instead of recursing.
    if (m_deliveringEscape || key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier
        || qobject_cast<QDialog*>(window) || window->windowModality() != Qt::NonModal
        || window->inherits("QDockWidget"))
        return false;
    m_deliveringEscape = true;
    // The event is sent as ignored, so it counts as taken only if the window's handling accepts
    // it.
    key->ignore();
    QCoreApplication::sendEvent(window, key);
    m_deliveringEscape = false;
    if (!key->isAccepted())
        window->close();
    // Accepting and returning true ends the original delivery; otherwise the window would get the
    // same Escape twice.
    key->accept();
    return true;
}

void RaiseWindow(QWidget* window)
{
    // The offscreen platform of headless runs has no stacking and only complains.
    if (window && QGuiApplication::platformName() != QLatin1String("offscreen"))
        window->raise();
}

bool ForceForegroundWindow(QWidget* window)
{
    if (!window)
        return false;
    QWidget* top = window->window();
    if (top->isMinimized())
        top->showNormal();
    RaiseWindow(top);
    top->activateWindow();
    return top->isVisible();
}

// The installed members are declared after the handlers they point to, so destruction undoes the
// installations before the handlers are deleted. Keep that member order.
TWidgetHandlers::TWidgetHandlers()
    : m_boxes(std::make_unique<TQtMessageBoxHandler>())
    , m_progress(std::make_unique<TQtProgressBoxHandler>())
    , m_fileDialogs(std::make_unique<TQtFileDialogHandler>())
    , m_credentials(std::make_unique<TQtCredentialsHandler>())
    , m_boxesInstalled(MessageBoxHandlerInstance(), m_boxes.get())
    , m_progressInstalled(ProgressBoxHandlerInstance(), m_progress.get())
    , m_fileDialogsInstalled(FileDialogHandlerInstance(), m_fileDialogs.get())
    , m_credentialsInstalled(CredentialsHandlerInstance(), m_credentials.get())
{
    SetBeepHandler([] { QApplication::beep(); });
}

TWidgetHandlers::~TWidgetHandlers()
{
    SetBeepHandler(nullptr);
}

} // namespace kivo
