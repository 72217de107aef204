// The tree store shared by both navigation trees and the item model over it.
#include "app/trees/TreeDataSource.h"
#include "app/trees/FlatTreeModel.h"
#include "tests/app/trees/TreeTestSupport.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace kivo;
using namespace kivo::test;

namespace {

// A node that reports when it is freed.
class NamedNode : public TSelectableTreeNode {
public:
    // Setting Parent alone does not put the node into a store; AddNode does that. A null freed
    // list means that the node's end is not recorded, which the stranger nodes below use.
    NamedNode(const QString& caption, TSelectableTreeNode* parent, QStringList* freed, bool showsData = true)
        : TSelectableTreeNode(caption, true)
        , m_freed(freed)
    {
        Parent = parent;
        ShowsData = showsData;
    }
    ~NamedNode() override
    {
        // Caption belongs to the base class, which is destroyed after this body, so it can still
        // be read here. The list must outlive the node.
        if (m_freed)
            *m_freed << Caption;
    }

private:
    QStringList* m_freed;
};

// The base store with plain cells: column 0 the caption, the check state written as a boolean.
class PlainSource : public TTreeDataSource {
public:
    // The nodes go while Freed still lives.
    ~PlainSource() override { FreeNodes(); }

    QVariant GetCellValue(int record, int column) const override
    {
        // An unknown record gives a null node and so an empty text, the same answer as for any
        // column but 0.
        const TSelectableTreeNode* node = GetNode(record);
        return node && column == 0 ? QVariant(node->Caption) : QVariant(QString());
    }
    void SetCellValue(int record, int column, const QVariant& value) override
    {
        // ApplyCheckState changes more than this node: the subtree takes the same state and the
        // ancestors are adjusted to it.
        if (TSelectableTreeNode* node = GetNode(record); node && column == 0)
            ApplyCheckState(node, value.toBool());
    }
    // The 3 is an arbitrary marker that the model test reads back through ImageIndexRole; a node
    // outside the store gets -1.
    int GetImageIndex(const TSelectableTreeNode* node) const override { return FindKeyOfNode(node) >= 0 ? 3 : -1; }

    TSelectableTreeNode* Add(const QString& caption, TSelectableTreeNode* parent = nullptr, bool showsData = true)
    {
        auto node = std::make_unique<NamedNode>(caption, parent, &Freed, showsData);
        // Taken before the move, because the store owns the node from then on. The returned
        // pointer is valid only until the node is deleted.
        TSelectableTreeNode* added = node.get();
        AddNode(std::move(node));
        return added;
    }
    // Returns the first match in record order, or null, so it suits trees whose captions are
    // unique.
    TSelectableTreeNode* Named(const QString& caption) const
    {
        for (int i = 0; i < Count(); ++i)
            if (GetNode(i)->Caption == caption)
                return GetNode(i);
        return nullptr;
    }
    // Captions in the order in which the nodes were destroyed, which lets a test check the order
    // of a deletion.
    QStringList Freed;
};

// root - a - a1, a2 - a2x; root - b
struct ThreeLevels {
    ThreeLevels()
    {
        // The order of the Add calls fixes the record numbers the tests use: root 0, a 1, b 2, a1
        // 3, a2 4, a2x 5. This is not the outline order, since b comes before a1.
        root = source.Add("root");
        a = source.Add("a", root);
        source.Add("b", root);
        source.Add("a1", a);
        a2 = source.Add("a2", a);
        source.Add("a2x", a2);
    }
    PlainSource source;
    TSelectableTreeNode* root;
    TSelectableTreeNode* a;
    TSelectableTreeNode* a2;
};

// Lists in record order, so expected lists name b before a1.
QStringList checkedCaptions(const PlainSource& source)
{
    QStringList checked;
    for (int i = 0; i < source.Count(); ++i)
        if (source.GetNode(i)->Checked)
            checked << source.GetNode(i)->Caption;
    return checked;
}

} // namespace

