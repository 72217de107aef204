/*
 * Keeps the state behind the wizard's group boxes free of widgets: what is selected, typed,
 * enabled and visible, and where each box stands. Setters store a value, bring dependent values in
 * line and then report through Changed(), which lets the wizard lay out and refresh again. The
 * wavelength and range steps share one base that holds two entries and an operation. The kinetic
 * step also observes the chain, because its ranges can be changed or deleted elsewhere while the
 * wizard is open. At calculation time the wizard reads the values back, and typed numbers are
 * checked then, not while typing.
 */
#include "calcdialogs/wizard/StdCalcWizardSteps.h"

#include "calcdialogs/pages/SharedEntries.h"
#include "core/GlobalGui.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/NumberFormats.h"
#include "data/rules/ParameterList.h"
#include "data/testruns/TestRun.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/TableCalcProcess.h"
#include "engine/kinds/curves/KineticProcess.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kivo {

const std::vector<TStepDescriptor>& StepDescriptors()
{
    // The constructors look up their row by kind, so each kind's value has to be its index here;
    // the index also orders the steps. Each top is the previous top plus height plus 10, as in 65
    // + 54 + 10 = 129.
    static const std::vector<TStepDescriptor> descriptors {
        {wkBlankCorr, 65, 45, 54, false, true},
        {wkChromCalc, 129, 45, 98, true, true},
        {wkKinetic, 237, 45, 114, false, true},
        {wkRangeCalc, 361, 45, 98, true, true},
        {wkStdCurve, 469, 45, 110, false, false},
    };
    return descriptors;
}

namespace StdCalcWizard {

// Starts hidden and disabled; the constructors of the concrete steps switch the group on once
// their own part exists.
TGroupController::TGroupController(int position, const TStepDescriptor& descriptor)
    : m_descriptor(descriptor)
    , m_position(position)
    , m_height(descriptor.Height)
{
    SetGroupVisible(false);
    SetGroupEnabled(false);
    SetPosition(descriptor.Top, descriptor.Left);
}

void TGroupController::CheckBoxClick(bool checked)
{
    // A group without a check box cannot be switched on or off this way.
    if (HasCheckBox())
        SetGroupEnabled(checked);
}

void TGroupController::SetPosition(int top, int left)
{
    m_top = top;
    m_left = left;
    Changed();
}

void TGroupController::SetGroupEnabled(bool enabled)
{
    m_enabled = enabled;
    if (HasCheckBox())
        m_checked = enabled;
    Changed();
}

void TGroupController::SetGroupVisible(bool visible)
{
    m_visible = visible;
    // Enabling again brings the check mark in line with the enabled state when the group appears.
    if (m_enabled)
        SetGroupEnabled(true);
    Changed();
}

void TGroupController::SetNumber(int number)
{
    m_number = number;
    Changed();
}

// The arrow starts below the number label and ends 8 past the group. For top 65 and height 54 it
// ends at 127, 2 short of the next group at 129. The lines are relative to the arrow itself: a
// shaft and two strokes from its tip.
TArrowGeometry TGroupController::ArrowGeometry() const
{
    TArrowGeometry arrow;
    arrow.Top = m_top + WizardNumberLabelHeight + 1;
    arrow.Height = m_top + m_height - arrow.Top + 8;
    const int w = arrow.Width;
    const int h = arrow.Height;
    arrow.Lines
        = {QLine(w / 2, 0, w / 2, h - 2), QLine(w / 2, h - 2, 6, h - w / 3), QLine(w / 2, h - 2, w - 6, h - w / 3)};
    return arrow;
}

} // namespace StdCalcWizard

// ---- blank correction

TBlankCorController::TBlankCorController(int position)
    : TGroupController(position, StepDescriptors()[wkBlankCorr])
{
    SetGroupEnabled(true);
}

void TBlankCorController::SetUseCorrected(bool use)
{
    // When off, the run makes no correction process even though the step stays enabled.
    m_useCorrected = use;
    Changed();
}

// ---- two boxes and an operation

