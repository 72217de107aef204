/*
 * Opens test runs and keeps the main window, the command states and the global program state in
 * step with the run shown. LoadTestRuns drives a batch by calling back into this object, and for
 * each run LoadTestRunNr builds a process chain, then the tree, pages, layout, settings and
 * captions, in an order where later steps rely on earlier ones. A failed load removes its chain
 * and sets the run number to -1. The busy and loading flags and the pending view reset are shared
 * between these steps and the later callbacks. Closing a run and activating one can be handed to
 * hooks; the rest covers the empty window, the recent-runs list and start-up.
 */
#include "app/mainwindow/testruns/TestRunLifecycle.h"

#include "app/CommandStates.h"
#include "app/mainwindow/ChainParameters.h"
#include "app/mainwindow/WorkingPages.h"
#include "app/mainwindow/testruns/DefaultKineticRanges.h"
#include "app/mainwindow/testruns/TestRunInfoTexts.h"
#include "app/trees/WorkflowGUIController.h"
#include "app/trees/WorkflowNodes.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/ReaderRegistry.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/AuditTrail.h"
#include "core/errors/HandledException.h"
#include "core/formats/NumberFormats.h"
#include "core/settings/ProgramOptions.h"
#include "core/users/UserManager.h"
#include "data/DataSet.h"
#include "data/rules/ParameterList.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/TestRun.h"
#include "data/testruns/ViewNames.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/RawDataProcess.h"
#include "engine/kinds/fits/KineticFitProcess.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "settings/SettingsFactory.h"

#include <set>
#include <utility>

namespace kivo {

namespace {

// Results of ApplyTemplateOnOpen.
constexpr int32_t ProtocolTemplateApplied = 6;
constexpr int32_t MethodTemplateApplied = 7;
constexpr int32_t StoredSettings = 9;
constexpr int32_t ReaderEvaluation = 10;

const QString LoadMethod = QStringLiteral("TKivoForm.LoadTestRunNr");

QString testRunText(int32_t testRunNo)
{
    return QString::number(testRunNo);
}

// A run of the list whose measurement table is gone: said so, since "does not exist" would contradict the list.
bool listedWithoutTable(int32_t testRunNo)
{
    ITestRunManager* runs = GetTestRunManager();
    try {
        // The record is looked up only when the table is missing, so a run with its table intact
        // costs one query.
        return runs && !runs->MeasurementTableExists(testRunNo) && runs->GetTestRunRecord(testRunNo) != nullptr;
    } catch (const std::exception&) {
        // A failing lookup counts as not listed, and the caller then uses its plain "does not
        // exist" text.
        return false;
    }
}

// The time of the raw data's last cycle as text; empty when there is none.
QString lastCycleTime(const TProcessChain* chain)
{
    // Each step tolerates a missing link: no chain, no raw data process, no data, data of another
    // type or no cycles all end in the empty text.
    const TEvaluationProcess* raw = chain ? chain->GetRawDataProcess() : nullptr;
    const auto* data
        = dynamic_cast<const TEvaluationCycleData*>(raw && raw->GetDataCount() > 0 ? raw->GetData(0) : nullptr);
    const int cycles = data ? data->CycleCount() : 0;
    const TCycle* last = cycles > 0 ? data->GetCycle(cycles - 1) : nullptr;
    // Three decimals are written, so 12.5 becomes "12.500", which TTestRunInfoTexts::KineticTime
    // parses and rounds to 13.
    return last ? QString::number(last->Time(), 'f', 3) : QString();
}

QString readerCode()
{
    QString letters;
    int number = 0;
    // An id that cannot be split into letters and number still yields a code, its first two
    // characters.
    return SplitReaderShortId(ReaderShortId, letters, number) ? letters : ReaderShortId.left(2);
}

// Closes a half-built chain when the load did not finish: its settings scope unsaved first, then the chain.
class TChainGuard {
public:
    explicit TChainGuard(int32_t chainId)
        : m_chainId(chainId)
    { }
    ~TChainGuard()
    {
        // Release sets the id to -1, which turns the destructor into a no-op once the chain
        // belongs to the open run or has been handled otherwise.
        if (m_chainId < 0)
            return;
        if (IKivoFormSettings* settings = GetKivoFormSettings())
            settings->CloseTestRunScope(2, QString());
        if (IEngineProcessManager* manager = GetEngineProcessManager())
            manager->DeleteChain(m_chainId);
    }
    TChainGuard(const TChainGuard&) = delete;
    TChainGuard& operator=(const TChainGuard&) = delete;
    void Release() { m_chainId = -1; }

private:
    int32_t m_chainId;
};

} // namespace

TTestRunLifecycle::TTestRunLifecycle(IWorkingPages& pages, TCommandStates& commands, TWorkflowGUIController& workflow)
    : m_pages(pages)
    , m_commands(commands)
    , m_workflow(workflow)
{
    // A row that exists already keeps its state; a new one starts disabled, because no run is open
    // yet.
    for (const QString& id : TestRunCommandIds())
        if (!m_commands.Contains(id))
            m_commands.Add(id, {.Enabled = false});
    // The callback holds this object by pointer, so the destructor has to take it out again.
    if (ITestRunManager* runs = GetTestRunManager())
        runs->SetCloseTestRunEvent([this](int32_t testRunNo) { CloseTestrun(testRunNo); });
    m_mru.SetMaxLength(GetProgramOptions().NumMRUListEntries);
}

TTestRunLifecycle::~TTestRunLifecycle()
{
    // An empty function replaces the callback; otherwise the manager could call into a destroyed
    // object.
    if (ITestRunManager* runs = TestRunManagerInstance().Peek())
        runs->SetCloseTestRunEvent({});
}

TTestRunLoadResult TTestRunLifecycle::LoadTestRun(const std::vector<int32_t>& testRunNos, bool silent)
{
    // The steps further down are called back from within this call. A reset that BeforeLoad
    // postponed is normally used up by LoadTestRunNr as soon as one run of the batch is ready.
    const TTestRunLoadResult result = LoadTestRuns(*this, testRunNos, silent);
    // A batch that loaded nothing leaves no clearing behind for a later reload of the shown run.
    m_resetViewsPending = false;
    return result;
}

void TTestRunLifecycle::LoadTestRun(int32_t testRunNo, bool silent)
{
    LoadTestRun(std::vector<int32_t> {testRunNo}, silent);
}

// ---- the load loop's steps

void TTestRunLifecycle::CloseManagerWindow()
{
    m_pages.CloseManagerWindow();
}

int TTestRunLifecycle::OpenChainCount()
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    return manager ? manager->GetChainCount() : 0;
}

