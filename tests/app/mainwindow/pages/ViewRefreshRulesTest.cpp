/*
 * Checks the rules behind the view refresh as plain functions, without a window or a loaded run.
 * Tables of cases go through the cycle that a page shows and the positions of the mode buttons,
 * and the last test covers the spectrum state when there is no raw data.
 */
#include "app/mainwindow/pages/ViewRefresh.h"

#include "data/testruns/ViewNames.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

TEST(ViewRefresh, SelectedCycleOfThePages)
{
    const TPageCycleBoxState hidden;
    const TPageCycleBoxState third {true, true, 3, true};
    const TPageCycleBoxState disabled {true, false, 3, true};
    TPageCycleBoxState kineticSpectrum = third;
    kineticSpectrum.PlainSpectrumOrData = false;
    struct Case {
        bool table;
        TPageCycleBoxState tableBox, plateBox;
        bool curves;
        int32_t expected;
    };
    // Cycle 3 in a visible, enabled box gives index 2, as the result counts from zero. A disabled
    // box gives -1 for all cycles, a hidden one gives 0, and the other page's box is ignored.
    const Case cases[] = {
        {true, third, hidden, false, 2},
        {true, disabled, hidden, false, -1},
        {true, hidden, third, false, 0},
        {true, kineticSpectrum, hidden, false, 0},
        {false, hidden, third, false, 2},
        {false, hidden, disabled, false, -1},
        {false, hidden, third, true, -1}, // kinetic curves show every cycle
        {false, hidden, hidden, true, -1},
        {false, hidden, hidden, false, 0},
        {false, hidden, kineticSpectrum, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSelectedCycle(c.table, c.tableBox, c.plateBox, c.curves), c.expected);
}

TEST(ViewRefresh, ModeButtonsCloseTheirGaps)
{
    struct Case {
        bool w, k, s;
        TModeButtonTops tops;
    };
    // Slots lie 42 apart from 174 and are filled in the order well scan, spectrum, kinetic.
    // Without the well scan button, spectrum takes 174 and kinetic 216.
    const Case cases[] = {
        {false, false, false, {-1, -1, -1}},
        {false, true, false, {-1, 174, -1}},
        {false, false, true, {-1, -1, 174}},
        {true, false, false, {174, -1, -1}},
        {true, true, false, {174, 216, -1}},
        {true, false, true, {174, -1, 216}},
        {false, true, true, {-1, 216, 174}},
        {true, true, true, {174, 258, 216}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModeButtonTops(c.w, c.k, c.s), c.tops) << c.w << c.k << c.s;
}

TEST(ViewRefresh, SpectrumStateWithoutRawData)
{
    // Null must reset the shared spectrum state, not be dereferenced.
    SetSpectrumViewState(nullptr);
    EXPECT_FALSE(BlankCorrectedSpectraAvailable);
    EXPECT_FALSE(SpectrumSelectionState().HasSpectralKinetics);
    EXPECT_FALSE(RowsHoldCycleData({}));
}

} // namespace
