/*
 * Edits the settings of a standard curve fit: method, log axes, group, dilution and, for dose
 * response, fixed bottom and top. The controls hold the user's state and m_settings the working
 * copy; the fit method goes into the copy at once, the rest mostly in Apply. ShowPage fills the
 * boxes and resets to the first method, so LoadSettings must come after it for its values to stay.
 * Changes of method or axes also decide which other controls are visible or enabled.
 */
#include "calcdialogs/pages/StdCalcPage.h"

#include "calcdialogs/CalculationController.h"
#include "core/formats/FormatSettings.h"
#include "data/ProcessManagerInterface.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "model/PlateLayout.h"

#include <cmath>

namespace kivo {

namespace {

// Returns null while there is no ready chain or no plate manager, so callers have to check the
// result.
const TPlate* FirstPlate(TCalculationController* controller)
{
    TProcessChain* chain = controller ? controller->Chain() : nullptr;
    if (!IsChainReady(chain) || !chain->PlateManager())
        return nullptr;
    return chain->PlateManager()->GetPlate(0);
}

} // namespace

// ---- TFixedBottomTop

TFixedBottomTop::TFixedBottomTop()
{
    for (TNumberEntryRule* rule : {&m_bottom, &m_top}) {
        rule->SetAllowFloat(true);
        rule->SetMinimumValue(-1e99);
        rule->SetMaximumValue(1e99);
    }
    Switch.Visible = false;
    Show(1, 1);
}

void TFixedBottomTop::Read(double& bottom, double& top) const
{
    // NaN stands for "not fixed", and each limit is judged on its own. Bottom 5 with an invalid
    // top fixes only the bottom; bottom 5 with top 5 fixes neither.
    bottom = m_bottom.IsValid() ? m_bottom.FloatValue() : std::nan("");
    top = m_top.IsValid() ? m_top.FloatValue() : std::nan("");
    // A fixed bottom must lie below a fixed top, otherwise neither is fixed.
    if (!std::isnan(bottom) && !std::isnan(top) && bottom >= top) {
        bottom = std::nan("");
        top = std::nan("");
    }
}

void TFixedBottomTop::ReapplyDecimalSeparator(QChar separator)
{
    // The rules get the texts as entered, because these are what has to be read with the new
    // separator.
    m_bottom.ReapplyDecimalSeparator(separator, m_bottomText);
    m_top.ReapplyDecimalSeparator(separator, m_topText);
}

void TFixedBottomTop::Show(double bottom, double top)
{
    // Rule and text are set together, so that Read returns the same numbers the fields display.
    m_bottom.SetValue(bottom);
    m_top.SetValue(top);
    m_bottomText = m_bottom.FormatFloat(bottom);
    m_topText = m_top.FormatFloat(top);
}

void TFixedBottomTop::BottomEntered(const QString& text)
{
    m_bottom.Validate(text);
    // The text is kept as typed even when the rule rejects it; Read then treats this limit as not
    // fixed.
    m_bottomText = text;
}

void TFixedBottomTop::TopEntered(const QString& text)
{
    m_top.Validate(text);
    m_topText = text;
}

// ---- TStdCalcPageController

TStdCalcPageController::TStdCalcPageController(ICalculationsView* form, TCalculationController* controller)
    : TBuiltPageController(form, controller)
{
    m_groupBox.Visible = false;
    // Without a ready chain the plate cannot be asked and the radios keep their initial state;
    // ShowPage asks about the dilution again.
    if (IsChainReady(controller ? controller->Chain() : nullptr)) {
        m_dilution.Visible = PlateHasDilutedContent();
        SyncLogRadios();
    }
}

bool TStdCalcPageController::PlateHasDilutedContent() const
{
    const TPlate* plate = FirstPlate(FController);
    return plate && plate->HasDilutedContent();
}

// Copies from the settings to the radios; the opposite direction is left to Apply. LogScaleChanged
// then adapts the line through zero.
void TStdCalcPageController::SyncLogRadios()
{
    m_xLog = m_settings.XValuesLog ? 1 : 0;
    m_yLog = m_settings.YValuesLog ? 1 : 0;
    LogScaleChanged();
}

void TStdCalcPageController::LogScaleChanged()
{
    // A line through zero only on two linear axes.
    m_forceZero.Enabled = m_xLog == 0 && m_yLog == 0;
    if (!m_forceZero.Enabled)
        m_forceZero.Checked = false;
    DataChanged();
}

void TStdCalcPageController::SetLogScales(bool logX, bool logY)
{
    // The settings are written first because SyncLogRadios takes the radios from them.
    m_settings.XValuesLog = logX;
    m_settings.YValuesLog = logY;
    SyncLogRadios();
}

void TStdCalcPageController::FitMethodChanged()
{
    // Box entries and m_fitTypes run in parallel. The type must be set before the lines below,
    // which ask the settings for the resulting fit type.
    if (m_methodBox.HasSelection() && size_t(m_methodBox.Index) < m_fitTypes.size())
        m_settings.SetFitTypeClass(m_fitTypes[size_t(m_methodBox.Index)]);
    m_forceZero.Visible = m_settings.GetFitType() == ftLinReg;
    SetFitParamsVisible(m_settings.GetFitType() == ftDoseResp);
}

void TStdCalcPageController::SetFitParamsVisible(bool visible)
{
    // Only the visibility changes. The switch may stay checked under another method, which is why
    // Apply checks the fit type as well.
    m_fixed.Switch.Visible = visible;
    FitParamClick();
}

void TStdCalcPageController::FitParamClick()
{
    // The fields follow the switch (Switch.Checked); the widget reads it.
    DataChanged();
}

void TStdCalcPageController::ReapplyDecimalSeparators()
{
    m_fixed.ReapplyDecimalSeparator(CurrentDecimalSeparator());
    Changed();
}

void TStdCalcPageController::ShowPage()
{
    TProcessChain* chain = FController ? FController->Chain() : nullptr;
    if (!IsChainReady(chain))
        return;
    m_dilution.Visible = PlateHasDilutedContent();
    m_fixed.ReapplyDecimalSeparator(CurrentDecimalSeparator());
    m_groupBox.Visible = false;

    // The fit methods are listed once; later showings reuse the entries and only reset the
    // selection.
    if (m_methodBox.Items.isEmpty()) {
        m_fitTypes = TStandardsCalcProcess::GetAvailableFitTypes();
        for (const TFitTypeClass& fitType : m_fitTypes)
            m_methodBox.Items << fitType.Caption;
    }
    // Every showing starts at the first fit method.
    if (!m_methodBox.Items.isEmpty()) {
        m_methodBox.Index = 0;
        m_settings.SetFitTypeClass(m_fitTypes.front());
    }

    m_groupBox.Enabled = false;
    // While a process is edited its input is locked. If it is a fit with several groups, the box
    // offers those that have results, with "-" standing for no particular group.
    if (FEditedProcess) {
        if (const auto* edited = dynamic_cast<const TFitCalcProcess*>(FEditedProcess);
            edited && edited->GetGroupCount() > 1) {
            m_groupBox.Items = QStringList {QStringLiteral("-")};
            for (int i = 0; i < edited->GetGroupCount(); ++i)
                if (edited->GroupHasResults(i))
                    m_groupBox.Items << edited->GetGroupName(i);
            m_groupBox.Index = 0;
            m_groupBox.Enabled = true;
            m_groupBox.Visible = true;
        }
        m_inputBox.Enabled = false;
    } else {
        m_inputBox.Enabled = true;
    }
    SelectHeldInput();
    m_toggle = m_settings.Toggle;
    m_fixed.Switch.Checked = false;
    // From here on the axis and switch handlers report changes; before the first showing they only
    // store the value.
    m_shown = true;
    // With an input and a plate this decides the group box anew, replacing entries made above.
    FillGroupsFromPlate();
    FitMethodChanged();
}

void TStdCalcPageController::FillGroupsFromPlate()
{
    const TPlate* plate = FirstPlate(FController);
    if (!FInput1 || !plate)
        return;
    // A choice needs at least two groups. Groups without standards are left out, so a box index is
    // no plate group index and the group is identified by its name.
    if (plate->GroupCount() < 2) {
        m_groupBox.Visible = false;
        return;
    }
    m_groupBox.Visible = true;
    m_groupBox.Items = QStringList {QStringLiteral("-")};
    for (int i = 0; i < plate->GroupCount(); ++i)
        if (plate->GetGroup(i)->HasContentType(CONTID_STANDARD))
            m_groupBox.Items << plate->GetGroup(i)->Name();
    m_groupBox.Index = 0;
    m_groupBox.Enabled = true;
}

void TStdCalcPageController::FitMethodSelected(int index)
{
    if (index < 0 || index >= m_methodBox.Items.size())
        return;
    m_methodBox.Index = index;
    FitMethodChanged();
}

void TStdCalcPageController::XLogSelected(int index)
{
    m_xLog = index == 1 ? 1 : 0;
    if (m_shown)
        LogScaleChanged();
}

void TStdCalcPageController::YLogSelected(int index)
{
    m_yLog = index == 1 ? 1 : 0;
    if (m_shown)
        LogScaleChanged();
}

void TStdCalcPageController::ForceThroughZeroClicked(bool checked)
{
    // With a logarithmic axis the box is disabled and a click must not set what LogScaleChanged
    // cleared.
    if (!m_forceZero.Enabled)
        return;
    m_forceZero.Checked = checked;
    DataChanged();
}

void TStdCalcPageController::UseDilutionClicked(bool checked)
{
    m_dilution.Checked = checked;
    DataChanged();
}

void TStdCalcPageController::ToggleClicked(bool checked)
{
    m_toggle = checked;
    DataChanged();
}

void TStdCalcPageController::GroupSelected(int index)
{
    if (!m_groupBox.Enabled || index < 0 || index >= m_groupBox.Items.size())
        return;
    m_groupBox.Index = index;
    DataChanged();
}

void TStdCalcPageController::FitParamClicked(bool checked)
{
    m_fixed.Switch.Checked = checked;
    if (m_shown)
        FitParamClick();
}

void TStdCalcPageController::BottomEntered(const QString& text)
{
    m_fixed.BottomEntered(text);
    DataChanged();
}

void TStdCalcPageController::TopEntered(const QString& text)
{
    m_fixed.TopEntered(text);
    DataChanged();
}

void TStdCalcPageController::EcIcSelected(int index)
{
    m_ecIc = index == 1 ? 1 : 0;
    DataChanged();
}

bool TStdCalcPageController::Apply()
{
    // These three are stored even when a missing method or input ends the call below without
    // firing anything.
    m_settings.XValuesLog = m_xLog == 1;
    m_settings.YValuesLog = m_yLog == 1;
    m_settings.Toggle = m_toggle;
    if (!m_methodBox.HasSelection() || size_t(m_methodBox.Index) >= m_fitTypes.size())
        return true;
    m_settings.SetFitTypeClass(m_fitTypes[size_t(m_methodBox.Index)]);
    TEvaluationProcess* input = SelectedInput();
    if (!input)
        return true;
    FInput1 = input;

    const bool doseResponse = m_settings.GetFitType() == ftDoseResp;
    // Cleared first so that limits from an earlier Apply or LoadSettings do not survive a switch
    // turned off or a change of method.
    m_settings.Bottom = std::nan("");
    m_settings.Top = std::nan("");
    if (m_fixed.Switch.Checked && doseResponse)
        m_fixed.Read(m_settings.Bottom, m_settings.Top);
    // A hidden group box leaves the group as it was.
    if (m_groupBox.Visible && m_groupBox.HasSelection())
        m_settings.UseResultOfGroup = m_groupBox.Text() == QStringLiteral("-") ? QString() : m_groupBox.Text();
    // For other fit types the stored index stays as it was.
    if (doseResponse)
        m_settings.ECNameIndex = m_ecIc;
    m_settings.UseDilutionFactor = m_dilution.Checked;
    m_settings.ForceTroughZero = m_forceZero.Checked;
    if (Requests())
        Requests()->DlgConfirmedStandardsCalc(Target(), m_settings);
    return true;
}

void TStdCalcPageController::LoadSettings(const TStdCalcObj& settings)
{
    m_settings = settings;
    // Set before FitMethodChanged, whose notification makes the widget read the switch.
    m_fixed.Switch.Checked = settings.HasFixedBottomTop();
    SyncLogRadios();
    // An unknown caption gives -1. The settings then keep their loaded fit type, but Apply fires
    // nothing until a method is selected.
    m_methodBox.Index = int(m_methodBox.Items.indexOf(settings.GetFitCaption()));
    if (m_methodBox.HasSelection())
        FitMethodChanged();
    if (m_groupBox.Visible) {
        // An empty group name is listed as "-". A group missing from the box leaves the current
        // selection, and Apply would write that one.
        const int index = int(m_groupBox.Items.indexOf(
            settings.UseResultOfGroup.isEmpty() ? QStringLiteral("-") : settings.UseResultOfGroup));
        if (index >= 0)
            m_groupBox.Index = index;
    }
    m_dilution.Checked = settings.UseDilutionFactor;
    m_forceZero.Checked = settings.ForceTroughZero;
    m_toggle = settings.Toggle;
    // Without fixed limits the fields keep their previous numbers instead of showing NaN.
    if (m_fixed.Switch.Checked)
        m_fixed.Show(settings.Bottom, settings.Top);
    m_ecIc = settings.ECNameIndex == 1 ? 1 : 0;
    DataChanged();
}

} // namespace kivo