int TTestRunLifecycle::MaxOpenTestRuns()
{
    // The namespace has to be named: inside the class the plain name means this method, not the
    // limit. The same holds for IsChainReady and EnableTestRunCommands below.
    return kivo::MaxOpenTestRuns;
}

int32_t TTestRunLifecycle::CurrentReadyChain()
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    if (!manager)
        return -1;
    TProcessChain* chain = manager->GetChain();
    // A chain that exists but is not ready counts as no run shown, so -1 covers both cases.
    return chain && kivo::IsChainReady(chain) ? chain->GetChainID() : -1;
}

int32_t TTestRunLifecycle::FindOpenChain(int32_t testRunNo)
{
    int32_t chainId = -1;
    IEngineProcessManager* manager = GetEngineProcessManager();
    // The test-run number is turned into a chain id here; the two are different numbers, and -1
    // means the run is not open.
    return manager && manager->FindChainOfTestRun(testRunNo, chainId) ? chainId : -1;
}

bool TTestRunLifecycle::IsChainReady(int32_t chainId)
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    return manager && kivo::IsChainReady(manager->GetChain(chainId));
}

void TTestRunLifecycle::ActivateChain(int32_t chainId)
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    if (!manager)
        return;
    // With a hook installed the activation is left to it entirely, and the steps below are skipped
    // so that nothing is done twice.
    if (m_activateRun) {
        EnableTestRunCommands(true, false);
        m_activateRun(chainId);
        return;
    }
    // The engine switches first, then commands, tree focus and data follow. FinishLoading keeps
    // the same order when it goes back to a run.
    manager->SetCurrentChainID(chainId);
    EnableTestRunCommands(true, false);
    m_workflow.FocusTestRunNode(chainId);
    m_pages.ShowSelectedData();
}

void TTestRunLifecycle::BindLayoutManager(TProcessChain* chain)
{
    // The layout stored or assigned with the run is read once, when it is loaded; no callback runs meanwhile. A
    // layout changed later takes the views down and builds them again, also before another run was activated.
    ILayoutManager& layouts = GetSettingsFactory()->GetLayoutManager();
    layouts.SetCallbacks({}, {});
    layouts.Clear();
    layouts.ApplyUserLayout(chain, true);
    layouts.SetCallbacks(m_beforeLayoutChange, m_afterLayoutChange);
    // LoadTestRunNr built the tree before the layout was applied, so a user layout needs the tree
    // built once more.
    if (chain->IsUserLayout())
        m_workflow.RebuildTestRunTree(chain, true);
}

