#pragma once
// The program's shared vocabulary: the enumerations of calculation kinds, measurement settings and process kinds,
// the identifier names of their values, and the fixed texts that name them on screen and in reports. The
// identifier names ("CALCID_AVG", "tpRawData") are written into XML and settings documents and read back, so they
// are part of the file formats.

#include "core/SemaIds.h"
#include "core/XmlValues.h"

#include <QString>

#include <cstdint>
#include <iterator>
#include <vector>

namespace kivo {

// Enumerations with the identifier name of every value, by ordinal.

enum TStatCalc : int {
    CALCID_AVG,
    CALCID_STDDEV,
    CALCID_STDDEVN,
    CALCID_CV,
    CALCID_CVN,
    CALCID_MIN,
    CALCID_MAX,
    CALCID_MEDIAN,
    CALCID_SUM
};
inline constexpr const char* const TStatCalcNames[] = {"CALCID_AVG", "CALCID_STDDEV", "CALCID_STDDEVN", "CALCID_CV",
    "CALCID_CVN", "CALCID_MIN", "CALCID_MAX", "CALCID_MEDIAN", "CALCID_SUM"};

enum TCorrectionCalc : int {
    CORRID_BLANK,
    CORRID_AVGALLBLANKS,
    CORRID_NEGCONTRL,
    CORRID_AVGALLNEGCONTRL,
    CORRID_BASELINE
};
inline constexpr const char* const TCorrectionCalcNames[]
    = {"CORRID_BLANK", "CORRID_AVGALLBLANKS", "CORRID_NEGCONTRL", "CORRID_AVGALLNEGCONTRL", "CORRID_BASELINE"};

enum TChannelCalc : int {
    CHCALCID_RATIO,
    CHCALCID_POLARIZATION,
    CHCALCID_ANISOTROPY,
    CHCALCID_INTENSITY,
    CHCALCID_DELTAF
};
inline constexpr const char* const TChannelCalcNames[]
    = {"CHCALCID_RATIO", "CHCALCID_POLARIZATION", "CHCALCID_ANISOTROPY", "CHCALCID_INTENSITY", "CHCALCID_DELTAF"};

enum TQualityCalc : int { QCCALCID_ZPRIME, QCCALCID_SB, QCCALCID_SN, QCCALCID_PERCENTRATIO };
inline constexpr const char* const TQualityCalcNames[]
    = {"QCCALCID_ZPRIME", "QCCALCID_SB", "QCCALCID_SN", "QCCALCID_PERCENTRATIO"};

enum TGoodBad : int { gbGoodBad, gbGoodBadUnknown };
inline constexpr const char* const TGoodBadNames[] = {"gbGoodBad", "gbGoodBadUnknown"};

enum THorVert : int { hvVertical, hvHorizontal, hvUndefined };
inline constexpr const char* const THorVertNames[] = {"hvVertical", "hvHorizontal", "hvUndefined"};

enum TDirections : int {
    dBiLeftHorTop,
    dBiRightHorTop,
    dUniLeftHorTop,
    dUniRightHorTop,
    dBiLeftHorBottom,
    dBiRightHorBottom,
    dUniLeftHorBottom,
    dUniRightHorBottom,
    dBiLeftVerTop,
    dBiRightVerTop,
    dUniLeftVerTop,
    dUniRightVerTop,
    dBiLeftVerBottom,
    dBiRightVerBottom,
    dUniLeftVerBottom,
    dUniRightVerBottom,
    dUndefined
};
inline constexpr const char* const TDirectionsNames[] = {"dBiLeftHorTop", "dBiRightHorTop", "dUniLeftHorTop",
    "dUniRightHorTop", "dBiLeftHorBottom", "dBiRightHorBottom", "dUniLeftHorBottom", "dUniRightHorBottom",
    "dBiLeftVerTop", "dBiRightVerTop", "dUniLeftVerTop", "dUniRightVerTop", "dBiLeftVerBottom", "dBiRightVerBottom",
    "dUniLeftVerBottom", "dUniRightVerBottom", "dUndefined"};

enum TKineticCalc : int {
    KINID_SLOPE,
    KINID_TIMETOTHRESH,
    KINID_TIMETOMAX,
    KINID_SUM,
    KINID_AVERAGE,
    KINID_MAXIMUM,
    KINID_MINIMUM,
    KINID_SDN,
    KINID_SD,
    KINID_CVN,
    KINID_CV,
    KINID_MAXSLOPE,
    KINID_TIMETOMAXSLOPE,
    KINID_MEDIAN
};
inline constexpr const char* const TKineticCalcNames[] = {"KINID_SLOPE", "KINID_TIMETOTHRESH", "KINID_TIMETOMAX",
    "KINID_SUM", "KINID_AVERAGE", "KINID_MAXIMUM", "KINID_MINIMUM", "KINID_SDN", "KINID_SD", "KINID_CVN", "KINID_CV",
    "KINID_MAXSLOPE", "KINID_TIMETOMAXSLOPE", "KINID_MEDIAN"};

enum TSlopeType : int { stHour, stMin, stSec, stmSec, stmySec };
inline constexpr const char* const TSlopeTypeNames[] = {"stHour", "stMin", "stSec", "stmSec", "stmySec"};

enum TRangeCalc : int { RGCALCID_MINUS, RGCALCID_DIV, RGCALCID_PLUS, RGCALCID_MULT };
inline constexpr const char* const TRangeCalcNames[]
    = {"RGCALCID_MINUS", "RGCALCID_DIV", "RGCALCID_PLUS", "RGCALCID_MULT"};

enum TConcentrCalc : int { CCCALCID_MINUS, CCCALCID_DIV_K_C, CCCALCID_DIV_C_K, CCCALCID_PERCENTDEV };
inline constexpr const char* const TConcentrCalcNames[]
    = {"CCCALCID_MINUS", "CCCALCID_DIV_K_C", "CCCALCID_DIV_C_K", "CCCALCID_PERCENTDEV"};

enum TSmoothTypes : int { ST_FLOATINGAVG };
inline constexpr const char* const TSmoothTypesNames[] = {"ST_FLOATINGAVG"};

enum TEnzymEquations : int { EE_MICHAELIS, EE_LINEWEAVER, EE_EADIE, EE_SCATCHARD, EE_HANES };
inline constexpr const char* const TEnzymEquationsNames[]
    = {"EE_MICHAELIS", "EE_LINEWEAVER", "EE_EADIE", "EE_SCATCHARD", "EE_HANES"};

enum TSpectrumDataCalcType : int { scDifference, scRatio };
inline constexpr const char* const TSpectrumDataCalcTypeNames[] = {"scDifference", "scRatio"};

enum TEvalSrc : int { esUndef, esParamDB, esMeasDB };
inline constexpr const char* const TEvalSrcNames[] = {"esUndef", "esParamDB", "esMeasDB"};

enum TGridTypes : int { gtNone, gtOrbital, gtMatrix, gtUserDefined };
inline constexpr const char* const TGridTypesNames[] = {"gtNone", "gtOrbital", "gtMatrix", "gtUserDefined"};

enum TWellShapes : int { wsRound, wsSquare, wsUndef };
inline constexpr const char* const TWellShapesNames[] = {"wsRound", "wsSquare", "wsUndef"};

enum TShakeMode : int {
    smNoShake,
    smShakeBfCycl,
    smShakeAfCycl,
    smShakeBfFCycl,
    smShakeAfFCycl,
    smShakeAfInjCycl,
    smShakeBfPlRead
};
inline constexpr const char* const TShakeModeNames[] = {"smNoShake", "smShakeBfCycl", "smShakeAfCycl", "smShakeBfFCycl",
    "smShakeAfFCycl", "smShakeAfInjCycl", "smShakeBfPlRead"};

enum TReaderLongId : int {
    rdIdQuendo,
    rdIdVaskerPernat,
    rdIdMirloPernat,
    rdIdSaffelPernat,
    rdIdVaskerHalvar,
    rdIdMirloHalvar,
    rdIdSaffelHalvar,
    rdIdOrdwinHalvar,
    rdIdUndef
};
inline constexpr const char* const TReaderLongIdNames[] = {"rdIdQuendo", "rdIdVaskerPernat", "rdIdMirloPernat",
    "rdIdSaffelPernat", "rdIdVaskerHalvar", "rdIdMirloHalvar", "rdIdSaffelHalvar", "rdIdOrdwinHalvar", "rdIdUndef"};

enum TMessPos : int { mpBottom, mpTop, mpUndef };
inline constexpr const char* const TMessPosNames[] = {"mpBottom", "mpTop", "mpUndef"};

enum TMessMode : int { mmWellmode, mmPlatemode, mmUnknown };
inline constexpr const char* const TMessModeNames[] = {"mmWellmode", "mmPlatemode", "mmUnknown"};

enum TMessTypID : int {
    MESSID_FLUO1,
    MESSID_FLUOM,
    MESSID_POLAR1,
    MESSID_ABSORP,
    MESSID_LUMI,
    MESSID_NEPHEL,
    MESSID_TRF2,
    MESSID_DUALLUMI,
    MESSID_DUALFLUO,
    MESSID_ALPHA,
    MESSID_TRF,
    MESSID_SPECTRO,
    MESSID_UNDEF
};
inline constexpr const char* const TMessTypIDNames[]
    = {"MESSID_FLUO1", "MESSID_FLUOM", "MESSID_POLAR1", "MESSID_ABSORP", "MESSID_LUMI", "MESSID_NEPHEL", "MESSID_TRF2",
        "MESSID_DUALLUMI", "MESSID_DUALFLUO", "MESSID_ALPHA", "MESSID_TRF", "MESSID_SPECTRO", "MESSID_UNDEF"};

enum TContentID : int {
    CONTID_SAMPLE,
    CONTID_BLANK,
    CONTID_STANDARD,
    CONTID_CONTROL,
    CONTID_NEGCONTROL,
    CONTID_POSCONTROL,
    CONTID_UNDEF
};
inline constexpr const char* const TContentIDNames[] = {"CONTID_SAMPLE", "CONTID_BLANK", "CONTID_STANDARD",
    "CONTID_CONTROL", "CONTID_NEGCONTROL", "CONTID_POSCONTROL", "CONTID_UNDEF"};

enum TOrbitalMode : int { oNone, oLinear, oOrbital, oDoubleOrbital };
inline constexpr const char* const TOrbitalModeNames[] = {"oNone", "oLinear", "oOrbital", "oDoubleOrbital"};

enum TDisplaySettings : int { dsEqual, dsAbsAsmOD, dsAbsAsOd, dsAbsAsTrans };
inline constexpr const char* const TDisplaySettingsNames[] = {"dsEqual", "dsAbsAsmOD", "dsAbsAsOd", "dsAbsAsTrans"};

enum TProcessType : int {
    tpUnknown,
    tpRawData,
    tpReplicateStat,
    tpCorrections,
    tpChannelCalc,
    tpKineticCalculation,
    tpTableCalculation,
    tpStandardsCalculation,
    tpGoodBad,
    tpWellStat,
    tpSmoothCurve,
    tpConcentrations,
    tpQuality,
    tpFormula,
    tpEnzymKinetic,
    tpScalingCurve,
    tpDiffCurve,
    tpSpecCalc,
    tpKineticCurveFit,
    tpKineticFitResult
};
inline constexpr const char* const TProcessTypeNames[] = {"tpUnknown", "tpRawData", "tpReplicateStat", "tpCorrections",
    "tpChannelCalc", "tpKineticCalculation", "tpTableCalculation", "tpStandardsCalculation", "tpGoodBad", "tpWellStat",
    "tpSmoothCurve", "tpConcentrations", "tpQuality", "tpFormula", "tpEnzymKinetic", "tpScalingCurve", "tpDiffCurve",
    "tpSpecCalc", "tpKineticCurveFit", "tpKineticFitResult"};
static_assert(std::size(TStatCalcNames) == CALCID_SUM + 1);
static_assert(std::size(TCorrectionCalcNames) == CORRID_BASELINE + 1);
static_assert(std::size(TChannelCalcNames) == CHCALCID_DELTAF + 1);
static_assert(std::size(TQualityCalcNames) == QCCALCID_PERCENTRATIO + 1);
static_assert(std::size(TGoodBadNames) == gbGoodBadUnknown + 1);
static_assert(std::size(THorVertNames) == hvUndefined + 1);
static_assert(std::size(TDirectionsNames) == dUndefined + 1);
static_assert(std::size(TKineticCalcNames) == KINID_MEDIAN + 1);
static_assert(std::size(TSlopeTypeNames) == stmySec + 1);
static_assert(std::size(TRangeCalcNames) == RGCALCID_MULT + 1);
static_assert(std::size(TConcentrCalcNames) == CCCALCID_PERCENTDEV + 1);
static_assert(std::size(TSmoothTypesNames) == ST_FLOATINGAVG + 1);
static_assert(std::size(TEnzymEquationsNames) == EE_HANES + 1);
static_assert(std::size(TSpectrumDataCalcTypeNames) == scRatio + 1);
static_assert(std::size(TEvalSrcNames) == esMeasDB + 1);
static_assert(std::size(TGridTypesNames) == gtUserDefined + 1);
static_assert(std::size(TWellShapesNames) == wsUndef + 1);
static_assert(std::size(TShakeModeNames) == smShakeBfPlRead + 1);
static_assert(std::size(TReaderLongIdNames) == rdIdUndef + 1);
static_assert(std::size(TMessPosNames) == mpUndef + 1);
static_assert(std::size(TMessModeNames) == mmUnknown + 1);
static_assert(std::size(TMessTypIDNames) == MESSID_UNDEF + 1);
static_assert(std::size(TContentIDNames) == CONTID_UNDEF + 1);
static_assert(std::size(TOrbitalModeNames) == oDoubleOrbital + 1);
static_assert(std::size(TDisplaySettingsNames) == dsAbsAsTrans + 1);
static_assert(std::size(TProcessTypeNames) == tpKineticFitResult + 1);

using TKineticCalcArray = std::vector<TKineticCalc>;

// The identifier table of an enumeration, chosen by the type of the argument.
inline TEnumNames EnumNames(TStatCalc)
{
    return TStatCalcNames;
}
inline TEnumNames EnumNames(TCorrectionCalc)
{
    return TCorrectionCalcNames;
}
inline TEnumNames EnumNames(TChannelCalc)
{
    return TChannelCalcNames;
}
inline TEnumNames EnumNames(TQualityCalc)
{
    return TQualityCalcNames;
}
inline TEnumNames EnumNames(TGoodBad)
{
    return TGoodBadNames;
}
inline TEnumNames EnumNames(THorVert)
{
    return THorVertNames;
}
inline TEnumNames EnumNames(TDirections)
{
    return TDirectionsNames;
}
inline TEnumNames EnumNames(TKineticCalc)
{
    return TKineticCalcNames;
}
inline TEnumNames EnumNames(TSlopeType)
{
    return TSlopeTypeNames;
}
inline TEnumNames EnumNames(TRangeCalc)
{
    return TRangeCalcNames;
}
inline TEnumNames EnumNames(TConcentrCalc)
{
    return TConcentrCalcNames;
}
inline TEnumNames EnumNames(TSmoothTypes)
{
    return TSmoothTypesNames;
}
inline TEnumNames EnumNames(TEnzymEquations)
{
    return TEnzymEquationsNames;
}
inline TEnumNames EnumNames(TSpectrumDataCalcType)
{
    return TSpectrumDataCalcTypeNames;
}
inline TEnumNames EnumNames(TEvalSrc)
{
    return TEvalSrcNames;
}
inline TEnumNames EnumNames(TGridTypes)
{
    return TGridTypesNames;
}
inline TEnumNames EnumNames(TWellShapes)
{
    return TWellShapesNames;
}
inline TEnumNames EnumNames(TShakeMode)
{
    return TShakeModeNames;
}
inline TEnumNames EnumNames(TReaderLongId)
{
    return TReaderLongIdNames;
}
inline TEnumNames EnumNames(TMessPos)
{
    return TMessPosNames;
}
inline TEnumNames EnumNames(TMessMode)
{
    return TMessModeNames;
}
inline TEnumNames EnumNames(TMessTypID)
{
    return TMessTypIDNames;
}
inline TEnumNames EnumNames(TContentID)
{
    return TContentIDNames;
}
inline TEnumNames EnumNames(TOrbitalMode)
{
    return TOrbitalModeNames;
}
inline TEnumNames EnumNames(TDisplaySettings)
{
    return TDisplaySettingsNames;
}
inline TEnumNames EnumNames(TProcessType)
{
    return TProcessTypeNames;
}
inline TEnumNames EnumNames(TSemaTypes)
{
    return TSemaTypesNames;
}
inline TEnumNames EnumNames(TSemaId)
{
    return TSemaIdNames;
}

// The identifier name of a value; empty outside the enumeration.
template <class E> QString EnumToStr(E value)
{
    const TEnumNames names = EnumNames(E {});
    const int i = int(value);
    return i >= 0 && i < int(names.size()) ? QString::fromLatin1(names[size_t(i)]) : QString();
}

// The value of a whole identifier name, compared without regard to case; false (value untouched) when no value
// has that name.
template <class E> bool TryEnumFromName(const QString& name, E& value)
{
    const TEnumNames names = EnumNames(E {});
    for (size_t i = 0; i < names.size(); ++i) {
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) {
            value = E(i);
            return true;
        }
    }
    return false;
}

