// Mapping the large kinetic run (two channels, 110 cycles) from its dBASE files into the data model: the run's
// map, parameters, layout and evaluation data, on plates of 384 and 1536 measured wells written by the
// installation generator. The cost should grow linearly with wells x cycles: compare the values per second.
#include "bench/BenchSmoke.h"
#include "data/rules/ParameterList.h"
#include "data/testruns/DataMapper.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "tools/kivo-dump/RunDump.h"
#include "tools/mkreaderfix/Generator.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace kivo;

namespace DataMapperBench {

constexpr int kLargeRun = 9;
constexpr int kCycles = 110;
constexpr int kChannels = 2;

// One generated installation per plate size for the whole program.
const QTemporaryDir* installationFor(int wells, std::string* error)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> installations;
    auto& dir = installations[wells];
    if (!dir) {
        auto made = std::make_unique<QTemporaryDir>();
        fix::GeneratorOptions options;
        options.out = made->path().toStdString() + "/root";
        options.large = true;
        options.largeWells = wells;
        options.noHash = true;
        if (!made->isValid() || !fix::Generate(options, error))
            return nullptr;
        dir = std::move(made);
    }
    return dir.get();
}

void BM_MapLargeRun(benchmark::State& state)
{
    const int wells = int(state.range(0));
    std::string error;
    const QTemporaryDir* dir = installationFor(wells, &error);
    if (!dir) {
        state.SkipWithError(("cannot write the installation: " + error).c_str());
        return;
    }
    dump::ScopedInstallation installation(dir->path() + QStringLiteral("/root"), QStringLiteral("Operator1"));
    if (!installation.Ok()) {
        state.SkipWithError(installation.Error().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<TPlateManager> plates;
        std::unique_ptr<TParameterList> parameters;
        std::unique_ptr<TEvaluationDataList> data;
        {
            TDataMapper mapper(kLargeRun);
            data = mapper.LoadMeasurementData(plates, parameters);
        }
        if (!data || data->Count() != kChannels || data->GetData(1)->AllDataGroupCount() != wells) {
            state.SkipWithError("the run was not mapped in full");
            return;
        }
        state.PauseTiming();
        data.reset();
        plates.reset();
        parameters.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(wells) * kChannels * kCycles);
    state.counters["values"] = double(int64_t(wells) * kChannels * kCycles);
}
BENCHMARK(BM_MapLargeRun)->Arg(384)->Arg(1536)->Unit(benchmark::kMillisecond)->MinTime(kivo::bench::MinTime(2.0));

} // namespace DataMapperBench
