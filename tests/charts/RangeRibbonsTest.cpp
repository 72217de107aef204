// Ribbon orders, edge drags and titles, without a chart.
#include "charts/RangeRibbons.h"

#include "core/ProgramState.h"
#include "core/formats/NumberFormats.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

TEST(RibbonOrders, FrontBackAndRotation)
{
    TRibbonOrders orders;
    EXPECT_EQ(GetMaxOrder(orders), 0);
    EXPECT_EQ(GetBackIndex(orders), -1);

    // Added one by one as the ribbon list does: the newcomer takes max + 1, then the orders rotate (the front one
    // going to the back).
    for (int i = 0; i < 3; ++i) {
        orders.push_back(GetMaxOrder(orders) + 1);
        RotateOrders(orders);
    }
    EXPECT_EQ(orders, TRibbonOrders({1, 3, 2}));
    EXPECT_EQ(GetBackIndex(orders), 1);

    BringToFront(orders, 1);
    EXPECT_EQ(orders, TRibbonOrders({2, 1, 3}));
    BringToFront(orders, 7);
    BringToFront(orders, -1);
    EXPECT_EQ(orders, TRibbonOrders({2, 1, 3}));

    // Equal orders: the first one found is the front-most and the back-most.
    EXPECT_EQ(FrontMost({2, 1, 1}, {0, 1, 2}), 1);
    EXPECT_EQ(GetBackIndex({3, 1, 3}), 0);
    EXPECT_EQ(FrontMost({2, 1}, {}), -1);
}

TEST(RibbonOrders, RepeatedClicksAtOneSpotTakeTurns)
{
    struct Case {
        TRibbonOrders orders;
        std::vector<int> hit;
        std::vector<int> fronts; // the ribbon in front after each click
    };
    const Case cases[] = {
        {{1, 2}, {0, 1}, {1, 0, 1, 0}},
        {{1, 2, 3}, {0, 1, 2}, {1, 2, 0, 1}},
        // A ribbon outside the spot keeps its place among the others.
        {{2, 1, 3}, {0, 2}, {2, 0, 2}},
    };
    for (const Case& c : cases) {
        TRibbonOrders orders = c.orders;
        std::vector<int> fronts;
        for (size_t click = 0; click < c.fronts.size(); ++click) {
            CycleOrders(orders, c.hit);
            const int taken = FrontMost(orders, c.hit);
            BringToFront(orders, taken);
            fronts.push_back(taken);
        }
        EXPECT_EQ(fronts, c.fronts);
    }
}

