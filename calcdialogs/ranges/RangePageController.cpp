/*
 * Keeps two boxes in step with the process chain, the possible inputs and the ranges long enough
 * for the page, and turns the chosen pair into a scaling or differentiation request. A choice runs
 * through RangeSelected and InputChanged, which report to the dialog controller and have the view
 * read the page again. Changes to the chain's ranges arrive through the follower in
 * RangesNotified. Apply asks for a range first, then takes the input, and sends the request last.
 */
#include "calcdialogs/ranges/RangePageController.h"

#include "calcdialogs/CalculationController.h"
#include "core/GlobalGui.h"
#include "core/StringUtils.h"
#include "core/boxes/UserMessages.h"
#include "data/ProcessManagerInterface.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/curves/BaselineCorrectionProcess.h"
#include "model/CalcObjects.h"

#include <algorithm>

namespace kivo {

// ---- TRangePageController

TRangePageController::TRangePageController(
    ICalculationsView* form, TCalculationController* controller, int minCycles, TRangePolicy policy)
    : TProcessPageController(form, controller)
    , m_minCycles(minCycles)
    , m_policy(policy)
    , m_follower([this] { RangesNotified(); })
{
    // The follower is the last member, so the lists and indexes its callback works on are
    // constructed before it and destroyed after it. Without a controller it follows no chain.
    m_follower.Follow(controller ? controller->Chain() : nullptr);
}

TEvaluationProcess* TRangePageController::SelectedInput() const
{
    if (!FInputList || m_inputIndex < 0 || m_inputIndex >= int(FInputList->size()))
        return nullptr;
    return (*FInputList)[size_t(m_inputIndex)].second;
}

void TRangePageController::ShowPage()
{
    // ShowInput1 has to come before RangeSelected, which reads the input through m_inputIndex. The
    // true fills the ranges even while the form is still hidden.
    ShowInput1();
    FillRanges(true);
    RangeSelected();
}

QString TRangePageController::RangeCaption() const
{
    return QStringLiteral("Select range (only ranges with at least %1 ").arg(m_minCycles) + CycleWord()
        + QStringLiteral("s are shown):");
}

TEvaluationProcess* TRangePageController::InputProcess(int32_t)
{
    if (!FInput1)
        FInput1 = SelectedInput();
    return FInput1;
}

void TRangePageController::FillInputList(TProcessCaptionList list)
{
    if (list.empty())
        return;
    TakeInputList(FInputList, FInput1, std::move(list));
    // The last entry is preselected: three inputs give index 2. An empty list never gets here, so
    // the earlier list and choice stay.
    m_inputIndex = int(FInputList->size()) - 1;
    // A refill after Apply is no change of the user's: Apply stays off.
    m_filling = true;
    InputChanged();
    m_filling = false;
}

void TRangePageController::SelectInputIndex(int index)
{
    m_inputIndex = FInputList && index >= 0 && index < int(FInputList->size()) ? index : -1;
    InputChanged();
}

void TRangePageController::ShowInput1()
{
    if (!FInput1 || !FInputList)
        return;
    const auto it = std::find_if(
        FInputList->begin(), FInputList->end(), [this](const auto& entry) { return entry.second == FInput1; });
    if (it != FInputList->end())
        m_inputIndex = int(it - FInputList->begin());
}

void TRangePageController::InputChanged()
{
    TEvaluationProcess* input = SelectedInput();
    if (input)
        FInput1 = input;
    // Only the page in front reports, so a range change noticed by another page doesn't disturb
    // the dialog. The input may be null here even though FInput1 still holds an earlier one.
    if (FController && !m_filling && FController->CurrentPage() == this)
        FController->DataChanged(input);
    Changed();
}

void TRangePageController::RangeSelected()
{
    InputChanged();
}

void TRangePageController::SelectRangeIndex(int index)
{
    SetRangeIndex(index);
    RangeSelected();
}

void TRangePageController::SetRangeIndex(int index)
{
    // Index and pointer are written together and only here; a position outside the box gives -1
    // and null. Callers run RangeSelected themselves when the dialog must hear of it.
    m_rangeIndex = index >= 0 && index < int(m_ranges.size()) ? index : -1;
    m_range = m_rangeIndex >= 0 ? m_ranges[size_t(m_rangeIndex)].Range : nullptr;
}

bool TRangePageController::Qualifies(const TRange& range) const
{
    // Start and stop both count: cycles 3 to 6 are 6 - 3 + 1 = 4, enough for a minimum of 4, while
    // 3 to 5 are not.
    return !range.IsBaseline() && range.GetStopIndex() - range.GetStartIndex() + 1 >= m_minCycles;
}

void TRangePageController::FillRanges(bool all)
{
    // Cleared first, so a chain that isn't ready, or a hidden form when all is false, leaves an
    // empty box and no selection.
    m_ranges.clear();
    TProcessChain* chain = FController ? FController->Chain() : nullptr;
    if (IsChainReady(chain) && (all || FForm->IsShown())) {
        const TRangeList& ranges = chain->Ranges();
        for (int i = 0; i < ranges.Count(); ++i) {
            TRange* range = ranges.GetItem(i);
            if (Qualifies(*range))
                m_ranges.push_back({RangeEntryText(*range), range});
        }
    }
    SetRangeIndex(m_ranges.empty() ? -1 : 0);
}

void TRangePageController::RefreshRanges()
{
    const int previous = m_rangeIndex;
    FillRanges(false);
    if (previous >= 0 && previous < int(m_ranges.size()))
        SetRangeIndex(previous);
    RangeSelected();
}

bool TRangePageController::SelectRangeNumber(int32_t number)
{
    for (size_t i = 0; i < m_ranges.size(); ++i) {
        if (m_ranges[i].Range->GetID() == number) {
            SetRangeIndex(int(i));
            return true;
        }
    }
    return false;
}

void TRangePageController::RangesNotified()
{
    // A deleted range leaves the box at once, visible or not: nothing may keep a freed range.
    TProcessChain* chain = m_follower.Chain();
    // This pointer may belong to a range already deleted, so it is only compared, never
    // dereferenced.
    TRange* selected = m_range;
    // Runs before the texts are rewritten, because those read the ranges behind the entries. A
    // null chain empties the box.
    std::erase_if(
        m_ranges, [chain](const TRangeEntry& entry) { return !chain || chain->Ranges().IndexOf(entry.Range) < 0; });
    // Removals shift positions: with the selection at 3 and entry 1 gone, the same range is found
    // again at 2. If it is gone itself, the first entry takes over.
    const auto selectedAt = std::find_if(
        m_ranges.begin(), m_ranges.end(), [selected](const TRangeEntry& e) { return e.Range == selected; });
    if (selectedAt != m_ranges.end())
        SetRangeIndex(int(selectedAt - m_ranges.begin()));
    else
        SetRangeIndex(m_ranges.empty() ? -1 : 0);

    if (m_policy == TRangePolicy::Follow) {
        if (IsChainReady(chain)) {
            const TRangeList& ranges = chain->Ranges();
            for (int i = 0; i < ranges.Count(); ++i) {
                TRange* range = ranges.GetItem(i);
                const bool listed = std::any_of(
                    m_ranges.begin(), m_ranges.end(), [range](const TRangeEntry& e) { return e.Range == range; });
                if (!listed && Qualifies(*range))
                    m_ranges.push_back({QString(), range});
            }
        }
        for (TRangeEntry& entry : m_ranges)
            entry.Text = RangeEntryText(*entry.Range);
        if (m_rangeIndex < 0 && !m_ranges.empty())
            SetRangeIndex(0);
    } else if (FForm->IsShown()) {
        // RefreshRanges ends in RangeSelected, so the notification below would repeat it.
        RefreshRanges();
        return;
    }
    // A selection that stayed the same only has the view read again; the controller's DataChanged
    // is left for a real change of range.
    if (m_range != selected)
        RangeSelected();
    else
        Changed();
}

TRangePageController::TRangeCheck TRangePageController::CheckRange(const QString& text)
{
    if (m_range)
        return TRangeCheck::Go;
    if (!AskCreateRange(text))
        return TRangeCheck::Cancelled;
    if (TProcessChain* chain = FController ? FController->Chain() : nullptr)
        chain->AddFullCycleRange();
    // Both answers end the Apply that asked: it returns true after Cancelled and false after
    // Created.
    return TRangeCheck::Created;
}

bool TRangePageController::ConfirmBaseline(TEvaluationProcess* input, TRange* range)
{
    // The cast of a null input gives null too, so the question comes up only for a
    // baseline-corrected input whose range isn't outside the baseline.
    if (!range || !dynamic_cast<TBaselineCorrectionProcess*>(input) || IsRangeOutsideBaseline(input, *range))
        return true;
    return AskBaselineOverlap();
}

// ---- TCurveScalingPageController

TCurveScalingPageController::TCurveScalingPageController(ICalculationsView* form, TCalculationController* controller)
    : TRangePageController(form, controller, 1)
{ }

void TCurveScalingPageController::LoadSettings(int32_t rangeNumber)
{
    ShowInput1();
    if (SelectRangeNumber(rangeNumber))
        RangeSelected();
}

bool TCurveScalingPageController::Apply()
{
    const TRangeCheck check = CheckRange(QStringLiteral("Please select a range for scaling!\rCreate a range first, if "
                                                        "no range is in the drop down list!"));
    if (check != TRangeCheck::Go)
        return check == TRangeCheck::Cancelled;
    TEvaluationProcess* input = SelectedInput();
    if (!input)
        return true;
    FInput1 = input;
    if (Requests())
        Requests()->DlgConfirmedScaling(Target(), CurrentRange());
    return true;
}

// ---- TCurveDiffPageController

TCurveDiffPageController::TCurveDiffPageController(ICalculationsView* form, TCalculationController* controller)
    : TRangePageController(form, controller, 4)
{ }

void TCurveDiffPageController::LoadDiffCurveObj(int32_t order, int32_t rangeNumber)
{
    ShowInput1();
    m_order = order;
    SelectRangeNumber(rangeNumber);
    m_orderText = QString::number(order);
    RangeSelected();
}

bool TCurveDiffPageController::Apply()
{
    const TRangeCheck check = CheckRange(
        QStringLiteral("Please select a range for the calculation!\rCreate a range first, if no range is in the drop "
                       "down list!"));
    if (check != TRangeCheck::Go)
        return check == TRangeCheck::Cancelled;
    // An order beyond the range's cycles - 1 leaves no usable curve and only keeps the program busy.
    const int32_t maxOrder = CurrentRange()->GetStopIndex() - CurrentRange()->GetStartIndex();
    int order = 0;
    // For cycles 3 to 8 maxOrder is 5: " 5 " passes after trimming, while 0, 6 or a word only
    // brings the message and m_order keeps its value.
    if (!TryStrToInt(m_orderText.trimmed(), order) || order < 1 || order > maxOrder) {
        Inform(QStringLiteral("Please insert a valid differentiation grade!"), InvalidValueCaption());
        return true;
    }
    m_order = order;
    TEvaluationProcess* input = SelectedInput();
    if (!input)
        return true;
    FInput1 = input;
    if (Requests()) {
        TDiffCurveObj settings;
        settings.Order = m_order;
        settings.Range = CurrentRange();
        Requests()->DlgConfirmedDifferentiation(Target(), settings);
    }
    return true;
}

} // namespace kivo
