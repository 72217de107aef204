// Kinetic curve fits per well on one core: 1536 wells x 100 cycles under 0.2 s with the 4-parameter fit and under
// 0.05 s with the linear fit, cost linear in wells x cycles (384 and 1536 wells, 50, 100 and 200 cycles). The whole
// chain on a 1536-well x 110-cycle x 2-channel run (duplicates, 16 groups with standards): blank correction,
// replicate statistics, kinetic slope, standards with a 4-parameter fit per group and concentrations, recalculated
// from the correction under 0.5 s, its results and working memory under twice the run's measured values (growth
// of the heap in use), and a move of the slope's range, which recalculates only the slope, the standards and the
// concentrations (counted per process).
#include "engine/ProcessChain.h"
#include "engine/kinds/fits/KineticFitProcess.h"
#include "tests/engine/support/WholeChain.h"
#include "tools/harness/EngineTestRuns.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <map>

using namespace kivo;
using namespace kivo::test;

namespace KineticFitBench {

// Boxes that show nothing and log nothing: the benchmark measures the fits.
class SilentBoxes : public IProgressBoxHandler {
    class View : public IProgressBoxView {
    public:
        void SetBarPosition(int) override { }
        void SetTopPosition(int32_t) override { }
        bool Aborted() const override { return false; }
    };

public:
    std::unique_ptr<IProgressBoxView> ShowBox(const TProgressBoxRequest&) override { return std::make_unique<View>(); }
    void SetWaitCursor(bool) override { }

private:
    TScopedInstall<IProgressBoxHandler> m_install {ProgressBoxHandlerInstance(), this};
};

// Heap in use in MiB: resident growth without the memory that earlier benchmarks freed and the allocator kept.
double heapInUseMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Every well a sample; cycle c at (c + 1) * 10 s. Rising and falling logistic curves with plateaus, midpoints and
// slopes that vary from well to well, and 1 % of the span as a fixed ripple.
TestRun curvePlate(int wells, int cycles)
{
    TestRunBuilder builder(wells);
    builder.Cycles(cycles).FillPlate().Times([](int cycle) { return (cycle + 1) * 10.0; });
    const double end = cycles * 10.0;
    builder.Values([end](const TWell& well, int, int, int cycle) {
        const int key = well.Row() * 61 + well.Column() * 7;
        const double bottom = 50 + key % 50;
        const double top = 1000 + (key * 13) % 2000;
        const double ip = end * (0.2 + 0.6 * ((key * 7) % 100) / 100.0);
        const double slope = (key % 2 ? 1 : -1) * (1 + (key % 20) / 10.0);
        const double t = (cycle + 1) * 10.0;
        return bottom + (top - bottom) / (1 + std::pow(ip / t, slope)) + 0.01 * (top - bottom) * std::sin(cycle * 2.3);
    });
    return builder.Build();
}

void BM_KineticFit(benchmark::State& state)
{
    const auto type = TFitType(state.range(0));
    SilentBoxes boxes;
    ScopedProcessManager manager;
    TProcessChain& chain = manager.OpenRun(curvePlate(int(state.range(1)), int(state.range(2))));
    auto* fit = AddProcess<TKineticFitProcess>(chain, chain.GetRawDataProcess()->GetID(), KineticFitSettings(type));
    for (auto _ : state)
        fit->Calculate();
    int failed = 0;
    for (int w = 0; w < fit->GetGroupCount(); ++w)
        failed += fit->GetFitErrorCode(w) != FitStateNoError ? 1 : 0;
    state.counters["wells"] = fit->GetGroupCount();
    state.counters["failed"] = failed;
}

void fitArgs(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"type", "wells", "cycles"});
    for (int type : {int(ftLinReg), int(ftDoseResp)})
        for (int wells : {384, 1536})
            for (int cycles : {50, 100, 200})
                bench->Args({type, wells, cycles});
    bench->Unit(benchmark::kMillisecond);
}

struct WholeChain {
    WholeChain()
    {
        const double before = heapInUseMiB();
        chain = &manager.OpenRun(AssayKineticRun(1536, 110, 2));
        const double opened = heapInUseMiB();
        assay = BuildAssayChain(*chain);
        assay.Correction->Recalculate();
        RunMiB = opened - before;
        ChainMiB = heapInUseMiB() - opened;
    }
    SilentBoxes boxes;
    ScopedProcessManager manager;
    TProcessChain* chain = nullptr;
    AssayChain assay;
    double RunMiB = 0;
    double ChainMiB = 0;
};

void BM_WholeChainFromCorrection(benchmark::State& state)
{
    WholeChain whole;
    for (auto _ : state)
        whole.assay.Correction->Recalculate();
    state.counters["runMiB"] = whole.RunMiB;
    state.counters["chainMiB"] = whole.ChainMiB;
    state.counters["chainPerRun"] = whole.ChainMiB / whole.RunMiB;
    state.counters["groups"] = dynamic_cast<TFitCalcProcess*>(whole.assay.Standards)->GetValidGroupCount();
}

void BM_WholeChainSlopeRangeMove(benchmark::State& state)
{
    WholeChain whole;
    std::map<TEvaluationProcess*, RecalcCounter> counters;
    for (TEvaluationProcess* process : {whole.assay.Raw, whole.assay.Correction, whole.assay.Statistics,
             whole.assay.Slope, whole.assay.Standards, whole.assay.Concentrations})
        process->AddObserver(&counters[process]);
    int stop = whole.assay.SlopeRange->GetStopIndex();
    for (auto _ : state) {
        stop = stop == 100 ? 90 : 100;
        whole.assay.SlopeRange->SetBounds(5, stop);
    }
    const double moves = double(state.iterations());
    state.counters["slopePerMove"] = counters[whole.assay.Slope].Count / moves;
    state.counters["standardsPerMove"] = counters[whole.assay.Standards].Count / moves;
    state.counters["concentrationsPerMove"] = counters[whole.assay.Concentrations].Count / moves;
    state.counters["othersPerMove"] = (counters[whole.assay.Raw].Count + counters[whole.assay.Correction].Count
                                          + counters[whole.assay.Statistics].Count)
        / moves;
    for (auto& [process, counter] : counters)
        process->RemoveObserver(&counter);
}

BENCHMARK(BM_KineticFit)->Apply(fitArgs);
BENCHMARK(BM_WholeChainFromCorrection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeChainSlopeRangeMove)->Unit(benchmark::kMillisecond);

} // namespace KineticFitBench
