// The fit results page of a standards calculation with 96 groups at 2 wavelengths: AddFitPage with its 192 grids,
// labels and colour boxes (target under 150 ms offscreen), and AddFitPage again on the existing page. Times are per
// operation, in milliseconds.
#include "charts/widgets/FitResWindow.h"
#include "core/ProgramState.h"
#include "core/StringUtils.h"
#include "tests/charts/FitResultsFakes.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kivo;
using namespace kivo::test;

namespace FitResBench {

// Holds the input both benchmarks share. Results points into the tables owned by Fits, so this
// object has to outlive each window that is given its results.
struct TPlateFits {
    TPlateFits()
    {
        for (int i = 0; i < 192; ++i)
            Fits.push_back(std::make_unique<FakeDoseResponse>());
        // Wavelength is the outer loop, so w = 1, g = 0 takes fit 96 and the last pair takes fit
        // 191: each result gets a table of its own.
        for (int w = 0; w < 2; ++w)
            for (int g = 0; g < 96; ++g)
                Results.push_back(FitResult(NumberToLettersOrA(g + 1), &Fits[size_t(w * 96 + g)]->Table,
                    QString::number(w + 1), QStringLiteral("A"), QStringLiteral("y = 4PL")));
        // Program-wide state, set before either benchmark creates its window and not put back
        // afterwards.
        ProgramState().CurrentMeasType = MESSID_ABSORP;
    }
    // Held by pointer, so the table addresses stay valid while the vector grows.
    std::vector<std::unique_ptr<FakeDoseResponse>> Fits;
    TGuiFitResArray Results;
};

void BM_AddFitPageNew(benchmark::State& state)
{
    TPlateFits fits;
    for (auto _ : state) {
        TFitResWindow form(TFitResultsKind::Standards, {}, nullptr);
        form.show();
        form.AddFitPage(1, QStringLiteral("4-Parameter fit"), true, fits.Results);
        // Handles the events the new page has posted, so that work counts in the time too.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(form.Pages.size());
        // Only the page removal is left out; creating, showing and destroying the window are
        // timed.
        state.PauseTiming();
        form.RemoveAllPages();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddFitPageNew)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddFitPageRebuild(benchmark::State& state)
{
    TPlateFits fits;
    TFitResWindow form(TFitResultsKind::Standards, {}, nullptr);
    form.show();
    // Builds the page untimed, so the first iteration already meets an existing one.
    form.AddFitPage(1, QStringLiteral("4-Parameter fit"), true, fits.Results);
    for (auto _ : state) {
        form.AddFitPage(1, QStringLiteral("4-Parameter fit"), true, fits.Results);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(form.Pages.size());
    }
}
BENCHMARK(BM_AddFitPageRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace FitResBench
