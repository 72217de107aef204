/*
 * Turns the plate of an open run into a tree of groups, content kinds, contents and wells, and
 * maps plate positions to check states and selections in it. The controller's Build creates
 * parents before children and hands them to the store, whose AddNode also files well nodes in a
 * grid while WellsEnterGrid is set. Calls by position, such as CheckWell and SelectWells, find
 * their nodes through that grid. Attach must come first, since it binds the store the other
 * controller methods look for. The program state behind IsActive gates display, checking and
 * lookup, while the nodes themselves stay in place.
 */
#include "app/trees/ContentFilterTree.h"

#include "core/GlobalGui.h"
#include "core/ProgramState.h"
#include "core/StringUtils.h"
#include "data/testruns/ViewNames.h"
#include "engine/ProcessChain.h"
#include "model/PlateLayout.h"

#include <algorithm>
#include <set>

namespace kivo {

TGroupTreeNode::TGroupTreeNode(const QString& displayText, const QString& caption, int32_t groupNumber)
    : TSelectableTreeNode(caption, true)
    , DisplayText(displayText)
    , GroupNumber(groupNumber)
{ }

TRunFilterNode::TRunFilterNode(const QString& displayText, int32_t groupNumber, int32_t chainId)
    : TGroupTreeNode(displayText, displayText, groupNumber)
    , ChainID(chainId)
{ }

TContentGroupTreeNode::TContentGroupTreeNode(const QString& displayText, const QString& caption, int32_t groupNumber,
    TContentID contentKind, TSelectableTreeNode* parent)
    : TGroupTreeNode(displayText, caption, groupNumber)
    , ContentKind(contentKind)
{
    // Parent belongs to the base class, so it can't stand in the initialiser list and is set here.
    // AddNode and Children rely on it being set before the node enters the store.
    Parent = parent;
}

TWellTreeNode::TWellTreeNode(const QString& displayText, const QString& caption, int32_t groupNumber,
    TContentID contentKind, TSelectableTreeNode* parent, TWell* well)
    : TContentGroupTreeNode(displayText, caption, groupNumber, contentKind, parent)
    , Well(well)
{ }

// ---- store

TContentFilterTreeDataSource::~TContentFilterTreeDataSource()
{
    // The grid holds bare pointers to nodes the base store has taken over, so it is emptied before
    // the base destructor runs.
    m_wellGrid.clear();
}

bool TContentFilterTreeDataSource::IsActive()
{
    return ProgramState().IsKineticRun || ProgramState().HasSpectra;
}

QVariant TContentFilterTreeDataSource::GetCellValue(int record, int column) const
{
    const auto* node = dynamic_cast<const TGroupTreeNode*>(GetNode(record));
    // An inactive tree keeps its nodes but gives them an empty text, so nothing has to be rebuilt
    // when the state changes.
    if (!node || column != 0 || !IsActive())
        return QString();
    return node->DisplayText;
}

void TContentFilterTreeDataSource::SetCellValue(int record, int column, const QVariant& value)
{
    // Writes the check state without announcing it; the caller does that afterwards, which lets
    // CheckWells write many wells for one announcement.
    TSelectableTreeNode* node = GetNode(record);
    if (node && IsActive())
        ApplyCheckState(node, value.toBool());
}

int TContentFilterTreeDataSource::GetImageIndex(const TSelectableTreeNode* node) const
{
    // A well node is also a content node by inheritance, so it has to be excluded explicitly. A
    // node that is not in the store gets no image either.
    const auto* content = dynamic_cast<const TContentGroupTreeNode*>(node);
    if (!content || dynamic_cast<const TWellTreeNode*>(node) || FindKeyOfNode(node) < 0 || !IsActive())
        return -1;
    return content->ContentKind;
}

int TContentFilterTreeDataSource::AddNode(std::unique_ptr<TSelectableTreeNode> node)
{
    // The grid entry is made before the base call because the pointer is moved away there; the
    // move leaves the node at its address, so the bare pointer stays good. Rows have their own
    // lengths: a first well at row 2, column 5 gives three rows, the first two empty and the third
    // with six cells. A second well at the same position replaces the first in the grid.
    if (auto* well = dynamic_cast<TWellTreeNode*>(node.get()); well && well->Well && WellsEnterGrid) {
        const int32_t row = well->Well->Row();
        const int32_t column = well->Well->Column();
        if (row >= 0 && column >= 0) {
            if (int(m_wellGrid.size()) <= row)
                m_wellGrid.resize(size_t(row) + 1);
            std::vector<TWellTreeNode*>& cells = m_wellGrid[size_t(row)];
            if (int(cells.size()) <= column)
                cells.resize(size_t(column) + 1, nullptr);
            cells[size_t(column)] = well;
        }
    }
    return TTreeDataSource::AddNode(std::move(node));
}

void TContentFilterTreeDataSource::DeleteNode(int record, bool keepSettings)
{
    // The subtree is collected while it still exists, then the grid cells pointing into it are set
    // to null, and the base deletes last. Cells are nulled and not erased, because erasing would
    // shift the wells behind them to wrong positions.
    TSelectableTreeNode* node = GetNode(record);
    if (!node)
        return;
    TNodeListChange change(*this);
    // Wells below it leave the grid with it.
    std::vector<TSelectableTreeNode*> going = Descendants(node);
    // Descendants are the nodes below, so the node itself is added for the case that a single well
    // is deleted.
    going.push_back(node);
    for (std::vector<TWellTreeNode*>& cells : m_wellGrid)
        for (TWellTreeNode*& cell : cells)
            if (cell && std::find(going.begin(), going.end(), cell) != going.end())
                cell = nullptr;
    TTreeDataSource::DeleteNode(record, keepSettings);
}

void TContentFilterTreeDataSource::Clear()
{
    // Emptied before the base clears the nodes, so a lookup made during that clearing finds no
    // well instead of a dangling pointer.
    m_wellGrid.clear();
    TTreeDataSource::Clear();
}

TWellTreeNode* TContentFilterTreeDataSource::GetWellNode(int32_t row, int32_t column) const
{
    // Row and column are checked separately because rows differ in length: with six cells in row
    // 2, column 6 there gives null even if another row is longer.
    if (row < 0 || column < 0 || row >= int(m_wellGrid.size()) || !IsActive())
        return nullptr;
    const std::vector<TWellTreeNode*>& cells = m_wellGrid[size_t(row)];
    return column < int(cells.size()) ? cells[size_t(column)] : nullptr;
}

void TContentFilterTreeDataSource::WriteWellCheck(int32_t row, int32_t column, bool checked)
{
    // A position without a node, or an inactive tree, ends here without an announcement.
    // SetCellValue works on record numbers, hence the way back from node to record.
    TWellTreeNode* node = GetWellNode(row, column);
    if (!node)
        return;
    SetCellValue(FindKeyOfNode(node), 0, QVariant(checked));
    AnnounceChange();
}

void TContentFilterTreeDataSource::CheckWell(int32_t row, int32_t column)
{
    WriteWellCheck(row, column, true);
}

void TContentFilterTreeDataSource::UncheckWell(int32_t row, int32_t column)
{
    WriteWellCheck(row, column, false);
}

void TContentFilterTreeDataSource::CheckWells(const TCellArray& wells)
{
    // Adds to the checks already set and unchecks nothing. Positions without a node are skipped,
    // and if none has one no change is announced.
    bool checked = false;
    for (const TCell& cell : wells)
        if (TWellTreeNode* node = GetWellNode(cell.Row, cell.Col)) {
            ApplyCheckState(node, true);
            checked = true;
        }
    if (checked)
        AnnounceChange();
}

TCellArray TContentFilterTreeDataSource::GetCheckedWells() const
{
    TCellArray cells;
    // Another run's well can have the same row and column, but the grid then holds a different
    // node, so the comparison drops it. While the tree is inactive GetWellNode gives null and the
    // result is empty.
    for (int i = 0; i < Count(); ++i)
        if (const auto* well = dynamic_cast<const TWellTreeNode*>(GetNode(i));
            well && well->Checked && well->Well && GetWellNode(well->Well->Row(), well->Well->Column()) == well)
            cells.push_back({well->Well->Row(), well->Well->Column()});
    return cells;
}

// ---- controller

void TContentFilterTreeController::Attach(ITreeView* treeList)
{
    Bind(treeList, std::make_unique<TContentFilterTreeDataSource>());
    // Every node shows its check state: the checked wells are the ones the curve charts draw.
    SetShowCheckBoxes(true);
}

TContentFilterTreeDataSource* TContentFilterTreeController::GetDataSource() const
{
    // The cast rests on Attach having bound a store of exactly this type. The callers test the
    // result for null.
    return static_cast<TContentFilterTreeDataSource*>(DataSource());
}

void TContentFilterTreeController::Reset()
{
    if (TContentFilterTreeDataSource* source = GetDataSource())
        source->Clear();
}

void TContentFilterTreeController::Build(TProcessChain* chain, bool current)
{
    // A chain that is not ready, a missing store or a plate without groups leaves the tree as it
    // was, with no root added.
    TContentFilterTreeDataSource* source = GetDataSource();
    const TPlate* plate = IsChainReady(chain) && source ? chain->PlateManager()->GetPlate(0) : nullptr;
    if (!plate || plate->GroupCount() == 0)
        return;
    TRunFilterNode* root = nullptr;
    {
        // Both guards end with this block, before the view is asked to expand nodes it must
        // already know. The root pointer is declared outside for that later use.
        TUpdate update(*this);
        // The views take the whole tree at once, not a rebuild per node.
        TTreeDataSource::TNodeListChange change(*source);
        // The flag is put back by hand at the end of the block, so a return added in between would
        // leave it changed for later AddNode calls.
        const bool gridBefore = source->WellsEnterGrid;
        source->WellsEnterGrid = current;
        const int groupCount = plate->GroupCount();
        // One group per letter value; of two with the same value the later one.
        std::set<int> values;
        // Just the number of distinct values is used, as the limit of the group loop. Values
        // outside 1 to 125 count as 1: the values 1, 2 and 130 give the set {1, 2} and so two
        // passes.
        for (int i = 0; i < groupCount; ++i) {
            const int value = LettersToNumber(plate->GetGroup(i)->Name());
            values.insert(value >= 1 && value <= 125 ? value : 1);
        }
        const TIArray order = SortIndexByContent(groupCount, plate);
        // A plate of one group: the run's root stands for that group.
        const int32_t rootNumber = groupCount == 1 ? LettersToNumber(plate->GetGroup(0)->Name()) : 0;
        auto madeRoot
            = std::make_unique<TRunFilterNode>(GetProcessNumberCaption(chain), rootNumber, chain->GetChainID());
        root = madeRoot.get();
        source->AddNode(std::move(madeRoot));
        for (size_t n = 0; n < values.size() && n < order.size(); ++n) {
            const TGroup* group = plate->GetGroup(order[n]);
            const int32_t number = LettersToNumber(group->Name());
            // With one group the kinds hang directly under the root; otherwise a group node is put
            // between. It enters the store before its children are made.
            TGroupTreeNode* groupNode = root;
            if (groupCount > 1) {
                auto made
                    = std::make_unique<TGroupTreeNode>(QStringLiteral("Group ") + group->Name(), group->Name(), number);
                made->Parent = root;
                groupNode = made.get();
                source->AddNode(std::move(made));
            }
            // Wells are matched by comparing the name of their content with the Caption of the
            // parent, so that Caption must be the full content name. The group is compared too,
            // since another group can use the same name.
            auto addWells = [&](TContentGroupTreeNode* parent) {
                for (int w = 0; w < plate->WellCount(); ++w) {
                    TWell* well = plate->GetWell(w);
                    if (well->Group() == group && well->Content() && well->Content()->Name() == parent->Caption)
                        source->AddNode(std::make_unique<TWellTreeNode>(
                            well->Name(), well->Name(), number, parent->ContentKind, parent, well));
                }
            };
            const TIArray contents = SortIndexBySampleName(group->ContentCount(), group->Contents());
            for (int index : contents) {
                const TContent* content = group->GetContent(index);
                // Contents without wells are skipped also because the sample id is read from well
                // 0 just below.
                if (!content || content->ContentId() == CONTID_UNDEF || content->WellCount() == 0)
                    continue;
                const TContentID kind = content->ContentId();
                const QString sampleId = content->GetWell(0)->SampleId();
                // A one-letter content needs no level of its own: "B" puts its wells straight
                // under the kind node with Caption "B". "S1" gets a kind node "S", below it a
                // content node "S1", and the wells under that.
                const bool oneLetter = content->Name().size() < 2;
                TContentGroupTreeNode* kindNode = nullptr;
                // Contents of the same kind share one kind node within the group, so "S1" and "S2"
                // of one kind end up side by side under the node made for the first.
                for (TSelectableTreeNode* child : source->Children(groupNode))
                    if (auto* existing = dynamic_cast<TContentGroupTreeNode*>(child);
                        existing && existing->ContentKind == kind)
                        kindNode = existing;
                if (!kindNode) {
                    QString text = QString::fromUtf8(ContentNames[kind]);
                    // The sample id joins the text here because the kind node then stands for the
                    // content itself; with longer names it appears on the content node.
                    if (oneLetter)
                        text += QLatin1Char(' ') + sampleId;
                    auto node = std::make_unique<TContentGroupTreeNode>(
                        text, content->Name().left(1), number, kind, groupNode);
                    kindNode = node.get();
                    source->AddNode(std::move(node));
                }
                if (oneLetter) {
                    addWells(kindNode);
                    continue;
                }
                auto node = std::make_unique<TContentGroupTreeNode>(
                    content->Name() + QLatin1Char(' ') + sampleId, content->Name(), number, kind, kindNode);
                TContentGroupTreeNode* contentNode = node.get();
                source->AddNode(std::move(node));
                addWells(contentNode);
            }
        }
        source->WellsEnterGrid = gridBefore;
    }
    ITreeView* view = TreeList();
    if (!view || !current)
        return;
    // Opens the root and its group nodes one level each. With a single group the root's children
    // are content nodes, which stay collapsed.
    view->Expand(root, false);
    for (TSelectableTreeNode* group : source->Children(root))
        if (!dynamic_cast<TContentGroupTreeNode*>(group))
            view->Expand(group, false);
}

TRunFilterNode* TContentFilterTreeController::CurrentRoot() const
{
    TContentFilterTreeDataSource* source = GetDataSource();
    if (!source)
        return nullptr;
    // Relies on the current run having been built first, as Build appends roots in call order.
    const std::vector<TSelectableTreeNode*> roots = source->Children(nullptr);
    return roots.empty() ? nullptr : dynamic_cast<TRunFilterNode*>(roots.front());
}

void TContentFilterTreeController::CheckWell(int32_t row, int32_t column)
{
    if (TContentFilterTreeDataSource* source = GetDataSource())
        source->CheckWell(row, column);
}

void TContentFilterTreeController::UncheckWell(int32_t row, int32_t column)
{
    if (TContentFilterTreeDataSource* source = GetDataSource())
        source->UncheckWell(row, column);
}

void TContentFilterTreeController::SelectWells(const TCellArray& cells)
{
    TContentFilterTreeDataSource* source = GetDataSource();
    ITreeView* view = TreeList();
    if (!source || !Model())
        return;
    // For a single well the whole tree is collapsed first, so that just the path to that well is
    // open, and focusing it replaces the earlier selection. A cell without a node changes nothing.
    if (cells.size() == 1) {
        TWellTreeNode* node = source->GetWellNode(cells.front().Row, cells.front().Col);
        if (!node)
            return;
        if (view) {
            for (TSelectableTreeNode* top : source->Children(nullptr))
                view->Collapse(top, true);
            for (TSelectableTreeNode* up = node->Parent; up; up = up->Parent)
                view->Expand(up, false);
        }
        Model()->FocusNode(node, true);
        return;
    }
    // Each parent is taken once, in the order of the cells: three wells, two of them in the same
    // content, select two parents. An empty list selects nothing and keeps the selection.
    std::vector<TSelectableTreeNode*> parents;
    for (const TCell& cell : cells) {
        TWellTreeNode* node = source->GetWellNode(cell.Row, cell.Col);
        if (node && node->Parent && std::find(parents.begin(), parents.end(), node->Parent) == parents.end())
            parents.push_back(node->Parent);
    }
    for (TSelectableTreeNode* parent : parents) {
        Model()->SelectNode(parent, true);
        if (view)
            view->Expand(parent, true);
    }
}

int TContentFilterTreeController::GetNodeImage(TSelectableTreeNode* node, TNodeImageKind kind)
{
    // Without a state image the flat model shows no check box and refuses a check through setData.
    // Other image kinds go on to the base.
    if (kind == TNodeImageKind::State && !TContentFilterTreeDataSource::IsActive())
        return -1;
    return TTreeGUIController::GetNodeImage(node, kind);
}

int TContentFilterTreeController::GetStyleCode(const TSelectableTreeNode* node)
{
    TContentFilterTreeDataSource* source = GetDataSource();
    // Content and well nodes are also group nodes, so they are tested first. The low byte of the
    // group number becomes the style code, from which TreeNodeStyle takes a content colour for 1
    // to 125.
    if (const auto* content = dynamic_cast<const TContentGroupTreeNode*>(node))
        return content->GroupNumber & 0xFF;
    const auto* group = dynamic_cast<const TGroupTreeNode*>(node);
    if (!group || !source)
        return StyleUnselectedCat;
    // Group nodes and run roots get here. Selecting a well therefore highlights its group and its
    // root, as both have it among their descendants.
    const std::vector<TSelectableTreeNode*> below = source->Descendants(node);
    for (TSelectableTreeNode* selected : SelectedNodes())
        if (selected == node || std::find(below.begin(), below.end(), selected) != below.end())
            return StyleSelectedCat;
    return StyleUnselectedCat;
}

void TContentFilterTreeController::Refresh()
{
    if (TContentFilterTreeDataSource* source = GetDataSource())
        source->AnnounceChange();
    Repaint();
}

} // namespace kivo
