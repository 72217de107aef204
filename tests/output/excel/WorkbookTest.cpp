// The workbook model: sheets in the spreadsheet's order, cells that keep numbers and texts apart, formats composed
// range by range, the format's limits, and the save that replaces a file atomically or leaves it as it was.
#include "output/excel/Workbook.h"

#include "core/StringUtils.h"
#include "platform/FileFailureHook.h"
#include "tests/output/excel/ExcelTestSupport.h"
#include "tests/support/ScopedNumericLocale.h"
#include "tests/support/XlsxParts.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>
#include <thread>

using namespace kivo;
using namespace kivo::test;

// Each case replays a list of adds on a fresh book and checks both the order and the current
// sheet. "Before a current one in the middle" runs A, then B before A (B, A), C after B (B, C, A),
// and D before C, which gives B, D, C, A with D current.
TEST(Workbook, SheetsTakeTheSpreadsheetsPlacesAndTheAddedOneBecomesCurrent)
{
    const struct {
        const char* what;
        // The flag is the second argument of AddSheet: true places the sheet right after the
        // current one, false right before it. For a first sheet it makes no difference, as "500
        // nm" is added with true and "A" with false.
        std::vector<std::pair<QString, bool>> adds; // name, after current
        QStringList order;
        QString current;
    } cases[] = {
        {"the first alone", {{"A", false}}, {"A"}, "A"},
        {"before the current one", {{"A", false}, {"B", false}}, {"B", "A"}, "B"},
        {"after the current one", {{"A", false}, {"B", false}, {"C", true}}, {"B", "C", "A"}, "C"},
        {"before a current one in the middle", {{"A", false}, {"B", false}, {"C", true}, {"D", false}},
            {"B", "D", "C", "A"}, "D"},
        {"added last first reads ascending", {{"Cycle 3", false}, {"Cycle 2", false}, {"Cycle 1", false}},
            {"Cycle 1", "Cycle 2", "Cycle 3"}, "Cycle 1"},
        {"after current follows it", {{"500 nm", true}, {"600 nm", true}, {"700 nm", true}},
            {"500 nm", "600 nm", "700 nm"}, "700 nm"},
    };
    // Names are unique only within one book, so each case needs its own.
    for (const auto& c : cases) {
        Workbook book;
        for (const auto& [name, after] : c.adds)
            EXPECT_TRUE(book.AddSheet(name, after)) << c.what;
        EXPECT_EQ(SheetNames(book), c.order) << c.what;
        EXPECT_EQ(book.SheetName(book.CurrentSheet()), c.current) << c.what;
    }
}

TEST(Workbook, RefusesNamesTheFormatRefusesAndNamesInUse)
{
    Workbook book;
    // With no sheet there is no current index, and CellAt hands back an invalid range instead of
    // failing.
    EXPECT_EQ(book.CurrentSheet(), -1);
    EXPECT_FALSE(book.CellAt(0, 0).IsValid()); // nothing to write into yet
    ASSERT_TRUE(book.AddSheet(QStringLiteral("Data"), false));
    // The refused names are an empty one, one of 32 characters, two with a reserved character, two
    // with an apostrophe at an end, and two that differ from "Data" only in case.
    for (const QString& name : {QString(), QString(32, QLatin1Char('x')), QStringLiteral("a[b"), QStringLiteral("a:b"),
             QStringLiteral("'quoted"), QStringLiteral("quoted'"), QStringLiteral("DATA"), QStringLiteral("data")})
        EXPECT_FALSE(book.AddSheet(name, false)) << name.toStdString();
    // A refused add must leave the sheet list as it was.
    EXPECT_EQ(SheetNames(book), QStringList {"Data"});
    // These names lie just inside the rules: 31 characters is the longest length taken, a single
    // space counts as a name, and an apostrophe is allowed between other characters.
    EXPECT_TRUE(book.AddSheet(QString(31, QLatin1Char('x')), false));
    EXPECT_TRUE(book.AddSheet(QStringLiteral(" "), false));
    EXPECT_TRUE(book.AddSheet(QStringLiteral("it's"), false));
}

