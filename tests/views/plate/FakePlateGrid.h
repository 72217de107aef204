/*
 * Stands in for the grid widget by keeping its geometry in public fields that a test can preset
 * and inspect. Setters write straight into those fields without range checks, and the visible cell
 * counts are worked out from them on each request, so a new grid rectangle or cell size takes
 * effect at once. Repaints, hints and the drawing switch are only recorded.
 */
#pragma once
// A plate grid without a window for the layout's and the plate view controller's tests.

#include "views/plate/PlateViewController.h"

#include <algorithm>

namespace kivo::test {

// A grid that keeps its sizes and derives its visible cells from them; scroll bars 16 wide, lines 1.
class FakeGrid : public IPlateGridView {
public:
    // Both counts include the header at index 0, so the defaults leave 12 columns and 8 rows for
    // data.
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
        // With the defaults (600 - 18 - 1) / 25 gives 23, which is cut to the 8 data rows. A grid
        // that is too small still reports 1. The upper limit must not fall below 1, so RowsCount
        // has to be at least 2.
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
    void SetCellCounts(int32_t columns, int32_t rows) override { Cols = columns, RowsCount = rows; }
    // Stored as row and then column, the reverse of the parameters; Repaints is not raised.
    void RepaintCell(int32_t col, int32_t row) override { RepaintedCells.push_back({row, col}); }
    void ShowHintText(const QString& text) override { Hint = text; }
    void SetDrawingEnabled(bool on) override { Drawing = on; }
    TCellArray RepaintedCells;
    QString Hint;
    bool Drawing = true;
};

} // namespace kivo::test
