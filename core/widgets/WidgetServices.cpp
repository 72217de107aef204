#include "core/widgets/WidgetServices.h"

#include "core/ProgramServices.h"
#include "core/widgets/CredentialsDialog.h"
#include "core/widgets/QtFileDialogs.h"
#include "core/widgets/SmallMessage.h"
#include "core/widgets/ZEPCommonDialog.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>

namespace kivo {

namespace {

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
    return QPoint(g.left() + (g.width() - size.width()) / 2, g.top() + (g.height() - size.height()) / 2);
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
