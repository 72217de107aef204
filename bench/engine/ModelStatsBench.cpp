// Statistics and curve routines over a 1536-well plate: every routine once per well per iteration. The per-well
// time should not grow with the window width, and only linearly with the number of cycles.
#include "model/Calculators.h"
#include "model/CurveRoutines.h"
#include "model/Statistics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>

using namespace kivo;

namespace ModelStatsBench {

// Number of curves in each plate. It is also the factor in the item and point counts, so the rates
// hold only while the plate is filled with exactly this many wells.
constexpr int Wells = 1536;

// One time axis shared by all wells; values[w] is the curve of well w and has as many points as
// times.
struct Plate {
    TDArray times;
    std::vector<TDArray> values;
};

// Sigmoid kinetics with noise and an occasional missing value, cycle times in seconds.
const Plate& PlateOf(int cycles)
{
    // Plates are kept per cycle count, so benchmarks with the same count read the same data. A map
    // leaves its elements in place when others are inserted, so references returned earlier stay
    // valid.
    static std::map<int, Plate> plates;
    Plate& p = plates[cycles];
    // The lookup above inserts an empty plate for a new cycle count, so filled values mean that
    // the plate was built before.
    if (!p.values.empty())
        return p;
    // The fixed seed is set anew for each plate, so its data do not depend on which benchmarks ran
    // first.
    std::mt19937_64 rng(1);
    std::normal_distribution<double> noise(0, 5);
    std::uniform_real_distribution<double> unit(0, 1);
    p.times.resize(size_t(cycles));
    for (int i = 0; i < cycles; ++i)
        p.times[size_t(i)] = 30.0 * i;
    p.values.resize(Wells);
    for (int w = 0; w < Wells; ++w) {
        TDArray& y = p.values[size_t(w)];
        y.resize(size_t(cycles));
        // The midpoint lies between 30 % and 70 % of the run, for 200 cycles between cycle 60 and
        // 140, so both plateaus are partly visible.
        const double mid = cycles * (0.3 + 0.4 * unit(rng));
        // About one point in a hundred becomes NaN. The others run from 200 to 3200 and pass 1700
        // at the midpoint, before noise.
        for (int i = 0; i < cycles; ++i)
            y[size_t(i)] = unit(rng) < 0.01 ? std::nan("") : 200 + 3000 / (1 + std::exp(-(i - mid) / 8)) + noise(rng);
    }
    return p;
}

// Fetches the plate before the timed loop, so building it is not measured, then calls perWell once
// per curve. The first benchmark argument must be the cycle count; the callable's type is a
// template parameter, so the call can be inlined.
template <class F> void OverPlate(benchmark::State& state, F perWell)
{
    const Plate& plate = PlateOf(int(state.range(0)));
    for (auto _ : state) {
        for (const TDArray& y : plate.values)
            perWell(plate.times, y);
    }
    // An item is one well, so the reported item rate is wells per second.
    state.SetItemsProcessed(state.iterations() * Wells);
    // The inverted rate is time divided by points, held in seconds. With 200 cycles an iteration
    // covers 1536 * 200 = 307200 points, so 307.2 us per iteration comes out as 1e-9.
    state.counters["ns/point"] = benchmark::Counter(double(state.iterations()) * Wells * double(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MeanSdCv(benchmark::State& state)
{
    OverPlate(state, [](const TDArray&, const TDArray& y) {
        benchmark::DoNotOptimize(ArrayMean(y));
        benchmark::DoNotOptimize(ArrayStdDev(y));
        benchmark::DoNotOptimize(ArrayCV(y));
    });
}

void BM_MinMaxSum(benchmark::State& state)
{
    OverPlate(state, [](const TDArray&, const TDArray& y) {
        benchmark::DoNotOptimize(ArrayMin(y));
        benchmark::DoNotOptimize(IndexOfArrayMax(y));
        benchmark::DoNotOptimize(ArraySum(y));
    });
}

void BM_Quantile(benchmark::State& state)
{
    // One buffer serves all wells, so memory it already holds can be used again instead of being
    // allocated per call.
    TDArray scratch;
    OverPlate(
        state, [&](const TDArray&, const TDArray& y) { benchmark::DoNotOptimize(ArrayQuantile(y, 50, scratch)); });
}

void BM_SlopeAndThreshold(benchmark::State& state)
{
    OverPlate(state, [](const TDArray& x, const TDArray& y) {
        benchmark::DoNotOptimize(ArraySlope(x, y));
        // The threshold lies between the plateaus: without noise the curve reaches 1500 about two
        // cycles before its midpoint, so the search has to walk well into the curve.
        benchmark::DoNotOptimize(XAtFirstThreshold(x, y, 1500));
        benchmark::DoNotOptimize(XAtArrayMax(x, y));
    });
}

void BM_MaxSlidingSlope(benchmark::State& state)
{
    // The second argument is the window width, so each registration of this benchmark must give
    // two arguments.
    const int width = int(state.range(1));
    OverPlate(state,
        [&](const TDArray& x, const TDArray& y) { benchmark::DoNotOptimize(MaxSlidingSlope(x, y, width, true)); });
}

void BM_SlidingSlopes(benchmark::State& state)
{
    const int width = int(state.range(1));
    TEArray out;
    OverPlate(state, [&](const TDArray& x, const TDArray& y) {
        SlidingSlopes(x, y, width, out);
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_MovingAverage(benchmark::State& state)
{
    const int width = int(state.range(1));
    TDArray out;
    OverPlate(state, [&](const TDArray&, const TDArray& y) {
        SmoothMovingAverage(y, width, out);
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_DifferentiateAndScale(benchmark::State& state)
{
    TDArray out;
    double factor;
    OverPlate(state, [&](const TDArray&, const TDArray& y) {
        DifferentiateArray(y, 1, out);
        // The derivative is both input and output here, so the scaling works in place on what the
        // line above wrote.
        ScaleToPercentOfMax(out, out, factor);
        benchmark::DoNotOptimize(out.data());
    });
}

// Every value of the plate through the display transformer of a kind.
void BM_ValueTransformer(benchmark::State& state)
{
    // Created once outside the loop, so only the calls per value are timed. The second argument is
    // cast unchecked and must be a valid display setting.
    auto transformer = CreateValueTransformer(TDisplaySettings(state.range(1)));
    // Dividing by 1000 brings the curves from about 200 to 3200 down to 0.2 to 3.2.
    // BM_CalculatorWithArgs does the same division, so it cancels out of the comparison.
    OverPlate(state, [&](const TDArray&, const TDArray& y) {
        for (double v : y)
            benchmark::DoNotOptimize(transformer->Transform(v / 1000));
    });
}

// For comparison: the same mOD product through a calculator with an argument array, per value.
void BM_CalculatorWithArgs(benchmark::State& state)
{
    auto calculator = CreateRangeCalculator(RGCALCID_MULT);
    const TDArray factor = {1000};
    OverPlate(state, [&](const TDArray&, const TDArray& y) {
        for (double v : y)
            benchmark::DoNotOptimize(calculator->CalcWithArgs(factor, v / 1000));
    });
}

BENCHMARK(BM_ValueTransformer)
    ->Args({200, dsAbsAsOd})
    ->Args({200, dsAbsAsmOD})
    ->Args({200, dsAbsAsTrans})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalculatorWithArgs)->Arg(200)->Unit(benchmark::kMicrosecond);
// Four times the cycles should take about four times as long, which leaves the time per point
// unchanged.
BENCHMARK(BM_MeanSdCv)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinMaxSum)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Quantile)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlopeAndThreshold)->Arg(200)->Unit(benchmark::kMicrosecond);
// Widths 4 and 51 at the same cycle count show whether the time depends on the window; 200 against
// 800 cycles shows the growth with curve length.
BENCHMARK(BM_MaxSlidingSlope)
    ->Args({200, 4})
    ->Args({200, 51})
    ->Args({800, 4})
    ->Args({800, 51})
    ->Unit(benchmark::kMicrosecond);
// Widths 24 and 25 set an even window beside an odd one of nearly the same size; 101 spans more
// than half of the 200 points.
BENCHMARK(BM_SlidingSlopes)
    ->Args({200, 4})
    ->Args({200, 24})
    ->Args({200, 25})
    ->Args({200, 51})
    ->Args({200, 101})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovingAverage)
    ->Args({200, 5})
    ->Args({200, 6})
    ->Args({200, 51})
    ->Args({800, 5})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DifferentiateAndScale)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace ModelStatsBench
