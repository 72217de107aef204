/*
 * Creates, copies, packs, deletes and patches tables given by path, without a cursor. Operations
 * that rewrite a table build its new content in memory, write it to a .new file beside the old one
 * and pass the pairs to replaceFiles(), so the old files stay in place until the new ones are
 * written. Single records go through openForRecord(), which returns with the header locked and
 * leaves the unlocking to its caller. Failures come back as a false or null result, with details
 * in the error argument.
 */
#include "data/dbase/DbfEngine.h"

#include "data/dbase/DbfFile.h"
#include "data/dbase/SafeReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>

#include <fcntl.h>

namespace kivo::dbase {

namespace {

// The exclusive open lock on a file, without reading it (so that damaged tables can still be replaced or deleted).
class ExclusiveLock {
public:
    // The file stays open in m_file, so the object has to outlive the work it guards. Callers keep
    // it as a local of the whole function, past the replacement or deletion.
    bool lock(const QString& path, DbError* error)
    {
        if (!m_file.open(path, O_RDWR)) {
            setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot open %1: %2").arg(path, m_file.errorText()));
            return false;
        }
        // One byte stands for the whole table; the records themselves are not locked.
        return lockRange(
            m_file, kOpenLockByte, 1, true, error, QStringLiteral("The table %1").arg(QFileInfo(path).fileName()));
    }

private:
    io::File m_file;
};

// The file names a new or replaced table gets: existing files keep their names.
struct TableFiles {
    QString dbf;
    QString dbt;
};

TableFiles filesFor(const QString& path)
{
    // The table name is settled before the memo name, because a missing memo name is derived from
    // it.
    TableFiles t;
    t.dbf = findTableFile(path);
    t.dbt = findTableFile(path, QStringLiteral("dbt"));
    const QString base = QFileInfo(path).dir().filePath(tableNameOf(path));
    if (t.dbf.isEmpty())
        t.dbf = base + QStringLiteral(".DBF");
    // The new extension follows the case of the table's: orders.dbf gets orders.dbt and ORDERS.DBF
    // gets ORDERS.DBT. A mixed form such as .Dbf also gets .DBT. chopped(4) removes the old
    // extension with its dot.
    if (t.dbt.isEmpty())
        t.dbt = t.dbf.chopped(4)
            + (t.dbf.endsWith(QLatin1String(".dbf")) ? QStringLiteral(".dbt") : QStringLiteral(".DBT"));
    return t;
}

// The suffix is kept in one place because the writers and rebuildReplacements() must arrive at the
// same names.
QString newName(const QString& file)
{
    return file + QStringLiteral(".new");
}

// Completes the definitions as well as checking them: names are folded, storedName is filled, and
// L, D and M get their fixed lengths whatever the caller gave. On failure the list may be partly
// changed, which is why createTable() passes a copy.
bool validateFields(QList<FieldDef>* fields, TableLevel level, DbError* error)
{
    const bool level3 = level == TableLevel::Dbase3;
    const int maxName = level3 ? 10 : 31;
    const int maxFields = level3 ? 128 : 255;
    const int maxRecord = level3 ? 4000 : 32767;
    const QString levelName = level3 ? QStringLiteral("dBASE III+") : QStringLiteral("level 7");
    auto bad = [error](const QString& text) {
        setError(error, DbCatData, DbDataDefinition, text);
        return false;
    };
    if (fields->isEmpty())
        return bad(QStringLiteral("A table needs at least one field"));
    if (fields->size() > maxFields)
        return bad(QStringLiteral("A %1 table holds at most %2 fields, not %3")
                       .arg(levelName)
                       .arg(maxFields)
                       .arg(fields->size()));
    QSet<QString> names;
    // Starts at 1 for the deletion byte in front of the fields. Fields of 10, 8 and 1 bytes make a
    // record of 20.
    int recordLength = 1;
    for (FieldDef& f : *fields) {
        // Folding comes before the checks, so two names that differ only until they are folded
        // count as duplicates.
        f.name = foldFieldName(f.name);
        bool nameOk = !f.name.isEmpty() && f.name.size() <= maxName;
        for (QChar c : f.name)
            if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                    || c == QLatin1Char('_')))
                nameOk = false;
        if (!nameOk)
            return bad(QStringLiteral("\"%1\" is no field name of a %2 table").arg(f.name, levelName));
        // Nothing is lost in the conversion, since the name holds only A to Z, 0 to 9 and the
        // underscore by now.
        f.storedName = f.name.toLatin1();
        if (names.contains(f.name))
            return bad(QStringLiteral("The field name %1 appears twice").arg(f.name));
        names.insert(f.name);
        switch (f.type) {
        case FieldType::Character:
            if (f.length < 1 || f.length > 254)
                return bad(QStringLiteral("Field %1: a character field is 1 to 254 long").arg(f.name));
            f.decimals = 0;
            break;
        case FieldType::Numeric:
        case FieldType::Float:
            // Decimals need room for the point and at least one digit before it. Size 5 with 3
            // decimals fits 9.999, while 5 with 4 is refused. Without decimals a length of 1 is
            // enough.
            if (f.length < 1 || f.length > 20 || f.decimals < 0 || f.decimals > 15
                || (f.decimals > 0 && f.decimals > f.length - 2))
                return bad(QStringLiteral("Field %1: bad size %2,%3 of a number field")
                               .arg(f.name)
                               .arg(f.length)
                               .arg(f.decimals));
            break;
        case FieldType::Logical:
            f.length = 1, f.decimals = 0;
            break;
        case FieldType::Date:
            f.length = 8, f.decimals = 0;
            break;
        case FieldType::Memo:
            f.length = 10, f.decimals = 0;
            break;
        default:
            return bad(QStringLiteral("Field %1: unsupported field type").arg(f.name));
        }
        recordLength += f.length;
    }
    if (recordLength > maxRecord)
        return bad(QStringLiteral("A %1 table holds at most %2 bytes per record, not %3")
                       .arg(levelName)
                       .arg(maxRecord)
                       .arg(recordLength));
    return true;
}

