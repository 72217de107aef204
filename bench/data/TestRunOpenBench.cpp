// Opening the large kinetic run (1536 wells, two channels, 110 cycles) as the program does: the hash check and the
// signature verification through the reader libraries, then the mapping into the data model.
#include "bench/BenchSmoke.h"
#include "bench/GeneratedInstallation.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "data/ExpImpManager.h"
#include "data/rules/ParameterList.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/TestRunManager.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "model/SpectraData.h"

#include <benchmark/benchmark.h>

using namespace kivo;

namespace TestRunOpenBench {

void BM_OpenLargeRun(benchmark::State& state)
{
    fix::GeneratorOptions options;
    options.large = true;
    options.libDir = KIVO_READER_LIB_DIR;
    const bench::GeneratedInstallation installation(options);
    if (!installation.Ok()) {
        state.SkipWithError(installation.Error().c_str());
        return;
    }
    ControlSoftwareDir = QStringLiteral("C:\\Reader\\");
    ReaderVersionText = QStringLiteral("5.20");
    ScopedScriptedMessageBoxes boxes;
    TExpImpManager libraries;
    TScopedInstall<IExpImpManager> librariesInstall(ExpImpManagerInstance(), &libraries);
    {
        TTestRunManager manager;
        for (auto _ : state) {
            int32_t number = 9;
            std::unique_ptr<TParameterList> parameters;
            std::unique_ptr<TPlateManager> plates;
            std::unique_ptr<TSpectraDataGroup> spectra;
            QString hash, mapVersion;
            bool aborted = false;
            TMeasuredData data = manager.OpenTestRun(number, parameters, plates, hash, mapVersion, aborted, spectra);
            if (data.size() != 2 || boxes.Count() != 0) {
                state.SkipWithError("the run was not opened");
                break;
            }
            state.PauseTiming();
            data.clear();
            plates.reset();
            parameters.reset();
            state.ResumeTiming();
        }
    }
    libraries.UnloadExpImpLibrary();
    FreeTestrunSemaMap();
}
BENCHMARK(BM_OpenLargeRun)->Unit(benchmark::kMillisecond)->MinTime(kivo::bench::MinTime(2.0));

} // namespace TestRunOpenBench
