// A large kinetic run: 1536 wells x 110 cycles x 2 channels of absorbance with a temperature per cycle.
// Excluding a quarter of its wells at a time must stay well under 20 ms: the wells are found through an index of the
// data groups, not a filter per well. Opening it into its raw-data process (unit kinds, number formats, temperature
// curve) must stay under 30 ms: the values are taken over, not copied. Showing the values in mOD and back in OD
// must stay under 20 ms.
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/RawDataProcess.h"
#include "tools/harness/EngineTestRuns.h"

#include <benchmark/benchmark.h>

using namespace kivo;
using namespace kivo::test;

namespace EngineBench {

constexpr int Wells = 1536;
constexpr int Cycles = 110;
constexpr int Channels = 2;

constexpr int32_t TestRunNo = 3;

TestRun largeRunData()
{
    return TestRunBuilder(Wells)
        .MeasurementType(MESSID_ABSORP)
        .Cycles(Cycles)
        .Channels(Channels)
        .CycleTemperatures([](int cycle) { return 25.0 + 0.01 * cycle; })
        .FillPlate()
        .Build();
}

std::unique_ptr<TProcessChain> largeRun()
{
    return OpenTestRun(largeRunData(), TestRunNo);
}

// Every fourth well of the plate: 384 wells.
TCellArray everyFourthWell(const TProcessChain& chain)
{
    TCellArray cells;
    const TPlate* plate = chain.PlateManager()->GetPlate(0);
    for (int i = 0; i < plate->WellCount(); i += 4)
        cells.push_back({plate->GetWell(i)->Row(), plate->GetWell(i)->Column()});
    return cells;
}

void BM_SetWellsExcluded(benchmark::State& state)
{
    auto chain = largeRun();
    TEvaluationProcess* root = chain->GetRawDataProcess();
    const TCellArray cells = everyFourthWell(*chain);
    bool used = false;
    for (auto _ : state) {
        // Alternating, so that every call changes all 384 wells.
        root->SetWellsExcluded(cells, used);
        used = !used;
    }
    state.counters["wells"] = double(cells.size());
    state.counters["values"] = double(Wells) * Cycles * Channels;
}

void BM_ApplyInactiveWells(benchmark::State& state)
{
    auto chain = largeRun();
    TEvaluationProcess* root = chain->GetRawDataProcess();
    const TPlate* plate = chain->PlateManager()->GetPlate(0);
    for (int i = 0; i < plate->WellCount(); i += 4)
        plate->GetWell(i)->SetState(1);
    for (auto _ : state)
        root->ApplyInactiveWells();
    state.counters["values"] = double(Wells) * Cycles * Channels;
}

void BM_OpenRawData(benchmark::State& state)
{
    InMemoryTestRunManager manager;
    for (auto _ : state) {
        state.PauseTiming();
        manager.Add(TestRunNo, largeRunData());
        auto chain = std::make_unique<TProcessChain>();
        state.ResumeTiming();
        TRawDataProcess* raw = AddRawDataProcess(*chain, TestRunNo);
        benchmark::DoNotOptimize(raw);
        state.PauseTiming();
        if (!raw || !raw->HasTemperature())
            state.SkipWithError("the run did not load");
        chain.reset();
        state.ResumeTiming();
    }
    state.counters["values"] = double(Wells) * Cycles * Channels;
}

void BM_AbsorbanceDisplayRoundTrip(benchmark::State& state)
{
    auto chain = largeRun();
    TRawDataProcess* raw = RootOf(*chain);
    for (auto _ : state) {
        raw->SetAbsDisplayType(dsAbsAsmOD);
        raw->SetAbsDisplayType(dsAbsAsOd);
    }
    state.counters["values"] = double(Wells) * Cycles * Channels;
}

BENCHMARK(BM_OpenRawData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbsorbanceDisplayRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetWellsExcluded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyInactiveWells)->Unit(benchmark::kMillisecond);

} // namespace EngineBench
