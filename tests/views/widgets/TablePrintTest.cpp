// The data table's printout on a recording page sink, over the table controller of three samples in
// triplicates.
#include "views/widgets/TablePrint.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/ProcessChain.h"
#include "model/PlateLayout.h"
#include "tests/support/FakePageSink.h"
#include "tests/views/table/TableControllerFixture.h"

#include <QImage>

using namespace kivo;
using namespace kivo::test;

namespace {

// Whether any pixel of the rectangle differs from white.
bool inked(const QImage& image, const QRect& area)
{
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return true;
    return false;
}

// The rows a part shows whole, each counted once: below the header's line, a line of text in the first well column
// whose value cell (between the third and the fourth column line across it) holds text too.
int rowsShown(const QImage& part)
{
    const QRgb silver = qRgb(0xC0, 0xC0, 0xC0);
    const auto isSilver = [&](int x, int y) { return (part.pixel(x, y) & 0xFFFFFF) == (silver & 0xFFFFFF); };
    const auto dark = [&](int x, int y) { return qGray(part.pixel(x, y)) < 128; };
    int top = 0;
    while (top < part.height() && !isSilver(1, top))
        ++top;
    int firstRight = 2;
    while (firstRight < part.width() && top + 3 < part.height() && !isSilver(firstRight, top + 3))
        ++firstRight;
    const auto textAt = [&](int y, int from, int to) {
        for (int x = from; x < to; ++x)
            if (dark(x, y))
                return true;
        return false;
    };
    int rows = 0;
    for (int y = top + 1; y < part.height();) {
        if (!textAt(y, 2, firstRight)) {
            ++y;
            continue;
        }
        const int y0 = y;
        while (y < part.height() && textAt(y, 2, firstRight))
            ++y;
        const int middle = (y0 + y) / 2;
        std::vector<std::pair<int, int>> lines;
        for (int x = 0; x < part.width(); ++x)
            if (isSilver(x, middle)) {
                if (lines.empty() || x > lines.back().second + 1)
                    lines.emplace_back(x, x);
                else
                    lines.back().second = x;
            }
        bool value = false;
        for (int v = y0; v < y && lines.size() >= 4 && !value; ++v)
            value = textAt(v, lines[2].second + 1, lines[3].first);
        rows += value;
    }
    return rows;
}

// The x of each column's silver line in the header's first pixel row: where each printed column ends.
std::vector<int> columnLines(const QImage& part)
{
    std::vector<int> lines;
    for (int x = 0; x < part.width(); ++x)
        if ((part.pixel(x, 1) & 0xFFFFFF) == 0xC0C0C0 && (lines.empty() || x > lines.back() + 1))
            lines.push_back(x);
    return lines;
}

class TablePrint : public TableControllerFixture {
protected:
    // Three data rows, so three data columns.
    void threeColumns()
    {
        for (const char* title : {"Second", "Third"}) {
            rows.AddRow(0x20, true);
            rows.SetRow(rows.Count() - 1, true, &object);
            rows.SetTitle(rows.Count() - 1, QString::fromLatin1(title));
        }
        controller.SetRows(&rows);
    }
    // The parts as pictures when KIVO_SHOTS_DIR names a folder.
    static void save(const TFakePageSink& pages, const QString& name)
    {
        const QString folder = qEnvironmentVariable("KIVO_SHOTS_DIR");
        for (size_t i = 0; !folder.isEmpty() && i < pages.Parts.size(); ++i)
            pages.Parts[i].Bitmap.save(QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(i));
    }
    QStringList titles() const
    {
        QStringList out;
        for (const auto& part : sink.Parts)
            out << part.Title;
        return out;
    }
    TFakePageSink sink {700, 1000};
};

} // namespace

TEST_F(TablePrint, OnePartObeysTheNewPageFlag)
{
    controller.Rebuild();
    for (bool newPage : {false, true}) {
        sink.Parts.clear();
        EXPECT_EQ(PrintTableView(controller, &sink, newPage, ptScreen, false), prPlaced);
        ASSERT_EQ(titles(), QStringList {"Table View"});
        EXPECT_EQ(sink.Parts[0].ClosePage, newPage);
        EXPECT_LT(sink.Parts[0].UsedHeight, sink.Parts[0].Bitmap.height());
    }
}

