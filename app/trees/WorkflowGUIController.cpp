/*
 * Builds and maintains a tree of measurement runs, their settings and their calculation results,
 * and answers what the plate, curve and table views should draw for the nodes in it. The nodes
 * live in the data source handed over in Attach, so until then most methods find no source and
 * return early. Build and AddProcessNode create nodes from a process chain and put one observer
 * per chain on its processes; their notifications come back through RefreshProcessNodes, which
 * renews the nodes' data lists, captions and stored ids. Display rows are kept twice, as RowIndex
 * in the node and as an entry in the shared m_rows, and both sides have to be changed together.
 * Deleting and rebuilding follow a fixed order: rows are emptied and observers taken off before
 * the nodes or processes they point to go away.
 */
#include "app/trees/WorkflowGUIController.h"

#include "core/GlobalPaths.h"
#include "core/ProgramServices.h"
#include "core/ProgramState.h"
#include "core/ReaderRegistry.h"
#include "core/SemaIds.h"
#include "core/StringUtils.h"
#include "core/boxes/UserMessages.h"
#include "data/rules/ParameterList.h"
#include "data/testruns/ViewNames.h"
#include "engine/ProcessChain.h"
#include "engine/RawDataProcess.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "model/SpectraData.h"
#include "settings/SettingsContracts.h"
#include "views/ProcessPresentation.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kivo {

namespace {

const QString DeleteNodeCaption = QStringLiteral("Delete Node");
const QString NotDeletableReason
    = QStringLiteral("Either it contains raw data or it is a base process of an other process!");

// The kinds whose groups offer check boxes for the signal curves.
const TProcessTypes CurveKinds {tpRawData, tpReplicateStat, tpCorrections, tpChannelCalc, tpTableCalculation,
    tpWellStat, tpSmoothCurve, tpQuality, tpFormula, tpScalingCurve, tpDiffCurve, tpKineticCurveFit};

// A lone dash, or a pair of them, stands for a filter that was not set. "485" passes and so does
// "-, 520", because the comparison is with the whole text.
bool isUsableFilterText(const QString& text)
{
    return !text.isEmpty() && text != QLatin1String("-") && text != QLatin1String("-, -");
}

// Only the first result is examined, so it speaks for the whole process. A null process, one
// without results and one whose first result is of another class all give false.
bool firstResultIsCycleData(const TEvaluationProcess* process)
{
    return process && process->GetDataCount() > 0 && dynamic_cast<const TEvaluationCycleData*>(process->GetData(0));
}

// A group's kind is known as it is made, so its check box follows the page before its first process joins.
std::unique_ptr<TProcessGroupNode> groupOf(TProcessType kind)
{
    auto group = std::make_unique<TProcessGroupNode>();
    group->GroupKind = kind;
    return group;
}

bool isRawData(const TEvaluationProcess* process)
{
    return process && process->GetProcessType() == tpRawData;
}

// "Difference Spectrum (Cycle 1 - Cycle 3)", for a ratio in percent followed by " as %".
QString spectrumCalcCaption(const TKinCalcSpectraDataGroup* calc)
{
    // The calculation type indexes the name table here and the symbol table further down, so the
    // enum and both arrays must keep the same order and length.
    QString caption = QString::fromUtf8(SpectrumCalcNames[size_t(calc->CalcType())]) + QLatin1Char(' ')
        + (calc->IsBlankCorrected() ? QString::fromUtf8(BlankCorrectedSpectrumCaption)
                                    : QString::fromUtf8(SpectrumCaption))
        + QStringLiteral(" (Cycle %1 %2 Cycle %3)")
              .arg(calc->GetFirstCycle())
              .arg(QString::fromUtf8(SpectrumCalcSymbols[size_t(calc->CalcType())]))
              .arg(calc->GetSecondCycle());
    if (calc->CalcType() == scRatio && calc->IsPercent())
        caption += QStringLiteral(" as %");
    return caption;
}

} // namespace

// Watches the processes of one run for the controller, so that a notification names its run.
class TWorkflowGUIController::TChainObserver : public IProcessObserver {
public:
    TChainObserver(TWorkflowGUIController& controller, int32_t chainId)
        : m_controller(controller)
        , m_chainId(chainId)
    { }
    // The last argument decides what happens to the node's data: true empties the lists in place,
    // false fetches them again from the process.
    void SourceCleared(int32_t id) override { m_controller.RefreshProcessNodes(m_chainId, id, true); }
    // One observer serves a whole chain, so there is no single process it could return.
    TEvaluationProcess* GetProcess() override { return nullptr; }
    void SourceChanged(int32_t id) override { m_controller.RefreshProcessNodes(m_chainId, id, false); }
    void SourceDestroyed(int32_t id) override { m_controller.ProcessDestroyed(m_chainId, id); }

private:
    // A plain reference: the observer has to be taken off its processes before the controller is
    // destroyed, or a later notification would reach a dead object.
    TWorkflowGUIController& m_controller;
    int32_t m_chainId;
};

TWorkflowGUIController::TWorkflowGUIController() = default;

TWorkflowGUIController::~TWorkflowGUIController()
{
    // The processes may outlive the controller (the window frees it before the process manager).
    std::vector<int32_t> chains;
    // The ids are copied first because UnwatchChain erases from m_observers, which would
    // invalidate the iterator of a loop running over the map itself.
    for (const auto& [chainId, observer] : m_observers)
        chains.push_back(chainId);
    for (int32_t chainId : chains)
        UnwatchChain(chainId);
    Unbind();
}

// Has to run before anything is built. Bind takes ownership of the new data source, and the model
// is used only after it. The rows are not owned here and may be null, which the row code tests
// for.
void TWorkflowGUIController::Attach(ITreeView* treeList, TRows* rows)
{
    m_rows = rows;
    Bind(treeList, std::make_unique<TWorkflowTreeDataSource>(rows));
    Model()->SetHeaders({QStringLiteral("Workflow"), QStringLiteral("Row")});
    // Set directly instead of through SetDisplayMode, which would walk the nodes to renew their
    // check boxes. Nodes added later get theirs from this mode in AddNode.
    m_displayMode = dmSignalCurves;
    ChannelChromFilter = nullptr;
    m_ignoreSelMode = false;
}

// The cast relies on Attach being the place that supplies the source. A null pointer stays null
// through it, and callers use that as the sign that no tree is attached.
TWorkflowTreeDataSource* TWorkflowGUIController::GetDataSource() const
{
    return static_cast<TWorkflowTreeDataSource*>(DataSource());
}

// The controller and the data source each hold their own pointer to the rows. Changing one alone
// would let node rows be assigned in one list and drawn from another.
void TWorkflowGUIController::SetRows(TRows* rows)
{
    m_rows = rows;
    if (TWorkflowTreeDataSource* source = GetDataSource())
        source->SetRows(rows);
}

// Null without a process manager or without a matching chain, so callers test the result before
// they use it.
TProcessChain* TWorkflowGUIController::CurrentChain() const
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    return manager ? manager->GetChain(-1) : nullptr;
}

// The selection counts only while it belongs to the current run. If run 2 is current and a node of
// run 1 is still selected, the node of run 2 is returned instead. Without a current chain the
// selection is returned as it is, possibly null.
TWorkflowNode* TWorkflowGUIController::ShownNode() const
{
    TWorkflowNode* selected = FirstSelected();
    const TProcessChain* chain = CurrentChain();
    if (!chain || (selected && selected->ChainID == chain->GetChainID()))
        return selected;
    const TWorkflowTreeDataSource* source = GetDataSource();
    return source ? source->GetTestRunNode(chain->GetChainID()) : nullptr;
}

// Climbs until a node carries a chain, which is what marks a run's top node. A run node returns
// itself, and null comes back when no ancestor has a chain.
TWorkflowNode* TWorkflowGUIController::RunNodeOf(TWorkflowNode* node) const
{
    TWorkflowNode* run = node;
    while (run && !run->ChainData())
        run = run->ParentNode();
    return run;
}

// ---- watching processes

void TWorkflowGUIController::Watch(TEvaluationProcess* process)
{
    if (!process)
        return;
    // The subscript creates an empty slot the first time a chain is seen, and the reference lets
    // the next lines fill it. Further processes of the same chain share that observer.
    std::unique_ptr<TChainObserver>& observer = m_observers[process->GetChainID()];
    if (!observer)
        observer = std::make_unique<TChainObserver>(*this, process->GetChainID());
    process->AddObserver(observer.get());
}

// Takes the observer off this one process but leaves it in the map, so the other processes of the
// chain stay watched and Watch can put the same observer back.
void TWorkflowGUIController::Unwatch(TEvaluationProcess* process)
{
    auto found = process ? m_observers.find(process->GetChainID()) : m_observers.end();
    if (found != m_observers.end())
        process->RemoveObserver(found->second.get());
}

void TWorkflowGUIController::UnwatchChain(int32_t chainId)
{
    auto found = m_observers.find(chainId);
    if (found == m_observers.end())
        return;
    // Only chains that still live are asked: a freed chain emptied its processes' observers first.
    IEngineProcessManager* manager = EngineProcessManagerInstance().Peek();
    if (TProcessChain* chain = manager ? manager->GetChain(chainId) : nullptr)
        for (int i = 0; i < chain->GetProcessCount(); ++i)
            chain->GetProcessByIndex(i)->RemoveObserver(found->second.get());
    // Erasing frees the observer, so it must come after the loop that removes its address from the
    // processes.
    m_observers.erase(found);
}

// Counts the processes whose observer list really holds this chain's observer, rather than
// trusting the map. Gives 0 when the chain was never watched or no longer exists.
int TWorkflowGUIController::WatchedProcessCount(int32_t chainId) const
{
    auto found = m_observers.find(chainId);
    IEngineProcessManager* manager = EngineProcessManagerInstance().Peek();
    TProcessChain* chain = manager ? manager->GetChain(chainId) : nullptr;
    if (found == m_observers.end() || !chain)
        return 0;
    int count = 0;
    for (int i = 0; i < chain->GetProcessCount(); ++i)
        count += chain->GetProcessByIndex(i)->Observers().Contains(found->second.get()) ? 1 : 0;
    return count;
}

// ---- building

TWorkflowNode* TWorkflowGUIController::AddNode(std::unique_ptr<TWorkflowNode> node, bool registerSettings)
{
    // The plain pointer is taken now because the unique pointer is empty after the move below. It
    // stays valid as long as the data source keeps the node.
    TWorkflowNode* added = node.get();
    // A node made while a chart page's mode holds offers that page's check box, as the nodes made before it do;
    // before its stored tick is read.
    if (m_displayMode != dmPlateAndTable)
        added->Checkable = CheckableInMode(*added, m_displayMode);
    // In dmPlateAndTable mode the node arrives here with the check box setting its creator gave
    // it; in the other modes that setting has just been replaced.
    GetDataSource()->InsertNode(std::move(node), registerSettings);
    return added;
}