template <class E> E EnumFromName(const QString& name, E def)
{
    E value = def;
    TryEnumFromName(name, value);
    return value;
}

inline QString SemaIdToStr(TSemaId id)
{
    return EnumToStr(id);
}
inline TSemaId SemaIdFromName(const QString& name)
{
    return EnumFromName(name, SN_Unknown);
}
inline QString SemaTypeToStr(TSemaTypes type)
{
    return EnumToStr(type);
}
inline TSemaTypes SemaTypeFromName(const QString& name)
{
    return EnumFromName(name, tpUndef);
}
inline QString EvalSrcToStr(TEvalSrc src)
{
    return EnumToStr(src);
}
inline TEvalSrc EvalSrcFromName(const QString& name)
{
    return EnumFromName(name, esUndef);
}

// Display texts, by ordinal.

// By TStatCalc.
inline constexpr const char* const StatCalcNames[]
    = {"Average", "Standard deviation", "Standard deviation n", "%CV", "%CV n", "Minimum", "Maximum", "Median", "Sum"};
inline constexpr const char* const StatCalcShortNames[] = {"AVG", "SD", "SDn", "CV", "CVn", "Min", "Max", "M", "SUM"};
// By TCorrectionCalc.
inline constexpr const char* const CorrectionNames[] = {"Blank corrected", "Blank corrected (all groups)",
    "Neg. control correction", "Neg. control correction (all groups)", "Baseline correction"};