TEST(RibbonOrders, CompactAfterRemovals)
{
    struct Case {
        TRibbonOrders before, after;
    };
    const Case cases[] = {
        {{1, 3, 4}, {1, 2, 3}},
        {{4, 2}, {2, 1}},
        {{5, 1, 2}, {3, 1, 2}},
        {{1, 2, 3}, {1, 2, 3}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        TRibbonOrders orders = c.before;
        CompactOrders(orders);
        EXPECT_EQ(orders, c.after);
    }
}

TEST(RibbonDrag, EdgesFollowTheMouseAndSwapRoles)
{
    struct Case {
        TRibbonDragMode mode;
        double v, previous;
        double x0, x1;
        TRibbonDragMode after;
    };
    const Case cases[] = {
        {rdLeftEdge, 15, 0, 15, 30, rdLeftEdge},
        // Past the right edge: the right edge stays as the left one and the drag goes on with the right edge.
        {rdLeftEdge, 40, 0, 30, 40, rdRightEdge},
        {rdRightEdge, 25, 0, 10, 25, rdRightEdge},
        {rdRightEdge, 5, 0, 5, 10, rdLeftEdge},
        {rdMove, 17, 12, 15, 35, rdMove},
        {rdFirstPress, 17, 12, 10, 30, rdFirstPress},
    };
    for (const Case& c : cases) {
        TRibbonDragMode mode = c.mode;
        double x0 = 10, x1 = 30;
        DragRibbonEdges(mode, x0, x1, c.v, c.previous);
        EXPECT_DOUBLE_EQ(x0, c.x0) << int(c.mode) << " " << c.v;
        EXPECT_DOUBLE_EQ(x1, c.x1) << int(c.mode) << " " << c.v;
        EXPECT_EQ(mode, c.after);
    }
    // Dragged on after the swap, the old right edge stays where it was.
    TRibbonDragMode mode = rdLeftEdge;
    double x0 = 10, x1 = 30;
    for (double v : {20.0, 35.0, 45.0, 50.0})
        DragRibbonEdges(mode, x0, x1, v, 0);
    EXPECT_DOUBLE_EQ(x0, 30);
    EXPECT_DOUBLE_EQ(x1, 50);
}

TEST(RibbonHits, EdgesInsideAndThinRibbons)
{
    // A ribbon drawn from pixel 100 to 200.
    struct Case {
        double x;
        bool inside;
        bool left;
        bool right;
    };
    const Case cases[] = {
        {99, false, false, false},
        {100, true, true, false},
        {102.5, true, true, false},
        {103, true, false, false},
        {150, true, false, false},
        {197.5, true, false, true},
        {200, true, false, true},
        {201, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RibbonHoldsPixel(100, 200, c.x), c.inside) << c.x;
        EXPECT_EQ(OnRibbonLeftEdge(100, 200, c.x), c.left) << c.x;
        EXPECT_EQ(OnRibbonRightEdge(100, 200, c.x), c.right) << c.x;
    }

    // Values 10 .. 20 (given the wrong way round), a thin one at 30 drawn at pixel 300, one without a shape.
    const std::vector<TRibbonSpan> ribbons {
        {20, 10, 100, true}, {30, 30, 300, true}, {0, 100, 0, false}, {15, 40, 150, true}};
    EXPECT_EQ(RibbonsAtValue(ribbons, 15, 150), (std::vector<int> {0, 3}));
    EXPECT_EQ(RibbonsAtValue(ribbons, 30.1, 301), (std::vector<int> {1, 3}));
    EXPECT_EQ(RibbonsAtValue(ribbons, 30.1, 302), (std::vector<int> {3}));
    EXPECT_TRUE(RibbonsAtValue(ribbons, 50, 500).empty());

    EXPECT_EQ(StartedDragMode(rdFirstPress, true, true), rdLeftEdge);
    EXPECT_EQ(StartedDragMode(rdSecondPress, false, true), rdRightEdge);
    EXPECT_EQ(StartedDragMode(rdFirstPress, false, false), rdMove);
    EXPECT_EQ(StartedDragMode(rdLeftEdge, false, true), rdLeftEdge);

    double minimum = kNaN, maximum = kNaN;
    RibbonHeightRange(minimum, maximum);
    EXPECT_EQ(std::make_pair(minimum, maximum), std::make_pair(0.0, 1.0));
    minimum = maximum = 5;
    RibbonHeightRange(minimum, maximum);
    EXPECT_EQ(std::make_pair(minimum, maximum), std::make_pair(5.0, 6.0));
}

TEST(RibbonTitle, NameCyclesAndTimesInTheChosenUnit)
{
    InitNumberFormats();
    ResetProgramState();
    auto chain = OpenTestRun(TestRunBuilder(96).Cycles(6).Build());
    TRange* range = chain->Ranges().FindByID(chain->AddRange(1, 4));
    ASSERT_TRUE(range);
    const TNumberFormatRec seconds = InitNumberFormat(vCycleTimeS, tpQuality);
    const QString expected = QStringLiteral("Range 1 2 (") + FormatValue(10.0, seconds, true, tpQuality)
        + QStringLiteral(" s) - 5 (") + FormatValue(40.0, seconds, true, tpQuality) + QStringLiteral(" s )");
    EXPECT_EQ(GetRibbonTitle(*range), expected);

    // A short run counts in milliseconds.
    ProgramState().CurrentKineticTime = 1;
    const TNumberFormatRec ms = InitNumberFormat(vCycleTimeS, tpQuality);
    EXPECT_EQ(GetRibbonTitle(*range),
        QStringLiteral("Range 1 2 (") + FormatValue(10000.0, ms, true, tpQuality) + QStringLiteral(" ms) - 5 (")
            + FormatValue(40000.0, ms, true, tpQuality) + QStringLiteral(" ms )"));
    ResetProgramState();
}
