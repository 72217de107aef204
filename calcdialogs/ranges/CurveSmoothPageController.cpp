/*
 * Collects an odd averaging width and a range for smoothing a curve and sends them as a request.
 * The range drives the rest: choosing one first resets the width limits, then rebuilds the preview
 * data for the selected input. Typed widths and the preview's result take the same way through
 * EnterWidth, so both meet the same limits.
 */
#include "calcdialogs/ranges/CurveSmoothPageController.h"

#include "core/GlobalGui.h"
#include "core/StringUtils.h"
#include "core/boxes/UserMessages.h"
#include "engine/EvaluationProcess.h"
#include "model/CalcObjects.h"

namespace kivo {

TCurveSmoothPageController::TCurveSmoothPageController(ICalculationsView* form, TCalculationController* controller)
    : TRangePageController(form, controller, 4)
{
    UpdateWidthBounds();
}

QString TCurveSmoothPageController::WidthCaption() const
{
    return QStringLiteral("Number of moving ") + CycleWord() + QStringLiteral("s: (box car width)");
}

// The range comes first because SetWidthValue judges the width against the current maximum. It
// also may reset the width to 3, so the stored width has to be written last.
void TCurveSmoothPageController::LoadSettings(int32_t width, int32_t rangeNumber)
{
    ShowInput1();
    if (SelectRangeNumber(rangeNumber))
        RangeSelected();
    SetWidthValue(width);
    Changed();
}

// The number is shown even when it breaks the rules and is then marked invalid. With a maximum of
// 9, a loaded 11 appears in the field as a wrong entry.
void TCurveSmoothPageController::SetWidthValue(int32_t width)
{
    m_widthText = QString::number(width);
    m_widthValid = width >= MinWidth && width <= m_widthMax && ValidateWidth(width).isEmpty();
}

int32_t TCurveSmoothPageController::WidthValue() const
{
    int value = 0;
    return m_widthValid && TryStrToInt(m_widthText, value) ? value : MinWidth;
}

QString TCurveSmoothPageController::ValidateWidth(int32_t width)
{
    return width % 2 == 0 ? QStringLiteral("Only odd values are allowed") : QString();
}

bool TCurveSmoothPageController::EnterWidth(const QString& text, QString& errorText)
{
    errorText.clear();
    m_widthText = text;
    int value = 0;
    m_widthValid = false;
    if (TryStrToInt(text.trimmed(), value)) {
        // Clamping comes before the odd test. With a maximum of 9, 12 becomes 9 and is accepted, 1
        // becomes 3, and 8 is refused. Both bounds are odd, so a clamped number always passes.
        value = std::clamp(value, MinWidth, m_widthMax);
        errorText = ValidateWidth(value);
        if (errorText.isEmpty())
            SetWidthValue(value);
    }
    if (FController)
        FController->DataChanged();
    Changed();
    return m_widthValid;
}

void TCurveSmoothPageController::UpdateWidthBounds()
{
    const TRange* range = CurrentRange();
    if (!range) {
        m_widthEnabled = false;
        m_widthMax = MinWidth;
        SetWidthValue(MinWidth);
        m_boundsText = QStringLiteral("(minimum 3, maximum unknown: please select a range first!\rOdd numbers only");
        return;
    }
    // The maximum is the largest odd number not above stop minus start. Indexes 0 to 10 give 10
    // and so 9; indexes 0 to 3 give 3. The floor of 3 below keeps the clamp bounds in order.
    int32_t most = range->GetStopIndex() - range->GetStartIndex();
    if (most % 2 == 0)
        --most;
    m_widthEnabled = true;
    m_widthMax = std::max(most, MinWidth);
    int value = 0;
    // A width that still fits survives a change of range. One that does not goes back to 3, not to
    // the new maximum: 9 under a maximum of 7 becomes 3.
    if (!m_widthValid || !TryStrToInt(m_widthText, value) || value > m_widthMax || value < MinWidth)
        value = MinWidth;
    SetWidthValue(value);
    m_boundsText
        = QStringLiteral("(minimum 3, maximum ") + QString::number(m_widthMax) + QStringLiteral(",\rodd numbers only)");
}

void TCurveSmoothPageController::RangeSelected()
{
    UpdateWidthBounds();
    InputChanged();
}

void TCurveSmoothPageController::InputChanged()
{
    // The old preview goes first: its curves belong to the old input or range.
    m_preview.reset();
    TEvaluationProcess* input = SelectedInput();
    if (input && CurrentRange())
        m_preview = BuildPreviewData(input, *CurrentRange());
    // The base class runs last, when the preview already belongs to the new choice.
    TRangePageController::InputChanged();
}

void TCurveSmoothPageController::PreviewApplied(int32_t width)
{
    QString error;
    EnterWidth(QString::number(width), error);
}

bool TCurveSmoothPageController::Apply()
{
    const TRangeCheck check = CheckRange(QStringLiteral(
        "Please select a range for the moving average!\rCreate a range first, if no range is in the drop down list!"));
    // A range just created needs its own width limits, but this Apply still ends here; smoothing
    // takes another one.
    if (check == TRangeCheck::Created)
        UpdateWidthBounds();
    if (check != TRangeCheck::Go)
        return check == TRangeCheck::Cancelled;
    TEvaluationProcess* input = SelectedInput();
    if (!input)
        return true;
    FInput1 = input;
    // The baseline question comes before the width check, and its answer is used only further
    // down. A refusal sends no request, yet the method still returns true.
    const bool go = ConfirmBaseline(input, CurrentRange());
    if (!m_widthValid) {
        Inform(QStringLiteral("Please insert a valid moving width value!"), InvalidValueCaption());
        return true;
    }
    m_width = WidthValue();
    if (Requests() && go) {
        TSmoothObj settings;
        settings.SmoothType = m_smoothType;
        settings.AvgWidth = m_width;
        settings.Range = CurrentRange();
        Requests()->DlgConfirmedSmoothing(Target(), settings);
    }
    return true;
}

} // namespace kivo
