/*
 * Decides from the chain and its plate which steps to offer, lays them out one below the other,
 * and on OK turns them into processes. The constructor settles the channels and the injection
 * cycle first, because creating the steps reads them. PerformCalculations carries one TRun through
 * the steps in position order: Current is the process the next calculation builds on, Created is
 * what a failure has to take back. A failing step rolls back and sets Failed, after which the
 * remaining steps return without work. Edits in a step come back through OnChanged and lead to a
 * new layout and a form refresh.
 */
#include "calcdialogs/wizard/StdCalcWizard.h"

#include "core/GlobalGui.h"
#include "core/ProgramServices.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/HandledException.h"
#include "data/rules/ParameterList.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "model/PlateLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivo {

namespace {

const QString WizardCaption = QStringLiteral("Creating Process...");

// Tells CalcKinetics which methods to refuse when a range starts and stops at the same cycle. A
// method missing from the list is run on a single cycle.
bool WizardNeedsSeveralCycles(TKineticCalc method)
{
    switch (method) {
    case KINID_SLOPE:
    case KINID_TIMETOTHRESH:
    case KINID_SD:
    case KINID_CV:
    case KINID_MAXSLOPE:
        return true;
    default:
        return false;
    }
}

// Without parameters the count is 1, and the constructor then offers neither the kinetic nor the
// range step.
int32_t WizardCycleCount(const TProcessChain& chain)
{
    int32_t cycles = 1;
    if (const TParameterList* parameters = chain.GetParameters())
        parameters->GetIntValue(SP_NoOfCycles, 0, cycles);
    return cycles;
}

} // namespace

// One run of the OK button.
struct TStdCalcWizard::TRun {
    IEngineProcessManager* Manager = nullptr;
    int32_t ChainId = -1;
    TProgressBoxPtr WaitBox;
    // What this run created, in creation order.
    std::vector<TEvaluationProcess*> Created;
    // Set by AbortCalculation. The calculation methods test it before they create anything, so the
    // loop over the steps may run on after a failure.
    bool Failed = false;
    // The pass so far: the process the next step is based on, the kinetics of the two ranges, the standard curve,
    // and the id the last create call answered.
    TEvaluationProcess* Current = nullptr;
    TEvaluationProcess* Kinetic1 = nullptr;
    TEvaluationProcess* Kinetic2 = nullptr;
    TEvaluationProcess* Standards = nullptr;
    // The create call fills it while the arguments of CalcStep are evaluated, so it is ready when
    // the body of CalcStep reads it.
    int32_t Id = -1;
};