TPairCalcController::TPairCalcController(int position, const TStepDescriptor& descriptor)
    : TGroupController(position, descriptor)
    , m_operationNames(TTableCalcProcess::GetCalcNames())
    , m_ratioText(QStringLiteral("1"))
{
    SetGroupEnabled(true);
    // "divided by" first.
    SelectOperation(m_operationNames.size() > 1 ? 1 : 0);
}

void TPairCalcController::SelectOperation(int index)
{
    // The index is cast straight to the operation, so the names must be in the order of
    // TRangeCalc. An index outside the list shows no selection, while the operation falls back to
    // RGCALCID_DIV.
    m_operationIndex = index >= 0 && index < m_operationNames.size() ? index : -1;
    m_operation = m_operationIndex >= 0 ? TRangeCalc(m_operationIndex) : RGCALCID_DIV;
    Changed();
}

// Two texts select entries 0 and 1, a single one selects 0 and leaves the second box empty, and
// none leaves both at -1.
void TPairCalcController::SetEntries(const QStringList& texts)
{
    m_entryTexts = texts;
    m_first = texts.isEmpty() ? -1 : 0;
    m_second = texts.size() > 1 ? 1 : -1;
    Changed();
}

// Keeps the boxes on different entries: choosing entry 1 in the first box moves entry 0 to the
// second. The formula 1 - index holds for two entries, which is what SetWavelengths and SetRanges
// pass.
void TPairCalcController::SelectEntry(int box, int index)
{
    if (index < 0 || index >= m_entryTexts.size() || m_entryTexts.size() < 2)
        return;
    const int other = 1 - index;
    m_first = box == 0 ? index : other;
    m_second = box == 0 ? other : index;
    Changed();
}

void TPairCalcController::SetRatioText(const QString& text)
{
    // Kept as typed and not reported, so typing does not cause a refresh.
    m_ratioText = text;
}

// Text that is no finite number, or is beyond 1e99 either way, leaves the last good factor in
// force: after "3", typing "x" still gives 3.
double TPairCalcController::GetRatioFactor()
{
    double value = 0;
    if (TryStrToValue(m_ratioText.trimmed(), value) && std::isfinite(value) && std::abs(value) <= 1e99)
        m_ratioFactor = value;
    return m_ratioFactor;
}

void TPairCalcController::SetRatioFactor(double factor)
{
    m_ratioFactor = factor;
}

void TPairCalcController::SetGroupEnabled(bool enabled)
{
    const int operation = m_operation;
    TGroupController::SetGroupEnabled(enabled);
    if (m_operationNames.isEmpty())
        return;
    if (!enabled) {
        // Clears what the boxes show but leaves m_operation alone, so enabling the group again
        // brings the operation back.
        m_operationIndex = -1;
        m_first = m_second = -1;
    } else {
        SelectOperation(operation);
        // The entries go back to 0 and 1, whatever was chosen before. SelectEntry ignores lists
        // shorter than two, so a single entry is set directly below.
        SelectEntry(0, 0);
        if (m_entryTexts.size() == 1)
            m_first = 0;
    }
    Changed();
}

// ---- wavelengths

TChromCalcController::TChromCalcController(int position)
    : TPairCalcController(position, StepDescriptors()[wkChromCalc])
{ }

void TChromCalcController::SetWavelengths(const TEvaluationProcess* process, const QString& firstChannel,
    const QString& secondChannel, int32_t firstChromatic, int32_t secondChromatic)
{
    m_wavelengths[0] = {firstChannel, firstChromatic, {}};
    m_wavelengths[1] = {secondChannel, secondChromatic, {}};
    // Two channels share their filters: the channel tells them apart.
    const bool channels = firstChannel != secondChannel;
    for (TChannelChrom& wavelength : m_wavelengths) {
        if (process)
            wavelength.ChromaticName
                = process->GetChromaticFilterText(wavelength.ChannelName, wavelength.ChromaticIndex);
        // With a filter text F on both channels the entries read "F / A" and "F / B".
        if (channels)
            wavelength.ChromaticName += QStringLiteral(" / ") + wavelength.ChannelName;
    }
    SetEntries({m_wavelengths[0].ChromaticName, m_wavelengths[1].ChromaticName});
}

