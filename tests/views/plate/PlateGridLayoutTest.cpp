/*
 * Checks how the plate grid's cells, header column, scroll position and font are fitted to the
 * panel, and how cell texts are measured and shaped. The layout tests drive a TPlateLayout over a
 * fake grid and read the resulting sizes back from that grid; a made-up text measure with fixed
 * proportions lets the expected numbers be worked out by hand. The text tests use the real plate
 * font instead and compare kept or directly laid out glyphs with the font metrics and with
 * ordinary shaping. They run parts on a second thread, because glyphs are handed out on the GUI
 * thread only.
 */
#include "views/plate/PlateGridLayout.h"

#include "tests/views/plate/FakePlateGrid.h"

#include "core/GlobalGui.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

namespace kivo {
namespace {

// Every character 0.6 of the font height wide; lines 1.2 high.
QSize fakeMeasure(const QString& text, int32_t h)
{
    // Both sizes are rounded up: six characters at height 13 need 46.8, so 47 wide, and 15.6, so
    // 16 high. At height 14 the width is already 51.
    return QSize(int(std::ceil(text.size() * h * 0.6)), int(std::ceil(h * 1.2)));
}

// One visible row and a widest text of five characters are enough for the font fit to have
// something to measure.
class PlateLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The width is static and outlives the layout object, so a test that widened the header
        // column would otherwise change the cell sizes in the next one.
        TPlateLayout::FirstColWidth = PlateHeaderSize;
        rows.AddRow(0xFF, true);
        rows.Renumber();
        layout.Rows = &rows;
        layout.WidestText = [] { return QStringLiteral("12345"); };
    }
    test::FakeGrid grid;
    TRows rows;
    // Declared after grid because its constructor takes it; the reverse order would hand over a
    // grid not yet built.
    TPlateLayout layout {grid, fakeMeasure};
};

TEST_F(PlateLayoutTest, ZoomBelowOrAtHundredStaysAtHundredAndFitsThePanel)
{
    // A percentage below the floor and one that is not a number must both end at 100, with the
    // same cells as 100 itself.
    for (double percent : {50.0, std::nan(""), 100.0}) {
        SCOPED_TRACE(percent);
        layout.SetZoomPercent(percent);
        EXPECT_EQ(layout.GetZoomPercent(), 100);
        // Fit mode: (800 - 18 - 13 - 1) / 12 and (600 - 9 - 18 - 1) / 8.
        EXPECT_EQ(grid.Width, 64);
        // 572 / 8 is 71.5 and is cut to 71, so that all eight rows still fit.
        EXPECT_EQ(grid.Height, 71);
        EXPECT_EQ(grid.VisibleColumnCount(), 12);
        EXPECT_EQ(grid.VisibleRowCount(), 8);
    }
    // Zooming out at the floor leaves the zoom where it is.
    layout.Zoom(false);
    EXPECT_EQ(layout.GetZoomPercent(), 100);
}

TEST_F(PlateLayoutTest, EachZoomStepChangesTheVisibleCells)
{
    // 48 columns and 32 rows of wells, plus one header column and one header row.
    grid.Cols = 49; // a 1536-well plate
    grid.RowsCount = 33;
    grid.Panel = grid.Grid = QRect(0, 0, 1600, 1100);
    layout.SetZoomPercent(100);
    int32_t cols = grid.VisibleColumnCount();
    int32_t rowsShown = grid.VisibleRowCount();
    EXPECT_EQ(cols, 48);
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        layout.Zoom(true);
        EXPECT_GT(layout.GetZoomPercent(), 100);
        EXPECT_LT(grid.VisibleColumnCount(), cols);
        // Columns must drop with each step, but rows may stay the same, since a step need not free
        // or fill a whole row.
        EXPECT_LE(grid.VisibleRowCount(), rowsShown);
        cols = grid.VisibleColumnCount();
        rowsShown = grid.VisibleRowCount();
        // With a single column left the next step could not show fewer, and the strict check above
        // would fail.
        if (cols == 1)
            break;
    }
    // And back out until the plate fits again.
    for (int step = 0; step < 20 && layout.GetZoomPercent() > 100; ++step)
        layout.Zoom(false);
    EXPECT_EQ(layout.GetZoomPercent(), 100);
    EXPECT_EQ(grid.VisibleColumnCount(), 48);
}

