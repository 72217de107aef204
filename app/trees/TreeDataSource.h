#pragma once
// The store behind the main window's two navigation trees (the workflow tree and the content filter tree): a flat
// list of nodes whose record key is their index and whose parent key is the index of their parent. The trees'
// hierarchy follows from these pairs, siblings in list order. The store owns its nodes and shares the check-box
// logic of both trees: checking a node checks its subtree; a parent is checked when all its children are and
// unchecked as soon as one is not.
//
// The control that shows a store (ITreeView) keeps nothing of its own but expansion: an item model adapter
// (TFlatTreeModel) reads the store, and the store announces every change by a signal. Main thread only.

#include "core/BaseClasses.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace kivo {

class TFlatTreeModel;

// The base of every node either tree shows.
class TSelectableTreeNode : public TNoRefCountInterfacedObject {
public:
    TSelectableTreeNode(const QString& caption, bool checkable);
    TSelectableTreeNode(const TSelectableTreeNode&) = delete;
    TSelectableTreeNode& operator=(const TSelectableTreeNode&) = delete;

    virtual void SetCaption(const QString& text) { Caption = text; }

    TSelectableTreeNode* Parent = nullptr; // nil for a top node
    bool Checkable = false;
    bool Checked = false;
    bool ShowsData = true; // the node stands for data of its own
    QString SortText; // orders siblings; empty: the caption
    QString Caption; // column 0

protected:
    // For nodes that do not pass through the base constructor's arguments.
    TSelectableTreeNode() = default;
};

// The tree control a store is shown in: the window's QTreeView in the program, a fake in tests. Nodes are the
// store's; the control keeps their expansion.
class ITreeView {
public:
    virtual ~ITreeView() = default;
    // Shows the model (nil: none); selection and focus live in the model's selection model.
    virtual void SetModel(TFlatTreeModel* model) = 0;
    virtual bool IsExpanded(const TSelectableTreeNode* node) const = 0;
    // With descendants: every node below it too.
    virtual void Expand(const TSelectableTreeNode* node, bool withDescendants) = 0;
    virtual void Collapse(const TSelectableTreeNode* node, bool withDescendants) = 0;
    // Expands the ancestors and scrolls the node into view.
    virtual void MakeVisible(const TSelectableTreeNode* node) = 0;
    virtual void Repaint() = 0;
    // An update bracket: no painting until it closes; brackets nest.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
};

// The state images of a node by index in the tree's state image list.
inline constexpr int StateImageChecked = 7;
inline constexpr int StateImagePartlyChecked = 8;
inline constexpr int StateImageUnchecked = 9;
inline constexpr int StateImageFolderClosed = 11;
inline constexpr int StateImageFolderOpen = 12;

class TTreeDataSource : public QObject {
    Q_OBJECT

public:
    TTreeDataSource();
    ~TTreeDataSource() override;

    ITreeView* TreeList = nullptr; // the control served; not owned
    int32_t InsertPosition = 0; // where the next test-run node goes (the workflow tree)

    // ---- records
    int Count() const { return int(m_nodes.size()); }
    // Nil out of range.
    TSelectableTreeNode* GetNode(int index) const;
    // The last index that holds the node; -1 when absent.
    int FindKeyOfNode(const TSelectableTreeNode* node) const;
    // The index of the node, 0 when absent (a test-run node put before an absent one goes to the top).
    int IndexOfNode(const TSelectableTreeNode* node) const;
    // The index of the record's parent; -1 for a top node, an unknown record or an unknown parent.
    int ParentKey(int record) const;
    // The children of the node in list order; nil: the top nodes.
    std::vector<TSelectableTreeNode*> Children(const TSelectableTreeNode* parent) const;
    bool HasChildren(const TSelectableTreeNode* node) const;
    // The nodes below it, in list order.
    std::vector<TSelectableTreeNode*> Descendants(const TSelectableTreeNode* node) const;
    // Stable across rebuilds of equal nodes; the tree's adapter keeps selection and expansion by it. The base
    // joins the captions of the ancestors.
    virtual QString NodeIdentity(const TSelectableTreeNode* node) const;

    // Appends the node (the store owns it from now on) and announces the change; its record index.
    virtual int AddNode(std::unique_ptr<TSelectableTreeNode> node);
    // Unknown records are ignored. The node's children go first (the last one found first, each with the same
    // flag), then the node leaves the list, the change is announced and the node is freed.
    virtual void DeleteNode(int record, bool keepSettings);
    // Frees every node.
    virtual void Clear();

    // ---- cells and images (record, column)
    virtual int ColumnCount() const { return 1; }
    virtual QVariant GetCellValue(int record, int column) const = 0;
    virtual void SetCellValue(int record, int column, const QVariant& value) = 0;
    // Whether the column takes edits (the workflow tree's "Row" column).
    virtual bool IsCellEditable(int record, int column) const { return false; }
    virtual int GetImageIndex(const TSelectableTreeNode* node) const = 0;

    // ---- check boxes
    // For a checkable node: its inverted check state written into column 0; true when done.
    bool ToggleCheck(TSelectableTreeNode* node);
    void SetCheckedRecursive(const TSelectableTreeNode* node, bool state);
    void UncheckAncestors(TSelectableTreeNode* node);
    // While the parent's children are all checked (at least one), the parent becomes checked, and so upwards.
    void CheckAncestorsIfComplete(TSelectableTreeNode* node);
    bool HasCheckedDescendant(const TSelectableTreeNode* node) const;
    int CountCheckableChildren(const TSelectableTreeNode* node) const;
    int CountCheckedChildren(const TSelectableTreeNode* node) const;
    // The node takes the state, its subtree too, and its ancestors follow.
    void ApplyCheckState(TSelectableTreeNode* node, bool state);
    // Checked 7, partly checked 8, unchecked 9, a folder 11 (closed) or 12 (open); a node with all children
    // checked becomes checked on the way.
    int GetCheckStateImage(TSelectableTreeNode* node) const;

    // Tells the control that cells, images or check states changed (no node came or went).
    void AnnounceChange();

    // Opens a change of the node list for its lifetime; nested ones join the outer one, so a tree built node by
    // node is announced (and its views rebuilt) once.
    class TNodeListChange {
    public:
        explicit TNodeListChange(TTreeDataSource& source);
        ~TNodeListChange();
        TNodeListChange(const TNodeListChange&) = delete;
        TNodeListChange& operator=(const TNodeListChange&) = delete;

    private:
        TTreeDataSource& m_source;
    };

signals:
    // Around every change of the node list; pairs nest into one.
    void NodesAboutToChange();
    void NodesChanged();
    // Cells, images or check states changed; the node list stayed.
    void ContentChanged();

protected:
    // Inserts the node at the position (appends beyond the end); its record index.
    int InsertAt(int position, std::unique_ptr<TSelectableTreeNode> node);
    // Takes the node out of the list and frees it.
    void RemoveAt(int record);
    // Frees the nodes in list order; no announcement (destruction).
    void FreeNodes();

private:
    std::vector<std::unique_ptr<TSelectableTreeNode>> m_nodes;
    int m_changeDepth = 0;
};

} // namespace kivo