// Writes a rebuilt table (records given) and, when asked, a new memo file, then replaces the old files.
bool writeRebuilt(const TableFile& file, const QByteArray& records, quint32 count, bool newMemo, DbError* error)
{
    // The header is a copy of the opened table's with only the count changed, so its level,
    // version and fields carry over.
    TableHeader h = file.header();
    h.recordCount = count;
    QByteArray data = buildHeader(h);
    data += records;
    // The end-of-file mark that follows the last record of a table.
    data += '\x1A';
    const QString dbf = file.path();
    QList<FileReplacement> list {{dbf, newName(dbf)}};
    if (!writeFileFlushed(newName(dbf), data, error))
        return false;
    if (newMemo) {
        // The path of the memo file that is open comes first, so that exactly this file is
        // replaced. The name is worked out only for a table opened without one.
        const QString dbt = file.memo() ? file.memo()->path() : filesFor(dbf).dbt;
        if (!writeFileFlushed(newName(dbt), MemoFile::emptyFile(), error)) {
            // The finished table half is of no use without its memo file and must not be left
            // behind.
            io::removeFile(newName(dbf));
            return false;
        }
        list.append({dbt, newName(dbt)});
    }
    // Both pairs go in one call, because the blanked memo pointers and the empty memo file belong
    // together.
    return replaceFiles(list, error);
}

// Reads every record of an exclusively opened table.
bool readAll(TableFile& file, QByteArray* records, quint32* count, DbError* error)
{
    // No header lock is taken between reading the count and the records. This relies on the
    // exclusive open, which keeps others from appending in between.
    if (!file.readRecordCount(count, error))
        return false;
    // The count is widened before multiplying: 3000000 records of 2000 bytes are 6000000000 bytes,
    // more than 32 bits can hold.
    records->resize(qsizetype(*count) * file.header().recordLength);
    return file.readRecords(0, *count, records->data(), error);
}

} // namespace

std::unique_ptr<DbfTable> openTable(const QString& path, OpenMode mode, const Filter& filter)
{
    auto table = std::make_unique<DbfTable>();
    // The outcome of open() is not passed on. The returned pointer is non-null even after a
    // failure, so callers have to ask the table itself.
    table->open(path, mode, filter);
    return table;
}

