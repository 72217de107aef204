/*
 * Checks the microplate view controller: selection and marks, the colour range, when cells are
 * drawn from kept data, hints and the marked frame. A controller sits between a fake grid that
 * records repaints and a scripted source that records its calls; events go to a log. Most cache
 * tests change something, empty the call list, paint and then count the fetches, so the order of
 * these steps matters. Grid paints are also compared pixel by pixel with those of a second
 * controller that has kept nothing. The last test leaves the controller aside and draws the frame
 * directly.
 */
#include "views/plate/PlateViewController.h"

#include "core/ProgramState.h"
#include "core/errors/AuditTrail.h"
#include "core/formats/NumberFormats.h"
#include "core/settings/ProgramOptions.h"
#include "model/PlateLayout.h"
#include "tests/support/gui/ScriptedPlateDataSource.h"
#include "tests/views/plate/FakePlateGrid.h"
#include "tests/views/plate/PlateCells.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kivo {
namespace {

using test::FakeGrid;
using test::ScriptedPlateDataSource;

// A 96-well plate without H12 (an irregular plate), one visible data row, a source that counts its calls.
class PlateViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNumberFormats();
        ResetProgramState();
        ResetProgramOptions();
        // A static width, set back here so that a header column widened elsewhere does not change
        // this layout.
        TPlateLayout::FirstColWidth = PlateHeaderSize;
        plate = std::make_unique<TPlate>(QStringLiteral("P"), 96);
        // Leaving out H12 gives 95 wells, the number the tests expect when all wells are fetched.
        for (int32_t row = 1; row <= 8; ++row)
            for (int32_t col = 1; col <= 12; ++col)
                if (row != 8 || col != 12)
                    plate->AddWell(std::make_unique<TWell>(MakeWellName(row, col)));
        rows.AddRow(0x0000FF, true);
        rows.Renumber();
        // The value names its well: A1 is 101, B3 is 203. It does not depend on the cycle.
        source.Value = [](int32_t row, int32_t col) { return QVariant(row * 100 + col); };
        view.SetGrid(&grid);
        view.Attach(&source, &rows);
        // The plate comes after the grid, because setting it gives the grid its columns and rows.
        view.SetPlate(plate.get());
        view.SetEvents(events());
    }

    // The lambdas read shownCycle and viewMode when the view asks, so a test changes the member
    // and paints, without setting the events again.
    TPlateViewEvents events()
    {
        TPlateViewEvents e;
        e.OnGetViewState = [this](int32_t& cycle, int32_t& mode) {
            cycle = shownCycle;
            mode = viewMode;
        };
        e.OnSelectWell = [this](int32_t row, int32_t col) { log << QStringLiteral("select %1,%2").arg(row).arg(col); };
        e.OnUnselectWell
            = [this](int32_t row, int32_t col) { log << QStringLiteral("unselect %1,%2").arg(row).arg(col); };
        return e;
    }

    // Counts the calls recorded since source.Calls was last cleared, so a test clears the list
    // right before the step it measures.
    int fetches() const { return int(source.Calls.filter(QStringLiteral("GetValues")).size()); }

    // Draws one cell outside a grid paint. The column comes before the row here, as in
    // DrawGridCell, while the selection methods take the row first. The image is not filled, since
    // just the fetches matter.
    void paint(int32_t col, int32_t row, QSize size = QSize(60, 40))
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        view.DrawGridCell(painter, col, row, QRect(QPoint(0, 0), size), 1);
    }

    FakeGrid grid;
    TRows rows;
    ScriptedPlateDataSource source;
    std::unique_ptr<TPlate> plate;
    TPlateViewController view {QStringLiteral("Plate")};
    // The whole grid as the plate grid paints it: the header row and column and every well, 65 x 25 apart.
    static QImage gridPaint(TPlateViewController& on)
    {
        // 13 columns and 9 rows including the headers; cells of 64 x 24 leave a gap of one pixel
        // between them.
        QImage image(13 * 65, 9 * 25, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels; without the fill the gaps would make equal paints
        // compare as different.
        image.fill(Qt::gray);
        QPainter painter(&image);
        // The two calls bracket the cells as one grid paint, which is what allows the view to keep
        // lines for the next one.
        on.BeginGridPaint();
        for (int32_t row = 0; row < 9; ++row)
            for (int32_t col = 0; col < 13; ++col)
                on.DrawGridCell(painter, col, row, QRect(col * 65, row * 25, 64, 24), 1);
        on.EndGridPaint();
        return image;
    }
    // The grid as a view that never painted before paints it, in the view's font.
    QImage freshGridPaint()
    {
        // Declared before the controller that points to it, so it is destroyed after it.
        FakeGrid freshGrid;
        TPlateViewController fresh {QStringLiteral("Fresh")};
        fresh.SetGrid(&freshGrid);
        fresh.Attach(&source, &rows);
        fresh.SetPlate(plate.get());
        fresh.SetEvents(events());
        // This view has not run UpdateLayout and so has fitted no font; with a size of its own the
        // pictures would differ for that reason alone.
        fresh.Layout().FontSize = view.Layout().FontSize;
        return gridPaint(fresh);
    }

    int32_t viewMode = pvmValues;
    int32_t shownCycle = 0;
    QStringList log;
};

