/*
 * Lets the signal and spectrum pages draw the workflow tree's checked nodes. CollectCheckedNodes
 * must run first: it fills m_nodes, and the other calls answer for those nodes by their position
 * in that list. CurvesOfNodes reads curves straight from the store and reports NeedLines when
 * values need their cells; LinesOfNodes builds such cells through the controller. The factory
 * functions at the end give each page source a chart tree of its own, so two pages do not
 * overwrite each other's collected nodes.
 */
#include "app/trees/WorkflowChartTree.h"

#include "app/trees/WorkflowGUIController.h"
#include "app/trees/WorkflowNodes.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "charts/pages/ChartPageTree.h"
#include "charts/pages/SignalCurveComposer.h"

#include <algorithm>
#include <optional>

namespace kivo {

namespace {

class TWorkflowChartTree : public IChartPageTree {
public:
    explicit TWorkflowChartTree(TWorkflowGUIController& workflow)
        : m_workflow(workflow)
    { }

    std::vector<TEvaluationProcess*> CollectCheckedNodes(bool spectrumMode, bool withDataOnly) override
    {
        // Cleared before the early return below, so with no store or no selection the later calls
        // find an empty list and not the nodes of the last pass.
        m_nodes.clear();
        // Read again for this pass over the wells.
        m_curveNodes.reset();
        TWorkflowTreeDataSource* source = m_workflow.GetDataSource();
        TWorkflowNode* first = m_workflow.FirstSelected();
        if (!source || !first)
            return {};
        // The chart draws what its own page's check boxes mark, also while the tree serves another page (a print).
        const uint8_t mode = spectrumMode ? dmSpectrum : dmSignalCurves;
        // The check depends on the mode asked for here, not on the page the tree is showing; every
        // selected node is collected within the chain of the first selected one.
        const auto checkable
            = [this, mode](const TWorkflowNode& node) { return m_workflow.CheckableInMode(node, mode); };
        TWorkflowNodeArray collected;
        for (TSelectableTreeNode* selected : m_workflow.SelectedNodes())
            source->CollectCheckedNodes(
                m_workflow.AsNode(selected), first->ChainID, spectrumMode, &collected, checkable);
        std::vector<TEvaluationProcess*> processes;
        for (TWorkflowNode* node : collected) {
            if ((withDataOnly && !node->DataList()) || std::find(m_nodes.begin(), m_nodes.end(), node) != m_nodes.end())
                continue;
            // Both lists grow together, so position i of the returned processes is node i in
            // LinesOfNodes, DataGroupOf and CurvesOfNodes. A node collected twice keeps its first
            // position.
            m_nodes.push_back(node);
            processes.push_back(node->NodeProcess);
        }
        return processes;
    }

    bool LinesOfNodes(const TCell& well, bool spectrumMode, TLines& lines) override
    {
        TRowContent content(m_nodes.size(), CONTID_UNDEF);
        int32_t colorIndex = 0;
        double minimum = kNaN;
        double maximum = kNaN;
        bool deactivated = false;
        lines.assign(m_nodes.size(), TValueArray());
        return m_workflow.GetValuesForNodes(well.Col, well.Row, lines, colorIndex, content, minimum, maximum,
            deactivated, spectrumMode, false, m_nodes, 0);
    }

    const TDataGroup* DataGroupOf(int32_t node, const TCell& well) override
    {
        if (node < 0 || node >= int32_t(m_nodes.size()))
            return nullptr;
        bool used = false;
        return m_workflow.GetWellForDataOf(m_nodes[size_t(node)], well.Col, well.Row, used, 0);
    }

    TTreeCurves CurvesOfNodes(const TCell& well, std::vector<TNodeCurve>& curves, bool withPoints) override
    {
        // Straight from the data, without a cell per cycle; well-scan values need their cells.
        TWorkflowTreeDataSource* source = m_workflow.GetDataSource();
        if (!source || !m_workflow.FirstSelected())
            return TTreeCurves::NoRows;
        // The shared parts hold plain pointers to the plate and the items, so they serve one pass;
        // CollectCheckedNodes drops them.
        if (!m_curveNodes)
            m_curveNodes = source->CurveNodes(m_nodes);
        // On false the curves argument is left as it came. A well that is not on the plate still
        // ends in Read, with no curve drawable.
        if (!source->GetCurvesForWell(*m_curveNodes, well.Col, well.Row, m_lines, withPoints))
            return TTreeCurves::NeedLines;
        curves.assign(m_lines.size(), TNodeCurve());
        for (size_t node = 0; node < m_lines.size(); ++node) {
            TWellCurveLine& line = m_lines[node];
            if (!line.Drawable)
                continue;
            // Captions, unit texts and points are moved out of m_lines, which is refilled at the
            // next well; node i keeps place i even when it has no curve.
            TNodeCurve& curve = curves[node];
            curve.Drawable = true;
            curve.Caption = std::move(line.Caption);
            curve.Values.ValueKind = line.UnitId;
            curve.Values.KindName = std::move(line.UnitText);
            curve.Values.NumberFormat = line.NumberFormat;
            curve.Values.GroupIndex = line.Row;
            curve.Values.Data = const_cast<TEvaluationData*>(line.Source);
            curve.Values.Points = std::move(line.Points);
            curve.Stamp = {line.Stamp.List, line.Stamp.Changes, line.PointCount};
        }
        return TTreeCurves::Read;
    }

private:
    TWorkflowGUIController& m_workflow;
    TWorkflowNodeArray m_nodes;
    // What the nodes' curves share at every well, read at the first well of a pass.
    std::optional<TWellCurveNodes> m_curveNodes;
    std::vector<TWellCurveLine> m_lines;
};

} // namespace

std::unique_ptr<IChartPageTree> CreateWorkflowChartTree(TWorkflowGUIController& workflow)
{
    return std::make_unique<TWorkflowChartTree>(workflow);
}

std::unique_ptr<ISignalCurveSource> CreateWorkflowSignalSource(
    TWorkflowGUIController& workflow, std::function<TCellArray()> checkedWells, std::function<TProcessChain*()> chain)
{
    return CreateSignalCurveSource(CreateWorkflowChartTree(workflow), std::move(checkedWells), std::move(chain));
}

std::unique_ptr<ISpectrumCurveSource> CreateWorkflowSpectrumSource(
    TWorkflowGUIController& workflow, std::function<TCellArray()> checkedWells)
{
    return CreateSpectrumCurveSource(CreateWorkflowChartTree(workflow), std::move(checkedWells));
}

} // namespace kivo