TEST_F(PlateLayoutTest, FitFontSizeEdgeCases)
{
    struct Case {
        int32_t width, height;
        bool rowsVisible, widest;
        // A negative size means pixels: -13 is a font 13 pixels high. Without room the result is
        // -1, and without a visible row or a widest text it is -11.
        int32_t expected;
    } cases[] = {
        {0, 20, true, true, -1},
        {50, -3, true, true, -1},
        {50, 20, false, true, -11},
        {50, 20, true, false, -11},
        // " 12345": 6 characters x 0.6 h wide <= 47 -> h = 13; 1.2 h <= 20 -> 16 fits.
        {50, 20, true, true, -13},
        // Height limits: 1.2 h <= 6 -> 5.
        {50, 6, true, true, -5},
    };
    TRows none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width * 1000 + c.height);
        layout.Rows = c.rowsVisible ? &rows : &none;
        if (!c.widest)
            layout.WidestText = nullptr;
        EXPECT_EQ(layout.FitFontSize(c.width, c.height, {}), c.expected);
        // The cases share one layout, so the function taken away for one case has to be back
        // before the next.
        layout.WidestText = [] { return QStringLiteral("12345"); };
    }
}

TEST_F(PlateLayoutTest, HeaderColumnIsEighteenWithoutLegendAndWidensWithIt)
{
    rows.SetRow(0, true, nullptr);
    layout.SetZoomPercent(100);
    EXPECT_EQ(TPlateLayout::FirstColWidth, 18);
    // The grid's first column follows the static width, both when the legend widens it and when it
    // is left out.
    EXPECT_EQ(grid.FirstCol, 18);
    layout.SetLegendInFirstColumn(true);
    EXPECT_GT(TPlateLayout::FirstColWidth, 18);
    EXPECT_EQ(grid.FirstCol, TPlateLayout::FirstColWidth);
    layout.SetLegendInFirstColumn(false);
    EXPECT_EQ(TPlateLayout::FirstColWidth, 18);
}

TEST_F(PlateLayoutTest, SelectionStaysInViewAndIsCentred)
{
    grid.Cols = 25;
    grid.RowsCount = 17; // 384 wells
    layout.SetZoomPercent(100);
    layout.SetZoomPercent(300);
    const int32_t visible = grid.VisibleRowCount();
    // Read back instead of taken as 300, so the check below compares with the zoom the layout
    // really settled on.
    const int32_t zoom = layout.GetZoomPercent();
    // If all 16 rows were in view there would be nothing to scroll and the cases below would prove
    // nothing.
    ASSERT_LT(visible, 16);
    struct Case {
        QRect sel;
        // With five visible rows, for example, row 16 gives top 12, showing 12 to 16, and row 10
        // gives top 8, showing 8 to 12 with the selection in the middle.
        int32_t expectedTop;
    } cases[] = {
        // Near the end: the last rows are shown.
        {QRect(QPoint(1, 16), QPoint(1, 16)), 17 - visible},
        // One row in the middle: centred.
        {QRect(QPoint(1, 10), QPoint(1, 10)), 10 - (visible - 1) / 2},
    };
    for (const Case& c : cases) {
        // Each case starts scrolled to the top, so the result does not come from the case before.
        grid.Top = 1;
        grid.Sel = c.sel;
        layout.UpdateLayout();
        EXPECT_EQ(grid.Top, c.expectedTop);
        EXPECT_EQ(layout.GetZoomPercent(), zoom);
        EXPECT_GE(c.sel.top(), grid.Top);
        EXPECT_LE(c.sel.bottom(), grid.Top + grid.VisibleRowCount() - 1);
    }
}

TEST(PlateTexts, AKeptShapeMeasuresAsTheMetricsOnEveryThread)
{
    // The font fit on the GUI thread measures through the glyphs the paint draws; elsewhere the metrics measure.
    // Either way a text has the same width, so the fitted font does not depend on who measured first.
    const QStringList texts {QStringLiteral("1.234"), QStringLiteral("-56.7E-3"), QStringLiteral("937.55E-3"),
        QStringLiteral("OVRFLW"), QStringLiteral("12 345"), QStringLiteral("\u00b5g/ml"), QStringLiteral("a\nb")};
    for (const int32_t height : {1, 7, 13, 24, 61})
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString() + " at " + std::to_string(height));
            const int32_t metrics = PlateFontMetrics(height).horizontalAdvance(text);
            // Both start with values the checks below reject, so they pass only if the thread
            // really set them.
            int32_t elsewhere = -1;
            bool shapedElsewhere = true;
            // The other thread runs first and is joined at once, so the results can be read
            // without a lock and the order of measuring is fixed.
            std::thread([&] {
                elsewhere = PlateTextWidth(text, height);
                shapedElsewhere = PlateTextShape(text, height) != nullptr;
            }).join();
            // Texts with a blank or a line break, or starting outside ASCII such as the micro
            // sign, get no kept glyphs and are measured by the metrics alone.
            const bool plain
                = !text.contains(QLatin1Char(' ')) && text.at(0).unicode() < 0x7f && !text.contains(QLatin1Char('\n'));
            // Measured first elsewhere, the GUI thread still gets glyphs of its own for the paint.
            const std::shared_ptr<const TShapedText> shaped = PlateTextShape(text, height);
            EXPECT_EQ(shaped != nullptr, plain);
            EXPECT_FALSE(shapedElsewhere);
            EXPECT_EQ(elsewhere, metrics);
            EXPECT_EQ(PlateTextWidth(text, height), metrics);
            // Compares the pointers, not the contents: a second request must return the same
            // object.
            EXPECT_EQ(PlateTextShape(text, height), shaped); // shaped once
            if (shaped) {
                ASSERT_FALSE(shaped->Runs.isEmpty());
                EXPECT_EQ(shaped->Runs.front().rawFont().pixelSize(), height);
                EXPECT_EQ(shaped->Width, metrics);
            }
        }
    // A text the GUI thread measures first is kept with its glyphs at once, one per height.
    const QString fresh = QStringLiteral("4711.0815");
    // This text is not among those above, so the width request is the first to touch it at this
    // height.
    EXPECT_EQ(PlateTextWidth(fresh, 11), PlateFontMetrics(11).horizontalAdvance(fresh));
    const std::shared_ptr<const TShapedText> kept = PlateTextShape(fresh, 11);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(PlateTextWidth(fresh, 11), kept->Width);
    EXPECT_NE(PlateTextShape(fresh, 12), kept);
}

