/*
 * Runs the enzyme kinetics page: input, wavelength, range, equation, slope type, dilutions and
 * extinction coefficients. Edits of dilutions and coefficients go straight into m_settings, while
 * the other choices stay in their boxes until Apply copies them over and sends the request. A
 * change of input refills the wavelengths and groups and then fits the per-group lists to the new
 * groups. Most handlers end in DataChanged, which tells the dialog. LoadSettings expects ShowPage
 * to have filled the boxes and an input to be chosen.
 */
#include "calcdialogs/pages/EnzymKinPage.h"

#include "calcdialogs/CalculationController.h"
#include "calcdialogs/pages/PageLists.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/ReaderRegistry.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/FormatSettings.h"
#include "data/ProcessManagerInterface.h"
#include "data/rules/ParameterList.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "model/Parameter.h"
#include "model/PlateLayout.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

void ShowInvalidCoefficient()
{
    Stop(QStringLiteral("Please enter a valid exctiction coefficient > 0!"),
        QStringLiteral("Invalid Exctinction Coefficient"));
}

} // namespace

TEnzymKinPageController::TEnzymKinPageController(ICalculationsView* form, TCalculationController* controller)
    : TRangePageController(form, controller, 1, TRangePolicy::Follow)
{
    for (TNumberEntryRule* rule : {&m_dilution, &m_coeff}) {
        rule->SetAllowFloat(true);
        // The rule lets 0 through for both fields; the stricter demand on the coefficient is made
        // in CoefficientValid.
        rule->SetMinimumValue(0);
        rule->SetMaximumValue(1.7e99);
    }
    ShowNumber(m_dilution, m_dilutionText, 0);
    ShowNumber(m_coeff, m_coeffText, 0);
    m_wavelengthBox.Visible = false;
    m_dilGroupBox.Enabled = false;
    m_dilForEach.Visible = false;
    m_coeffGroupBox.Enabled = false;
    m_coeffForEach.Visible = false;
    m_dilGroupBox.Visible = false;
    m_coeffGroupBox.Visible = false;
}

// Sets rule and text together, so the value that is checked and the text on screen cannot drift
// apart.
void TEnzymKinPageController::ShowNumber(TNumberEntryRule& rule, QString& text, double value)
{
    rule.SetValue(value);
    text = rule.FormatFloat(value);
}

void TEnzymKinPageController::DataChanged()
{
    Changed();
    // Reports only for the page being shown, and stays silent while InputChanged runs, since the
    // refills inside it would otherwise each send a report.
    if (!m_inputChanging && FController && FController->CurrentPage() == this)
        FController->DataChanged();
}

void TEnzymKinPageController::ReapplyDecimalSeparators()
{
    m_dilution.ReapplyDecimalSeparator(CurrentDecimalSeparator(), m_dilutionText);
    m_coeff.ReapplyDecimalSeparator(CurrentDecimalSeparator(), m_coeffText);
    Changed();
}

void TEnzymKinPageController::ShowPage()
{
    TProcessChain* chain = FController ? FController->Chain() : nullptr;
    if (!IsChainReady(chain))
        return;
    m_dilution.ReapplyDecimalSeparator(CurrentDecimalSeparator(), m_dilutionText);
    m_coeff.ReapplyDecimalSeparator(CurrentDecimalSeparator(), m_coeffText);
    FillRanges(true);
    if (m_methodBox.Items.isEmpty())
        for (const char* name : EnzymEquationNames)
            m_methodBox.Items << QString::fromUtf8(name);
    // Apply casts the row to TEnzymEquations, so the names must stand in enum order. A stored
    // equation has to be put back by LoadSettings after this reset.
    m_methodBox.Index = 0;
    m_settings.EnzymEquation = EE_MICHAELIS;
    if (m_slopeBox.Items.isEmpty()) {
        m_slopeTypes = GetSlopeTypeEntries();
        for (const TSlopeTypeObj& type : m_slopeTypes)
            m_slopeBox.Items << type.Name;
    }
    // Uses the number of the default type as the row, which relies on the entries being listed in
    // enum order.
    m_slopeBox.Index = int(DefaultSlopeType());
    ShowInput1();
    // The input may have been chosen by number since the list came: its wavelengths and groups.
    InputChanged();
    // The unit parameter is just a starting value; a unit already held in the settings from an
    // earlier Apply or a loaded calculation is kept.
    if (m_settings.UnitString.isEmpty() && chain->GetParameters())
        if (const TParameter* unit = chain->GetParameters()->GetParameter(SP_ConcUnit)) {
            QString text;
            if (unit->GetStringValue(text, 0))
                m_unit = m_settings.UnitString = text;
        }
    SyncDilutions();
    SyncCoefficientCount();
    CoeffModeChanged();
    ShowCoefficient();
    UpdateGroupControls(TGroupControls::All);
}

