#pragma once
// The files under a table: locating them without regard to case, the header, locks, records and memo blocks.
// Used by the engine's cursors and table operations; callers of the engine do not need it.

#include "data/dbase/DbfTypes.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <atomic>
#include <memory>

namespace kivo::dbase {

// Lock conflicts are retried `attempts` times, `intervalMs` apart (10 x 100 ms unless changed).
void setLockRetry(int attempts, int intervalMs);

// The existing file of a table: `tablePath` is folder + table name, with or without extension; the name and
// extension match without regard to case. Empty when there is none.
QString findTableFile(const QString& tablePath, const QString& extension = QStringLiteral("dbf"));
// The table name of a table path (file name without a ".dbf" extension).
QString tableNameOf(const QString& tablePath);

struct TableHeader {
    quint8 version = 0x03;
    TableLevel level = TableLevel::Dbase3;
    quint32 recordCount = 0;
    quint32 headerLength = 0;
    quint32 recordLength = 0;
    QList<FieldDef> fields;
};

// Reads a header from the first `size` bytes of a file of `fileSize` bytes. Every damage (truncated header, wrong
// record length, unknown field type, records missing) gives DbFileDamaged with a plain message.
bool parseHeader(const char* data, qint64 size, qint64 fileSize, TableHeader* out, DbError* error);
// The header bytes (descriptors and end mark) of a new table; the date is today's.
QByteArray buildHeader(const TableHeader& header);

class MemoFile {
public:
    ~MemoFile();
    static std::shared_ptr<MemoFile> open(const QString& path, bool writable, DbError* error);
    // The raw text starting at `block`, up to its end mark. Counts as one memo read.
    bool read(quint32 block, QByteArray* text, DbError* error);
    // Appends a text (its end mark added) behind everything in the file; the caller holds the table's header
    // lock. The blocks are not yet flushed: sync() does that before a record points to them.
    bool append(const QByteArray& text, quint32* block, DbError* error);
    bool sync(DbError* error);
    quint64 readCount() const { return m_reads.load(); }
    const QString& path() const { return m_path; }

    // An empty memo file: block 0 only, next free block 1.
    static QByteArray emptyFile();

private:
    MemoFile() = default;
    int m_fd = -1;
    QString m_path;
    std::atomic<quint64> m_reads {0};
};

class TableFile {
public:
    ~TableFile();
    // Opens the table file at `path` (an existing file) and its memo file, and takes the open lock.
    static std::unique_ptr<TableFile> open(const QString& path, OpenMode mode, DbError* error);

    const TableHeader& header() const { return m_header; }
    const QString& path() const { return m_path; }
    bool isWritable() const { return m_mode != OpenMode::ReadOnly; }
    OpenMode mode() const { return m_mode; }
    const std::shared_ptr<MemoFile>& memo() const { return m_memo; }

    // The header bytes are the writers' lock; readers take it shared while they read the record count and records.
    bool lockHeader(bool write, DbError* error);
    void unlockHeader();
    // The record count stored now, checked against the file size.
    bool readRecordCount(quint32* count, DbError* error);
    bool readRecords(quint32 first, quint32 count, char* out, DbError* error);
    bool writeRecords(quint32 first, const char* data, quint32 count, DbError* error);
    // Stores the record count and today's date and puts the end mark behind the last record.
    bool writeRecordCount(quint32 count, DbError* error);

private:
    TableFile() = default;
    int m_fd = -1;
    QString m_path;
    OpenMode m_mode = OpenMode::ReadOnly;
    TableHeader m_header;
    std::shared_ptr<MemoFile> m_memo;
};

// Lock helpers shared with the table operations.
bool lockRange(int fd, qint64 start, qint64 length, short type, DbError* error, const QString& what);
void unlockRange(int fd, qint64 start, qint64 length);
constexpr qint64 kOpenLockByte = 0x40000000;

} // namespace kivo::dbase
