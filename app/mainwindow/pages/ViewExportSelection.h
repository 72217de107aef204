#pragma once
// What the plate's and table's Excel exports take from the workflow tree: the selected nodes and the processes of
// the current run they show (their fit results go first into the workbook).

#include "views/ViewContracts.h"

namespace kivo {

class TWorkflowGUIController;

int32_t SelectedNodeCount(const TWorkflowGUIController& workflow);
// Each process once, in the tree's selection order; only the current ready chain's.
TProcessList SelectedRunProcesses(const TWorkflowGUIController& workflow);

} // namespace kivo
