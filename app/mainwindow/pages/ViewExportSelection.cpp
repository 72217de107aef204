/*
 * Reads the workflow tree's selection for the Excel exports, as a plain count and as the distinct
 * processes of the current ready chain.
 */
#include "app/mainwindow/pages/ViewExportSelection.h"

#include "app/mainwindow/pages/ViewRefresh.h"
#include "app/trees/WorkflowGUIController.h"
#include "app/trees/WorkflowNodes.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"

#include <algorithm>

namespace kivo {

int32_t SelectedNodeCount(const TWorkflowGUIController& workflow)
{
    return int32_t(workflow.SelectedNodes().size());
}

TProcessList SelectedRunProcesses(const TWorkflowGUIController& workflow)
{
    TProcessList processes;
    const TProcessChain* chain = CurrentReadyChain();
    if (!chain)
        return processes;
    for (TSelectableTreeNode* selected : workflow.SelectedNodes()) {
        // The cast is unchecked and relies on the tree's selected nodes being workflow nodes.
        TEvaluationProcess* process = static_cast<TWorkflowNode*>(selected)->NodeProcess;
        // Nodes without a process or from another chain are passed over, and several nodes of one
        // process add it once.
        if (process && process->Chain() == chain
            && std::find(processes.begin(), processes.end(), process) == processes.end())
            processes.push_back(process);
    }
    return processes;
}

} // namespace kivo
