#pragma once
// The files under a table: locating them without regard to case, the header, locks, records and memo blocks.
// Used by the engine's cursors and table operations; callers of the engine do not need it.

#include "data/dbase/DbfTypes.h"
#include "platform/PosixIo.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <atomic>
#include <memory>

namespace kivo::dbase {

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
    static std::shared_ptr<MemoFile> open(const QString& path, bool writable, DbError* error);
    // The raw text starting at `block`, up to its end mark. Counts as one memo read.
    bool read(quint32 block, QByteArray* text, DbError* error);
    // Appends texts (end marks added) behind everything in the file, under the memo file's own lock, and flushes
    // them: a record may point to them once this returns. *blocks gets the first block of each text, in order.
    bool append(const QList<QByteArray>& texts, QList<quint32>* blocks, DbError* error);
    // The file's size and its first four bytes (the next free block), as a change found them.
    bool state(qint64* size, QByteArray* head, DbError* error);
    // Back to such a state: the blocks appended since go, the next free block is the former one; flushed. Only
    // for blocks no record points to.
    bool takeBack(qint64 size, const QByteArray& head, DbError* error);
    // The first block past a file of that size: records pointing there point to blocks appended since.
    static quint64 firstBlockPast(qint64 size);
    quint64 readCount() const { return m_reads.load(); }
    const QString& path() const { return m_file.path(); }
    bool sync() { return m_file.sync(); }

    // An empty memo file: block 0 only, next free block 1.
    static QByteArray emptyFile();

private:
    MemoFile() = default;
    io::File m_file;
    std::atomic<quint64> m_reads {0};
};

class TableFile {
public:
    // Opens the table file at `path` (an existing file) and its memo file, and takes the open lock.
    static std::unique_ptr<TableFile> open(const QString& path, OpenMode mode, DbError* error);

    const TableHeader& header() const { return m_header; }
    const QString& path() const { return m_file.path(); }
    bool isWritable() const { return m_mode != OpenMode::ReadOnly; }
    OpenMode mode() const { return m_mode; }
    const std::shared_ptr<MemoFile>& memo() const { return m_memo; }

    // The header bytes are the writers' lock, held while a writer reads and stores the record count and writes
    // records; readers take it shared while they read the record count and records.
    bool lockHeader(bool write, DbError* error);
    void unlockHeader();
    // The record count stored now, checked against the file size.
    bool readRecordCount(quint32* count, DbError* error);
    bool readRecords(quint32 first, quint32 count, char* out, DbError* error);
    bool writeRecords(quint32 first, const char* data, quint32 count, DbError* error);
    // Stores the record count and today's date and puts the end mark behind the last record.
    bool writeRecordCount(quint32 count, DbError* error);
    // Flushes the table file and its memo file to disk.
    bool sync(DbError* error);

private:
    TableFile() = default;
    io::File m_file;
    OpenMode m_mode = OpenMode::ReadOnly;
    TableHeader m_header;
    std::shared_ptr<MemoFile> m_memo;
};

// Takes a lock of the file layer; a lock held elsewhere for the whole wait gives 33/4 "<what> is in use by another
// user".
bool lockRange(io::File& file, qint64 start, qint64 length, bool exclusive, DbError* error, const QString& what);
constexpr qint64 kOpenLockByte = 0x40000000;

} // namespace kivo::dbase
