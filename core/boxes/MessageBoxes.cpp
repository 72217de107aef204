/*
 * Builds a request for each kind of box, sends it through show() and turns the 1-based number of
 * the pressed button into what the caller expects: an id, a button number, edited text or a
 * yes/no. Reporting a stop box has to come before show(), which rewrites ICON_DEFAULT to
 * ICON_STOP. The box handler and the error manager sit in two process-wide holders; without a box
 * handler show() logs the box and answers by itself.
 */
#include "core/boxes/MessageBoxes.h"

#include "core/StringUtils.h"
#include "core/errors/HandledException.h"
#include "core/errors/LogInterface.h"
#include "core/users/ServicePasswords.h"

#include <QDebug>

#include <memory>

namespace kivo {

namespace {

// Set while HandleError runs: an error manager that opens a stop box on this thread would
// otherwise report again without end. Other threads have their own flag and still report.
thread_local bool t_reporting = false;

// A stop-icon box goes to the error log before it is shown, whatever the answer; never recursively.
void reportStopBox(int icon, const QString& message, const QString& userText, const QString& method)
{
    IErrorManager* em = MessageErrorManagerInstance().Peek();
    if (icon != ICON_STOP || !em || t_reporting)
        return;
    t_reporting = true;
    em->HandleError(
        QString(), EHandledException(message, QStringLiteral("EHandledException"), userText, method, false));
    t_reporting = false;
}

// What every box request starts with; the lines are the text split at CR.
TMessageBoxRequest boxRequest(
    TBoxKind kind, QObject* owner, const QString& caption, const QString& text, int icon, int helpContext)
{
    TMessageBoxRequest r;
    r.Kind = kind;
    r.Owner = owner;
    r.Caption = caption;
    r.Text = text;
    r.Lines = SplitText(text, QChar(13));
    r.Icon = icon;
    r.HelpContext = helpContext;
    return r;
}

// Without a handler the default button counts as pressed: DefaultButton 2 answers 2, and 0 answers
// -1. QStringList::value() yields an empty string for index -1, so a box without a default can
// still be logged.
TMessageBoxAnswer show(TMessageBoxRequest& r)
{
    if (r.Icon == ICON_DEFAULT)
        r.Icon = ICON_STOP; // the stop picture, already not reported
    if (IMessageBoxHandler* h = GetMessageBoxHandler())
        return h->Show(r);
    qInfo().noquote() << "[box]" << r.Caption << ":" << r.Text << "->" << (r.Buttons.value(r.DefaultButton - 1));
    TMessageBoxAnswer a;
    a.PressedButton = r.DefaultButton > 0 ? r.DefaultButton : -1;
    if (r.Kind == TBoxKind::PasswordBox)
        a.PressedButton = -1; // nobody can type a password here
    return a;
}

} // namespace

TManagerInstance<IMessageBoxHandler>& MessageBoxHandlerInstance()
{
    static TManagerInstance<IMessageBoxHandler> instance;
    return instance;
}

void SetMessageBoxHandler(IMessageBoxHandler* handler)
{
    MessageBoxHandlerInstance().Install(handler);
}

IMessageBoxHandler* GetMessageBoxHandler()
{
    return MessageBoxHandlerInstance().Peek();
}

TManagerInstance<IErrorManager>& MessageErrorManagerInstance()
{
    static TManagerInstance<IErrorManager> instance;
    return instance;
}

void SetMessageErrorManager(IErrorManager* manager)
{
    if (manager)
        MessageErrorManagerInstance().Install(manager);
}

void ClearMessageErrorManager()
{
    // Installs null directly, because SetMessageErrorManager ignores it; later stop boxes are
    // shown without a report.
    MessageErrorManagerInstance().Install(nullptr);
}

TButtonSet MessageBoxButtons(int buttons)
{
    switch (buttons) {
    case MB_OKCANCEL:
        return {{QStringLiteral("OK"), QStringLiteral("Cancel")}, 1, 2};
    case MB_ABORTRETRYIGNORE:
        return {{QStringLiteral("Abort"), QStringLiteral("Retry"), QStringLiteral("Ignore")}, 1, 1};
    case MB_YESNOCANCEL:
        return {{QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")}, 1, 3};
    case MB_YESNO:
        // No button has the cancel role here; a box closed without a button still gives IDCANCEL
        // through MessageBoxResult.
        return {{QStringLiteral("Yes"), QStringLiteral("No")}, 1, 0};
    case MB_RETRYCANCEL:
        return {{QStringLiteral("Retry"), QStringLiteral("Cancel")}, 1, 2};
    default:
        return {{QStringLiteral("OK")}, 1, 0};
    }
}

// Relies on the order of the ids and of the captions in MessageBoxButtons. Abort, Retry and Ignore
// are 3 to 5, so button 2 gives 2 + 2 = IDRETRY; Yes and No are 6 and 7, so button 1 gives 1 + 5 =
// IDYES. Cancel does not follow on from Yes and No or from Retry, so it is mapped by hand.
int MessageBoxResult(int buttons, int n)
{
    if (n <= 0)
        return IDCANCEL;
    switch (buttons) {
    case MB_OK:
    case MB_OKCANCEL:
        return n;
    case MB_ABORTRETRYIGNORE:
        return n + 2;
    case MB_YESNOCANCEL:
        return n == 1 || n == 2 ? n + 5 : IDCANCEL;
    case MB_YESNO:
        return n + 5;
    case MB_RETRYCANCEL:
        return n == 1 ? IDRETRY : IDCANCEL;
    default:
        return IDOK;
    }
}

// "Save All" has its blank at index 4, so "&" goes in at 5. An empty caption becomes a lone "&".
QString ButtonCaptionWithAccelerator(const QString& caption)
{
    const qsizetype blank = caption.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return QLatin1Char('&') + caption;
    QString s = caption;
    s.insert(blank + 1, QLatin1Char('&'));
    return s;
}

int ZEPMessageBox(QObject* owner, const QString& text, const QString& caption, int buttons, int icon, int helpContext)
{
    reportStopBox(icon, caption + QLatin1Char(' ') + text, text, QStringLiteral("ZEPMessageBox"));
    TMessageBoxRequest r = boxRequest(TBoxKind::MessageBox, owner, caption, text, icon, helpContext);
    const TButtonSet set = MessageBoxButtons(buttons);
    r.Buttons = set.Captions;
    r.DefaultButton = set.DefaultButton;
    r.CancelButton = set.CancelButton;
    return MessageBoxResult(buttons, show(r).PressedButton);
}

namespace {

// The first button is the default and the last one cancels. A single button gets no cancel role,
// yet closing the box still returns 1; with three buttons closing returns 3. With an empty list
// and nothing pressed the result is 0.
int defBox(TMessageBoxRequest& r)
{
    r.DefaultButton = r.Buttons.isEmpty() ? 0 : 1;
    r.CancelButton = r.Buttons.size() >= 2 ? int(r.Buttons.size()) : 0;
    const int n = show(r).PressedButton;
    // Closed without a button: the last button counts as pressed (it is the cancel button).
    return n > 0 ? n : int(r.Buttons.size());
}

} // namespace

int ZEPDefMessageBox(QObject* owner, const QString& text, const QString& caption, const QString& buttonCaptions,
    int icon, int helpContext)
{
    reportStopBox(icon, caption + QLatin1Char(' ') + text, text, QStringLiteral("ZEPDefMessageBox"));
    TMessageBoxRequest r = boxRequest(TBoxKind::DefMessageBox, owner, caption, text, icon, helpContext);
    // "Save#Discard" gives buttons 1 and 2, the numbers the caller gets back; "#" cannot be part
    // of a caption.
    r.Buttons = SplitText(buttonCaptions, QLatin1Char('#'));
    return defBox(r);
}

int ZEPDefMessageBoxWithGrid(QObject* owner, const QStringList& columnTitles, const TGridFactory& grid,
    const QStringList& buttonCaptions, const QString& caption, const QString& text, int icon, int helpContext)
{
    // The report carries the caption alone; the text above the grid is not part of it.
    reportStopBox(icon, caption, QString(), QStringLiteral("ZEPDefMessageBox"));
    TMessageBoxRequest r = boxRequest(TBoxKind::DefMessageBoxWithGrid, owner, caption, text, icon, helpContext);
    r.Lines = QStringList {text}; // one word-wrapped line
    r.Buttons = buttonCaptions;
    r.ColumnTitles = columnTitles;
    r.Grid = grid;
    return defBox(r);
}

void ZEPTextAlignmentBox(QObject* owner, const QString& text, const QString& caption, QString& resultText,
    int helpContext, const QString& startText, int maxLength, int& alignment, TFontRec& font)
{
    // Emptied up front, so any answer but OK leaves an empty text, while alignment and font keep
    // the caller's values.
    resultText.clear();
    TMessageBoxRequest r = boxRequest(TBoxKind::TextAlignmentBox, owner, caption, text, ICON_NONE, helpContext);
    r.Buttons = QStringList {QStringLiteral("OK"), QStringLiteral("Font..."), QStringLiteral("Cancel")};
    r.DefaultButton = 1;
    r.CancelButton = 3;
    r.StartText = startText;
    r.MaxLength = maxLength;
    r.Alignment = alignment;
    r.Font = font;
    const TMessageBoxAnswer a = show(r);
    if (a.PressedButton == 1) {
        resultText = a.ResultText;
        alignment = a.Alignment;
        font = a.Font;
    }
}

// The result rests on the pressed button, not on the verifier, so a handler may answer 1 only
// after the verifier has accepted an entry. Without a handler the answer is -1 and the result
// false.
bool ZEPPasswordBox(
    QObject* owner, const QString& text, const QString& caption, int helpContext, const TPasswordVerifier& verifier)
{
    TMessageBoxRequest r = boxRequest(TBoxKind::PasswordBox, owner, caption, text, ICON_PASSWORD, helpContext);
    r.Buttons = QStringList {QStringLiteral("OK"), QStringLiteral("Cancel")};
    r.DefaultButton = 1;
    r.CancelButton = 2;
    r.PasswordButton = 1;
    // The verifier sees the scrambled entry only; a refused entry is logged by count, never by its text.
    auto refused = std::make_shared<int>(0);
    // The count is held by pointer so that copies of this std::function go on with the same
    // number. An empty verifier refuses every entry.
    r.Verifier = [verifier, refused, caption](const QString& entry) {
        const bool ok = verifier && verifier(ScrambleText(entry));
        if (!ok) {
            ++*refused;
            const QString detail
                = QStringLiteral("Wrong password entered in \"%1\" (attempt %2)").arg(caption).arg(*refused);
            if (ILogManager* log = GetLogManager())
                log->LogError(detail, QStringLiteral("Password refused"), QStringLiteral("ZEPPasswordBox"));
            else
                qWarning().noquote() << detail;
        }
        return ok;
    };
    return show(r).PressedButton == 1;
}

} // namespace kivo
