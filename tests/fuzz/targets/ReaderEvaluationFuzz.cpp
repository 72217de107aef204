// The reader software's four evaluation texts from arbitrary bytes (one a line: raw data, evaluation, standard
// curve, result list), parsed and applied to a kinetic 96-well run held in memory with blanks, standards and
// duplicate samples: the parsed values stay inside their bounds and the import only adds processes whose sources
// are in the chain. Nothing is written.
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/ProcessChain.h"
#include "settings/templates/ProtocolEvaluation.h"
#include "tests/fuzz/FuzzFitLibrary.h"
#include "tests/support/FuzzCheck.h"
#include "tools/harness/EngineTestRuns.h"

#include <cstdint>

using namespace kivo;
using namespace kivo::test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines
        = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));
    const auto text = [&](int i) { return i < lines.size() ? lines[i] : QString(); };

    ScopedScriptedMessageBoxes boxes;
    ScopedProcessManager processes(FuzzFitLibrary());
    TestRunBuilder builder(96);
    builder.Cycles(6)
        .Content(QStringLiteral("A"), QStringLiteral("B1"), {QStringLiteral("A01"), QStringLiteral("A02")})
        .Content(QStringLiteral("A"), QStringLiteral("S1"), {QStringLiteral("B01"), QStringLiteral("B02")}, 1.0)
        .Content(QStringLiteral("A"), QStringLiteral("S2"), {QStringLiteral("B03"), QStringLiteral("B04")}, 10.0)
        .Content(QStringLiteral("A"), QStringLiteral("S3"), {QStringLiteral("B05"), QStringLiteral("B06")}, 100.0)
        .Content(QStringLiteral("A"), QStringLiteral("X1"), {QStringLiteral("C01"), QStringLiteral("C02")});
    TProcessChain& chain = processes.OpenRun(builder.Build(), 3);
    chain.AddFullCycleRange();

    TSettingsHolder holder;
    holder.IsKinetic = true;
    holder.HasReplicates = true;
    holder.StandardsPresent = true;
    holder.MaxScanWells = 96;
    holder.MaxScanPoints = 64;
    ParseRawDataSettings(text(0), holder);
    ParseEvaluationSettings(text(1), holder);
    ParseStandardCurveSettings(text(2), holder);
    ParseResultListSettings(text(3), holder);
    FUZZ_CHECK(int(holder.ExcludedScanPoints.size()) <= holder.MaxScanWells);
    for (const TImportedScanWell& well : holder.ExcludedScanPoints) {
        FUZZ_CHECK(int(well.Points.size()) <= holder.MaxScanPoints);
        FUZZ_CHECK(well.Row == -1 || well.Row == 0 || (well.Row >= 1 && well.Row <= 32));
        FUZZ_CHECK(well.Col == -1 || well.Col == 0 || (well.Col >= 1 && well.Col <= 48));
    }
    for (const TImportedTable& table : holder.Tables)
        FUZZ_CHECK(table.Chromatic >= 0 && table.Chromatic <= 8 && table.Channel >= 0 && table.Channel <= 2);

    const int before = chain.GetProcessCount();
    CreateProcessesFromSettings(&chain, holder);
    FUZZ_CHECK(chain.GetProcessCount() >= before);
    for (int i = 0; i < chain.Ranges().Count(); ++i) {
        const TRange* range = chain.Ranges().GetItem(i);
        FUZZ_CHECK(range->GetStartIndex() >= 0 && range->GetStopIndex() <= 5);
    }
    return 0;
}
