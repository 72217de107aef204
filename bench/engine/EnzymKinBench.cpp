// One whole enzyme kinetics calculation on a kinetic run of 1536 wells, 110 cycles and 2 channels with 12 groups
// of 8 standards in duplicate and samples: direction, rates and end values (three kinetic passes), the linear
// calibration per group, the two replicate statistics and the 12 Michaelis-Menten fits, under 100 ms. The smaller
// runs show the cost growing with wells x cycles.
#include "engine/ProcessChain.h"
#include "engine/kinds/fits/EnzymKinProcess.h"
#include "tools/harness/EngineTestRuns.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace EnzymKinBench {

constexpr int Groups = 12;
constexpr int Channels = 2;
constexpr double Substrates[] = {0.5, 1, 2, 5, 10, 20, 50, 100};
constexpr int Standards = int(std::size(Substrates));

int columnsOf(int wells)
{
    return wells == 1536 ? 48 : wells == 384 ? 24 : 12;
}

QString wellAt(int index, int columns)
{
    const int row = index / columns;
    const QChar letter = row < 26 ? QChar('A' + row) : QChar('a' + row - 26);
    return letter + QStringLiteral("%1").arg(index % columns + 1, 2, 10, QLatin1Char('0'));
}

// Group g holds the g-th twelfth of the wells: its standards in duplicate first, then one sample per well.
// Every curve rises at Michaelis-Menten rate (Vmax 3, Km 4) times the extinction 50 and ends at 50 S + 100.
TestRun enzymeRun(int wells, int cycles)
{
    const int columns = columnsOf(wells);
    const int perGroup = wells / Groups;
    TestRunBuilder builder(wells);
    builder.Cycles(cycles).Channels(Channels);
    std::vector<double> substrate(size_t(wells), 0);
    for (int g = 0; g < Groups; ++g) {
        const QString group(QChar('A' + g));
        const int first = g * perGroup;
        for (int s = 0; s < Standards; ++s) {
            builder.Content(group, QStringLiteral("S%1").arg(s + 1),
                {wellAt(first + 2 * s, columns), wellAt(first + 2 * s + 1, columns)}, Substrates[s]);
            substrate[size_t(first + 2 * s)] = substrate[size_t(first + 2 * s + 1)] = Substrates[s];
        }
        for (int i = 2 * Standards; i < perGroup; ++i) {
            builder.Content(group, QStringLiteral("X%1").arg(i), {wellAt(first + i, columns)});
            substrate[size_t(first + i)] = 0.5 + i % 40;
        }
    }
    builder.Values([substrate, columns, cycles](const TWell& well, int channel, int, int cycle) {
        const double s = substrate[size_t((well.Row() - 1) * columns + well.Column() - 1)];
        const double rate = 3 * s / (4 + s);
        return (channel + 1) * (50 * s + 100 + 50 * rate * 10.0 * (cycle - (cycles - 1)));
    });
    return builder.Build();
}

void BM_EnzymeKineticsCalculation(benchmark::State& state)
{
    const int wells = int(state.range(0));
    const int cycles = int(state.range(1));
    ScopedProcessManager manager;
    TProcessChain& chain = manager.OpenRun(enzymeRun(wells, cycles));
    TEnzymKinObj settings(Groups);
    settings.ChannelFilter = "A";
    settings.UnitString = "µmol";
    auto* process = AddProcess<TEnzymKinProcess>(chain, chain.GetRawDataProcess()->GetID(), settings);
    for (auto _ : state)
        process->Calculate();
    state.counters["fits"] = process->GetValidGroupCount();
    state.counters["wells"] = process->GetData(0)->AllDataGroupCount();
    state.counters["values"] = double(wells) * cycles * Channels;
}

BENCHMARK(BM_EnzymeKineticsCalculation)
    ->Args({1536, 110})
    ->Args({1536, 55})
    ->Args({384, 110})
    ->Unit(benchmark::kMillisecond);

} // namespace EnzymKinBench
