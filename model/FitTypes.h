#pragma once
// The fit vocabulary: fit types, their fixed names (which also name the curve-fit library's fitters and are
// stored as "FitMethod"), the captions of the method lists, equation texts and result parameter names.
// The curve-fit library compiles this unit into itself, so it depends on QtCore only.

#include "core/BaseClasses.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kivo {

enum TFitType : uint8_t {
    ftUndef,
    ftLinReg,
    ftDoseResp,
    ftPointToPoint,
    ftSegmReg,
    ftPolynom2,
    ftPolynom3,
    ftCubicSpline,
    ftHyperbel,
    ftExponential
};
inline constexpr int FitTypeCount = 10;

// Enumerator names as stored in XML ("ftLinReg" ...), in ordinal order.
inline constexpr const char* const TFitTypeNames[] = {
    "ftUndef",
    "ftLinReg",
    "ftDoseResp",
    "ftPointToPoint",
    "ftSegmReg",
    "ftPolynom2",
    "ftPolynom3",
    "ftCubicSpline",
    "ftHyperbel",
    "ftExponential",
};

// One selectable fit method of a method list.
class TFitTypeClass {
public:
    TFitTypeClass() = default;
    TFitTypeClass(TFitType type, const QString& name, const QString& caption, bool xLog = false, bool yLog = false);

    QString Name = QStringLiteral("Unknown fit type"); // identifies the fitter ("FitMethod")
    QString Caption = QStringLiteral("Unknown fit type"); // shown in method lists
    TFitType FitType = ftUndef;
    bool KeepName1 = false; // set by the kinetic-fit method list for the exponential fit; nothing reads it
    bool XValuesLog = false;
    bool KeepName2 = false; // as KeepName1
    bool YValuesLog = false;
};
using TFitTypesArray = std::vector<TFitTypeClass>;

class TFitObj;

QString GetFitTypeName(TFitType type);
// Exact, case-sensitive match of a name of the name table; ftUndef when none matches.
TFitType FitTypeFromName(const QString& text);
QString FitTypeToEnumName(TFitType type);
// Exact match of an enumerator name ("ftLinReg"); ftUndef when none matches.
TFitType FitTypeFromEnumName(const QString& text);
QString GetFitDisplayName(TFitType type, bool keepName1, bool keepName2, bool xLog, bool yLog);
// Two-line texts separate their lines by a single carriage return.
QString GetFitEquationText(TFitType type, bool xLog, bool yLog);
void GetFitParameterNames(const TFitObj& settings, TSArray& names);
TSArray GetFitParameterNames(TFitType type);
QString GetLogAxisMarks(TFitType type, bool xLog, bool yLog);

} // namespace kivo
