/*
 * Builds the controllers behind the main window and passes calls between them, the frame and the
 * views. The constructor creates them in dependency order, since many hold references to earlier
 * ones, and links the opposite direction with callbacks that look up their target when called.
 * Commands enter through RunCommand, which tries the new-calculation table, then its own ids, then
 * RunSettingsCommand. Pages are filled through RefillChart, which brings the tree into the page's
 * mode and may choose first curves before a composer draws. The composers and the refresh share
 * the activation's tree lock flag by address, so the destructor takes these users down before the
 * activation.
 */
#include "app/mainwindow/MainController.h"

#include "app/mainwindow/pages/PageSwitch.h"
#include "core/widgets/GuiRegistry.h"

#include "app/mainwindow/AutoModeController.h"
#include "app/mainwindow/ChainParameters.h"
#include "app/mainwindow/MainFormHost.h"
#include "app/mainwindow/SignalPageCommands.h"
#include "app/mainwindow/UserSwitch.h"
#include "app/mainwindow/commands/CalcCommandStates.h"
#include "app/mainwindow/commands/CalculationCommands.h"
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/commands/LayoutCommands.h"
#include "app/mainwindow/commands/SettingsReset.h"
#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/commands/StandardsCommands.h"
#include "app/mainwindow/commands/TemplateCommands.h"
#include "app/mainwindow/pages/CalcViewRefresh.h"
#include "app/mainwindow/pages/DisplayControls.h"
#include "app/mainwindow/pages/NodeFormatController.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/mainwindow/testruns/TestRunCloser.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/mainwindow/testruns/TestRunManagerController.h"
#include "app/mainwindow/testruns/TestRunReload.h"
#include "app/trees/WorkflowChartTree.h"
#include "app/trees/WorkflowNodes.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "calcdialogs/CalcDialogsFactory.h"
#include "charts/ChartContracts.h"
#include "charts/ChartsFactory.h"
#include "charts/pages/ChartPageControls.h"
#include "charts/pages/EnzymeCurveComposer.h"
#include "charts/pages/SignalCurveComposer.h"
#include "charts/pages/SpectrumCurveComposer.h"
#include "charts/pages/StandardCurveComposer.h"
#include "core/ProgramServices.h"
#include "core/ProgramState.h"
#include "data/ProcessManagerInterface.h"
#include "data/WorkflowServices.h"
#include "data/rules/ParameterList.h"
#include "engine/ProcessChain.h"
#include "engine/RangeChainFollower.h"
#include "engine/RawDataProcess.h"
#include "engine/kinds/fits/EnzymKinProcess.h"
#include "settings/KivoFormHost.h"
#include "settings/SettingsContracts.h"
#include "settings/layouts/LayoutManager.h"
#include "views/ProcessPresentation.h"
#include "views/ViewContracts.h"
#include "views/ViewsFactory.h"

#include <QHash>

#include <utility>

