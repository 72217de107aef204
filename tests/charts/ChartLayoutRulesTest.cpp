/*
 * Checks the arithmetic behind a chart's layout and interaction, using Qt's value types but no
 * widget. Most tests pass rectangles, points or lists to free functions and compare the result
 * with exact pixels. The series colour count and the repaint gate keep state between calls, so
 * their tests are sequences in which each expectation depends on the calls before it.
 */
#include "charts/ChartLayoutRules.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kivo;

TEST(ChartLayoutRules, LegendEntries)
{
    // Three entries, each 15 high, stacked or side by side.
    const TLegendGeometry column {3, 15, false};
    const TLegendGeometry row {3, 15, true};
    // A legend without entries has no valid size, whatever the title width.
    EXPECT_FALSE(LegendSize({0, 15, false}, 50).isValid());
    // Padding, symbol, gap and title across; a line per entry, or one row with a gap between entries.
    EXPECT_EQ(LegendSize(column, 50), QSize(86, 53));
    // An entry is 24 for the symbol, 4 for the gap and 50 for the title, 78 in all. The column
    // adds 4 of padding on both sides: 86 by 3 * 15 + 8 = 53. The row holds 3 * 78, two gaps of 4
    // and the padding: 250.
    EXPECT_EQ(LegendSize(row, 50), QSize(250, 23));

    const QRect columnRect(10, 20, 86, 53);
    EXPECT_EQ(LegendEntryRects(column, columnRect),
        (std::vector<QRect> {QRect(14, 24, 78, 15), QRect(14, 39, 78, 15), QRect(14, 54, 78, 15)}));
    const QRect rowRect(0, 0, 250, 23);
    // Entries in a row start 82 apart, the width of 78 plus the gap of 4.
    EXPECT_EQ(LegendEntryRects(row, rowRect),
        (std::vector<QRect> {QRect(4, 4, 78, 15), QRect(86, 4, 78, 15), QRect(168, 4, 78, 15)}));
    EXPECT_EQ(LegendSymbolRect(QRect(14, 24, 78, 15)), QRect(14, 24, 24, 15));
    EXPECT_EQ(LegendTitleRect(QRect(14, 24, 78, 15)), QRect(42, 24, 50, 15));

    struct Case {
        const TLegendGeometry* legend;
        QRect rect;
        QPoint point;
        int entry;
    };
    // Padding and gaps belong to no entry. The third column entry covers y 54 to 68, so 68 hits it
    // and 70 misses. In the row, x 82 to 85 is the gap after the first entry, so 84 misses and 86
    // hits the second.
    for (const Case& c : {Case {&column, columnRect, {15, 25}, 0}, Case {&column, columnRect, {90, 40}, 1},
             Case {&column, columnRect, {15, 68}, 2}, Case {&column, columnRect, {15, 70}, -1},
             Case {&column, columnRect, {12, 25}, -1}, Case {&column, columnRect, {200, 25}, -1},
             Case {&row, rowRect, {84, 10}, -1}, Case {&row, rowRect, {86, 10}, 1},
             Case {&row, rowRect, {245, 18}, 2}}) {
        EXPECT_EQ(LegendEntryAt(*c.legend, c.rect, c.point), c.entry) << c.point.x() << "," << c.point.y();
    }
}

