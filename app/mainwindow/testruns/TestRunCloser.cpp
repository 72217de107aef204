#include "app/mainwindow/testruns/TestRunCloser.h"

#include "app/mainwindow/MainWindowViews.h"
#include "app/mainwindow/WorkingPages.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/mainwindow/testruns/TestRunInfoTexts.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/trees/WorkflowGUIController.h"
#include "app/trees/WorkflowNodes.h"
#include "core/ProgramState.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/HandledException.h"
#include "core/users/UserManager.h"
#include "data/ProcessManagerInterface.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "settings/SettingsContracts.h"
#include "settings/SettingsFactory.h"

#include <exception>

namespace kivo {

namespace {

// The buttons of the question for several runs, by their 1-based number.
enum : int { SaveAllButton = 1, SaveNoneButton = 2, AskEachButton = 3 };

const QString CloseMethod = QStringLiteral("TKivoForm.CloseAllTestRuns");

} // namespace

TTestRunCloser::TTestRunCloser(IWorkingPages& pages, IMainWindowViews& views, const TMainCharts& charts,
    TWorkflowGUIController& workflow, TTestRunActivation& activation, TTestRunLifecycle& lifecycle)
    : m_pages(pages)
    , m_views(views)
    , m_charts(charts)
    , m_workflow(workflow)
    , m_activation(activation)
    , m_lifecycle(lifecycle)
{
    m_lifecycle.SetRunCloser([this](int32_t testRunNo) { CloseTestrun(testRunNo); });
}

TTestRunCloser::~TTestRunCloser()
{
    m_lifecycle.SetRunCloser({});
}

int TTestRunCloser::TopNodeCount() const
{
    const TWorkflowTreeDataSource* source = m_workflow.GetDataSource();
    return source ? int(source->Children(nullptr).size()) : 0;
}

bool TTestRunCloser::SaveChangedSettings(uint8_t mode)
{
    return CloseCurrent(mode, -1);
}

void TTestRunCloser::CloseTestrun(int32_t testRunNo)
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    int32_t chainId = -1;
    if (!manager || !manager->FindChainOfTestRun(testRunNo, chainId))
        return;
    const int32_t shown = manager->GetCurrentChainID();
    if (chainId != shown) {
        // The run that stays keeps what was changed: its settings are collected before the run to close becomes
        // current, as a switch in the tree does; nothing is shown of the run to close.
        TScopedFlag activating(m_activation.ActivatingFlag());
        IKivoFormSettings* settings = GetKivoFormSettings();
        if (settings)
            settings->CollectTestRunSettings();
        manager->SetCurrentChainID(chainId);
        if (settings)
            settings->SetTestRunScope(QString::number(testRunNo));
    }
    const bool wasBusy = m_lifecycle.SetBusy(true);
    CloseCurrent(cmDiscard, chainId != shown ? shown : -1);
    m_lifecycle.SetBusy(wasBusy);
    // A chain that was not ready has no nodes to remove: it goes on its own.
    if (manager->FindChainOfTestRun(testRunNo, chainId)) {
        manager->DeleteChain(chainId);
        if (manager->GetChainCount() == 0) {
            m_views.SetTreeEnabled(true);
            m_views.ClearViews();
        }
    }
}

bool TTestRunCloser::CloseCurrent(uint8_t mode, int32_t chainToShow)
{
    TScopedFlag closing(ProgramState().ClosingTestRun);
    IEngineProcessManager* manager = GetEngineProcessManager();
    TProcessChain* chain = manager ? manager->GetChain(-1) : nullptr;
    if (!IsChainReady(chain))
        return false;
    const int32_t testRunNo = chain->GetRawDataTestRunID();
    const TUser* user = GetUserManager() ? GetUserManager()->GetUser() : nullptr;
    if (user && user->IsExecuteOnly()) {
        // Never asked, never saved; but what the user changed is not dropped without a word (the page shown is
        // no change of theirs).
        IKivoFormSettings* settings = GetKivoFormSettings();
        if (mode != cmDiscard && settings && settings->RunHasUnsavedChanges(QString::number(testRunNo), false)
            && !m_notSaved.contains(testRunNo))
            m_notSaved << testRunNo;
        mode = cmDiscard;
    }
    if (IKivoFormSettings* settings = GetKivoFormSettings())
        if (!settings->CloseTestRunScope(
                mode, QStringLiteral("Save changed settings of test run no. ") + QString::number(testRunNo)))
            return false;
    // The layout manager is bound to the current chain, which goes now; its changed layout was saved above.
    GetSettingsFactory()->GetLayoutManager().Clear();

    // The fit results windows show the fits and curves of the chain about to go.
    m_pages.CloseDetailWindows();
    m_views.ReleaseDataRows();
    m_charts.ClearComments(false);
    m_views.FreePlateCells();

    const bool silentAll = m_closingAll && mode == cmDiscard;
    TScopedFlag activating(m_activation.ActivatingFlag());
    if (silentAll)
        m_views.SetTreeEventsAttached(false);
    m_views.ResetContentFilter();
    // The calculation dialog and the wizard hold the chain: they go before it.
    m_pages.FreeCalculationHelpers();
    TWorkflowNode* previous = m_workflow.FirstSelected();
    bool empty = false;
    try {
        // The tree closes the run of its selected node: that must be the current run's, and a run without a node
        // of its own removes nothing.
        const TWorkflowTreeDataSource* source = m_workflow.GetDataSource();
        if (source && source->GetTestRunNode(chain->GetChainID())) {
            m_workflow.FocusTestRunNode(chain->GetChainID());
            empty = m_workflow.CloseTestRun(false);
        } else {
            empty = TopNodeCount() == 0;
        }
    } catch (const std::exception& error) {
        ReportHandledError(QString(), QString::fromUtf8(error.what()), HandledKind(),
            QStringLiteral("Error closing test run no. ") + QString::number(testRunNo),
            QStringLiteral("TKivoForm.SaveChangedSettings"), false);
        empty = TopNodeCount() == 0;
    }
    if (!silentAll) {
        activating.Restore();
        if (empty && !m_closingAll) {
            m_views.SetTreeEnabled(true);
            m_views.ClearViews();
        } else if (!empty) {
            if (chainToShow >= 0 && manager->GetChain(chainToShow)) {
                manager->SetCurrentChainID(chainToShow);
                // The closed run's node had the tree's focus, which its removal handed to a neighbour, maybe of
                // a third run: the node selected before goes back, else the shown run's own node.
                const TWorkflowTreeDataSource* source = m_workflow.GetDataSource();
                if (source && source->FindKeyOfNode(previous) >= 0 && previous->ChainID == chainToShow)
                    m_workflow.FocusNodeOfCurrentRun(previous);
                else
                    m_workflow.FocusTestRunNode(chainToShow);
            }
            m_activation.WorkflowTreeFocusedNodeChanged(false, previous, nullptr);
            // No group: the one SelectedSpectrumIndex names, which the activation reset to the plain spectrum; a
            // run without it keeps the node the activation focused.
            if (m_views.PlateInSpectrumMode())
                m_workflow.FocusSpectrumNode(true, nullptr);
        }
    }
    if (silentAll)
        m_views.SetTreeEventsAttached(true);
    // Closed silently, no run was activated: the plate still points at the closed run's wells, which a new zoom
    // would measure. Close All sets the zoom once the views are cleared.
    if (!silentAll)
        m_pages.SetZoom(100);
    if (!m_closingAll)
        TellNotSaved();
    return true;
}