// Rebuilds what depends on the input. The groups must be known before the two Sync calls, because
// these size the per-group values by m_groups.
void TEnzymKinPageController::InputChanged()
{
    // The dialog hears of it once, through the base (which keeps a refill after Apply quiet).
    m_inputChanging = true;
    m_groups.clear();
    TEvaluationProcess* input = SelectedInput();
    if (!input) {
        FInput1 = nullptr;
    } else {
        FInput1 = input;
        FillWavelengths();
        m_groups = GetGroupList(input);
        if (SeveralGroups()) {
            const int previous = m_dilGroupBox.Index;
            QStringList names;
            for (const TGroup* group : m_groups)
                names << group->Name();
            m_dilGroupBox.Items = names;
            m_coeffGroupBox.Items = names;
            // Keeps the chosen group row if the new input still has it: row 2 survives with three
            // groups, but goes back to 0 with two.
            m_dilGroupBox.Index = previous >= 0 && previous < names.size() ? previous : 0;
            m_coeffGroupBox.Index = m_dilGroupBox.Index;
        }
        // A one-group input after a several-group one keeps no per-group values either.
        SyncDilutions();
        SyncCoefficientCount();
    }
    // Cleared before the base runs, so that a DataChanged reached from there is passed on.
    m_inputChanging = false;
    TRangePageController::InputChanged();
}

void TEnzymKinPageController::RangeSelected()
{
    DataChanged();
}

void TEnzymKinPageController::FillWavelengths()
{
    m_selectedEntry = -1;
    m_wavelengthBox.Items.clear();
    if (!FInput1) {
        m_wavelengthBox.Visible = false;
    } else {
        m_wavelengthBox.Visible = true;
        m_entries = GetWavelengthEntries(FInput1, IsExtendedReaderInUse());
        // A single wavelength leaves nothing to choose: the box stays empty and disabled with no
        // row, and Apply then sends an empty channel name and -1.
        m_wavelengthBox.Enabled = m_entries.size() > 1;
        if (m_wavelengthBox.Enabled) {
            for (const TWavelengthEntry& entry : m_entries)
                m_wavelengthBox.Items << entry.Text;
            if (!m_wavelengthBox.HasSelection())
                m_wavelengthBox.Index = 0;
        } else {
            m_wavelengthBox.Index = -1;
        }
    }
    WavelengthChanged();
}

void TEnzymKinPageController::WavelengthChanged()
{
    m_selectedEntry = m_wavelengthBox.HasSelection() ? m_wavelengthBox.Index : -1;
    DataChanged();
}

void TEnzymKinPageController::WavelengthSelected(int index)
{
    if (!m_wavelengthBox.Enabled || index < 0 || index >= m_wavelengthBox.Items.size())
        return;
    m_wavelengthBox.Index = index;
    WavelengthChanged();
}

