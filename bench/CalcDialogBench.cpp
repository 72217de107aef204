// Opening the calculation dialog on the large kinetic run (1536 wells, two channels, 110 cycles) with 20 processes
// in its chain: the controller with its sixteen pages, each page's input list asked of the workflow tree
// controller, as the main window opens it.
#include "bench/BenchSmoke.h"
#include "bench/LargeRunWorkflow.h"
#include "calcdialogs/CalculationController.h"
#include "core/ProgramState.h"
#include "engine/ProcessChain.h"
#include "model/CalcObjects.h"

#include <benchmark/benchmark.h>

using namespace kivo;

namespace CalcDialogBench {

// Run 9 in the workflow tree controller with 20 processes: raw data, the nine replicate statistics and ten kinetic
// calculations over two ranges.
class LargeRunChain : public bench::LargeRunWorkflow {
public:
    LargeRunChain()
    {
        if (!Error.empty())
            return;
        const int32_t raw = Chain->GetRawDataProcessID();
        const int32_t chainId = Chain->GetChainID();
        int32_t id = -1;
        for (int calc = CALCID_AVG; calc <= CALCID_SUM; ++calc) {
            TReplStatObj settings;
            settings.CalcTypeID = TStatCalc(calc);
            AddCreated(Processes.CreateReplStatProcess(raw, settings, id, chainId), id);
        }
        const int32_t ranges[] = {Chain->AddRange(0, 54), Chain->AddRange(55, 109)};
        for (const int32_t range : ranges) {
            for (const TKineticCalc calc : {KINID_SLOPE, KINID_SUM, KINID_AVERAGE, KINID_MAXIMUM, KINID_MINIMUM}) {
                TKinCalcObj settings;
                settings.SetCalcType(calc);
                settings.Range = Chain->Ranges().FindByID(range);
                AddCreated(Processes.CreateKineticProcess(raw, settings, id, chainId), id);
            }
        }
        if (Error.empty() && Chain->GetProcessCount() != 20)
            Error = "the chain has not 20 processes";
    }
};

// The controller made and the dialog shown on its first usable page: every page's list filled.
void BM_OpenCalculationDialog(benchmark::State& state)
{
    LargeRunChain run;
    if (!run.Error.empty()) {
        state.SkipWithError(run.Error.c_str());
        return;
    }
    ProgramState().CurrentMeasType = MESSID_DUALFLUO;
    size_t listed = 0;
    for (auto _ : state) {
        TCalculationController controller(&run.Workflow, &run.Processes);
        controller.ShowDefineCalculations(tpUnknown, {});
        listed = 0;
        for (int i = 0; i < CalculationPageCount; ++i)
            listed += controller.Page(i)->InputList().value_or(TProcessCaptionList()).size();
    }
    state.counters["listed_inputs"] = double(listed);
}

// The lists alone, as after every Apply in define mode.
void BM_FillInputLists(benchmark::State& state)
{
    LargeRunChain run;
    if (!run.Error.empty()) {
        state.SkipWithError(run.Error.c_str());
        return;
    }
    ProgramState().CurrentMeasType = MESSID_DUALFLUO;
    TCalculationController controller(&run.Workflow, &run.Processes);
    for (auto _ : state)
        controller.FillInputLists();
}

BENCHMARK(BM_OpenCalculationDialog)->Unit(benchmark::kMillisecond)->MinTime(kivo::bench::MinTime(2.0));
BENCHMARK(BM_FillInputLists)->Unit(benchmark::kMillisecond)->MinTime(kivo::bench::MinTime(2.0));

} // namespace CalcDialogBench
