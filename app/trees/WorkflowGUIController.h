#pragma once
// The controller of the workflow tree: it builds the nodes of every open test run (test settings, raw data,
// process groups and their data items), keeps them in step with the engine as an observer of their processes,
// deletes nodes and processes on request (asking first), gives nodes data rows and check states, and answers the
// views: it is the plate view's data source and the source of the process lists the views and dialogs offer. It
// works on the process manager's chains (GetEngineProcessManager) and on the first selected node of its tree.
//
// What the main window adds is set from above, so the tree needs nothing of app/mainwindow: OnRedraw (the
// window's redraw after a refresh that touched a shown node), the node description (SetNodeDescriptionHook,
// WorkflowNodes.h) and ChannelChromFilter (the plate's well-scan channel), each doing nothing while unset; the
// settings store is the registered one (GetKivoFormSettings). Main thread only.

#include "app/trees/TreeGUIController.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "core/TypeDefs.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessManager.h"
#include "views/ViewContracts.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kivo {

// Which page the check boxes serve.
enum TWorkflowDisplayMode : uint8_t {
    dmSignalCurves = 0,
    dmStandardCurves = 1,
    dmPlateAndTable = 2, // changes no check box
    dmSpectrum = 3,
    dmEnzymeKinetics = 4,
};

// What a node's data is, for counting nodes.
enum class TNodeDataClass { DataList, Spectra, SpectrumCalc, PlateManager, Group, Chain };