// Fits the stored dilutions to the groups at hand. Per-group values are carried over by group
// name, not by position: with A=2 and B=5 stored, an input with groups B and C gets 5 and 1.
// Coming from a shared value there are no stored names, so each group starts at 1.
void TEnzymKinPageController::SyncDilutions()
{
    if (SeveralGroups() && m_dilForEach.Checked) {
        TDArray dilutions(m_groups.size(), 1.0);
        TSArray names;
        for (size_t g = 0; g < m_groups.size(); ++g) {
            names.push_back(m_groups[g]->Name());
            for (size_t i = 0; i < m_settings.DilutionGroups.size() && i < m_settings.EnzymeDilutions.size(); ++i)
                if (m_settings.DilutionGroups[i] == names.back())
                    dilutions[g] = m_settings.EnzymeDilutions[i];
        }
        // Replaced only now, because the loop above still reads the old lists.
        m_settings.EnzymeDilutions = dilutions;
        m_settings.DilutionGroups = names;
        ShowDilution();
    } else {
        m_settings.DilutionGroups.clear();
        if (m_settings.EnzymeDilutions.empty())
            m_settings.EnzymeDilutions.push_back(1.0);
        // Going back to one shared value keeps that of the first group and drops the rest.
        m_settings.EnzymeDilutions.resize(1);
        ShowNumber(m_dilution, m_dilutionText, m_settings.EnzymeDilutions.front());
    }
}

void TEnzymKinPageController::SyncCoefficientCount()
{
    // There is at least one factor even without groups, as CoefficientEntered then writes to slot
    // 0.
    m_settings.SetCoeffCount(m_groups.empty() ? 1 : int(m_groups.size()));
    ShowCoefficient();
}

void TEnzymKinPageController::ShowDilution()
{
    if (m_dilGroupBox.HasSelection() && size_t(m_dilGroupBox.Index) < m_settings.EnzymeDilutions.size())
        ShowNumber(m_dilution, m_dilutionText, m_settings.EnzymeDilutions[size_t(m_dilGroupBox.Index)]);
}

void TEnzymKinPageController::ShowCoefficient()
{
    // With calculated coefficients the field keeps its last text, since the stored factors are not
    // what will be used.
    if (!m_entered)
        return;
    const int index = m_coeffGroupBox.HasSelection() ? m_coeffGroupBox.Index : 0;
    ShowNumber(m_coeff, m_coeffText, m_settings.GetCoeffFactor(index));
}

void TEnzymKinPageController::DilutionEntered(const QString& text)
{
    m_dilution.Validate(text);
    m_dilutionText = text;
    // Invalid text stays visible, but the stored dilution keeps its last valid value.
    if (m_dilution.IsValid()) {
        const double value = m_dilution.FloatValue();
        // A shared value is a list of one element, so a row past 0 falls through to the first
        // element instead of writing beyond the end.
        if (SeveralGroups() && m_dilGroupBox.HasSelection()
            && size_t(m_dilGroupBox.Index) < m_settings.EnzymeDilutions.size())
            m_settings.EnzymeDilutions[size_t(m_dilGroupBox.Index)] = value;
        else if (!m_settings.EnzymeDilutions.empty())
            m_settings.EnzymeDilutions.front() = value;
    }
    DataChanged();
}

void TEnzymKinPageController::DilutionGroupSelected(int index)
{
    if (!m_dilGroupBox.Enabled || index < 0 || index >= m_dilGroupBox.Items.size())
        return;
    m_dilGroupBox.Index = index;
    ShowDilution();
    Changed();
}

void TEnzymKinPageController::DilutionForEachGroupClicked(bool checked)
{
    m_dilForEach.Checked = checked;
    UpdateGroupControls(TGroupControls::Dilution);
}

// Zero passes the number rule but is no usable coefficient, hence the extra comparison.
bool TEnzymKinPageController::CoefficientValid() const
{
    return m_coeff.IsValid() && m_coeff.FloatValue() > 0;
}