void TTestRunLifecycle::PrepareLoading()
{
    m_pages.CloseDetailWindows();
}

void TTestRunLifecycle::BeforeLoad(bool first)
{
    // Collected before ResetViews can empty the views.
    if (IKivoFormSettings* settings = GetKivoFormSettings())
        settings->CollectTestRunSettings();
    // With a run shown, the views are cleared only once the new run is taken: a refused open leaves them.
    if (first) {
        // Suppose run 9 is shown and runs 12 and 15 are loaded. The flag is set before 12; if 12
        // is refused it stays set, and 15 clears the views once its chain is ready. Without a
        // ready run there is nothing to preserve and the views are cleared at once.
        m_resetViewsPending = CurrentReadyChain() >= 0;
        if (!m_resetViewsPending)
            ResetViews();
    }
    m_pages.FreeCalculationHelpers();
}

bool TTestRunLifecycle::IsLargeTestRun(int32_t testRunNo)
{
    ITestRunManager* runs = GetTestRunManager();
    return runs && runs->IsLargeTestRun(testRunNo);
}

void TTestRunLifecycle::ProcessBoxEvents()
{
    m_pages.ProcessBoxEvents();
}

void TTestRunLifecycle::FinishLoading(bool newTestRunLoaded, int32_t chainToShow)
{
    // In the automatic mode the working area, the tree and the stored page are left alone.
    if (AutomaticMode)
        return;
    m_pages.ShowWorkingArea();
    IEngineProcessManager* manager = GetEngineProcessManager();
    // Only a batch that opened nothing new goes back to the chain given by the caller. This also
    // enables the commands again that a failed LoadTestRunNr had greyed.
    if (newTestRunLoaded) {
        m_pages.ReleaseFloatingPlate();
    } else if (chainToShow >= 0 && manager) {
        manager->SetCurrentChainID(chainToShow);
        EnableTestRunCommands(true, false);
        m_workflow.FocusTestRunNode(chainToShow);
    }
    m_pages.ShowSelectedData();
    m_workflow.Refresh();
    // The current run's stored page shows again.
    if (IKivoFormSettings* settings = GetKivoFormSettings())
        settings->RegisterActivePageSettings();
    if (WellScanMode)
        m_pages.SwitchWellScanModeOn();
}

// Returns the earlier value so that nested users can restore it instead of clearing a flag set
// further out; KineticFitChanged does this.
bool TTestRunLifecycle::SetBusy(bool busy)
{
    const bool was = m_busy;
    m_busy = busy;
    return was;
}

void TTestRunLifecycle::SetLoading(bool loading)
{
    // While this is set, KineticFitChanged ignores the notifications of the fits.
    m_loading = loading;
}

void TTestRunLifecycle::SetNormalCursor()
{
    m_pages.SetHourglass(false);
}

// ---- one run