namespace kivo {

namespace {

// The display rows of the workflow tree.
constexpr int kDisplayRows = 5;

// The new-calculation commands and the dialog page each opens.
const QHash<QString, TProcessType>& newCalculationPages()
{
    // Built on the first call and kept. RunCommand looks here before its own comparisons, so an id
    // listed here opens its dialog page and does not reach the branches below.
    static const QHash<QString, TProcessType> pages {
        {CalcCommand::SpectrumCalculation, tpSpecCalc},
        {CalcCommand::Corrections, tpCorrections},
        {CalcCommand::ReplicateStatistics, tpReplicateStat},
        {CalcCommand::ChannelCalculation, tpChannelCalc},
        {CalcCommand::Smoothing, tpSmoothCurve},
        {CalcCommand::KineticFitCalc, tpKineticCurveFit},
        {CalcCommand::KineticCalc, tpKineticCalculation},
        {CalcCommand::CurveScaling, tpScalingCurve},
        {CalcCommand::TableCalc, tpTableCalculation},
        {CalcCommand::StandardsCurveCalc, tpStandardsCalculation},
        {CalcCommand::EnzymKinCalc, tpEnzymKinetic},
        {CalcCommand::ConcentrationsCalc, tpConcentrations},
        {CalcCommand::QualityCalc, tpQuality},
        {CalcCommand::WellBasedFormula, tpFormula},
        {CalcCommand::GoodBadDecision, tpGoodBad},
    };
    return pages;
}

// A window without reload parts of its own: its pages and views are all a reload takes down.
class TNoReloadWindow : public IRunReloadWindow {
public:
    // BuildSettingsCommands puts this in when the parts bring no reload window, so the reload has
    // an object to call and needs no case for a missing one.
    void HideWorkingPanel() override { }
    void CloseKineticRangeDialog() override { }
    void UncheckCrosshairBoxes() override { }
    void ClearPlateSelection() override { }
    void HoldProcessInfo(bool) override { }
    void ReloadManagerWindowIfShown() override { }
    void RefreshLegendAndViews() override { }
};

// The number-format commands by their kind; the kind chooses the glyph.
struct TFormatCommandKind {
    const char* Id;
    int Kind;
};
// UpdateNumberFormatGlyphs walks this table: a command that shows the decimal separator in its
// picture has to be listed here to follow a change of the separator.
constexpr TFormatCommandKind kFormatCommandKinds[] = {
    {ShellCommand::DefaultNumberFormat, 0},
    {ShellCommand::NumberFormatSettings, 0},
    {TestRunCommand::ChangeFormatSettings, 0},
    {ShellCommand::FloatFormat, 1},
    {ShellCommand::ScienceFormat, 2},
    {ShellCommand::AddDot, 3},
    {ShellCommand::ReduceDot, 4},
};

} // namespace

// The window's side of the node formats: the format commands' states and the views.
class TMainNodeFormatHost : public TWorkflowNodeFormatHost {
public:
    // Keeps references to the controller, the command states and the plate, so it must go before
    // them; the controller's destructor resets it right after the TNodeFormatController that uses
    // it.
    TMainNodeFormatHost(TMainController& main, TCommandStates& commands, IPlateViewController& plate,
        std::function<void(int)> selectSeparator)
        : TWorkflowNodeFormatHost(main.Workflow())
        , m_main(main)
        , m_commands(commands)
        , m_plate(plate)
        , m_selectSeparator(std::move(selectSeparator))
    { }
    // Adding and removing a decimal are single steps, not modes, so these two commands are passed
    // as not down; the other three show their state.
    void SetFormatButtons(const TFormatButtonStates& states) override
    {
        namespace S = ShellCommand;
        const auto set = [this](const char* id, bool enabled, bool down) {
            m_commands.SetEnabled(QString::fromLatin1(id), enabled);
            m_commands.SetChecked(QString::fromLatin1(id), down);
        };
        set(S::FloatFormat, states.FloatEnabled, states.FloatDown);
        set(S::ScienceFormat, states.ScienceEnabled, states.ScienceDown);
        set(S::AddDot, states.AddDotEnabled, false);
        set(S::ReduceDot, states.ReduceDotEnabled, false);
        set(S::FixDigits, states.FixDigitsEnabled, states.FixDigitsDown);
    }
    void ResetPlateView() override
    {
        // Without a ready chain the plate stays as it is; a chain without a plate manager sets the
        // plate to null.
        if (TProcessChain* chain = CurrentReadyChain())
            m_plate.SetPlate(chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr);
    }
    void ShowSelectedData() override { m_main.ShowSelectedData(); }
    void FormatSettingsChanged() override
    {
        // With display controls the change goes through them and ends here. They exist when the
        // parts name a display window; otherwise the glyphs, the plate and the selected data are
        // brought up to date one by one.
        if (TDisplayControls* display = m_main.DisplayControls()) {
            display->FormatSettingsChanged(false);
            return;
        }
        m_main.UpdateNumberFormatGlyphs();
        ResetPlateView();
        m_main.ShowSelectedData();
    }
    void SetPlateDrawing(bool attached) override
    {
        // Attaching redraws once; detaching does nothing in this window.
        if (attached)
            m_plate.Redraw();
    }
    void SelectDecimalSeparatorItem(int index) override
    {
        if (m_selectSeparator)
            m_selectSeparator(index);
    }

private:
    TMainController& m_main;
    TCommandStates& m_commands;
    IPlateViewController& m_plate;
    std::function<void(int)> m_selectSeparator;
};

// The order of the build steps matters: BuildRunParts makes the activation, lifecycle and refresh
// that the page and calculation steps dereference, and BuildCalculationCommands uses the refresh
// to make its own views. Callbacks may name members that are built later, because they read them
// when called. The row colours repeat when there are fewer colours than display rows.
TMainController::TMainController(TMainControllerParts parts)
    : m_parts(std::move(parts))
{
    // Each display row in its own colour: the plate's row header shows them.
    for (int i = 0; i < kDisplayRows; ++i)
        m_rows->AddRow(DisplayRowColors[size_t(i) % std::size(DisplayRowColors)], false);
    // Tree, plate and table get the same TRows object, so they speak of the same display rows;
    // ReplaceDisplayRows has to exchange it in all three.
    m_workflow.Attach(m_parts.WorkflowTree, m_rows.get());
    m_filter.Attach(m_parts.ContentFilterTree);
    BuildRunParts();
    BuildSignalPage();
    BuildSpectrumComposer();
    BuildFitComposers();
    BuildCalculationCommands();
    // The plate and the table show the workflow tree's display rows.
    m_parts.Plate->Attach(&m_workflow, m_rows.get());
    m_parts.Table->Attach(&m_workflow, m_rows.get());

    BuildAutoMode();
    m_host = std::make_unique<TMainFormHost>(*this, *m_parts.Plate, *m_parts.Table);
    BuildSettingsCommands();
}

// The parts that open, activate, close and refresh the runs, and the tree's events.
void TMainController::BuildRunParts()
{
    TCommandStates& commands = *m_parts.Commands;
    // A timer factory in the parts takes precedence; without one the tree events run on Qt timers.
    const TTreeTimerFactory timers = m_parts.Timers ? m_parts.Timers : QtTreeTimers();
    // The lifecycle comes first because the activation takes a reference to it. It needs the
    // activation too, and gets it through the callbacks set below once both exist.
    m_lifecycle = std::make_unique<TTestRunLifecycle>(*this, commands, m_workflow);
    m_activation
        = std::make_unique<TTestRunActivation>(*this, *this, m_parts.Charts, commands, m_workflow, *m_lifecycle);
    m_activation->SetModalCheck([this] { return Frame().ModalRunning(); });
    m_lifecycle->SetRunActivator([this](int32_t chainId) { m_activation->ActivateOpenChain(chainId); });
    // The activation's two hooks are looked up at the moment of the layout change, so they may be
    // set or exchanged later, and an empty one is passed over.
    m_lifecycle->SetLayoutCallbacks(
        [this] {
            if (m_activation && m_activation->BeforeLayoutChange)
                m_activation->BeforeLayoutChange();
        },
        [this] {
            if (m_activation && m_activation->AfterLayoutChange)
                m_activation->AfterLayoutChange();
        });
    m_events = std::make_unique<TWorkflowTreeEvents>(
        *this, *this, m_parts.Charts, commands, m_workflow, *m_activation, timers);
    m_closer = std::make_unique<TTestRunCloser>(*this, *this, m_parts.Charts, m_workflow, *m_activation, *m_lifecycle);
    m_users = std::make_unique<TUserSwitch>(*this, *m_closer, *m_activation, *m_lifecycle);

    m_refresh
        = std::make_unique<TViewRefresh>(*m_parts.RefreshWindow, *m_parts.Plate, *m_parts.Table, m_workflow, commands);
    // Shares the activation's flag by address: the refresh sees a lock at once, and it must not
    // outlive the activation.
    m_refresh->SetLockFlag(&m_activation->TreeEventsLockedFlag());
}

void TMainController::BuildSignalPage()
{
    // Wells and chain are handed over as functions, so each fill works with the wells ticked and
    // the run current at that time, not with those at construction.
    m_signalSource = CreateWorkflowSignalSource(
        m_workflow, [this] { return CheckedWells(); }, [] { return CurrentReadyChain(); });
    // The chart is likewise asked for through a function, so the composer follows a chart that is
    // exchanged in the parts.
    m_signalComposer
        = std::make_unique<TSignalCurveComposer>(*m_signalSource, [this] { return m_parts.Charts.Signal; });
    m_signalComposer->TreeEventsLocked = &m_activation->TreeEventsLockedFlag();
    m_signalComposer->PageActive = [this] { return ActivePage() == TPageIndex::Signal; };
    m_signalComposer->ProcessEvents = [this] { Frame().ProcessEvents(); };
    m_signalComposer->SyncTreeMode = [this] { m_refresh->SyncTreeModeWithPage(); };
    // The members are filled by position, so this list has to follow the order in which
    // TSignalPageParts declares them. The last one returns the chart of the page that is active
    // when it is called, not always the signal chart.
    TSignalPageParts signalPage {m_parts.Charts.Signal, &m_workflow, &m_filter, [] { return CurrentReadyChain(); },
        [this] { m_refresh->ShowProcessInfo(); }, &m_activation->TreeEventsLockedFlag(),
        [this] {
            TChartPageControllers charts;
            charts.Signal = [this] { return m_parts.Charts.Signal; };
            charts.Spectrum = [this] { return m_parts.Charts.Spectrum; };
            charts.Standards = [this] { return m_parts.Charts.Standards; };
            charts.ActiveEnzyme = [this] { return m_parts.Charts.ActiveEnzyme(); };
            return GetPageChartController(charts, ActivePage());
        }};
    m_signalPage = std::make_unique<TSignalPageCommands>(std::move(signalPage));
}

// The standard curve and enzyme kinetic composers draw the fits of the checked processes.
void TMainController::BuildFitComposers()
{
    // Lists the processes of the checked nodes below the current run, in tree order and without
    // repeats: a process with three ticked nodes appears once. No ready chain, or a chain without
    // a node in the tree, gives an empty list. Both fit composers receive a copy of this function.
    auto checkedProcesses = [this] {
        std::vector<TEvaluationProcess*> processes;
        TProcessChain* chain = CurrentReadyChain();
        TWorkflowNode* run = chain ? m_workflow.GetDataSource()->GetTestRunNode(chain->GetChainID()) : nullptr;
        if (!run)
            return processes;
        for (TSelectableTreeNode* child : m_workflow.GetDataSource()->Descendants(run)) {
            // Relies on the workflow tree holding nothing but TWorkflowNode below a run; another
            // node type there would need a checked cast.
            auto* node = static_cast<TWorkflowNode*>(child);
            if (node->Checked && node->NodeProcess
                && std::find(processes.begin(), processes.end(), node->NodeProcess) == processes.end())
                processes.push_back(node->NodeProcess);
        }
        return processes;
    };
    // Without a fit sink neither composer is made, which is why the other methods test both
    // pointers before using them.
    if (m_parts.FitSink) {
        m_standardsComposer
            = std::make_unique<TStandardCurveComposer>(*m_parts.FitSink, [this] { return m_parts.Charts.Standards; });
        m_standardsComposer->TreeEventsLocked = &m_activation->TreeEventsLockedFlag();
        m_standardsComposer->PageActive = [this] { return ActivePage() == TPageIndex::Standards; };
        m_standardsComposer->Chain = [] { return CurrentReadyChain(); };
        m_standardsComposer->CheckedProcesses = checkedProcesses;
        m_standardsComposer->SyncTreeMode = [this] { m_refresh->SyncTreeModeWithPage(); };
        m_standardsComposer->ProcessCaption = [](const TEvaluationProcess* p) { return GetProcessCaption(p, true); };
        // A plot number outside the chart list, negative ones included, gives no chart instead of
        // an access outside the list.
        m_enzymeComposer = std::make_unique<TEnzymeCurveComposer>(*m_parts.FitSink, [this](int32_t plot) {
            const auto& charts = m_parts.Charts.Enzyme;
            return plot >= 0 && size_t(plot) < charts.size() ? charts[size_t(plot)] : nullptr;
        });
        m_enzymeComposer->TreeEventsLocked = &m_activation->TreeEventsLockedFlag();
        m_enzymeComposer->PageActive = [this] { return ActivePage() == TPageIndex::Enzyme; };
        m_enzymeComposer->Chain = [] { return CurrentReadyChain(); };
        m_enzymeComposer->CheckedProcesses = checkedProcesses;
        m_enzymeComposer->SyncTreeMode = [this] { m_refresh->SyncTreeModeWithPage(); };
        m_enzymeComposer->ProcessCaption = [](const TEvaluationProcess* p) { return GetProcessCaption(p, true); };
    }
}

void TMainController::BuildCalculationCommands()
{
    // The commands take references to the calculation views, so the hooks are collected first,
    // moved into the views, and the commands are made last.
    TCommandStates& commands = *m_parts.Commands;
    TCalcViewHooks hooks;
    // After an enzyme kinetic calculation: Previous and Next follow the equations in use; a changed calculation's
    // plot becomes the page's and is refilled.
    hooks.ShowEnzymeNavigation = [this](bool visible, TEvaluationProcess* process) {
        if (m_parts.SetEnzymeNavigationVisible)
            m_parts.SetEnzymeNavigationVisible(visible);
        // A null process or one of another kind gives null here: then just the visibility of the
        // navigation has changed and no plot is touched.
        const auto* enzyme = dynamic_cast<const TEnzymKinProcess*>(process);
        if (!enzyme || !m_enzymeComposer)
            return;
        // The equation's enum value is also the plot number. When that plot is already active it
        // is refilled, otherwise it is selected; having no active plot counts as a different one.
        const int32_t plot = int32_t(enzyme->Settings().EnzymEquation);
        if (m_enzymeComposer->GetActiveEnzymeChart() == plot)
            m_enzymeComposer->ShowEnzymeKineticFits(true);
        else
            m_enzymeComposer->SelectEnzymeChart(plot, true, false);
    };
    // These refills run through RefillChart, so they too are treated as changes made by the
    // program and may choose first curves on a page without any.
    hooks.RefillSignalCurves = [this] { RefillChart(TPageIndex::Signal, false); };
    hooks.RefillSpectrumCurves = [this] { RefillChart(TPageIndex::Spectrum, false); };
    hooks.RefillEnzymeFits = [this] { RefillChart(TPageIndex::Enzyme, false); };
    hooks.RefreshStandardsChart = [this](bool) { RefillChart(TPageIndex::Standards, false); };
    // A window that gives no focus function counts as a plate without focus.
    hooks.PlateHasFocus = [this] { return m_parts.PlateHasFocus && m_parts.PlateHasFocus(); };
    hooks.SetWorkingPagesSuspended = [this](bool suspended) { Frame().SetHourglass(suspended); };
    // While the wizard calculates the pages, the content filter and the description stay still.
    hooks.SetWizardBusy = [this](bool busy) {
        // The filter comes back after the wizard just when BuildContentFilter found the run to
        // need one; m_contentFilterShown remembers that, since the visible state itself is lost
        // while the wizard works.
        Frame().SetWorkingAreaVisible(!busy);
        if (m_parts.SetContentFilterVisible)
            m_parts.SetContentFilterVisible(!busy && m_contentFilterShown);
        if (m_parts.ReloadWindow)
            m_parts.ReloadWindow->HoldProcessInfo(busy);
    };
    // The visibility of the page is updated first, so that the page made active next is one the
    // window already shows.
    hooks.ShowStandardCurvePage = [this] {
        m_parts.RefreshWindow->UpdateStandardsPageVisibility();
        Frame().SetActivePage(TPageIndex::Standards);
    };
    // Change Layout stays off while the calculation dialog shows.
    hooks.SetLayoutChangeEnabled = [this](bool enabled) {
        if (m_layouts)
            m_layouts->SetCalculationDialogShown(!enabled);
    };
    // The hooks are moved from here, so a hook set after this line would not reach the views.
    m_calcViews = std::make_unique<TCalcViewRefresh>(
        *m_refresh, *m_parts.RefreshWindow, *m_parts.Plate, m_workflow, std::move(hooks));
    m_calculations = std::make_unique<TCalculationCommands>(
        *m_calcViews, *this, commands, m_workflow, *m_activation, *m_lifecycle);
    // Made after the calculations because it takes a reference to them; ChangeStandards below is
    // the way back from the calculations to this object.
    m_standards = std::make_unique<TStandardsCommands>(
        *m_calcViews, *this, m_parts.Charts, commands, m_workflow, *m_activation, *m_calculations);
    // "Change Format Settings" follows the selected node's number format.
    m_calculations->NodeFormatAvailable = [this] {
        // The node formats are built later, in BuildSettingsCommands; until then the command
        // counts as unavailable. The node's format is loaded before asking, so the answer belongs
        // to the node selected now.
        if (!m_nodeFormats)
            return false;
        m_nodeFormats->LoadNodeNumberFormat();
        return m_nodeFormats->Available();
    };
    // The lambda looks up m_standards when called. The destructor resets m_standards just before
    // m_calculations, so no calculation may be started between the two.
    m_calculations->ChangeStandards
        = [this](TStandardsCalcProcess* process, const TStdCalcObj& settings, TProgressBoxPtr* box) {
              m_standards->ChangeStandardsCalcSettings(process, settings, box);
          };
}

void TMainController::BuildAutoMode()
{
    TAutoModeMainWindowHooks autoHooks;
    // The table page's show handler on the hidden window: the table is built whichever page is active.
    autoHooks.TableViewShow = [this] {
        // The rebuild is added when another page is active; on the table page the refresh alone is
        // enough.
        m_refresh->RefreshTableView();
        if (m_parts.RefreshWindow->ActivePage() != TPageIndex::Table)
            m_parts.Table->Rebuild();
    };
    // The settings services are fetched at each call and may be absent, in which case nothing is
    // registered.
    autoHooks.RegisterSettings = [] {
        if (IKivoFormSettings* settings = GetKivoFormSettings()) {
            settings->RegisterWindowSettings();
            settings->RegisterUserSettings();
        }
    };
    autoHooks.RegisterTableFilterSettings = [this] {
        if (IFormSettings* settings = GetFormSettings())
            settings->RegisterTableFilterSettings(m_parts.Table, stTestrun);
    };
    autoHooks.HeaderInfo = [] {
        // Asks for the chain at each call; without a process manager the header is made for a null
        // chain.
        IEngineProcessManager* engine = GetEngineProcessManager();
        return GetHeaderInfo(engine ? engine->GetChain() : nullptr, ProgramState().CurrentMeasType);
    };
    m_autoMode = std::make_unique<TAutoModeMainWindow>(*m_lifecycle, *m_parts.Table, std::move(autoHooks));
}

// The reload comes before the settings reset, the templates and the layouts, since each of them
// keeps a reference to it.
void TMainController::BuildSettingsCommands()
{
    TCommandStates& commands = *m_parts.Commands;
    IRunReloadWindow* window = m_parts.ReloadWindow;
    if (!window) {
        m_noReloadWindow = std::make_unique<TNoReloadWindow>();
        window = m_noReloadWindow.get();
    }
    m_reload = std::make_unique<TTestRunReload>(
        *this, *this, *window, m_parts.Charts, m_workflow, *m_activation, *m_lifecycle);
    m_settingsReset = std::make_unique<TSettingsReset>(*this, *m_reload);
    m_templates = std::make_unique<TTemplateCommands>(commands, *m_reload);
    // Evaluated when a template asks for it, so the start page describes the page, plate mode and
    // well-scan mode shown at that moment.
    m_templates->StartPage = [this] {
        TTemplateStartPage start;
        start.Page = ActivePage();
        start.Caption = QString::fromLatin1(WorkingPageCaption(start.Page));
        start.PlateMode = m_refresh->ViewMode();
        start.WellScanMode = m_refresh->WellScanDisplay();
        return start;
    };
    m_layouts
        = std::make_unique<TLayoutCommands>(*this, *this, commands, m_workflow, *m_activation, *m_lifecycle, *m_reload);

    // The host comes before the controller that refers to it, and the glyphs are set once here so
    // the buttons show the current separator from the start.
    m_nodeFormatHost
        = std::make_unique<TMainNodeFormatHost>(*this, commands, *m_parts.Plate, m_parts.SelectDecimalSeparatorItem);
    m_nodeFormats = std::make_unique<TNodeFormatController>(*m_nodeFormatHost);
    // The command states come in with the parts and keep this function, which uses m_nodeFormats;
    // the destructor empties the hook before it resets that member.
    commands.SetLoadNodeNumberFormatHook([this] { m_nodeFormats->LoadNodeNumberFormat(); });
    UpdateNumberFormatGlyphs();
    // Without a display window there are no display controls, and RunSettingsCommand then reports
    // the display mode commands as not handled.
    if (m_parts.DisplayWindow)
        m_displayControls = std::make_unique<TDisplayControls>(
            *m_refresh, *m_parts.Plate, *m_parts.Table, m_workflow, *m_parts.DisplayWindow);
}

void TMainController::ReplaceDisplayRows(std::unique_ptr<TRows> rows)
{
    // A null argument keeps the present rows, so m_rows always has an object for the views to
    // point at.
    if (!rows)
        return;
    // The old rows live until the end of this method: the tree, the plate and the table still
    // point at them until each has been given the new ones. Letting go of them at the exchange
    // would leave those pointers dangling in between.
    const std::unique_ptr<TRows> old = std::exchange(m_rows, std::move(rows));
    m_workflow.SetRows(m_rows.get());
    m_parts.Plate->Attach(&m_workflow, m_rows.get());
    m_parts.Table->SetRows(m_rows.get());
    // Comes last, after the plate is attached to the new rows, so that nothing cached from the old
    // rows is drawn.
    m_parts.Plate->InvalidateCache();
}

void TMainController::UpdateNumberFormatGlyphs()
{
    // The separator is read once, so the pictures of one pass agree with each other.
    const QChar separator = CurrentDecimalSeparator();
    for (const TFormatCommandKind& command : kFormatCommandKinds)
        m_parts.Commands->SetImageIndex(QString::fromLatin1(command.Id), NumberFormatImage(command.Kind, separator));
}

// Returns whether the id was recognised, not whether something happened: a known command whose
// handler finds nothing to do still gives true. False travels through RunCommand to its caller.
bool TMainController::RunSettingsCommand(const QString& id)
{
    namespace T = TestRunCommand;
    namespace S = ShellCommand;
    const auto is = [&id](const char* one) { return id == QLatin1String(one); };
    // The template buttons have ids made from their index, so they are compared in a loop; the
    // index found is the button to act on.
    for (int i = 0; i < TTemplateButtons::MaxButtons; ++i)
        if (id == TemplateButtonId(i)) {
            m_templates->AssignTemplateButtonClicked(i);
            return true;
        }
    // The state of the fix-digits command is read at the click and passed along, so each format
    // button acts on the setting the user sees.
    const auto formatButton = [this](TFormatButton button) {
        m_nodeFormats->FormatButtonClicked(
            button, m_parts.Commands->State(QString::fromLatin1(ShellCommand::FixDigits)).Checked);
    };
    // Each display branch tests m_displayControls as part of its condition, so without them the id
    // falls through the chain to the final false. The spectrum mode passes the meaning of the
    // chosen item without allowing selected data, which counts "Selected data" as -1, the plain
    // spectrum.
    if (m_displayControls && is(S::ValueMode))
        m_displayControls->ValueModeClicked();
    else if (m_displayControls && is(S::CurveMode))
        m_displayControls->CurveModeClicked();
    else if (m_displayControls && is(S::ColorMode))
        m_displayControls->ColorModeClicked();
    else if (m_displayControls && is(S::WellScanMode))
        m_displayControls->WellScanModeClicked();
    else if (m_displayControls && is(S::SpectrumMode))
        m_displayControls->SpectrumModeClicked(m_refresh->SpectrumBox(true).Meaning(false));
    else if (is(T::CreateTemplate) || is(T::CreateTemplateFromRun))
        m_templates->SaveTemplateClick();
    else if (is(T::AssignTemplate))
        m_templates->AssignTemplateClick();
    else if (is(T::AddButton))
        m_templates->BAddTemplateClick();
    else if (is(S::ManageTemplates))
        m_templates->BManageTemplatesClick();
    else if (is(S::ManageTemplateButtons))
        m_templates->BManageTempButtonsClick();
    else if (is(T::LayoutView))
        m_layouts->BViewLayoutClick();
    else if (is(T::ChangeTestRunLayout))
        m_layouts->BChangeLayoutClick();
    else if (is(T::CreateLayoutFromRun))
        m_layouts->BCreateLayoutClick();
    else if (is(T::AssignLayout))
        m_layouts->BAssignLayoutClick();
    else if (is(S::ManageLayouts))
        m_layouts->BManageLayoutsClick();
    else if (is(S::FloatFormat))
        formatButton(TFormatButton::Float);
    else if (is(S::ScienceFormat))
        formatButton(TFormatButton::Science);
    else if (is(S::AddDot))
        formatButton(TFormatButton::AddDot);
    else if (is(S::ReduceDot))
        formatButton(TFormatButton::ReduceDot);
    else if (is(S::FixDigits))
        formatButton(TFormatButton::FixDigits);
    else if (is(T::ChangeFormatSettings))
        m_nodeFormats->ChangeFormatSettingsClick();
    else if (is(S::DefaultNumberFormat) || is(S::NumberFormatSettings))
        m_nodeFormats->NumberFormatSettingsClick();
    else if (is(S::AxisSettings) || is(S::CurveSettings))
        ShowChartSettings(is(S::AxisSettings));
    else
        return false;
    return true;
}

// The chart of the active page takes the command. Pages without a chart, and chart pages whose
// chart is missing, leave the pointer null, and the command does nothing.
void TMainController::ShowChartSettings(bool axes)
{
    const TMainCharts& charts = m_parts.Charts;
    ICurvePlotController* chart = nullptr;
    switch (ActivePage()) {
    case TPageIndex::Signal:
        chart = charts.Signal;
        break;
    case TPageIndex::Spectrum:
        chart = charts.Spectrum;
        break;
    case TPageIndex::Standards:
        chart = charts.Standards;
        break;
    case TPageIndex::Enzyme:
        chart = charts.ActiveEnzyme();
        break;
    default:
        break;
    }
    if (!chart)
        return;
    if (axes)
        chart->ShowAxisSettingsDialog(nullptr);
    else
        chart->ShowCurvesSettingsDialog(false);
}

TMainController::~TMainController()
{
    // The settings groups and the commands let go before the controllers they call.
    m_tableRanges.reset();
    // The command states live on after this object; an emptied hook keeps them from calling into
    // the node formats reset below.
    m_parts.Commands->SetLoadNodeNumberFormatHook({});
    m_displayControls.reset();
    m_nodeFormats.reset();
    m_nodeFormatHost.reset();
    // Layouts, templates and the settings reset refer to m_reload, so it goes after them.
    m_layouts.reset();
    m_templates.reset();
    m_settingsReset.reset();
    m_reload.reset();
    m_host.reset();
    m_autoMode.reset();
    m_standards.reset();
    m_calculations.reset();
    m_calcViews.reset();
    // The composers hold the address of the activation's lock flag and call m_refresh to bring the
    // tree into step, so they go before both.
    m_enzymeComposer.reset();
    m_standardsComposer.reset();
    m_signalPage.reset();
    m_signalComposer.reset();
    m_signalSource.reset();
    m_refresh.reset();
    m_users.reset();
    m_closer.reset();
    m_events.reset();
    // The functions stored in the lifecycle use m_activation. They are removed first; the
    // activation is then reset before the lifecycle, to which it holds a reference.
    m_lifecycle->SetRunActivator({});
    m_lifecycle->SetLayoutCallbacks({}, {});
    // The program-wide layout manager outlives the window: it keeps no handler of it.
    if (TLayoutManager* layouts = GetLayoutManager())
        layouts->SetCallbacks({}, {});
    m_activation.reset();
    m_lifecycle.reset();
    // The rows and the workflow are members and end after this body, so plate and table are
    // detached while both still exist.
    m_parts.Plate->Attach(nullptr, nullptr);
    m_parts.Table->Attach(nullptr, nullptr);
}

IKivoFormHost& TMainController::FormHost()
{
    return *m_host;
}

bool TMainController::RunCommand(const QString& id)
{
    namespace T = TestRunCommand;
    namespace C = CalcCommand;
    // The single lookup covers the commands that open a new calculation; only ids not in the table
    // go on to the comparisons.
    if (const auto page = newCalculationPages().find(id); page != newCalculationPages().end()) {
        m_calculations->NewCalculation(*page);
        return true;
    }
    if (id == C::OpenMeasurement)
        OpenManagerWindow();
    else if (id == C::CloseAll)
        m_closer->CloseAllTestRuns(true);
    else if (id == T::Close || id == T::CloseTestRun || id == T::PageClose)
        m_closer->DeleteWorkflowClick();
    else if (id == T::Calculations)
        m_calculations->DefineCalculations();
    else if (id == T::ChangeCalculation)
        m_calculations->ChangeCalculation();
    else if (id == T::Wizard)
        m_standards->StdCalcWizardClick();
    else if (id == C::WellStatistic)
        m_calculations->WellStatistic();
    else if (id == T::Delete || id == T::DeleteNode || id == C::DeletePopup)
        m_calculations->Delete();
    else if (id == C::DeselectNodes || id == C::DeselectDataRow)
        m_events->DoubleClick();
    else if (id == ShellCommand::Ranges)
        m_signalPage->ChangeRange();
    else if (id == MainCommand::ChangeUser)
        m_users->ChangeUserClick(true);
    else
        return RunSettingsCommand(id);
    return true;
}

// Asks in the order running programs, open runs, settings; the first refusal keeps the window open
// and skips what follows. ProgramClosing is set at the very end, so a refused close leaves the
// program in its normal state.
bool TMainController::CloseQuery()
{
    if (!CloseRunningPrograms(true))
        return false;
    if (!m_closer->CloseAllTestRuns(true))
        return false;
    // Settings that could not be kept keep the window open: nothing of them is lost by closing it.
    if (IKivoFormSettings* settings = GetKivoFormSettings(); settings && !settings->SaveAndCloseAll())
        return false;
    ProgramClosing = true;
    return true;
}

// Ticks in an active content filter go before the plate's selection. An active filter without a
// tick counts as no choice, so the wells selected on the plate are used then, and the result may
// still be empty.
TCellArray TMainController::CheckedWells() const
{
    if (TContentFilterTreeDataSource* filter = m_filter.GetDataSource();
        filter && TContentFilterTreeDataSource::IsActive())
        if (TCellArray wells = filter->GetCheckedWells(); !wells.empty())
            return wells;
    return m_parts.Plate->GetSelected();
}

// ---- IWorkingPages

void TMainController::CloseManagerWindow()
{
    Frame().CloseManagerWindow();
}

void TMainController::OpenManagerWindow()
{
    // The callback is set at each opening, and just when the frame really gives a manager. It runs
    // later, on confirmation, and loads the chosen runs through the lifecycle.
    if (TTestRunManagerController* manager = Frame().OpenManagerWindow())
        manager->SetConfirmCallback([this](const TIArray& testRunNos) {
            m_lifecycle->LoadTestRun(std::vector<int32_t>(testRunNos.begin(), testRunNos.end()), false);
        });
}

void TMainController::CloseDetailWindows()
{
    // Their pages point into the fits and curves of the run that was current, the range dialog into its ranges.
    CloseFitResultWindows();
    CloseWellDetails();
    CloseKineticRangeDialog();
}

void TMainController::FreeCalculationHelpers()
{
    // The dialog's pages were made for the run that was current (tabs by its measurement type, its processes as
    // inputs): the next use makes them for the new one.
    FreeStdCalcWizard();
    FreeCalculationController();
}

void TMainController::ProcessBoxEvents()
{
    Frame().ProcessEvents();
}

void TMainController::SetHourglass(bool on)
{
    Frame().SetHourglass(on);
}

void TMainController::ResetViews()
{
    Frame().SetWorkingAreaVisible(false);
    // The working area is hidden before the page changes and the views are cleared, so the user
    // does not see the half-cleared pages.
    Frame().SetActivePage(TPageIndex::Plate);
    m_parts.Charts.ClearComments(true);
    m_refresh->ClearViews();
}

void TMainController::ShowEmptyState(bool executeOnly)
{
    EnableEmptyWindowCommands(*m_parts.Commands, executeOnly);
    Frame().SetWorkingAreaVisible(false);
    Frame().SetZoomText(QStringLiteral("100%"));
    Frame().SetTestRunInfo({});
}

void TMainController::ClearChartComments()
{
    m_parts.Charts.ClearComments(false);
}

void TMainController::ShowTemplateGroup()
{
    // The template buttons come with the command bars.
}

void TMainController::FillIntervalSelection(TProcessChain* chain)
{
    m_parts.RefreshWindow->FillIntervalSelection(chain);
}

void TMainController::FillChannelSelection(TProcessChain* chain)
{
    // The channel selection belongs to the display controls; without them there is nothing to
    // fill.
    if (m_displayControls)
        m_displayControls->FillChannelSelection(chain);
}

void TMainController::ShowRunPages(TProcessChain* chain)
{
    // Null when there is no chain, no plate manager or no plate. The plate view is still told,
    // which drops the plate of the run shown before, while the grid size is left alone for lack of
    // numbers.
    const TPlate* plate = chain && chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
    m_parts.Plate->SetPlate(plate);
    if (plate)
        m_parts.RefreshWindow->SetPlateGridSize(plate->ColumnCount(), plate->RowCount());
    // Ranges a stored chain brings after this reach the interval groups as they are made.
    if (!m_tableRanges)
        m_tableRanges = std::make_unique<TRangeChainFollower>(m_parts.Table->GetRangeObserver());
    // The follower is made once and then moved from chain to chain, so the table's observer serves
    // the run shown last.
    m_tableRanges->Follow(chain);
    m_parts.Table->UpdateIntervalGroups();
    m_parts.RefreshWindow->SetChartPageVisible(TPageIndex::Plate, true);
    m_parts.RefreshWindow->SetChartPageVisible(TPageIndex::Table, true);
    // The plate page is made active after it was made visible, and the working area appears last,
    // with its pages ready.
    Frame().SetActivePage(TPageIndex::Plate);
    Frame().SetWorkingAreaVisible(true);
}

void TMainController::BuildContentFilter(TProcessChain* chain)
{
    // One root per open run, the current one first; built anew, so a run opened or made current never doubles one.
    m_filter.Reset();
    m_filter.Build(chain, true);
    if (TWorkflowTreeDataSource* runs = m_workflow.GetDataSource())
        for (TSelectableTreeNode* top : runs->Children(nullptr)) {
            // The top level may hold nodes that are no runs; they give a null chain here and are
            // passed over. The current chain is left out as well, since its root has been built
            // first.
            auto* node = dynamic_cast<TWorkflowNode*>(top);
            TProcessChain* other
                = node && runs->IsTestRunNode(node) ? GetEngineProcessManager()->GetChain(node->ChainID) : nullptr;
            if (other && other != chain)
                m_filter.Build(other, false);
        }
    // It chooses the wells of the signal and spectrum charts: a run with neither has no use for it (its rows would
    // have no names).
    const TEvaluationProcess* raw = chain ? chain->GetRawDataProcess() : nullptr;
    // The result is kept in a member as well as passed on, because the wizard hides the filter for
    // a while and needs to know whether to show it again.
    m_contentFilterShown = raw && (ChainIntParameter(chain, SP_NoOfCycles) > 1 || raw->Spectra());
    if (m_parts.SetContentFilterVisible)
        m_parts.SetContentFilterVisible(m_contentFilterShown);
}

void TMainController::SetZoom(int position)
{
    // In the pattern "%1%" the argument replaces %1 and the last sign stays: position 150 reads
    // "150%". The position goes into the text alone; ApplyZoom takes no value.
    Frame().SetZoomText(QStringLiteral("%1%").arg(position));
    m_parts.RefreshWindow->ApplyZoom();
}

void TMainController::ShowSpectrumDisplay()
{
    m_refresh->RefillSpectrumSelections();
}

void TMainController::SelectEnzymeChart(int32_t processId)
{
    // The process does not steer the choice: the composer shows the fits of the plot that it holds
    // as active.
    Q_UNUSED(processId);
    if (m_enzymeComposer)
        m_enzymeComposer->ShowEnzymeKineticFits(false);
}

void TMainController::RefreshLegends()
{
    BuildLegend(TPageIndex::Plate);
    BuildLegend(TPageIndex::Table);
}

void TMainController::ShowProtocolPages(TProcessChain* chain, bool userParameters)
{
    Frame().FillParameterPages(chain, userParameters);
    // The protocol page needs just a chain, the user parameter page a chain and the flag. The
    // pages are filled first, so they show their new contents when they appear.
    m_parts.RefreshWindow->SetChartPageVisible(TPageIndex::Protocol, chain != nullptr);
    m_parts.RefreshWindow->SetChartPageVisible(TPageIndex::UserParameters, chain && userParameters);
}

void TMainController::RefreshAfterFitChange()
{
    // Curves are redrawn before the legends. Without a ready chain the charts are left alone, but
    // both legends are still built.
    FillCharts(CurrentReadyChain());
    RefreshLegends();
}

void TMainController::ShowWorkingArea()
{
    Frame().SetWorkingAreaVisible(true);
}

void TMainController::ReleaseFloatingPlate()
{
    // The plate page does not float in this window.
}

void TMainController::ShowSelectedData()
{
    m_refresh->ShowSelectedData();
}

void TMainController::SwitchWellScanModeOn()
{
    m_refresh->SetWellScanDisplay(true);
}

void TMainController::SetCaption(const QString& caption)
{
    Frame().SetCaption(caption);
}

void TMainController::SetStatusPanels(const QString& reader, const QString& user)
{
    Frame().SetStatusPanels(reader, user);
}

void TMainController::SetTestRunInfo(const TTestRunInfoView& info)
{
    Frame().SetTestRunInfo(info);
}

void TMainController::FillMruMenu(const QStringList& entries)
{
    Frame().FillMruMenu(entries);
}

// ---- IMainWindowViews

bool TMainController::IsTreeEnabled() const
{
    return Frame().IsTreeEnabled();
}

void TMainController::SetTreeEnabled(bool enabled)
{
    Frame().SetTreeEnabled(enabled);
}

void TMainController::SetTreeEventsAttached(bool attached)
{
    Frame().SetTreeEventsAttached(attached);
}

void TMainController::ProcessPendingEvents()
{
    Frame().ProcessEvents();
}

void TMainController::HideNavigationPanel()
{
    Frame().HideNavigationPanel();
}

void TMainController::SetApplicationAreaVisible(bool visible)
{
    Frame().SetApplicationAreaVisible(visible);
}

void TMainController::ResetContentFilter()
{
    // Called when a run's tree is rebuilt or a run closes. Both sets of m_firstCurvesChosen, one
    // for the signal and one for the spectrum page, lose the current run's number.
    m_filter.Reset();
    // The run's tree is built anew (or its run closes, and a run opened later may take its chain's number): its
    // pages choose their first curves again when nothing is ticked.
    if (const TProcessChain* chain = CurrentReadyChain())
        for (std::set<int32_t>& chosen : m_firstCurvesChosen)
            chosen.erase(chain->GetChainID());
}

TPageIndex TMainController::ActivePage() const
{
    return Frame().ActivePage();
}

bool TMainController::WorkingPanelVisible() const
{
    return Frame().WorkingAreaVisible();
}

void TMainController::ShowActivePage(TPageIndex page)
{
    // A page gets its contents when it is shown: plate and table through the refresh, the others
    // through RefillChart. A page without a chart passes through there without anything being
    // drawn.
    switch (page) {
    case TPageIndex::Plate:
        m_refresh->PreparePlateGrid(CurrentReadyChain(), nullptr);
        break;
    case TPageIndex::Table:
        m_refresh->RefreshTableView();
        break;
    default:
        RefillChart(page, false);
    }
}

void TMainController::BuildSpectrumComposer()
{
    // Wells are asked for at each fill, as on the signal page, so a changed tick or plate
    // selection counts at the next one.
    m_spectrumSource = CreateWorkflowSpectrumSource(m_workflow, [this] { return CheckedWells(); });
    m_spectrumSink = std::make_unique<TControllerSpectrumSink>();
    m_spectrumComposer = std::make_unique<TSpectrumCurveComposer>(
        *m_spectrumSource, *m_spectrumSink, [this] { return m_parts.Charts.Spectrum; });
    m_spectrumComposer->PageActive = [this] { return ActivePage() == TPageIndex::Spectrum; };
    m_spectrumComposer->SyncTreeMode = [this] { m_refresh->SyncTreeModeWithPage(); };
    // A curve chosen in the chart leads back to its origin: its node gets the focus in the tree
    // and its wells are selected in the filter. The description comes last, so it describes the
    // node just focused.
    m_spectrumComposer->CurveSelected = [this](const TSpectraDataGroup* spectra, const TCellArray& wells) {
        m_workflow.FocusSpectrumNode(true, spectra);
        m_filter.SelectWells(wells);
        m_refresh->ShowProcessInfo();
    };
    // The composer looks up its chart at each use, but the callbacks below are set once, on the
    // chart present at construction.
    if (!m_parts.Charts.Spectrum)
        return;
    TChartCallbacks callbacks;
    callbacks.OnCurveIndexSelected = [this](int32_t curve) { m_spectrumComposer->SpectrumCurveSelected(curve); };
    callbacks.OnActiveCurveChanged = [this](int32_t curve) { m_spectrumComposer->SpectrumActiveCurveChanged(curve); };
    // While the tree events are locked the crosshair is not reported, so a fill in progress does
    // not start further updates.
    callbacks.OnCrosshairMoved = [this](double x, double y) {
        if (m_spectrumComposer->CrosshairMoved && !m_activation->TreeEventsLockedFlag())
            m_spectrumComposer->CrosshairMoved(x, y);
    };
    callbacks.OnWavelengthLineMoved = [this](int32_t line, double newWavelength, double oldWavelength) {
        TProcessChain* chain = CurrentReadyChain();
        auto* raw = chain ? dynamic_cast<TRawDataProcess*>(chain->GetRawDataProcess()) : nullptr;
        // The move needs the raw data to check the wavelengths; without a ready chain or a raw
        // data process the line's move has no effect on the run.
        if (!raw)
            return;
        // The composer decides about the move, and the hooks give it the means: Exists tells
        // whether the raw data already has a wavelength, Move passes the change to the chain, and
        // RebuildTree renews the tree and the plate's layout. They hold the chain and the raw data
        // of this call, so they are not meant to be kept beyond it.
        TChromaticMoveHooks hooks;
        hooks.Exists = [raw](double wavelength) { return raw->FindWavelengthData(wavelength) >= 0; };
        hooks.Move = [chain](double from, double to) { return chain->NotifyWavelengthChanged(from, to); };
        hooks.RebuildTree = [this, chain] {
            m_workflow.RebuildTestRunTree(chain, true);
            m_parts.Plate->UpdateLayout();
        };
        m_spectrumComposer->MoveChromatic(line, newWavelength, oldWavelength, hooks);
    };
    m_parts.Charts.Spectrum->SetCallbacks(callbacks);
}

void TMainController::RefillSpectrum(bool force)
{
    // Word and run kind are set anew before each fill, because the run, and with it its kind, may
    // have changed since the last one.
    m_spectrumComposer->CycleWord = kivo::CycleWord();
    m_spectrumComposer->KineticRun = ProgramState().IsKineticRun;
    const TSpectrumFillResult result = m_spectrumComposer->ShowSpectrumCurves(0, force);
    // A fill that did not run is not reported, so the listener gets results of real fills alone.
    if (result.Ran && m_spectrumFilled)
        m_spectrumFilled(result);
}

void TMainController::FillCharts(TProcessChain* chain)
{
    // The chain serves as a test for an open run; it is not handed to the composers, which look up
    // the current run themselves.
    if (!chain)
        return;
    m_signalComposer->ShowSignalCurves(true);
    RefillSpectrum(true);
    if (m_standardsComposer)
        m_standardsComposer->ShowStandardCurves(true);
    if (m_enzymeComposer)
        m_enzymeComposer->ShowEnzymeKineticFits(true);
}

// Ticks a first data node and a few wells, so that a run's signal or spectrum page does not open
// empty. It works in steps: put the selection into this run, find or tick a node, then tick wells
// if none are chosen. Ticks the user already made are kept in both parts.
void TMainController::ChooseFirstCurves(TPageIndex page)
{
    TProcessChain* chain = CurrentReadyChain();
    TWorkflowTreeDataSource* tree = m_workflow.GetDataSource();
    TContentFilterTreeDataSource* filter = m_filter.GetDataSource();
    // These tests come before the run is entered in m_firstCurvesChosen, so a call for a page not
    // yet active does not use up the one chance.
    if (!chain || !tree || !filter || ActivePage() != page || !TContentFilterTreeDataSource::IsActive())
        return;
    const bool spectrum = page == TPageIndex::Spectrum;
    const int32_t chainId = chain->GetChainID();
    // Once per run and page: what the user unticks afterwards stays unticked.
    if (!m_firstCurvesChosen[spectrum ? 1 : 0].insert(chainId).second)
        return;
    TWorkflowNode* run = tree->GetTestRunNode(chainId);
    if (!run)
        return;
    // The page draws the checked nodes below the selected ones: the run's node stands in for no selection there.
    TWorkflowNode* selected = m_workflow.FirstSelected();
    // A selection in another open run would leave this page without nodes to draw, so the focus
    // moves to this run.
    if (!selected || selected->ChainID != chainId)
        m_workflow.FocusNode(run);
    TWorkflowNodeArray drawn;
    tree->CollectCheckedNodes(run, chainId, spectrum, &drawn);
    if (drawn.empty())
        for (TSelectableTreeNode* child : tree->Descendants(run)) {
            // Passed over are nodes already ticked, nodes that can neither be ticked nor sit in a
            // display row, nodes without data for this kind of chart, and temperature data. The
            // first node left is ticked and ends the search.
            auto* node = static_cast<TWorkflowNode*>(child);
            if (node->Checked || (!node->Checkable && node->RowIndex < 0) || !tree->IsChartData(node, spectrum)
                || (node->DataList() && node->DataList()->Temperature))
                continue;
            node->Checked = true;
            // Added by hand because the list was collected before the tick; the limit on wells
            // counts its nodes.
            drawn.push_back(node);
            break;
        }
    // Wells x nodes below the count that opens a progress box.
    const int wells = std::max(1, (ChartProgressThreshold - 1) / std::max(1, int(drawn.size())));
    // Wells ticked in the filter or selected on the plate are a choice already made, so none are
    // added.
    if (!CheckedWells().empty())
        return;
    // The wells of the first content of the run, a few: enough to see curves, without a progress box.
    const TWellTreeNode* first = nullptr;
    // The search follows the tree order and stops at the first well; without a root or a well the
    // method ends with no well ticked.
    if (TRunFilterNode* root = m_filter.CurrentRoot())
        for (TSelectableTreeNode* node : filter->Descendants(root))
            if ((first = dynamic_cast<const TWellTreeNode*>(node)))
                break;
    if (!first)
        return;
    // The limit shares the progress threshold among the nodes: if the threshold were 100, three
    // nodes would allow 99 / 3 = 33 wells, thus 99 curves. At least one well is allowed, however
    // many nodes there are.
    int chosen = 0;
    // Just the wells under the first well's parent are taken, so the ticked ones belong to one
    // content.
    for (TSelectableTreeNode* sibling : filter->Children(first->Parent))
        if (const auto* well = dynamic_cast<const TWellTreeNode*>(sibling); well && well->Well && chosen < wells) {
            filter->CheckWell(well->Well->Row(), well->Well->Column());
            ++chosen;
        }
    // One refresh after the loop shows the ticks together instead of redrawing for each well.
    m_filter.Refresh();
}

void TMainController::RefillChart(TPageIndex page, bool blankCorrectedSpectrum)
{
    // The curves the program chooses for an empty page and the wells of the curve it selects: the user changed
    // nothing by looking.
    AsProgramViewChange([&] { FillChartPage(page, blankCorrectedSpectrum); });
}

void TMainController::FillChartPage(TPageIndex page, bool blankCorrectedSpectrum)
{
    Q_UNUSED(blankCorrectedSpectrum);
    // The page draws the nodes its own check boxes mark: the tree takes the page's mode before the page is filled (a
    // page without a chart keeps the last chart page's mode).
    if (ActivePage() == page)
        m_refresh->SyncTreeModeWithPage();
    // Must come before the composer runs: it draws what is ticked, and this step may set the first
    // ticks.
    if (page == TPageIndex::Signal || page == TPageIndex::Spectrum)
        ChooseFirstCurves(page);
    if (page == TPageIndex::Signal)
        m_signalComposer->ShowSignalCurves(false);
    else if (page == TPageIndex::Spectrum)
        RefillSpectrum(false);
    else if (page == TPageIndex::Standards && m_standardsComposer)
        m_standardsComposer->ShowStandardCurves(false);
    else if (page == TPageIndex::Enzyme && m_enzymeComposer)
        m_enzymeComposer->ShowEnzymeKineticFits(false);
}

void TMainController::TestRunSigned(const QString& auditTrail)
{
    TProcessChain* chain = CurrentReadyChain();
    if (!chain)
        return;
    // The trail is written when the run has parameters and the audit trail is among them; the
    // commands and the run info are renewed either way.
    if (TParameter* trail = chain->GetParameters() ? chain->GetParameters()->GetParameter(SP_AuditTrail) : nullptr)
        trail->SetValueText(auditTrail, 0);
    const QString ranges = QString::fromLatin1(ShellCommand::Ranges);
    // Enabling the run's commands as a group may change the range command as well. Its state is
    // taken before and put back after, so signing leaves it as the page had set it.
    const TCommandState rangesState = m_parts.Commands->State(ranges);
    m_lifecycle->EnableTestRunCommands(true, false);
    m_parts.Commands->SetState(ranges, rangesState);
    m_lifecycle->UpdateTestRunInfo(chain);
    m_parts.Commands->UpdateTemplateMenu();
}

void TMainController::FillChartForPrint(TPageIndex page)
{
    // Passes true to the composers, where FillChartPage passes false, and neither changes the tree
    // mode nor chooses first curves here: a print adds no ticks of its own.
    if (page == TPageIndex::Signal)
        m_signalComposer->ShowSignalCurves(true);
    else if (page == TPageIndex::Spectrum)
        RefillSpectrum(true);
    else if (page == TPageIndex::Standards && m_standardsComposer)
        m_standardsComposer->ShowStandardCurves(true);
    else if (page == TPageIndex::Enzyme && m_enzymeComposer)
        m_enzymeComposer->ShowEnzymeKineticFits(true);
}

std::optional<int32_t> TMainController::ActiveEnzymeChart() const
{
    // No value means either that there is no enzyme composer or that it has no active plot.
    return m_enzymeComposer ? m_enzymeComposer->GetActiveEnzymeChart() : std::nullopt;
}

void TMainController::SetActiveEnzymeChart(int32_t plot)
{
    if (m_enzymeComposer)
        m_enzymeComposer->SelectEnzymeChart(plot, false, false);
}

void TMainController::BuildLegend(TPageIndex page)
{
    m_parts.RefreshWindow->BuildLegend(page);
}

bool TMainController::PlateInSpectrumMode() const
{
    return m_refresh->ViewMode() == TPlateViewMode::Spectra;
}

void TMainController::ReleaseDataRows()
{
    // The rows stay with the tree; the nodes they show go with their runs.
}

void TMainController::FreePlateCells()
{
    m_parts.Plate->InvalidateCache();
    // A run goes: until a run is shown again (its activation sets its plate), a zoom must not measure the wells of
    // the plate it takes along.
    m_parts.Plate->SetPlate(nullptr);
}

void TMainController::ClearViews()
{
    // The detail windows go first, while the views they were opened from still hold their
    // contents.
    CloseDetailWindows();
    m_refresh->ClearViews();
    // With another run still ready the window keeps its commands and caption; what follows is for
    // the last run's end.
    if (CurrentReadyChain())
        return;
    // No run left: the empty working area without the run's commands, and a title that names none.
    Frame().SetWorkingAreaVisible(false);
    Frame().SetTestRunInfo({});
    m_lifecycle->ShowEmptyCaption();
    m_lifecycle->EnableTestRunCommands(false, false);
}

void TMainController::CloseManageLayoutsWindow()
{
    // Manage Layouts belongs to the run made current before: it goes through the layout manager's close.
    if (GetLayoutManager() && Gui().LayoutWindows.CloseManageLayouts)
        Gui().LayoutWindows.CloseManageLayouts();
}

void TMainController::ReleaseLayoutViewWindow()
{
    // The test covers calls that come before the layouts are built or after they are reset.
    if (m_layouts)
        m_layouts->ReleaseLayoutViewWindow();
}

void TMainController::CloseToolDialogs()
{
    // What the user who leaves had open goes with them; the next user opens their own.
    FreeCalculationHelpers();
    // The calculation helpers are freed before the dialogs of the templates, statistics and number
    // formats are closed; the frame's own tool windows follow last.
    m_templates->CloseDialogs();
    CloseKineticRangeDialog();
    // The statistics dialog may not exist yet, or may be hidden; just a visible one is closed.
    if (IWellStatDialog* statistic = m_calculations->WellStatDialog; statistic && statistic->IsVisible())
        statistic->Close();
    m_nodeFormats->CloseDialog();
    Frame().CloseToolWindows();
}

void TMainController::SetProcessInfo(const QString& text)
{
    // The tree's selection changed: the panel shows the formatted description of the one selected node, written
    // at the panel's own width; the plain text (the node's hint) only stands in before the views exist.
    if (m_refresh) {
        // The text passed in is not used on this path: the refresh writes its own description from
        // the selection.
        m_refresh->ShowProcessInfo();
        return;
    }
    Frame().SetProcessInfo(text);
}

void TMainController::ShowNodeHint(const QString& text)
{
    Frame().ShowNodeHint(text);
}

void TMainController::HideNodeHint()
{
    Frame().HideNodeHint();
}

void TMainController::RowSelectionChanged()
{
    m_refresh->RowSelectionChanged();
}

void TMainController::ChangeCalculation()
{
    m_calculations->ChangeCalculation();
}

bool TMainController::IsWindowVisible() const
{
    return Frame().IsWindowVisible();
}

bool TMainController::InFirstShow() const
{
    return Frame().InFirstShow();
}

void TMainController::BringToForeground()
{
    Frame().BringToForeground();
}

void TMainController::SetWindowEnabled(bool enabled)
{
    Frame().SetWindowEnabled(enabled);
}

void TMainController::ReleaseUserWindows()
{
    Frame().ReleaseUserWindows();
}

void TMainController::RecreateControllers()
{
    // The controllers stay; what they held of the user who left is dropped.
    m_parts.Plate->InvalidateCache();
    m_filter.Reset();
}

} // namespace kivo
