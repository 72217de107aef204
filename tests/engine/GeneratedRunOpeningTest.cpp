// The raw-data process over the real test-run manager: a run of the generated reader installation is checked,
// mapped and handed to the chain as the program does it.
#include "engine/ProcessChain.h"
#include "engine/RawDataProcess.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "tests/data/DalFixture.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

namespace kivo::test {

TEST(GeneratedRunOpening, RawDataProcessOpensRunTwoThroughTheTestRunManager)
{
    ScopedRecordingErrors errors;
    GeneratedRunAccess access;
    TProcessChain chain;
    int32_t outcome = 0;
    TRawDataProcess* raw = AddRawDataProcess(chain, 2, &outcome);
    ASSERT_NE(raw, nullptr) << errors.Count();
    EXPECT_EQ(outcome, 2);
    EXPECT_TRUE(chain.IsReady());
    EXPECT_TRUE(access.Boxes().Records().empty());
    EXPECT_EQ(errors.Count(), 0);
    // Run 2: two chromatics of 48 measured wells over 30 cycles.
    ASSERT_EQ(raw->GetDataCount(), 2);
    for (int d = 0; d < raw->GetDataCount(); ++d) {
        const TEvaluationData* item = raw->GetData(d);
        ASSERT_EQ(item->AllDataGroupCount(), 48);
        for (int g = 0; g < item->AllDataGroupCount(); ++g)
            EXPECT_EQ(item->GetAllDataGroup(g)->DataCount(), 30);
    }
    EXPECT_EQ(chain.PlateManager()->GetPlate(0)->WellCount(), 48);
}

} // namespace kivo::test