// Creates the settings branch of a new run. The layout node is made in any case, the others only
// where the first plate holds something to show under them. The run node must carry its chain,
// since the chain is read from it without a test.
void TWorkflowGUIController::AddTestSettingsNodes(TEvaluationProcess* raw, TWorkflowNode* runNode, int32_t chainId)
{
    TProcessChain* chain = runNode->ChainData();
    TPlateManager* plates = chain->PlateManager();
    const TPlate* plate = plates ? plates->GetPlate(0) : nullptr;
    auto settingsNode = [&](const char* caption, TWorkflowNode* parent, int image) {
        return std::make_unique<TWorkflowNode>(
            QString::fromUtf8(caption), parent, image, chainId, plates, raw, false, m_rows, -1);
    };
    // The folder is the one node here added without registering settings; its children pass
    // NewNodeFlag. It must be the run's first child, because Build looks for the layout there and
    // RebuildChainTree spares index 0.
    TWorkflowNode* settings = AddNode(settingsNode(TestSettingsCaption, runNode, ImageTestSettings), false);
    AddNode(settingsNode(LayoutItemNames[0], settings, ImageLayout), NewNodeFlag);
    // Each flag stays true once a single well has set it, so one pass over the plate settles which
    // nodes are needed.
    bool concentrations = false, dilutions = false, sampleIds = false;
    for (int i = 0; plate && i < plate->WellCount(); ++i) {
        const TWell* well = plate->GetWell(i);
        const TContent* content = well->Content();
        // A well without defined content is skipped entirely, so a sample id on such a well does
        // not bring up the sample id node.
        if (!content || content->ContentId() == CONTID_UNDEF)
            continue;
        const TContentID id = content->ContentId();
        // Concentrations count only for standards and the three kinds of control, and NaN means
        // that none was entered. A sample with a concentration does not trigger the node.
        concentrations = concentrations
            || ((id == CONTID_STANDARD || id == CONTID_CONTROL || id == CONTID_NEGCONTROL || id == CONTID_POSCONTROL)
                && !std::isnan(content->Concentration));
        // A factor of 1 is no dilution. A well with 10 brings up the node, while 1, 0, a negative
        // number or NaN does not.
        dilutions = dilutions || (!std::isnan(content->Dilution) && content->Dilution > 0 && content->Dilution != 1);
        sampleIds = sampleIds || !well->SampleId().isEmpty();
    }
    if (concentrations)
        AddNode(settingsNode(LayoutItemNames[1], settings, ImageConcentrations), NewNodeFlag);
    if (dilutions)
        AddNode(settingsNode(LayoutItemNames[2], settings, ImageDilutions), NewNodeFlag);
    if (sampleIds)
        AddNode(settingsNode(LayoutItemNames[3], settings, ImageSampleIds), NewNodeFlag);
    if (!chain->UsesInjectors())
        return;
    TWorkflowNode* injections = AddNode(settingsNode(LayoutItemNames[4], settings, ImageInjections), NewNodeFlag);
    const TParameterList* parameters = chain->GetParameters();
    const TParameter* pumps = parameters ? parameters->GetParameter(SP_PumpUsed) : nullptr;
    // Pumps count from 0 in the parameters and from 1 in the captions: with pumps 0 and 2 in use
    // the tree shows "Volume 1" and "Volume 3".
    for (int pump = 0; pumps && pump < pumps->ValueCount(); ++pump) {
        bool used = false;
        // The return value tells whether the parameter could be read and the last argument
        // receives it, so both have to be true.
        if (parameters->GetBoolValue(SP_PumpUsed, pump, used) && used)
            AddNode(std::make_unique<TWorkflowNode>(QStringLiteral("Volume %1").arg(pump + 1), injections, ImageVolume,
                        chainId, plates, raw, false, m_rows, -1),
                NewNodeFlag);
    }
}

// Fills the tree for one run. With no existing top node it creates the run node and its settings;
// RebuildChainTree passes the run node it kept, and then only groups and data nodes are added
// below it. Without raw data the method ends once the run and layout nodes are known.
void TWorkflowGUIController::Build(TProcessChain* chain, TWorkflowNode* existingTopNode)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    if (!chain || !source)
        return;
    const int32_t chainId = chain->GetChainID();
    TEvaluationProcess* raw = chain->GetRawDataProcess();
    TWorkflowNode* runNode = existingTopNode;
    TWorkflowNode* layoutNode = nullptr;
    {
        // The braces close the update and the batch before the rows are numbered, so that later
        // steps see the finished node list.
        TUpdate update(*this);
        TTreeDataSource::TNodeListChange batch(*source);
        if (!runNode) {
            auto node = std::make_unique<TWorkflowNode>(
                GetProcessNumberCaption(chain), nullptr, ImageTestRun, chainId, chain, nullptr, false, m_rows, -1);
            runNode = node.get();
            // A run goes in by its own call, since it has no parent and is registered under its
            // chain id, by which GetTestRunNode finds it later.
            source->AddTestRunNode(std::move(node), chainId);
            if (raw)
                AddTestSettingsNodes(raw, runNode, chainId);
        }
        // The node at the layout's place: the first child of the run's first child.
        const std::vector<TSelectableTreeNode*> runChildren = source->Children(runNode);
        // If the first child has no children of its own, that child itself takes the layout's
        // place; with no children at all layoutNode stays null and the row step below is skipped.
        if (!runChildren.empty()) {
            const std::vector<TSelectableTreeNode*> settings = source->Children(runChildren.front());
            layoutNode = AsNode(settings.empty() ? runChildren.front() : settings.front());
        }
        if (!raw)
            return;
        TWorkflowNode* group = source->FindGroupNode(tpRawData, chainId);
        if (!group) {
            group = AddNode(std::make_unique<TWorkflowNode>(GetGroupCaption(raw), runNode, ImageRawData, chainId,
                                groupOf(tpRawData), nullptr, true, m_rows, -1),
                NewNodeFlag);
            // These pointers are not owned. RemoveSubtree strikes them from the list before it
            // deletes the nodes.
            m_rawGroupNodes.push_back(group);
        }
        group->GroupData()->AddProcess(raw);
        AddProcessDataNodes(raw, GetProcessCaption(raw, false), group, chainId, group->Checkable);
        Watch(raw);
        // The chain's order is kept. Raw data was handled above, and processes without results get
        // no node; they matter only for the row choice further down.
        for (int i = 0; i < chain->GetProcessCount(); ++i) {
            TEvaluationProcess* process = chain->GetProcessByIndex(i);
            if (process != raw && process->GetDataCount() > 0)
                AddProcessNode(chain, process);
        }
    }
    if (m_rows) {
        m_rows->Renumber();
        const int visible = m_rows->VisibleCount();
        // The last process without a node of its own; the raw data when every other one has results.
        const TEvaluationProcess* last = raw;
        // Each match overwrites the one before, so the last process without results wins. A run
        // measured as spectra only can have raw data without results, and then it is the raw data
        // itself.
        for (int i = 0; i < chain->GetProcessCount(); ++i)
            if (chain->GetProcessByIndex(i)->GetDataCount() == 0)
                last = chain->GetProcessByIndex(i);
        // The layout takes row 0 when nothing is shown yet, or when a single row is shown and the
        // chosen process has spectra. With two or more visible rows the data keeps its places.
        if (layoutNode && (visible == 0 || (visible == 1 && last && last->Spectra()))) {
            source->AssignRow(source->FindKeyOfNode(layoutNode), 0);
            m_rows->SetRow(0, true, layoutNode);
        }
    }
    // Announced only after the rows are settled, because the step after it shows this run's rows
    // from the nodes' row numbers.
    source->AnnounceChange();
    source->ShowRowsOfChain(chainId);
    FocusNode(runNode);
}

// Adds one finished calculation to a run that already has its node. Build uses it for the
// calculations behind the raw data. A process without results, or a chain without a run node,
// changes nothing.
void TWorkflowGUIController::AddProcessNode(TProcessChain* chain, TEvaluationProcess* process)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    if (!chain || !process || !source || process->GetDataCount() == 0)
        return;
    const int32_t chainId = chain->GetChainID();
    TWorkflowNode* runNode = source->GetTestRunNode(chainId);
    if (!runNode)
        return;
    TWorkflowNode* group = nullptr;
    {
        TUpdate update(*this);
        // One change of the node list for the whole process: each node alone rebuilt the tree's model and restored
        // its selection, and every restore told the window of a new selection.
        TTreeDataSource::TNodeListChange batch(*source);
        // Several process types can map to one group kind, so the search goes by the mapped kind
        // while the image and check box of a new group follow the process's own type.
        const TProcessType kind = GroupKindOf(process->GetProcessType());
        group = source->FindGroupNode(kind, chainId);
        if (!group) {
            const bool checkable = CurveKinds.Contains(process->GetProcessType()) || kind == tpStandardsCalculation;
            group = AddNode(
                std::make_unique<TWorkflowNode>(GetGroupCaption(process), runNode,
                    GroupImageIndex(process->GetProcessType()), chainId, groupOf(kind), nullptr, checkable, m_rows, -1),
                NewNodeFlag);
        }
        // Group membership is kept apart from the tree's parent and child links. Deleting a
        // process has to undo both, as DeleteNodeRecursively does.
        group->GroupData()->AddProcess(process);
        bool checkable = group->Checkable;
        // Data nodes inherit the group's check box except where the first result is not cycle
        // data, since there is no curve to tick. Standards calculations are exempt from that rule.
        // Outside dmPlateAndTable, AddNode replaces this choice by CheckableInMode.
        if (!firstResultIsCycleData(process) && process->GetProcessType() != tpStandardsCalculation)
            checkable = false;
        AddProcessDataNodes(process, GetProcessCaption(process, false), group, chainId, checkable);
        Watch(process);
    }
    // The focus is set after the batch has closed, when the group is part of the finished node
    // list. It goes to the group, not to the new data node.
    FocusNode(group);
}

// Creates the nodes that show a process's results: one node for a single channel and chromatic,
// otherwise a folder with a child for each combination. The row mode decides where they land: mode
// 1 continues at the first free row, mode 2 gives no row, and other modes clear the run's rows and
// start at row 0.
void TWorkflowGUIController::AddProcessDataNodes(
    TEvaluationProcess* process, const QString& caption, TWorkflowNode* parent, int32_t chainId, bool checkable)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    if (!process || !source)
        return;
    const int rowCount = m_rows ? m_rows->Count() : 0;
    const uint8_t mode = m_rows ? m_rows->RowMode : 0;
    int32_t r = 0;
    if (mode == 1) {
        r = source->FirstFreeRow(chainId);
        // When the rows are full, placing starts over at row 0 and takes rows from the nodes that
        // hold them.
        if (r >= rowCount)
            r = 0;
    } else {
        source->ClearRowsOfChain(chainId);
        r = mode == 2 ? -1 : 0;
    }
    if (process->GetDataCount() == 0 && !process->Spectra())
        return;
    // Moves on to the next row and wraps at the end. With 4 rows, six children get rows 0, 1, 2,
    // 3, 0, 1, and the last two displace the first two. In mode 2 the value stays -1.
    auto advance = [&] {
        if (mode == 2)
            return;
        if (++r >= rowCount)
            r = 0;
    };
    auto node = [&](const QString& text, TWorkflowNode* under, int image, TWorkflowNodeData data, int32_t row) {
        return std::make_unique<TWorkflowNode>(
            text, under, image, chainId, std::move(data), process, checkable, m_rows, row);
    };

    // These come first and do not use r, so they take no display row away from the curves.
    AddTemperatureAndSpectrumNodes(process, parent, chainId, checkable);

    const int chromatics = process->GetChromaticCount();
    if (chromatics == 0)
        return;
    const int channels = process->GetChannelCount();
    const bool extended = IsExtendedReaderInUse();
    const TProcessChain* chain = process->Chain();
    const TMessTypID measType = chain ? chain->GetMeasurementType() : MESSID_UNDEF;
    const QString channelA = QStringLiteral("A");

    QString mainCaption = caption;
    // With one channel and one chromatic there will be no child to carry the filter, so it goes
    // into the caption, provided that it says something.
    if (channels == 1 && chromatics == 1 && isRawData(process)) {
        const QString filter = process->GetChromaticFilterText(channelA, 0);
        if (isUsableFilterText(filter))
            mainCaption += QStringLiteral(" (") + filter + QLatin1Char(')');
    } else if (channels > 1 && measType == MESSID_POLAR1 && chromatics == 1) {
        // With a single chromatic, ChannelNodeText leaves the filter out of the polarisation
        // channels' captions, so the folder has to show it.
        mainCaption += QStringLiteral(" (") + process->GetChromaticFilterText(channelA, 0) + QLatin1Char(')');
    }
    // Whoever holds this row gives it up before the new node takes it, so that two nodes of the
    // run do not claim the same row.
    source->ReleaseRow(chainId, r);
    TWorkflowNode* main
        = AddNode(node(mainCaption, parent, ImageDataNode, process->GetDataList({}, {}), r), NewNodeFlag);
    // One channel and one chromatic need nothing more: the node just added holds the whole list.
    // In the other cases it is turned into a folder.
    if (channels == 1 && chromatics == 1)
        return;

    // A folder for the chromatics and channels.
    if (main->RowIndex >= 0)
        source->ReleaseRow(chainId, main->RowIndex);
    // r has not been advanced since the node was made, so the row it gives back goes to the first
    // child. For r = 0 the folder ends with -1 and the first child with row 0.
    main->RowIndex = -1;
    // A folder must carry no data: deleting and row display tell folders from data nodes by what a
    // node holds.
    main->SetData({});
    main->ImageIndex = ImageFolder;
    // Adds a child for one channel and chromatic. The chromatic is asked for by its number from 1,
    // given as text, and the sort text is set before the node goes into the tree so that it can
    // take part in the ordering.
    auto child = [&](const QString& text, const QString& channel, int f, const QString& sortText) {
        source->ReleaseRow(chainId, r);
        auto made = node(text, main, ImageDataNode, process->GetDataList(channel, QString::number(f)), r);
        made->SortText = sortText;
        AddNode(std::move(made), NewNodeFlag);
        advance();
    };
    if (channels == 1) {
        for (int f = 1; f <= chromatics; ++f) {
            // Filter texts are indexed from 0 while the data lists count chromatics from 1, hence
            // the -1 here and the plain f in the call below.
            QString text = QString::fromUtf8(WavelengthPrefix) + process->GetChromaticFilterText(channelA, f - 1);
            if (extended)
                text += QStringLiteral(" [%1]").arg(f);
            // Letters made from the number lead the sort text, which keeps the order of
            // measurement. For spectral measurements the lead is left out, so that the wavelength
            // text itself decides.
            child(text, {}, f, (measType == MESSID_SPECTRO ? QString() : NumberToLetters(f)) + text);
        }
        return;
    }
    const TChannelNames names = process->GetChannels();
    // Channels run inside chromatics. Two chromatics with channels A and B give 1/A, 1/B, 2/A,
    // 2/B, and in row mode 0 with enough rows these take rows 0 to 3.
    for (int f = 1; f <= chromatics; ++f) {
        for (size_t j = 0; j < names.size(); ++j) {
            const QString& channel = names[j].first;
            const QString text
                = ChannelNodeText(process, channel, f, j == 0, chromatics, measType == MESSID_POLAR1, extended);
            // The chromatic's letters lead only where there is more than one chromatic; the
            // channel name follows, so a chromatic's channels stay together.
            child(text, channel, f, (chromatics > 1 ? NumberToLetters(f) : QString()) + channel + text);
        }
    }
}

