// The sheet layouts: tables split over sheets under the older format's 256 columns, spectrum sheets named by
// their wavelengths, plate blocks in bands with their descriptions beside them, well scans, the protocol
// parameters, and the fit-result sheets of standards and enzyme kinetics calculations.
#include "output/excel/ExcelExporters.h"

#include "core/settings/ProgramOptions.h"
#include "engine/kinds/fits/EnzymKinProcess.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "output/OutputContracts.h"
#include "output/excel/ExcelOutputFactory.h"
#include "tests/output/excel/ExcelTestSupport.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// The header position of the Excel export settings while it lives.
class ScopedHeaderPosition {
public:
    // Takes a copy of the whole options record before anything is changed, then sets only the
    // header position in a second copy. The cases below use 0 for no header, 1 for a header above
    // the table and 2 for one below it.
    explicit ScopedHeaderPosition(int position)
        : m_saved(GetProgramOptions())
    {
        TProgramOptions options = m_saved;
        options.ExcelExportHeaderPos = position;
        SetProgramOptions(options);
    }
    // Puts the whole saved record back, so any other option changed during this object's life is
    // undone too, even when an ASSERT leaves the test early.
    ~ScopedHeaderPosition() { SetProgramOptions(m_saved); }

private:
    TProgramOptions m_saved;
};

// A table of `fixed` columns "W0".. and `further` columns "F0".. (or wavelengths from 500 nm), two value rows.
std::unique_ptr<TListInfo> table(int fixed, int further, bool wavelengths = false)
{
    // The list is built in memory alone; SetSize has to come before the captions and cells are
    // filled, since it gives the two value rows and all the columns.
    auto list = std::make_unique<TListInfo>(0, 0);
    list->Caption = "Caption";
    list->SetSize(2, fixed + further);
    for (int c = 0; c < fixed + further; ++c) {
        // Captions carry their own index so that a split can be checked by name: with 3 fixed
        // columns, column 3 is "F0", or "500 nm" for a spectrum, and column 253 is "F250" or "750
        // nm".
        list->ColumnCaptions[c] = c < fixed ? QStringLiteral("W%1").arg(c)
            : wavelengths                   ? QStringLiteral("%1 nm").arg(500 + c - fixed)
                                            : QStringLiteral("F%1").arg(c - fixed);
        // Fixed columns hold "A1" and "A2". Further ones hold r + c * 0.5 with c counted over the
        // whole table, so column 253 has 127.5 in its second row whichever sheet it lands on.
        for (int r = 0; r < 2; ++r)
            list->SetCell(r, c, true, c < fixed ? QVariant(QStringLiteral("A%1").arg(r + 1)) : QVariant(r + c * 0.5));
    }
    return list;
}

// A scanned well of N x N points: value row * 10 + column, NaN at (0, 0), unused at (1, 1).
class ScanCell : public IWellScanCell {
public:
    explicit ScanCell(int n)
        : m_n(n)
    { }
    int32_t GetMatrixDim() const override { return m_n; }
    QString GetCaption() const override { return QStringLiteral("B7"); }
    double GetPointValue(int32_t row, int32_t col) const override
    {
        // The value tells its own position, as 44 for the last point of a 5 x 5 scan. NaN stands
        // for a point that was not measured and must come out as an empty cell.
        return row == 0 && col == 0 ? std::nan("") : row * 10 + col;
    }
    // The point (1, 1) still has its value 11; it is only marked as unused, which should show in
    // the cell's pattern and not in its content.
    bool GetPointExportUsed(int32_t row, int32_t col) const override { return !(row == 1 && col == 1); }

private:
    int m_n;
};

// Where the text stands: "row,col"; empty when nowhere.
QStringList placesOf(const Workbook& book, int sheet, const QString& text)
{
    // Cells come as "row,col=text". Only the first equals sign separates the two, so a text which
    // itself begins with "=" is compared whole.
    QStringList places;
    for (const QString& cell : FilledCells(book, sheet))
        if (cell.section(QLatin1Char('='), 1) == text)
            places << cell.section(QLatin1Char('='), 0, 0);
    return places;
}

} // namespace

