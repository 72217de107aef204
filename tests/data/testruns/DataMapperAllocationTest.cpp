// A kinetic run holds hundreds of thousands of values: loading it must allocate per data group, never per value.
#include "tests/data/testruns/DataMapperRuns.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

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
        int count = 0;
        {
            CountAllocations counter;
            loaded.Data = mapper.LoadMeasurementData(loaded.Plates, loaded.Parameters);
            count = counter.Count();
        }
        EXPECT_NE(loaded.Data, nullptr);
        if (loaded.Data) {
            EXPECT_EQ(loaded.Data->GetData(1)->GetAllDataGroup(wells - 1)->DataCount(), cycles);
        }
        return count;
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
