// Checking the hash value of the large run (a measurement table of about 5.7 MB) as CheckHV does: open the
// test-run record and the table, build the canonical message, HMAC-SHA-256, compare. Target: at least 100 MB/s.
#include "bench/data/LargeTable.h"
#include "readerlibs/common/RunTables.h"
#include "readerlibs/dbfio/Dbfio.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sodium.h>
#include <sys/stat.h>

namespace ExpImpBench {

// Prepares what checkRunHash needs: a TESTRUN record with number 9, the measurement table 9.DBF, a
// key file, and the hash, computed and stored by storeRunHash. The 9 must agree everywhere,
// including with the default number of WriteLargeTable.
bool writeRunFolder(const QString& folder, kivo::krl::ReaderConfig* config)
{
    using kivo::dbfio::Field;
    kivo::dbfio::Table t;
    // The field order matters: setMemo below addresses AUDIT by its position, 3, counting from NR
    // as 0.
    if (!t.create((folder + QStringLiteral("/TESTRUN.DBF")).toStdString(), kivo::dbfio::Level::Dbase3,
            {{"NR", 'N', 6, 0}, {"TESTNAME", 'C', 40, 0}, {"AMHV", 'C', 64, 0}, {"AUDIT", 'M', 10, 0},
                {"SELEXP", 'C', 1, 0}}))
        return false;
    const int r = t.appendRecord();
    t.setNumber(r, "NR", 9);
    t.setValue(r, "TESTNAME", "Large");
    t.setMemo(r, 3, "2024-03-05 14:02:33;Operator1;created\r\n");
    // The record is closed before the hash is stored, because storeRunHash gets only paths and has
    // to find the finished files on disk.
    if (!t.close() || kivo::bench::WriteLargeTable(folder).isEmpty())
        return false;
    const QString key = folder + QStringLiteral("/kivo-hash.key");
    QFile f(key);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("kivo-hmac-sha256/1\n000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n");
    // Closing flushes QFile's buffer, so the key is in the file before storeRunHash is given its
    // path.
    f.close();
    ::chmod(QFile::encodeName(key).constData(), 0600);
    *config = {folder.toStdString(), "TESTRUN", "NR", "AMHV", "SELEXP", "", "AUDIT", "", key.toStdString()};
    std::string why;
    return kivo::krl::storeRunHash(*config, folder.toStdString(), 9, &why) == kivo::krl::HashStore::Stored;
}

void BM_CheckHashValue(benchmark::State& state)
{
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    if (sodium_init() < 0) {
        state.SkipWithError("libsodium");
        return;
    }
    QTemporaryDir dir;
    kivo::krl::ReaderConfig config;
    if (!writeRunFolder(dir.path(), &config)) {
        state.SkipWithError("cannot write the run");
        return;
    }
    const qint64 bytes = QFileInfo(dir.filePath(QStringLiteral("9.DBF"))).size();
    for (auto _ : state) {
        std::string why;
        // Any result but Valid ends the benchmark, so the time of a check that stopped early is
        // not reported as throughput.
        if (kivo::krl::checkRunHash(config, dir.path().toStdString(), 9, &why) != kivo::krl::HashCheck::Valid) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    // Only the table's bytes count, not the record or the key: 5.7 MB at 100 MB/s is 57 ms per
    // check.
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["table_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_CheckHashValue)->Unit(benchmark::kMillisecond);

} // namespace ExpImpBench
