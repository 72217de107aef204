#pragma once
// The painted microplate grid (TPlateGrid): one header row and column, one cell per well, scrolled in whole cells.
// A TPlateViewController lays it out in its panel and draws every cell (through its cached pictures for kinetic
// and spectrum cells, at the device pixel ratio); any other plate view gets plain numbered headers and its selection
// filled. The grid only reports the mouse, the keys and Ctrl+wheel; the page that holds it keeps the selection.

#include "views/ViewContracts.h"
#include "views/plate/PlateGridLayout.h"

#include <QAbstractScrollArea>

#include <vector>

namespace kivo {

class TPlateViewController;

class TMyHintWindow;

class TPlateGrid : public QAbstractScrollArea, public IPlateGridView {
    Q_OBJECT

public:
    // The grid fills part of panel, where a plate view controller centres it; a TPlateViewController is bound to it.
    TPlateGrid(IPlateViewController& plate, QWidget* panel);
    ~TPlateGrid() override;

    // Data columns and rows (headers not counted); lays the grid out again.
    void SetPlateSize(int32_t columns, int32_t rows);
    // The cell under a viewport point; right of or below the grid the last one.
    TPlateGridHit HitAt(QPoint point) const;
    // A cell's rectangle on the viewport (row and column 0 are the headers); empty when scrolled out.
    QRect CellRect(int32_t row, int32_t col) const;
    // The focused cell; the arrow keys move it.
    QPoint FocusedCell() const { return {m_focusCol, m_focusRow}; }
    void SetFocusedCell(int32_t row, int32_t col);
    void ShowDragMarker(int32_t row);
    void HideDragMarker();
    bool DragMarkerShown() const { return m_markerRow >= 0; }
    // Thick lines after these data columns and rows (the plate's quadrants).
    void SetQuadrantLines(std::vector<int32_t> afterColumns, std::vector<int32_t> afterRows);
    // The hint window's text; empty while hidden.
    QString HintShown() const;
    // The selection of a plate view that does not draw its own cells changed.
    void SelectionChanged();
    // The panel's size changed: lay the grid out in it.
    void PanelResized();
    // The controller drawing the cells; nil for other plate views.
    TPlateViewController* View() const { return m_view; }

    // IPlateGridGeometry
    int32_t ColumnCount() const override { return m_columns; }
    int32_t RowCount() const override { return m_rows; }
    int32_t DefaultColumnWidth() const override { return m_cellWidth; }
    int32_t DefaultRowHeight() const override { return m_cellHeight; }
    void SetDefaultCellSize(int32_t width, int32_t height) override;
    int32_t ColumnWidth(int32_t col) const override { return col == 0 ? m_firstColWidth : m_cellWidth; }
    int32_t RowHeight(int32_t row) const override { return row == 0 ? m_headerRowHeight : m_cellHeight; }
    void SetHeaderSizes(int32_t firstColumnWidth, int32_t headerRowHeight) override;
    int32_t GridLineWidth() const override { return 1; }
    int32_t BevelWidth() const override { return 0; }
    QRect PanelRect() const override;
    QRect GridRect() const override { return geometry(); }
    void SetGridRect(const QRect& rect) override;
    int32_t ScrollBarExtent() const override;
    int32_t VisibleRowCount() const override;
    int32_t VisibleColumnCount() const override;
    int32_t TopRow() const override { return m_topRow; }
    int32_t LeftColumn() const override { return m_leftCol; }
    void SetTopRow(int32_t row) override;
    void SetLeftColumn(int32_t col) override;
    QRect Selection() const override { return {m_focusCol, m_focusRow, 1, 1}; }
    bool IsVisible() const override { return isVisible(); }
    void Repaint() override { viewport()->update(); }
    // IPlateGridView
    void SetCellCounts(int32_t columns, int32_t rows) override;
    void RepaintCell(int32_t col, int32_t row) override;
    void ShowHintText(const QString& text) override;
    void SetDrawingEnabled(bool on) override { m_drawing = on; }

signals:
    void CellPressed(const kivo::TPlateGridHit& hit, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // buttons: those held.
    void CellMoved(const kivo::TPlateGridHit& hit, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void CellReleased(const kivo::TPlateGridHit& hit, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void CellDoubleClicked(const kivo::TPlateGridHit& hit);
    // The mouse went to another cell.
    void CellHovered(const kivo::TPlateGridHit& hit);
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void KeyUp(int key, Qt::KeyboardModifiers modifiers);
    void MouseEntered();
    void MouseLeft();
    // Ctrl with the wheel.
    void ZoomRequested(bool zoomIn);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Only the focused cell's frame changes with the focus, not the whole plate.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    QSize sizeHint() const override;

private:
    // The left (top) edge of a column (row) on the viewport, past the scrolled-out cells.
    int32_t ColumnLeft(int32_t col) const;
    int32_t RowTop(int32_t row) const;
    void UpdateScrollBars();
    // Other plate views: the grid fills its panel and the cells share it.
    void FitToPanel();
    void PaintPlain(QPainter& painter, int32_t col, int32_t row, const QRect& rect);
    void PaintOverlays(QPainter& painter);

    IPlateViewController& m_plate;
    TPlateViewController* m_view = nullptr;
    TMyHintWindow* m_hint = nullptr;
    QString m_hintText;
    int32_t m_columns = 1;
    int32_t m_rows = 1;
    int32_t m_cellWidth = 64;
    int32_t m_cellHeight = 24;
    int32_t m_firstColWidth = PlateHeaderSize;
    int32_t m_headerRowHeight = PlateHeaderSize;
    int32_t m_topRow = 1;
    int32_t m_leftCol = 1;
    int32_t m_focusCol = 1;
    int32_t m_focusRow = 1;
    int32_t m_markerRow = -1;
    std::vector<int32_t> m_quadrantColumns;
    std::vector<int32_t> m_quadrantRows;
    TPlateGridHit m_hovered;
    bool m_drawing = true;
};

// The panel the grid is centred in; its resizes lay the grid out again.
class TPlateGridPanel : public QWidget {
    Q_OBJECT

public:
    TPlateGridPanel(IPlateViewController& plate, QWidget* parent);
    TPlateGrid* Grid() const { return m_grid; }
    QSize sizeHint() const override { return {640, 420}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TPlateGrid* m_grid;
};

} // namespace kivo
