#pragma once
// The one dialog form behind every message box: an icon at the left, a text area of stacked lines and controls,
// and a centred row of buttons; the dialog grows to fit what is added and is centred on the main window. Other
// dialogs build their own content on it (radio buttons, check boxes, edits). TQtMessageBoxHandler shows the
// program-wide boxes with it.

#include "core/boxes/MessageBoxContent.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace kivo {

// Kinds of the objects in the text area.
enum : uint8_t { dokLabel = 0, dokCheckBox = 1, dokRadioButton = 2, dokEdit = 4, dokControl = 5 };

struct TDialogObject {
    uint8_t Kind = dokLabel;
    QWidget* Control = nullptr;
    bool Centered = false;
    int32_t Height = 0; // the height the object takes in the stack
};
using TDialogObjects = std::vector<TDialogObject>;

// Picture numbers of the dialog icons (38 x 38).
enum : int { diStop = 0, diQuestion = 1, diWarning = 2, diInformation = 3, diPassword = 4, DialogIconCount = 5 };

class TZEPDialog : public QDialog {
    Q_OBJECT

public:
    // With a bitmap: a null one gives a dialog without icon. The parent is the given widget, else the main
    // window when it is shown.
    TZEPDialog(QWidget* parent, const QPixmap& bitmap, int helpContext);
    // With an icon: picture iconIndex of the dialog icons; an index outside them leaves the icon empty.
    TZEPDialog(QWidget* parent, int iconIndex, int helpContext);
    ~TZEPDialog() override;

    static QPixmap DialogIcon(int index);

    virtual int AddTextLine(const QString& text, bool centered);
    int AddRadioButton(const QString& caption, bool checked, bool centered);
    int AddCheckBox(const QString& caption, bool checked, bool centered);
    QLineEdit* AddEdit(const QString& startText, bool centered);
    // A plain-text memo of 200 x 100 pixels; maxLength applies when it is 0 or more.
    QTextEdit* AddMemo(const QString& startText, const TFontRec& font, bool centered, int maxLength);
    int AddControl(QWidget* control, bool centered);
    // 1-based number of the button. A button captioned "Help" opens the help topic and stays; a password button
    // closes only for an accepted entry; every other button closes the dialog with its number.
    int AddButton(const QString& caption, bool isDefault, bool isCancel, bool checksPassword);
    // A button as the box content describes it, its caption shown as given there.
    int AddButton(const TBoxButton& button);
    // Gives button n a click action instead of closing the dialog ("Font...").
    void SetButtonAction(int button, std::function<void()> action);

    int GetCheckedRadioIndex() const;
    std::vector<int> GetCheckedBoxes() const;
    // Adds the masked password edit under the objects; entries are checked by the verifier.
    void SetPassword(const TPasswordVerifier& verifier);

    // Recomputes the text area's height, the client height and the vertical centring.
    void UpdateLayout(bool force);

    int PressedButton() const { return m_pressedButton; }
    int TextIndent() const { return m_textIndent; }
    void SetTextIndent(int indent) { m_textIndent = indent; }
    int HelpContext() const { return m_helpContext; }
    QWidget* TextAreaPanel() const { return m_textArea; }
    QLabel* ImagePlace() const { return m_imagePlace; }
    const std::vector<QPushButton*>& Buttons() const { return m_buttons; }
    const TDialogObjects& Objects() const { return m_objects; }
    QLineEdit* PasswordEdit() const { return m_passwordEdit; }
    int RefusedPasswords() const { return m_refused; }
    // How long the password edit stays locked after the last refusal.
    int LastRetryWaitMs() const { return m_lastWait; }

    // Presses button n as a click would (tests, keyboard handling).
    void ClickButton(int button);

    // Milliseconds the password edit stays locked per refused entry (the wait grows with each refusal).
    static int PasswordRetryStepMs;
    static int PasswordRetryMaxMs;

protected:
    int AddObject(uint8_t kind, QWidget* control, bool centered, int height);
    void FitWidth(QWidget* control);
    void ArrangeButtons();
    void ResetLayout(const QPixmap& bitmap);
    void PositionOnShow();
    int ButtonHeight() const { return m_buttonHeight; }
    void SetClientSize(int width, int height);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ButtonClicked(int n);
    void CheckPassword(int n);

    QWidget* m_textArea = nullptr;
    QLabel* m_imagePlace = nullptr;
    std::vector<QPushButton*> m_buttons;
    std::vector<std::function<void()>> m_actions;
    std::vector<bool> m_checksPassword;
    TDialogObjects m_objects;
    QPixmap m_bitmap;
    TPasswordVerifier m_verifier;
    QLineEdit* m_passwordEdit = nullptr;
    int m_pressedButton = -1;
    int m_textIndent = 0;
    int m_helpContext = -1;
    int m_buttonHeight = 25;
    int m_iconWidth = 0;
    int m_refused = 0;
    int m_lastWait = 0;
    int m_cancelButton = 0;
};

// Its text line is one word-wrapped label of 300 x 45 pixels.
class TZEPGridDialog : public TZEPDialog {
    Q_OBJECT

public:
    using TZEPDialog::TZEPDialog;
    int AddTextLine(const QString& text, bool centered) override;
};

// Shows the program-wide boxes modally with TZEPDialog, laid out from MessageBoxContent.
class TQtMessageBoxHandler : public IMessageBoxHandler {
public:
    TMessageBoxAnswer Show(const TMessageBoxRequest& request) override;

    // The font dialog of the comment box; tests replace it. False when the user cancelled.
    static std::function<bool(QFont& font, QWidget* parent)> ChooseFont;
    // Called with each dialog just before it runs modally (tests drive the dialog from here).
    static std::function<void(TZEPDialog* dialog)> BeforeShow;
};

// The comment box's alignment in Qt terms and back (left 0, right 1, centre 2).
Qt::Alignment ToQtAlignment(int alignment);
int FromQtAlignment(Qt::Alignment alignment);

} // namespace kivo
