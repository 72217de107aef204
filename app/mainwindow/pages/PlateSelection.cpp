/*
 * Turns presses, moves and releases on the plate grid into marked and selected wells, or into a
 * moved display row. MouseDown stores the anchor, MouseMove marks a preview from it, and MouseUp
 * writes the final selection and leaves its own point as the next anchor. Cells count from 1, with
 * row or column 0 standing for a header. A press in the row header may start a display row drag,
 * which turns into marking once the pointer reaches another well row. Between BeginDoubleClick and
 * EndDoubleClick the mouse handlers change no selection.
 */
#include "app/mainwindow/pages/PlateSelection.h"

#include "views/ViewContracts.h"

#include <algorithm>

namespace kivo {

namespace {
template <typename F, typename... A> void Call(const F& f, A&&... args)
{
    // Calling an empty std::function throws, so hooks that were not set are skipped here.
    if (f)
        f(std::forward<A>(args)...);
}
} // namespace

// The timer's callback captures this object, which must therefore stay at its address while the
// timer lives. The plate is held by reference and has to outlive the selection.
TPlateSelection::TPlateSelection(
    IPlateViewController& plate, TPlateSelectionHooks hooks, const TTreeTimerFactory& timers)
    : m_plate(plate)
    , m_hooks(std::move(hooks))
    , m_hintTimer(timers([this] { HintTimeout(); }))
{ }

TPlateSelection::~TPlateSelection() = default;

void TPlateSelection::SetPlateSize(int32_t columns, int32_t rows)
{
    // At least one well each way keeps the limits in ToCell in order, since a clamp needs its low
    // bound not above the high one.
    m_columns = std::max(1, columns);
    m_rows = std::max(1, rows);
}

bool TPlateSelection::HintTimerActive() const
{
    return m_hintTimer && m_hintTimer->IsActive();
}

TCell TPlateSelection::ToCell(const TPlateHit& hit, bool headers) const
{
    // Points beyond the grid are pulled to its edge: with 8 rows and 12 columns, row -1 and column
    // 15 become row 0 and column 12, or row 1 and column 12 without headers.
    TCell c {std::clamp(hit.Row, 0, m_rows), std::clamp(hit.Col, 0, m_columns)};
    if (!headers) {
        c.Row = std::max(1, c.Row);
        c.Col = std::max(1, c.Col);
    }
    return c;
}

TPlateSelection::TRect TPlateSelection::Between(TCell a, TCell b) const
{
    // The corners may come in either order. With 8 rows, (0,5) and (0,3) give rows 1 to 8 of
    // columns 3 to 5, and the corner (0,0) gives the whole plate.
    TRect r {std::min(a.Row, b.Row), std::max(a.Row, b.Row), std::min(a.Col, b.Col), std::max(a.Col, b.Col)};
    // A header in the rectangle stands for its whole line.
    if (r.Top == 0) {
        r.Top = 1;
        r.Bottom = m_rows;
    }
    if (r.Left == 0) {
        r.Left = 1;
        r.Right = m_columns;
    }
    return r;
}

TPlateSelection::TRect TPlateSelection::ClickRect(TCell c) const
{
    return Between(c, c);
}

void TPlateSelection::MarkLive(const TRect& rect)
{
    // Cells the shrinking rectangle left behind lose their marks before those inside are marked
    // again.
    m_plate.UnmarkCellsOutsideRange(rect.Top, rect.Bottom, rect.Left, rect.Right);
    for (int32_t row = rect.Top; row <= rect.Bottom; ++row)
        for (int32_t col = rect.Left; col <= rect.Right; ++col)
            if (m_hooks.IsWellSelectable && m_hooks.IsWellSelectable(row, col))
                m_plate.SelectCell(row, col, false);
    Call(m_hooks.RefreshContentFilter);
}

void TPlateSelection::MouseDown(const TPlateHit& hit, TPlateButton button, bool shift, bool ctrl, bool gridFocused)
{
    Call(m_hooks.HideDragMarker);
    m_rowDragShown = false;
    if (m_inDoubleClick || !gridFocused)
        return;
    const TCell cell = ToCell(hit, false);
    // Another button on a selected well keeps the selection for the popup menu.
    const bool resets = button == TPlateButton::Left || m_plate.FindSelectedCell(cell.Row, cell.Col) < 0;
    m_mouseDown = true;
    m_dragging = false;
    if (shift)
        return; // the anchor stays: Shift extends from it
    m_anchor = hit;
    // Ctrl keeps the earlier selection, because MouseUp needs it to decide which cells to
    // unselect.
    if (resets && !ctrl)
        m_plate.ClearSelection(true);
    // Resolved again with headers, since the first cell has column 0 already moved to 1. The
    // corner, row 0, starts no row drag.
    const TCell headed = ToCell(hit, true);
    if (headed.Col == 0 && headed.Row >= 1 && resets && (!m_hooks.RowDragAllowed || m_hooks.RowDragAllowed())) {
        m_rowDragShown = true;
        Call(m_hooks.ShowRowDragMarker, hit.DisplayRow, true);
    }
}

void TPlateSelection::MouseMove(const TPlateHit& hit, bool buttonHeld, bool shift)
{
    if (m_inDoubleClick || shift)
        return;
    if (!buttonHeld) {
        Call(m_hooks.HideDragMarker);
        m_rowDragShown = false;
        const TCell cell = ToCell(hit, false);
        // Staying in one cell must not restart the delay. The initial hint cell (-1,-1) can't come
        // from ToCell, so the first move always counts as a new cell.
        if (cell == m_hintCell)
            return;
        m_hintTimer->Stop();
        m_hintCell = cell;
        m_hintCycle = m_hooks.SelectedCycle ? m_hooks.SelectedCycle() : 0;
        if (m_hintEnabled)
            m_hintTimer->Start(HintDelayMs);
        return;
    }
    m_dragging = true;
    const TCell anchor = ToCell(m_anchor, true);
    const TCell current = ToCell(hit, false);
    // A press in the row header remains a display row drag while the pointer stays in the same
    // well row. Reaching another row clears m_rowDragShown until the next press and marks whole
    // rows, as the anchor's column 0 stands for the line.
    if (anchor.Col != 0 || current.Row != anchor.Row) {
        MarkLive(Between(anchor, current));
        Call(m_hooks.HideDragMarker);
        m_rowDragShown = false;
    } else if (m_rowDragShown) {
        m_plate.ClearSelection(true);
        Call(m_hooks.ShowRowDragMarker, hit.DisplayRow, false);
    }
}

void TPlateSelection::MouseUp(const TPlateHit& hit, TPlateButton button, bool shift, bool ctrl)
{
    if (m_inDoubleClick)
        return;
    m_mouseDown = false;
    const TCell anchor = ToCell(m_anchor, true);
    const TCell release = ToCell(hit, true);
    bool rowMoved = false;
    TRect rect {};
    // The release is read with headers. A drag from the header of row 3 back to it compares equal
    // and can move a display row, while one ending at column 2 selects row 3 whole. Without a drag
    // or Shift, the released cell alone counts.
    if ((m_dragging || shift) && !(anchor == release)) {
        rect = Between(anchor, release);
    } else if (m_dragging && anchor.Col == 0 && m_rowDragShown) {
        rowMoved = true;
        const int32_t from = m_anchor.DisplayRow;
        int32_t to = hit.DisplayRow;
        // A negative display row means the release lay below the rows, so the last visible one is
        // the target.
        if (to < 0)
            to = m_hooks.LastDisplayRow ? m_hooks.LastDisplayRow() : 0;
        if (from != to)
            Call(m_hooks.MoveDisplayRow, from, to);
    } else {
        rect = ClickRect(release);
    }
    if (!rowMoved) {
        if (!shift)
            m_plate.UnmarkCellsOutsideRange(rect.Top, rect.Bottom, rect.Left, rect.Right);
        for (int32_t row = rect.Top; row <= rect.Bottom; ++row)
            for (int32_t col = rect.Left; col <= rect.Right; ++col) {
                // Ctrl inverts each cell of the rectangle. Unselecting doesn't ask
                // IsWellSelectable; selecting does, and without that hook no well gets selected.
                if (ctrl && m_plate.FindSelectedCell(row, col) >= 0)
                    m_plate.UnselectCell(row, col, true);
                else if (m_hooks.IsWellSelectable && m_hooks.IsWellSelectable(row, col))
                    m_plate.SelectCell(row, col, true);
            }
        Call(m_hooks.RefreshContentFilter);
    }
    Call(m_hooks.HideDragMarker);
    m_rowDragShown = false;
    m_dragging = false;
    // The next Shift click extends from this release, not from the first press.
    m_anchor = hit;
    // The commands are updated before the popup opens, so that its items match the new selection.
    Call(m_hooks.UpdateWellCommands);
    if (button == TPlateButton::Right)
        Call(m_hooks.OpenPopup);
}

void TPlateSelection::KeyDown(bool ctrl)
{
    if (ctrl)
        m_ctrlDown = true;
}

void TPlateSelection::KeyUp(bool isT, bool isF5, bool ctrl)
{
    // Tested before the flag is cleared below, so a T release reported without Ctrl still toggles
    // if Ctrl was held until then.
    if ((isT && m_ctrlDown) || isF5)
        Call(m_hooks.ToggleWells);
    if (!ctrl)
        m_ctrlDown = false;
}

void TPlateSelection::Enter()
{
    m_hintEnabled = true;
}

void TPlateSelection::Leave()
{
    m_ctrlDown = false;
    m_mouseDown = false;
    m_dragging = false;
    m_inDoubleClick = false;
    m_hintEnabled = false;
    m_hintTimer->Stop();
    Call(m_hooks.HideWellHint);
}

void TPlateSelection::BeginDoubleClick()
{
    // Clearing the drag makes the MouseUp below take the single cell at the anchor. That call has
    // to come before m_inDoubleClick is set, or it would return at once.
    m_dragging = false;
    // The press that began the double click ends at the anchor.
    MouseUp(m_anchor, TPlateButton::Left, false, false);
    m_inDoubleClick = true;
}

void TPlateSelection::EndDoubleClick(bool gridFocused)
{
    if (!gridFocused)
        m_ctrlDown = false;
    m_inDoubleClick = false;
}

void TPlateSelection::HintTimeout()
{
    // A timeout under a lock returns before Stop and leaves the timer as it is.
    if (m_hooks.ViewsLocked && m_hooks.ViewsLocked())
        return;
    m_hintTimer->Stop();
    Call(m_hooks.ShowWellHint, m_hintCell.Row, m_hintCell.Col, m_hintCycle);
}

} // namespace kivo
