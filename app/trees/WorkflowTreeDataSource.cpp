/*
 * Keeps the nodes of the open test runs in one flat list and ties each run's nodes to the rows of
 * a shared row model. InsertNode places a node, fixes its identity and optionally registers its
 * settings, and DeleteNode undoes this. A row number typed in the tree passes from SetCellValue
 * through RowForNumber to AssignRow, which keeps one holder per row within a run. The row model
 * shows one run at a time: ShowRowsOfChain fills it from the RowIndex values, so these must be
 * right before it is called. The well-scan maps, keyed by chain ID, feed the two description hooks
 * installed for the store's lifetime.
 */
#include "app/trees/WorkflowTreeDataSource.h"

#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "model/SpectraData.h"
#include "settings/SettingsContracts.h"

#include <algorithm>

namespace kivo {

// Both hooks capture this store, so the ones found here are kept for the destructor to put back.
// If several stores exist they must go in reverse order of creation, as each restores the hook it
// found.
TWorkflowTreeDataSource::TWorkflowTreeDataSource(TRows* rows)
    : m_rows(rows)
{
    // The raw data's caption names the scan statistic this store keeps per run.
    m_previousHook = SetScanStatisticHook([this](const TProcessChain* chain) -> std::optional<TStatCalc> {
        // Without a chain the ID is -1, under which nothing is ever stored, so the answer is the
        // default CALCID_AVG.
        return GetScanStatistic(chain ? chain->GetChainID() : -1);
    });
    // The raw data's description names the scan points this store leaves out.
    m_previousExclusions = SetScanExclusionsHook([this](const TProcessChain* chain) {
        // A run without stored thresholds still answers a default record; only a missing chain
        // answers nothing.
        return chain ? std::optional<TWellScanThresholds>(GetScanThresholds(chain->GetChainID())) : std::nullopt;
    });
}

TWorkflowTreeDataSource::~TWorkflowTreeDataSource()
{
    // The hooks go first: they read the maps of this object, which must not be reached once it is
    // being torn down.
    SetScanStatisticHook(std::move(m_previousHook));
    SetScanExclusionsHook(std::move(m_previousExclusions));
    // Categories hold plain pointers to run nodes and therefore go before the nodes are freed.
    m_categories.clear();
    m_scanCells.clear();
    // The nodes go while the row model they tell is still known.
    FreeNodes();
}

void TWorkflowTreeDataSource::SetRows(TRows* rows)
{
    // With no model the nodes keep their rows, so a later model can take them up again. The bounds
    // check below leaves -1 and -2 as they are.
    m_rows = rows;
    if (!rows)
        return;
    for (int i = 0; i < Count(); ++i) {
        TWorkflowNode* node = GetWorkflowNode(i);
        if (node->RowIndex >= rows->Count())
            node->RowIndex = -1;
    }
    AnnounceChange();
}

// ---- cells

int32_t TWorkflowTreeDataSource::ShownRowNumber(const TWorkflowNode* node) const
{
    // The model may be showing another run, whose node can sit in the same row number. The
    // position therefore counts only if the row shows this very node. A node holding row 5 that
    // was moved to the third place answers 2; while its run is not shown it answers 5.
    if (m_rows && node->RowIndex >= 0 && m_rows->InfoObject(node->RowIndex) == static_cast<const IInfoObject*>(node)
        && m_rows->Visible(node->RowIndex))
        return m_rows->Position(node->RowIndex);
    return node->RowIndex;
}

bool TWorkflowTreeDataSource::RowsShowRun(int32_t chainId) const
{
    // Rows without a holder, or with one that is not a workflow node, do not speak against the
    // run. A model with no holders at all therefore shows every run, while a missing model shows
    // none.
    for (const int row : m_rows ? m_rows->GetDisplayOrder(false) : std::vector<int>())
        if (const auto* holder = dynamic_cast<const TWorkflowNode*>(m_rows->InfoObject(row));
            holder && holder->ChainID != chainId)
            return false;
    return m_rows != nullptr;
}

int32_t TWorkflowTreeDataSource::RowForNumber(const TWorkflowNode* node, int32_t number) const
{
    // RowsShowRun is true only with a row model, which is what makes the unchecked uses of m_rows
    // below valid.
    if (number < 0 || !RowsShowRun(node->ChainID))
        return number;
    // With rows shown in the order 4, 0, 2, number 1 means row 0. Number 3 lies past them and
    // stays 3, as row 3 is not visible. Number 4 is past them too, but row 4 is already shown, so
    // the run's first free row is taken, or 4 itself if none is free.
    const std::vector<int> order = m_rows->GetDisplayOrder(true);
    if (size_t(number) < order.size())
        return order[size_t(number)];
    // Past the rows shown: one that none shows.
    if (number < m_rows->Count() && m_rows->Visible(number)) {
        const int32_t free = FirstFreeRow(node->ChainID);
        return free >= 0 ? free : number;
    }
    return number;
}

QVariant TWorkflowTreeDataSource::GetCellValue(int record, int column) const
{
    const TWorkflowNode* node = GetWorkflowNode(record);
    if (!node)
        return QString();
    return column == 0 ? QVariant(node->Caption) : QVariant(ShownRowNumber(node));
}

void TWorkflowTreeDataSource::SetCellValue(int record, int column, const QVariant& value)
{
    TWorkflowNode* node = GetWorkflowNode(record);
    if (!node)
        return;
    if (column != 0 && !IsTestRunNode(record)) {
        const int32_t number = value.toInt();
        // Row and shown are read before AssignRow, which hides the row of a former holder and so
        // changes what both depend on.
        const int32_t row = RowForNumber(node, number);
        const bool shown = RowsShowRun(node->ChainID);
        AssignRow(record, row);
        // The run's rows show: the node's row shows at the number chosen (shown again, a row comes last).
        if (shown && node->ShowsData && row >= 0 && node->RowIndex == row && row < m_rows->Count()) {
            // SetRow and MoveRow bring the row from where it appears to the number chosen: shown
            // at position 4 for number 1, it moves to 1. The test on RowIndex above skips spectrum
            // nodes, which take -2 instead of the row.
            m_rows->SetRow(row, true, node);
            if (const int32_t at = m_rows->Position(row); number < at)
                m_rows->MoveRow(at, number);
        }
    }
    // A number also decides the check: 3 checks the node, and -1 unchecks it while check boxes
    // show. Without check boxes a negative number leaves the check as it is.
    const bool isBool = value.typeId() == QMetaType::Bool;
    if (!ShowCheckBoxes && !isBool && value.toInt() <= -1)
        return;
    ApplyCheckState(node, isBool ? value.toBool() : value.toInt() != -1);
}

bool TWorkflowTreeDataSource::IsCellEditable(int record, int column) const
{
    const TWorkflowNode* node = GetWorkflowNode(record);
    // Matches what a write could do: a run node's row is not written, and a spectrum node would
    // keep -2.
    return column == 1 && node && !IsTestRunNode(record) && !IsSpectrumCaption(node->Caption);
}

int TWorkflowTreeDataSource::GetImageIndex(const TSelectableTreeNode* node) const
{
    // The lookup comes before the cast, so a node that is not in this list is not read as a
    // workflow node.
    if (FindKeyOfNode(node) < 0)
        return -1;
    const int image = static_cast<const TWorkflowNode*>(node)->ImageIndex;
    return image == ImageFolder && ShowCheckBoxes ? ImageDataNode : image;
}

QString TWorkflowTreeDataSource::NodeIdentity(const TSelectableTreeNode* node) const
{
    if (FindKeyOfNode(node) < 0)
        return {};
    // The cast is needed because GetUniqueId stores the identity on first use. The top node of run
    // 3 gives "3#RN".
    auto* workflowNode = const_cast<TWorkflowNode*>(static_cast<const TWorkflowNode*>(node));
    // Runs have the same identity ("RN"); the chain tells them apart.
    return QString::number(workflowNode->ChainID) + QLatin1Char('#') + workflowNode->GetUniqueId();
}

void TWorkflowTreeDataSource::DeleteNode(int record, bool keepSettings)
{
    TWorkflowNode* node = GetWorkflowNode(record);
    if (!node)
        return;
    TNodeListChange change(*this);
    // Matched by pointer before the base frees the node, so no category is left pointing at it.
    std::erase_if(m_categories, [node](const std::unique_ptr<TCategory>& c) { return c->RunNode == node; });
    // Unregistering keeps the stored values, so a node whose settings are kept lets go of its group as well
    // and is never left registered once freed (its children come through here as well).
    if (IKivoFormSettings* settings = GetKivoFormSettings())
        settings->UnregisterNodeSettings(node);
    TTreeDataSource::DeleteNode(record, keepSettings);
}

// ---- nodes

int TWorkflowTreeDataSource::AddTestRunNode(std::unique_ptr<TWorkflowNode> node, int32_t chainId)
{
    if (!node)
        return -1;
    TNodeListChange change(*this);
    // Whatever row or chain the caller set is overwritten: a top node holds no data row.
    node->RowIndex = -1;
    node->ChainID = chainId;
    TWorkflowNode* added = node.get();
    // Stored settings are not registered for a top node. The raw pointer was taken before the
    // move, as the category needs it afterwards.
    const int record = InsertNode(std::move(node), false);
    m_categories.push_back(std::make_unique<TCategory>(added, chainId));
    return record;
}

int TWorkflowTreeDataSource::TakeInsertPosition(const TWorkflowNode* node)
{
    if (node->ChainData()) {
        // The position serves one run only; reading it resets it to 0, so the next run goes to the
        // top unless it is set again.
        const int position = InsertPosition;
        InsertPosition = 0;
        return position;
    }
    int position = LastIndexOfChain(node->ChainID) + 1;
    const bool dataNode = !node->PlateManagerData() && !node->GroupData() && !node->ChainData();
    // Plate and group nodes are ruled out, so only data nodes are sorted by wavelength; others
    // follow the run's last node.
    if (dataNode && node->Caption.contains(QLatin1String(WavelengthPrefix))) {
        auto sortText = [](const TWorkflowNode* n) { return n->SortText.isEmpty() ? n->Caption : n->SortText; };
        const QString own = sortText(node);
        position = Count();
        for (int i = 0; i < Count(); ++i) {
            const TWorkflowNode* sibling = GetWorkflowNode(i);
            if (sibling->Parent != node->Parent || IsSpectrumCaption(sibling->Caption)
                || sibling->Caption == QLatin1String(TemperatureCaption))
                continue;
            // The comparison is of text, not numbers: among siblings sorting as "340" and "450",
            // "405" goes before "450". A sibling with a SortRank other than -1 is passed over, and
            // without a greater one the position stays Count().
            if (QString::compare(sortText(sibling), own, Qt::CaseSensitive) > 0 && sibling->SortRank == -1) {
                position = i;
                break;
            }
        }
    }
    return position;
}

int TWorkflowTreeDataSource::InsertNode(std::unique_ptr<TWorkflowNode> node, bool registerSettings)
{
    if (!node)
        return -1;
    TWorkflowNode* inserted = node.get();
    const int record = InsertAt(TakeInsertPosition(inserted), std::move(node));
    // Kept from now on, so that it never has to read a process that is gone.
    inserted->GetUniqueId();
    if (registerSettings)
        if (IKivoFormSettings* settings = GetKivoFormSettings())
            settings->RegisterNodeSettings(inserted);
    // The index is looked up again because the registration in between may have changed the list;
    // InsertAt's answer serves only if the node is not found.
    return FindKeyOfNode(inserted) >= 0 ? FindKeyOfNode(inserted) : record;
}

TWorkflowNodeArray TWorkflowTreeDataSource::NodesOfChain(int32_t chainId) const
{
    TWorkflowNodeArray nodes;
    for (int i = 0; i < Count(); ++i)
        if (GetWorkflowNode(i)->ChainID == chainId)
            nodes.push_back(GetWorkflowNode(i));
    return nodes;
}

int TWorkflowTreeDataSource::LastIndexOfChain(int32_t chainId) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (GetWorkflowNode(i)->ChainID == chainId)
            return i;
    return Count();
}