void TTestRunLifecycle::LoadTestRunNr(int32_t& testRunNo, bool silent)
{
    // The number is both input and output: it may change to that of an opened copy, and it becomes
    // -1 when the run could not be opened. A negative input is passed over without a message.
    if (testRunNo < 0)
        return;
    m_pages.SetHourglass(true);
    // Kept for the messages, since testRunNo may be overwritten before one is needed.
    const int32_t requested = testRunNo;
    IEngineProcessManager* manager = GetEngineProcessManager();
    try {
        // Thrown into the catch below, so a missing manager takes the same way as other failures:
        // commands greyed, error reported, number set to -1.
        if (!manager)
            throw std::runtime_error("no process manager");
        const int32_t chainId = manager->NewChain();
        // Until the run is shown in full, an exception leaves nothing half-built behind.
        TChainGuard guard(chainId);
        int32_t rawId = -1;
        const int32_t result = manager->CreateRawDataProcess(requested, rawId, chainId);
        TProcessChain* chain = manager->GetChain(chainId);
        // CreateOK alone is not enough. A chain that is not ready after it is treated below as a
        // run that cannot be found.
        if (result == CreateOK && kivo::IsChainReady(chain)) {
            // "Copy and Open" opened the unsigned copy: its number is the run's from now on.
            testRunNo = chain->GetRawDataTestRunID();
            // The exchange clears the flag while reading it, so the later runs of the batch do not
            // reset the views again.
            if (std::exchange(m_resetViewsPending, false))
                ResetViews();
            m_pages.ClearChartComments();
            m_pages.ShowTemplateGroup();
            TakeProgramValues(chain);
            // The cycle word first: the interval boxes are named with it.
            SetCycleMode(
                TTestRunInfoTexts::CycleWord(ChainStringParameter(chain, SP_KineticTime)) == QLatin1String("Cycle"));
            m_pages.FillIntervalSelection(chain);
            if (!AutomaticMode)
                AddToMru(ChainStringParameter(chain, SP_TestName), testRunNo);
            // The scope has to name this run before InitTestRunSettings registers settings and
            // possibly saves them.
            if (IKivoFormSettings* settings = GetKivoFormSettings())
                settings->SetTestRunScope(testRunText(testRunNo));
            ProgramState().CurrentUsesInjectors = chain->UsesInjectors();
            // The tree comes before the layout, which may rebuild it, and before
            // InitTestRunSettings, which counts its shown nodes.
            m_workflow.Build(chain);
            m_pages.BuildContentFilter(chain);
            m_pages.ShowRunPages(chain);
            BindLayoutManager(chain);
            InitTestRunSettings(chain, testRunNo);
            // Follows the layout step because the command context asks the layout manager whether
            // the layout was changed.
            EnableTestRunCommands(true, false);
            m_workflow.Refresh();
            m_pages.ShowProtocolPages(chain, !ProgramState().NoUserParameters);
            UpdateTestRunInfo(chain);
            // Released only after the last step; an exception in any step above still closes the
            // settings scope and deletes the chain.
            guard.Release();
        } else {
            // Nothing was opened: the chain goes without touching any settings.
            guard.Release();
            manager->DeleteChain(chainId);
            // Greyed even if an earlier run is still shown; FinishLoading enables the commands
            // again when it returns to that run.
            EnableTestRunCommands(false, false);
            // Creation went through but gave no usable run, so the text tells a listed run without
            // its table from an unknown number. A silent load reports the text as a handled error
            // instead of opening the warning box.
            if (result == CreateOK) {
                const QString text = listedWithoutTable(requested)
                    ? QStringLiteral("Test run no. ") + testRunText(requested)
                        + QStringLiteral(" is listed, but its measurement table is missing from the database: it "
                                         "cannot be opened.")
                    : QStringLiteral("Test run no. ") + testRunText(requested) + QStringLiteral(" does not exist!");
                if (!silent)
                    Warn(text, QStringLiteral("Open Test Run"));
                else
                    ReportHandledError(QString(), QStringLiteral("Error loading test run: ") + text, HandledKind(),
                        QStringLiteral("Error loading test run\n") + text, LoadMethod, false);
            } else if (result != CreateDeclined) {
                // CreateDeclined does not get here: it ends without a message, though the number
                // still becomes -1.
                ReportHandledError(QString(), QStringLiteral("Error opening test run"), HandledKind(),
                    QStringLiteral("Unable to open test run no. ") + testRunText(requested)
                        + QStringLiteral("\nPlease contact support!"),
                    LoadMethod, !silent);
            }
            testRunNo = -1;
        }
    } catch (const std::exception&) {
        // The guard has already run while the stack unwound, so the half-built chain is gone
        // before the commands are greyed.
        EnableTestRunCommands(false, false);
        ReportHandledError(QString(), QStringLiteral("Error opening test run"), HandledKind(),
            QStringLiteral("Unexpected error while opening test run no. ") + testRunText(requested)
                + QStringLiteral("\nPlease contact support!"),
            LoadMethod, !silent);
        testRunNo = -1;
    }
    // Reached after success and after handled failures alike, so the hourglass set at the start is
    // taken back in both cases.
    m_commands.LoadNodeNumberFormat();
    m_pages.SetHourglass(false);
}

void TTestRunLifecycle::TakeProgramValues(TProcessChain* chain)
{
    TProgramState& state = ProgramState();
    bool advanced = false;
    if (chain->GetParameters())
        chain->GetParameters()->GetBoolValue(SP_AdvancedMode, 0, advanced);
    // A run without the parameter counts as not advanced, whereas a missing measurement type below
    // leaves the current value unchanged.
    state.CurrentAdvancedMode = advanced;
    TMessTypID measType = MESSID_UNDEF;
    if (chain->GetParameters() && chain->GetParameters()->GetMessTypIdValue(SP_MeasTyp, 0, measType))
        state.CurrentMeasType = measType;
    // One cycle is an end-point run, two or more make it kinetic. The flag has to be set before
    // KineticTime uses it in the last line.
    state.IsKineticRun = ChainIntParameter(chain, SP_NoOfCycles) > 1;
    state.CurrentNoOfWells = ChainIntParameter(chain, SP_NoOfWells);
    state.CurrentKineticTime = TTestRunInfoTexts::KineticTime(state.IsKineticRun, lastCycleTime(chain));
}