TChannelChrom TChromCalcController::FirstWavelength() const
{
    // With nothing selected the result has an empty channel and chromatic index -1.
    return FirstIndex() >= 0 ? m_wavelengths[size_t(FirstIndex())] : TChannelChrom {{}, -1, {}};
}

TChannelChrom TChromCalcController::SecondWavelength() const
{
    return SecondIndex() >= 0 ? m_wavelengths[size_t(SecondIndex())] : TChannelChrom {{}, -1, {}};
}

// ---- ranges

TRangeCalcController::TRangeCalcController(int position)
    : TPairCalcController(position, StepDescriptors()[wkRangeCalc])
{ }

void TRangeCalcController::SetRanges(TRange* first, TRange* second)
{
    // Ranges and entry texts are in the same order, so a selected index fits both; a missing range
    // gets an empty text.
    m_ranges = {first, second};
    SetEntries({first ? first->Name() : QString(), second ? second->Name() : QString()});
}

// Follows the choice in the boxes, not the range list; CalcRanges compares it with range 1 of the
// kinetic step to order the operands.
TRange* TRangeCalcController::FirstRange() const
{
    return FirstIndex() >= 0 ? m_ranges[size_t(FirstIndex())] : nullptr;
}

TRange* TRangeCalcController::SecondRange() const
{
    return SecondIndex() >= 0 ? m_ranges[size_t(SecondIndex())] : nullptr;
}

// ---- kinetic calculation

TKinCalcController::TKinCalcController(int position)
    : TGroupController(position, StepDescriptors()[wkKinetic])
{
    const TNumberFormatRec format = InputValueFormat(nullptr);
    // Decides whether MethodForRun accepts a threshold with a fraction.
    m_thresholdDecimals = GetFormatDigits(format, tpRawData) > 0;
    m_thresholdText = FormatValue(0.0, format, true, tpRawData);
    SetGroupEnabled(true);
    for (TKineticCalc type : TKineticProcess::GetCalcTypes()) {
        TKinCalcObj method;
        method.SetCalcType(type);
        // A placeholder, which MethodForRun replaces when the method needs a threshold.
        method.ThresholdValue = -1.0;
        method.SlopeType = stSec;
        m_methods.push_back(method);
    }
    // Starts with the fifth method, or with the first if there are fewer; AvoidSingleCycleMethod
    // falls back to the same entry.
    m_methodIndex = m_methods.size() > 4 ? 4 : (m_methods.empty() ? -1 : 0);
    m_slopeTypes = GetSlopeTypeEntries();
    // The type's value serves as an index, so the entries must be listed in the order of the enum.
    m_slopeIndex = int(DefaultSlopeType());
    LayoutRanges();
    MethodChanged();
}

TKinCalcController::~TKinCalcController()
{
    if (m_chain)
        m_chain->RemoveRangeCreationObserver(this);
}

QString TKinCalcController::StartCaption() const
{
    return QStringLiteral("start ") + CycleWord().toLower() + QStringLiteral(":");
}

QString TKinCalcController::StopCaption() const
{
    return QStringLiteral("stop ") + CycleWord().toLower() + QStringLiteral(":");
}

QString TKinCalcController::InjectionCaption() const
{
    return QStringLiteral("Injection at ") + CycleWord().toLower() + QStringLiteral(" no.:");
}

void TKinCalcController::SetChain(TProcessChain* chain)
{
    // Leaves the old chain first, so the step observes one chain at a time.
    if (m_chain)
        m_chain->RemoveRangeCreationObserver(this);
    m_chain = chain;
    if (!chain)
        return;
    chain->AddRangeCreationObserver(this);
    int32_t cycles = 1;
    if (TParameterList* parameters = chain->GetParameters())
        parameters->GetIntValue(SP_NoOfCycles, 0, cycles);
    // At least 1, so the cycle edits keep a valid upper limit.
    m_cycleMaximum = std::max(1, cycles);
    Changed();
}

