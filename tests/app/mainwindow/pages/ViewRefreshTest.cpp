/*
 * Checks the layout and page rules that the window's pages rely on, with numbers in place of
 * widgets. The legend tests place entries in a box and lead a mouse position back through a drop
 * target to a display row. The others turn the items of a spectrum box into their meanings and
 * decide which pages may open for a given run.
 */
#include "app/mainwindow/LegendBuilder.h"
#include "app/mainwindow/pages/PageSwitch.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

TEST(LegendLayout, EntriesFillColumnsOfTheBoxHeight)
{
    EXPECT_EQ(TLegendBuilder::EntriesPerColumn(40), 1);
    // Lines of 13 pixels start at 15, so a box 27 high has no room for even one and the layout is
    // empty, while 40 holds exactly one.
    EXPECT_EQ(TLegendBuilder::EntriesPerColumn(27), 0);
    EXPECT_TRUE(TLegendBuilder::Layout(300, 27, 3).empty()) << "no legend";

    const auto three = TLegendBuilder::Layout(315, 40, 3);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[2].Column, 2);
    EXPECT_EQ(three[2].Line, 0);
    // One line per column sends each entry to a column of its own. Columns are 100 wide, so the
    // second square starts at 105 and its label at 118.
    EXPECT_EQ(three[1].Square, QRect(5 + 100, 15, 11, 11));
    EXPECT_EQ(three[1].Label, QPoint(100 + 18, 13));

    const auto tall = TLegendBuilder::Layout(215, 80, 7); // 5 lines per column
    // Entry 4 is the fifth and last line of the first column, with its top at 67. Entry 5 begins
    // the second column.
    EXPECT_EQ(tall[4].Column, 0);
    EXPECT_EQ(tall[4].Square.top(), 15 + 4 * 13);
    EXPECT_EQ(tall[5].Column, 1);
    EXPECT_EQ(tall[5].Square.left(), 5 + 100);
}

TEST(LegendLayout, DropTargetAndDragRow)
{
    const auto places = TLegendBuilder::Layout(215, 80, 7);
    std::vector<QRect> squares;
    for (const auto& p : places)
        squares.push_back(p.Square);
    // Left half, second line.
    auto target = TLegendBuilder::FindDropTarget(215, squares, 20, 30);
    ASSERT_TRUE(target);
    // The target covers the full line of 13 pixels and nearly the width of the column, not just
    // the square, so a drop on the label counts too.
    EXPECT_EQ(*target, QRect(QPoint(5, 27), QPoint(102, 39)));
    EXPECT_EQ(TLegendBuilder::DragRow(30, target), 1);
    // Right half, first line: counts from row 5.
    target = TLegendBuilder::FindDropTarget(215, squares, 150, 16);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->left(), 104);
    EXPECT_EQ(TLegendBuilder::DragRow(16, target), 5);
    // Seven entries leave two on the right, ending at y 39, so y 60 there is below them.
    EXPECT_FALSE(TLegendBuilder::FindDropTarget(215, squares, 150, 60)) << "no third entry on the right";
    EXPECT_EQ(TLegendBuilder::DragRow(10, std::nullopt), -1);
}

TEST(LegendLayout, SpectrumEntryTexts)
{
    EXPECT_EQ(TLegendBuilder::SpectrumEntry(-1, {}), "Measured Spectrum");
    EXPECT_EQ(TLegendBuilder::SpectrumEntry(-2, {}), "Measured Spectrum (blank corrected)");
    EXPECT_EQ(TLegendBuilder::SpectrumEntry(1, {"Difference", "Ratio"}), "Ratio");
}

