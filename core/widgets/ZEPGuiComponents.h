#pragma once
// The number entry field of the program's dialogs: a text edit that holds a number, checks what was typed when
// the entry is finished (Enter or leaving the field), keeps the number inside an optional minimum and maximum and,
// while it does not have the focus, shows the number formatted by its owner. An invalid entry gets a red frame and,
// unless allowed otherwise, keeps the focus.

#include <QLineEdit>
#include <QVariant>

#include <cstdint>
#include <functional>

namespace kivo {

class TZEPNumberEntryField : public QLineEdit {
    Q_OBJECT

public:
    static constexpr double NoMinFloat = -1.7e308;
    static constexpr double NoMaxFloat = 1.7e308;
    static constexpr int32_t NoMinInt = -2147483647;
    static constexpr int32_t NoMaxInt = 2147483647;

    explicit TZEPNumberEntryField(QWidget* parent = nullptr);

    // A float variant with AllowFloat, else an integer variant. Writing applies no limit; a non-numeric variant
    // gives the lower limits and an empty text.
    QVariant Value() const;
    void SetValue(const QVariant& value);
    // The limit of the current mode; an empty variant when it is NaN. A non-numeric variant removes the limit.
    QVariant MinimumValue() const;
    void SetMinimumValue(const QVariant& value);
    QVariant MaximumValue() const;
    void SetMaximumValue(const QVariant& value);

    bool AllowFloat() const { return m_allowFloat; }
    void SetAllowFloat(bool allow) { m_allowFloat = allow; }
    bool ClearWrongInput() const { return m_clearWrongInput; }
    void SetClearWrongInput(bool clear) { m_clearWrongInput = clear; }
    bool AllowLeaveEntryOnWrongInput() const { return m_allowLeave; }
    void SetAllowLeaveEntryOnWrongInput(bool allow) { m_allowLeave = allow; }
    // The decimal separator of this field's own number format.
    QChar DecimalSeparator() const { return m_decimalSeparator; }
    void SetDecimalSeparator(QChar separator) { m_decimalSeparator = separator; }

    int32_t IntValue() const { return m_intValue; }
    double FloatValue() const { return m_floatValue; }
    bool EditMode() const { return m_editMode; }
    bool IsValid() const { return m_isValid; }
    bool Updating() const { return m_updating; }
    QString StoredText() const { return m_storedText; }

    // The text shown while the field does not have the focus.
    std::function<void(QObject* sender, const QVariant& value, QString& formattedValue)> OnGetFormatedValue;
    // Lets the owner refuse an entry, with a message when it gives one.
    std::function<void(QObject* sender, QString& errorText, bool& error)> OnValidateEntry;

    // Checks the finished entry; true when it was accepted and changed the value (or mended an invalid field).
    bool ValidateEntry();
    void UpdateDisplayText();

Q_SIGNALS:
    // An accepted entry changed the value.
    void editValueChanged();
    void afterFocusLost();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void assignValue(const QVariant& value);
    QString formatFloat(double value) const;
    bool parseFloat(const QString& text, double& value) const;
    void takeFocusBack();

    int32_t m_intValue = 0;
    double m_floatValue = 0;
    bool m_editMode = false;
    bool m_isValid = true;
    bool m_updating = false;
    QString m_storedText;
    double m_minFloat = NoMinFloat;
    double m_maxFloat = NoMaxFloat;
    int32_t m_minInt = NoMinInt;
    int32_t m_maxInt = NoMaxInt;
    bool m_allowFloat = true;
    bool m_clearWrongInput = false;
    bool m_allowLeave = false;
    QChar m_decimalSeparator;
};

} // namespace kivo