bool TWorkflowTreeDataSource::IsTestRunNode(int record) const
{
    const TSelectableTreeNode* node = GetNode(record);
    return node
        && std::any_of(m_categories.begin(), m_categories.end(), [node](const auto& c) { return c->RunNode == node; });
}

TWorkflowNode* TWorkflowTreeDataSource::GetTestRunNode(int32_t chainId) const
{
    // Searched from the newest category, so a run added later wins if two share a chain ID.
    for (auto it = m_categories.rbegin(); it != m_categories.rend(); ++it)
        if ((*it)->ChainID == chainId)
            return (*it)->RunNode;
    return nullptr;
}

int32_t TWorkflowTreeDataSource::GetChainOfRecord(int record) const
{
    const TWorkflowNode* node = GetWorkflowNode(record);
    return node ? node->ChainID : -1;
}

TWorkflowNode* TWorkflowTreeDataSource::FindGroupNode(TProcessType groupKind, int32_t chainId) const
{
    // The kind is compared as given and is not mapped through GroupKindOf here.
    for (TWorkflowNode* node : NodesOfChain(chainId))
        if (const TProcessGroupNode* group = node->GroupData(); group && group->GroupKind == groupKind)
            return node;
    return nullptr;
}

TNodeDataList TWorkflowTreeDataSource::GetNodeDataList(const TWorkflowNode* node) const
{
    TNodeDataList result;
    // The list is borrowed from the node and Owned stays empty, so the result is valid only while
    // the node keeps its data.
    if (node)
        result.List = node->DataList();
    return result;
}

