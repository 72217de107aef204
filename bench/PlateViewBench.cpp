// Repainting the microplate view of the large kinetic run (run 9: 1536 wells, two data rows, 110 cycles) into an
// offscreen image of a 1600 x 1100 panel: value mode (cycle 0), colour mode and kinetic mode from a warm cache, from
// a source answering from memory (value mode with one data row) and over the live workflow tree controller with the
// rows the window shows (the tree's visible rows, so every cell paints its values); and a relayout after a resize.
// The "value_cells" counter is the number of wells whose lines hold values: a repaint of empty cells fails.
#include "bench/LargeRunWorkflow.h"
#include "bench/MemoryPlateSource.h"
#include "engine/ProcessChain.h"
#include "model/PlateLayout.h"
#include "views/plate/PlateViewController.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace kivo;

namespace PlateViewBench {

// A grid without a window; all cells of the panel are visible in fit mode.
class BenchGrid : public IPlateGridView {
public:
    int32_t Cols = 1, RowsCount = 1, Width = 64, Height = 24, FirstCol = 18, HeaderRow = 18;
    QRect Panel {0, 0, 1600, 1100};
    QRect Grid {0, 0, 1600, 1100};

    int32_t ColumnCount() const override { return Cols; }
    int32_t RowCount() const override { return RowsCount; }
    int32_t DefaultColumnWidth() const override { return Width; }
    int32_t DefaultRowHeight() const override { return Height; }
    void SetDefaultCellSize(int32_t w, int32_t h) override { Width = w, Height = h; }
    int32_t ColumnWidth(int32_t col) const override { return col == 0 ? FirstCol : Width; }
    int32_t RowHeight(int32_t row) const override { return row == 0 ? HeaderRow : Height; }
    void SetHeaderSizes(int32_t w, int32_t h) override { FirstCol = w, HeaderRow = h; }
    int32_t GridLineWidth() const override { return 1; }
    int32_t BevelWidth() const override { return 0; }
    QRect PanelRect() const override { return Panel; }
    QRect GridRect() const override { return Grid; }
    void SetGridRect(const QRect& r) override { Grid = r; }
    int32_t ScrollBarExtent() const override { return 16; }
    int32_t VisibleRowCount() const override
    {
        return std::clamp((Grid.height() - HeaderRow - 1) / (Height + 1), 1, RowsCount - 1);
    }
    int32_t VisibleColumnCount() const override
    {
        return std::clamp((Grid.width() - FirstCol - 1) / (Width + 1), 1, Cols - 1);
    }
    int32_t TopRow() const override { return 1; }
    int32_t LeftColumn() const override { return 1; }
    void SetTopRow(int32_t) override { }
    void SetLeftColumn(int32_t) override { }
    QRect Selection() const override { return QRect(1, 1, 1, 1); }
    bool IsVisible() const override { return true; }
    void Repaint() override { }
    void SetCellCounts(int32_t columns, int32_t rows) override { Cols = columns, RowsCount = rows; }
    void RepaintCell(int32_t, int32_t) override { }
    void ShowHintText(const QString&) override { }
    void SetDrawingEnabled(bool) override { }
};

class LargeRunPlate : public bench::LargeRunWorkflow {
public:
    LargeRunPlate()
    {
        if (!Error.empty())
            return;
        Plate = Chain->PlateManager()->GetPlate(0);
        if (!Plate || Plate->NumberOfWells() != 1536) {
            Error = "run 9 has no 1536-well plate";
            return;
        }
        Memory.Fill(Workflow, Plate->RowCount(), Plate->ColumnCount(), Rows.Count(), false);
        // The value mode shows the first data row only.
        bool first = true;
        for (const TRows::TRowInfo& row : Rows.Rows()) {
            OneRow.AddRow(row.Color, row.Visible && first);
            first = first && !row.Visible;
        }
        OneRow.Renumber();
    }

    // rows: the rows the view shows; by default the first data row in value mode, else all of the tree's.
    void Open(IPlateDataSource* source, int32_t viewMode, TRows* rows = nullptr)
    {
        Mode = viewMode;
        View.SetGrid(&Grid);
        View.Attach(source, rows ? rows : viewMode == pvmKinetic ? &Rows : &OneRow);
        TPlateViewEvents events;
        events.OnGetViewState = [this](int32_t& cycle, int32_t& mode) {
            cycle = 0;
            mode = Mode;
        };
        View.SetEvents(events);
        View.SetPlate(Plate);
        View.UpdateLayout();
    }