bool createTable(
    const QString& path, const QList<FieldDef>& definitions, TableLevel level, DbError* error, bool replace)
{
    QList<FieldDef> fields = definitions;
    if (!validateFields(&fields, level, error))
        return false;
    const TableFiles files = filesFor(path);
    const bool exists = QFileInfo(files.dbf).isFile();
    if (exists && !replace) {
        setError(error, DbCatFile, DbFileExists, QStringLiteral("The table %1 exists").arg(tableNameOf(path)));
        return false;
    }
    ExclusiveLock lock;
    // An existing table must not be replaced while others have it open. The lock is held until the
    // function returns, thus beyond the replacement.
    if (exists && !lock.lock(files.dbf, error))
        return false;
    bool memo = false;
    for (const FieldDef& f : fields)
        memo = memo || f.isBlob();
    TableHeader h;
    h.level = level;
    // The version byte also tells whether the table has memos, so it can be set only after the
    // fields have been scanned.
    h.version = level == TableLevel::Dbase3 ? (memo ? 0x83 : 0x03) : (memo ? 0x8C : 0x04);
    h.fields = fields;
    QByteArray data = buildHeader(h);
    data += '\x1A';
    QList<FileReplacement> list {{files.dbf, newName(files.dbf)}};
    if (!writeFileFlushed(newName(files.dbf), data, error))
        return false;
    if (memo) {
        if (!writeFileFlushed(newName(files.dbt), MemoFile::emptyFile(), error)) {
            io::removeFile(newName(files.dbf));
            return false;
        }
        list.append({files.dbt, newName(files.dbt)});
    }
    if (!replaceFiles(list, error))
        return false;
    // Done only after the replacement succeeded. Until then the old table may remain in use and
    // would still need its memo texts.
    if (!memo && QFileInfo(files.dbt).isFile())
        io::removeFile(files.dbt); // a memo file of the replaced table
    return true;
}

bool copyTable(const QString& sourcePath, const QString& targetPath, DbError* error)
{
    const QString source = findTableFile(sourcePath);
    if (source.isEmpty()) {
        setError(error, DbCatFile, DbFileMissing, tableNameOf(sourcePath));
        return false;
    }
    std::unique_ptr<TableFile> file = TableFile::open(source, OpenMode::ReadOnly, error);
    if (!file)
        return false;
    QByteArray head, records, memo;
    quint32 count = 0;
    {
        // The lock is held until the count, records, header bytes and memo file have been read, so
        // that they belong to the same state of the table.
        if (!file->lockHeader(false, error))
            return false;
        io::File raw;
        bool ok = file->readRecordCount(&count, error);
        if (ok) {
            records.resize(qsizetype(count) * file->header().recordLength);
            ok = file->readRecords(0, count, records.data(), error);
        }
        if (ok) {
            // The header is taken over as raw bytes and not rebuilt from the parsed form, so the
            // copy also keeps what the parsed form does not hold.
            head.resize(qsizetype(file->header().headerLength));
            ok = raw.open(source, O_RDONLY) && raw.readAt(0, head.data(), head.size());
        }
        QString memoError;
        if (ok && file->memo())
            ok = io::readFile(file->memo()->path(), &memo, &memoError);
        // Unlocked before the outcome is examined, so that success and failure both pass through
        // here.
        file->unlockHeader();
        if (!ok) {
            // The table reader may have filled in the error already. Only failures of the plain
            // file reads still need a message, and a memo message takes precedence.
            if (error && !error->isError())
                setError(error, DbCatFile, DbFileIo,
                    memoError.isEmpty() ? QStringLiteral("Cannot read the table %1: %2").arg(source, raw.errorText())
                                        : memoError);
            return false;
        }
    }
    // Bytes 4 to 7 hold the record count, lowest byte first, and are set to the number of records
    // really read. A count of 258 is stored as 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        head[4 + i] = char((count >> (8 * i)) & 0xFF);
    QByteArray data = head + records + '\x1A';

    const TableFiles target = filesFor(targetPath);
    // Compared after both paths were resolved to files, not as the caller wrote them. The test
    // comes before the target is locked or written.
    if (QFileInfo(target.dbf).absoluteFilePath() == QFileInfo(source).absoluteFilePath()) {
        setError(error, DbCatFile, DbFileExists, QStringLiteral("A table cannot be copied onto itself"));
        return false;
    }
    ExclusiveLock lock;
    if (QFileInfo(target.dbf).isFile() && !lock.lock(target.dbf, error))
        return false;
    QList<FileReplacement> list {{target.dbf, newName(target.dbf)}};
    if (!writeFileFlushed(newName(target.dbf), data, error))
        return false;
    if (file->memo()) {
        if (!writeFileFlushed(newName(target.dbt), memo, error)) {
            io::removeFile(newName(target.dbf));
            return false;
        }
        list.append({target.dbt, newName(target.dbt)});
    }
    if (!replaceFiles(list, error))
        return false;
    // A target that had memos and now receives a table without any must not keep its former memo
    // file.
    if (!file->memo() && QFileInfo(target.dbt).isFile())
        io::removeFile(target.dbt);
    return true;
}