TEST(TreeDataSource, KeysParentKeysAndChildren)
{
    ThreeLevels tree;
    PlainSource& source = tree.source;
    EXPECT_EQ(source.Count(), 6);
    EXPECT_EQ(source.ParentKey(0), -1);
    EXPECT_EQ(source.ParentKey(3), 1) << "a1 under a";
    EXPECT_EQ(source.ParentKey(-1), -1);
    EXPECT_EQ(source.ParentKey(99), -1);
    EXPECT_EQ(source.GetNode(6), nullptr);
    EXPECT_EQ(source.GetNode(-1), nullptr);

    NamedNode stranger("stranger", nullptr, nullptr);
    EXPECT_EQ(source.FindKeyOfNode(&stranger), -1);
    // An absent node answers 0: a run node placed before one that is gone goes to the top.
    EXPECT_EQ(source.IndexOfNode(&stranger), 0);
    EXPECT_EQ(source.IndexOfNode(tree.a2), 4);
    EXPECT_EQ(source.Children(tree.a).size(), 2u);
    // Children stops at the direct level, a1 and a2, while Descendants takes all five nodes below
    // root.
    EXPECT_EQ(source.Descendants(tree.root).size(), 5u);
    // A null parent asks for the top level.
    EXPECT_EQ(source.Children(nullptr), std::vector<TSelectableTreeNode*> {tree.root});
}

TEST(TreeDataSource, DeletingANodeFreesItsSubtreeBeforeIt)
{
    ThreeLevels tree;
    // The spies are made after the tree is filled, so the six Add calls are not counted.
    QSignalSpy before(&tree.source, &TTreeDataSource::NodesAboutToChange);
    QSignalSpy after(&tree.source, &TTreeDataSource::NodesChanged);
    // Record 1 is a. Its children are a1 and a2, so a2 goes first, preceded by its own child a2x,
    // then a1 and finally a.
    tree.source.DeleteNode(1, false);
    // Children last found first, each with its own subtree first.
    EXPECT_EQ(tree.source.Freed, QStringList({"a2x", "a2", "a1", "a"}));
    EXPECT_EQ(NodeOutline(tree.source), QStringList({"root", "  b"}));
    // One announcement for the whole deletion.
    EXPECT_EQ(before.count(), 1);
    EXPECT_EQ(after.count(), 1);

    // Only records 0 and 1 are left, so 7 names nothing.
    tree.source.DeleteNode(7, false);
    EXPECT_EQ(tree.source.Count(), 2) << "an unknown record is ignored";
    tree.source.Clear();
    EXPECT_EQ(tree.source.Count(), 0);
    // Four nodes went with a, and Clear frees the remaining root and b.
    EXPECT_EQ(tree.source.Freed.size(), 6);
}

TEST(TreeDataSource, CheckStatesFollowSubtreesAndAncestors)
{
    struct Step {
        const char* name;
        const char* node;
        bool state;
        QStringList checked;
    };
    // The steps share one tree, and each starts from the state the one before left. After the
    // second step only a1 is checked. Checking a2x again completes a2, whose only child it is, and
    // then a, because a1 is still checked; root has to wait for b.
    const Step steps[] = {
        {"checking a parent checks its subtree", "a", true, {"a", "a1", "a2", "a2x"}},
        {"unchecking a grandchild unchecks every ancestor", "a2x", false, {"a1"}},
        {"the last unchecked child checks its parent", "a2x", true, {"a", "a1", "a2", "a2x"}},
        {"and the grandparent once all its children are", "b", true, {"root", "a", "b", "a1", "a2", "a2x"}},
        {"unchecking the top unchecks everything", "root", false, {}},
    };
    ThreeLevels tree;
    for (const Step& step : steps) {
        tree.source.SetCellValue(tree.source.FindKeyOfNode(tree.source.Named(step.node)), 0, step.state);
        EXPECT_EQ(checkedCaptions(tree.source), step.checked) << step.name;
    }
}

TEST(TreeDataSource, CheckStateImages)
{
    ThreeLevels tree;
    PlainSource& source = tree.source;
    FakeTreeView view;
    // The source asks this view whether a node is expanded, which decides between the open and the
    // closed folder image.
    source.TreeList = &view;
    TSelectableTreeNode* folder = source.Add("folder", tree.root, false);
    TSelectableTreeNode* inFolder = source.Add("in folder", folder, false);
    // It is the folder's only child, so the folder now has no checkable children and shows a
    // folder image instead of a check image.
    inFolder->Checkable = false;

    EXPECT_EQ(source.GetCheckStateImage(tree.a), StateImageUnchecked);
    // Checking a2x also completes a2, but a1 stays unchecked, so a is only partly checked.
    source.SetCellValue(source.FindKeyOfNode(source.Named("a2x")), 0, true);
    EXPECT_EQ(source.GetCheckStateImage(tree.a), StateImagePartlyChecked) << "a descendant is checked";
    EXPECT_EQ(source.GetCheckStateImage(tree.a2), StateImageChecked);
    // All children checked while the node was not: it becomes checked as it is drawn.
    source.Named("a1")->Checked = true;
    // The fields are written directly, since going through SetCellValue would update relatives and
    // never leave a unchecked above two checked children.
    tree.a->Checked = false;
    EXPECT_EQ(source.GetCheckStateImage(tree.a), StateImageChecked);
    // Asking for the image is not a pure read: it stored the corrected state in the node.
    EXPECT_TRUE(tree.a->Checked);

    // Checkable, but no checkable children and no data of its own: a folder, open while expanded.
    EXPECT_EQ(source.GetCheckStateImage(folder), StateImageFolderClosed);
    view.Expand(folder, false);
    EXPECT_EQ(source.GetCheckStateImage(folder), StateImageFolderOpen);
    EXPECT_EQ(source.GetCheckStateImage(inFolder), StateImageFolderClosed) << "not checkable, no children";
    NamedNode stranger("stranger", nullptr, nullptr);
    EXPECT_EQ(source.GetCheckStateImage(&stranger), StateImageUnchecked);

    // The result tells whether the node could be toggled: it must be checkable and belong to the
    // store.
    EXPECT_TRUE(source.ToggleCheck(folder));
    EXPECT_FALSE(source.ToggleCheck(inFolder)) << "not checkable";
    EXPECT_FALSE(source.ToggleCheck(&stranger));
}

