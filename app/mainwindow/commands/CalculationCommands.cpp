/*
 * Runs the calculation commands of the main window, from opening a dialog page to creating,
 * changing or deleting the process behind it. A dialog reports back through the DlgConfirmed
 * handlers, which work inside Guarded and either change the edited process or call the matching
 * Create method. Changes pass a duplicate check, run under the tree lock and end in AfterChange;
 * successful creations mostly go through AddCreated, which adds the tree node and refreshes the
 * views. Failures end in ReportCreate or a message of their own, unless a running calculation
 * caused the refusal. The command states are recomputed from the chain and selection after such
 * steps.
 */
#include "app/mainwindow/commands/CalculationCommands.h"

#include "app/CommandStates.h"
#include "app/mainwindow/MainWindowViews.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/trees/WorkflowGUIController.h"
#include "calcdialogs/CalcDialogsFactory.h"
#include "core/GlobalGui.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/HandledException.h"
#include "engine/EngineState.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/Ranges.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/ChannelCalcProcess.h"
#include "engine/kinds/FormulaProcess.h"
#include "engine/kinds/GoodBadProcess.h"
#include "engine/kinds/QualityProcess.h"
#include "engine/kinds/ReplStatProcess.h"
#include "engine/kinds/TableCalcProcess.h"
#include "engine/kinds/WellStatProcess.h"
#include "engine/kinds/curves/BaselineCorrectionProcess.h"
#include "engine/kinds/curves/DiffCurveProcess.h"
#include "engine/kinds/curves/KineticProcess.h"
#include "engine/kinds/curves/ScalingProcess.h"
#include "engine/kinds/curves/SmoothCurveProcess.h"
#include "engine/kinds/fits/ConcentrationsCalcProcess.h"
#include "engine/kinds/fits/EnzymKinProcess.h"
#include "engine/kinds/fits/KineticFitProcess.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "model/CalcObjects.h"
#include "model/FitObj.h"
#include "model/SpectraData.h"
#include "output/WorkingPageIndex.h"
#include "views/ProcessPresentation.h"
#include "views/ViewContracts.h"

#include <exception>
#include <utility>

