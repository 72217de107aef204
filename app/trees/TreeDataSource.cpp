/*
 * Keeps a tree as a flat list of owned nodes, linked upwards by Parent pointers, so a node's
 * children, record and descendants are found by scanning the list. A record number holds only
 * until the next insertion or removal. InsertAt, RemoveAt, DeleteNode and Clear work inside a
 * TNodeListChange, whose counter folds nested edits into one pair of signals. Apart from
 * ToggleCheck, the check-box methods write Checked directly and emit nothing, so their callers
 * have to announce the change.
 */
#include "app/trees/TreeDataSource.h"

#include <algorithm>
#include <unordered_set>

namespace kivo {

TSelectableTreeNode::TSelectableTreeNode(const QString& caption, bool checkable)
    : Checkable(checkable)
    , Caption(caption)
{ }

// ---- changes

TTreeDataSource::TNodeListChange::TNodeListChange(TTreeDataSource& source)
    : m_source(source)
{
    // The depth rises before the signal goes out, so an AnnounceChange made by a listener is
    // already held back.
    if (m_source.m_changeDepth++ == 0)
        emit m_source.NodesAboutToChange();
}

TTreeDataSource::TNodeListChange::~TNodeListChange()
{
    // The depth is back at 0 when listeners run, so an edit made by one of them opens a new pair
    // of signals.
    if (--m_source.m_changeDepth == 0)
        emit m_source.NodesChanged();
}

TTreeDataSource::TTreeDataSource() = default;

TTreeDataSource::~TTreeDataSource()
{
    FreeNodes();
}

void TTreeDataSource::FreeNodes()
{
    // A node's destruction may ask the store (its destroy notifications); the list is empty by then.
    std::vector<std::unique_ptr<TSelectableTreeNode>> nodes;
    nodes.swap(m_nodes);
    // List order can free a parent before its children, so a node's destructor must not follow
    // Parent.
    for (auto& node : nodes)
        node.reset();
}

void TTreeDataSource::AnnounceChange()
{
    // An open change of the node list rebuilds everything when it ends.
    if (m_changeDepth == 0)
        emit ContentChanged();
}

// ---- records

TSelectableTreeNode* TTreeDataSource::GetNode(int index) const
{
    return index >= 0 && index < Count() ? m_nodes[size_t(index)].get() : nullptr;
}

// Compares pointers without reading through them, so a pointer to a node already freed is not
// dereferenced here.
int TTreeDataSource::FindKeyOfNode(const TSelectableTreeNode* node) const
{
    if (!node)
        return -1;
    for (int i = Count() - 1; i >= 0; --i)
        if (m_nodes[size_t(i)].get() == node)
            return i;
    return -1;
}

int TTreeDataSource::IndexOfNode(const TSelectableTreeNode* node) const
{
    return std::max(FindKeyOfNode(node), 0);
}

int TTreeDataSource::ParentKey(int record) const
{
    const TSelectableTreeNode* node = GetNode(record);
    // A top node needs no case of its own: its null Parent makes FindKeyOfNode return -1.
    return node ? FindKeyOfNode(node->Parent) : -1;
}

std::vector<TSelectableTreeNode*> TTreeDataSource::Children(const TSelectableTreeNode* parent) const
{
    std::vector<TSelectableTreeNode*> children;
    if (parent) {
        for (const auto& node : m_nodes)
            if (node->Parent == parent)
                children.push_back(node.get());
        return children;
    }
    // A node whose parent is not listed shows at the top, as the control shows an unknown parent key.
    std::unordered_set<const TSelectableTreeNode*> listed;
    // The set replaces a list scan for each node's parent, which would make the cost quadratic.
    for (const auto& node : m_nodes)
        listed.insert(node.get());
    for (const auto& node : m_nodes)
        if (!node->Parent || !listed.count(node->Parent))
            children.push_back(node.get());
    return children;
}

bool TTreeDataSource::HasChildren(const TSelectableTreeNode* node) const
{
    return node && std::any_of(m_nodes.begin(), m_nodes.end(), [node](const auto& n) { return n->Parent == node; });
}

std::vector<TSelectableTreeNode*> TTreeDataSource::Descendants(const TSelectableTreeNode* node) const
{
    std::vector<TSelectableTreeNode*> result;
    if (!node)
        return result;
    // Each node climbs its own Parent chain, so a child listed before its parent is found too. The
    // chain must be free of cycles, or the climb would not end.
    for (const auto& n : m_nodes)
        for (const TSelectableTreeNode* up = n->Parent; up; up = up->Parent)
            if (up == node) {
                result.push_back(n.get());
                break;
            }
    return result;
}

QString TTreeDataSource::NodeIdentity(const TSelectableTreeNode* node) const
{
    QString identity;
    // Climbs from the node and puts each caption in front: B below A gives A, a line break, then
    // B. Siblings with equal captions share one identity.
    for (const TSelectableTreeNode* n = node; n; n = n->Parent)
        identity = identity.isEmpty() ? n->Caption : n->Caption + QLatin1Char('\n') + identity;
    return identity;
}

int TTreeDataSource::InsertAt(int position, std::unique_ptr<TSelectableTreeNode> node)
{
    if (!node)
        return -1;
    TNodeListChange change(*this);
    // With three nodes, position 1 moves the old record 1 to 2, while -1 or 3 appends at 3.
    if (position >= 0 && position < Count()) {
        m_nodes.insert(m_nodes.begin() + position, std::move(node));
        return position;
    }
    m_nodes.push_back(std::move(node));
    return Count() - 1;
}

void TTreeDataSource::RemoveAt(int record)
{
    if (!GetNode(record))
        return;
    std::unique_ptr<TSelectableTreeNode> node;
    {
        TNodeListChange change(*this);
        node = std::move(m_nodes[size_t(record)]);
        m_nodes.erase(m_nodes.begin() + record);
    }
    // Freed once the control has let go of it.
    node.reset();
}

int TTreeDataSource::AddNode(std::unique_ptr<TSelectableTreeNode> node)
{
    return InsertAt(Count(), std::move(node));
}

void TTreeDataSource::DeleteNode(int record, bool keepSettings)
{
    TSelectableTreeNode* node = GetNode(record);
    if (!node)
        return;
    // Holds the signals back over the whole recursion, so listeners hear of one change however
    // large the subtree is.
    TNodeListChange change(*this);
    for (;;) {
        // The search starts afresh after each deletion, because the recursive call shifts records
        // and may remove several. With P at 0 and its children A at 1 and B at 2, B goes first,
        // then A, then P.
        int child = -1;
        for (int i = Count() - 1; i >= 0 && child < 0; --i)
            if (m_nodes[size_t(i)]->Parent == node)
                child = i;
        if (child < 0)
            break;
        DeleteNode(child, keepSettings);
    }
    // Children listed before the node have moved it down, so the record passed in may no longer be
    // its own.
    RemoveAt(FindKeyOfNode(node));
}

void TTreeDataSource::Clear()
{
    TNodeListChange change(*this);
    FreeNodes();
}

// ---- check boxes

bool TTreeDataSource::ToggleCheck(TSelectableTreeNode* node)
{
    // The lookup also rejects null, so Checkable is read only from a listed node.
    const int record = FindKeyOfNode(node);
    if (record < 0 || !node->Checkable)
        return false;
    SetCellValue(record, 0, QVariant(!node->Checked));
    AnnounceChange();
    return true;
}

void TTreeDataSource::SetCheckedRecursive(const TSelectableTreeNode* node, bool state)
{
    for (TSelectableTreeNode* descendant : Descendants(node))
        descendant->Checked = state;
}

void TTreeDataSource::UncheckAncestors(TSelectableTreeNode* node)
{
    for (TSelectableTreeNode* n = node ? node->Parent : nullptr; n; n = n->Parent)
        n->Checked = false;
}

void TTreeDataSource::CheckAncestorsIfComplete(TSelectableTreeNode* node)
{
    for (TSelectableTreeNode* parent = node ? node->Parent : nullptr; parent; parent = parent->Parent) {
        const std::vector<TSelectableTreeNode*> children = Children(parent);
        // The test for no children matters because all_of is true for an empty list. Children that
        // are not checkable count as well, so an unchecked one stops the climb.
        if (children.empty() || !std::all_of(children.begin(), children.end(), [](auto* c) { return c->Checked; }))
            return;
        parent->Checked = true;
    }
}

bool TTreeDataSource::HasCheckedDescendant(const TSelectableTreeNode* node) const
{
    // Only the checked nodes' parents are walked: few are checked in a large tree.
    if (!node)
        return false;
    for (const auto& n : m_nodes)
        if (n->Checked)
            for (const TSelectableTreeNode* up = n->Parent; up; up = up->Parent)
                if (up == node)
                    return true;
    return false;
}

int TTreeDataSource::CountCheckableChildren(const TSelectableTreeNode* node) const
{
    // Null counts the top nodes, as Children takes it for the top level.
    const std::vector<TSelectableTreeNode*> children = Children(node);
    return int(std::count_if(children.begin(), children.end(), [](auto* c) { return c->Checkable; }));
}

int TTreeDataSource::CountCheckedChildren(const TSelectableTreeNode* node) const
{
    const std::vector<TSelectableTreeNode*> children = Children(node);
    return int(std::count_if(children.begin(), children.end(), [](auto* c) { return c->Checked; }));
}

void TTreeDataSource::ApplyCheckState(TSelectableTreeNode* node, bool state)
{
    // The node's own flag must be set before the ancestors are looked at, since
    // CheckAncestorsIfComplete reads it among the parent's children. With C checked, checking its
    // only sibling B checks their parent; unchecking B clears the parent and leaves C checked.
    node->Checked = state;
    SetCheckedRecursive(node, state);
    if (state)
        CheckAncestorsIfComplete(node);
    else
        UncheckAncestors(node);
}

int TTreeDataSource::GetCheckStateImage(TSelectableTreeNode* node) const
{
    // Covers null and unlisted nodes before anything is read from them.
    if (FindKeyOfNode(node) < 0)
        return StateImageUnchecked;
    if (node->Checkable && node->ShowsData && node->Checked)
        return StateImageChecked;
    // The children counted in one pass without a list: a view asks this of every row it lays out.
    int children = 0;
    int checkable = 0;
    int checked = 0;
    for (const auto& n : m_nodes)
        if (n->Parent == node) {
            ++children;
            checkable += n->Checkable ? 1 : 0;
            checked += n->Checked ? 1 : 0;
        }
    // A checkable node gets a check box if it has data or a checkable child; other nodes fall
    // through to the folder pictures.
    if (node->Checkable && (checkable > 0 || node->ShowsData)) {
        if (node->Checked)
            return StateImageChecked;
        if (children > 0 && checked == children) {
            // Asking for the picture changes the node, without a signal and without touching its
            // ancestors.
            node->Checked = true;
            return StateImageChecked;
        }
        // One checked child of three gives 8, as does a checked grandchild alone; no checked node
        // below gives 9.
        return children > 0 && HasCheckedDescendant(node) ? StateImagePartlyChecked : StateImageUnchecked;
    }
    const bool open = children > 0 && TreeList && TreeList->IsExpanded(node);
    return open ? StateImageFolderOpen : StateImageFolderClosed;
}

} // namespace kivo
