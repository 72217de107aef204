/*
 * Stands in for the plate view by answering from two sets of (row, col) pairs and a few plain
 * fields. Selecting a cell marks it too, while marking alone leaves the selection as it was, so a
 * drag can be played as marking, trimming and a final select. Clearing and zoom changes are also
 * written to Calls in the order they come; selecting and marking are not.
 */
#pragma once
// A plate view controller that keeps its selection, marking and zoom, for the page controllers' tests.

#include "views/HeadlessViews.h"

#include <QStringList>

#include <algorithm>
#include <set>
#include <utility>

namespace kivo::test {

class PlateViewFake : public THeadlessPlateViewController {
public:
    std::set<std::pair<int, int>> Selected; // (row, col)
    std::set<std::pair<int, int>> Marked;
    QStringList Calls;
    // Zoom: steps of the fake; the maximum is reached at MaxZoom.
    int32_t ZoomPercent = 100;
    int32_t ZoomStep = 50;
    int32_t MaxZoom = 400;
    bool Busy = false;
    bool LegendInFirstColumn = false;

    // The 0 only says that the cell is there; it is no position in the set.
    int32_t FindSelectedCell(int32_t row, int32_t col) const override { return Selected.count({row, col}) ? 0 : -1; }
    int32_t FindMarkedCell(int32_t row, int32_t col) const override { return Marked.count({row, col}) ? 0 : -1; }
    // Without addToSelection only marked (the live rectangle of a drag).
    void SelectCell(int32_t row, int32_t col, bool addToSelection) override
    {
        Marked.insert({row, col});
        if (addToSelection)
            Selected.insert({row, col});
    }
    void UnselectCell(int32_t row, int32_t col, bool) override
    {
        Selected.erase({row, col});
        Marked.erase({row, col});
    }
    void ClearSelection(bool) override
    {
        Selected.clear();
        Marked.clear();
        Calls << QStringLiteral("clear");
    }
    void UnmarkCellsOutsideRange(int32_t top, int32_t bottom, int32_t left, int32_t right) override
    {
        // The bounds are inclusive, and Selected keeps its cells even where their mark goes.
        std::erase_if(Marked,
            [&](const auto& c) { return c.first < top || c.first > bottom || c.second < left || c.second > right; });
    }
    TCellArray GetSelected() const override
    {
        // The set is ordered by row, then column, so {1, 3} comes before {2, 1} whichever was
        // selected first.
        TCellArray cells;
        for (const auto& [row, col] : Selected)
            cells.push_back({row, col});
        return cells;
    }
    int32_t GetZoomPercent() const override { return ZoomPercent; }
    void SetZoomPercent(double percent) override
    {
        // The fraction is cut off before the cap, so 99.9 gives 99 and 500 gives 400 with the
        // default maximum. Unlike Zoom, this does not hold the value at 100 or above.
        ZoomPercent = std::min(int32_t(percent), MaxZoom);
        Calls << QStringLiteral("zoom %1").arg(ZoomPercent);
    }
    void Zoom(bool zoomIn) override
    {
        // With the defaults, 100 goes to 150 on zooming in and stays 100 on zooming out.
        // std::clamp needs MaxZoom to be at least 100.
        ZoomPercent = std::clamp(ZoomPercent + (zoomIn ? ZoomStep : -ZoomStep), 100, MaxZoom);
        Calls << QStringLiteral("zoom %1").arg(ZoomPercent);
    }
    void SetZoomBusy(bool busy) override { Busy = busy; }
    bool IsZoomBusy() const override { return Busy; }
    bool IsMaxZoomReached() const override { return ZoomPercent >= MaxZoom; }
    void SetLegendInFirstColumn(bool on) override { LegendInFirstColumn = on; }
    bool GetLegendInFirstColumn() const override { return LegendInFirstColumn; }
};

} // namespace kivo::test
