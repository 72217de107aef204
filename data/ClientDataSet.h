#pragma once
// An in-memory table: field definitions and rows held in memory, read and written whole as an XML data packet
// (root "DATAPACKET" with "METADATA"/"FIELDS" and "ROWDATA"). The file adapter's tables build on it.
//
// Data packets: a FIELD has "attrname", "fieldtype" ("string" with "WIDTH", "i1" … "i8" and "ui1" … "ui8",
// "r4", "r8", "fixed" with "DECIMALS", "boolean", "date", "dateTime", "bin.hex" with SUBTYPE "Text" for memo texts) and
// "required"; a ROW holds one attribute per non-NULL value (dates yyyyMMdd, date and time yyyyMMddTHH:mm:sszzz,
// Booleans TRUE/FALSE, numbers with "."). Any other field type, a missing part or a value of the wrong form raises
// EDatabaseError.

#include "data/DataSet.h"

#include <QByteArray>

#include <vector>

namespace kivo {

class TClientDataSet : public TDataSet {
public:
    TClientDataSet();
    ~TClientDataSet() override;

    // Builds the empty table from the field definitions and opens it.
    void CreateDataSet();
    // Opens the data held in memory; without data it asks LoadData.
    void Open() override;
    // Closing drops the data held in memory.
    void Close() override;
    TDataSetState State() const override { return m_state; }

    qint64 RecordCount() const override { return qint64(m_view.size()); }
    qint64 RecNo() const override;
    void First() override;
    void Last() override;
    void Next() override;
    void Prior() override;
    bool Eof() const override { return m_eof; }
    bool Bof() const override { return m_bof; }

    void Edit() override;
    void Append() override;
    void Post() override;
    void Cancel() override;
    void Delete() override;

    bool IsFieldNull(int index) const override;
    QVariant FieldValue(int index) const override;
    void SetFieldValue(int index, const QVariant& value) override;

    // Replaces definitions and rows by a data packet and opens the dataset.
    void LoadFromXML(const QByteArray& packet);
    void LoadFromFile(const QString& nativePath);
    // The whole table, every row whatever the filter.
    QByteArray SaveToXML() const;
    // Replaces the file atomically.
    void SaveToFile(const QString& nativePath) const;

    // The rows in storage order, whatever the filter.
    qint64 StoredRecordCount() const { return qint64(m_rows.size()); }
    QVariant StoredValue(qint64 row, int field) const;

    // The value of a field's type that a given value stands for; raises when it stands for none.
    static QVariant ConvertValue(const TFieldDef& def, const QVariant& value);

protected:
    // Asked by Open when no data is held; the default raises.
    virtual void LoadData();
    // Posts the pending record; the storage row written, -1 when nothing was pending.
    qint64 PostRecord();
    // Deletes the current record; its storage row, -1 when there was none.
    qint64 DeleteRecord();
    qint64 RowTag(qint64 row) const { return m_rows[size_t(row)].tag; }
    void SetRowTag(qint64 row, qint64 tag) { m_rows[size_t(row)].tag = tag; }
    void FilterChanged() override;
    // Appends a row as loaded from a file, without posting; RowsLoaded shows them from the first on.
    void AppendLoadedRow(QList<QVariant> values, qint64 tag = -1);
    void RowsLoaded();
    // The storage row being edited, -1 while appending or browsing.
    qint64 EditRow() const { return m_state == dsEdit ? m_editRow : -1; }

private:
    struct Row {
        QList<QVariant> values;
        qint64 tag = -1;
    };
    struct Term;
    void CheckBrowsable() const;
    void CheckWritable() const;
    void CompileFilter();
    bool Matches(const Row& row) const;
    void RebuildView(qint64 keepRow);
    qint64 CurrentRow() const;

    std::vector<Row> m_rows;
    std::vector<qint64> m_view;
    std::vector<std::vector<Term>> m_filterGroups;
    bool m_filterNever = false;
    bool m_hasData = false;
    TDataSetState m_state = dsInactive;
    QList<QVariant> m_buffer;
    qint64 m_editRow = -1;
    qint64 m_pos = -1;
    bool m_eof = true;
    bool m_bof = true;
};

} // namespace kivo
