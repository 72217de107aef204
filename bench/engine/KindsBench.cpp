// The calculation kinds that combine wells by content, on a kinetic run of 110 cycles and 2 channels: replicate
// statistics under 40 ms, blank correction and delta F under 60 ms, well statistics over every well under 20 ms on
// 1536 wells. Each runs once with duplicates and once with one sample per well, the worst case for the look-ups
// by content; the cost must grow with wells x cycles: at 1536 wells within 4.5 times the time at 384 (the counter
// "ns/value", time per well, cycle and channel, stays about the same).
#include "engine/ProcessChain.h"
#include "engine/kinds/ChannelCalcProcess.h"
#include "engine/kinds/CorrectionProcess.h"
#include "engine/kinds/ReplStatProcess.h"
#include "engine/kinds/WellStatProcess.h"
#include "tools/harness/EngineTestRuns.h"

#include <benchmark/benchmark.h>

using namespace kivo;
using namespace kivo::test;

namespace KindsBench {

constexpr int Cycles = 110;
constexpr int Channels = 2;
constexpr int Controls = 16; // blanks, and as many negative controls

// Row letters A..Z, then a..f; two-digit columns.
QString wellName(int rows, int columns, int index)
{
    (void)rows;
    const int row = index / columns;
    const QChar letter = row < 26 ? QChar('A' + row) : QChar('a' + row - 26);
    return letter + QStringLiteral("%1").arg(index % columns + 1, 2, 10, QLatin1Char('0'));
}

// Blanks and negative controls first, then samples in pairs (duplicates) or one per well. 768 wells are the first
// half of a 1536-well plate (only wells with a content are measured).
std::unique_ptr<TProcessChain> kindsRun(int wells, bool duplicates)
{
    const int plateWells = wells <= 384 ? 384 : 1536;
    const int columns = plateWells == 1536 ? 48 : 24;
    const int rows = plateWells / columns;
    TestRunBuilder builder(plateWells);
    builder.MeasurementType(MESSID_TRF2).Cycles(Cycles).Channels(Channels);
    QStringList blanks;
    QStringList controls;
    for (int i = 0; i < Controls; ++i) {
        blanks << wellName(rows, columns, i);
        controls << wellName(rows, columns, Controls + i);
    }
    builder.Content("A", "B", blanks).Content("A", "N", controls);
    if (duplicates)
        for (int i = 2 * Controls, n = 1; i + 1 < wells; i += 2, ++n)
            builder.Content(
                "A", QStringLiteral("X%1").arg(n), {wellName(rows, columns, i), wellName(rows, columns, i + 1)});
    else if (wells == plateWells)
        builder.FillPlate("A");
    else
        for (int i = 2 * Controls, n = 1; i < wells; ++i, ++n)
            builder.Content("A", QStringLiteral("X%1").arg(n), {wellName(rows, columns, i)});
    return OpenTestRun(builder.Build());
}

template <class Make> void runKind(benchmark::State& state, Make make)
{
    auto chain = kindsRun(int(state.range(0)), state.range(1) != 0);
    const int32_t root = chain->GetRawDataProcess()->GetID();
    TEvaluationProcess* process = make(*chain, root);
    for (auto _ : state)
        process->Calculate();
    state.counters["wells"] = double(state.range(0));
    state.counters["items"] = double(process->GetDataCount());
    state.counters["ns/value"]
        = benchmark::Counter(double(state.iterations()) * double(state.range(0)) * Cycles * Channels,
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReplicateStatistics(benchmark::State& state)
{
    runKind(state,
        [](TProcessChain& chain, int32_t root) { return AddProcess<TReplStatProcess>(chain, root, TReplStatObj()); });
}

void BM_BlankCorrection(benchmark::State& state)
{
    runKind(state, [](TProcessChain& chain, int32_t root) {
        return AddProcess<TCorrectionProcess>(chain, root, TCorrectionObj());
    });
}

void BM_DeltaF(benchmark::State& state)
{
    runKind(state, [](TProcessChain& chain, int32_t root) {
        TChannelCalcObj settings;
        settings.ChannelCalcTypeID = CHCALCID_DELTAF;
        return AddProcess<TChannelCalcProcess>(chain, root, settings);
    });
}

void BM_WellStatistics(benchmark::State& state)
{
    runKind(state, [](TProcessChain& chain, int32_t root) {
        TWellStatObj settings;
        for (const TWell* well : chain.PlateManager()->GetPlate(0)->Wells())
            settings.WellList.push_back({well->Row(), well->Column()});
        return AddProcess<TWellStatProcess>(chain, root, settings);
    });
}

// wells, duplicates (1) or one sample per well (0)
void kindArgs(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"wells", "duplicates"});
    for (int wells : {384, 768, 1536})
        for (int duplicates : {1, 0})
            bench->Args({wells, duplicates});
    bench->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReplicateStatistics)->Apply(kindArgs);
BENCHMARK(BM_BlankCorrection)->Apply(kindArgs);
BENCHMARK(BM_DeltaF)->Apply(kindArgs);
BENCHMARK(BM_WellStatistics)->Apply(kindArgs);

} // namespace KindsBench
