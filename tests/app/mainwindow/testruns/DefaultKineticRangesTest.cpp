#include "app/mainwindow/testruns/DefaultKineticRanges.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {
using Ranges = std::vector<std::pair<int32_t, int32_t>>;
}

TEST(DefaultKineticRanges, IntegrationWindowOfTheTimeResolvedKindsAndTheCnReader)
{
    struct Case {
        bool kinetic;
        int measType;
        const char* readerCode;
        int32_t start, stop;
        Ranges expected;
    };
    const Case cases[] = {
        {true, MESSID_ALPHA, "HA", 3, 10, {{2, 9}}}, {true, MESSID_TRF, "HA", 1, 1, {{0, 0}}},
        {true, MESSID_TRF2, "HA", 0, 5, {{0, 4}}}, // from before the first cycle
        {true, MESSID_NEPHEL, "HA", 2, 0, {{1, 1}}}, // the stop before the start
        {true, MESSID_ABSORP, "CN", 4, 6, {{3, 5}}}, {true, MESSID_ALPHA, "HA", 0, 0, {}}, // no window stored
        {true, MESSID_ABSORP, "HA", 3, 10, {}}, // another kind
        {true, MESSID_FLUO1, "QU", 3, 10, {}}, {false, MESSID_ALPHA, "CN", 3, 10, {}}, // not kinetic
    };
    for (const Case& c : cases) {
        TDefaultRangeInput input;
        input.IsKinetic = c.kinetic;
        input.MeasType = c.measType;
        input.ReaderCode = QString::fromLatin1(c.readerCode);
        input.IntegStart = c.start;
        input.IntegStop = c.stop;
        input.Cycles = 30;
        EXPECT_EQ(DefaultKineticRanges(input), c.expected) << c.measType << " " << c.readerCode;
    }
}

TEST(DefaultKineticRanges, EachInjectionStartsANewRange)
{
    struct Case {
        std::vector<TInjectionCycle> injections;
        Ranges expected;
    };
    const Case cases[] = {
        {{{1, 10}}, {{0, 29}}}, // at the first cycle: nothing before it
        {{{3, 10}, {7, 10}}, {{0, 1}, {2, 5}, {6, 29}}},
        {{{7, 10}, {3, 10}, {3, 5}}, {{0, 1}, {2, 5}, {6, 29}}}, // unsorted, a repeat
        {{{3, 10}, {31, 10}}, {{0, 1}, {2, 29}}}, // one past the end: no range after it
        {{{3, 0}, {0, 10}, {-1, 5}}, {}}, // no volume, no cycle
        {{}, {}},
    };
    for (const Case& c : cases) {
        TDefaultRangeInput input;
        input.IsKinetic = true;
        input.MeasType = MESSID_ABSORP;
        input.UsesInjectors = true;
        input.Injections = c.injections;
        input.Cycles = 30;
        EXPECT_EQ(DefaultKineticRanges(input), c.expected) << c.injections.size();
    }

    // Without pumps, or not kinetic, the injections count for nothing.
    TDefaultRangeInput input;
    input.IsKinetic = true;
    input.Injections = {{3, 10}};
    input.Cycles = 30;
    EXPECT_TRUE(DefaultKineticRanges(input).empty());
    input.UsesInjectors = true;
    input.IsKinetic = false;
    EXPECT_TRUE(DefaultKineticRanges(input).empty());

    // The window comes first, then the injections.
    input.IsKinetic = true;
    input.MeasType = MESSID_ALPHA;
    input.IntegStart = 2;
    input.IntegStop = 4;
    EXPECT_EQ(DefaultKineticRanges(input), (Ranges {{1, 3}, {0, 1}, {2, 29}}));
}