TEST(ChartLayoutRules, TitleLegendAndPlot)
{
    struct Case {
        const char* name;
        int titleLines;
        QSize legend;
        bool free;
        TLegendAlignment alignment;
        int horizMargin;
        QRect title, legendRect, plot;
    };
    const QSize legend(80, 40);
    // A title takes 12 per line plus 8, so two lines take 32. A docked legend keeps 6 free on both
    // sides: one 80 wide takes 92 from the plot's width, 400 - 92 - 20 = 288, and sits at 400 - 6
    // - 80 = 314. Its horizontal margin moves it inwards and narrows the plot by the same amount.
    // A free or empty legend takes nothing from the plot.
    const std::vector<Case> cases = {
        {"plot only", 0, QSize(), false, laRight, 0, QRect(), QRect(), QRect(10, 10, 380, 280)},
        {"two title lines", 2, QSize(), false, laRight, 0, QRect(0, 0, 400, 32), QRect(), QRect(10, 42, 380, 248)},
        {"legend at the right", 0, legend, false, laRight, 0, QRect(), QRect(314, 130, 80, 40),
            QRect(10, 10, 288, 280)},
        {"legend at the right, further in", 0, legend, false, laRight, 10, QRect(), QRect(304, 130, 80, 40),
            QRect(10, 10, 278, 280)},
        {"legend at the left", 0, legend, false, laLeft, 0, QRect(), QRect(6, 130, 80, 40), QRect(102, 10, 288, 280)},
        {"legend on top under the title", 1, legend, false, laTop, 0, QRect(0, 0, 400, 20), QRect(160, 26, 80, 40),
            QRect(10, 82, 380, 208)},
        {"legend at the bottom", 0, legend, false, laBottom, 0, QRect(), QRect(160, 254, 80, 40),
            QRect(10, 10, 380, 228)},
        {"a top legend no wider than the chart", 0, QSize(500, 20), false, laTop, 0, QRect(), QRect(6, 6, 388, 20),
            QRect(10, 42, 380, 248)},
        {"free legend over the plot", 0, legend, true, laLeft, 0, QRect(), QRect(50, 60, 80, 40),
            QRect(10, 10, 380, 280)},
        {"empty legend", 0, QSize(0, 40), false, laLeft, 0, QRect(), QRect(), QRect(10, 10, 380, 280)},
    };
    for (const Case& c : cases) {
        TChartLayoutInput input;
        input.Viewport = QRect(0, 0, 400, 300);
        input.TitleLines = c.titleLines;
        input.TitleLineSpacing = 12;
        input.Legend = c.legend;
        input.LegendFree = c.free;
        // Set for every case, though only the free legend is expected at this point; docked ones
        // are placed by their alignment.
        input.LegendTopLeft = QPoint(50, 60);
        input.LegendAlignment = c.alignment;
        input.LegendHorizMargin = c.horizMargin;
        input.Margins = QMargins(10, 10, 10, 10);
        const TChartLayout layout = LayOutChart(input);
        EXPECT_EQ(layout.Title, c.title) << c.name;
        EXPECT_EQ(layout.Legend, c.legendRect) << c.name;
        EXPECT_EQ(layout.Plot, c.plot) << c.name;
    }
    // A chart smaller than its margins keeps a plot of one pixel.
    TChartLayoutInput tiny;
    tiny.Viewport = QRect(0, 0, 15, 15);
    tiny.Margins = QMargins(10, 10, 10, 10);
    // The margins need 20 of the 15 pixels, which would leave a negative size.
    EXPECT_EQ(LayOutChart(tiny).Plot.size(), QSize(1, 1));

    // The lines are centred as a block: 4 above, two times 12, and 4 below make up the 32.
    EXPECT_EQ(TitleLineRects(QRect(0, 0, 400, 32), 2, 12),
        (std::vector<QRect> {QRect(0, 4, 400, 12), QRect(0, 16, 400, 12)}));
}