TEST_F(TablePrint, BlocksOfPartsEachFromTheFirstRow)
{
    threeColumns();
    controller.Rebuild();
    ASSERT_EQ(controller.Columns().size(), 6u);
    // Where the printed well columns end and how wide a value column prints, from a page that holds them all.
    ASSERT_EQ(PrintTableView(controller, &sink, false, ptScreen, false), prPlaced);
    const std::vector<int> lines = columnLines(sink.Parts[0].Bitmap);
    ASSERT_GE(lines.size(), 4u);
    const int fixedWidth = lines[2] + 1;
    const int valueWidth = lines[3] - lines[2];
    // A page with room beside the well columns for one value column only, so each is a block of its own, and as
    // low as a few rows.
    TFakePageSink narrow {fixedWidth + 4 + valueWidth + 5, 150};
    ASSERT_EQ(PrintTableView(controller, &narrow, false, ptScreen, false), prPlaced);
    save(narrow, QStringLiteral("table-blocks"));
    const int parts = int(narrow.Parts.size());
    ASSERT_EQ(parts % 3, 0) << "every block has as many parts";
    ASSERT_GT(parts, 3) << "the rows need more than one part";
    for (int i = 0; i < parts; ++i) {
        const auto& part = narrow.Parts[size_t(i)];
        EXPECT_EQ(part.Title, QStringLiteral("Table View - part %1").arg(i + 1));
        EXPECT_EQ(part.ClosePage, i + 1 < parts);
        if (i + 1 < parts) {
            EXPECT_EQ(part.UsedHeight, part.Bitmap.height()) << "a closed part keeps its whole height";
        }
    }
    // Each block starts again with row A1: the first parts of the blocks show the same well columns.
    const int perBlock = parts / 3;
    const QImage& first = narrow.Parts[0].Bitmap;
    const QRect wells(0, 0, fixedWidth - 1, first.height());
    EXPECT_EQ(narrow.Parts[size_t(perBlock)].Bitmap.copy(wells), first.copy(wells));
    EXPECT_EQ(narrow.Parts[size_t(2 * perBlock)].Bitmap.copy(wells), first.copy(wells));
    int shown = 0;
    for (const auto& part : narrow.Parts) {
        EXPECT_GE(rowsShown(part.Bitmap), 1) << part.Title.toStdString();
        shown += rowsShown(part.Bitmap);
    }
    EXPECT_EQ(shown, 3 * 9) << "each block shows the nine wells";
}

// Data columns print as wide as their values and caption words need, not as wide as the screen shows their whole
// caption: a page that holds one screen-wide value column beside the well columns holds all three, the captions
// wrapped, every value whole.
TEST_F(TablePrint, APageHoldsAsManyValueColumnsAsItsWidthAllows)
{
    threeColumns();
    controller.Rebuild();
    ASSERT_EQ(controller.Columns().size(), 6u);
    int fixedWidth = 0;
    for (int i = 0; i < 3; ++i)
        fixedWidth += controller.Columns()[size_t(i)].Width;
    // The screen width of a value column grows with its caption, as a long one does on screen.
    for (size_t i = 3; i < 6; ++i)
        controller.ColumnSizeChanged(int32_t(i), 200);
    TFakePageSink page {int(fixedWidth * 1.3) + 300, 1000};
    ASSERT_EQ(PrintTableView(controller, &page, false, ptScreen, false), prPlaced);
    save(page, QStringLiteral("table-three-columns"));
    ASSERT_EQ(page.Parts.size(), 1u) << "one block holds the three value columns";
    EXPECT_EQ(page.Parts[0].Title, QStringLiteral("Table View"));
}