TEST_F(PlateViewTest, SetPlateSizesTheGridAndTheCache)
{
    EXPECT_EQ(grid.Cols, 13);
    EXPECT_EQ(grid.RowsCount, 9);
    // There is no zoom until the first layout, which then starts at 100.
    EXPECT_EQ(view.GetZoomPercent(), 0);
    view.UpdateLayout();
    EXPECT_EQ(view.GetZoomPercent(), 100);
}

TEST_F(PlateViewTest, SelectionKeepsOrderFiresOnceAndStaysMarked)
{
    view.SelectCell(2, 3, true);
    // Selecting a cell again adds nothing: no second event, entry or repaint.
    view.SelectCell(2, 3, true);
    view.SelectCell(4, 5, true);
    EXPECT_EQ(log, QStringList({"select 2,3", "select 4,5"}));
    EXPECT_EQ(view.GetSelected(), (TCellArray {{2, 3}, {4, 5}}));
    EXPECT_EQ(view.Marked(), (TCellArray {{2, 3}, {4, 5}}));
    EXPECT_EQ(grid.RepaintedCells, (TCellArray {{2, 3}, {4, 5}}));

    // Dragging a rectangle: marked-only wells outside it lose the mark, selected ones keep it.
    view.SelectCell(6, 6, false);
    // With false the cell is marked but not selected, so it fires no select event and can lose its
    // mark to a range.
    view.SelectCell(7, 7, false);
    // The range is the single cell 6,6: 7,7 lies outside and is unmarked, while 2,3 and 4,5 lie
    // outside too but are selected.
    view.UnmarkCellsOutsideRange(6, 6, 6, 6);
    EXPECT_EQ(view.Marked(), (TCellArray {{2, 3}, {4, 5}, {6, 6}}));
    EXPECT_EQ(view.GetSelected().size(), 2u);

    // Unselecting without removal keeps the selection.
    log.clear();
    // 6,6 was marked but not selected, so no unselect event is due, yet its mark goes and the
    // search returns -1.
    view.UnselectCell(6, 6, true);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(view.FindMarkedCell(6, 6), -1);
}

TEST_F(PlateViewTest, ClearSelectionRunsLastFirstWithAndWithoutEvents)
{
    for (bool withEvents : {true, false}) {
        SCOPED_TRACE(withEvents);
        log.clear();
        view.SelectCell(1, 1, true);
        view.SelectCell(1, 2, true);
        // Marked without being selected: it gets no unselect event below but must still be
        // repainted, hence two events and three repaints.
        view.SelectCell(3, 3, false);
        // Cleared again to drop the select events just logged.
        log.clear();
        grid.RepaintedCells.clear();
        view.ClearSelection(withEvents);
        EXPECT_EQ(log, withEvents ? QStringList({"unselect 1,2", "unselect 1,1"}) : QStringList());
        EXPECT_TRUE(view.GetSelected().empty());
        EXPECT_TRUE(view.Marked().empty());
        // The formerly marked cells repaint without their frame.
        EXPECT_EQ(grid.RepaintedCells.size(), 3u);
    }
}

