// The data table's printout on a recording page sink, over the table controller of three samples in
// triplicates.
#include "views/widgets/TablePrint.h"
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
    // A page with hardly any room beside the well columns, so each data column is a block of its own, and as
    // low as a few rows.
    int fixedWidth = 0;
    for (int i = 0; i < 3; ++i)
        fixedWidth += controller.Columns()[size_t(i)].Width;
    TFakePageSink narrow {int(fixedWidth * 1.3) + 10, 150};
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
    const QRect wells(0, 0, fixedWidth, first.height());
    EXPECT_EQ(narrow.Parts[size_t(perBlock)].Bitmap.copy(wells), first.copy(wells));
    EXPECT_EQ(narrow.Parts[size_t(2 * perBlock)].Bitmap.copy(wells), first.copy(wells));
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

// A page with less room beside the well columns than a data column is wide (a long caption widens it): the
// column is narrowed to the room, so its right grid line and its right-aligned values stay on the part.
TEST_F(TablePrint, AColumnWiderThanTheRoomIsNarrowedToIt)
{
    controller.Rebuild();
    int fixedWidth = 0;
    for (int i = 0; i < 3; ++i)
        fixedWidth += controller.Columns()[size_t(i)].Width;
    TFakePageSink narrow {int(fixedWidth * 1.3) + controller.Columns()[3].Width / 3, 1000};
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
}

TEST_F(TablePrint, HeadersNoteAndGroupRows)
{
    controller.Rebuild();
    const int dataLeft = [&] {
        int x = 0;
        for (int i = 0; i < 3; ++i)
            x += int(controller.Columns()[size_t(i)].Width * (QGuiApplication::font().pointSizeF() + 2)
                     / QGuiApplication::font().pointSizeF())
                + 2;
        return x;
    }();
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
}
