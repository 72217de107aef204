#pragma once
// What the signal and spectrum pages read from the tree of data nodes: the checked nodes below the selected ones,
// their rows at a well and the data group a node holds for a well. The program lays it over its workflow tree;
// each page's source owns one of its own, as the tree keeps the nodes it collected for the calls that follow.

#include "views/ValueContainer.h"

#include <cstdint>
#include <vector>

namespace kivo {

class TDataGroup;
class TEvaluationProcess;
struct TNodeCurve;

// How CurvesOfNodes answered: curves read straight from the data, no rows to be had, or values that need their
// cells per cycle (well scans), which LinesOfNodes gives.
enum class TTreeCurves { Read, NoRows, NeedLines };

class IChartPageTree {
public:
    virtual ~IChartPageTree() = default;
    // Collects the checked nodes below every selected node, on the chain of the first selected one, each once in
    // the order found; they take the place of those collected before. Spectrum mode: the spectrum and raw data
    // nodes; withDataOnly: only nodes that hold data. Returns each node's process (nil allowed); empty without a
    // selection.
    virtual std::vector<TEvaluationProcess*> CollectCheckedNodes(bool spectrumMode, bool withDataOnly) = 0;
    // One line per collected node at the well; false when the rows could not be had.
    virtual bool LinesOfNodes(const TCell& well, bool spectrumMode, TLines& lines) = 0;
    // The data group the collected node (by its index) holds for the well; nil when none.
    virtual const TDataGroup* DataGroupOf(int32_t node, const TCell& well) = 0;
    // One curve per collected node at the well, without a cell per cycle; without points: only what identifies
    // them (TNodeCurve::Stamp).
    virtual TTreeCurves CurvesOfNodes(const TCell& well, std::vector<TNodeCurve>& curves, bool withPoints = true)
    {
        (void)well;
        (void)curves;
        (void)withPoints;
        return TTreeCurves::NeedLines;
    }
};

} // namespace kivo