void TTestRunLifecycle::ApplyMruLength()
{
    // The menu is filled again at once, since a shorter list may have dropped entries.
    m_mru.SetMaxLength(GetProgramOptions().NumMRUListEntries);
    m_pages.FillMruMenu(m_mru.Entries());
}

void TTestRunLifecycle::AddToMru(const QString& testName, int32_t testRunNo)
{
    // EntryFor sets the format that OpenRecentEntry later takes apart with TestRunNoOf to get the
    // number back.
    m_mru.Add(TMruList::EntryFor(testName, testRunNo));
    m_pages.FillMruMenu(m_mru.Entries());
}

void TTestRunLifecycle::WriteAudit(const QString& text, int32_t testRunNo, TProcessChain* chain)
{
    if (IBusinessLayer* business = GetBusinessLayer())
        business->WriteAuditTrail(text, testRunNo, chain);
}

void TTestRunLifecycle::InitTestRunSettings(TProcessChain* chain, int32_t testRunNo)
{
    // Stays None unless this method tries to save new settings; the last statement then records
    // whether that worked.
    m_initialSettings = TInitialSettings::None;
    if (!kivo::IsChainReady(chain))
        return;
    // The template choice below reads measurement type and kinetic flag from the program state, so
    // the state has to describe this chain first.
    TakeProgramValues(chain);
    m_pages.FillChannelSelection(chain);
    const TProgramState& state = ProgramState();
    const QString testName = ChainStringParameter(chain, SP_TestName);
    const TUser* user = GetUserManager() ? GetUserManager()->GetUser() : nullptr;
    const TIDString id {testRunText(testRunNo), user ? user->UserPath : QString()};

    // The result steers the rest of the method: which trail entry is made, whether default ranges
    // are added and whether the settings are saved at the end.
    const int32_t applied = GetSettingsFactory()->GetTemplateManager().ApplyTemplateOnOpen(
        testName, stTestrun, id, state.CurrentMeasType, state.IsKineticRun, true);
    // For a user whose settings are not kept nothing made here is stored (a template the template manager wrote
    // into the run's settings stands all the same): the run's trail records only what stands.
    const bool kept = UserMayChange(TRunChange::SettingsSave);
    // For a limited user an applied method template stands, so its entry is written at once;
    // freshly initialized settings do not stand, so they leave no entry.
    const bool stands = kept || applied == MethodTemplateApplied || applied == ProtocolTemplateApplied;
    IKivoFormSettings* settings = GetKivoFormSettings();
    // Settings made here and kept are stored at the end, their entry with them: the trail never tells of a document
    // that is not there, nor holds one without its entry.
    const bool saved = settings && kept && applied != StoredSettings && applied != ProtocolTemplateApplied;
    // This start value is not what gets saved: when saved is true the result is not
    // StoredSettings, and each remaining case of the switch calls record, which replaces it.
    QString entry = QStringLiteral("no");
    // Three outcomes: the text waits for the save at the end, goes to the trail immediately, or is
    // dropped because nothing of it is kept.
    const auto record = [&](const QString& text) {
        if (saved)
            entry = text;
        else if (stands)
            WriteAudit(text, testRunNo, chain);
    };
    switch (applied) {
    case StoredSettings:
        // The backup holds the trail as stored and the signatures, as every other writer of it keeps them.
        if (IBusinessLayer* business = GetBusinessLayer())
            WriteAuditTrailBackup({business->ReadAuditTrail(testRunNo), chain->GetSignatures()}, testRunNo);
        break;
    case MethodTemplateApplied:
        record(QStringLiteral("No settings available: Assigned method template."));
        break;
    // A protocol template is excluded from saved but counts as standing, so its entry is written
    // right here.
    case ProtocolTemplateApplied:
        record(QStringLiteral("No settings available: Assigned protocol template."));
        break;
    case ReaderEvaluation:
        record(QStringLiteral("Opening of old test run: Created settings from excel settings."));
        break;
    default:
        record(QStringLiteral("No settings available: Initialized settings."));
        break;
    }
    // A run with stored settings is left without the defaults, so no extra ranges are added to it.
    if (applied != StoredSettings)
        AddDefaultRanges(chain);

    if (settings)
        settings->RegisterTestRunSettings(
            testRunText(testRunNo), applied == MethodTemplateApplied || applied == ReaderEvaluation);
    // Stored rows that name no node of the run (of calculations gone since they were saved) would show nothing.
    if (m_workflow.CountShownNodes(chain->GetChainID(), true) == 0)
        m_workflow.ShowDefaultRows(chain->GetChainID());
    // The zoom shrinks by two per cycle plus two: 20 cycles give 100 - 42 = 58.
    if (applied == MethodTemplateApplied && state.IsKineticRun && state.CurrentMeasType == MESSID_SPECTRO)
        m_pages.SetZoom(100 - (2 * ChainIntParameter(chain, SP_NoOfCycles) + 2));
    // state is a reference to the global program state, so a value set by the calls above is seen
    // here.
    if (applied != StoredSettings && state.HasSpectra)
        m_pages.ShowSpectrumDisplay();
    if (applied == ReaderEvaluation)
        GetSettingsFactory()->BuildEvaluationFromProtocol(nullptr, chain);

    // Only the first enzyme kinetic process in chain order is selected; the flag keeps later ones
    // from replacing it.
    bool enzymeChartSelected = false;
    for (int i = 0; i < chain->GetProcessCount(); ++i) {
        TEvaluationProcess* process = chain->GetProcessByIndex(i);
        if (!process)
            continue;
        if (process->GetProcessType() == tpEnzymKinetic && !enzymeChartSelected) {
            m_pages.SelectEnzymeChart(process->GetID());
            enzymeChartSelected = true;
        }
        // Each kinetic fit already in the chain reports its dropped result processes back here, so
        // their tree nodes can go too. The callback captures this object and must not be called
        // after it is gone.
        if (auto* fit = dynamic_cast<TKineticFitProcess*>(process))
            fit->OnDeleteResultProcesses
                = [this](TKineticFitProcess* sender, const TIArray& ids) { KineticFitChanged(sender, ids); };
    }
    m_pages.RefreshLegends();
    m_commands.UpdateTemplateMenu();
    // The save comes last, after templates, ranges, default rows and charts are in place, and
    // carries the postponed trail entry with it.
    if (saved)
        m_initialSettings
            = settings->SaveTestRunSettings(entry) ? TInitialSettings::Stored : TInitialSettings::NotStored;
}