TEST(ChartLayoutRules, BandsAndZoom)
{
    EXPECT_EQ(BandInsetRect(0, 100), QRectF(0, 0, 1, 1));
    // Percentages become fractions of the height, while the width stays full. Ends outside 0 to
    // 100 are cut to it, and a band whose end lies before its start gets height 0 instead of a
    // negative one.
    EXPECT_EQ(BandInsetRect(25, 75), QRectF(0, 0.25, 1, 0.5));
    EXPECT_EQ(BandInsetRect(-10, 150), QRectF(0, 0, 1, 1));
    EXPECT_EQ(BandInsetRect(80, 20).height(), 0);

    struct Gesture {
        QPoint end;
        TZoomGesture gesture;
    };
    const QPoint start(100, 100);
    // Only a drag to the right and down zooms. Going left or up undoes, and a drag without
    // horizontal movement does nothing, even when it goes 30 pixels down.
    for (const Gesture& g : {Gesture {{150, 130}, TZoomGesture::Zoom}, Gesture {{50, 130}, TZoomGesture::Undo},
             Gesture {{150, 90}, TZoomGesture::Undo}, Gesture {{100, 100}, TZoomGesture::None},
             Gesture {{100, 130}, TZoomGesture::None}}) {
        EXPECT_EQ(ZoomGestureFor(start, g.end), g.gesture) << g.end.x() << "," << g.end.y();
    }

    // Pixels grow downwards: the rectangle's bottom is the low end of a vertical axis.
    const QRect rect(10, 20, 30, 40);
    double minimum = 0, maximum = 0;
    ZoomAxisRange(
        rect, true, [](double p) { return p / 10; }, minimum, maximum);
    EXPECT_DOUBLE_EQ(minimum, 1);
    EXPECT_DOUBLE_EQ(maximum, 3.9);
    ZoomAxisRange(
        rect, false, [](double p) { return 100 - p; }, minimum, maximum);
    EXPECT_DOUBLE_EQ(minimum, 41);
    EXPECT_DOUBLE_EQ(maximum, 80);
    // A reversed axis still gives an ordered range.
    ZoomAxisRange(
        rect, true, [](double p) { return -p; }, minimum, maximum);
    // The left edge maps to -10 and the right to -39, so the two have to be swapped.
    EXPECT_DOUBLE_EQ(minimum, -39);
    EXPECT_DOUBLE_EQ(maximum, -10);
}

TEST(ChartLayoutRules, PaletteAndOrder)
{
    // The first palette colour that no series uses is the free one. Once all are used, four series
    // over three colours give 4 % 3 = 1, the index of the second colour.
    const std::vector<quint32> palette = {1, 2, 3};
    EXPECT_EQ(FreePaletteColor(palette, {}), 1u);
    EXPECT_EQ(FreePaletteColor(palette, {1, 3}), 2u);
    // All taken: round by the number of series.
    EXPECT_EQ(FreePaletteColor(palette, {1, 2, 3, 1}), 2u);
    // With an empty palette there is nothing to take a remainder by, so the answer is 0.
    EXPECT_EQ(FreePaletteColor({}, {1}), 0u);
    EXPECT_EQ(DefaultSeriesPalette().size(), 17u);

    // Numbers outside 0 to 4, negative ones included, draw no line.
    for (const auto& [style, pen] :
        std::vector<std::pair<int, Qt::PenStyle>> {{0, Qt::SolidLine}, {1, Qt::DashLine}, {2, Qt::DotLine},
            {3, Qt::DashDotLine}, {4, Qt::DashDotDotLine}, {5, Qt::NoPen}, {-1, Qt::NoPen}, {9, Qt::NoPen}})
        EXPECT_EQ(ChartPenStyle(style), pen) << style;

    // Both moves tell whether the order changed: false for an item already in place and for one
    // not in the list. The list carries over from call to call.
    std::vector<int> series = {1, 2, 3, 4};
    EXPECT_TRUE(MoveToFirst(series, 3));
    EXPECT_EQ(series, (std::vector<int> {3, 1, 2, 4}));
    EXPECT_FALSE(MoveToFirst(series, 3));
    EXPECT_FALSE(MoveToFirst(series, 7));
    EXPECT_TRUE(MoveToLast(series, 1));
    EXPECT_EQ(series, (std::vector<int> {3, 2, 4, 1}));
    EXPECT_FALSE(MoveToLast(series, 1));
    EXPECT_FALSE(MoveToLast(series, 7));
    EXPECT_EQ(series, (std::vector<int> {3, 2, 4, 1}));
}