inline constexpr const char* const CorrectionShortNames[] = {"B", "BG", "N", "NG", "BLC"};
// By TChannelCalc.
inline constexpr const char* const ChannelCalcNames[] = {"Ratio", "Polarization", "Anisotropy", "Intensity", "Delta F"};
inline constexpr const char* const ChannelCalcShortNames[] = {"R", "P", "A", "I", "DF"};
// By TQualityCalc.
inline constexpr const char* const QualityCalcNames[]
    = {"Z'", "Signal to blank", "Signal to noise", "Percentage calculation"};
inline constexpr const char* const QualityCalcShortNames[] = {"Z", "SB", "SN", "PC"};
// By TGoodBad.
inline constexpr const char* const GoodBadNames[] = {"good / bad", "good / bad / unknown"};
inline constexpr const char* const GoodBadShortNames[] = {"gb", "gbu"};
// By TKineticCalc.
inline constexpr const char* const KineticCalcNames[]
    = {"Slope", "Time to threshold", "Time to max", "Sum", "Average", "Maximum", "Minimum", "Standard deviation n",
        "Standard deviation", "%CV n", "%CV", "Maximum of slope", "Time to max slope", "Median"};
inline constexpr const char* const KineticCalcShortNames[]
    = {"S", "TT", "TMax", "Sum", "AVG", "Max", "Min", "SDn", "SD", "CVn", "CV", "SMax", "TSMax", "Med"};
