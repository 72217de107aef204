/*
 * Drives the plate's selection logic with mouse and key events and checks which wells end up
 * selected and which hooks were called. SelectionFixture connects TPlateSelection to a fake view,
 * whose Selected set holds the result, to hooks that write to a list, and to a timer fired by
 * hand. A gesture is a press, optional moves and a release. Positions give column, row and the
 * display row inside the cell, with column 0 and row 0 as headers, while results are noted the
 * other way round, as row and column.
 */
#include "app/mainwindow/pages/PlateSelection.h"

#include "tests/app/mainwindow/PlateViewFake.h"

#include <gtest/gtest.h>

#include <set>

using namespace kivo;
using namespace kivo::test;

namespace {

// Measures no time: Start only notes the interval and sets Active, and the test calls Timeout
// itself, so the hint test needs no waiting or event loop.
class HandTimer : public ITreeTimer {
public:
    explicit HandTimer(std::function<void()> timeout)
        : Timeout(std::move(timeout))
    { }
    void Start(int ms) override
    {
        Interval = ms;
        Active = true;
    }
    void Stop() override { Active = false; }
    bool IsActive() const override { return Active; }
    std::function<void()> Timeout;
    int Interval = 0;
    bool Active = false;
};

// A 4 x 3 plate (A1..C4) whose well B3 has no content.
struct SelectionFixture {
    PlateViewFake plate;
    QStringList calls;
    HandTimer* timer = nullptr;
    std::unique_ptr<TPlateSelection> sel;
    bool rowDragAllowed = true;