TStdCalcWizard::TStdCalcWizard(TProcessChain* chain, bool logX, bool logY, TEvaluationProcess* source,
    const TStdCalcWizardViewMaker& viewMaker, std::function<void()> requestFree)
    : m_chain(chain)
    , m_source(source)
    , m_logX(logX)
    , m_logY(logY)
    , m_requestFree(std::move(requestFree))
{
    // Tested before the chain is used for the first time; the initialisers above only store the
    // pointers.
    if (!IsChainReady(chain) || !source)
        throw EHandledException(QStringLiteral("Error creating Standard Calc Wizard! Process chain not assigned or "
                                               "invalid!"),
            QStringLiteral("StdCalcWizard Creation Error"),
            QStringLiteral("Process chain not assigned - Please contact support!"),
            QStringLiteral("TStdCalcWizard.Create"), true);
    // The view maker gets a wizard that has no steps yet, so a view must not expect them before
    // the Refresh at the end of this constructor. The headless view fills in for a missing one
    // because IsVisible and Show use m_form without a test.
    m_form = viewMaker ? viewMaker(*this) : nullptr;
    if (!m_form)
        m_form = std::make_unique<THeadlessStdCalcWizardView>();

    // Channel B takes precedence over a second chromatic: with two channels and two chromatics the
    // step compares A/0 with B/0. Under MESSID_POLAR1 the channel branch is passed over, since the
    // run makes a polarization process there, and a second chromatic alone can bring up the
    // wavelength step.
    const TMessTypID measType = chain->GetMeasurementType();
    if (chain->GetChannelCount() > 1 && measType != MESSID_POLAR1)
        m_secondChannel = QStringLiteral("B");
    else if (chain->GetChromaticCount() > 1)
        m_secondChromatic = 1;
    ShowMethodText();

    TPlate* plate = chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
    if (plate && plate->HasContentType(CONTID_BLANK))
        AddStep(wkBlankCorr);
    if (m_secondChannel == QStringLiteral("B") || m_secondChromatic == 1)
        AddStep(wkChromCalc);
    if (WizardCycleCount(*chain) > 1) {
        // Looks at the first injection with a volume in each well and moves on while the cycle is
        // still 0. The result is the first one found in well order, which need not be the earliest
        // on the plate.
        for (int i = 0; plate && i < plate->WellCount() && m_injectionCycle == 0; ++i)
            if (const TWell* well = plate->GetWell(i))
                for (int j = 0; j < well->InjectionCount(); ++j) {
                    const TInjection* injection = well->GetInjection(j);
                    if (injection && injection->Volume > 0) {
                        m_injectionCycle = injection->StartCycle;
                        break;
                    }
                }
        // Must come before the range step: creating the kinetic step may add the chain's first
        // range, and the range step is left out when the chain has fewer than two.
        AddStep(wkKinetic);
        if (m_injectionCycle > 0)
            AddStep(wkRangeCalc);
    }
    AddStep(wkStdCurve);

    // Position is the index in StepDescriptors, so the run order follows that table and not the
    // order of the AddStep calls.
    std::stable_sort(
        m_steps.begin(), m_steps.end(), [](const auto& a, const auto& b) { return a->Position() < b->Position(); });
    // Numbers count the offered steps without gaps: with just a kinetic step and the curve they
    // are 1 and 2.
    for (size_t i = 0; i < m_steps.size(); ++i)
        m_steps[i]->SetNumber(int(i) + 1);
    ArrangeSteps();
    // Connected after the first layout, so the setup above does not lead to a layout and a refresh
    // for each setter.
    for (const auto& step : m_steps)
        step->OnChanged = [this] { Changed(); };
    m_form->Refresh();
}

TStdCalcWizard::~TStdCalcWizard()
{
    // Comes first, while form and steps still exist, so that a form still on screen reports its
    // closing to the confirm event.
    Close();
    // Cut before the steps are destroyed, so that none of them can call back into a wizard that is
    // being taken down.
    for (const auto& step : m_steps)
        step->OnChanged = nullptr;
    m_steps.clear();
    m_form.reset();
}

void TStdCalcWizard::Changed()
{
    // ArrangeSteps moves the steps, and each move reports a change again; without the m_arranging
    // test the two would call each other endlessly.
    if (m_arranging || !m_form)
        return;
    // The kinetic step's height follows its ranges: the steps below move with it.
    ArrangeSteps();
    m_form->Refresh();
}

void TStdCalcWizard::ShowMethodText()
{
    const TMessTypID measType = m_chain->GetMeasurementType();
    // A type outside the name table is shown with the entry of MESSID_UNDEF instead of being read
    // past the table's end.
    m_methodText
        = QString::fromUtf8(MessTypeNames[measType >= 0 && measType <= MESSID_UNDEF ? measType : MESSID_UNDEF]);
    m_basedOnText = measType == MESSID_POLAR1 ? QStringLiteral("polarization data.") : QStringLiteral("raw data.");
}

// Gives 1.0 when the chain has no parameters, when the value cannot be read, or when it is NaN.
double TStdCalcWizard::RatioMultiplier() const
{
    double factor = std::numeric_limits<double>::quiet_NaN();
    if (const TParameterList* parameters = m_chain->GetParameters())
        if (!parameters->GetDoubleValue(SP_RatioMult, 0, factor))
            factor = std::numeric_limits<double>::quiet_NaN();
    return std::isnan(factor) ? 1.0 : factor;
}