// By TRangeCalc.
inline constexpr const char* const RangeCalcNames[] = {"minus", "divided by", "plus", "multiplied by"};
inline constexpr const char* const RangeCalcSymbols[] = {"-", "/", "+", "*"};
// By TConcentrCalc.
inline constexpr const char* const ConcentrCalcNames[] = {"Difference of calculated and known concentration",
    "Ratio between known and calculated concentration", "Ratio between calculated and known concentration",
    "Percentage deviation of calculated from known concentration"};
inline constexpr const char* const ConcentrCalcShortNames[]
    = {"Difference", "Ratio known/calc", "Ratio calc/known", "Percentage deviation"};
// By TSmoothTypes.
inline constexpr const char* const SmoothTypeNames[] = {"Moving average"};
inline constexpr const char* const SmoothTypeShortNames[] = {"MA"};
// By TEnzymEquations.
inline constexpr const char* const EnzymEquationNames[]
    = {"Michaelis-Menten fit", "Lineweaver-Burk", "Eadie-Hofstee", "Scatchard", "Hanes-Woolf"};
inline constexpr const char* const EnzymEquationShortNames[] = {"MM", "LB", "EH", "S", "HW"};

// By TSlopeType.
inline constexpr const char* const SlopeUnitNames[] = {"/hour", "/min", "/sec", "/ms", "/µs"};
inline constexpr const auto& SlopeUnitSuffixes = SlopeUnitNames;

