// The microplate printout on a recording page sink: tables counted by their full-width grid lines, the note, the
// printer's refusal and pages too small for the smallest cells.
#include "views/widgets/PlatePrint.h"
#include "core/ProgramState.h"
#include "core/errors/AuditTrail.h"
#include "core/formats/NumberFormats.h"
#include "core/settings/ProgramOptions.h"
#include "model/PlateLayout.h"
#include "tests/support/FakePageSink.h"
#include "tests/support/gui/ScriptedPlateDataSource.h"
#include "tests/views/plate/FakePlateGrid.h"
#include "tests/views/plate/PlateCells.h"
#include "views/plate/PlateViewController.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>

namespace kivo {
namespace {

using test::FakeGrid;
using test::ScriptedPlateDataSource;

// Rows of a part that are black from x0 to x0 + w - 1 with x0 centring a run of that width: the table's
// horizontal grid lines. Found by looking for the longest black run on the part.
int tableLines(const QImage& image)
{
    int longest = 0;
    std::vector<int> runs(size_t(image.height()), 0);
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        int best = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = qGray(image.pixel(x, y)) < 64 ? run + 1 : 0;
            best = std::max(best, run);
        }
        runs[size_t(y)] = best;
        longest = std::max(longest, best);
    }
    int lines = 0;
    for (int run : runs)
        lines += longest > 20 && run >= longest - 1 ? 1 : 0;
    return lines;
}

class PlatePrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNumberFormats();
        ResetProgramState();
        ResetProgramOptions();
        source.Answer = [this](int32_t row, int32_t col) {
            ScriptedPlateDataSource::TWellAnswer answer;
            for (int i = 0; i < rows.Count(); ++i)
                answer.Lines.push_back(TValueArray {{test::MakeCell(QVariant(row * 100 + col))}});
            answer.RowContent = {CONTID_SAMPLE, CONTID_SAMPLE, CONTID_SAMPLE};
            answer.Deactivated = deactivated && row == 2 && col == 3;
            return std::optional(answer);
        };
    }

    void setPlate(int wells, int visibleRows = 1)
    {
        plate = std::make_unique<TPlate>(QStringLiteral("P"), wells);
        for (int32_t row = 1; row <= plate->RowCount(); ++row)
            for (int32_t col = 1; col <= plate->ColumnCount(); ++col)
                plate->AddWell(std::make_unique<TWell>(MakeWellName(row, col)));
        for (int i = 0; i < visibleRows; ++i)
            rows.AddRow(0x0000FF << (8 * i), true);
        rows.Renumber();
        view.SetGrid(&grid);
        view.Attach(&source, &rows);
        view.SetPlate(plate.get());
    }

    // The parts as pictures when KIVO_SHOTS_DIR names a folder.
    static void save(const TFakePageSink& pages, const QString& name)
    {
        const QString folder = qEnvironmentVariable("KIVO_SHOTS_DIR");
        for (size_t i = 0; !folder.isEmpty() && i < pages.Parts.size(); ++i)
            pages.Parts[i].Bitmap.save(QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(i));
    }
    // Table lines summed over the parts.
    int lines() const
    {
        int n = 0;
        for (const auto& part : sink.Parts)
            n += tableLines(part.Bitmap.copy(0, 0, part.Bitmap.width(), part.UsedHeight));
        return n;
    }

    FakeGrid grid;
    TRows rows;
    ScriptedPlateDataSource source;
    std::unique_ptr<TPlate> plate;
    TPlateViewController view {QStringLiteral("Plate")};
    TFakePageSink sink {760, 1000};
    bool deactivated = false;
    TPlatePrintRequest request {ptScreen};
};

TEST_F(PlatePrint, PartsAreTablesOfTheirOwnWithHeaders)
{
    struct Case {
        int wells;
        int parts;
        int tables; // each with its top line, the line under the header and one under each of its 8 rows
    };
    for (const Case& c : {Case {96, 1, 1}, Case {384, 4, 4}, Case {1536, 16, 16}}) {
        SCOPED_TRACE(c.wells);
        sink.Parts.clear();
        rows.Clear();
        setPlate(c.wells);
        request.Parts = c.parts;
        EXPECT_EQ(PrintPlateView(view, &sink, request), prPlaced);
        ASSERT_FALSE(sink.Parts.empty());
        save(sink, QStringLiteral("plate%1").arg(c.wells));
        EXPECT_EQ(lines(), c.tables * 10);
        for (const auto& part : sink.Parts)
            EXPECT_EQ(part.Title, "Microplate View");
    }
}