void TKinCalcController::SetInjectionCycle(int32_t cycle)
{
    // A cycle of 0 or less means no injection and is stored as 0.
    m_hasInjection = cycle > 0;
    m_injectionCycle = m_hasInjection ? cycle : 0;
    LayoutRanges();
}

void TKinCalcController::SetRange1(TRange* range)
{
    m_ranges[0] = range;
    if (range)
        RefreshRange(range->Number());
    LayoutRanges();
}

void TKinCalcController::SetRange2(TRange* range)
{
    m_ranges[1] = range;
    if (range)
        RefreshRange(range->Number());
    LayoutRanges();
}

void TKinCalcController::LayoutRanges()
{
    // The second row needs an injection and two different ranges. If both slots hold the same
    // range number, one row is left and the height drops from 112 to 82, which moves the steps
    // below up by 30.
    m_twoRanges = m_hasInjection && m_ranges[0] && m_ranges[1] && m_ranges[0]->Number() != m_ranges[1]->Number();
    SetHeight(m_twoRanges ? 112 : 82);
    Changed();
}

void TKinCalcController::SelectMethod(int index)
{
    // An index of -1 is allowed and means no method; Method() then returns null.
    if (index < -1 || index >= int(m_methods.size()))
        return;
    m_methodIndex = index;
    MethodChanged();
}

const TKinCalcObj* TKinCalcController::Method() const
{
    return m_methodIndex >= 0 ? &m_methods[size_t(m_methodIndex)] : nullptr;
}

void TKinCalcController::MethodChanged()
{
    Changed();
}

void TKinCalcController::SelectSlopeType(int index)
{
    if (index >= 0 && index < int(m_slopeTypes.size()))
        m_slopeIndex = index;
    Changed();
}

void TKinCalcController::SetThresholdText(const QString& text)
{
    m_thresholdText = text;
}

bool TKinCalcController::ThresholdVisible() const
{
    const TKinCalcObj* method = Method();
    return method && method->KineticCalcTypeID == KINID_TIMETOTHRESH;
}

bool TKinCalcController::SlopeTypeVisible() const
{
    const TKinCalcObj* method = Method();
    return method && method->KineticCalcTypeID == KINID_SLOPE;
}

// Fills a copy of the selected method for one range, so the list entry stays unchanged and can
// serve both ranges. False means that no method is selected or that the threshold is not usable;
// the caller then has to stop.
bool TKinCalcController::MethodForRun(TRange* range, TKinCalcObj& method) const
{
    const TKinCalcObj* selected = Method();
    if (!selected)
        return false;
    method = *selected;
    method.Range = range;
    if (m_slopeIndex >= 0)
        method.SlopeType = m_slopeTypes[size_t(m_slopeIndex)].SlopeType;
    if (method.KineticCalcTypeID == KINID_TIMETOTHRESH) {
        double value = 0;
        // A whole-number raw data format refuses a fraction instead of rounding it.
        if (!TryStrToValue(m_thresholdText.trimmed(), value) || !std::isfinite(value)
            || (!m_thresholdDecimals && value != std::trunc(value)))
            return false;
        method.ThresholdValue = value;
    }
    return true;
}

bool TKinCalcController::RangesEditable() const
{
    // A signed test run locks its ranges.
    return !TestRunSigned.load();
}

void TKinCalcController::RefreshRange(int32_t rangeNumber)
{
    for (int slot = 0; slot < 2; ++slot)
        if (m_ranges[size_t(slot)] && m_ranges[size_t(slot)]->Number() == rangeNumber) {
            RefreshSlot(slot);
            return;
        }
}

void TKinCalcController::RefreshSlot(int slot)
{
    const TRange* range = m_ranges[size_t(slot)];
    if (!range)
        return;
    const TRangeTimeFormat times;
    // Ranges count cycles from 0 and the form from 1: indexes 0 to 9 are shown as 1 and 10.
    m_start[size_t(slot)] = range->GetStartIndex() + 1;
    m_stop[size_t(slot)] = range->GetStopIndex() + 1;
    m_startTime[size_t(slot)] = times.Text(range->StartTime());
    m_stopTime[size_t(slot)] = times.Text(range->StopTime());
    Changed();
}

