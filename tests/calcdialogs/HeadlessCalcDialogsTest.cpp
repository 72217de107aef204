/*
 * Walks the headless dialogs through their life cycle: no controller without a process manager,
 * one shared controller until it is freed, and a wizard only for a chain that is ready. The
 * controller is reached through global functions, so the test frees it before going on.
 */
#include "calcdialogs/HeadlessCalcDialogs.h"

#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

TEST(CalcDialogsFactory, OneControllerWhileAProcessManagerIsGiven)
{
    ASSERT_NE(dynamic_cast<THeadlessCalcDialogsFactory*>(GetCalcDialogsFactory()), nullptr);
    EXPECT_EQ(AcquireCalculationController(nullptr, nullptr), nullptr);
    EXPECT_FALSE(IsCalculationControllerOpen());
    ScopedProcessManager manager;
    ICalculationController* controller = AcquireCalculationController(nullptr, &manager);
    ASSERT_NE(controller, nullptr);
    // A second request hands back the open controller instead of making another.
    EXPECT_EQ(AcquireCalculationController(nullptr, &manager), controller);
    EXPECT_TRUE(IsCalculationControllerOpen());
    EXPECT_FALSE(controller->IsChangeMode());
    EXPECT_EQ(controller->GetChainIdentNr(), -1);
    EXPECT_EQ(controller->GetPageInputProcess(tpReplicateStat, 1), nullptr);
    FreeCalculationController();
    EXPECT_FALSE(IsCalculationControllerOpen());

    // The wizard needs a ready chain.
    TProcessChain empty;
    EXPECT_EQ(GetStdCalcWizard(&empty, false, false), nullptr);
    std::unique_ptr<TProcessChain> chain = OpenTestRun(TestRunBuilder(96).Build());
    IStdCalcWizard* wizard = GetStdCalcWizard(chain.get(), false, false);
    ASSERT_NE(wizard, nullptr);
    EXPECT_FALSE(wizard->IsVisible());
    EXPECT_FALSE(IsStdCalcWizardVisible());
    // The headless pictures answer -1 even for a plain straight line, for which
    // TFFormulaBmpProvider gives 0.
    EXPECT_EQ(
        GetCalcDialogsFactory()->GetFormulaPictures().GetFitPictureIndex(ftLinReg, false, false, false, 0, false), -1);
}