void TTestRunLifecycle::AddDefaultRanges(TProcessChain* chain)
{
    TDefaultRangeInput input;
    const TProgramState& state = ProgramState();
    input.IsKinetic = state.IsKineticRun;
    input.MeasType = state.CurrentMeasType;
    input.ReaderCode = readerCode();
    input.IntegStart = ChainIntParameter(chain, SP_IntegStart);
    input.IntegStop = ChainIntParameter(chain, SP_IntegStop);
    input.UsesInjectors = chain->UsesInjectors();
    input.Cycles = ChainIntParameter(chain, SP_NoOfCycles);
    // Injections matter only for kinetic runs with injectors. They are gathered well by well from
    // the first plate, so the same start cycle can appear once for each well.
    if (input.IsKinetic && input.UsesInjectors && chain->PlateManager())
        if (const TPlate* plate = chain->PlateManager()->GetPlate(0))
            for (int w = 0; w < plate->WellCount(); ++w)
                if (const TWell* well = plate->GetWell(w))
                    for (int i = 0; i < well->InjectionCount(); ++i)
                        if (const TInjection* injection = well->GetInjection(i))
                            input.Injections.push_back({injection->StartCycle, injection->Volume});
    // Each computed pair becomes one range of the chain, in the order DefaultKineticRanges returns
    // them.
    for (const auto& [start, stop] : DefaultKineticRanges(input))
        chain->AddRange(start, stop);
}