// By TMessTypID.
inline constexpr const char* const MessTypeNames[]
    = {"Fluorescence", "Fluorescence", "Polarization", "Absorbance", "Luminescence", "Nephelometry", "TRF",
        "Luminescence", "Fluorescence", "AlphaScreen", "TRF", "Absorbance", "Unknown"};

// The units of values by unit kind: 0 no unit, 16 a unit that the evaluation data gives as text.
inline constexpr const char* const UnitNames[] = {"", "Units", "OD", "mOD", "Transmission in %", "mP", "RFU", "RLU",
    "RNU", "Alphascreen signal", "°C", "%", "s", "Concentrations", "Units per second", "nm", ""};
inline constexpr const auto& UnitTexts = UnitNames;

// The unit kind of the raw values of each measurement type (an index into UnitNames), by TMessTypID.
inline constexpr uint8_t RawDataUnitOfMessType[] = {6, 6, 6, 2, 7, 8, 6, 7, 6, 9, 6, 2, 0};

// By TDisplaySettings.
inline constexpr const char* const DisplaySettingsNames[] = {"", "Abs in mOD", "Abs in OD", "Trans in %"};

// By the status code 0 to 7 of a computed concentration.
inline constexpr const char* const ConcentrationStatusTexts[]
    = {"", "n.a.", " ", "<< std range", "<< Y range", ">> std range", ">> Y range", "ambiguous"};

