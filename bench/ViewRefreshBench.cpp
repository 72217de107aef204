// Switching the active process of a 20-process chain on run 2 of the generated installation: from the tree's
// selection to the refreshed process description, legend labels, the plate lines of the display rows and the
// table's rebuild request, with recording views (controller time only, no painting).
#include "app/CommandStates.h"
#include "app/mainwindow/LegendLabels.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "app/trees/WorkflowNodes.h"
#include "bench/LargeRunWorkflow.h"
#include "core/ProgramState.h"
#include "core/settings/DisplayInfo.h"
#include "data/rules/ParameterList.h"
#include "engine/ProcessChain.h"
#include "model/CalcObjects.h"
#include "views/HeadlessViews.h"

#include <benchmark/benchmark.h>

using namespace kivo;

namespace ViewRefreshBench {

// Run 2 with 20 processes: raw data, nine replicate statistics and ten kinetic calculations over two ranges (an
// end-point run: the statistics once more over the first statistic and a blank correction).
class SwitchingChain : public bench::LargeRunWorkflow {
public:
    SwitchingChain()
        : LargeRunWorkflow(false, 2)
    {
        if (!Error.empty())
            return;
        const int32_t raw = Chain->GetRawDataProcessID();
        const int32_t chainId = Chain->GetChainID();
        int32_t id = -1;
        const auto statistics = [&](int32_t source) {
            for (int calc = CALCID_AVG; calc <= CALCID_SUM; ++calc) {
                TReplStatObj settings;
                settings.CalcTypeID = TStatCalc(calc);
                AddCreated(Processes.CreateReplStatProcess(source, settings, id, chainId), id);
            }
        };
        statistics(raw);
        int32_t cycles = 0;
        Chain->GetParameters()->GetIntValue(SP_NoOfCycles, 0, cycles);
        if (cycles >= 4) {
            const int32_t half = cycles / 2;
            for (const int32_t range : {Chain->AddRange(0, half - 1), Chain->AddRange(half, cycles - 1)})
                for (const TKineticCalc calc : {KINID_SLOPE, KINID_SUM, KINID_AVERAGE, KINID_MAXIMUM, KINID_MINIMUM}) {
                    TKinCalcObj settings;
                    settings.SetCalcType(calc);
                    settings.Range = Chain->Ranges().FindByID(range);
                    AddCreated(Processes.CreateKineticProcess(raw, settings, id, chainId), id);
                }
        } else {
            statistics(Chain->GetProcessByIndex(1)->GetID());
            AddCreated(Processes.CreateCorrectionProcess(raw, TCorrectionObj {}, id, chainId), id);
        }
        if (Error.empty() && Chain->GetProcessCount() != 20)
            Error = "the chain has " + std::to_string(Chain->GetProcessCount()) + " processes, not 20";
    }
};

// The window's side: the legend labels of the visible rows, the description as text; the rest only counted.
class RecordingWindow : public IViewRefreshWindow {
public:
    explicit RecordingWindow(TRows& rows)
        : m_rows(rows)
    { }
    TPageIndex ActivePage() const override { return TPageIndex::Plate; }
    bool PlatePageVisible() const override { return true; }
    void SetChartPageVisible(TPageIndex, bool) override { ++Calls; }
    void SetInjectionMarkersVisible(bool) override { ++Calls; }
    void UpdateStandardsPageVisibility() override { ++Calls; }
    void UpdateEnzymeKineticPageVisibility() override { ++Calls; }
    void FillIntervalSelection(TProcessChain*) override { ++Calls; }
    void ShowSpectrumSelections(const TSpectrumSelection&, const TSpectrumSelection&) override { ++Calls; }
    void ShowViewModeButtons(const TViewModeButtons&) override { ++Calls; }
    void SetPlateGridSize(int32_t, int32_t) override { ++Calls; }
    void BuildLegend(TPageIndex) override
    {
        std::vector<TLegendLabel> labels;
        for (IInfoObject* row : m_rows.GetVisibleInfoObjects())
            if (const auto* node = dynamic_cast<const TWorkflowNode*>(row))
                labels.push_back(LegendLabel(*node, ProgramState().CurrentMeasType));
        Legend = LegendTexts(labels);
    }
    void SetWellScanMode(TPageIndex) override { ++Calls; }
    void ApplyZoom() override { ++Calls; }
    IDisplayInfo& ProcessInfoPanel() override { return Panel; }
    void RepaintProcessInfo() override { ++Calls; }
    void StopNodeHint() override { }
    void ShowAbsorbanceMode(TDisplaySettings) override { }
    void ApplyPageSwitch(TPageIndex, const TPageSwitchDecision&) override { }
    void UpdateWellCommands() override { }
    void ClearWorkingArea() override { }

    TTextInfo Panel;
    std::vector<TLegendTexts> Legend;
    int64_t Calls = 0;

private:
    TRows& m_rows;
};

class CountingTable : public THeadlessTableViewController {
public:
    int64_t Collected = 0;
    void CollectSelectedRanges() override { ++Collected; }
};

// One switch per iteration, round the chain's processes: the tree selects the process's node and shows it in the
// next display row, the row combo's refresh and the selected data follow, then the plate's lines of every well.
void BM_SwitchActiveProcess(benchmark::State& state)
{
    SwitchingChain run;
    if (!run.Error.empty()) {
        state.SkipWithError(run.Error.c_str());
        return;
    }
    THeadlessPlateViewController plate;
    CountingTable table;
    TCommandStates commands;
    RecordingWindow window(run.Rows);
    TViewRefresh refresh(window, plate, table, run.Workflow, commands);
    const TPlate* layout = run.Chain->PlateManager()->GetPlate(0);
    const int32_t columns = layout->ColumnCount();
    const int32_t plateRows = layout->RowCount();
    int index = 0;
    int64_t lines = 0;
    for (auto _ : state) {
        TEvaluationProcess* process = run.Chain->GetProcessByIndex(index);
        index = (index + 1) % run.Chain->GetProcessCount();
        run.Workflow.FocusProcessNode(process);
        run.Workflow.ShowNodeInNextRow(run.Workflow.FirstSelected());
        refresh.RowSelectionChanged();
        refresh.ShowSelectedData(process);
        const int visible = run.Rows.VisibleCount();
        for (int32_t row = 1; row <= plateRows; ++row)
            for (int32_t col = 1; col <= columns; ++col) {
                TLines cell(static_cast<size_t>(visible));
                TRowContent contents(static_cast<size_t>(visible), CONTID_UNDEF);
                int32_t group = 0;
                double minimum = 0;
                double maximum = 0;
                bool deactivated = false;
                run.Workflow.GetValues(
                    col, row, cell, group, contents, minimum, maximum, deactivated, false, true, false, 0, 0);
                lines += int64_t(cell.size());
            }
        benchmark::DoNotOptimize(window.Panel.GetText());
    }
    state.counters["processes"] = double(run.Chain->GetProcessCount());
    state.counters["wells"] = double(columns * plateRows);
    state.counters["legend_entries"] = double(window.Legend.size());
    state.counters["table_requests"] = benchmark::Counter(double(table.Collected), benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(lines);
}
BENCHMARK(BM_SwitchActiveProcess)->Unit(benchmark::kMillisecond);

} // namespace ViewRefreshBench
