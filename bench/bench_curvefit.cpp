// The curve-fit library through its public path: the exported factory, a fitter, Fit, GetResult and the result
// with its table. Synthetic data, fixed by seeds.

#include "model/CurveFitInterface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

// C linkage carries no parameter types, so the linker would accept these declarations even if they
// no longer matched the library's definitions. Keep them in step by hand.
extern "C" int kivo_curvefit_abi_version();
extern "C" kivo::ICurveFitManager* kivo_create_curve_fit_manager(const kivo::CurveFitConfig* config);

using namespace kivo;

namespace {

// The factory hands out a raw pointer; the unique_ptr takes ownership of it.
std::unique_ptr<ICurveFitManager> manager()
{
    const CurveFitConfig config;
    return std::unique_ptr<ICurveFitManager>(kivo_create_curve_fit_manager(&config));
}

// At x = ip the power is 1 and the result lies halfway between b and t. A positive s rises from b
// to t, a negative one falls from t to b. x must be above zero because it divides.
double logistic4(double x, double b, double s, double ip, double t)
{
    return b + (t - b) / (1 + std::pow(ip / x, s));
}

// x and y run in parallel, one y per x.
struct Curve {
    std::vector<double> x, y;
};

// Random plateaus, rising or falling slopes, the midpoint inside the doses, 1 % noise of the span.
Curve randomCurve(std::mt19937_64& rng, const std::vector<double>& x, double ipFrom, double ipTo)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> noise(0, 1);
    // The span is at least 1000, so the top b + span stays above b and the sign of the slope alone
    // decides whether the curve rises or falls.
    const double b = 100 + 900 * unit(rng), span = 1000 + 20000 * unit(rng);
    const double slope = (unit(rng) < 0.5 ? -1 : 1) * (0.7 + 2.3 * unit(rng));
    // Spreads the midpoint evenly on a log scale: between 0.1 and 10, a draw of 0.5 gives 1.
    const double ip = ipFrom * std::pow(ipTo / ipFrom, unit(rng));
    Curve c {x, {}};
    for (double v : x)
        c.y.push_back(logistic4(v, b, slope, ip, b + span) + 0.01 * span * noise(rng));
    return c;
}

// Standards at log-spaced doses over 4 decades.
std::vector<Curve> standardCurves(int points, int count)
{
    // Five points would give 0.01, 0.1, 1, 10 and 100. At least two are needed, as points - 1
    // divides.
    std::vector<double> x;
    for (int i = 0; i < points; ++i)
        x.push_back(0.01 * std::pow(1e4, double(i) / (points - 1)));
    // Seeded by the number of points, so a smaller set equals the start of a larger one with the
    // same points.
    std::mt19937_64 rng {uint64_t(points)};
    std::vector<Curve> curves;
    for (int i = 0; i < count; ++i)
        curves.push_back(randomCurve(rng, x, 0.1, 10));
    return curves;
}

// Kinetic curves of a 1536-well plate at cycle times 10 ... 1000 s.
std::vector<Curve> plate()
{
    // Steps of 990 / 99 = 10 s. The midpoints drawn below, 150 to 750 s, lie well inside this
    // range.
    std::vector<double> t;
    for (int i = 0; i < 100; ++i)
        t.push_back(10 + 990.0 * i / 99);
    std::mt19937_64 rng(1536);
    std::vector<Curve> curves;
    for (int i = 0; i < 1536; ++i)
        curves.push_back(randomCurve(rng, t, 150, 750));
    return curves;
}

void BM_Fit4PL(benchmark::State& state)
{
    const auto curves = standardCurves(int(state.range(0)), 256);
    auto m = manager();
    auto fitter = m->GetFitterByName("4-Parameter fit");
    TFitObj settings;
    size_t i = 0;
    int failed = 0;
    for (auto _ : state) {
        const Curve& c = curves[i++ % curves.size()];
        fitter->Fit(c.x, c.y, 1, settings);
        std::unique_ptr<TCurveFitResult> r;
        // State 4 counts as a fit, any other as failed. The sum runs over all iterations, so a
        // failing curve counts again each time the set comes round.
        failed += fitter->GetResult(r) != 4;
        benchmark::DoNotOptimize(r);
    }
    state.counters["failed"] = failed;
}
BENCHMARK(BM_Fit4PL)->Arg(8)->Arg(12);

void BM_KineticPlate4PL(benchmark::State& state)
{
    const auto curves = plate();
    auto m = manager();
    auto fitter = m->GetFitterByName("4-Parameter fit");
    TFitObj settings;
    int failed = 0;
    for (auto _ : state) {
        // Reset per iteration, so the counter reports the wells of one plate and not a total that
        // grows with the iterations.
        failed = 0;
        for (const Curve& c : curves) {
            fitter->Fit(c.x, c.y, 1, settings);
            std::unique_ptr<TCurveFitResult> r;
            failed += fitter->GetResult(r) != 4;
            benchmark::DoNotOptimize(r);
        }
    }
    state.counters["failed wells"] = failed;
    state.SetItemsProcessed(int64_t(state.iterations()) * 1536);
}
BENCHMARK(BM_KineticPlate4PL)->Unit(benchmark::kMillisecond);

// The fitter and the manager are destroyed on return, so the result has to work without them.
std::unique_ptr<TCurveFitResult> fittedStandardCurve()
{
    auto m = manager();
    auto fitter = m->GetFitterByName("4-Parameter fit");
    const Curve c = standardCurves(12, 1)[0];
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
    // The y values at 0.05 and 50, inside the doses of 0.01 to 100. The loop steps from lo towards
    // hi in 1000 parts, keeping the inverse away from the plateaus, and works for a falling curve
    // too, where hi - lo is negative.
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

// One iteration computes a whole curve of 1001 log-spaced points from 0.01 to 100; i = 500 gives x
// = 1.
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
    auto m = manager();
    auto fitter = m->GetFitter(int(state.range(0)));
    state.SetLabel(FitTypeToEnumName(fitter->GetFitType()).toStdString());
    // Positive, rising data that every type accepts.
    const auto curves = standardCurves(12, 64);
    TFitObj settings;
    size_t i = 0;
    for (auto _ : state) {
        const Curve& c = curves[i++ % curves.size()];
        // Noise can push a low point below zero: a bottom of 100 with a span of 20000 has a noise
        // deviation of 200. The signs are removed in a copy, since the curves are reused; the
        // copying is timed alike for each type.
        std::vector<double> y = c.y;
        for (double& v : y)
            v = std::fabs(v);
        fitter->Fit(c.x, y, 1, settings);
        std::unique_ptr<TCurveFitResult> r;
        benchmark::DoNotOptimize(fitter->GetResult(r));
    }
}
// Both ends are included, so this runs the fitters of indices 0 to 8, each labelled with its
// type's name.
BENCHMARK(BM_FitAllTypes)->DenseRange(0, 8);

} // namespace