// The temperature, spectrum, blank corrected spectrum and spectrum calculation nodes of the process.
void TWorkflowGUIController::AddTemperatureAndSpectrumNodes(
    TEvaluationProcess* process, TWorkflowNode* parent, int32_t chainId, bool checkable)
{
    auto node = [&](const QString& text, TWorkflowNode* under, int image, TWorkflowNodeData data, int32_t row) {
        return std::make_unique<TWorkflowNode>(
            text, under, image, chainId, std::move(data), process, checkable, m_rows, row);
    };
    // A null result means that the process has no temperatures. The list is owned and moves into
    // the node. Row -1 keeps it out of the display until someone asks for it.
    if (std::unique_ptr<TEvaluationDataList> temperature = process->GetTemperatureData()) {
        auto made = node(QString::fromUtf8(TemperatureCaption), parent, ImageTemperature, std::move(temperature), -1);
        // The rank puts the temperature node at a fixed place among its siblings, whatever its
        // caption sorts as.
        made->SortRank = 0;
        AddNode(std::move(made), NewNodeFlag);
    }
    // Spectra stay with their process: the node only holds a pointer, which RefreshProcessNodes
    // replaces when the process has rebuilt them. Row -2, like -1, means that no row is taken;
    // ToggleSelectedRow accepts both.
    if (TSpectraDataGroup* spectra = process->Spectra())
        AddNode(node(QString::fromUtf8(SpectrumCaption), parent, ImageSpectrum, spectra, -2), NewNodeFlag);
    if (TSpectraDataGroup* spectra = process->BlankCorrectedSpectra())
        AddNode(
            node(QString::fromUtf8(BlankCorrectedSpectrumCaption), parent, ImageSpectrum, spectra, -2), NewNodeFlag);
    for (int i = 0; i < process->GetSpectrumKineticCalcCount(); ++i) {
        TKinCalcSpectraDataGroup* calc = process->GetSpectrumKineticCalc(i);
        // The cast stores the calculation under its base type, the same way as plain spectra.
        // SpectrumCalc() still tells the two apart, and code that looks for plain spectra has to
        // ask it as well.
        AddNode(node(spectrumCalcCaption(calc), parent, ImageSpectrum, static_cast<TSpectraDataGroup*>(calc), -2),
            NewNodeFlag);
    }
}

// The caption of a channel's node under a chromatic: the polarisation channel, or the wavelength and channel.
QString TWorkflowGUIController::ChannelNodeText(TEvaluationProcess* process, const QString& channel, int f,
    bool firstChannel, int chromatics, bool polarisation, bool extended)
{
    const QString filter = process->GetChromaticFilterText(channel, f - 1);
    QString text;
    if (polarisation) {
        // The first channel gets the first polarisation name and any other the second, regardless
        // of what the channel itself is called.
        text = QString::fromUtf8(PolarisationChannelNames[firstChannel ? 0 : 1]);
        // With one chromatic the folder above already shows the filter, so repeating it here would
        // add nothing.
        if (chromatics > 1) {
            if (!filter.isEmpty() && filter != QLatin1String("-"))
                text += QStringLiteral(" (") + filter + QLatin1Char(')');
            if (extended)
                text += QStringLiteral(" [%1]").arg(f);
        }
    } else {
        // Filter "520" on channel B gives "520 / B" after the prefix. An empty filter or a dash
        // leaves only the channel name.
        text = QString::fromUtf8(WavelengthPrefix)
            + (filter.isEmpty() || filter == QLatin1String("-") ? channel : filter + QStringLiteral(" / ") + channel);
        if (extended && chromatics > 1)
            text += QStringLiteral(" [%1]").arg(f);
    }
    return text;
}

// ---- rebuilding

void TWorkflowGUIController::RebuildTestRunTree(TProcessChain* chain, bool keepSettings)
{
    if (!chain)
        return;
    // Observation stops before the nodes are removed; Build watches the raw data again when it
    // adds the process back.
    Unwatch(chain->GetRawDataProcess());
    RebuildChainTree(chain->GetChainID(), keepSettings);
}

// Empties the run's tree down to its settings branch and builds it again on the same run node, so
// pointers to the run node stay good while pointers to the removed nodes do not.
void TWorkflowGUIController::RebuildChainTree(int32_t chainId, bool keepSettings)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    TWorkflowNode* run = source ? source->GetTestRunNode(chainId) : nullptr;
    if (!run)
        return;
    // The rows hold pointers to nodes that are about to be deleted, so they are emptied first.
    // This empties the whole list, not just the rows of this run.
    for (int row = 0; m_rows && row < m_rows->Count(); ++row)
        m_rows->SetRow(row, false, nullptr);
    const std::vector<TSelectableTreeNode*> children = source->Children(run);
    // Counts down and stops at index 1: with four children the order is 3, 2, 1, and index 0, the
    // settings branch, stays. keepSettings serves as the force argument, without which a node may
    // refuse to go; the first refusal ends the removal.
    for (size_t i = children.size(); i-- > 1;)
        if (!RemoveProcessNodes(AsNode(children[i]), keepSettings))
            break;
    source->AnnounceChange();
    IEngineProcessManager* manager = GetEngineProcessManager();
    TProcessChain* chain = manager ? manager->GetChain(chainId) : nullptr;
    if (!chain)
        return;
    chain->CloseProcessesWithoutData();
    // If the chain is not ready, the run is left with its settings branch alone and can be rebuilt
    // by a later call.
    if (IsChainReady(chain))
        Build(chain, run);
}

// Every removal of nodes in this class goes through here, because m_rawGroupNodes would otherwise
// keep pointers to freed nodes. The list is cleaned first, while the subtree can still be walked.
void TWorkflowGUIController::RemoveSubtree(TWorkflowNode* node, bool keepSettings)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    const std::vector<TSelectableTreeNode*> below = source->Descendants(node);
    std::erase_if(m_rawGroupNodes, [&](const TWorkflowNode* group) {
        return group == node || std::find(below.begin(), below.end(), group) != below.end();
    });
    source->DeleteNode(source->FindKeyOfNode(node), keepSettings);
}

// Gives true when nothing stands in the way of removing further nodes and false when the node
// stays. RebuildChainTree stops at the first false.
bool TWorkflowGUIController::RemoveProcessNodes(TWorkflowNode* node, bool force)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    if (!node || !source)
        return false;
    if (const TProcessGroupNode* group = node->GroupData()) {
        const std::vector<TSelectableTreeNode*> children = source->Children(node);
        for (size_t i = children.size(); i-- > 0;) {
            // Raw data nodes go without further conditions. Children of other groups are asked one
            // by one, last first, and the first that stays ends the loop.
            if (group->GroupKind == tpRawData)
                RemoveSubtree(AsNode(children[i]), false);
            else if (!RemoveProcessNodes(AsNode(children[i]), force))
                break;
        }
        // A group may go only once it is empty, otherwise the nodes that were refused above would
        // be deleted along with it.
        if (source->HasChildren(node))
            return false;
        RemoveSubtree(node, false);
        return true;
    }
    if (node->NodeProcess) {
        const int children = int(source->Children(node).size());
        // Without force, a process node with as many children as its process has results is taken
        // as still up to date and stays. With three results, three children keep it and two let it
        // be removed.
        if (!force && children == node->NodeProcess->GetDataCount())
            return false;
        RemoveSubtree(node, false);
        return true;
    }
    // A node with neither group nor process is left in place, yet counts as no obstacle.
    return true;
}

// ---- deleting and closing

bool TWorkflowGUIController::DeleteNode(TWorkflowNode* node, bool silent)
{
    // Exactly one node must be selected, even when the caller names the node to delete.
    if (SelectedNodes().size() != 1)
        return false;
    // A null node means a deletion from the tree's selection, which is followed by a refresh and a
    // new selection. A caller that passes a node has to see to both itself.
    const bool top = node == nullptr;
    return DeleteNodeRecursively(top ? FirstSelected() : node, silent, top);
}

