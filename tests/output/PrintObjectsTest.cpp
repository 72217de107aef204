#include "output/PrintObjects.h"

#include <gtest/gtest.h>

using namespace kivo;

// A chart's custom size scales its part as a whole number of pixels, also for stored percentages far beyond what
// the preview sets (the product of part and percentage leaves the range of an int: the sanitizers see it).
TEST(PrintObjects, ChartPlacementScalesThePartWithoutOverflow)
{
    const struct {
        int widthPercent;
        int heightPercent;
        TChartPlacement placed;
    } cases[] = {
        {100, 100, {25, 950, 475}},
        {50, 200, {263, 475, 950}},
        {3000000, 1, {-14249500, 28500000, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.widthPercent);
        TPrintObjSize size;
        size.Custom = true;
        size.WidthPercent = c.widthPercent;
        size.HeightPercent = c.heightPercent;
        EXPECT_EQ(PlaceChart(QSize(950, 475), 1000, size), c.placed);
        EXPECT_EQ((std::array {size.PartLeft, size.PartWidth, size.PartHeight}), (std::array {25, 950, 475}));
    }
}