// A page with less room beside the well columns than a data column is wide (a long caption word widens it): the
// column is narrowed to the room, its caption word broken, so its right grid line and its right-aligned values stay
// on the part.
TEST_F(TablePrint, AColumnWiderThanTheRoomIsNarrowedToIt)
{
    rows.SetTitle(0, QStringLiteral("Blankcorrectedrawdataofthestandards"));
    controller.Rebuild();
    ASSERT_EQ(PrintTableView(controller, &sink, false, ptScreen, false), prPlaced);
    const std::vector<int> lines = columnLines(sink.Parts[0].Bitmap);
    ASSERT_GE(lines.size(), 4u);
    const int fixedWidth = lines[2] + 1;
    TFakePageSink narrow {fixedWidth + 4 + (lines[3] - lines[2]) / 2, 1000};
    ASSERT_EQ(PrintTableView(controller, &narrow, false, ptScreen, false), prPlaced);
    save(narrow, QStringLiteral("table-narrowed"));
    ASSERT_EQ(narrow.Parts.size(), 1u);
    const QImage& part = narrow.Parts[0].Bitmap;
    const int used = narrow.Parts[0].UsedHeight;
    bool rightLine = false;
    for (int x = part.width() - 8; x < part.width() && !rightLine; ++x) {
        int inkedRows = 0;
        for (int y = 0; y < used; ++y)
            inkedRows += (part.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        rightLine = inkedRows > used * 3 / 4;
    }
    EXPECT_TRUE(rightLine) << "the data column ends on the part";
    EXPECT_EQ(rowsShown(part), 9) << "every value whole";
}

// The widths on screen do not reach the printout: a "Content" column widened there leaves the page to the values, one
// squeezed there (and a squeezed value column) still prints every text whole, so the parts are the same. No text
// runs into the line that ends its cell.
TEST_F(TablePrint, ScreenWidthsNeitherWidenNorClipThePrintedColumns)
{
    threeColumns();
    controller.Rebuild();
    ASSERT_EQ(PrintTableView(controller, &sink, false, ptScreen, false), prPlaced);
    const int used = sink.Parts[0].UsedHeight;
    const QImage plain = sink.Parts[0].Bitmap.copy(0, 0, sink.Parts[0].Bitmap.width(), used);
    const std::vector<int> lines = columnLines(plain);
    ASSERT_EQ(lines.size(), 6u) << "three well columns and three value columns on one part";
    const auto dark = [](QRgb pixel) { return qGray(pixel) < 100; };
    for (const int line : lines)
        for (int y = used / 3; y < used - 2; ++y)
            EXPECT_FALSE(dark(plain.pixel(line - 1, y))) << "a text touches the line at " << line << ", row " << y;
    for (const int screen : {4, 250, 600}) {
        SCOPED_TRACE(screen);
        controller.ColumnSizeChanged(2, screen);
        controller.ColumnSizeChanged(3, screen);
        sink.Parts.clear();
        ASSERT_EQ(PrintTableView(controller, &sink, false, ptScreen, false), prPlaced);
        ASSERT_EQ(sink.Parts.size(), 1u);
        ASSERT_EQ(sink.Parts[0].UsedHeight, used);
        EXPECT_EQ(sink.Parts[0].Bitmap.copy(0, 0, plain.width(), used), plain);
    }
}

TEST_F(TablePrint, HeadersNoteAndGroupRows)
{
    controller.Rebuild();
    ASSERT_EQ(PrintTableView(controller, &sink, false, ptScreen, false), prPlaced);
    const std::vector<int> lines = columnLines(sink.Parts[0].Bitmap);
    ASSERT_GE(lines.size(), 3u);
    const int dataLeft = lines[2] + 1;
    // The data header takes its row's colour unless black and white: its top right corner is ink or paper.
    const QRect corner(dataLeft + 20, 1, 8, 3);
    for (bool blackAndWhite : {false, true}) {
        sink.Parts.clear();
        ASSERT_EQ(PrintTableView(controller, &sink, false, ptScreen, blackAndWhite), prPlaced);
        EXPECT_EQ(inked(sink.Parts[0].Bitmap, corner), !blackAndWhite) << "black and white " << blackAndWhite;
    }
    const int plain = sink.Parts[0].UsedHeight;

    // A deactivated well: the note adds its line.
    dynamic_cast<TProcessChain*>(manager.GetChain(-1))->PlateManager()->GetPlate(0)->FindWell("A02")->SetState(1);
    controller.SetShowUnusedWells(true);
    controller.SetShowUnusedWells(false);
    ASSERT_TRUE(controller.HasDeactivated());
    sink.Parts.clear();
    ASSERT_EQ(PrintTableView(controller, &sink, false, ptScreen, false), prPlaced);
    const int withNote = sink.Parts[0].UsedHeight;
    EXPECT_GT(withNote, plain + 5);
    EXPECT_TRUE(inked(sink.Parts[0].Bitmap, QRect(0, plain, sink.Parts[0].Bitmap.width(), withNote - plain)));

    // Grouped by content: three group rows more (on a page of its own, so that they fit one part).
    controller.GroupByColumns({viewColumn(QStringLiteral("Content"))});
    ASSERT_EQ(controller.DisplayRows().Rows().size(), 12u);
    TFakePageSink grouped {700, 1000};
    ASSERT_EQ(PrintTableView(controller, &grouped, false, ptScreen, false), prPlaced);
    save(grouped, QStringLiteral("table-grouped"));
    ASSERT_EQ(grouped.Parts.size(), 1u);
    EXPECT_GT(grouped.Parts[0].UsedHeight, withNote);
}

TEST_F(TablePrint, RefusedPagesStopAndEmptyPagesPrintNothing)
{
    controller.Rebuild();
    sink.PageLimit = 0;
    EXPECT_EQ(PrintTableView(controller, &sink, false, ptScreen, false), prPageLimit);
    EXPECT_EQ(sink.Refused, 1);

    TFakePageSink empty {0, 0};
    EXPECT_EQ(PrintTableView(controller, &empty, false, ptScreen, false), prNothingToPrint);
    EXPECT_TRUE(empty.Parts.empty());

    // A page too narrow for the well columns and a value column, even at their narrowest: nothing is printed and
    // the user is told why.
    ScopedScriptedMessageBoxes boxes;
    TFakePageSink slim {60, 1000};
    EXPECT_EQ(PrintTableView(controller, &slim, false, ptScreen, false), prNothingToPrint);
    EXPECT_TRUE(slim.Parts.empty());
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Last().Text.startsWith("The table cannot be printed")) << boxes.Last().Text.toStdString();
}