// Sorts a deletion by what the node holds: groups and raw data have their own methods, and
// calculated processes are closed here through the process manager. A true result means that
// something was removed or at least a display row was given up.
bool TWorkflowGUIController::DeleteNodeRecursively(TWorkflowNode* node, bool silent, bool top)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    // A key below 0 means that the node is not in the tree, so a stale pointer is turned away
    // before anything is read from it.
    if (!node || !source || source->FindKeyOfNode(node) < 0)
        return false;
    // Parent and run are noted now because the node is gone by the time the new selection needs
    // them.
    TWorkflowNode* parent = node->ParentNode();
    TWorkflowNode* run = RunNodeOf(node);

    if (node->GroupData())
        return DeleteGroupNode(node, silent, top, parent, run);

    TEvaluationProcess* process = node->NodeProcess;
    const TEvaluationDataList* list = node->DataList();
    TKinCalcSpectraDataGroup* calc = node->SpectrumCalc();
    const bool dataNode = list || calc;
    if (dataNode) {
        // Data directly below a folder or below the raw data group is part of a measurement, not a
        // process that could be closed.
        const bool parentWithoutData = !parent || !parent->HasData();
        if (parentWithoutData || (parent->GroupData() && isRawData(process)))
            return DeleteRawDataNode(node, silent);
    }
    // Raw data and nodes without a process in a chain cannot be closed, so the most that happens
    // is that a data node leaves its display row.
    if (!process || isRawData(process) || !process->Chain())
        return dataNode && ReleaseNodeRow(source, node);

    TProcessChain* chain = process->Chain();
    const int32_t processId = process->GetID();
    const QString longCaption = GetProcessCaption(process, true);
    // Asked before the question is put to the user, so that nobody confirms a deletion the chain
    // would then refuse.
    if (!chain->CanCloseProcess(processId)) {
        if (!silent)
            Inform(
                QStringLiteral("Process ") + longCaption + QStringLiteral(" is not deletable!\r") + NotDeletableReason,
                DeleteNodeCaption);
        return false;
    }
    if (!silent
        && !AskYesNo(QStringLiteral("Do you really want to delete Process \r") + longCaption, DeleteNodeCaption))
        return false;
    TWorkflowNode* groupNode = parent && parent->GroupData() ? parent : nullptr;
    {
        TUpdate update(*this);
        IEngineProcessManager* manager = GetEngineProcessManager();
        // A refusal (a calculation running, the chain keeping it) leaves the node as it is.
        if (!manager || !manager->CloseProcess(processId, chain->GetChainID()))
            return false;
        if (dataNode)
            ReleaseNodeRow(source, node);
        // Descendants does not include the node itself, so it is added. The leaves' rows are given
        // up while the nodes still exist, because the rows point to them.
        std::vector<TSelectableTreeNode*> subtree = source->Descendants(node);
        subtree.push_back(node);
        for (TSelectableTreeNode* below : subtree)
            if (AsNode(below)->RowIndex >= 0 && !source->HasChildren(below))
                source->ReleaseRow(node->ChainID, AsNode(below)->RowIndex);
        if (groupNode)
            groupNode->GroupData()->RemoveProcess(process);
        RemoveSubtree(node, false);
        // A group without processes has no meaning in the tree, so it goes with its last member.
        // DeleteGroupNode depends on this to get rid of the group node.
        if (groupNode && groupNode->GroupData()->ProcessCount() == 0)
            RemoveSubtree(groupNode, false);
    }
    // Only the outermost call refreshes and selects. When a group is deleted, its members pass
    // false here, so the tree is refreshed once and not for each of them.
    if (top) {
        Refresh();
        SelectAfterDelete(source, parent, run);
    }
    return true;
}

// Deletes the group's processes, last first; those that feed others stay and are named.
bool TWorkflowGUIController::DeleteGroupNode(
    TWorkflowNode* node, bool silent, bool top, TWorkflowNode* parent, TWorkflowNode* run)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    const TProcessGroupNode* group = node->GroupData();
    // Raw data cannot be deleted as a group. The test for an empty group also guards
    // GetProcess(0), which is used for the question below.
    if (group->GroupKind == tpRawData || group->ProcessCount() == 0)
        return false;
    const QString text
        = QStringLiteral("Do you really want to delete Process Group \r") + GetGroupCaption(group->GetProcess(0));
    if (!silent && !AskYesNo(text, DeleteNodeCaption))
        return false;
    bool deleted = false;
    QStringList kept;
    {
        TUpdate update(*this);
        const std::vector<TSelectableTreeNode*> children = source->Children(node);
        // Going backwards matters because a later process may take an earlier one as its source;
        // once the later one is gone, the earlier one can go too.
        for (size_t i = children.size(); i-- > 0;) {
            TWorkflowNode* child = AsNode(children[i]);
            // Made before the attempt, because child is freed when the deletion succeeds.
            const QString caption = GetProcessCaption(child->NodeProcess, true);
            // Members are deleted silently, as the group's question was already answered. A member
            // that is still in the tree afterwards was refused; prepending its caption restores
            // the order of the tree, since the loop runs backwards.
            if (DeleteNodeRecursively(child, true, false))
                deleted = true;
            else if (child->NodeProcess && source->FindKeyOfNode(child) >= 0)
                kept.prepend(caption);
        }
    }
    // Processes that feed others stay; the user is told which.
    if (!kept.isEmpty() && !silent) {
        QStringList lines;
        for (const QString& caption : kept)
            lines << QStringLiteral("Process ") + caption + QStringLiteral(" is not deletable!");
        Inform(lines.join(QLatin1Char('\r')) + QLatin1Char('\r') + NotDeletableReason, DeleteNodeCaption);
    }
    // The group node may be gone by now, so the new selection starts from parent and run, which
    // were noted before the deletion.
    if (top) {
        Refresh();
        SelectAfterDelete(source, parent, run);
    }
    // True as soon as one member went, even if others had to stay.
    return deleted;
}

// A raw data node under a node without data: a wavelength of a spectrum, a spectrum calculation, or only its row.
bool TWorkflowGUIController::DeleteRawDataNode(TWorkflowNode* node, bool silent)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    TEvaluationProcess* process = node->NodeProcess;
    const TEvaluationDataList* list = node->DataList();
    TKinCalcSpectraDataGroup* calc = node->SpectrumCalc();
    auto* raw = dynamic_cast<TRawDataProcess*>(process);
    // Values that are only slices were cut out of a spectrum at one wavelength, and such a
    // wavelength can be taken out of the raw data again. Other measured data is not removed.
    if (list && raw && list->Count() > 0 && list->OnlySlices()) {
        const TChromatic* chromatic = list->GetData(0)->Chromatic();
        // The excitation filter names the wavelength where there is one, otherwise the chromatic's
        // own name does. Without a chromatic the question shows no name.
        const QString name = !chromatic               ? QString()
            : chromatic->ExcitationFilter().isEmpty() ? chromatic->Name()
                                                      : chromatic->ExcitationFilter();
        if (!silent
            && !AskYesNo(QStringLiteral("Do you really want to delete Wavelength \r") + name,
                QStringLiteral("Delete Wavelength")))
            return false;
        const bool released = ReleaseNodeRow(source, node);
        // Copied because rebuilding deletes this node, after which ChainID could no longer be
        // read.
        const int32_t chainId = node->ChainID;
        // While the raw data changes itself, its notifications would refresh nodes that are about
        // to be rebuilt. After a success Build watches it again; after a refusal the code below
        // does.
        Unwatch(raw);
        if (raw->RemoveSpectrumWavelength(list->GetData(0))) {
            RebuildChainTree(chainId, true);
            return true;
        }
        Watch(raw);
        // Nothing was removed, but the row may already have been given up, and the caller learns
        // of that.
        return released;
    }
    if (calc && raw) {
        if (!silent
            && !AskYesNo(QStringLiteral("Do you really want to delete the selected spectrum calculation"),
                QStringLiteral("Delete Spectrum Calculation")))
            return false;
        const bool released = ReleaseNodeRow(source, node);
        Unwatch(raw);
        // The node lets go of the calculation before it is deleted, so that at no point a node
        // points to a freed object. If the deletion is refused, the pointer is put back below.
        node->SetData({});
        if (raw->DeleteSpectrumKineticCalc(calc)) {
            RebuildTestRunTree(raw->Chain(), true);
            return true;
        }
        node->SetData(static_cast<TSpectraDataGroup*>(calc));
        Watch(raw);
        return released;
    }
    return ReleaseNodeRow(source, node);
}

// A data node gives up its row as part of the deletion: only once a question was answered Yes, or when no question
// follows, so that No leaves plate, legend and table as they were.
bool TWorkflowGUIController::ReleaseNodeRow(TWorkflowTreeDataSource* source, TWorkflowNode* node)
{
    // Both -1 and -2 mean that no row is held, so there is nothing to give up.
    if (node->RowIndex < 0)
        return false;
    source->ReleaseRow(node->ChainID, node->RowIndex);
    return true;
}

// After a deletion from the tree: the parent is selected, or the run where the parent went.
void TWorkflowGUIController::SelectAfterDelete(
    TWorkflowTreeDataSource* source, TWorkflowNode* parent, TWorkflowNode* run)
{
    // The parent may have been deleted together with its last process, so it is looked up in the
    // tree before it is used; the run is the fallback and is checked the same way.
    TWorkflowNode* target = parent && source->FindKeyOfNode(parent) >= 0 ? parent : run;
    if (target && source->FindKeyOfNode(target) >= 0)
        SelectNode(target);
}

// Answers whether DeleteNode would have something to delete, without asking or changing anything.
// Its conditions mirror those of DeleteNodeRecursively, so a change in one needs the same change
// in the other.
bool TWorkflowGUIController::CanDeleteSelected() const
{
    const std::vector<TSelectableTreeNode*> selected = SelectedNodes();
    if (selected.size() != 1)
        return false;
    const TWorkflowNode* node = AsNode(selected.front());
    if (const TProcessGroupNode* group = node->GroupData())
        return group->GroupKind != tpRawData;
    if (node->SpectrumCalc())
        return true;
    const TWorkflowNode* parent = node->ParentNode();
    const TEvaluationDataList* list = node->DataList();
    // The same test that sends a node to DeleteRawDataNode. Only wavelengths cut from a spectrum
    // qualify there; giving up a row does not count as deleting.
    if (list && (!parent || !parent->HasData() || (parent->GroupData() && isRawData(node->NodeProcess))))
        return list->Count() > 0 && list->OnlySlices();
    const TEvaluationProcess* process = node->NodeProcess;
    const TProcessChain* chain = process ? process->Chain() : nullptr;
    // A calculated process can go as long as no other process in the chain takes it as its source.
    return chain && !isRawData(process) && !chain->IsSourceOfAnyProcess(process->GetID());
}

// Takes the selected run out of the tree and, unless keepChain is set, deletes its chain as well.
// Returns true when no run is left in the tree.
bool TWorkflowGUIController::CloseTestRun(bool keepChain)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    const std::vector<TSelectableTreeNode*> selected = SelectedNodes();
    if (!source || selected.size() != 1)
        return false;
    for (int row = 0; m_rows && row < m_rows->Count(); ++row)
        m_rows->SetRow(row, false, nullptr);
    TWorkflowNode* run = RunNodeOf(AsNode(selected.front()));
    if (!run)
        return false;
    // Noted because the run node is freed in the block below, while the chain is deleted only
    // after it.
    const int32_t chainId = run->ChainID;
    {
        TUpdate update(*this);
        // A kept chain is built again and keeps its statistic and limits.
        if (keepChain)
            source->FreeScanCells(chainId);
        else
            source->ForgetScanSettings(chainId);
        // Comes before both removals, so that the end of the processes sends no notification for
        // nodes that no longer exist. It also has to find the chain alive to take the observer off
        // its processes.
        UnwatchChain(chainId);
        RemoveSubtree(run, keepChain);
    }
    // The nodes are gone by this point, so none is left pointing to a process of the chain being
    // deleted.
    if (!keepChain)
        if (IEngineProcessManager* manager = GetEngineProcessManager())
            manager->DeleteChain(chainId);
    const std::vector<TSelectableTreeNode*> tops = source->Children(nullptr);
    if (!tops.empty())
        SelectNode(AsNode(tops.front()));
    Refresh();
    Repaint();
    return tops.empty();
}

// ---- following the processes

void TWorkflowGUIController::SourceCleared(int32_t id)
{
    // A notification that arrives here directly carries only a process id, so it is taken to
    // concern the current run. TChainObserver supplies the run itself and does not depend on which
    // one is current.
    if (const TProcessChain* chain = CurrentChain())
        RefreshProcessNodes(chain->GetChainID(), id, true);
}

void TWorkflowGUIController::SourceChanged(int32_t id)
{
    if (const TProcessChain* chain = CurrentChain())
        RefreshProcessNodes(chain->GetChainID(), id, false);
}

void TWorkflowGUIController::SourceDestroyed(int32_t id)
{
    if (const TProcessChain* chain = CurrentChain())
        ProcessDestroyed(chain->GetChainID(), id);
}

