// The curve-fit library through its public path: the exported factory, a fitter, Fit, GetResult and the result
// with its table. Synthetic data, fixed by seeds (tests/curvefit/SeededCurves.h).
//
// Each fit set also reports, from one untimed pass over its curves, the mean solver iterations and evaluations
// (one evaluation gives the residuals and the Jacobian), the heap allocations per fit with the result object and
// its table once the fitter has fitted (counted at malloc, which also sees the allocations of Qt's strings), and
// the failed fits.

#include "bench/curvefit/CurveFitBench.h"
#include "tests/support/AllocationCounter.h"

#include <cmath>

extern "C" int kivo_curvefit_abi_version();
extern "C" kivo::ICurveFitManager* kivo_create_curve_fit_manager(const kivo::CurveFitConfig* config);

using namespace kivo;
using namespace kivo::test;

namespace kivo::bench {

std::unique_ptr<ICurveFitter> Fitter(const char* name)
{
    const CurveFitConfig config;
    const std::unique_ptr<ICurveFitManager> m(kivo_create_curve_fit_manager(&config));
    return m->GetFitterByName(QString::fromUtf8(name));
}

KivoFit FitCurve(ICurveFitter& fitter, const SeededCurve& c)
{
    static const TFitObj settings;
    KivoFit f;
    fitter.Fit(c.x, c.y, 1, settings);
    std::unique_ptr<TCurveFitResult> r;
    f.state = fitter.GetResult(r);
    if (r) {
        f.diagnostics = r->GetDiagnostics();
        for (int i = 0; i < r->GetParameterTable()->GetCount(); ++i)
            f.params.push_back(r->GetParameterTable()->GetValue(i));
    }
    return f;
}

void SetPerFit(benchmark::State& state, int fitsPerIteration)
{
    state.counters["time per fit"] = benchmark::Counter(
        fitsPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace kivo::bench

using namespace kivo::bench;

namespace {

// Fits every curve once, untimed, for the counters of the set; the allocations after a first fit, which grows the
// fitter's buffers.
void countPass(benchmark::State& state, ICurveFitter& fitter, const std::vector<SeededCurve>& curves)
{
    double iterations = 0, evaluations = 0, allocations = 0;
    int failed = 0;
    static const TFitObj settings;
    {
        fitter.Fit(curves.front().x, curves.front().y, 1, settings);
        std::unique_ptr<TCurveFitResult> r;
        fitter.GetResult(r);
    }
    for (const SeededCurve& c : curves) {
        CountAllocations count;
        fitter.Fit(c.x, c.y, 1, settings);
        std::unique_ptr<TCurveFitResult> r;
        failed += fitter.GetResult(r) != 4;
        const FitDiagnostics d = r->GetDiagnostics();
        r.reset();
        allocations += double(count.Count());
        iterations += d.iterations;
        evaluations += d.evaluations;
    }
    const double n = double(curves.size());
    state.counters["iterations"] = iterations / n;
    state.counters["evaluations"] = evaluations / n;
    state.counters["allocs"] = allocations / n;
    state.counters["failed"] = failed;
}

// One fit per benchmark iteration, cycling over the curves.
void fitEach(benchmark::State& state, const char* fitterName, const std::vector<SeededCurve>& curves)
{
    auto fitter = Fitter(fitterName);
    countPass(state, *fitter, curves);
    static const TFitObj settings;
    size_t i = 0;
    for (auto _ : state) {
        const SeededCurve& c = curves[i++ % curves.size()];
        fitter->Fit(c.x, c.y, 1, settings);
        std::unique_ptr<TCurveFitResult> r;
        benchmark::DoNotOptimize(fitter->GetResult(r));
        benchmark::DoNotOptimize(r);
    }
}

void BM_Fit4PL(benchmark::State& state)
{
    fitEach(state, kFourParameterFit, StandardCurves(int(state.range(0)), 256));
}
BENCHMARK(BM_Fit4PL)->Arg(8)->Arg(12);

void BM_FitMM(benchmark::State& state)
{
    fitEach(state, kMichaelisMentenFit, MichaelisMentenCurves(int(state.range(0)), 256));
}
BENCHMARK(BM_FitMM)->Arg(8)->Arg(12);

// 1536 per-well fits of 100 points each, one fitter, one thread.
void BM_KineticPlate4PL(benchmark::State& state)
{
    const auto curves = KineticPlate();
    auto fitter = Fitter(kFourParameterFit);
    countPass(state, *fitter, curves);
    static const TFitObj settings;
    for (auto _ : state) {
        for (const SeededCurve& c : curves) {
            fitter->Fit(c.x, c.y, 1, settings);
            std::unique_ptr<TCurveFitResult> r;
            benchmark::DoNotOptimize(fitter->GetResult(r));
            benchmark::DoNotOptimize(r);
        }
    }
    SetPerFit(state, int(curves.size()));
}
BENCHMARK(BM_KineticPlate4PL)->Unit(benchmark::kMillisecond);

std::unique_ptr<TCurveFitResult> fittedStandardCurve()
{
    auto fitter = Fitter(kFourParameterFit);
    const SeededCurve c = StandardCurves(12, 1)[0];
    TFitObj settings;
    fitter->Fit(c.x, c.y, 1, settings);
    std::unique_ptr<TCurveFitResult> r;
    fitter->GetResult(r);
    return r;
}

void BM_CalcX4PL(benchmark::State& state)
{
    const auto r = fittedStandardCurve();
    double lo, hi;
    r->CalcY(lo, 0.05);
    r->CalcY(hi, 50);
    int i = 0;
    for (auto _ : state) {
        double x;
        benchmark::DoNotOptimize(r->CalcX(x, lo + (hi - lo) * (i++ % 1000) / 1000.0));
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_CalcX4PL);

void BM_FitCurve1001(benchmark::State& state)
{
    const auto r = fittedStandardCurve();
    for (auto _ : state) {
        for (int i = 0; i <= 1000; ++i) {
            double y;
            benchmark::DoNotOptimize(r->CalcY(y, 0.01 * std::pow(1e4, i / 1000.0)));
            benchmark::DoNotOptimize(y);
        }
    }
}
BENCHMARK(BM_FitCurve1001)->Unit(benchmark::kMicrosecond);

void BM_FitAllTypes(benchmark::State& state)
{
    const CurveFitConfig config;
    const std::unique_ptr<ICurveFitManager> m(kivo_create_curve_fit_manager(&config));
    auto fitter = m->GetFitter(int(state.range(0)));
    state.SetLabel(FitTypeToEnumName(fitter->GetFitType()).toStdString());
    // Positive, rising data that every type accepts.
    auto curves = StandardCurves(12, 64);
    for (SeededCurve& c : curves)
        for (double& v : c.y)
            v = std::fabs(v);
    TFitObj settings;
    size_t i = 0;
    for (auto _ : state) {
        const SeededCurve& c = curves[i++ % curves.size()];
        fitter->Fit(c.x, c.y, 1, settings);
        std::unique_ptr<TCurveFitResult> r;
        benchmark::DoNotOptimize(fitter->GetResult(r));
    }
}
BENCHMARK(BM_FitAllTypes)->DenseRange(0, 8);

} // namespace
