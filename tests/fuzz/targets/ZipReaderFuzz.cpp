// The ZIP reader on arbitrary bytes. The first byte chooses: 0 the whole archive through TUnZip (the rest is the
// archive file, extracted into a scratch folder), 1-3 one decoder on the rest (Unshrink, Unreduce with the factor
// from the second byte, Explode with the general purpose flags from the second byte; the output size from the
// third and fourth byte).
#include "data/zip/ZipArchive.h"
#include "data/zip/ZipBits.h"
#include "data/zip/ZipExplode.h"
#include "data/zip/ZipReduce.h"
#include "data/zip/ZipShrink.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <unistd.h>

namespace {

// One folder per process, removed at exit.
struct WorkFolder {
    WorkFolder()
    {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        path = base + QStringLiteral("/kivo-fuzz-zip-%1").arg(::getpid());
        QDir().mkpath(path + QStringLiteral("/out"));
    }
    ~WorkFolder() { QDir(path).removeRecursively(); }
    QString path;
};

const WorkFolder& workFolder()
{
    static const WorkFolder folder;
    return folder;
}

void extractArchive(const char* data, size_t size)
{
    const QString folder = workFolder().path;
    QFile f(folder + QStringLiteral("/F.ZIP"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(data, qint64(size));
    f.close();
    kivo::TUnZip unzip;
    unzip.OnError = [](QObject*, const QString&) {};
    unzip.SetOverwrite(kivo::tuYes);
    unzip.SetArcName(folder + QStringLiteral("/F.ZIP"));
    unzip.SetExtrPath(folder + QStringLiteral("/out"));
    unzip.UnzipFiles();
    QDir out(folder + QStringLiteral("/out"));
    for (const QString& name : out.entryList(QDir::Files | QDir::Hidden))
        out.remove(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    const int mode = data[0] % 4;
    if (mode == 0) {
        extractArchive(bytes + 1, size - 1);
        return 0;
    }
    if (size < 4)
        return 0;
    const int option = data[1];
    const qint64 outSize = qint64(data[2]) | qint64(data[3]) << 8;
    QByteArray packed(bytes + 4, qsizetype(size - 4));
    kivo::TZipBitReader in(kivo::TZipBitReader::BytesSource(packed), packed.size());
    QByteArray out;
    QString error;
    if (mode == 1)
        kivo::Unshrink(in, outSize, out, &error);
    else if (mode == 2)
        kivo::Unreduce(in, option % 4 + 1, outSize, out, &error);
    else
        kivo::Explode(in, option, outSize, out, &error);
    return 0;
}
