// The cut of the printed table into column blocks and row parts.
#include "views/table/TablePrintPaginator.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Well columns of 30 + 30 + 60, rows of 10 under a header of 20: a whole page of 200 holds 17 rows (20 + 2 +
// 17 x 10 = 192), 16 with a note of 12.
TTablePrintLayout layout(int32_t rows, int32_t firstPart = 200, int32_t note = 0)
{
    TTablePrintLayout l;
    l.FixedWidths = {30, 30, 60};
    l.DataWidths = {50, 50};
    l.PageWidth = 400;
    l.FirstPartHeight = firstPart;
    l.PageHeight = 200;
    l.RowHeight = 10;
    l.HeaderHeight = 20;
    l.NoteHeight = note;
    l.RowCount = rows;
    return l;
}

} // namespace

TEST(TablePrintPaginator, ColumnBlocksFollowTheWidthLeftByTheWellColumns)
{
    struct Case {
        std::vector<int32_t> widths;
        int32_t indent;
        std::vector<std::pair<int32_t, int32_t>> blocks;
    };
    // 400 - (120 + 4) = 276 for data columns, each taking its width + 2.
    const Case cases[] = {
        {{100, 100, 70}, 0, {{0, 3}}}, // 102 + 102 + 72 = 276 fits exactly
        {{100, 100, 71}, 0, {{0, 2}, {2, 1}}},
        {{100, 100, 70}, 1, {{0, 2}, {2, 1}}}, // the group indent narrows the room
        {{500, 10}, 0, {{0, 1}, {1, 1}}}, // a column wider than the room still makes its block
        {{}, 0, {{0, 0}}},
    };
    for (const Case& c : cases) {
        TTablePrintLayout l = layout(5);
        l.DataWidths = c.widths;
        l.GroupIndent = c.indent;
        TTablePrintPaginator paginator(l, false);
        std::vector<std::pair<int32_t, int32_t>> blocks;
        for (const TTableColumnBlock& b : paginator.Blocks())
            blocks.emplace_back(b.First, b.Count);
        EXPECT_EQ(blocks, c.blocks) << c.widths.size() << " columns, indent " << c.indent;
    }
}

TEST(TablePrintPaginator, EveryRowIsPrintedOncePerBlockAndNoPartIsEmpty)
{
    struct Case {
        int32_t rows;
        int32_t firstPart;
        int32_t note;
        std::vector<int32_t> perPart;
    };
    const Case cases[] = {
        {17, 200, 0, {17}}, {18, 200, 0, {17, 1}}, {34, 200, 0, {17, 17}}, {35, 200, 0, {17, 17, 1}},
        {16, 200, 12, {16}}, {17, 200, 12, {16, 1}}, {5, 62, 0, {4, 1}}, // the rest of the page holds 4 rows
        {5, 41, 0, {5}}, // one row on the rest of the page: the part starts a page of its own
        {0, 200, 0, {0}}, {400, 200, 0, std::vector<int32_t>(24, 17)}, // 23 x 17 = 391, the last part 9
    };
    for (Case c : cases) {
        if (c.rows == 400)
            c.perPart.back() = 9;
        for (int blocks : {1, 3}) {
            TTablePrintLayout l = layout(c.rows, c.firstPart, c.note);
            l.DataWidths.assign(size_t(blocks), 250);
            TTablePrintPaginator paginator(l, false);
            std::vector<int32_t> perPart;
            std::vector<int> printed(size_t(c.rows), 0);
            for (const TTablePrintPart& part : paginator.Parts()) {
                if (part.Block == 0)
                    perPart.push_back(part.Rows);
                for (int32_t r = part.FirstRow; r < part.FirstRow + part.Rows; ++r)
                    ++printed[size_t(r)];
                EXPECT_TRUE(part.Rows > 0 || c.rows == 0);
                EXPECT_LE(paginator.UsedHeight(part.Rows),
                    part.FirstRow == 0 && !paginator.FirstPartOnNewPage() ? c.firstPart : 200);
            }
            std::vector<int32_t> expected = c.perPart;
            if (blocks > 1 && c.firstPart < 200 && c.rows > 0)
                expected = {c.rows}; // several blocks: every part has a whole page
            EXPECT_EQ(perPart, expected) << c.rows << " rows, first part " << c.firstPart << ", " << blocks
                                         << " blocks";
            EXPECT_EQ(printed, std::vector<int>(size_t(c.rows), blocks)) << c.rows << " rows";
        }
    }
}

TEST(TablePrintPaginator, TitlesAndClosedPages)
{
    TTablePrintPaginator single(layout(3), true);
    ASSERT_EQ(single.Parts().size(), 1u);
    EXPECT_EQ(single.Parts()[0].Title, "Table View");
    EXPECT_TRUE(single.Parts()[0].ClosePage) << "one part obeys the caller's flag";
    EXPECT_FALSE(TTablePrintPaginator(layout(3), false).Parts()[0].ClosePage);

    TTablePrintLayout l = layout(20);
    l.DataWidths = {250, 250};
    TTablePrintPaginator several(l, false);
    ASSERT_EQ(several.Parts().size(), 4u);
    const int32_t blocks[] = {0, 0, 1, 1};
    const int32_t firstRows[] = {0, 17, 0, 17};
    for (size_t i = 0; i < 4; ++i) {
        const TTablePrintPart& part = several.Parts()[i];
        EXPECT_EQ(part.Title, QStringLiteral("Table View - part %1").arg(i + 1));
        EXPECT_EQ(part.Block, blocks[i]);
        EXPECT_EQ(part.FirstRow, firstRows[i]) << "each block starts again with the first row";
        EXPECT_EQ(part.ClosePage, i < 3);
        EXPECT_EQ(part.Last, i == 3);
    }

    TTablePrintLayout empty = layout(3);
    empty.PageWidth = 0;
    EXPECT_TRUE(TTablePrintPaginator(empty, false).Parts().empty());
}
