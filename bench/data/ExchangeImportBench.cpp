// The archive side of importing large exchange files: a layout exchange file of 3,000 layout documents extracted
// into a fresh folder (each entry made durable, one folder flush per batch of entries), and a header/footer
// exchange file whose one document holds a 56.6 MB picture read into memory, with the peak memory of the process.
// Times are per import, in milliseconds.
#include "bench/BenchSmoke.h"
#include "data/zip/ZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

#include <sys/resource.h>

namespace ExchangeImportBench {

constexpr int kLayouts = 3000;
constexpr qsizetype kPictureSize = 56600000;

// Writing the packed picture dominates the smoke run (half a minute on two cores): there a small one shows it reads.
qsizetype pictureSize()
{
    return kivo::bench::SmokeRun() ? 1000000 : kPictureSize;
}

double PeakResidentMB()
{
    struct rusage usage { };
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A layout document of a 96-well plate, about 3 KB, different for every number.
QByteArray layoutDocument(int number)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Layout Name=\"Layout "
        + QByteArray::number(number) + "\" Wells=\"96\">";
    for (int well = 0; well < 96; ++well)
        xml += "<W I=\"" + QByteArray::number(well) + "\" C=\"" + (well % 12 == 0 ? "B" : "X")
            + QByteArray::number(well % 24 + number % 7) + "\"/>";
    return xml + "</Layout>";
}

// The archive of kLayouts layout documents, written once into the folder.
QString layoutArchive(const QTemporaryDir& dir)
{
    const QString source = dir.filePath(QStringLiteral("layouts"));
    QDir().mkpath(source);
    for (int i = 0; i < kLayouts; ++i) {
        QFile f(QStringLiteral("%1/Layout %2.xml").arg(source).arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(layoutDocument(i)) < 0)
            return {};
    }
    kivo::TZip zip;
    zip.SetArcName(dir.filePath(QStringLiteral("layouts.KLF")));
    zip.SetFiles(source + QStringLiteral("/*.xml"));
    zip.OnError = [](QObject*, const QString&) {};
    return zip.ZipFiles() ? zip.ArcName() : QString();
}

void BM_ImportLayoutExchangeFile(benchmark::State& state)
{
    const QTemporaryDir dir;
    const QString archive = layoutArchive(dir);
    if (archive.isEmpty()) {
        state.SkipWithError("the layout exchange file could not be written");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        const QString target = dir.filePath(QStringLiteral("import%1").arg(round++));
        QDir().mkpath(target);
        kivo::TUnZip unzip;
        unzip.OnError = [&](QObject*, const QString& text) { state.SkipWithError(qPrintable(text)); };
        unzip.SetOverwrite(kivo::tuYes);
        unzip.SetExtrPath(target);
        unzip.SetArcName(archive);
        if (!unzip.UnzipFiles() || QDir(target).count() != uint(kLayouts) + 2)
            state.SkipWithError("the layouts were not extracted");
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["layouts_per_s"]
        = benchmark::Counter(double(kLayouts) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportLayoutExchangeFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kivo::bench::Iterations(3));

// A header/footer document holding a picture as base64 text, packed as the export packs it.
QString pictureArchive(const QTemporaryDir& dir)
{
    std::mt19937 random(20240305);
    QByteArray picture(pictureSize() * 3 / 4, Qt::Uninitialized);
    for (char& c : picture)
        c = char(random());
    const QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<HeaderFooter>"
                                "<Picture Format=\"PNG\">"
        + picture.toBase64() + "</Picture></HeaderFooter>";
    const QString path = dir.filePath(QStringLiteral("picture.KHF"));
    QString error;
    return kivo::WriteZipOneEntry(path, QStringLiteral("HeaderFooter.xml"), document, &error) ? path : QString();
}

void BM_ReadPictureExchangeFile(benchmark::State& state)
{
    const QTemporaryDir dir;
    const QString archive = pictureArchive(dir);
    if (archive.isEmpty()) {
        state.SkipWithError("the header/footer exchange file could not be written");
        return;
    }
    const double before = PeakResidentMB();
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray document;
        QString error;
        if (kivo::ReadZipRootEntry(archive, QStringLiteral("HeaderFooter.xml"), qint64(64) << 20, document, &error)
            != kivo::TZipEntryRead::Read)
            state.SkipWithError(qPrintable(error));
        size = document.size();
        benchmark::DoNotOptimize(document.constData());
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["document_MB"] = double(size) / 1e6;
    state.counters["peak_rss_MB"] = PeakResidentMB();
    state.counters["peak_rss_growth_MB"] = PeakResidentMB() - before;
}
BENCHMARK(BM_ReadPictureExchangeFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kivo::bench::Iterations(3));

} // namespace ExchangeImportBench
