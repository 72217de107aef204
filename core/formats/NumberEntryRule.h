#pragma once
// What a number entry field does with a finished entry, without the field: parsing with either decimal mark,
// holding the number inside the limits, the owner's veto and the revert of a refused entry. The widget
// (core/widgets/ZEPGuiComponents.h) keeps focus, beep and the message box.

#include <QChar>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

namespace kivo {

class TNumberEntryRule {
public:
    static constexpr double NoMinFloat = -1.7e308;
    static constexpr double NoMaxFloat = 1.7e308;
    static constexpr int32_t NoMinInt = -2147483647;
    static constexpr int32_t NoMaxInt = 2147483647;

    explicit TNumberEntryRule(QChar decimalSeparator = QLatin1Char('.'))
        : m_decimalSeparator(decimalSeparator)
    { }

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
    // A refused entry empties the text instead of keeping the last accepted one.
    bool ClearWrongInput() const { return m_clearWrongInput; }
    void SetClearWrongInput(bool clear) { m_clearWrongInput = clear; }
    QChar DecimalSeparator() const { return m_decimalSeparator; }
    void SetDecimalSeparator(QChar separator) { m_decimalSeparator = separator; }
    // The display separator changed: a valid field keeps its number and the text it shows (the owner's) takes the
    // new separator; an invalid entry stays as typed.
    void ReapplyDecimalSeparator(QChar separator, QString& shownText);

    int32_t IntValue() const { return m_intValue; }
    double FloatValue() const { return m_floatValue; }
    // False from a refused entry until the next accepted one.
    bool IsValid() const { return m_isValid; }
    // The text of the last accepted entry or written value (the limit when the entry was limited).
    const QString& StoredText() const { return m_storedText; }

    struct TResult {
        bool Accepted = false; // the entry was taken (a changed number, or one that mends an invalid field)
        bool Refused = false; // no number, or the owner refused it; the number is as before
        bool Limited = false; // the number was held at a limit
        QString ErrorText; // the owner's message for a refused entry, else NotANumberText for no number
    };
    // Called after a number was taken (Value shows it); false refuses it, with a message in errorText or none.
    using TOwnerCheck = std::function<bool(QString& errorText)>;
    // An entry that equals the held number of a valid field is neither accepted nor refused.
    TResult Validate(const QString& entered, const TOwnerCheck& ownerCheck = {});

    // "%.15g" with "E" for the exponent and the field's separator.
    QString FormatFloat(double value) const;
    // Digits, one decimal mark (".", "," or the field's separator), sign and exponent only; a magnitude beyond the
    // double range is held at NoMaxFloat, one below it is zero.
    bool ParseFloat(const QString& text, double& value) const;
    // What a refused entry that is no number is told ("Wrong Input Value!" is the box's caption).
    static QString NotANumberText(const QString& entered);

private:
    int32_t m_intValue = 0;
    double m_floatValue = 0;
    bool m_isValid = true;
    QString m_storedText;
    double m_minFloat = NoMinFloat;
    double m_maxFloat = NoMaxFloat;
    int32_t m_minInt = NoMinInt;
    int32_t m_maxInt = NoMaxInt;
    bool m_allowFloat = true;
    bool m_clearWrongInput = false;
    QChar m_decimalSeparator;
};

} // namespace kivo
