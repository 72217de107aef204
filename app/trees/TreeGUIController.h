#pragma once
// The base of the two tree controllers: it owns a tree's store and the item model over it, binds them to the
// tree control (ITreeView), and keeps the update brackets of the control. Selection and focus are the model's.

#include "app/trees/FlatTreeModel.h"
#include "app/trees/TreeDataSource.h"
#include "core/BaseClasses.h"

#include <memory>
#include <vector>

namespace kivo {

class TTreeGUIController : public TNoRefCountInterfacedObject, public ITreeNodePresenter {
public:
    TTreeGUIController() = default;
    // Detaches the store from the control and frees it.
    ~TTreeGUIController() override;
    TTreeGUIController(const TTreeGUIController&) = delete;
    TTreeGUIController& operator=(const TTreeGUIController&) = delete;

    TTreeDataSource* DataSource() const { return m_dataSource.get(); }
    TFlatTreeModel* Model() const { return m_model.get(); }
    ITreeView* TreeList() const { return m_treeList; }
    bool ShowCheckBoxes() const { return m_showCheckBoxes; }
    bool IsUpdating() const { return m_updating; }

    virtual void SetShowCheckBoxes(bool show);
    virtual void Refresh() = 0;

    // ITreeNodePresenter: the state picture while check boxes show, else none; the store's image.
    int GetNodeImage(TSelectableTreeNode* node, TNodeImageKind kind) override;

    // ---- the control's selection
    std::vector<TSelectableTreeNode*> SelectedNodes() const;
    TSelectableTreeNode* FirstSelectedNode() const;

protected:
    // Binds the store through a new model to the control (nil: none yet).
    void Bind(ITreeView* treeList, std::unique_ptr<TTreeDataSource> source);
    void Unbind();
    // Opens a bracket when none is open; true when this call opened one.
    bool BeginUpdate();
    // Closes only what BeginUpdate opened.
    void EndUpdate(bool opened);
    // An update bracket for a scope.
    class TUpdate {
    public:
        explicit TUpdate(TTreeGUIController& controller)
            : m_controller(controller)
            , m_opened(controller.BeginUpdate())
        { }
        ~TUpdate() { m_controller.EndUpdate(m_opened); }
        TUpdate(const TUpdate&) = delete;
        TUpdate& operator=(const TUpdate&) = delete;

    private:
        TTreeGUIController& m_controller;
        bool m_opened;
    };
    void Repaint();

    bool m_showCheckBoxes = false;

private:
    std::unique_ptr<TTreeDataSource> m_dataSource;
    std::unique_ptr<TFlatTreeModel> m_model;
    ITreeView* m_treeList = nullptr;
    bool m_updating = false;
};

} // namespace kivo
