#pragma once
// The store of the workflow tree: the nodes of every open test run in one flat list (each run's nodes together,
// after its top node), the data rows of the plate and table views that nodes hold, and per run the well-scan
// settings (statistic, exclusion thresholds, well border) with the cache of well-scan cells. It builds the display
// lines of a well for the views (WorkflowDisplayLines.cpp). The workflow tree controller creates the nodes.
//
// Rows: a data node may hold one of the row model's rows (its RowIndex); within one run each row has one holder,
// while every open run keeps rows of its own. Main thread only.

#include "app/trees/TreeDataSource.h"
#include "app/trees/WorkflowNodes.h"
#include "model/EvaluationData.h"
#include "views/ProcessDescription.h"
#include "views/ProcessPresentation.h"
#include "views/ValueContainer.h"
#include "views/ViewContracts.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace kivo {

class TChannelChromFilter;
class TDataGroup;
class TEvaluationCycleData;
class TEvaluationData;
class TParameterList;
class TPlate;
class TWellGroup;
class TSingleData;

using TWorkflowNodeArray = std::vector<TWorkflowNode*>;

// A node's result items for a request: its own list, or one made for the request (owned here).
struct TNodeDataList {
    TEvaluationDataList* List = nullptr;
    std::unique_ptr<TEvaluationDataList> Owned;
};

// What one request for the lines of a well fills besides the lines.
struct TWellLinesRequest {
    TWorkflowNode* TreeNode = nullptr; // the node the request is for; nil: NodeList
    const TWorkflowNodeArray* NodeList = nullptr; // given nodes, each into the next line
    int32_t Column = 0; // 1-based
    int32_t Row = 0;
    int32_t PlateIndex = 0;
    bool SpectrumMode = false;
    bool WithUnits = false;
    bool CheckBoxMode = false; // lines of the checked nodes, not of the data rows
    // A cycle the caller shows alone (the plate's cells): a data line then fills that cycle's entry and the first,
    // without the line's caption, and leaves the others empty. -1: every cycle, the first cell with the caption.
    int32_t OnlyCycle = -1;
};
struct TWellLinesResult {
    QString GroupText;
    double Minimum = 1.0E308;
    double Maximum = -1.0E308;
    bool WellUnused = false;
};

// A data node's line at a well as a chart draws it, without a cell per cycle: what the line's first cell says
// (caption, kind, format, data group index and item) and per cycle the time and the number (NaN: none).
struct TWellCurveLine {
    bool Drawable = false; // a data line of two or more cycles
    QString Caption;
    uint8_t UnitId = 0;
    QString UnitText;
    TNumberFormatRec NumberFormat;
    int32_t Row = 0;
    const TEvaluationData* Source = nullptr;
    std::vector<std::pair<double, double>> Points;
    // What identifies the points, also when they were not asked for: their list's stamp and their count.
    TSingleDataList::TStamp Stamp;
    size_t PointCount = 0;
};

// What the curves of given nodes share at every well, read once for a pass over the wells: the plate, and per node
// its cycle data (nil: no curve), whether its values need their cells, and the process part of its captions.
struct TWellCurveNodes {
    struct TNode {
        const TEvaluationCycleData* Item = nullptr;
        bool ScanCells = false;
        QString ProcessCaption;
    };
    const TPlate* Plate = nullptr;
    bool ShowGroup = false;
    std::vector<TNode> Nodes;
};

class TWorkflowTreeDataSource : public TTreeDataSource {
    Q_OBJECT

public:
    explicit TWorkflowTreeDataSource(TRows* rows);
    // Frees the categories and every cached well-scan cell; the captions lose their scan statistic.
    ~TWorkflowTreeDataSource() override;

    TRows* Rows() const { return m_rows; }
    // The new row model; nodes whose row lies beyond it lose the row.
    void SetRows(TRows* rows);
    bool ShowCheckBoxes = false; // a chart page is active
    const TChannelChromFilter* ScanFilter = nullptr; // the plate's well-scan channel and chromatic; not owned

    TWorkflowNode* GetWorkflowNode(int index) const { return static_cast<TWorkflowNode*>(GetNode(index)); }
    // The node as a workflow node (nil for anything else).
    static TWorkflowNode* AsWorkflowNode(TSelectableTreeNode* node) { return static_cast<TWorkflowNode*>(node); }

