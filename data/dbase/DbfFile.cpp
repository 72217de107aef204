#include "data/dbase/DbfFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo::dbase {

namespace {

constexpr int kMemoBlock = 512;
std::atomic<int> g_lockAttempts {10};
std::atomic<int> g_lockIntervalMs {100};

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (quint32(u[3]) << 24);
}

quint32 le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | (u[1] << 8);
}

void putLe32(char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putLe16(char* p, quint32 v)
{
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
}

void putToday(char* p)
{
    QDate d = QDate::currentDate();
    p[0] = static_cast<char>(d.year() - 1900);
    p[1] = static_cast<char>(d.month());
    p[2] = static_cast<char>(d.day());
}

bool preadAll(int fd, char* buf, size_t size, off_t offset)
{
    while (size > 0) {
        ssize_t n = ::pread(fd, buf, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buf += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool pwriteAll(int fd, const char* buf, size_t size, off_t offset)
{
    while (size > 0) {
        ssize_t n = ::pwrite(fd, buf, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buf += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

QString hasExtension(const QString& name, const QString& extension)
{
    const QString suffix = QLatin1Char('.') + extension;
    if (name.endsWith(suffix, Qt::CaseInsensitive))
        return name;
    return name + suffix;
}

} // namespace

void setLockRetry(int attempts, int intervalMs)
{
    g_lockAttempts = std::max(1, attempts);
    g_lockIntervalMs = std::max(0, intervalMs);
}

bool lockRange(int fd, qint64 start, qint64 length, short type, DbError* error, const QString& what)
{
    const int attempts = g_lockAttempts.load();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        struct flock fl { };
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = start;
        fl.l_len = length;
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot lock %1: %2").arg(what, errnoText()));
            return false;
        }
        if (attempt + 1 < attempts)
            std::this_thread::sleep_for(std::chrono::milliseconds(g_lockIntervalMs.load()));
    }
    setError(error, DbCatFile, DbFileLocked, QStringLiteral("%1 is in use by another user").arg(what));
    return false;
}

void unlockRange(int fd, qint64 start, qint64 length)
{
    struct flock fl { };
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    ::fcntl(fd, F_OFD_SETLK, &fl);
}

QString findTableFile(const QString& tablePath, const QString& extension)
{
    QFileInfo given(tablePath);
    QString wanted = given.fileName();
    if (extension.compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0)
        wanted = hasExtension(wanted, extension);
    else
        wanted = tableNameOf(tablePath) + QLatin1Char('.') + extension;
    QDir dir = given.dir();
    const QString direct = dir.filePath(wanted);
    if (QFileInfo(direct).isFile())
        return direct;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return QString();
}

QString tableNameOf(const QString& tablePath)
{
    QString name = QFileInfo(tablePath).fileName();
    if (name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

bool parseHeader(const char* data, qint64 size, qint64 fileSize, TableHeader* out, DbError* error)
{
    auto damaged = [error](const QString& text) {
        setError(error, DbCatFile, DbFileDamaged, text);
        return false;
    };
    if (size < 32)
        return damaged(QStringLiteral("Damaged table: truncated header (%1 bytes)").arg(size));
    TableHeader h;
    h.version = static_cast<quint8>(data[0]);
    if (h.version == 0x03 || h.version == 0x83)
        h.level = TableLevel::Dbase3;
    else if (h.version == 0x04 || h.version == 0x8C)
        h.level = TableLevel::Dbase7;
    else
        return damaged(
            QStringLiteral("Damaged table: unsupported version byte 0x%1").arg(h.version, 2, 16, QLatin1Char('0')));
    h.recordCount = le32(data + 4);
    h.headerLength = le16(data + 8);
    h.recordLength = le16(data + 10);
    const bool level3 = h.level == TableLevel::Dbase3;
    const quint32 base = level3 ? 32 : 68;
    const quint32 descSize = level3 ? 32 : 48;
    if (h.headerLength < base + 1 || h.headerLength > size)
        return damaged(QStringLiteral("Damaged table: truncated header"));
    quint32 pos = base;
    quint32 offset = 1;
    bool ended = false;
    while (pos < h.headerLength) {
        if (data[pos] == 0x0D) {
            ended = true;
            break;
        }
        if (pos + descSize > h.headerLength)
            return damaged(QStringLiteral("Damaged table: truncated field descriptors"));
        const char* d = data + pos;
        const int nameSize = level3 ? 11 : 32;
        FieldDef f;
        f.name = QString::fromLatin1(d, static_cast<qsizetype>(strnlen(d, nameSize))).trimmed().toUpper();
        const char type = d[level3 ? 11 : 32];
        f.length = static_cast<unsigned char>(d[level3 ? 16 : 33]);
        f.decimals = static_cast<unsigned char>(d[level3 ? 17 : 34]);
        if (f.name.isEmpty())
            return damaged(QStringLiteral("Damaged table: field %1 has no name").arg(h.fields.size() + 1));
        switch (type) {
        case 'C':
            f.type = FieldType::Character;
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            f.type = type == 'N' ? FieldType::Numeric : FieldType::Float;
            if (f.length > 32 || f.decimals >= f.length)
                return damaged(QStringLiteral("Damaged table: bad size of field %1").arg(f.name));
            break;
        case 'L':
            f.type = FieldType::Logical;
            break;
        case 'D':
            f.type = FieldType::Date;
            break;
        case 'M':
            f.type = FieldType::Memo;
            break;
        default:
            return damaged(
                QStringLiteral("Damaged table: unsupported field type %1 of field %2")
                    .arg(type > 0x20 && type < 0x7F ? QStringLiteral("'%1'").arg(QLatin1Char(type))
                                                    : QStringLiteral("0x%1").arg(quint8(type), 2, 16, QLatin1Char('0')),
                        f.name));
        }
        if (f.length == 0 || (f.type == FieldType::Logical && f.length != 1)
            || (f.type == FieldType::Date && f.length != 8) || (f.type == FieldType::Memo && f.length != 10))
            return damaged(QStringLiteral("Damaged table: bad length of field %1").arg(f.name));
        f.offset = static_cast<int>(offset);
        offset += static_cast<quint32>(f.length);
        h.fields.append(f);
        pos += descSize;
    }
    if (!ended)
        return damaged(QStringLiteral("Damaged table: field descriptors without end mark"));
    if (h.fields.isEmpty())
        return damaged(QStringLiteral("Damaged table: no fields"));
    if (offset != h.recordLength)
        return damaged(QStringLiteral("Damaged table: wrong record length (header %1, fields %2)")
                           .arg(h.recordLength)
                           .arg(offset));
    const qint64 need = qint64(h.headerLength) + qint64(h.recordCount) * h.recordLength;
    if (need > fileSize)
        return damaged(QStringLiteral("Damaged table: the file is shorter than its %1 records").arg(h.recordCount));
    *out = h;
    return true;
}

QByteArray buildHeader(const TableHeader& header)
{
    const bool level3 = header.level == TableLevel::Dbase3;
    const int base = level3 ? 32 : 68;
    const int descSize = level3 ? 32 : 48;
    const int length = base + descSize * static_cast<int>(header.fields.size()) + 1;
    QByteArray h(length, '\0');
    char* p = h.data();
    p[0] = static_cast<char>(header.version);
    putToday(p + 1);
    putLe32(p + 4, header.recordCount);
    putLe16(p + 8, static_cast<quint32>(length));
    int recordLength = 1;
    for (const FieldDef& f : header.fields)
        recordLength += f.length;
    putLe16(p + 10, static_cast<quint32>(recordLength));
    p[29] = 0x03; // CP-1252
    if (!level3)
        std::memcpy(p + 32, "DBWINUS0", 8);
    for (int i = 0; i < header.fields.size(); ++i) {
        const FieldDef& f = header.fields[i];
        char* d = p + base + descSize * i;
        const QByteArray name = f.name.toLatin1();
        std::memcpy(d, name.constData(), static_cast<size_t>(std::min<qsizetype>(name.size(), level3 ? 10 : 31)));
        d[level3 ? 11 : 32] = static_cast<char>(f.type);
        d[level3 ? 16 : 33] = static_cast<char>(f.length);
        d[level3 ? 17 : 34] = static_cast<char>(f.decimals);
    }
    p[length - 1] = 0x0D;
    return h;
}

// ---- memo file

MemoFile::~MemoFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray MemoFile::emptyFile()
{
    QByteArray b(kMemoBlock, '\0');
    putLe32(b.data(), 1);
    b[16] = 0x03;
    return b;
}

std::shared_ptr<MemoFile> MemoFile::open(const QString& path, bool writable, DbError* error)
{
    std::shared_ptr<MemoFile> m(new MemoFile);
    m->m_path = path;
    m->m_fd = ::open(QFile::encodeName(path).constData(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (m->m_fd < 0) {
        setError(error, DbCatFile, errno == ENOENT ? DbFileDamaged : DbFileIo,
            QStringLiteral("Cannot open the memo file %1: %2").arg(path, errnoText()));
        return nullptr;
    }
    return m;
}

bool MemoFile::read(quint32 block, QByteArray* text, DbError* error)
{
    text->clear();
    ++m_reads;
    struct stat st { };
    if (::fstat(m_fd, &st) != 0) {
        setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot read the memo file %1").arg(m_path));
        return false;
    }
    off_t pos = off_t(block) * kMemoBlock;
    if (block == 0 || pos >= st.st_size) {
        setError(error, DbCatFile, DbFileDamaged,
            QStringLiteral("Damaged memo file %1: block %2 lies past its end").arg(m_path).arg(block));
        return false;
    }
    constexpr size_t chunk = 16 * 1024;
    while (pos < st.st_size) {
        const size_t n = static_cast<size_t>(std::min<off_t>(chunk, st.st_size - pos));
        const qsizetype old = text->size();
        text->resize(old + static_cast<qsizetype>(n));
        if (!preadAll(m_fd, text->data() + old, n, pos)) {
            text->clear();
            setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot read the memo file %1").arg(m_path));
            return false;
        }
        pos += static_cast<off_t>(n);
        const qsizetype end = text->indexOf("\x1A\x1A", std::max<qsizetype>(0, old - 1));
        if (end >= 0) {
            text->truncate(end);
            return true;
        }
    }
    text->clear();
    setError(error, DbCatFile, DbFileDamaged,
        QStringLiteral("Damaged memo file %1: the text at block %2 has no end mark").arg(m_path).arg(block));
    return false;
}

bool MemoFile::append(const QByteArray& text, quint32* block, DbError* error)
{
    struct stat st { };
    char head[4] = {0, 0, 0, 0};
    if (::fstat(m_fd, &st) != 0 || (st.st_size >= 4 && !preadAll(m_fd, head, 4, 0))) {
        setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot read the memo file %1").arg(m_path));
        return false;
    }
    // Never behind the end of the file, whatever block 0 says: a wrong "next free" must not overwrite texts.
    quint64 next = std::max<quint64>(le32(head), (quint64(st.st_size) + kMemoBlock - 1) / kMemoBlock);
    next = std::max<quint64>(next, 1);
    QByteArray bytes = text;
    bytes.append("\x1A\x1A", 2);
    const qsizetype padded = (bytes.size() + kMemoBlock - 1) / kMemoBlock * kMemoBlock;
    bytes.append(QByteArray(padded - bytes.size(), '\0'));
    const quint64 after = next + quint64(padded / kMemoBlock);
    if (after > 0xFFFFFFFFull || next > 9999999999ull) {
        setError(error, DbCatFile, DbFileIo, QStringLiteral("The memo file %1 is full").arg(m_path));
        return false;
    }
    putLe32(head, static_cast<quint32>(after));
    if (!pwriteAll(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()), off_t(next) * kMemoBlock)
        || !pwriteAll(m_fd, head, 4, 0)) {
        setError(
            error, DbCatFile, DbFileIo, QStringLiteral("Cannot write the memo file %1: %2").arg(m_path, errnoText()));
        return false;
    }
    *block = static_cast<quint32>(next);
    return true;
}

bool MemoFile::sync(DbError* error)
{
    if (::fdatasync(m_fd) != 0) {
        setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot flush the memo file %1").arg(m_path));
        return false;
    }
    return true;
}

// ---- table file

TableFile::~TableFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<TableFile> TableFile::open(const QString& path, OpenMode mode, DbError* error)
{
    std::unique_ptr<TableFile> t(new TableFile);
    t->m_path = path;
    t->m_mode = mode;
    const QString name = QFileInfo(path).fileName();
    t->m_fd = ::open(QFile::encodeName(path).constData(), (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (t->m_fd < 0) {
        if (errno == ENOENT)
            setError(error, DbCatFile, DbFileMissing, tableNameOf(path));
        else
            setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot open %1: %2").arg(path, errnoText()));
        return nullptr;
    }
    if (!lockRange(t->m_fd, kOpenLockByte, 1, mode == OpenMode::Exclusive ? F_WRLCK : F_RDLCK, error,
            QStringLiteral("The table %1").arg(name)))
        return nullptr;
    if (!t->lockHeader(false, error))
        return nullptr;
    struct stat st { };
    QByteArray head;
    bool ok = ::fstat(t->m_fd, &st) == 0;
    if (ok) {
        head.resize(static_cast<qsizetype>(std::min<off_t>(st.st_size, 65536)));
        ok = preadAll(t->m_fd, head.data(), static_cast<size_t>(head.size()), 0);
    }
    t->unlockHeader();
    if (!ok) {
        setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot read %1: %2").arg(path, errnoText()));
        return nullptr;
    }
    DbError parseError;
    if (!parseHeader(head.constData(), head.size(), st.st_size, &t->m_header, &parseError)) {
        parseError.message += QStringLiteral(" (%1)").arg(name);
        if (error)
            *error = parseError;
        return nullptr;
    }
    bool memo = std::any_of(
        t->m_header.fields.cbegin(), t->m_header.fields.cend(), [](const FieldDef& f) { return f.isBlob(); });
    if (memo) {
        const QString memoPath = findTableFile(path, QStringLiteral("dbt"));
        if (memoPath.isEmpty()) {
            setError(error, DbCatFile, DbFileDamaged, QStringLiteral("The memo file of %1 is missing").arg(name));
            return nullptr;
        }
        t->m_memo = MemoFile::open(memoPath, mode != OpenMode::ReadOnly, error);
        if (!t->m_memo)
            return nullptr;
    }
    return t;
}

bool TableFile::lockHeader(bool write, DbError* error)
{
    return lockRange(m_fd, 0, 32, write ? F_WRLCK : F_RDLCK, error,
        QStringLiteral("The header of %1").arg(QFileInfo(m_path).fileName()));
}

void TableFile::unlockHeader()
{
    unlockRange(m_fd, 0, 32);
}

bool TableFile::readRecordCount(quint32* count, DbError* error)
{
    char h[8];
    struct stat st { };
    if (!preadAll(m_fd, h, 8, 0) || ::fstat(m_fd, &st) != 0) {
        setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot read %1").arg(m_path));
        return false;
    }
    const quint32 c = le32(h + 4);
    if (qint64(m_header.headerLength) + qint64(c) * m_header.recordLength > st.st_size) {
        setError(error, DbCatFile, DbFileDamaged,
            QStringLiteral("Damaged table: the file is shorter than its %1 records (%2)")
                .arg(c)
                .arg(QFileInfo(m_path).fileName()));
        return false;
    }
    *count = c;
    return true;
}

bool TableFile::readRecords(quint32 first, quint32 count, char* out, DbError* error)
{
    if (count == 0)
        return true;
    if (!preadAll(m_fd, out, size_t(count) * m_header.recordLength,
            off_t(m_header.headerLength) + off_t(first) * m_header.recordLength)) {
        setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot read the records of %1").arg(m_path));
        return false;
    }
    return true;
}

bool TableFile::writeRecords(quint32 first, const char* data, quint32 count, DbError* error)
{
    if (!pwriteAll(m_fd, data, size_t(count) * m_header.recordLength,
            off_t(m_header.headerLength) + off_t(first) * m_header.recordLength)) {
        setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot write %1: %2").arg(m_path, errnoText()));
        return false;
    }
    return true;
}

bool TableFile::writeRecordCount(quint32 count, DbError* error)
{
    char head[7];
    putToday(head);
    putLe32(head + 3, count);
    const char eof = 0x1A;
    if (!pwriteAll(m_fd, &eof, 1, off_t(m_header.headerLength) + off_t(count) * m_header.recordLength)
        || !pwriteAll(m_fd, head, 7, 1)) {
        setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot write %1: %2").arg(m_path, errnoText()));
        return false;
    }
    m_header.recordCount = count;
    return true;
}

} // namespace kivo::dbase