// Returns the index in m_steps, or -1 when the kind has no descriptor or CreateStep gives nothing.
// The constructor's sort can make that index stale, so find a step through Step() later.
int TStdCalcWizard::AddStep(TWizardStepKind kind)
{
    const std::vector<TStepDescriptor>& descriptors = StepDescriptors();
    const auto found = std::find_if(
        descriptors.begin(), descriptors.end(), [kind](const TStepDescriptor& d) { return d.Kind == kind; });
    if (found == descriptors.end())
        return -1;
    std::unique_ptr<TGroupController> step = CreateStep(kind, int(found - descriptors.begin()));
    if (!step)
        return -1;
    // Stays hidden until Show() makes the groups visible.
    step->SetGroupVisible(false);
    m_steps.push_back(std::move(step));
    return int(m_steps.size()) - 1;
}

// Reads the channels, the chromatics and the injection cycle from the wizard, so they have to be
// set before. A null result means that the step is not offered.
std::unique_ptr<TGroupController> TStdCalcWizard::CreateStep(TWizardStepKind kind, int position)
{
    switch (kind) {
    case wkBlankCorr:
        return std::make_unique<TBlankCorController>(position);
    case wkChromCalc: {
        auto step = std::make_unique<TChromCalcController>(position);
        step->SetWavelengths(m_source, m_firstChannel, m_secondChannel, m_firstChromatic, m_secondChromatic);
        step->SetRatioFactor(RatioMultiplier());
        return step;
    }
    case wkKinetic: {
        auto step = std::make_unique<TKinCalcController>(position);
        step->SetChain(m_chain);
        step->SetInjectionCycle(m_injectionCycle);
        TRangeList& ranges = m_chain->Ranges();
        // Makes sure there is an item 0 for range 1.
        if (ranges.Count() == 0)
            m_chain->AddFullCycleRange();
        step->SetRange1(ranges.GetItem(0));
        // With an injection but a single range, slot 2 stays empty and the step works with one
        // range.
        if (m_injectionCycle > 0)
            step->SetRange2(ranges.Count() > 1 ? ranges.GetItem(1) : nullptr);
        // The step asks these when one of its ranges is deleted: a hidden wizard is given up, a
        // visible one gets a replacement range.
        step->IsWizardVisible = [this] { return IsVisible(); };
        step->RequestFreeWizard = [this] {
            if (m_requestFree)
                m_requestFree();
        };
        return step;
    }
    case wkRangeCalc: {
        TRangeList& ranges = m_chain->Ranges();
        if (ranges.Count() < 2)
            return nullptr;
        auto step = std::make_unique<TRangeCalcController>(position);
        step->SetRanges(ranges.GetItem(0), ranges.GetItem(1));
        step->SetRatioFactor(RatioMultiplier());
        return step;
    }
    case wkStdCurve: {
        auto step = std::make_unique<TStdCalcController>(position);
        TPlate* plate = m_chain->PlateManager() ? m_chain->PlateManager()->GetPlate(0) : nullptr;
        step->SetUseDilutionVisible(plate && plate->HasDilutedContent());
        step->SetForceThroughZero(false);
        step->SetLogX(m_logX);
        step->SetLogY(m_logY);
        return step;
    }
    }
    return nullptr;
}

// Stacks the groups with a gap of 10 from top 65. A blank step of height 54 and a curve step of
// height 110 land at 65 and 129; y ends at 184, so the form height is 324.
void TStdCalcWizard::ArrangeSteps()
{
    m_arranging = true;
    int y = 0;
    for (const auto& step : m_steps) {
        step->SetPosition(y + 65, 45);
        y += step->Height() + 10;
    }
    m_formHeight = y + 140;
    m_arranging = false;
}

void TStdCalcWizard::SetEvents(TConfirmedEvent confirmed, TCalculatingEvent calculating)
{
    m_onConfirmed = std::move(confirmed);
    m_onCalculating = std::move(calculating);
}

void TStdCalcWizard::Show()
{
    m_form->ShowForm();
    for (const auto& step : m_steps)
        step->SetGroupVisible(true);
}

