// The kinds that judge or combine results, on a kinetic run of 1536 wells, 110 cycles and 2 channels: signal to
// blank and signal to noise under 100 ms, Z' and the percentage under 30 ms, the formula "x / A01 - B" over every
// well under 100 ms, validation and table calculation under 30 ms. The quality kinds run with duplicates and with
// one sample per well, the worst case for the look-ups by content.
#include "engine/ProcessChain.h"
#include "engine/kinds/FormulaProcess.h"
#include "engine/kinds/GoodBadProcess.h"
#include "engine/kinds/QualityProcess.h"
#include "engine/kinds/TableCalcProcess.h"
#include "tools/harness/EngineTestRuns.h"

#include <benchmark/benchmark.h>

using namespace kivo;
using namespace kivo::test;

namespace JudgingKindsBench {

constexpr int Wells = 1536;
constexpr int Columns = 48;
constexpr int Cycles = 110;
constexpr int Channels = 2;
constexpr int Controls = 16; // blanks, positive and negative controls each

QString wellAt(int index)
{
    const int row = index / Columns;
    const QChar letter = row < 26 ? QChar('A' + row) : QChar('a' + row - 26);
    return letter + QStringLiteral("%1").arg(index % Columns + 1, 2, 10, QLatin1Char('0'));
}

// Blanks, positive and negative controls first, then samples in pairs (duplicates) or one per well.
std::unique_ptr<TProcessChain> judgingRun(bool duplicates)
{
    TestRunBuilder builder(Wells);
    builder.Cycles(Cycles).Channels(Channels);
    const char* const controls[] = {"B", "P", "N"};
    for (int c = 0; c < 3; ++c) {
        QStringList wells;
        for (int i = 0; i < Controls; ++i)
            wells << wellAt(c * Controls + i);
        builder.Content("A", controls[c], wells);
    }
    if (duplicates)
        for (int i = 3 * Controls, n = 1; i + 1 < Wells; i += 2, ++n)
            builder.Content("A", QStringLiteral("X%1").arg(n), {wellAt(i), wellAt(i + 1)});
    else
        builder.FillPlate("A");
    return OpenTestRun(builder.Build());
}

template <class Make> void runKind(benchmark::State& state, bool duplicates, Make make)
{
    auto chain = judgingRun(duplicates);
    const int32_t root = chain->GetRawDataProcess()->GetID();
    TEvaluationProcess* process = make(*chain, root);
    for (auto _ : state)
        process->Calculate();
    state.counters["items"] = double(process->GetDataCount());
}

void runQuality(benchmark::State& state, TQualityCalc type, const QString& base1, const QString& base2)
{
    TQualityCalcObj settings;
    settings.QCalcTypeID = type;
    settings.Base1 = base1;
    settings.Base2 = base2;
    settings.Fix100Val = SharedNaN;
    settings.Fix0Val = SharedNaN;
    settings.P100Val = 100;
    settings.P0Val = 100;
    runKind(state, state.range(0) != 0,
        [&](TProcessChain& chain, int32_t root) { return AddProcess<TQualityProcess>(chain, root, settings); });
}

void BM_SignalToBlank(benchmark::State& state)
{
    runQuality(state, QCCALCID_SB, "B", {});
}

void BM_SignalToNoise(benchmark::State& state)
{
    runQuality(state, QCCALCID_SN, "B", {});
}

void BM_ZPrime(benchmark::State& state)
{
    runQuality(state, QCCALCID_ZPRIME, "P", "N");
}

void BM_Percentage(benchmark::State& state)
{
    runQuality(state, QCCALCID_PERCENTRATIO, "P", "N");
}

// x / A01 - B over every well.
void BM_Formula(benchmark::State& state)
{
    runKind(state, true, [](TProcessChain& chain, int32_t root) {
        TParameters ratio;
        ratio.push_back(std::make_unique<TWellParameter>("x"));
        ratio.push_back(std::make_unique<TWellParameter>("A01"));
        uint8_t code = feOK;
        TParameters difference;
        difference.push_back(std::make_unique<TFormulaParameter>(CreateFloatFormula(toDiv, std::move(ratio), code)));
        difference.push_back(std::make_unique<TContentParameter>("B"));
        TFormulaObject settings;
        settings.SetFormula(CreateFloatFormula(toMinus, std::move(difference), code));
        settings.SetConcernedContents({"All"});
        settings.UnitString = TFormulaProcess::ParentUnit;
        return AddProcess<TFormulaProcess>(chain, root, settings);
    });
}

// Lower threshold from the negative controls, upper one fixed.
void BM_Validation(benchmark::State& state)
{
    runKind(state, true, [](TProcessChain& chain, int32_t root) {
        TGoodBadCalcObj settings(tpRawData);
        settings.GoodBadTypeID = gbGoodBadUnknown;
        settings.Thresholds1 = {{SharedNaN, 150, QStringLiteral("N")}};
        settings.Thresholds2 = {{30000, 100, QString()}};
        return AddProcess<TGoodBadProcess>(chain, root, settings);
    });
}

// The raw data divided by a copy of themselves.
void BM_TableCalculation(benchmark::State& state)
{
    runKind(state, true, [](TProcessChain& chain, int32_t root) {
        const int32_t copy = AddProcess<CopyProcess>(chain, root)->GetID();
        return AddProcess<TTableCalcProcess>(chain, root, copy, TTableCalcObj());
    });
}

void qualityArgs(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"duplicates"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SignalToBlank)->Apply(qualityArgs);
BENCHMARK(BM_SignalToNoise)->Apply(qualityArgs);
BENCHMARK(BM_ZPrime)->Apply(qualityArgs);
BENCHMARK(BM_Percentage)->Apply(qualityArgs);
BENCHMARK(BM_Formula)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Validation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableCalculation)->Unit(benchmark::kMillisecond);

} // namespace JudgingKindsBench