bool copyTableVerified(const QString& sourcePath, const QString& targetPath, DbError* error)
{
    if (!copyTable(sourcePath, targetPath, error))
        return false;
    QByteArray sourceDbf, sourceDbt, copyDbf, copyDbt;
    // The last byte of the copy, its end mark, is left out of the comparison because the source
    // may lack it or hold more bytes after its last record. The source is read afresh, so a change
    // made since the copy can also count as a difference. A differing copy is left in place.
    const bool same = io::readFile(findTableFile(sourcePath), &sourceDbf)
        && io::readFile(findTableFile(sourcePath, QStringLiteral("dbt")), &sourceDbt)
        && io::readFile(findTableFile(targetPath), &copyDbf)
        && io::readFile(findTableFile(targetPath, QStringLiteral("dbt")), &copyDbt) && !copyDbf.isEmpty()
        && sourceDbf.startsWith(copyDbf.chopped(1)) && sourceDbt == copyDbt;
    if (!same)
        setError(error, DbCatFile, DbFileIo, QStringLiteral("the copy differs from the table"));
    return same;
}

bool deleteTable(const QString& path, DbError* error)
{
    // A missing table counts as deleted, so the call can be repeated.
    const QString dbf = findTableFile(path);
    if (dbf.isEmpty())
        return true;
    ExclusiveLock lock;
    if (!lock.lock(dbf, error))
        return false;
    const QString dbt = findTableFile(path, QStringLiteral("dbt"));
    // The table goes first. If it cannot be removed, its memo file is still there and the table
    // stays whole; the other order could leave pointers without texts.
    if (!io::removeFile(dbf)) {
        setError(error, DbCatFile, DbFileIo, QStringLiteral("Cannot delete %1: %2").arg(dbf, io::errnoText(errno)));
        return false;
    }
    if (!dbt.isEmpty())
        io::removeFile(dbt);
    return true;
}

namespace {

// Rewrites a table without its deleted records through the safe replacement; `clearMemos` also blanks every memo
// pointer and starts a new, empty memo file.
bool rebuildTable(const QString& path, bool clearMemos, DbError* error)
{
    const QString dbf = findTableFile(path);
    if (dbf.isEmpty()) {
        setError(error, DbCatFile, DbFileMissing, tableNameOf(path));
        return false;
    }
    // Dropping records renumbers those behind them, so nobody else may have the table open
    // meanwhile. The exclusive open lasts until the replacement, as file lives to the end of the
    // function.
    std::unique_ptr<TableFile> file = TableFile::open(dbf, OpenMode::Exclusive, error);
    if (!file)
        return false;
    QByteArray records;
    quint32 count = 0;
    if (!readAll(*file, &records, &count, error))
        return false;
    const int length = int(file->header().recordLength);
    QByteArray kept;
    kept.reserve(records.size());
    quint32 keptCount = 0;
    for (quint32 i = 0; i < count; ++i) {
        const char* r = records.constData() + qsizetype(i) * length;
        // An asterisk in the first byte marks a deleted record.
        if (r[0] == '*')
            continue;
        kept.append(r, length);
        if (clearMemos) {
            // The record just appended is the last one in the buffer. With a length of 20 and
            // three records kept, the size is 60 and the record starts at 40. The copy is changed,
            // not the bytes read.
            char* record = kept.data() + kept.size() - length;
            for (const FieldDef& f : file->header().fields)
                if (f.isBlob())
                    std::memset(record + f.offset, ' ', size_t(f.length));
        }
        ++keptCount;
    }
    // Packing leaves the memo file alone, because the kept records still point to its blocks by
    // number. Only clearing, and only with a memo field present, starts a new one.
    bool memo = false;
    if (clearMemos)
        for (const FieldDef& f : file->header().fields)
            memo = memo || f.isBlob();
    return writeRebuilt(*file, kept, keptCount, memo, error);
}

} // namespace

bool packTable(const QString& path, DbError* error)
{
    return rebuildTable(path, false, error);
}

bool clearMemoFields(const QString& path, DbError* error)
{
    return rebuildTable(path, true, error);
}

