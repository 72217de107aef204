/*
 * Runs a line edit whose number lives in m_rule, while the widget adds focus, beep, message box
 * and display. Typed text goes from Enter, focus loss or FinishPendingEntry into ValidateEntry,
 * which lets the rule judge it, reports a refusal and rewrites the display through
 * UpdateDisplayText. m_editMode chooses between the raw and the owner's formatted text; m_updating
 * marks the field's own work, so that focus events during it start no further check.
 */
#include "core/widgets/ZEPGuiComponents.h"

#include "core/ProgramServices.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/FormatSettings.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

namespace kivo {

TZEPNumberEntryField::TZEPNumberEntryField(QWidget* parent)
    : QLineEdit(parent)
    , m_rule(SystemFormatSettings().DecimalSeparator)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(QStringLiteral("0"));
}

// Pending events run before this returns, so other handlers may act in between; focusInEvent
// therefore uses AssignValue, which runs none.
void TZEPNumberEntryField::SetValue(const QVariant& value)
{
    AssignValue(value);
    QCoreApplication::processEvents();
}

void TZEPNumberEntryField::AssignValue(const QVariant& value)
{
    m_rule.SetValue(value);
    UpdateDisplayText();
}

bool TZEPNumberEntryField::ValidateEntry()
{
    const TNumberEntryRule::TResult result = m_rule.Validate(text(), [this](QString& errorText) {
        bool error = false;
        if (OnValidateEntry)
            OnValidateEntry(this, errorText, error);
        return !error;
    });
    if (result.Refused) {
        if (!m_allowLeave && focusPolicy() != Qt::NoFocus && isEnabled())
            TakeFocusBack();
        Beep();
        if (!result.ErrorText.isEmpty()) {
            // The message box takes the focus away and gives it back; with the flag set, neither
            // focus handler validates or rewrites the text meanwhile.
            m_updating = true;
            Stop(result.ErrorText, QStringLiteral("Wrong Input Value!"));
            m_updating = false;
        }
    }
    UpdateDisplayText();
    return result.Accepted;
}

void TZEPNumberEntryField::FinishPendingEntry()
{
    if (text() != m_shownText)
        ValidateEntry();
}

void TZEPNumberEntryField::TakeFocusBack()
{
    // Queued: the focus cannot be taken back while it is being handed over.
    QTimer::singleShot(0, this, [this] {
        // Checked again when the timer fires: a valid value set in the meantime leaves the focus
        // where it went.
        if (!m_rule.IsValid() && !m_allowLeave && !hasFocus())
            setFocus(Qt::OtherFocusReason);
    });
}

void TZEPNumberEntryField::UpdateDisplayText()
{
    // Restored at the end rather than cleared, so a caller that had set the flag keeps it.
    const bool wasUpdating = m_updating;
    m_updating = true;
    QString shown = m_rule.StoredText();
    if (OnGetFormatedValue && m_rule.IsValid() && !m_editMode)
        OnGetFormatedValue(this, Value(), shown);
    m_shownText = shown;
    setText(shown);
    update();
    m_updating = wasUpdating;
}

void TZEPNumberEntryField::focusInEvent(QFocusEvent* event)
{
    // Must be set before UpdateDisplayText, which otherwise shows the owner's formatted text for
    // editing.
    m_editMode = true;
    if (!m_updating) {
        UpdateDisplayText();
        // Rebuild the stored text from the number, so the raw value is edited.
        if (m_rule.IsValid()) {
            m_updating = true;
            AssignValue(Value());
            m_updating = false;
        }
    }
    QLineEdit::focusInEvent(event);
    update();
}

void TZEPNumberEntryField::focusOutEvent(QFocusEvent* event)
{
    m_editMode = false;
    if (!m_updating) {
        if (ValidateEntry())
            Q_EMIT EditValueChanged();
        UpdateDisplayText();
        if (!hasFocus())
            Q_EMIT AfterFocusLost();
    }
    QLineEdit::focusOutEvent(event);
    update();
}

void TZEPNumberEntryField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Checked before the base class handles the key, so slots on its returnPressed signal find
        // the new value.
        if (ValidateEntry())
            Q_EMIT EditValueChanged();
    }
    QLineEdit::keyPressEvent(event);
    update();
}

void TZEPNumberEntryField::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (m_rule.IsValid())
        return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect content = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).adjusted(-1, -1, 1, 1);
    QPainter p(this);
    p.setPen(QPen(Qt::red, 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, hence the -1.
    p.drawRect(content.adjusted(0, 0, -1, -1));
}

} // namespace kivo
