#pragma once
// Queries: read-only snapshots of one table. Three shapes exist: all fields (optionally filtered), the maximum of
// one numeric field, and a list of fields. The program builds them in code; select texts that it wrote itself
// are read by parseSelect, which accepts exactly these shapes.

#include "data/dbase/DbfDataSet.h"
#include "data/dbase/Filter.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kivo::dbase {

enum class Quoting { Unquoted, Quoted };

struct SelectColumn {
    QString qualifier; // a table name, or empty
    QString name; // as spelled; matched without regard to case
    Quoting quoting = Quoting::Unquoted;
    friend bool operator==(const SelectColumn&, const SelectColumn&) = default;
};

inline SelectColumn col(const QString& name, Quoting quoting = Quoting::Unquoted)
{
    return SelectColumn {QString(), name, quoting};
}
inline SelectColumn col(const QString& qualifier, const QString& name, Quoting quoting = Quoting::Unquoted)
{
    return SelectColumn {qualifier, name, quoting};
}

class Select {
public:
    enum class Kind { All, Max, Columns };

    static Select all(const QString& table);
    // One record with one field MAX; NULL for an empty table.
    static Select max(const QString& table, const QString& field);
    // The fields in the given order, named without qualifier.
    static Select columns(const QString& table, const QList<SelectColumn>& columns);
    Select& where(const Filter& filter)
    {
        m_filter = filter;
        return *this;
    }

    Kind kind() const { return m_kind; }
    const QString& table() const { return m_table; }
    const QList<SelectColumn>& columnList() const { return m_columns; }
    const Filter& filter() const { return m_filter; }
    friend bool operator==(const Select&, const Select&) = default;

private:
    Kind m_kind = Kind::All;
    QString m_table;
    QList<SelectColumn> m_columns; // Max: the one field
    Filter m_filter;
};

// Reads "Select * from T [where filter]", "Select max(F) from T" and "Select c1, c2 … from T" where a column is a
// field name, optionally qualified ("T.F") and double-quoted ("DATE" and "TIME" must be). Keywords in any case.
// Any other text fails with 39/1.
std::optional<Select> parseSelect(const QString& text, DbError* error = nullptr);

// A query's snapshot, read by position or field name.
class DbfResult : public DbfDataSet {
public:
    DbfResult();
    ~DbfResult() override;
    qint64 recordCount() const override { return m_count; }

protected:
    const char* currentRecord() const override;
    qint64 currentKey() const override { return m_pos; }

private:
    friend std::unique_ptr<DbfResult> runQuery(const QString& folder, const Select& select);
    friend std::unique_ptr<DbfResult> runQuery(const QString& folder, const QString& text);
    QByteArray m_rows;
    int m_recordLength = 1;
    qint64 m_count = 0;
};

// Runs a query on the table of that name in `folder`. Never null: a failure gives a closed result whose error()
// tells it: 33/2 missing table (message: its name), 39/54 unknown field (message: the first unknown field in
// select-list order as spelled), 39/1 a qualifier naming another table or a text of another shape.
std::unique_ptr<DbfResult> runQuery(const QString& folder, const Select& select);
std::unique_ptr<DbfResult> runQuery(const QString& folder, const QString& text);

} // namespace kivo::dbase
