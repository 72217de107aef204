// The array routines run for every well of a plate; they must not allocate once the caller's buffers have their
// capacity.
#include "model/CurveRoutines.h"
#include "model/Statistics.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/NumericExpect.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using kivo::test::CountAllocations;

TEST(NoAllocation, CountingSeesAnAllocation)
{
    CountAllocations counter;
    auto* p = new TDArray(3);
    delete p;
    EXPECT_GE(counter.Count(), 2); // the vector and its storage
}

TEST(NoAllocation, ArrayRoutinesWriteIntoTheCallersBuffers)
{
    const double nan = test::NaN;
    TDArray x(200), y(200);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = 30.0 * double(i);
        y[i] = i % 17 == 5 ? nan : 1000 / (1 + std::exp(-(double(i) - 100) / 10)) + double(i % 3);
    }
    TDArray out, scratch;
    TEArray slopes;
    double factor = 0;
    double sink = 0;
    auto run = [&] {
        SmoothMovingAverage(y, 7, out);
        SmoothMovingAverage(y, 8, out);
        DifferentiateArray(y, 2, out);
        ScaleToPercentOfMax(y, out, factor);
        SlidingSlopes(x, y, 5, slopes);
        RemoveNaNs(y, scratch);
        SortedValidValues(y, scratch);
        sink += ArrayQuantile(y, 25, scratch) + ArrayQuantile(y, 50);
        sink += MaxSlidingSlope(x, y, 5, true) + XAtMaxSlidingSlope(x, y, 5, false);
        sink += ArraySum(y) + ArrayMean(y) + ArrayStdDev(y) + ArrayCVN(y) + ArrayMin(y) + IndexOfArrayMax(y);
        sink += ArraySlope(x, y) + XAtFirstThreshold(x, y, 500) + ZPrimeFactor(x, y);
    };
    run(); // the buffers take their capacity here
    CountAllocations counter;
    run();
    EXPECT_EQ(counter.Count(), 0);
    EXPECT_FALSE(std::isnan(sink));
}