void TEnzymKinPageController::CoefficientEntered(const QString& text)
{
    if (!m_entered)
        return;
    m_coeff.Validate(text);
    m_coeffText = text;
    // The stored factors stay untouched and the dialog gets no data change; just the page is
    // refreshed to show the text.
    if (!CoefficientValid()) {
        ShowInvalidCoefficient();
        Changed();
        return;
    }
    const double value = m_coeff.FloatValue();
    // Without a per-group choice the value goes into each slot, so three groups all get the same
    // factor. LoadSettings later recognises a shared coefficient by this equality.
    if (m_groups.empty())
        m_settings.SetCoeffFactor(0, value);
    else if (m_coeffForEach.Checked && m_coeffGroupBox.HasSelection())
        m_settings.SetCoeffFactor(m_coeffGroupBox.Index, value);
    else
        for (int i = 0; i < m_settings.GetCoeffCount(); ++i)
            m_settings.SetCoeffFactor(i, value);
    DataChanged();
}

void TEnzymKinPageController::CoefficientGroupSelected(int index)
{
    if (!m_coeffGroupBox.Enabled || index < 0 || index >= m_coeffGroupBox.Items.size())
        return;
    m_coeffGroupBox.Index = index;
    ShowCoefficient();
    Changed();
}

void TEnzymKinPageController::CoefficientForEachGroupClicked(bool checked)
{
    m_coeffForEach.Checked = checked;
    UpdateGroupControls(TGroupControls::Coefficient);
}

void TEnzymKinPageController::CoeffModeSelected(bool entered)
{
    m_entered = entered;
    CoeffModeChanged();
}

// Takes over m_entered, so callers set that flag first. Calculated coefficients also lock the
// per-group check box and, through UpdateGroupControls, the group box.
void TEnzymKinPageController::CoeffModeChanged()
{
    m_settings.SetCoeffEntered(m_entered);
    m_coeffForEach.Enabled = m_entered;
    ShowCoefficient();
    UpdateGroupControls(TGroupControls::Coefficient);
}

void TEnzymKinPageController::UpdateGroupControls(TGroupControls which)
{
    const bool several = SeveralGroups();
    // Tests against the other kind, so that All passes through both blocks.
    if (which != TGroupControls::Coefficient) {
        m_dilGroupBox.Visible = several;
        m_dilForEach.Visible = several;
        m_dilGroupBox.Enabled = m_dilForEach.Checked;
        if (!m_dilGroupBox.Enabled) {
            // A disabled group box returns to the first group, so that the field shows the value
            // that stands for the whole plate.
            m_dilGroupBox.Index = m_dilGroupBox.Items.isEmpty() ? -1 : 0;
            ShowDilution();
        }
        // Runs after the box is settled, because it shows the value of the selected row.
        SyncDilutions();
    }
    if (which != TGroupControls::Dilution) {
        m_coeffGroupBox.Visible = several;
        m_coeffForEach.Visible = several;
        m_coeffGroupBox.Enabled = m_coeffForEach.Checked && m_entered;
        if (!m_coeffGroupBox.Enabled) {
            m_coeffGroupBox.Index = m_coeffGroupBox.Items.isEmpty() ? -1 : 0;
            ShowCoefficient();
        }
    }
    DataChanged();
}

void TEnzymKinPageController::MethodSelected(int index)
{
    if (index < 0 || index >= m_methodBox.Items.size())
        return;
    m_methodBox.Index = index;
    DataChanged();
}

void TEnzymKinPageController::SlopeTypeSelected(int index)
{
    if (index < 0 || index >= m_slopeBox.Items.size())
        return;
    m_slopeBox.Index = index;
    DataChanged();
}

void TEnzymKinPageController::UnitEdited(const QString& text)
{
    m_unit = text;
    DataChanged();
}

