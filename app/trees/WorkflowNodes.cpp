/*
 * Implements the nodes of the workflow tree and the process groups some of them hold. A node
 * carries one kind of data in a variant, and typed accessors return null when another kind is
 * held; groups and data lists belong to the node, while chains, plate managers and spectra are
 * plain pointers. Its identity is built on demand from process name, caption markers and the
 * parent's identity, then kept and also served as the key for node settings. Caption and parent
 * must therefore be in place before the identity is first asked for.
 */
#include "app/trees/WorkflowNodes.h"

#include "core/GlobalPaths.h"
#include "core/boxes/UserMessages.h"
#include "engine/EvaluationProcess.h"
#include "model/EvaluationData.h"
#include "model/SpectraData.h"
#include "views/ProcessPresentation.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace kivo {

namespace {

// Being local to the function, the hook is constructed on the first call, whichever code makes it.
TNodeDescriptionHook& descriptionHook()
{
    static TNodeDescriptionHook hook;
    return hook;
}

} // namespace

// Hands back the hook that was installed, so a caller can put it back later. With an empty hook,
// GetInfoText falls back to the caption.
TNodeDescriptionHook SetNodeDescriptionHook(TNodeDescriptionHook hook)
{
    TNodeDescriptionHook previous = std::move(descriptionHook());
    descriptionHook() = std::move(hook);
    return previous;
}

// Corrections share the raw data group; other types form their own.
TProcessType GroupKindOf(TProcessType type)
{
    return type == tpCorrections ? tpRawData : type;
}

int GroupImageIndex(TProcessType type)
{
    // The mask drops bit 7, so a type value with that bit set gets the same picture as without it:
    // 0x85 is looked up as 0x05. The type is not folded by GroupKindOf here, so tpCorrections
    // still has its own picture.
    switch (TProcessType(int(type) & 0x7F)) {
    case tpRawData:
        return ImageRawData;
    case tpReplicateStat:
    case tpWellStat:
        return 8;
    case tpCorrections:
        return 15;
    case tpChannelCalc:
        return 9;
    case tpKineticCalculation:
        return 13;
    case tpTableCalculation:
        return 10;
    case tpStandardsCalculation:
        return 14;
    case tpGoodBad:
        return 11;
    case tpSmoothCurve:
        return 12;
    case tpConcentrations:
        return 3;
    case tpQuality:
        return 16;
    case tpFormula:
        return 17;
    case tpEnzymKinetic:
        return 18;
    case tpScalingCurve:
        return 19;
    case tpKineticCurveFit:
        return 24;
    case tpKineticFitResult:
        return 25;
    default:
        return ImageOther;
    }
}

bool IsSpectrumCaption(const QString& caption)
{
    return caption.contains(QLatin1String("SPECTRUM"), Qt::CaseInsensitive);
}

// ---- groups and categories

TProcessGroupNode::TProcessGroupNode()
    : TSelectableTreeNode(QString(), false)
{ }

// Null and duplicates are ignored. The first process fixes the group's kind if none was set; later
// ones are added without comparing their type.
void TProcessGroupNode::AddProcess(TEvaluationProcess* process)
{
    if (!process || std::find(m_processes.begin(), m_processes.end(), process) != m_processes.end())
        return;
    if (m_processes.empty() && GroupKind == tpUnknown)
        GroupKind = GroupKindOf(process->GetProcessType());
    m_processes.push_back(process);
}

void TProcessGroupNode::RemoveProcess(const TEvaluationProcess* process)
{
    // Compares addresses without touching the process. GroupKind stays, even when the group
    // becomes empty.
    m_processes.erase(std::remove(m_processes.begin(), m_processes.end(), process), m_processes.end());
}

TEvaluationProcess* TProcessGroupNode::GetProcess(int index) const
{
    return index >= 0 && index < ProcessCount() ? m_processes[size_t(index)] : nullptr;
}

TCategory::TCategory(TWorkflowNode* runNode, int32_t chainId)
    : RunNode(runNode)
    , ChainID(chainId)
{ }

// ---- workflow nodes

