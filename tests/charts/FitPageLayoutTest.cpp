// The places of a fit results page and the size of its window, computed without widgets.
#include "charts/FitPageLayout.h"

#include "tests/charts/FitResultsFakes.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Gives parameters P0, P1, P2 with the values 0, 1.5, 3, so the number of parameters alone decides
// how many rows the table needs.
FakeFitTable linear(int parameters = 2)
{
    std::vector<std::pair<QString, double>> p;
    for (int i = 0; i < parameters; ++i)
        p.emplace_back(QStringLiteral("P%1").arg(i), 1.5 * i);
    return FakeFitTable(ftLinReg, p);
}

} // namespace

TEST(FitPageLayout, GroupsAtTwoWavelengthsMakeTwoRowsOfEqualGrids)
{
    // Only b1 has three parameters. The other grids must still get three rows, or the two lines of
    // grids would not align.
    FakeFitTable a1 = linear(2), b1 = linear(3), a2 = linear(2), b2 = linear(2);
    const std::vector<TGuiFitResults> results
        = {FitResult("A", &a1, "1"), FitResult("B", &b1, "1"), FitResult("A", &a2, "2"), FitResult("B", &b2, "2")};
    const TFitPageLayout layout(results, true, MESSID_FLUO1);
    EXPECT_EQ(layout.GroupCount, 2);
    EXPECT_TRUE(layout.SeveralWavelengths);
    EXPECT_EQ(layout.RowCount, 3); // the largest table
    ASSERT_TRUE(layout.WavelengthCaptionVisible);
    EXPECT_EQ(layout.WavelengthCaption.topLeft(), QPoint(3, 70));
    ASSERT_EQ(layout.WavelengthLabels.size(), 2u);
    EXPECT_EQ(layout.WavelengthLabels[0].Text, "450 nm");
    EXPECT_EQ(layout.WavelengthLabels[1].Text, "500 nm");

    // "Group:" moves 75 pixels right to make room for the wavelength column; labels follow its right edge.
    EXPECT_EQ(layout.GroupCaption, QRect(78, 50, 175 / 3, 15));
    ASSERT_EQ(layout.GroupLabels.size(), 2u);
    EXPECT_EQ(layout.GroupLabels[0].Rect.left(), 78 + 58 + 6);
    // Columns repeat every 181 pixels: the column width of 175 and a gap of 6.
    EXPECT_EQ(layout.GroupLabels[1].Rect.left(), 78 + 58 + 6 + 181);
    EXPECT_EQ(layout.GroupLabels[1].Text, "B");

    ASSERT_EQ(layout.Grids.size(), 4u);
    const int firstTop = 90;
    // A line of grids takes 16 pixels for each of its three rows and one more, plus 6: 70 in all,
    // so the second line starts at 160.
    const int secondTop = firstTop + 16 * (3 + 1) + 6;
    const int expectedTops[] = {firstTop, firstTop, secondTop, secondTop};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layout.Grids[i].Rect.top(), expectedTops[i]);
        EXPECT_EQ(layout.Grids[i].Rect.height(), 16 * 3 + 2);
        EXPECT_EQ(layout.Grids[i].Rect.left(), layout.GroupLabels[size_t(layout.Grids[i].Group)].Rect.left());
        // QRect::bottom() is top plus height minus 1. For the first line that is 90 + 50 - 1 =
        // 139, which puts the colour label at 142.
        EXPECT_EQ(layout.Grids[i].ColourLabel.top(), layout.Grids[i].Rect.bottom() + 3);
    }
    EXPECT_EQ(layout.WavelengthLabels[1].Rect.top(), secondTop + 30);
}

