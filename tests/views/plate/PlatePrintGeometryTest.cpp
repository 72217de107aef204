#include "views/plate/PlatePrintGeometry.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

// The printed table never leaves the bitmap, whatever the header column's width; cells stay at most wmax wide.
TEST(PlatePrintGeometry, TheTableFitsTheBitmapWidthWithAWideHeaderColumn)
{
    struct Case {
        int32_t bitmapWidth;
        int32_t headerWidth;
        int32_t columns;
        int32_t cellWidth;
    };
    const Case cases[] = {
        {760, 17, 12, 61}, // wmax bounds the cells
        {760, 200, 12, 46}, // the legend's header column takes its share
        {760, 400, 12, 30},
        {300, 17, 48, 5}, // a 1536-well plate in one part
        {300, 120, 48, 3},
    };
    for (const Case& c : cases) {
        TPlatePrintInput in;
        in.Sizes = PlatePrintSizes(1, 1);
        in.ColumnsPerPart = c.columns;
        in.BitmapWidth = c.bitmapWidth;
        in.BitmapHeight = 2000;
        in.HeaderWidth = c.headerWidth;
        const TPlatePrintPartSize out = FitPlatePrintPart(in);
        SCOPED_TRACE(c.headerWidth);
        EXPECT_EQ(out.CellWidth, c.cellWidth);
        EXPECT_EQ(out.TableWidth, c.columns * out.CellWidth + c.headerWidth);
        EXPECT_LE(out.TableWidth, c.bitmapWidth);
    }
}

} // namespace
} // namespace kivo
