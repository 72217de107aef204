// Layouts of 1536 wells: writing, reading and comparing one must stay under 5 ms together; applying an edited
// layout to a 1536-well run (without the chain's recalculation) under 20 ms: a 10-cycle run built in memory and
// the generated run 9 (two channels, 110 cycles) opened as the program opens it.
#include "settings/layouts/LayoutManager.h"

#include "bench/LargeRunWorkflow.h"
#include "core/XMLDocument.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/ProcessChain.h"
#include "model/PlateLayout.h"
#include "tools/harness/EngineTestRuns.h"

#include <benchmark/benchmark.h>

using namespace kivo;
using namespace kivo::test;

namespace LayoutsBench {

std::unique_ptr<TLayoutContainer> fullLayout()
{
    auto layout = TLayoutContainer::CreateForPlateSize(1536);
    int n = 0;
    for (auto& entry : layout->Wells) {
        entry->ContentID = CONTID_SAMPLE;
        entry->ContentName = QStringLiteral("X%1").arg(++n);
        entry->Group = n % 2 ? QStringLiteral("A") : QStringLiteral("B");
        entry->SampleID = QStringLiteral("ID%1").arg(n);
        entry->DilutionFactor = 1.0 + n % 7;
    }
    return layout;
}

void BM_WriteReadCompare1536(benchmark::State& state)
{
    const auto layout = fullLayout();
    for (auto _ : state) {
        TXMLDocument document;
        pugi::xml_node root = document.Document().append_child("Root");
        layout->WriteToXML(root, true);
        const auto back = TLayoutContainer::CreateFromXML(root.child("Layout"), wsRound, -1.0, 1536);
        benchmark::DoNotOptimize(LayoutsEqual(layout.get(), back.get()));
    }
}
BENCHMARK(BM_WriteReadCompare1536)->Unit(benchmark::kMillisecond);

void BM_ApplyLayoutToChain1536(benchmark::State& state)
{
    ScopedScriptedMessageBoxes boxes;
    ScopedProcessManager processes;
    TProcessChain& chain = processes.OpenRun(TestRunBuilder(1536).Cycles(10).FillPlate().Build(), 9);
    TLayoutManager manager;
    manager.ApplyUserLayout(&chain, false);
    const auto edited = fullLayout();
    for (auto _ : state) {
        manager.CurrentLayout()->Wells.clear();
        for (const auto& entry : edited->Wells)
            manager.CurrentLayout()->Wells.push_back(entry->Clone());
        // Only the sample IDs changed: no recalculation is asked for.
        manager.CurrentLayout()->ClearChangeFlags();
        manager.ApplyLayoutToChain(false);
    }
}
BENCHMARK(BM_ApplyLayoutToChain1536)->Unit(benchmark::kMillisecond);

void BM_ApplyLayoutToRun9(benchmark::State& state)
{
    bench::LargeRunWorkflow run;
    const TScopedInstall<IEngineProcessManager> engine(EngineProcessManagerInstance(), &run.Processes);
    TProcessChain* chain = run.Chain;
    if (!run.Error.empty() || !chain || !chain->IsReady()
        || chain->PlateManager()->GetPlate(0)->NumberOfWells() != 1536) {
        state.SkipWithError(run.Error.empty() ? "run 9 was not opened" : run.Error.c_str());
        return;
    }
    TLayoutManager manager;
    manager.ApplyUserLayout(chain, false);
    // The run's own layout with new sample IDs: no recalculation is asked for.
    std::vector<std::unique_ptr<TWellContent>> edited;
    for (const auto& entry : manager.CurrentLayout()->Wells) {
        edited.push_back(entry->Clone());
        edited.back()->SampleID = QStringLiteral("ID%1").arg(edited.size());
    }
    for (auto _ : state) {
        manager.CurrentLayout()->Wells.clear();
        for (const auto& entry : edited)
            manager.CurrentLayout()->Wells.push_back(entry->Clone());
        manager.CurrentLayout()->ClearChangeFlags();
        manager.ApplyLayoutToChain(false);
    }
}
BENCHMARK(BM_ApplyLayoutToRun9)->Unit(benchmark::kMillisecond);

} // namespace LayoutsBench
