// Standard curves on a 1536-well plate: 16 groups of 8 standards in duplicate fitted with the 4-parameter fit and
// the concentrations of all wells read from them under 10 ms; a drawn curve of 1001 points under 0.5 ms; switching
// the x axis to log and back, with the 16 refits and the concentrations, under 5 ms per switch.
#include "engine/ProcessChain.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "tools/harness/EngineTestRuns.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace StandardsBench {

constexpr int Wells = 1536;
constexpr int Columns = 48;
constexpr int Groups = 16; // two rows each
constexpr double Concentrations[] = {0.5, 1, 2, 5, 10, 20, 50, 100};
constexpr int Standards = int(std::size(Concentrations));

double logistic(double x)
{
    return 100 + 1900 / (1 + std::pow(10 / x, 1.2));
}

QString wellName(int row, int column)
{
    const QChar letter = row < 26 ? QChar('A' + row) : QChar('a' + row - 26);
    return letter + QStringLiteral("%1").arg(column + 1, 2, 10, QLatin1Char('0'));
}

// Row pair g is group g: its first 8 columns hold the standards (one per column, both rows), every other well a
// sample of its own.
TestRun standardsPlate()
{
    TestRunBuilder builder(Wells);
    for (int g = 0; g < Groups; ++g) {
        const QString group(QChar('A' + g));
        int sample = 0;
        for (int column = 0; column < Columns; ++column) {
            if (column < Standards) {
                builder.Content(group, QStringLiteral("S%1").arg(column + 1),
                    {wellName(2 * g, column), wellName(2 * g + 1, column)}, Concentrations[column]);
                continue;
            }
            for (int row : {2 * g, 2 * g + 1})
                builder.Content(group, QStringLiteral("X%1").arg(++sample), {wellName(row, column)});
        }
    }
    builder.Values([](const TWell& well, int, int, int) {
        const int column = well.Column() - 1;
        if (column < Standards)
            return logistic(Concentrations[column]);
        return logistic(0.6 + (well.Row() * Columns + column) % 90);
    });
    return builder.Build();
}

struct Plate {
    Plate()
        : chain(manager.OpenRun(standardsPlate()))
    {
        TStdCalcObj settings;
        settings.SetFitTypeClass(TFitTypeClass(ftDoseResp, "4-Parameter fit", "4-Parameter fit"));
        process = AddProcess<TStandardsCalcProcess>(chain, chain.GetRawDataProcess()->GetID(), settings);
    }
    ScopedProcessManager manager;
    TProcessChain& chain;
    TStandardsCalcProcess* process = nullptr;
};

void BM_StandardsFitAndConcentrations(benchmark::State& state)
{
    Plate plate;
    for (auto _ : state)
        plate.process->Calculate();
    state.counters["groups"] = plate.process->GetValidGroupCount();
    state.counters["wells"] = plate.process->GetData(0)->AllDataGroupCount();
}

void BM_StandardsFitCurve(benchmark::State& state)
{
    Plate plate;
    TDArray x, y;
    for (auto _ : state) {
        plate.process->GetFitCurve("A", "1", 3, std::nan(""), std::nan(""), x, y);
        benchmark::DoNotOptimize(y.data());
    }
    state.counters["points"] = double(x.size());
}

void BM_StandardsLogSwitch(benchmark::State& state)
{
    Plate plate;
    bool on = false;
    for (auto _ : state) {
        on = !on;
        plate.process->SetXValuesLog(on);
    }
    state.counters["groups"] = plate.process->GetValidGroupCount();
}

BENCHMARK(BM_StandardsFitAndConcentrations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardsFitCurve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StandardsLogSwitch)->Unit(benchmark::kMillisecond);

} // namespace StandardsBench
