#pragma once
// Selecting and marking wells on the microplate grid with the mouse and keys, and dragging display rows inside the
// header column. The grid widget resolves points to cells and hands the events here; the plate view controller
// keeps the selection and draws it.

#include "app/mainwindow/WorkflowTreeEvents.h"
#include "core/BaseClasses.h"
#include "views/plate/PlateGridLayout.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kivo {

class IPlateViewController;

// A point of the grid as the widget resolved it.
using TPlateHit = TPlateGridHit;

enum class TPlateButton { Left, Right, Middle };

// What the selection asks of the window beyond the plate view controller.
struct TPlateSelectionHooks {
    // Only wells with a defined content of the current chain's plate.
    std::function<bool(int32_t row, int32_t col)> IsWellSelectable;
    std::function<void()> RefreshContentFilter;
    std::function<void()> UpdateWellCommands;
    // Moves the display row (display positions) and refreshes legend and views.
    std::function<void(int32_t from, int32_t to)> MoveDisplayRow;
    // The marker framing a display row of the header column; picture: with a copy of that strip.
    std::function<void(int32_t displayRow, bool picture)> ShowRowDragMarker;
    std::function<void()> HideDragMarker;
    std::function<void()> OpenPopup;
    std::function<void()> ToggleWells;
    // The well hint of a cell (no headers) for a cycle, once the hint timer fired.
    std::function<void(int32_t row, int32_t col, int32_t cycle)> ShowWellHint;
    std::function<void()> HideWellHint;
    // The views are locked: no hint.
    std::function<bool()> ViewsLocked;
    // The plate's selected cycle when the pointer reaches a cell.
    std::function<int32_t()> SelectedCycle;
    // Values or plain colours: display rows may be dragged.
    std::function<bool()> RowDragAllowed;
    // The last visible display row (a release below the rows).
    std::function<int32_t()> LastDisplayRow;
};

class TPlateSelection {
public:
    static constexpr int HintDelayMs = 1000;

    TPlateSelection(IPlateViewController& plate, TPlateSelectionHooks hooks, const TTreeTimerFactory& timers);
    ~TPlateSelection();

    // Plate size in wells; the grid has one header row and column more.
    void SetPlateSize(int32_t columns, int32_t rows);
    int32_t Columns() const { return m_columns; }
    int32_t Rows() const { return m_rows; }

    void MouseDown(const TPlateHit& hit, TPlateButton button, bool shift, bool ctrl, bool gridFocused);
    void MouseMove(const TPlateHit& hit, bool buttonHeld, bool shift);
    void MouseUp(const TPlateHit& hit, TPlateButton button, bool shift, bool ctrl);
    void KeyDown(bool ctrl);
    // T (with Ctrl held before) or F5 toggle the selected wells.
    void KeyUp(bool isT, bool isF5, bool ctrl);
    void Enter();
    void Leave();
    // A double click suspends press and release; its start finishes the pending press at the anchor.
    void BeginDoubleClick();
    void EndDoubleClick(bool gridFocused);
    bool InDoubleClick() const { return m_inDoubleClick; }

    bool MouseIsDown() const { return m_mouseDown; }
    bool Dragging() const { return m_dragging; }
    bool CtrlDown() const { return m_ctrlDown; }
    bool RowDragShown() const { return m_rowDragShown; }
    TPlateHit Anchor() const { return m_anchor; }
    bool HintTimerActive() const;
    // The cell whose hint is due.
    TCell HintCell() const { return m_hintCell; }

private:
    struct TRect {
        int32_t Top, Bottom, Left, Right;
    };
    // Headers allowed; no headers: column and row 0 become 1.
    TCell ToCell(const TPlateHit& hit, bool headers) const;
    TRect Between(TCell a, TCell b) const;
    TRect ClickRect(TCell c) const;
    void MarkLive(const TRect& rect);
    void HintTimeout();

    IPlateViewController& m_plate;
    TPlateSelectionHooks m_hooks;
    std::unique_ptr<ITreeTimer> m_hintTimer;
    int32_t m_columns = 1;
    int32_t m_rows = 1;
    bool m_mouseDown = false;
    bool m_dragging = false;
    bool m_ctrlDown = false;
    bool m_inDoubleClick = false;
    bool m_rowDragShown = false;
    bool m_hintEnabled = true;
    TPlateHit m_anchor;
    TCell m_hintCell {-1, -1};
    int32_t m_hintCycle = 0;
};

} // namespace kivo
