/*
 * Takes the standard curve from the wizard's checks to the processes in the tree, and applies
 * later changes of settings, axis scaling and fit model. Facts about the run are first read into a
 * plain struct and then judged, so the decision itself touches no engine object. The constructor
 * hangs two callbacks into TCalculationCommands, through which other commands reach the settings
 * change and the chart preparation. Hand-over, settings change and preparation push the wanted log
 * flags to the chart, read back what it took and store that answer in the settings. A process
 * without data after a change counts as a failed fit. The tree events lock of TTestRunActivation
 * is shared by these paths.
 */
#include "app/mainwindow/commands/StandardsCommands.h"

#include "app/CommandStates.h"
#include "app/mainwindow/MainWindowViews.h"
#include "app/mainwindow/commands/CalculationCommands.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/trees/WorkflowGUIController.h"
#include "calcdialogs/CalcDialogsFactory.h"
#include "charts/ChartContracts.h"
#include "core/ProgramState.h"
#include "core/boxes/UserMessages.h"
#include "data/testruns/TestRun.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "model/FitObj.h"
#include "model/PlateLayout.h"

#include <exception>

namespace kivo {

namespace {

const QString kWizardCaption = QStringLiteral("Standards calculation wizard");
const QString kChanging = QStringLiteral("Changing Process...");

QString NotApplicable(const QString& reason)
{
    return QStringLiteral("Standard curve calculation wizard not applicable: \r") + reason;
}

// Starts with its own line break, so it can be appended straight to a reason.
const QString kComplex
    = QStringLiteral("\rPlease use 'Define calculations' function to perform more complex calculations.");

} // namespace

// Reads as far as the run allows and leaves the rest at the struct's defaults. Without a plate
// Standards stays false, so CheckStdCalcWizard refuses for missing standards before it looks at
// the wavelength counts.
TStdCalcWizardInput ReadStdCalcWizardInput(TProcessChain* chain, bool kinetic)
{
    TStdCalcWizardInput input;
    input.ChainReady = chain && chain->IsReady();
    if (!input.ChainReady)
        return input;
    input.Kinetic = kinetic;
    input.MeasType = chain->GetMeasurementType();
    input.Chromatics = chain->GetChromaticCount();
    input.Channels = chain->GetChannelCount();
    TPlate* plate = chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
    if (!plate)
        return input;
    input.Standards = plate->HasContentType(CONTID_STANDARD);
    // Missing wells and injections are skipped, so the first entry of the list belongs to the
    // first injection that exists; CheckStdCalcWizard uses it as its reference.
    for (int i = 0; i < plate->WellCount(); ++i)
        if (const TWell* well = plate->GetWell(i))
            for (int j = 0; j < well->InjectionCount(); ++j)
                if (const TInjection* injection = well->GetInjection(j))
                    input.Injections.push_back({injection->StartCycle, injection->Volume});
    return input;
}

// The first check that fails decides the message. ChainReady has to come first, because without a
// ready chain the other fields hold only defaults and would give a misleading reason.
TWizardRefusal CheckStdCalcWizard(const TStdCalcWizardInput& input)
{
    if (!input.ChainReady)
        return {QStringLiteral("ERROR, no test run informations available: \rPlease contact support!"), ICON_STOP};
    if (!input.Standards)
        return {QStringLiteral("Standard curve calculation not possible: \rNo standards defined in the Layout!"),
            ICON_INFORMATION};
    // The limit is on the product: two chromatics in one channel give 2 and pass, two chromatics
    // in two channels give 4 and are refused. A zero in either factor counts as no wavelength.
    const int pairs = input.Chromatics * input.Channels;
    if (pairs <= 0)
        return {NotApplicable(QStringLiteral("No wavelengths defined!\rPlease use the add wavelength function in the "
                                             "spectrum curve.")),
            ICON_INFORMATION};
    if (pairs > 2)
        return {NotApplicable(QStringLiteral("More than two wavelengths used!") + kComplex), ICON_INFORMATION};
    // Two pairs are refused only for a kinetic run, and even there MESSID_POLAR1 is let through; a
    // run that is not kinetic may use both.
    if (input.Kinetic && pairs == 2 && input.MeasType != MESSID_POLAR1)
        return {NotApplicable(
                    QStringLiteral("More than one wavelength in combination with cycles/intervals used!") + kComplex),
            ICON_INFORMATION};
    // Injections may share one start cycle across the wells. With (0, 50), (0, 50), (12, 0) the
    // run passes, since the third has no volume; with (12, 20) in its place cycle 12 differs from
    // the reference 0 and the wizard is refused.
    if (input.Kinetic && !input.Injections.empty()) {
        const int32_t reference = input.Injections.front().first;
        for (const auto& [cycle, volume] : input.Injections)
            if (volume > 0 && cycle != reference)
                return {
                    NotApplicable(QStringLiteral("More than one injection in combination with cycles/intervals used!")
                        + kComplex),
                    ICON_INFORMATION};
    }
    // The empty text is what Refused() tests, so this result lets the wizard open.
    return {};
}

// Reads the fit states as they are now, so it must be called before the old settings are applied
// again. A null process gives an empty state list.
QString StandardsChangeFailedText(const TEvaluationProcess* process)
{
    const std::vector<TFitGroupState> states = process ? process->GetFitStates() : std::vector<TFitGroupState> {};
    QString text = QStringLiteral("Error changing standards calculations process settings:");
    for (const QString& line : ListFitErrors(states, QStringLiteral("Group")))
        text += QLatin1Char('\r') + line;
    return text + QStringLiteral("!\rReset to old process settings!");
}

// The callbacks set here capture this object, and the destructor writes to m_calculations again,
// so the calculation commands must outlive this object.
TStandardsCommands::TStandardsCommands(ICalcCommandViews& calcViews, IMainWindowViews& views, const TMainCharts& charts,
    TCommandStates& commands, TWorkflowGUIController& workflow, TTestRunActivation& activation,
    TCalculationCommands& calculations)
    : m_calcViews(calcViews)
    , m_views(views)
    , m_charts(charts)
    , m_commands(commands)
    , m_workflow(workflow)
    , m_activation(activation)
    , m_calculations(calculations)
{
    // The row may have been added before; adding happens only when it is absent.
    if (!m_commands.Contains(QString::fromLatin1(ErrorBarsCommand)))
        m_commands.Add(QString::fromLatin1(ErrorBarsCommand));
    m_calculations.ChangeStandards = [this](TStandardsCalcProcess* process, const TStdCalcObj& settings,
                                         TProgressBoxPtr* box) { ChangeStandardsCalcSettings(process, settings, box); };
    m_calculations.PrepareStandardsChart = [this](TStdCalcObj& settings) { PrepareChartForNewCurve(settings); };
}

// Without this, TCalculationCommands would keep callbacks that point to a destroyed object.
TStandardsCommands::~TStandardsCommands()
{
    m_calculations.ChangeStandards = {};
    m_calculations.PrepareStandardsChart = {};
}

// The manager callback may be unset, the manager or chain may be missing, or the chain may not be
// ready. All of these end in null, so callers have one pointer to test.
TProcessChain* TStandardsCommands::ReadyChain() const
{
    IEngineProcessManager* engine = m_calculations.ProcessManager ? m_calculations.ProcessManager() : nullptr;
    TProcessChain* chain = engine ? engine->GetChain(-1) : nullptr;
    return chain && chain->IsReady() ? chain : nullptr;
}

void TStandardsCommands::ChartLogScales(bool& x, bool& y) const
{
    x = false;
    y = false;
    // Both flags are cleared again on a refusal, so the result does not depend on what
    // GetLogScales wrote before it returned false.
    if (m_charts.Standards && !m_charts.Standards->GetLogScales(x, y)) {
        x = false;
        y = false;
    }
}

// Gives no result: a missing chart ends as quietly as a std::exception from it. Exceptions of
// other types still reach the caller.
void TStandardsCommands::SetChartLogScales(bool x, bool y)
{
    if (!m_charts.Standards)
        return;
    try {
        m_charts.Standards->SetLogScales(x, y);
    } catch (const std::exception&) {
        // The chart then reports the flags it could take; the callers compare.
    }
}

// ---- the wizard

void TStandardsCommands::StdCalcWizardClick()
{
    TProcessChain* chain = ReadyChain();
    // A null chain is passed on purpose: it becomes ChainReady false, which is the first refusal.
    const TWizardRefusal refusal = CheckStdCalcWizard(ReadStdCalcWizardInput(chain, ProgramState().IsKineticRun));
    if (refusal.Refused()) {
        Tell(refusal.Text, kWizardCaption, refusal.Icon);
        return;
    }
    // Set as a plain flag and not through TScopedFlag, because the lock has to last after this
    // method returns, while the wizard is open. DlgConfirmedStdCalcWizard clears it; if no wizard
    // comes, the else branch below does.
    m_activation.TreeEventsLockedFlag() = true;
    if (IStdCalcWizard* wizard = AcquireStdCalcWizard())
        wizard->Show();
    else
        m_activation.TreeEventsLockedFlag() = false;
}

// Hands the wizard the ready chain and the chart's present scales, and connects its events to this
// object. Null means that there is no process manager or that the factory gave no wizard; the
// caller then has to undo its own preparations.
IStdCalcWizard* TStandardsCommands::AcquireStdCalcWizard()
{
    if (!m_calculations.ProcessManager || !m_calculations.ProcessManager())
        return nullptr;
    bool x = false;
    bool y = false;
    ChartLogScales(x, y);
    IStdCalcWizard* wizard = GetStdCalcWizard(ReadyChain(), x, y);
    // An empty list of created processes is turned into null, because DlgConfirmedStdCalcWizard
    // takes a non-null list as the sign that something new was made. In the busy event the pointer
    // serves as the flag: null means the calculation is over.
    if (wizard)
        wizard->SetEvents(
            [this](IStdCalcWizard*, const std::vector<TEvaluationProcess*>& created, TEvaluationProcess* standards) {
                DlgConfirmedStdCalcWizard(created.empty() ? nullptr : &created, standards);
            },
            [this](IStdCalcWizard* busy) { WizardBusyChanged(busy != nullptr); });
    return wizard;
}

// Keeps three places in step: the member here, the activation flag and the views.
// DlgConfirmedStdCalcWizard resets the same three, so a state added here belongs there too.
void TStandardsCommands::WizardBusyChanged(bool busy)
{
    m_wizardBusy = busy;
    m_activation.ActivatingFlag() = busy;
    m_calcViews.SetWizardBusy(busy);
    if (!busy)
        m_calcViews.ShowProcessInfo();
}

// Works in three stages: nodes for the new processes, end of the busy state, then chart and page
// for the standard curve. With both arguments null the first and last stages fall away and what
// remains is the release of the locks and the plate drawing.
void TStandardsCommands::DlgConfirmedStdCalcWizard(
    const std::vector<TEvaluationProcess*>* created, TEvaluationProcess* standards)
{
    m_activation.TreeEventsLockedFlag() = true;
    TProcessChain* chain = ReadyChain();
    if (created)
        for (TEvaluationProcess* process : *created) {
            // Raised for one node at a time; the scope ends with each pass, also when adding the
            // node throws.
            TScopedFlag fresh(m_workflow.NewNodeFlag);
            m_workflow.AddProcessNode(chain, process);
        }
    // The calculation ends here also when it only found the processes made before: the window must not stay
    // blocked for the next switch of runs.
    if (created || m_wizardBusy) {
        m_wizardBusy = false;
        m_activation.ActivatingFlag() = false;
        m_calcViews.SetWizardBusy(false);
        m_activation.TreeEventsLockedFlag() = false;
    }
    bool flagsDiffer = false;
    bool chartAnswered = true;
    // Null for a null pointer and for a process of another kind; in both cases chart, page and
    // focus stay as they are.
    auto* process = dynamic_cast<TStandardsCalcProcess*>(standards);
    if (process) {
        SetChartLogScales(process->GetXValuesLog(), process->GetYValuesLog());
        bool x = false;
        bool y = false;
        // Without an answer x and y are still false, and comparing them would report a refusal
        // that never took place. Hence the comparison below depends on chartAnswered.
        chartAnswered = m_charts.Standards && m_charts.Standards->GetLogScales(x, y);
        if (chartAnswered && (x != process->GetXValuesLog() || y != process->GetYValuesLog())) {
            flagsDiffer = true;
            QString text = QStringLiteral("Setting Chart to logarithmic scaling failed \r(negative values):");
            // If the process wants both axes logarithmic and the chart takes only x, then x is
            // true and y false: just the y line is added, and the settings below keep XValuesLog
            // and lose YValuesLog.
            if (x != process->GetXValuesLog())
                text += QStringLiteral("\rLogarithmic x scaling not possible!");
            if (y != process->GetYValuesLog())
                text += QStringLiteral("\rLogarithmic y scaling not possible (negative values)!");
            Stop(text + QStringLiteral("\rReset to old scaling settings!"), QStringLiteral("Creating Process..."));
            // Works on a copy, so the other settings go back unchanged together with the flags the
            // chart accepted.
            TStdCalcObj settings = process->Settings();
            settings.XValuesLog = x;
            settings.YValuesLog = y;
            process->ApplySettings(settings, true);
        }
        m_calcViews.RefreshLegendAndViews(false);
        // An older process whose scales the chart took leaves the page and the tree focus where
        // they are. New processes, corrected flags or a chart without an answer bring the curve
        // page forward.
        if (created || flagsDiffer || !chartAnswered) {
            m_calcViews.ShowStandardCurvePage();
            m_workflow.FocusProcessNode(process);
            m_calculations.EnableCalculationCommands();
            m_calcViews.UpdateStandardsPageVisibility();
        }
    }
    // Cleared whatever happened above, because a wizard left without result would otherwise keep
    // the lock set by StdCalcWizardClick.
    m_activation.TreeEventsLockedFlag() = false;
    m_calcViews.RestorePlateDrawing();
}

// ---- changes from the main window

int TStandardsCommands::ChangeStandardsCalcSettings(
    TStandardsCalcProcess* process, const TStdCalcObj& settings, TProgressBoxPtr* box)
{
    // Nothing has been touched at this point, so a null process or a change the duplicate check
    // reports leaves settings, chart and views as they were.
    if (!process || m_calculations.IsDuplicateAfterChange(process, &settings))
        return 0;
    // Covers the recalculation. On success it is given back before the chart is adjusted, on
    // failure only after the old settings are in force again.
    TScopedFlag locked(m_activation.TreeEventsLockedFlag());
    // A copy, since ApplySettings replaces the process's own settings and the failure branch needs
    // the former ones.
    const TStdCalcObj old = process->Settings();
    process->ApplySettings(settings, true);
    // The test for success: a fit that failed leaves no data.
    if (process->GetDataCount() > 0) {
        locked.Restore();
        SetChartLogScales(process->GetXValuesLog(), process->GetYValuesLog());
        bool x = false;
        bool y = false;
        if (m_charts.Standards && m_charts.Standards->GetLogScales(x, y)
            && (x != process->GetXValuesLog() || y != process->GetYValuesLog())) {
            QString text = QStringLiteral("Setting Chart to logarithmic scaling failed \r(negative values):");
            if (settings.XValuesLog != old.XValuesLog)
                text += QStringLiteral("\rLogarithmic x scaling not possible!");
            if (settings.YValuesLog != old.YValuesLog)
                text += QStringLiteral("\rLogarithmic y scaling not possible (negative values)!");
            Stop(text + QStringLiteral("\rReset to old scaling settings!"), kChanging);
            // Only the two flags give way to the chart; the other new settings, such as the fit
            // model, stay in force.
            TStdCalcObj taken = settings;
            taken.XValuesLog = x;
            taken.YValuesLog = y;
            process->ApplySettings(taken, true);
        }
        if (process->GetToggle() && !process->ToggleCells().empty())
            if (TEvaluationProcess* raw = process->Chain() ? process->Chain()->GetRawDataProcess() : nullptr) {
                // The outer lock was given back above, so the change of the raw data process takes
                // one of its own. The toggled cells are passed with the excluded flag false.
                TScopedFlag again(m_activation.TreeEventsLockedFlag());
                raw->SetWellsExcluded(process->ToggleCells(), false);
            }
    } else {
        // The wait box goes before the message opens and comes back afterwards. The caller's
        // pointer is rewritten, so the caller closes whichever box is open at the end.
        if (box)
            CloseProgressMessage(*box);
        Stop(StandardsChangeFailedText(process), kChanging);
        if (box)
            *box = ShowCalculatingBox();
        // Gives the reopened box a chance to be drawn before the recalculation occupies the
        // thread.
        m_views.ProcessPendingEvents();
        process->ApplySettings(old, true);
        SetChartLogScales(old.XValuesLog, old.YValuesLog);
        locked.Restore();
    }
    // Both outcomes meet here. After a failure the process was calculated twice, so the views and
    // the dependents are told in that case as well.
    m_calcViews.RefreshStandardsChart(false);
    m_calcViews.UpdateStandardsPageVisibility();
    m_calcViews.RefreshLegendAndViews(true);
    m_calculations.CalcInputChanged(process);
    return 0;
}

// Sets one axis flag on each standard curve process of the run and undoes it for a process whose
// fit fails. The wait box, the chart refresh and the page update are shared by the whole loop.
bool TStandardsCommands::SetStandardsLogScale(int axis, bool logarithmic, bool& resultFlag)
{
    // Set first, so the caller's flag is defined on the early returns too; it then simply repeats
    // the request.
    resultFlag = logarithmic;
    // Also turns away a nested call: pending events are processed below while the lock is held.
    if (m_activation.TreeEventsLocked())
        return false;
    TProcessChain* chain = ReadyChain();
    if (!chain)
        return false;
    TScopedFlag locked(m_activation.TreeEventsLockedFlag());
    std::vector<TEvaluationProcess*> processes;
    chain->FindStandardsProcesses(false, false, &processes);
    TProgressBoxPtr box;
    // The box opens only when there is something to recalculate; otherwise it stays empty up to
    // the closing call below.
    if (!processes.empty() && chain->GetProcessCount() > 0) {
        m_views.ProcessPendingEvents();
        box = ShowCalculatingBox();
    }
    const bool yAxis = axis == 0 || axis == 1;
    bool changed = false;
    bool visited = false;
    try {
        for (TEvaluationProcess* item : processes) {
            auto* process = dynamic_cast<TStandardsCalcProcess*>(item);
            if (!process)
                continue;
            visited = true;
            const bool oldX = process->GetXValuesLog();
            const bool oldY = process->GetYValuesLog();
            if (yAxis) {
                process->SetYValuesLog(logarithmic);
                // Error bars and a logarithmic y axis exclude each other. Going logarithmic clears
                // and disables the check box; going back enables it but does not check it again.
                TCommandState bars = m_commands.State(QString::fromLatin1(ErrorBarsCommand));
                if (logarithmic)
                    bars.Checked = false;
                bars.Enabled = !logarithmic;
                m_commands.SetState(QString::fromLatin1(ErrorBarsCommand), bars);
            } else
                process->SetXValuesLog(logarithmic);
            // A fit that fails on the new axis is undone, whatever the number of groups.
            if (process->GetDataCount() == 0) {
                // The message text reads the failed states, so it is built before the flags are
                // set back.
                CloseProgressMessage(box);
                Stop(StandardsChangeFailedText(process), kChanging);
                box = ShowCalculatingBox();
                m_views.ProcessPendingEvents();
                process->SetXValuesLog(oldX);
                process->SetYValuesLog(oldY);
            }
            // Read back from the process and not taken from the request: if y goes from linear to
            // logarithmic and the fit fails, the flag is false again and the process does not
            // count as changed. With several processes resultFlag ends as the last one's flag,
            // while changed remembers each of them.
            resultFlag = yAxis ? process->GetYValuesLog() : process->GetXValuesLog();
            changed = changed || resultFlag != (yAxis ? oldY : oldX);
        }
    } catch (...) {
        // An exception would otherwise leave the wait box open; it is passed on after the box is
        // closed.
        CloseProgressMessage(box);
        throw;
    }
    CloseProgressMessage(box);
    if (visited)
        m_calcViews.RefreshStandardsChart(true);
    if (chain->GetProcessCount() > 0) {
        if (changed || resultFlag)
            m_calcViews.UpdateStandardsPageVisibility();
        m_calcViews.ShowProcessInfo();
        m_calcViews.RefreshActivePageControls();
    }
    return visited;
}

void TStandardsCommands::StandardFitTypeClick(int tag)
{
    // Tags start at 2: tag 2 picks type 0, tag 3 type 1. With five types, tag 6 is the last one
    // accepted.
    const TFitTypesArray types = TStandardsCalcProcess::GetAvailableFitTypes();
    if (tag <= 0 || tag - 2 < 0 || tag - 2 >= int(types.size()) || !m_charts.Standards)
        return;
    const TSelectedCurveData selected = m_charts.Standards->GetSelectedCurveData();
    // The selection can hold something other than a curve. Each step then yields null, and the
    // single test of process further down covers all these cases.
    const auto* curve = std::get_if<const TCurveData*>(&selected);
    const auto* data = curve ? dynamic_cast<const TStdCurveData*>(*curve) : nullptr;
    auto* process = data ? dynamic_cast<TStandardsCalcProcess*>(data->Process) : nullptr;
    const TFitTypeClass& chosen = types[size_t(tag - 2)];
    // Choosing the model already in use ends here and causes no recalculation.
    if (!process || chosen.Name == process->Settings().GetFitMethodName())
        return;
    m_views.ProcessPendingEvents();
    TProgressBoxPtr box = ShowCalculatingBox();
    // The copy is edited and the process left alone, so ChangeStandardsCalcSettings can still
    // compare new with old and fall back.
    TStdCalcObj settings = process->Settings();
    settings.SetFitTypeClass(chosen);
    try {
        // The box is passed by address because a failed fit closes it and opens another; the
        // closing call afterwards must act on the current one.
        ChangeStandardsCalcSettings(process, settings, &box);
    } catch (...) {
        CloseProgressMessage(box);
        throw;
    }
    CloseProgressMessage(box);
    m_calcViews.SyncTreeModeWithPage();
}

void TStandardsCommands::RefreshFitResults()
{
    m_calcViews.UpdateFitResultColors();
}

// The process does not exist yet, so the refused flags are corrected directly in the caller's
// settings, and the curve is then created with scales the chart can show.
void TStandardsCommands::PrepareChartForNewCurve(TStdCalcObj& settings)
{
    if (!m_charts.Standards)
        return;
    SetChartLogScales(settings.XValuesLog, settings.YValuesLog);
    bool x = false;
    bool y = false;
    // A chart that gives no answer leaves the settings as requested.
    if (!m_charts.Standards->GetLogScales(x, y) || (x == settings.XValuesLog && y == settings.YValuesLog))
        return;
    QString text = QStringLiteral("Setting Chart to logarithmic scaling failed: ");
    if (x != settings.XValuesLog)
        text += QStringLiteral("\rLogarithmic x scaling not possible (negative values)!");
    if (y != settings.YValuesLog)
        text += QStringLiteral("\rLogarithmic y scaling not possible (negative values)!");
    Stop(text + QStringLiteral("\rReset to old scaling settings!"), QStringLiteral("Creating/Changing Process..."));
    settings.XValuesLog = x;
    settings.YValuesLog = y;
}

} // namespace kivo
