/*
 * Translates between the test-run grid's live header, sort and filters and the plain column states
 * and text that the user settings keep. GetGridColumns lists the columns in visual order, and a
 * position in that list is the number by which the two setters pick a column, so both read a fresh
 * list first. Filters live in the sort proxy and are matched back to their columns by caption.
 */
#include "app/widgets/TestRunGridSettings.h"

#include "app/mainwindow/testruns/TestRunListModel.h"
#include "data/testruns/TestRun.h"
#include "settings/SettingsTextForms.h"

#include <QHeaderView>
#include <QTableView>
#include <QUrl>

namespace kivo {

TTestRunGridSettings::TTestRunGridSettings(QTableView& grid, TTestRunSortProxy& sorted)
    : m_grid(grid)
    , m_sorted(sorted)
{ }

std::vector<TGridColumnState> TTestRunGridSettings::GetGridColumns() const
{
    const QHeaderView* header = m_grid.horizontalHeader();
    std::vector<TGridColumnState> columns;
    // Hidden sections are counted too, so a position in the list equals the visual index.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        TGridColumnState c;
        c.Caption = m_sorted.headerData(logical, Qt::Horizontal).toString();
        c.Index = logical;
        c.Name = QLatin1String(TestRunColumnName(TTestRunColumn(logical)));
        c.Visible = !header->isSectionHidden(logical);
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logical) {
            c.SortOrder = header->sortIndicatorOrder() == Qt::AscendingOrder ? soAscending : soDescending;
            c.SortIndex = 0;
        }
        columns.push_back(c);
    }
    return columns;
}

void TTestRunGridSettings::RebuildGridColumns(const std::vector<std::pair<int32_t, bool>>& order)
{
    // The numbers refer to the places before any move, hence the snapshot. With A, B, C and the
    // numbers 2, 0, 1, C goes to place 0, A to 1 and B to 2.
    const std::vector<TGridColumnState> before = GetGridColumns();
    QHeaderView* header = m_grid.horizontalHeader();
    int place = 0;
    for (const auto& [column, visible] : order) {
        (void)visible;
        if (column < 0 || size_t(column) >= before.size())
            continue;
        const int logical = before[size_t(column)].Index;
        header->moveSection(header->visualIndex(logical), place++);
    }
}

void TTestRunGridSettings::SetGridColumnSortOrder(int32_t column, TColSortOrder order)
{
    const std::vector<TGridColumnState> columns = GetGridColumns();
    if (column < 0 || size_t(column) >= columns.size())
        return;
    // Clearing an unsorted column must not end the sort on another one.
    if (order == soNone) {
        if (m_grid.horizontalHeader()->sortIndicatorSection() == columns[size_t(column)].Index)
            m_grid.sortByColumn(-1, Qt::AscendingOrder);
        return;
    }
    m_grid.sortByColumn(columns[size_t(column)].Index, order == soAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

QString TTestRunGridSettings::GetGridFilterText() const
{
    QString text;
    for (int column = 0; column < m_sorted.columnCount(); ++column) {
        // Encoding keeps the filter's own brackets and semicolons apart from the frame: a;b under
        // Name becomes (Name;a%3Bb).
        const QString filter = m_sorted.ColumnFilter(column);
        if (!filter.isEmpty())
            text += QStringLiteral("(%1;%2)").arg(m_sorted.headerData(column, Qt::Horizontal).toString(),
                QString::fromLatin1(QUrl::toPercentEncoding(filter)));
    }
    return text;
}

void TTestRunGridSettings::ApplyGridFilterText(const QString& text)
{
    // Columns without a matching entry stay empty here, so their present filter is cleared below.
    std::vector<QString> filters(size_t(m_sorted.columnCount()));
    for (const QString& entry : ReadValueList(text)) {
        // The last semicolon is the divider, because an encoded filter has none while a caption
        // may.
        const qsizetype split = entry.lastIndexOf(QLatin1Char(';'));
        if (split < 0)
            continue;
        const QString caption = entry.left(split);
        for (int column = 0; column < m_sorted.columnCount(); ++column)
            if (m_sorted.headerData(column, Qt::Horizontal).toString() == caption) {
                filters[size_t(column)] = QUrl::fromPercentEncoding(entry.mid(split + 1).toLatin1());
                break;
            }
    }
    // The stored filters replace the present ones.
    for (int column = 0; column < m_sorted.columnCount(); ++column)
        if (m_sorted.ColumnFilter(column) != filters[size_t(column)])
            m_sorted.SetColumnFilter(column, filters[size_t(column)]);
}

} // namespace kivo
