#include "app/trees/WorkflowChartTree.h"

#include "app/trees/WorkflowGUIController.h"
#include "app/trees/WorkflowNodes.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "charts/pages/ChartPageTree.h"

#include <algorithm>

namespace kivo {

namespace {

class TWorkflowChartTree : public IChartPageTree {
public:
    explicit TWorkflowChartTree(TWorkflowGUIController& workflow)
        : m_workflow(workflow)
    { }

    std::vector<TEvaluationProcess*> CollectCheckedNodes(bool spectrumMode, bool withDataOnly) override
    {
        m_nodes.clear();
        TWorkflowTreeDataSource* source = m_workflow.GetDataSource();
        TWorkflowNode* first = m_workflow.FirstSelected();
        if (!source || !first)
            return {};
        TWorkflowNodeArray collected;
        for (TSelectableTreeNode* selected : m_workflow.SelectedNodes())
            source->CollectCheckedNodes(m_workflow.AsNode(selected), first->ChainID, spectrumMode, &collected);
        std::vector<TEvaluationProcess*> processes;
        for (TWorkflowNode* node : collected) {
            if ((withDataOnly && !node->DataList()) || std::find(m_nodes.begin(), m_nodes.end(), node) != m_nodes.end())
                continue;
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

private:
    TWorkflowGUIController& m_workflow;
    TWorkflowNodeArray m_nodes;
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
