#pragma once
// What table cursors and query results have in common: fields, moving through the visible records and reading
// values in their text, number and other forms.

#include "data/dbase/DbfTypes.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <memory>

namespace kivo::dbase {

class MemoFile;

class DbfDataSet {
public:
    virtual ~DbfDataSet();
    DbfDataSet(const DbfDataSet&) = delete;
    DbfDataSet& operator=(const DbfDataSet&) = delete;

    bool isOpen() const { return m_open; }
    // The last failure (category 0 when none since the last clearError()).
    const DbError& error() const { return m_error; }
    void clearError() { m_error.clear(); }

    int fieldCount() const { return m_schema ? m_schema->count() : 0; }
    const FieldDef& field(int index) const { return m_schema->at(index); }
    QList<FieldDef> fieldDefs() const { return m_schema ? m_schema->fields() : QList<FieldDef>(); }
    // -1 for an unknown field; names compare without regard to case.
    int fieldIndex(const QString& name) const { return m_schema ? m_schema->indexOf(name) : -1; }
    // The descriptor length, 0 for an unknown field.
    int fieldSize(const QString& name) const;

    // The visible records.
    virtual qint64 recordCount() const = 0;
    bool isEmpty() const { return recordCount() == 0; }
    bool first();
    bool last();
    bool next();
    bool prior();
    // 0-based position among the visible records.
    bool moveTo(qint64 position);
    qint64 position() const { return m_pos; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    // Values of the current record. An all-blank field is NULL (L also "?", M also block 0).
    bool isNull(int field) const;
    // The text form: C without trailing blanks, numbers as numberText(), L True/False, D YYYY-MM-DD, M unchanged.
    // NULL gives "". A damaged value gives "" with ok false and error().
    QString text(int field, bool* ok = nullptr) const;
    // N/F, and C/M holding a number text. NULL gives NaN (ok true); anything else that is no number NaN, ok false.
    double number(int field, bool* ok = nullptr) const;
    // Integral values only; NULL and fractions fail (ok false, error 40/3).
    qint64 integer(int field, bool* ok = nullptr) const;
    // L only; NULL gives false with ok false.
    bool boolean(int field, bool* ok = nullptr) const;
    // D only; NULL gives an invalid date (ok true).
    QDate date(int field, bool* ok = nullptr) const;

    bool isNull(const QString& name) const { return isNull(checkedIndex(name)); }
    QString text(const QString& name, bool* ok = nullptr) const { return text(checkedIndex(name), ok); }
    double number(const QString& name, bool* ok = nullptr) const { return number(checkedIndex(name), ok); }
    qint64 integer(const QString& name, bool* ok = nullptr) const { return integer(checkedIndex(name), ok); }
    bool boolean(const QString& name, bool* ok = nullptr) const { return boolean(checkedIndex(name), ok); }
    QDate date(const QString& name, bool* ok = nullptr) const { return date(checkedIndex(name), ok); }

    // The current record's stored bytes (deletion byte first), nullptr without one.
    const char* rawRecord() const { return currentRecord(); }
    const std::shared_ptr<MemoFile>& memoFile() const { return m_memo; }

    // How many memo texts were read from the memo file since the open (each text once; later reads are cached).
    quint64 memoReadCount() const;

protected:
    DbfDataSet() = default;

    // The current record's bytes (deletion byte first), or nullptr without a current record.
    virtual const char* currentRecord() const = 0;
    // The current record's number for the memo cache.
    virtual qint64 currentKey() const = 0;
    // A memo text not yet in the memo file (edits and cached updates); false when there is none.
    virtual bool pendingMemo(int field, QString* text) const
    {
        Q_UNUSED(field);
        Q_UNUSED(text);
        return false;
    }

    void setError(quint8 category, quint8 sub, const QString& message) const;
    int checkedIndex(const QString& name) const;
    // Field bytes of the current record; nullptr (with an error) for a bad index or no current record.
    const char* fieldBytes(int field) const;
    bool memoText(int field, QString* text, bool* null) const;
    void resetPosition();
    void clampPosition();

    bool m_open = false;
    mutable DbError m_error;
    std::shared_ptr<const Schema> m_schema;
    std::shared_ptr<MemoFile> m_memo;
    // A memo text read once, or the damage found when reading it (category 0 when read), so that a damaged text
    // is not read again. Not thread-safe: a cursor belongs to one thread.
    struct CachedMemo {
        QString text;
        DbError damage;
    };
    mutable QHash<MemoKey, CachedMemo> m_memoCache;
    qint64 m_pos = -1;
    bool m_eof = true;
    bool m_bof = true;
};

} // namespace kivo::dbase
