// The CSV export of a table the size of the large kinetic run's all-cycles table (1536 wells, 3 well columns and
// 220 cycle columns of numbers in their display format): the snapshot of the rows as shown, display texts
// included, and the file text; and the export the table view makes, straight from the rows. Bytes per second are
// those of the text written.
#include "bench/BenchSmoke.h"
#include "core/formats/FormatSettings.h"
#include "views/table/CsvTableWriter.h"
#include "views/table/TableDisplayRows.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace kivo;

namespace TableCsvBench {

constexpr int32_t kWells = 1536;
constexpr int32_t kCycleColumns = 220;

std::unique_ptr<TTableViewList> LargeList()
{
    InitNumberFormats();
    const int32_t columns = 3 + kCycleColumns;
    THeaderArray headers(static_cast<size_t>(columns));
    for (int32_t i = 0; i < columns; ++i) {
        headers[size_t(i)].DataIndex = i;
        headers[size_t(i)].ValueType = i < 3 ? (i == 1 ? cvtInteger : cvtText) : cvtFloat;
        headers[size_t(i)].Caption = i < 3 ? QStringLiteral("Well %1").arg(i) : QStringLiteral("Raw Data\n%1").arg(i);
    }
    TNumberFormatRec format;
    format.Explicit = true;
    format.Digits = 3;
    format.Format = tnFloat;
    format.Fixed = true;
    TWells wells(columns);
    wells.Reserve(kWells);
    std::mt19937 random(9);
    std::normal_distribution<double> value(16, 4);
    for (int32_t w = 0; w < kWells; ++w) {
        const int32_t r = wells.AddRow(w / 48 + 1, w % 48 + 1, true, CONTID_SAMPLE, 0, format);
        wells.SetText(r, 0, QString(QChar(u'A' + (w / 48) % 26)));
        wells.SetValue(r, 1, w % 48 + 1);
        wells.SetText(r, 2, QStringLiteral("Sample %1").arg(w % 96 + 1));
        for (int32_t c = 3; c < columns; ++c)
            wells.SetNumber(r, c, value(random));
    }
    return std::make_unique<TTableViewList>(std::move(wells), headers);
}

// The large list with every row shown and every column exported.
struct LargeTable {
    LargeTable()
        : List(LargeList())
        , Items(size_t(List->ItemCount()))
    {
        Rows.SetList(List.get());
        Rows.Update();
        for (size_t i = 0; i < Items.size(); ++i)
            Items[i] = int32_t(i);
    }
    std::unique_ptr<TTableViewList> List;
    TTableDisplayRows Rows;
    std::vector<int32_t> Items;
};

QByteArray WriteSnapshot(const TTableSnapshot& snapshot)
{
    TCsvTableWriter writer(QStringLiteral(";"));
    writer.AppendCaptions(snapshot.Captions, false);
    for (const QStringList& row : snapshot.Rows)
        writer.AppendRow(row);
    return writer.Data();
}

void BM_TableCsvExport(benchmark::State& state)
{
    const LargeTable table;
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray data = WriteSnapshot(TableSnapshot(table.Rows, table.Items));
        benchmark::DoNotOptimize(data.data());
        bytes += data.size();
    }
    state.SetBytesProcessed(bytes);
}

// What the table view exports: the rows written straight from the list, numbers through the fast path.
void BM_TableCsvExportRows(benchmark::State& state)
{
    const LargeTable table;
    QStringList captions;
    for (const int32_t item : table.Items)
        captions << table.List->headerData(item, Qt::Horizontal).toString();
    int64_t bytes = 0;
    for (auto _ : state) {
        TCsvTableWriter writer(QStringLiteral(";"));
        writer.AppendCaptions(captions, false);
        writer.AppendRows(table.Rows, table.Items);
        const QByteArray data = writer.Data();
        benchmark::DoNotOptimize(data.data());
        bytes += data.size();
    }
    state.SetBytesProcessed(bytes);
}

// The writer alone, over texts made once.
void BM_TableCsvWriterOnly(benchmark::State& state)
{
    const LargeTable table;
    const TTableSnapshot snapshot = TableSnapshot(table.Rows, table.Items);
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray data = WriteSnapshot(snapshot);
        benchmark::DoNotOptimize(data.data());
        bytes += data.size();
    }
    state.SetBytesProcessed(bytes);
}

BENCHMARK(BM_TableCsvExport)->Unit(benchmark::kMillisecond)->MinTime(kivo::bench::MinTime(1.0));
BENCHMARK(BM_TableCsvExportRows)->Unit(benchmark::kMillisecond)->MinTime(kivo::bench::MinTime(1.0));
BENCHMARK(BM_TableCsvWriterOnly)->Unit(benchmark::kMillisecond)->MinTime(kivo::bench::MinTime(1.0));

} // namespace TableCsvBench
