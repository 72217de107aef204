#pragma once
// The numbers of one fitted curve and everything computed from them: evaluation, CalcY and CalcX. A result is
// evaluated only from these numbers, so a saved and reloaded curve gives bit-identical values.

#include "model/CurveFitInterface.h"

#include <QVarLengthArray>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace kivo::cf {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Table entries of a type before the ECx entries, and which of them carry the model (must be finite).
int ParamCount(TFitType type);
bool IsModelParam(TFitType type, int index);
// The library's own parameter names, in table order (ParamCount of them); the 4-parameter fit's third name is the
// midpoint name.
using ParamNameList = std::array<QString, 8>;
ParamNameList ParamNames(TFitType type, const QString& midpointName);
// Whether a type fits on log x / log y when the flag asks for it.
bool HonoursLogX(TFitType type);
bool HonoursLogY(TFitType type);
// Points and distinct x values a type needs.
int MinimumPoints(TFitType type, bool forceThroughZero, int freePlateaus);

// A model's table numbers: room for the longest list (segmental, 8) in place, so a fit allocates none.
using TParamValues = QVarLengthArray<double, 8>;

struct TFitModel {
    TFitType type = ftUndef;
    bool valid = false;
    bool xLog = false, yLog = false; // the axes reported (the 4-parameter fit echoes the x flag)
    double dataXMin = kNaN, dataXMax = kNaN; // x units
    TParamValues params; // table order, without the ECx entries
    std::vector<double> knotX, knotY; // fitted space, point to point and spline
    double xSwitch = kNaN; // segmental change-over point, fitted space

    // Derived by Prepare().
    bool logX = false, logY = false; // transforms of the fitted space
    double lo = kNaN, hi = kNaN, tol = 0;
    double lnIP = kNaN, plB = kNaN, plT = kNaN;
    std::vector<double> m2; // spline second derivatives

    // Computes the derived numbers; call after the stored numbers are set.
    void Prepare();
    // The fitted-space curve at X (no range check).
    double Eval(double X) const;
    // The 4-parameter curve at ln X.
    double EvalLnX(double lnX) const;
    uint8_t CalcY(double& y, double x) const;
    uint8_t CalcX(double& x, double y) const;
};

} // namespace kivo::cf
