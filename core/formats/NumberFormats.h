#pragma once
// The format manager: the one way numbers become text for display, print and export, and the way typed numbers
// are read back. Every value belongs to a value class with a built-in format; 17 standard formats that the user may
// override cover groups of classes; some calculation kinds show a class in the format of another. Module state,
// main thread only.

#include "core/Enumerations.h"
#include "core/formats/FormatSettings.h"

#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kivo {

enum TValueClass : uint8_t {
    vConcentration,
    vDilution,
    vTimeTo,
    vCV,
    vRawData,
    vOd,
    vmOD,
    vTrans,
    vChannelCalc,
    vFP,
    vAni,
    vInt,
    vSD,
    vSDKin,
    vKinCalc,
    vCycleTimeS,
    vCycleTimeM,
    vCycleTimeH,
    vTimeFormat,
    vIntervalTime,
    vTemp,
    vMPDimensions,
    vVolumes,
    vWavelength,
    vQualityCalc1,
    vQualityCalc2,
    vRatioCalc,
    vPercentCalc,
    vTwoDigits,
    vCycleInterval,
    vDeltaOD,
    vUnknown,
    vNone
};
inline constexpr int ValueClassCount = vNone + 1;
inline constexpr const char* const TValueClassNames[]
    = {"vConcentration", "vDilution", "vTimeTo", "vCV", "vRawData", "vOd", "vmOD", "vTrans", "vChannelCalc", "vFP",
        "vAni", "vInt", "vSD", "vSDKin", "vKinCalc", "vCycleTimeS", "vCycleTimeM", "vCycleTimeH", "vTimeFormat",
        "vIntervalTime", "vTemp", "vMPDimensions", "vVolumes", "vWavelength", "vQualityCalc1", "vQualityCalc2",
        "vRatioCalc", "vPercentCalc", "vTwoDigits", "vCycleInterval", "vDeltaOD", "vUnknown", "vNone"};
static_assert(std::size(TValueClassNames) == ValueClassCount);
inline TEnumNames EnumNames(TValueClass)
{
    return TValueClassNames;
}

// General: fixed-point, scientific outside the plain-notation limits. Float: always fixed-point. Science: always
// scientific with an exponent that is a multiple of 3. Any other value formats as scientific.
enum TNumberFormat : uint8_t { tnGeneral, tnFloat, tnScience };
inline constexpr const char* const TNumberFormatNames[] = {"tnGeneral", "tnFloat", "tnScience"};
inline TEnumNames EnumNames(TNumberFormat)
{
    return TNumberFormatNames;
}

// One number format: decimals, notation, and whether the decimals are padded with zeros.
struct TNumberFormatDef {
    int32_t Digits = 0;
    TNumberFormat Format = tnGeneral;
    bool Fixed = false;
    friend bool operator==(const TNumberFormatDef&, const TNumberFormatDef&) = default;
};
inline bool SameNumberFormat(const TNumberFormatDef& a, const TNumberFormatDef& b)
{
    return a == b;
}

// The format record that views keep per column or plate. Explicit: its own digits, format and fixed switch are
// used instead of the class's current format.
struct TNumberFormatRec {
    TValueClass ValueClass = vNone;
    bool Explicit = false;
    int32_t Digits = 0;
    TNumberFormat Format = tnGeneral;
    bool Fixed = false;
    TNumberFormatDef Def() const { return {Digits, Format, Fixed}; }
    friend bool operator==(const TNumberFormatRec&, const TNumberFormatRec&) = default;
};

// One of the 17 standard formats that the user can override.
struct TUserChangableFormat {
    TValueClass Key = vNone;
    bool UserDefined = false; // "FormatUserDef"
    int32_t Digits = 0;
    TNumberFormat Format = tnGeneral;
    bool Fixed = false;
    QString Caption;
    std::vector<TValueClass> Covers;
    bool CoversClass(TValueClass c) const;
};
inline constexpr int StandardFormatCount = 17;
using TStandardFormats = std::array<TUserChangableFormat, StandardFormatCount>;

// The time units of kinetic axes, in this order.
enum TTimeUnit : uint8_t { tuHours, tuMinutes, tuSeconds, tuMilliseconds, tuMicroseconds };
struct TTimeFactor {
    double Factor; // from seconds
    const char* Short;
    const char* Long;
};
extern const TTimeFactor TimeFactors[5];