    SelectionFixture()
    {
        TPlateSelectionHooks hooks;
        // Takes row before column, so this is B3, while SetPlateSize below takes the 4 columns
        // first.
        hooks.IsWellSelectable = [](int32_t row, int32_t col) { return !(row == 2 && col == 3); };
        hooks.RefreshContentFilter = [this] { calls << "filter"; };
        hooks.UpdateWellCommands = [this] { calls << "commands"; };
        hooks.MoveDisplayRow = [this](int32_t f, int32_t t) { calls << QStringLiteral("move %1 %2").arg(f).arg(t); };
        hooks.ShowRowDragMarker
            = [this](int32_t r, bool pic) { calls << QStringLiteral("marker %1%2").arg(r).arg(pic ? " picture" : ""); };
        hooks.OpenPopup = [this] { calls << "popup"; };
        hooks.ToggleWells = [this] { calls << "toggle"; };
        hooks.ShowWellHint = [this](int32_t r, int32_t c, int32_t cy) {
            calls << QStringLiteral("hint %1 %2 %3").arg(r).arg(c).arg(cy);
        };
        hooks.SelectedCycle = [] { return 2; };
        hooks.RowDragAllowed = [this] { return rowDragAllowed; };
        hooks.LastDisplayRow = [] { return 2; };
        sel = std::make_unique<TPlateSelection>(plate, hooks, [this](std::function<void()> timeout) {
            auto t = std::make_unique<HandTimer>(std::move(timeout));
            timer = t.get();
            return t;
        });
        sel->SetPlateSize(4, 3);
    }
    // Click takes ctrl before shift, but MouseDown and MouseUp take shift before ctrl; keep this
    // in mind when adding a case with bare booleans.
    void Click(int col, int row, bool ctrl = false, bool shift = false, TPlateButton b = TPlateButton::Left)
    {
        // The last argument says that the grid has focus; without it the press is ignored.
        sel->MouseDown({col, row, 0}, b, shift, ctrl, true);
        sel->MouseUp({col, row, 0}, b, shift, ctrl);
    }
    void Drag(int c0, int r0, int c1, int r1, bool ctrl = false)
    {
        sel->MouseDown({c0, r0, 0}, TPlateButton::Left, false, ctrl, true);
        sel->MouseMove({c1, r1, 0}, true, false);
        sel->MouseUp({c1, r1, 0}, TPlateButton::Left, false, ctrl);
    }
    std::set<std::pair<int, int>> Sel() const { return plate.Selected; }
};

using Cells = std::set<std::pair<int, int>>; // (row, col)

TEST(PlateSelection, MouseGesturesSelectTheWellsOfTheirRectangle)
{
    struct Case {
        const char* name;
        std::function<void(SelectionFixture&)> act;
        Cells expected;
    };
    // Each comma expression runs its gestures from left to right on one fixture. Click(2, 1) means
    // column 2, row 1 and so gives {1, 2}. The click on row header 2 yields columns 1, 2 and 4
    // because B3 is left out, and the corner yields 4 * 3 - 1 = 11 wells. Column 9 is cut back to
    // 4.
    const Case cases[] = {
        {"click", [](auto& f) { f.Click(2, 1); }, {{1, 2}}},
        {"click elsewhere replaces", [](auto& f) { f.Click(2, 1), f.Click(1, 3); }, {{3, 1}}},
        {"ctrl click adds", [](auto& f) { f.Click(2, 1), f.Click(1, 3, true); }, {{1, 2}, {3, 1}}},
        {"ctrl click on a selected well removes it",
            [](auto& f) { f.Click(2, 1), f.Click(1, 3, true), f.Click(2, 1, true); }, {{3, 1}}},
        {"drag", [](auto& f) { f.Drag(1, 1, 2, 2); }, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},
        {"drag backwards", [](auto& f) { f.Drag(2, 2, 1, 1); }, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},
        {"ctrl drag adds", [](auto& f) { f.Click(4, 3), f.Drag(1, 1, 1, 2, true); }, {{3, 4}, {1, 1}, {2, 1}}},
        {"shift click extends from the anchor", [](auto& f) { f.Click(1, 1), f.Click(2, 2, false, true); },
            {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},
        {"header row selects the column", [](auto& f) { f.Click(2, 0); }, {{1, 2}, {2, 2}, {3, 2}}},
        {"header column selects the row but no undefined well", [](auto& f) { f.Click(0, 2); },
            {{2, 1}, {2, 2}, {2, 4}}},
        {"corner selects every selectable well", [](auto& f) { f.Click(0, 0); },
            {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1}, {2, 2}, {2, 4}, {3, 1}, {3, 2}, {3, 3}, {3, 4}}},
        {"right click on a selected well keeps the selection",
            [](auto& f) { f.Drag(1, 1, 2, 1), f.Click(1, 1, false, false, TPlateButton::Right); }, {{1, 1}, {1, 2}}},
        {"right click elsewhere selects that well",
            [](auto& f) { f.Drag(1, 1, 2, 1), f.Click(4, 3, false, false, TPlateButton::Right); }, {{3, 4}}},
        {"undefined well is never selected", [](auto& f) { f.Click(3, 2); }, {}},
        {"past the last column counts as the last", [](auto& f) { f.Click(9, 1); }, {{1, 4}}},
    };
    for (const auto& c : cases) {
        SelectionFixture f;
        c.act(f);
        EXPECT_EQ(f.Sel(), c.expected) << c.name;
    }
}

TEST(PlateSelection, RightClickOpensThePopupAfterTheWellCommandsFollow)
{
    SelectionFixture f;
    f.Click(1, 1, false, false, TPlateButton::Right);
    ASSERT_GE(f.calls.size(), 2);
    // Only the end of the list counts: commands has to come before popup, so that the popup opens
    // with command states that fit the new selection.
    EXPECT_EQ(f.calls.mid(f.calls.size() - 2), (QStringList {"commands", "popup"}));
}

TEST(PlateSelection, DraggingInsideTheHeaderCellMovesADisplayRowAndSelectsNothing)
{
    SelectionFixture f;
    // Press, move and release stay in cell {0, 2}; only the display row goes from 0 through 1 to
    // 2, which becomes "move 0 2". The well selection stays empty, so the filter hook is not
    // called either.
    f.sel->MouseDown({0, 2, 0}, TPlateButton::Left, false, false, true);
    EXPECT_TRUE(f.sel->RowDragShown());
    f.sel->MouseMove({0, 2, 1}, true, false);
    f.sel->MouseUp({0, 2, 2}, TPlateButton::Left, false, false);
    EXPECT_TRUE(f.Sel().empty());
    EXPECT_TRUE(f.calls.contains("marker 0 picture"));
    EXPECT_TRUE(f.calls.contains("marker 1"));
    EXPECT_TRUE(f.calls.contains("move 0 2"));
    EXPECT_FALSE(f.calls.contains("filter"));

    // Released on its own display row: nothing moves; below the rows: the last one.
    SelectionFixture same;
    same.sel->MouseDown({0, 1, 1}, TPlateButton::Left, false, false, true);
    same.sel->MouseMove({0, 1, 1}, true, false);
    same.sel->MouseUp({0, 1, 1}, TPlateButton::Left, false, false);
    EXPECT_TRUE(same.Sel().empty());
    EXPECT_FALSE(same.calls.join(",").contains("move"));
    SelectionFixture below;
    below.sel->MouseDown({0, 1, 0}, TPlateButton::Left, false, false, true);
    below.sel->MouseMove({0, 1, 1}, true, false);
    // -1 is a spot under the display rows, so LastDisplayRow's 2 becomes the target.
    below.sel->MouseUp({0, 1, -1}, TPlateButton::Left, false, false);
    EXPECT_TRUE(below.calls.contains("move 0 2"));

    // In kinetic-curve mode the header column selects its row instead.
    SelectionFixture curves;
    curves.rowDragAllowed = false;
    curves.Click(0, 1);
    EXPECT_FALSE(curves.sel->RowDragShown());
    EXPECT_EQ(curves.Sel(), (Cells {{1, 1}, {1, 2}, {1, 3}, {1, 4}}));
}

TEST(PlateSelection, HintCellRestartsTheTimerAndKeysToggle)
{
    SelectionFixture f;
    f.sel->MouseMove({2, 1, 0}, false, false);
    ASSERT_TRUE(f.timer->Active);
    EXPECT_EQ(f.timer->Interval, 1000);
    // Cleared by hand so that a restart would be visible as Active turning true again.
    f.timer->Active = false;
    f.sel->MouseMove({2, 1, 1}, false, false); // the same cell: the timer is not restarted
    EXPECT_FALSE(f.timer->Active);
    f.sel->MouseMove({3, 3, 0}, false, false);
    EXPECT_TRUE(f.timer->Active);
    // Plays the expiry of the timer: the hint is for row 3, column 3 and the cycle 2 from
    // SelectedCycle.
    f.timer->Timeout();
    EXPECT_TRUE(f.calls.contains("hint 3 3 2"));
    f.sel->Leave();
    EXPECT_FALSE(f.timer->Active);
    // After Leave even a valid cell starts no timer.
    f.sel->MouseMove({1, 1, 0}, false, false);
    EXPECT_FALSE(f.timer->Active) << "no hint outside the grid";

    f.sel->KeyUp(true, false, false);
    EXPECT_FALSE(f.calls.contains("toggle")) << "T alone";
    // The count covers both ways to toggle: KeyUp with the first and third flags after KeyDown
    // adds one, KeyUp with the second flag alone adds another.
    f.sel->KeyDown(true);
    f.sel->KeyUp(true, false, true);
    EXPECT_EQ(f.calls.count("toggle"), 1);
    f.sel->KeyUp(false, true, false);
    EXPECT_EQ(f.calls.count("toggle"), 2);
}

TEST(PlateSelection, DoubleClickSuspendsPressAndRelease)
{
    SelectionFixture f;
    f.sel->MouseDown({1, 1, 0}, TPlateButton::Left, false, false, true);
    // Closes the press left open above as if released on the anchor, so A1 is selected. Until
    // EndDoubleClick, presses and releases are swallowed, which is why the pair on {2, 2} changes
    // nothing.
    f.sel->BeginDoubleClick();
    EXPECT_EQ(f.Sel(), (Cells {{1, 1}})) << "the pending press ends at the anchor";
    f.sel->MouseDown({2, 2, 0}, TPlateButton::Left, false, false, true);
    f.sel->MouseUp({2, 2, 0}, TPlateButton::Left, false, false);
    EXPECT_EQ(f.Sel(), (Cells {{1, 1}}));
    f.sel->EndDoubleClick(true);
    f.Click(2, 2);
    EXPECT_EQ(f.Sel(), (Cells {{2, 2}}));
    // A press while the grid has no focus does nothing.
    f.sel->MouseDown({1, 3, 0}, TPlateButton::Left, false, false, false);
    EXPECT_FALSE(f.sel->MouseIsDown());
}

} // namespace
