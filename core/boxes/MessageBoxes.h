#pragma once
// The program-wide message boxes as non-GUI code calls them. The entry points build the box (lines, buttons,
// default and cancel), report stop-icon boxes to the error manager and map the pressed button to the result;
// an installed handler shows the box: the Qt dialogs in the program, a scripted handler in tests and headless runs.

#include "core/Manager.h"

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace kivo {

class IErrorManager;

// Windows ids of the pressed button, as callers compare them.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
// Button sets of ZEPMessageBox.
enum : int {
    MB_OK = 0,
    MB_OKCANCEL = 1,
    MB_ABORTRETRYIGNORE = 2,
    MB_YESNOCANCEL = 3,
    MB_YESNO = 4,
    MB_RETRYCANCEL = 5,
};
// Icons: 0 is the stop picture without the error-log report, 99 no icon.
enum : int {
    ICON_DEFAULT = 0,
    ICON_STOP = 16,
    ICON_QUESTION = 32,
    ICON_WARNING = 48,
    ICON_INFORMATION = 64,
    ICON_PASSWORD = 80,
    ICON_NONE = 99,
};

// A font as the comment box hands it back (no GUI types in the core).
struct TFontRec {
    QString Name = QStringLiteral("DejaVu Sans");
    double PointSize = 8;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    quint32 Color = 0; // $00BBGGRR
    friend bool operator==(const TFontRec&, const TFontRec&) = default;
};

// Left 0, right 1, centre 2.
enum TTextAlignment : int { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// Checks a password entry; the entry never leaves the box except to this routine.
using TPasswordVerifier = std::function<bool(const QString& entry)>;
// Builds the caller's comparison grid under the text; returns the control, parented to the given widget.
using TGridFactory = std::function<QObject*(QObject* parent)>;

enum class TBoxKind { MessageBox, DefMessageBox, DefMessageBoxWithGrid, TextAlignmentBox, PasswordBox };

struct TMessageBoxRequest {
    TBoxKind Kind = TBoxKind::MessageBox;
    QObject* Owner = nullptr;
    QString Caption;
    QString Text; // as given
    QStringList Lines; // the text as the box stacks it
    int Icon = ICON_NONE;
    int HelpContext = -1;
    QStringList Buttons; // captions as given, without accelerators
    int DefaultButton = 0; // 1-based, 0 none
    int CancelButton = 0; // 1-based, 0 none
    int PasswordButton = 0; // 1-based button that checks the password, 0 none
    // grid box
    QStringList ColumnTitles;
    TGridFactory Grid;
    // comment box
    QString StartText;
    int MaxLength = -1;
    int Alignment = taLeftJustify;
    TFontRec Font;
    // password box
    TPasswordVerifier Verifier;
};

struct TMessageBoxAnswer {
    int PressedButton = -1; // 1-based; -1 when closed without a button
    QString ResultText; // comment box: the text; password box (scripted): the entry to try
    int Alignment = taLeftJustify;
    TFontRec Font;
};

class IMessageBoxHandler {
public:
    virtual ~IMessageBoxHandler() = default;
    // Shows the box modally. For a password box the handler keeps it open until the verifier accepts an entry
    // for the password button, or the box is cancelled.
    virtual TMessageBoxAnswer Show(const TMessageBoxRequest& request) = 0;
};

// The holder of the box handler, installed by the widget layer (nothing installed: boxes answer with their
// default button and are logged); tests use TScopedInstall on it.
TManagerInstance<IMessageBoxHandler>& MessageBoxHandlerInstance();
void SetMessageBoxHandler(IMessageBoxHandler* handler);
IMessageBoxHandler* GetMessageBoxHandler();

// The holder of the error manager that stop-icon boxes report to (none: they are not reported).
TManagerInstance<IErrorManager>& MessageErrorManagerInstance();
// Sets it; nil is ignored (set once at start-up).
void SetMessageErrorManager(IErrorManager* manager);
// Clears it again (program end).
void ClearMessageErrorManager();

int ZEPMessageBox(
    QObject* owner, const QString& text, const QString& caption, int buttons, int icon, int helpContext = -1);
int ZEPDefMessageBox(QObject* owner, const QString& text, const QString& caption, const QString& buttonCaptions,
    int icon, int helpContext = -1);
int ZEPDefMessageBoxWithGrid(QObject* owner, const QStringList& columnTitles, const TGridFactory& grid,
    const QStringList& buttonCaptions, const QString& caption, const QString& text, int icon, int helpContext);
void ZEPTextAlignmentBox(QObject* owner, const QString& text, const QString& caption, QString& resultText,
    int helpContext, const QString& startText, int maxLength, int& alignment, TFontRec& font);
bool ZEPPasswordBox(
    QObject* owner, const QString& text, const QString& caption, int helpContext, const TPasswordVerifier& verifier);

// The button captions of a ZEPMessageBox button set, with the default and cancel buttons (1-based, 0 none).
struct TButtonSet {
    QStringList Captions;
    int DefaultButton = 1;
    int CancelButton = 0;
};
TButtonSet MessageBoxButtons(int buttons);
// The Windows id for a pressed button number of a button set; IDCANCEL when none was pressed.
int MessageBoxResult(int buttons, int pressedButton);
// The caption with its accelerator: "&" before it when it holds no blank, else right after its first blank.
QString ButtonCaptionWithAccelerator(const QString& caption);

} // namespace kivo
