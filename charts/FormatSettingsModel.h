#pragma once
// The rules of the three number format dialogs: the program-wide settings ("Number Format Settings", its
// data-type rows, hints, reset and confirm), one format against its standard ("Change Format Settings") and the
// limits of the automatic time display. The dialogs in charts/widgets show the controls; what is read, compared
// and stored in the format manager (core/formats/NumberFormats.h) is decided here.

#include "core/formats/NumberFormats.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace kivo {

// One row of the data-type table as its controls show it.
struct TFormatRowControls {
    bool Scientific = false; // "Scientific", else "Floating Point"
    int32_t Digits = 0;
    bool DigitsValid = true; // the entry holds an integer from 0 to 17
    bool Fixed = false;
    bool Switch = true; // switch to scientific
    // Digits and both check boxes only with "Floating Point".
    bool DetailsEnabled() const { return !Scientific; }
};
TFormatRowControls LoadFormatRow(const TNumberFormatDef& format);
// An invalid digits entry keeps the loaded digits.
TNumberFormatDef ReadFormatRow(const TFormatRowControls& row, int32_t loadedDigits);

struct TFormatRow {
    TValueClass Key = vNone;
    QString Name;
    TFormatRowControls Controls;
    int32_t LoadedDigits = 0;
    TNumberFormatDef Default;
};

// Why OK left the settings dialog open.
enum class TFormatConfirm { Stored, MissingTimeFormat, MissingTimeSeparator };

class TFormatSettingsModel {
public:
    static inline constexpr int RowHeight = 30;
    static QStringList DecimalSeparatorItems(); // "from operating system", "english/US format"
    static QStringList TimeFormatItems();
    // The time display's radio buttons: automatic, in seconds, the user's format.
    static int32_t TimeModeOf(bool seconds, bool userFormat) { return seconds ? 1 : (userFormat ? 2 : 0); }

    // Showing: the dialog's values from the format manager; systemSeparator is the operating system's decimal
    // separator (the choice of mode is offered only when it is not ".").
    void Load(QChar systemSeparator);
    bool SeparatorChoiceEnabled() const { return m_systemSeparator != QLatin1Char('.'); }
    // The decimal separator of the chosen mode.
    QChar DecimalSeparator() const;
    QString DecimalSeparatorText() const; // "(Decimal separator: , )"

    // An exponent entry changed; an invalid entry changes no limit.
    void SetMaxExponent(int32_t exponent, bool valid);
    void SetMinExponent(int32_t exponent, bool valid);
    QString HintFixed() const;
    QString HintSwitch() const;
    QString MaxLabel() const; // "[= 1000000]"
    QString MinLabel() const;

    // "Default" of one row; Reset All: every row, the exponents 6 and 6 and the system's separator, in the
    // dialog only (OK stores them like any other change).
    void ResetRow(size_t row);
    void ResetAll();

    // OK: the time checks first, so that a refused OK stores nothing; then the exponents, the separator mode (with
    // the CSV separator rule), the rows, the time display. changed: something differs from before.
    TFormatConfirm Confirm(bool& changed);
    static QString MessageText(TFormatConfirm result);
    static QString MessageCaption(TFormatConfirm result);

    uint16_t DecimalSeparatorMode = 0;
    int32_t MaxExponent = 6;
    bool MaxExponentValid = true;
    int32_t MinExponent = 6;
    bool MinExponentValid = true;
    int32_t TimeMode = 0; // 0 automatic, 1 in seconds, 2 the user's format
    QString TimeFormatText;
    QString TimeSeparatorText;
    std::vector<TFormatRow> Rows;

private:
    QChar m_systemSeparator = QLatin1Char('.');
    double m_maxLimit = 1e6;
    double m_minLimit = 1e-6;
    double m_rememberedMinuteLimit = 300;
    double m_rememberedHourLimit = 18000;
};

// "Change Format Settings": one format against its standard.
class TNumberSettingsState {
public:
    struct TControls {
        bool Scientific = false;
        bool Switch = true;
        int32_t Digits = 0;
        bool Fixed = false;
    };

    static QString GroupCaption(const QString& caption); // " Number Format Settings " for a blank one
    void SetFormat(const TNumberFormatRec& current, const TNumberFormatRec& standard);
    TControls Controls() const;
    // A control changed: false (and the message text) when the digits entry is no integer from 0 to the minimum
    // exponent; the other choices are taken anyway.
    bool DataChanged(const TControls& controls, bool digitsValid, QString& message);
    bool Defaulted() const { return SameNumberFormat(Current.Def(), Standard.Def()); }
    // Digits, fixed and switch only with the floating-point representation.
    static bool DetailsEnabled(bool floatingPoint) { return floatingPoint; }
    void ResetToStandard() { Current = Standard; }
    static int32_t MaxDigits(); // the minimum exponent
    static QString SwitchText();
    static QString FixedText();
    static QString ExampleText();

    TNumberFormatRec Current;
    TNumberFormatRec Standard;
};

// The label after one limit of the advanced time dialog: "1 second and", "2 seconds and"; the hour limit
// without " and".
QString AdvancedKinLimitText(double seconds, bool hourLimit);

// "Advanced Kinetic Display Format Settings": the three limits of the automatic time display, in seconds.
struct TAdvancedKinLimit {
    double Seconds = 0;
    bool Valid = true; // the entry holds a number
};
struct TAdvancedKinLimits {
    TAdvancedKinLimit Milliseconds; // milliseconds below it
    TAdvancedKinLimit Minutes; // minutes from it
    TAdvancedKinLimit Hours; // hours from it
};
// The limits the format manager holds.
TAdvancedKinLimits LoadAdvancedKinLimits();
// OK: the valid limits into the format manager; an invalid entry keeps its limit.
void StoreAdvancedKinLimits(const TAdvancedKinLimits& limits);

} // namespace kivo
