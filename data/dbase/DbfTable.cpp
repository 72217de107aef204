/*
 * Holds the table's fixed-length records in one byte array, m_records, and shows the undeleted
 * ones that match the filter through m_view, a list of their physical indexes. An edit or append
 * works on m_buffer, with memo texts apart in m_bufferMemos; post() hands both to writeNow(),
 * which writes the file and then updates memory, or in a transaction to cacheChange(), which
 * changes memory only. Cached appends sit in m_records behind the first m_fileCount records until
 * commit() writes them or rollback() cuts them off. Records and their count are read and written
 * while the header lock is held.
 */
#include "data/dbase/DbfTable.h"

#include "data/dbase/DbfFile.h"
#include "data/dbase/DbfValues.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace kivo::dbase {

namespace {

// Releases the header lock on every path out of a write.
class HeaderLock {
public:
    explicit HeaderLock(TableFile* file)
        : m_file(file)
    { }
    ~HeaderLock()
    {
        // After a failed lock() m_locked is false, so a lock that was not obtained is not
        // released.
        if (m_locked)
            m_file->unlockHeader();
    }
    bool lock(bool write, DbError* error) { return m_locked = m_file->lockHeader(write, error); }

private:
    // Not owned; the table file must outlive the lock object.
    TableFile* m_file;
    bool m_locked = false;
};

// One memo text on its way to disk. The struct owns nothing: record points to the start of a whole
// record, not to the field, and both it and text must stay valid until storeMemos() returns.
struct MemoWrite {
    char* record;
    int field;
    const QString* text;
};

// Appends the texts to the memo file (flushed, under its own lock) and points each record's field to its text;
// an empty text blanks the field.
bool storeMemos(MemoFile* memo, const Schema& schema, const QList<MemoWrite>& writes, DbError* error)
{
    // stored and texts grow in step, so the block number at position i belongs to the field of
    // stored[i]. Blanked fields enter neither list.
    QList<const MemoWrite*> stored;
    QList<QByteArray> texts;
    for (const MemoWrite& w : writes) {
        if (w.text->isEmpty()) {
            // A memo field is ten characters wide and holds a block number as text; ten spaces
            // mean that there is no text.
            std::memset(w.record + schema.at(w.field).offset, ' ', 10);
            continue;
        }
        QByteArray bytes;
        // The result needs no check here, since setText() refuses text outside CP-1252 before it
        // reaches m_bufferMemos.
        encodeCp1252(*w.text, &bytes);
        stored.append(&w);
        texts.append(bytes);
    }
    // When there are only blanked fields the memo file is not touched.
    if (texts.isEmpty())
        return true;
    QList<quint32> blocks;
    if (!memo || !memo->append(texts, &blocks, error))
        return false;
    for (int i = 0; i < stored.size(); ++i) {
        // The block number is right-aligned in the ten characters: block 42 becomes eight spaces
        // followed by "42".
        const QByteArray pointer = QByteArray::number(blocks[i]).rightJustified(10, ' ');
        std::memcpy(stored[i]->record + schema.at(stored[i]->field).offset, pointer.constData(), 10);
    }
    return true;
}

// Builds the field size for error messages, such as N(8,2) for a numeric field and C(10) for a
// character field.
QString sizeText(const FieldDef& f)
{
    if (f.isNumeric())
        return QStringLiteral("%1(%2,%3)").arg(QLatin1Char(char(f.type))).arg(f.length).arg(f.decimals);
    return QStringLiteral("%1(%2)").arg(QLatin1Char(char(f.type))).arg(f.length);
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares TableFile,
// and the unique_ptr to it needs the complete type.
DbfTable::DbfTable() = default;

DbfTable::~DbfTable()
{
    close();
}

// Records the error and returns false, so that a caller can report and leave in one return
// statement.
bool DbfTable::fail(quint8 category, quint8 sub, const QString& message)
{
    setError(category, sub, message);
    return false;
}

// Closes the cursor before parsing, so a bad filter text leaves it closed even if a table was open
// before.
bool DbfTable::open(const QString& path, OpenMode mode, const QString& filterText)
{
    close();
    m_error.clear();
    std::optional<Filter> f = Filter::parse(filterText, &m_error);
    if (!f)
        return false;
    return open(path, mode, *f);
}

bool DbfTable::open(const QString& path, OpenMode mode, const Filter& filter)
{
    close();
    m_error.clear();
    const QString file = findTableFile(path);
    if (file.isEmpty())
        return fail(DbCatFile, DbFileMissing, tableNameOf(path));
    m_file = TableFile::open(file, mode, &m_error);
    if (!m_file)
        return false;
    m_path = file;
    m_mode = mode;
    // The record layout comes from the file's own header; every later offset into m_records or
    // m_buffer depends on it and on m_recordLength.
    m_schema = std::make_shared<Schema>(m_file->header().fields);
    m_recordLength = m_schema->recordLength();
    m_memo = m_file->memo();
    m_filterDef = filter;
    // The filter is compiled against the schema before any record is read, so an unknown field
    // fails without loading the table.
    if (!m_filter.compile(filter, *m_schema, &m_error) || !loadRecords()) {
        DbError e = m_error;
        close();
        m_error = e;
        return false;
    }
    m_open = true;
    m_state = State::Browse;
    rebuildView(-1);
    first();
    return true;
}

// Resets the cursor to its inactive state and may be called on one that is already closed.
// Uncommitted changes are dropped without being written. The path, mode and filter definition keep
// their last values.
void DbfTable::close()
{
    m_file.reset();
    m_memo.reset();
    m_schema.reset();
    m_open = false;
    m_state = State::Inactive;
    m_records.clear();
    m_count = m_fileCount = 0;
    m_view.clear();
    m_buffer.clear();
    m_bufferMemos.clear();
    m_editIndex = -1;
    m_transaction = false;
    m_originals.clear();
    m_cachedMemos.clear();
    m_memoCache.clear();
    m_pos = -1;
    m_eof = m_bof = true;
}

QString DbfTable::tableName() const
{
    return tableNameOf(m_path);
}

TableLevel DbfTable::level() const
{
    return m_file ? m_file->header().level : TableLevel::Dbase3;
}

// A pending edit is posted first. If that post fails, the cursor stays open in edit or insert mode
// with its old filter; only a filter that fails to compile closes it.
bool DbfTable::setFilter(const Filter& filter)
{
    if (!m_open)
        return fail(DbCatData, DbDataState, QStringLiteral("The table is not open"));
    if (m_state != State::Browse && !post())
        return false;
    CompiledFilter compiled;
    if (!compiled.compile(filter, *m_schema, &m_error)) {
        DbError e = m_error;
        close();
        m_error = e;
        return false;
    }
    m_filter = compiled;
    m_filterDef = filter;
    rebuildView(-1);
    first();
    return true;
}

bool DbfTable::setFilterText(const QString& text)
{
    std::optional<Filter> f = Filter::parse(text, &m_error);
    if (!f) {
        DbError e = m_error;
        close();
        m_error = e;
        return false;
    }
    return setFilter(*f);
}

// Reads the count and the records under one lock, so that they belong together. The members change
// only after both reads succeed, so a failed refresh() leaves the records in memory as they were.
bool DbfTable::loadRecords()
{
    HeaderLock lock(m_file.get());
    if (!lock.lock(false, &m_error))
        return false;
    quint32 count = 0;
    if (!m_file->readRecordCount(&count, &m_error))
        return false;
    // The count is widened before the multiplication, because the product can exceed 32 bits.
    QByteArray records(qsizetype(count) * m_recordLength, Qt::Uninitialized);
    if (!m_file->readRecords(0, count, records.data(), &m_error))
        return false;
    m_records = records;
    m_count = m_fileCount = count;
    return true;
}

// Must be called with the header lock held, or the count could grow again before the caller writes
// its appends. Example: with 100 known records, two cached appends at 100 and 101 and a stored
// count of 103, the three new records go in at 100 to 102, the appends move to 103 and 104, and
// m_count rises from 102 to 105.
bool DbfTable::loadGap(quint32 storedCount)
{
    if (storedCount <= m_fileCount)
        return true;
    const quint32 gap = storedCount - m_fileCount;
    QByteArray bytes(qsizetype(gap) * m_recordLength, Qt::Uninitialized);
    if (!m_file->readRecords(m_fileCount, gap, bytes.data(), &m_error))
        return false;
    // Inserting shifts the cached appends and may move the whole array, so pointers from
    // recordAt() do not survive this line. The keys of m_originals need no shift, as they all lie
    // below the old m_fileCount.
    m_records.insert(qsizetype(m_fileCount) * m_recordLength, bytes);
    // Cached appends move behind the records of the other writer.
    QHash<MemoKey, QString> moved;
    for (auto it = m_cachedMemos.cbegin(); it != m_cachedMemos.cend(); ++it) {
        const MemoKey& key = it.key();
        moved.insert(key.record >= m_fileCount ? MemoKey {key.record + gap, key.field} : key, it.value());
    }
    m_cachedMemos = moved;
    if (m_editIndex >= qint64(m_fileCount))
        m_editIndex += gap;
    m_count += gap;
    m_fileCount = storedCount;
    return true;
}

// Scans all records and rebuilds the view, then places the cursor on keepIndex or, if that record
// is not visible, on the next visible one. With a view of 0, 2, 5 and keepIndex 3 the position
// becomes 2, which is record 5. A negative keepIndex means the record the cursor is on now.
void DbfTable::rebuildView(qint64 keepIndex)
{
    // This must be read from the old view before it is cleared.
    if (keepIndex < 0 && m_pos >= 0 && m_pos < qint64(m_view.size()))
        keepIndex = m_view[size_t(m_pos)];
    m_view.clear();
    m_view.reserve(m_count);
    for (quint32 i = 0; i < m_count; ++i) {
        const char* r = recordAt(i);
        // The first byte of a record is its deletion mark: '*' when deleted, a space otherwise.
        if (r[0] != '*' && m_filter.matches(r))
            m_view.push_back(i);
    }
    if (keepIndex >= 0) {
        auto it = std::lower_bound(m_view.begin(), m_view.end(), quint32(keepIndex));
        // If no visible record follows, this position is one past the end and clampPosition() has
        // to settle it.
        m_pos = it - m_view.begin();
        m_eof = m_bof = false;
    }
    clampPosition();
}

// Adjusts the view for one changed record without scanning the table. Inserting at the lower bound
// keeps the view ascending, which the binary searches here and in rebuildView() need. A record
// that becomes visible also becomes the current one; when one disappears, its successor slides
// into its position.
void DbfTable::updateView(quint32 index)
{
    const char* r = recordAt(index);
    const bool visible = r[0] != '*' && m_filter.matches(r);
    auto it = std::lower_bound(m_view.begin(), m_view.end(), index);
    const bool present = it != m_view.end() && *it == index;
    if (visible && !present) {
        it = m_view.insert(it, index);
        m_pos = it - m_view.begin();
        m_eof = m_bof = false;
    } else if (!visible && present) {
        m_view.erase(it);
        clampPosition();
    }
}

// In edit state the answer is the record being edited. In insert state it is still the record
// under the cursor, which is why currentKey() and pendingMemo() deal with insert before they call
// this.
qint64 DbfTable::recordIndex() const
{
    if (m_state == State::Edit)
        return m_editIndex;
    if (m_pos < 0 || m_pos >= qint64(m_view.size()))
        return -1;
    return m_view[size_t(m_pos)];
}

// While editing, reads see the unposted values in m_buffer. The pointer leads into m_buffer or
// m_records and is valid only until that array changes.
const char* DbfTable::currentRecord() const
{
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.constData();
    if (m_pos < 0 || m_pos >= qint64(m_view.size()))
        return nullptr;
    return recordAt(m_view[size_t(m_pos)]);
}

qint64 DbfTable::currentKey() const
{
    // A new record has no index yet; m_count is one past the last record in memory, so this key
    // cannot clash with an existing record.
    if (m_state == State::Insert)
        return m_count;
    return recordIndex();
}

// Looks for a memo text that is not on disk yet, newest first: the unposted edit, then the cached
// updates. False means that there is none and the text belonging to the stored pointer applies.
bool DbfTable::pendingMemo(int field, QString* text) const
{
    if (m_state == State::Edit || m_state == State::Insert) {
        auto it = m_bufferMemos.constFind(field);
        if (it != m_bufferMemos.constEnd()) {
            *text = it.value();
            return true;
        }
        // A memo field not yet set in a new record is empty; without this, the search below would
        // use the record under the cursor.
        if (m_state == State::Insert) {
            text->clear();
            return true;
        }
    }
    if (m_transaction) {
        const qint64 index = recordIndex();
        if (index >= 0) {
            auto it = m_cachedMemos.constFind(MemoKey {index, field});
            if (it != m_cachedMemos.constEnd()) {
                *text = it.value();
                return true;
            }
        }
    }
    return false;
}

bool DbfTable::requireWritable()
{
    if (!m_open)
        return fail(DbCatData, DbDataState, QStringLiteral("The table is not open"));
    if (m_mode == OpenMode::ReadOnly)
        return fail(DbCatData, DbDataReadOnly, QStringLiteral("The table %1 is open read-only").arg(tableName()));
    return true;
}

bool DbfTable::requireEditing(int field)
{
    if (field == -2)
        return false; // unknown name, error already set
    if (m_state != State::Edit && m_state != State::Insert)
        return fail(DbCatData, DbDataState, QStringLiteral("The table is not in edit or insert mode"));
    if (field < 0 || field >= m_schema->count())
        return fail(DbCatData, DbDataState, QStringLiteral("No field number %1").arg(field));
    return true;
}

bool DbfTable::edit()
{
    if (!requireWritable())
        return false;
    // A second call keeps the buffer, so values already set are not lost.
    if (m_state == State::Edit || m_state == State::Insert)
        return true;
    if (m_pos < 0 || m_pos >= qint64(m_view.size()))
        return fail(DbCatData, DbDataState, QStringLiteral("No current record to edit"));
    m_editIndex = m_view[size_t(m_pos)];
    // This is a deep copy, so changes to the fields leave m_records alone until post().
    m_buffer = QByteArray(recordAt(quint32(m_editIndex)), m_recordLength);
    m_bufferMemos.clear();
    m_state = State::Edit;
    return true;
}

bool DbfTable::append()
{
    if (!requireWritable())
        return false;
    if (m_state != State::Browse && !post())
        return false;
    // A record full of spaces is undeleted and has every field blank.
    m_buffer = QByteArray(m_recordLength, ' ');
    m_bufferMemos.clear();
    m_editIndex = -1;
    m_state = State::Insert;
    return true;
}

void DbfTable::cancel()
{
    // The check keeps a closed cursor inactive. The view position is not touched, so after an
    // abandoned append the cursor is back on the record it was on.
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
    m_buffer.clear();
    m_bufferMemos.clear();
    m_editIndex = -1;
}

bool DbfTable::post()
{
    if (m_state == State::Browse)
        return true;
    if (m_state == State::Inactive)
        return fail(DbCatData, DbDataState, QStringLiteral("The table is not open"));
    // Index -1 tells writeNow() and cacheChange() to append.
    const qint64 index = m_state == State::Edit ? m_editIndex : -1;
    const bool ok
        = m_transaction ? cacheChange(m_buffer, index, m_bufferMemos) : writeNow(m_buffer, index, m_bufferMemos);
    // On failure the state and the buffer stay as they are, so the caller can correct a value and
    // post again, or cancel.
    if (!ok)
        return false;
    m_state = State::Browse;
    m_buffer.clear();
    m_bufferMemos.clear();
    m_editIndex = -1;
    return true;
}

// The record is taken by value so that the memo pointers go into a private copy; if a later step
// fails, m_buffer is unchanged.
bool DbfTable::writeNow(QByteArray record, qint64 index, const QHash<int, QString>& memos)
{
    // Memo texts first, so that no record points to a text not on disk and the header lock waits for nothing but
    // the record and its count.
    QList<MemoWrite> writes;
    for (auto it = memos.cbegin(); it != memos.cend(); ++it)
        writes.append({record.data(), it.key(), &it.value()});
    if (!storeMemos(m_memo.get(), *m_schema, writes, &m_error))
        return false;
    HeaderLock lock(m_file.get());
    if (!lock.lock(true, &m_error))
        return false;
    if (index >= 0) {
        if (!m_file->writeRecords(quint32(index), record.constData(), 1, &m_error))
            return false;
    } else {
        quint32 stored = 0;
        // Another writer may have appended since the last read. The count is read again under the
        // lock and the missing records are loaded, so that the new record goes behind them and
        // indexes in memory match those in the file.
        if (!m_file->readRecordCount(&stored, &m_error) || !loadGap(stored))
            return false;
        index = stored;
        // The count is raised only after the record is written, so a failed write does not make
        // the count cover an unwritten record.
        if (!m_file->writeRecords(stored, record.constData(), 1, &m_error)
            || !m_file->writeRecordCount(stored + 1, &m_error))
            return false;
    }
    // The file holds it now; memory follows.
    if (index < qint64(m_count)) {
        std::memcpy(recordAt(quint32(index)), record.constData(), size_t(m_recordLength));
    } else {
        m_records.append(record);
        ++m_count;
        // Outside a transaction there are no cached appends, so both counts are equal.
        m_fileCount = m_count;
    }
    for (auto it = memos.cbegin(); it != memos.cend(); ++it) {
        if (it.value().isEmpty())
            m_memoCache.remove(MemoKey {index, it.key()});
        else
            m_memoCache.insert(MemoKey {index, it.key()}, {it.value(), DbError()});
    }
    // A full rebuild is needed because loadGap() may have added records of other writers.
    rebuildView(index);
    return true;
}

bool DbfTable::cacheChange(const QByteArray& record, qint64 index, const QHash<int, QString>& memos)
{
    if (index >= 0) {
        // Only the first change saves the original, so rollback() returns to the state before the
        // transaction and not to an intermediate edit. Cached appends need no original, since
        // rollback() cuts them off.
        if (quint32(index) < m_fileCount && !m_originals.contains(quint32(index)))
            m_originals.insert(quint32(index), QByteArray(recordAt(quint32(index)), m_recordLength));
        std::memcpy(recordAt(quint32(index)), record.constData(), size_t(m_recordLength));
    } else {
        index = m_count;
        m_records.append(record);
        ++m_count;
    }
    for (auto it = memos.cbegin(); it != memos.cend(); ++it) {
        // Empty texts are stored as well: they hide the old text from readers and make commit()
        // blank the pointer.
        m_cachedMemos.insert(MemoKey {index, it.key()}, it.value());
        m_memoCache.remove(MemoKey {index, it.key()});
    }
    updateView(quint32(index));
    return true;
}

bool DbfTable::deleteRecord()
{
    if (!requireWritable())
        return false;
    // A record being inserted is not in the table yet, so deleting it only drops the buffer.
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    cancel();
    if (m_pos < 0 || m_pos >= qint64(m_view.size()))
        return fail(DbCatData, DbDataState, QStringLiteral("No current record to delete"));
    const quint32 index = m_view[size_t(m_pos)];
    // The mark is set in a copy first; memory changes only after the file write has succeeded. A
    // cached append that is deleted keeps its place and is later written with its mark.
    QByteArray record(recordAt(index), m_recordLength);
    record[0] = '*';
    if (m_transaction) {
        if (index < m_fileCount && !m_originals.contains(index))
            m_originals.insert(index, QByteArray(recordAt(index), m_recordLength));
    } else {
        HeaderLock lock(m_file.get());
        if (!lock.lock(true, &m_error) || !m_file->writeRecords(index, record.constData(), 1, &m_error))
            return false;
    }
    recordAt(index)[0] = '*';
    updateView(index);
    return true;
}

bool DbfTable::recallRecord(qint64 physicalIndex)
{
    if (!requireWritable())
        return false;
    if (m_state != State::Browse || m_transaction)
        return fail(
            DbCatData, DbDataState, QStringLiteral("A record is recalled only in browse state without cached updates"));
    if (physicalIndex < 0 || physicalIndex >= qint64(m_fileCount))
        return fail(DbCatData, DbDataState, QStringLiteral("No record %1 to recall").arg(physicalIndex));
    const quint32 index = quint32(physicalIndex);
    QByteArray record(recordAt(index), m_recordLength);
    record[0] = ' ';
    HeaderLock lock(m_file.get());
    if (!lock.lock(true, &m_error) || !m_file->writeRecords(index, record.constData(), 1, &m_error))
        return false;
    // The cursor moves to the recalled record if it matches the filter and stays where it was
    // otherwise.
    recordAt(index)[0] = ' ';
    updateView(index);
    return true;
}

bool DbfTable::setText(int field, const QString& value)
{
    if (!requireEditing(field))
        return false;
    const FieldDef& f = m_schema->at(field);
    char* p = m_buffer.data() + f.offset;
    const QString trimmed = value.trimmed();
    switch (f.type) {
    case FieldType::Character: {
        // Trailing spaces equal the padding of the field, so they are dropped before the length
        // check: "AB  " fits a field of length 2. Leading spaces are kept.
        QString v = value;
        while (v.endsWith(QLatin1Char(' ')))
            v.chop(1);
        QByteArray bytes;
        if (!encodeCp1252(v, &bytes))
            return fail(DbCatData, DbDataEncoding,
                QStringLiteral("The value for field %1 holds a character outside CP-1252").arg(f.name));
        // The length is checked on the encoded bytes, before the buffer is touched, so a refused
        // value leaves the old one in place.
        if (bytes.size() > f.length)
            return fail(DbCatData, DbDataNoFit,
                QStringLiteral("The value \"%1\" does not fit field %2 %3").arg(v, f.name, sizeText(f)));
        std::memset(p, ' ', size_t(f.length));
        std::memcpy(p, bytes.constData(), size_t(bytes.size()));
        return true;
    }
    case FieldType::Numeric:
    case FieldType::Float: {
        if (trimmed.isEmpty())
            return setNull(field);
        double v = 0;
        if (!parseNumberText(trimmed, &v))
            return fail(DbCatData, DbDataBadValue, QStringLiteral("\"%1\" is no number (field %2)").arg(value, f.name));
        return setNumber(field, v);
    }
    case FieldType::Logical: {
        const QString u = trimmed.toUpper();
        // Blank and '?' are both accepted and kept apart as typed. Case does not matter, so "y" is
        // stored as 'T'.
        if (u.isEmpty() || u == QLatin1String("?"))
            *p = u.isEmpty() ? ' ' : '?';
        else if (u == QLatin1String("T") || u == QLatin1String("Y") || u == QLatin1String("TRUE"))
            *p = 'T';
        else if (u == QLatin1String("F") || u == QLatin1String("N") || u == QLatin1String("FALSE"))
            *p = 'F';
        else
            return fail(
                DbCatData, DbDataBadValue, QStringLiteral("\"%1\" is no logical value (field %2)").arg(value, f.name));
        return true;
    }
    case FieldType::Date: {
        if (trimmed.isEmpty())
            return setNull(field);
        // Both 2024-03-05 and 20240305 are accepted, and both are stored as 20240305.
        QDate d = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            d = QDate::fromString(trimmed, QStringLiteral("yyyyMMdd"));
        if (!d.isValid())
            return fail(DbCatData, DbDataBadValue, QStringLiteral("\"%1\" is no date (field %2)").arg(value, f.name));
        return setDate(field, d);
    }
    case FieldType::Memo: {
        QByteArray bytes;
        // The encoded bytes serve only for the checks; the text itself waits in m_bufferMemos and
        // is encoded again by storeMemos(). Checking now reports the error at the field and not at
        // post().
        if (!encodeCp1252(value, &bytes))
            return fail(DbCatData, DbDataEncoding,
                QStringLiteral("The text for field %1 holds a character outside CP-1252").arg(f.name));
        // dBASE III memo files use 0x1A as the end mark of a text, so a text containing it would
        // be cut short when read.
        if (bytes.contains('\x1A'))
            return fail(DbCatData, DbDataBadValue,
                QStringLiteral("The text for field %1 holds the character 0x1A").arg(f.name));
        m_bufferMemos.insert(field, value);
        return true;
    }
    }
    return false;
}

bool DbfTable::setNumber(int field, double value)
{
    if (!requireEditing(field))
        return false;
    const FieldDef& f = m_schema->at(field);
    if (f.isNumeric()) {
        // NaN stands for no value and blanks the field.
        if (std::isnan(value))
            return setNull(field);
        if (!formatNumber(value, f.length, f.decimals, m_buffer.data() + f.offset))
            return fail(DbCatData, DbDataNoFit,
                QStringLiteral("The value %1 does not fit field %2 %3").arg(numberText(value), f.name, sizeText(f)));
        return true;
    }
    // These types take the number as text. This cannot loop, because setText() calls setNumber()
    // only for numeric and float fields.
    if (f.type == FieldType::Character || f.type == FieldType::Memo)
        return setText(field, numberText(value));
    return fail(DbCatData, DbDataBadValue, QStringLiteral("Field %1 takes no number").arg(f.name));
}

bool DbfTable::setBoolean(int field, bool value)
{
    if (!requireEditing(field))
        return false;
    const FieldDef& f = m_schema->at(field);
    if (f.type != FieldType::Logical)
        return fail(DbCatData, DbDataBadValue, QStringLiteral("Field %1 is not logical").arg(f.name));
    m_buffer[f.offset] = value ? 'T' : 'F';
    return true;
}

bool DbfTable::setDate(int field, const QDate& value)
{
    if (!requireEditing(field))
        return false;
    const FieldDef& f = m_schema->at(field);
    if (f.type != FieldType::Date)
        return fail(DbCatData, DbDataBadValue, QStringLiteral("Field %1 is no date field").arg(f.name));
    if (!value.isValid())
        return setNull(field);
    // The field has exactly eight characters, and a year above 9999 would need more.
    if (value.year() < 0 || value.year() > 9999)
        return fail(DbCatData, DbDataNoFit, QStringLiteral("The date does not fit field %1").arg(f.name));
    const QByteArray text = value.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    std::memcpy(m_buffer.data() + f.offset, text.constData(), 8);
    return true;
}

bool DbfTable::setNull(int field)
{
    if (!requireEditing(field))
        return false;
    const FieldDef& f = m_schema->at(field);
    // The pointer in m_buffer stays until the record is stored; the empty text makes storeMemos()
    // blank it then.
    if (f.isBlob()) {
        m_bufferMemos.insert(field, QString());
        return true;
    }
    std::memset(m_buffer.data() + f.offset, ' ', size_t(f.length));
    return true;
}

bool DbfTable::startTransaction()
{
    if (!requireWritable())
        return false;
    // Posting comes before the flag is set, so an edit begun outside the transaction goes straight
    // to the file and rollback() does not undo it.
    if (m_state != State::Browse && !post())
        return false;
    m_transaction = true;
    return true;
}

// Writes the memo texts, then the changed records, then the appended ones and the count. Without a
// transaction it only posts a pending edit. Any failure returns before the bookkeeping at the end
// is cleared, so the cursor stays in the transaction with its cached changes.
bool DbfTable::commit()
{
    if (!m_open)
        return fail(DbCatData, DbDataState, QStringLiteral("The table is not open"));
    if (m_state != State::Browse && !post())
        return false;
    if (!m_transaction)
        return true;
    // Memo blocks first, so that no record points to a text that is not on disk.
    QList<MemoWrite> writes;
    // These pointers lead into m_records, so storeMemos() has to finish with them before loadGap()
    // below can move the array.
    for (auto it = m_cachedMemos.cbegin(); it != m_cachedMemos.cend(); ++it)
        writes.append({recordAt(quint32(it.key().record)), it.key().field, &it.value()});
    if (!storeMemos(m_memo.get(), *m_schema, writes, &m_error))
        return false;
    HeaderLock lock(m_file.get());
    if (!lock.lock(true, &m_error))
        return false;
    quint32 stored = 0;
    if (!m_file->readRecordCount(&stored, &m_error) || !loadGap(stored))
        return false;
    QList<quint32> changed = m_originals.keys();
    for (auto it = m_cachedMemos.cbegin(); it != m_cachedMemos.cend(); ++it) {
        const quint32 index = quint32(it.key().record);
        if (index < m_fileCount && !changed.contains(index))
            changed.append(index);
    }
    // Hash keys come in no fixed order; sorting writes the records in ascending order.
    std::sort(changed.begin(), changed.end());
    for (quint32 index : changed)
        if (!m_file->writeRecords(index, recordAt(index), 1, &m_error))
            return false;
    if (m_count > m_fileCount) {
        // All cached appends lie together at the end of m_records, so one write stores them. The
        // count follows last, as in writeNow().
        if (!m_file->writeRecords(m_fileCount, recordAt(m_fileCount), m_count - m_fileCount, &m_error)
            || !m_file->writeRecordCount(m_count, &m_error))
            return false;
    }
    // The texts just written move to the read cache. Empty ones can be skipped, since
    // cacheChange() has already removed their old entries.
    for (auto it = m_cachedMemos.cbegin(); it != m_cachedMemos.cend(); ++it)
        if (!it.value().isEmpty())
            m_memoCache.insert(it.key(), {it.value(), DbError()});
    m_fileCount = m_count;
    m_originals.clear();
    m_cachedMemos.clear();
    m_transaction = false;
    rebuildView(-1);
    return true;
}

// Works in memory only. A pending edit is dropped even when no transaction is running.
void DbfTable::rollback()
{
    cancel();
    if (!m_transaction)
        return;
    // The originals put the changed and deleted file records back; cutting the array at
    // m_fileCount then removes the cached appends.
    for (auto it = m_originals.cbegin(); it != m_originals.cend(); ++it)
        std::memcpy(recordAt(it.key()), it.value().constData(), size_t(m_recordLength));
    m_records.truncate(qsizetype(m_fileCount) * m_recordLength);
    m_count = m_fileCount;
    m_originals.clear();
    m_cachedMemos.clear();
    m_transaction = false;
    rebuildView(-1);
}

bool DbfTable::refresh()
{
    if (!m_open)
        return fail(DbCatData, DbDataState, QStringLiteral("The table is not open"));
    if (m_state != State::Browse || m_transaction)
        return fail(DbCatData, DbDataState, QStringLiteral("Refresh needs posted and committed changes"));
    // The index is taken before loading, so the cursor can return to the same record, or to the
    // next visible one if that record is now deleted or filtered out.
    const qint64 keep = recordIndex();
    if (!loadRecords())
        return false;
    // Other writers may have changed memo fields, so cached texts must be read again.
    m_memoCache.clear();
    rebuildView(keep);
    return true;
}

} // namespace kivo::dbase
