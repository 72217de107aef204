#pragma once
// The nodes of the workflow tree: every open test run with its test settings, its raw data and its calculation
// processes grouped by kind, each data node standing for result items of one process. A node describes itself for
// the display rows (IInfoObject) and carries what the settings store keeps of it (INodeSettings), under an
// identity built from its process and its ancestors.

#include "app/trees/TreeDataSource.h"
#include "core/Enumerations.h"
#include "core/GlobalGui.h"
#include "settings/SettingsContracts.h"
#include "views/table/TableRowObject.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace kivo {

class TEvaluationDataList;
class TEvaluationProcess;
class TKinCalcSpectraDataGroup;
class TPlateManager;
class TProcessChain;
class TSpectraDataGroup;
class TWorkflowNode;

// The kind a process's group stands for: a correction shares the raw-data group.
TProcessType GroupKindOf(TProcessType type);

// The data of a group node: the processes of one kind (not owned), in the order they joined.
class TProcessGroupNode : public TSelectableTreeNode {
public:
    TProcessGroupNode();

    TProcessType GroupKind = tpUnknown; // set by the first process
    void AddProcess(TEvaluationProcess* process);
    void RemoveProcess(const TEvaluationProcess* process);
    int ProcessCount() const { return int(m_processes.size()); }
    // Nil beyond the end.
    TEvaluationProcess* GetProcess(int index) const;
    const std::vector<TEvaluationProcess*>& Processes() const { return m_processes; }

private:
    std::vector<TEvaluationProcess*> m_processes;
};

// Marks the top node of one open test run.
class TCategory : public TSelectableTreeNode {
public:
    TCategory(TWorkflowNode* runNode, int32_t chainId);
    TWorkflowNode* RunNode = nullptr;
    int32_t ChainID = -1;
};

// What a node shows: a chain (test-run node), a plate manager (test settings), a group of processes (group
// nodes, owned), result items (data nodes, the list owned, its items the process's) or spectra (spectrum nodes;
// the spectral kinetic calculations are spectra too). Chains, plates and spectra belong to the engine.
using TWorkflowNodeData = std::variant<std::monostate, TProcessChain*, TPlateManager*,
    std::unique_ptr<TProcessGroupNode>, std::unique_ptr<TEvaluationDataList>, TSpectraDataGroup*>;

// Writes the description of a node for the information panel, the hints and the display rows; installed by the
// pages that describe processes. Without one a node is described by its caption.
using TNodeDescriptionHook = std::function<void(TWorkflowNode& node, QString& text)>;
// Installs the hook (an empty one removes it) and answers the one installed before.
TNodeDescriptionHook SetNodeDescriptionHook(TNodeDescriptionHook hook);

// Images of the workflow tree's image list.
inline constexpr int ImageTestRun = 0;
inline constexpr int ImageTestSettings = 1;
inline constexpr int ImageLayout = 2;
inline constexpr int ImageConcentrations = 3;
inline constexpr int ImageDilutions = 4;
inline constexpr int ImageSampleIds = 5;
inline constexpr int ImageTemperature = 6;
inline constexpr int ImageRawData = 7;
inline constexpr int ImageInjections = 20;
inline constexpr int ImageSpectrum = 21;
inline constexpr int ImageFolder = 22;
inline constexpr int ImageDataNode = 23;
inline constexpr int ImageVolume = 23;
inline constexpr int ImageOther = 26;
// The image of a group node of that kind.
int GroupImageIndex(TProcessType type);

// The fixed captions.
inline constexpr const char* TestSettingsCaption = "Test Settings";
inline constexpr const char* TemperatureCaption = "Temperature";
inline constexpr const char* SpectrumCaption = "Spectrum";
inline constexpr const char* BlankCorrectedSpectrumCaption = "Spectrum blank corrected";
inline constexpr const char* WavelengthPrefix = "Wavelength: ";
// Spectrum nodes never take a data row; they are known by this in their caption (any case).
bool IsSpectrumCaption(const QString& caption);