    // ---- the tree list's cells
    int ColumnCount() const override { return 2; }
    // Column 0 the caption, the others the data row's number (ShownRowNumber); an empty text for unknown records.
    QVariant GetCellValue(int record, int column) const override;
    // Column 1 of a data node takes the row of that number (RowForNumber); then the check state as the value says.
    void SetCellValue(int record, int column, const QVariant& value) override;
    // The number of a node's data row as legend and plate count it: the display position of the row it shows in,
    // which a moved row changes; else the row it holds (-1 none, -2 a spectrum node).
    int32_t ShownRowNumber(const TWorkflowNode* node) const;
    // The row a node takes for a number chosen in the "Row" column while the rows show its run: the row shown there;
    // past the rows shown, one that none shows.
    int32_t RowForNumber(const TWorkflowNode* node, int32_t number) const;
    // Whether the rows show the run (no row shows a node of another run).
    bool RowsShowRun(int32_t chainId) const;
    bool IsCellEditable(int record, int column) const override;
    // The node's image, 22 shown as 23 while check boxes show; -1 for an unknown node.
    int GetImageIndex(const TSelectableTreeNode* node) const override;
    QString NodeIdentity(const TSelectableTreeNode* node) const override;
    // Takes the node out of the categories and, unless kept, unregisters its stored settings; then the base.
    void DeleteNode(int record, bool keepSettings) override;

    // ---- nodes
    // The test run's top node at the insert position (then 0 again), with its category; its record.
    int AddTestRunNode(std::unique_ptr<TWorkflowNode> node, int32_t chainId);
    // After the run's last node; a wavelength node before the first sibling data node of a greater sort text; a
    // test-run node at the insert position. With registerSettings the node's stored settings are registered and
    // applied. Its record.
    int InsertNode(std::unique_ptr<TWorkflowNode> node, bool registerSettings);
    TWorkflowNodeArray NodesOfChain(int32_t chainId) const;
    // The index of the run's last node; the node count when it has none.
    int LastIndexOfChain(int32_t chainId) const;
    bool IsTestRunNode(int record) const;
    bool IsTestRunNode(const TSelectableTreeNode* node) const { return IsTestRunNode(FindKeyOfNode(node)); }
    // The last category's top node of the run.
    TWorkflowNode* GetTestRunNode(int32_t chainId) const;
    // -1 unknown.
    int32_t GetChainOfRecord(int record) const;
    // The run's node whose data is a group of that kind.
    TWorkflowNode* FindGroupNode(TProcessType groupKind, int32_t chainId) const;
    TNodeDataList GetNodeDataList(const TWorkflowNode* node) const;
    // Of the nearest node upwards whose data is a chain.
    TPlateManager* FindPlateManager(const TWorkflowNode* node) const;
    TProcessChain* FindProcessChain(const TWorkflowNode* node) const;
    static TEvaluationProcess* GetNodeProcess(const TWorkflowNode* node) { return node ? node->NodeProcess : nullptr; }
    // The node's spectra; with searchParents its ancestors are asked in turn.
    TSpectraDataGroup* GetSpectraGroupOfNode(const TWorkflowNode* node, bool searchParents) const;
    // The checked nodes (checkable or holding a row) of the subtree of root that belong to the run chainId; with
    // out, those whose data the chart of the mode draws are listed. Their number. Checkable is the node's own flag,
    // or what the rule given says of it.
    int CollectCheckedNodes(TWorkflowNode* root, int32_t chainId, bool spectrumMode, TWorkflowNodeArray* out,
        const std::function<bool(const TWorkflowNode&)>& checkable = {}) const;
    // Whether the chart of the mode draws the node's data.
    bool IsChartData(const TWorkflowNode* node, bool spectrumMode) const;

    // ---- data rows
    // The smallest row no node of the run holds; -1 when all are taken.
    int32_t FirstFreeRow(int32_t chainId) const;
    // Other holders of the row in the same run lose it, then the node takes it (-2 for a spectrum node).
    void AssignRow(int record, int32_t row);
    void ReleaseRow(int32_t chainId, int32_t row);
    void ClearRowsOfChain(int32_t chainId);
    // The row model shows the run's rows: each row the node that holds it, rows without holder hidden.
    void ShowRowsOfChain(int32_t chainId);

    // ---- well-scan settings per run; a negative chain reads the defaults and writes nothing
    TStatCalc GetScanStatistic(int32_t chainId) const;
    // Every cached cell of the run takes the statistic.
    void SetScanStatistic(int32_t chainId, TStatCalc statistic);
    TWellScanThresholds GetScanThresholds(int32_t chainId) const;
    // The cells take them when they are built next.
    void SetScanThresholds(int32_t chainId, const TWellScanThresholds& thresholds);
    double GetScanBorder(int32_t chainId) const;
    // Every cached cell of the run takes the border and recalculates.
    void SetScanBorder(int32_t chainId, double diameter);
    // Frees the run's cells, its border (-1) and its threshold switches (the limits stay).
    void FreeScanCells(int32_t chainId);
    // A closed run's entries go altogether: automatic mode opens every cycle under a new chain ID.
    void ForgetScanSettings(int32_t chainId);
    int CachedScanCellCount(int32_t chainId) const;