TWorkflowNode::TWorkflowNode(const QString& caption, TWorkflowNode* parent, int imageIndex, int32_t chainId,
    TWorkflowNodeData data, TEvaluationProcess* process, bool checkable, TRows* rows, int32_t row)
    : TSelectableTreeNode(caption, checkable)
    , ChainID(chainId)
    , ImageIndex(imageIndex)
    , NodeProcess(process)
{
    Parent = parent;
    // SetData reads Caption, which the base constructor has already filled.
    SetData(std::move(data));
    if (rows && row >= 0 && row < rows->Count()) {
        RowIndex = row;
        rows->SetRow(row, true, this);
    } else if (row == -2) {
        RowIndex = -2;
    }
    // Follows the requested row, not RowIndex: -1 gives an unchecked node, while -2 or a row
    // number gives a checked one.
    Checked = row != -1;
}

TWorkflowNode::~TWorkflowNode()
{
    // Fired first, while caption, data and process pointer are still intact for the listeners.
    m_destroyNotify.Fire(this);
    // The store unregisters nodes before they go; should one be missed, it is never called back.
    UnregisterValidObject(static_cast<INodeSettings*>(this));
}

void TWorkflowNode::SetCaption(const QString& text)
{
    Caption = text;
    // A stored identity survives the new caption, so settings filed under it are still found; a
    // node without one gets it now, from the new caption.
    GetUniqueId();
}

void TWorkflowNode::SetData(TWorkflowNodeData data)
{
    m_data = std::move(data);
    // Worked out from the caption at this moment; SetCaption does not renew it.
    ShowsData = HasData() && !GroupData() && Caption != QLatin1String(TestSettingsCaption);
}

TProcessChain* TWorkflowNode::ChainData() const
{
    auto* p = std::get_if<TProcessChain*>(&m_data);
    return p ? *p : nullptr;
}

TPlateManager* TWorkflowNode::PlateManagerData() const
{
    auto* p = std::get_if<TPlateManager*>(&m_data);
    return p ? *p : nullptr;
}

TProcessGroupNode* TWorkflowNode::GroupData() const
{
    auto* p = std::get_if<std::unique_ptr<TProcessGroupNode>>(&m_data);
    return p ? p->get() : nullptr;
}

TEvaluationDataList* TWorkflowNode::DataList() const
{
    auto* p = std::get_if<std::unique_ptr<TEvaluationDataList>>(&m_data);
    return p ? p->get() : nullptr;
}

TSpectraDataGroup* TWorkflowNode::SpectraData() const
{
    auto* p = std::get_if<TSpectraDataGroup*>(&m_data);
    return p ? *p : nullptr;
}

TKinCalcSpectraDataGroup* TWorkflowNode::SpectrumCalc() const
{
    return dynamic_cast<TKinCalcSpectraDataGroup*>(SpectraData());
}

// Passes ownership to the caller. The move leaves a null pointer in the variant, so the data is
// reset and ShowsData worked out again. A node holding other data is left alone and null is
// returned.
std::unique_ptr<TEvaluationDataList> TWorkflowNode::TakeDataList()
{
    auto* p = std::get_if<std::unique_ptr<TEvaluationDataList>>(&m_data);
    std::unique_ptr<TEvaluationDataList> list = p ? std::move(*p) : nullptr;
    if (p)
        SetData({});
    return list;
}

void TWorkflowNode::SetRowIndex(int32_t row)
{
    // A spectrum node gets -2 whatever row is asked for.
    RowIndex = IsSpectrumCaption(Caption) ? -2 : row;
}

QString TWorkflowNode::GetUniqueId()
{
    if (!UniqueId.trimmed().isEmpty())
        return UniqueId;
    QString why;
    try {
        UniqueId = BuildUniqueId();
        return UniqueId;
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    } catch (...) {
        why = QStringLiteral("unknown exception");
    }
    // The node stays usable under the placeholder id; the fault goes to the error log.
    LogProblem(QStringLiteral("TWorkflowNode"), QStringLiteral("Unique id of \"%1\" not created: %2").arg(Caption, why),
        QStringLiteral("TWorkflowNode.GetUniqueId"));
    // The placeholder is returned but not stored: the next call tries again, and children
    // recognise the failure by the empty UniqueId.
    UniqueId.clear();
    return QStringLiteral("unique id creation failed");
}