// Called just before a range shrinks to one cycle: a listed method gives way to the default entry,
// so the run does not have to refuse it.
void TKinCalcController::AvoidSingleCycleMethod()
{
    const TKinCalcObj* method = Method();
    if (!method)
        return;
    switch (method->KineticCalcTypeID) {
    case KINID_SLOPE:
    case KINID_TIMETOTHRESH:
    case KINID_SD:
    case KINID_CV:
        SelectMethod(m_methods.size() >= 5 ? 4 : 0);
        break;
    default:
        break;
    }
}

namespace {

void WizardRangeRefused(const QString& first)
{
    Stop(first + QStringLiteral("\rPlease change the range boundaries!"), QStringLiteral("Creating Process..."));
}

} // namespace

// The value is the cycle as shown, counted from 1. Unknown slots, empty slots and a missing method
// are ignored.
void TKinCalcController::StartChanged(int slot, int32_t value)
{
    TRange* range = slot == 0 || slot == 1 ? m_ranges[size_t(slot)] : nullptr;
    if (!range || !Method())
        return;
    if (!RangesEditable()) {
        // Puts the stored cycles back over the rejected edit; the refusal below does the same.
        RefreshSlot(slot);
        return;
    }
    // With stop index 9, entering 11 gives index 10 and is refused, while 10 is allowed and leaves
    // one cycle.
    if (value - 1 > range->GetStopIndex()) {
        WizardRangeRefused(QStringLiteral("The stop cycle must be higher or equal the start cycle!"));
        RefreshSlot(slot);
        return;
    }
    if (value == range->GetStopIndex() + 1)
        AvoidSingleCycleMethod();
    range->SetBounds(value - 1, range->GetStopIndex());
    // The range may have refused (a calculation running) or clamped: the edits show what it holds.
    RefreshSlot(slot);
}

void TKinCalcController::StopChanged(int slot, int32_t value)
{
    TRange* range = slot == 0 || slot == 1 ? m_ranges[size_t(slot)] : nullptr;
    if (!range || !Method())
        return;
    if (!RangesEditable()) {
        RefreshSlot(slot);
        return;
    }
    // Mirrors StartChanged: with start index 4, entering 4 gives index 3 and is refused, while 5
    // leaves one cycle.
    if (value - 1 < range->GetStartIndex()) {
        WizardRangeRefused(QStringLiteral("The start cycle must be less or equal the stop cycle!"));
        RefreshSlot(slot);
        return;
    }
    if (value == range->GetStartIndex() + 1)
        AvoidSingleCycleMethod();
    range->SetBounds(range->GetStartIndex(), value - 1);
    RefreshSlot(slot);
}

void TKinCalcController::RangeChanged(int32_t rangeNumber)
{
    // The chain reports changes made elsewhere too; a number held by neither slot has no effect.
    RefreshRange(rangeNumber);
}

void TKinCalcController::RangeDeleted(int32_t rangeNumber)
{
    // The range is going: nothing may touch it, and the chain's list is not settled until the notification is over.
    int slot = -1;
    for (int i = 0; i < 2; ++i)
        if (m_ranges[size_t(i)] && m_ranges[size_t(i)]->Number() == rangeNumber) {
            // Both slots are cleared if they held the same range, but the first one alone is
            // filled again, which leaves a single row.
            m_ranges[size_t(i)] = nullptr;
            if (slot < 0)
                slot = i;
        }
    // A hidden wizard is not repaired but asks to be freed.
    if (IsWizardVisible && !IsWizardVisible()) {
        if (RequestFreeWizard)
            RequestFreeWizard();
        return;
    }
    if (slot < 0)
        return;
    // Waits for the event loop, when the notification is over. With m_queue as context Qt drops
    // the call if the step is destroyed before.
    QTimer::singleShot(0, &m_queue, [this, slot] { Rebind(slot); });
}

