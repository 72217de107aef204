// A kinetic run holds hundreds of thousands of values: loading it must allocate per data group, never per value.
// This file replaces the global operator new of the test program with one that counts, but only on the thread
// and while a test asks for it, so every other test runs as usual.
#include "tests/data/DataMapperRuns.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_counting = false;
thread_local int t_allocations = 0;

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
using namespace kivo::test;

namespace {

class MapperAllocationTest : public MemoryMapperFixture {
protected:
    // The allocations of loading a polarisation run (two channels) of that size; the mapper is made outside.
    int LoadAllocations(int wells, int cycles)
    {
        MemoryRun run;
        run.MessTyp = 2;
        run.KinWindows = {cycles};
        run.Wells = wells;
        SetRun(run, [](int well, int record, int cycle) { return well + 0.5 * record + 0.01 * cycle; });
        TDataMapper mapper(1);
        Loaded loaded;
        t_allocations = 0;
        t_counting = true;
        loaded.Data = mapper.LoadMeasurementData(loaded.Plates, loaded.Parameters);
        t_counting = false;
        EXPECT_NE(loaded.Data, nullptr);
        if (loaded.Data) {
            EXPECT_EQ(loaded.Data->GetData(1)->GetAllDataGroup(wells - 1)->DataCount(), cycles);
        }
        return t_allocations;
    }
};

} // namespace

TEST_F(MapperAllocationTest, AllocationsGrowWithDataGroupsNotWithValues)
{
    const int few = LoadAllocations(16, 10);
    const int manyCycles = LoadAllocations(16, 100);
    const int manyWells = LoadAllocations(32, 10);
    const int both = LoadAllocations(32, 100);
    // 32 further data groups cost about the same with 10 or 100 values each (2 x 16 x 90 = 2880 further values;
    // the slack covers the geometric growth of lists).
    EXPECT_GT(manyWells - few, 32);
    EXPECT_NEAR(both - manyCycles, manyWells - few, 64) << few << " " << manyCycles << " " << manyWells << " " << both;
    // Further cycles cost their cycle objects in each of the two evaluation data, not a value each.
    EXPECT_LE(manyCycles - few, 2 * 90 + 64) << few << " -> " << manyCycles;
}
