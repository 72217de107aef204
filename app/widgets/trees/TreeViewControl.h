#pragma once
// The window's side of a navigation tree: ITreeView over a QTreeView that shows a TFlatTreeModel. The view shares
// the model's selection model, and keeps its expansion across a rebuild of the model (found again by the store's
// identity of each node).

#include "app/trees/FlatTreeModel.h"
#include "app/trees/TreeDataSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTreeView>

#include <vector>

namespace kivo {

class TTreeViewControl : public QObject, public ITreeView {
    Q_OBJECT

public:
    // The view is not owned. images: the node pictures every model shown gets; none: no pictures.
    explicit TTreeViewControl(QTreeView* view, TFlatTreeModel::TImageHook images = {}, QObject* parent = nullptr);
    ~TTreeViewControl() override;

    QTreeView* View() const { return m_view; }
    TFlatTreeModel* Model() const { return m_model; }

    void SetModel(TFlatTreeModel* model) override;
    bool IsExpanded(const TSelectableTreeNode* node) const override;
    void Expand(const TSelectableTreeNode* node, bool withDescendants) override;
    void Collapse(const TSelectableTreeNode* node, bool withDescendants) override;
    void MakeVisible(const TSelectableTreeNode* node) override;
    void Repaint() override;
    void BeginUpdate() override;
    void EndUpdate() override;

private:
    void SaveExpansion();
    void RestoreExpansion();

    QPointer<QTreeView> m_view;
    TFlatTreeModel* m_model = nullptr;
    TFlatTreeModel::TImageHook m_images;
    std::vector<QMetaObject::Connection> m_connections;
    std::vector<QString> m_expanded;
    int m_updates = 0;
};

} // namespace kivo
