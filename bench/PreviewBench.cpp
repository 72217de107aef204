// The moving-average preview on the large run's shape (1536 wells x 110 cycles x 2 channels): building the preview
// data on an input change must stay under 30 ms, a slider step that changes the width redraws one well under 5 ms.
#include "calcdialogs/ranges/PreviewData.h"
#include "calcdialogs/ranges/PreviewGroup.h"
#include "engine/ProcessChain.h"
#include "tools/harness/EngineTestRuns.h"

#include <benchmark/benchmark.h>

using namespace kivo;
using namespace kivo::test;

namespace PreviewBench {

std::unique_ptr<TProcessChain> largeRun()
{
    return OpenTestRun(TestRunBuilder(1536)
                           .MeasurementType(MESSID_ABSORP)
                           .Cycles(110)
                           .Channels(2)
                           .Values([](const TWell& well, int channel, int, int cycle) {
                               return 0.1 * channel + 0.001 * well.Column() + 0.01 * cycle + (cycle % 7) * 0.003;
                           })
                           .FillPlate()
                           .Build());
}

void BM_PreviewData(benchmark::State& state)
{
    auto chain = largeRun();
    const TRange* range = chain->Ranges().FindByID(chain->AddRange(5, 104));
    const TEvaluationProcess* raw = chain->GetProcessByIndex(0);
    for (auto _ : state) {
        auto data = BuildPreviewData(raw, *range);
        benchmark::DoNotOptimize(data->size());
    }
}
BENCHMARK(BM_PreviewData)->Unit(benchmark::kMillisecond);

void BM_PreviewSliderStep(benchmark::State& state)
{
    auto chain = largeRun();
    const TRange* range = chain->Ranges().FindByID(chain->AddRange(5, 104));
    auto data = BuildPreviewData(chain->GetProcessByIndex(0), *range);
    TPreviewGroup group;
    group.Resize(QSize(600, 330));
    group.SetData(&(*data)[0].Curves);
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        group.SetWidth(wide ? 41 : 39);
    }
    state.counters["redraws"] = group.RenderCount();
}
BENCHMARK(BM_PreviewSliderStep)->Unit(benchmark::kMillisecond);

} // namespace PreviewBench