TEST(FitPageLayout, CountsAndColumnWidthFollowTheResults)
{
    FakeFitTable t = linear(2);
    TGuiFitResults enzyme = FitResult("A", &t);
    enzyme.HasEnzymeFactors = true;
    enzyme.EnzymeDilutionFactor = 2;
    // NaN stands for a coefficient without a value; its row remains and shows "-".
    enzyme.ExtinctionCoefficient = NAN;
    const struct {
        const char* what;
        std::vector<TGuiFitResults> results;
        int groups, channels, wavelengths, columnWidth, rows;
    } cases[] = {
        {"one result", {FitResult("A", &t)}, 1, 1, 1, 175, 2},
        {"AA and B, B twice", {FitResult("AA", &t), FitResult("B", &t), FitResult("B", &t)}, 2, 1, 1, 175, 2},
        {"channels by their first character", {FitResult("A", &t, "1", "Ch1"), FitResult("A", &t, "1", "Dh2")}, 1, 2, 1,
            175, 2},
        // "Enzyme Dilution Factor" (22 characters of 6 pixels) needs more than half of 220 pixels.
        {"enzyme factors add two rows and widen the columns", {enzyme}, 1, 1, 1, 2 * (22 * 6 + FitCellPadding) + 3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TFitPageLayout layout(c.results, true, MESSID_LUMI);
        EXPECT_EQ(layout.GroupCount, c.groups);
        EXPECT_EQ(layout.ChannelCount, c.channels);
        EXPECT_EQ(layout.WavelengthCount, c.wavelengths);
        EXPECT_EQ(layout.ColumnWidth, c.columnWidth);
        EXPECT_EQ(layout.RowCount, c.rows);
        // Two cell columns share the width left after 3 pixels: (175 - 3) / 2 = 86. For the enzyme
        // case this gives back exactly the width of the longest name with its padding.
        EXPECT_EQ(layout.Grids.front().ColumnWidth, (c.columnWidth - 3) / 2);
    }
    // The two factors come before the fit's own parameters, so four rows hold both factors, P0 and
    // then P1.
    const std::vector<TFitGridRow> rows = FitGridRows(enzyme, 4);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Name, "Enzyme Dilution Factor");
    EXPECT_EQ(rows[0].Value, "2");
    EXPECT_EQ(rows[1].Name, "Extinction Coefficient");
    EXPECT_EQ(rows[1].Value, "-");
    EXPECT_EQ(rows[3].Name, "P1");
}

TEST(FitPageLayout, AFailedResultSaysSoInOneColumn)
{
    FakeFitTable t = linear(3);
    // A result without a table stands for a calculation that failed.
    TGuiFitResults failed = FitResult("B", nullptr);
    const TFitPageLayout layout({FitResult("A", &t), failed}, true, MESSID_LUMI);
    ASSERT_EQ(layout.Grids.size(), 2u);
    EXPECT_EQ(layout.Grids[1].Columns, 1);
    // The message takes the whole 172 pixels, where a pair of columns would get 86 each.
    EXPECT_EQ(layout.Grids[1].ColumnWidth, 175 - 3);
    EXPECT_TRUE(layout.Grids[1].Visible);

    // The number of rows available picks the wording: with three the message is split over two
    // rows, with one it is shortened to fit.
    const std::vector<TFitGridRow> two = FitGridRows(failed, 3);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].Name, "parameter calculation");
    EXPECT_EQ(two[1].Name, "failed");
    const std::vector<TFitGridRow> one = FitGridRows(failed, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].Name, "param. calc. failed");

    // Nothing but failures: no row to show, the grids are hidden.
    const TFitPageLayout none({failed}, true, MESSID_LUMI);
    EXPECT_EQ(none.RowCount, 0);
    EXPECT_FALSE(none.Grids[0].Visible);
}

