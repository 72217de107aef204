// Shrink and Unshrink of 10 MB of mixed data (text, numbers, runs and noise), each with the per-byte progress event
// as the archive writer and reader raise it: the percentage of the file after each byte compressed, and of the
// compressed data before each byte read.
#include "data/zip/ZipArchive.h"
#include "data/zip/ZipBits.h"
#include "data/zip/ZipShrink.h"
#include "tests/data/zip/ZipTestSupport.h"

#include <QObject>

#include <benchmark/benchmark.h>

namespace ZipBench {

constexpr qsizetype kSize = 10 << 20;

const QByteArray& mixedData()
{
    static const QByteArray data = kivo::test::MixedData(kSize, 20240601);
    return data;
}

void BM_Shrink(benchmark::State& state)
{
    const QByteArray& data = mixedData();
    QObject sender;
    qint16 last = 0;
    const kivo::TZipProgress onProgress = [&](QObject*, qint16 p) { last = p; };
    qsizetype packed = 0;
    for (auto _ : state) {
        kivo::TZipPercent percent(data.size());
        const QByteArray out
            = kivo::Shrink(data.constData(), data.size(), [&](qint64 done) { onProgress(&sender, percent.Of(done)); });
        packed = out.size();
        benchmark::DoNotOptimize(last);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
    state.counters["ratio"] = double(packed) / double(data.size());
}
BENCHMARK(BM_Shrink)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Unshrink(benchmark::State& state)
{
    const QByteArray& data = mixedData();
    QByteArray packed = kivo::Shrink(data.constData(), data.size());
    QObject sender;
    qint16 last = 0;
    const kivo::TZipProgress onProgress = [&](QObject*, qint16 p) { last = p; };
    for (auto _ : state) {
        kivo::TZipPercent percent(packed.size());
        kivo::TZipBitReader in(kivo::TZipBitReader::BytesSource(packed), packed.size(),
            [&](qint64 left) { onProgress(&sender, qint16(100 - percent.Of(left))); });
        QByteArray out;
        QString error;
        if (!kivo::Unshrink(in, data.size(), out, &error) || out != data)
            state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(last);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_Unshrink)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace ZipBench