// Does nothing for a hidden form, so calling it twice reports once. The form is hidden before the
// event, so the receiver already finds IsVisible() false.
void TStdCalcWizard::Close()
{
    if (!m_form || !m_form->IsShown())
        return;
    m_form->HideForm();
    NotifyClosed();
}

// An empty list and a null curve are the sign that the wizard brings no result.
void TStdCalcWizard::NotifyClosed()
{
    if (m_onConfirmed)
        m_onConfirmed(this, {}, nullptr);
}

void TStdCalcWizard::HelpClick()
{
    ShowHelpTopic(StdCalcWizardHelpContext);
}

// Success needs both a good result code and an id the chain can resolve. A process that existed
// before counts as success but stays out of Created, so a later rollback leaves it alone. On
// failure the target keeps its value and the rollback is already done.
bool TStdCalcWizard::CheckStepResult(
    TRun& run, const QString& message, int32_t result, int32_t id, TEvaluationProcess*& target)
{
    TEvaluationProcess* process = result == CreateOK || result == CreateExists ? m_chain->GetProcessByID(id) : nullptr;
    if (process) {
        target = process;
        if (result == CreateOK)
            run.Created.push_back(process);
        return true;
    }
    RollBack(run, message);
    return false;
}

void TStdCalcWizard::RollBack(TRun& run, const QString& message)
{
    // A process that another one is based on is refused by the chain: the last made goes first.
    QStringList kept;
    for (auto it = run.Created.rbegin(); it != run.Created.rend(); ++it) {
        // Id and name are read before closing, since the process may be gone afterwards.
        const int32_t id = (*it)->GetID();
        const QString name = (*it)->GetFullName();
        if (!run.Manager->CloseProcess(id, run.ChainId))
            kept << name;
    }
    // Emptied so that a second rollback in the same run cannot touch these pointers again.
    run.Created.clear();
    QString text = message;
    if (!kept.isEmpty())
        text += QStringLiteral("\rThese processes could not be removed again: ") + kept.join(QStringLiteral(", "));
    // With an empty message there is no box unless a process had to be kept; CalcKinetics uses
    // this to show its own text.
    if (!text.isEmpty())
        Stop(text, WizardCaption);
}

// Ends a run but leaves the form open, so the user can correct the input and press OK again. It
// closes no processes, so RollBack has to come first.
void TStdCalcWizard::AbortCalculation(TRun& run)
{
    CloseProgressMessage(run.WaitBox);
    if (m_onCalculating)
        m_onCalculating(nullptr);
    run.Failed = true;
    NotifyClosed();
}

void TStdCalcWizard::PerformCalculations()
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    // Without a manager, steps or a usable chain nothing is calculated and no event is sent.
    // m_running keeps out a second OK while a run is still going.
    if (!manager || m_steps.empty() || !IsChainReady(m_chain) || m_running)
        return;
    m_running = true;
    // Clears m_running on every way out, exceptions included; otherwise OK would stay dead.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done {m_running};
    if (m_onCalculating)
        m_onCalculating(this);
    TRun run;
    run.Manager = manager;
    run.ChainId = m_chain->GetChainID();
    run.WaitBox
        = ShowWaitMessage(QStringLiteral("Performing Calculations - please wait!"), QStringLiteral("Calculating ..."));

    run.Current = m_source;
    // Looking at the front is enough, because the sort puts the blank step first when it is
    // offered.
    if (auto* blank = dynamic_cast<TBlankCorController*>(m_steps.front().get());
        blank && blank->Enabled() && blank->UseCorrected()) {
        TCorrectionObj settings;
        // The source id is taken from run.Current before CalcStep replaces it, so one field can be
        // both input and target.
        CalcStep(run, QStringLiteral("Error creating blank correction!"),
            manager->CreateCorrectionProcess(run.Current->GetID(), settings, run.Id, run.ChainId), run.Current);
    }
    // Polarization has no step of its own: for this measurement type it is made in each run, on
    // top of the blank correction if there is one.
    if (!run.Failed && m_chain->GetMeasurementType() == MESSID_POLAR1) {
        TChannelCalcObj settings;
        settings.ChannelCalcTypeID = CHCALCID_POLARIZATION;
        CalcStep(run, QStringLiteral("Error creating polarization data!"),
            manager->CreateChannelCalcProcess(run.Current->GetID(), settings, run.Id, run.ChainId), run.Current);
    }

    const auto* rangeStep = Step<TRangeCalcController>(wkRangeCalc);
    // The blank step matches none of the branches, as it is already done above.
    for (const auto& each : m_steps) {
        if (auto* chrom = dynamic_cast<TChromCalcController*>(each.get()))
            CalcChromatics(run, *chrom);
        else if (auto* kinetic = dynamic_cast<TKinCalcController*>(each.get()))
            CalcKinetics(run, *kinetic, rangeStep != nullptr);
        else if (auto* range = dynamic_cast<TRangeCalcController*>(each.get()))
            CalcRanges(run, *range);
        else if (auto* curve = dynamic_cast<TStdCalcController*>(each.get()))
            CalcStandardCurve(run, *curve);
    }

    // Comes before Close(), which reports once more with nothing if the form is shown: a receiver
    // must not let that second call wipe the result.
    if (!run.Failed && m_onConfirmed)
        m_onConfirmed(this, run.Created, run.Standards);
    CloseProgressMessage(run.WaitBox);
    if (!run.Failed)
        Close();
}

