#include "views/plate/PlateGridLayout.h"

#include "core/GlobalGui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kivo {
namespace {

// A grid that keeps its sizes and derives its visible cells from them; scroll bars 16 wide, lines 1.
class FakeGrid : public IPlateGridGeometry {
public:
    int32_t Cols = 13;
    int32_t RowsCount = 9;
    int32_t Width = 64, Height = 24, FirstCol = 18, HeaderRow = 18;
    QRect Panel {0, 0, 800, 600};
    QRect Grid {0, 0, 800, 600};
    int32_t Top = 1, Left = 1;
    QRect Sel {1, 1, 1, 1};
    int Repaints = 0;

    int32_t ColumnCount() const override { return Cols; }
    int32_t RowCount() const override { return RowsCount; }
    int32_t DefaultColumnWidth() const override { return Width; }
    int32_t DefaultRowHeight() const override { return Height; }
    void SetDefaultCellSize(int32_t w, int32_t h) override { Width = w, Height = h; }
    int32_t ColumnWidth(int32_t col) const override { return col == 0 ? FirstCol : Width; }
    int32_t RowHeight(int32_t row) const override { return row == 0 ? HeaderRow : Height; }
    void SetHeaderSizes(int32_t w, int32_t h) override { FirstCol = w, HeaderRow = h; }
    int32_t GridLineWidth() const override { return 1; }
    int32_t BevelWidth() const override { return 0; }
    QRect PanelRect() const override { return Panel; }
    QRect GridRect() const override { return Grid; }
    void SetGridRect(const QRect& r) override { Grid = r; }
    int32_t ScrollBarExtent() const override { return 16; }
    int32_t VisibleRowCount() const override
    {
        return std::clamp((Grid.height() - HeaderRow - 1) / (Height + 1), 1, RowsCount - 1);
    }
    int32_t VisibleColumnCount() const override
    {
        return std::clamp((Grid.width() - FirstCol - 1) / (Width + 1), 1, Cols - 1);
    }
    int32_t TopRow() const override { return Top; }
    int32_t LeftColumn() const override { return Left; }
    void SetTopRow(int32_t r) override { Top = r; }
    void SetLeftColumn(int32_t c) override { Left = c; }
    QRect Selection() const override { return Sel; }
    bool IsVisible() const override { return true; }
    void Repaint() override { ++Repaints; }
};

// Every character 0.6 of the font height wide; lines 1.2 high.
QSize fakeMeasure(const QString& text, int32_t h)
{
    return QSize(int(std::ceil(text.size() * h * 0.6)), int(std::ceil(h * 1.2)));
}

class PlateLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TPlateLayout::FirstColWidth = PlateHeaderSize;
        rows.AddRow(0xFF, true);
        rows.Renumber();
        layout.Rows = &rows;
        layout.WidestText = [] { return QStringLiteral("12345"); };
    }
    FakeGrid grid;
    TRows rows;
    TPlateLayout layout {grid, fakeMeasure};
};

TEST_F(PlateLayoutTest, ZoomBelowOrAtHundredStaysAtHundredAndFitsThePanel)
{
    for (double percent : {50.0, std::nan(""), 100.0}) {
        SCOPED_TRACE(percent);
        layout.SetZoomPercent(percent);
        EXPECT_EQ(layout.GetZoomPercent(), 100);
        // Fit mode: (800 - 18 - 13 - 1) / 12 and (600 - 9 - 18 - 1) / 8.
        EXPECT_EQ(grid.Width, 64);
        EXPECT_EQ(grid.Height, 71);
        EXPECT_EQ(grid.VisibleColumnCount(), 12);
        EXPECT_EQ(grid.VisibleRowCount(), 8);
    }
    layout.Zoom(false);
    EXPECT_EQ(layout.GetZoomPercent(), 100);
}

