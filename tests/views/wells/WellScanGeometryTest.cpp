/*
 * Checks how a scanned well is mapped from millimetres to the pixels of a square picture and back,
 * and what the mouse meets there: points, border lines, cursors, hints and drag diameters. The
 * geometry reads the cell through a plain pointer, so the cell must outlive it, and later changes
 * to the cell show through. The scale is worked out from the cell and the picture width, so it has
 * to be calculated again after each change of cell. The border and cursor helpers need no cell and
 * take offsets from the centre.
 */
#include "views/wells/WellScanGeometry.h"

#include "tests/views/wells/ScanCells.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// The two pixels left over lie before the first cell, so cells that fill the width run from pixel
// 2 to 101.
constexpr int32_t kWidth = 102; // 100 usable pixels

TEST(WellScanGeometry, ScaleFollowsMatrixScanOrWellByTheirExtents)
{
    struct TCase {
        const char* Name;
        TScanCellShape Shape;
        double Span; // mm the usable width shows
    };
    // A shape lists mode, points per side, spacing, well width and scan diameter. A scan's extent
    // is points times spacing, and 0.8 of the 6 mm well is 4.8. An orbital extent of 3 is below
    // that and fills the picture, but a matrix of 3 keeps the well's 6. A matrix zooms in by its
    // scan diameter instead: 4 is below 4.8, so 4 mm are shown.
    const TCase cases[] = {
        {"matrix wider than the well", {gtMatrix, 10, 1, 6, 6}, 10},
        {"orbital below 0.8 of the well", {gtOrbital, 3, 1, 6, 6}, 3},
        {"user-defined below 0.8 of the well", {gtUserDefined, 3, 1, 6, 6}, 3},
        {"matrix with scan diameter below 0.8", {gtMatrix, 5, 1, 6, 4}, 4},
        {"matrix below 0.8 of the well keeps the well", {gtMatrix, 3, 1, 6, 6}, 6},
        {"otherwise the well", {gtMatrix, 5, 1, 6, 6}, 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto cell = MakeScanCell(c.Shape);
        TWellScanGeometry geometry;
        geometry.SetCell(cell.get());
        geometry.CalcScale(kWidth);
        EXPECT_DOUBLE_EQ(geometry.Scale(), 100 / c.Span);
        EXPECT_DOUBLE_EQ(geometry.Centre(), 50);
        // The offset is the centre plus the two margin pixels.
        EXPECT_DOUBLE_EQ(geometry.Offset(), 52);
    }
}

TEST(WellScanGeometry, PointCellsLieAtHalfStepAndThePixelTableFindsThem)
{
    const auto cell = MakeScanCell({gtMatrix, 5, 1, 5, 5}); // 20 pixels per mm
    TWellScanGeometry geometry;
    geometry.SetCell(cell.get());
    geometry.CalcScale(kWidth);
    ASSERT_DOUBLE_EQ(geometry.Scale(), 20);
    EXPECT_EQ(geometry.PointCell(0, 0), QRect(QPoint(2, 2), QPoint(21, 21)));
    EXPECT_EQ(geometry.PointCell(2, 2), QRect(QPoint(42, 42), QPoint(61, 61)));
    // The arguments are row, then column, while x comes from the column: 2 + 3 x 20 = 62 and 2 + 4
    // x 20 = 82. A QRect made from two points includes both corners, so 62 .. 81 is 20 pixels
    // wide.
    EXPECT_EQ(geometry.PointCell(4, 3), QRect(QPoint(62, 82), QPoint(81, 101)));

    struct TCase {
        QPoint Pixel;
        QPoint Point; // column, row
    };
    // Here the result is column first, the reverse of PointCell. Pixel 21 is the last of cell 0
    // and pixel 22 the first of cell 1. The point (-1, -1) means no cell, also for pixels outside
    // the picture.
    const TCase cases[] = {
        {{2, 2}, {0, 0}},
        {{21, 21}, {0, 0}},
        {{22, 21}, {1, 0}},
        {{61, 42}, {2, 2}},
        {{101, 101}, {4, 4}},
        {{1, 50}, {-1, -1}}, // the margin left of the first cell
        {{-1, 50}, {-1, -1}},
        {{50, kWidth}, {-1, -1}}, // outside the table
        {{kWidth + 5, 3}, {-1, -1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.Pixel.x()).arg(c.Pixel.y()).toStdString());
        EXPECT_EQ(geometry.PointAtPixel(c.Pixel.x(), c.Pixel.y()), c.Point);
    }
}

TEST(WellScanGeometry, BorderLinesAreTwoPixelsWideOnRoundAndSquareWells)
{
    const double r = 20;
    struct TCase {
        double Dx, Dy;
        bool Round, Square;
    };
    // A pixel is on the line when it is less than 2 from it: 19 and 21 count for a radius of 20,
    // 18 and 22 do not. At (19, 21) the distance from the centre is about 28, far off the circle
    // but on the square's edge. At (21, 21) both offsets are past the corner, so neither edge
    // reaches it.
    const TCase cases[] = {
        {r - 1, 0, true, true},
        {r + 1, 0, true, true},
        {r - 2, 0, false, false},
        {r + 2, 0, false, false},
        {r - 3, 0, false, false},
        {r + 3, 0, false, false},
        {0, -(r + 1), true, true}, // top edge
        {r - 1, r + 1, false, true}, // the square's corner
        {r + 1, r + 1, false, false}, // just outside the corner
        {r / 2, r / 2, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.Dx).arg(c.Dy).toStdString());
        EXPECT_EQ(TWellScanGeometry::IsOnBorderLine(c.Dx, c.Dy, r, false), c.Round);
        EXPECT_EQ(TWellScanGeometry::IsOnBorderLine(c.Dx, c.Dy, r, true), c.Square);
    }
}