class TWorkflowGUIController : public TTreeGUIController,
                               public IProcessObserver,
                               public IPlateDataSource,
                               public IWorkflowProcesses {
public:
    TWorkflowGUIController();
    // Leaves every process it watches; then the store goes.
    ~TWorkflowGUIController() override;

    // Creates the store over the row model and binds it to the control (nil: none yet).
    void Attach(ITreeView* treeList, TRows* rows);
    TWorkflowTreeDataSource* GetDataSource() const;
    TRows* Rows() const { return m_rows; }
    // The new row model, for the controller and the store.
    void SetRows(TRows* rows);
    TWorkflowNode* AsNode(TSelectableTreeNode* node) const { return static_cast<TWorkflowNode*>(node); }
    TWorkflowNode* FirstSelected() const { return AsNode(FirstSelectedNode()); }

    uint8_t DisplayMode() const { return m_displayMode; }
    bool NewNodeFlag = false; // nodes inserted meanwhile register and apply their stored settings
    std::function<void()> OnRedraw; // after a refresh that touched a shown node
    const TChannelChromFilter* ChannelChromFilter = nullptr; // set by the main window; not owned

    // ---- building
    // The run's nodes; with an existing top node the run is built under it again.
    void Build(TProcessChain* chain, TWorkflowNode* existingTopNode = nullptr);
    void AddProcessNode(TProcessChain* chain, TEvaluationProcess* process);
    void AddProcessDataNodes(
        TEvaluationProcess* process, const QString& caption, TWorkflowNode* parent, int32_t chainId, bool checkable);
    void RebuildChainTree(int32_t chainId, bool keepSettings);
    void RebuildTestRunTree(TProcessChain* chain, bool keepSettings);
    // Removes the node's subtree (a group: its children first); a process node whose children stand for all its
    // results stays unless forced. True when it went.
    bool RemoveProcessNodes(TWorkflowNode* node, bool force);

    // ---- deleting and closing
    // The node (nil: the single selected one), asking first unless silent; true when something was deleted.
    bool DeleteNode(TWorkflowNode* node = nullptr, bool silent = false);
    bool CanDeleteSelected() const;
    // Closes the selected node's run (its chain too unless kept); true when no run is left.
    bool CloseTestRun(bool keepChain);

    // ---- IProcessObserver (the current run)
    void SourceCleared(int32_t id) override;
    TEvaluationProcess* GetProcess() override { return nullptr; }
    void SourceChanged(int32_t id) override;
    void SourceDestroyed(int32_t id) override;
    // The run's nodes of the process take its results again (empty lists: they let go of them).
    void RefreshProcessNodes(int32_t chainId, int32_t processId, bool emptyLists);

    // ---- IPlateDataSource
    bool GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex, TRowContent& rowContent,
        double& minValue, double& maxValue, bool& deactivated, bool spectrumMode, bool withUnits, bool useSelMode,
        uint8_t selMode, int32_t plateIndex) override;
    bool GetCycleValues(int32_t col, int32_t row, int32_t cycle, TLines& lines, int32_t& groupColorIndex,
        TRowContent& rowContent, double& minValue, double& maxValue, bool& deactivated) override;
    bool GetTableCycleValues(int32_t col, int32_t row, int32_t cycle, TLines& lines, int32_t& groupColorIndex,
        TRowContent& rowContent, double& minValue, double& maxValue, bool& deactivated) override;
    bool CycleValuesKey(std::vector<uint64_t>& key) override;
    std::optional<QStringList> GetWellInfos(int32_t col, int32_t row, int32_t plateIndex) override;
    void IgnoreSelMode(bool value) override { m_ignoreSelMode = value; }
    void SetValue(TWellScanningValue* cell, TStatCalc method) override;
    // Where SetValue hands its cell; empty (what a cell-level write should do is open).
    std::function<void(TWellScanningValue* cell)> OnSetValueCell;

    // ---- IWorkflowProcesses
    TProcessList GetChainProcesses(int32_t chainNumber) override;
    TProcessCaptionList GetChainProcessList(TProcessChain* chain, const TProcessTypes& allowed, bool needsData,
        bool needsCycles, bool leaveOutBaseline) override;
    void SetWellBorder(double diameter) override { SetWellBorder(false, diameter); }

    // ---- the tree
    void SetShowCheckBoxes(bool show) override;
    void SetDisplayMode(uint8_t mode);
    // Whether the node offers a check box on the chart page of the display mode.
    bool CheckableInMode(const TWorkflowNode& node, uint8_t mode) const;
    int GetStyleCode(const TSelectableTreeNode* node) override;
    QString GetHintText(TWorkflowNode* node) const;
    TEvaluationProcess* GetSelectedProcess(TWorkflowNode* node = nullptr) const;
    TEvaluationData* GetSelectedDataItem() const;
    // Plate 0 for a test settings node; kind 1 concentrations, 0 dilutions, 2 injections, else -1.
    TPlate* GetSelectedSettingsPlate(int& kind) const;
    bool CanChangeSelected() const;
    // Nil when the node's run is current (and the previous node's too); else the left run's settings are
    // collected, the node's chain becomes current and the node is focused.
    TProcessChain* SwitchToNodeTestRun(TWorkflowNode* node, TWorkflowNode* previous);
    void FocusNode(TWorkflowNode* node);
    void FocusTestRunNode(int32_t chainId);
    void FocusNodeOfCurrentRun(TWorkflowNode* node);
    void FocusNodeOfData(const TEvaluationData* item);
    // The process's node in the current run; keepSelected: a selected node of the process (a fit's wavelength)
    // already stands for it and stays.
    void FocusProcessNode(const TEvaluationProcess* process, bool keepSelected = false);
    void FocusSpectrumNode(bool select, const TSpectraDataGroup* spectra);
    bool SetProcessChecked(const TEvaluationProcess* process, bool check);
    bool ToggleSelectedRow();
    void ShowNodeInNextRow(TWorkflowNode* node);
    void HideNode(TWorkflowNode* node);
    void ShowLastLeafInNextRow(int32_t chainId);
    // The rows a run gets when its tree is built without stored rows: the data nodes of its newest process that has
    // any, from row 0 on.
    void ShowDefaultRows(int32_t chainId);
    void DeselectSelectedNodes();
    void Refresh() override;
    int CountNodesOfClass(int32_t chainId, TNodeDataClass dataClass, bool checkedOnly) const;
    int CountShownNodes(int32_t chainId, bool ignoreChecks) const;
    TProcessList GetShownProcesses(int32_t chainId) const;
    TProcessCaptionList GetProcessesOfTypes(
        TProcessChain* chain, const TProcessTypes& types, bool excludeBaseline, bool curvesOnly, bool withData) const;
    // The processes GetProcessesOfTypes lists, without making their captions.
    TProcessList ProcessesOfTypes(
        TProcessChain* chain, const TProcessTypes& types, bool excludeBaseline, bool curvesOnly, bool withData) const;
    bool GetValuesForNodes(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex, TRowContent& rowContent,
        double& minValue, double& maxValue, bool& deactivated, bool spectrumMode, bool withUnits,
        const TWorkflowNodeArray& nodes, int32_t plateIndex);
    TDataGroup* GetWellForDataOf(TWorkflowNode* node, int32_t col, int32_t row, bool& used, int32_t plateIndex) const;
    void ReRegisterNodeSettings(int32_t chainId, bool doRegister, bool keep);
    void DetachProcesses(int32_t chainId);
    void SetInsertPositionOfRun(int32_t chainId);

    // ---- well-scan settings of the current run
    TWellScanThresholds GetWellScanThresholds() const;
    double GetWellBorder() const;
    TStatCalc GetScanStatisticOfCurrentRun() const;
    void SetWellScanThresholds(const TWellScanThresholds& thresholds);
    void SetScanStatisticOfCurrentRun(TStatCalc statistic);
    void SetWellBorder(bool recalculate, double diameter);
    TWellScanSettingArray GetExcludedScanPoints(TEvaluationProcess* process);
    void ApplyExcludedScanPoints(TEvaluationProcess* process, const TWellScanSettingArray& exclusions);

    // The raw-data group nodes of the open runs.
    const TWorkflowNodeArray& RawGroupNodes() const { return m_rawGroupNodes; }
    // The processes the controller watches, for the chain (tests).
    int WatchedProcessCount(int32_t chainId) const;