TEST(FitPageLayout, FormulaAndODNoteFollowTheMeasurementAndTheFit)
{
    FakeFitTable t = linear(2);
    FakeDoseResponse dose;
    const struct {
        const char* what;
        TMessTypID type;
        std::vector<TGuiFitResults> results;
        QString formula;
        bool note;
        // Only compared when a note is expected; the 0 in the other cases is a filler.
        int noteTop;
    } cases[] = {
        {"fluorescence: no note", MESSID_FLUO1, {FitResult("A", &t)}, "Formula: y = a + b*x", false, 0},
        {"absorbance", MESSID_ABSORP, {FitResult("A", &t)}, "Formula: y = a + b*x", true, 25},
        {"spectrum counts as absorbance", MESSID_SPECTRO, {FitResult("A", &t)}, "Formula: y = a + b*x", true, 25},
        {"dose response with few groups: lower", MESSID_ABSORP, {FitResult("A", &dose.Table)}, "Formula: y = a + b*x",
            true, 37},
        {"no formula: no note", MESSID_ABSORP,
            {FitResult("A", &t, "1", "A", "No Concentrations"), FitResult("B", &t, "1", "A", "  ")},
            "Formula:  no formula available! ", false, 0},
        {"the first real formula", MESSID_LUMI,
            {FitResult("A", &t, "1", "A", "No Concentrations"), FitResult("B", &t, "1", "A", "y = c")},
            "Formula: y = c", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TFitPageLayout layout(c.results, true, c.type);
        EXPECT_EQ(layout.FormulaText, c.formula);
        EXPECT_EQ(layout.FormulaRect.topLeft(), QPoint(3, 10));
        EXPECT_EQ(layout.HasODNote, c.note);
        // Without a note its rectangle has no agreed place, so the top is checked only for cases
        // that have one.
        if (c.note) {
            EXPECT_EQ(layout.ODNoteRect.top(), c.noteTop);
        }
    }
}

TEST(FitPageLayout, TheECxBoxStandsBesideOneGroupOrAboveTheLastGrid)
{
    FakeDoseResponse a, b;
    FakeFitTable t = linear(2);
    const TFitPageLayout one({FitResult("A", &a.Table)}, true, MESSID_LUMI);
    ASSERT_TRUE(one.HasECBox);
    const QRect first = one.Grids[0].Rect;
    // The left edge is built from left() + width() because QRect::right() is one pixel less. The
    // box starts 20 pixels beyond the grid and level with its top.
    EXPECT_EQ(one.ECBoxRect, QRect(first.left() + first.width() + 20, first.top(), 95, 44));
    EXPECT_TRUE(one.FormulaAnchoredRight);

    const TFitPageLayout two({FitResult("A", &a.Table), FitResult("B", &b.Table)}, true, MESSID_LUMI);
    ASSERT_TRUE(two.HasECBox);
    const QRect last = two.Grids[1].Rect;
    // With two groups the box ends flush with the last grid and sits at the top of the page, so
    // the formula has to stop 40 pixels before it.
    EXPECT_EQ(two.ECBoxRect.left() + two.ECBoxRect.width(), last.left() + last.width());
    EXPECT_EQ(two.ECBoxRect.top(), 5);
    EXPECT_EQ(two.FormulaRect.height(), 30);
    EXPECT_LE(two.FormulaRect.left() + two.FormulaRect.width(), two.ECBoxRect.left() - 40);

    // A formula longer than the grids keeps its width: the box moves right of it.
    const QString longFormula = QStringLiteral("y = Bottom + (Top - Bottom)/(1+(IP/x)^Slope) with a long tail of text");
    const TFitPageLayout wide(
        {FitResult("A", &a.Table, "1", "A", longFormula), FitResult("B", &b.Table, "1", "A", longFormula)}, true,
        MESSID_LUMI);
    // The label must offer at least 7 pixels for each character, counting the "Formula: " in
    // front.
    EXPECT_GE(wide.FormulaRect.width(), int(QString(QStringLiteral("Formula: ") + longFormula).size()) * 7);
    EXPECT_EQ(wide.FormulaRect.left() + wide.FormulaRect.width(), wide.ECBoxRect.left() - 40);
    EXPECT_EQ(wide.ECBoxRect.top(), 5);
    EXPECT_FALSE(two.FormulaAnchoredRight);

    const TFitPageLayout none({FitResult("A", &t), FitResult("B", &t)}, true, MESSID_LUMI);
    EXPECT_FALSE(none.HasECBox);
    EXPECT_TRUE(none.FormulaAnchoredRight);
}

TEST(FitPageLayout, WithoutGroupsOneHiddenLabelCarriesTheGrids)
{
    FakeFitTable t = linear(2);
    // The second argument turns the groups off. The grid then starts at 50, where the caption
    // would stand, instead of 70.
    const TFitPageLayout layout({FitResult("C", &t)}, false, MESSID_LUMI);
    EXPECT_FALSE(layout.GroupCaptionVisible);
    ASSERT_EQ(layout.GroupLabels.size(), 1u);
    EXPECT_EQ(layout.GroupLabels[0].Number, 0);
    EXPECT_EQ(layout.Grids[0].Rect.topLeft(), QPoint(3, 50));
}

TEST(FitPageLayout, RowsLineUpAgainWhenGridsGrow)
{
    // Two rows of two-row grids, 16 * 3 + 6 apart, get a third row: the lower row moves clear of the colour boxes.
    const int top1 = 90, top2 = 90 + 16 * 3 + 6;
    std::vector<TFitGridPlace> grids = {{QRect(10, top1, 176, 34), 86, {}, {}}, {QRect(200, top1, 176, 34), 86, {}, {}},
        {QRect(10, top2, 176, 34), 86, {}, {}}};
    // The grids are changed in place, and the result holds the old and new top of each line. The
    // second line goes from 144 to 90 + 50 + 21 = 161, so other controls can be moved by the same
    // amount.
    const auto moved = LineUpFitGrids(grids, 3);
    const int grown = 16 * 3 + 2;
    EXPECT_EQ(grids[0].Rect, QRect(10, top1, 176, grown));
    EXPECT_EQ(grids[2].Rect.top(), top1 + grown + 21);
    EXPECT_EQ(grids[2].ColourLabel.top(), grids[2].Rect.bottom() + 3);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1], std::make_pair(top2, top1 + grown + 21));

    // Shrinking moves nothing up.
    const auto kept = LineUpFitGrids(grids, 1);
    // This call starts from the tops the first one left, so equal old and new values mean that the
    // line stayed at 161.
    EXPECT_EQ(kept[1].first, kept[1].second);
}

