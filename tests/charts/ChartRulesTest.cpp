/*
 * Checks smaller chart rules: the text of axis labels, the search for the nearest point, dragging
 * docked and free legends, and scaling for rendering at another size. The label test depends on
 * format settings held outside the function it calls, while the others depend on their arguments
 * alone. Functions that move a legend may change a variable passed to them as well as return an
 * answer, so both are checked.
 */
#include "charts/ChartRules.h"
#include "core/BaseClasses.h"
#include "core/formats/NumberFormats.h"
#include "tests/support/ScopedFormatSettings.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kivo;
using kivo::test::ScopedFormatSettings;
using kivo::test::WithDecimalSeparator;

TEST(ChartRules, AxisLabelsShowTheDecimalSeparator)
{
    for (QChar separator : {QLatin1Char(','), QLatin1Char('.')}) {
        ScopedFormatSettings format(WithDecimalSeparator(separator));
        // Either separator is accepted on input and replaced by the current one, and the blanks
        // around the text go.
        for (const char* label : {"1,5", "1.5", " 1.5 "})
            EXPECT_EQ(FormatAxisLabelText(QString::fromLatin1(label)), QStringLiteral("1") + separator + "5");
    }
    // Mode 1 forces the point whatever the locale says.
    {
        ScopedFormatSettings format(WithDecimalSeparator(QLatin1Char(',')));
        // The mode is not tied to this block, so it is set back to 0 at the end to keep it from
        // reaching other tests.
        SetDecimalSeparatorMode(1);
        EXPECT_EQ(FormatAxisLabelText(QStringLiteral("1,5")), "1.5");
        SetDecimalSeparatorMode(0);
    }
}

TEST(ChartRules, NearestPoint)
{
    const std::vector<double> rising = {0, 1, 2, 3};
    const std::vector<double> falling = {3, 2, 1, 0};
    // Comparisons with NaN are false, so neither neighbouring pair encloses 1. Since 1 is also
    // neither below the first value nor above the last, no point is found.
    const std::vector<double> gap = {0, kNaN, 2};
    struct Case {
        const char* name;
        const std::vector<double>* values;
        bool byOrder;
        double v;
        int index;
    };
    // For rising values, 1.5 is equally far from 1 and 2, and the earlier index wins. With the
    // order flag off, falling pairs enclose a value too: 1.4 lies between 2 and 1 and is nearer to
    // 1, at index 2.
    const Case cases[] = {
        {"rising, nearer to the first", &rising, true, 1.4, 1},
        {"rising, nearer to the second", &rising, true, 1.6, 2},
        {"rising, tie goes to the first", &rising, true, 1.5, 1},
        {"rising, on a point", &rising, true, 2, 2},
        {"rising, below", &rising, true, -1, 0},
        {"rising, above", &rising, true, 7, 3},
        {"falling y, nearer to the lower value", &falling, false, 1.4, 2},
        {"falling y, nearer to the upper value", &falling, false, 1.6, 1},
        {"falling x never encloses: below the first value", &falling, true, 1.4, 0},
        {"gap encloses nothing", &gap, true, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindNearestPointIndex(c.values->data(), int(c.values->size()), c.v, c.byOrder), c.index);
    }
    // An empty series has no data pointer, and the count of 0 must keep it from being read.
    EXPECT_EQ(FindNearestPointIndex(nullptr, 0, 1, true), -1);
}