namespace kivo {

namespace {

const QString kCreating = QString::fromLatin1(CalcCommandText::CreatingCaption);

QString Caption(const TEvaluationProcess* process)
{
    return GetProcessCaption(process, false);
}

// Reads the settings as type T, giving null when there is no process or the variant holds another
// kind. The variant stores a plain pointer, so the result refers to the settings object itself and
// not to the local variable. Callers must test for null before use.
template <class T> const T* SettingsOf(const TEvaluationProcess* process)
{
    const TProcessSettings settings = process ? process->GetSettings() : TProcessSettings {};
    const T* const* found = std::get_if<const T*>(&settings);
    return found ? *found : nullptr;
}

int32_t RangeNumber(const TRange* range)
{
    // The pages take range numbers, and -1 tells them that the settings have no range.
    return range ? range->GetID() : -1;
}

// The fit kinds' failure text: the head, each error line after "\r", then "!".
QString FitFailureText(const QString& head, const QStringList& errors)
{
    // Head "Error creating kinetic fit calculation process:" and one error line "x" give the head,
    // a line break, then "x!". The exclamation mark is added once after the last line, however
    // many errors there are.
    QString text = head;
    for (const QString& line : errors)
        text += QLatin1Char('\r') + line;
    return text + QLatin1Char('!');
}

} // namespace

// The caller owns the closing: both users open the box before Guarded and hand it to
// CloseProgressMessage afterwards, so an early return inside the handler body cannot leave it
// open.
TProgressBoxPtr ShowCalculatingBox()
{
    return ShowProgressMessage(
        QStringLiteral("Calculating - please wait!"), QStringLiteral("Calculating ..."), 0, 0, false);
}

QString ProcessExistsText(const QString& name, const QString& basedOn, bool sameParameters)
{
    // With name "A", basedOn "B" and sameParameters false, the text has three lines: A Process
    // "A", then based on "B", then the closing sentence. The flag puts one more line before that
    // sentence. Changes pass true, creations pass false.
    QString text
        = QStringLiteral("A Process \"") + name + QStringLiteral("\"\rbased on \"") + basedOn + QStringLiteral("\"\r");
    if (sameParameters)
        text += QStringLiteral("with the same parameters used\r");
    return text + QStringLiteral("already exists in the Workflow!");
}

// The arguments are kept as references, so they must outlive this object. ProcessManager is a
// callable rather than a stored pointer: the engine's manager is looked up at each use, and one
// that appears or goes later is noticed without telling this class.
TCalculationCommands::TCalculationCommands(ICalcCommandViews& calcViews, IMainWindowViews& views,
    TCommandStates& commands, TWorkflowGUIController& workflow, TTestRunActivation& activation,
    TTestRunLifecycle& lifecycle)
    : ProcessManager([] { return GetEngineProcessManager(); })
    , m_calcViews(calcViews)
    , m_views(views)
    , m_commands(commands)
    , m_workflow(workflow)
    , m_activation(activation)
    , m_lifecycle(lifecycle)
{
    // Ids that are already registered are left alone, so rows added earlier by another owner keep
    // their state.
    for (const QString& id : CalcCommandIds())
        if (!m_commands.Contains(id))
            m_commands.Add(id);
    // The hook captures this object, which is why the destructor replaces it with an empty one.
    // Without that, a later refresh through the command states would call into a destroyed object.
    m_commands.SetEnableCalculationCommandsHook([this] { EnableCalculationCommands(); });
}

TCalculationCommands::~TCalculationCommands()
{
    m_commands.SetEnableCalculationCommandsHook({});
}

IEngineProcessManager* TCalculationCommands::Manager() const
{
    // Null when no callable is set or when it finds no manager, so callers have to check unless
    // ReadyChain has already succeeded.
    return ProcessManager ? ProcessManager() : nullptr;
}

// A non-null result also means that a manager was found and the chain is ready. The Create methods
// rely on this: they test the chain and then use Manager() without a check of its own. Chain
// number -1 asks for the current chain.
TProcessChain* TCalculationCommands::ReadyChain() const
{
    IEngineProcessManager* engine = Manager();
    TProcessChain* chain = engine ? engine->GetChain(-1) : nullptr;
    return chain && chain->IsReady() ? chain : nullptr;
}

bool TCalculationCommands::HasSelection() const
{
    return m_workflow.FirstSelected() != nullptr;
}

ICalculationController* TCalculationCommands::GetCalculationController()
{
    IEngineProcessManager* engine = Manager();
    if (!engine)
        return nullptr;
    // This must be read before the controller is acquired, because afterwards it is open in either
    // case. It also ends the recursion: EnableCalculationCommands calls back into this method,
    // finds the controller open, and made is then false.
    const bool made = !IsCalculationControllerOpen();
    ICalculationController* controller = AcquireCalculationController(&m_workflow, engine, this);
    // A new controller's pages take the states of the current selection.
    if (controller && made)
        EnableCalculationCommands();
    return controller;
}

// ---- commands

void TCalculationCommands::NewCalculation(TProcessType type)
{
    // Needs a selected node, unlike DefineCalculations, and opens the dialog on the page of the
    // given type. The callback keeps the tree and the command states in step when another input is
    // chosen in the dialog.
    if (!HasSelection())
        return;
    if (ICalculationController* controller = GetCalculationController())
        controller->ShowDefineCalculations(type, [this](TEvaluationProcess* input) { CalcInputChanged(input); });
}

void TCalculationCommands::DefineCalculations()
{
    // Locks the tree and the run commands before the dialog is asked for. tpUnknown leaves the
    // page open, where NewCalculation names one.
    OnCalcDialogShown();
    if (ICalculationController* controller = GetCalculationController())
        controller->ShowDefineCalculations(tpUnknown, [this](TEvaluationProcess* input) { CalcInputChanged(input); });
}

void TCalculationCommands::CalcInputChanged(TEvaluationProcess* input)
{
    {
        // The lock covers the focus change alone, so moving to the node is not handled as a
        // selection by the user. It is released before the refresh below. A null input moves
        // nothing but still refreshes the process info and the command states.
        TScopedFlag locked(m_activation.TreeEventsLockedFlag());
        if (input)
            m_workflow.FocusProcessNode(input);
    }
    m_calcViews.ShowProcessInfo();
    EnableCalculationCommands();
}

void TCalculationCommands::OnCalcDialogShown()
{
    // Holds the run and its layout still while the dialog is open: the tree, the commands that
    // would close or replace the run, and layout changes are switched off. OnCalcDialogClosed
    // undoes this, so something locked here needs its counterpart there.
    m_views.SetTreeEnabled(false);
    for (const char* id : {CalcCommand::OpenMeasurement, TestRunCommand::CloseTestRun, CalcCommand::CloseAll,
             TestRunCommand::Wizard, TestRunCommand::ChangeTestRunLayout})
        m_commands.SetEnabled(QString::fromLatin1(id), false);
    m_calcViews.SetWorkflowPopupAuto(false);
    m_calcViews.SetLayoutChangeEnabled(false);
}

void TCalculationCommands::OnCalcDialogClosed()
{
    // Wizard is locked on opening but not switched on here, since its state depends on the run:
    // EnableCalculationCommands allows it just for an unsigned one. EnableTestRunCommands comes
    // last so that what it writes stands over the plain enabling above.
    m_views.SetTreeEnabled(true);
    for (const char* id : {CalcCommand::OpenMeasurement, TestRunCommand::CloseTestRun, CalcCommand::CloseAll,
             TestRunCommand::ChangeTestRunLayout})
        m_commands.SetEnabled(QString::fromLatin1(id), true);
    m_calcViews.SetWorkflowPopupAuto(true);
    m_calcViews.SetLayoutChangeEnabled(true);
    m_lifecycle.EnableTestRunCommands(true, false);
}

void TCalculationCommands::EnableCalculationCommands()
{
    IEngineProcessManager* engine = Manager();
    // The controller is made when a dialog first needs it (its pages take the states then), not for the command
    // states: an opened run frees it twice on the way.
    ICalculationController* controller = engine && IsCalculationControllerOpen() ? GetCalculationController() : nullptr;
    // The third argument says whether a controller can be had. It is true with an open controller,
    // and also when a manager exists but no controller has been made yet, so that commands are not
    // greyed merely because no dialog was opened. Without a manager it is false.
    TCalcCommandContext context = ReadCalcCommandContext(m_workflow, engine ? engine->GetChain(-1) : nullptr,
        controller != nullptr || (engine && !IsCalculationControllerOpen()));
    // The snapshot leaves this field unset. The callback is optional and is asked only when the
    // chain is ready; without it the format commands count as unavailable.
    context.FormatAvailable = context.ChainReady && NodeFormatAvailable && NodeFormatAvailable();
    // The namespace is spelled out because the member function of the same name hides the free one
    // that holds the rules.
    ApplyCalcCommandStates(kivo::EnableCalculationCommands(context), m_commands, controller);
}

// ---- change

void TCalculationCommands::ChangeCalculation()
{
    // Finds the page that belongs to the selected node. Most kinds open the page of their own
    // type; the cases below are those where the node's process is not the one to edit, or can be
    // edited just under a condition.
    TWorkflowNode* node = m_workflow.FirstSelected();
    TEvaluationProcess* process = m_workflow.GetSelectedProcess();
    if (!node || !process)
        return;
    switch (process->GetProcessType()) {
    // Spectrum calculations hang under the raw data process as data groups, so the node's own data
    // decides. Raw data nodes without such a group have nothing to change.
    case tpRawData:
        if (const auto* group = std::get_if<TSpectraDataGroup*>(&node->Data());
            group && dynamic_cast<TKinCalcSpectraDataGroup*>(*group)) {
            // The selection has to be made before OpenChange, which reads the settings back
            // through GetSelectedSpectrumKineticCalc. DlgConfirmedSpectrumCalc later finds the
            // group to change in the same way.
            process->SelectSpectrumKineticCalc(dynamic_cast<TKinCalcSpectraDataGroup*>(*group));
            OpenChange(tpSpecCalc, process);
        }
        return;
    // Several kinds of correction share this type, but a baseline correction is the one that can
    // be changed. For the others the command does nothing.
    case tpCorrections:
        if (dynamic_cast<TBaselineCorrectionProcess*>(process))
            OpenChange(tpCorrections, process);
        return;
    // A result node holds one parameter of a fit. The settings belong to the fit process, which is
    // the first source, so the page is opened on that one. Nothing opens when the result has no
    // source or the source is gone.
    case tpKineticFitResult: {
        const TIArray sources = process->GetBasedOnIDs();
        TProcessChain* chain = process->Chain();
        TEvaluationProcess* fit = chain && !sources.empty() ? chain->GetProcessByID(sources.front()) : nullptr;
        if (fit)
            OpenChange(tpKineticCurveFit, fit);
        return;
    }
    case tpWellStat:
        ChangeWellStat(process);
        return;
    default:
        OpenChange(process->GetProcessType(), process);
    }
}

namespace {

// The spectrum calculation's settings as its page edits them (cycles 0-based).
TSpecCalcObj specCalcSettingsOf(const TKinCalcSpectraDataGroup& calc)
{
    // The group counts its cycles from 1, so cycles 3 and 7 become Cycle1 = 2 and Cycle2 = 6.
    TSpecCalcObj s;
    s.Cycle1 = calc.GetFirstCycle() - 1;
    s.Cycle2 = calc.GetSecondCycle() - 1;
    s.Method = calc.CalcType();
    s.BlankCorrected = calc.IsBlankCorrected();
    s.AsPercentage = calc.IsPercent();
    return s;
}

// The kinetic fit's page with the fit's result parameters, their aliases and whether another process uses them.
void editKineticFitOf(ICalculationController& controller, const TKinFitObj& settings, TEvaluationProcess* process)
{
    // The two lists run in parallel: entry i of inUse belongs to entry i of parameters, so both
    // are filled in the same pass. Without a chain both stay empty and the page still gets the
    // settings.
    T2SArray parameters;
    TBArray inUse;
    TProcessChain* chain = process->Chain();
    for (int i = 0; chain && i < chain->GetProcessCount(); ++i) {
        // Result processes are found by walking the whole chain, keeping those based directly on
        // this fit.
        auto* result = dynamic_cast<TKineticFitResultProcess*>(chain->GetProcessByIndex(i));
        if (!result || result->GetBasedOnID() != process->GetID())
            continue;
        // An alias equal to the parameter name means that no alias was given, and it is passed as
        // an empty string.
        const QString alias
            = result->GetFitParamAlias() == result->GetFitParamName() ? QString() : result->GetFitParamAlias();
        parameters.push_back({result->GetFitParamName(), alias});
        inUse.push_back(chain->IsSourceOfAnyProcess(result->GetID()));
    }
    controller.EditKineticFit(settings, parameters, inUse);
}

} // namespace

void TCalculationCommands::OpenChange(TProcessType type, TEvaluationProcess* process)
{
    if (!HasSelection())
        return;
    ICalculationController* controller = GetCalculationController();
    if (!controller)
        return;
    const auto changed = [this](TEvaluationProcess* input) { CalcInputChanged(input); };
    // The edited process and its inputs are set before the page is shown; the stored settings are
    // filled in by the switch afterwards. The changed callback goes along with the show call, so
    // switching the input refreshes the tree and the commands as it does for a new calculation.
    controller->SetPageEditedProcess(type, process);
    const TIArray sources = process->GetBasedOnIDs();
    // A process may keep its sources in the list or just in the single id. The list is preferred
    // and the single id is the fallback when the list is empty.
    controller->SelectPageInput(type, sources.empty() ? process->GetBasedOnID() : sources.front(), 1);
    // Table calculations have a second input. Its selector, number 2, is filled when a second
    // source is stored.
    if (type == tpTableCalculation && sources.size() > 1)
        controller->SelectPageInput(type, sources[1], 2);
    controller->ShowChangeCalculation(type, changed);
    switch (type) {
    // In this case and the ones below, the page is left as shown when the process does not hold
    // settings of the expected type.
    case tpReplicateStat:
        if (const auto* s = SettingsOf<TReplStatObj>(process))
            controller->EditReplStat(s->CalcTypeID, s->PercentOfMedian);
        break;
    // The page counts cycles from 1 and the range from 0: a stored range of 0 to 4 is shown as 1
    // to 5. DlgConfirmedCorrection takes the 1 off again, so both places must be changed together.
    case tpCorrections:
        if (const auto* s = SettingsOf<TBaseLineObj>(process); s && s->Range)
            controller->EditCorrection(s->Range->GetStartIndex() + 1, s->Range->GetStopIndex() + 1);
        break;
    case tpChannelCalc:
        if (const auto* s = SettingsOf<TChannelCalcObj>(process))
            controller->EditChannelCalc(s->ChannelCalcTypeID, s->ChromNr, s->IgnoreGroups, s->EachGroup,
                s->NegControlContent, s->NegControlGroup, s->RatioFactor);
        break;
    case tpKineticCalculation:
        if (const auto* s = SettingsOf<TKinCalcObj>(process))
            controller->EditKineticCalc(*s, RangeNumber(s->Range));
        break;
    // Source ids missing from the list are passed as -1, here for either input.
    case tpTableCalculation:
        if (const auto* s = SettingsOf<TTableCalcObj>(process))
            controller->EditTableCalc(sources.empty() ? -1 : sources.front(), sources.size() > 1 ? sources[1] : -1,
                s->TableCalcTypeID, s->RatioFactor, s->Channel1Filter, s->Channel2Filter, s->Chrom1Filter,
                s->Chrom2Filter);
        break;
    case tpStandardsCalculation:
        if (const auto* s = SettingsOf<TStdCalcObj>(process))
            controller->EditStdCalc(*s);
        break;
    case tpGoodBad:
        if (const auto* s = SettingsOf<TGoodBadCalcObj>(process))
            controller->EditGoodBad(*s);
        break;
    case tpSmoothCurve:
        if (const auto* s = SettingsOf<TSmoothObj>(process))
            controller->EditCurveSmooth(s->AvgWidth, RangeNumber(s->Range));
        break;
    case tpConcentrations:
        if (const auto* s = SettingsOf<TConcentrCalcObj>(process))
            controller->EditConcentrationCalc(s->ConcentrCalcTypeID, s->RatioFactor);
        break;
    case tpQuality:
        if (const auto* s = SettingsOf<TQualityCalcObj>(process))
            controller->EditQuality(*s);
        break;
    // The page receives a copy it owns, so editing the formula leaves the process's stored
    // settings untouched until the dialog is confirmed.
    case tpFormula:
        if (const auto* s = SettingsOf<TFormulaObject>(process))
            controller->EditFormula(std::make_unique<TFormulaObject>(*s));
        break;
    case tpEnzymKinetic:
        if (const auto* s = SettingsOf<TEnzymKinObj>(process))
            controller->EditEnzymKin(s->ChannelFilter, s->ChromFilter, RangeNumber(s->Range), *s);
        break;
    // The settings of a scaling process are the range itself. A missing range is still passed on,
    // as -1.
    case tpScalingCurve:
        controller->EditCurveScaling(RangeNumber(SettingsOf<TRange>(process)));
        break;
    case tpDiffCurve:
        if (const auto* s = SettingsOf<TDiffCurveObj>(process))
            controller->EditCurveDiff(s->Order, RangeNumber(s->Range));
        break;
    // Reads the group that ChangeCalculation selected just before calling this method. The
    // settings live in that group and not in the settings of the raw data process.
    case tpSpecCalc:
        if (const TKinCalcSpectraDataGroup* calc = process->GetSelectedSpectrumKineticCalc())
            controller->EditSpecCalc(specCalcSettingsOf(*calc));
        break;
    case tpKineticCurveFit:
        if (const auto* s = SettingsOf<TKinFitObj>(process))
            editKineticFitOf(*controller, *s, process);
        break;
    default:
        break;
    }
}

// Looks for another process of the same type with these settings and the same sources. A hit is
// reported to the user right here, so on true the callers just stop. A process without a chain has
// nothing to be compared with and counts as new.
bool TCalculationCommands::IsDuplicateAfterChange(TEvaluationProcess* process, const TProcessSettings& settings)
{
    TProcessChain* chain = process ? process->Chain() : nullptr;
    if (!chain)
        return false;
    int32_t id = -1;
    TIArray sources = process->GetBasedOnIDs();
    // Uses the single source id when the list is empty, as OpenChange does. An id below 0 means no
    // source and is not added.
    if (sources.empty() && process->GetBasedOnID() >= 0)
        sources.push_back(process->GetBasedOnID());
    if (!chain->FindEqualProcess(process->GetProcessType(), settings, process->GetID(), id, sources))
        return false;
    // The message names the sources in their stored order, joined with "and": two sources
    // captioned A and B are shown as "A and B".
    QStringList basedOn;
    for (int32_t source : sources)
        basedOn << Caption(chain->GetProcessByID(source));
    ShowProcessExists(Caption(chain->GetProcessByID(id)), basedOn.join(QStringLiteral(" and ")), true);
    return true;
}

// Spectrum calculations are groups inside one process and not processes of the chain, so their
// settings are compared group by group. Confirming unchanged settings also ends here, since the
// edited group is part of the loop. A null process gives false.
bool TCalculationCommands::IsDuplicateAfterChange(TEvaluationProcess* process, const TSpecCalcObj& settings)
{
    for (int i = 0; process && i < process->GetSpectrumKineticCalcCount(); ++i)
        if (TKinCalcSpectraDataGroup* calc = process->GetSpectrumKineticCalc(i); calc && calc->HasSettings(settings)) {
            ShowProcessExists(calc->Title(), Caption(process), true);
            return true;
        }
    return false;
}

void TCalculationCommands::ShowProcessExists(const QString& name, const QString& basedOn, bool sameParameters)
{
    Inform(ProcessExistsText(name, basedOn, sameParameters), QString::fromLatin1(CalcCommandText::ExistsCaption));
}

// ---- confirm handlers

void TCalculationCommands::Guarded(const char* handler, const std::function<void()>& body)
{
    // Runs the body of a confirm handler and reports a standard exception under the handler's name
    // instead of letting it reach the dialog. A return inside the body leaves just the body, so
    // the tree mode is synchronised after success, early exit and reported error alike.
    try {
        body();
    } catch (const std::exception& error) {
        ReportHandledError(QString(), QString::fromUtf8(error.what()), HandledKind(),
            QStringLiteral("Error in calculation command!\rPlease contact support!"),
            QStringLiteral("TKivoForm.") + QString::fromLatin1(handler), true);
    }
    m_calcViews.SyncTreeModeWithPage();
}

TEvaluationProcess* TCalculationCommands::ChangeTarget(TEvaluationProcess* process, const TProcessSettings& settings)
{
    // Folds the checks before a change into one result. Null stands for no process or for a
    // duplicate that has already been reported. Since dynamic_cast of null gives null, the single
    // test in each caller covers these cases and a process of another kind.
    if (!process || IsDuplicateAfterChange(process, settings))
        return nullptr;
    return process;
}

void TCalculationCommands::AfterChange(TEvaluationProcess* process, bool withInputChanged)
{
    // The input step focuses the changed node and recomputes the command states. The well
    // statistic passes false and leaves both alone. The process info is shown again at the end,
    // after the standards page and the views have been refreshed.
    if (withInputChanged)
        CalcInputChanged(process);
    m_calcViews.UpdateStandardsPageVisibility();
    m_calcViews.RefreshLegendAndViews(false);
    m_calcViews.ShowProcessInfo();
}

namespace {

// Sets the window's tree lock around a settings change.
template <class F> void Locked(TTestRunActivation& activation, F change)
{
    // The flag is bound to this scope and so is let go when the change throws as well. AfterChange
    // is called outside, since CalcInputChanged sets the same lock for itself.
    TScopedFlag locked(activation.TreeEventsLockedFlag());
    change();
}

} // namespace

void TCalculationCommands::DlgConfirmedCorrection(const TCalcTarget& target, const TCorrectionRequest& request)
{
    Guarded("DlgConfirmedCorrection", [&] {
        if (target.Change) {
            // A change concerns the baseline alone. If the box is not ticked or the process is
            // another kind of correction, the handler ends without a message.
            auto* process = dynamic_cast<TBaselineCorrectionProcess*>(target.Changed);
            if (!request.Baseline || !process)
                return;
            TBaseLineObj probe;
            probe.UseDivision = request.UseDivision;
            probe.Range = process->BaselineRange();
            if (IsDuplicateAfterChange(process, &probe))
                return;
            // The request counts cycles from 1 and the process from 0, so 1 to 5 becomes 0 to 4.
            Locked(m_activation,
                [&] { process->ChangeSettings(request.UseDivision, request.StartCycle - 1, request.StopCycle - 1); });
            AfterChange(process);
            return;
        }
        // Every ticked correction is made, each a process of its own; nothing ticked makes nothing.
        TEvaluationProcess* source = target.Input;
        if (request.Baseline)
            CreateBaselineCorrection(source, request.UseDivision, request.StartCycle - 1, request.StopCycle - 1);
        // Pairs each tick box with its correction kind. A new content correction needs a line
        // here; the loop below then creates it with the shared median setting. Ticking Blank and
        // NegControl, for example, makes two processes.
        const std::pair<bool, TCorrectionCalc> contentCorrections[]
            = {{request.Blank, CORRID_BLANK}, {request.AllBlanks, CORRID_AVGALLBLANKS},
                {request.NegControl, CORRID_NEGCONTRL}, {request.AllNegControls, CORRID_AVGALLNEGCONTRL}};
        for (const auto& [ticked, kind] : contentCorrections) {
            if (!ticked)
                continue;
            TCorrectionObj settings;
            settings.UseMedian = request.UseMedian;
            settings.CorrTypeID = kind;
            CreateCorrection(source, settings);
        }
    });
}

void TCalculationCommands::DlgConfirmedRepStat(const TCalcTarget& target, const TReplStatObj& settings)
{
    // This is the pattern most handlers share: a new target goes to the Create method, a changed
    // one through ChangeTarget, the tree lock and AfterChange. The address of the settings is
    // passed for the duplicate check because the settings variant holds pointers; the object just
    // has to live through the call.
    Guarded("DlgConfirmedRepStat", [&] {
        if (!target.Change) {
            CreateRepStat(target.Input, settings);
            return;
        }
        if (auto* process = dynamic_cast<TReplStatProcess*>(ChangeTarget(target.Changed, &settings))) {
            Locked(m_activation, [&] { process->ChangeSettings(settings); });
            AfterChange(process);
        }
    });
}

void TCalculationCommands::DlgConfirmedChannelCalc(const TCalcTarget& target, const TChannelCalcObj& settings)
{
    Guarded("DlgConfirmedChannelCalc", [&] {
        if (!target.Change) {
            CreateChannelCalc(target.Input, settings);
            return;
        }
        // A null here can mean that the duplicate message has already been shown, so no further
        // message follows.
        if (auto* process = dynamic_cast<TChannelCalcProcess*>(ChangeTarget(target.Changed, &settings))) {
            Locked(m_activation, [&] { process->ChangeSettings(settings); });
            AfterChange(process);
        }
    });
}

void TCalculationCommands::DlgConfirmedGoodBad(const TCalcTarget& target, const TGoodBadCalcObj& settings)
{
    Guarded("DlgConfirmedGoodBad", [&] {
        if (!target.Change) {
            CreateGoodBad(target.Input, settings);
            return;
        }
        if (auto* process = dynamic_cast<TGoodBadProcess*>(ChangeTarget(target.Changed, &settings))) {
            Locked(m_activation, [&] { process->ChangeSettings(settings); });
            AfterChange(process);
        }
    });
}

void TCalculationCommands::DlgConfirmedConcentration(const TCalcTarget& target, const TConcentrCalcObj& settings)
{
    Guarded("DlgConfirmedConcentration", [&] {
        if (!target.Change) {
            CreateConcentrationCalc(target.Input, settings);
            return;
        }
        if (auto* process = dynamic_cast<TConcentrationsCalcProcess*>(ChangeTarget(target.Changed, &settings))) {
            Locked(m_activation, [&] { process->ChangeSettings(settings); });
            AfterChange(process);
        }
    });
}

void TCalculationCommands::DlgConfirmedQualityCalc(const TCalcTarget& target, const TQualityCalcObj& settings)
{
    Guarded("DlgConfirmedQualityCalc", [&] {
        if (!target.Change) {
            CreateQualityCalc(target.Input, settings);
            return;
        }
        if (auto* process = dynamic_cast<TQualityProcess*>(ChangeTarget(target.Changed, &settings))) {
            Locked(m_activation, [&] { process->ChangeSettings(settings); });
            AfterChange(process);
        }
    });
}

void TCalculationCommands::DlgConfirmedFormulaCalc(const TCalcTarget& target, const TFormulaObject& settings)
{
    Guarded("DlgConfirmedFormulaCalc", [&] {
        if (!target.Change) {
            CreateFormula(target.Input, settings);
            return;
        }
        if (auto* process = dynamic_cast<TFormulaProcess*>(ChangeTarget(target.Changed, &settings))) {
            Locked(m_activation, [&] { process->ChangeSettings(&settings); });
            AfterChange(process);
        }
    });
}

void TCalculationCommands::DlgConfirmedTableCalc(const TCalcTarget& target, const TTableCalcObj& settings)
{
    Guarded("DlgConfirmedTableCalc", [&] {
        if (target.Change) {
            auto* process = dynamic_cast<TTableCalcProcess*>(ChangeTarget(target.Changed, &settings));
            if (!process)
                return;
            // The page in view is remembered before the change and shown again after AfterChange,
            // so the user stays on it even if the refresh moves to another one.
            const TPageIndex page = m_views.ActivePage();
            Locked(m_activation, [&] { process->ChangeSettings(&settings); });
            AfterChange(process);
            m_views.ShowActivePage(page);
            return;
        }
        CreateTableCalc(target.Input, target.SecondInput, settings);
    });
}

void TCalculationCommands::DlgConfirmedSmoothing(const TCalcTarget& target, const TSmoothObj& settings)
{
    Guarded("DlgConfirmedSmoothing", [&] {
        if (target.Change) {
            if (auto* process = dynamic_cast<TSmoothCurveProcess*>(ChangeTarget(target.Changed, &settings))) {
                Locked(m_activation, [&] { process->ApplySettings(settings); });
                AfterChange(process);
            }
        } else
            CreateSmoothing(target.Input, settings);
        // Runs for creations and changes alike, also when a duplicate stopped the change.
        // Differentiation, scaling and the kinetic fit end with the same step.
        if (m_views.ActivePage() == TPageIndex::Signal)
            m_calcViews.UpdateSignalPageVisibility();
    });
}

void TCalculationCommands::DlgConfirmedDifferentiation(const TCalcTarget& target, const TDiffCurveObj& settings)
{
    Guarded("DlgConfirmedDifferentiation", [&] {
        if (target.Change) {
            if (auto* process = dynamic_cast<TDiffCurveProcess*>(ChangeTarget(target.Changed, &settings))) {
                Locked(m_activation, [&] { process->ApplySettings(settings); });
                AfterChange(process);
            }
        } else
            CreateDifferentiation(target.Input, settings);
        if (m_views.ActivePage() == TPageIndex::Signal)
            m_calcViews.UpdateSignalPageVisibility();
    });
}

void TCalculationCommands::DlgConfirmedScaling(const TCalcTarget& target, TRange* range)
{
    Guarded("DlgConfirmedScaling", [&] {
        if (target.Change) {
            // The cast supplies the pointer type that SettingsOf<TRange> reads back from the
            // settings variant. For this kind the range is the whole of the settings.
            if (auto* process
                = dynamic_cast<TScalingProcess*>(ChangeTarget(target.Changed, static_cast<const TRange*>(range)))) {
                // The process receives the range pointer itself and not a copy made here.
                Locked(m_activation, [&] { process->ApplySettings(range); });
                AfterChange(process);
            }
        } else
            CreateScaling(target.Input, range);
        if (m_views.ActivePage() == TPageIndex::Signal)
            m_calcViews.UpdateSignalPageVisibility();
    });
}

void TCalculationCommands::DlgConfirmedKineticCalc(const TCalcTarget& target, const TKinCalcObj& settings)
{
    Guarded("DlgConfirmedKineticCalc", [&] {
        if (target.Change) {
            if (auto* process = dynamic_cast<TKineticProcess*>(ChangeTarget(target.Changed, &settings))) {
                Locked(m_activation, [&] { process->ChangeSettings(settings); });
                AfterChange(process);
            }
        } else
            CreateKineticCalc(target.Input, settings);
        // Just these two kinds need the signal page adjusted at this point. For a new calculation
        // CreateKineticCalc has already updated the page after a success, whatever the kind.
        if (m_views.ActivePage() == TPageIndex::Signal
            && (settings.KineticCalcTypeID == KINID_TIMETOTHRESH || settings.KineticCalcTypeID == KINID_MAXSLOPE))
            m_calcViews.UpdateSignalPageVisibility();
    });
}

void TCalculationCommands::DlgConfirmedKineticFitCalc(
    const TCalcTarget& target, const TKinFitObj& settings, const T2SArray& parameters)
{
    Guarded("DlgConfirmedKineticFitCalc", [&] {
        if (target.Change) {
            auto* process = dynamic_cast<TKineticFitProcess*>(ChangeTarget(target.Changed, &settings));
            if (process) {
                // Changing a fit can add result parameters. ApplySettings returns the ids of the
                // result processes it made, and each gets its own tree node while the new-node
                // flag is set. The nodes are added before AfterChange, so the refresh already sees
                // them.
                TIArray newIds;
                Locked(m_activation, [&] { process->ApplySettings(settings, parameters, newIds); });
                TProcessChain* chain = process->Chain();
                for (int32_t id : newIds) {
                    TScopedFlag fresh(m_workflow.NewNodeFlag);
                    m_workflow.AddProcessNode(chain, chain ? chain->GetProcessByID(id) : nullptr);
                }
                AfterChange(process);
                // The warning comes last, when the changed fit is already visible behind it.
                if (process->PointsExcluded())
                    Warn(QString::fromLatin1(CalcCommandText::ExcludedWarning), QString());
            }
        } else
            CreateKineticFit(target.Input, settings, parameters);
        if (m_views.ActivePage() == TPageIndex::Signal)
            m_calcViews.UpdateSignalPageVisibility();
    });
}

void TCalculationCommands::DlgConfirmedEnzymKin(const TCalcTarget& target, const TEnzymKinObj& settings)
{
    // The box is opened outside Guarded and closed after it. The returns in the body leave just
    // the lambda, so the closing line is reached for a duplicate and for a reported error as well.
    TProgressBoxPtr box = ShowCalculatingBox();
    Guarded("DlgConfirmedEnzymKin", [&] {
        if (target.Change) {
            auto* process = dynamic_cast<TEnzymKinProcess*>(ChangeTarget(target.Changed, &settings));
            if (!process)
                return;
            Locked(m_activation, [&] { process->ApplySettings(settings, true); });
            AfterChange(process);
            // Navigation is shown when the chain's enzyme kinetics use more than one distinct
            // equation: with 1 it is off, with 2 it is on. Here the changed process is passed
            // along, whereas CreateEnzymKin passes null.
            int distinct = 0;
            TEnzymEquations first = EE_MICHAELIS;
            process->Chain()->GetEnzymKinEquationInfo(distinct, first);
            m_calcViews.ShowEnzymeNavigation(distinct > 1, process);
            return;
        }
        CreateEnzymKin(target.Input, settings);
    });
    CloseProgressMessage(box);
}

void TCalculationCommands::DlgConfirmedStandardsCalc(const TCalcTarget& target, const TStdCalcObj& settings)
{
    TProgressBoxPtr box = ShowCalculatingBox();
    Guarded("DlgConfirmedStandardsCalc", [&] {
        if (target.Change) {
            auto* process = dynamic_cast<TStandardsCalcProcess*>(ChangeTarget(target.Changed, &settings));
            if (!process)
                return;
            // When the callback is set it takes over the whole change, including the refresh, and
            // gets the address of the box. Without it the change follows the usual path.
            if (ChangeStandards)
                ChangeStandards(process, settings, &box);
            else {
                Locked(m_activation, [&] { process->ApplySettings(settings, true); });
                AfterChange(process);
            }
            return;
        }
        // The settings arrive as const, so a copy is made for the chart callback to adjust. The
        // adjusted copy is what gets created.
        TStdCalcObj created = settings;
        if (PrepareStandardsChart)
            PrepareStandardsChart(created);
        CreateStandardsCalc(target.Input, created);
    });
    CloseProgressMessage(box);
}

void TCalculationCommands::DlgConfirmedSpectrumCalc(const TCalcTarget& target, const TSpecCalcObj& settings)
{
    Guarded("DlgConfirmedSpectrumCalc", [&] {
        if (!target.Change) {
            CreateSpectrumCalc(target.Input, settings);
            return;
        }
        TEvaluationProcess* process = target.Changed;
        TKinCalcSpectraDataGroup* calc = process ? process->GetSelectedSpectrumKineticCalc() : nullptr;
        // A missing selection or a duplicate ends the change here. The group was selected by
        // ChangeCalculation when the page was opened.
        if (!calc || IsDuplicateAfterChange(process, settings))
            return;
        calc->ApplySettings(&settings);
        // The tree is rebuilt just when the new settings give a valid result, under the activating
        // flag so that the rebuild is not handled as user selections. The spectrum page's
        // visibility is updated in either case.
        if (calc->IsValid()) {
            TScopedFlag activating(m_activation.ActivatingFlag());
            TScopedFlag fresh(m_workflow.NewNodeFlag);
            m_workflow.RebuildTestRunTree(process->Chain(), true);
            m_calcViews.RefillSpectrumSelections();
        }
        m_calcViews.UpdateSpectrumPageVisibility();
    });
}

void TCalculationCommands::DlgConfirmedWellStat()
{
    if (!WellStatDialog)
        return;
    Guarded("DlgConfirmedWellStat", [&] {
        TWellStatObj settings;
        // The method comes from the dialog but the wells come from the views, as selected at the
        // moment of confirming. For a change this means the present selection replaces the wells
        // stored in the process.
        settings.CalcTypeID = WellStatDialog->GetMethod();
        settings.SetWells(m_calcViews.SelectedWells());
        // No changed process means a new statistic: the cast of null gives null and leads to the
        // create branch. WellStatistic and ChangeWellStat set this value before showing the
        // dialog.
        if (auto* process = dynamic_cast<TWellStatProcess*>(WellStatDialog->GetChangedProcess())) {
            if (!IsDuplicateAfterChange(process, &settings)) {
                Locked(m_activation, [&] { process->ChangeSettings(settings); });
                AfterChange(process, false);
            }
        } else
            CreateWellStat(WellStatDialog->GetSelectedProcess(), settings);
    });
    // Stands outside the guarded part, so the dialog also closes after a duplicate or a reported
    // error.
    WellStatDialog->Close();
}

// ---- the well statistic dialog

void TCalculationCommands::WellStatistic()
{
    if (!HasSelection() || !WellStatDialog)
        return;
    // One dialog serves both creating and changing. Opening it a second time would replace the
    // process list and the changed process under the user's hands, so it has to be closed first.
    if (WellStatDialog->IsVisible()) {
        Warn(QStringLiteral("Please close the statistic creation dialog first!"),
            QStringLiteral("Statistic over selected wells..."));
        return;
    }
    TProcessChain* chain = ReadyChain();
    if (!chain)
        return;
    // Lists the processes of the chain whose type may feed a well statistic. With none there is
    // nothing to choose from and the dialog is not shown.
    const TProcessCaptionList sources
        = m_workflow.GetChainProcessList(chain, GetAllowedSourceTypes(tpWellStat, false), true, false, false);
    if (sources.empty())
        return;
    WellStatDialog->SetOnConfirm([this](IWellStatDialog&) { DlgConfirmedWellStat(); });
    WellStatDialog->SetProcessList(sources);
    // Null marks the dialog as creating. Without this reset, a process left from an earlier change
    // would be altered on confirm.
    WellStatDialog->SetChangedProcess(nullptr);
    WellStatDialog->Show();
}

void TCalculationCommands::ChangeWellStat(TEvaluationProcess* process)
{
    if (!HasSelection() || !WellStatDialog)
        return;
    if (WellStatDialog->IsVisible()) {
        Warn(QStringLiteral("Please close the statistic creation dialog first!"),
            QStringLiteral("Change calculation settings..."));
        return;
    }
    // Both the source and the stored settings are needed before the dialog is touched, so a
    // process with a missing source leaves it as it was.
    TProcessChain* chain = process->Chain();
    TEvaluationProcess* source = chain ? chain->GetProcessByID(process->GetBasedOnID()) : nullptr;
    const auto* settings = SettingsOf<TWellStatObj>(process);
    if (!source || !settings)
        return;
    WellStatDialog->SetOnConfirm([this](IWellStatDialog&) { DlgConfirmedWellStat(); });
    // The source of an existing statistic is fixed, so the list holds that one entry.
    WellStatDialog->SetProcessList({{Caption(source), source}});
    WellStatDialog->SetChangedProcess(process);
    WellStatDialog->Show();
    // The dialog lists the statistics Average to Sum; a stored kind outside them selects none.
    const auto method = int32_t(settings->CalcTypeID);
    if (method >= CALCID_AVG && method <= CALCID_SUM)
        WellStatDialog->SelectMethod(method);
}

// ---- Delete

void TCalculationCommands::Delete()
{
    // Delete does nothing while a run is being activated, and not while a comment is edited or the
    // plate has the focus, where the key belongs to that control.
    if (m_activation.Activating() || m_calcViews.IsCommentEdited() || m_calcViews.PlateHasFocus())
        return;
    bool deleted = false;
    {
        // Both flags cover the deletion alone, so the selection moving off the removed node is not
        // handled as a user action. They are released before the refresh below, which is meant to
        // react.
        TScopedFlag activating(m_activation.ActivatingFlag());
        TScopedFlag locked(m_activation.TreeEventsLockedFlag());
        deleted = m_workflow.DeleteNode();
    }
    if (!deleted)
        return;
    m_views.RowSelectionChanged();
    m_workflow.Refresh();
    // Wizard and controller are freed before the states are recomputed. EnableCalculationCommands
    // then finds no open controller and writes just the command states; the next dialog makes a
    // new controller, whose pages GetCalculationController fills.
    FreeStdCalcWizard();
    FreeCalculationController();
    EnableCalculationCommands();
    m_calcViews.AfterDelete();
}

// ---- create family

TEvaluationProcess* TCalculationCommands::AddCreated(int32_t id, bool enableRules)
{
    // Puts a freshly created process into the tree and refreshes the views. Callers pass false for
    // enableRules when they want the command states left alone or recompute them later. The result
    // is null when the id is not in the chain, and the views are refreshed even then.
    TProcessChain* chain = ReadyChain();
    TEvaluationProcess* process = chain ? chain->GetProcessByID(id) : nullptr;
    if (process) {
        TScopedFlag fresh(m_workflow.NewNodeFlag);
        m_workflow.AddProcessNode(chain, process);
    }
    m_calcViews.RefreshLegendAndViews(true);
    if (enableRules)
        EnableCalculationCommands();
    return process;
}

// Turns a failed create code into a message. An existing equal process is named with its group
// caption, its own caption and its sources; other codes show the failure text.
void TCalculationCommands::ReportCreate(
    int32_t code, int32_t existingId, TProcessType type, const TIArray& sources, const QString& failureText, int icon)
{
    TProcessChain* chain = ReadyChain();
    if (code == CreateExists && chain) {
        QStringList basedOn;
        for (int32_t source : sources)
            basedOn << Caption(chain->GetProcessByID(source));
        ShowProcessExists(
            GetTypeGroupCaption(type, sources, chain) + QLatin1Char(' ') + Caption(chain->GetProcessByID(existingId)),
            basedOn.join(QStringLiteral(" and ")), false);
        return;
    }
    // An icon of 0 stands for the stop icon. CreateKineticFit passes the warning icon instead.
    Tell(failureText, kCreating, icon ? icon : ICON_STOP);
}

namespace {

// A create call refused because a boxed calculation runs has been reported once already.
bool Refused()
{
    return IsCalculationRunning();
}

} // namespace

void TCalculationCommands::RefillSignalCurvesFor(TEvaluationProcess* process)
{
    // Accepts null, so the Create methods can pass the result of CreateFrom straight in without a
    // test of their own. The curves are refilled just for kinetic data and while the signal page
    // is in view.
    if (process && process->HasKineticData() && m_views.ActivePage() == TPageIndex::Signal)
        m_calcViews.RefillSignalCurves();
}

void TCalculationCommands::ReportRefusedCreate(
    int32_t code, int32_t existingId, TProcessType type, TEvaluationProcess* source, const char* failureText)
{
    // Stays silent when the calculation was refused, since that has been reported before. The
    // source must not be null here; the callers have checked it.
    if (!Refused())
        ReportCreate(code, existingId, type, {source->GetID()}, QString::fromUtf8(failureText));
}

// The common path for kinds with one source. The make function receives the source id and chain
// id, writes the process id and returns the code. After CreateOK the id is the new process, after
// CreateExists the equal one that the message names. The result is null on failure and also when
// there is no ready chain or no source, which gives no message.
TEvaluationProcess* TCalculationCommands::CreateFrom(TEvaluationProcess* source, TProcessType type, bool enableRules,
    const char* failureText, const std::function<int32_t(int32_t sourceId, int32_t& id, int32_t chainId)>& make)
{
    TProcessChain* chain = ReadyChain();
    if (!chain || !source)
        return nullptr;
    int32_t id = -1;
    const int32_t code = make(source->GetID(), id, chain->GetChainID());
    if (code == CreateOK)
        return AddCreated(id, enableRules);
    ReportRefusedCreate(code, id, type, source, failureText);
    return nullptr;
}

void TCalculationCommands::CreateRepStat(TEvaluationProcess* source, const TReplStatObj& settings)
{
    // Passing false leaves the command states as they are, as the well statistic does. Most of the
    // other kinds made through CreateFrom pass true, because a new process can make further
    // commands available.
    RefillSignalCurvesFor(CreateFrom(source, tpReplicateStat, false, "Error creating replicate statistic process!",
        [&](int32_t from, int32_t& id, int32_t chain) {
            return Manager()->CreateReplStatProcess(from, settings, id, chain);
        }));
}

void TCalculationCommands::CreateChannelCalc(TEvaluationProcess* source, const TChannelCalcObj& settings)
{
    RefillSignalCurvesFor(CreateFrom(source, tpChannelCalc, true, "Error creating channel calculation process!",
        [&](int32_t from, int32_t& id, int32_t chain) {
            return Manager()->CreateChannelCalcProcess(from, settings, id, chain);
        }));
}

void TCalculationCommands::CreateConcentrationCalc(TEvaluationProcess* source, const TConcentrCalcObj& settings)
{
    CreateFrom(source, tpConcentrations, true, "Error creating concentrations calculation process!",
        [&](int32_t from, int32_t& id, int32_t chain) {
            return Manager()->CreateConcentrationsCalcProcess(from, settings, id, chain);
        });
}

void TCalculationCommands::CreateDifferentiation(TEvaluationProcess* source, const TDiffCurveObj& settings)
{
    // Differentiation and smoothing attach the range callback to the new process. A null result,
    // from a failure or a missing node, skips it.
    if (TEvaluationProcess* process = CreateFrom(source, tpDiffCurve, true,
            "Error creating curve differentiation process!", [&](int32_t from, int32_t& id, int32_t chain) {
                return Manager()->CreateDiffCurveProcess(from, settings, id, chain);
            }))
        m_calcViews.AttachRangeCallback(process);
}

void TCalculationCommands::CreateSmoothing(TEvaluationProcess* source, const TSmoothObj& settings)
{
    if (TEvaluationProcess* process = CreateFrom(source, tpSmoothCurve, true, "Error creating moving average process!",
            [&](int32_t from, int32_t& id, int32_t chain) {
                return Manager()->CreateSmoothCurveProcess(from, settings, id, chain);
            }))
        m_calcViews.AttachRangeCallback(process);
}

void TCalculationCommands::CreateFormula(TEvaluationProcess* source, const TFormulaObject& settings)
{
    RefillSignalCurvesFor(CreateFrom(
        source, tpFormula, true, "Error creating formula process!", [&](int32_t from, int32_t& id, int32_t chain) {
            return Manager()->CreateFormulaProcess(from, settings, id, chain);
        }));
}

void TCalculationCommands::CreateGoodBad(TEvaluationProcess* source, const TGoodBadCalcObj& settings)
{
    RefillSignalCurvesFor(CreateFrom(
        source, tpGoodBad, true, "Error creating validation process!", [&](int32_t from, int32_t& id, int32_t chain) {
            return Manager()->CreateGoodBadProcess(from, settings, id, chain);
        }));
}

void TCalculationCommands::CreateQualityCalc(TEvaluationProcess* source, const TQualityCalcObj& settings)
{
    CreateFrom(source, tpQuality, true, "Error creating assay quality calculation process!",
        [&](int32_t from, int32_t& id, int32_t chain) {
            return Manager()->CreateQualityProcess(from, settings, id, chain);
        });
}

void TCalculationCommands::CreateWellStat(TEvaluationProcess* source, const TWellStatObj& settings)
{
    CreateFrom(source, tpWellStat, false, "Error creating statistic over selected wells!",
        [&](int32_t from, int32_t& id, int32_t chain) {
            return Manager()->CreateWellStatProcess(from, settings, id, chain);
        });
}

void TCalculationCommands::CreateKineticCalc(TEvaluationProcess* source, const TKinCalcObj& settings)
{
    // Written out instead of using CreateFrom because the signal page has to be updated after each
    // success, even when AddCreated returns no process.
    TProcessChain* chain = ReadyChain();
    if (!chain || !source)
        return;
    int32_t id = -1;
    const int32_t code = Manager()->CreateKineticProcess(source->GetID(), settings, id, chain->GetChainID());
    if (code == CreateOK) {
        if (TEvaluationProcess* process = AddCreated(id, true))
            m_calcViews.AttachRangeCallback(process);
        m_calcViews.UpdateSignalPageVisibility();
    } else
        ReportRefusedCreate(code, id, tpKineticCalculation, source, "Error creating kinetic calculation process!");
}

void TCalculationCommands::CreateScaling(TEvaluationProcess* source, TRange* range)
{
    TProcessChain* chain = ReadyChain();
    if (!chain || !source)
        return;
    int32_t id = -1;
    // The range pointer goes straight to the engine; it forms the whole settings of a scaling
    // process.
    const int32_t code = Manager()->CreateScalingProcess(source->GetID(), range, id, chain->GetChainID());
    if (code == CreateOK) {
        if (TEvaluationProcess* process = AddCreated(id, true))
            m_calcViews.AttachRangeCallback(process);
    } else
        ReportRefusedCreate(code, id, tpScalingCurve, source, "Error creating curve scaling process!");
}

void TCalculationCommands::CreateCorrection(TEvaluationProcess*, const TCorrectionObj& settings)
{
    TProcessChain* chain = ReadyChain();
    // Corrections are based on the raw data process whatever input the dialog had, which is why
    // the first parameter has no name. The engine call takes -1 for the chain, and the source id
    // is that of the raw data.
    TEvaluationProcess* raw = chain ? chain->GetRawDataProcess() : nullptr;
    if (!raw)
        return;
    int32_t id = -1;
    const int32_t code = Manager()->CreateCorrectionProcess(raw->GetID(), settings, id, -1);
    if (code == CreateOK)
        RefillSignalCurvesFor(AddCreated(id, false));
    else
        ReportRefusedCreate(code, id, tpCorrections, raw, "Error creating correction process!");
}

void TCalculationCommands::CreateBaselineCorrection(
    TEvaluationProcess* source, bool useDivision, int32_t first, int32_t last)
{
    TProcessChain* chain = ReadyChain();
    // The refusal is tested before the range is added, because from there on a failed attempt has
    // something to undo.
    if (!chain || !source || Refused())
        return;
    // The settings refer to a range that has to exist before the process does. The positions count
    // from 0; the handler has already taken 1 off the cycles of the request.
    TRange* baseline = AddBaselineRangeFor(*chain, first, last);
    TBaseLineObj settings;
    settings.UseDivision = useDivision;
    settings.Range = baseline;
    int32_t id = -1;
    const int32_t code = Manager()->CreateBaselineCorrectionProcess(source->GetID(), settings, id, -1);
    if (code == CreateOK) {
        // The process keeps using the range made above, so on success it is not dropped.
        if (TEvaluationProcess* process = AddCreated(id, false)) {
            m_calcViews.AttachRangeCallback(process);
            if (m_views.ActivePage() == TPageIndex::Signal)
                m_calcViews.RefillSignalCurves();
        }
        return;
    }
    // The equal process is looked up first, then the range added for this attempt is removed, as
    // no new process uses it. This comes before the checks that return, so each way out of the
    // failure has cleaned up.
    TEvaluationProcess* existing = chain->GetProcessByID(id);
    DropBaselineRange(*chain, baseline);
    if (Refused())
        return;
    if (code == CreateExists) {
        // The message quotes the range of the existing process. The requested positions serve as a
        // fallback when that process or its range cannot be found.
        const TRange* used = existing ? existing->BaselineRange() : nullptr;
        QString name = GetTypeGroupCaption(tpCorrections, {source->GetID()}, chain) + QLatin1Char(' ')
            + Caption(existing) + QStringLiteral(" Baseline from ") + CycleWord() + QLatin1Char(' ')
            + QString::number(used ? used->GetStartIndex() : first) + QStringLiteral(" to ")
            + QString::number(used ? used->GetStopIndex() : last);
        ShowProcessExists(name, Caption(chain->GetRawDataProcess()), false);
        return;
    }
    Stop(QStringLiteral("Error creating baseline correction process!"), kCreating);
}

void TCalculationCommands::CreateTableCalc(
    TEvaluationProcess* source1, TEvaluationProcess* source2, const TTableCalcObj& settings)
{
    TProcessChain* chain = ReadyChain();
    if (!chain)
        return;
    // Unlike the methods with one source, a missing input is reported here, since the user may
    // have left either of the two selections empty.
    if (!source1 || !source2) {
        Stop(QStringLiteral("Error creating data calculations process!\rMissing base process(es)!"), kCreating);
        return;
    }
    int32_t id = -1;
    const int32_t code
        = Manager()->CreateTableCalcProcess(source1->GetID(), source2->GetID(), settings, id, chain->GetChainID());
    if (code == CreateOK) {
        TEvaluationProcess* process = AddCreated(id, true);
        // Kinetic results show up on two pages: the signal page needs its curves refilled, while
        // the plate page is repainted for its curve mode. Other pages need nothing more.
        if (process && process->HasKineticData()) {
            if (m_views.ActivePage() == TPageIndex::Signal)
                m_calcViews.RefillSignalCurves();
            else if (m_views.ActivePage() == TPageIndex::Plate)
                m_calcViews.RepaintPlateInCurveMode();
        }
        return;
    }
    if (Refused())
        return;
    // Two sources can be combined just when their numbers of wavelengths and cycles agree. This
    // code gets its own explanation, and the rest goes to ReportCreate with both source ids.
    if (code == CreateSourcesDiffer) {
        Inform(QStringLiteral("The processes \"") + Caption(source1) + QStringLiteral("\" and \"") + Caption(source2)
                + QStringLiteral("\" are not compatible!\rNo. of wavelengths and No. of ") + CycleWord()
                + QStringLiteral("s must be identical!"),
            QStringLiteral("Creating channel calculations..."));
        return;
    }
    ReportCreate(code, id, tpTableCalculation, {source1->GetID(), source2->GetID()},
        QStringLiteral("Error creating data calculations process!"));
}

void TCalculationCommands::CreateEnzymKin(TEvaluationProcess* source, const TEnzymKinObj& settings)
{
    TProcessChain* chain = ReadyChain();
    if (!chain || !source)
        return;
    int32_t id = -1;
    // The engine collects its fit errors here, and FitFailureText appends them to the heading line
    // by line.
    QStringList errors;
    const int32_t code = Manager()->CreateEnzymKinProcess(source->GetID(), settings, id, errors, chain->GetChainID());
    if (code == CreateOK) {
        AddCreated(id, false);
        int distinct = 0;
        TEnzymEquations first = EE_MICHAELIS;
        // The chain is asked after the creation, so the new process is counted. If it brings a
        // second equation, distinct is 2 and the navigation appears.
        chain->GetEnzymKinEquationInfo(distinct, first);
        // A new calculation leaves the page's plot as it is.
        m_calcViews.ShowEnzymeNavigation(distinct > 1, nullptr);
        m_calcViews.UpdateEnzymeKineticPageVisibility();
    } else if (!Refused())
        ReportCreate(code, id, tpEnzymKinetic, {source->GetID()},
            FitFailureText(QStringLiteral("Error creating enzyme kinetic calculations process:"), errors));
}

void TCalculationCommands::CreateStandardsCalc(TEvaluationProcess* source, const TStdCalcObj& settings)
{
    TProcessChain* chain = ReadyChain();
    if (!chain || !source)
        return;
    int32_t id = -1;
    QStringList errors;
    const int32_t code
        = Manager()->CreateStandardsCalcProcess(source->GetID(), settings, id, errors, chain->GetChainID());
    if (code == CreateOK) {
        auto* process = dynamic_cast<TStandardsCalcProcess*>(AddCreated(id, false));
        // When the new process has toggling on and names cells, these are handed to the raw data
        // process. The change runs under the tree lock like a change of settings, and comes before
        // the standards page is updated.
        if (process && process->GetToggle() && !process->ToggleCells().empty())
            if (TEvaluationProcess* raw = chain->GetRawDataProcess())
                Locked(m_activation, [&] { raw->SetWellsExcluded(process->ToggleCells(), false); });
        m_calcViews.UpdateStandardsPageVisibility();
    } else if (!Refused())
        ReportCreate(code, id, tpStandardsCalculation, {source->GetID()},
            FitFailureText(QStringLiteral("Error creating standards calculations process:"), errors));
}

void TCalculationCommands::CreateKineticFit(
    TEvaluationProcess* source, const TKinFitObj& settings, const T2SArray& resultNames)
{
    TProcessChain* chain = ReadyChain();
    if (!chain || !source)
        return;
    int32_t id = -1;
    TIArray resultIds;
    QStringList errors;
    const int32_t code = Manager()->CreateKineticFitProcess(
        source->GetID(), settings, resultNames, id, resultIds, errors, chain->GetChainID());
    if (code == CreateOK) {
        // The command states are not recomputed at this point: the result nodes are still to come,
        // and one call after the loop covers them all.
        auto* process = dynamic_cast<TKineticFitProcess*>(AddCreated(id, false));
        if (process) {
            // Both callbacks are attached before the result nodes are added and the views
            // refreshed again.
            m_calcViews.AttachKineticFitCallback(process);
            m_calcViews.AttachRangeCallback(process);
        }
        // A fit brings one result process for each id returned. Each is put into the tree after
        // the fit itself, with the new-node flag set anew for each node.
        for (int32_t resultId : resultIds) {
            TScopedFlag fresh(m_workflow.NewNodeFlag);
            m_workflow.AddProcessNode(chain, chain->GetProcessByID(resultId));
        }
        // The result nodes took the display rows from the fit's own nodes: the views show what the rows now hold.
        if (!resultIds.empty())
            m_calcViews.RefreshLegendAndViews(true);
        EnableCalculationCommands();
        m_calcViews.UpdateSignalPageVisibility();
        if (process && process->PointsExcluded())
            Warn(QString::fromLatin1(CalcCommandText::ExcludedWarning), QString());
    } else if (!Refused())
        ReportCreate(code, id, tpKineticCurveFit, {source->GetID()},
            FitFailureText(QStringLiteral("Error creating kinetic fit calculation process:"), errors), ICON_WARNING);
}

void TCalculationCommands::CreateSpectrumCalc(TEvaluationProcess* source, const TSpecCalcObj& settings)
{
    TProcessChain* chain = ReadyChain();
    if (!chain || !source)
        return;
    const int32_t code = Manager()->AddSpectrumKineticCalc(source->GetID(), settings, chain->GetChainID());
    if (code == CreateOK) {
        // The working pages are held back while the tree is rebuilt and the spectrum selections
        // are refilled, so they do not redraw from a half-built state. They are released before
        // the refresh, which then draws once with the final data.
        m_calcViews.SetWorkingPagesSuspended(true);
        {
            TScopedFlag activating(m_activation.ActivatingFlag());
            TScopedFlag fresh(m_workflow.NewNodeFlag);
            m_workflow.RebuildTestRunTree(chain, true);
        }
        m_calcViews.RefillSpectrumSelections();
        m_calcViews.SetWorkingPagesSuspended(false);
        m_calcViews.RefreshLegendAndViews(true);
        m_calcViews.UpdateSpectrumPageVisibility();
        return;
    }
    if (Refused())
        return;
    // The engine call returns no id for an existing calculation, so it is found again by comparing
    // settings. If no group matches, the general failure message below is shown.
    if (code == CreateExists)
        for (int i = 0; i < source->GetSpectrumKineticCalcCount(); ++i) {
            TKinCalcSpectraDataGroup* calc = source->GetSpectrumKineticCalc(i);
            if (!calc || !calc->HasSettings(settings))
                continue;
            // The text is built from the settings. Cycles 0 and 4 without blank correction give
            // "Ratio Spectrum" followed by cycle numbers 1 / 5 in brackets, or "Difference
            // Spectrum" with 1 - 5, each number preceded by the cycle word.
            const bool ratio = settings.Method != scDifference;
            const QString cycle = CycleWord() + QLatin1Char(' ');
            ShowProcessExists((ratio ? QStringLiteral("Ratio ") : QStringLiteral("Difference "))
                    + (settings.BlankCorrected ? QStringLiteral("Spectrum blank corrected")
                                               : QStringLiteral("Spectrum"))
                    + QStringLiteral(" (") + cycle + QString::number(settings.Cycle1 + 1)
                    + (ratio ? QStringLiteral(" / ") : QStringLiteral(" - ")) + cycle
                    + QString::number(settings.Cycle2 + 1) + QLatin1Char(')'),
                Caption(source), false);
            return;
        }
    Stop(QStringLiteral("Error creating spectrum calculation!"), kCreating);
}

} // namespace kivo
