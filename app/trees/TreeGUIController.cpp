/*
 * Ties a tree control to a node store through an item model and takes them apart again. Bind
 * builds the chain; the model then calls back for node images, while selection queries go to the
 * model and update brackets to the control. Without a binding, queries return empty results or -1.
 */
#include "app/trees/TreeGUIController.h"

namespace kivo {

TTreeGUIController::~TTreeGUIController()
{
    Unbind();
}

void TTreeGUIController::Bind(ITreeView* treeList, std::unique_ptr<TTreeDataSource> source)
{
    Unbind();
    m_dataSource = std::move(source);
    m_dataSource->TreeList = treeList;
    m_dataSource->InsertPosition = 0;
    // The model takes the store by raw pointer, so the store must exist first and outlive it.
    m_model = std::make_unique<TFlatTreeModel>(m_dataSource.get());
    m_model->SetPresenter(this);
    m_treeList = treeList;
    if (m_treeList)
        m_treeList->SetModel(m_model.get());
}

void TTreeGUIController::Unbind()
{
    // The control lets go of the model before it is destroyed, and the model goes before the store
    // it points to.
    if (m_treeList)
        m_treeList->SetModel(nullptr);
    m_treeList = nullptr;
    if (m_model)
        m_model->SetPresenter(nullptr);
    m_model.reset();
    m_dataSource.reset();
    m_updating = false;
}

void TTreeGUIController::SetShowCheckBoxes(bool show)
{
    m_showCheckBoxes = show;
    if (m_dataSource)
        m_dataSource->AnnounceChange();
}

int TTreeGUIController::GetNodeImage(TSelectableTreeNode* node, TNodeImageKind kind)
{
    if (!m_dataSource)
        return -1;
    if (kind == TNodeImageKind::State)
        return m_showCheckBoxes ? m_dataSource->GetCheckStateImage(node) : -1;
    return m_dataSource->GetImageIndex(node);
}

std::vector<TSelectableTreeNode*> TTreeGUIController::SelectedNodes() const
{
    return m_model ? m_model->SelectedNodes() : std::vector<TSelectableTreeNode*>();
}

TSelectableTreeNode* TTreeGUIController::FirstSelectedNode() const
{
    return m_model ? m_model->FirstSelectedNode() : nullptr;
}

bool TTreeGUIController::BeginUpdate()
{
    // A nested call gets false and hands it to EndUpdate, which then does nothing, so painting
    // resumes only when the outer call closes.
    if (m_updating)
        return false;
    m_updating = true;
    if (m_treeList)
        m_treeList->BeginUpdate();
    return true;
}

void TTreeGUIController::EndUpdate(bool opened)
{
    if (!opened)
        return;
    m_updating = false;
    if (m_treeList)
        m_treeList->EndUpdate();
}

void TTreeGUIController::Repaint()
{
    if (m_treeList)
        m_treeList->Repaint();
}

} // namespace kivo
