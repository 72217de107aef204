#pragma once
// A cursor on one dBASE table: the visible records (not deleted, matching the filter), reading, editing,
// appending, deleting and cached updates.
//
// A cursor reads the committed records when it opens and on refresh(); a writer's post() reaches the file at once
// (memo blocks first, flushed, then the record, then the record count), unless cached updates are on, when
// commit() writes everything in that order. Memo texts are read on first access. Cursors are not shared between
// threads: each thread or process opens its own.

#include "data/dbase/DbfDataSet.h"
#include "data/dbase/Filter.h"

#include <vector>

namespace kivo::dbase {

class TableFile;

class DbfTable : public DbfDataSet {
public:
    enum class State { Inactive, Browse, Edit, Insert };

    DbfTable();
    ~DbfTable() override;

    // `path` is folder + table name, with or without extension, matched without regard to case. A missing table
    // leaves the cursor closed with 33/2 (message: the table name); an unknown field in the filter with 39/54
    // (message: the field name as spelled); a bad filter text with 39/1.
    bool open(const QString& path, OpenMode mode = OpenMode::ReadOnly, const Filter& filter = Filter());
    bool open(const QString& path, OpenMode mode, const QString& filterText);
    // Drops a pending edit and uncommitted cached updates.
    void close();

    QString path() const { return m_path; }
    QString tableName() const;
    TableLevel level() const;
    OpenMode mode() const { return m_mode; }

    // Replaces the filter; a failure closes the cursor, as at open.
    bool setFilter(const Filter& filter);
    bool setFilterText(const QString& text);
    const Filter& filter() const { return m_filterDef; }

    // Re-reads the record count and the records (in browse state, without cached updates).
    bool refresh();

    qint64 recordCount() const override { return static_cast<qint64>(m_view.size()); }
    // All records in the file, deleted ones included (cached appends too).
    qint64 physicalRecordCount() const { return m_count; }
    // The physical (0-based) number of the current record; -1 without one.
    qint64 recordIndex() const;

    State state() const { return m_state; }
    bool edit();
    bool append();
    // Writes the edited or appended record. A record that no longer matches the filter leaves the view.
    bool post();
    void cancel();
    // Marks the current record deleted; pack removes it.
    bool deleteRecord();
    // Takes the deletion mark off the record at that physical (0-based) index, which shows again when it matches
    // the filter. Only in browse state without cached updates.
    bool recallRecord(qint64 physicalIndex);

    // Field values while editing. A value that does not fit fails (never truncated); "" writes NULL into C and M.
    bool setText(int field, const QString& value);
    bool setNumber(int field, double value);
    bool setBoolean(int field, bool value);
    bool setDate(int field, const QDate& value);
    bool setNull(int field);
    bool setText(const QString& name, const QString& value) { return setText(checkedIndex(name), value); }
    bool setNumber(const QString& name, double value) { return setNumber(checkedIndex(name), value); }
    bool setBoolean(const QString& name, bool value) { return setBoolean(checkedIndex(name), value); }
    bool setDate(const QString& name, const QDate& value) { return setDate(checkedIndex(name), value); }
    bool setNull(const QString& name) { return setNull(checkedIndex(name)); }

    // Cached updates: changes stay in memory until commit() (memo blocks, then records, then the header) or
    // rollback().
    bool startTransaction();
    bool commit();
    void rollback();
    bool inTransaction() const { return m_transaction; }

protected:
    const char* currentRecord() const override;
    qint64 currentKey() const override;
    bool pendingMemo(int field, QString* text) const override;

private:
    bool fail(quint8 category, quint8 sub, const QString& message);
    bool requireWritable();
    bool requireEditing(int field);
    bool loadRecords();
    // Reads records [from, to) that other writers appended, into memory before any cached append.
    bool loadGap(quint32 storedCount);
    void rebuildView(qint64 keepIndex);
    void updateView(quint32 index);
    bool writeNow(QByteArray record, qint64 index, const QHash<int, QString>& memos);
    bool cacheChange(const QByteArray& record, qint64 index, const QHash<int, QString>& memos);
    char* recordAt(quint32 index) { return m_records.data() + qsizetype(index) * m_recordLength; }
    const char* recordAt(quint32 index) const { return m_records.constData() + qsizetype(index) * m_recordLength; }

    std::unique_ptr<TableFile> m_file;
    QString m_path;
    OpenMode m_mode = OpenMode::ReadOnly;
    Filter m_filterDef;
    CompiledFilter m_filter;
    int m_recordLength = 1;
    QByteArray m_records;
    quint32 m_count = 0; // records in memory, cached appends included
    quint32 m_fileCount = 0; // records committed to the file as far as this cursor knows
    std::vector<quint32> m_view;

    State m_state = State::Inactive;
    QByteArray m_buffer;
    qint64 m_editIndex = -1;
    QHash<int, QString> m_bufferMemos;

    bool m_transaction = false;
    QHash<quint32, QByteArray> m_originals;
    QHash<MemoKey, QString> m_cachedMemos;
};

} // namespace kivo::dbase
