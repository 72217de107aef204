#pragma once
// The content filter tree: one root per open test run, named as the run, the current run's first; below a root the
// groups of the run's plate (or, for a plate of one group, its content kinds directly), below them the contents and
// the wells. Checking wells of the current run chooses the wells the curve charts draw. The store keeps a grid from
// plate position to the current run's well nodes, so wells are checked and found by row and column; its controller
// builds each run's root from plate 0 and selects the wells of a curve. The tree shows and checks nothing unless the
// current run is kinetic or holds spectra. Main thread only.

#include "app/trees/TreeGUIController.h"
#include "core/BaseClasses.h"
#include "core/Enumerations.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kivo {

class TProcessChain;
class TWell;

// A group of the plate; Caption holds the group name.
class TGroupTreeNode : public TSelectableTreeNode {
public:
    TGroupTreeNode(const QString& displayText, const QString& caption, int32_t groupNumber);
    QString DisplayText; // shown in the tree
    int32_t GroupNumber = 0; // the group name read as column letters
};

// An open run's root; Caption and DisplayText are the run's name as the workflow tree shows it.
class TRunFilterNode : public TGroupTreeNode {
public:
    TRunFilterNode(const QString& displayText, int32_t groupNumber, int32_t chainId);
    int32_t ChainID = -1;
};

// A content kind of a group (Caption one letter) or one content (Caption its name).
class TContentGroupTreeNode : public TGroupTreeNode {
public:
    TContentGroupTreeNode(const QString& displayText, const QString& caption, int32_t groupNumber,
        TContentID contentKind, TSelectableTreeNode* parent);
    TContentID ContentKind = CONTID_UNDEF; // also the node's image
};

// One well; Caption and DisplayText are its name.
class TWellTreeNode : public TContentGroupTreeNode {
public:
    TWellTreeNode(const QString& displayText, const QString& caption, int32_t groupNumber, TContentID contentKind,
        TSelectableTreeNode* parent, TWell* well);
    TWell* Well = nullptr; // not owned
};

class TContentFilterTreeDataSource : public TTreeDataSource {
    Q_OBJECT

public:
    TContentFilterTreeDataSource() = default;
    ~TContentFilterTreeDataSource() override;

    // The current run is kinetic or holds spectra: only then does the tree show and check anything.
    static bool IsActive();

    // Column 0 the node's display text; empty while not active.
    QVariant GetCellValue(int record, int column) const override;
    // The value as a check state for the node, its subtree and its ancestors.
    void SetCellValue(int record, int column, const QVariant& value) override;
    // A content node's kind; -1 for the others and while not active.
    int GetImageIndex(const TSelectableTreeNode* node) const override;
    // A well node also enters the grid at its well's position.
    int AddNode(std::unique_ptr<TSelectableTreeNode> node) override;
    void DeleteNode(int record, bool keepSettings = false) override;
    // The grid goes with the nodes: a well looked up afterwards finds none.
    void Clear() override;

    // Nil for a position without a node (and while not active).
    TWellTreeNode* GetWellNode(int32_t row, int32_t column) const;
    void CheckWell(int32_t row, int32_t column);
    void UncheckWell(int32_t row, int32_t column);
    // Checks the wells' nodes, announced once ("SelectedWells" restored).
    void CheckWells(const TCellArray& wells);
    // (row, column) of every checked well node of the current run, in node order ("SelectedWells" of the run's
    // settings).
    TCellArray GetCheckedWells() const;
    // Off while another run's wells are added: they stay out of the grid, which is the current run's.
    bool WellsEnterGrid = true;

private:
    void WriteWellCheck(int32_t row, int32_t column, bool checked);

    std::vector<std::vector<TWellTreeNode*>> m_wellGrid; // [row][column], nil where no node
};

class TContentFilterTreeController : public TTreeGUIController {
public:
    TContentFilterTreeController() = default;

    void Attach(ITreeView* treeList);
    TContentFilterTreeDataSource* GetDataSource() const;
    void Reset();
    // A root for the ready chain with the groups, kinds, contents and wells of its plate 0, appended after the roots
    // already built. The current run's root (built first) is expanded and its wells are the ones checked by position;
    // another run's root stays collapsed.
    void Build(TProcessChain* chain, bool current = true);
    // The current run's root, nil without one.
    TRunFilterNode* CurrentRoot() const;
    void CheckWell(int32_t row, int32_t column);
    void UncheckWell(int32_t row, int32_t column);
    // One cell: its well node is selected, its ancestors expanded; several: the parents of their well nodes join
    // the selection, expanded with everything below.
    void SelectWells(const TCellArray& cells);
    // A content or well node: its group number; a group node 126 while it or a node below it is selected, else 128.
    int GetStyleCode(const TSelectableTreeNode* node) override;
    // No check box while the tree shows nothing (the run is neither kinetic nor holds spectra).
    int GetNodeImage(TSelectableTreeNode* node, TNodeImageKind kind) override;
    void Refresh() override;
};

} // namespace kivo
