// Reading the large run's measurement table through the engine: 3072 records of 110 cycle values N(16,4) and the
// other fields of a measurement table (about 5.7 MB of table data).
#include "data/dbase/DbfTable.h"
#include "readerlibs/dbfio/Dbfio.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace kivo::dbase;

namespace {

constexpr int kRecords = 3072;
constexpr int kCycles = 110;

QString writeLargeTable(const QString& folder)
{
    using kivo::dbfio::Field;
    std::vector<Field> fields {{"WELLNUM", 'C', 4, 0}, {"CONTENT", 'C', 6, 0}, {"CH", 'C', 2, 0}};
    for (int c = 1; c <= kCycles; ++c)
        fields.push_back({"M" + std::to_string(c), 'N', 16, 4});
    for (Field f : {Field {"KONZ_MANT", 'N', 10, 5}, Field {"KONZ_CHAR", 'N', 3, 0}, Field {"DILUTION", 'N', 10, 3},
             Field {"MTIME", 'N', 12, 3}, Field {"TEMP", 'N', 5, 1}, Field {"VOLPUMP1", 'N', 6, 1},
             Field {"VOLPUMP2", 'N', 6, 1}, Field {"VOLPUMP3", 'N', 6, 1}, Field {"VOLPUMP4", 'N', 6, 1},
             Field {"SAMPLEID", 'C', 20, 0}})
        fields.push_back(f);
    const QString path = folder + QStringLiteral("/9.DBF");
    kivo::dbfio::Table t;
    if (!t.create(path.toStdString(), kivo::dbfio::Level::Dbase3, fields))
        return QString();
    for (int r = 0; r < kRecords; ++r) {
        const int i = t.appendRecord();
        t.setValue(i, 0, "A01");
        t.setValue(i, 1, "X12");
        t.setValue(i, 2, std::to_string(r % 2 + 1));
        for (int c = 0; c < kCycles; ++c)
            t.setNumber(i, 3 + c, 1000.0 * std::sin(r * 0.01 + c) + 2000.0);
        t.setNumber(i, 3 + kCycles + 2, 1.0);
        t.setNumber(i, 3 + kCycles + 3, r * 0.5);
        t.setNumber(i, 3 + kCycles + 4, 25.0);
    }
    return t.close() ? path : QString();
}

void BM_ReadMeasurementTable(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeLargeTable(dir.path());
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
            for (int c = 0; c < kCycles; ++c)
                sum += t.number(first + c);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["table_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_ReadMeasurementTable)->Unit(benchmark::kMillisecond);

} // namespace