void TWorkflowGUIController::ProcessDestroyed(int32_t chainId, int32_t processId)
{
    // The lists are emptied first, while the nodes still point to the process and can be found by
    // its id.
    RefreshProcessNodes(chainId, processId, true);
    TWorkflowTreeDataSource* source = GetDataSource();
    TWorkflowNode* run = source ? source->GetTestRunNode(chainId) : nullptr;
    if (!run)
        return;
    // The nodes keep their identity but forget the process that is going away.
    for (TWorkflowNode* node : TopNodesOfProcess(run, processId)) {
        // Kept in a local because the loop below sets the node's own pointer to null, and the
        // group still needs the value to drop its entry.
        TEvaluationProcess* process = node->NodeProcess;
        std::vector<TSelectableTreeNode*> subtree = source->Descendants(node);
        subtree.push_back(node);
        for (TSelectableTreeNode* item : subtree) {
            TWorkflowNode* n = AsNode(item);
            // Called for its side effect: it builds and stores the id while the process is still
            // there to supply its name. Afterwards the id can no longer be made, and the node's
            // settings are kept under it.
            n->GetUniqueId();
            if (n->NodeProcess == process)
                n->NodeProcess = nullptr;
        }
        if (TWorkflowNode* parent = node->ParentNode(); parent && parent->GroupData())
            parent->GroupData()->RemoveProcess(process);
    }
}

// Shown means ticked while the tree has check boxes, and holding a display row while it has none.
bool TWorkflowGUIController::IsShown(const TWorkflowNode* node) const
{
    return ShowCheckBoxes() ? node->Checked : node->RowIndex >= 0;
}

// Finds the topmost nodes of a process. A match is not searched further, so for a folder with four
// wavelengths only the folder is returned; callers reach the rest through Descendants.
TWorkflowNodeArray TWorkflowGUIController::TopNodesOfProcess(TWorkflowNode* runNode, int32_t processId) const
{
    TWorkflowNodeArray found;
    std::vector<TWorkflowNode*> pending {runNode};
    while (!pending.empty()) {
        TWorkflowNode* current = pending.back();
        pending.pop_back();
        const std::vector<TSelectableTreeNode*> children = GetDataSource()->Children(current);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            TWorkflowNode* child = AsNode(*it);
            // Settings nodes carry the raw data process too; without the last condition they would
            // be treated as its data nodes and get its caption.
            if (child->NodeProcess && child->NodeProcess->GetID() == processId && !child->PlateManagerData())
                found.push_back(child);
            else
                pending.push_back(child);
        }
    }
    return found;
}

// A changed calculation may have another name (another source or control): its nodes' settings follow the name the
// run reopens with, or the checks and rows made before Save All would be stored under the old one and lost. The ids
// below it are rewritten from their old text with the new name, never rebuilt from the nodes' data: a spectra group a
// node held may already be gone.
void TWorkflowGUIController::RenewIdentities(TWorkflowNode* node)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    TEvaluationProcess* process = node->NodeProcess;
    TWorkflowNode* parent = node->ParentNode();
    const QString kept = node->UniqueId;
    if (!source || !process || !parent || kept.isEmpty() || IsSpectrumCaption(node->Caption))
        return;
    // An empty id makes GetUniqueId build a new one. The old id is put back at once, so that the
    // early returns below leave the node as it was and nothing changes before the settings are
    // unregistered.
    node->UniqueId.clear();
    node->GetUniqueId();
    const QString fresh = node->UniqueId; // empty when it could not be built
    node->UniqueId = kept;
    // An id consists of the parent's id, a colon with a blank, and the node's own part, which
    // begins with the process name. The checks below make sure that both the old and the new id
    // have this form.
    const QString lead = parent->UniqueId + QStringLiteral(": ");
    const QString newName = process->GetFullName();
    if (fresh.isEmpty() || fresh == kept || !kept.startsWith(lead) || !fresh.startsWith(lead + newName))
        return;
    // With lead "P: ", new name "New", new id "P: New s" and old id "P: Old s", the suffix is " s"
    // and what remains of the old id is "Old". This is how the earlier name is recovered, since
    // the process only knows its present one.
    const QString suffix = fresh.mid(lead.size() + newName.size());
    // The length test keeps lead and suffix from overlapping in a short id, which would give the
    // old name a negative length.
    if (!kept.endsWith(suffix) || kept.size() < lead.size() + suffix.size())
        return;
    const QString oldName = kept.mid(lead.size(), kept.size() - lead.size() - suffix.size());

    // Collects the new ids without touching the nodes, because renewedId still reads the old ids
    // of the parents. It starts with the top node, where the recursion ends.
    std::map<TWorkflowNode*, QString> renewed {{node, fresh}};
    // Works out a node's new id from that of its parent, so the order in which nodes are visited
    // does not matter. Results are stored, and no parent is worked out twice.
    std::function<QString(TWorkflowNode*)> renewedId = [&](TWorkflowNode* n) -> QString {
        if (auto found = renewed.find(n); found != renewed.end())
            return found->second;
        TWorkflowNode* up = n->ParentNode();
        const QString upLead = (up ? up->UniqueId : QString()) + QStringLiteral(": ");
        // An id that does not extend its parent's was not built by this scheme and is kept
        // unchanged.
        if (!up || !n->UniqueId.startsWith(upLead))
            return renewed[n] = n->UniqueId;
        QString own = n->UniqueId.mid(upLead.size());
        // Only nodes of the renamed process begin with its name; others take over the parent's new
        // id and keep their own part.
        if (n->NodeProcess == process && own.startsWith(oldName))
            own = newName + own.mid(oldName.size());
        QString id = renewedId(up) + QStringLiteral(": ") + own;
        return renewed[n] = id;
    };
    std::vector<TSelectableTreeNode*> subtree = source->Descendants(node);
    for (TSelectableTreeNode* item : subtree)
        renewedId(AsNode(item));
    // Put in front so that the list runs from the top down. It is read backwards for
    // unregistering, children before parents, and forwards for registering.
    subtree.insert(subtree.begin(), node);
    IKivoFormSettings* settings = GetKivoFormSettings();
    // Unregistered under the old ids, then renamed, then registered under the new ones. With the
    // ids changed first, the settings could not be matched to the entries they were stored as.
    if (settings)
        for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
            settings->UnregisterNodeSettings(AsNode(*it));
    for (auto& [n, id] : renewed)
        n->UniqueId = id;
    if (settings)
        for (TSelectableTreeNode* item : subtree)
            settings->RegisterNodeSettings(AsNode(item));
}

// Brings a process's nodes up to date after a notification. With emptyLists the lists are cleared
// in place and captions and ids stay; otherwise captions, data and, for the current run, ids are
// renewed. The views are redrawn only if one of the nodes is shown.
void TWorkflowGUIController::RefreshProcessNodes(int32_t chainId, int32_t processId, bool emptyLists)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    TWorkflowNode* run = source ? source->GetTestRunNode(chainId) : nullptr;
    if (!run)
        return;
    bool redraw = false;
    {
        TUpdate update(*this);
        for (TWorkflowNode* node : TopNodesOfProcess(run, processId)) {
            TEvaluationProcess* process = node->NodeProcess;
            std::vector<TSelectableTreeNode*> below = source->Descendants(node);
            // Determined before any data is exchanged and summed up over all matching nodes, so
            // one shown child is enough for a redraw.
            redraw = redraw || IsShown(node)
                || std::any_of(below.begin(), below.end(), [this](auto* n) { return IsShown(AsNode(n)); });
            // Temperature and spectrum nodes carry fixed captions by which they are recognised
            // further down, so they must not receive the process's name.
            if (!emptyLists && node->Caption != QLatin1String(TemperatureCaption) && !IsSpectrumCaption(node->Caption))
                node->SetCaption(GetProcessCaption(process, false));
            // A node without children holds the data itself. A folder holds none, so there only
            // the nodes below it are updated.
            if (below.empty())
                below.push_back(node);
            for (TSelectableTreeNode* item : below) {
                TWorkflowNode* dataNode = AsNode(item);
                TEvaluationDataList* list = dataNode->DataList();
                if (!list) {
                    // Spectra are rebuilt by their process; the node follows. The blank-corrected ones may be gone
                    // (a layout without blanks drops them): the node's pointer is replaced without being read.
                    if (emptyLists || !dataNode->SpectraData())
                        continue;
                    // A null pointer is a valid outcome here and leaves the node empty until the
                    // process has such spectra again. Plain spectra are replaced only if there are
                    // new ones, and calculated spectra are left alone.
                    if (dataNode->Caption == QLatin1String(BlankCorrectedSpectrumCaption))
                        dataNode->SetData(process->BlankCorrectedSpectra());
                    else if (TSpectraDataGroup* spectra = process->Spectra(); spectra && !dataNode->SpectrumCalc())
                        dataNode->SetData(spectra);
                    continue;
                }
                if (emptyLists) {
                    list->Clear();
                    continue;
                }
                // Copied because SetData replaces the list these texts belong to. They are the
                // query the list was made with, so the same channel and chromatic are fetched
                // again.
                const QString channel = list->ChannelText;
                const QString chromatic = list->ChromaticText;
                std::unique_ptr<TEvaluationDataList> fresh
                    = list->Temperature ? process->GetTemperatureData() : process->GetDataList(channel, chromatic);
                // When the process has nothing to offer, the node gets an empty list instead of
                // none, so it remains a data node.
                dataNode->SetData(fresh ? TWorkflowNodeData(std::move(fresh))
                                        : TWorkflowNodeData(std::make_unique<TEvaluationDataList>()));
            }
            // Ids are renewed only for the run that is current at the moment; the nodes of other
            // runs keep theirs.
            if (const TProcessChain* current = CurrentChain();
                !emptyLists && current && current->GetChainID() == chainId)
                RenewIdentities(node);
        }
        source->AnnounceChange();
    }
    // Runs after the update has closed, and for both kinds of refresh. The redraw callback is
    // optional and follows only if something shown has changed.
    Repaint();
    if (redraw && OnRedraw)
        OnRedraw();
}

// ---- the plate view's data source

bool TWorkflowGUIController::GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex,
    TRowContent& rowContent, double& minValue, double& maxValue, bool& deactivated, bool spectrumMode, bool withUnits,
    bool useSelMode, uint8_t selMode, int32_t plateIndex)
{
    // The last field is taken from selMode, where any value but 0 counts as true, or from the
    // tree's check box state when the caller does not specify a mode.
    TWellLinesRequest request {ShownNode(), nullptr, col, row, plateIndex, spectrumMode, withUnits,
        useSelMode ? selMode != 0 : ShowCheckBoxes()};
    return RequestLines(request, lines, groupColorIndex, rowContent, minValue, maxValue, deactivated);
}

bool TWorkflowGUIController::GetCycleValues(int32_t col, int32_t row, int32_t cycle, TLines& lines,
    int32_t& groupColorIndex, TRowContent& rowContent, double& minValue, double& maxValue, bool& deactivated)
{
    // The same question as GetValues for plate 0, limited to one cycle and leaving units and check
    // boxes out of account.
    TWellLinesRequest request {ShownNode(), nullptr, col, row, 0, false, false, false};
    request.OnlyCycle = cycle;
    return RequestLines(request, lines, groupColorIndex, rowContent, minValue, maxValue, deactivated);
}

bool TWorkflowGUIController::CycleValuesKey(std::vector<uint64_t>& key)
{
    // What GetCycleValues asks: the store, the selection, the shown node and the well-scan filter.
    TWorkflowTreeDataSource* source = GetDataSource();
    // The key describes what an answer of GetCycleValues depends on, so equal keys stand for equal
    // answers. False means that no key can express it.
    const TWorkflowNode* shown = ShownNode();
    const bool asked = source && FirstSelected() && shown;
    key.push_back(uint64_t(quintptr(source)));
    key.push_back(asked ? 1 : 0);
    // Without source, selection or shown node RequestLines refuses anyway, so the two entries
    // added so far are a complete key.
    if (!asked)
        return true;
    // The same condition under which RequestLines sets the filter. What a filter function lets
    // through cannot be read from outside, so no key is offered.
    if (m_displayMode == dmPlateAndTable && !m_ignoreSelMode && ChannelChromFilter)
        return false;
    return source->CycleValuesKey(shown, key);
}

bool TWorkflowGUIController::GetTableCycleValues(int32_t col, int32_t row, int32_t cycle, TLines& lines,
    int32_t& groupColorIndex, TRowContent& rowContent, double& minValue, double& maxValue, bool& deactivated)
{
    // Differs from GetCycleValues in one flag only: here the values come with their units.
    TWellLinesRequest request {ShownNode(), nullptr, col, row, 0, false, true, false};
    request.OnlyCycle = cycle;
    return RequestLines(request, lines, groupColorIndex, rowContent, minValue, maxValue, deactivated);
}