TEST(Workbook, CellsKeepNumbersAsNumbersAndEveryTextAsText)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        // Every number is stored as a double, so the int -3 comes back as -3.0. 2^40 exceeds 32
        // bits but a double holds it exactly. NaN, infinity, an empty text and the null values
        // leave the cell empty, and a text of 40000 characters is cut to MaxTextLength.
        QVariant given;
        QVariant stored; // invalid: an empty cell
    } cases[] = {
        {1.5, 1.5},
        {-3, -3.0},
        {qint64(1) << 40, double(qint64(1) << 40)},
        {QStringLiteral("=1+1"), QStringLiteral("=1+1")},
        {QStringLiteral("1-2"), QStringLiteral("1-2")},
        {QStringLiteral("12.5"), QStringLiteral("12.5")}, // a text stays a text, whatever it looks like
        {QStringLiteral("01.02.2024"), QStringLiteral("01.02.2024")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("@SUM(A1)")},
        {nan, QVariant()},
        {std::numeric_limits<double>::infinity(), QVariant()},
        {QString(), QVariant()},
        {QVariant(), QVariant()},
        {NullVariant(), QVariant()},
        {QString(40000, QLatin1Char('y')), QString(Workbook::MaxTextLength, QLatin1Char('y'))},
    };
    Workbook book;
    ASSERT_TRUE(book.AddSheet(QStringLiteral("Values"), false));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Case i goes into row i of column 0. Value takes the sheet index first, then row and
        // column.
        book.CellAt(int(i), 0).SetValue(cases[i].given);
        const QVariant stored = book.Value(0, int(i), 0);
        EXPECT_EQ(stored.isValid(), cases[i].stored.isValid()) << i;
        if (cases[i].stored.isValid()) {
            // The type is compared on its own because QVariant treats an int -3 and a double -3.0
            // as equal, so the value check alone would miss a number stored as an int.
            EXPECT_EQ(stored.typeId(), cases[i].stored.typeId()) << i;
            EXPECT_EQ(stored, cases[i].stored) << i;
        }
    }
    // Clearing a value keeps the cell's format.
    const CellRange cell = book.CellAt(0, 1);
    cell.SetValue(2);
    cell.SetBold(true);
    // An empty text removes the value 2 but not the cell's entry, so the bold set before it
    // survives.
    cell.SetValue(QString());
    EXPECT_FALSE(book.Value(0, 0, 1).isValid());
    EXPECT_TRUE(book.FormatAt(0, 0, 1).bold);
}

