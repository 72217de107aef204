// Opening the large kinetic run (run 9: 1536 wells, two channels, 110 cycles) in the real main window, offscreen:
// from the controller's load until the plate page shows the run's plate, with the tree, table and parameter pages
// filled on the way, as the user sees it after choosing the run. Closing the run is not timed.
#include "app/mainwindow/testruns/TestRunCloser.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/widgets/GuiWidgets.h"
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/pages/WorkingPageWidgets.h"
#include "bench/BenchSmoke.h"
#include "calcdialogs/CalcDialogsFactory.h"
#include "data/testruns/TestRun.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "model/PlateLayout.h"
#include "tools/harness/StartedInstallation.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace kivo;

namespace MainWindowOpenBench {

void BM_OpenLargeRunInTheMainWindow(benchmark::State& state)
{
    InstallGuiWidgets();
    test::StartedInstallation program;
    // Operator1 logs in: every command of the window is open to him.
    program.SetReaderRegistryValue("USER", "\"Nobody2\"");
    program.Credentials.EnqueueCredentials("Operator1", test::StartedInstallation::Operator1Password);
    if (!program.IsValid() || !program.Start() || !GetEngineProcessManager() || !GetTestRunManager()) {
        state.SkipWithError("the program did not start on the generated installation (build/fixtures/base)");
        return;
    }
    {
        TKivoMainWindow form;
        form.resize(1280, 900);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) {
            state.SkipWithError("the window was not shown");
            return;
        }
        for (auto _ : state) {
            if (form.Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {9}, false).Loaded != 1) {
                state.SkipWithError("run 9 was not opened");
                break;
            }
            const TProcessChain* chain = GetEngineProcessManager()->GetChain();
            const TPlate* plate = chain ? chain->PlateManager()->GetPlate(0) : nullptr;
            // The views show it once the plate page's grid holds the run's plate and has painted.
            const bool shown = QTest::qWaitFor(
                [&] { return plate && plate->WellCount() == 1536 && form.PlatePage()->ShownPlate() == plate; }, 10000);
            form.PlatePage()->repaint();
            QApplication::processEvents();
            if (!shown) {
                state.SkipWithError("the plate page did not show run 9");
                break;
            }
            state.PauseTiming();
            form.Controller().Closer().CloseAllTestRuns(false);
            QApplication::processEvents();
            state.ResumeTiming();
        }
    }
    FreeCalculationController();
}
BENCHMARK(BM_OpenLargeRunInTheMainWindow)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kivo::bench::MinTime(3.0))
    ->UseRealTime();

} // namespace MainWindowOpenBench