// A step's result: true when it made or found its process, else the calculation stops.
bool TStdCalcWizard::CalcStep(TRun& run, const QString& message, int32_t result, TEvaluationProcess*& target)
{
    if (CheckStepResult(run, message, result, run.Id, target))
        return true;
    // CheckStepResult has already rolled back and shown the message.
    AbortCalculation(run);
    return false;
}

void TStdCalcWizard::CalcChromatics(TRun& run, TChromCalcController& chrom)
{
    if (!chrom.Enabled() || run.Failed)
        return;
    TTableCalcObj settings;
    const TChannelChrom first = chrom.FirstWavelength();
    const TChannelChrom second = chrom.SecondWavelength();
    settings.Channel1Filter = first.ChannelName;
    settings.Chrom1Filter = first.ChromaticIndex;
    settings.Channel2Filter = second.ChannelName;
    settings.Chrom2Filter = second.ChromaticIndex;
    settings.TableCalcTypeID = chrom.Operation();
    settings.RatioFactor = chrom.GetRatioFactor();
    // Both inputs are the same process; the channel and chromatic filters pick the two sides, for
    // example A/0 and B/0.
    CalcStep(run, QStringLiteral("Error creating channel calculation!"),
        run.Manager->CreateTableCalcProcess(run.Current->GetID(), run.Current->GetID(), settings, run.Id, run.ChainId),
        run.Current);
}

// The kinetic calculations of range 1 and, with an injection and a range step, of range 2.
void TStdCalcWizard::CalcKinetics(TRun& run, TKinCalcController& kinetic, bool hasRangeStep)
{
    if (!kinetic.Enabled() || run.Failed)
        return;
    // A step that stops the run: what it made so far goes again.
    const auto stop = [&](const QString& message) {
        RollBack(run, message);
        AbortCalculation(run);
    };
    const TKinCalcObj* method = kinetic.Method();
    // True means that the run has been stopped. Start and stop index both 4 with KINID_SLOPE stops
    // it, while a missing method or range is left for create to deal with.
    const auto singleCycle = [&](const TRange* range) {
        if (!method || !range || range->GetStartIndex() != range->GetStopIndex()
            || !WizardNeedsSeveralCycles(method->KineticCalcTypeID))
            return false;
        stop(QStringLiteral("A range with only one cycle/interval is not allowed\rin combination with this "
                            "calculation method!\rPlease change the method or the range boundaries!"));
        return true;
    };
    const auto create = [&](TRange* range, const QString& message, TEvaluationProcess*& target) {
        TKinCalcObj settings;
        if (!range) {
            stop(message);
            return false;
        }
        if (!kinetic.MethodForRun(range, settings)) {
            // Rolls back without a text, since the threshold message below takes its place.
            RollBack(run, {});
            Inform(QStringLiteral("Please insert a valid threshold!"), InvalidValueCaption());
            AbortCalculation(run);
            return false;
        }
        // Range 1 and range 2 are both calculated from run.Current, so the result goes to its own
        // target and Current stays put here.
        return CalcStep(run, message,
            run.Manager->CreateKineticProcess(run.Current->GetID(), settings, run.Id, run.ChainId), target);
    };
    if (singleCycle(kinetic.Range1())
        || !create(
            kinetic.Range1(), QStringLiteral("Error creating kinetic calculation based on Range1!"), run.Kinetic1))
        return;
    if (!kinetic.HasInjection() || !kinetic.Range2() || !hasRangeStep) {
        // With one range the curve is built directly on its kinetics.
        run.Current = run.Kinetic1;
        return;
    }
    // Kinetic1 exists by now, so a refusal here also takes it back if this run made it.
    if (singleCycle(kinetic.Range2()))
        return;
    create(kinetic.Range2(), QStringLiteral("Error creating kinetic calculation based on Range2!"), run.Kinetic2);
}