// Number texts laid out without shaping are what shaping lays out: the same glyphs at the same places, width and
// ascent, and the same pixels when drawn; texts with other characters are left to shaping.
TEST(PlateTexts, NumberTextsLaidOutWithoutShapingDrawAsShaped)
{
    const QStringList numbers {QStringLiteral("0"), QStringLiteral("1.234"), QStringLiteral("-56.7E-3"),
        QStringLiteral("937.55e+12"), QStringLiteral("100%"), QStringLiteral("7,5"), QStringLiteral("-0.0001"),
        QStringLiteral("11111111"), QStringLiteral("4747.4747")};
    // Texts that are not laid out are skipped, so without this count the test would pass even if
    // no text were compared at all.
    int laidOut = 0;
    for (const int32_t height : {1, 4, 7, 8, 13, 24, 61})
        for (const QString& text : numbers) {
            SCOPED_TRACE(text.toStdString() + " at " + std::to_string(height));
            QFont font(PlateFontName);
            font.setPixelSize(height);
            const std::shared_ptr<const TShapedText> shaped = ShapeOneLine(text, font, Qt::LeftToRight);
            const std::shared_ptr<const TShapedText> laid = LayOutNumberText(text, height);
            ASSERT_NE(shaped, nullptr);
            if (!laid)
                continue; // a kerning pair: shaped, as before
            ++laidOut;
            ASSERT_EQ(laid->Runs.size(), 1);
            ASSERT_EQ(shaped->Runs.size(), 1);
            EXPECT_EQ(laid->Runs.front().glyphIndexes(), shaped->Runs.front().glyphIndexes());
            EXPECT_EQ(laid->Runs.front().positions(), shaped->Runs.front().positions());
            EXPECT_TRUE(laid->Runs.front().rawFont() == shaped->Runs.front().rawFont());
            EXPECT_EQ(laid->Width, shaped->Width);
            EXPECT_EQ(NumberTextWidth(text, height), PlateFontMetrics(height).horizontalAdvance(text));
            EXPECT_EQ(laid->Ascent, shaped->Ascent);
            // One picture per way of drawing, equal in size and background, with a margin so that
            // pixels outside the text's own width are compared too.
            QImage drawn[2];
            for (int i = 0; i < 2; ++i) {
                drawn[i] = QImage(laid->Width + 8, height * 2 + 8, QImage::Format_ARGB32_Premultiplied);
                drawn[i].fill(Qt::white);
                QPainter painter(&drawn[i]);
                painter.setFont(font);
                DrawShaped(painter, i ? *shaped : *laid, 3, height + 2);
            }
            EXPECT_EQ(drawn[0], drawn[1]);
        }
    EXPECT_GT(laidOut, 0) << "every text was left to shaping";
    // Letters, a blank, a slash and an empty text are all refused; the width is then no value at
    // all, which a caller can tell from a width of 0.
    for (const QString& other :
        {QStringLiteral("OVRFLW"), QStringLiteral("12 345"), QStringLiteral("1/2"), QString()}) {
        EXPECT_EQ(LayOutNumberText(other, 8), nullptr) << other.toStdString();
        EXPECT_EQ(NumberTextWidth(other, 8), std::nullopt) << other.toStdString();
    }
    // Off the GUI thread nothing is laid out.
    std::shared_ptr<const TShapedText> elsewhere = std::make_shared<TShapedText>();
    // The pointer starts out non-null, so the null afterwards must come from the call.
    std::thread([&] { elsewhere = LayOutNumberText(QStringLiteral("1.5"), 8); }).join();
    EXPECT_EQ(elsewhere, nullptr);
}

} // namespace
} // namespace kivo