TProcessChain* TWorkflowTreeDataSource::FindProcessChain(const TWorkflowNode* node) const
{
    for (const TWorkflowNode* n = node; n; n = n->ParentNode())
        if (TProcessChain* chain = n->ChainData())
            return chain;
    return nullptr;
}

TPlateManager* TWorkflowTreeDataSource::FindPlateManager(const TWorkflowNode* node) const
{
    const TProcessChain* chain = FindProcessChain(node);
    return chain ? chain->PlateManager() : nullptr;
}

TSpectraDataGroup* TWorkflowTreeDataSource::GetSpectraGroupOfNode(const TWorkflowNode* node, bool searchParents) const
{
    for (const TWorkflowNode* n = node; n; n = searchParents ? n->ParentNode() : nullptr)
        if (TSpectraDataGroup* spectra = n->SpectraData())
            return spectra;
    return nullptr;
}

bool TWorkflowTreeDataSource::IsChartData(const TWorkflowNode* node, bool spectrumMode) const
{
    if (!node)
        return false;
    if (node->DataList()) {
        if (!spectrumMode)
            return true;
        // Spectrum mode takes a data list only from raw data, and not the temperature; a node
        // without a process is refused before its type is read.
        return node->Caption != QLatin1String(TemperatureCaption) && node->NodeProcess
            && node->NodeProcess->GetProcessType() == tpRawData;
    }
    return spectrumMode && node->SpectraData();
}