// The print's header cells are several times the screen's: their numbers and letters take the header font the
// print fits to them, not the screen's 11 pixels.
TEST_F(PlatePrint, HeadersTakeTheFontFittedToTheirCells)
{
    setPlate(96);
    view.RowColorsInLegend = false; // the row header's stripes in the header's face, so only its letter is dark
    auto inkHeight = [](const QImage& cell) {
        int top = cell.height(), bottom = -1;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                if (qGray(cell.pixel(x, y)) < 96) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return bottom - top + 1;
    };
    const QRect cell(0, 0, 90, 90);
    for (int32_t fontSize : {0, -40}) {
        SCOPED_TRACE(fontSize);
        const int column = inkHeight(view.BuildCellBitmap(3, 0, cell, 0, 0, 0, false, true, fontSize, 0, -1, false));
        const int row = inkHeight(view.BuildCellBitmap(0, 2, cell, 0, 0, 0, false, true, fontSize, 30, -1, false));
        if (fontSize == 0) {
            EXPECT_LT(column, 12);
            EXPECT_LT(row, 12);
        } else {
            EXPECT_GT(column, 20);
            EXPECT_GT(row, 20);
        }
    }
}

TEST_F(PlatePrint, TablePerRowGivesATableForEachRow)
{
    setPlate(96, 3);
    request.TablePerRow = true;
    EXPECT_EQ(PrintPlateView(view, &sink, request), prPlaced);
    save(sink, QStringLiteral("plate-per-row"));
    EXPECT_EQ(lines(), 3 * 10);

    // Outside value mode one table holds all rows.
    sink.Parts.clear();
    request.ViewMode = pvmColors;
    EXPECT_EQ(PrintPlateView(view, &sink, request), prPlaced);
    EXPECT_EQ(lines(), 10);
}

// The rows (y, over all parts one below the other) where a colour shows.
std::pair<int, int> colourRows(const TFakePageSink& pages, QColor colour)
{
    int first = -1;
    int last = -1;
    int offset = 0;
    for (const auto& part : pages.Parts) {
        for (int y = 0; y < part.UsedHeight; ++y)
            for (int x = 0; x < part.Bitmap.width(); ++x)
                if (part.Bitmap.pixelColor(x, y) == colour) {
                    first = first < 0 ? offset + y : first;
                    last = offset + y;
                    break;
                }
        offset += part.Bitmap.height();
    }
    return {first, last};
}

// The x of the table's vertical lines on the first part: columns black over most of the table's height.
std::vector<int> verticalLines(const QImage& image, int height)
{
    std::vector<int> runs(size_t(image.width()), 0);
    int longest = 0;
    for (int x = 0; x < image.width(); ++x) {
        int run = 0;
        for (int y = 0; y < height; ++y) {
            run = qGray(image.pixel(x, y)) < 64 ? run + 1 : 0;
            runs[size_t(x)] = std::max(runs[size_t(x)], run);
        }
        longest = std::max(longest, runs[size_t(x)]);
    }
    std::vector<int> xs;
    for (int x = 0; x < image.width(); ++x)
        if (longest > 20 && runs[size_t(x)] >= longest - 2)
            xs.push_back(x);
    return xs;
}

