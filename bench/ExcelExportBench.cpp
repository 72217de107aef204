// The Excel export of the large kinetic run (1536 wells, 110 cycles, two channels): its table of 1536 rows and
// 3 + 110 columns from the list block to a saved file, and its plate export, a sheet per cycle with a 1536-well
// block per channel, built and saved. The counters give the workbook model's bytes per cell.
#include "bench/BenchSmoke.h"
#include "output/excel/ExcelExporters.h"
#include "output/excel/WorkbookSink.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <malloc.h>

#include <memory>

using namespace kivo;

namespace ExcelExportBench {

constexpr int Rows = 32;
constexpr int Columns = 48;
constexpr int Wells = Rows * Columns;
constexpr int Cycles = 110;
constexpr int Channels = 2;

double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// Saves each workbook it is handed into the folder and keeps the model's figures.
class SavingSink : public IWorkbookSink {
public:
    void TakeWorkbook(std::unique_ptr<Workbook> workbook, const QString&) override
    {
        Cells = double(workbook->CellCount());
        ModelBytes = double(workbook->MemoryUse());
        HeapBytes = HeapInUse() - HeapBefore;
        Saved = workbook->Save(Folder.filePath(QStringLiteral("bench.xlsx")));
    }

    void Report(benchmark::State& state) const
    {
        state.counters["cells"] = Cells;
        state.counters["model_bytes_per_cell"] = ModelBytes / Cells;
        state.counters["heap_bytes_per_cell"] = HeapBytes / Cells;
        if (!Saved)
            state.SkipWithError("the workbook was not saved");
    }

    QTemporaryDir Folder;
    double HeapBefore = 0;
    double Cells = 0;
    double ModelBytes = 0;
    double HeapBytes = 0;
    bool Saved = false;

private:
    TScopedInstall<IWorkbookSink> m_install {WorkbookSinkInstance(), this};
};

double value(int well, int cycle, int channel)
{
    return 1000.0 * channel + 0.5 * well + 3.25 * cycle + (well % 7) * 0.001;
}

std::unique_ptr<TListInfo> KineticTable()
{
    auto list = std::make_unique<TListInfo>(0, 0);
    list->Caption = QStringLiteral("Table");
    list->SetSize(Wells, 3 + Cycles);
    list->ColumnAlignments.assign(3 + Cycles, 1);
    list->ColumnAlignments[0] = list->ColumnAlignments[1] = list->ColumnAlignments[2] = 0;
    list->ColumnCaptions[0] = QStringLiteral("Well Row");
    list->ColumnCaptions[1] = QStringLiteral("Well Col");
    list->ColumnCaptions[2] = QStringLiteral("Content");
    for (int c = 0; c < Cycles; ++c) {
        list->ColumnCaptions[3 + c] = QStringLiteral("Cycle %1").arg(c + 1);
        list->SecondCaptions[3 + c] = QStringLiteral("%1 s").arg(30 * c);
    }
    for (int w = 0; w < Wells; ++w) {
        const int row = w / Columns;
        list->SetCell(w, 0, true, QString(QChar(row < 26 ? 'A' + row : 'a' + row - 26)));
        list->SetCell(w, 1, true, w % Columns + 1);
        list->SetCell(w, 2, true, QStringLiteral("X%1").arg(w / 2 + 1));
        for (int c = 0; c < Cycles; ++c)
            list->SetCell(w, 3 + c, c != 5, value(w, c, 0));
    }
    return list;
}

void BM_TableToSavedFile(benchmark::State& state)
{
    const std::unique_ptr<TListInfo> list = KineticTable();
    THeaderInfo header;
    header.TestName = QStringLiteral("FL Kinetic 1536");
    SavingSink sink;
    for (auto _ : state) {
        sink.HeapBefore = HeapInUse();
        TExcelTableExporter exporter(false);
        exporter.ExportTable(*list, header);
    }
    sink.Report(state);
}
BENCHMARK(BM_TableToSavedFile)->Unit(benchmark::kMillisecond)->MinTime(kivo::bench::MinTime(2.0));

void BM_PlateSheetPerCycle(benchmark::State& state)
{
    THeaderInfo header;
    header.TestName = QStringLiteral("FL Kinetic 1536");
    TPlateInfo block(0, 0);
    block.SetSize(Rows, Columns);
    SavingSink sink;
    for (auto _ : state) {
        sink.HeapBefore = HeapInUse();
        TExcelPlateExporter exporter(&block);
        // Last cycle first, so that the sheets read in ascending order.
        for (int cycle = Cycles - 1; cycle >= 0; --cycle) {
            exporter.AddSheet(QStringLiteral("Cycle %1").arg(cycle + 1), false);
            exporter.CurrentRow = 2;
            exporter.WriteHeaderBlock(header);
            for (int channel = 0; channel < Channels; ++channel) {
                block.Caption = QStringLiteral("Raw data, channel %1").arg(QChar('A' + channel));
                for (int w = 0; w < Wells; ++w)
                    block.SetCell(w / Columns, w % Columns, true, value(w, cycle, channel));
                exporter.WritePlate();
                exporter.StartNewBand();
            }
        }
    }
    sink.Report(state);
}
BENCHMARK(BM_PlateSheetPerCycle)->Unit(benchmark::kMillisecond)->MinTime(kivo::bench::MinTime(4.0));

} // namespace ExcelExportBench
