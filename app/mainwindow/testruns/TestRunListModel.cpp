/*
 * Holds the rows of a test-run list as a Qt table model and sorts and filters them through a
 * proxy. New rows arrive in one reset that also drops the cached sort keys. When the proxy sorts,
 * it asks the model for sort values, which are built for a whole column on first use, and compares
 * them by that column's kind. Filtering reads the displayed text instead, so it does not depend on
 * the keys.
 */
#include "app/mainwindow/testruns/TestRunListModel.h"

#include "core/StringUtils.h"

#include <QDate>
#include <QTime>

#include <algorithm>

namespace kivo {

namespace {

// The key CompareVariantValues compares fastest: a date, time or integer read once instead of at every compare;
// a text that does not read stays text and is compared as CompareVariantValues compares it.
QVariant sortKey(const QVariant& value, int kind)
{
    const QString text = value.toString();
    switch (kind) {
    case 1: {
        QDate date;
        return TryStrToDate(text, date) ? QVariant(date) : value;
    }
    case 2: {
        QTime time;
        return TryStrToTime(text, time) ? QVariant(time) : value;
    }
    // " 42 " becomes the number 42, while "42a" fails to convert and keeps its stored value.
    case 3: {
        bool ok = false;
        const qlonglong number = text.trimmed().toLongLong(&ok);
        return ok ? QVariant(number) : value;
    }
    // Text (0) and Number (4) end here and keep the stored value.
    default:
        return value;
    }
}

} // namespace

TTestRunListModel::TTestRunListModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

void TTestRunListModel::SetRows(TADispDataRecord columns, TTestRuns rows)
{
    beginResetModel();
    m_columns = std::move(columns);
    m_rows = std::move(rows);
    // One empty key list per column, since SortKeys indexes by column unchecked. This must happen
    // before endResetModel, because a sorting proxy may ask for keys as soon as the reset ends and
    // would get those of the old rows.
    m_sortKeys.assign(TestRunColumnCount, {});
    endResetModel();
}

void TTestRunListModel::Clear()
{
    SetRows({}, {});
}

int32_t TTestRunListModel::TestRunNo(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return -1;
    // A stored number of zero or below is reported like a row out of range, so callers need to
    // test only for -1.
    const int32_t number = m_rows[size_t(row)].TestRunNo;
    return number > 0 ? number : -1;
}

// Gives the first match in this model's own row order; a view behind the sort proxy has to map the
// row first.
int TTestRunListModel::RowOfTestRun(int32_t testRunNo) const
{
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].TestRunNo == testRunNo)
            return int(row);
    return -1;
}

QString TTestRunListModel::CellText(int row, TTestRunColumn column) const
{
    if (row < 0 || row >= int(m_rows.size()) || int(column) < 0 || int(column) >= TestRunColumnCount)
        return {};
    return m_rows[size_t(row)].Value(column).toString();
}

TTestRunRowStyle TTestRunListModel::RowStyle(const TTestRunRow& row)
{
    // Tested first, so an INVALID row keeps that style even when it is also signed with "*" as its
    // settings.
    if (row.Value(TTestRunColumn::Modified).toString() == QLatin1String("INVALID"))
        return TTestRunRowStyle::Invalid;
    if (row.Value(TTestRunColumn::Settings).toString() == QLatin1String("*")
        && !row.Value(TTestRunColumn::Signed).toString().isEmpty())
        return TTestRunRowStyle::SignedWithoutSettings;
    return TTestRunRowStyle::Normal;
}

// The numbers returned here are also the cases of sortKey, so both have to change together.
int TTestRunListModel::CompareKind(int column)
{
    switch (TestRunColumn(TTestRunColumn(column)).Kind) {
    case TColumnValueKind::Date:
        return 1;
    case TColumnValueKind::Time:
        return 2;
    case TColumnValueKind::Integer:
        return 3;
    case TColumnValueKind::Number:
        return 4;
    case TColumnValueKind::Text:
        break;
    }
    return 0;
}

int TTestRunListModel::ColumnWidth(int column) const
{
    for (const TDispDataRecord& def : m_columns)
        if (int(def.Column) == column)
            return def.Width;
    return TestRunColumn(TTestRunColumn(column)).Width;
}

int TTestRunListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TTestRunListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TestRunColumnCount;
}

const std::vector<QVariant>& TTestRunListModel::SortKeys(int column) const
{
    std::vector<QVariant>& keys = m_sortKeys[size_t(column)];
    // An empty list means not built yet. Sorting then parses each cell once instead of at every
    // compare, and the list holds until the next SetRows.
    if (keys.empty() && !m_rows.empty()) {
        const int kind = CompareKind(column);
        keys.reserve(m_rows.size());
        for (const TTestRunRow& row : m_rows)
            keys.push_back(sortKey(row.Values[size_t(column)], kind));
    }
    return keys;
}

QVariant TTestRunListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= TestRunColumnCount)
        return {};
    const TTestRunRow& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row.Values[size_t(index.column())].toString();
    case SortValueRole:
        return SortKeys(index.column())[size_t(index.row())];
    case RowStyleRole:
        return int(RowStyle(row));
    case TestRunNoRole:
        return row.TestRunNo;
    default:
        return {};
    }
}

QVariant TTestRunListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= TestRunColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // A caption from the columns given to SetRows wins over the built-in one.
    for (const TDispDataRecord& def : m_columns)
        if (int(def.Column) == section)
            return def.Caption;
    return QString::fromLatin1(TestRunColumn(TTestRunColumn(section)).Caption);
}

TTestRunSortProxy::TTestRunSortProxy(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(TTestRunListModel::SortValueRole);
}

bool TTestRunSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Equal values leave 0 and give false in both directions, as a strict ordering requires.
    int result = 0;
    CompareVariantValues(
        left.data(sortRole()), right.data(sortRole()), result, TTestRunListModel::CompareKind(left.column()));
    return result < 0;
}

void TTestRunSortProxy::SetColumnFilter(int column, const QString& text)
{
    // A column without a filter reads as an empty string, so clearing it again returns here
    // without filtering anew.
    if (m_filters.value(column) == text)
        return;
    if (text.isEmpty())
        m_filters.remove(column);
    else
        m_filters.insert(column, text);
    invalidateFilter();
}

bool TTestRunSortProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Filters combine with AND: with "ab" on one column and "12" on another, a row needs both, in
    // either case of letters. Without filters every row passes.
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const QModelIndex cell = sourceModel()->index(sourceRow, it.key(), sourceParent);
        if (!cell.data().toString().contains(it.value(), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

} // namespace kivo