class TWorkflowNode : public TSelectableTreeNode, public IInfoObject, public INodeSettings, public ITableRowObject {
public:
    // A row from 0 to below the row model's count becomes the node's row and is shown there; -2 marks a spectrum
    // node. Any row but -1 checks the node.
    TWorkflowNode(const QString& caption, TWorkflowNode* parent, int imageIndex, int32_t chainId,
        TWorkflowNodeData data, TEvaluationProcess* process, bool checkable, TRows* rows, int32_t row);
    // Tells the display rows, then frees what the node owns.
    ~TWorkflowNode() override;

    TWorkflowNode* ParentNode() const { return static_cast<TWorkflowNode*>(Parent); }

    // Sets the caption, then keeps the identity built from it (an identity kept before stays).
    void SetCaption(const QString& text) override;

    // Also whether the node shows data: not without data, for a group or for "Test Settings".
    void SetData(TWorkflowNodeData data);
    const TWorkflowNodeData& Data() const { return m_data; }
    bool HasData() const { return !std::holds_alternative<std::monostate>(m_data); }
    TProcessChain* ChainData() const;
    TPlateManager* PlateManagerData() const;
    TProcessGroupNode* GroupData() const;
    TEvaluationDataList* DataList() const;
    // Spectra and spectral kinetic calculations.
    TSpectraDataGroup* SpectraData() const;
    TKinCalcSpectraDataGroup* SpectrumCalc() const;
    // The node's list as it stands, leaving the node without data (its items stay the process's).
    std::unique_ptr<TEvaluationDataList> TakeDataList();

    // A node whose caption names a spectrum keeps -2.
    void SetRowIndex(int32_t row);
    // The key of the node's stored settings: "RN" for the top node, else the caption or the process's full name
    // with marks of the data, after the parent's identity and ": ". Kept once built; "unique id creation failed"
    // (and nothing kept) when building fails.
    QString GetUniqueId();

    int32_t RowIndex = -1; // the data row; -1 none, -2 a spectrum node
    QString UniqueId;
    int32_t ChainID = -1;
    int ImageIndex = ImageOther;
    TEvaluationProcess* NodeProcess = nullptr; // not owned
    int32_t SortRank = -1; // -1: wavelength nodes may go before it; 0 "Temperature"
    TColSettingsObj ColSettings;

    // IInfoObject
    void GetInfoText(QString& text) override;
    TNoRefCountInterfacedObject* GetInfoObject() override { return this; }
    void SetDestroyNotify(const void* listener, TInfoDestroyNotify notify) override;

    // INodeSettings
    QString GetNodeSettingsId() const override;
    // A spectrum node without a row holds it as -2, the form a restore gives it: a run saved before the node was
    // ever given a row does not count as changed when it opens again.
    int32_t GetRowValue() const override { return RowIndex == -1 && IsSpectrumCaption(Caption) ? -2 : RowIndex; }
    void SetRowValue(int32_t row) override { SetRowIndex(row); }
    bool GetSelected() const override { return Checked; }
    void SetSelected(bool selected) override { Checked = selected; }
    TColSettingsObj& ColumnSettings() override { return ColSettings; }
    // The format of the node's single data item; the default record otherwise.
    TNumberFormatRec GetNumberFormat() const override;
    // Only a node whose list holds exactly one item takes it.
    void SetNumberFormat(const TNumberFormatRec& format) override;
    QString GetNodeCaption() const override { return Caption; }
    QStringList GetAncestorCaptions() const override;
    QString GetProcessPath() const override;
    // Also without a process: no process path goes into the old id then.
    bool IsOnPlateManager() const override { return !NodeProcess || PlateManagerData(); }
    bool IsRowCapable() const override { return ShowsData; }
    bool HasFormatData() const override;

    // ITableRowObject
    TEvaluationProcess* TableRowProcess() const override { return NodeProcess; }
    const TEvaluationDataList* TableRowData() const override { return DataList(); }
    TColSettingsObj& TableRowSettings() override { return ColSettings; }

private:
    QString BuildUniqueId();

    TWorkflowNodeData m_data;
    TDestroyNotifyList m_destroyNotify;
};

} // namespace kivo
