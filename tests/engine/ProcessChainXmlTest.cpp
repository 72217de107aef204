#include "engine/ProcessChain.h"
#include "engine/ProcessReaders.h"
#include "tests/engine/support/TestRun.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

TEST(ProcessReaders, ReadersPutInPlaceForAScopeAndNeverForTheRawDataOrUnknownKinds)
{
    auto reader = [](pugi::xml_node, TProcessChain*) -> std::unique_ptr<TEvaluationProcess> { return nullptr; };
    const TProcessReader* before = FindProcessReader({tpReplicateStat});
    {
        TScopedProcessReader statistics({tpReplicateStat}, reader);
        TScopedProcessReader baseline({tpCorrections, true}, reader);
        TScopedProcessReader raw({tpRawData}, reader);
        TScopedProcessReader unknown({tpUnknown}, reader);
        TScopedProcessReader spectral({tpSpecCalc}, reader);
        TScopedProcessReader outside({TProcessType(99)}, reader);
        EXPECT_TRUE(FindProcessReader({tpReplicateStat}));
        EXPECT_TRUE(FindProcessReader({tpCorrections, true}));
        EXPECT_NE(FindProcessReader({tpCorrections}), FindProcessReader({tpCorrections, true}));
        for (TProcessType type : {tpRawData, tpUnknown, tpSpecCalc, TProcessType(99), TProcessType(-1)})
            EXPECT_EQ(FindProcessReader({type}), nullptr) << type;
    }
    EXPECT_EQ(FindProcessReader({tpReplicateStat}), before);
    EXPECT_EQ(FindProcessReader({tpCorrections, true}), nullptr);
}