TEST(SpectrumSelection, ItemsAndTheirMeaning)
{
    TSpectrumSelection box;
    FillSpectrumSelection(box, true, true, {"Difference Spectrum (1 - 2)", "Ratio Spectrum (1 / 3) %"}, true);
    EXPECT_TRUE(box.Visible);
    EXPECT_EQ(box.Items.size(), 5);
    // Negative values are the fixed items: -1 plain, -2 blank corrected, -3 selected data.
    // Calculated spectra count from 0, whatever stands before them in the box.
    const int32_t expected[] = {-1, -2, 0, 1, -3};
    for (int i = 0; i < 5; ++i) {
        box.ItemIndex = i;
        EXPECT_EQ(box.Meaning(true), expected[i]) << i;
    }
    EXPECT_EQ(box.Meaning(false), -1) << "Selected data not allowed";
    FillSpectrumSelection(box, true, false, {"Difference Spectrum (1 - 2)"}, false);
    // The loop above left index 4, but the box now has two items.
    EXPECT_EQ(box.ItemIndex, 0) << "the old index is past the items";
    box.ItemIndex = 1;
    // Without the blank corrected item the first calculated spectrum moves up to index 1, and its
    // meaning is still 0.
    EXPECT_EQ(box.Meaning(false), 0);
    FillSpectrumSelection(box, true, false, {}, false);
    EXPECT_FALSE(box.Visible) << "only the plain spectrum";
    EXPECT_TRUE(box.ShowsPlainOrBlank());
    FillSpectrumSelection(box, false, true, {}, true);
    EXPECT_FALSE(box.Visible) << "no spectra";
}

TEST(PageSwitch, ChartPagesNeedTheirData)
{
    struct Case {
        TPageIndex page;
        TPageSwitchFacts facts;
        bool accepted;
        std::optional<int32_t> chartMode;
    };
    TPageSwitchFacts endPoint;
    TPageSwitchFacts kinetic;
    kinetic.KineticRun = true;
    TPageSwitchFacts full = kinetic;
    full.HasSpectra = full.HasStandards = full.HasEnzymeInfo = true;
    TPageSwitchFacts hidden = full;
    hidden.WindowVisible = false;
    // An accepted chart page carries its chart mode; other accepted pages and every refusal carry
    // none. The last row shows that a hidden window refuses even the table, which needs no data.
    const Case cases[] = {
        {TPageIndex::Signal, endPoint, false, std::nullopt},
        {TPageIndex::Signal, kinetic, true, 0},
        {TPageIndex::Spectrum, kinetic, false, std::nullopt},
        {TPageIndex::Spectrum, full, true, 3},
        {TPageIndex::Standards, kinetic, false, std::nullopt},
        {TPageIndex::Standards, full, true, 1},
        {TPageIndex::Enzyme, kinetic, false, std::nullopt},
        {TPageIndex::Enzyme, full, true, 4},
        {TPageIndex::Table, endPoint, true, std::nullopt},
        {TPageIndex::Protocol, endPoint, true, std::nullopt},
        {TPageIndex::Table, hidden, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const TPageSwitchDecision d = DecidePageSwitch(c.page, c.facts);
        EXPECT_EQ(d.Accepted, c.accepted) << int(c.page);
        EXPECT_EQ(d.ChartMode, c.chartMode) << int(c.page);
        if (d.ChartMode) {
            // Chart pages switch off the selection column, the zoom and the colour settings
            // together, so one of them left on fails the check.
            EXPECT_FALSE(d.SelectionColumnVisible || d.ZoomEditEnabled || d.ColorSettingsEnabled) << int(c.page);
        }
    }
    const TPageSwitchDecision plate = DecidePageSwitch(TPageIndex::Plate, full);
    EXPECT_TRUE(plate.ZoomEditEnabled && plate.PlateModeItemsEnabled && plate.SelectionColumnVisible);
    // The run is kinetic, yet the menu item stays off because it also depends on the curve button,
    // which is not enabled in these facts.
    EXPECT_FALSE(plate.CurveModeItemEnabled) << "the curve button is disabled";
    EXPECT_TRUE(DecidePageSwitch(TPageIndex::Enzyme, full).ShowKmAndVmaxVisible);
    TPageSwitchFacts spectra = full;
    spectra.SpectraMode = true;
    // In spectra mode the tree's selection does not choose what the table shows, so its column is
    // hidden there.
    EXPECT_FALSE(DecidePageSwitch(TPageIndex::Table, spectra).SelectionColumnVisible);
    EXPECT_FALSE(ChainHasStandards(nullptr));
}

} // namespace