namespace {

// The table opened for a record write, its header locked; nil with the error when it cannot be.
std::unique_ptr<TableFile> openForRecord(const QString& path, OpenMode mode, qint64 index, DbError* error)
{
    const QString dbf = findTableFile(path);
    if (dbf.isEmpty()) {
        setError(error, DbCatFile, DbFileMissing, tableNameOf(path));
        return nullptr;
    }
    std::unique_ptr<TableFile> file = TableFile::open(dbf, mode, error);
    quint32 count = 0;
    // The lock is taken before the count is read, so the index stays valid until the caller is
    // done. On success the header remains locked, and the caller must call unlockHeader().
    if (!file || !file->lockHeader(mode != OpenMode::ReadOnly, error) || !file->readRecordCount(&count, error))
        return nullptr;
    // The index counts from 0 and the message from 1: index 0 is reported as record 1.
    if (index < 0 || index >= qint64(count)) {
        file->unlockHeader();
        setError(error, DbCatData, DbDataBadValue,
            QStringLiteral("The table %1 holds no record %2").arg(tableNameOf(path)).arg(index + 1));
        return nullptr;
    }
    return file;
}

} // namespace

bool readRecordBytes(const QString& path, qint64 index, QByteArray* bytes, DbError* error)
{
    // The index counts stored records, deleted ones included, and the bytes begin with the
    // deletion byte.
    std::unique_ptr<TableFile> file = openForRecord(path, OpenMode::ReadOnly, index, error);
    if (!file)
        return false;
    bytes->resize(qsizetype(file->header().recordLength));
    const bool ok = file->readRecords(quint32(index), 1, bytes->data(), error);
    file->unlockHeader();
    return ok;
}

namespace {

// One record's stored bytes read as a cursor would read them.
class RecordImage : public DbfDataSet {
public:
    // Takes the field layout and the memo file from the table but the values from the given bytes,
    // so an image that is no longer stored can be read as well.
    bool load(const QString& path, const QByteArray& bytes, DbError* error)
    {
        const QString dbf = findTableFile(path);
        if (dbf.isEmpty()) {
            dbase::setError(error, DbCatFile, DbFileMissing, tableNameOf(path));
            return false;
        }
        m_file = TableFile::open(dbf, OpenMode::ReadOnly, error);
        if (!m_file)
            return false;
        // The field offsets are applied to this buffer unchecked later on, so a shorter one would
        // be read past its end.
        if (bytes.size() != qsizetype(m_file->header().recordLength)) {
            dbase::setError(error, DbCatData, DbDataBadValue,
                QStringLiteral("%1 bytes are no record of %2").arg(bytes.size()).arg(tableNameOf(path)));
            return false;
        }
        m_bytes = bytes;
        m_schema = std::make_shared<Schema>(m_file->header().fields);
        m_memo = m_file->memo();
        m_open = true;
        m_pos = 0;
        m_eof = m_bof = false;
        return true;
    }
    qint64 recordCount() const override { return 1; }

protected:
    const char* currentRecord() const override { return m_bytes.constData(); }
    // One key is enough for one record. A second load() into the same object would find memo texts
    // cached for the first, so recordTexts() creates a new image for each call.
    qint64 currentKey() const override { return 0; }

private:
    std::unique_ptr<TableFile> m_file;
    QByteArray m_bytes;
};

} // namespace

bool recordTexts(const QString& path, const QByteArray& bytes, QList<QPair<QString, QString>>* texts, DbError* error)
{
    // Stops at the first value that cannot be read; the list then holds the fields before it. A
    // NULL field is listed with an empty text.
    texts->clear();
    RecordImage image;
    if (!image.load(path, bytes, error))
        return false;
    for (int i = 0; i < image.fieldCount(); ++i) {
        bool ok = false;
        const QString text = image.text(i, &ok);
        if (!ok) {
            if (error)
                *error = image.error();
            return false;
        }
        texts->append({image.field(i).name, text});
    }
    return true;
}

bool writeRecordBytes(const QString& path, qint64 index, const QByteArray& bytes, DbError* error)
{
    std::unique_ptr<TableFile> file = openForRecord(path, OpenMode::ReadWrite, index, error);
    if (!file)
        return false;
    // The length must match exactly, otherwise the write would spill into the next record or leave
    // part of the old one. The bytes go in as given, deletion byte and memo pointers included, so
    // an image from readRecordBytes() can be put back.
    bool ok = bytes.size() == qsizetype(file->header().recordLength);
    if (!ok)
        setError(error, DbCatData, DbDataBadValue,
            QStringLiteral("%1 bytes are no record of %2").arg(bytes.size()).arg(tableNameOf(path)));
    ok = ok && file->writeRecords(quint32(index), bytes.constData(), 1, error);
    file->unlockHeader();
    // The flush comes after the unlock, so others need not wait for it, yet the result is true
    // only if it succeeded.
    return ok && file->sync(error);
}

