#pragma once
// A kinetic run laid out like an assay plate and the chain that evaluates it end to end: raw data, blank
// correction, replicate statistics, kinetic slope, standards with a 4-parameter fit per group, concentration
// calculation. Two rows make a group: a blank pair, eight standards and samples, all in duplicate (one column
// each). A well rises linearly from the blank level; its rate is a logistic function of its concentration, so the
// slopes give a clean standard curve. No GoogleTest here: the benchmarks build on it too.

#include "engine/ProcessChain.h"
#include "model/FitObj.h"
#include "tools/harness/EngineTestRuns.h"

namespace kivo::test {

// Wells 96, 384 or 1536.
TestRun AssayKineticRun(int wells, int cycles, int channels = 2);

// The processes of the chain, each computed as it is added.
struct AssayChain {
    TEvaluationProcess* Raw = nullptr;
    TEvaluationProcess* Correction = nullptr;
    TEvaluationProcess* Statistics = nullptr;
    TEvaluationProcess* Slope = nullptr;
    TEvaluationProcess* Standards = nullptr;
    TEvaluationProcess* Concentrations = nullptr;
    TRange* SlopeRange = nullptr;
};
// Builds it on the chain of an opened assay run; the slope runs over cycles 1 ... cycles - 2.
AssayChain BuildAssayChain(TProcessChain& chain);

// Counts the recalculations of the process it observes: each one ends with a change signal to its observers.
class RecalcCounter : public IProcessObserver {
public:
    void SourceCleared(int32_t) override { }
    TEvaluationProcess* GetProcess() override { return nullptr; }
    void SourceChanged(int32_t) override { ++Count; }
    void SourceDestroyed(int32_t) override { }
    int Count = 0;
};

// The fit settings of a method by its type, with the log axes and the range.
TKinFitObj KineticFitSettings(TFitType type, bool xLog = false, bool yLog = false, TRange* range = nullptr);

} // namespace kivo::test
