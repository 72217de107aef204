/*
 * Draws a microplate as a scrolling grid and turns mouse and keyboard input into signals about
 * cells. Row 0 and column 0 are the headers, so wells count from 1 and the cell counts include the
 * headers. With a TPlateViewController the controller sets the layout and draws the cells; with
 * another controller the grid fits itself to the panel and paints plain cells. The scroll bars
 * count whole rows and columns, and m_topRow and m_leftCol follow them. CellRect and HitAt convert
 * between cells and pixels from these values, so painting, focus and mouse handling agree.
 */
#include "views/widgets/PlateGrid.h"

#include "core/StringUtils.h"
#include "core/widgets/HintWindows.h"
#include "views/plate/PlateViewController.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

namespace kivo {

namespace {

const QColor kGridLine(0xA0, 0xA0, 0xA0);
// The header sizes of plate views that do not lay the grid out.
constexpr int32_t kPlainHeaderSize = 24;

} // namespace

// ---- TPlateGrid

TPlateGrid::TPlateGrid(IPlateViewController& plate, QWidget* panel)
    : QAbstractScrollArea(panel)
    , m_plate(plate)
    , m_view(dynamic_cast<TPlateViewController*>(&plate))
{
    setObjectName(QStringLiteral("PlateGrid"));
    setAccessibleName(QStringLiteral("Microplate"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and CellHovered would not
    // follow a free mouse.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_hint = new TMyHintWindow(panel ? panel : this);
    // m_view is null when the controller is of another type; the later branches on it choose
    // between the controller's work and the grid's own.
    if (m_view) {
        m_view->SetGrid(this);
    } else {
        m_firstColWidth = kPlainHeaderSize;
        m_headerRowHeight = kPlainHeaderSize;
    }
}

TPlateGrid::~TPlateGrid()
{
    // The controller may have been given another grid in the meantime, and that one must stay set.
    if (m_view && m_view->Grid() == this)
        m_view->SetGrid(nullptr);
}

QSize TPlateGrid::sizeHint() const
{
    // Based on wells of 48 by 32 pixels. With headers of 24, a plate of 12 by 8 gives 600 by 280.
    return {m_firstColWidth + std::max(m_columns - 1, 1) * 48, m_headerRowHeight + std::max(m_rows - 1, 1) * 32};
}

void TPlateGrid::SetPlateSize(int32_t columns, int32_t rows)
{
    // One is added each way for the headers: a plate of 12 by 8 becomes 13 by 9. A size of 0
    // leaves only the header, which the other methods treat as an empty grid.
    SetCellCounts(std::max(columns, 0) + 1, std::max(rows, 0) + 1);
    // The marker names a row of the previous plate, so it is dropped.
    m_markerRow = -1;
    PanelResized();
}

void TPlateGrid::SetCellCounts(int32_t columns, int32_t rows)
{
    m_columns = std::max(columns, 1);
    m_rows = std::max(rows, 1);
    m_topRow = 1;
    m_leftCol = 1;
    // The inner maximum keeps the upper bound at 1 for an empty grid, because std::clamp needs a
    // lower bound that is not above the upper one.
    m_focusCol = std::clamp(m_focusCol, 1, std::max(m_columns - 1, 1));
    m_focusRow = std::clamp(m_focusRow, 1, std::max(m_rows - 1, 1));
    UpdateScrollBars();
    viewport()->update();
}

void TPlateGrid::SetDefaultCellSize(int32_t width, int32_t height)
{
    m_cellWidth = std::max(width, 1);
    m_cellHeight = std::max(height, 1);
    UpdateScrollBars();
    viewport()->update();
}

void TPlateGrid::SetHeaderSizes(int32_t firstColumnWidth, int32_t headerRowHeight)
{
    m_firstColWidth = std::max(firstColumnWidth, 0);
    m_headerRowHeight = std::max(headerRowHeight, 0);
    UpdateScrollBars();
}

QRect TPlateGrid::PanelRect() const
{
    return parentWidget() ? parentWidget()->rect() : rect();
}

void TPlateGrid::SetGridRect(const QRect& rect)
{
    setGeometry(rect);
    UpdateScrollBars();
}

int32_t TPlateGrid::ScrollBarExtent() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

int32_t TPlateGrid::VisibleColumnCount() const
{
    const int32_t data = m_columns - 1;
    if (data <= 0)
        return 0;
    const int32_t room = viewport()->width() - m_firstColWidth - GridLineWidth();
    // Counts only cells that show completely. With a viewport of 300, a header of 24, cells of 40
    // and lines of 1, 275 / 41 gives 6. At least 1 is returned even if no cell fits, so that
    // scrolling can go on.
    return std::clamp(room / (m_cellWidth + GridLineWidth()), 1, data);
}

int32_t TPlateGrid::VisibleRowCount() const
{
    const int32_t data = m_rows - 1;
    if (data <= 0)
        return 0;
    const int32_t room = viewport()->height() - m_headerRowHeight - GridLineWidth();
    return std::clamp(room / (m_cellHeight + GridLineWidth()), 1, data);
}

void TPlateGrid::SetTopRow(int32_t row)
{
    // The bar counts from 0 and the rows from 1. Reading the bar back keeps its limit: with a
    // range of 0 to 3, asking for row 9 ends at row 4.
    verticalScrollBar()->setValue(std::max(row, 1) - 1);
    m_topRow = verticalScrollBar()->value() + 1;
}

void TPlateGrid::SetLeftColumn(int32_t col)
{
    horizontalScrollBar()->setValue(std::max(col, 1) - 1);
    m_leftCol = horizontalScrollBar()->value() + 1;
}

void TPlateGrid::scrollContentsBy(int, int)
{
    // The pixel distances Qt passes are not used, since the bars move by whole rows and columns.
    m_topRow = verticalScrollBar()->value() + 1;
    m_leftCol = horizontalScrollBar()->value() + 1;
    viewport()->update();
}

void TPlateGrid::UpdateScrollBars()
{
    const auto set = [](QScrollBar* bar, int32_t data, int32_t visible) {
        // The range is the number of cells that do not fit: 12 columns with 6 visible give 0 to 6,
        // so the left column runs from 1 to 7.
        bar->setRange(0, std::max(0, data - visible));
        bar->setPageStep(std::max(1, visible));
        bar->setSingleStep(1);
    };
    // A grid whose cells all fit without scroll bars gets none, even while they still show.
    const int32_t line = GridLineWidth();
    // contentsRect is used because the viewport shrinks when a scroll bar shows. Measured against
    // the viewport, each bar could take the room that makes the other necessary.
    const bool fits = m_firstColWidth + line + (m_columns - 1) * (m_cellWidth + line) <= contentsRect().width()
        && m_headerRowHeight + line + (m_rows - 1) * (m_cellHeight + line) <= contentsRect().height();
    set(horizontalScrollBar(), m_columns - 1, fits ? m_columns - 1 : VisibleColumnCount());
    set(verticalScrollBar(), m_rows - 1, fits ? m_rows - 1 : VisibleRowCount());
    // setRange can move the bar's value, so the first cells are read back from it.
    m_leftCol = horizontalScrollBar()->value() + 1;
    m_topRow = verticalScrollBar()->value() + 1;
}

void TPlateGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TPlateGrid::PanelResized()
{
    // Without a TPlateViewController the grid works out its own cell sizes. With one, the
    // controller lays out a filled grid, and an empty one simply covers the panel.
    if (!m_view) {
        FitToPanel();
        return;
    }
    if (m_columns > 1 && m_rows > 1)
        m_view->UpdateLayout();
    else
        setGeometry(PanelRect());
}

void TPlateGrid::FitToPanel()
{
    setGeometry(PanelRect());
    const int32_t line = GridLineWidth();
    const int32_t cols = std::max(m_columns - 1, 1);
    const int32_t rows = std::max(m_rows - 1, 1);
    // There is one line more than there are cells. A width of 625 with a header of 24, 12 columns
    // and lines of 1 gives 588 / 12 = 49. What the division leaves over stays free at the edge,
    // where paintEvent fills it.
    m_cellWidth = std::max(1, (width() - m_firstColWidth - (cols + 1) * line) / cols);
    m_cellHeight = std::max(1, (height() - m_headerRowHeight - (rows + 1) * line) / rows);
    UpdateScrollBars();
    viewport()->update();
}

int32_t TPlateGrid::ColumnLeft(int32_t col) const
{
    // The header stays at 0 whatever the scroll position. With a header of 24, cells of 40 and
    // lines of 1, the first scrolled column starts at 25 and the next at 66.
    return col == 0 ? 0 : m_firstColWidth + GridLineWidth() + (col - m_leftCol) * (m_cellWidth + GridLineWidth());
}

int32_t TPlateGrid::RowTop(int32_t row) const
{
    return row == 0 ? 0 : m_headerRowHeight + GridLineWidth() + (row - m_topRow) * (m_cellHeight + GridLineWidth());
}

QRect TPlateGrid::CellRect(int32_t row, int32_t col) const
{
    // Cells scrolled off above or to the left have no rectangle, or they would lie over the
    // headers. Row 0 and column 0 are exempt, and cells beyond the right or bottom edge still get
    // one.
    if (col < 0 || row < 0 || col >= m_columns || row >= m_rows || (col > 0 && col < m_leftCol)
        || (row > 0 && row < m_topRow))
        return {};
    return {ColumnLeft(col), RowTop(row), ColumnWidth(col), RowHeight(row)};
}

TPlateGridHit TPlateGrid::HitAt(QPoint point) const
{
    TPlateGridHit hit;
    if (m_columns <= 1 || m_rows <= 1)
        return hit;
    const auto index = [this](int pos, int32_t header, int32_t cell, int32_t first, int32_t count) {
        // The header's own line counts as header. Further on, a line belongs to the cell before
        // it: with the sizes 24, 40 and 1, position 65 is still column 1 and 66 is column 2.
        // Points past the last cell are clamped to it.
        if (pos < header + GridLineWidth())
            return 0;
        return std::clamp(first + (pos - header - GridLineWidth()) / (cell + GridLineWidth()), 1, count);
    };
    hit.Col = index(point.x(), m_firstColWidth, m_cellWidth, m_leftCol, m_columns - 1);
    hit.Row = index(point.y(), m_headerRowHeight, m_cellHeight, m_topRow, m_rows - 1);
    // The cell's stripes: one per visible display row.
    const int32_t lines = m_view && m_view->Layout().Rows ? m_view->Layout().Rows->VisibleCount() : 0;
    if (lines > 1 && hit.Row > 0) {
        const int32_t inside = point.y() - RowTop(hit.Row);
        hit.DisplayRow = std::clamp(inside * lines / std::max(m_cellHeight, 1), 0, lines - 1);
    }
    return hit;
}

void TPlateGrid::SetFocusedCell(int32_t row, int32_t col)
{
    if (m_columns <= 1 || m_rows <= 1)
        return;
    // Taken before the focus moves or the grid scrolls, so that the old frame is erased where it
    // was drawn.
    const QRect old = CellRect(m_focusRow, m_focusCol);
    m_focusRow = std::clamp(row, 1, m_rows - 1);
    m_focusCol = std::clamp(col, 1, m_columns - 1);
    // Scrolled so that the focused cell shows.
    const int32_t rows = VisibleRowCount();
    const int32_t cols = VisibleColumnCount();
    // Scrolls no further than needed. With 5 visible rows starting at 1, focus on row 8 makes row
    // 4 the top row.
    if (m_focusRow < m_topRow)
        SetTopRow(m_focusRow);
    else if (m_focusRow >= m_topRow + rows)
        SetTopRow(m_focusRow - rows + 1);
    if (m_focusCol < m_leftCol)
        SetLeftColumn(m_focusCol);
    else if (m_focusCol >= m_leftCol + cols)
        SetLeftColumn(m_focusCol - cols + 1);
    viewport()->update(old.adjusted(-2, -2, 2, 2));
    viewport()->update(CellRect(m_focusRow, m_focusCol).adjusted(-2, -2, 2, 2));
}

void TPlateGrid::ShowDragMarker(int32_t row)
{
    m_markerRow = row;
    viewport()->update();
}

void TPlateGrid::HideDragMarker()
{
    // A negative row means no marker, so there is nothing to repaint.
    if (m_markerRow < 0)
        return;
    m_markerRow = -1;
    viewport()->update();
}

void TPlateGrid::SetQuadrantLines(std::vector<int32_t> afterColumns, std::vector<int32_t> afterRows)
{
    m_quadrantColumns = std::move(afterColumns);
    m_quadrantRows = std::move(afterRows);
    viewport()->update();
}

QString TPlateGrid::HintShown() const
{
    // The stored text can outlast the window, so visibility decides.
    return m_hint->isVisible() ? m_hintText : QString();
}

void TPlateGrid::SelectionChanged()
{
    // A TPlateViewController repaints the cells whose marks change.
    if (!m_view)
        viewport()->update();
}

void TPlateGrid::RepaintCell(int32_t col, int32_t row)
{
    // CellRect takes the row first, while this method and the drawing calls take the column first.
    const QRect r = CellRect(row, col);
    if (!r.isEmpty())
        viewport()->update(r);
}

void TPlateGrid::ShowHintText(const QString& text)
{
    m_hintText = text;
    if (text.isEmpty()) {
        m_hint->HideHint();
        return;
    }
    // At the mouse; the hint is a panel on the grid's panel.
    m_hint->ShowText(text, false);
    m_hint->ShowHint();
}

void TPlateGrid::PaintPlain(QPainter& painter, int32_t col, int32_t row, const QRect& rect)
{
    if (row == 0 || col == 0) {
        painter.fillRect(rect, palette().button());
        // The corner cell stays empty; the other headers show column numbers and row letters.
        const QString text = row == 0 ? (col > 0 ? QString::number(col) : QString()) : RowIndexToLetter(row);
        painter.setPen(palette().buttonText().color());
        painter.drawText(rect, Qt::AlignCenter, text);
        return;
    }
    QColor fill = palette().base().color();
    // Selection is asked first, so a cell both selected and marked looks selected.
    if (m_plate.FindSelectedCell(row, col) >= 0) {
        fill = palette().highlight().color();
    } else if (m_plate.FindMarkedCell(row, col) >= 0) {
        fill = palette().highlight().color();
        fill.setAlpha(110);
    }
    // The marked color is translucent, so the cell needs an opaque ground, or the grid line color
    // would show through.
    painter.fillRect(rect, palette().base());
    painter.fillRect(rect, fill);
}

void TPlateGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    const QRect area = viewport()->rect();
    if (m_columns <= 1 || m_rows <= 1) {
        painter.fillRect(exposed, palette().base());
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("Microplate View"));
        return;
    }
    // The grid lines are not drawn one by one: the area is filled with their color, and the gaps
    // between the cells painted over it remain as lines.
    painter.fillRect(exposed, kGridLine);
    if (!m_drawing)
        return;
    const qreal ratio = viewport()->devicePixelRatioF();
    const auto paintRow = [&](int32_t row) {
        const auto paintCol = [&](int32_t col) {
            const QRect r = CellRect(row, col);
            // Cells outside the exposed area are skipped, so RepaintCell costs little more than
            // its one cell.
            if (r.isEmpty() || !r.intersects(exposed))
                return;
            if (m_view)
                m_view->DrawGridCell(painter, col, row, r, ratio);
            else
                PaintPlain(painter, col, row, r);
        };
        // The header column is painted on its own because it stays in place when the columns after
        // it scroll. The header row is treated the same way below.
        paintCol(0);
        for (int32_t col = m_leftCol; col < m_columns && ColumnLeft(col) < area.right(); ++col)
            paintCol(col);
    };
    // BeginGridPaint and EndGridPaint enclose all DrawGridCell calls of one paint event.
    if (m_view)
        m_view->BeginGridPaint();
    paintRow(0);
    for (int32_t row = m_topRow; row < m_rows && RowTop(row) < area.bottom(); ++row)
        paintRow(row);
    if (m_view)
        m_view->EndGridPaint();
    // Right of and below the last cell the panel's face.
    const int32_t right = ColumnLeft(m_columns - 1) + m_cellWidth + GridLineWidth();
    const int32_t bottom = RowTop(m_rows - 1) + m_cellHeight + GridLineWidth();
    // Covers the line color that the first fill left outside the cells.
    painter.fillRect(QRect(right, 0, area.width() - right, area.height()), palette().window());
    painter.fillRect(QRect(0, bottom, area.width(), area.height() - bottom), palette().window());
    // Last, so that the lines and frames lie over the cells.
    PaintOverlays(painter);
}

void TPlateGrid::PaintOverlays(QPainter& painter)
{
    // Two pixels wide over the grid line and the side of a cell its values keep clear of: a cell's values reach its
    // right and top edges, so a column line takes the next cell's left edge and a row line the cell above's bottom.
    const int32_t right = ColumnLeft(m_columns - 1) + m_cellWidth;
    const int32_t bottom = RowTop(m_rows - 1) + m_cellHeight;
    // A line whose column is scrolled off is left out, and so is one after the last column, where
    // no cell follows.
    for (int32_t col : m_quadrantColumns)
        if (col >= m_leftCol && col < m_columns - 1) {
            const int32_t x = ColumnLeft(col) + m_cellWidth;
            painter.fillRect(QRect(x, m_headerRowHeight, 2, bottom - m_headerRowHeight), Qt::black);
        }
    for (int32_t row : m_quadrantRows)
        if (row >= m_topRow && row < m_rows - 1) {
            const int32_t y = RowTop(row) + m_cellHeight;
            painter.fillRect(QRect(m_firstColWidth, y - 1, right - m_firstColWidth, 2), Qt::black);
        }
    // The marker row counts from 0 and the grid's rows from 1, hence the + 1. A marked row
    // scrolled off above is shown at the top row instead.
    if (m_markerRow >= 0) {
        // The display row's strip in the header column.
        const QRect r = CellRect(std::clamp(m_markerRow + 1, m_topRow, m_rows - 1), 0);
        painter.setPen(QPen(palette().highlight().color(), 2, Qt::DashLine));
        painter.drawRect(r.adjusted(1, 1, -2, -2));
    }
    if (hasFocus()) {
        const QRect r = CellRect(m_focusRow, m_focusCol);
        if (!r.isEmpty()) {
            painter.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            // A pen of one pixel draws the right and bottom sides outside the given size, so the
            // rectangle is made one smaller to stay in the cell.
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
}

void TPlateGrid::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // Determined before SetFocusedCell, which may scroll; the signal thus names the cell that was
    // under the mouse. Presses on a header are reported too but leave the focused cell alone.
    const TPlateGridHit hit = HitAt(event->position().toPoint());
    if (hit.Row > 0 && hit.Col > 0)
        SetFocusedCell(hit.Row, hit.Col);
    emit CellPressed(hit, event->button(), event->modifiers());
}

void TPlateGrid::mouseMoveEvent(QMouseEvent* event)
{
    const TPlateGridHit hit = HitAt(event->position().toPoint());
    // CellHovered is sent only when the hit changes, CellMoved for every move.
    if (!(hit == m_hovered)) {
        m_hovered = hit;
        emit CellHovered(hit);
    }
    emit CellMoved(hit, event->buttons(), event->modifiers());
}

void TPlateGrid::mouseReleaseEvent(QMouseEvent* event)
{
    emit CellReleased(HitAt(event->position().toPoint()), event->button(), event->modifiers());
}

void TPlateGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit CellDoubleClicked(HitAt(event->position().toPoint()));
}

void TPlateGrid::keyPressEvent(QKeyEvent* event)
{
    // SetFocusedCell clamps the target, so a step past the plate's edge stays on the last cell.
    // Arrow keys end here: they emit no KeyDown and do not reach the base class, which would
    // scroll by them.
    const auto step = [&](int32_t dRow, int32_t dCol) {
        SetFocusedCell(m_focusRow + dRow, m_focusCol + dCol);
        event->accept();
    };
    switch (event->key()) {
    case Qt::Key_Up:
        return step(-1, 0);
    case Qt::Key_Down:
        return step(1, 0);
    case Qt::Key_Left:
        return step(0, -1);
    case Qt::Key_Right:
        return step(0, 1);
    default:
        break;
    }
    emit KeyDown(event->key(), event->modifiers());
    QAbstractScrollArea::keyPressEvent(event);
}

void TPlateGrid::keyReleaseEvent(QKeyEvent* event)
{
    // Arrow keys are not filtered here, so their KeyUp arrives without a KeyDown before it.
    emit KeyUp(event->key(), event->modifiers());
    QAbstractScrollArea::keyReleaseEvent(event);
}

void TPlateGrid::focusInEvent(QFocusEvent*)
{
    // Only the focused cell changes its look, since its dotted frame depends on hasFocus().
    viewport()->update(CellRect(m_focusRow, m_focusCol));
}

void TPlateGrid::focusOutEvent(QFocusEvent*)
{
    viewport()->update(CellRect(m_focusRow, m_focusCol));
}

void TPlateGrid::wheelEvent(QWheelEvent* event)
{
    // Zooming needs Ctrl and a vertical turn; a purely sideways turn has no direction for it and
    // goes on to normal scrolling.
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    emit ZoomRequested(event->angleDelta().y() > 0);
    event->accept();
}

void TPlateGrid::enterEvent(QEnterEvent*)
{
    emit MouseEntered();
}

void TPlateGrid::leaveEvent(QEvent*)
{
    // Forgetting the last hit makes CellHovered come again when the mouse returns to the same
    // cell.
    m_hovered = {};
    emit MouseLeft();
}

// ---- TPlateGridPanel

TPlateGridPanel::TPlateGridPanel(IPlateViewController& plate, QWidget* parent)
    : QWidget(parent)
    , m_grid(new TPlateGrid(plate, this))
{
    setObjectName(QStringLiteral("PlateGridPanel"));
    // Focus given to the panel goes on to the grid, which handles the keys.
    setFocusProxy(m_grid);
    setMinimumSize(200, 140);
}

void TPlateGridPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the grid, so the panel has to pass on each change of its size.
    m_grid->PanelResized();
}

void TPlateGridPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The fonts fit the wells only while the grid shows.
    m_grid->PanelResized();
}

} // namespace kivo
