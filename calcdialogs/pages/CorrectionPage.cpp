/*
 * Keeps the states of the corrections page consistent and packs them into one request. ShowPage
 * reads the cycles of the raw data, SetCycles turns them into spin ranges, and the two cycle
 * handlers then keep start and stop in order. The spin values are cycle numbers, while
 * m_startIndex and m_stopIndex are positions in m_cycleNumbers and m_cycleTimes; Apply reads the
 * cycles back through these positions. The baseline check box drives its group of controls through
 * EnableBaselineControls, which also resets the mode, so a stored mode must be set after that
 * call.
 */
#include "calcdialogs/pages/CorrectionPage.h"

#include "calcdialogs/CalculationController.h"
#include "calcdialogs/pages/SharedEntries.h"
#include "core/GlobalGui.h"
#include "data/rules/ParameterList.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/SettingsObjects.h"
#include "model/EvaluationData.h"

#include <cmath>

namespace kivo {

TCorrectionPageController::TCorrectionPageController(ICalculationsView* form, TCalculationController* controller)
    : TBuiltPageController(form, controller)
{
    SetBaselineCaption(false);
}

bool TCorrectionPageController::Visible() const
{
    // The page's sheet is the one shown (the form itself may still be hidden while a change is prepared).
    return FController && FController->CurrentPage() == this;
}

// Ignores a disabled box, so a correction that EnableCorrections ruled out cannot be switched on
// through the setters.
void TCorrectionPageController::SetCheck(TCheckState& box, bool checked)
{
    if (!box.Enabled)
        return;
    box.Checked = checked;
    FormDataChanged();
}

void TCorrectionPageController::SetMedianIndex(int index)
{
    if (!m_medianEnabled || index < 0 || index > 1)
        return;
    m_medianIndex = index;
    FormDataChanged();
}

void TCorrectionPageController::SetModeIndex(int index)
{
    // While the baseline is off the mode stays at the -1 that EnableBaselineControls gave it.
    if (!m_baselineControlsEnabled || index < 0 || index > 1)
        return;
    m_modeIndex = index;
    FormDataChanged();
}

void TCorrectionPageController::SetBaselineCaption(bool editMode)
{
    if (editMode) {
        m_baselineGroupCaption = QStringLiteral(" Baseline Correction ");
    } else if (m_baseline.Enabled) {
        // Room for the check box laid over the caption.
        m_baselineGroupCaption = QStringLiteral("      Baseline Correction ");
        m_baselineCheckCaption.clear();
    } else {
        // With the check box disabled the wording moves to the box's own caption, and the group
        // caption is blanked to leave room for it.
        m_baselineGroupCaption = QString(37, QLatin1Char(' '));
        m_baselineCheckCaption = QStringLiteral("Baseline Correction");
    }
}

void TCorrectionPageController::EnableBaselineControls(bool enabled)
{
    m_baselineControlsEnabled = enabled;
    m_inputBox.Enabled = enabled && !(FController && FController->IsChangeMode());
    // The check box is hidden only while a calculation is being changed, so its visibility stands
    // for the edit mode here.
    SetBaselineCaption(!m_baseline.Visible);
    m_modeIndex = enabled ? 0 : -1;
}

void TCorrectionPageController::CBBaselineClick(bool checked)
{
    if (!m_baseline.Enabled || !m_baseline.Visible)
        return;
    m_baseline.Checked = checked;
    EnableBaselineControls(checked);
    Changed();
    FormDataChanged();
}

void TCorrectionPageController::EnableCorrections(
    bool blank, bool allBlanks, bool negControl, bool allNegControls, bool baseline)
{
    m_blank.Enabled = blank;
    m_allBlanks.Enabled = allBlanks;
    m_negControl.Enabled = negControl;
    m_allNegControls.Enabled = allNegControls;
    m_baseline.Enabled = baseline;
    // Average or median matters to the four content corrections alone, so the choice is open as
    // soon as one of them is.
    m_medianEnabled = blank || allBlanks || negControl || allNegControls;
    EnableBaselineControls(baseline);
    for (TCheckState* box : {&m_blank, &m_allBlanks, &m_negControl, &m_allNegControls, &m_baseline})
        box->Checked = false;
    // The baseline is off now: its controls follow at once, not only when the page is shown again.
    EnableBaselineControls(false);
    Changed();
}

int32_t TCorrectionPageController::CycleAt(int index) const
{
    // 0 means no such cycle, which cannot be mistaken for a real one because the numbers start at
    // 1.
    return index >= 0 && size_t(index) < m_cycleNumbers.size() ? m_cycleNumbers[size_t(index)] : 0;
}

QString TCorrectionPageController::TimeText(int index) const
{
    const TRangeTimeFormat format;
    if (index < 0 || size_t(index) >= m_cycleTimes.size() || !std::isfinite(m_cycleTimes[size_t(index)]))
        return QStringLiteral("- ") + format.ShortUnit;
    return format.Text(m_cycleTimes[size_t(index)]);
}

void TCorrectionPageController::SetCycles(const std::vector<int32_t>& numbers, const std::vector<double>& times)
{
    m_startIndex = 0;
    m_stopIndex = 0;
    m_cycleNumbers.clear();
    m_cycleTimes.clear();
    // Lists of different length would pair cycles with wrong times, so both stay empty in that
    // case.
    if (!numbers.empty() && numbers.size() == times.size()) {
        m_cycleNumbers = numbers;
        m_cycleTimes = times;
    }
    // A range needs two cycles; with fewer, both spins collapse to 0 and keep just their enabled
    // state.
    if (m_cycleNumbers.size() < 2) {
        m_start = {0, 0, 0, m_start.Enabled};
        m_stop = {0, 0, 0, m_stop.Enabled};
    } else {
        m_start.Minimum = m_cycleNumbers.front();
        m_start.Maximum = m_cycleNumbers.back();
        m_start.Value = m_cycleNumbers.front();
        m_stop.Minimum = m_start.Value;
        // Start stands on the first cycle here, so stop must leave out the last one: cycles 1 to
        // 10 give start 1 to 10 and stop 1 to 9.
        m_stop.Maximum = m_cycleNumbers.back() - 1;
        m_stop.Value = m_cycleNumbers.front();
    }
    m_startTime = TimeText(m_startIndex);
    m_stopTime = TimeText(m_stopIndex);
    Changed();
}

// Moves the start and drags the stop limits along. With cycles 1 to 10 and both spins at 1, a
// start of 4 sets the stop range to 4 to 10, lifts stop to 4 and gives both the index 3.
void TCorrectionPageController::StartCycleChange(int32_t value)
{
    if (!Visible() || m_busy)
        return;
    // Calls to either cycle handler that arrive while the listeners are being told are dropped
    // until the flag is cleared.
    m_busy = true;
    m_start.Value = std::clamp(value, m_start.Minimum, m_start.Maximum);
    m_startIndex = m_start.Value - m_start.Minimum;
    m_stop.Minimum = m_start.Value;
    if (m_stop.Value < m_stop.Minimum)
        m_stop.Value = m_stop.Minimum;
    // A baseline that starts at the first cycle ends before the last one.
    m_stop.Maximum = m_start.Value == 1 ? m_start.Maximum - 1 : m_start.Maximum;
    if (m_stop.Value > m_stop.Maximum)
        m_stop.Value = m_stop.Maximum;
    // Counted from the first cycle, not from the stop minimum, which moves with the start and
    // would give a wrong position in the lists.
    m_stopIndex = m_stop.Value - m_start.Minimum;
    m_startTime = TimeText(m_startIndex);
    m_stopTime = TimeText(m_stopIndex);
    m_start.Value = CycleAt(m_startIndex);
    m_stop.Value = CycleAt(m_stopIndex);
    Changed();
    FormDataChanged();
    m_busy = false;
}

void TCorrectionPageController::StopCycleChange(int32_t value)
{
    if (!Visible() || m_busy)
        return;
    m_stop.Value = value;
    if (m_stop.Value > m_stop.Maximum)
        m_stop.Value = m_stop.Maximum;
    // The lower limit is applied last, so stop never ends up before start.
    if (m_stop.Value < m_start.Value)
        m_stop.Value = m_start.Value;
    m_stopIndex = m_stop.Value - m_start.Minimum;
    m_stopTime = TimeText(m_stopIndex);
    m_stop.Value = CycleAt(m_stopIndex);
    Changed();
    FormDataChanged();
}

void TCorrectionPageController::ShowPage()
{
    TProcessChain* chain = FController ? FController->Chain() : nullptr;
    if (!IsChainReady(chain))
        return;
    int32_t n = 0;
    if (chain->GetParameters())
        chain->GetParameters()->GetIntValue(SP_NoOfCycles, 0, n);
    std::vector<int32_t> numbers;
    std::vector<double> times;
    const TEvaluationProcess* raw = chain->GetRawDataProcess();
    // Data without cycles gives a null pointer here, and the page then shows an empty cycle range.
    const auto* cycles = raw ? dynamic_cast<const TEvaluationCycleData*>(raw->GetData(0)) : nullptr;
    if (cycles && cycles->CycleCount() > 1) {
        for (int32_t i = 0; i < n; ++i) {
            numbers.push_back(i + 1);
            const TCycle* cycle = cycles->GetCycle(i);
            // A missing cycle still gets an entry, so that positions in both lists keep matching;
            // its time is shown as unknown.
            times.push_back(cycle ? cycle->Time() : std::nan(""));
        }
    }
    SetCycles(numbers, times);
    m_startCaption = QStringLiteral("Start") + CycleWord().toLower() + QLatin1Char(':');
    m_stopCaption = QStringLiteral("Stop") + CycleWord().toLower() + QLatin1Char(':');
    m_startIndex = 0;
    m_stopIndex = 0;
    m_start.Value = m_cycleNumbers.size() < 2 ? 0 : m_cycleNumbers.front();
    m_stop.Value = m_start.Value;

    const bool changeMode = FController->IsChangeMode();
    m_baseline.Checked = changeMode;
    m_baseline.Visible = !changeMode;
    m_contentGroupVisible = !changeMode;
    EnableBaselineControls(m_baseline.Checked);
    m_inputBox.Enabled = !changeMode && m_baselineControlsEnabled;
    SetBaselineCaption(changeMode);
    // A changed baseline keeps its own mode: switching the baseline on above reset it to subtraction.
    if (changeMode && FEditedProcess) {
        const TProcessSettings settings = FEditedProcess->GetSettings();
        if (const auto* baseline = std::get_if<const TBaseLineObj*>(&settings); baseline && *baseline)
            m_modeIndex = (*baseline)->UseDivision ? 1 : 0;
    }
    SelectHeldInput();
    Changed();
}

// Start goes first because it sets the limits for stop. With cycles 1 to 10 and start still at 1,
// a stop of 10 would be cut to 9. Both calls do nothing unless this page is the current one.
void TCorrectionPageController::EditCorrection(int32_t startCycle, int32_t stopCycle)
{
    StartCycleChange(startCycle);
    StopCycleChange(stopCycle);
}

bool TCorrectionPageController::IsValid()
{
    return m_baseline.On() || m_blank.On() || m_allBlanks.On() || m_negControl.On() || m_allNegControls.On();
}

bool TCorrectionPageController::Apply()
{
    // The input box belongs to the baseline; for content corrections alone FInput1 stays as it
    // was.
    if (m_baseline.Checked && SelectedInput())
        FInput1 = SelectedInput();
    if (!Requests())
        return true;
    TCorrectionRequest request;
    request.Blank = m_blank.On();
    request.AllBlanks = m_allBlanks.On();
    request.NegControl = m_negControl.On();
    request.AllNegControls = m_allNegControls.On();
    request.UseMedian = m_medianIndex == 1;
    request.Baseline = m_baseline.On();
    // Mode and cycles are filled in even with the baseline off; the mode -1 then counts as no
    // division.
    request.UseDivision = m_modeIndex == 1;
    request.StartCycle = CycleAt(m_startIndex);
    request.StopCycle = CycleAt(m_stopIndex);
    Requests()->DlgConfirmedCorrection(Target(), request);
    return true;
}

} // namespace kivo