TEST_F(PlateViewTest, ValueRangeFromNaNAndKeptBoundsOnUpdate)
{
    // A minimum that is not a number becomes 0, and a maximum that is not a number becomes the
    // minimum plus 1000, so 50 gives 1050. The bounds cut the range in thirds and the threshold
    // halves it: 100 to 400 gives 200, 300 and 250.
    struct Case {
        double min, max;
        double dataMin, dataMax, lower3, upper3, threshold;
    } cases[] = {
        {std::nan(""), std::nan(""), 0, 1000, 1000 / 3.0, 2000 / 3.0, 500},
        {100, 400, 100, 400, 200, 300, 250},
        {50, std::nan(""), 50, 1050, 50 + 1000 / 3.0, 50 + 2000 / 3.0, 550},
    };
    for (const Case& c : cases) {
        view.SetValueRange(c.min, c.max);
        const TPlateColorSettings s = view.GetColorSettings();
        EXPECT_DOUBLE_EQ(s.DataMinimum, c.dataMin);
        EXPECT_DOUBLE_EQ(s.DataMaximum, c.dataMax);
        EXPECT_DOUBLE_EQ(s.StartValG, c.dataMin); // auto scale is on by default
        EXPECT_DOUBLE_EQ(s.EndValG, c.dataMax);
        EXPECT_NEAR(s.LowerBound3, c.lower3, 0.01);
        EXPECT_NEAR(s.UpperBound3, c.upper3, 0.01);
        EXPECT_DOUBLE_EQ(s.Threshold2, c.threshold);
    }
    view.SetValueRange(0, 300);
    // The scale goes back to 0 to 1000, but the bounds and the threshold stay as derived from 0 to
    // 300: 100, 200 and 150.
    view.UpdateValueRange(std::nan(""), std::nan(""));
    const TPlateColorSettings s = view.GetColorSettings();
    EXPECT_DOUBLE_EQ(s.EndValG, 1000);
    EXPECT_DOUBLE_EQ(s.UpperBound3, 200);
    EXPECT_DOUBLE_EQ(s.LowerBound3, 100);
    EXPECT_DOUBLE_EQ(s.Threshold2, 150);
}