// Joins the parent's identity and the node's own part with ": ". For example, a top node without a
// process gives "RN", a child whose process has the full name P gives "RN: P", and a wavelength
// node of P below it, with channel A and chromatic 1, gives "RN: P: P#CHA#CHR1".
QString TWorkflowNode::BuildUniqueId()
{
    QString text = Parent ? Caption : QStringLiteral("RN");
    // The process name replaces the caption, so the markers added below must tell nodes of one
    // process apart. Plate manager nodes keep their caption.
    if (!PlateManagerData() && NodeProcess)
        text = NodeProcess->GetFullName();
    // The data list supplies channel and chromatic; without one, the caption from its 13th
    // character on stands in.
    if (Caption.contains(QLatin1String(WavelengthPrefix))) {
        if (const TEvaluationDataList* list = DataList())
            text += QStringLiteral("#CH") + list->ChannelText + QStringLiteral("#CHR") + list->ChromaticText;
        else
            text += Caption.mid(12);
    }
    if (Caption.contains(QLatin1String(TemperatureCaption)))
        text += QLatin1Char('T');
    if (Caption.contains(QLatin1String(SpectrumCaption))) {
        // The calculation is tested first, because its settings key separates several calculated
        // spectra of one process.
        if (const TKinCalcSpectraDataGroup* calc = SpectrumCalc())
            text += calc->GetSettingsKey();
        else if (Caption.contains(QLatin1String(BlankCorrectedSpectrumCaption)))
            text += QStringLiteral("SB");
        else
            text += QLatin1Char('S');
    }
    if (Caption.contains(QLatin1String("parallel")))
        text += QStringLiteral("||");
    if (Caption.contains(QLatin1String("perpendicular")))
        text += QStringLiteral("|-");
    if (TWorkflowNode* parent = ParentNode()) {
        const QString parentId = parent->GetUniqueId();
        // GetUniqueId reports failure through its placeholder text instead of throwing, so the
        // stored field is checked. Otherwise the child would keep an identity built on the
        // placeholder.
        if (parent->UniqueId.isEmpty())
            throw std::runtime_error("parent without identity");
        text = parentId + QStringLiteral(": ") + text;
    }
    return text;
}

void TWorkflowNode::GetInfoText(QString& text)
{
    text.clear();
    if (const TNodeDescriptionHook& hook = descriptionHook())
        hook(*this, text);
    else
        text = Caption;
}

void TWorkflowNode::SetDestroyNotify(const void* listener, TInfoDestroyNotify notify)
{
    m_destroyNotify.Set(listener, std::move(notify));
}

QString TWorkflowNode::GetNodeSettingsId() const
{
    // The cast is needed because the first request builds and stores the identity.
    return const_cast<TWorkflowNode*>(this)->GetUniqueId();
}

bool TWorkflowNode::HasFormatData() const
{
    const TEvaluationDataList* list = DataList();
    // The format belongs to a single data item. With none or several, GetNumberFormat returns a
    // default format and SetNumberFormat does nothing.
    return list && list->Count() == 1 && list->GetData(0);
}

TNumberFormatRec TWorkflowNode::GetNumberFormat() const
{
    return HasFormatData() ? DataList()->GetData(0)->NumberFormat : TNumberFormatRec();
}

void TWorkflowNode::SetNumberFormat(const TNumberFormatRec& format)
{
    if (HasFormatData())
        DataList()->GetData(0)->NumberFormat = format;
}

QStringList TWorkflowNode::GetAncestorCaptions() const
{
    QStringList captions;
    // Lists the nearest ancestor first and stops before the top node: for Run > Group > Process >
    // node the result is Process, Group.
    for (const TSelectableTreeNode* ancestor = Parent; ancestor && ancestor->Parent; ancestor = ancestor->Parent)
        captions << ancestor->Caption;
    return captions;
}

QString TWorkflowNode::GetProcessPath() const
{
    // The qualifier is required, since this method's name hides the free function.
    return NodeProcess ? kivo::GetProcessPath(NodeProcess) : QString();
}

} // namespace kivo