bool TWorkflowGUIController::GetValuesForNodes(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex,
    TRowContent& rowContent, double& minValue, double& maxValue, bool& deactivated, bool spectrumMode, bool withUnits,
    const TWorkflowNodeArray& nodes, int32_t plateIndex)
{
    // The node list takes the place of the shown node. Only its address goes into the request, so
    // the list has to last until the call returns, which it does here.
    TWellLinesRequest request {nullptr, &nodes, col, row, plateIndex, spectrumMode, withUnits, false};
    return RequestLines(request, lines, groupColorIndex, rowContent, minValue, maxValue, deactivated);
}

// The single way from the views' questions to the data source; the methods above differ only in
// the request they put together. False leaves the output arguments untouched.
bool TWorkflowGUIController::RequestLines(const TWellLinesRequest& request, TLines& lines, int32_t& groupColorIndex,
    TRowContent& rowContent, double& minValue, double& maxValue, bool& deactivated)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    // A selection is required even when the request names its own nodes.
    if (!source || !FirstSelected() || (!request.TreeNode && !request.NodeList))
        return false;
    // Set anew for each request, including to null, so that a filter from an earlier mode does not
    // stay in force.
    source->ScanFilter = m_displayMode == dmPlateAndTable && !m_ignoreSelMode ? ChannelChromFilter : nullptr;
    TWellLinesResult result;
    source->GetValuesForWell(request, lines, rowContent, result);
    // The group arrives as letters and is turned into the number by which the views pick a colour.
    groupColorIndex = LettersToNumber(result.GroupText);
    minValue = result.Minimum;
    maxValue = result.Maximum;
    deactivated = result.WellUnused;
    return true;
}

std::optional<QStringList> TWorkflowGUIController::GetWellInfos(int32_t col, int32_t row, int32_t plateIndex)
{
    QStringList infos;
    const TProcessChain* chain = CurrentChain();
    // Readiness is tested before the plate manager is used, because the call behind it goes
    // through the pointer without a test of its own.
    const TPlate* plate = IsChainReady(chain) ? chain->PlateManager()->GetPlate(plateIndex) : nullptr;
    const TWell* well = plate ? plate->GetWellAt(row, col) : nullptr;
    if (!well)
        return infos;
    if (const TContent* content = well->Content(); content && content->ContentId() != CONTID_UNDEF) {
        // The first character of the content's name is dropped because the full content name takes
        // its place: "S1" contributes only the "1".
        const QString text
            = QString::fromUtf8(ContentNames[content->ContentId()]) + QLatin1Char(' ') + content->Name().mid(1);
        if (!text.trimmed().isEmpty())
            infos << text;
    }
    if (!well->SampleId().isEmpty())
        infos << well->SampleId();
    return infos;
}

void TWorkflowGUIController::SetValue(TWellScanningValue* cell, TStatCalc method)
{
    if (OnSetValueCell)
        OnSetValueCell(cell);
    SetScanStatisticOfCurrentRun(method);
}

// ---- process lists

TProcessList TWorkflowGUIController::GetChainProcesses(int32_t chainNumber)
{
    // Each process is listed once, in the order in which its first node appears, although many
    // nodes can share it.
    TProcessList processes;
    if (!GetDataSource())
        return processes;
    for (const TWorkflowNode* node : GetDataSource()->NodesOfChain(chainNumber))
        if (node->NodeProcess && std::find(processes.begin(), processes.end(), node->NodeProcess) == processes.end())
            processes.push_back(node->NodeProcess);
    return processes;
}

TProcessCaptionList TWorkflowGUIController::GetChainProcessList(
    TProcessChain* chain, const TProcessTypes& allowed, bool needsData, bool needsCycles, bool leaveOutBaseline)
{
    // The flags change their order on the way: baseline, cycles, data. They are all bool, so a
    // mix-up would compile without a word.
    return GetProcessesOfTypes(chain, allowed, leaveOutBaseline, needsCycles, needsData);
}

TProcessCaptionList TWorkflowGUIController::GetProcessesOfTypes(
    TProcessChain* chain, const TProcessTypes& types, bool excludeBaseline, bool curvesOnly, bool withData) const
{
    TProcessCaptionList list;
    for (TEvaluationProcess* process : ProcessesOfTypes(chain, types, excludeBaseline, curvesOnly, withData))
        list.emplace_back(GetProcessCaption(process, true), process);
    return list;
}

// Filters the processes that have nodes in the tree, not those of the chain, so a calculation
// without results does not appear. The conditions are combined, and the result keeps the order of
// the tree.
TProcessList TWorkflowGUIController::ProcessesOfTypes(
    TProcessChain* chain, const TProcessTypes& types, bool excludeBaseline, bool curvesOnly, bool withData) const
{
    TProcessList list;
    if (!chain || !GetDataSource())
        return list;
    std::vector<TEvaluationProcess*> seen;
    for (const TWorkflowNode* node : GetDataSource()->NodesOfChain(chain->GetChainID())) {
        TEvaluationProcess* process = node->NodeProcess;
        if (!process || std::find(seen.begin(), seen.end(), process) != seen.end())
            continue;
        // Noted before the tests, so a rejected process is not examined again for each of its
        // other nodes.
        seen.push_back(process);
        if (!types.Contains(process->GetProcessType()) || (excludeBaseline && process->BaselineRange()))
            continue;
        const TEvaluationData* first = process->GetData(0);
        if (withData && (!first || first->DataGroupCount() == 0))
            continue;
        if (curvesOnly) {
            const bool spectra = !withData && process->Spectra() && process->Spectra()->CycleCount() > 1;
            // A curve needs at least two values in the first group, so an endpoint with one value
            // is left out. Spectra over more than one cycle count as well, but not when results
            // are demanded, because spectra are not results.
            const bool curve = first && first->DataGroupCount() > 0 && first->GetDataGroup(0)->DataCount() >= 2;
            if (!spectra && !curve)
                continue;
        }
        list.push_back(process);
    }
    return list;
}

// ---- the tree

void TWorkflowGUIController::SetShowCheckBoxes(bool show)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    // Every page switch sets it: the tree is told of a change (repainted, its names column refitted) only when there
    // is one.
    if (show == ShowCheckBoxes() && (!source || source->ShowCheckBoxes == show))
        return;
    // Set before the base class is called, so that the source already has the new state when the
    // tree repaints.
    if (source)
        source->ShowCheckBoxes = show;
    TTreeGUIController::SetShowCheckBoxes(show);
}

void TWorkflowGUIController::SetDisplayMode(uint8_t mode)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    if (mode == m_displayMode)
        return;
    m_displayMode = mode;
    // The plate and table page leaves the check boxes as the last chart page set them. AddNode
    // makes the same exception for new nodes.
    if (mode == dmPlateAndTable || !source)
        return;
    TUpdate update(*this);
    for (int i = 0; i < source->Count(); ++i) {
        TWorkflowNode* node = source->GetWorkflowNode(i);
        node->Checkable = CheckableInMode(*node, mode);
    }
    source->AnnounceChange();
}

// Decides by a node's kind whether a chart page offers it a check box. Groups answer with their
// own kind, so they can be judged before a process has joined; run and settings nodes are turned
// down.
bool TWorkflowGUIController::CheckableInMode(const TWorkflowNode& node, uint8_t mode) const
{
    const TWorkflowTreeDataSource* source = GetDataSource();
    if (node.PlateManagerData() || !source)
        return false;
    TProcessType kind = tpUnknown;
    if (const TProcessGroupNode* group = node.GroupData())
        kind = group->GroupKind;
    else if (node.NodeProcess)
        kind = node.NodeProcess->GetProcessType();
    else
        return false;
    switch (mode) {
    case dmSignalCurves:
        // Nodes that belong to spectra are excluded, as is a process whose first result is not
        // cycle data. Groups have no process and pass that last test.
        return CurveKinds.Contains(kind) && !source->GetSpectraGroupOfNode(&node, false)
            && (!node.NodeProcess || firstResultIsCycleData(node.NodeProcess));
    case dmSpectrum: {
        const TEvaluationDataList* list = node.DataList();
        // Any raw data node will do except the temperature; a folder or group without a list
        // passes as well.
        return kind == tpRawData && !(list && list->Temperature);
    }
    case dmEnzymeKinetics:
        return kind == tpEnzymKinetic;
    default:
        return kind == tpStandardsCalculation;
    }
}

int TWorkflowGUIController::GetStyleCode(const TSelectableTreeNode* node)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    int code = 0;
    if (!source)
        return code;
    // A run node counts as selected when the selection lies anywhere below it, while other nodes
    // must be selected themselves. With nothing selected the code stays 0.
    const bool runNode = source->IsTestRunNode(node);
    for (TSelectableTreeNode* selected : SelectedNodes()) {
        if (runNode)
            code = node == selected || node == RunNodeOf(AsNode(selected)) ? StyleSelectedCat : StyleUnselectedCat;
        else
            code = node == selected ? StyleSelectedRow : StyleUnselectedRow;
    }
    return code;
}

QString TWorkflowGUIController::GetHintText(TWorkflowNode* node) const
{
    if (SelectedNodes().empty() || !node)
        return QStringLiteral(" ");
    // Only a top node with a chain is described by its run; the identification numbers are added
    // to its caption.
    if (const TProcessChain* chain = node->ChainData(); chain && !node->Parent)
        return node->Caption + QLatin1Char(' ') + chain->FormatIDNumbers(-1);
    const TEvaluationProcess* process = node->NodeProcess;
    if (node->PlateManagerData() || !process || node->Caption == QLatin1String(TemperatureCaption)
        || IsSpectrumCaption(node->Caption))
        return node->Caption;
    QString text = GetProcessCaption(process, true);
    const TEvaluationDataList* list = node->DataList();
    // A filter can be named only for a single result. A folder or a list of several has no single
    // filter, and the text then ends with the process caption.
    const TEvaluationData* item = list && list->Count() == 1 ? list->GetData(0) : nullptr;
    const int chromatic = item && item->Chromatic() ? item->Chromatic()->Index() : 0;
    if (!item || !isUsableFilterText(process->GetChromaticFilterText(item->GetChannelName(), chromatic)))
        return text;
    text += QLatin1Char(' ');
    // Tells whether the bracket is already open, since either part can come alone. Chromatic index
    // 1 of three on channel B gives "(No. 2 B)", with one channel "(No. 2)", and with one
    // chromatic "(B)".
    bool opened = false;
    if (process->GetChromaticCount() >= 2) {
        text += QStringLiteral(" (No. ") + QString::number(chromatic + 1);
        opened = true;
    }
    if (process->GetChannelCount() >= 2) {
        text += (opened ? QStringLiteral(" ") : QStringLiteral(" (")) + item->GetChannelName();
        opened = true;
    }
    if (opened)
        text += QLatin1Char(')');
    return text;
}

// Returns the process a command can act on. Raw data does not count, except through a spectrum
// calculation, which belongs to the raw data process. One node must be selected even if the caller
// passes another.
TEvaluationProcess* TWorkflowGUIController::GetSelectedProcess(TWorkflowNode* node) const
{
    const std::vector<TSelectableTreeNode*> selected = SelectedNodes();
    if (selected.size() != 1)
        return nullptr;
    if (!node)
        node = AsNode(selected.front());
    if (node->GroupData() || node->PlateManagerData() || node->ChainData())
        return nullptr;
    TEvaluationProcess* process = node->NodeProcess;
    if (node->SpectrumCalc())
        return process;
    return process && !isRawData(process) ? process : nullptr;
}

TEvaluationData* TWorkflowGUIController::GetSelectedDataItem() const
{
    const TWorkflowNode* node = FirstSelected();
    const TEvaluationDataList* list = node ? node->DataList() : nullptr;
    return list && list->Count() == 1 ? list->GetData(0) : nullptr;
}