TEST_F(PlateViewTest, KineticCellsAreCachedPerSizeValueCellsNever)
{
    // The font fit in here fetches wells as well; it runs before the calls are cleared and so does
    // not count.
    view.UpdateLayout();
    struct Step {
        const char* what;
        std::function<void()> act;
        QSize size;
        int expectedFetches;
    };
    viewMode = pvmKinetic;
    // The steps build on each other: "same size again" reuses the picture the step before left at
    // 70 x 40, so their order cannot change freely.
    const Step steps[] = {
        {"first draw", [] {}, QSize(60, 40), 1},
        {"redraw reuses", [this] { view.Redraw(); }, QSize(60, 40), 0},
        {"invalidated", [this] { view.InvalidateCache(); }, QSize(60, 40), 1},
        {"resized", [] {}, QSize(70, 40), 1},
        {"same size again", [] {}, QSize(70, 40), 0},
        {"cleared", [this] { view.ClearCache(); }, QSize(70, 40), 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The action runs before the list is cleared, so what is counted is the paint alone.
        s.act();
        source.Calls.clear();
        paint(2, 2, s.size);
        EXPECT_EQ(fetches(), s.expectedFetches);
    }
    viewMode = pvmValues;
    // Outside a grid paint the value mode keeps nothing, so the second draw of the same cell
    // fetches again.
    for (int i = 0; i < 2; ++i) {
        source.Calls.clear();
        paint(2, 2);
        EXPECT_EQ(fetches(), 1);
    }
}

// A grid paint of the value mode draws each well from the lines an earlier grid paint (or the font fit) fetched while
// the source's key, the shown rows, the cycle and the number formats stay as they were; when any of them moved,
// every well is fetched anew and shows what it now says, as a view that never kept anything shows it. Paints of
// single cells outside a grid paint, and grid paints from a source without a key, fetch every well.
TEST_F(PlateViewTest, GridPaintsKeepTheWellsLinesWhileNothingTheyShowMoved)
{
    view.UpdateLayout();
    // The key tells the view which state of the data it sees; equal keys allow kept lines to be
    // used again. The number itself has no meaning here.
    source.Key = std::vector<uint64_t> {7};
    double added = 0;
    source.Value = [&added](int32_t row, int32_t col) { return QVariant(row * 100 + col + added); };
    // Fetching anew and looking different are checked apart: another cycle makes the view fetch
    // all wells, but the source answers the same values, so the picture stays.
    struct Step {
        const char* what;
        std::function<void()> change;
        bool fetched;
        bool shownAnew;
    };
    const Step steps[] = {
        {"the first paint", [] {}, true, true},
        {"painted again", [] {}, false, false},
        {"the source's key moved with its values",
            [&] {
                // Values and key move together, since a value that changed under an unchanged key
                // would still be painted from the kept lines.
                added = 0.5;
                source.Key->push_back(1);
            },
            true, true},
        {"painted again", [] {}, false, false},
        {"another cycle", [&] { shownCycle = 1; }, true, false},
        {"another number format", [] { SetDecimalSeparatorMode(1); }, true, false},
        {"another measurement type", [] { ProgramState().CurrentMeasType = MESSID_ABSORP; }, true, true},
        {"a second row shown",
            [&] {
                rows.AddRow(0x00FF00, true);
                rows.Renumber();
            },
            true, true},
        {"the rows in another order", [&] { rows.MoveRow(1, 0); }, true, true},
        {"invalidated", [&] { view.InvalidateCache(); }, true, false},
        {"painted again", [] {}, false, false},
        {"the font fitted to new values",
            [&] {
                // Here UpdateLayout fetches the new values while fitting the font, before the
                // calls are cleared. The paint then needs no fetch of its own and still shows the
                // new values.
                added = 0.75;
                source.Key->push_back(2);
                view.InvalidateCache();
                view.UpdateLayout();
            },
            false, true},
    };
    QImage before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        source.Calls.clear();
        const QImage painted = gridPaint(view);
        // Checked before the comparison paint below, which fetches from the same source and would
        // add its calls.
        EXPECT_EQ(fetches(), step.fetched ? 95 : 0);
        EXPECT_EQ(painted, freshGridPaint());
        if (!before.isNull()) {
            // The first step has no earlier picture to compare with, so its shownAnew goes
            // unchecked.
            EXPECT_EQ(painted != before, step.shownAnew);
        }
        before = painted;
    }
    // The keyed round must come first, because the other takes the key away for good. Each paints
    // twice to show that the second paint fetches as much as the first.
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "single cells" : "a source without a key");
        if (!keyed)
            source.Key.reset();
        for (int i = 0; i < 2; ++i) {
            source.Calls.clear();
            if (keyed)
                paint(2, 2);
            else
                gridPaint(view);
            EXPECT_EQ(fetches(), keyed ? 1 : 95);
        }
    }
}

TEST_F(PlateViewTest, PositionWithoutWellAsksNoSourceAndHeadersAskNone)
{
    view.UpdateLayout();
    // Column 12 in row 8 is the missing H12; column 0 and row 0 are headers. None of the three may
    // reach the source, whatever the mode.
    for (int32_t mode : {pvmValues, pvmKinetic, pvmColors}) {
        viewMode = mode;
        source.Calls.clear();
        paint(12, 8);
        paint(0, 3);
        paint(5, 0);
        EXPECT_EQ(fetches(), 0) << mode;
    }
}

TEST_F(PlateViewTest, FontFittingFetchesEachWellOncePerDataVersion)
{
    view.UpdateLayout();
    source.Calls.clear();
    // A new panel size forces a new fit, which has to work from the lines fetched before.
    grid.Panel = QRect(0, 0, 900, 700);
    view.UpdateLayout();
    view.UpdateLayout();
    EXPECT_EQ(fetches(), 0);
    view.InvalidateCache();
    view.UpdateLayout();
    // One fetch for each of the 95 wells, not one for each font size tried.
    EXPECT_EQ(fetches(), 95);
    // Sizes are negative pixel heights and -1 is the result when there is no room, so anything
    // below it is a font really fitted.
    EXPECT_LT(view.Layout().FontSize, -1);
}

TEST_F(PlateViewTest, HintNamesTheWellAndListsTheSourcesLines)
{
    source.Infos = [](int32_t, int32_t) { return std::optional<QStringList>({"Sample 1", "Group A"}); };
    view.ShowHint(2, 3);
    // Row 2, column 3 is written as a letter and two digits, and the source's lines follow, each
    // after a carriage return.
    EXPECT_EQ(grid.Hint, QStringLiteral("Well B03\rSample 1\rGroup A"));
    view.HideHint();
    EXPECT_TRUE(grid.Hint.isEmpty());
    source.Infos = nullptr;
    // Without lines from the source just the name is left, and H12 is named although the plate has
    // no such well.
    EXPECT_EQ(view.HintText(8, 12), QStringLiteral("Well H12"));
}