void TKinCalcController::Rebind(int slot)
{
    // The slot may have been filled or the chain taken away while the call was waiting.
    if (!m_chain || m_ranges[size_t(slot)])
        return;
    TRangeList& ranges = m_chain->Ranges();
    TRange* replacement = nullptr;
    // Takes the range now at the slot's place. If the first of two was deleted, slot 0 gets the
    // former second one, which slot 1 still holds, and LayoutRanges goes back to one row. If the
    // second was deleted, a new full range is added for slot 1.
    if (ranges.Count() > slot)
        replacement = ranges.GetItem(slot);
    else {
        const int32_t number = m_chain->AddFullCycleRange();
        // A negative number means that no range was added, and the slot stays empty.
        replacement = number >= 0 ? ranges.FindByID(number) : nullptr;
    }
    m_ranges[size_t(slot)] = replacement;
    RefreshSlot(slot);
    LayoutRanges();
}

// ---- standard curve

TStdCalcController::TStdCalcController(int position)
    : TGroupController(position, StepDescriptors()[wkStdCurve])
{
    SetGroupEnabled(true);
    FillFitTypes();
}

void TStdCalcController::FillFitTypes()
{
    m_fitTypes = TStandardsCalcProcess::GetAvailableFitTypes();
    // Preselects the first type, or nothing if the list is empty.
    m_fitIndex = m_fitTypes.empty() ? -1 : 0;
    FitMethodChanged();
}

void TStdCalcController::SelectFit(int index)
{
    if (index < -1 || index >= int(m_fitTypes.size()))
        return;
    m_fitIndex = index;
    FitMethodChanged();
}

void TStdCalcController::FitMethodChanged()
{
    // Saved because SetFitTypeClass below overwrites them.
    const bool logX = m_settings.XValuesLog;
    const bool logY = m_settings.YValuesLog;
    // With no selection the settings still take the first available type; the undefined type is
    // used when the list is empty.
    if (m_fitIndex >= 0)
        m_settings.SetFitTypeClass(m_fitTypes[size_t(m_fitIndex)]);
    else if (!m_fitTypes.empty())
        m_settings.SetFitTypeClass(m_fitTypes.front());
    else
        m_settings.SetFitTypeClass(
            TFitTypeClass(ftUndef, QStringLiteral("Unknown fit type"), QStringLiteral("Unknown fit type")));
    // The method's class carries its own log flags; the radio groups' choice stays.
    m_settings.XValuesLog = logX;
    m_settings.YValuesLog = logY;
    // Must be set before SetLogX and SetLogY, which read it. An undefined fit turns both axes
    // linear, and a later fit does not bring the old choice back.
    m_logEnabled = m_settings.GetFitType() != ftUndef;
    if (!m_logEnabled) {
        SetLogX(false);
        SetLogY(false);
    }
    Changed();
}

void TStdCalcController::SetLogX(bool log)
{
    // A request for a log axis is dropped while the fit type is undefined.
    m_settings.XValuesLog = log && m_logEnabled;
    Changed();
}

void TStdCalcController::SetLogY(bool log)
{
    m_settings.YValuesLog = log && m_logEnabled;
    Changed();
}

void TStdCalcController::SetUseDilutionVisible(bool visible)
{
    m_dilutionVisible = visible;
    // Offering the dilution option also ticks it; hiding it clears the tick, so a hidden option
    // cannot stay on.
    m_dilutionChecked = visible;
    Changed();
}

void TStdCalcController::SetUseDilutionChecked(bool checked)
{
    m_dilutionChecked = checked;
    Changed();
}

void TStdCalcController::SetGroupEnabled(bool enabled)
{
    TGroupController::SetGroupEnabled(enabled);
    // Drops the selection but not m_settings, which keep the last fit type.
    if (!enabled)
        m_fitIndex = -1;
}

void TStdCalcController::SetGroupVisible(bool visible)
{
    TGroupController::SetGroupVisible(visible);
    // Showing the group tries an empty fit list again; otherwise the settings are brought in line
    // with the current selection.
    if (visible && m_fitTypes.empty())
        FillFitTypes();
    else if (visible)
        FitMethodChanged();
}

} // namespace kivo