TPlate* TWorkflowGUIController::GetSelectedSettingsPlate(int& kind) const
{
    // Stays -1 for settings nodes without a kind of their own, such as the layout. The plate is
    // returned for those too, so callers have to look at both values.
    kind = -1;
    const TWorkflowNode* node = FirstSelected();
    TPlateManager* plates = node ? node->PlateManagerData() : nullptr;
    if (!plates)
        return nullptr;
    switch (node->ImageIndex) {
    case ImageConcentrations:
        kind = 1;
        break;
    case ImageDilutions:
        kind = 0;
        break;
    case ImageInjections:
        kind = 2;
        break;
    default:
        break;
    }
    return plates->GetPlate(0);
}

// Unlike CanDeleteSelected, this does not care whether other processes depend on the node, since a
// change keeps the process in its place.
bool TWorkflowGUIController::CanChangeSelected() const
{
    const std::vector<TSelectableTreeNode*> selected = SelectedNodes();
    if (selected.size() != 1)
        return false;
    const TWorkflowNode* node = AsNode(selected.front());
    if (node->SpectrumCalc())
        return true;
    if (node->GroupData() || node->PlateManagerData())
        return false;
    const TEvaluationProcess* process = node->NodeProcess;
    if (!process || isRawData(process))
        return false;
    // Of the corrections only those with a baseline range qualify; other process types have no
    // such condition.
    return process->GetProcessType() != tpCorrections || process->BaselineRange();
}

TProcessChain* TWorkflowGUIController::SwitchToNodeTestRun(TWorkflowNode* node, TWorkflowNode* previous)
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    if (!node || !manager)
        return nullptr;
    const int32_t current = manager->GetCurrentChainID();
    // Null means that no switch was needed. The previous node is included because the current run
    // may already be the right one while the tree still came from another.
    if (node->ChainID == current && (!previous || previous->ChainID == current))
        return nullptr;
    // Collected before the current id changes, while the run being left is still the current one.
    if (IKivoFormSettings* settings = GetKivoFormSettings())
        settings->CollectTestRunSettings();
    manager->SetCurrentChainID(node->ChainID);
    if (Model())
        Model()->FocusNode(node, false);
    return manager->GetChain(node->ChainID);
}

TWorkflowNode* TWorkflowGUIController::LastLeaf(TWorkflowNode* node) const
{
    for (;;) {
        const std::vector<TSelectableTreeNode*> children = GetDataSource()->Children(node);
        if (children.empty())
            return node;
        // Follows the last child at each level. A node without children is its own last leaf.
        node = AsNode(children.back());
    }
}

void TWorkflowGUIController::SelectNode(TWorkflowNode* node)
{
    if (Model())
        Model()->FocusNode(node, true);
}

// Brings a node into view within its run and selects it. A node that is not in the tree is
// ignored, so callers may pass one that has just been removed.
void TWorkflowGUIController::FocusNode(TWorkflowNode* node)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    if (!node || !source || source->FindKeyOfNode(node) < 0)
        return;
    {
        TUpdate update(*this);
        TWorkflowNode* run = RunNodeOf(node);
        if (ITreeView* view = TreeList()) {
            // The node is made visible first, then the run's last leaf, so as much of the run as
            // possible comes into view. The selection waits until the update has closed.
            view->MakeVisible(node);
            if (run) {
                view->Expand(run, true);
                view->MakeVisible(LastLeaf(run));
                view->Expand(run, false);
            }
        }
    }
    SelectNode(node);
}

// Returns the first match in the order of the tree, so where several nodes fit, the topmost one
// wins. Null without a match or a source.
TWorkflowNode* TWorkflowGUIController::FindNodeInRun(
    int32_t chainId, const std::function<bool(TWorkflowNode*)>& match) const
{
    if (!GetDataSource())
        return nullptr;
    for (TWorkflowNode* node : GetDataSource()->NodesOfChain(chainId))
        if (match(node))
            return node;
    return nullptr;
}

void TWorkflowGUIController::FocusNodeOfCurrentRun(TWorkflowNode* node)
{
    const TProcessChain* chain = CurrentChain();
    // Nodes of another run are ignored, because selecting one would take the user away from the
    // current run. The source is not tested itself: a null node, which is what a search without a
    // source yields, ends the line earlier.
    if (!node || !chain || node->ChainID != chain->GetChainID() || GetDataSource()->FindKeyOfNode(node) < 0)
        return;
    if (ITreeView* view = TreeList(); view && GetDataSource()->HasChildren(node) && !view->IsExpanded(node))
        view->Expand(node, false);
    SelectNode(node);
}

void TWorkflowGUIController::FocusTestRunNode(int32_t chainId)
{
    TWorkflowNode* run = GetDataSource() ? GetDataSource()->GetTestRunNode(chainId) : nullptr;
    if (!run)
        return;
    if (ITreeView* view = TreeList(); view && GetDataSource()->HasChildren(run) && !view->IsExpanded(run))
        view->Expand(run, false);
    SelectNode(run);
}

void TWorkflowGUIController::FocusNodeOfData(const TEvaluationData* item)
{
    const TProcessChain* chain = CurrentChain();
    if (!chain || !item)
        return;
    FocusNodeOfCurrentRun(FindNodeInRun(chain->GetChainID(), [item](TWorkflowNode* node) {
        const TEvaluationDataList* list = node->DataList();
        return list && list->IndexOf(item) >= 0;
    }));
}

void TWorkflowGUIController::FocusProcessNode(const TEvaluationProcess* process, bool keepSelected)
{
    const TProcessChain* chain = CurrentChain();
    if (!chain || !process)
        return;
    const auto ofProcess = [process](const TWorkflowNode* node) {
        // Settings nodes share the raw data process and stand before its data nodes, so without
        // these conditions the search would stop at them.
        return node->NodeProcess == process && node->Caption != QLatin1String(TemperatureCaption)
            && !node->PlateManagerData();
    };
    // With keepSelected, a selection that already belongs to the process is left where it is, for
    // instance on one wavelength, and does not jump up to the folder.
    if (const TWorkflowNode* selected = FirstSelected();
        keepSelected && selected && selected->ChainID == chain->GetChainID() && ofProcess(selected))
        return;
    FocusNodeOfCurrentRun(FindNodeInRun(chain->GetChainID(), ofProcess));
}

void TWorkflowGUIController::FocusSpectrumNode(bool select, const TSpectraDataGroup* spectra)
{
    const TProcessChain* chain = CurrentChain();
    const TEvaluationProcess* raw = chain ? chain->GetRawDataProcess() : nullptr;
    if (!raw)
        return;
    if (!spectra) {
        // Two fixed values stand for the plain and the blank corrected spectrum; any other value
        // is the index of a spectrum calculation.
        const int32_t index = ProgramState().SelectedSpectrumIndex;
        spectra = index == SpectrumIndexBlankCorrected ? raw->BlankCorrectedSpectra()
            : index == SpectrumIndexPlain              ? raw->Spectra()
                                                       : raw->GetSpectrumKineticCalc(index);
    }
    TWorkflowNode* node = spectra
        ? FindNodeInRun(chain->GetChainID(), [spectra](TWorkflowNode* n) { return n->SpectraData() == spectra; })
        : nullptr;
    if (!node)
        return;
    // Without select the node above is chosen, which takes the selection off the spectrum but
    // keeps it close by.
    TWorkflowNode* target = select ? node : node->ParentNode();
    if (target)
        SelectNode(target);
}

bool TWorkflowGUIController::SetProcessChecked(const TEvaluationProcess* process, bool check)
{
    const TProcessChain* chain = CurrentChain();
    TWorkflowTreeDataSource* source = GetDataSource();
    if (!chain || !process || !source)
        return false;
    const QString caption = GetProcessCaption(process, false);
    TWorkflowNode* node
        = FindNodeInRun(chain->GetChainID(), [&caption](TWorkflowNode* n) { return n->Caption == caption; });
    if (!node)
        return false;
    bool changed = false;
    // Toggling would undo a tick that is already right, so it happens only on a difference. The
    // result tells whether the tick changed; the selection moves in either case.
    if (node->Checked != check)
        changed = source->ToggleCheck(node);
    if (check)
        SelectNode(node);
    else if (node->ParentNode())
        SelectNode(node->ParentNode());
    return changed;
}

bool TWorkflowGUIController::ToggleSelectedRow()
{
    TWorkflowNode* node = FirstSelected();
    // Only leaves can hold a row. Folders and groups gave theirs to their children.
    if (!node || GetDataSource()->HasChildren(node))
        return false;
    if (node->RowIndex == -1 || node->RowIndex == -2)
        ShowNodeInNextRow(node);
    else
        HideNode(node);
    return true;
}

void TWorkflowGUIController::ShowNodeInNextRow(TWorkflowNode* node)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    if (!node || !source || !node->ShowsData)
        return;
    node->Checked = true;
    // Renumbering comes before the search for a free row, so that the search works with current
    // numbers.
    if (m_rows)
        m_rows->Renumber();
    const int32_t row = source->FirstFreeRow(node->ChainID);
    if (!m_rows || row < 0 || row >= m_rows->Count()) {
        Beep();
        return;
    }
    // The node learns its row here and the row learns its node in the next call. Leaving out
    // either half would make the tree and the display disagree.
    source->AssignRow(source->FindKeyOfNode(node), row);
    // Shown after the visible rows.
    m_rows->SetRow(row, true, node);
}

void TWorkflowGUIController::HideNode(TWorkflowNode* node)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    if (!node || !source)
        return;
    node->Checked = false;
    // The row is emptied while the node still knows its number; the number is reset afterwards.
    if (node->RowIndex >= 0 && m_rows && node->RowIndex < m_rows->Count())
        m_rows->SetRow(node->RowIndex, false, nullptr);
    node->RowIndex = -1;
    source->AnnounceChange();
}

void TWorkflowGUIController::ShowLastLeafInNextRow(int32_t chainId)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    TWorkflowNode* run = source ? source->GetTestRunNode(chainId) : nullptr;
    if (!CurrentChain() || !run)
        return;
    // What was selected leaves its rows first, so the newest leaf can take a place that has just
    // become free.
    DeselectSelectedNodes();
    ShowNodeInNextRow(LastLeaf(run));
}

void TWorkflowGUIController::ShowDefaultRows(int32_t chainId)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    TWorkflowNode* run = source ? source->GetTestRunNode(chainId) : nullptr;
    IEngineProcessManager* manager = GetEngineProcessManager();
    const TProcessChain* chain = manager ? manager->GetChain(chainId) : nullptr;
    if (!run || !chain || !m_rows || m_rows->Count() == 0)
        return;
    const std::vector<TSelectableTreeNode*> nodes = source->Descendants(run);
    // As the tree's build gives them: each process takes the rows from row 0 on, so the newest one keeps them.
    TWorkflowNodeArray shown;
    // Goes from the newest process back and stops at the first that has something to show. If the
    // last calculation has no node, the one before it fills the rows.
    for (int i = chain->GetProcessCount() - 1; i >= 0 && shown.empty(); --i) {
        const TEvaluationProcess* process = chain->GetProcessByIndex(i);
        for (TSelectableTreeNode* item : nodes) {
            TWorkflowNode* node = AsNode(item);
            // Only leaves with measured or calculated values qualify; temperature and spectra do
            // not enter the rows on their own.
            if (node->NodeProcess == process && node->ShowsData && node->DataList() && !node->DataList()->Temperature
                && !IsSpectrumCaption(node->Caption) && source->Children(node).empty())
                shown.push_back(node);
        }
    }
    source->ClearRowsOfChain(chainId);
    // Nodes beyond the number of rows are left out: six nodes and four rows show the first four.
    for (size_t row = 0; row < shown.size() && int(row) < m_rows->Count(); ++row) {
        source->AssignRow(source->FindKeyOfNode(shown[row]), int32_t(row));
        m_rows->SetRow(int(row), true, shown[row]);
    }
    source->AnnounceChange();
}