// Checks that a table too wide for the column limit is cut into sheets that each repeat the fixed
// columns, and that one within the limit keeps its plain caption without a part number.
TEST(ExcelTableExporter, WideTablesSplitUnderTheOlderFormatOnly)
{
    // Without a header the captions stand in row 0 and the two value rows in rows 1 and 2, which
    // the positions below count on.
    ScopedHeaderPosition noHeader(0);
    const struct {
        bool fourFixed;
        int further;
        int limit;
        QStringList sheets; // tab order: each part goes before the current one
        // Under 256 columns a part takes 250 further columns beside the fixed ones: 600 split into
        // 250, 250 and 100, which gives widths of 253, 253 and 103 with 3 fixed columns. With 501
        // the last part has a single further column, hence 4.
        std::vector<int> widths; // of parts 1, 2 ...
    } cases[] = {
        {false, 600, 256, {"Caption  (3)", "Caption  (2)", "Caption  (1)"}, {253, 253, 103}},
        {false, 501, 256, {"Caption  (3)", "Caption  (2)", "Caption  (1)"}, {253, 253, 4}},
        {true, 600, 256, {"Caption  (3)", "Caption  (2)", "Caption  (1)"}, {254, 254, 104}},
        {false, 250, 256, {"Caption"}, {253}},
        {false, 600, Workbook::MaxColumns, {"Caption"}, {603}},
    };
    for (const auto& c : cases) {
        const int fixed = c.fourFixed ? 4 : 3;
        SCOPED_TRACE(std::to_string(fixed) + " + " + std::to_string(c.further) + " limit " + std::to_string(c.limit));
        // The sink has to be installed before the exporter exists and outlive it; the books are
        // looked at only after the inner block has ended the exporter.
        KeptWorkbooks kept;
        {
            TExcelTableExporter exporter(c.fourFixed);
            // The limit is set on the controller before the export, since the split depends on it.
            exporter.Controller->SetColumnLimit(c.limit);
            auto list = table(fixed, c.further);
            EXPECT_TRUE(exporter.ExportTable(*list, THeaderInfo()));
        }
        ASSERT_EQ(kept.Books.size(), 1u);
        const Workbook& book = *kept.Books[0];
        ASSERT_EQ(SheetNames(book), c.sheets);
        // Index, in the whole table, of the first further column on the part being checked: 3,
        // then 253, then 503 in the first case.
        int done = fixed;
        for (size_t part = 0; part < c.widths.size(); ++part) {
            // Parts are counted from the last tab backwards, so part 1 of three is sheet 2 and
            // part 3 is sheet 0.
            const int sheet = book.SheetCount() - 1 - int(part);
            EXPECT_EQ(FilledColumns(book, sheet, 0), c.widths[part]);
            // The fixed columns again, then the table's next columns.
            EXPECT_EQ(CellText(book, sheet, 0, fixed - 1), QStringLiteral("W%1").arg(fixed - 1));
            EXPECT_EQ(CellText(book, sheet, 1, fixed - 1), "A1");
            EXPECT_EQ(CellText(book, sheet, 0, fixed), QStringLiteral("F%1").arg(done - fixed));
            // Row 2 is the second value row, so the expected number is 1 + done * 0.5: 2.5 on the
            // first part and 127.5 on the second. A column skipped or written twice at a cut would
            // shift it.
            EXPECT_EQ(book.Value(sheet, 2, fixed), QVariant(1 + done * 0.5));
            // The fixed columns are repeated on each part and so don't count as progress: 253 - 3
            // moves on by 250.
            done += c.widths[part] - fixed;
        }
        // The parts together must cover the table exactly, as 3 + 250 + 250 + 100 = 603.
        EXPECT_EQ(done, fixed + c.further);
    }
}

// ExportList names each part by its first and last wavelength and leaves the tabs in rising order,
// unlike the numbered parts of ExportTable, which stand in reverse.
TEST(ExcelTableExporter, SpectrumSheetsFollowEachOtherNamedByTheirWavelengths)
{
    ScopedHeaderPosition noHeader(0);
    KeptWorkbooks kept;
    {
        TExcelTableExporter exporter(false);
        exporter.Controller->SetColumnLimit(256);
        // The 600 wavelengths run from 500 to 1099 nm, so parts of 250 end at 749 and 999 and the
        // last one holds the remaining 100.
        auto list = table(3, 600, true);
        EXPECT_TRUE(exporter.ExportList(*list, THeaderInfo()));
        // A table without a wavelength column gives no sheet name: no sheet.
        auto fixedOnly = table(3, 0);
        EXPECT_FALSE(exporter.ExportList(*fixedOnly, THeaderInfo()));
        // The refused table must leave the workbook as it was, with the three spectrum sheets and
        // no empty fourth one.
        EXPECT_EQ(exporter.Controller->GetWorkbook()->SheetCount(), 3);
    }
    ASSERT_EQ(kept.Books.size(), 1u);
    EXPECT_EQ(SheetNames(*kept.Books[0]), (QStringList {"500 - 749 nm", "750 - 999 nm", "1000 - 1099 nm"}));

    // The same refusal as the very first export: a fresh exporter must not even have created a
    // workbook, or an empty one would be handed over.
    TExcelTableExporter alone(false);
    auto fixedOnly = table(3, 0);
    EXPECT_FALSE(alone.ExportList(*fixedOnly, THeaderInfo()));
    EXPECT_FALSE(alone.Controller->WorkbookCreated());
}

