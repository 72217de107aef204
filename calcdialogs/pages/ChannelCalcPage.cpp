/*
 * Runs the page on which a two-channel input is combined by a selectable calculation, such as a
 * ratio or a delta F with a negative control. The input decides the chromatics and control entries
 * on offer, and the method decides which of the controls are visible. Choices live in the boxes
 * and in one settings object per calculation, to which m_selected points; Apply gathers them there
 * and sends the request. The control entries must be filled before CalcMethodChange runs, because
 * it relies on the group flag and default indices found while filling.
 */
#include "calcdialogs/pages/ChannelCalcPage.h"

#include "calcdialogs/CalculationController.h"
#include "calcdialogs/pages/SharedEntries.h"
#include "core/GlobalPaths.h"
#include "core/ReaderRegistry.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/FormatSettings.h"
#include "core/formats/NumberFormats.h"
#include "data/rules/ParameterList.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/ChannelCalcProcess.h"
#include "model/PlateLayout.h"

#include <cmath>

namespace kivo {

TChannelCalcPageController::TChannelCalcPageController(ICalculationsView* form, TCalculationController* controller)
    : TBuiltPageController(form, controller)
{
    m_ratio.SetAllowFloat(true);
    // The bounds are wide enough to leave the field practically unlimited; the upper limit that
    // matters is tested in Apply, with its own message.
    m_ratio.SetMinimumValue(-1e99);
    m_ratio.SetMaximumValue(1e99);
    // An unreadable or missing multiplier of the run counts as 1.
    TProcessChain* chain = controller ? controller->Chain() : nullptr;
    double value = 1.0;
    if (IsChainReady(chain) && chain->GetParameters() && chain->GetParameters()->GetDoubleValue(SP_RatioMult, 0, value)
        && std::isfinite(value))
        m_defaultRatio = value;
    ShowRatioFactor(m_defaultRatio);
}

void TChannelCalcPageController::ShowRatioFactor(double value)
{
    // Value and text are set together because the text is what gets read again when the decimal
    // separator changes.
    m_ratio.SetValue(value);
    m_ratioText = FormatFloat3Digits(value);
}

void TChannelCalcPageController::FillInputList(TProcessCaptionList list)
{
    // An empty list leaves the present inputs and selection alone; a list that only becomes empty
    // through the filter below does replace them.
    if (list.empty())
        return;
    std::erase_if(list, [](const auto& entry) { return !entry.second || entry.second->GetChannelCount() != 2; });
    FInputList = std::move(list);
    FInput1 = nullptr;
    FillInputBox();
    InputChange();
}

void TChannelCalcPageController::InputSelected(int index)
{
    if (!m_inputBox.Enabled || index < 0 || index >= m_inputBox.Items.size())
        return;
    m_inputBox.Index = index;
    InputChange();
}

void TChannelCalcPageController::InputChange()
{
    FInput1 = SelectedInput();
    FillChromatics(FInput1);
    FillNegControls();
    Changed();
    FormDataChanged(FInput1);
}

void TChannelCalcPageController::FillChromatics(const TEvaluationProcess* process)
{
    m_chromBox.Items.clear();
    m_chromBox.Index = -1;
    const int count = process ? int(process->GetChromaticFilterTexts(QStringLiteral("A")).size()) : 0;
    // With fewer than two chromatics there is nothing to choose: the box stays hidden and empty,
    // and Apply then uses index 0.
    m_chromBox.Visible = count >= 2;
    if (!m_chromBox.Visible)
        return;
    const bool extended = IsExtendedReaderInUse();
    for (int i = 0; i < count; ++i) {
        QString text = process->GetChromaticFilterText(QStringLiteral("A"), i);
        // The number shown is 1-based, so the entry at index 2 ends in " [3]", while the index
        // stored stays 0-based.
        if (extended)
            text += QStringLiteral(" [") + QString::number(i + 1) + QLatin1Char(']');
        m_chromBox.Items << text;
    }
    m_chromBox.Index = 0;
}

void TChannelCalcPageController::FillNegControls()
{
    // Taken before the box is cleared, so that the user's choice can be found again among the new
    // entries.
    const QString remembered = m_negBox.Text();
    m_negBox.Items.clear();
    m_negBox.Index = -1;
    m_severalGroups = false;
    m_negEntries = GetContentList(FInput1, m_groupHandling > 0, m_severalGroups);
    m_firstBlank = -1;
    m_firstNegControl = -1;
    for (size_t i = 0; i < m_negEntries.size(); ++i) {
        const TContentObj& entry = m_negEntries[i];
        m_negBox.Items << entry.Name();
        // An entry without content counts as a sample, so it can't become the default control or
        // blank.
        const TContentID id = entry.Content ? entry.Content->ContentId() : CONTID_SAMPLE;
        if (id == CONTID_NEGCONTROL && m_firstNegControl < 0)
            m_firstNegControl = int(i);
        if (id == CONTID_BLANK && m_firstBlank < 0)
            m_firstBlank = int(i);
    }
    SelectDefaultNegControl();
    // Compared in both directions because a group suffix may have come or gone: a remembered "NC"
    // finds "NC G1", and "NC G1" finds "NC". The first match wins over the default; without a
    // match the default stays.
    if (!remembered.isEmpty()) {
        for (int i = 0; i < m_negBox.Items.size(); ++i)
            if (m_negBox.Items[i].contains(remembered) || remembered.contains(m_negBox.Items[i])) {
                m_negBox.Index = i;
                break;
            }
    }
}

void TChannelCalcPageController::SelectDefaultNegControl()
{
    if (m_negBox.Items.isEmpty())
        return;
    // The first entry serves unless delta F is selected, which prefers the first negative control,
    // then the first blank. With a sample, a blank and a negative control in that order, delta F
    // picks index 2 and the ratio index 0.
    m_negBox.Index = 0;
    if (m_selected && m_selected->ChannelCalcTypeID == CHCALCID_DELTAF) {
        if (m_firstNegControl >= 0)
            m_negBox.Index = m_firstNegControl;
        else if (m_firstBlank >= 0)
            m_negBox.Index = m_firstBlank;
    }
}

void TChannelCalcPageController::CalcMethodChange()
{
    m_negBox.Visible = false;
    m_ratioVisible = false;
    m_groupHandlingVisible = false;
    m_picturesVisible = false;
    if (!m_methodBox.HasSelection() && !m_methodBox.Items.isEmpty())
        m_methodBox.Index = 0;
    // Box items and m_calculations run in parallel, so the index fits both. The pointer stays good
    // because ShowPage fills the vector only while it is empty.
    m_selected = m_methodBox.HasSelection() ? &m_calculations[size_t(m_methodBox.Index)] : nullptr;
    if (m_selected && m_selected->ChannelCalcTypeID == CHCALCID_RATIO) {
        m_ratioVisible = true;
        // With an unreadable entry the calculation keeps the factor it had.
        if (m_ratio.IsValid())
            m_selected->RatioFactor = m_ratio.FloatValue();
    } else if (m_selected && m_selected->ChannelCalcTypeID == CHCALCID_DELTAF) {
        m_negBox.Visible = true;
        m_selected->IgnoreGroups = true;
        // Handling 0 clears both flags, 1 sets EachGroup and 2 sets IgnoreGroups.
        if (m_severalGroups) {
            m_groupHandlingVisible = true;
            m_selected->IgnoreGroups = m_groupHandling == 2;
            m_selected->EachGroup = m_groupHandling == 1;
        }
        m_picturesVisible = true;
    }
    // A change of method returns the control to its default, even if the user had picked another
    // entry.
    SelectDefaultNegControl();
    Changed();
    FormDataChanged();
}

void TChannelCalcPageController::ReapplyDecimalSeparators()
{
    m_ratio.ReapplyDecimalSeparator(CurrentDecimalSeparator(), m_ratioText);
    Changed();
}

void TChannelCalcPageController::ShowPage()
{
    m_ratio.ReapplyDecimalSeparator(CurrentDecimalSeparator(), m_ratioText);
    m_chromBox.Enabled = true;
    m_methodBox.Enabled = true;
    // Built on the first showing only, so later showings find the settings each calculation
    // already holds. Without a chain the types are asked for with MESSID_UNDEF.
    if (m_calculations.empty()) {
        TMessTypID measType = MESSID_UNDEF;
        TProcessChain* chain = FController ? FController->Chain() : nullptr;
        if (chain && chain->GetParameters())
            chain->GetParameters()->GetMessTypIdValue(SP_MeasTyp, 0, measType);
        for (TChannelCalc type : TChannelCalcProcess::GetCalcTypes(measType)) {
            TChannelCalcObj calculation;
            calculation.ChannelCalcTypeID = type;
            calculation.RatioFactor = m_defaultRatio;
            m_calculations.push_back(calculation);
            m_methodBox.Items << calculation.GetCalcCaption();
        }
    }
    // Every showing starts with the first calculation.
    m_methodBox.Index = m_methodBox.Items.isEmpty() ? -1 : 0;
    m_selected = m_methodBox.HasSelection() ? &m_calculations.front() : nullptr;
    // In change mode the input is fixed: InputSelected ignores requests while the box is disabled.
    m_inputBox.Enabled = !(FController && FController->IsChangeMode());
    SelectHeldInput();
    FillNegControls();
    CalcMethodChange();
    if (m_selected)
        ShowRatioFactor(m_selected->RatioFactor);
    Changed();
}

void TChannelCalcPageController::MethodSelected(int index)
{
    if (index < 0 || index >= m_methodBox.Items.size())
        return;
    m_methodBox.Index = index;
    CalcMethodChange();
}

void TChannelCalcPageController::ChromaticSelected(int index)
{
    if (index < 0 || index >= m_chromBox.Items.size())
        return;
    m_chromBox.Index = index;
    FormDataChanged();
}

void TChannelCalcPageController::NegControlSelected(int index)
{
    if (index < 0 || index >= m_negBox.Items.size())
        return;
    m_negBox.Index = index;
    FormDataChanged();
}

void TChannelCalcPageController::GroupHandlingSelected(int index)
{
    if (index < 0 || index > 2)
        return;
    // Set before the refill, which reads it. The selected calculation gets its flags later, in
    // CalcMethodChange or Apply.
    m_groupHandling = index;
    // The entries lose or regain their group suffix.
    FillNegControls();
    Changed();
    FormDataChanged();
}

void TChannelCalcPageController::RatioFactorEntered(const QString& text)
{
    m_ratio.Validate(text);
    // Kept as typed, even when invalid, so that a new decimal separator can be applied to the same
    // text.
    m_ratioText = text;
    FormDataChanged();
}

void TChannelCalcPageController::EditChannelCalc(TChannelCalc calculation, int32_t chromaticNumber, bool ignoreGroups,
    bool eachGroup, const QString& negControlContent, const QString& negControlGroup, double ratioFactor)
{
    for (size_t i = 0; i < m_calculations.size(); ++i)
        if (m_calculations[i].ChannelCalcTypeID == calculation)
            m_methodBox.Index = int(i);
    // Must run before the given values are stored, because it writes the ratio field and the group
    // flags into the selected calculation and would overwrite them.
    CalcMethodChange();
    if (m_selected) {
        m_selected->RatioFactor = ratioFactor;
        ShowRatioFactor(ratioFactor);
    }
    FillChromatics(FInput1);
    if (m_selected) {
        m_selected->IgnoreGroups = ignoreGroups;
        m_selected->EachGroup = eachGroup;
        m_selected->NegControlContent = negControlContent;
        m_selected->NegControlGroup = negControlGroup;
        m_selected->ChromNr = chromaticNumber;
    }
    // EachGroup takes precedence when both flags are set: true and true give 1, only ignoreGroups
    // gives 2, neither gives 0.
    const int handling = eachGroup ? 1 : ignoreGroups ? 2 : 0;
    if (handling != m_groupHandling) {
        m_groupHandling = handling;
        FillNegControls();
    }
    // Searched after the refill, since that rebuilds the entries. Name and group must both match;
    // otherwise the selection stays as it is.
    for (size_t i = 0; i < m_negEntries.size(); ++i) {
        const TContentObj& entry = m_negEntries[i];
        if (entry.Content && entry.Content->Name() == negControlContent && entry.GroupName == negControlGroup) {
            m_negBox.Index = int(i);
            break;
        }
    }
    // A number outside the list shows the first chromatic: with two items, 2 becomes index 0.
    if (m_chromBox.Visible)
        m_chromBox.Index = chromaticNumber >= 0 && chromaticNumber < m_chromBox.Items.size() ? chromaticNumber : 0;
    m_chromIndex = m_chromBox.Visible ? m_chromBox.Index : 0;
    Changed();
}

bool TChannelCalcPageController::Apply()
{
    TEvaluationProcess* input = SelectedInput();
    // Each path returns true, also those that send nothing; a refused factor shows only in its
    // message.
    if (!input || !Requests() || !m_selected)
        return true;
    FInput1 = input;
    m_chromIndex = m_chromBox.Visible && m_chromBox.HasSelection() ? m_chromBox.Index : 0;
    // Checked for every calculation, although only the ratio shows the field.
    if (!m_ratio.IsValid()) {
        Inform(QStringLiteral("Please insert a valid ratio factor!"), InvalidValueCaption());
        return true;
    }
    const double factor = m_ratio.FloatValue();
    // A factor equal to the limit is accepted.
    if (factor > MaxRatioFactor) {
        Inform(QStringLiteral("Please insert a ratio factor <= ") + QStringLiteral("1000000") + QStringLiteral(" !"),
            InvalidValueCaption());
        return true;
    }
    m_selected->RatioFactor = factor;
    if (m_negBox.Visible && m_negBox.HasSelection()) {
        const TContentObj& entry = m_negEntries[size_t(m_negBox.Index)];
        // The content's own name and the group are stored apart, not the displayed text, because
        // EditChannelCalc finds the entry again by these two.
        m_selected->NegControlContent = entry.Content ? entry.Content->Name() : entry.Name();
        m_selected->NegControlGroup = entry.GroupName;
        if (m_severalGroups) {
            m_selected->IgnoreGroups = m_groupHandling == 2;
            m_selected->EachGroup = m_groupHandling == 1;
        }
    }
    m_selected->ChromNr = m_chromIndex;
    Requests()->DlgConfirmedChannelCalc(Target(), *m_selected);
    return true;
}

} // namespace kivo
