/*
 * Reduces workflow tree nodes to a TDescribedNode and writes that out, either into the information
 * panel or as plain text. The panel, the describer and the text hook all go through DescribedNode
 * and WriteNodeDescription, so they agree on what a node says. TNodeDescriptionInstall plugs the
 * describer and two hooks into the program for as long as it lives.
 */
#include "app/mainwindow/NodeDescriptions.h"

#include "app/trees/WorkflowNodes.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "engine/ProcessChain.h"

namespace kivo {

TDescribedNode DescribedNode(const TWorkflowNode& node)
{
    TDescribedNode described;
    described.Caption = node.Caption;
    described.PlateManager = node.PlateManagerData();
    described.DataList = node.DataList();
    described.Spectra = node.SpectraData();
    // A process group describes nothing; neither does a data node without process.
    if (!node.GroupData())
        described.Process = node.NodeProcess;
    return described;
}

void ShowProcessInfo(const std::vector<TWorkflowNode*>& selected, IDisplayInfo& panel)
{
    if (selected.size() == 1 && selected.front())
        WriteNodeDescription(DescribedNode(*selected.front()), panel);
    else
        panel.Clear();
}

void TNodeDescriber::DescribeNode(IInfoObject* node, IDisplayInfo& target)
{
    // A node of another type, or null, leaves the target as it was, whereas ShowProcessInfo clears
    // its panel.
    if (const auto* workflowNode = dynamic_cast<const TWorkflowNode*>(node))
        WriteNodeDescription(DescribedNode(*workflowNode), target);
}

void TNodeDescriber::SetPlainDescriptionMode(bool on)
{
    kivo::SetPlainDescriptionMode(on);
}

TNodeDescriptionInstall::TNodeDescriptionInstall(const TWorkflowTreeDataSource* source)
    : m_install(ProcessNodeDescriberInstance(), &m_describer)
{
    // The hook keeps the bare source pointer, so the source has to outlive this object.
    m_previousExclusions = SetScanExclusionsHook([source](const TProcessChain* chain) {
        return source && chain ? std::optional<TWellScanThresholds>(source->GetScanThresholds(chain->GetChainID()))
                               : std::nullopt;
    });
    m_previousHook = SetNodeDescriptionHook([](TWorkflowNode& node, QString& text) {
        TPlainDescriptionGuard plain;
        TTextInfo info;
        WriteNodeDescription(DescribedNode(node), info);
        text = info.GetText();
        if (text.isEmpty())
            text = node.Caption;
    });
}

TNodeDescriptionInstall::~TNodeDescriptionInstall()
{
    // Each hook replaced in the constructor comes back, so nested installs must go in reverse
    // order of their creation.
    SetNodeDescriptionHook(std::move(m_previousHook));
    SetScanExclusionsHook(std::move(m_previousExclusions));
}

} // namespace kivo
