/*
 * Condenses one curve fit into a single call for the tests. RunFit copies a FitSettings into the
 * library's own settings, fits with a new fitter and returns both codes with the result in a
 * FitRun. Param and Y read through that result, so check the codes first: a refused fit leaves it
 * null.
 */
#pragma once
// Runs the library's fitters the way the fit processes do: a fitter, Fit, GetResult.

#include "curvefit/CurveFitter.h"
#include "model/CurveFitInterface.h"
#include "tests/support/NumericExpect.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace kivo::test {

struct FitRun {
    uint8_t code = 0; // of Fit
    uint8_t state = 0; // of GetResult
    std::unique_ptr<TCurveFitResult> result;

    double Param(const char* name) const
    {
        // Decoded as UTF-8 so that names such as r² are found.
        return result->GetParameterTable()->GetValueByName(QString::fromUtf8(name));
    }
    double Y(double x) const
    {
        double y;
        // Any code but 15 becomes NaN, which fails every closeness check.
        return result->CalcY(y, x) == 15 ? y : NaN;
    }
};

struct FitSettings {
    bool xLog = false, yLog = false, throughZero = false;
    // NaN leaves a plateau free; a number fixes it.
    double bottom = NaN, top = NaN;
    std::vector<int> ecx = {};
    int maxIterations = 200;
};

inline FitRun RunFit(
    TFitType type, const std::vector<double>& x, const std::vector<double>& y, const FitSettings& s = {})
{
    cf::TCurveFitter fitter(type, CurveFitConfig {s.maxIterations});
    TFitObj settings;
    settings.SetFitType(type);
    settings.XValuesLog = s.xLog;
    settings.YValuesLog = s.yLog;
    settings.ForceTroughZero = s.throughZero;
    settings.Bottom = s.bottom;
    settings.Top = s.top;
    settings.ECxValues = s.ecx;
    FitRun run;
    run.code = fitter.Fit(x, y, 1, settings);
    run.state = fitter.GetResult(run.result);
    return run;
}

// y = f(x) at the given x.
inline std::vector<double> Sample(const std::vector<double>& x, const std::function<double(double)>& f)
{
    std::vector<double> y;
    for (double v : x)
        y.push_back(f(v));
    return y;
}

// Scaled by the larger magnitude, so 0 matches only 0 when rel is below 1, and NaN matches
// nothing.
inline bool RelClose(double a, double b, double rel)
{
    return std::fabs(a - b) <= rel * std::max(std::fabs(a), std::fabs(b));
}

} // namespace kivo::test
