// Reading the cycle values of the large run's measurement table (3072 records of 110 cycles) through a map's
// dataset wrapper: each (field pattern, index) resolved to a column once, against building the field name of
// every value as a per-value look-up would.
#include "bench/data/LargeTable.h"
#include "data/BDEAdapter.h"
#include "data/rules/SemaMap.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kivo;

namespace SemaMapBench {

// Writes the table into the folder and opens it read-only; null if either step fails. The folder
// must outlive the returned table, which reads from it.
std::unique_ptr<TTable> openLargeTable(const QTemporaryDir& dir)
{
    if (bench::WriteLargeTable(dir.path()).isEmpty())
        return nullptr;
    auto table = std::make_unique<TTable>();
    table->SetDatabase(std::make_shared<TBDEDatabase>(QStringLiteral("Bench"), DefaultSessionName, ttDBase,
        dir.path() + QLatin1Char('/'), QStringLiteral("STANDARD")));
    // The name matches the 9.DBF that WriteLargeTable writes by default.
    table->SetTableName(QStringLiteral("9"));
    table->SetTableType(ttDBase);
    table->SetReadOnly(true);
    try {
        table->Open();
    } catch (const std::exception&) {
        return nullptr;
    }
    return table;
}

// Shared by both benchmarks, so that they ask for the same fields.
const TFldName kValues {QStringLiteral("M1"), 0, esMeasDB};

void BM_CycleValuesResolvedColumns(benchmark::State& state)
{
    QTemporaryDir dir;
    std::unique_ptr<TTable> table = openLargeTable(dir);
    if (!table) {
        state.SkipWithError("cannot open the table");
        return;
    }
    // The cursor takes over the table, so the local pointer is not to be used afterwards. Being
    // declared after dir, it is destroyed before the folder is removed.
    TDSWrapper cursor(std::move(table), nullptr);
    double sum = 0;
    for (auto _ : state) {
        for (cursor.First(); !cursor.Eof(); cursor.Next())
            for (int c = 0; c < bench::kLargeTableCycles; ++c) {
                double value = 0;
                // Column is called for every value, so its look-up is part of the measured time.
                // The cursor lives outside the timed loop and is reused by all iterations.
                cursor.GetColumnFloatNaN(value, cursor.Column(kValues, c));
                sum += value;
            }
    }
    // Using the sum keeps the compiler from discarding the additions.
    benchmark::DoNotOptimize(sum);
    // One pass is 3072 x 110 = 337,920 values. Both benchmarks count items this way, so their
    // rates compare directly.
    state.SetItemsProcessed(state.iterations() * bench::kLargeTableRecords * bench::kLargeTableCycles);
}
BENCHMARK(BM_CycleValuesResolvedColumns)->Unit(benchmark::kMillisecond);

// Reads the same values straight from the table, without TDSWrapper, so the difference between the
// two also includes the wrapper's own cost.
void BM_CycleValuesFieldNamePerValue(benchmark::State& state)
{
    QTemporaryDir dir;
    std::unique_ptr<TTable> table = openLargeTable(dir);
    if (!table) {
        state.SkipWithError("cannot open the table");
        return;
    }
    double sum = 0;
    for (auto _ : state) {
        for (table->First(); !table->Eof(); table->Next())
            for (int c = 0; c < bench::kLargeTableCycles; ++c) {
                // The name is built and searched for inside the inner loop on purpose: moving this
                // out would remove the cost being measured.
                const int column = table->FieldIndex(MakeIndexedFieldName(kValues, c));
                sum += table->FieldValue(column).toDouble();
            }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * bench::kLargeTableRecords * bench::kLargeTableCycles);
}
BENCHMARK(BM_CycleValuesFieldNamePerValue)->Unit(benchmark::kMillisecond);

} // namespace SemaMapBench