// Walks the subtree depth first, each node before its children. The number can exceed what is
// added to out, since checked nodes whose data the chart does not draw are counted too. The list
// is appended to, not cleared.
int TWorkflowTreeDataSource::CollectCheckedNodes(TWorkflowNode* root, int32_t chainId, bool spectrumMode,
    TWorkflowNodeArray* out, const std::function<bool(const TWorkflowNode&)>& checkable) const
{
    const std::vector<TSelectableTreeNode*> level = Children(root);
    int count = 0;
    auto visit = [&](TWorkflowNode* node) {
        const bool offered = checkable ? checkable(*node) : node->Checkable;
        // A node not offered for checking still counts when it holds a row. Children are visited
        // whatever this test says, so an unchecked parent does not hide checked ones.
        if (node->ChainID == chainId && node->Checked && (offered || node->RowIndex >= 0)) {
            ++count;
            if (out && IsChartData(node, spectrumMode))
                out->push_back(node);
        }
    };
    if (root)
        visit(root);
    for (TSelectableTreeNode* child : level)
        count += CollectCheckedNodes(AsWorkflowNode(child), chainId, spectrumMode, out, checkable);
    return count;
}

// ---- data rows

void TWorkflowTreeDataSource::HideRow(int32_t row)
{
    // The range check lets callers pass -1, -2 or a row beyond the model without testing first.
    if (m_rows && row >= 0 && row < m_rows->Count())
        m_rows->SetRow(row, false, nullptr);
}

