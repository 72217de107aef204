#pragma once
// What the tree tests share: the tree control as a fake that keeps expansion per node, a settings store that
// records what the workflow nodes register, and runs of the generated reader installation opened through the real
// process manager.

#include "app/trees/FlatTreeModel.h"
#include "app/trees/TreeDataSource.h"
#include "app/trees/WorkflowGUIController.h"
#include "core/ProgramState.h"
#include "core/settings/ProgramOptions.h"
#include "model/EvaluationData.h"
#include "model/Parameter.h"
#include "settings/HeadlessSettings.h"
#include "tests/data/testruns/ReaderOpening.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/ResultRecords.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <set>

namespace kivo::test {

// The tree control: expansion per node (forgotten for nodes that left the store), calls counted.
class FakeTreeView : public ITreeView {
public:
    ~FakeTreeView() override { QObject::disconnect(m_reset); }

    void SetModel(TFlatTreeModel* model) override
    {
        QObject::disconnect(m_reset);
        Model = model;
        if (model)
            m_reset = QObject::connect(model, &QAbstractItemModel::modelReset, [this] { prune(); });
    }
    bool IsExpanded(const TSelectableTreeNode* node) const override { return Expanded.count(node) > 0; }
    void Expand(const TSelectableTreeNode* node, bool withDescendants) override
    {
        if (!node)
            return;
        Expanded.insert(node);
        if (withDescendants && Model)
            for (const TSelectableTreeNode* below : Model->DataSource()->Descendants(node))
                Expanded.insert(below);
    }
    void Collapse(const TSelectableTreeNode* node, bool withDescendants) override
    {
        Expanded.erase(node);
        if (withDescendants && Model)
            for (const TSelectableTreeNode* below : Model->DataSource()->Descendants(node))
                Expanded.erase(below);
    }
    void MakeVisible(const TSelectableTreeNode* node) override
    {
        for (const TSelectableTreeNode* up = node ? node->Parent : nullptr; up; up = up->Parent)
            Expanded.insert(up);
    }
    void Repaint() override { ++Repaints; }
    void BeginUpdate() override
    {
        ++Depth;
        ++Brackets;
    }
    void EndUpdate() override { --Depth; }

    TFlatTreeModel* Model = nullptr;
    std::set<const TSelectableTreeNode*> Expanded;
    int Repaints = 0;
    int Depth = 0;
    int Brackets = 0;

private:
    void prune()
    {
        std::set<const TSelectableTreeNode*> kept;
        for (const TSelectableTreeNode* node : Expanded)
            if (Model && Model->DataSource()->FindKeyOfNode(node) >= 0)
                kept.insert(node);
        Expanded = kept;
    }
    QMetaObject::Connection m_reset;
};

// The main window's settings store as far as nodes go: every call one line ("Register RN: Data").
class RecordingNodeSettings : public THeadlessKivoFormSettings {
public:
    void RegisterNodeSettings(INodeSettings* node) override { Calls << "Register " + node->GetNodeSettingsId(); }
    void UnregisterNodeSettings(INodeSettings* node) override { Calls << "Unregister " + node->GetNodeSettingsId(); }
    void RemoveNodeSettings(INodeSettings* node) override { Calls << "Remove " + node->GetNodeSettingsId(); }
    void CollectTestRunSettings() override { Calls << QStringLiteral("Collect"); }
    QStringList Calls;

private:
    TScopedInstall<IFormSettings> m_install {FormSettingsInstance(), this};
};

// The program-wide values the trees read, back to their start values around a test.
class ScopedTreeState {
public:
    ScopedTreeState()
    {
        ResetProgramState();
        ResetProgramOptions();
    }
    ~ScopedTreeState()
    {
        ResetProgramState();
        ResetProgramOptions();
    }
    ScopedTreeState(const ScopedTreeState&) = delete;
    ScopedTreeState& operator=(const ScopedTreeState&) = delete;
};

// Runs of a copy of the generated installation, opened as the main window opens them: a new chain of the real
// process manager and its raw-data process through the real test-run manager.
class GeneratedRuns {
public:
    // A new current chain with the run; nil when it did not open.
    TProcessChain* Open(int32_t testRunNo)
    {
        const int32_t chainId = Manager.NewChain();
        int32_t id = -1;
        if (Manager.CreateRawDataProcess(testRunNo, id, chainId) != CreateOK)
            return nullptr;
        TProcessChain* chain = Manager.GetChain(chainId);
        return IsChainReady(chain) ? chain : nullptr;
    }

    ScopedTreeState State;
    ReaderOpening Opening;
    TScopedInstall<ITestRunManager> TestRuns {TestRunManagerInstance(), Opening.Manager.get()};
    ScopedProcessManager Manager;
};

// A scan run of two cycles in the mode (3 x 3 points for a matrix); a standard pair, samples elsewhere.
inline TestRun ScanRun(TGridTypes mode)
{
    TestRunBuilder builder(96);
    builder.Cycles(2).Content("A", "S1", {"A01", "A02"}).FillPlate().WellScan(mode);
    return builder.Build();
}

// Captions of the nodes in list order, each indented by two blanks per level; the record's row after "@" when it
// holds one.
inline QStringList NodeOutline(const TTreeDataSource& source)
{
    QStringList lines;
    for (int i = 0; i < source.Count(); ++i) {
        const TSelectableTreeNode* node = source.GetNode(i);
        int depth = 0;
        for (const TSelectableTreeNode* up = node->Parent; up; up = up->Parent)
            ++depth;
        QString line = QString(depth * 2, QLatin1Char(' ')) + node->Caption;
        if (const auto* workflow = dynamic_cast<const TWorkflowNode*>(node); workflow && workflow->RowIndex >= 0)
            line += QStringLiteral(" @") + QString::number(workflow->RowIndex);
        lines << line;
    }
    return lines;
}

// The first node of that caption; nil when none.
inline TWorkflowNode* FindWorkflowNode(const TTreeDataSource& source, const QString& caption, int32_t chainId = -1)
{
    for (int i = 0; i < source.Count(); ++i) {
        auto* node = dynamic_cast<TWorkflowNode*>(source.GetNode(i));
        if (node && node->Caption == caption && (chainId < 0 || node->ChainID == chainId))
            return node;
    }
    return nullptr;
}

} // namespace kivo::test
