#include "app/mainwindow/testruns/TestRunReload.h"

#include "app/mainwindow/MainWindowViews.h"
#include "app/mainwindow/WorkingPages.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/trees/WorkflowGUIController.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "charts/ChartContracts.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "settings/SettingsContracts.h"
#include "settings/SettingsFactory.h"

namespace kivo {

TTestRunReload::TTestRunReload(IWorkingPages& pages, IMainWindowViews& views, IRunReloadWindow& window,
    const TMainCharts& charts, TWorkflowGUIController& workflow, TTestRunActivation& activation,
    TTestRunLifecycle& lifecycle)
    : m_pages(pages)
    , m_views(views)
    , m_window(window)
    , m_charts(charts)
    , m_workflow(workflow)
    , m_activation(activation)
    , m_lifecycle(lifecycle)
{ }

void TTestRunReload::TakeDownViews()
{
    m_window.HideWorkingPanel();
    m_window.CloseKineticRangeDialog();
    m_window.UncheckCrosshairBoxes();
    m_window.ClearPlateSelection();
    m_charts.ClearComments(true);
    for (ICurvePlotController* chart : m_charts.InLockOrder())
        chart->ResetCrosshair();
}

TInitialSettings TTestRunReload::InitialSettings() const
{
    return m_lifecycle.InitialSettings();
}

int32_t TTestRunReload::Reload(TProcessChain* chain, const THooks& hooks)
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    if (!manager || !IsChainReady(chain))
        return -1;
    const int32_t chainId = chain->GetChainID();
    int32_t testRunNo = chain->GetRawDataTestRunID();
    TScopedFlag activating(m_activation.ActivatingFlag());
    const bool treeEnabled = m_views.IsTreeEnabled();
    m_views.SetTreeEnabled(false);
    m_views.ReleaseDataRows();

    // The settings written for the run are read by the load: nothing of the old ones may be saved over them.
    if (IKivoFormSettings* settings = GetKivoFormSettings()) {
        settings->CollectTestRunSettings();
        settings->CloseTestRunScope(2, QString());
    }
    {
        TScopedFlag locked(m_activation.TreeEventsLockedFlag());
        TakeDownViews();
        // The layout manager lets go of the chain before it goes: the load asks it whether the layout changed.
        // Whoever keeps the run's layout has saved it by now.
        GetSettingsFactory()->GetLayoutManager().Clear();
        // The calculation dialog and the wizard hold the chain: they go before it.
        m_pages.FreeCalculationHelpers();
        const TWorkflowTreeDataSource* source = m_workflow.GetDataSource();
        if (source && source->GetTestRunNode(chainId)) {
            m_workflow.FocusTestRunNode(chainId);
            m_workflow.CloseTestRun(false);
        }
        // A chain the tree did not close goes too, so the run is not open twice.
        if (manager->GetChain(chainId) == chain)
            manager->DeleteChain(chainId);
        m_views.ResetContentFilter();
    }

    if (hooks.BeforeLoad)
        hooks.BeforeLoad();
    m_lifecycle.LoadTestRunNr(testRunNo, false);
    if (hooks.AfterLoad)
        hooks.AfterLoad(testRunNo);

    if (testRunNo > 0) {
        m_pages.ShowWorkingArea();
        m_pages.ShowSelectedData();
        if (IKivoFormSettings* settings = GetKivoFormSettings())
            settings->RegisterActivePageSettings();
        if (m_lifecycle.WellScanMode)
            m_pages.SwitchWellScanModeOn();
    }
    activating.Restore();
    m_views.SetTreeEnabled(treeEnabled);
    // The new chain is current: every view, command and the layout manager's binding follow it. A failed load
    // leaves the other open runs, or the empty window.
    if (testRunNo > 0 || manager->GetChainCount() > 0)
        m_activation.WorkflowTreeFocusedNodeChanged(false, nullptr, nullptr);
    else
        m_views.ClearViews();
    return testRunNo;
}

} // namespace kivo
