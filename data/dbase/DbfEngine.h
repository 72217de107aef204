#pragma once
// Table-level operations of the dBASE engine. Paths are native: folder + table name, with or without extension,
// matched without regard to case. New files get the extensions ".DBF" and ".DBT".

#include "data/dbase/DbfTable.h"
#include "data/dbase/DbfTypes.h"
#include "data/dbase/SafeReplace.h"

#include <memory>

namespace kivo::dbase {

// A cursor on the table; never null: a failure gives a closed cursor carrying the error.
std::unique_ptr<DbfTable> openTable(
    const QString& path, OpenMode mode = OpenMode::ReadOnly, const Filter& filter = Filter());

// Creates an empty table from field definitions (names are stored upper-case; L, D and M get their fixed
// lengths). An existing table fails with 33/6 unless `replace` is set; replacing needs the table closed
// everywhere. A III+ table holds at most 128 fields and 4000 bytes per record, a level-7 table 255 fields.
bool createTable(
    const QString& path, const QList<FieldDef>& fields, TableLevel level, DbError* error, bool replace = false);
// Copies the table files (records as stored, memo file as is) to `targetPath`, replacing a table there.
bool copyTable(const QString& sourcePath, const QString& targetPath, DbError* error);
// copyTable, then reads both tables' files back: the copy's records and memo file must be those of the source
// (the record count of the header may differ only in the end-of-file mark the copy writes).
bool copyTableVerified(const QString& sourcePath, const QString& targetPath, DbError* error);
// Deletes the table's files; true when there is no table. Fails while the table is open anywhere.
bool deleteTable(const QString& path, DbError* error);
// Removes the deleted records; the memo file stays as it is. Needs the table closed everywhere.
bool packTable(const QString& path, DbError* error);
// Rebuilds the table with every memo field empty and a new, empty memo file (deleted records are dropped).
// Needs the table closed everywhere.
bool clearMemoFields(const QString& path, DbError* error);

// The stored bytes of the record at a physical (0-based) index, deletion byte first; deleted records too.
bool readRecordBytes(const QString& path, qint64 index, QByteArray* bytes, DbError* error);
// The fields of a record's stored bytes (as readRecordBytes gives them) in their text form (DbfDataSet::text), memo
// texts read from the table's memo file: *texts holds one (name, text) per field, in table order. False when the
// bytes are no record of the table or a value does not read.
bool recordTexts(const QString& path, const QByteArray& bytes, QList<QPair<QString, QString>>* texts, DbError* error);
// Puts bytes read so back at their index (a change undone or redone), under the header lock, flushed to disk. The
// index must hold a record and the bytes must be a record of the table.
bool writeRecordBytes(const QString& path, qint64 index, const QByteArray& bytes, DbError* error);
// The memo file of a table as a change finds it: its size and its first four bytes (the next free block); a table
// without a memo file gives size -1.
struct MemoState {
    qint64 size = -1;
    QByteArray head;
};
bool readMemoState(const QString& path, MemoState* state, DbError* error);
// Takes the memo file back to such a state, for a change that is taken back whole: the blocks appended since go,
// unless a record of the table (deleted ones too) still points to one of them; then nothing changes and *kept
// (when given) is set. A file not longer than the state is left as it is.
bool restoreMemoState(const QString& path, const MemoState& state, DbError* error, bool* kept = nullptr);
// Flushes the table's files to disk (a change is complete once they are).
bool syncTable(const QString& path, DbError* error);
// The files that packTable (memoFile false) or clearMemoFields (true) replace, so that a journal can name them
// before the rebuild starts.
QList<FileReplacement> rebuildReplacements(const QString& path, bool memoFile);

bool tableExists(const QString& path);
// The size of the table's file with that extension ("dbf", "dbt"); 0 when it does not exist.
qint64 tableFileSize(const QString& path, const QString& extension);

} // namespace kivo::dbase