void TTestRunCloser::TellNotSaved()
{
    if (m_notSaved.isEmpty())
        return;
    const TUser* user = GetUserManager() ? GetUserManager()->GetUser() : nullptr;
    const QString text = TTestRunInfoTexts::NotSavedNotice(user ? user->Name : QString(), m_notSaved);
    m_notSaved.clear();
    Inform(text, TTestRunInfoTexts::NotSavedCaption());
}

bool TTestRunCloser::CloseAllTestRuns(bool ask)
{
    int previousCount = TopNodeCount() + 1;
    uint8_t mode = cmSave;
    IEngineProcessManager* manager = GetEngineProcessManager();
    int chains = 0;
    try {
        chains = manager ? manager->GetChainCount() : 0;
    } catch (const std::exception&) {
        chains = 0;
        mode = cmDiscard;
    }
    if (ask && mode != cmDiscard) {
        mode = cmAsk;
        // One question for several runs only when several have something to save; one such run is asked alone.
        if (ChangedRunCount() > 1) {
            const int answer = AskChoice(
                QStringLiteral("Settings of one or more open test runs not saved!\rChoose one of the following "
                               "options:"),
                QStringLiteral("Close All Testruns"),
                {QStringLiteral("Save All"), QStringLiteral("Save None"), QStringLiteral("Ask Each"),
                    QStringLiteral("Cancel")});
            if (answer == SaveAllButton)
                mode = cmSave;
            else if (answer == SaveNoneButton)
                mode = cmDiscard;
            else if (answer != AskEachButton)
                return false;
        }
    }

    TScopedFlag closingAll(m_closingAll);
    const bool areaHidden = mode != cmAsk;
    if (areaHidden)
        m_views.SetApplicationAreaVisible(false);
    TProgressBoxPtr wait;
    if (mode == cmSave && chains >= 2)
        wait = ShowWaitMessage(
            QStringLiteral("Saving all open test runs - please wait!"), QStringLiteral("Saving test runs..."));
    m_pages.FreeCalculationHelpers();

    int count = TopNodeCount();
    while (count > 0 && count < previousCount) {
        previousCount = count;
        if (!SaveChangedSettings(mode)) {
            wait.reset();
            if (areaHidden)
                m_views.SetApplicationAreaVisible(true);
            TellNotSaved();
            return false;
        }
        count = TopNodeCount();
    }
    wait.reset();
    TellNotSaved();
    if (count > 0) {
        // A close removed no node: the runs left keep their settings and stay open.
        if (areaHidden)
            m_views.SetApplicationAreaVisible(true);
        ReportHandledError(QString(), QStringLiteral("Closing all test runs stopped"), HandledKind(),
            QStringLiteral("%1 test run(s) could not be closed and stay open.").arg(count), CloseMethod, true);
        return false;
    }
    // Chains without tree nodes go too.
    if (manager && manager->GetChainCount() > 0)
        manager->ClearChains();
    m_views.SetTreeEnabled(true);
    m_views.ClearViews();
    m_pages.SetZoom(100);
    m_views.SetApplicationAreaVisible(true);
    return true;
}

int TTestRunCloser::ChangedRunCount() const
{
    const TUser* user = GetUserManager() ? GetUserManager()->GetUser() : nullptr;
    IKivoFormSettings* settings = GetKivoFormSettings();
    const TWorkflowTreeDataSource* source = m_workflow.GetDataSource();
    if (!settings || !source || (user && user->IsExecuteOnly()))
        return 0;
    int changed = 0;
    for (TSelectableTreeNode* top : source->Children(nullptr))
        if (const TProcessChain* chain = static_cast<TWorkflowNode*>(top)->ChainData(); IsChainReady(chain))
            changed += settings->RunHasUnsavedChanges(QString::number(chain->GetRawDataTestRunID()), true) ? 1 : 0;
    return changed;
}

void TTestRunCloser::CloseOpenDialogs()
{
    m_views.CloseToolDialogs();
}

} // namespace kivo