TEST(WellScanGeometry, CursorFollowsSlopeAndQuadrant)
{
    struct TCase {
        double Slope;
        TScanCursor TopLeft, TopRight, BottomLeft, BottomRight;
    };
    // The cursor points across the line, away from the centre. Flat slopes give the horizontal
    // cursor and steep ones the vertical. Between them the quadrant picks the diagonal, with y
    // growing downwards, so negative offsets mean top left.
    const TCase cases[] = {
        {0.3, scSizeWE, scSizeWE, scSizeWE, scSizeWE},
        {1, scSizeNWSE, scSizeNESW, scSizeNESW, scSizeNWSE},
        {3, scSizeNS, scSizeNS, scSizeNS, scSizeNS},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Slope);
        const double dx = 10;
        const double dy = 10 * c.Slope;
        EXPECT_EQ(TWellScanGeometry::RoundCursor(-dx, -dy), c.TopLeft);
        EXPECT_EQ(TWellScanGeometry::RoundCursor(dx, -dy), c.TopRight);
        EXPECT_EQ(TWellScanGeometry::RoundCursor(-dx, dy), c.BottomLeft);
        EXPECT_EQ(TWellScanGeometry::RoundCursor(dx, dy), c.BottomRight);
    }
    // Straight above or below the centre dx is 0 and there is no slope to divide out, yet the
    // cursor must be vertical.
    EXPECT_EQ(TWellScanGeometry::RoundCursor(0, 5), scSizeNS);

    const double r = 20;
    // On a square the edge decides, not the slope: anywhere along a side the cursor is horizontal,
    // and only the corners give diagonals.
    EXPECT_EQ(TWellScanGeometry::SquareCursor(0, -r, r), scSizeNS);
    EXPECT_EQ(TWellScanGeometry::SquareCursor(r, 3, r), scSizeWE);
    EXPECT_EQ(TWellScanGeometry::SquareCursor(-r, -r, r), scSizeNWSE);
    EXPECT_EQ(TWellScanGeometry::SquareCursor(r, -r, r), scSizeNESW);
}

TEST(WellScanGeometry, DragCursorOnlyOnTheUsedLineOfMatrixScans)
{
    const auto matrix = MakeScanCell({gtMatrix, 5, 1, 5, 5}); // used line: radius 50 pixels around 51
    const auto orbital = MakeScanCell({gtOrbital, 5, 1, 5, 5});
    TWellScanGeometry geometry;
    geometry.SetCell(matrix.get());
    geometry.CalcScale(kWidth);
    const int32_t c = kWidth / 2;
    EXPECT_EQ(geometry.CursorAt(c + 50, c, false, scDefault), scSizeWE);
    EXPECT_EQ(geometry.CursorAt(c + 20, c, false, scDefault), scDefault);
    EXPECT_EQ(geometry.CursorAt(c + 20, c, true, scDefault), scSizeWE); // dragging anywhere
    // The distance from the centre is a radius, so it is doubled: 2 x 30 / 20 pixels per mm = 3
    // mm. In the next line the offsets 30 and 40 give a distance of 50, hence 5 mm.
    EXPECT_DOUBLE_EQ(geometry.DragDiameter(c + 30, c, scSizeWE), 3);
    EXPECT_DOUBLE_EQ(geometry.DragDiameter(c + 30, c + 40, scSizeNWSE), 5);

    // The same pixel that could be dragged on the matrix scan is now only the well's own line, so
    // the cursor passed in comes back.
    geometry.SetCell(orbital.get());
    geometry.CalcScale(kWidth);
    EXPECT_EQ(geometry.CursorAt(c + 50, c, false, scDefault), scDefault);
    EXPECT_EQ(geometry.BorderLineAt(c + 50, c), sblWell);

    const auto square = MakeScanCell({gtMatrix, 5, 1, 5, 5, true});
    geometry.SetCell(square.get());
    geometry.CalcScale(kWidth);
    // A square well keeps its cursor while dragging and measures along it.
    EXPECT_EQ(geometry.CursorAt(c + 10, c + 10, true, scSizeNS), scSizeNS);
    // Only the offset along the cursor counts: 30 pixels down give 3 mm, and with the horizontal
    // cursor the 10 pixels across give 1 mm.
    EXPECT_DOUBLE_EQ(geometry.DragDiameter(c + 10, c + 30, scSizeNS), 3);
    EXPECT_DOUBLE_EQ(geometry.DragDiameter(c + 10, c + 30, scSizeWE), 1);
}

