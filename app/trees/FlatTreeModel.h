#pragma once
// One item model over either tree store (TTreeDataSource): the store's flat records become Qt's rows under their
// parents, in list order. The children of every node are cached and built anew whenever the store changes its
// node list; a change of cells or check states only repaints. Selection and focus live in the model's own
// selection model, which the window's tree view shares; a rebuild keeps the selected and the current node (found
// again by node, else by the store's identity of the node), and the tree view keeps its expansion the same way.
//
// Column 0 carries the caption (rich text: the window's delegate paints it), the node image as an index (the
// window turns indexes into pictures through the image hook) and, while the tree shows check boxes, the check
// state; column 1 of the workflow tree is its "Row" column, edited through the store's cell write. Fonts and
// colours follow the style code of the tree's controller: 126 to 129 the workflow styles, 1 to 125 the content
// colours. Main thread only.

#include "core/GlobalGui.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QString>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kivo {

class TSelectableTreeNode;
class TTreeDataSource;

// The images of a node: the picture before the caption, and the state picture (a check box or a folder).
enum class TNodeImageKind { Image, State };

// What the tree's controller decides about the look of a node.
class ITreeNodePresenter {
public:
    virtual ~ITreeNodePresenter() = default;
    // -1: none (the state picture while the tree shows no check boxes).
    virtual int GetNodeImage(TSelectableTreeNode* node, TNodeImageKind kind) = 0;
    // 126 selected test run, 127 selected node, 128 other test run, 129 other node, 1-125 content colour; any
    // other code keeps the default look.
    virtual int GetStyleCode(const TSelectableTreeNode* node) = 0;
};

inline constexpr int StyleSelectedCat = 126;
inline constexpr int StyleSelectedRow = 127;
inline constexpr int StyleUnselectedCat = 128;
inline constexpr int StyleUnselectedRow = 129;

// The look of a style code; colours are $00BBGGRR or system colours ($FF0000nn).
struct TTreeNodeStyle {
    bool Defined = false; // false: the default look
    QString FontName; // empty: the tree's font
    double PointSize = 0; // 0: the tree's size
    bool Bold = false;
    quint32 TextColor = 0;
    quint32 Background = 0;
};
TTreeNodeStyle TreeNodeStyle(int styleCode);

class TFlatTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Roles {
        ImageIndexRole = Qt::UserRole + 1, // int, -1 none
        StateImageRole, // int: 7-9 check states, 11 and 12 folders, -1 none
        StyleCodeRole, // int
        RowIndexRole, // the workflow node's data row (column 1), -1 none
    };
    // The picture of an image index for Qt::DecorationRole; the window installs it (an icon), tests need none.
    using TImageHook = std::function<QVariant(int imageIndex)>;

    explicit TFlatTreeModel(TTreeDataSource* source, QObject* parent = nullptr);
    ~TFlatTreeModel() override;

    TTreeDataSource* DataSource() const { return m_source; }
    void SetPresenter(ITreeNodePresenter* presenter);
    void SetImageHook(TImageHook hook);
    // Column captions; the count is the store's.
    void SetHeaders(const QStringList& headers);

    // ---- nodes and indexes
    TSelectableTreeNode* NodeOf(const QModelIndex& index) const;
    // Invalid for an unknown node.
    QModelIndex IndexOf(const TSelectableTreeNode* node, int column = 0) const;

    // ---- selection and focus
    QItemSelectionModel* SelectionModel() { return &m_selection; }
    // In the order of the selection's ranges; each node once.
    std::vector<TSelectableTreeNode*> SelectedNodes() const;
    TSelectableTreeNode* FirstSelectedNode() const;
    TSelectableTreeNode* FocusedNode() const;
    // Makes the node current; select: the selection becomes the node (add: the node joins it).
    void FocusNode(const TSelectableTreeNode* node, bool select = true, bool add = false);
    void SelectNode(const TSelectableTreeNode* node, bool add);
    void DeselectNode(const TSelectableTreeNode* node);
    void ClearSelection();

    // ---- QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct TSavedNode {
        const TSelectableTreeNode* Node = nullptr;
        QString Identity;
    };
    void NodesAboutToChange();
    void NodesChanged();
    void ContentChanged();
    void Rebuild();
    int RecordOf(const QModelIndex& index) const;
    TSavedNode Save(const TSelectableTreeNode* node) const;
    // The node still listed under the pointer with the same identity, else the first of that identity.
    const TSelectableTreeNode* Find(const TSavedNode& saved) const;
    int StateImage(TSelectableTreeNode* node) const;

    TTreeDataSource* m_source;
    ITreeNodePresenter* m_presenter = nullptr;
    // A folder's image asks the view whether it is open, and the view asks the flags again.
    mutable bool m_inFlags = false;
    TImageHook m_imageHook;
    QStringList m_headers;
    QItemSelectionModel m_selection;
    mutable std::optional<TSelectableTreeNode*> m_firstSelected;
    // The cache: per record its parent record (-1 top), its row under the parent and its children.
    std::vector<int> m_top;
    std::vector<int> m_parentOf;
    std::vector<int> m_rowOf;
    std::vector<std::vector<int>> m_children;
    std::unordered_map<const TSelectableTreeNode*, int> m_recordOf;
    // The selection across a rebuild.
    std::vector<TSavedNode> m_savedSelection;
    TSavedNode m_savedCurrent;
};

} // namespace kivo