// A chart counts its series' colours instead of scanning them for each new series: after every step of a sequence
// of series added (with the free colour, as a new series takes it), removed and recoloured, the count frees the
// colour the scan frees.
TEST(ChartLayoutRules, CountedSeriesColoursFreeTheColourTheScanFrees)
{
    const std::vector<quint32> palette = {1, 2, 3};
    // An index refers to the list as it stands at that step, after earlier removals. Adding
    // ignores both the index and the colour.
    struct Step {
        char op; // '+' add, '-' remove the series at index, 'c' recolour the series at index
        size_t index = 0;
        quint32 color = 0;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the third case the series become 1, 2, 3, 1. Removing the first leaves 2, 3, 1, and the
    // next one added takes 1 again, so colour 1 has two series when the last is removed and must
    // stay in use. In the fourth, 9 is outside the palette: it counts as a series but frees colour
    // 3.
    const Case cases[] = {
        {"past the palette", {{'+'}, {'+'}, {'+'}, {'+'}, {'+'}, {'+'}, {'+'}}},
        {"a freed colour taken again", {{'+'}, {'+'}, {'+'}, {'-', 1}, {'+'}, {'+'}}},
        {"the only series of a colour removed twice over", {{'+'}, {'+'}, {'+'}, {'+'}, {'-', 0}, {'+'}, {'-', 3}}},
        {"recoloured to a palette colour", {{'+'}, {'c', 0, 2}, {'+'}, {'+'}, {'c', 2, 9}, {'+'}}},
        {"recoloured to its own colour", {{'+'}, {'c', 0, 1}, {'+'}}},
        {"emptied and filled", {{'+'}, {'+'}, {'-', 1}, {'-', 0}, {'+'}, {'+'}, {'+'}, {'+'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain list is the reference that gets scanned; the count beside it must agree after
        // each step.
        std::vector<quint32> colours;
        TSeriesColorCount counted;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            if (step.op == '+') {
                colours.push_back(FreePaletteColor(palette, colours));
                counted.Add(colours.back());
            } else if (step.op == '-') {
                // The count is told the colour, not the index, so it has to be read before the
                // list drops it.
                counted.Remove(colours[step.index]);
                colours.erase(colours.begin() + std::ptrdiff_t(step.index));
            } else {
                // The old colour has to be passed on before it is overwritten in the list.
                counted.Change(colours[step.index], step.color);
                colours[step.index] = step.color;
            }
            // The total matters as well as the colours in use, since it picks the colour once the
            // palette is exhausted.
            EXPECT_EQ(counted.Count(), colours.size());
            EXPECT_EQ(counted.FreeColor(palette), FreePaletteColor(palette, colours));
        }
    }
    EXPECT_EQ(TSeriesColorCount().FreeColor({}), 0u);
}

TEST(ChartLayoutRules, RepaintWaitsForTheLastLock)
{
    // Each call answers whether to repaint now. A change that may not be drawn yet is remembered.
    TRepaintGate gate;
    EXPECT_TRUE(gate.Change());
    // Nested locks: the change waits for the last unlock, which draws it once.
    gate.Lock();
    gate.Lock();
    EXPECT_FALSE(gate.Change());
    EXPECT_FALSE(gate.Unlock());
    EXPECT_TRUE(gate.Unlock());
    EXPECT_TRUE(gate.Change());
    EXPECT_FALSE(gate.Unlock()); // an unlock too many does nothing
    // The count stops at 0. Below it, the next lock would only bring it back to 0 and hold
    // nothing.
    EXPECT_EQ(gate.Locks(), 0);
    // Without a change waiting, the last unlock draws nothing.
    gate.Lock();
    EXPECT_FALSE(gate.Unlock());
    // Not repainting: changes wait for the switch; the change an unlock in between passes on waits too.
    EXPECT_FALSE(gate.SetAutoRepaint(false));
    EXPECT_FALSE(gate.Change());
    EXPECT_FALSE(gate.Open());
    gate.Lock();
    // The unlock hands over the waiting change even while automatic repainting is off. Reporting
    // it again through Change() stores it once more, so that switching on can deliver it.
    EXPECT_TRUE(gate.Unlock());
    EXPECT_FALSE(gate.Change());
    EXPECT_TRUE(gate.SetAutoRepaint(true));
    EXPECT_TRUE(gate.Change());
    // Nothing is waiting any more, so switching on again asks for no repaint.
    EXPECT_FALSE(gate.SetAutoRepaint(true));
}
