// The caption of a run's chain and the state of the spectrum selection list.
#include "data/testruns/ViewNames.h"
#include "data/rules/ParameterList.h"
#include "model/Parameter.h"
#include "tests/data/testruns/TestRunFakes.h"
#include "tools/harness/ResultRecords.h"

#include <gtest/gtest.h>

namespace kivo::test {
namespace {

// Checks two view-name helpers: the caption built from a chain's test name and run number, and the
// selection state computed from a calculation count and a global blank-correction flag. A null
// chain gives an empty caption like one that isn't ready, so callers may pass either.
TEST(ViewNames, ChainCaptionOnlyForAReadyChain)
{
    TParameterList parameters;
    parameters.AddParameter(
        std::make_unique<TParameter>(SP_TestName, "Test", "", TResultRecordArray {TextRecord("ELISA 3")}, 0));
    FakeProcessChain chain;
    chain.Parameters = &parameters;
    chain.TestRunNo = 12;
    EXPECT_EQ(GetProcessNumberCaption(&chain), QStringLiteral("ELISA 3 (12)"));

    chain.TestRunNo = -1; // no raw-data process
    chain.Ready = false;
    EXPECT_TRUE(GetProcessNumberCaption(&chain).isEmpty());
    EXPECT_TRUE(GetProcessNumberCaption(nullptr).isEmpty());
}

TEST(ViewNames, SpectrumSelectionStateFollowsTheProcess)
{
    struct Case {
        bool blankCorrected;
        int calcs;
        bool hasKinetics;
        int secondIndex;
        int nextIndex;
    };
    // NextIndex is one plus the calculations, plus one more when blank-corrected spectra take
    // index 1: no correction with 3 gives 4, correction with 2 also gives 4.
    const Case cases[] = {
        {false, 0, false, -1, 1}, // no process and no second entry
        {true, 0, false, 1, 2},
        {false, 3, true, -1, 4},
        {true, 2, true, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calcs);
        // Set before the call, which receives only the calculation count.
        BlankCorrectedSpectraAvailable = c.blankCorrected;
        SetViewStateFromProcess(c.calcs);
        const TSpectrumSelectionState& state = SpectrumSelectionState();
        EXPECT_EQ(state.HasSpectralKinetics, c.hasKinetics);
        EXPECT_EQ(state.SecondSpectraIndex, c.secondIndex);
        EXPECT_EQ(state.NextIndex, c.nextIndex);
    }
    // The flag is global and would carry over into later tests.
    BlankCorrectedSpectraAvailable = false;
}

} // namespace
} // namespace kivo::test
