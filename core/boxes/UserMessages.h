#pragma once
// One way to tell the user: typed boxes over ZEPMessageBox, shown by the installed box handler (the Qt dialogs in
// the program, the scripted handler in tests and headless runs). A stop box is reported to the error manager
// before it shows, so every error the user sees is in the error log; the others are logged by the handler only.
// LogProblem writes what nobody is shown to the error log as the error manager would.

#include "core/boxes/MessageBoxes.h"

#include <QString>
#include <QStringList>

class QObject;

namespace kivo {

// An OK box with the given icon (ICON_INFORMATION, ICON_WARNING, ICON_STOP, ICON_DEFAULT ...), for callers whose
// icon depends on the case.
void Tell(const QString& text, const QString& caption, int icon, QObject* owner = nullptr);
void Inform(const QString& text, const QString& caption, QObject* owner = nullptr);
void Warn(const QString& text, const QString& caption, QObject* owner = nullptr);
// Reported to the error manager. helpContext -1: no help button.
void Stop(const QString& text, const QString& caption, QObject* owner = nullptr, int helpContext = -1);
// The stop picture without the report: where there is no log yet, or the report was already written.
void StopUnreported(const QString& text, const QString& caption, QObject* owner = nullptr);

// True for Yes; No and the window's close button answer false.
bool AskYesNo(const QString& text, const QString& caption, int icon = ICON_QUESTION, QObject* owner = nullptr);
// True for OK; Cancel and the window's close button answer false.
bool AskOkCancel(const QString& text, const QString& caption, int icon = ICON_QUESTION, QObject* owner = nullptr);
// IDYES, IDNO or IDCANCEL (also for the window's close button).
int AskYesNoCancel(const QString& text, const QString& caption, int icon = ICON_QUESTION, QObject* owner = nullptr);
// A box with buttons of its own (the first is the default, the last cancels): the 1-based number of the button
// pressed; the window's close button answers the last one.
int AskChoice(const QString& text, const QString& caption, const QStringList& buttons, int icon = ICON_QUESTION,
    QObject* owner = nullptr);

// An error-log entry for a fault the program survives without a box: the report the error manager would log for
// a handled exception of the sender (its class name) in methodName. The message also goes to the console as a
// warning, so that it is seen where there is no log.
void LogProblem(const QString& senderName, const QString& message, const QString& methodName);

} // namespace kivo
