// Reading the large run's measurement table through the engine: 3072 records of 110 cycle values N(16,4) and the
// other fields of a measurement table (about 5.7 MB of table data).
#include "bench/data/LargeTable.h"
#include "data/dbase/DbfTable.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kivo::dbase;

namespace DbaseReadBench {

void BM_ReadMeasurementTable(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = kivo::bench::WriteLargeTable(dir.path());
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the table");
        return;
    }
    const qint64 bytes = QFileInfo(path).size();
    double sum = 0;
    for (auto _ : state) {
        DbfTable t;
        if (!t.open(path)) {
            state.SkipWithError("cannot open the table");
            return;
        }
        const int first = t.fieldIndex(QStringLiteral("M1"));
        const int well = t.fieldIndex(QStringLiteral("WELLNUM"));
        for (bool more = t.first(); more; more = t.next()) {
            benchmark::DoNotOptimize(t.text(well));
            for (int c = 0; c < kivo::bench::kLargeTableCycles; ++c)
                sum += t.number(first + c);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["table_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_ReadMeasurementTable)->Unit(benchmark::kMillisecond);

} // namespace DbaseReadBench