TEST(FitPageLayout, TheWindowFitsItsPagesUpToTheScreenLimit)
{
    // The last extent is 5000 pixels each way with its first flag off. The sizes expected below
    // come out only if it is left out; counted, it would push each window to the limit.
    const auto page = [](int right, int bottom) {
        return std::vector<TFitPageExtent> {
            {QRect(3, 10, 100, 15), true, true}, {QRect(0, 0, right, bottom)}, {QRect(0, 0, 5000, 5000), false, false}};
    };
    // A page adds 20 to its width and 22 + 41 to its height: 300 by 200 gives 320 by 263. Several
    // pages use the largest width and height among them, here 300 by 300, and 30 more in width for
    // the tabs on the left.
    const struct {
        const char* what;
        std::vector<std::vector<TFitPageExtent>> pages;
        bool left;
        QSize client;
        bool hor, vert;
    } cases[] = {
        {"one page: tabs on top", {page(300, 200)}, false, QSize(320, 200 + 22 + 41), false, false},
        {"three pages: tabs on the left", {page(300, 200), page(250, 100), page(100, 300)}, true,
            QSize(320 + 30, 300 + 22 + 41), false, false},
        {"1200 wide", {page(1180, 200)}, false, QSize(1024, 200 + 22 + 41 + 16), true, false},
        {"1000 high", {page(300, 1000)}, false, QSize(320 + 16, 768), false, true},
        {"both", {page(1180, 1000)}, false, QSize(1024, 768), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The 30 is the width of the tabs on the left and the 16 the thickness of a scroll bar. A
        // bar takes space from the other direction: at 1180 wide the width stops at 1024 and the
        // height grows by 16.
        const TFitWindowSize size = ComputeFitWindowSize(c.pages, 30, 16);
        EXPECT_EQ(size.TabsOnLeft, c.left);
        EXPECT_EQ(size.Client, c.client);
        EXPECT_EQ(size.HorizontalScrollBar, c.hor);
        EXPECT_EQ(size.VerticalScrollBar, c.vert);
        EXPECT_EQ(size.Panel, QSize(c.client.width(), c.client.height() - 41));
        // The scroll range is the part of the page control that does not fit. The visible width is
        // 1024, or 1008 when the vertical bar takes its 16 pixels.
        const int maximum = c.hor ? size.PageControl.width() - (1024 - (c.vert ? 16 : 0)) : 0;
        EXPECT_EQ(size.HorizontalMaximum, maximum);
    }
}

TEST(FitPageLayout, RemovableNamesAndPercents)
{
    const struct {
        const char* name;
        // EC50 stays because it belongs to the fit itself; IC150 has too many digits and ec30 is
        // in the wrong case.
        bool removable;
    } names[] = {{"EC30", true}, {"IC20", true}, {"EC50", false}, {"IC150", false}, {"Slope", false}, {"ec30", false}};
    for (const auto& n : names)
        EXPECT_EQ(IsRemovableECName(n.name), n.removable) << n.name;

    const struct {
        const char* text;
        // Zero can mark a refusal because 0 is itself outside the accepted 1 to 99. A leading
        // blank is accepted, but "1e1" is refused although it reads as 10.
        int percent; // 0: refused
    } percents[]
        = {{"30", 30}, {" 1", 1}, {"99", 99}, {"0", 0}, {"100", 0}, {"2.5", 0}, {"", 0}, {"-5", 0}, {"1e1", 0}};
    for (const auto& p : percents) {
        int value = 0;
        EXPECT_EQ(ParseECPercent(p.text, value), p.percent != 0) << p.text;
        // The value is compared only for accepted texts; what a refused text leaves in it is not
        // part of the agreement.
        if (p.percent) {
            EXPECT_EQ(value, p.percent) << p.text;
        }
    }
}

// Names, values and the formula are never cut: the columns grow to the widest cell, the formula label to its text,
// and a formula longer than a screen line wraps with everything below it moved down.
TEST(FitPageLayout, NamesAndTheFormulaKeepTheirWholeText)
{
    // The name has 35 characters, so at 6 pixels each it needs 210 and cannot fit the usual 86.
    const QString name = QStringLiteral("Vmax in ng/ml/s per well and minute");
    FakeFitTable named(ftLinReg, {{name, 1.25}, {"Km", 2.0}});
    const QString formula = QStringLiteral("y = Bottom + (Top - Bottom)/(1+(IP/x)^Slope)");
    const TFitPageLayout layout({FitResult("A", &named, "1", "A", formula)}, true, MESSID_LUMI);
    EXPECT_GE(layout.Grids[0].ColumnWidth, int(name.size()) * 6 + FitCellPadding);
    EXPECT_GE(layout.FormulaRect.width(), int(QString(QStringLiteral("Formula: ") + formula).size()) * 7);
    EXPECT_EQ(layout.FormulaRect.height(), FitLabelHeight);
    // A formula on one line leaves the grids at their normal 70, the base for the shifted
    // positions below.
    EXPECT_EQ(layout.Grids[0].Rect.top(), 70);

    // With 200 characters and no blank there is no natural place to break, so the text must be
    // wrapped inside the word.
    const QString endless = QString(200, QLatin1Char('x'));
    const TFitPageLayout wrapped({FitResult("A", &named, "1", "A", endless)}, true, MESSID_ABSORP);
    EXPECT_EQ(wrapped.FormulaRect.width(), FitMaxFormulaWidth);
    // The height gained by wrapping. Grids, group caption and note must all move down by this same
    // amount, or the formula would cover them.
    const int extra = wrapped.FormulaRect.height() - FitLabelHeight;
    EXPECT_GE(wrapped.FormulaRect.height(), 2 * FitLabelHeight);
    EXPECT_EQ(wrapped.Grids[0].Rect.top(), 70 + extra);
    EXPECT_EQ(wrapped.GroupCaption.top(), 50 + extra);
    EXPECT_EQ(wrapped.ODNoteRect.top(), 25 + extra);
    EXPECT_EQ(wrapped.Grids[0].ColourLabel.top(), wrapped.Grids[0].Rect.bottom() + 3);
}