TEST(Workbook, RangeCallsComposeEachCellsFormat)
{
    Workbook book;
    ASSERT_TRUE(book.AddSheet(QStringLiteral("F"), false));
    // The arguments are first row, first column, last row and last column, counted from zero with
    // both ends included.
    const CellRange block = book.Range(1, 1, 3, 3); // B2:D4
    block.SetValues({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    block.SetBold(true);
    // Only row 1 is centred, so the cell at (2, 2) must still report the general alignment below.
    book.Range(1, 1, 1, 3).SetAlignment(Workbook::AlignCenter);
    // An outer edge belongs to the outline of the whole range and not to each cell: the top line
    // reaches row 1 only, which is why the middle cell has no top line.
    for (int edge : {Workbook::EdgeLeft, Workbook::EdgeTop, Workbook::EdgeRight, Workbook::EdgeBottom})
        block.SetEdge(edge, Workbook::LineThin);
    // The inside vertical lines run between the columns, so (1, 1) gets a right line and (2, 2)
    // one on both sides. No inside horizontal line is set, so (1, 1) has no bottom line.
    block.SetEdge(Workbook::EdgeInsideVertical, Workbook::LineThin);
    // This replaces the thin bottom line that the block's outline gave to row 3.
    book.Range(3, 1, 3, 3).SetEdge(Workbook::EdgeBottom, Workbook::LineMedium);
    book.CellAt(2, 2).SetLightUpPattern();
    book.CellAt(2, 2).SetFontName(QStringLiteral("Courier New"));
    book.CellAt(2, 3).SetWrapText(true);
    // A width belongs to the column, whichever row the range names. Columns 1 and 2 get 21, while
    // column 3 reports -1 because no width was set.
    book.Range(0, 1, 0, 2).SetColumnWidth(21);

    auto format = [&](int row, int col) { return book.FormatAt(0, row, col); };
    const Workbook::Format topLeft = format(1, 1);
    EXPECT_TRUE(topLeft.bold);
    EXPECT_EQ(topLeft.alignment, Workbook::AlignCenter);
    EXPECT_EQ(topLeft.left, Workbook::LineThin);
    EXPECT_EQ(topLeft.top, Workbook::LineThin);
    EXPECT_EQ(topLeft.right, Workbook::LineThin); // the inner line beside it
    EXPECT_EQ(topLeft.bottom, Workbook::LineNone);
    const Workbook::Format middle = format(2, 2);
    EXPECT_EQ(middle.alignment, Workbook::AlignGeneral);
    EXPECT_EQ(middle.left, Workbook::LineThin);
    EXPECT_EQ(middle.right, Workbook::LineThin);
    EXPECT_EQ(middle.top, Workbook::LineNone);
    EXPECT_TRUE(middle.lightUpPattern);
    EXPECT_EQ(middle.fontName, "Courier New");
    EXPECT_TRUE(format(2, 3).wrapText);
    EXPECT_EQ(format(3, 2).bottom, Workbook::LineMedium); // the later call wins
    EXPECT_EQ(format(0, 0), Workbook::Format());
    EXPECT_EQ(book.ColumnWidth(0, 1), 21);
    EXPECT_EQ(book.ColumnWidth(0, 3), -1);
    EXPECT_EQ(book.Value(0, 3, 3).toDouble(), 9);
}

TEST(Workbook, WritesBeyondTheFormatsLimitsAreLeftOut)
{
    Workbook book;
    // A limit of 256 leaves columns 0 to 255, so the first write below hits the last column and
    // the second falls just outside.
    book.SetColumnLimit(256);
    ASSERT_TRUE(book.AddSheet(QStringLiteral("L"), false));
    book.CellAt(0, 255).SetValue(1);
    book.CellAt(0, 256).SetValue(2);
    book.CellAt(-1, 0).SetValue(3);
    // Rows count from zero, so MaxRows is itself the first row past the end.
    book.CellAt(Workbook::MaxRows, 0).SetValue(4);
    // A range that crosses the limit is clipped, not dropped: of columns 250 to 300 only 250 to
    // 255 are written, which makes six cells.
    book.Range(1, 250, 1, 300).SetValue(5);
    EXPECT_EQ(book.Value(0, 0, 255).toDouble(), 1);
    EXPECT_FALSE(book.Value(0, 0, 256).isValid());
    EXPECT_EQ(FilledColumns(book, 0, 1), 6);
    // One cell in row 0 and six in row 1: the writes left out create no cells either.
    EXPECT_EQ(book.CellCount(), 7);
}

TEST(Workbook, SaveReplacesTheFileAndAFailedOneLeavesItAsItWas)
{
    TempDir dir;
    const QString path = dir.FilePath(QStringLiteral("book.xlsx"));
    const QByteArray old("the workbook before");
    dir.WriteFile(QStringLiteral("book.xlsx"), old);
    Workbook book;
    ASSERT_TRUE(book.AddSheet(QStringLiteral("S"), false));
    book.CellAt(0, 0).SetValue(QStringLiteral("text"));

    // A save can fail while the content is written or when the finished file is moved into place.
    // The old bytes must survive both.
    for (FileCall call : {FileCall::Write, FileCall::Rename}) {
        ScopedFileFailure failure(call, 1);
        QString error;
        EXPECT_FALSE(book.Save(path, &error)) << fileCallName(call);
        EXPECT_FALSE(error.isEmpty()) << error.toStdString();
        // Without this check the loop could pass for a failure that the hook never caused.
        EXPECT_TRUE(failure.fired());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), old) << fileCallName(call);
        // Hidden files are listed too, so a temporary file left behind by the failed save would
        // show up here.
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList {"book.xlsx"});
    }

    int lastProgress = 0;
    QString error;
    // The callback gets the work done and the total, and the last report must have both equal for
    // the percentage to end at 100.
    ASSERT_TRUE(book.Save(path, &error, [&](int done, int total) { lastProgress = done * 100 / total; }))
        << error.toStdString();
    EXPECT_EQ(lastProgress, 100);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("PK")); // a zip container
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList {"book.xlsx"});

    // A book without sheets cannot be saved, and the refusal must not leave an empty file at the
    // path.
    Workbook empty;
    EXPECT_FALSE(empty.Save(dir.FilePath(QStringLiteral("none.xlsx")), &error));
    EXPECT_FALSE(QFile::exists(dir.FilePath(QStringLiteral("none.xlsx"))));
}

