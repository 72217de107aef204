#pragma once
// The hints of the plate view and the charts: small info-coloured panels placed at the mouse inside a window
// (TMyHintWindow), hints that can be pinned so they stay (TFixableHintWindow), and chart comments that the user types
// into a box anchored to axis values (TFixableComment). They are panels on their parent window, not windows of
// their own, so they move and clip with it.

#include <QFrame>
#include <QPointer>
#include <QToolButton>

#include <cstdint>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QTimer;

namespace kivo {

class TMyHintWindow : public QFrame {
    Q_OBJECT

public:
    explicit TMyHintWindow(QWidget* parentForm);

    // Draws the text (nothing for an empty text); unless keepPosition, places the hint at the mouse.
    virtual void ShowText(const QString& text, bool keepPosition);
    virtual void HideHint();
    virtual void ShowHint();
    // Places the hint at (x, y) of the parent, flipped at the parent's edges.
    void MoveTo(int x, int y);
    // Frees the hint after the current event, so a hint can be freed from its own handlers.
    void Release();

    QLabel* Image() const { return m_image; }
    // The mouse position in the parent's coordinates; tests replace it.
    static std::function<QPoint(const QWidget* parent)> MousePosition;

protected:
    QPoint MouseInParent() const;
    QWidget* ParentForm() const { return parentWidget(); }

    QLabel* m_image;
};

class TFixableHintWindow : public TMyHintWindow {
    Q_OBJECT

public:
    explicit TFixableHintWindow(QWidget* parentForm);
    ~TFixableHintWindow() override;

    void ShowText(const QString& text, bool keepPosition) override;
    void HideHint() override { HideHint(false); }
    virtual void HideHint(bool force);
    void ShowHint() override { ShowHint(false); }
    virtual void ShowHint(bool noPin);

    virtual void HidePinButton();
    virtual void ShowPinButton();
    // Locking removes the hint's mouse handlers until the matching unlock; reset drops every lock.
    virtual void LockEvents(bool unlock, bool reset = false);

    bool IsFixed() const { return m_pinned; }
    void SetFixedPosition(bool pinned, int left, int top, bool absolute);
    // Toggles pinning as a click on the pin button does.
    void PinButtonClick();

    int32_t LockCount() const { return m_lockCount; }
    QToolButton* PinButton() const { return m_pinButton; }
    QToolButton* SideButton() const { return m_sideButton; }
    QString LastText() const { return m_lastText; }

protected:
    bool EventsEnabled() const { return m_lockCount <= 0; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void DrawPinGlyph();

    int32_t m_lockCount = 1;
    // The buttons sit on the parent window; it may be destroyed first.
    QPointer<QToolButton> m_pinButton;
    bool m_pinned = false;
    QPointer<QToolButton> m_sideButton;
    QTimer* m_hideTimer = nullptr;
    QString m_lastText;
};

class TFixableComment : public TFixableHintWindow {
    Q_OBJECT

public:
    explicit TFixableComment(QWidget* parentForm);
    ~TFixableComment() override;

    // Shows the comment at (x, y) of the parent (-1: the mouse position). A non-blank text is shown at once,
    // a blank one starts editing.
    void ShowAt(int x, int y, const QString& text);
    // A blank text changes nothing.
    void SetText(const QString& text);
    QString GetLine(int index) const;
    int LineCount() const;
    bool GetVisible() const { return isVisible(); }
    double XValue() const { return m_xValue; }
    double YValue() const { return m_yValue; }
    void SetXValue(double value);
    void SetYValue(double value);

    void HidePinButton() override;
    void ShowPinButton() override;
    void LockEvents(bool unlock, bool reset = false) override;
    void RealignCloseButton();

    void StartEditing();
    void StoreText();
    void AdjustSize(bool extraLine);
    void CloseButtonClick();

    bool Editing() const { return m_editing; }
    QPlainTextEdit* Memo() const { return m_memo; }
    QToolButton* CloseButton() const { return m_closeButton; }
    // A comment of the program is being edited.
    static bool AnyCommentEditing();

Q_SIGNALS:
    // The close button hid the comment.
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPlainTextEdit* m_memo;
    QPointer<QToolButton> m_closeButton;
    bool m_editing = false;
    double m_xValue = 0;
    double m_yValue = 0;
};

// Shows (with its close button hidden) or hides a comment.
void SetCommentVisible(TFixableComment* comment, bool visible);

} // namespace kivo
