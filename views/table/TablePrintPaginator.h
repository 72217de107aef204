#pragma once
// How the printed data table is cut into parts: column blocks that fit the page width (each repeating the well
// columns at its left) and, per block, the display rows of each part as the drawing places them, so that every
// row is printed exactly once per block and no part is left without rows.

#include <QString>

#include <cstdint>
#include <vector>

namespace kivo {

struct TTablePrintLayout {
    std::vector<int32_t> FixedWidths; // printed widths of the well columns
    std::vector<int32_t> DataWidths; // printed widths of the data columns, in order, without the layout column
    int32_t GroupIndent = 0; // the width of "> " times the grouped columns
    int32_t PageWidth = 0; // of a part bitmap
    int32_t FirstPartHeight = 0; // what is left of the current page
    int32_t PageHeight = 0; // a whole printable page
    int32_t RowHeight = 1; // K
    int32_t HeaderHeight = 0; // G x K
    int32_t NoteHeight = 0; // room kept under the rows for the note; 0 without deactivated wells
    int32_t RowCount = 0; // display rows, group rows included
};

struct TTableColumnBlock {
    int32_t First = 0; // index into DataWidths
    int32_t Count = 0;
};

struct TTablePrintPart {
    int32_t Block = 0;
    int32_t FirstRow = 0;
    int32_t Rows = 0;
    QString Title;
    bool ClosePage = false;
    bool Last = false;
};

// Where the rows start below the header.
inline constexpr int32_t TablePrintRowsTop = 2;

class TTablePrintPaginator {
public:
    // An empty page (width or height 0) gives no blocks and no parts.
    TTablePrintPaginator(const TTablePrintLayout& layout, bool newPage);

    // Blocks of data columns: a block takes its first column with a running width W + 2 and each further one
    // while the running width plus W + 2 stays within the width left by the well columns and the group indent.
    // A table without data columns is one empty block.
    const std::vector<TTablePrintPart>& Parts() const { return m_parts; }
    const std::vector<TTableColumnBlock>& Blocks() const { return m_blocks; }
    // The first part needs a whole page: several blocks, or fewer than two rows on the rest of the page.
    bool FirstPartOnNewPage() const { return m_firstOnNewPage; }
    // Rows a part of that bitmap height holds below the header and above the note; at least 1.
    int32_t RowsPerPart(int32_t partHeight) const;
    // Height a part of that many rows uses, the note included.
    int32_t UsedHeight(int32_t rows) const;

private:
    TTablePrintLayout m_layout;
    std::vector<TTableColumnBlock> m_blocks;
    std::vector<TTablePrintPart> m_parts;
    bool m_firstOnNewPage = false;
};

} // namespace kivo