TEST(ChartRules, DockedLegendDrag)
{
    // Each zone is a fifth of the chart: 500 / 5 = 100 across and 400 / 5 = 80 down.
    const QRect chart(0, 0, 500, 400); // zones: x <= 100, x >= 400, y <= 80, y >= 320
    const QPoint start(250, 200);
    TLegendAlignment alignment = laTop;
    // Six pixels keep the dock; seven into the right zone dock right.
    EXPECT_FALSE(DockedLegendDragTarget(laTop, QPoint(395, 200), QPoint(401, 206), chart, alignment));
    // The point 401 is already in the right zone, but a drag of six pixels leaves the variable
    // untouched.
    EXPECT_EQ(alignment, laTop);
    EXPECT_TRUE(DockedLegendDragTarget(laTop, QPoint(395, 200), QPoint(402, 200), chart, alignment));
    EXPECT_EQ(alignment, laRight);

    struct Case {
        const char* name;
        TLegendAlignment docked;
        QPoint point;
        TLegendAlignment result;
    };
    // A corner lies in two zones. The side opposite the current dock wins if it is one of them;
    // otherwise the neighbouring side beats the current one. From the top, (450, 350) gives the
    // bottom, while (450, 50) gives the right.
    const Case cases[] = {
        {"top: a bottom hit clears the sides", laTop, {450, 350}, laBottom},
        {"top: a top hit beside a side gives the side", laTop, {450, 50}, laRight},
        {"bottom: a top hit clears the sides", laBottom, {50, 50}, laTop},
        {"bottom: a bottom hit beside a side gives the side", laBottom, {450, 350}, laRight},
        {"left: a right hit clears top and bottom", laLeft, {450, 50}, laRight},
        {"left: a left hit beside top gives top", laLeft, {50, 50}, laTop},
        {"right: a left hit clears top and bottom", laRight, {50, 350}, laLeft},
        {"right: a right hit beside bottom gives bottom", laRight, {450, 350}, laBottom},
        {"no zone keeps the dock", laLeft, {250, 210}, laLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alignment = c.docked;
        // True means that the drag went far enough, not that the dock changed: the last case moves
        // 10 pixels and stays at the left.
        EXPECT_TRUE(DockedLegendDragTarget(c.docked, start, c.point, chart, alignment));
        EXPECT_EQ(alignment, c.result);
    }
}

TEST(ChartRules, FreeLegendMovesAndDrops)
{
    // Moved: stays between 1 and the far edges.
    const QRect legend(100, 100, 80, 40);
    // The limits are for the legend's top left corner: 500 - 80 = 420 across and 300 - 40 = 260
    // down.
    EXPECT_EQ(MoveFreeLegend(legend, QPoint(10, 20), 300, 500), QPoint(110, 120));
    EXPECT_EQ(MoveFreeLegend(legend, QPoint(-500, -500), 300, 500), QPoint(1, 1));
    EXPECT_EQ(MoveFreeLegend(legend, QPoint(500, 500), 300, 500), QPoint(420, 260));

    // Dropped above the chart or below the plot.
    struct Case {
        QPoint dropped;
        bool moved;
        QPoint result;
    };
    // A drop at y 0 or less returns to the top, and one below 300 goes to 300 - 20 = 280, both at
    // x 10. Exactly 300 still counts as inside and keeps its place.
    const Case cases[] = {
        {{50, 0}, true, {10, 1}},
        {{50, -5}, true, {10, 1}},
        {{50, 301}, true, {10, 280}},
        {{50, 300}, false, {50, 300}},
        {{50, 120}, false, {50, 120}},
    };
    for (const Case& c : cases) {
        QPoint place = c.dropped;
        EXPECT_EQ(DropFreeLegend(place, 300), c.moved);
        EXPECT_EQ(place, c.result);
    }

    // Kept inside after a redraw.
    EXPECT_EQ(KeepFreeLegendInside(QRect(-5, -3, 80, 40), 500), QPoint(0, 0));
    // The right edge would be at 540, so x becomes 500 - 80 = 420. A legend wider than the chart
    // would get a negative x and starts at 0 instead, as does one without any width.
    EXPECT_EQ(KeepFreeLegendInside(QRect(460, 10, 80, 40), 500), QPoint(420, 10));
    EXPECT_EQ(KeepFreeLegendInside(QRect(10, 10, 600, 40), 500), QPoint(0, 10));
    EXPECT_EQ(KeepFreeLegendInside(QRect(600, 10, 0, 0), 500), QPoint(0, 10));
}

TEST(ChartRules, RenderScales)
{
    // The sizes give 1600 / 800 = 2 and the font 10 * 2 = 20. The font factor divides that by the
    // last argument: 20 / 8 = 2.5.
    const TRenderScales high = ComputeRenderScales(QSize(1600, 1200), QSize(800, 600), 2, 10, 8);
    EXPECT_DOUBLE_EQ(high.Sx, 2);
    EXPECT_DOUBLE_EQ(high.Sy, 2);
    EXPECT_EQ(high.FontSize, 20);
    EXPECT_EQ(high.PointSize, 6);
    EXPECT_DOUBLE_EQ(high.FontFactor, 2.5);

    // Font sizes are cut, point sizes rounded half to even and never below 1.
    const TRenderScales small = ComputeRenderScales(QSize(400, 300), QSize(800, 600), 0.5, 10, 10);
    EXPECT_EQ(small.FontSize, 5);
    EXPECT_EQ(small.PointSize, 2); // round(1.5)
    // A third of the previous factor would round the point size to 0, so 1 is kept. The empty
    // source size cannot be divided by, and the scale falls back to 1.
    EXPECT_EQ(ComputeRenderScales(QSize(1, 1), QSize(0, 0), 1.0 / 6, 10, 10).PointSize, 1);
    EXPECT_EQ(ComputeRenderScales(QSize(1, 1), QSize(0, 0), 1, 10, 10).Sx, 1);

    // A curve never gets thinner than 1, whereas a fast line may drop to 0. For the zero line, 2.5
    // does not round up.
    EXPECT_EQ(RenderedLineWidth(TRenderedLine::Curve, 1, 0.3), 1);
    EXPECT_EQ(RenderedLineWidth(TRenderedLine::FastLine, 1, 0.3), 0);
    EXPECT_EQ(RenderedLineWidth(TRenderedLine::ZeroLine, 1, 2.5), 2);
    EXPECT_EQ(RenderedLineWidth(TRenderedLine::Curve, 3, 2), 6);
}
