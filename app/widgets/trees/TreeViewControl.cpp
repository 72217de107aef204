/*
 * Ties a QTreeView to a TFlatTreeModel and translates node pointers into model indexes for
 * expanding, collapsing and scrolling. SetModel joins the two and listens to the model's reset
 * signals: SaveExpansion runs before a reset and RestoreExpansion after it. Node identities are
 * carried across, since indexes do not survive a reset. The view is held by a QPointer and tested
 * before use, as it may be deleted first.
 */
#include "app/widgets/trees/TreeViewControl.h"

#include <algorithm>
#include <utility>

namespace kivo {

TTreeViewControl::TTreeViewControl(QTreeView* view, TFlatTreeModel::TImageHook images, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_images(std::move(images))
{ }

TTreeViewControl::~TTreeViewControl()
{
    SetModel(nullptr);
}

void TTreeViewControl::SetModel(TFlatTreeModel* model)
{
    // The old connections go first, otherwise a reset of the former model would save and restore
    // expansion against the new one.
    for (const QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_expanded.clear();
    m_model = model;
    if (model && m_images)
        model->SetImageHook(m_images);
    if (!m_view)
        return;
    QItemSelectionModel* created = nullptr;
    // setModel gives the view a fresh selection model, so the shared one can only be put in
    // afterwards.
    m_view->setModel(model);
    if (model) {
        created = m_view->selectionModel();
        m_view->setSelectionModel(model->SelectionModel());
        // The view's own selection model is replaced by the model's.
        if (created && created != model->SelectionModel())
            created->deleteLater();
        // Connected after setModel, so the view's own reset handler runs first; in the other order
        // it would clear the expansion just restored.
        m_connections.push_back(
            connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &TTreeViewControl::SaveExpansion));
        m_connections.push_back(
            connect(model, &QAbstractItemModel::modelReset, this, &TTreeViewControl::RestoreExpansion));
    }
}

void TTreeViewControl::SaveExpansion()
{
    m_expanded.clear();
    TTreeDataSource* source = m_model ? m_model->DataSource() : nullptr;
    for (int i = 0; source && m_view && i < source->Count(); ++i) {
        const TSelectableTreeNode* node = source->GetNode(i);
        if (m_view->isExpanded(m_model->IndexOf(node)))
            m_expanded.push_back(source->NodeIdentity(node));
    }
}

void TTreeViewControl::RestoreExpansion()
{
    TTreeDataSource* source = m_model ? m_model->DataSource() : nullptr;
    // Taken out of the member, so a saved list serves one reset only. Nodes whose identity is not
    // in it are left as the reset made them, and identities that are gone are ignored.
    const std::vector<QString> expanded = std::move(m_expanded);
    m_expanded.clear();
    for (int i = 0; source && m_view && i < source->Count(); ++i) {
        const TSelectableTreeNode* node = source->GetNode(i);
        if (std::find(expanded.begin(), expanded.end(), source->NodeIdentity(node)) != expanded.end())
            m_view->expand(m_model->IndexOf(node));
    }
}

bool TTreeViewControl::IsExpanded(const TSelectableTreeNode* node) const
{
    return m_view && m_model && m_view->isExpanded(m_model->IndexOf(node));
}

void TTreeViewControl::Expand(const TSelectableTreeNode* node, bool withDescendants)
{
    if (!m_view || !m_model)
        return;
    const QModelIndex index = m_model->IndexOf(node);
    if (withDescendants)
        m_view->expandRecursively(index);
    else
        m_view->expand(index);
}

void TTreeViewControl::Collapse(const TSelectableTreeNode* node, bool withDescendants)
{
    if (!m_view || !m_model)
        return;
    m_view->collapse(m_model->IndexOf(node));
    if (!withDescendants || !m_model->DataSource())
        return;
    // Descendants are collapsed one by one, so they are still closed when the node is opened
    // again.
    for (const TSelectableTreeNode* below : m_model->DataSource()->Descendants(node))
        m_view->collapse(m_model->IndexOf(below));
}

void TTreeViewControl::MakeVisible(const TSelectableTreeNode* node)
{
    if (!m_view || !m_model)
        return;
    const QModelIndex index = m_model->IndexOf(node);
    // Starts at the parent: the way to the node is opened, but the node itself is not expanded.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        m_view->expand(up);
    m_view->scrollTo(index);
}

void TTreeViewControl::Repaint()
{
    if (m_view)
        m_view->viewport()->update();
}

void TTreeViewControl::BeginUpdate()
{
    // Calls nest: only the step from 0 to 1 stops the painting and only the step from 1 to 0 in
    // EndUpdate resumes it. After two begins, the first end changes nothing visible.
    if (m_updates++ == 0 && m_view)
        m_view->setUpdatesEnabled(false);
}

void TTreeViewControl::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored, so the count cannot fall below zero.
    if (m_updates > 0 && --m_updates == 0 && m_view) {
        m_view->setUpdatesEnabled(true);
        m_view->viewport()->update();
    }
}

} // namespace kivo
