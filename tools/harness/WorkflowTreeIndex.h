#pragma once
// The workflow tree's model index of a node, found the way a click finds it: by what the view shows under the row.

#include "app/widgets/trees/WorkflowTreeView.h"

#include <QAbstractItemModel>

namespace kivo::test {

// Invalid when the node does not show in the tree.
inline QModelIndex WorkflowTreeIndexOf(
    TWorkflowTreeView* view, const TWorkflowNode* node, const QModelIndex& parent = {})
{
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        view->scrollTo(index);
        if (view->NodeAt(view->visualRect(index).center()) == node)
            return index;
        if (const QModelIndex below = WorkflowTreeIndexOf(view, node, index); below.isValid())
            return below;
    }
    return {};
}

} // namespace kivo::test
