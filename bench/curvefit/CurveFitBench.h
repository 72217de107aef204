#pragma once
// What the curve-fit benchmarks share: fitters through the library's public path and the counters of a fit set.

#include "model/CurveFitInterface.h"
#include "tests/curvefit/SeededCurves.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace kivo::bench {

inline constexpr const char* kFourParameterFit = "4-Parameter fit";
inline constexpr const char* kMichaelisMentenFit = "Michaelis-Menten fit";

// A new fitter of the library's manager.
std::unique_ptr<ICurveFitter> Fitter(const char* name);

struct KivoFit {
    uint8_t state = 0;
    FitDiagnostics diagnostics;
    std::vector<double> params; // table order
};

// One fit through the public path, unweighted, default settings.
KivoFit FitCurve(ICurveFitter& fitter, const test::SeededCurve& c);

// The counter "time per fit" of a benchmark whose iteration fits fitsPerIteration curves.
void SetPerFit(benchmark::State& state, int fitsPerIteration);

} // namespace kivo::bench
