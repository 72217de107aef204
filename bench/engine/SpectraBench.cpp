// The spectra of a 384-well plate over 601 wavelengths and 10 cycles held in memory: the extremes and the blank
// correction must run at the speed of memory. Each is set beside a plain pass over a block of the same size (read
// for the extremes, read and write for the correction), so the ratio shows what the data model costs.
#include "core/StringUtils.h"
#include "model/Calculators.h"
#include "model/SpectraData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace kivo;

namespace SpectraBench {

constexpr int Wavelengths = 601; // 200 .. 800 nm in steps of 1
constexpr int Cycles = 10;
constexpr int Wells = 384;
constexpr double ValuesPerRun = double(Wells) * Wavelengths * Cycles;

struct SpectraRun {
    std::unique_ptr<TPlateManager> plates;
    std::unique_ptr<TSpectraDataGroup> spectra;
};

// Every column 1 and 13 well is a blank; twelve groups of two columns each.
SpectraRun BuildRun()
{
    SpectraRun run;
    run.plates = std::make_unique<TPlateManager>();
    TPlate* plate = run.plates->AddPlate(std::make_unique<TPlate>("Plate", Wells));
    auto windows = std::make_unique<TKineticWindowList>();
    auto* window = new TKineticWindow(0);
    for (int c = 0; c < Cycles; ++c)
        window->AddCycle(std::make_unique<TCycle>(c + 1, 60.0 * c, NAN));
    windows->Add(window);
    run.spectra
        = std::make_unique<TSpectraDataGroup>(plate->RowCount(), 200, 800, 1, plate->ColumnCount(), std::move(windows));
    for (int row = 1; row <= plate->RowCount(); ++row)
        for (int column = 1; column <= plate->ColumnCount(); ++column) {
            const QString groupName = QString::number((column - 1) / 2);
            TGroup* group = plate->FindGroup(groupName);
            if (!group)
                group = plate->AddGroup(std::make_unique<TGroup>(groupName, plate));
            const QString contentName = column % 12 == 1 ? QStringLiteral("B") : QStringLiteral("X%1").arg(row);
            TContent* content = group->FindContent(contentName);
            if (!content)
                content = group->AddContent(std::make_unique<TContent>(contentName, NAN, "", NAN));
            TWell* well = plate->AddWell(std::make_unique<TWell>(RowIndexToLetter(row) + QString::number(column)));
            well->SetGroup(group);
            well->SetContent(content);
            TSpectrumData data(Wavelengths, Cycles);
            for (int w = 0; w < Wavelengths; ++w) {
                data.SetWavelength(w, 200 + w);
                for (int c = 0; c < Cycles; ++c)
                    data.SetValue(w, c, 0.05 * row + 0.001 * w + 0.01 * c + (w == 300 && c == 3 ? NAN : 0));
            }
            run.spectra->SetWellSpectrum({well, 0, true, 25, data});
        }
    return run;
}

void SetRate(benchmark::State& state, double values)
{
    state.counters["values_per_s"] = benchmark::Counter(values, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB_per_s"]
        = benchmark::Counter(values * sizeof(double) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The reference: the smallest and largest number of one block of the same size.
void BM_PlainBlockMinMax(benchmark::State& state)
{
    std::vector<double> block(static_cast<size_t>(ValuesPerRun));
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 0.001 * double(i % 7919);
    for (auto _ : state) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (double v : block) {
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    SetRate(state, ValuesPerRun);
}

// Every cycle (-1), one cycle (5), and every cycle through the mOD transformer (arg 1 = transformed).
void BM_SpectraMinMax(benchmark::State& state)
{
    SpectraRun run = BuildRun();
    const int cycle = int(state.range(0));
    TValueTransformer mOD(dsAbsAsmOD);
    if (state.range(1)) {
        run.spectra->SetUnitKind(2);
        run.spectra->SetTransformer(&mOD);
    }
    for (auto _ : state) {
        run.spectra->ResetMinMax();
        benchmark::DoNotOptimize(run.spectra->GetMinimum(cycle));
        benchmark::DoNotOptimize(run.spectra->GetMaximum(cycle));
    }
    SetRate(state, cycle < 0 ? ValuesPerRun : ValuesPerRun / Cycles);
}

// The reference: one block read, one block of the same size written.
void BM_PlainBlockSubtract(benchmark::State& state)
{
    std::vector<double> in(static_cast<size_t>(ValuesPerRun), 1.0);
    std::vector<double> mean(size_t(Wavelengths) * Cycles, 0.5);
    for (auto _ : state) {
        std::vector<double> out(in.size());
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = in[i] - mean[i % mean.size()];
        benchmark::DoNotOptimize(out.data());
    }
    SetRate(state, ValuesPerRun);
}

void BM_SpectraBlankCorrection(benchmark::State& state)
{
    SpectraRun run = BuildRun();
    for (auto _ : state) {
        std::unique_ptr<TSpectraDataGroup> corrected = run.spectra->CreateBlankCorrected();
        benchmark::DoNotOptimize(corrected.get());
    }
    SetRate(state, ValuesPerRun);
}

BENCHMARK(BM_PlainBlockMinMax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectraMinMax)->Args({-1, 0})->Args({5, 0})->Args({-1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBlockSubtract)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectraBlankCorrection)->Unit(benchmark::kMillisecond);

} // namespace SpectraBench
