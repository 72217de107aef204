#pragma once
// The workflow tree as the signal and spectrum pages' tree of data nodes, and those pages' sources over it.

#include "charts/pages/SignalCurveComposer.h"
#include "charts/pages/SpectrumCurveComposer.h"

#include <functional>
#include <memory>

namespace kivo {

class IChartPageTree;
class TProcessChain;
class TWorkflowGUIController;

// The workflow tree's checked nodes, their rows and data groups; one per page source, as it keeps what it
// collected.
std::unique_ptr<IChartPageTree> CreateWorkflowChartTree(TWorkflowGUIController& workflow);

// The workflow tree and the content filter's wells as the signal page's source, on the current chain.
std::unique_ptr<ISignalCurveSource> CreateWorkflowSignalSource(
    TWorkflowGUIController& workflow, std::function<TCellArray()> checkedWells, std::function<TProcessChain*()> chain);

// The workflow tree's checked spectrum and raw data nodes and the content filter's wells as the spectrum page's
// source.
std::unique_ptr<ISpectrumCurveSource> CreateWorkflowSpectrumSource(
    TWorkflowGUIController& workflow, std::function<TCellArray()> checkedWells);

} // namespace kivo
