/*
 * Reads and writes a dBASE table and its memo file at byte level: headers, records by index, and
 * memo texts in 512-byte blocks. TableFile::open takes the open lock, parses the header and opens
 * the memo file when a field needs one; record positions are then worked out from that parsed
 * header. The record methods take no lock themselves, so callers put them between lockHeader and
 * unlockHeader, while MemoFile::append and takeBack lock the memo file on their own. Memo texts go
 * to disk before a record is given their block numbers. Failures come back as false or null, with
 * the reason in the DbError.
 */
#include "data/dbase/DbfFile.h"

#include "data/dbase/DbfValues.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>

namespace kivo::dbase {

namespace {

// Block n starts at byte n * 512, so block 3 is at 1536. Block 0 holds the memo file's header.
constexpr int kMemoBlock = 512;
// The memo file's own lock: its "next free block" field.
constexpr qint64 kMemoLockStart = 0;
constexpr qint64 kMemoLockLength = 4;

// Goes through unsigned char because a plain char may be signed, and a byte above 0x7F would then
// spread its sign over the upper bits. The bytes 01 02 00 00 give 513.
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

// The inverse of le32: 513 is stored as 01 02 00 00, whatever the byte order of the machine.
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

// Fills three bytes: year less 1900, month, day. The year 2000 is stored as 100.
void putToday(char* p)
{
    QDate d = QDate::currentDate();
    p[0] = static_cast<char>(d.year() - 1900);
    p[1] = static_cast<char>(d.month());
    p[2] = static_cast<char>(d.day());
}

// Names of independent writers may be padded with blanks instead of NULs.
QString blankTrimmed(QString name)
{
    // Blanks inside the name stay. A name of blanks alone becomes empty, which parseHeader
    // rejects.
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    while (name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    return name;
}

// Returns the name with the extension on it, added when it is not there yet: "orders" becomes
// "orders.dbf", while "ORDERS.DBF" comes back unchanged.
QString hasExtension(const QString& name, const QString& extension)
{
    const QString suffix = QLatin1Char('.') + extension;
    if (name.endsWith(suffix, Qt::CaseInsensitive))
        return name;
    return name + suffix;
}

} // namespace

// Turns the lock result into an error code, so that callers can tell a range in use (DbFileLocked)
// from a lock call that failed (DbFileIo). `what` opens the Busy sentence, hence the capital in
// the callers' texts.
bool lockRange(io::File& file, qint64 start, qint64 length, bool exclusive, DbError* error, const QString& what)
{
    switch (file.lock(start, length, exclusive)) {
    case io::LockResult::Locked:
        return true;
    case io::LockResult::Busy:
        setError(error, DbCatFile, DbFileLocked, QStringLiteral("%1 is in use by another user").arg(what));
        return false;
    case io::LockResult::Failed:
        break;
    }
    setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot lock %1: %2").arg(what, file.errorText()));
    return false;
}

QString findTableFile(const QString& tablePath, const QString& extension)
{
    QFileInfo given(tablePath);
    QString wanted = given.fileName();
    // A table path may carry ".dbf" already, so that extension is kept or added. For another
    // extension the ".dbf" is taken off first: "Orders.dbf" with "dbt" looks for "Orders.dbt".
    if (extension.compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0)
        wanted = hasExtension(wanted, extension);
    else
        wanted = tableNameOf(tablePath) + QLatin1Char('.') + extension;
    QDir dir = given.dir();
    const QString direct = dir.filePath(wanted);
    // The exact spelling wins, which matters where two files differ only in case; it also saves
    // reading the folder.
    if (QFileInfo(direct).isFile())
        return direct;
    // Without an exact match, the first entry that matches without regard to case is taken.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return QString();
}

// Cuts nothing but ".dbf", so other dots belong to the name: "a.b" stays "a.b", and its memo file
// is sought as "a.b.dbt".
QString tableNameOf(const QString& tablePath)
{
    QString name = QFileInfo(tablePath).fileName();
    if (name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

// Walks the field descriptors, adds up their lengths and checks the sum against the header's own
// numbers. `size` is what `data` holds, `fileSize` the length of the whole file. *out is set only
// when every check has passed.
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
    // The level fixes the layout: descriptors of 32 bytes from byte 32, or of 48 bytes from byte
    // 68. A III+ header with two fields needs 32 + 2 * 32 + 1 = 97 bytes.
    const quint32 base = level3 ? 32 : 68;
    const quint32 descSize = level3 ? 32 : 48;
    // The extra byte is the end mark. The upper limit keeps the loop below inside `data`.
    if (h.headerLength < base + 1 || h.headerLength > size)
        return damaged(QStringLiteral("Damaged table: truncated header"));
    quint32 pos = base;
    // Byte 0 of a record is the deletion byte, so the first field starts at 1.
    quint32 offset = 1;
    bool ended = false;
    while (pos < h.headerLength) {
        // The mark may come before headerLength; the bytes between the two are not looked at.
        if (data[pos] == 0x0D) {
            ended = true;
            break;
        }
        if (pos + descSize > h.headerLength)
            return damaged(QStringLiteral("Damaged table: truncated field descriptors"));
        const char* d = data + pos;
        const int nameSize = level3 ? 11 : 32;
        FieldDef f;
        // A name that fills its slot has no NUL behind it, hence strnlen. The raw bytes are kept
        // beside the decoded name so that buildHeader can write them back unchanged.
        f.storedName = QByteArray(d, static_cast<qsizetype>(strnlen(d, nameSize)));
        f.name = blankTrimmed(decodeCp1252(f.storedName.constData(), f.storedName.size()));
        const char type = d[level3 ? 11 : 32];
        f.length = static_cast<unsigned char>(d[level3 ? 16 : 33]);
        f.decimals = static_cast<unsigned char>(d[level3 ? 17 : 34]);
        if (f.name.isEmpty())
            return damaged(QStringLiteral("Damaged table: field %1 has no name").arg(h.fields.size() + 1));
        switch (type) {
        case 'C':
            f.type = FieldType::Character;
            // The decimals byte of a character field is ignored, not treated as damage.
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            f.type = type == 'N' ? FieldType::Numeric : FieldType::Float;
            // The decimals must be fewer than the length: 10 with 2 passes, 2 with 2 does not. A
            // length of 0 fails here too.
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
            // A printable type byte is shown as a character, another one in hex, so the message
            // stays readable.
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
    // The sum includes the deletion byte: fields of 10 and 8 bytes need a record length of 19. A
    // mismatch would shift each record after the first.
    if (offset != h.recordLength)
        return damaged(QStringLiteral("Damaged table: wrong record length (header %1, fields %2)")
                           .arg(h.recordLength)
                           .arg(offset));
    // Computed in 64 bits, since count times length can exceed 32. With a header of 97 bytes, 3
    // records of 19 need 154 bytes; a longer file is accepted, as an end mark may follow.
    const qint64 need = qint64(h.headerLength) + qint64(h.recordCount) * h.recordLength;
    if (need > fileSize)
        return damaged(QStringLiteral("Damaged table: the file is shorter than its %1 records").arg(h.recordCount));
    *out = h;
    return true;
}

// Takes version, record count and fields from `header`, but works out header and record length
// from the fields; the lengths stored in the struct are not used.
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
    // In a III+ header the first descriptor starts at byte 32, so this may be written for level 7
    // only.
    if (!level3)
        std::memcpy(p + 32, "DBWINUS0", 8);
    for (int i = 0; i < header.fields.size(); ++i) {
        const FieldDef& f = header.fields[i];
        char* d = p + base + descSize * i;
        // Bytes read from an existing table are preferred, so a rebuilt table keeps its names
        // exactly; a new field has none and gets its name encoded.
        QByteArray name = f.storedName;
        if (name.isEmpty())
            encodeCp1252(f.name, &name);
        // A longer name is cut to its slot. A shorter one is followed by NULs, because the buffer
        // starts zeroed.
        std::memcpy(d, name.constData(), static_cast<size_t>(std::min<qsizetype>(name.size(), level3 ? 11 : 32)));
        // The enum's value is itself the type byte in the file, so changing such a value changes
        // the format.
        d[level3 ? 11 : 32] = static_cast<char>(f.type);
        d[level3 ? 16 : 33] = static_cast<char>(f.length);
        d[level3 ? 17 : 34] = static_cast<char>(f.decimals);
    }
    p[length - 1] = 0x0D;
    return h;
}

// ---- memo file

QByteArray MemoFile::emptyFile()
{
    QByteArray b(kMemoBlock, '\0');
    putLe32(b.data(), 1);
    b[16] = 0x03;
    return b;
}

std::shared_ptr<MemoFile> MemoFile::open(const QString& path, bool writable, DbError* error)
{
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<MemoFile> m(new MemoFile);
    if (!m->m_file.openRegular(path, writable ? O_RDWR : O_RDONLY)) {
        // A missing memo file counts as damage of the table, since its records may point into it;
        // other failures are I/O errors.
        setError(error, DbCatFile, m->m_file.error() == ENOENT ? DbFileDamaged : DbFileIo,
            QStringLiteral("Cannot open the memo file %1: %2").arg(path, m->m_file.errorText()));
        return nullptr;
    }
    return m;
}

// Reads pieces of up to 16 KB until the two-byte end mark 1A 1A turns up. It takes no lock. On
// failure *text is empty, never a partial text.
bool MemoFile::read(quint32 block, QByteArray* text, DbError* error)
{
    text->clear();
    ++m_reads;
    qint64 size = 0;
    if (!m_file.size(&size)) {
        setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot read the memo file %1").arg(path()));
        return false;
    }
    qint64 pos = qint64(block) * kMemoBlock;
    // Block 0 is the header and holds no text. In a file of 1024 bytes block 1 is the last; block
    // 2 would start at 1024 and is refused.
    if (block == 0 || pos >= size) {
        setError(error, DbCatFile, DbFileDamaged,
            QStringLiteral("Damaged memo file %1: block %2 lies past its end").arg(path()).arg(block));
        return false;
    }
    constexpr qint64 chunk = 16 * 1024;
    while (pos < size) {
        const qint64 n = std::min(chunk, size - pos);
        const qsizetype old = text->size();
        text->resize(old + qsizetype(n));
        if (!m_file.readAt(pos, text->data() + old, n)) {
            text->clear();
            setError(error, DbCatFile, DbFileIo,
                QStringLiteral("Cannot read the memo file %1: %2").arg(path(), m_file.errorText()));
            return false;
        }
        pos += n;
        // The search starts one byte before the new piece, so a mark split over two pieces is
        // found: with 16384 bytes already read it starts at 16383. A single 1A does not end a
        // text.
        const qsizetype end = text->indexOf("\x1A\x1A", std::max<qsizetype>(0, old - 1));
        if (end >= 0) {
            text->truncate(end);
            return true;
        }
    }
    text->clear();
    setError(error, DbCatFile, DbFileDamaged,
        QStringLiteral("Damaged memo file %1: the text at block %2 has no end mark").arg(path()).arg(block));
    return false;
}

// Builds all texts in one buffer and writes them in one go, under a lock held from reading the
// next free block until it is stored, so two writers cannot get the same blocks. When it fails,
// *blocks is empty.
bool MemoFile::append(const QList<QByteArray>& texts, QList<quint32>* blocks, DbError* error)
{
    blocks->clear();
    if (texts.isEmpty())
        return true;
    auto ioError = [&](const QString& what) {
        setError(error, DbCatFile, DbFileIo,
            QStringLiteral("Cannot %1 the memo file %2: %3").arg(what, path(), m_file.errorText()));
        return false;
    };
    if (!lockRange(m_file, kMemoLockStart, kMemoLockLength, true, error,
            QStringLiteral("The memo file %1").arg(QFileInfo(path()).fileName())))
        return false;
    qint64 size = 0;
    char head[4] = {0, 0, 0, 0};
    // In a file shorter than 4 bytes the head stays zero, and the file size decides where the
    // texts go.
    if (!m_file.size(&size) || (size >= 4 && !m_file.readAt(0, head, 4))) {
        m_file.unlock(kMemoLockStart, kMemoLockLength);
        return ioError(QStringLiteral("read"));
    }
    // Never behind the end of the file, whatever block 0 says: a wrong "next free" must not overwrite texts.
    quint64 next = std::max<quint64>(le32(head), (quint64(size) + kMemoBlock - 1) / kMemoBlock);
    // For an empty file both values above are 0, but block 0 is reserved for the header.
    next = std::max<quint64>(next, 1);
    const quint64 first = next;
    QByteArray bytes;
    for (const QByteArray& text : texts) {
        blocks->append(quint32(next));
        const qsizetype start = bytes.size();
        bytes += text;
        bytes.append("\x1A\x1A", 2);
        // Text and mark are rounded up to whole blocks: 510 + 2 bytes fill one block, 511 + 2 take
        // two.
        const qsizetype padded = (bytes.size() - start + kMemoBlock - 1) / kMemoBlock * kMemoBlock;
        bytes.append(QByteArray(start + padded - bytes.size(), '\0'));
        next += quint64(padded / kMemoBlock);
    }
    // Block numbers are stored in 32 bits. The check comes before the writes, so a full file stays
    // as it was.
    if (next > 0xFFFFFFFFull || next > 9999999999ull) {
        m_file.unlock(kMemoLockStart, kMemoLockLength);
        blocks->clear();
        setError(error, DbCatFile, DbFileIo, QStringLiteral("The memo file %1 is full").arg(path()));
        return false;
    }
    putLe32(head, quint32(next));
    // The texts go first: if the second write fails, the stored next block is merely too low, and
    // the next append goes by the file size instead.
    const bool written
        = m_file.writeAt(qint64(first) * kMemoBlock, bytes.constData(), bytes.size()) && m_file.writeAt(0, head, 4);
    m_file.unlock(kMemoLockStart, kMemoLockLength);
    if (!written) {
        blocks->clear();
        return ioError(QStringLiteral("write"));
    }
    // Flushed outside the lock: other writers append behind these blocks meanwhile.
    if (!m_file.syncData()) {
        blocks->clear();
        return ioError(QStringLiteral("flush"));
    }
    return true;
}

// *head has four bytes in any case, as takeBack demands, and is zero for a file shorter than that.
// No lock is taken.
bool MemoFile::state(qint64* size, QByteArray* head, DbError* error)
{
    head->fill('\0', 4);
    if (!m_file.size(size) || (*size >= 4 && !m_file.readAt(0, head->data(), 4))) {
        setError(error, DbCatFile, DbFileIo,
            QStringLiteral("Cannot read the memo file %1: %2").arg(path(), m_file.errorText()));
        return false;
    }
    return true;
}

// Rounds up, so a partly filled last block counts as existing: 1024 gives 2, 1025 gives 3. A
// negative size, as MemoState has without a memo file, counts as 0.
quint64 MemoFile::firstBlockPast(qint64 size)
{
    return (quint64(std::max<qint64>(size, 0)) + kMemoBlock - 1) / kMemoBlock;
}

// Uses the same lock as append, so no text can be added between the two steps. Whether records
// still point past `size` is not checked here; the caller has to know.
bool MemoFile::takeBack(qint64 size, const QByteArray& head, DbError* error)
{
    if (head.size() != 4) {
        setError(error, DbCatData, DbDataBadValue, QStringLiteral("No memo file state of %1").arg(path()));
        return false;
    }
    if (!lockRange(m_file, kMemoLockStart, kMemoLockLength, true, error,
            QStringLiteral("The memo file %1").arg(QFileInfo(path()).fileName())))
        return false;
    // The head first: a cut between the two leaves a longer file whose next block is still past every text.
    const bool done = m_file.writeAt(0, head.constData(), 4) && m_file.truncate(size) && m_file.syncData();
    m_file.unlock(kMemoLockStart, kMemoLockLength);
    if (!done)
        setError(error, DbCatFile, DbFileIo,
            QStringLiteral("Cannot write the memo file %1: %2").arg(path(), m_file.errorText()));
    return done;
}

// ---- table file

std::unique_ptr<TableFile> TableFile::open(const QString& path, OpenMode mode, DbError* error)
{
    // Each failure returns null, and the half-opened object goes with the unique_ptr.
    std::unique_ptr<TableFile> t(new TableFile);
    t->m_mode = mode;
    const QString name = QFileInfo(path).fileName();
    io::File& f = t->m_file;
    if (!f.openRegular(path, mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR)) {
        if (f.error() == ENOENT)
            setError(error, DbCatFile, DbFileMissing, tableNameOf(path));
        else
            setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot open %1: %2").arg(path, f.errorText()));
        return nullptr;
    }
    // Read-only and read-write cursors share this byte, while Exclusive needs it alone and so
    // fails as long as the table is open elsewhere. It lies apart from the header bytes, so both
    // locks can be held side by side.
    if (!lockRange(f, kOpenLockByte, 1, mode == OpenMode::Exclusive, error, QStringLiteral("The table %1").arg(name)))
        return nullptr;
    // Held shared so that size and record count belong together; a writer adding records holds it
    // exclusively.
    if (!t->lockHeader(false, error))
        return nullptr;
    qint64 size = 0;
    QByteArray head;
    bool ok = f.size(&size);
    if (ok) {
        // The header length is a 16-bit number, so 65536 bytes hold any header.
        head.resize(qsizetype(std::min<qint64>(size, 65536)));
        ok = f.readAt(0, head.data(), head.size());
    }
    t->unlockHeader();
    if (!ok) {
        setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot read %1: %2").arg(path, f.errorText()));
        return nullptr;
    }
    // Parsed into a local error first, because the table name is added to the message and `error`
    // may be null.
    DbError parseError;
    if (!parseHeader(head.constData(), head.size(), size, &t->m_header, &parseError)) {
        parseError.message += QStringLiteral(" (%1)").arg(name);
        if (error)
            *error = parseError;
        return nullptr;
    }
    // The fields decide whether a memo file is needed, not the version byte. Without such a field
    // memo() stays null.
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
    return lockRange(m_file, 0, 32, write, error, QStringLiteral("The header of %1").arg(QFileInfo(path()).fileName()));
}

void TableFile::unlockHeader()
{
    m_file.unlock(0, 32);
}

// Reads the count from the file, as other writers may have added records since open; header()
// keeps its old count. Call it under the header lock, or count and size may not match.
bool TableFile::readRecordCount(quint32* count, DbError* error)
{
    char h[8];
    qint64 size = 0;
    if (!m_file.readAt(0, h, 8) || !m_file.size(&size)) {
        setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot read %1: %2").arg(path(), m_file.errorText()));
        return false;
    }
    const quint32 c = le32(h + 4);
    if (qint64(m_header.headerLength) + qint64(c) * m_header.recordLength > size) {
        setError(error, DbCatFile, DbFileDamaged,
            QStringLiteral("Damaged table: the file is shorter than its %1 records (%2)")
                .arg(c)
                .arg(QFileInfo(path()).fileName()));
        return false;
    }
    *count = c;
    return true;
}

// `out` must have room for count * recordLength bytes, and the range is not checked against the
// record count. With a header of 97 bytes and records of 19, record 2 starts at 135.
bool TableFile::readRecords(quint32 first, quint32 count, char* out, DbError* error)
{
    if (count == 0)
        return true;
    if (!m_file.readAt(qint64(m_header.headerLength) + qint64(first) * m_header.recordLength, out,
            qint64(count) * m_header.recordLength)) {
        setError(error, DbCatFile, DbFileIo,
            QStringLiteral("Cannot read the records of %1: %2").arg(path(), m_file.errorText()));
        return false;
    }
    return true;
}

// Does not touch the record count: records written behind the last one belong to the table once
// writeRecordCount has stored the new count.
bool TableFile::writeRecords(quint32 first, const char* data, quint32 count, DbError* error)
{
    if (!m_file.writeAt(qint64(m_header.headerLength) + qint64(first) * m_header.recordLength, data,
            qint64(count) * m_header.recordLength)) {
        setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot write %1: %2").arg(path(), m_file.errorText()));
        return false;
    }
    return true;
}

bool TableFile::writeRecordCount(quint32 count, DbError* error)
{
    char head[7];
    // The buffer matches bytes 1 to 7 of the header: three for the date, four for the count. The
    // version byte before them is left alone.
    putToday(head);
    putLe32(head + 3, count);
    const char eof = 0x1A;
    // The end mark first: a record count never names records that the file does not hold.
    if (!m_file.writeAt(qint64(m_header.headerLength) + qint64(count) * m_header.recordLength, &eof, 1)
        || !m_file.writeAt(1, head, 7)) {
        setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot write %1: %2").arg(path(), m_file.errorText()));
        return false;
    }
    // The count in memory follows only after both writes have succeeded.
    m_header.recordCount = count;
    return true;
}

bool TableFile::sync(DbError* error)
{
    // The memo file is flushed only if the table file was; a table without one needs just the
    // first step.
    if (!m_file.sync() || (m_memo && !m_memo->sync())) {
        setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot flush %1 to disk").arg(path()));
        return false;
    }
    return true;
}

} // namespace kivo::dbase
