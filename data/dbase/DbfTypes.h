#pragma once
// Shared types of the dBASE engine: field definitions, open modes and the error record.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace kivo::dbase {

enum class TableLevel {
    Dbase3, // version 0x03 / 0x83: names up to 10 characters, 128 fields, 4000 bytes per record
    Dbase7 // version 0x04 / 0x8C: names up to 31 characters, 255 fields
};

enum class FieldType : char { Character = 'C', Numeric = 'N', Float = 'F', Logical = 'L', Date = 'D', Memo = 'M' };

struct FieldDef {
    QString name; // as stored, decoded from CP-1252; compared without regard to case in ASCII only
    FieldType type = FieldType::Character;
    int length = 0; // descriptor length (M 10, L 1, D 8)
    int decimals = 0;
    int offset = 0; // position inside the record; the deletion byte is at 0
    QByteArray storedName = QByteArray(); // the descriptor's name bytes, written back unchanged

    bool isBlob() const { return type == FieldType::Memo; }
    bool isNumeric() const { return type == FieldType::Numeric || type == FieldType::Float; }
};

enum class OpenMode {
    ReadOnly, // beside any number of other opens
    ReadWrite, // beside other opens; writers take turns on the header lock
    Exclusive // read and write, fails while anybody else has the table open
};

// The error record: category and sub code as the callers test them, and a message for people.
struct DbError {
    quint8 category = 0;
    quint8 subCode = 0;
    QString message;

    bool isError() const { return category != 0; }
    void clear() { *this = DbError(); }
};

// Fills the caller's error record, when there is one.
inline void setError(DbError* error, quint8 category, quint8 sub, const QString& message)
{
    if (error) {
        error->category = category;
        error->subCode = sub;
        error->message = message;
    }
}

// Categories and sub codes of the error record.
enum : quint8 {
    DbCatFile = 33, // the table as a file
    DbCatStatement = 39, // filter and select texts, structured filters and selects
    DbCatData = 40 // values and editing
};
enum : quint8 {
    DbFileMissing = 2, // message: the table's name
    DbFileDamaged = 3,
    DbFileLocked = 4,
    DbFileIo = 5,
    DbFileExists = 6
};
enum : quint8 {
    DbStmtShape = 1, // a text of another shape, or a qualifier naming another table
    DbStmtBadValue = 2, // a value that cannot be compared with its field, or a memo field in a filter
    DbStmtUnknownField = 54 // message: the field's name as spelled in the text
};
enum : quint8 {
    DbDataNoFit = 1, // a value does not fit its field
    DbDataEncoding = 2, // a character outside CP-1252
    DbDataNotInteger = 3, // integer() of NULL or of a value with a fraction
    DbDataInvalid = 4, // a value its field's type cannot hold (a data packet field)
    DbDataBadValue = 4, // a stored value that is no value of its type (damaged), or a text that is none
    DbDataReadOnly = 5,
    DbDataState = 6, // no current record, not editing, pending edit
    DbDataDefinition = 7 // field definitions that no table of the level can hold
};

// The place of a memo text: a record (its physical number in a table, its row in a query result) and a field.
struct MemoKey {
    qint64 record = 0;
    int field = 0;
    friend bool operator==(const MemoKey&, const MemoKey&) = default;
};
inline size_t qHash(const MemoKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.record, key.field);
}

// A field name folded for lookups: ASCII letters upper-cased, every other character kept, so that no two stored
// names fold together that a reader of the file would tell apart ("MAß" stays apart from "MASS").
QString foldFieldName(const QString& name);

// Field lookup by name, without regard to case in ASCII only.
class Schema {
public:
    Schema() = default;
    explicit Schema(QList<FieldDef> fields);
    const QList<FieldDef>& fields() const { return m_fields; }
    int count() const { return static_cast<int>(m_fields.size()); }
    const FieldDef& at(int i) const { return m_fields[i]; }
    // -1 when unknown.
    int indexOf(const QString& name) const;
    int recordLength() const { return m_recordLength; }
    bool hasMemo() const;

private:
    QList<FieldDef> m_fields;
    QHash<QString, int> m_byName;
    int m_recordLength = 1;
};

} // namespace kivo::dbase
