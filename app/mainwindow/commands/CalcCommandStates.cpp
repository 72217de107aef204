/*
 * Turns the state of the current run and the tree selection into enabled, visible and checked
 * states for the calculation commands and dialog pages. ReadCalcCommandContext takes a snapshot,
 * EnableCalculationCommands derives an ordered list of steps from it without touching any command
 * or page, and ApplyCalcCommandStates replays that list. Order carries meaning: a later step for
 * the same id overrides an earlier one, and the lookups on TCalcCommandAnswer follow the same
 * rule. GetStandardsSourceNodes shares its search with the snapshot, so the listed sources and the
 * command state agree.
 */
#include "app/mainwindow/commands/CalcCommandStates.h"

#include "app/CommandStates.h"
#include "app/mainwindow/ChainParameters.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/trees/WorkflowGUIController.h"
#include "calcdialogs/CalcDialogContracts.h"
#include "core/ProgramState.h"
#include "core/formats/NumberFormats.h"
#include "data/testruns/TestRun.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "model/PlateLayout.h"
#include "views/ProcessPresentation.h"

namespace kivo {

namespace C = CalcCommand;
namespace T = TestRunCommand;

// The TCalculationCommands constructor registers what this list holds, so a new CalcCommand id
// needs an entry here. OpenMeasurement and CloseAll are listed although EnableCalculationCommands
// writes no step for them; the dialog's open and close handlers switch them.
QStringList CalcCommandIds()
{
    QStringList ids;
    for (const char* id : {C::AbsViewMode, C::AbsUnit, C::ViewMOD, C::ViewOD, C::ViewTrans, C::DeselectNodes,
             C::DeselectDataRow, C::ChangeFormatPopup, C::SpectrumCalculation, C::Corrections, C::ReplicateStatistics,
             C::ChannelCalculation, C::Smoothing, C::KineticFitCalc, C::KineticCalc, C::StandardsCurveCalc,
             C::ConcentrationsCalc, C::TableCalc, C::GoodBadDecision, C::QualityCalc, C::WellBasedFormula,
             C::EnzymKinCalc, C::CurveScaling, C::WellStatistic, C::DeletePopup, C::OpenMeasurement, C::CloseAll})
        ids << QString::fromLatin1(id);
    return ids;
}

const TCalcCommandStep* TCalcCommandAnswer::Command(const QString& id) const
{
    const TCalcCommandStep* found = nullptr;
    // The scan runs to the end because the last step wins when applied. For an unsigned run
    // without spectra but with 2 chromatics, T::Calculations is written false and then true, and
    // the second step is returned. The pointer refers into Steps and dies when Steps changes.
    for (const TCalcCommandStep& step : Steps)
        if (step.What == TCalcCommandStep::Command && step.Id == id)
            found = &step;
    return found;
}

std::optional<bool> TCalcCommandAnswer::Page(TProcessType type) const
{
    // An empty result means no step names this page, which differs from false, a step that
    // disables it.
    std::optional<bool> found;
    for (const TCalcCommandStep& step : Steps)
        if (step.What == TCalcCommandStep::Page && step.PageType == type)
            found = step.Enabled;
    return found;
}

std::optional<TCorrectionOptions> TCalcCommandAnswer::CorrectionOptions() const
{
    // The first hit suffices, since the rules write at most one corrections step. There is none
    // when they stop before the chromatic part.
    for (const TCalcCommandStep& step : Steps)
        if (step.What == TCalcCommandStep::Corrections)
            return step.Options;
    return std::nullopt;
}

namespace {

class TStepWriter {
public:
    explicit TStepWriter(TCalcCommandAnswer& answer)
        : m_answer(answer)
    { }
    // The returned reference points into the Steps vector, so it must be used before the next
    // write, which may reallocate the vector.
    TCalcCommandStep& Command(const char* id, bool enabled)
    {
        TCalcCommandStep step;
        step.Id = QString::fromLatin1(id);
        step.Enabled = enabled;
        m_answer.Steps.push_back(step);
        return m_answer.Steps.back();
    }
    // The command and the popup item that is visible when it is enabled.
    void WithPopup(const char* id, const char* popup, bool enabled)
    {
        Command(id, enabled);
        Command(popup, true).Visible = enabled;
        // The popup item's enabled state is not the rule's business.
        m_answer.Steps.back().Enabled = true;
    }
    void Page(TProcessType type, bool enabled)
    {
        TCalcCommandStep step;
        step.What = TCalcCommandStep::Page;
        step.PageType = type;
        step.Enabled = enabled;
        m_answer.Steps.push_back(step);
    }
    // The command, then its dialog page.
    void CommandAndPage(const char* id, TProcessType type, bool enabled)
    {
        Command(id, enabled);
        Page(type, enabled);
    }
    void Corrections(const TCorrectionOptions& options)
    {
        TCalcCommandStep step;
        step.What = TCalcCommandStep::Corrections;
        step.Options = options;
        m_answer.Steps.push_back(step);
    }

private:
    TCalcCommandAnswer& m_answer;
};

void WriteNoneState(TStepWriter& w)
{
    // No page steps are written here: ApplyCalcCommandStates has already switched the pages off.
    // Visible stays empty for these commands, so they are greyed but not hidden.
    for (const char* id : {T::Calculations, T::NewCalculation, C::SpectrumCalculation, C::Corrections,
             C::ReplicateStatistics, C::Smoothing, C::KineticFitCalc, C::KineticCalc, C::TableCalc,
             C::StandardsCurveCalc, C::GoodBadDecision, C::ConcentrationsCalc, C::QualityCalc, C::EnzymKinCalc,
             C::WellBasedFormula, C::CurveScaling, T::Wizard, C::DeselectNodes, T::ChangeFormatSettings})
        w.Command(id, false);
    w.Command(C::ChannelCalculation, false).Visible = false;
    w.Command(C::AbsViewMode, false);
    w.Command(C::AbsUnit, false);
    for (const char* id : {C::ViewMOD, C::ViewOD, C::ViewTrans})
        w.Command(id, true);
}

} // namespace

TCalcCommandAnswer EnableCalculationCommands(const TCalcCommandContext& c)
{
    TCalcCommandAnswer answer;
    TStepWriter w(answer);
    // Without a controller, a ready chain and raw data, the other fields are not consulted.
    if (!c.HasController || !c.ChainReady || !c.HasRawData) {
        WriteNoneState(w);
        return answer;
    }
    w.Command(T::Wizard, !c.Signed);

    const bool absorbance = c.MeasType == MESSID_ABSORP || c.MeasType == MESSID_SPECTRO;
    w.Command(C::AbsViewMode, absorbance);
    w.Command(C::AbsUnit, absorbance).Visible = absorbance;
    const char* modes[] = {C::ViewMOD, C::ViewOD, C::ViewTrans};
    for (int i = 0; i < 3; ++i) {
        // The index doubles as the display mode, so the order of modes must match the numbers
        // ReadCalcCommandContext assigns: mode 1 checks ViewOD and unchecks the other two.
        TCalcCommandStep& step = w.Command(modes[i], true);
        step.Visible = absorbance;
        step.Checked = absorbance && c.AbsorbanceDisplayMode == i;
    }
    w.Command(C::DeselectNodes, c.NodeHasRecord);
    // Popup items stay enabled and follow the rule through their visibility instead.
    w.Command(C::DeselectDataRow, true).Visible = c.NodeHasRecord;
    w.Command(T::ChangeFormatSettings, c.FormatAvailable);
    w.Command(C::ChangeFormatPopup, true).Visible = c.FormatAvailable;
    // A spectrum calculation combines two cycles, so one cycle is not enough. Cycles is 1 for a
    // run that is not kinetic, which rules those out too.
    const bool spectrum = c.RawSpectra && c.Cycles > 1;
    w.CommandAndPage(C::SpectrumCalculation, tpSpecCalc, spectrum);
    w.Command(T::Calculations, !c.Signed && spectrum);
    w.Command(T::NewCalculation, !c.Signed && spectrum);
    const bool deletable = c.Deletable && !c.Signed;
    w.Command(T::DeleteNode, deletable);
    w.Command(C::DeletePopup, true).Visible = deletable;
    const bool changeable = c.Changeable && !c.Signed;
    w.Command(T::ChangeCalculation, changeable);
    w.Command(WorkflowPopupItem::ChangeProcessSettings, true).Visible = changeable;

    // Without chromatics the spectrum steps above are the whole answer, and pages not named so far
    // stay off.
    if (c.Chromatics == 0)
        return answer;
    // Overrides the earlier steps for both ids: with chromatics, a missing spectrum no longer
    // blocks new calculations.
    w.Command(T::Calculations, !c.Signed);
    w.Command(T::NewCalculation, !c.Signed);
    w.CommandAndPage(C::GoodBadDecision, tpGoodBad, true);
    const bool corrections = c.Kinetic || c.Blanks || c.NegControls;
    // Smoothing needs at least 4 cycles: a kinetic run with 3 keeps it off, although the kinetic
    // commands are on.
    const bool smoothing = c.Kinetic && c.Cycles > 3;
    w.Command(C::Corrections, corrections);
    w.CommandAndPage(C::ReplicateStatistics, tpReplicateStat, c.Replicates);
    w.Command(C::Smoothing, smoothing);
    w.Command(C::KineticFitCalc, c.Kinetic);
    w.Command(C::KineticCalc, c.Kinetic);
    w.Command(C::CurveScaling, c.Kinetic);
    // The values are positional and must follow the field order of TCorrectionOptions. The
    // variants over all groups need more than one group: with blanks and 1 group just Blank is
    // set, with 3 groups AllBlanks as well.
    w.Corrections({c.Blanks, c.Blanks && c.Groups > 1, c.NegControls, c.NegControls && c.Groups > 1, c.Kinetic});
    w.Page(tpCorrections, corrections);
    w.Page(tpSmoothCurve, smoothing);
    w.Page(tpKineticCurveFit, c.Kinetic);
    w.Page(tpKineticCalculation, c.Kinetic);
    w.Page(tpScalingCurve, c.Kinetic);
    // Its tab stays hidden, but a differentiation is changed on its page.
    w.Page(tpDiffCurve, c.Kinetic);

    const bool channels = c.MeasType == MESSID_TRF2 || c.MeasType == MESSID_POLAR1;
    // The reference has to be finished with before the Page call below appends another step. For
    // other measurement types Caption stays empty, which leaves the command's present caption
    // alone.
    TCalcCommandStep& channel = w.Command(C::ChannelCalculation, channels);
    channel.Visible = channels;
    if (c.MeasType == MESSID_TRF2)
        channel.Caption = QStringLiteral("TR-FRET Calculations");
    else if (c.MeasType == MESSID_POLAR1)
        channel.Caption = QStringLiteral("FP Calculations");
    w.Page(tpChannelCalc, channels);
    // A table calculation takes two inputs, so a second process, chromatic or channel is enough to
    // offer it.
    w.CommandAndPage(C::TableCalc, tpTableCalculation, c.Processes > 1 || c.Chromatics > 1 || c.Channels > 1);
    w.CommandAndPage(C::StandardsCurveCalc, tpStandardsCalculation, c.Standards && c.StandardsSources > 0);
    w.CommandAndPage(C::EnzymKinCalc, tpEnzymKinetic, c.Kinetic && c.Standards);
    w.CommandAndPage(C::ConcentrationsCalc, tpConcentrations, c.HasStandardsProcess);
    w.CommandAndPage(C::QualityCalc, tpQuality, c.Processes > 0);
    w.CommandAndPage(C::WellBasedFormula, tpFormula, c.Processes > 0);
    return answer;
}

void ApplyCalcCommandStates(
    const TCalcCommandAnswer& answer, TCommandStates& commands, ICalculationController* controller)
{
    // Pages start from off, so a page without a step ends up disabled. The new states are
    // committed once, after the last step.
    if (controller)
        controller->DisableAllPages();
    for (const TCalcCommandStep& step : answer.Steps) {
        switch (step.What) {
        case TCalcCommandStep::Command: {
            // Starting from the present state keeps the visibility, check mark and caption that a
            // step leaves empty.
            TCommandState state = commands.State(step.Id);
            state.Enabled = step.Enabled;
            if (step.Visible)
                state.Visible = *step.Visible;
            if (step.Checked)
                state.Checked = *step.Checked;
            if (step.Caption)
                state.Caption = *step.Caption;
            commands.SetState(step.Id, state);
            break;
        }
        case TCalcCommandStep::Page:
            if (controller)
                controller->SetPageEnabled(step.PageType, step.Enabled);
            break;
        case TCalcCommandStep::Corrections:
            if (controller)
                controller->EnableCorrections(step.Options.Blank, step.Options.AllBlanks, step.Options.NegControl,
                    step.Options.AllNegControls, step.Options.Baseline);
            break;
        }
    }
    if (controller)
        controller->CommitPageStates();
}

namespace {

// The processes of GetStandardsSourceNodes, without their captions.
TProcessList StandardsSources(TWorkflowGUIController& workflow, TProcessChain* chain)
{
    TProcessList sources;
    if (!chain)
        return sources;
    for (TEvaluationProcess* process :
        workflow.ProcessesOfTypes(chain, GetAllowedSourceTypes(tpStandardsCalculation, false), false, false, false)) {
        // Judges a process by the first group of its first data: it qualifies with exactly one
        // entry there. Processes without data or groups are passed over.
        if (!process || process->GetDataCount() == 0)
            continue;
        const TEvaluationData* first = process->GetData(0);
        const TDataGroup* group = first && first->DataGroupCount() > 0 ? first->GetDataGroup(0) : nullptr;
        if (group && group->DataCount() == 1)
            sources.push_back(process);
    }
    return sources;
}

} // namespace

std::vector<TSourceNode> GetStandardsSourceNodes(TWorkflowGUIController& workflow, TProcessChain* chain)
{
    std::vector<TSourceNode> nodes;
    for (TEvaluationProcess* process : StandardsSources(workflow, chain))
        nodes.push_back({GetProcessCaption(process, true), process});
    return nodes;
}

// With a null or unready chain the defaults are returned, which the rules answer with the disabled
// state. FormatAvailable is not filled here; the caller sets it.
TCalcCommandContext ReadCalcCommandContext(TWorkflowGUIController& workflow, TProcessChain* chain, bool hasController)
{
    TCalcCommandContext c;
    c.HasController = hasController;
    c.ChainReady = chain && chain->IsReady();
    if (!c.ChainReady)
        return c;
    TEvaluationProcess* raw = chain->GetRawDataProcess();
    c.HasRawData = raw != nullptr;
    c.Signed = TestRunSigned;
    c.Kinetic = ProgramState().IsKineticRun;
    c.MeasType = chain->GetMeasurementType();
    c.Cycles = c.Kinetic ? ChainIntParameter(chain, SP_NoOfCycles, 1) : 1;
    c.Chromatics = chain->GetChromaticCount();
    c.Channels = chain->GetChannelCount();
    c.Processes = chain->GetProcessCount();
    c.RawSpectra = raw && raw->Spectra() != nullptr;
    // Without a plate manager or a first plate, Groups stays 0 and the content flags stay false,
    // so the rules depending on them switch off.
    if (TPlateManager* plates = chain->PlateManager())
        if (TPlate* plate = plates->GetPlate(0)) {
            c.Groups = plate->GroupCount();
            c.Blanks = plate->HasContentType(CONTID_BLANK);
            c.NegControls = plate->HasContentType(CONTID_NEGCONTROL);
            c.Standards = plate->HasContentType(CONTID_STANDARD);
            c.Replicates = plate->HasReplicates(CONTID_UNDEF);
        }
    c.StandardsSources = int(StandardsSources(workflow, chain).size());
    c.HasStandardsProcess = chain->FindStandardsProcesses(false, false, nullptr);
    if (TWorkflowNode* node = workflow.FirstSelected()) {
        // A node counts as having a record when it is a leaf or its caption contains "Spectrum" in
        // any letter case. With no data source it is treated as a leaf.
        const bool children = workflow.GetDataSource() && workflow.GetDataSource()->HasChildren(node);
        c.NodeHasRecord = !children || node->Caption.contains(QLatin1String("Spectrum"), Qt::CaseInsensitive);
    }
    c.Deletable = workflow.CanDeleteSelected();
    c.Changeable = workflow.CanChangeSelected();
    // The numbers index the view mode commands in EnableCalculationCommands. dsEqual shares 1 with
    // OD, and values not named here fall back to 0.
    switch (GetAbsorbanceDisplayMode()) {
    case dsAbsAsOd:
    case dsEqual:
        c.AbsorbanceDisplayMode = 1;
        break;
    case dsAbsAsTrans:
        c.AbsorbanceDisplayMode = 2;
        break;
    default:
        c.AbsorbanceDisplayMode = 0;
    }
    return c;
}

} // namespace kivo