// Follows one small table through the header positions, with and without an unused cell, and
// checks how the blocks push each other down: header, two caption rows, values, note on unused
// values.
TEST(ExcelTableExporter, ListBlockCaptionsValuesUnusedCellsAndTheHeaderBelow)
{
    const struct {
        int headerPosition;
        bool unused;
        // Without a header above, the two caption rows take rows 0 and 1 and the values start at
        // 2. With one above, everything moves down by four rows, so they start at 6.
        int valueRow; // the first value row
        int noteRow; // -1: no note
        int headerRow; // "User: " ; -1: no header
    } cases[] = {
        {2, false, 2, -1, 6}, // three rows below the last value row (3)
        {2, true, 2, 5, 8},
        {1, false, 6, -1, 0},
        {0, true, 2, 5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("header " + std::to_string(c.headerPosition) + (c.unused ? " unused" : ""));
        ScopedHeaderPosition position(c.headerPosition);
        KeptWorkbooks kept;
        {
            TExcelTableExporter exporter(false);
            TListInfo list(0, 0);
            list.Caption = "Table";
            list.SetSize(2, 4);
            // As the formats below show, 0 gives left, 1 right and 2 general alignment of the
            // value cells; the captions are centred whatever stands here.
            list.ColumnAlignments = {0, 1, 2, 1};
            for (int col = 0; col < 4; ++col) {
                list.ColumnCaptions[col] = QStringLiteral("C%1").arg(col);
                // A second caption in one column is enough to give the whole table a second
                // caption row; the other columns stay empty there but still get the thin edge
                // below.
                list.SecondCaptions[col] = col == 3 ? QVariant(QStringLiteral("10 s")) : QVariant();
                // Only the cell in the second row of column 2 is ever unused, and it keeps its
                // value, so a case differs from the next in the marking alone.
                for (int r = 0; r < 2; ++r)
                    list.SetCell(r, col, !(c.unused && r == 1 && col == 2), r + col);
            }
            EXPECT_TRUE(exporter.ExportTable(list, THeaderInfo()));
            EXPECT_EQ(exporter.HasUnusedValues, c.unused);
        }
        ASSERT_EQ(kept.Books.size(), 1u);
        const Workbook& book = *kept.Books[0];
        // Both caption rows stand directly above the values, so the first is row 0 or, below a
        // header, row 4.
        const int captionRow = c.valueRow - 2;
        EXPECT_EQ(CellText(book, 0, captionRow, 0), "C0");
        const Workbook::Format caption = book.FormatAt(0, captionRow, 1);
        EXPECT_TRUE(caption.bold);
        EXPECT_TRUE(caption.wrapText);
        EXPECT_EQ(caption.alignment, Workbook::AlignCenter);
        EXPECT_EQ(caption.bottom, Workbook::LineMedium);
        EXPECT_EQ(caption.left, Workbook::LineThin);
        EXPECT_EQ(caption.right, Workbook::LineThin);
        EXPECT_EQ(CellText(book, 0, captionRow + 1, 3), "10 s");
        EXPECT_EQ(book.FormatAt(0, captionRow + 1, 0).bottom, Workbook::LineThin);
        EXPECT_FALSE(book.FormatAt(0, captionRow + 1, 3).bold);
        EXPECT_EQ(book.Value(0, c.valueRow + 1, 3), QVariant(4.0));
        EXPECT_EQ(book.FormatAt(0, c.valueRow, 0).alignment, Workbook::AlignLeft);
        EXPECT_EQ(book.FormatAt(0, c.valueRow, 1).alignment, Workbook::AlignRight);
        EXPECT_EQ(book.FormatAt(0, c.valueRow, 2).alignment, Workbook::AlignGeneral);
        EXPECT_EQ(book.FormatAt(0, c.valueRow, 3).left, Workbook::LineThin);
        // The pattern must appear on this cell exactly when it is unused; comparing with c.unused
        // checks both directions.
        EXPECT_EQ(book.FormatAt(0, c.valueRow + 1, 2).lightUpPattern, c.unused);
        // Looking for the note's text over the whole sheet also catches a second copy or one in
        // the wrong row, which reading a single cell would miss.
        const QStringList notes = placesOf(book, 0, QStringLiteral("Gray fields contain unused values"));
        EXPECT_EQ(notes, c.noteRow < 0 ? QStringList() : QStringList {QStringLiteral("%1,0").arg(c.noteRow)});
        if (c.noteRow >= 0) {
            EXPECT_TRUE(book.FormatAt(0, c.noteRow, 0).bold);
        }
        // "User: " opens the header block, so its place gives the block's first row.
        const QStringList users = placesOf(book, 0, QStringLiteral("User: "));
        EXPECT_EQ(users, c.headerRow < 0 ? QStringList() : QStringList {QStringLiteral("%1,0").arg(c.headerRow)});
    }
}

// Writes three 8 x 12 blocks below each other. Each takes a caption row, a row of column numbers
// and eight value rows, then one free row, so the next starts 11 rows further down.
TEST(ExcelPlateExporter, BlocksStackElevenRowsApartWithTheirDescriptionsBeside)
{
    KeptWorkbooks kept;
    LineDescriber describer;
    // Twelve lines: taller than a block of 8 rows, so the next description moves right, and the one after back.
    for (int i = 1; i <= 12; ++i)
        describer.Lines << QStringLiteral("line %1").arg(i);
    // Only an address is needed to give the block a node: LineDescriber ignores the pointer it
    // gets. Nothing may look into the object behind it.
    int node = 0;
    TPlateInfo block(0, 0);
    block.SetSize(8, 12);
    block.Node = reinterpret_cast<IInfoObject*>(&node);
    // The cell at row 3, column 4 is unused. On the sheet it moves by the two rows above the
    // values and the letter column to row R + 5, column 5.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 12; ++c)
            block.SetCell(r, c, !(r == 3 && c == 4), r * 12 + c + 0.5);
    {
        TExcelPlateExporter exporter(&block);
        EXPECT_FALSE(exporter.WritePlate()); // no sheet
        ASSERT_TRUE(exporter.AddSheet(QStringLiteral("Cycle 1"), false));
        for (int k = 0; k < 3; ++k) {
            // The block is one object used again for each band; WritePlate sets its Row, so the
            // check has to come before the next call changes it.
            block.Caption = QStringLiteral("Block %1").arg(k + 1);
            EXPECT_TRUE(exporter.WritePlate());
            EXPECT_EQ(block.Row, 2 + 11 * k);
            exporter.StartNewBand();
        }
        EXPECT_TRUE(exporter.HasUnusedValues);
    }
    ASSERT_EQ(kept.Books.size(), 1u);
    const Workbook& book = *kept.Books[0];
    // A description of twelve lines covers rows R to R + 11, and R + 11 is already the next
    // block's caption row. The second description therefore moves from column 14 to 20, while the
    // third finds 14 free again.
    const int descriptionColumns[] = {14, 20, 14};
    for (int k = 0; k < 3; ++k) {
        const int R = 2 + 11 * k;
        EXPECT_EQ(CellText(book, 0, R, 1), QStringLiteral("Block %1").arg(k + 1));
        EXPECT_EQ(book.Value(0, R + 1, 12), QVariant(12.0)); // column numbers
        EXPECT_TRUE(book.FormatAt(0, R + 1, 12).bold);
        EXPECT_EQ(CellText(book, 0, R + 2, 0), "A");
        EXPECT_EQ(CellText(book, 0, R + 9, 0), "H");
        EXPECT_EQ(book.FormatAt(0, R + 9, 0).alignment, Workbook::AlignCenter);
        EXPECT_EQ(book.Value(0, R + 2, 1), QVariant(0.5));
        // The last well is row 7, column 11, so its value is 7 * 12 + 11 + 0.5 = 95.5.
        EXPECT_EQ(book.Value(0, R + 9, 12), QVariant(95.5));
        const Workbook::Format first = book.FormatAt(0, R + 2, 1);
        // The frame lies around the block as a whole: the first cell has its left and top edges,
        // the last cell its right and bottom ones.
        EXPECT_EQ(first.left, Workbook::LineThin);
        EXPECT_EQ(first.top, Workbook::LineThin);
        EXPECT_EQ(first.alignment, Workbook::AlignRight);
        const Workbook::Format last = book.FormatAt(0, R + 9, 12);
        EXPECT_EQ(last.right, Workbook::LineThin);
        EXPECT_EQ(last.bottom, Workbook::LineThin);
        EXPECT_TRUE(book.FormatAt(0, R + 5, 5).lightUpPattern);
        // The neighbour is checked too, so that a pattern spread over a whole row would be
        // noticed.
        EXPECT_FALSE(book.FormatAt(0, R + 5, 6).lightUpPattern);
        EXPECT_EQ(CellText(book, 0, R, descriptionColumns[k]), "line 1") << k;
        EXPECT_EQ(CellText(book, 0, R + 11, descriptionColumns[k]), "line 12") << k;
    }
    EXPECT_EQ(book.ColumnWidth(0, 0), 3.5);
}

// Places scans side by side until the column limit is reached. A 5 x 5 scan takes six columns, one
// for the row numbers and five for the points, with no gap to the next.
TEST(ExcelPlateExporter, WellScansFillBandsOfFortyTwoUnderTheOlderFormat)
{
    for (int limit : {256, Workbook::MaxColumns}) {
        SCOPED_TRACE(limit);
        KeptWorkbooks kept;
        TWellScanPlateInfo block(0, 0);
        block.SetSize(5, 5);
        const ScanCell cell(5);
        int blocks = 0;
        {
            TExcelPlateExporter exporter(&block);
            exporter.Controller->SetColumnLimit(limit);
            ASSERT_TRUE(exporter.AddSheet(QStringLiteral("Scan"), false));
            bool newBand = false;
            // NextBlock returns true when it had to start a new band. With the wide format that
            // does not happen within this test, so the count stops at 100 blocks.
            while (!newBand && blocks < 100) {
                EXPECT_TRUE(exporter.WriteWellScan(&cell));
                ++blocks;
                newBand = exporter.NextBlock();
            }
            // A new band moves on by the block's 5 rows plus 3, the same rule that gives 11 for a
            // plate of 8 rows. Within a band the row stays 0.
            EXPECT_EQ(exporter.CurrentRow, newBand ? 8 : 0);
            EXPECT_TRUE(exporter.HasUnusedValues);
        }
        EXPECT_EQ(blocks, limit == 256 ? 42 : 100);
        const Workbook& book = *kept.Books.at(0);
        EXPECT_EQ(CellText(book, 0, 2, 1), "B7");
        EXPECT_EQ(book.Value(0, 4, 0), QVariant(1.0)); // rows numbered
        EXPECT_EQ(book.Value(0, 8, 0), QVariant(5.0));
        EXPECT_FALSE(book.Value(0, 4, 1).isValid()); // a point without value
        // Point (1, 1) lands at row 4 + 1, column 1 + 1. It is unused but keeps its number 11 and
        // gets the pattern.
        EXPECT_EQ(book.Value(0, 5, 2), QVariant(11.0));
        EXPECT_TRUE(book.FormatAt(0, 5, 2).lightUpPattern);
        // Block 42 starts at column 41 * 6 = 246 and has its points in 247 to 251, while the last
        // column allowed is 255.
        if (limit == 256) {
            // The 42nd block ends at column 251; a 43rd would end at 257.
            EXPECT_EQ(book.Value(0, 8, 251), QVariant(44.0));
            // Column 252 would hold the row number 5 of another block, so an empty cell proves
            // that none was begun there.
            EXPECT_FALSE(book.Value(0, 8, 252).isValid());
        }
    }
}

// A plate of 32 rows runs past Z, and its rows 27 to 32 go on with a to f instead of doubled
// letters.
TEST(ExcelPlateExporter, LargePlatesLetterTheirRowsOnInLowerCase)
{
    KeptWorkbooks kept;
    TPlateInfo block(0, 0);
    block.SetSize(32, 48);
    {
        TExcelPlateExporter exporter(&block);
        ASSERT_TRUE(exporter.AddSheet(QStringLiteral("1536"), false));
        EXPECT_TRUE(exporter.WritePlate());
        // No cell was ever set here: cells without a value don't count as unused and must not
        // bring up the note.
        EXPECT_FALSE(exporter.HasUnusedValues);
    }
    QStringList rows;
    for (int r = 0; r < 32; ++r)
        rows << CellText(*kept.Books.at(0), 0, 4 + r, 0);
    EXPECT_EQ(rows.join(QString()), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef");
    EXPECT_EQ(kept.Books[0]->Value(0, 3, 48), QVariant(48.0));
}

// Goes through the exporter interface the factory returns, not the class itself, and checks that
// the row counter, the block's position and the unused flag all come through it.
TEST(ExcelOutputFactory, HandsOutPlateExportersThatWriteWorkbooks)
{
    KeptWorkbooks kept;
    TExcelOutputFactory factory;
    TWellScanPlateInfo block(0, 0);
    block.SetSize(3, 3);
    const ScanCell cell(3);
    {
        const std::unique_ptr<IExcelPlateExporter> exporter = factory.CreateExcelPlateExporter(&block);
        ASSERT_TRUE(exporter->AddSheet(QStringLiteral("Well B7"), false));
        exporter->SetCurrentRow(2);
        EXPECT_TRUE(exporter->WriteWellScan(cell));
        // The block starts two rows below the current row, so 2 gives 4, where its caption is
        // found below.
        EXPECT_EQ(block.Row, 4);
        EXPECT_TRUE(exporter->HasUnusedValues());
        // The distance counts from the current row: 4 + 3 + 3 - 2 = 8 puts the note in row 2 + 8 =
        // 10, and the current row ends up one below it, at 11.
        exporter->WriteRow({0}, {QStringLiteral("Gray fields contain unused values")},
            block.Row + block.RowCount + 3 - exporter->CurrentRow(), false);
        EXPECT_EQ(exporter->CurrentRow(), 11);
        // One narrow scan leaves plenty of columns, so the next block stays in the same band.
        EXPECT_FALSE(exporter->NextBlock());
    }
    ASSERT_EQ(kept.Books.size(), 1u);
    EXPECT_EQ(CellText(*kept.Books[0], 0, 10, 0), "Gray fields contain unused values");
    EXPECT_EQ(CellText(*kept.Books[0], 0, 4, 1), "B7");
}

// Follows the row counter through a title, a line, a captioned table and a list without captions,
// then forces the placement of a list beside the others.
TEST(ExcelParamViewExporter, TablesAndListsOfTheProtocol)
{
    KeptWorkbooks kept;
    THeaderInfo header;
    {
        TExcelTechParamViewExporter exporter(&header);
        ASSERT_TRUE(exporter.AddSheet(QStringLiteral("Hidden Parameters"), false));
        // The first number is the column in which everything starts, so column 0 stays empty and
        // the texts stand in column 1.
        TInfo at(1, 0);
        exporter.WriteTitle(at, QStringLiteral("Wells"));
        EXPECT_EQ(exporter.CurrentRow, 2);
        // A text that would run as a formula if the file stored it as one; it has to arrive as a
        // plain string, which the type check below confirms.
        exporter.WriteLine(at, QStringLiteral("=cmd|'/c calc'!A0"));
        TParamListInfo grid(1, 0);
        grid.Captions = {QStringLiteral("Well"), QStringLiteral("Volume")};
        grid.SetCell(0, 0, true, QStringLiteral("A1"));
        grid.SetCell(0, 1, true, QStringLiteral("25.5"));
        // The second cell of this row is left unset on purpose: the list of filled cells below
        // must have "7,1" but no "7,2".
        grid.SetCell(1, 0, true, QStringLiteral("A2"));
        EXPECT_TRUE(exporter.WriteParamTable(grid));
        EXPECT_EQ(grid.Row, 5);
        // The captions take row 5 and the two value rows 6 and 7, and the counter stays on the
        // last row written. The list then begins two rows below it, at 9.
        EXPECT_EQ(exporter.CurrentRow, 7);
        TParamListInfo list(1, 0);
        list.SetCell(0, 0, true, QStringLiteral("Shaking"));
        list.SetCell(0, 1, true, QStringLiteral("orbital"));
        EXPECT_TRUE(exporter.WriteParamList(list));
        EXPECT_EQ(list.Row, 9);
        exporter.CurrentRow = 50; // from here the list goes beside what stands above
        EXPECT_TRUE(exporter.WriteParamList(list));
        EXPECT_EQ(list.Row, 8);
        EXPECT_EQ(list.Col, 5);
    }
    const Workbook& book = *kept.Books.at(0);
    // The complete list of cells, so anything written in a wrong place fails too. It runs by rows,
    // which puts the list moved aside, in row 8, before the first one in row 9.
    EXPECT_EQ(FilledCells(book, 0),
        (QStringList {"2,1=Wells", "3,1==cmd|'/c calc'!A0", "5,1=Well", "5,2=Volume", "6,1=A1", "6,2=25.5", "7,1=A2",
            "8,5=Shaking", "8,6=orbital", "9,1=Shaking", "9,2=orbital"}));
    EXPECT_TRUE(book.FormatAt(0, 2, 1).bold);
    EXPECT_EQ(book.Value(0, 3, 1).typeId(), QMetaType::QString);
    const Workbook::Format caption = book.FormatAt(0, 5, 1);
    EXPECT_FALSE(caption.bold);
    EXPECT_EQ(caption.bottom, Workbook::LineThin);
    EXPECT_EQ(caption.right, Workbook::LineThin);
    EXPECT_EQ(caption.alignment, Workbook::AlignCenter);
    EXPECT_EQ(book.FormatAt(0, 6, 2).alignment, Workbook::AlignCenter);
    // Values of a list are left-aligned, those of a captioned table centred; this and the check
    // above keep the two apart.
    EXPECT_EQ(book.FormatAt(0, 9, 2).alignment, Workbook::AlignLeft);
    EXPECT_EQ(book.ColumnWidth(0, 1), 21);
    EXPECT_EQ(book.ColumnWidth(0, 2), 21);
    EXPECT_EQ(book.ColumnWidth(0, 5), 21);
}

namespace {

// Standards S1 (10) in two groups, one well each: nothing to fit a curve through.
TestRun oneStandardPerGroup()
{
    // A single concentration per group gives one point, and a line needs two. Both groups still
    // exist for the export, which has to say that there is no result.
    TestRunBuilder builder(96);
    builder.Content("A", "S1", {"A01"}, 10).Content("A", "X1", {"A02"});
    builder.Content("B", "S1", {"B01"}, 10).Content("B", "X1", {"B02"});
    return builder.Build();
}

// Six standards of a line y = 3x + 10 in group A (rows A and B).
TestRun lineStandards()
{
    TestRunBuilder builder(96);
    const double concentrations[] = {1, 2, 5, 10, 20, 50};
    for (int s = 0; s < 6; ++s) {
        // Pads the column number to two digits, so 1 becomes "01" and the wells are named A01, B01
        // and so on.
        const QString column = QStringLiteral("%1").arg(s + 1, 2, 10, QLatin1Char('0'));
        builder.Content("A", QStringLiteral("S%1").arg(s + 1), {"A" + column, "B" + column}, concentrations[s]);
    }
    builder.Content("A", "X1", {"C01"});
    // The value depends on the column alone: A01, B01 and also C01 get 3 * 1 + 10 = 13, column 6
    // gets 160. Columns from 7 on share the last entry, so the index never passes the array's end.
    builder.Values([](const TWell& well, int, int, int) {
        const double concentrations[] = {1, 2, 5, 10, 20, 50, 7};
        return 3 * concentrations[std::min(well.Column() - 1, 6)] + 10;
    });
    return builder.Build();
}

TStdCalcObj standardsFit(TFitType type)
{
    // Only the fit type is set, so two calls with the same type give equal settings. The naming
    // test relies on that to get two fits of one name.
    TStdCalcObj settings;
    settings.SetFitTypeClass(TFitTypeClass(type, GetFitTypeName(type), GetFitTypeName(type)));
    return settings;
}

} // namespace

// Fits with the same name get a number in brackets, while a name that occurs once stays plain. The
// number follows the order in which the fits are given, not anything in the fits themselves.
TEST(ExcelFitResults, SheetNamesCountFitsOfOneNameInTheOrderAsked)
{
    ScopedProcessManager manager;
    TProcessChain& chain = manager.OpenRun(lineStandards());
    const int32_t raw = RootOf(chain)->GetID();
    // All three fits take the raw data as their source. The root stands first in the list to show
    // that a process without a fit is passed over and gets no sheet.
    std::vector<TEvaluationProcess*> processes {RootOf(chain),
        AddProcess<TStandardsCalcProcess>(chain, raw, standardsFit(ftDoseResp)),
        AddProcess<TStandardsCalcProcess>(chain, raw, standardsFit(ftLinReg)),
        AddProcess<TStandardsCalcProcess>(chain, raw, standardsFit(ftDoseResp))};
    TNameMaker names(processes);
    EXPECT_EQ(names.GetSheetName(processes[0]), ""); // no fit: never registered
    EXPECT_EQ(names.GetSheetName(processes[1]), "4-Parameter fit (1)");
    EXPECT_EQ(names.GetSheetName(processes[2]), "Linear regression fit");
    EXPECT_EQ(names.GetSheetName(processes[3]), "4-Parameter fit (2)");
    // Taken from the chain instead of the list, the same process is met before its namesake and so
    // gets 1 where it had 2 above.
    EXPECT_EQ(TNameMaker::CreateFromProcessList(chain)->GetSheetName(processes[3]), "4-Parameter fit (1)");

    KeptWorkbooks kept;
    THeaderInfo header;
    header.TestName = "Standards";
    {
        TExcelExporter exporter;
        EXPECT_TRUE(exporter.ExportFitResults(header, processes));
    }
    ASSERT_EQ(kept.Books.size(), 1u);
    const Workbook& book = *kept.Books[0];
    // Each sheet goes before the one written earlier, so the last fit is the first tab and the
    // linear regression is sheet 1.
    EXPECT_EQ(SheetNames(book), (QStringList {"4-Parameter fit (2)", "Linear regression fit", "4-Parameter fit (1)"}));
    // Linear regression, one group: the header block in rows 2 to 5, the formula below it, then the wavelength and
    // the parameters.
    const QStringList cells = FilledCells(book, 1);
    EXPECT_TRUE(cells.contains("2,0=User: ")) << cells.join('\n').toStdString();
    EXPECT_TRUE(cells.contains("3,0=Test Name: Standards"));
    EXPECT_TRUE(cells.contains("7,0=Formula:"));
    EXPECT_FALSE(CellText(book, 1, 7, 1).isEmpty()); // the formula
    EXPECT_TRUE(cells.contains("9,0=Wavelength:"));
    const TChromaticTexts chromatics = processes[2]->GetChromaticFilterTexts("A");
    // Has to stop the test here if it fails, since the next line reads the first entry.
    ASSERT_EQ(chromatics.size(), 1u);
    EXPECT_EQ(CellText(book, 1, 10, 0), chromatics[0].first);
    EXPECT_FALSE(CellText(book, 1, 9, 1).isEmpty()); // the first parameter's name
    EXPECT_EQ(book.Value(1, 9, 2).typeId(), QMetaType::Double);
}

// When a group has no fit parameters the sheet keeps its layout, with a two-line message in place
// of the parameter table.
TEST(ExcelFitResults, GroupsWithoutParameterTablesSayNotPossible)
{
    ScopedProcessManager manager;
    TProcessChain& chain = manager.OpenRun(oneStandardPerGroup());
    auto* standards = AddProcess<TStandardsCalcProcess>(chain, RootOf(chain)->GetID(), standardsFit(ftLinReg));
    // Both groups must count as valid, or the export would have only one to show and the places
    // for B below would mean nothing.
    ASSERT_EQ(standards->GetValidGroupCount(), 2);
    KeptWorkbooks kept;
    {
        TExcelExporter exporter;
        EXPECT_TRUE(exporter.ExportFitResults(THeaderInfo(), {standards}));
    }
    const Workbook& book = *kept.Books.at(0);
    // Header rows 2 to 5; the formula at 7; "Group:" at 9 with the group names beside it; the first block's rows
    // from 11, the wavelength in front of them.
    EXPECT_EQ(placesOf(book, 0, "Formula:"), QStringList {"7,0"});
    EXPECT_EQ(placesOf(book, 0, "Group:"), QStringList {"9,1"});
    EXPECT_EQ(placesOf(book, 0, "Wavelength:"), QStringList {"10,0"});
    EXPECT_EQ(placesOf(book, 0, "A"), QStringList {"9,2"});
    EXPECT_EQ(placesOf(book, 0, "B"), QStringList {"9,5"});
    // Each group takes three columns, so the message stands at columns 2 and 5, directly under the
    // names A and B.
    EXPECT_EQ(placesOf(book, 0, "Parameter calculation"), (QStringList {"11,2", "11,5"}));
    EXPECT_EQ(placesOf(book, 0, "not possible"), (QStringList {"12,2", "12,5"}));
    // No fit gave results: the wavelength is named as the source names it.
    EXPECT_EQ(CellText(book, 0, 11, 0), RootOf(chain)->GetChromaticFilterTexts("A").at(0).first);
}

// The dilution factor belongs to a group by its place in DilutionGroups when that list is given,
// otherwise by the group's own order. The coefficient in the row below goes by the group's letter
// in either case.
TEST(ExcelFitResults, EnzymeRowsShowADashWhereNoDilutionFactorIsGiven)
{
    const struct {
        TDArray dilutions;
        TSArray groups;
        QStringList shown; // group A, group B
    } cases[] = {
        {{}, {}, {"-", "-"}},
        {{4}, {}, {"4", "4"}},
        {{4, 8}, {}, {"4", "8"}},
        {{4, 8}, {"B"}, {"-", "4"}},
    };
    for (const auto& c : cases) {
        ScopedProcessManager manager;
        TestRunBuilder builder(96);
        builder.Cycles(6);
        const double substrates[] = {0.5, 1, 2, 5, 10, 20};
        for (const char* group : {"A", "B"})
            for (int s = 0; s < 6; ++s) {
                // Group A has its six substrate wells in row A, group B in row C, one well for
                // each concentration.
                const QChar row = QLatin1Char(group[0] == 'A' ? 'A' : 'C');
                const QString column = QStringLiteral("%1").arg(s + 1, 2, 10, QLatin1Char('0'));
                builder.Content(group, QStringLiteral("S%1").arg(s + 1), {row + column}, substrates[s]);
            }
        builder.Values([substrates](const TWell& well, int, int, int cycle) {
            const double s = substrates[std::min(well.Column() - 1, 5)];
            // The signal rises evenly with the cycle, at a rate that follows Michaelis-Menten with
            // a maximum of 3 and a constant of 4. For s = 1 the rate is 0.6, so the signal grows
            // by 300 a cycle, from a base of 150.
            return 100 + 50 * s + 50 * (3 * s / (4 + s)) * 10.0 * cycle;
        });
        TProcessChain& chain = manager.OpenRun(builder.Build());
        TEnzymKinObj settings(2);
        settings.EnzymEquation = EE_LINEWEAVER;
        settings.UnitString = "µmol";
        settings.SetCoeffEntered(true);
        // Index 1 is group B, so only B gets 50 and A keeps the 1 that is expected below.
        settings.SetCoeffFactor(1, 50);
        // AddRange returns an ID; the settings need the range itself, so it is looked up in the
        // chain afterwards.
        settings.Range = chain.Ranges().FindByID(chain.AddRange(1, 4));
        settings.EnzymeDilutions = c.dilutions;
        settings.DilutionGroups = c.groups;
        auto* enzyme = AddProcess<TEnzymKinProcess>(chain, RootOf(chain)->GetID(), settings);
        ASSERT_EQ(enzyme->GetValidGroupCount(), 2);
        KeptWorkbooks kept;
        {
            TExcelExporter exporter;
            EXPECT_TRUE(exporter.ExportFitResults(THeaderInfo(), {enzyme}));
        }
        const Workbook& book = *kept.Books.at(0);
        const QStringList dilutions = placesOf(book, 0, "Enzyme Dilution Factor");
        const QStringList coefficients = placesOf(book, 0, "Extinction Coefficient");
        ASSERT_EQ(dilutions.size(), 2);
        ASSERT_EQ(coefficients.size(), 2);
        // The places come in sheet order, and the first is taken as group A's. Row and column are
        // read back from "row,col", so the check does not depend on how many parameter rows stand
        // above.
        for (int g = 0; g < 2; ++g) {
            const int row = dilutions[g].section(',', 0, 0).toInt();
            const int col = dilutions[g].section(',', 1).toInt();
            EXPECT_EQ(CellText(book, 0, row, col + 1), c.shown[g]) << g;
            EXPECT_EQ(coefficients[g], QStringLiteral("%1,%2").arg(row + 1).arg(col));
            EXPECT_EQ(CellText(book, 0, row + 1, col + 1), g == 0 ? "1" : "50"); // by the group's letter
        }
    }
}