    // The data group of the node's single item holding the well at (row, column) of that plate; nil when none.
    TDataGroup* GetWellForData(
        const TWorkflowNode* node, int32_t column, int32_t row, int32_t plateIndex, bool& used) const;

    // ---- display lines (WorkflowDisplayLines.cpp)
    // lines and rowContents are sized by the caller; lines that get no node stay as they are.
    void GetValuesForWell(
        const TWellLinesRequest& request, TLines& lines, TRowContent& rowContents, TWellLinesResult& result);
    // The curves of the given nodes at a well, one per node, as GetValuesForWell's lines of those nodes (without
    // units) read: a curve is drawable where that line has two or more cycles. False when a node's line needs
    // its cells (well-scan values): GetValuesForWell then gives them.
    bool GetCurvesForWell(const TWorkflowNodeArray& nodes, int32_t column, int32_t row,
        std::vector<TWellCurveLine>& curves, bool withPoints = true) const;
    // The same from the nodes' shared parts, which stay valid while the nodes and their data do.
    TWellCurveNodes CurveNodes(const TWorkflowNodeArray& nodes) const;
    bool GetCurvesForWell(const TWellCurveNodes& nodes, int32_t column, int32_t row,
        std::vector<TWellCurveLine>& curves, bool withPoints = true) const;
    // What GetValuesForWell reads for a request of one cycle of the reference node's run from the data rows (no
    // node list, units, check boxes or well-scan filter), appended as numbers (IPlateDataSource::CycleValuesKey);
    // false where a line reads what no such number follows (well-scan cells, spectra, settings lines).
    bool CycleValuesKey(const TWorkflowNode* reference, std::vector<uint64_t>& key) const;
    // The cached cell (made on first use) of the run's well-scan value; nil for a negative index.
    std::shared_ptr<TWellScanningValue> GetWellScanCell(int32_t chainId, int32_t channel, int32_t chromatic,
        int32_t group, int32_t cycle, const TParameterList* parameters, const TSingleData* data);
    // The extremes of the cycle data the run's shown rows hold; NaN when none.
    void GetMinMaxOfChainRows(double& minimum, double& maximum, int32_t chainId) const;
    // The index of the well of that row and column; -1 when none.
    static int FindWellIndex(const TWellGroup* group, int32_t row, int32_t column);
    // The line of a data item's values for the well (Algorithms); the well's content id and group text out.
    // onlyCycle >= 0: only that cycle's entry and the first are filled, without caption (TWellLinesRequest::OnlyCycle).
    // The cells carry the process type of the process that made the item: their texts follow its number format.
    void BuildDataLine(const TEvaluationData* item, const TWell* well, bool showGroup, bool withUnits,
        QString& groupText, const TParameterList* parameters, int32_t chainId, TContentID& contentId, TValueArray& line,
        int32_t onlyCycle = -1, TProcessType processType = tpUnknown);
    void BuildSpectrumLines(const TSpectraDataGroup* group, const TWell* well, bool showGroup, QString& groupText,
        TContentID& contentId, bool showUnused, TValueArray& line) const;
    void BuildSettingsLine(const TWell* well, const QString& caption, bool withUnits, const TPlate* plate,
        QString& groupText, TContentID& contentId, TValueArray& line) const;

private:
    struct TScanKey {
        int32_t Channel, Chromatic, Group, Cycle;
        bool operator<(const TScanKey& o) const
        {
            return std::tie(Channel, Chromatic, Group, Cycle) < std::tie(o.Channel, o.Chromatic, o.Group, o.Cycle);
        }
    };
    using TScanCells = std::map<TScanKey, std::shared_ptr<TWellScanningValue>>;

    // One line of a request (GetValuesForWell).
    struct TLineBuild;
    void BuildLine(TLineBuild& build, TWorkflowNode* node, int line);
    // CycleValuesKey's numbers of the line of a node at a display position.
    bool LineKey(const TWorkflowNode* node, int position, std::vector<uint64_t>& key) const;
    int TakeInsertPosition(const TWorkflowNode* node);
    void HideRow(int32_t row);

    TRows* m_rows; // not owned
    std::vector<std::unique_ptr<TCategory>> m_categories;
    std::map<int32_t, TStatCalc> m_scanStatistic;
    std::map<int32_t, TWellScanThresholds> m_scanThresholds;
    std::map<int32_t, double> m_scanBorders;
    std::map<int32_t, TScanCells> m_scanCells;
    TScanStatisticHook m_previousHook;
    TScanExclusionsHook m_previousExclusions;
};

} // namespace kivo