    // Paints every cell of the grid as the widget would.
    void Paint()
    {
        QPainter painter(&Image);
        const int32_t line = Grid.GridLineWidth();
        int32_t y = 0;
        for (int32_t r = 0; r < Grid.RowCount(); ++r) {
            int32_t x = 0;
            for (int32_t c = 0; c < Grid.ColumnCount(); ++c) {
                const QRect cell(x, y, Grid.ColumnWidth(c), Grid.RowHeight(r));
                View.DrawGridCell(painter, c, r, cell, 1);
                x += cell.width() + line;
            }
            y += Grid.RowHeight(r) + line;
        }
    }

    // The wells for which the source gives a line with values, asked for as many lines as rows shows.
    int32_t WellsWithValues(IPlateDataSource& source, const TRows& rows)
    {
        int32_t count = 0;
        for (int32_t r = 1; r <= Plate->RowCount(); ++r)
            for (int32_t c = 1; c <= Plate->ColumnCount(); ++c) {
                TLines lines(size_t(rows.VisibleCount()));
                TRowContent contents(lines.size(), CONTID_UNDEF);
                int32_t color = 0;
                double low = 0, high = 0;
                bool off = false;
                if (!source.GetValues(c, r, lines, color, contents, low, high, off, false, false, true, 0, 0))
                    continue;
                count += std::any_of(lines.begin(), lines.end(), [](const TValueArray& line) {
                    return !line.empty() && !line.front().empty() && line.front().front();
                });
            }
        return count;
    }

    const TPlate* Plate = nullptr;
    bench::MemoryPlateSource Memory;
    TRows OneRow;
    BenchGrid Grid;
    TPlateViewController View {QStringLiteral("Plate")};
    int32_t Mode = pvmValues;
    QImage Image {1600, 1100, QImage::Format_ARGB32_Premultiplied};
};

void RunRepaint(benchmark::State& state, int32_t viewMode, bool live, bool copying = false)
{
    LargeRunPlate plate;
    if (!plate.Error.empty()) {
        state.SkipWithError(plate.Error.c_str());
        return;
    }
    plate.Memory.KeepLines = !copying;
    IPlateDataSource* source = live ? static_cast<IPlateDataSource*>(&plate.Workflow) : &plate.Memory;
    // Live, the view shares the tree controller's rows as in the window.
    TRows* rows = live ? &plate.Rows : nullptr;
    plate.Open(source, viewMode, rows);
    const int32_t withValues = plate.WellsWithValues(*source,
        rows                         ? *rows
            : viewMode == pvmKinetic ? plate.Rows
                                     : plate.OneRow);
    if (withValues == 0) {
        state.SkipWithError("the source gives no well values: the repaint would paint empty cells");
        return;
    }
    plate.Paint(); // warms the kinetic cache
    for (auto _ : state)
        plate.Paint();
    state.counters["cells"] = double(plate.Grid.ColumnCount()) * plate.Grid.RowCount();
    state.counters["value_cells"] = withValues;
}

void BM_PlateRepaintValues(benchmark::State& state)
{
    RunRepaint(state, pvmValues, false);
}
void BM_PlateRepaintColors(benchmark::State& state)
{
    RunRepaint(state, pvmColors, false);
}
void BM_PlateRepaintKineticWarm(benchmark::State& state)
{
    RunRepaint(state, pvmKinetic, false);
}
// The memory source copying each well's lines on every call, as before it kept them for the view.
void BM_PlateRepaintValuesCopied(benchmark::State& state)
{
    RunRepaint(state, pvmValues, false, true);
}
void BM_PlateRepaintValuesLive(benchmark::State& state)
{
    RunRepaint(state, pvmValues, true);
}
void BM_PlateRepaintColorsLive(benchmark::State& state)
{
    RunRepaint(state, pvmColors, true);
}

void BM_PlateRelayoutAfterResize(benchmark::State& state)
{
    LargeRunPlate plate;
    if (!plate.Error.empty()) {
        state.SkipWithError(plate.Error.c_str());
        return;
    }
    plate.Open(&plate.Memory, pvmValues);
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        plate.Grid.Panel = wide ? QRect(0, 0, 1500, 1000) : QRect(0, 0, 1600, 1100);
        plate.View.UpdateLayout();
    }
}

BENCHMARK(BM_PlateRepaintValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlateRepaintColors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlateRepaintKineticWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlateRepaintValuesCopied)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlateRepaintValuesLive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlateRepaintColorsLive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlateRelayoutAfterResize)->Unit(benchmark::kMillisecond);

} // namespace PlateViewBench
