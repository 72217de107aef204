// The spectrum page's rows from the workflow tree (its spectrum and raw data nodes in spectrum mode) and the
// content filter's wells.

#include "app/trees/WorkflowGUIController.h"
#include "app/trees/WorkflowNodes.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "charts/pages/SignalCurveComposer.h"
#include "charts/pages/SpectrumCurveComposer.h"

#include <algorithm>

namespace kivo {

namespace {

// CollectNodes has to run before ValuesForNodes, which reads the nodes kept from the last
// collection. They are bare pointers into the tree, so they must be collected again once the tree
// has changed. The workflow controller is held by reference and must outlive the source.
class TWorkflowSpectrumSource : public ISpectrumCurveSource {
public:
    TWorkflowSpectrumSource(TWorkflowGUIController& workflow, std::function<TCellArray()> checkedWells)
        : m_workflow(workflow)
        , m_checkedWells(std::move(checkedWells))
    { }

    int32_t CollectNodes() override
    {
        m_nodes.clear();
        TWorkflowTreeDataSource* source = m_workflow.GetDataSource();
        TWorkflowNode* first = m_workflow.FirstSelected();
        // Emptied beforehand, the list stays empty when nothing is selected, so no nodes of an
        // earlier selection remain.
        if (!source || !first)
            return 0;
        TWorkflowNodeArray collected;
        // Each selected node is searched with the chain id of the first one.
        for (TSelectableTreeNode* selected : m_workflow.SelectedNodes())
            source->CollectCheckedNodes(m_workflow.AsNode(selected), first->ChainID, true, &collected);
        // Overlapping selections can deliver a node twice: A, B, A becomes A, B and the count
        // returned is 2. The order of first appearance is kept.
        for (TWorkflowNode* node : collected)
            if (std::find(m_nodes.begin(), m_nodes.end(), node) == m_nodes.end())
                m_nodes.push_back(node);
        return int32_t(m_nodes.size());
    }

    TCellArray CheckedWells() override { return m_checkedWells ? m_checkedWells() : TCellArray(); }

    bool ValuesForNodes(const TCell& well, TLines& lines) override
    {
        return WorkflowLinesOfNodes(m_workflow, m_nodes, well, true, lines);
    }

private:
    TWorkflowGUIController& m_workflow;
    std::function<TCellArray()> m_checkedWells;
    TWorkflowNodeArray m_nodes;
};

} // namespace

std::unique_ptr<ISpectrumCurveSource> CreateWorkflowSpectrumSource(
    TWorkflowGUIController& workflow, std::function<TCellArray()> checkedWells)
{
    return std::make_unique<TWorkflowSpectrumSource>(workflow, std::move(checkedWells));
}

} // namespace kivo