private:
    class TChainObserver;
    TProcessChain* CurrentChain() const;
    // The node whose run the views show: the selected node when it belongs to the current run, else the current
    // run's own node (nil while the run has none). A change of run moves the tree's selection only after the views
    // were refilled, so the selection alone may still name the run left.
    TWorkflowNode* ShownNode() const;
    // The lines of a well for the plate view or a node list; false without a selected node.
    bool RequestLines(const TWellLinesRequest& request, TLines& lines, int32_t& groupColorIndex,
        TRowContent& rowContent, double& minValue, double& maxValue, bool& deactivated);
    TWorkflowNode* RunNodeOf(TWorkflowNode* node) const;
    void Watch(TEvaluationProcess* process);
    void Unwatch(TEvaluationProcess* process);
    // Leaves every process of the chain.
    void UnwatchChain(int32_t chainId);
    // The run's nodes of a process that is being freed let go of it.
    void ProcessDestroyed(int32_t chainId, int32_t processId);
    void AddTestSettingsNodes(TEvaluationProcess* raw, TWorkflowNode* runNode, int32_t chainId);
    TWorkflowNode* AddNode(std::unique_ptr<TWorkflowNode> node, bool registerSettings);
    bool DeleteNodeRecursively(TWorkflowNode* node, bool silent, bool top);
    // The steps of AddProcessDataNodes.
    void AddTemperatureAndSpectrumNodes(
        TEvaluationProcess* process, TWorkflowNode* parent, int32_t chainId, bool checkable);
    static QString ChannelNodeText(TEvaluationProcess* process, const QString& channel, int f, bool firstChannel,
        int chromatics, bool polarisation, bool extended);
    // The steps of deleteNode.
    bool DeleteGroupNode(TWorkflowNode* node, bool silent, bool top, TWorkflowNode* parent, TWorkflowNode* run);
    bool DeleteRawDataNode(TWorkflowNode* node, bool silent);
    bool ReleaseNodeRow(TWorkflowTreeDataSource* source, TWorkflowNode* node);
    void SelectAfterDelete(TWorkflowTreeDataSource* source, TWorkflowNode* parent, TWorkflowNode* run);
    void RemoveSubtree(TWorkflowNode* node, bool keepSettings);
    bool IsShown(const TWorkflowNode* node) const;
    TWorkflowNodeArray TopNodesOfProcess(TWorkflowNode* runNode, int32_t processId) const;
    void RenewIdentities(TWorkflowNode* node);
    TWorkflowNode* LastLeaf(TWorkflowNode* node) const;
    void SelectNode(TWorkflowNode* node);
    TWorkflowNode* FindNodeInRun(int32_t chainId, const std::function<bool(TWorkflowNode*)>& match) const;

    TRows* m_rows = nullptr;
    uint8_t m_displayMode = dmSignalCurves;
    bool m_ignoreSelMode = false;
    TWorkflowNodeArray m_rawGroupNodes;
    std::map<int32_t, std::unique_ptr<TChainObserver>> m_observers;
};

} // namespace kivo
