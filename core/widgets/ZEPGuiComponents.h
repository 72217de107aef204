#pragma once
// The number entry field of the program's dialogs: a text edit that holds a number, checks what was typed when
// the entry is finished (Enter or leaving the field), keeps the number inside an optional minimum and maximum and,
// while it does not have the focus, shows the number formatted by its owner. An invalid entry gets a red frame and,
// unless allowed otherwise, keeps the focus. The number itself follows TNumberEntryRule; the field adds focus,
// beep and message box.

#include "core/formats/NumberEntryRule.h"

#include <QLineEdit>
#include <QVariant>

#include <cstdint>
#include <functional>

namespace kivo {

class TZEPNumberEntryField : public QLineEdit {
    Q_OBJECT

public:
    static constexpr double NoMinFloat = TNumberEntryRule::NoMinFloat;
    static constexpr double NoMaxFloat = TNumberEntryRule::NoMaxFloat;
    static constexpr int32_t NoMinInt = TNumberEntryRule::NoMinInt;
    static constexpr int32_t NoMaxInt = TNumberEntryRule::NoMaxInt;

    explicit TZEPNumberEntryField(QWidget* parent = nullptr);

    // See TNumberEntryRule.
    QVariant Value() const { return m_rule.Value(); }
    void SetValue(const QVariant& value);
    QVariant MinimumValue() const { return m_rule.MinimumValue(); }
    void SetMinimumValue(const QVariant& value) { m_rule.SetMinimumValue(value); }
    QVariant MaximumValue() const { return m_rule.MaximumValue(); }
    void SetMaximumValue(const QVariant& value) { m_rule.SetMaximumValue(value); }

    bool AllowFloat() const { return m_rule.AllowFloat(); }
    void SetAllowFloat(bool allow) { m_rule.SetAllowFloat(allow); }
    bool ClearWrongInput() const { return m_rule.ClearWrongInput(); }
    void SetClearWrongInput(bool clear) { m_rule.SetClearWrongInput(clear); }
    bool AllowLeaveEntryOnWrongInput() const { return m_allowLeave; }
    void SetAllowLeaveEntryOnWrongInput(bool allow) { m_allowLeave = allow; }
    // The decimal separator of this field's own number format.
    QChar DecimalSeparator() const { return m_rule.DecimalSeparator(); }
    void SetDecimalSeparator(QChar separator) { m_rule.SetDecimalSeparator(separator); }

    int32_t IntValue() const { return m_rule.IntValue(); }
    double FloatValue() const { return m_rule.FloatValue(); }
    bool EditMode() const { return m_editMode; }
    bool IsValid() const { return m_rule.IsValid(); }
    bool Updating() const { return m_updating; }
    QString StoredText() const { return m_rule.StoredText(); }

    // The text shown while the field does not have the focus.
    std::function<void(QObject* sender, const QVariant& value, QString& formattedValue)> OnGetFormatedValue;
    // Lets the owner refuse an entry, with a message when it gives one.
    std::function<void(QObject* sender, QString& errorText, bool& error)> OnValidateEntry;

    // Checks the finished entry; true when it was accepted and changed the value (or mended an invalid field).
    bool ValidateEntry();
    // Checks what was typed and not yet checked, as leaving the field would, so a pressed button sees it. The text
    // the field shows itself (the owner's formatted value, say "2 min 30 s") is no entry and is not checked again.
    void FinishPendingEntry();
    void UpdateDisplayText();

Q_SIGNALS:
    // An accepted entry changed the value.
    void EditValueChanged();
    void AfterFocusLost();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void AssignValue(const QVariant& value);
    void TakeFocusBack();

    TNumberEntryRule m_rule;
    QString m_shownText; // what UpdateDisplayText wrote
    bool m_editMode = false;
    bool m_updating = false;
    bool m_allowLeave = false;
};

} // namespace kivo