// By the error code of a curve fit (FitErrorText masks the code).
inline constexpr const char* const FitErrorTexts[] = {"Undefined Error!", "Exception occured during calculation!",
    "Error in external numeric module!", "Not enough standards for this calculation method!", "",
    "Parameter calculation divergent!", "Dose response calculation: Maximum iterations reached!",
    "XY-Parameter size mismatch", "X or Y parameters are empty",
    "Logarithmic scaling is not possible, because Standard concentrations are equal or lower zero",
    "Logarithmic scaling is not possible, because Y values are equal or lower zero",
    "All standard concentrations are equal", "Polynomial degree is outside the allowed range",
    "Error occured during curve calculation!", "Internal Error: Create fit parameter!",
    "Internal Error: Fitter not assigned!", "Logaritmic X values set error!", "Logaritmic Y values set error!",
    "Undefined dose response curve calculation error!", "No valid solution possible!"};

// The field names of the measurement table that always belong to single wells, and the prefixes of its indexed
// per-well fields.
inline constexpr const char* const MeasFieldNames[]
    = {"WELLNUM", "CONTENT", "CH", "TEMP", "KONZ_CHAR", "KONZ_MANT", "DILUTION", "SAMPLEID", "WAVELENGTH"};
inline constexpr const char* const MeasFieldPrefixes[] = {"M", "VOLPUMP"};

