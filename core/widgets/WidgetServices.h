#pragma once
// The widget side of the program-wide services: the main window the boxes centre on, bringing a window to the
// front, and the installation of the Qt message, progress, file-dialog, credentials and beep handlers at start-up.

#include "core/boxes/FileDialogs.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/users/Credentials.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace kivo {

// The main window; until one is set, the first visible main window among the top-level widgets.
void SetMainForm(QWidget* form);
QWidget* MainForm();
// Where a box or dialog is centred: on the main window, else the top-left corner of the primary screen.
QPoint CentredOnMainForm(const QSize& size);

// Brings a window above the others where the platform can.
void RaiseWindow(QWidget* window);
// Raises and activates the window. True when it is shown and active afterwards, or at least shown on a desktop
// that decides about activation itself.
bool ForceForegroundWindow(QWidget* window);

// The window a new dialog or tool window belongs to: the modal dialog in front, else the active window, else the
// visible main window; never `except` itself; nil when none of them shows.
QWidget* DialogOwner(const QWidget* except = nullptr);

// Installed on the application while the main window lives: a dialog or tool window shown without a parent becomes
// transient for its owner (DialogOwner), so the window manager keeps it in front of that window and a dialog centres
// over it; an Escape that neither a control nor the window itself takes closes a non-modal tool window, as it closes
// a dialog.
class TWindowOwnerFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_deliveringEscape = false;
};

class TQtMessageBoxHandler;
class TQtProgressBoxHandler;
class TQtFileDialogHandler;
class TQtCredentialsHandler;

// The Qt boxes for the lifetime of the object; the handlers that were installed before come back after it.
class TWidgetHandlers {
public:
    TWidgetHandlers();
    ~TWidgetHandlers();
    TWidgetHandlers(const TWidgetHandlers&) = delete;
    TWidgetHandlers& operator=(const TWidgetHandlers&) = delete;

private:
    std::unique_ptr<TQtMessageBoxHandler> m_boxes;
    std::unique_ptr<TQtProgressBoxHandler> m_progress;
    std::unique_ptr<TQtFileDialogHandler> m_fileDialogs;
    std::unique_ptr<TQtCredentialsHandler> m_credentials;
    TScopedInstall<IMessageBoxHandler> m_boxesInstalled;
    TScopedInstall<IProgressBoxHandler> m_progressInstalled;
    TScopedInstall<IFileDialogHandler> m_fileDialogsInstalled;
    TScopedInstall<ICredentialsHandler> m_credentialsInstalled;
};

} // namespace kivo
