#pragma once
// Datasets: the tables and query results that the adapters hand out. A dataset has field definitions, a cursor
// over its visible records (those that pass its filter), the values of the current record, and editing through
// Edit or Append, the field setters and Post. The engine adapter's tables and queries and the file adapter's
// in-memory tables all derive from TDataSet.
//
// Failures of the storage and misuse (an unknown field name, editing a closed or read-only dataset, a value that
// does not convert) raise EDatabaseError; the adapters catch it where a failed open is an answer of its own.

#include "data/dbase/Filter.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <exception>
#include <optional>

namespace kivo {

// An error as the storage reports it: message text, category and sub code (0, 0 when it has none).
struct DBErrorRec {
    QString Message;
    quint8 Category = 0;
    quint8 SubCode = 0;

    bool IsError() const { return !Message.isEmpty() || Category != 0; }
};

class EDatabaseError : public std::exception {
public:
    explicit EDatabaseError(const QString& message, quint8 category = 0, quint8 subCode = 0);
    explicit EDatabaseError(const DBErrorRec& error);
    const char* what() const noexcept override { return m_what.constData(); }
    const QString& Message() const { return m_error.Message; }
    quint8 Category() const { return m_error.Category; }
    quint8 SubCode() const { return m_error.SubCode; }
    const DBErrorRec& Error() const { return m_error; }

private:
    DBErrorRec m_error;
    QByteArray m_what;
};

enum TFieldType { ftUnknown, ftString, ftInteger, ftFloat, ftBoolean, ftDate, ftDateTime, ftMemo };

struct TFieldDef {
    QString Name;
    TFieldType DataType = ftString;
    int Size = 0; // characters of a text field, digits of a stored number; 0 where the type fixes it
    int Precision = 0; // decimals of a stored number
    bool Required = false;
    friend bool operator==(const TFieldDef&, const TFieldDef&) = default;
};
using TFieldDefs = QList<TFieldDef>;
// The last definition of that name, compared without regard to case; -1 when none.
int IndexOfFieldDef(const TFieldDefs& defs, const QString& name);

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDataSet;

// One field of a dataset's current record; a light handle, valid while the dataset lives.
class TField {
public:
    TField(TDataSet* dataSet, int index)
        : m_dataSet(dataSet)
        , m_index(index)
    { }

    int Index() const { return m_index; }
    QString FieldName() const;
    TFieldType DataType() const;
    int Size() const;

    bool IsNull() const;
    // Typed: QString, qlonglong, double, bool, QDate or QDateTime; invalid for NULL.
    QVariant Value() const;
    // NULL gives ""; numbers in the program's stored form ("0.05", "1E-7"), dates yyyy-MM-dd, True/False, date
    // and time in the current short date and long time format.
    QString AsString() const;
    // 0 with ok false for NULL and for anything that is not a whole number in range.
    qint32 AsInteger(bool* ok = nullptr) const;
    // NaN with ok false for NULL and for anything that is no number.
    double AsFloat(bool* ok = nullptr) const;
    // Texts starting with T or Y are true, F or N false; numbers are true when not 0. False, ok false otherwise.
    bool AsBoolean(bool* ok = nullptr) const;
    // Invalid for NULL and for a text that is no date.
    QDate AsDate() const;

    // The dataset must be editing. A value that does not fit the field raises EDatabaseError.
    void SetValue(const QVariant& value) const;
    void SetAsString(const QString& text) const { SetValue(text); }
    void SetAsInteger(qint32 value) const { SetValue(value); }
    void SetAsFloat(double value) const { SetValue(value); }
    void SetAsBoolean(bool value) const { SetValue(value); }
    void SetAsDate(const QDate& value) const { SetValue(value); }
    void SetAsDateTime(const QDateTime& value) const { SetValue(value); }
    void Clear() const { SetValue(QVariant()); }

private:
    TDataSet* m_dataSet;
    int m_index;
};

class TDataSet {
public:
    TDataSet() = default;
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // The name the reports show.
    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }

    bool Active() const { return State() != dsInactive; }
    // Raises EDatabaseError when the table cannot be opened; nothing when already open.
    virtual void Open() = 0;
    // Drops a pending edit.
    virtual void Close() = 0;
    void SetActive(bool active);
    virtual TDataSetState State() const = 0;

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Filter texts: `field op literal` joined by "and" and "or" (op one of = <> < > <= >=, texts in single quotes).
    // Applied while Filtered is set; changing either on an open dataset moves to the first visible record.
    const QString& Filter() const { return m_filter; }
    bool Filtered() const { return m_filtered; }
    void SetFilter(const QString& filter);
    void SetFiltered(bool filtered);
    // A structured filter in place of the text (which becomes empty) and filtering switched on; an empty filter
    // switches filtering off. Values from stored data go this way, never into a filter text.
    void SetFilterObject(const dbase::Filter& filter);
    // The structured filter while one is set; SetFilter with a text drops it.
    const std::optional<dbase::Filter>& FilterObject() const { return m_filterObject; }

    // The field definitions: those the caller sets for a table to be created, and those of the table once opened.
    TFieldDefs& FieldDefs() { return m_fieldDefs; }
    const TFieldDefs& FieldDefs() const { return m_fieldDefs; }
    int FieldCount() const { return int(m_fieldDefs.size()); }
    TField Fields(int index) const;
    // Raises EDatabaseError for an unknown name; names compare without regard to case.
    TField FieldByName(const QString& name) const;
    // -1 for an unknown name.
    int FieldIndex(const QString& name) const { return IndexOfFieldDef(m_fieldDefs, name); }

    // The visible records.
    virtual qint64 RecordCount() const = 0;
    bool IsEmpty() const { return RecordCount() == 0; }
    // 1-based position of the current record; 0 without one.
    virtual qint64 RecNo() const = 0;
    virtual void First() = 0;
    virtual void Last() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual bool Eof() const = 0;
    virtual bool Bof() const = 0;

    virtual void Edit() = 0;
    // Starts a new record at the end; a pending edit is posted first.
    virtual void Append() = 0;
    void Insert() { Append(); }
    virtual void Post() = 0;
    virtual void Cancel() = 0;
    virtual void Delete() = 0;

    // Values of the current record (of the edit buffer while editing), by field index.
    virtual bool IsFieldNull(int index) const = 0;
    virtual QVariant FieldValue(int index) const = 0;
    virtual QString FieldText(int index) const;
    // A float field's number without a QVariant, for reading many: NaN when null; nullopt for a field of another
    // kind (FieldValue reads it). Raises as FieldValue does.
    virtual std::optional<double> FieldFloat(int index) const;
    virtual void SetFieldValue(int index, const QVariant& value) = 0;

    // What the last failed open or refill swallowed (adapters leave a table closed and keep the reason here).
    const DBErrorRec& LastError() const { return m_lastError; }
    void SetLastError(const DBErrorRec& error) { m_lastError = error; }

protected:
    // Called when the filter or its switch changed on an open dataset.
    virtual void FilterChanged() { }
    void CheckActive() const;
    void CheckIndex(int index) const;
    // The text form of a typed value, as AsString gives it.
    static QString ValueText(const QVariant& value);

    TFieldDefs m_fieldDefs;
    DBErrorRec m_lastError;

private:
    QString m_name;
    QString m_filter;
    std::optional<dbase::Filter> m_filterObject;
    bool m_filtered = false;
    bool m_readOnly = false;
};

} // namespace kivo
