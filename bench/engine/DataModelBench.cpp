// A kinetic run held in memory: wells x 1000 cycles x 2 channels. Building it, reading every value and the
// extremes must stay linear in wells x cycles; the counters give the memory the run takes and the page faults of a
// build: pages fresh from the system cost far more than filling them (on virtual machines many times more), so a
// build that does not reuse the memory the last one freed is no longer linear.
#include "core/StringUtils.h"
#include "model/EvaluationData.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>

using namespace kivo;

namespace DataModelBench {

constexpr int CycleCount = 1000;
constexpr int ChannelCount = 2;

// Heap in use, whatever the allocator keeps of freed pages.
double HeapInUseMB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

double PeakResidentMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Page faults of the process so far (minor: the system handing out pages).
double PageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

struct KineticRun {
    std::unique_ptr<TPlateManager> plates;
    std::vector<std::unique_ptr<TEvaluationCycleData>> data;
};

std::unique_ptr<TPlateManager> BuildPlate(int wells)
{
    auto manager = std::make_unique<TPlateManager>();
    TPlate* plate = manager->AddPlate(std::make_unique<TPlate>("Plate", wells));
    TGroup* group = plate->AddGroup(std::make_unique<TGroup>("A", plate));
    TContent* content = group->AddContent(std::make_unique<TContent>("X1", NAN, "", NAN));
    for (int row = 1; row <= plate->RowCount(); ++row)
        for (int column = 1; column <= plate->ColumnCount(); ++column) {
            TWell* well = plate->AddWell(std::make_unique<TWell>(RowIndexToLetter(row) + QString::number(column)));
            well->SetGroup(group);
            content->AddWell(well);
        }
    return manager;
}

// As a reader builds it: per channel the windows and cycles, then per well record one group whose values are
// given their cycles.
// wells: the number of well records, on a plate large enough for them.
KineticRun BuildRun(int wells)
{
    KineticRun run;
    run.plates = BuildPlate(wells <= 96 ? 96 : wells <= 384 ? 384 : 1536);
    const TPlate* plate = run.plates->GetPlate(0);
    for (int channel = 0; channel < ChannelCount; ++channel) {
        auto data = std::make_unique<TEvaluationCycleData>(
            nullptr, std::make_unique<TChromatic>(0, "", ""), std::make_unique<TChannel>(channel ? "B" : "A"));
        for (int w = 0; w < 2; ++w) {
            auto* window = new TKineticWindow(w, data.get());
            for (int c = 0; c < CycleCount / 2; ++c) {
                const int number = w * CycleCount / 2 + c + 1;
                window->AddCycle(std::make_unique<TCycle>(number, 30.0 * (number - 1), NAN));
            }
            data->KineticWindows().Add(window);
        }
        std::vector<TCycle*> cycles;
        for (int c = 0; c < CycleCount; ++c)
            cycles.push_back(data->GetCycle(c));
        for (int w = 0; w < wells; ++w) {
            auto values = std::make_unique<TSingleDataList>();
            values->Reserve(CycleCount);
            for (int c = 0; c < CycleCount; ++c)
                values->Add(w % 7 == 3 && c == 17 ? NAN : 1000.0 + w + 0.5 * c, 1, nullptr, cycles[size_t(c)]);
            data->AppendDataGroup(std::make_unique<TDataGroup>(
                TDataGroupWells {plate->GetWell(w)}, NAN, NAN, std::move(values), data.get()));
        }
        run.data.push_back(std::move(data));
    }
    return run;
}

void BM_BuildRun(benchmark::State& state)
{
    const int wells = int(state.range(0));
    double runMB = 0;
    double faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = HeapInUseMB();
        const double faultsBefore = PageFaults();
        state.ResumeTiming();
        KineticRun run = BuildRun(wells);
        state.PauseTiming();
        faults += PageFaults() - faultsBefore;
        runMB = HeapInUseMB() - before;
        run = {};
        state.ResumeTiming();
    }
    state.counters["values"] = double(wells) * CycleCount * ChannelCount;
    state.counters["page_faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
    state.counters["run_MB"] = runMB;
    state.counters["peak_rss_MB"] = PeakResidentMB();
    state.SetItemsProcessed(int64_t(state.iterations()) * wells * CycleCount * ChannelCount);
}

void BM_IterateEveryValue(benchmark::State& state)
{
    const int wells = int(state.range(0));
    KineticRun run = BuildRun(wells);
    for (auto _ : state) {
        double sum = 0;
        int used = 0;
        for (const auto& data : run.data)
            for (int g = 0; g < data->DataGroupCount(); ++g) {
                const TDataGroup* group = data->GetDataGroup(g);
                for (int c = 0; c < group->DataCount(); ++c) {
                    const TSingleData value = group->GetSingleData(c);
                    if (value.IsUsed() && !value.IsInvalid()) {
                        sum += value.GetTransformedValue();
                        ++used;
                    }
                }
            }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(used);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * wells * CycleCount * ChannelCount);
}

void BM_MinMax(benchmark::State& state)
{
    const int wells = int(state.range(0));
    KineticRun run = BuildRun(wells);
    for (auto _ : state) {
        double low = INFINITY, high = -INFINITY;
        for (const auto& data : run.data) {
            data->ResetMinMax();
            low = std::min(low, data->GetMinimum());
            high = std::max(high, data->GetMaximum());
        }
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * wells * CycleCount * ChannelCount);
}

BENCHMARK(BM_BuildRun)->Arg(384)->Arg(768)->Arg(1152)->Arg(1536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IterateEveryValue)->Arg(384)->Arg(1536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinMax)->Arg(384)->Arg(1536)->Unit(benchmark::kMillisecond);

} // namespace DataModelBench
