/*
 * Opens the layout dialogs for the current run and swaps the run's display around a layout change.
 * The change, create and assign commands open their dialog only after the layout manager is bound
 * to the current ready chain. BeforeLayoutChange and AfterLayoutChange work as a pair: the first
 * sets the locks and dismantles the display, the second rebuilds it and lets the locks go one by
 * one. Whether Change Test Run Layout is on is joined from two sources, the command rules and the
 * calculation dialog, and passed to both the command and the layout window.
 */
#include "app/mainwindow/commands/LayoutCommands.h"

#include "app/CommandStates.h"
#include "app/mainwindow/MainWindowViews.h"
#include "app/mainwindow/WorkingPages.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/mainwindow/testruns/TestRunReload.h"
#include "app/trees/WorkflowGUIController.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "core/ProgramState.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "settings/SettingsFactory.h"

#include <utility>

namespace kivo {

namespace {

ILayoutManager& layoutManager()
{
    return GetSettingsFactory()->GetLayoutManager();
}

const QString ChangeLayoutId = QString::fromLatin1(TestRunCommand::ChangeTestRunLayout);

} // namespace

TLayoutCommands::TLayoutCommands(IWorkingPages& pages, IMainWindowViews& views, TCommandStates& commands,
    TWorkflowGUIController& workflow, TTestRunActivation& activation, TTestRunLifecycle& lifecycle,
    TTestRunReload& reload, QObject* parent)
    : QObject(parent)
    , m_pages(pages)
    , m_views(views)
    , m_commands(commands)
    , m_workflow(workflow)
    , m_activation(activation)
    , m_lifecycle(lifecycle)
    , m_reload(reload)
{
    // The shell's command table uses the same id, so the row may already exist and is then kept.
    if (!m_commands.Contains(QString::fromLatin1(LayoutCommand::ManageLayouts)))
        m_commands.Add(QString::fromLatin1(LayoutCommand::ManageLayouts));
    // The signal reports only later changes, so the value the rules set before this object existed
    // is read here.
    m_changeLayoutWanted = m_commands.State(ChangeLayoutId).Enabled;
    // The command rules set Change Test Run Layout without knowing the dialog: their value is kept and applied.
    connect(&m_commands, &TCommandStates::StateChanged, this, [this](const QString& id, const TCommandState& state) {
        // A change made by ApplyChangeLayoutState itself is ignored: taken as the rules' value, it
        // would turn the dialog's temporary "off" into a lasting one.
        if (id != ChangeLayoutId || m_applying)
            return;
        m_changeLayoutWanted = state.Enabled;
        ApplyChangeLayoutState();
    });
    m_activation.BeforeLayoutChange = [this] { BeforeLayoutChange(); };
    m_activation.AfterLayoutChange = [this] { AfterLayoutChange(); };
}

TLayoutCommands::~TLayoutCommands()
{
    // Both callbacks capture this object, so they must not outlive it.
    m_activation.BeforeLayoutChange = {};
    m_activation.AfterLayoutChange = {};
}

void TLayoutCommands::ApplyChangeLayoutState()
{
    // Example: the rules say true and the dialog opens, so false is applied while
    // m_changeLayoutWanted stays true; when the dialog closes, the same expression gives true
    // again.
    const bool enabled = m_changeLayoutWanted && !m_calculationDialogShown;
    TScopedFlag applying(m_applying);
    m_commands.SetEnabled(ChangeLayoutId, enabled);
    if (m_layoutView)
        m_layoutView->SetChangeLayoutEnabled(enabled);
}

void TLayoutCommands::SetCalculationDialogShown(bool shown)
{
    m_calculationDialogShown = shown;
    ApplyChangeLayoutState();
}

// ---- the commands

void TLayoutCommands::BViewLayoutClick()
{
    if (!m_layoutView)
        m_layoutView = GetSettingsFactory()->CreateMicroplateViewDialog();
    if (!m_layoutView)
        return;
    // ApplyChangeLayoutState skips a window that does not exist yet, so a new one gets the current
    // state here before it shows.
    m_layoutView->SetChangeLayoutEnabled(m_changeLayoutWanted && !m_calculationDialogShown);
    m_layoutView->Show();
}

void TLayoutCommands::ReleaseLayoutViewWindow()
{
    if (m_layoutView)
        m_layoutView->Close();
    m_layoutView.reset();
}

// Runs before each dialog, because another run may have become current since the last one.
bool TLayoutCommands::BindCurrentChain()
{
    TProcessChain* chain = CurrentReadyChain();
    if (chain)
        layoutManager().ApplyUserLayout(chain, false);
    return chain != nullptr;
}

void TLayoutCommands::BChangeLayoutClick()
{
    if (BindCurrentChain())
        layoutManager().ShowChangeLayoutDialog(false);
}

void TLayoutCommands::BCreateLayoutClick()
{
    if (BindCurrentChain())
        layoutManager().ShowCreateLayoutDialog();
}

void TLayoutCommands::BAssignLayoutClick()
{
    if (BindCurrentChain())
        layoutManager().ShowAssignLayoutDialog(true);
}

void TLayoutCommands::BManageLayoutsClick()
{
    BindCurrentChain();
    layoutManager().ShowManageLayoutsDialog();
}

// ---- the callbacks

void TLayoutCommands::BeforeLayoutChange()
{
    TProcessChain* chain = CurrentReadyChain();
    if (!chain)
        return;
    // 1: the flags stay set until AfterLayoutChange
    m_activation.ActivatingFlag() = true;
    m_reload.Window().HoldProcessInfo(true);
    // The exchange returns the old value, so a repeated call switches the hourglass on only once,
    // matching the single restore.
    if (!std::exchange(m_hourglass, true))
        m_pages.SetHourglass(true);
    // 2
    IKivoFormSettings* settings = GetKivoFormSettings();
    // View modes are unregistered while the views still stand; the next step takes those down.
    if (settings)
        settings->UnregisterViewModes();
    // 3
    m_activation.TreeEventsLockedFlag() = true;
    m_reload.TakeDownViews();
    // 4
    if (settings)
        settings->UnregisterContentFilter();
    m_views.ResetContentFilter();
    // 5
    m_pages.FreeCalculationHelpers();
    // 6
    SetReloadingTestRun(true);
    // 7
    const int32_t chainId = chain->GetChainID();
    // The insert position is set before the run's processes are detached, so that Build can use it
    // later.
    m_workflow.SetInsertPositionOfRun(chainId);
    m_workflow.ReRegisterNodeSettings(chainId, false, true);
    m_workflow.DetachProcesses(chainId);
    // 8
    for (int i = 0; i < chain->GetProcessCount(); ++i)
        if (TEvaluationProcess* process = chain->GetProcessByIndex(i))
            process->RemoveObserver(&m_workflow);
}

void TLayoutCommands::AfterLayoutChange()
{
    TProcessChain* chain = CurrentReadyChain();
    if (!chain)
        return;
    const int32_t chainId = chain->GetChainID();
    // 1
    m_views.ProcessPendingEvents();
    // Both flags are set again although BeforeLayoutChange set them, so the rebuild runs locked
    // whichever way it is reached.
    m_activation.ActivatingFlag() = true;
    m_activation.TreeEventsLockedFlag() = true;
    if (!std::exchange(m_hourglass, true))
        m_pages.SetHourglass(true);
    // 2
    m_workflow.FocusTestRunNode(chainId);
    // The run's old node is closed before Build makes the new nodes from the changed chain.
    m_workflow.CloseTestRun(true);
    // 3, 5: interval groups, plate 0 with the raw data's value range, the table watching the chain's ranges
    m_pages.FillIntervalSelection(chain);
    m_pages.ShowRunPages(chain);
    // 4
    m_workflow.Build(chain);
    m_pages.BuildContentFilter(chain);
    IKivoFormSettings* settings = GetKivoFormSettings();
    if (settings)
        settings->RegisterContentFilterSettings();
    // Must follow Build, which makes the nodes whose settings are registered here;
    // BeforeLayoutChange makes the same call with false to undo it.
    m_workflow.ReRegisterNodeSettings(chainId, true, true);
    // 6: rows, not the charts' ticks: a ticked node without a row shows nothing on the plate and in the table
    if (m_workflow.CountShownNodes(chainId, true) == 0) {
        // With a count of 0 the last leaf is given a row, and the selection change is announced
        // after that so the views see it. With 1 or more the rows stay as they are.
        m_views.ReleaseDataRows();
        m_workflow.ShowLastLeafInNextRow(chainId);
        m_views.RowSelectionChanged();
    }
    // 7
    m_activation.ActivatingFlag() = false;
    m_workflow.Refresh();
    m_lifecycle.EnableTestRunCommands(true, false);
    m_pages.ShowProtocolPages(chain, !ProgramState().NoUserParameters);
    // 8
    m_activation.TreeEventsLockedFlag() = false;
    m_reload.Window().RefreshLegendAndViews();
    // Ends what step 6 of BeforeLayoutChange began, once the legends and views have been
    // refreshed.
    SetReloadingTestRun(false);
    m_reload.Window().HoldProcessInfo(false);
    m_pages.ShowWorkingArea();
    if (settings) {
        // Registration mirrors the takedown: there the view modes went first and the content
        // filter later, here the filter came back first.
        settings->RegisterViewModeSettings();
        // The run's stored row order came back with its view modes: the legends and the tree's numbers follow it.
        m_pages.RefreshLegends();
        if (TWorkflowTreeDataSource* source = m_workflow.GetDataSource())
            source->AnnounceChange();
    }
    m_pages.ShowSelectedData();
    m_lifecycle.UpdateTestRunInfo(chain);
    // Clearing the flag here lets the next layout change show the hourglass again.
    if (std::exchange(m_hourglass, false))
        m_pages.SetHourglass(false);
}

} // namespace kivo