// The well columns leave a few pixels, or none, beside them on an A4 page at 300 dpi, for a value column with a
// long caption, and on a page lower than that caption wraps to: the header still leaves rows on the page, and
// every part of every block shows rows with their values, the nine wells once per block.
TEST_F(TablePrint, EveryPartShowsRowsAtEveryContentWidth)
{
    rows.SetTitle(0, QStringLiteral("Blank corrected raw data (485, 520 A/B) of the standards and the samples 1"));
    controller.Rebuild();
    ASSERT_EQ(controller.Columns().size(), 4u);
    ASSERT_GE(controller.Columns()[3].Header.Caption.size(), 73);
    for (const int height : {3236, 400})
        for (const int content : {100, 300, 420, 439, 445, 452, 459, 480, 560, 700, 900}) {
            SCOPED_TRACE(QStringLiteral("Content %1 px, page %2 px high").arg(content).arg(height).toStdString());
            controller.ColumnSizeChanged(2, content);
            TFakePageSink page {2244, height};
            ASSERT_EQ(PrintTableView(controller, &page, false, ptPrinter, false), prPlaced);
            save(page, QStringLiteral("table-content-%1-%2").arg(content).arg(height));
            int shown = 0;
            for (size_t i = 0; i < page.Parts.size(); ++i) {
                const int rowsOfPart = rowsShown(page.Parts[i].Bitmap);
                EXPECT_GE(rowsOfPart, 1) << "part " << i + 1 << " of " << page.Parts.size() << " shows no row";
                shown += rowsOfPart;
            }
            EXPECT_EQ(shown, 9);
        }
}