void TTestRunLifecycle::KineticFitChanged(TKineticFitProcess* fit, const TIArray& resultProcessIds)
{
    // During a load the tree and the chain are still being built, so changes to the fits are not
    // followed up.
    if (m_loading || !fit)
        return;
    const bool wasBusy = SetBusy(true);
    bool changed = false;
    const int32_t chainId = fit->GetChainID();
    IEngineProcessManager* manager = GetEngineProcessManager();
    for (const int32_t id : resultProcessIds) {
        // The nodes go before the process is closed, because the search reads the process id
        // through the pointer held by the node.
        if (TWorkflowTreeDataSource* source = m_workflow.GetDataSource())
            for (TSelectableTreeNode* node : source->Descendants(nullptr)) {
                TWorkflowNode* process = m_workflow.AsNode(node);
                if (process->NodeProcess && process->NodeProcess->GetID() == id && process->ChainID == chainId) {
                    // The call stands left of || on purpose: with changed first, a true value
                    // would skip the removal. The loop stops after it because the removal changes
                    // the tree being walked. The CloseProcess line follows the same pattern.
                    changed = m_workflow.RemoveProcessNodes(process, true) || changed;
                    break;
                }
            }
        if (manager)
            changed = manager->CloseProcess(id, chainId) || changed;
    }
    // One refresh for the whole list of ids, and none when no node or process was removed.
    if (changed) {
        m_workflow.Refresh();
        m_pages.RefreshAfterFitChange();
    }
    SetBusy(wasBusy);
}

void TTestRunLifecycle::ResetViews()
{
    m_pages.ResetViews();
    TProgramState& state = ProgramState();
    state.IsKineticRun = false;
    state.CurrentUsesInjectors = false;
    state.HasSpectra = false;
    state.SelectedSpectrumIndex = SpectrumIndexPlain;
    state.CurrentMeasType = MESSID_UNDEF;
    // The same value KineticTime gives for a run that is not kinetic.
    state.CurrentKineticTime = 5;
    state.CurrentAdvancedMode = false;
}

void TTestRunLifecycle::CloseTestrun(int32_t testRunNo)
{
    // Without an installed hook the request is dropped and the run stays open.
    if (m_closeRun)
        m_closeRun(testRunNo);
}

// ---- the window

void TTestRunLifecycle::ShowEmptyCaption()
{
    m_pages.SetCaption(TTestRunInfoTexts::WindowCaption(ReaderDisplayName, ReaderInstance));
}

void TTestRunLifecycle::UpdateWindowState(bool openManager)
{
    ShowEmptyCaption();
    const TUser* user = GetUserManager() ? GetUserManager()->GetUser() : nullptr;
    // Both flags are dropped regardless of their earlier value, as the window starts again without
    // a run.
    m_busy = false;
    m_loading = false;
    m_pages.CloseDetailWindows();
    m_pages.ShowEmptyState(user && user->IsExecuteOnly());
    EnableTestRunCommands(false, false);
    UpdateStatusBar();
    if (IKivoFormSettings* settings = GetKivoFormSettings())
        settings->RegisterUserSettings();
    // The notice comes before the manager window opens, so the user learns of the limits first.
    TellLimitedRights();
    if (openManager)
        m_pages.OpenManagerWindow();
}

void TTestRunLifecycle::TellLimitedRights()
{
    const TUser* user = GetUserManager() ? GetUserManager()->GetUser() : nullptr;
    // Forgetting the name here means a limited user is told again after someone with full rights,
    // or nobody, was logged in between. A direct change from one limited user to another also
    // brings a new notice, since the names differ.
    if (!user || !user->IsExecuteOnly() || user->Name.isEmpty()) {
        m_toldLimitedRights.clear();
        return;
    }
    // Nobody reads a box in the automatic mode; the status bar still says it.
    if (AutomaticMode || m_toldLimitedRights == user->Name)
        return;
    m_toldLimitedRights = user->Name;
    Inform(
        TTestRunInfoTexts::LimitedRightsNotice(user->Name, user->FromLogin), TTestRunInfoTexts::LimitedRightsCaption());
}

void TTestRunLifecycle::UpdateStatusBar()
{
    const TUser* user = GetUserManager() ? GetUserManager()->GetUser() : nullptr;
    m_pages.SetStatusPanels(TTestRunInfoTexts::ReaderPanel(ReaderDisplayName),
        TTestRunInfoTexts::UserPanel(
            user ? user->Name : QString(), user ? user->DataPath : QString(), user && user->IsExecuteOnly()));
}

