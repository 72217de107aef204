// Opening the large kinetic run (1536 wells, two channels, 110 cycles) as the program does: the hash check and the
// signature verification through the reader libraries, then the mapping into the data model.
#include "core/GlobalPaths.h"
#include "core/ScriptedMessageBoxHandler.h"
#include "data/ExpImpManager.h"
#include "data/ParameterList.h"
#include "data/SemaMap.h"
#include "data/TestRun.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "model/SpectraData.h"
#include "tools/kivo-dump/RunDump.h"
#include "tools/mkreaderfix/Generator.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kivo;

namespace {

// Generates the installation once, untimed, and opens its run 9 anew in each iteration.
void BM_OpenLargeRun(benchmark::State& state)
{
    QTemporaryDir dir;
    fix::GeneratorOptions options;
    options.out = dir.path().toStdString() + "/root";
    options.large = true;
    options.libDir = KIVO_READER_LIB_DIR;
    std::string error;
    if (!dir.isValid() || !fix::Generate(options, &error)) {
        state.SkipWithError(("cannot write the installation: " + error).c_str());
        return;
    }
    // Must name the folder given in options.out above. Declared after dir, it is destroyed before
    // the temporary directory is deleted.
    dump::ScopedInstallation installation(dir.path() + QStringLiteral("/root"), QStringLiteral("Operator1"));
    if (!installation.Ok()) {
        state.SkipWithError(installation.Error().toStdString().c_str());
        return;
    }
    LoadIniFile();
    // Set after LoadIniFile, so that these values hold whatever the ini file says.
    ControlSoftwareDir = QStringLiteral("C:\\Reader\\");
    ReaderShortId = QStringLiteral("HA1");
    ReaderVersionText = QStringLiteral("5.20");
    ScopedScriptedMessageBoxes boxes;
    TExpImpManager libraries;
    // Declared after libraries, so the installed pointer is withdrawn before the object it points
    // to is destroyed.
    TScopedInstall<IExpImpManager> librariesInstall(ExpImpManagerInstance(), &libraries);
    {
        // The inner block ends the manager's life before the libraries are unloaded and the map is
        // freed below.
        TTestRunManager manager;
        for (auto _ : state) {
            int32_t number = 9;
            std::unique_ptr<TParameterList> parameters;
            std::unique_ptr<TPlateManager> plates;
            std::unique_ptr<TSpectraDataGroup> spectra;
            QString hash, mapVersion;
            bool aborted = false;
            TMeasuredData data = manager.OpenTestRun(number, parameters, plates, hash, mapVersion, aborted, spectra);
            // One entry for each of the two channels is expected, and no message box. The failure
            // leaves by break, not return, so that the cleanup after the loop still runs.
            if (data.size() != 2 || boxes.Count() != 0) {
                state.SkipWithError("the run was not opened");
                break;
            }
            // Released here with the clock stopped; left to the end of the iteration, these
            // destructors would count as opening time.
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
BENCHMARK(BM_OpenLargeRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