// Table per row: each table's legend holds its own row's picture only; the legend in the first column widens the
// printed header column by the screen's share.
TEST_F(PlatePrint, PerRowLegendPicturesAndTheLegendInTheFirstColumn)
{
    setPlate(96, 3);
    const QColor swatches[] = {QColor(0xFF, 0x00, 0xFF), QColor(0x00, 0xFF, 0xFF), QColor(0xFF, 0xFF, 0x00)};
    QWidget holder;
    QGroupBox legend(QStringLiteral(" Legend: "), &holder);
    for (int i = 0; i < 3; ++i) {
        auto* picture = new QLabel(&legend);
        QPixmap swatch(12, 12);
        swatch.fill(swatches[i]);
        picture->setPixmap(swatch);
        picture->setGeometry(4, 16 + i * 18, 12, 12);
        auto* caption = new QLabel(QStringLiteral("Row %1").arg(i + 1), &legend);
        caption->setGeometry(20, 16 + i * 18, 200, 18);
    }
    request.LegendBox = &legend;
    request.TablePerRow = true;
    TFakePageSink tall {760, 4000};
    ASSERT_EQ(PrintPlateView(view, &tall, request), prPlaced);
    save(tall, QStringLiteral("plate-per-row-legend"));
    std::pair<int, int> rowsOf[3];
    for (int i = 0; i < 3; ++i) {
        rowsOf[i] = colourRows(tall, swatches[i]);
        ASSERT_GE(rowsOf[i].first, 0) << "the picture of row " << i + 1;
        EXPECT_LT(rowsOf[i].second - rowsOf[i].first, 40) << "one picture, under its own table only";
    }
    EXPECT_LT(rowsOf[0].second, rowsOf[1].first);
    EXPECT_LT(rowsOf[1].second, rowsOf[2].first);
    // Black and white: the legend has no pictures.
    request.BlackAndWhite = true;
    tall.Parts.clear();
    ASSERT_EQ(PrintPlateView(view, &tall, request), prPlaced);
    EXPECT_LT(colourRows(tall, swatches[0]).first, 0);

    // The header column: u wide, or with the legend in the first column the grid's share of the bitmap width.
    request = TPlatePrintRequest {ptScreen};
    sink.Parts.clear();
    ASSERT_EQ(PrintPlateView(view, &sink, request), prPlaced);
    const QImage plain = sink.Parts.front().Bitmap;
    const std::vector<int> plainLines = verticalLines(plain, sink.Parts.front().UsedHeight);
    ASSERT_EQ(plainLines.size(), 14u) << testing::PrintToString(plainLines);

    for (int i = 0; i < 3; ++i)
        rows.SetTitle(i, QStringLiteral("Absorbance row %1").arg(i + 1));
    view.SetLegendInFirstColumn(true);
    ASSERT_GT(grid.FirstCol, PlateHeaderSize) << "the screen's header column holds the legend";
    sink.Parts.clear();
    ASSERT_EQ(PrintPlateView(view, &sink, request), prPlaced);
    save(sink, QStringLiteral("plate-legend-first-column"));
    const QImage wide = sink.Parts.front().Bitmap;
    const std::vector<int> wideLines = verticalLines(wide, sink.Parts.front().UsedHeight);
    ASSERT_EQ(wideLines.size(), 14u) << testing::PrintToString(wideLines);
    const int expected = int(std::lround(double(wide.width()) * grid.FirstCol / grid.Grid.width())) + 1;
    EXPECT_NEAR(wideLines[1] - wideLines[0], expected, 2);
    EXPECT_GT(wideLines[1] - wideLines[0], plainLines[1] - plainLines[0]);
    EXPECT_LT(wideLines.back(), wide.width()) << "the last column stays on the bitmap";
    EXPECT_NEAR(wideLines.front(), wide.width() - 1 - wideLines.back(), 2) << "the table is centred";
}

TEST_F(PlatePrint, TheNoteFollowsThePrintedWells)
{
    setPlate(96);
    view.HasDeactivated = true; // as the screen may have left it
    ASSERT_EQ(PrintPlateView(view, &sink, request), prPlaced);
    EXPECT_FALSE(view.HasDeactivated);
    const int without = sink.Parts.back().UsedHeight;

    deactivated = true;
    sink.Parts.clear();
    ASSERT_EQ(PrintPlateView(view, &sink, request), prPlaced);
    EXPECT_TRUE(view.HasDeactivated);
    save(sink, QStringLiteral("plate-note"));
    EXPECT_GT(sink.Parts.back().UsedHeight, without) << "the note takes its line";
}

TEST_F(PlatePrint, RefusalNoGridAndPagesTooSmall)
{
    setPlate(1536);
    request.Parts = 16;
    sink.PageLimit = 0;
    EXPECT_EQ(PrintPlateView(view, &sink, request), prPageLimit);
    EXPECT_EQ(sink.Refused, 1) << "printing stops at the first refusal";

    // A page that holds no part at the smallest cells: each part gets a page of its own and the print ends.
    TFakePageSink tiny {760, 60};
    tiny.PageLimit = 1000;
    EXPECT_EQ(PrintPlateView(view, &tiny, request), prPlaced);
    EXPECT_LE(tiny.PageTitles.size(), 17);
    EXPECT_EQ(tiny.Refused, 0);

    view.SetGrid(nullptr);
    EXPECT_EQ(PrintPlateView(view, &tiny, request), prNothingToPrint);
}

} // namespace
} // namespace kivo