// The arguments are mouse position, picture size and text size. The box reaches 4 pixels past the
// text's width and 2 past its height: from 25 it runs to 25 + 30 + 4 = 59, and from 10 to 10 + 12
// + 2 = 24. Flipped to the left it ends 15 pixels before the mouse, at 90 - 15 = 75.
TEST(WellScanGeometry, HintBoxFlipsAtTheRightAndBottomEdgesAndGrowsFromTheLeft)
{
    // Room on the right: 15 pixels right of the mouse.
    EXPECT_EQ(TWellScanGeometry::HintBox(10, 10, 100, 100, 30, 12), QRect(QPoint(25, 10), QPoint(59, 24)));
    // Past the right edge: left of the mouse.
    EXPECT_EQ(TWellScanGeometry::HintBox(90, 10, 100, 100, 30, 12), QRect(QPoint(41, 10), QPoint(75, 24)));
    // Too wide for either side: it starts at the left edge.
    EXPECT_EQ(TWellScanGeometry::HintBox(30, 10, 100, 100, 80, 12), QRect(QPoint(0, 10), QPoint(84, 24)));
    // Past the bottom: above the mouse.
    EXPECT_EQ(TWellScanGeometry::HintBox(10, 95, 100, 100, 30, 12), QRect(QPoint(25, 81), QPoint(59, 95)));
}

TEST(WellScanGeometry, HintNamesLinesAndPointsButNotOnTheOutermostPixels)
{
    // The matrix is wider than the well: its last cells reach the picture's last pixels.
    const auto cell = MakeScanCell({gtMatrix, 5, 1, 3, 3});
    TWellScanGeometry geometry;
    geometry.SetCell(cell.get());
    geometry.CalcScale(kWidth);
    const int32_t last = kWidth - 1;
    // Shows that a point does lie under this pixel, so the empty hints below come from the edge
    // rule and not from a miss.
    ASSERT_EQ(geometry.PointAtPixel(last, 50), QPoint(4, 2));
    EXPECT_TRUE(geometry.HintText(last, 50, kWidth).isEmpty());
    EXPECT_TRUE(geometry.HintText(50, last, kWidth).isEmpty());
    // Row 2, column 4 is the point found above as (4, 2). The change is made after SetCell, and
    // the hint still has to show it.
    cell->SetPointUsed(2, 4, false);
    EXPECT_EQ(geometry.HintText(last - 1, 50, kWidth),
        QStringLiteral("  ") + geometry.PointText(cell->Grid[2][4].Value) + QStringLiteral(" (not used)  "));
    // Pixel 51 lies in row 2, column 2, whose value is 1 + 2 x 5 + 2 = 13.
    EXPECT_EQ(geometry.HintText(51, 51, kWidth), QStringLiteral("  ") + geometry.PointText(13) + QStringLiteral("  "));
    // The well line (radius 1.5 mm = 30 pixels) comes before everything.
    EXPECT_EQ(geometry.HintText(51 + 30, 51, kWidth),
        QStringLiteral(" well diameter ") + ScanDiameterText(3) + QStringLiteral(" mm "));

    const auto square = MakeScanCell({gtMatrix, 5, 1, 5, 5, true});
    // Narrows the used width to 3 mm inside the 5 mm well, which separates the two lines. The used
    // one is now 30 pixels from the centre, and on a square well the hint speaks of a width.
    square->SetWellBorder(3);
    geometry.SetCell(square.get());
    geometry.CalcScale(kWidth);
    EXPECT_EQ(geometry.HintText(51, 51 - 30, kWidth),
        QStringLiteral(" width used ") + ScanDiameterText(3) + QStringLiteral(" mm "));
}

TEST(WellScanGeometry, MaxFontIsTheLastHeightAtWhichTheWidestTextFits)
{
    const auto cell = MakeScanCell({gtUserDefined, 5, 1, 5, 5}, 5);
    // Written straight into the grid to give one text far wider than the others, whose values run
    // from 5 to 29.
    cell->Grid[1][1].Value = 123456;
    TWellScanGeometry geometry;
    geometry.SetCell(cell.get());
    geometry.CalcScale(kWidth); // cells of 20 pixels
    // The width sums below rely on exactly six characters, so the format is pinned first.
    ASSERT_EQ(geometry.PointText(123456), QStringLiteral("123456"));
    // One pixel per character and height: 6 x 3 = 18 < 19, 6 x 4 = 24 does not fit.
    const TSizedTextMeasure measure
        = [](const QString& text, int32_t height) { return int32_t(text.size()) * (height == 0 ? 8 : height); };
    EXPECT_EQ(geometry.CalcMaxFont(measure), 3);
    // A text that measures nothing ends the search all the same.
    EXPECT_GT(geometry.CalcMaxFont([](const QString&, int32_t) { return 0; }), 3);
}

} // namespace