bool readMemoState(const QString& path, MemoState* state, DbError* error)
{
    *state = MemoState();
    // A table without a memo file is no failure: the state keeps its default values.
    const QString dbt = findTableFile(path, QStringLiteral("dbt"));
    if (dbt.isEmpty())
        return true;
    const std::shared_ptr<MemoFile> memo = MemoFile::open(dbt, false, error);
    return memo && memo->state(&state->size, &state->head, error);
}

bool restoreMemoState(const QString& path, const MemoState& state, DbError* error, bool* kept)
{
    if (kept)
        *kept = false;
    // A negative size stands for no recorded memo file, so there is nothing to take back.
    if (state.size < 0)
        return true;
    const QString dbf = findTableFile(path);
    if (dbf.isEmpty()) {
        setError(error, DbCatFile, DbFileMissing, tableNameOf(path));
        return false;
    }
    std::unique_ptr<TableFile> file = TableFile::open(dbf, OpenMode::ReadWrite, error);
    if (!file)
        return false;
    const std::shared_ptr<MemoFile>& memo = file->memo();
    MemoState now;
    // Two cases share this line: without a memo file the result is true, and if its present state
    // cannot be read the result is false.
    if (!memo || !memo->state(&now.size, &now.head, error))
        return !memo;
    // The file has not grown beyond the recorded size, so there is nothing to cut off.
    if (now.size <= state.size)
        return true;
    // Under the header lock no record changes while the pointers are read and the file is cut.
    quint32 count = 0;
    if (!file->lockHeader(true, error) || !file->readRecordCount(&count, error))
        return false;
    const int length = int(file->header().recordLength);
    QByteArray records(qsizetype(count) * length, Qt::Uninitialized);
    bool ok = file->readRecords(0, count, records.data(), error);
    // The first block outside the recorded size. If this is 12, a pointer of 12 or more leads into
    // the part to be cut, while 11 does not.
    const quint64 past = MemoFile::firstBlockPast(state.size);
    bool pointed = false;
    // Deleted records are examined like the others, so a pointer in one of them also keeps the
    // file long. The search ends with the first record that has such a pointer.
    for (quint32 i = 0; ok && !pointed && i < count; ++i)
        for (const FieldDef& f : file->header().fields)
            if (f.isBlob()) {
                // Tells a real number from a blank pointer, which fails to convert and so does not
                // count.
                bool number = false;
                const quint64 block = QByteArray(records.constData() + qsizetype(i) * length + f.offset, f.length)
                                          .trimmed()
                                          .toULongLong(&number);
                pointed = pointed || (number && block >= past);
            }
    // Cutting while a record points past the limit would lose its text. The cut is then skipped
    // without failing, and the caller learns of it through kept.
    if (ok && !pointed)
        ok = memo->takeBack(state.size, state.head, error);
    file->unlockHeader();
    if (kept)
        *kept = pointed;
    return ok;
}

bool syncTable(const QString& path, DbError* error)
{
    const QString dbf = findTableFile(path);
    if (dbf.isEmpty()) {
        setError(error, DbCatFile, DbFileMissing, tableNameOf(path));
        return false;
    }
    std::unique_ptr<TableFile> file = TableFile::open(dbf, OpenMode::ReadOnly, error);
    return file && file->sync(error);
}

QList<FileReplacement> rebuildReplacements(const QString& path, bool memoFile)
{
    // Only names the pairs and touches no file. They have to match those of writeRebuilt(): the
    // table first, then the memo file.
    const TableFiles files = filesFor(path);
    QList<FileReplacement> list {{files.dbf, newName(files.dbf)}};
    if (memoFile)
        list.append({files.dbt, newName(files.dbt)});
    return list;
}

bool tableExists(const QString& path)
{
    return !findTableFile(path).isEmpty();
}

qint64 tableFileSize(const QString& path, const QString& extension)
{
    const QString file = findTableFile(path, extension);
    // A missing file and an empty one both give 0; tableExists() tells whether the table is there.
    return file.isEmpty() ? 0 : QFileInfo(file).size();
}

} // namespace kivo::dbase