// ---- the item model

TEST(FlatTreeModel, RowsRolesAndChecks)
{
    ThreeLevels tree;
    TFlatTreeModel model(&tree.source);
    // The tester checks the model's consistency whenever the model signals a change. In this mode
    // it only logs a warning and does not fail the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex root = model.index(0, 0);
    EXPECT_EQ(model.data(root).toString(), "root");
    EXPECT_EQ(model.rowCount(root), 2);
    const QModelIndex a = model.index(0, 0, root);
    EXPECT_EQ(model.NodeOf(a), tree.a);
    // Rows count siblings, not records: a2 is record 4 but the second child of a, hence row 1.
    EXPECT_EQ(model.IndexOf(tree.a2), model.index(1, 0, a));
    EXPECT_EQ(model.parent(model.IndexOf(tree.a2)), a);
    EXPECT_EQ(model.data(a, TFlatTreeModel::ImageIndexRole).toInt(), 3);
    // Without a controller the tree shows no check boxes.
    EXPECT_FALSE(model.data(a, Qt::CheckStateRole).isValid());
    EXPECT_FALSE(model.flags(a) & Qt::ItemIsUserCheckable);

    struct Presenter : ITreeNodePresenter {
        TTreeDataSource* Source = nullptr;
        int GetNodeImage(TSelectableTreeNode* node, TNodeImageKind kind) override
        {
            // State images come from the real store, so the check roles below reflect its nodes;
            // the 5 merely stands for any other image.
            return kind == TNodeImageKind::State ? Source->GetCheckStateImage(node) : 5;
        }
        // Two codes, so that a takes the bold text style and every other node a content style.
        int GetStyleCode(const TSelectableTreeNode* node) override { return node->Caption == "a" ? 126 : 3; }
    } presenter;
    presenter.Source = &tree.source;
    model.SetPresenter(&presenter);
    EXPECT_EQ(model.data(a, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_TRUE(model.flags(a) & Qt::ItemIsUserCheckable);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.setData(a, QVariant::fromValue(Qt::Checked), Qt::CheckStateRole));
    EXPECT_TRUE(tree.a2->Checked) << "the subtree follows";
    EXPECT_GE(changed.count(), 1);
    // a is checked with its subtree but b is not, so root shows the mixed state.
    EXPECT_EQ(model.data(root, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::PartiallyChecked);
    // Style 126: bold navy text; a content style: the content colour behind contrasting text.
    EXPECT_TRUE(model.data(a, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model.data(a, Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 0x80));
    EXPECT_FALSE(model.data(root, Qt::FontRole).isValid());
    EXPECT_TRUE(model.data(root, Qt::BackgroundRole).isValid());
    EXPECT_EQ(model.data(a, TFlatTreeModel::StyleCodeRole).toInt(), 126);
    // The presenter is declared after the model and so destroyed before it; detaching it keeps the
    // model from holding a dangling pointer.
    model.SetPresenter(nullptr);
}

TEST(FlatTreeModel, ARebuildKeepsTheSelectionByNodeAndIdentity)
{
    ThreeLevels tree;
    TFlatTreeModel model(&tree.source);
    model.SelectNode(tree.a2, false);
    model.FocusNode(tree.root, false);
    // Adding a node makes the model rebuild; the selected and the focused node still exist, so
    // both are kept by pointer.
    tree.source.Add("c", tree.root);
    EXPECT_EQ(model.SelectedNodes(), std::vector<TSelectableTreeNode*> {tree.a2});
    EXPECT_EQ(model.FocusedNode(), tree.root);

    // A node freed and made again is found by its identity (its captions from the top).
    tree.source.DeleteNode(tree.source.FindKeyOfNode(tree.a2), false);
    // Nothing took the place of a2 within that change, so the selection ends up empty.
    EXPECT_TRUE(model.SelectedNodes().empty());
    model.SelectNode(tree.a, false);
    TSelectableTreeNode* b = tree.source.Named("b");
    // The true extends the selection, which now holds both a and b.
    model.SelectNode(b, true);
    tree.source.DeleteNode(tree.source.FindKeyOfNode(tree.a), false);
    TSelectableTreeNode* again = tree.source.Add("a", tree.root);
    tree.source.Add("d", tree.root);
    // The new a came in a later change than the one that removed the old a, so the selection does
    // not return to it; b was never touched.
    EXPECT_EQ(model.SelectedNodes(), (std::vector<TSelectableTreeNode*> {b}));
    // Within one change the old one left and the new one came: found by identity.
    model.SelectNode(again, false);
    tree.source.DeleteNode(tree.source.FindKeyOfNode(again), false);
    EXPECT_TRUE(model.SelectedNodes().empty());
}

TEST(FlatTreeModel, StaysConsistentOverRandomEdits)
{
    PlainSource source;
    TFlatTreeModel model(&source);
    // Fatal mode aborts at the first broken model rule, so the edit that caused it is the last one
    // made.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A fixed seed repeats the same edits on every execution, so a failure at a given step can be
    // reproduced.
    QRandomGenerator random(56);
    int made = 0;
    for (int step = 0; step < 300; ++step) {
        const int count = source.Count();
        // Of ten values, 0 to 4 add a node, 5 and 6 delete one, 7 and 8 toggle a check and 9
        // changes the selection. An empty store always adds, because the other branches need an
        // existing node.
        const int choice = int(random.bounded(10));
        if (choice < 5 || count == 0) {
            // The count is tested first, so no record is drawn from an empty store. Otherwise one
            // draw in four makes a new top-level node.
            TSelectableTreeNode* parent
                = count == 0 || random.bounded(4) == 0 ? nullptr : source.GetNode(int(random.bounded(count)));
            source.Add(QStringLiteral("n%1").arg(made++), parent);
        } else if (choice < 7) {
            // The whole subtree goes with the node, so one deletion can remove many records and
            // selected nodes at once.
            source.DeleteNode(int(random.bounded(count)), false);
        } else if (choice < 9) {
            TSelectableTreeNode* node = source.GetNode(int(random.bounded(count)));
            source.ToggleCheck(node);
        } else {
            // Through the model, through the selection model as the view selects, or cleared.
            TSelectableTreeNode* node = source.GetNode(int(random.bounded(count)));
            switch (random.bounded(3)) {
            case 0:
                model.SelectNode(node, random.bounded(2) == 0);
                break;
            case 1:
                model.SelectionModel()->select(
                    model.IndexOf(node), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
                break;
            default:
                model.ClearSelection();
                break;
            }
        }
        // The first selected node, which the model keeps between changes, is the selection's first.
        const std::vector<TSelectableTreeNode*> selected = model.SelectedNodes();
        // Compared after every kind of edit, because deletions and direct use of the selection
        // model change the selection without passing through SelectNode.
        ASSERT_EQ(model.FirstSelectedNode(), selected.empty() ? nullptr : selected.front()) << "step " << step;
        // The model shows exactly the store's parent keys, siblings in list order.
        std::map<int, int> seen;
        // A std::function, because the lambda has to call itself by name. It returns void, as the
        // fatal assertions inside require, and such a failure leaves only the current call of
        // walk.
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            int previous = -1;
            for (int row = 0; row < model.rowCount(parent); ++row) {
                const QModelIndex index = model.index(row, 0, parent);
                const int record = source.FindKeyOfNode(model.NodeOf(index));
                // Starting from -1 also catches a node that is not in the store, whose key is -1;
                // after that each sibling needs a higher record than the one before.
                ASSERT_GT(record, previous);
                previous = record;
                // At the top level the parent index is invalid, and both sides are expected to be
                // -1.
                EXPECT_EQ(source.ParentKey(record), source.FindKeyOfNode(model.NodeOf(parent)));
                ++seen[record];
                walk(index);
            }
        };
        walk({});
        // Each record is one entry in the map, so a node that the model fails to show leaves the
        // map smaller than the store.
        ASSERT_EQ(int(seen.size()), source.Count()) << "step " << step;
    }
}