TEST_F(PlateViewTest, MarkedFrameIsTwoPixelsAtEachScale)
{
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = view.BuildCellBitmap(
            0, 0, QRect(0, 0, 40, 30), PlateFrameMarked, pvmValues, 0, false, true, 0, 0, -1, false, ratio);
        // The bitmap is in device pixels, 40 x 30 at ratio 1 and 80 x 60 at ratio 2, so the sample
        // points below are scaled as well.
        ASSERT_EQ(image.size(), QSize(int(40 * ratio), int(30 * ratio)));
        // The frame's left edge at x = 1 covers x 0..2 device-independent; the inside stays button face.
        EXPECT_EQ(image.pixelColor(int(1 * ratio), int(15 * ratio)), QColor(Qt::black));
        EXPECT_NE(image.pixelColor(int(5 * ratio), int(15 * ratio)), QColor(Qt::black));
    }
}

TEST_F(PlateViewTest, ToggleHandsTheMarkedWells)
{
    TCellArray toggled;
    TPlateViewEvents e = events();
    e.OnToggleWells = [&](const TCellArray& cells) { toggled = cells; };
    view.SetEvents(e);
    // Marked but not selected, to show that the marks decide which wells are handed over.
    view.SelectCell(1, 1, false);
    view.SelectCell(2, 2, true);
    // Set by hand so that the reset through toggling can be seen.
    view.HasDeactivated = true;
    view.ToggleMarkedWells();
    EXPECT_EQ(toggled, (TCellArray {{1, 1}, {2, 2}}));
    EXPECT_FALSE(view.HasDeactivated);
}

// A marked cell's frame looks as stroking its 2-pixel polyline does, pixel for pixel, at every size, scale and place
// in the grid, the frame kept from an earlier size included; an antialiased painter strokes it as before.
TEST(MarkFrame, LooksAsTheStrokedFrame)
{
    const QPoint at(7, 5);
    // Draws one cell's frame either through DrawMarkFrame or as the plain stroked polyline, with
    // all else equal, so any differing pixel comes from the frame.
    const auto picture = [&](int w, int h, qreal ratio, bool antialiased, bool stroked) {
        // The size is rounded up so that the cell fits at broken scales: 3 + 7 at ratio 1.25 is
        // 12.5 and needs 13 pixels.
        QImage image(QSize(int(std::ceil((w + at.x()) * ratio)), int(std::ceil((h + at.y()) * ratio))),
            QImage::Format_ARGB32_Premultiplied);
        // Set before the painter is opened, so it draws in device-independent units and the scale
        // applies to both ways alike.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        painter.translate(at);
        // Clipped to the cell, because a pen two pixels wide could otherwise paint beyond its
        // edges.
        painter.setClipRect(QRect(0, 0, w, h));
        if (stroked) {
            painter.setPen(QPen(Qt::black, 2));
            painter.drawPolyline(
                QPolygon({QPoint(w - 1, 1), QPoint(1, 1), QPoint(1, h - 1), QPoint(w - 1, h - 1), QPoint(w - 1, 1)}));
        } else {
            DrawMarkFrame(painter, w, h);
            // The painter must be left with the pen and brush that stroking would have set, even
            // when the frame is not stroked.
            EXPECT_EQ(painter.pen(), QPen(Qt::black, 2));
            EXPECT_EQ(painter.brush().style(), Qt::NoBrush);
        }
        return image;
    };
    // 24 x 18 comes up again after 25 x 18, so a frame kept for one size is shown not to be used
    // for another.
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0})
        for (const bool antialiased : {false, true})
            for (const QSize size : {QSize(3, 3), QSize(24, 18), QSize(25, 18), QSize(24, 18), QSize(61, 40)}) {
                SCOPED_TRACE(testing::Message()
                    << size.width() << "x" << size.height() << " at " << ratio << (antialiased ? " antialiased" : ""));
                EXPECT_EQ(picture(size.width(), size.height(), ratio, antialiased, false),
                    picture(size.width(), size.height(), ratio, antialiased, true));
            }
}

} // namespace
} // namespace kivo
