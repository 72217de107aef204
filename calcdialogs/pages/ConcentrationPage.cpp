/*
 * Holds the state behind the concentrations page and turns it into one calculation request. The
 * row of the method box picks a settings object, and that choice decides whether the ratio field
 * is visible. The factor is kept in three forms: m_ratio judges the entry, m_ratioText is what the
 * user sees, and m_ratioFactor is the number Apply or EditConcentrationCalc last took over.
 * ShowPage has to run before a stored calculation is loaded, because it fills the method box and
 * sets it back to the first row.
 */
#include "calcdialogs/pages/ConcentrationPage.h"

#include "calcdialogs/CalculationController.h"
#include "calcdialogs/pages/ChannelCalcPage.h"
#include "calcdialogs/pages/SharedEntries.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/FormatSettings.h"
#include "core/formats/NumberFormats.h"
#include "engine/kinds/fits/ConcentrationsCalcProcess.h"

namespace kivo {

TConcentrationCalcPageController::TConcentrationCalcPageController(
    ICalculationsView* form, TCalculationController* controller)
    : TBuiltPageController(form, controller)
{
    m_ratio.SetAllowFloat(true);
    m_ratio.SetMinimumValue(-1e99);
    m_ratio.SetMaximumValue(1e99);
    ShowRatioFactor(m_ratioFactor);
    // Box row, array index and enum value are one and the same number; MethodChange depends on
    // this when it uses the row as an index.
    for (size_t i = 0; i < m_calculations.size(); ++i)
        m_calculations[i].ConcentrCalcTypeID = TConcentrCalc(i);
}

void TConcentrationCalcPageController::ShowRatioFactor(double value)
{
    m_ratio.SetValue(value);
    m_ratioText = FormatFloat3Digits(value);
}

void TConcentrationCalcPageController::ReapplyDecimalSeparators()
{
    m_ratio.ReapplyDecimalSeparator(CurrentDecimalSeparator(), m_ratioText);
    Changed();
}

void TConcentrationCalcPageController::ShowPage()
{
    m_ratio.ReapplyDecimalSeparator(CurrentDecimalSeparator(), m_ratioText);
    // Shows the factor last taken over, so text that was typed but never reached Apply is dropped
    // here.
    ShowRatioFactor(m_ratioFactor);
    m_methodBox.Enabled = true;
    if (m_methodBox.Items.isEmpty())
        m_methodBox.Items = TConcentrationsCalcProcess::GetCalcNames();
    // Every showing starts with the difference.
    m_methodBox.Index = 0;
    m_inputBox.Enabled = !(FController && FController->IsChangeMode());
    SelectHeldInput();
    MethodChange();
}

void TConcentrationCalcPageController::MethodChange()
{
    if (!m_methodBox.HasSelection() && !m_methodBox.Items.isEmpty())
        m_methodBox.Index = 0;
    m_selected = m_methodBox.HasSelection() && size_t(m_methodBox.Index) < m_calculations.size()
        ? &m_calculations[size_t(m_methodBox.Index)]
        : nullptr;
    m_ratioVisible = m_selected
        && (m_selected->ConcentrCalcTypeID == CCCALCID_DIV_K_C || m_selected->ConcentrCalcTypeID == CCCALCID_DIV_C_K);
    Changed();
    FormDataChanged();
}

void TConcentrationCalcPageController::MethodSelected(int index)
{
    if (index < 0 || index >= m_methodBox.Items.size())
        return;
    m_methodBox.Index = index;
    MethodChange();
}

void TConcentrationCalcPageController::RatioFactorEntered(const QString& text)
{
    // A bad entry stays on screen as typed; the complaint waits until Apply asks IsValid.
    m_ratio.Validate(text);
    m_ratioText = text;
    Changed();
    FormDataChanged();
}

void TConcentrationCalcPageController::EditConcentrationCalc(TConcentrCalc calculation, double ratioFactor)
{
    m_ratioFactor = ratioFactor;
    ShowRatioFactor(ratioFactor);
    if (size_t(calculation) < m_calculations.size() && int(calculation) < m_methodBox.Items.size())
        m_methodBox.Index = int(calculation);
    MethodChange();
}

bool TConcentrationCalcPageController::Apply()
{
    TEvaluationProcess* input = SelectedInput();
    if (!input)
        return true;
    FInput1 = input;
    if (!Requests() || !m_selected)
        return true;
    // Checked for every calculation, although only the ratios show the field.
    if (!m_ratio.IsValid()) {
        Inform(QStringLiteral("Please insert a valid ratio factor!"), InvalidValueCaption());
        return true;
    }
    m_ratioFactor = m_ratio.FloatValue();
    // The entry rule accepts numbers up to 1e99, so the real upper limit is enforced here: 1000000
    // passes, 1000001 is refused with a message.
    if (m_ratioFactor > MaxRatioFactor) {
        Inform(QStringLiteral("Please insert a ratio factor <= ") + QStringLiteral("1000000") + QStringLiteral(" !"),
            InvalidValueCaption());
        return true;
    }
    m_selected->RatioFactor = m_ratioFactor;
    Requests()->DlgConfirmedConcentration(Target(), *m_selected);
    return true;
}

} // namespace kivo
