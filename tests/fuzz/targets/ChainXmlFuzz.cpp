// Loads a stored process chain, and print settings, from arbitrary bytes into fresh 96-well chains (a kinetic run
// with replicates for the calculation kinds, a spectral run for the spectral calculations). A load either takes the
// document or leaves the chain as it was; what it took saves to a text that loads and saves to the same text again.
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "engine/ProcessChain.h"
#include "engine/RawDataProcess.h"
#include "tests/fuzz/FuzzFitLibrary.h"
#include "tests/support/FuzzCheck.h"
#include "tests/support/FuzzXml.h"
#include "tools/harness/EngineTestRuns.h"

#include <cstdint>
#include <set>

using namespace kivo;
using namespace kivo::test;

namespace {

TestRun kineticRun()
{
    return TestRunBuilder(96)
        .Cycles(3)
        .Content("A", "B", {"A01"})
        .Content("A", "S1", {"B01", "B02"}, 1.0)
        .Content("A", "S2", {"C01", "C02"}, 10.0)
        .Content("A", "X1", {"D01", "D02"})
        .Build();
}

QString savedChain(const TProcessChain& chain)
{
    QString text;
    FUZZ_CHECK(chain.SaveProcessChainToText(false, text));
    return text;
}

void checkChainLoad(const QString& text, TestRun (*run)())
{
    const std::unique_ptr<TProcessChain> chain = OpenTestRun(run());
    const TRawDataProcess* raw = RootOf(*chain);
    FUZZ_CHECK(raw);
    const int loaded = chain->LoadProcessChainFromText(text);
    if (loaded != 0) {
        FUZZ_CHECK(loaded == -1 && chain->LoadAborted());
        FUZZ_CHECK(chain->GetProcessCount() == 1 && chain->Ranges().Count() == 0);
        FUZZ_CHECK(chain->LastProcessNum() == raw->GetID());
        FUZZ_CHECK(raw->GetSpectrumKineticCalcCount() == 0 && raw->AbsDispType() == dsEqual);
        return;
    }
    FUZZ_CHECK(!chain->LoadAborted());
    std::set<int32_t> ids;
    for (int i = 0; i < chain->GetProcessCount(); ++i) {
        const int32_t id = chain->GetProcessByIndex(i)->GetID();
        FUZZ_CHECK(ids.insert(id).second && id <= chain->LastProcessNum());
    }
    const QString saved = savedChain(*chain);
    const std::unique_ptr<TProcessChain> again = OpenTestRun(run());
    FUZZ_CHECK(again->LoadProcessChainFromText(saved) == 0);
    FUZZ_CHECK(again->GetProcessCount() == chain->GetProcessCount());
    FUZZ_CHECK(savedChain(*again) == saved);
}

void checkPrintSettings(const QString& text)
{
    const std::unique_ptr<TProcessChain> chain = OpenTestRun(kineticRun());
    const QString before = chain->SavePrintSettings();
    if (!chain->LoadPrintSettings(text)) {
        FUZZ_CHECK(chain->SavePrintSettings() == before);
        return;
    }
    const QString saved = chain->SavePrintSettings();
    const std::unique_ptr<TProcessChain> again = OpenTestRun(kineticRun());
    FUZZ_CHECK(again->LoadPrintSettings(saved));
    FUZZ_CHECK(again->SavePrintSettings() == saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScopedProcessManager processes(FuzzFitLibrary());
    static QuietErrors quiet;
    SetErrorManager(&quiet);
    // A template's standards ask; the box answers with its default button.
    static ScriptedMessageBoxHandler boxes;
    static TScopedInstall<IMessageBoxHandler> install {MessageBoxHandlerInstance(), &boxes};
    boxes.Clear();

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    checkChainLoad(text, kineticRun);
    checkChainLoad(text, SmallSpectralRun);
    checkPrintSettings(text);
    return 0;
}
