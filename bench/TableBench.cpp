// The data table of all 110 cycles of the large kinetic run (1536 wells, two data rows: 337,920 cells, 223
// columns), built once through a source answering from memory (the builder's own cost) and once over the workflow
// tree controller, as the main window builds it.
#include "bench/BenchSmoke.h"
#include "bench/LargeRunWorkflow.h"
#include "bench/MemoryPlateSource.h"
#include "engine/ProcessChain.h"
#include "model/PlateLayout.h"
#include "views/table/TableBuilder.h"

#include <benchmark/benchmark.h>

#include <map>

using namespace kivo;

namespace TableBench {

// Takes the data source as the grid would, resetting its view.
class BenchGrid : public ITableGridView {
public:
    std::unique_ptr<TTableViewList> List;
    void LockAndDisable() override { }
    void Unlock() override { }
    void BeginUpdate() override { }
    void EndUpdate() override { }
    bool HasDataSource() const override { return List != nullptr; }
    void ClearDataSource() override { List.reset(); }
    void SetDataSource(std::unique_ptr<TTableViewList> list) override { List = std::move(list); }
    void RemoveColumns() override { }
    void AddColumn(const THeader&, bool) override { }
    bool SaveFilter() override { return false; }
    void LoadFilter() override { }
    bool FilterTextEmpty() const override { return true; }
    void TakeUpReplicateFilter() override { }
    void FitColumnWidths() override { }
};

// Run 9 of the large installation opened into the workflow tree controller.
class LargeRunTable : public bench::LargeRunWorkflow {
public:
    LargeRunTable()
    {
        if (!Error.empty())
            return;
        Plate = Chain->PlateManager()->GetPlate(0);
        Builder.PlateRows = Plate->RowCount();
        Builder.PlateCols = Plate->ColumnCount();
        Builder.Grid = &Grid;
        Builder.Kinetic = true;
        Builder.AutoMode = true;
        Builder.DataRows = TableDataRows(Rows, true);
        if (Builder.DataRows.size() != 2 || Builder.DataRows[0].CycleCount != 110) {
            Error = "run 9 has not two rows of 110 cycles";
            return;
        }
        Builder.TotalTime = Builder.DataRows[0].CycleTimes.back();
        Memory.Fill(Workflow, Builder.PlateRows, Builder.PlateCols, 2, true);
    }
    ~LargeRunTable() { Grid.List.reset(); }

    // One build of all cycles; false when the table is not the whole run.
    bool Build(benchmark::State& state)
    {
        state.PauseTiming();
        Grid.List.reset();
        Builder.NeedsRebuild = true;
        state.ResumeTiming();
        Builder.BuildTable(-1, TLayoutTablePlate(*Plate), false);
        return Grid.List && Grid.List->GetRecordCount() == 1536 && Grid.List->columnCount() == 223;
    }
    void Report(benchmark::State& state) const
    {
        if (!Grid.List)
            return;
        const TWells& rows = Grid.List->Rows();
        const double cells = double(rows.RowCount()) * rows.ColumnCount();
        state.counters["cells"] = cells;
        state.counters["bytes_per_cell"] = double(rows.ByteSize()) / cells;
    }

    bench::MemoryPlateSource Memory;
    BenchGrid Grid;
    TTableBuilder Builder;
    const TPlate* Plate = nullptr;
};

void RunBuild(benchmark::State& state, bool live)
{
    LargeRunTable table;
    if (!table.Error.empty()) {
        state.SkipWithError(table.Error.c_str());
        return;
    }
    table.Builder.DataSource = live ? static_cast<IPlateDataSource*>(&table.Workflow) : &table.Memory;
    for (auto _ : state) {
        if (!table.Build(state)) {
            state.SkipWithError("the table is not the whole run");
            return;
        }
    }
    table.Report(state);
}

void BM_TableAllCyclesFromMemory(benchmark::State& state)
{
    RunBuild(state, false);
}
void BM_TableAllCyclesLive(benchmark::State& state)
{
    RunBuild(state, true);
}

BENCHMARK(BM_TableAllCyclesFromMemory)->Unit(benchmark::kMillisecond)->MinTime(kivo::bench::MinTime(2.0));
BENCHMARK(BM_TableAllCyclesLive)->Unit(benchmark::kMillisecond)->MinTime(kivo::bench::MinTime(2.0));

} // namespace TableBench