// The letter of each content kind, sample to positive control.
inline constexpr const char* const ContentIdLetters[] = {"X", "B", "S", "C", "N", "P"};

static_assert(std::size(SlopeUnitNames) == stmySec + 1);
static_assert(std::size(MessTypeNames) == MESSID_UNDEF + 1);
static_assert(std::size(RawDataUnitOfMessType) == MESSID_UNDEF + 1);
static_assert(std::size(UnitNames) == 17);
static_assert(std::size(DisplaySettingsNames) == dsAbsAsTrans + 1);
static_assert(std::size(ConcentrationStatusTexts) == 8);
static_assert(std::size(FitErrorTexts) == 20);
static_assert(std::size(ContentIdLetters) == CONTID_UNDEF);

// The entry of a text table as a QString; empty outside the table.
template <size_t N> QString TableText(const char* const (&table)[N], int index)
{
    return index >= 0 && size_t(index) < N ? QString::fromUtf8(table[index]) : QString();
}

// The text of a curve-fit error code; only the lowest seven bits count, and codes above 19 have no text.
QString FitErrorText(int code);
// The fit state without error (its text is empty); states compare masked to their lowest seven bits.
inline constexpr int FitStateNoError = 4;

// The content kind of a text's first character ("standard" is a standard); CONTID_UNDEF for other characters
// and for an empty text.
TContentID ContentIdFromText(const QString& text);
// The letter of a content kind; empty for CONTID_UNDEF.
QString ContentIdToLetter(TContentID id);

// The display name of a reader family from its short code ("QU"); "Unknown reader" for other codes.
QString GetReaderFamilyName(const QString& readerCode);

// Conversions through the lookup tables of the rule document (core/TableList.h). Without an installed table list
// every lookup fails quietly.

// Replaces the text by the table's value for it (an empty text when the key is missing); true when the new text is
// not empty. False, text unchanged, when there is no table list or no table of that name.
bool LookupText(QString& text, const QString& tableName);
// As LookupText, but only for integer and boolean texts; other texts give false and stay unchanged.
bool LookupValueText(QString& text, const QString& tableName);
// LookupValueText with the table named after the type ("tpHorVert").
bool LookupSemaValueText(QString& text, TSemaTypes type);

// Stored texts to values: the text, translated through the type's table where that applies, is read as a value
// name; anything else gives the default named in each case.
THorVert HorVertFromText(const QString& text); // hvUndefined
TDirections DirectionFromText(const QString& text); // dUndefined
TGridTypes GridTypeFromText(const QString& text); // gtNone
TMessPos MessPosFromText(const QString& text); // mpUndef
TMessTypID MessTypIdFromText(const QString& text); // MESSID_UNDEF
TMessMode MessModeFromText(const QString& text); // mmUnknown
TShakeMode ShakeModeFromText(const QString& text); // smNoShake
TWellShapes WellShapeFromText(const QString& text); // wsUndef
TOrbitalMode OrbitalModeFromText(const QString& text); // oNone
TReaderLongId ReaderIdFromText(const QString& text); // rdIdUndef

// Display texts from the tables named after a type followed by "Text"; empty when the lookup fails.
QString ShakeModeDisplayText(TShakeMode mode);
QString OrbitalModeDisplayText(TOrbitalMode mode);
QString HorVertDisplayText(THorVert value);
QString MeasModeDisplayText(int mode);

// The number of channels of a measurement type from the table "SP_NoOfChannels"; 0 when missing or no integer.
int GetChannelCountOfMessType(TMessTypID type);
// 2 raised to the largest number in the table "SP_ScanMatrixDim" (1 for an empty table); 0 without the table.
int GetMaxScanMatrixSize();

} // namespace kivo