int32_t TWorkflowTreeDataSource::FirstFreeRow(int32_t chainId) const
{
    const TWorkflowNodeArray nodes = NodesOfChain(chainId);
    const int rows = m_rows ? m_rows->Count() : 0;
    // If the run's nodes hold rows 0, 1 and 3, the answer is 2. Without a row model there are no
    // rows, hence -1.
    for (int32_t row = 0; row < rows; ++row)
        if (std::none_of(nodes.begin(), nodes.end(), [row](const TWorkflowNode* n) { return n->RowIndex == row; }))
            return row;
    return -1;
}

void TWorkflowTreeDataSource::AssignRow(int record, int32_t row)
{
    TWorkflowNode* node = GetWorkflowNode(record);
    if (!node)
        return;
    // Only real rows are exclusive; -1 and -2 may be held by many nodes at once. The new holder is
    // not shown here: that is left to SetCellValue or ShowRowsOfChain.
    if (row >= 0) {
        for (TWorkflowNode* other : NodesOfChain(node->ChainID)) {
            if (other != node && other->RowIndex == row) {
                other->RowIndex = -1;
                HideRow(row);
            }
        }
    }
    node->SetRowIndex(row);
    AnnounceChange();
}

void TWorkflowTreeDataSource::ReleaseRow(int32_t chainId, int32_t row)
{
    for (TWorkflowNode* node : NodesOfChain(chainId))
        if (node->RowIndex == row && !IsSpectrumCaption(node->Caption))
            node->RowIndex = -1;
    // Row 0 too: a released row holds no node any more.
    HideRow(row);
}

void TWorkflowTreeDataSource::ClearRowsOfChain(int32_t chainId)
{
    // Spectrum nodes keep their -2, which marks their kind and is not a row. The loop below then
    // hides every row of the model, whichever run it was showing.
    for (TWorkflowNode* node : NodesOfChain(chainId))
        if (!IsSpectrumCaption(node->Caption))
            node->RowIndex = -1;
    for (int row = 0; m_rows && row < m_rows->Count(); ++row)
        HideRow(row);
}

void TWorkflowTreeDataSource::ShowRowsOfChain(int32_t chainId)
{
    if (!m_rows)
        return;
    m_rows->Renumber();
    const TWorkflowNodeArray nodes = NodesOfChain(chainId);
    for (int32_t row = 0; row < m_rows->Count(); ++row) {
        // If two nodes of the run held the same row, the first in list order would be shown;
        // AssignRow prevents that.
        auto holder
            = std::find_if(nodes.begin(), nodes.end(), [row](const TWorkflowNode* n) { return n->RowIndex == row; });
        if (holder != nodes.end() && (*holder)->ShowsData) {
            m_rows->SetRow(row, true, *holder);
            continue;
        }
        // A holder that shows no data gives its row up, so the row is free for FirstFreeRow.
        if (holder != nodes.end())
            (*holder)->RowIndex = -1;
        HideRow(row);
    }
}

// ---- well-scan settings

