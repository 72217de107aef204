// Kinetic calculations and curve kinds on a range of 100 cycles of the large run (1536 wells x 110 cycles x 2
// channels): each kinetic type, smoothing, scaling and differentiation must stay under 30 ms, the baseline
// correction under 40 ms, the cost linear in wells x cycles. Moving the range of a raw -> kinetic -> replicate
// statistics chain on 384 wells x 100 cycles must stay under 5 ms.
#include "engine/ProcessChain.h"
#include "engine/kinds/ReplStatProcess.h"
#include "engine/kinds/curves/BaselineCorrectionProcess.h"
#include "engine/kinds/curves/DiffCurveProcess.h"
#include "engine/kinds/curves/KineticProcess.h"
#include "engine/kinds/curves/ScalingProcess.h"
#include "engine/kinds/curves/SmoothCurveProcess.h"
#include "tools/harness/EngineTestRuns.h"

#include <benchmark/benchmark.h>

using namespace kivo;
using namespace kivo::test;

namespace RangeKindsBench {

// The caller owns the chain and must keep it longer than any process built on its raw pointer. The
// benchmarks declare it first, so it is destroyed last.
std::unique_ptr<TProcessChain> run(int wells, int cycles, int channels)
{
    return OpenTestRun(TestRunBuilder(wells)
                           .MeasurementType(MESSID_ABSORP)
                           .Cycles(cycles)
                           .Channels(channels)
                           .Values([](const TWell& well, int channel, int, int cycle) {
                               // Channel 1, column 10, cycle 8 gives 0.1 + 0.01 + 0.08 + 0.003 =
                               // 0.193. The term with period 7 makes the curve fall now and then,
                               // from 0.078 at cycle 6 to 0.07 at cycle 7, so it is not a plain
                               // line.
                               return 0.1 * channel + 0.001 * well.Column() + 0.01 * cycle + (cycle % 7) * 0.003;
                           })
                           .FillPlate()
                           .Build());
}

// Both bounds count, so 5 to 104 are 100 cycles; the run needs at least 105, and the callers here
// use 110.
TRange* range100(TProcessChain& chain)
{
    return chain.Ranges().FindByID(chain.AddRange(5, 104));
}

void BM_Kinetic(benchmark::State& state)
{
    auto chain = run(1536, 110, 2);
    TKinCalcObj settings;
    settings.SetCalcType(TKineticCalc(state.range(0)));
    settings.Range = range100(*chain);
    // Built directly instead of through AddProcess, so this function owns it and it is destroyed
    // before the chain.
    auto process = std::make_unique<TKineticProcess>(chain.get(), chain->GetRawDataProcessID(), settings);
    for (auto _ : state)
        process->Recalculate();
    // The calculation type also indexes the name table, so the two must keep the same order.
    state.SetLabel(KineticCalcNames[state.range(0)]);
}

// S is either a range pointer or a settings object with a Range member. The choice must be made at
// compile time because a pointer has no such member. Settings come by value, since the range
// exists only once the chain is open.
template <class P, class S> void recalculate(benchmark::State& state, S settings)
{
    auto chain = run(int(state.range(0)), int(state.range(1)), 2);
    if constexpr (std::is_pointer_v<S>)
        settings = range100(*chain);
    else
        settings.Range = range100(*chain);
    auto process = std::make_unique<P>(chain.get(), chain->GetRawDataProcessID(), settings);
    for (auto _ : state)
        process->Recalculate();
    // Counts the whole run, 1536 * 110 * 2 = 337920 values, although the range covers 100 of the
    // cycles.
    state.counters["values"] = double(state.range(0)) * double(state.range(1)) * 2;
}

void BM_Smooth(benchmark::State& state)
{
    TSmoothObj settings;
    settings.AvgWidth = 5;
    recalculate<TSmoothCurveProcess>(state, settings);
}

void BM_Scaling(benchmark::State& state)
{
    // The null pointer only selects the pointer branch; recalculate replaces it with the real
    // range before the process is built.
    recalculate<TScalingProcess>(state, static_cast<TRange*>(nullptr));
}

void BM_Diff(benchmark::State& state)
{
    TDiffCurveObj settings;
    settings.Order = 2;
    recalculate<TDiffCurveProcess>(state, settings);
}

void BM_Baseline(benchmark::State& state)
{
    auto chain = run(int(state.range(0)), int(state.range(1)), 2);
    TBaseLineObj settings;
    // The range comes from AddBaselineRange, so this benchmark cannot use recalculate, which takes
    // its range from AddRange.
    settings.Range = chain->Ranges().FindByID(chain->AddBaselineRange(5, 104));
    auto process = std::make_unique<TBaselineCorrectionProcess>(chain.get(), chain->GetRawDataProcessID(), settings);
    for (auto _ : state)
        process->Recalculate();
    state.counters["values"] = double(state.range(0)) * double(state.range(1)) * 2;
}

void BM_MoveRange(benchmark::State& state)
{
    auto chain = run(384, 100, 1);
    TRange* range = chain->Ranges().FindByID(chain->AddRange(0, 99));
    TKinCalcObj settings;
    settings.SetCalcType(KINID_SLOPE);
    settings.Range = range;
    auto* kinetic = AddProcess<TKineticProcess>(*chain, chain->GetRawDataProcessID(), settings);
    // Takes its input from the kinetic process by ID, so that one has to be added first.
    AddProcess<TReplStatProcess>(*chain, kinetic->GetID(), TReplStatObj());
    bool wide = false;
    for (auto _ : state) {
        // The range starts at 0 to 99, so the first move narrows it to 10 to 89. Alternating makes
        // every call a real change of bounds.
        range->SetBounds(wide ? 0 : 10, wide ? 99 : 89);
        wide = !wide;
    }
}

// DenseRange runs every integer from the first to the last type, both included, so the values
// between them must all be valid types.
BENCHMARK(BM_Kinetic)->DenseRange(KINID_SLOPE, KINID_MEDIAN)->Unit(benchmark::kMillisecond);
// A quarter of the wells should take about a quarter of the time if the cost is linear.
BENCHMARK(BM_Smooth)->Args({1536, 110})->Args({384, 110})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scaling)->Args({1536, 110})->Args({384, 110})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Diff)->Args({1536, 110})->Args({384, 110})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline)->Args({1536, 110})->Args({384, 110})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveRange)->Unit(benchmark::kMillisecond);

} // namespace RangeKindsBench
