/*
 * Works out everything in the constructor: the data columns are packed into blocks, the rows are
 * cut into ranges, and one part is made for each pair of block and range, block by block. The
 * ranges are computed once and shared by the blocks, so parts of different blocks show the same
 * rows when laid side by side.
 */
#include "views/table/TablePrintPaginator.h"

#include <algorithm>
#include <numeric>

namespace kivo {

namespace {
constexpr int32_t ColumnGap = 2;
}

TTablePrintPaginator::TTablePrintPaginator(const TTablePrintLayout& layout, bool newPage)
    : m_layout(layout)
{
    if (layout.PageWidth <= 0 || layout.PageHeight <= 0)
        return;
    const int32_t fixed = std::accumulate(layout.FixedWidths.begin(), layout.FixedWidths.end(), 0);
    // On a page 100 wide with fixed widths of 20 and no indent, 76 are left: three data columns of
    // 30 run up to 32, 64 and 96, so the first block takes two of them and the second block one.
    const int32_t available = layout.PageWidth - (fixed + 4) - layout.GroupIndent;
    const auto count = int32_t(layout.DataWidths.size());
    for (int32_t c = 0; c < count;) {
        TTableColumnBlock block {c, 1};
        int32_t running = layout.DataWidths[size_t(c)] + ColumnGap;
        while (
            c + block.Count < count && running + layout.DataWidths[size_t(c + block.Count)] + ColumnGap <= available) {
            running += layout.DataWidths[size_t(c + block.Count)] + ColumnGap;
            ++block.Count;
        }
        m_blocks.push_back(block);
        c += block.Count;
    }
    if (m_blocks.empty())
        m_blocks.push_back({0, 0});

    // The drawing places rows one under the other while a whole row fits; the parts follow it exactly.
    int32_t firstRows = RowsPerPart(layout.FirstPartHeight);
    m_firstOnNewPage = m_blocks.size() > 1 || layout.FirstPartHeight <= 0
        || UsedHeight(std::min(2, std::max(1, layout.RowCount))) > layout.FirstPartHeight;
    if (m_firstOnNewPage)
        firstRows = RowsPerPart(layout.PageHeight);
    const int32_t pageRows = RowsPerPart(layout.PageHeight);
    // Without rows the only range is {0, 0}, so an empty table still gets one part for each block.
    std::vector<std::pair<int32_t, int32_t>> ranges {{0, std::min(firstRows, layout.RowCount)}};
    for (int32_t row = ranges.back().second; row < layout.RowCount; row += pageRows)
        ranges.emplace_back(row, std::min(pageRows, layout.RowCount - row));

    const size_t total = m_blocks.size() * ranges.size();
    for (size_t b = 0; b < m_blocks.size(); ++b)
        for (const auto& [first, rows] : ranges) {
            TTablePrintPart part;
            part.Block = int32_t(b);
            part.FirstRow = first;
            part.Rows = rows;
            part.Last = m_parts.size() + 1 == total;
            // A lone part leaves the page as the caller asks; of several parts, all but the last
            // close theirs.
            part.ClosePage = total == 1 ? newPage : !part.Last;
            part.Title = total == 1 ? QStringLiteral("Table View")
                                    : QStringLiteral("Table View - part %1").arg(m_parts.size() + 1);
            m_parts.push_back(part);
        }
}

int32_t TTablePrintPaginator::RowsPerPart(int32_t partHeight) const
{
    const int32_t room = partHeight - m_layout.HeaderHeight - TablePrintRowsTop - m_layout.NoteHeight;
    // At least 1, which also keeps the constructor's row loop advancing when header and note use
    // up the height.
    return std::max(1, room / std::max(1, m_layout.RowHeight));
}

int32_t TTablePrintPaginator::UsedHeight(int32_t rows) const
{
    return m_layout.HeaderHeight + TablePrintRowsTop + rows * m_layout.RowHeight + m_layout.NoteHeight;
}

} // namespace kivo
