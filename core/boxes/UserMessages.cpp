/*
 * Wraps ZEPMessageBox and ZEPDefMessageBox in calls that fix the buttons, and for some the icon,
 * and turn the pressed button into a plain answer where two outcomes are enough. LogProblem stands
 * apart: it shows no box and writes to the console and the error log.
 */
#include "core/boxes/UserMessages.h"

#include "core/errors/ErrorManager.h"
#include "core/errors/HandledException.h"
#include "core/errors/LogInterface.h"

#include <QDebug>

namespace kivo {

void Tell(const QString& text, const QString& caption, int icon, QObject* owner)
{
    ZEPMessageBox(owner, text, caption, MB_OK, icon);
}

void Inform(const QString& text, const QString& caption, QObject* owner)
{
    ZEPMessageBox(owner, text, caption, MB_OK, ICON_INFORMATION);
}

void Warn(const QString& text, const QString& caption, QObject* owner)
{
    ZEPMessageBox(owner, text, caption, MB_OK, ICON_WARNING);
}

void Stop(const QString& text, const QString& caption, QObject* owner, int helpContext)
{
    ZEPMessageBox(owner, text, caption, MB_OK, ICON_STOP, helpContext);
}

void StopUnreported(const QString& text, const QString& caption, QObject* owner)
{
    // ICON_DEFAULT instead of ICON_STOP keeps this box out of the error report that Stop triggers.
    ZEPMessageBox(owner, text, caption, MB_OK, ICON_DEFAULT);
}

bool AskYesNo(const QString& text, const QString& caption, int icon, QObject* owner)
{
    return ZEPMessageBox(owner, text, caption, MB_YESNO, icon) == IDYES;
}

bool AskOkCancel(const QString& text, const QString& caption, int icon, QObject* owner)
{
    return ZEPMessageBox(owner, text, caption, MB_OKCANCEL, icon) == IDOK;
}

int AskYesNoCancel(const QString& text, const QString& caption, int icon, QObject* owner)
{
    return ZEPMessageBox(owner, text, caption, MB_YESNOCANCEL, icon);
}

int AskChoice(const QString& text, const QString& caption, const QStringList& buttons, int icon, QObject* owner)
{
    // The labels travel as one text, "Retry" and "Skip" as "Retry#Skip", so a label must not
    // contain '#' itself.
    return ZEPDefMessageBox(owner, text, caption, buttons.join(QLatin1Char('#')), icon);
}

void LogProblem(const QString& senderName, const QString& message, const QString& methodName)
{
    qWarning().noquote() << message;
    // Built but not thrown: it only carries the message and method name into the report.
    const EHandledException e(message, HandledKind(), QString(), methodName, false);
    // Without a log manager the console line above is the only trace.
    if (ILogManager* log = GetLogManager())
        log->LogError(TErrorManager::ComposeReport(senderName, e), ExceptionClassName(e),
            senderName.isEmpty() ? QStringLiteral("ErrorManager") : senderName);
}

} // namespace kivo