// Under a locale with a decimal comma the file still holds numbers as the format writes them ("0.0498", never
// "0,0498"), on the thread that saves and on another one, and the saving thread keeps its locale afterwards.
TEST(Workbook, SavedNumbersIgnoreTheSystemsDecimalComma)
{
    // The values cover small and large fractions, a negative sign, an exponent and a whole number.
    // They are compared exactly after reading, so the file must hold enough digits to give back
    // the same double.
    const double numbers[] = {0.0498, -1234.5, 1e-7, 12345678.25, 3, -0.5};
    Workbook book;
    ASSERT_TRUE(book.AddSheet(QStringLiteral("S"), false));
    for (int c = 0; c < int(std::size(numbers)); ++c)
        book.CellAt(1, c).SetValue(numbers[c]);
    // A fractional width puts a decimal separator into the column widths as well, which are
    // checked apart from the cells.
    book.Range(0, 0, 0, 1).SetColumnWidth(10.5);

    ScopedNumericLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.Active()) << "the locale de_DE.UTF-8 is missing: scripts/install-deps.sh generates it";
    // If the locale did not really bring a comma, the checks below would prove nothing.
    ASSERT_EQ(ScopedNumericLocale::DecimalPoint(), ',');
    TempDir dir;
    for (const bool otherThread : {false, true}) {
        SCOPED_TRACE(otherThread ? "saved on another thread" : "saved on this thread");
        const QString path = dir.FilePath(QStringLiteral("book.xlsx"));
        bool saved = false;
        QString error;
        // The join comes before saved and error are read, since the thread writes both by
        // reference.
        if (otherThread)
            std::thread([&] { saved = book.Save(path, &error); }).join();
        else
            saved = book.Save(path, &error);
        ASSERT_TRUE(saved) << error.toStdString();
        EXPECT_EQ(ScopedNumericLocale::DecimalPoint(), ',') << "the saving thread's locale was not put back";

        const std::vector<XlsxSheetXml> sheets = ReadXlsxSheets(path, &error);
        ASSERT_EQ(sheets.size(), 1u) << error.toStdString();
        const XlsxSheetXml& sheet = sheets[0];
        // The loop indexes the cells by position, so the counts have to agree before it starts.
        ASSERT_EQ(sheet.Cells.size(), std::size(numbers));
        for (size_t i = 0; i < std::size(numbers); ++i) {
            const XlsxCell& cell = sheet.Cells[i];
            // A number cell carries no type, whereas a text cell would have one.
            EXPECT_TRUE(cell.Type.isEmpty()) << cell.Ref.toStdString();
            EXPECT_FALSE(cell.Value.contains(u',')) << cell.Ref.toStdString() << ": " << cell.Value.toStdString();
            bool ok = false;
            EXPECT_EQ(cell.Value.toDouble(&ok), numbers[i])
                << cell.Ref.toStdString() << ": " << cell.Value.toStdString();
            EXPECT_TRUE(ok) << cell.Ref.toStdString();
        }
        // With no widths in the file the loop below would pass without checking anything.
        ASSERT_FALSE(sheet.ColumnWidths.isEmpty());
        for (const QString& width : sheet.ColumnWidths)
            EXPECT_FALSE(width.contains(u',')) << width.toStdString();
    }
}