// Checks input, method, range and coefficient in this order, and sends the request only when none
// of them stops it. m_settings is then passed on whole, including the dilutions and factors stored
// while the user was typing.
bool TEnzymKinPageController::Apply()
{
    TEvaluationProcess* input = SelectedInput();
    if (!input)
        return true;
    FInput1 = input;
    m_selectedEntry = m_wavelengthBox.Visible && m_wavelengthBox.HasSelection() ? m_wavelengthBox.Index : -1;
    const TWavelengthEntry* entry = m_selectedEntry >= 0 && size_t(m_selectedEntry) < m_entries.size()
        ? &m_entries[size_t(m_selectedEntry)]
        : nullptr;
    m_settings.UnitString = m_unit;
    if (!m_methodBox.HasSelection())
        return true;
    const TRangeCheck check = CheckRange(QStringLiteral(
        "Please select a range for the calculation!\rCreate a range first, if no range is in the drop down list!"));
    // A cancelled range check ends with true, another failed one with false; neither sends a
    // request.
    if (check != TRangeCheck::Go)
        return check == TRangeCheck::Cancelled;
    // Calculated coefficients leave the (disabled) field out of it.
    if (m_entered && !CoefficientValid()) {
        ShowInvalidCoefficient();
        return true;
    }
    m_settings.EnzymEquation = TEnzymEquations(m_methodBox.Index);
    m_settings.Range = CurrentRange();
    if (m_slopeBox.HasSelection() && size_t(m_slopeBox.Index) < m_slopeTypes.size())
        m_settings.SlopeType = m_slopeTypes[size_t(m_slopeBox.Index)].SlopeType;
    // An empty name with -1 stands for no particular wavelength; LoadSettings reads the same pair
    // back as such.
    m_settings.ChannelFilter = entry ? entry->Entry.ChannelName : QString();
    m_settings.ChromFilter = entry ? entry->Entry.ChromaticIndex : -1;
    if (Requests())
        Requests()->DlgConfirmedEnzymKin(Target(), m_settings);
    return true;
}

// Copies the stored settings first and then derives the controls from them. The channel and
// chromatic are matched together, since neither alone need identify an entry.
void TEnzymKinPageController::LoadSettings(
    const QString& channel, int32_t chromatic, int32_t rangeNumber, const TEnzymKinObj& settings)
{
    m_settings = settings;
    FillWavelengths();
    if (!channel.isEmpty() && chromatic != -1) {
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].Entry.ChannelName == channel && m_entries[i].Entry.ChromaticIndex == chromatic) {
                m_selectedEntry = int(i);
                // Found by text, which gives -1 when the box was left empty for a single
                // wavelength.
                m_wavelengthBox.Index = int(m_wavelengthBox.Items.indexOf(m_entries[i].Text));
                break;
            }
    } else {
        m_wavelengthBox.Index = m_wavelengthBox.Items.isEmpty() ? -1 : 0;
    }
    m_dilForEach.Checked = settings.DilutionGroups.size() > 1;
    bool allEqual = true;
    for (int i = 1; i < settings.GetCoeffCount(); ++i)
        allEqual = allEqual && settings.GetCoeffFactor(i) == settings.GetCoeffFactor(0);
    // Equal factors mean one shared coefficient: 6.2, 6.2, 6.2 leaves the box unchecked, 6.2, 6.2,
    // 7 checks it. Calculated coefficients never check it.
    m_coeffForEach.Checked = settings.GetCoeffCount() >= 2 && settings.GetCoeffEntered() && !allEqual;
    m_entered = settings.GetCoeffEntered();
    // An equation beyond the list leaves no row selected, and Apply then returns without a
    // request.
    m_methodBox.Index = int(settings.EnzymEquation) < m_methodBox.Items.size() ? int(settings.EnzymEquation) : -1;
    m_unit = settings.UnitString;
    SelectRangeNumber(rangeNumber);
    // Without a match the slope box keeps its present row.
    for (size_t i = 0; i < m_slopeTypes.size(); ++i)
        if (m_slopeTypes[i].SlopeType == settings.SlopeType)
            m_slopeBox.Index = int(i);
    // Needs m_entered and the per-group switch from above, as it writes the mode into m_settings
    // and sets the controls by both.
    CoeffModeChanged();
    ShowCoefficient();
    // The per-group boxes follow the loaded switches; the stored values stay.
    UpdateGroupControls(TGroupControls::All);
}

} // namespace kivo