TEST_F(PlateLayoutTest, EachZoomStepChangesTheVisibleCells)
{
    grid.Cols = 49; // a 1536-well plate
    grid.RowsCount = 33;
    grid.Panel = grid.Grid = QRect(0, 0, 1600, 1100);
    layout.SetZoomPercent(100);
    int32_t cols = grid.VisibleColumnCount();
    int32_t rowsShown = grid.VisibleRowCount();
    EXPECT_EQ(cols, 48);
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        layout.Zoom(true);
        EXPECT_GT(layout.GetZoomPercent(), 100);
        EXPECT_LT(grid.VisibleColumnCount(), cols);
        EXPECT_LE(grid.VisibleRowCount(), rowsShown);
        cols = grid.VisibleColumnCount();
        rowsShown = grid.VisibleRowCount();
        if (cols == 1)
            break;
    }
    // And back out until the plate fits again.
    for (int step = 0; step < 20 && layout.GetZoomPercent() > 100; ++step)
        layout.Zoom(false);
    EXPECT_EQ(layout.GetZoomPercent(), 100);
    EXPECT_EQ(grid.VisibleColumnCount(), 48);
}

TEST_F(PlateLayoutTest, FitFontSizeEdgeCases)
{
    struct Case {
        int32_t width, height;
        bool rowsVisible, widest;
        int32_t expected;
    } cases[] = {
        {0, 20, true, true, -1},
        {50, -3, true, true, -1},
        {50, 20, false, true, -11},
        {50, 20, true, false, -11},
        // " 12345": 6 characters x 0.6 h wide <= 47 -> h = 13; 1.2 h <= 20 -> 16 fits.
        {50, 20, true, true, -13},
        // Height limits: 1.2 h <= 6 -> 5.
        {50, 6, true, true, -5},
    };
    TRows none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width * 1000 + c.height);
        layout.Rows = c.rowsVisible ? &rows : &none;
        if (!c.widest)
            layout.WidestText = nullptr;
        EXPECT_EQ(layout.FitFontSize(c.width, c.height, {}), c.expected);
        layout.WidestText = [] { return QStringLiteral("12345"); };
    }
}

TEST_F(PlateLayoutTest, HeaderColumnIsEighteenWithoutLegendAndWidensWithIt)
{
    rows.SetRow(0, true, nullptr);
    layout.SetZoomPercent(100);
    EXPECT_EQ(TPlateLayout::FirstColWidth, 18);
    EXPECT_EQ(grid.FirstCol, 18);
    layout.SetLegendInFirstColumn(true);
    EXPECT_GT(TPlateLayout::FirstColWidth, 18);
    EXPECT_EQ(grid.FirstCol, TPlateLayout::FirstColWidth);
    layout.SetLegendInFirstColumn(false);
    EXPECT_EQ(TPlateLayout::FirstColWidth, 18);
}

TEST_F(PlateLayoutTest, SelectionStaysInViewAndIsCentred)
{
    grid.Cols = 25;
    grid.RowsCount = 17; // 384 wells
    layout.SetZoomPercent(100);
    layout.SetZoomPercent(300);
    const int32_t visible = grid.VisibleRowCount();
    const int32_t zoom = layout.GetZoomPercent();
    ASSERT_LT(visible, 16);
    struct Case {
        QRect sel;
        int32_t expectedTop;
    } cases[] = {
        // Near the end: the last rows are shown.
        {QRect(QPoint(1, 16), QPoint(1, 16)), 17 - visible},
        // One row in the middle: centred.
        {QRect(QPoint(1, 10), QPoint(1, 10)), 10 - (visible - 1) / 2},
    };
    for (const Case& c : cases) {
        grid.Top = 1;
        grid.Sel = c.sel;
        layout.UpdateLayout();
        EXPECT_EQ(grid.Top, c.expectedTop);
        EXPECT_EQ(layout.GetZoomPercent(), zoom);
        EXPECT_GE(c.sel.top(), grid.Top);
        EXPECT_LE(c.sel.bottom(), grid.Top + grid.VisibleRowCount() - 1);
    }
}

} // namespace
} // namespace kivo