// Settings of the program-user group "StandardNumberFormats" besides the formats themselves.
struct TNumberFormatOptions {
    int32_t MaxPreDecDigits = 6; // plain notation up to 10^n
    int32_t MaxAfterDecDigits = 6; // plain notation down to 10^-n; also the digits of FormatFloatGeneral
    int32_t KinTimesAllwaysInSec = 0; // 0 automatic, 1 seconds (milliseconds below the border), 2 clock time
    double KinTimesLowerBorder = 300; // seconds above which minutes are used
    double KinTimesUpperBorder = 18000; // seconds from which hours are used
    double KinTimesSecondMilliSecondBorder = 2; // seconds below which milliseconds are used
    QString KinTimeFormat = QStringLiteral("hh:mm:ss"); // clock-time pattern; every m is minutes
};

// The start-up state: default options and limits, no absorbance handler, no user-defined standard format,
// absorbance mode OD, cycle mode off, decimal-separator mode 0 (the system locale's separators).
void InitNumberFormats();

TNumberFormatOptions GetNumberFormatOptions();
// Stores the options and recomputes the plain-notation limits.
void SetNumberFormatOptions(const TNumberFormatOptions& options);
// The time separator of the program-wide format settings ("TimeSeparator"); kept across separator-mode changes.
void SetTimeSeparator(QChar separator);

// True when the current test run's kinetic axis counts cycles, false when it counts intervals.
void SetCycleMode(bool cycles);
bool GetCycleMode();

QString FormatValue(const QVariant& value, const TNumberFormatRec& format, bool allowTrimming, TProcessType processType,
    bool noTimeForms = false);
// The text of a well value wherever it shows: plate, table, their prints and the CSV export. "overflow" for an
// infinite number, the text of its missing-value kind for NaN (ConcentrationStatusTexts), a text as it stands, else
// FormatValue with trimming in the format for the process that made the value.
QString WellValueText(
    const QVariant& value, const TNumberFormatRec& format, TProcessType processType, uint8_t missingKind = 1);
QString FormatNumber(TNumberFormat format, int digits, const TFormatSettings& settings, double value, bool fixed);
// With the program-wide format settings.
QString FormatNumber(TNumberFormat format, int digits, double value, bool fixed);
QString FormatFloatGeneral(double value); // "-" for NaN
QString FormatFloat3Digits(double value); // empty for NaN

// A typed number; NaN when the text is no number. A single "," or "." is the decimal mark whatever the current
// separator; a second one makes the text no number. "E" or "e" after the mantissa marks an exponent, and
// "m x b E n" stands for m times b to the power n.
double StrToValue(const QString& text);
// False exactly when StrToValue gives NaN (value untouched then).
bool TryStrToValue(const QString& text, double& value);
// A number as the current format settings write it, and nothing else: blanks around, a sign, digits with at most
// one decimal separator of the settings, an exponent ("E", a sign, digits). False otherwise (value untouched), so
// "A1", "1-2" and "1,5" under a "." separator stay texts.
bool TryTextToNumber(const QString& text, double& value);

TNumberFormatDef GetDefaultNumberFormat(TValueClass valueClass);
TNumberFormatDef GetCurrentNumberFormat(TValueClass valueClass);
TNumberFormatDef GetFormatForProcess(TValueClass valueClass, TProcessType processType);
TNumberFormatRec InitNumberFormat(TValueClass valueClass, TProcessType processType);
int GetFormatDigits(const TNumberFormatRec& format, TProcessType processType);
QString GetNumberEditRegex(const TNumberFormatRec& format, TProcessType processType);

QString GetValueAxisCaption(int unit, const TNumberFormatRec& format, TMessTypID messType);
void GetEnzymeAxisCaptions(TEnzymEquations equation, TSlopeType slopeType, const QString& concentrationUnit,
    bool shortCaptions, QString& xCaption, QString& yCaption);
// The time unit of a kinetic axis of total seconds. Outputs not named by the rule stay as the caller set them.
void ChooseTimeUnit(TMessTypID messType, bool timeResolved, double totalSeconds, double& factor,
    TValueClass& valueClass, QString& longUnit, QString& shortUnit);

// The standard formats; after changing them, RecomputeCurrentFormats.
TStandardFormats& StandardFormats();
QString GetUserFormatsXML();
// A text that does not parse changes nothing.
void SetUserFormatsFromXML(const QString& xml);
void RecomputeCurrentFormats();

// 0: the system locale's separators; 1: "." as decimal and " " as thousands separator.
void SetDecimalSeparatorMode(uint16_t mode);
uint16_t GetDecimalSeparatorMode();

// dsEqual is stored as dsAbsAsOd; the registered handler hears every change.
void SetAbsorbanceDisplayMode(TDisplaySettings mode);
TDisplaySettings GetAbsorbanceDisplayMode();
using TAbsorbanceModeHandler = std::function<void(TDisplaySettings)>;
void SetAbsorbanceModeHandler(TAbsorbanceModeHandler handler);

void UpdateScientificLimits();

} // namespace kivo