// The calculation between the two ranges' kinetics, the first range first.
void TStdCalcWizard::CalcRanges(TRun& run, TRangeCalcController& range)
{
    // With the range step switched off both kinetics have still been made, and the curve goes on
    // with that of range 1.
    if (!range.Enabled() || run.Failed || !run.Kinetic1 || !run.Kinetic2) {
        if (run.Kinetic1)
            run.Current = run.Kinetic1;
        return;
    }
    const auto* kineticStep = Step<TKinCalcController>(wkKinetic);
    // The operation depends on the order: if the user put range 2 in the first box, Kinetic2
    // becomes the first operand.
    const bool rangeOneFirst = kineticStep && range.FirstRange() == kineticStep->Range1();
    TEvaluationProcess* first = rangeOneFirst ? run.Kinetic1 : run.Kinetic2;
    TEvaluationProcess* second = rangeOneFirst ? run.Kinetic2 : run.Kinetic1;
    TTableCalcObj settings;
    settings.TableCalcTypeID = range.Operation();
    settings.RatioFactor = range.GetRatioFactor();
    CalcStep(run, QStringLiteral("Error creating range calculation!"),
        run.Manager->CreateTableCalcProcess(first->GetID(), second->GetID(), settings, run.Id, run.ChainId),
        run.Current);
}

void TStdCalcWizard::CalcStandardCurve(TRun& run, TStdCalcController& curve)
{
    if (!curve.Enabled() || run.Failed)
        return;
    // Works on a copy, so the changes for this run do not reach the step's own settings.
    TStdCalcObj settings = curve.Settings();
    settings.Toggle = false;
    settings.UseResultOfGroup.clear();
    settings.UseDilutionFactor = curve.UseDilution();
    settings.ForceTroughZero = curve.ForceThroughZero();
    QStringList errors;
    const int32_t result
        = run.Manager->CreateStandardsCalcProcess(run.Current->GetID(), settings, run.Id, errors, run.ChainId);
    QString message = QStringLiteral("Error creating standard curve:");
    // The engine's reasons are added for CreateFailed, one per line; other failures show the bare
    // message.
    if (result == CreateFailed && !errors.isEmpty())
        message += QStringLiteral("\r") + errors.join(QStringLiteral("\r"));
    TEvaluationProcess* made = nullptr;
    if (!CalcStep(run, message, result, made))
        return;
    run.Standards = made;
    // A curve found in the chain still has its earlier settings, so the ones chosen here are
    // applied to it, with Bottom and Top set to NaN.
    if (result == CreateExists)
        if (auto* existing = dynamic_cast<TStandardsCalcProcess*>(made)) {
            settings.Bottom = std::numeric_limits<double>::quiet_NaN();
            settings.Top = std::numeric_limits<double>::quiet_NaN();
            existing->ApplySettings(settings, true);
        }
}

} // namespace kivo
