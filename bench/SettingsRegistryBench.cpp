// The test-run settings of a 1536-well run with a 20-process chain, every well inactive and selected in the content
// filter: collecting and saving them must stay under 50 ms, registering them again on the open chain (no chain
// rebuilt) under 20 ms.
#include "settings/KivoMainSettings.h"

#include "bench/SettingsRegistryRounds.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/kinds/ReplStatProcess.h"
#include "tests/settings/RecordingFormHost.h"
#include "tests/support/FakeDALInterface.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <benchmark/benchmark.h>

using namespace kivo;
using namespace kivo::test;

namespace SettingsRegistryBench {

struct LargeRunSettings {
    LargeRunSettings()
    {
        TProcessChain& chain = processes.OpenRun(TestRunBuilder(1536).Cycles(10).FillPlate().Build(), 9);
        int32_t source = chain.GetRawDataProcessID();
        for (int i = 0; i < 19; ++i)
            source = AddProcess<TReplStatProcess>(chain, source, TReplStatObj())->GetID();
        TCellArray all;
        for (int32_t r = 1; r <= 32; ++r)
            for (int32_t c = 1; c <= 48; ++c)
                all.push_back({r, c});
        chain.GetRawDataProcess()->SetWellsExcluded(all, false);
        host.FilterWells = all;
        registry.RegisterTestRunSettings(QStringLiteral("9"), false);
    }

    TempDir dir;
    FolderDocumentStore store {dir.Path()};
    ScopedRecordingErrors errors;
    ScopedScriptedMessageBoxes boxes;
    TSettingsManager manager;
    TScopedInstall<ISettingsManager> managerInstall {SettingsManagerInstance(), &manager};
    TKivoFormSettings registry;
    TScopedInstall<IFormSettings> registryInstall {FormSettingsInstance(), &registry};
    RecordingFormHost host;
    ScopedProcessManager processes;
};

void BM_CollectAndSave(benchmark::State& state)
{
    LargeRunSettings run;
    bench::CollectAndSaveRounds(state, run.registry, run.host);
}
BENCHMARK(BM_CollectAndSave)->Unit(benchmark::kMillisecond);

void BM_RegisterAgain(benchmark::State& state)
{
    LargeRunSettings run;
    bench::RegisterAgainRounds(state, run.registry);
}
BENCHMARK(BM_RegisterAgain)->Unit(benchmark::kMillisecond);

} // namespace SettingsRegistryBench
