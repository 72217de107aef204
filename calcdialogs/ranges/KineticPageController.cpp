/*
 * Offers a fixed set of kinetic calculations over a range, each with its own extra entries, and
 * sends a filled copy of the chosen one as a request. ShowPage builds the calculations and slope
 * units once, and later showings keep them together with the user's choices. The visibility
 * methods and Apply test the same calculation IDs, so a change to one has to be matched in the
 * other. A new range passes through UpdateSlopeWidthBounds, which keeps the slope width within its
 * cycles.
 */
#include "calcdialogs/ranges/KineticPageController.h"

#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/StringUtils.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/NumberFormats.h"
#include "engine/EvaluationProcess.h"
#include "model/EvaluationData.h"

namespace kivo {

TKineticPageController::TKineticPageController(ICalculationsView* form, TCalculationController* controller)
    : TRangePageController(form, controller, 1, TRangePolicy::Follow)
{ }

// Null until ShowPage has filled the list. The pointer leads into m_calcs, so callers use it at
// once and do not keep it.
const TKinCalcObj* TKineticPageController::CurrentCalc() const
{
    return m_calcIndex >= 0 && m_calcIndex < int(m_calcs.size()) ? &m_calcs[size_t(m_calcIndex)] : nullptr;
}

void TKineticPageController::ShowPage()
{
    FillRanges(true);
    if (m_calcs.empty()) {
        m_quantile = EnableQuantile;
        // The loop relies on the IDs from slope to median being consecutive; each one becomes an
        // entry in that order.
        for (int id = KINID_SLOPE; id <= KINID_MEDIAN; ++id) {
            TKinCalcObj calc;
            calc.SetCalcType(TKineticCalc(id));
            calc.ThresholdValue = -1.0;
            calc.SlopeType = stSec;
            m_calcs.push_back(calc);
            // After the copy: copying takes the caption from the calculation.
            if (id == KINID_MEDIAN && m_quantile)
                m_calcs.back().Caption += QStringLiteral(" / Quantile");
        }
        m_calcIndex = 0;
        m_thresholdText = FormatValue(m_threshold, InputValueFormat(nullptr), true, tpRawData);
    }
    if (m_slopeTypes.empty()) {
        m_slopeTypes = GetSlopeTypeEntries();
        // The default slope type serves directly as an index, which requires the entries to be
        // listed in the order of the type's values.
        m_slopeIndex = int(DefaultSlopeType());
    }
    MethodChanged();
    ShowInput1();
    Changed();
}

bool TKineticPageController::ThresholdVisible() const
{
    const TKinCalcObj* calc = CurrentCalc();
    return calc && calc->KineticCalcTypeID == KINID_TIMETOTHRESH;
}

// The maximum slope needs both the unit and the width. The plain slope has only the unit, and the
// time to the maximum slope only the width.
bool TKineticPageController::SlopeTypeVisible() const
{
    const TKinCalcObj* calc = CurrentCalc();
    return calc && (calc->KineticCalcTypeID == KINID_SLOPE || calc->KineticCalcTypeID == KINID_MAXSLOPE);
}

bool TKineticPageController::SlopeWidthVisible() const
{
    const TKinCalcObj* calc = CurrentCalc();
    return calc && (calc->KineticCalcTypeID == KINID_MAXSLOPE || calc->KineticCalcTypeID == KINID_TIMETOMAXSLOPE);
}

bool TKineticPageController::PercentVisible() const
{
    const TKinCalcObj* calc = CurrentCalc();
    return calc && calc->KineticCalcTypeID == KINID_MEDIAN && m_quantile;
}

void TKineticPageController::SelectCalcIndex(int index)
{
    if (index < 0 || index >= int(m_calcs.size()))
        return;
    m_calcIndex = index;
    MethodChanged();
}

void TKineticPageController::SelectSlopeIndex(int index)
{
    if (index >= 0 && index < int(m_slopeTypes.size()))
        m_slopeIndex = index;
    Changed();
}

// Accepts whole numbers from 1 to 99. On failure the argument is left untouched, and both callers
// use that to keep a fallback: "100" returns false and changes nothing.
bool TKineticPageController::PercentValue(int32_t& percent) const
{
    int value = 0;
    if (!TryStrToInt(m_percentText.trimmed(), value) || value < 1 || value > 99)
        return false;
    percent = value;
    return true;
}

// Stores the percent in the chosen calculation, or 50 when the entry cannot be used. Apply later
// falls back on this stored number.
void TKineticPageController::MethodChanged()
{
    if (m_calcIndex >= 0 && m_calcIndex < int(m_calcs.size())) {
        int32_t percent = 50;
        PercentValue(percent);
        m_calcs[size_t(m_calcIndex)].QuantilePercent = percent;
    }
    UpdateSlopeWidthBounds();
    if (FController)
        FController->DataChanged();
    Changed();
}

// The maximum is the number of cycles, both ends included: indexes 2 to 6 give 5, and a width of 8
// is cut to 5. A range of one cycle gives 2, so the upper bound never drops below the lower.
// Without a range the old limits stay.
void TKineticPageController::UpdateSlopeWidthBounds()
{
    if (const TRange* range = CurrentRange()) {
        const int32_t cycles = range->GetStopIndex() - range->GetStartIndex() + 1;
        m_slopeWidthMax = range->GetStopIndex() > range->GetStartIndex() ? cycles : 2;
        m_slopeWidth = std::clamp(m_slopeWidth, 2, m_slopeWidthMax);
    }
}

void TKineticPageController::RangeSelected()
{
    UpdateSlopeWidthBounds();
    TRangePageController::RangeSelected();
}

void TKineticPageController::SetThresholdText(const QString& text)
{
    m_thresholdText = text;
    double value = 0;
    // When the input's format has no decimals, only whole values pass, so 2.5 is refused. A
    // refused text stays in the field while m_threshold keeps the last valid number.
    m_thresholdValid = TryStrToValue(text.trimmed(), value) && (m_thresholdDecimals || value == std::trunc(value));
    if (m_thresholdValid)
        m_threshold = value;
    Changed();
}

void TKineticPageController::SetSlopeWidth(int32_t width)
{
    // The inner maximum keeps the clamp bounds in order, since clamp is undefined when the upper
    // bound is below the lower.
    m_slopeWidth = std::clamp(width, 2, std::max(2, m_slopeWidthMax));
    Changed();
}

void TKineticPageController::SetRising(bool rising)
{
    m_rising = rising;
    Changed();
}

void TKineticPageController::SetPercentText(const QString& text)
{
    m_percentText = text;
    Changed();
}

void TKineticPageController::LoadKinCalcObj(const TKinCalcObj& settings, int32_t rangeNumber)
{
    // The calculation list must exist, because the code below indexes into it without a further
    // check.
    if (m_calcs.empty())
        ShowPage();
    ShowInput1();
    for (size_t i = 0; i < m_calcs.size(); ++i)
        if (m_calcs[i].KineticCalcTypeID == settings.KineticCalcTypeID)
            m_calcIndex = int(i);
    MethodChanged();
    if (settings.SlopeType >= 0 && settings.SlopeType < int(m_slopeTypes.size()))
        m_slopeIndex = int(settings.SlopeType);

    // The format of the chosen input decides how the threshold is written and whether later typing
    // may contain decimals.
    const TNumberFormatRec format = InputValueFormat(InputProcess(1));
    m_thresholdDecimals = GetFormatDigits(format, tpRawData) > 0;
    m_threshold = settings.ThresholdValue;
    m_thresholdValid = true;
    m_thresholdText = FormatValue(settings.ThresholdValue, format, true, tpRawData);

    TKinCalcObj& current = m_calcs[size_t(m_calcIndex)];
    // Assign also brings the caption of the settings, which would lose the quantile addition made
    // in ShowPage. It runs after MethodChanged so that the stored percent replaces the one written
    // there.
    const QString caption = current.Caption;
    current.Assign(&settings);
    current.Caption = caption;

    // Range, limits, width, in this order: with the maximum still at 2 from an earlier range, a
    // stored width of 5 would be cut to 2.
    SelectRangeNumber(rangeNumber);
    UpdateSlopeWidthBounds();
    SetSlopeWidth(settings.SlopeWidthValue);
    m_rising = settings.RisingValue;
    if (settings.KineticCalcTypeID == KINID_MEDIAN)
        m_percentText = QString::number(settings.QuantilePercent);
    RangeSelected();
}

bool TKineticPageController::Apply()
{
    const TRangeCheck check = CheckRange(
        QStringLiteral("Please select a range for the calculation!\rCreate a range first, if no range is in the drop "
                       "down list!"));
    if (check != TRangeCheck::Go)
        return check == TRangeCheck::Cancelled;
    const TKinCalcObj* selected = CurrentCalc();
    if (!selected)
        return true;
    // The entries go into a copy, so the page's own list does not change when Apply stops halfway.
    TKinCalcObj copy(*selected);
    const TKineticCalc id = copy.KineticCalcTypeID;
    if (id == KINID_TIMETOTHRESH) {
        if (!m_thresholdValid) {
            Inform(QStringLiteral("Please insert a valid threshold!"), InvalidValueCaption());
            return true;
        }
        copy.ThresholdValue = m_threshold;
    }
    // Only the values the chosen calculation uses are overwritten; the others keep what the list
    // entry held.
    if ((id == KINID_SLOPE || id == KINID_MAXSLOPE || id == KINID_TIMETOMAXSLOPE) && m_slopeIndex >= 0) {
        if (id != KINID_TIMETOMAXSLOPE)
            copy.SlopeType = m_slopeTypes[size_t(m_slopeIndex)].SlopeType;
        if (id != KINID_SLOPE) {
            copy.SlopeWidthValue = m_slopeWidth;
            copy.RisingValue = m_rising;
        }
    }
    // An unusable percent raises no message: the copy keeps the number stored at the last change
    // of method or load.
    if (id == KINID_MEDIAN)
        PercentValue(copy.QuantilePercent);
    TEvaluationProcess* input = SelectedInput();
    if (!input)
        return true;
    FInput1 = input;
    // Asked only after all entries have passed. A refusal ends here without a request.
    if (!ConfirmBaseline(input, CurrentRange()))
        return true;
    if (Requests()) {
        copy.Range = CurrentRange();
        Requests()->DlgConfirmedKineticCalc(Target(), copy);
    }
    return true;
}

} // namespace kivo