void TWorkflowGUIController::DeselectSelectedNodes()
{
    for (TSelectableTreeNode* selected : SelectedNodes()) {
        TWorkflowNode* node = AsNode(selected);
        // The shared rows are touched only when the number lies within them, whereas the node's
        // own number is reset in any case below.
        if (node->RowIndex >= 0 && m_rows && node->RowIndex < m_rows->Count())
            m_rows->SetRow(node->RowIndex, false, nullptr);
        if (node->RowIndex >= 0)
            node->RowIndex = -1;
        node->Checked = false;
    }
    Refresh();
    Repaint();
}

void TWorkflowGUIController::Refresh()
{
    TWorkflowTreeDataSource* source = GetDataSource();
    if (!source)
        return;
    // The tree is told first; then the rows are set for the run that is shown, which need not be
    // the one selected.
    source->AnnounceChange();
    if (const TWorkflowNode* shown = ShownNode())
        source->ShowRowsOfChain(shown->ChainID);
}

int TWorkflowGUIController::CountNodesOfClass(int32_t chainId, TNodeDataClass dataClass, bool checkedOnly) const
{
    if (!GetDataSource())
        return 0;
    int count = 0;
    for (const TWorkflowNode* node : GetDataSource()->NodesOfChain(chainId)) {
        bool of = false;
        switch (dataClass) {
        case TNodeDataClass::DataList:
            of = node->DataList();
            break;
        case TNodeDataClass::Spectra:
            // A calculation also answers as spectra, because it is stored under their base type.
            // The second condition keeps it from being counted in both classes.
            of = node->SpectraData() && !node->SpectrumCalc();
            break;
        case TNodeDataClass::SpectrumCalc:
            of = node->SpectrumCalc();
            break;
        case TNodeDataClass::PlateManager:
            of = node->PlateManagerData();
            break;
        case TNodeDataClass::Group:
            of = node->GroupData();
            break;
        case TNodeDataClass::Chain:
            of = node->ChainData();
            break;
        }
        count += of && (!checkedOnly || node->Checked) ? 1 : 0;
    }
    return count;
}

int TWorkflowGUIController::CountShownNodes(int32_t chainId, bool ignoreChecks) const
{
    if (!GetDataSource())
        return 0;
    const TWorkflowNodeArray nodes = GetDataSource()->NodesOfChain(chainId);
    // With ignoreChecks only a display row counts; otherwise a tick is enough. This is broader
    // than IsShown, which looks at one of the two depending on the tree's state.
    return int(std::count_if(nodes.begin(), nodes.end(), [ignoreChecks](const TWorkflowNode* n) {
        return n->ShowsData && (n->RowIndex >= 0 || (!ignoreChecks && n->Checked));
    }));
}

TProcessList TWorkflowGUIController::GetShownProcesses(int32_t chainId) const
{
    TProcessList processes;
    if (!GetDataSource())
        return processes;
    for (const TWorkflowNode* node : GetDataSource()->NodesOfChain(chainId))
        if (node->ShowsData && IsShown(node) && node->NodeProcess
            && std::find(processes.begin(), processes.end(), node->NodeProcess) == processes.end())
            processes.push_back(node->NodeProcess);
    return processes;
}

TDataGroup* TWorkflowGUIController::GetWellForDataOf(
    TWorkflowNode* node, int32_t col, int32_t row, bool& used, int32_t plateIndex) const
{
    // Set first, so that the caller gets a defined answer even when there is no source.
    used = false;
    return GetDataSource() ? GetDataSource()->GetWellForData(node, col, row, plateIndex, used) : nullptr;
}

// Registers the settings of a whole run or unregisters them. When unregistering, keep decides
// whether the stored values remain for later; when registering, it has no effect.
void TWorkflowGUIController::ReRegisterNodeSettings(int32_t chainId, bool doRegister, bool keep)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    IKivoFormSettings* settings = GetKivoFormSettings();
    TWorkflowNode* run = source ? source->GetTestRunNode(chainId) : nullptr;
    if (!run || !settings)
        return;
    // Children first.
    std::function<void(TWorkflowNode*)> visit = [&](TWorkflowNode* node) {
        for (TSelectableTreeNode* child : source->Children(node))
            visit(AsNode(child));
        if (doRegister) {
            settings->RegisterNodeSettings(node);
            return;
        }
        settings->UnregisterNodeSettings(node);
        if (!keep)
            settings->RemoveNodeSettings(node);
    };
    visit(run);
}

// The nodes stay in the tree with their captions and data but forget their processes, so that none
// can reach a process that is about to be freed.
void TWorkflowGUIController::DetachProcesses(int32_t chainId)
{
    if (!GetDataSource())
        return;
    for (TWorkflowNode* node : GetDataSource()->NodesOfChain(chainId))
        node->NodeProcess = nullptr;
}

void TWorkflowGUIController::SetInsertPositionOfRun(int32_t chainId)
{
    // The index is taken from the run's present place, so this has to be called while the run's
    // node is still in the tree.
    if (TWorkflowTreeDataSource* source = GetDataSource())
        source->InsertPosition = source->IndexOfNode(source->GetTestRunNode(chainId));
}

// ---- well-scan settings

TWellScanThresholds TWorkflowGUIController::GetWellScanThresholds() const
{
    const TProcessChain* chain = CurrentChain();
    // Without a current run or source the defaults are returned, so callers need no test of their
    // own.
    return chain && GetDataSource() ? GetDataSource()->GetScanThresholds(chain->GetChainID()) : TWellScanThresholds();
}

double TWorkflowGUIController::GetWellBorder() const
{
    const TProcessChain* chain = CurrentChain();
    // A negative diameter means that no border is set; GetExcludedScanPoints then applies no limit
    // by distance.
    return chain && GetDataSource() ? GetDataSource()->GetScanBorder(chain->GetChainID()) : -1.0;
}

TStatCalc TWorkflowGUIController::GetScanStatisticOfCurrentRun() const
{
    const TProcessChain* chain = CurrentChain();
    return chain && GetDataSource() ? GetDataSource()->GetScanStatistic(chain->GetChainID()) : CALCID_AVG;
}

void TWorkflowGUIController::SetWellScanThresholds(const TWellScanThresholds& thresholds)
{
    if (const TProcessChain* chain = CurrentChain(); chain && GetDataSource())
        GetDataSource()->SetScanThresholds(chain->GetChainID(), thresholds);
}

void TWorkflowGUIController::SetScanStatisticOfCurrentRun(TStatCalc statistic)
{
    if (const TProcessChain* chain = CurrentChain(); chain && GetDataSource())
        GetDataSource()->SetScanStatistic(chain->GetChainID(), statistic);
}

void TWorkflowGUIController::SetWellBorder(bool recalculate, double diameter)
{
    TProcessChain* chain = CurrentChain();
    if (!IsChainReady(chain) || !GetDataSource())
        return;
    // Stored before the raw data is recalculated, so that the calculation already works with the
    // new diameter.
    GetDataSource()->SetScanBorder(chain->GetChainID(), diameter);
    if (recalculate)
        if (TEvaluationProcess* raw = chain->GetRawDataProcess())
            raw->Recalculate();
}

// Gathers the scan points that were switched off in a process, listed by well and grid position,
// in a form ApplyExcludedScanPoints can put back later.
TWellScanSettingArray TWorkflowGUIController::GetExcludedScanPoints(TEvaluationProcess* process)
{
    TWellScanSettingArray settings;
    TWorkflowTreeDataSource* source = GetDataSource();
    TProcessChain* chain = process ? process->Chain() : nullptr;
    if (!source || !IsChainReady(chain))
        return settings;
    const int32_t chainId = chain->GetChainID();
    const double border = source->GetScanBorder(chainId);
    for (int d = 0; d < process->GetDataCount(); ++d) {
        TEvaluationData* item = process->GetData(d);
        item->ApplyFilters(false);
        for (int g = 0; g < item->DataGroupCount(); ++g) {
            const TDataGroup* group = item->GetDataGroup(g);
            const TWell* well = group->GetWell(0);
            // The well is tested in the loop condition, so a group without a well is passed over
            // like an empty one.
            for (int c = 0; well && c < group->DataCount(); ++c) {
                const TSingleData value = group->GetSingleData(c);
                if (!value.IsWellScan() || !value.IsUsed())
                    continue;
                // A cell is identified by run, channel, chromatic, group and cycle; where a result
                // has no channel or chromatic, 0 takes its place.
                const std::shared_ptr<TWellScanningValue> cell
                    = source->GetWellScanCell(chainId, item->Channel() ? item->Channel()->Index() : 0,
                        item->Chromatic() ? item->Chromatic()->Index() : 0, g, c, chain->GetParameters(), &value);
                if (!cell)
                    continue;
                TWellScanSetting setting {well->Row(), well->Column(), {}};
                for (int32_t r = 0; r < int32_t(cell->Grid.size()); ++r)
                    for (int32_t k = 0; k < int32_t(cell->Grid[size_t(r)].size()); ++k) {
                        const TScanPoint& p = cell->Grid[size_t(r)][size_t(k)];
                        // Points beyond the border are out because of their position and are not
                        // recorded. With a diameter of 6, an unused point at (2, 2) lies 2.83 from
                        // the centre and is listed, while one at (3, 1) lies 3.16 away and is not.
                        if (p.Present && !p.UsedFlag && (border < 0 || std::hypot(p.X, p.Y) <= border / 2))
                            setting.Points.push_back({r, k});
                    }
                // Added even without any points, and once per result and cycle, so the same well
                // can occur several times.
                settings.push_back(std::move(setting));
            }
        }
    }
    return settings;
}

// Switches the listed points off in each well-scan cell of the matching wells. A setting holds no
// channel, chromatic or cycle, so it applies to all of them in that well.
void TWorkflowGUIController::ApplyExcludedScanPoints(
    TEvaluationProcess* process, const TWellScanSettingArray& exclusions)
{
    TWorkflowTreeDataSource* source = GetDataSource();
    TProcessChain* chain = process ? process->Chain() : nullptr;
    if (!source || !IsChainReady(chain))
        return;
    const int32_t chainId = chain->GetChainID();
    bool changed = false;
    for (const TWellScanSetting& setting : exclusions) {
        for (int d = 0; d < process->GetDataCount(); ++d) {
            const TEvaluationData* item = process->GetData(d);
            for (int g = 0; g < item->DataGroupCount(); ++g) {
                const TDataGroup* group = item->GetDataGroup(g);
                const TWell* well = group->GetWell(0);
                if (!well || well->Row() != setting.Row || well->Column() != setting.Col)
                    continue;
                for (int c = 0; c < group->DataCount(); ++c) {
                    const TSingleData value = group->GetSingleData(c);
                    if (!value.IsWellScan())
                        continue;
                    const std::shared_ptr<TWellScanningValue> cell
                        = source->GetWellScanCell(chainId, item->Channel() ? item->Channel()->Index() : 0,
                            item->Chromatic() ? item->Chromatic()->Index() : 0, g, c, chain->GetParameters(), &value);
                    if (!cell)
                        continue;
                    cell->Row = well->Row();
                    cell->Col = well->Column();
                    for (const TCell& point : setting.Points) {
                        // The bounds are checked before the grid is read, and a point outside it
                        // gives false. That also protects the access two lines down, which is
                        // reached only when was is true.
                        const bool was = point.Row >= 0 && point.Row < int32_t(cell->Grid.size()) && point.Col >= 0
                            && point.Col < int32_t(cell->Grid[size_t(point.Row)].size())
                            && cell->Grid[size_t(point.Row)][size_t(point.Col)].UsedFlag;
                        cell->SetPointUsed(point.Row, point.Col, false);
                        // The flag is read again because a point counts as changed only if it was
                        // in use before and is not any more. Points already switched off cause no
                        // recalculation.
                        changed = changed || (was && !cell->Grid[size_t(point.Row)][size_t(point.Col)].UsedFlag);
                    }
                    // The cell's own value is brought up to date at once, whereas the process,
                    // which depends on all the cells, is recalculated once at the end and only if
                    // a point has changed.
                    cell->Recalculate();
                }
            }
        }
    }
    if (changed)
        process->Recalculate();
}

} // namespace kivo