TStatCalc TWorkflowTreeDataSource::GetScanStatistic(int32_t chainId) const
{
    auto it = m_scanStatistic.find(chainId);
    return it == m_scanStatistic.end() ? CALCID_AVG : it->second;
}

void TWorkflowTreeDataSource::SetScanStatistic(int32_t chainId, TStatCalc statistic)
{
    if (chainId < 0)
        return;
    m_scanStatistic[chainId] = statistic;
    auto cells = m_scanCells.find(chainId);
    // Cached cells are changed in place, so whoever shares one sees the new statistic without
    // asking for it again.
    if (cells != m_scanCells.end())
        for (auto& [key, cell] : cells->second)
            cell->SetStatistic(statistic);
}

TWellScanThresholds TWorkflowTreeDataSource::GetScanThresholds(int32_t chainId) const
{
    auto it = m_scanThresholds.find(chainId);
    return it == m_scanThresholds.end() ? TWellScanThresholds() : it->second;
}

void TWorkflowTreeDataSource::SetScanThresholds(int32_t chainId, const TWellScanThresholds& thresholds)
{
    // Cells already cached keep their old thresholds. To rebuild them, call FreeScanCells before
    // this and not after, as it would switch the new thresholds off.
    if (chainId >= 0)
        m_scanThresholds[chainId] = thresholds;
}

double TWorkflowTreeDataSource::GetScanBorder(int32_t chainId) const
{
    auto it = m_scanBorders.find(chainId);
    // -1.0 stands for no border set.
    return it == m_scanBorders.end() ? -1.0 : it->second;
}

void TWorkflowTreeDataSource::SetScanBorder(int32_t chainId, double diameter)
{
    if (chainId < 0)
        return;
    m_scanBorders[chainId] = diameter;
    auto cells = m_scanCells.find(chainId);
    if (cells == m_scanCells.end())
        return;
    for (auto& [key, cell] : cells->second) {
        // The border has to be in the cell before Recalculate, which works from it.
        cell->SetWellBorder(diameter);
        cell->Recalculate();
    }
}

void TWorkflowTreeDataSource::FreeScanCells(int32_t chainId)
{
    // Erasing drops only the cache's share: a cell held elsewhere lives on but no longer follows
    // the setters. The run's statistic is kept.
    m_scanCells.erase(chainId);
    m_scanBorders.erase(chainId);
    auto thresholds = m_scanThresholds.find(chainId);
    if (thresholds != m_scanThresholds.end()) {
        thresholds->second.UseBelow = false;
        thresholds->second.UseAbove = false;
        thresholds->second.UseBetween = false;
    }
}

void TWorkflowTreeDataSource::ForgetScanSettings(int32_t chainId)
{
    // Goes first, as it also clears cells and border; the two maps it leaves entries in are erased
    // after it.
    FreeScanCells(chainId);
    m_scanStatistic.erase(chainId);
    m_scanThresholds.erase(chainId);
}

int TWorkflowTreeDataSource::CachedScanCellCount(int32_t chainId) const
{
    auto it = m_scanCells.find(chainId);
    return it == m_scanCells.end() ? 0 : int(it->second.size());
}

TDataGroup* TWorkflowTreeDataSource::GetWellForData(
    const TWorkflowNode* node, int32_t column, int32_t row, int32_t plateIndex, bool& used) const
{
    used = false;
    const TEvaluationDataList* list = node ? node->DataList() : nullptr;
    const TPlateManager* plates = FindPlateManager(node);
    const TPlate* plate = plates ? plates->GetPlate(plateIndex) : nullptr;
    TWell* well = plate ? plate->GetWellAt(row, column) : nullptr;
    if (!list || list->Count() != 1 || !well)
        return nullptr;
    // Set only once a single item and a well are found, so false also stands for no answer. State
    // 0 is a well in use.
    used = well->State() == 0;
    const TEvaluationData* item = list->GetData(0);
    return item->GetDataGroup(item->FindDataGroupOfWell(well));
}

} // namespace kivo
