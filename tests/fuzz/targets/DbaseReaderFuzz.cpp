// The table and memo readers (the engine's and the raw layer's) on arbitrary bytes. Input: a little-endian
// 32-bit length n, then n bytes of table file, then the memo file.
#include "data/dbase/DbfTable.h"
#include "data/dbase/Select.h"
#include "readerlibs/dbfio/Dbfio.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

// One folder per process, removed at exit.
struct WorkFolder {
    WorkFolder()
    {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        path = base + QStringLiteral("/kivo-fuzz-dbase-%1").arg(::getpid());
        QDir().mkpath(path);
    }
    ~WorkFolder() { QDir(path).removeRecursively(); }
    QString path;
};

QString workFolder()
{
    static const WorkFolder folder;
    return folder.path;
}

void write(const QString& path, const char* data, size_t size)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data, qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kivo::dbase;
    if (size < 4)
        return 0;
    size_t n = size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16 | size_t(data[3]) << 24;
    n = std::min(n, size - 4);
    const char* dbf = reinterpret_cast<const char*>(data + 4);
    const QString folder = workFolder();
    write(folder + QStringLiteral("/F.DBF"), dbf, n);
    write(folder + QStringLiteral("/F.DBT"), dbf + n, size - 4 - n);

    DbfTable t;
    if (t.open(folder + QStringLiteral("/F"), OpenMode::ReadOnly)) {
        for (bool more = t.first(); more; more = t.next()) {
            for (int f = 0; f < t.fieldCount(); ++f) {
                t.isNull(f);
                t.text(f);
                t.number(f);
                t.integer(f);
            }
        }
        if (t.fieldCount() > 0)
            t.setFilter(Filter::eq(t.field(0).name, 1) || Filter::eq(t.field(0).name, "A01"));
        runQuery(folder, QStringLiteral("Select * from F"));
        if (t.isOpen() && t.fieldCount() > 0)
            runQuery(folder, Select::max(QStringLiteral("F"), t.field(0).name));
    }

    kivo::dbfio::Table raw;
    if (raw.open((folder + QStringLiteral("/F.DBF")).toStdString(), false)) {
        std::string text;
        for (int r = 0; r < raw.recordCount(); ++r)
            for (int f = 0; f < int(raw.fields().size()); ++f) {
                raw.value(r, f);
                if (raw.fields()[size_t(f)].type == 'M')
                    raw.memo(r, f, &text);
            }
    }
    return 0;
}
