/*
 * Switches the main window from one open test run to another and holds back work that must not run
 * meanwhile. A focus change finds the chain to show, clears the charts of the run being left,
 * locks drawing and the tree, and lets ActivateTestRun refill program state, layout, pages and
 * command states in a fixed order. Two flags mark the switch and the handling of pending events.
 * IsIdle combines them with the lifecycle's state and the modal check, and queued work is replayed
 * from a timer once all of them are clear.
 */
#include "app/mainwindow/testruns/TestRunActivation.h"

#include "app/CommandStates.h"
#include "app/mainwindow/ChainParameters.h"
#include "app/mainwindow/MainWindowViews.h"
#include "app/mainwindow/WorkingPages.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/trees/WorkflowGUIController.h"
#include "app/trees/WorkflowNodes.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "charts/ChartContracts.h"
#include "core/ProgramState.h"
#include "core/formats/NumberFormats.h"
#include "core/users/UserManager.h"
#include "data/ProcessManagerInterface.h"
#include "data/rules/ParameterList.h"
#include "data/testruns/TestRun.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/RawDataProcess.h"
#include "output/WorkingPageIndex.h"
#include "settings/SettingsFactory.h"

#include <QTimer>

#include <algorithm>

namespace kivo {

namespace {

// How often queued work looks whether the window became idle.
constexpr int ReplayRetryMs = 50;

bool hasRawData(TProcessChain* chain)
{
    return IsChainReady(chain) && chain->GetRawDataProcess();
}

} // namespace

// ---- TMainCharts

ISaturationCurveController* TMainCharts::ActiveEnzyme() const
{
    for (ISaturationCurveController* chart : Enzyme)
        if (chart && chart->IsActiveChart())
            return chart;
    return nullptr;
}

// Holds at most one enzyme chart, the active one, and leaves out charts that do not exist, so
// callers need no null check.
std::vector<ICurvePlotController*> TMainCharts::InLockOrder() const
{
    std::vector<ICurvePlotController*> charts;
    for (ICurvePlotController* chart :
        std::initializer_list<ICurvePlotController*> {Spectrum, Standards, ActiveEnzyme(), Signal})
        if (chart)
            charts.push_back(chart);
    return charts;
}

void TMainCharts::ClearComments(bool withCurves) const
{
    if (Signal) {
        Signal->ClearComments();
        if (withCurves)
            Signal->ClearSeries(false);
    }
    if (Standards) {
        Standards->ClearComments();
        if (withCurves)
            Standards->ClearSeries(false);
    }
    if (Spectrum) {
        Spectrum->RemoveChromaticLines();
        Spectrum->ClearComments();
        if (withCurves)
            Spectrum->ClearSeries(false);
    }
    // Activation clears the shown enzyme chart; a close clears them all.
    if (withCurves) {
        if (ISaturationCurveController* enzyme = ActiveEnzyme()) {
            enzyme->ClearComments();
            enzyme->ClearSeries(false);
        }
    } else {
        for (ISaturationCurveController* enzyme : Enzyme)
            if (enzyme)
                enzyme->ClearComments();
    }
}

// ---- TTestRunActivation

TTestRunActivation::TTestRunActivation(IWorkingPages& pages, IMainWindowViews& views, const TMainCharts& charts,
    TCommandStates& commands, TWorkflowGUIController& workflow, TTestRunLifecycle& lifecycle)
    : m_pages(pages)
    , m_views(views)
    , m_charts(charts)
    , m_commands(commands)
    , m_workflow(workflow)
    , m_lifecycle(lifecycle)
{
    // Ids registered before keep their state. A missing one starts disabled; the Excel export, for
    // one, is enabled when ActivateTestRun has filled the views.
    for (const char* id : {WorkflowPopupItem::SaveTestRunSettings, WorkflowPopupItem::ResetTestRunSettings,
             WorkflowPopupItem::ClearTestRunSettings, WorkflowPopupItem::AssignTemplate,
             WorkflowPopupItem::ChangeProcessSettings, ExcelExportCommand})
        if (!m_commands.Contains(QString::fromLatin1(id))) {
            TCommandState disabled;
            disabled.Enabled = false;
            m_commands.Add(QString::fromLatin1(id), disabled);
        }
}

TTestRunActivation::~TTestRunActivation() = default;

void TTestRunActivation::ActivateOpenChain(int32_t chainId)
{
    TWorkflowTreeDataSource* tree = m_workflow.GetDataSource();
    TWorkflowNode* focused = tree ? tree->GetTestRunNode(chainId) : nullptr;
    IEngineProcessManager* manager = GetEngineProcessManager();
    if (!focused || !manager)
        return;
    // As a click on the run's node: the run being left keeps its settings, the views switch to the run.
    WorkflowTreeFocusedNodeChanged(false, m_workflow.FirstSelected(), focused);
    // The call above returns early while another activation runs or when the chain is not ready,
    // so the current chain is checked again here.
    if (manager->GetCurrentChainID() != chainId)
        manager->SetCurrentChainID(chainId);
    m_workflow.FocusTestRunNode(chainId);
    m_pages.ShowSelectedData();
}

void TTestRunActivation::WorkflowTreeFocusedNodeChanged(bool fromTree, TWorkflowNode* previous, TWorkflowNode* focused)
{
    // This stops forced calls too: a caller that holds the flag itself must restore it first, as
    // TTestRunCloser does before it calls.
    if (m_activating)
        return;
    // From the tree, no focus or an unchanged focus means nothing to do. In a forced call a null
    // focus means: refill the current run.
    if (fromTree && (!focused || focused == previous))
        return;
    // A load or close moves the tree's focus while it builds; it activates the run itself.
    if (fromTree && (m_lifecycle.Loading() || m_lifecycle.Busy()))
        return;
    IEngineProcessManager* manager = GetEngineProcessManager();
    if (!manager)
        return;

    TProcessChain* chain = nullptr;
    if (focused) {
        // -1 asks for the current chain. It is read before SwitchToNodeTestRun so that it still
        // names the run being left.
        TProcessChain* remembered = manager->GetChain(-1);
        TProcessChain* next = m_workflow.SwitchToNodeTestRun(focused, previous);
        if (next && IsChainReady(next) && next != remembered) {
            // The run being left loses its comments and curves while it is still the current one.
            if (remembered)
                manager->SetCurrentChainID(remembered->GetChainID());
            m_charts.ClearComments(true);
            manager->SetCurrentChainID(next->GetChainID());
        }
        // The enzyme chart follows the focused node even when the run stays the same, so this
        // comes before the check that ends the method. The node must be selected as well as
        // focused.
        const std::vector<TSelectableTreeNode*> selected = m_workflow.SelectedNodes();
        if (focused->NodeProcess && focused->NodeProcess->GetProcessType() == tpEnzymKinetic
            && std::find(selected.begin(), selected.end(), focused) != selected.end())
            m_pages.SelectEnzymeChart(focused->NodeProcess->GetID());
        chain = next;
    } else {
        chain = manager->GetChain(-1);
    }
    // A node of the current run, or a run not ready: no view changes.
    if (!IsChainReady(chain))
        return;

    {
        TScopedFlag activating(m_activating);
        const bool treeEnabled = m_views.IsTreeEnabled();
        m_views.SetTreeEnabled(false);
        m_pages.FreeCalculationHelpers();
        // The list is taken once and used for unlocking too. The refill may select another enzyme
        // chart, and asking again could then unlock a chart that was never locked and leave the
        // first one locked.
        const std::vector<ICurvePlotController*> locked = m_charts.InLockOrder();
        for (ICurvePlotController* chart : locked) {
            chart->ShowChart(false);
            chart->LockDrawing(true);
        }
        // A ready chain without raw data passes through the locking and event handling but refills
        // nothing.
        if (chain->GetRawDataProcess()) {
            ActivateTestRun(chain);
            if (previous)
                if (IKivoFormSettings* settings = GetKivoFormSettings())
                    settings->RegisterActivePageSettings();
        }
        {
            // With the flags set IsIdle is false, so a replay timer that fires among these events
            // starts no queued work in the middle of the switch.
            TScopedFlag locked(m_treeEventsLocked);
            m_views.ProcessPendingEvents();
        }
        // Ends the guard before its scope does: focus changes raised by unlocking the charts or
        // enabling the tree are handled again.
        activating.Restore();
        for (auto it = locked.rbegin(); it != locked.rend(); ++it)
            (*it)->LockDrawing(false);
        // Puts back the state found, not simply true, so a tree that the caller had disabled stays
        // disabled.
        m_views.SetTreeEnabled(treeEnabled);
    }
    m_commands.LoadNodeNumberFormat();
    if (m_views.WorkingPanelVisible()) {
        const TPageIndex page = m_views.ActivePage();
        if (page == TPageIndex::Plate) {
            TScopedFlag activating(m_activating);
            m_views.ShowActivePage(page);
        } else if (page >= TPageIndex::Signal && page <= TPageIndex::Enzyme) {
            // The comparison relies on the order of TPageIndex: every page from Signal to Enzyme
            // is shown again, here without the activation flag.
            m_views.ShowActivePage(page);
        }
    }
    ScheduleReplay();
}

void TTestRunActivation::ActivateTestRun(TProcessChain* chain)
{
    if (!hasRawData(chain))
        return;
    TProgramState& state = ProgramState();
    // 1
    state.SelectedSpectrumIndex = SpectrumIndexPlain;
    // A raw data process of another type leaves the absorbance display mode as it was.
    if (const auto* raw = dynamic_cast<const TRawDataProcess*>(chain->GetRawDataProcess()))
        SetAbsorbanceDisplayMode(raw->AbsDispType());
    // 2, 3
    m_pages.CloseDetailWindows();
    m_views.CloseManageLayoutsWindow();
    m_pages.ResetViews();
    // 4: the program values follow the run made current
    state.IsKineticRun = ChainIntParameter(chain, SP_NoOfCycles) > 1;
    state.CurrentUsesInjectors = chain->UsesInjectors();
    TMessTypID measType = MESSID_UNDEF;
    if (chain->GetParameters() && chain->GetParameters()->GetMessTypIdValue(SP_MeasTyp, 0, measType))
        state.CurrentMeasType = measType;
    // 5
    const QString testRunNo = QString::number(chain->GetRawDataTestRunID());
    m_views.ReleaseLayoutViewWindow();
    IKivoFormSettings* settings = GetKivoFormSettings();
    if (settings)
        settings->SetTestRunScope(testRunNo);
    // 6
    ILayoutManager& layouts = GetSettingsFactory()->GetLayoutManager();
    // Empty callbacks keep the run's own layout, applied next, from being reported as a layout
    // change. They are set again right after it for later changes.
    layouts.SetCallbacks({}, {});
    layouts.ApplyUserLayout(chain, false);
    layouts.SetCallbacks(
        [this] {
            // The member is read when the callback runs, so a handler may be assigned or replaced
            // after the activation.
            if (BeforeLayoutChange)
                BeforeLayoutChange();
        },
        [this] {
            if (AfterLayoutChange)
                AfterLayoutChange();
        });
    // 7, 8
    m_pages.ShowRunPages(chain);
    m_views.ResetContentFilter();
    m_pages.BuildContentFilter(chain);
    // 9, 10: the flag belongs to the run being activated, whichever run was opened last
    m_pages.ShowProtocolPages(chain, !state.NoUserParameters);
    // Must be set before UpdateTestRunCommandState, which reads it. Without user parameters a run
    // counts as unsigned, whatever its signature field holds.
    TestRunSigned = !state.NoUserParameters && !ChainStringParameter(chain, SP_Signatures).isEmpty();
    // 11-13
    UpdateTestRunCommandState();
    m_pages.FillIntervalSelection(chain);
    if (settings)
        settings->RegisterTestRunSettings(testRunNo, false);
    // 14, 15
    {
        TScopedFlag locked(m_treeEventsLocked);
        m_views.ProcessPendingEvents();
    }
    m_workflow.Refresh();
    m_pages.FillChannelSelection(chain);
    // 16
    for (TEvaluationProcess* process : m_workflow.GetChainProcesses(chain->GetChainID()))
        if (process->GetProcessType() == tpEnzymKinetic) {
            // The loop ends at the first enzyme kinetic process, so a run with several opens with
            // the chart of the first.
            m_pages.SelectEnzymeChart(process->GetID());
            break;
        }
    // 17, 18
    m_pages.RefreshLegends();
    m_pages.ShowSelectedData();
    m_pages.ShowWorkingArea();
    // 19-21
    m_views.FillCharts(chain);
    m_lifecycle.UpdateTestRunInfo(chain);
    if (m_lifecycle.WellScanMode)
        m_pages.SwitchWellScanModeOn();
    // 22, 23
    m_commands.SetEnabled(QString::fromLatin1(ExcelExportCommand), true);
    const TPageIndex page = m_views.ActivePage();
    if (page == TPageIndex::Plate || page == TPageIndex::Table)
        m_views.BuildLegend(page);
    m_commands.UpdateTemplateMenu();
}

void TTestRunActivation::UpdateTestRunCommandState()
{
    const TUser* user = GetUserManager() ? GetUserManager()->GetUser() : nullptr;
    const bool signedRun = TestRunSigned;
    // Without a user only the signature counts. For an execute-only user and an unsigned run this
    // is false, which disables saving, resetting, clearing and both layout commands, while
    // assigning a template stays enabled because it depends on the signature alone.
    const bool editable = !signedRun && !(user && user->IsExecuteOnly());
    const auto set = [this](const char* id, const char* popup, bool enabled) {
        m_commands.SetEnabled(QString::fromLatin1(id), enabled);
        if (popup)
            m_commands.SetVisible(QString::fromLatin1(popup), enabled);
    };
    set(TestRunCommand::ChangeTestRunLayout, nullptr, editable);
    set(TestRunCommand::SaveTestRunSettings, WorkflowPopupItem::SaveTestRunSettings, editable);
    set(TestRunCommand::ResetTestRunSettings, WorkflowPopupItem::ResetTestRunSettings, editable);
    set(TestRunCommand::ClearTestRunSettings, WorkflowPopupItem::ClearTestRunSettings, editable);
    set(TestRunCommand::ResetLayout, nullptr, editable && GetSettingsFactory()->GetLayoutManager().IsUserLayout());
    set(TestRunCommand::AssignTemplate, WorkflowPopupItem::AssignTemplate, !signedRun);
}

bool TTestRunActivation::IsIdle() const
{
    return !m_activating && !m_treeEventsLocked && !m_lifecycle.Loading() && !m_lifecycle.Busy()
        && !(m_modal && m_modal());
}

void TTestRunActivation::RunWhenIdle(std::function<void()> work)
{
    // Work also waits when the window is idle but older work is queued, so that it cannot overtake
    // it.
    if (IsIdle() && m_pending.empty()) {
        work();
        return;
    }
    m_pending.push_back(std::move(work));
    ScheduleReplay();
}

void TTestRunActivation::ScheduleReplay()
{
    // One timer at a time is enough, since a replay takes as many pieces as it can.
    if (m_pending.empty() || m_replayScheduled)
        return;
    m_replayScheduled = true;
    // Even when idle the work starts from the event loop, not inside the caller. Otherwise the
    // timer looks again after 50 ms. With this object as context, the callback is dropped if the
    // object is destroyed first.
    QTimer::singleShot(IsIdle() ? 0 : ReplayRetryMs, this, [this] {
        // Cleared before the replay, or the ScheduleReplay at its end could not start the next
        // timer.
        m_replayScheduled = false;
        Replay();
    });
}

void TTestRunActivation::Replay()
{
    // Each piece may open a box or start a load: the rest waits for the next idle moment.
    while (!m_pending.empty() && IsIdle()) {
        // The piece is moved out and erased before it runs: it may call RunWhenIdle, which can
        // append to the same vector, or run an event loop in which another replay starts.
        std::function<void()> work = std::move(m_pending.front());
        m_pending.erase(m_pending.begin());
        work();
    }
    // Does nothing when the queue is empty; otherwise it keeps looking until the window is idle.
    ScheduleReplay();
}

} // namespace kivo
