// The array routines run for every well of a plate; they must not allocate once the caller's buffers have their
// capacity. This file replaces the global operator new of the test program with one that counts, but only on the
// thread and while a test asks for it, so every other test runs as usual.
#include "model/CurveRoutines.h"
#include "model/Statistics.h"
#include "tests/support/NumericExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>

namespace {

thread_local bool t_counting = false;
thread_local int t_allocations = 0;

class CountAllocations {
public:
    CountAllocations()
    {
        t_allocations = 0;
        t_counting = true;
    }
    ~CountAllocations() { t_counting = false; }
    int Count() const { return t_allocations; }
};

} // namespace

void* operator new(std::size_t size)
{
    if (t_counting)
        ++t_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

using namespace kivo;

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
