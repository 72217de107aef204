#pragma once
// Describing workflow nodes: the process info panel, the node hints (plain text) and the text beside exported
// blocks all write the same description of a node's process.

#include "core/Manager.h"
#include "output/OutputContracts.h"
#include "views/ProcessDescription.h"

#include <memory>
#include <vector>

namespace kivo {

class TWorkflowNode;
class TWorkflowTreeDataSource;

TDescribedNode DescribedNode(const TWorkflowNode& node);
// The fit formula as the calculation dialogs draw it (cut to the formula); empty without a picture.
TDisplayGraphic FormulaPicture(TFitType fitType, bool logX, bool logY);

// ShowProcessInfo: the description of the one selected node; with none or several the panel is empty.
void ShowProcessInfo(const std::vector<TWorkflowNode*>& selected, IDisplayInfo& panel);

class TNodeDescriber : public IProcessNodeDescriber {
public:
    void DescribeNode(IInfoObject* node, IDisplayInfo& target) override;
    void SetPlainDescriptionMode(bool on) override;
};

// For its life: the nodes' hints describe their processes in plain text, exports describe nodes, the panel draws
// fit formulas, and (given a data source) the raw data of well-scanning runs names its thresholds.
class TNodeDescriptionInstall {
public:
    explicit TNodeDescriptionInstall(const TWorkflowTreeDataSource* source);
    ~TNodeDescriptionInstall();
    TNodeDescriptionInstall(const TNodeDescriptionInstall&) = delete;
    TNodeDescriptionInstall& operator=(const TNodeDescriptionInstall&) = delete;

private:
    TNodeDescriber m_describer;
    TScopedInstall<IProcessNodeDescriber> m_install;
    bool m_ownExclusions;
    TScanExclusionsHook m_previousExclusions;
    TFormulaPictureHook m_previousPictures;
    std::function<void(TWorkflowNode&, QString&)> m_previousHook;
};

} // namespace kivo
