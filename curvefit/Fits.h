#pragma once
// The fit routines of the types. Each works in the fitted space on valid points sorted by X and fills the
// model's numbers, its validity and the fit state.

#include "curvefit/FitModel.h"
#include "curvefit/LevMar.h"

#include <cstdint>

namespace kivo::cf {

struct TFitInput {
    const double* X = nullptr; // fitted space, ascending
    const double* Y = nullptr;
    const double* lnX = nullptr; // ln x of the 4-parameter fit
    double* work = nullptr; // n doubles of scratch for the 4-parameter fit's start values
    int n = 0;
    bool forceThroughZero = false;
    double bottom = kNaN, top = kNaN; // fixed plateaus of the 4-parameter fit, y units; NaN = free
    int maxIterations = 200;
    LevMarPath path = LevMarPath::fast; // the reference steps only for the tests that compare the two
};

struct TFitOutput {
    TFitModel model; // type, flags and data range are set by the caller
    uint8_t state = 1;
    FitDiagnostics diagnostics;
    int referenceRuns = 0; // solver runs whose outcome the reference steps decided
};

// Fit states besides the solver's.
enum : uint8_t { fsNone = 0, fsException = 1, fsOk = 4, fsDivergent = 5, fsMaxIterations = 6, fsDegenerate = 19 };

void FitLine(const TFitInput& in, TFitOutput& out);
void FitPolynomial(const TFitInput& in, int degree, TFitOutput& out);
void FitSegmental(const TFitInput& in, TFitOutput& out);
void FitKnots(const TFitInput& in, TFitOutput& out); // point to point and cubic spline
void FitDoseResponse(const TFitInput& in, TFitOutput& out);
void FitHyperbola(const TFitInput& in, TFitOutput& out);
void FitExponential(const TFitInput& in, TFitOutput& out);

// Start values in the solver's space, where x (Michaelis-Menten) and the responses are multiplied by their unit
// scales. The 4-parameter fit works on ln x; its plateaus are fixed where fixedB or fixedT is not NaN, and sign is
// the direction of the curve (+1 rising, -1 falling).
struct DoseResponseStart {
    double b = kNaN, t = kNaN, s = kNaN, theta = kNaN, sign = 1;
};
DoseResponseStart StartDoseResponse(const TFitInput& in, double yScale, double ySpan, double fixedB, double fixedT);
Vec<2> StartHyperbola(const TFitInput& in, double xScale, double yScale); // Vmax, Km

// r² = 1 - SSE/SST of the prepared model over the points; SST centred unless told otherwise, NaN when 0.
double RSquared(const TFitInput& in, const TFitModel& model, bool centred, double* sse = nullptr);
// The centred r² from a sum of squared residuals in units of the responses times 2^-ilogb(max |Y|), the unit scale
// the nonlinear fits solve in: the solver's own sum, so that no pass over the points recomputes it.
double RSquaredOfScaledSse(const TFitInput& in, double scaledSse);

} // namespace kivo::cf