void TTestRunLifecycle::UpdateTestRunInfo(TProcessChain* chain)
{
    if (!kivo::IsChainReady(chain))
        return;
    TTestRunInfoView info;
    const QString testName = ChainStringParameter(chain, SP_TestName);
    info.TestNameLine = TTestRunInfoTexts::TestNameLine(testName, chain->BasedOnTemplate());
    const QString date = ChainStringParameter(chain, SP_Date);
    const QString time = ChainStringParameter(chain, SP_Time);
    info.DateTimeLine = TTestRunInfoTexts::DateTimeLine(date, time);
    info.IdNumbers = chain->FormatIDNumbers(0);
    // Signatures count only when the database has audit-trail data; CommandContext applies the
    // same condition, so label and commands agree.
    info.SignedLabel = TestRunSigned && !ProgramState().NoUserParameters;
    ITestRunManager* runs = GetTestRunManager();
    // The integrity mark is looked up by the run number the chain holds, and without a manager the
    // stored state alone decides.
    info.ManipulatedLabel = TTestRunInfoTexts::ShowManipulated(
        ChainStringParameter(chain, SP_ModifState), runs && runs->IsTestRunMarked(chain->GetRawDataTestRunID()));
    info.PlateExportName
        = TTestRunInfoTexts::PlateExportName(testName, QString(), date, time, ChainStringParameter(chain, SP_MeasDBNr));
    m_pages.SetTestRunInfo(info);
    // The title names the run the window shows.
    m_pages.SetCaption(
        TTestRunInfoTexts::RunWindowCaption(testName, chain->GetRawDataTestRunID(), ReaderDisplayName, ReaderInstance));
}

TTestRunCommandContext TTestRunLifecycle::CommandContext() const
{
    const TUser* user = GetUserManager() ? GetUserManager()->GetUser() : nullptr;
    TTestRunCommandContext context;
    context.ExecuteOnly = user && user->IsExecuteOnly();
    context.NoUserParameters = ProgramState().NoUserParameters;
    context.Signed = TestRunSigned && !context.NoUserParameters;
    context.LayoutChanged = GetSettingsFactory()->GetLayoutManager().IsLayoutChanged();
    // Read from the command itself, so a full pass writes back the value it found.
    context.FormatEnabled = m_commands.State(QString::fromLatin1(TestRunCommand::ChangeFormatSettings)).Enabled;
    return context;
}

void TTestRunLifecycle::EnableTestRunCommands(bool enabled, bool partial)
{
    kivo::EnableTestRunCommands(m_commands, enabled, partial, CommandContext());
}

void TTestRunLifecycle::EnableTreeCommands()
{
    kivo::EnableTreeCommands(m_commands, m_workflow.CanDeleteSelected(), CommandContext());
}

bool TTestRunLifecycle::OpenRecentEntry(const QString& entry)
{
    // An entry without a readable number is refused and stays in the list.
    const std::optional<int32_t> testRunNo = TMruList::TestRunNoOf(entry);
    if (!testRunNo)
        return false;
    ITestRunManager* runs = GetTestRunManager();
    if (runs && runs->TestRunExists(*testRunNo)) {
        // A run that is already open counts as success although it may not be loaded anew. A copy
        // opened under another number is covered by the Loaded count.
        return LoadTestRun(std::vector<int32_t> {*testRunNo}, false).Loaded > 0 || FindOpenChain(*testRunNo) >= 0;
    }
    // Only a run that cannot be found loses its entry; one that exists but fails to open keeps it.
    // The menu is filled again after the box so that it matches the list.
    m_mru.Remove(entry);
    Inform(QStringLiteral("Test run ") + entry
            + QStringLiteral(" cannot be found in the data base.\nPlease use the test run manager to find your test "
                             "run."),
        QStringLiteral("Test run not found"));
    m_pages.FillMruMenu(m_mru.Entries());
    return false;
}

// ---- the start-up hand-over

void TTestRunLifecycle::ShowMainWindow()
{
    // The window's place and look come back once it shows.
    if (IKivoFormSettings* settings = GetKivoFormSettings())
        settings->RegisterWindowSettings();
    UpdateWindowState(true);
}

bool TTestRunLifecycle::OpenFirstRecentTestRun()
{
    if (m_mru.Entries().isEmpty())
        return false;
    // The result of opening is not passed on: true means that there was an entry to try, false
    // that the list was empty.
    OpenRecentEntry(m_mru.Entries().first());
    return true;
}

void TTestRunLifecycle::SetStarterHooks(std::function<void()> stopAutoLock, std::function<void()> startAutoLock)
{
    // Both hooks are optional; an empty one makes the matching call below do nothing.
    m_stopAutoLock = std::move(stopAutoLock);
    m_startAutoLock = std::move(startAutoLock);
}

void TTestRunLifecycle::StopAutoLock()
{
    if (m_stopAutoLock)
        m_stopAutoLock();
}

void TTestRunLifecycle::StartAutoLock()
{
    if (m_startAutoLock)
        m_startAutoLock();
}

} // namespace kivo
