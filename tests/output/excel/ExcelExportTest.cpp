// The export's base: sheet names, the controller's sheets, rows of values, the header block, the block values,
// and the display target that writes process descriptions into cells.
#include "output/excel/ExcelExport.h"

#include "core/formats/FormatSettings.h"
#include "output/OutputContracts.h"
#include "tests/output/excel/ExcelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kivo;
using namespace kivo::test;

namespace {

// An exporter whose descriptions begin at a fixed cell.
class FixedDescriptionExporter : public TExcelExporter {
public:
    // Cells are addressed column first, so this is column 4 in row 1, whatever range the caller
    // passes.
    CellRange GetDescriptionCell(const CellRange&) override { return Controller->GetCell(4, 1); }
};

} // namespace

TEST(CleanSheetName, GivesNamesTheWorkbookTakes)
{
    // A forbidden character becomes a blank and is not removed, so "]: " turns into three blanks.
    // Ranges are shortened before the cut to 31 characters: the last name loses its second "Cycle"
    // first and therefore keeps "kinet", which an earlier cut would have lost. "Interval" is
    // abbreviated only in a range.
    const struct {
        QString given;
        QString cleaned;
    } cases[] = {
        {"", " "},
        {QString(40, QLatin1Char('n')), QString(31, QLatin1Char('n'))},
        {"Data [1]: a/b", "Data  1   a b"},
        {"x*y?z\\w", "x y z w"},
        {"Cycle 1 - Cycle 12", "Cycle 1 - 12"},
        {"Interval 1 - Interval 30", "Intvl. 1 - 30"},
        {"Interval 5", "Interval 5"},
        {"500 - 700 nm", "500 - 700 nm"},
        {"Cycle 1 - Cycle 110 of the long kinetic run", "Cycle 1 - 110 of the long kinet"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanSheetName(c.given), c.cleaned) << c.given.toStdString();
}

TEST(ExcelController, NamesInUseGetANumberWithinTheLengthAndTheFirstSheetStartsTheWorkbook)
{
    // Collects the workbooks that controllers hand on when they end, which is why the controller
    // below lives in a scope of its own.
    KeptWorkbooks kept;
    {
        TExcelController controller;
        // The workbook is created by the first AddSheet; until then even cell (0, 0) is invalid.
        EXPECT_FALSE(controller.WorkbookCreated());
        EXPECT_FALSE(controller.GetCell(0, 0).IsValid());
        const QString long31(31, QLatin1Char('L'));
        for (const QString& name : {QStringLiteral("Plate"), QStringLiteral("Plate"), QStringLiteral("plate"),
                 QStringLiteral("Plate (2)"), long31, long31 + QStringLiteral("more"), QStringLiteral("'Quoted'"),
                 QStringLiteral("Data: a"), QStringLiteral("Data/ a")})
            EXPECT_TRUE(controller.AddSheet(name, true)) << name.toStdString();
        EXPECT_TRUE(controller.WorkbookCreated());
        // Names are compared after cleaning and without regard to case. "plate" finds both "Plate"
        // and "Plate (2)" taken and gets (3). The requested "Plate (2)" meets a generated name and
        // gets a number of its own. The name with "more" is cut to 31 characters, which is taken,
        // so it gives up four more for " (2)": 27 + 4 = 31. "Data: a" and "Data/ a" differ only
        // until they are cleaned.
        EXPECT_EQ(SheetNames(*controller.GetWorkbook()),
            (QStringList {"Plate", "Plate (2)", "plate (3)", "Plate (2) (2)", long31, long31.left(27) + " (2)",
                " Quoted ", "Data  a", "Data  a (2)"}));
        EXPECT_FALSE(controller.IsColumnLimited());
        controller.SetColumnLimit(256);
        EXPECT_TRUE(controller.IsColumnLimited());
    }
    // The end of the scope has handed on the workbook, once for all its sheets.
    ASSERT_EQ(kept.Books.size(), 1u);
    {
        TExcelController unused; // no sheet: nothing is handed on
    }
    EXPECT_EQ(kept.Books.size(), 1u);
}

TEST(ExcelExporter, WriteRowSkipsEmptyValuesAndAlwaysMovesDown)
{
    KeptWorkbooks kept;
    TExcelExporter exporter;
    ASSERT_TRUE(exporter.AddSheet(QStringLiteral("Rows"), false));
    exporter.CurrentRow = 3;
    // The 2 is a number of rows to skip before writing: 3 + 2 = row 5 is the target, and the row
    // moves on to 6 although none of the four values is written. Null values, empty text and "nan"
    // in any case count as empty.
    exporter.WriteRow({0, 1, 2, 3}, {QString(), QStringLiteral("nan"), QStringLiteral("NaN"), QVariant()}, 2, true);
    EXPECT_EQ(exporter.CurrentRow, 6);
    exporter.WriteRow({0, 1, 2}, {QStringLiteral("a"), 2.5, QStringLiteral("NAN")}, 0, true);
    EXPECT_EQ(exporter.CurrentRow, 7);
    exporter.WriteRow({4}, {QStringLiteral("plain")}, 0, false);
    const Workbook& book = *exporter.Controller->GetWorkbook();
    // FilledCells lists row before column, the reverse of GetCell. The 2.5 is written beside the
    // "NAN" that is left out.
    EXPECT_EQ(FilledCells(book, 0), (QStringList {"6,0=a", "6,1=2.5", "7,4=plain"}));
    EXPECT_TRUE(book.FormatAt(0, 6, 0).bold);
    EXPECT_FALSE(book.FormatAt(0, 5, 0).bold); // skipped cells are not touched
    EXPECT_FALSE(book.FormatAt(0, 7, 4).bold);
}

TEST(ExcelExporter, HeaderBlockWritesTheRunsInformationRowByRow)
{
    THeaderInfo plain;
    plain.User = "Operator1";
    plain.Path = "C:\\Users\\Operator1\\Data";
    plain.TestName = "=HYPERLINK(\"x\")";
    plain.Date = "2024-03-01";
    plain.Time = "14:02:33";
    // The empty ID in the middle gets no row, but the numbering counts it: "Lot 3" stays ID3 and
    // moves up to row 5.
    plain.IDs = QStringList {"Plate 7", "", "Lot 3"};
    plain.MeasurementType = "Absorbance";
    plain.DisplayModeNote = "Absorbance values are displayed as OD";
    TSpectrumHeaderInfo spectrum;
    spectrum.TestRunNo = 12;
    spectrum.RangesNote = "Used range(s): Range 1; ";
    spectrum.SetSpectrumCaption("Spectrum of A1");

    // The header is held by a pointer to the base type, so the spectrum header is not sliced and
    // its own notes still reach the sheet. Without IDs, rows 4 and 5 stay empty and the ranges
    // note is in row 6. The caption in row 8 makes this block end one row later than the plain
    // one.
    const struct {
        const THeaderInfo* header;
        QStringList cells;
        int rowAfter;
    } cases[] = {
        {&plain,
            {"2,0=User: Operator1", "2,3=Path: C:\\Users\\Operator1\\Data", "2,10=Test ID: -1",
                "3,0=Test Name: =HYPERLINK(\"x\")", "3,8=Date: 2024-03-01", "3,10=Time: 14:02:33", "4,0=ID1: Plate 7",
                "5,0=ID3: Lot 3", "6,0=Absorbance", "6,3=Absorbance values are displayed as OD"},
            8},
        {&spectrum,
            {"2,0=User: ", "2,3=Path: ", "2,10=Test ID: 12",
                "3,0=Test Name: ", "3,8=Date: ", "3,10=Time: ", "6,0=Used range(s): Range 1; ", "8,4=Spectrum of A1"},
            9},
    };
    for (const auto& c : cases) {
        // Fresh for each case, and declared outside the exporter's scope because the test name
        // arrives only when the exporter has ended.
        KeptWorkbooks kept;
        {
            TExcelExporter exporter;
            EXPECT_FALSE(exporter.WriteHeaderBlock(*c.header)); // no sheet yet
            // Set before AddSheet on purpose: a new sheet does not reset the row, and the block
            // starts in row 2.
            exporter.CurrentRow = 2;
            ASSERT_TRUE(exporter.AddSheet(QStringLiteral("Header"), false));
            EXPECT_TRUE(exporter.WriteHeaderBlock(*c.header));
            EXPECT_EQ(exporter.CurrentRow, c.rowAfter);
            const Workbook& book = *exporter.Controller->GetWorkbook();
            EXPECT_EQ(FilledCells(book, 0), c.cells);
            // Row 3, column 0 holds the test name. The plain header's begins with "=" and must be
            // stored as text, not as a formula.
            EXPECT_EQ(book.Value(0, 3, 0).typeId(), QMetaType::QString);
        }
        ASSERT_EQ(kept.TestNames.size(), 1);
        EXPECT_EQ(kept.TestNames[0], c.header->TestName); // the first header names the file
    }
}

TEST(ExcelBlocks, SetCellReadsNumbersAsTheFormatSettingsWriteThem)
{
    // The format settings are shared by the whole program, so they are saved here and put back
    // after the loop. The loop uses EXPECT and no ASSERT, since an early return would leave later
    // tests with a changed separator.
    const TFormatSettings saved = GetFormatSettings();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Text becomes a number only with the decimal separator in force: "1,5" is 1.5 under a comma
    // and stays text under a point. Blanks around the number and an exponent are accepted. "inf"
    // stays text, while "NaN" in either spelling becomes an empty string.
    const struct {
        QChar decimal;
        QVariant given;
        QVariant stored;
    } cases[] = {
        {'.', QStringLiteral("1.5"), 1.5},
        {'.', QStringLiteral(" -2.5E3 "), -2500.0},
        {'.', QStringLiteral("1,5"), QStringLiteral("1,5")},
        {',', QStringLiteral("1,5"), 1.5},
        {',', QStringLiteral("1.5"), QStringLiteral("1.5")},
        {'.', QStringLiteral("A1"), QStringLiteral("A1")},
        {'.', QStringLiteral("1-2"), QStringLiteral("1-2")},
        {'.', QStringLiteral("=1+1"), QStringLiteral("=1+1")},
        {'.', QStringLiteral("inf"), QStringLiteral("inf")},
        {'.', QStringLiteral("NaN"), QString()},
        {'.', QStringLiteral("nan"), QString()},
        {'.', 7, 7},
    };
    for (const auto& c : cases) {
        TFormatSettings settings = saved;
        settings.DecimalSeparator = c.decimal;
        SetFormatSettings(settings);
        TGridInfo grid(0, 0);
        grid.SetSize(1, 1);
        grid.SetCell(0, 0, true, c.given);
        EXPECT_EQ(grid.GetCell(0, 0), c.stored) << c.given.toString().toStdString();
        // QVariant compares numeric types by value, so an int 7 would equal a double 7.0. The type
        // is checked separately to show that a value passed as a number keeps its type.
        EXPECT_EQ(grid.GetCell(0, 0).typeId(), c.stored.typeId()) << c.given.toString().toStdString();
    }
    SetFormatSettings(saved);

    // A numeric NaN stays one in the block and arrives as an empty cell.
    KeptWorkbooks kept;
    TExcelController controller;
    ASSERT_TRUE(controller.AddSheet(QStringLiteral("NaN"), false));
    TGridInfo grid(0, 0);
    grid.SetSize(1, 2);
    grid.SetCell(0, 0, true, nan);
    grid.SetCell(0, 1, true, 3.0);
    EXPECT_TRUE(std::isnan(grid.GetCell(0, 0).toDouble()));
    // The range is given column first, from column 0 to column 1 in row 0, whereas SetSize above
    // takes rows first. Both describe one row of two cells.
    controller.GetRange(0, 0, 1, 0).SetValues(grid.Values);
    EXPECT_EQ(FilledCells(*controller.GetWorkbook(), 0), QStringList {"0,1=3"});
}

TEST(ExcelBlocks, ListPartsCarryTheirColumnsAndTheFixedOnes)
{
    TListInfo list(0, 0);
    list.Caption = "Table";
    list.SetSize(2, 6);
    int legend = 0;
    // The address of an int serves as a row object that is only copied and compared. It must not
    // be used as an IInfoObject.
    list.RowObjects = {reinterpret_cast<IInfoObject*>(&legend), nullptr};
    list.ColumnAlignments = {0, 0, 1, 1, 2, 1};
    // Values encode their origin as row * 100 + column, so 104 can only be row 1, column 4. That
    // same cell is the only one marked unused, which lets the checks below follow it into the
    // copy.
    for (int c = 0; c < 6; ++c) {
        list.ColumnCaptions[c] = QStringLiteral("C%1").arg(c);
        list.SecondCaptions[c] = c * 10;
        for (int r = 0; r < 2; ++r)
            list.SetCell(r, c, !(r == 1 && c == 4), r * 100 + c);
    }
    // Two fixed columns are followed by columns from 4 on. Five are asked for but only 4 and 5
    // exist, so the part holds the old columns 0, 1, 4 and 5, and new column 2 is old column 4.
    const std::unique_ptr<TListInfo> part = list.CopyColumnsWithFixed(2, 4, 5); // count cut to the table
    EXPECT_EQ(part->Caption, "Table");
    EXPECT_EQ(part->RowCount, 2);
    // The checks below index up to column 3, so a wrong count has to stop the test here.
    ASSERT_EQ(part->ColCount, 4);
    EXPECT_EQ(part->ColumnCaptions, (std::vector<QVariant> {"C0", "C1", "C4", "C5"}));
    EXPECT_EQ(part->SecondCaptions[2], 40);
    EXPECT_EQ(part->ColumnAlignments, (std::vector<uint8_t> {0, 0, 2, 1}));
    EXPECT_EQ(part->GetCell(1, 2), 104);
    EXPECT_EQ(part->GetCell(0, 1), 1);
    EXPECT_FALSE(part->IsCellUsed(1, 2));
    EXPECT_TRUE(part->IsCellUsed(1, 3));
    // A part takes over all rows, so the row objects match the list's without being cut.
    EXPECT_EQ(part->RowObjects, list.RowObjects);
    const std::unique_ptr<TListInfo> first = list.CopyColumns(0, 3);
    EXPECT_EQ(first->ColCount, 3);
    EXPECT_TRUE(first->Used.empty()); // its columns hold no unused cell
}

TEST(DisplayInfo, LinesGoIntoTheColumnsOfTheirPositionAndAreFramed)
{
    KeptWorkbooks kept;
    LineDescriber describer;
    {
        TExcelController controller;
        ASSERT_TRUE(controller.AddSheet(QStringLiteral("Description"), false));
        // Declared after the controller and therefore destroyed before it: the last frame is drawn
        // while the controller still has the workbook, which is handed on afterwards.
        TDisplayInfo info(&controller);
        EXPECT_EQ(info.GetWidth(), 5);
        info.SetTarget(controller.GetCell(2, 1)); // C2
        EXPECT_EQ(describer.Modes, QStringList {"on"});

        // A column covers 100 units of x, and its upper limit belongs to it: the offset is (x - 1)
        // / 100 in whole numbers, counted from the target's column 2. So 230 gives 2, column 4,
        // with 30 blanks left over; 100 stays in column 2 with 100 blanks; 101 moves to column 3
        // with one blank. The last sign position is the right end of the column used, such as 300
        // for 230. Of these texts, only the bracketed number is right-aligned.
        const struct {
            QString text;
            int32_t x;
            int row, col;
            QString written;
            int32_t lastSignPos;
            bool right;
        } lines[] = {
            {"(1.5)", 0, 1, 2, "(1.5)", 100, true},
            {"Value", 230, 2, 4, QString(30, QLatin1Char(' ')) + "Value", 300, false},
            {"=SUM(A1)", 100, 3, 2, QString(100, QLatin1Char(' ')) + "=SUM(A1)", 100, false},
            {"(x)", 101, 4, 3, " (x)", 200, false},
        };
        for (const auto& l : lines) {
            info.AddLine(l.text, l.x);
            EXPECT_EQ(info.GetLastSignPos(), l.lastSignPos) << l.text.toStdString();
            const Workbook& book = *controller.GetWorkbook();
            EXPECT_EQ(book.Value(0, l.row, l.col), QVariant(l.written)) << l.text.toStdString();
            EXPECT_EQ(book.FormatAt(0, l.row, l.col).alignment == Workbook::AlignRight, l.right)
                << l.text.toStdString();
        }
        // AddText does not move down, so the next AddLine goes to row 5. The column again follows
        // from x: 0 means the target's own column.
        info.AddText("Replaced", 0); // into the last written line
        EXPECT_EQ(controller.GetWorkbook()->Value(0, 4, 2), QVariant("Replaced"));
        // A font applies to the lines added after it and leaves those already written alone.
        info.SetFont({{QStringLiteral("Symbol"), 8, true}});
        info.AddLine("bold", 0);
        info.SetFont({{QStringLiteral("Arial"), 8, true, true}}); // bold and italic: not bold
        info.AddLine("not bold", 0);
        // Leaves row 7 empty and puts the sign position back to 0.
        info.NewLine();
        EXPECT_EQ(info.GetLastSignPos(), 0);
        // "\r\n" counts as one break, as does a lone "\r", so the three parts fill rows 8 to 10
        // without a gap.
        info.SetText("one\r\ntwo\rthree\r");
        const Workbook& book = *controller.GetWorkbook();
        EXPECT_TRUE(book.FormatAt(0, 5, 2).bold);
        EXPECT_EQ(book.FormatAt(0, 5, 2).fontName, "Symbol");
        EXPECT_FALSE(book.FormatAt(0, 6, 2).bold);
        EXPECT_EQ(book.FormatAt(0, 6, 2).fontName, "Arial");
        EXPECT_EQ(book.Value(0, 8, 2), QVariant("one"));
        EXPECT_EQ(book.Value(0, 9, 2), QVariant("two"));
        EXPECT_EQ(book.Value(0, 10, 2), QVariant("three"));
        // Line is the sheet's row for the next line, not a count from the target.
        EXPECT_EQ(info.Line, 11);

        // A new target frames the description: five columns from the target to one row below its last line.
        info.SetTarget(controller.GetCell(10, 20));
        // The frame spans columns 2 to 6 and rows 1 to 11. Only its outer edges are drawn: row 10
        // has no bottom line, and column 7 is already outside.
        EXPECT_EQ(book.FormatAt(0, 1, 2).left, Workbook::LineThin);
        EXPECT_EQ(book.FormatAt(0, 1, 6).top, Workbook::LineThin);
        EXPECT_EQ(book.FormatAt(0, 1, 6).right, Workbook::LineThin);
        EXPECT_EQ(book.FormatAt(0, 11, 2).bottom, Workbook::LineThin);
        EXPECT_EQ(book.FormatAt(0, 11, 6).bottom, Workbook::LineThin);
        EXPECT_EQ(book.FormatAt(0, 10, 6).bottom, Workbook::LineNone);
        EXPECT_EQ(book.FormatAt(0, 1, 7).left, Workbook::LineNone);
        // Goes to row 20, column 10, the new target. Its frame is still missing at this point,
        // because no further target follows.
        info.AddLine("last", 0);
    }
    // The describer is switched on once for both targets and off when the display info ends.
    EXPECT_EQ(describer.Modes, (QStringList {"on", "off"}));
    ASSERT_EQ(kept.Books.size(), 1u);
    const Workbook& book = *kept.Books[0];
    // Framed when the display info ended.
    EXPECT_EQ(book.FormatAt(0, 21, 10).bottom, Workbook::LineThin);
    // Column 14 is the last of the five that start at 10, and the bottom line checked above is in
    // row 21, one below the text.
    EXPECT_EQ(book.FormatAt(0, 20, 14).right, Workbook::LineThin);
}

TEST(ExcelExporter, DescriptionsOfNodesGoWhereTheExporterSays)
{
    // Declared before the exporters, so that both helpers outlive them and are still there when
    // the exporters end.
    KeptWorkbooks kept;
    LineDescriber describer;
    describer.Lines = {"Blank correction", "   of Raw data"};
    FixedDescriptionExporter exporter;
    ASSERT_TRUE(exporter.AddSheet(QStringLiteral("D"), false));
    exporter.WriteDescription({}, nullptr); // no node: nothing
    // Without a node the call returns before the describer is even switched on.
    EXPECT_TRUE(describer.Modes.isEmpty());
    int node = 0;
    // The describer's lines land one below the other from the cell the exporter names, with their
    // leading blanks kept.
    exporter.WriteDescription({}, reinterpret_cast<IInfoObject*>(&node));
    EXPECT_EQ(FilledCells(*exporter.Controller->GetWorkbook(), 0),
        (QStringList {"1,4=Blank correction", "2,4=   of Raw data"}));

    TExcelExporter base;
    ASSERT_TRUE(base.AddSheet(QStringLiteral("B"), false));
    base.WriteDescription({}, reinterpret_cast<IInfoObject*>(&node)); // the base has no description cell
    // The same node and describer leave this sheet empty, so a description appears only in
    // exporters that override GetDescriptionCell.
    EXPECT_TRUE(FilledCells(*base.Controller->GetWorkbook(), 0).isEmpty());
}
