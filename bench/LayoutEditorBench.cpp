// The layout editor on 1536 wells: filling every well with samples (replicates 2, horizontal) including the
// propagation over the table must stay under 50 ms; one undo copy of a 1536-well layout under 1 ms.
#include "settings/layouts/LayoutEditorState.h"

#include "core/ProgramState.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "settings/layouts/LayoutManager.h"

#include <benchmark/benchmark.h>

using namespace kivo;

namespace LayoutEditorBench {

struct TEditor {
    TEditor()
    {
        ResetProgramState();
        manager.NewLayout(1536);
        manager.ShowChangeLayoutDialog(false);
        state.Open(false, false);
    }
    ~TEditor() { manager.Clear(); }
    ScopedScriptedMessageBoxes boxes;
    TLayoutManager manager;
    TLayoutEditorState state {manager};
};

void BM_FillAll1536Samples(benchmark::State& bench)
{
    TEditor editor;
    for (auto _ : bench) {
        editor.state.ButtonClicked(TContentButton::Sample, true);
        editor.state.SetReplicateNumber(2);
        editor.state.SetReplicatesHorizontal(true);
        editor.state.SelectCells({1, 1, 48, 32}, 1, 1);
        editor.state.FillSelection(true, true);
        benchmark::DoNotOptimize(editor.state.StartValue());
    }
}
BENCHMARK(BM_FillAll1536Samples)->Unit(benchmark::kMillisecond);

void BM_PushUndo1536(benchmark::State& bench)
{
    TEditor editor;
    editor.state.ButtonClicked(TContentButton::Sample, true);
    editor.state.SelectCells({1, 1, 48, 32}, 1, 1);
    editor.state.FillSelection(true, true);
    for (auto _ : bench)
        editor.state.PushUndo();
    benchmark::DoNotOptimize(editor.manager.UndoCount());
}
BENCHMARK(BM_PushUndo1536)->Unit(benchmark::kMicrosecond);

} // namespace LayoutEditorBench
