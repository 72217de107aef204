// The test-run settings of generated run 9 (1536 wells, two channels, 110 cycles) opened through the reader
// libraries, with a 20-process chain, every well inactive and selected in the content filter: collecting and saving
// them must stay under 50 ms, registering them again on the open chain (no chain rebuilt) under 20 ms.
#include "settings/KivoMainSettings.h"

#include "bench/LargeRunWorkflow.h"
#include "bench/SettingsRegistryRounds.h"
#include "core/settings/SettingsManager.h"
#include "engine/ProcessChain.h"
#include "engine/RawDataProcess.h"
#include "model/CalcObjects.h"
#include "tests/settings/RecordingFormHost.h"
#include "tests/support/FakeDALInterface.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace kivo;
using namespace kivo::test;

namespace SettingsRegistryRun9Bench {

class Run9Chain : public bench::LargeRunWorkflow {
public:
    // The base class has already tried to open the run, so a failed open leaves its reason in
    // Error and Wells stays empty.
    Run9Chain()
    {
        if (!Error.empty())
            return;
        int32_t source = Chain->GetRawDataProcessID();
        int32_t id = -1;
        // Each new process takes the previous one as its source, so 19 passes on top of the raw
        // data process give a linear chain of 20. Error is tested before each pass, so a failure
        // ends the chain early.
        for (int i = 0; i < 19 && Error.empty(); ++i) {
            AddCreated(Processes.CreateReplStatProcess(source, TReplStatObj(), id, Chain->GetChainID()), id);
            source = id;
        }
        // Row and column are 1-based: 32 x 48 = 1536 cells, row by row.
        TCellArray all;
        for (int32_t r = 1; r <= 32; ++r)
            for (int32_t c = 1; c <= 48; ++c)
                all.push_back({r, c});
        Chain->GetRawDataProcess()->SetWellsExcluded(all, false);
        Wells = all;
    }
    TCellArray Wells;
    // Being a member of the derived class, this is installed before the constructor body adds
    // processes and is destroyed before the base's Processes it points to.
    TScopedInstall<IEngineProcessManager> EngineInstall {EngineProcessManagerInstance(), &Processes};
};

struct Run9Settings {
    Run9Settings()
    {
        if (!run.Error.empty())
            return;
        host.FilterWells = run.Wells;
        registry.RegisterTestRunSettings(QStringLiteral("9"), false);
    }

    // Members are built in this order and destroyed in reverse: the run outlives everything below
    // it, and each install goes before the object it points to.
    Run9Chain run;
    TempDir dir;
    FolderDocumentStore store {dir.Path()};
    ScopedRecordingErrors errors;
    TSettingsManager manager;
    TScopedInstall<ISettingsManager> managerInstall {SettingsManagerInstance(), &manager};
    TKivoFormSettings registry;
    TScopedInstall<IFormSettings> registryInstall {FormSettingsInstance(), &registry};
    RecordingFormHost host;
};

void BM_Run9CollectAndSave(benchmark::State& state)
{
    Run9Settings s;
    // SkipWithError does not leave the function, so the else keeps the rounds from running on a
    // run that failed to open.
    if (!s.run.Error.empty())
        state.SkipWithError(s.run.Error.c_str());
    else
        bench::CollectAndSaveRounds(state, s.registry, s.host);
}
BENCHMARK(BM_Run9CollectAndSave)->Unit(benchmark::kMillisecond);

void BM_Run9RegisterAgain(benchmark::State& state)
{
    Run9Settings s;
    if (!s.run.Error.empty())
        state.SkipWithError(s.run.Error.c_str());
    else
        bench::RegisterAgainRounds(state, s.registry);
}
BENCHMARK(BM_Run9RegisterAgain)->Unit(benchmark::kMillisecond);

} // namespace SettingsRegistryRun9Bench
