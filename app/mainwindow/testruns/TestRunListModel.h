#pragma once
// The test-run manager window's list: the rows GetTestRunList reads, one per run, with the columns, captions and
// compare kinds of the test-run list. The model is reset once per listing; the sort proxy compares two cells by
// their column's kind, as the grid always sorted.

#include "data/testruns/TestRun.h"
#include "data/testruns/TestRunList.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSortFilterProxyModel>

#include <vector>

namespace kivo {

// How a row is drawn.
enum class TTestRunRowStyle : uint8_t {
    Normal,
    SignedWithoutSettings, // grey italics: signed, but no settings stored with the run
    Invalid // black italics on red: a value of the row could not be read
};

class TTestRunListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TRole : int {
        SortValueRole = Qt::UserRole + 1, // what the proxy compares: dates, times and integers read once
        RowStyleRole, // TTestRunRowStyle as int
        TestRunNoRole
    };

    explicit TTestRunListModel(QObject* parent = nullptr);

    // One reset: the columns (index, caption, width) and rows of a listing.
    void SetRows(TADispDataRecord columns, TTestRuns rows);
    void Clear();

    const TTestRuns& Rows() const { return m_rows; }
    const TADispDataRecord& Columns() const { return m_columns; }
    // -1 outside the rows or when the row has no valid number.
    int32_t TestRunNo(int row) const;
    // The source row of that run; -1 when it is not listed.
    int RowOfTestRun(int32_t testRunNo) const;
    // An empty text outside the rows or columns.
    QString CellText(int row, TTestRunColumn column) const;
    static TTestRunRowStyle RowStyle(const TTestRunRow& row);
    // The compare kind of CompareVariantValues for the column: 1 date, 2 time, 3 integer, 4 number, 0 text.
    static int CompareKind(int column);
    // The width the column asks for at least.
    int ColumnWidth(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // Sort keys of one column, made on its first sort and dropped with the rows.
    const std::vector<QVariant>& SortKeys(int column) const;

    TADispDataRecord m_columns;
    TTestRuns m_rows;
    mutable std::vector<std::vector<QVariant>> m_sortKeys; // main thread only
};

// Sorts by the compare kind of the sorted column (CompareVariantValues) and keeps the rows whose cells contain the
// column filters' texts (case-insensitive).
class TTestRunSortProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit TTestRunSortProxy(QObject* parent = nullptr);

    // An empty text removes the column's filter.
    void SetColumnFilter(int column, const QString& text);
    QString ColumnFilter(int column) const { return m_filters.value(column); }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QHash<int, QString> m_filters;
};

} // namespace kivo
