/*
 * Keeps the ribbon's format buttons, the node's format dialog and the stored format of the
 * selected node in step. LoadSelection finds the format record on a data item or a settings plate
 * and fills m_standard and m_current, from which buttons and dialog are set; ApplyNodeNumberFormat
 * writes a changed format back and refreshes the views. The item and plate pointers are borrowed
 * from the run, so button clicks and dialog callbacks load the selection again before they write
 * through them.
 */
#include "app/mainwindow/pages/NodeFormatController.h"

#include "app/trees/WorkflowGUIController.h"
#include "app/trees/WorkflowNodes.h"
#include "charts/ChartsFactory.h"
#include "core/formats/FormatSettings.h"
#include "engine/EvaluationProcess.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"

#include <QLocale>

#include <algorithm>

namespace kivo {

namespace {

// Upper end of the digit range; the buttons and FormatButtonClicked both keep to 0 to 17.
constexpr int32_t MaxNodeFormatDigits = 17;

// Whatever is neither dilutions nor concentrations counts as volumes. LoadSelection takes a plate
// only with a kind from 0 to 2, so for a loaded plate the default case means sfVolumes.
TValueClass settingsKindClass(int kind)
{
    switch (kind) {
    case sfDilutions:
        return vDilution;
    case sfConcentrations:
        return vConcentration;
    default:
        return vVolumes;
    }
}

TNumberFormatRec* settingsKindRecord(TPlate* plate, int kind)
{
    switch (kind) {
    case sfDilutions:
        return &plate->DilutionFormat;
    case sfConcentrations:
        return &plate->ConcentrationFormat;
    case sfVolumes:
        return &plate->VolumeFormat;
    default:
        return nullptr;
    }
}

// Leaves Explicit false; a caller for whom the difference from the standard matters sets it
// afterwards, as CurrentRecord does.
TNumberFormatRec formatRecordOf(TValueClass valueClass, const TNumberFormatDef& def)
{
    return {valueClass, false, def.Digits, def.Format, def.Fixed};
}

// The item on the ',' side of the box holds index 0.
int decimalSeparatorItem()
{
    return CurrentDecimalSeparator() == QLatin1Char('.') ? 1 : 0;
}

} // namespace

TEvaluationData* TWorkflowNodeFormatHost::SelectedDataItem()
{
    return m_workflow.GetSelectedDataItem();
}

TProcessType TWorkflowNodeFormatHost::SelectedProcessType()
{
    const TEvaluationProcess* process = m_workflow.GetSelectedProcess();
    return process ? process->GetProcessType() : tpUnknown;
}

TPlate* TWorkflowNodeFormatHost::SelectedSettingsPlate(int& kind)
{
    return m_workflow.GetSelectedSettingsPlate(kind);
}

QString TWorkflowNodeFormatHost::SelectedNodeText()
{
    const TWorkflowNode* node = m_workflow.FirstSelected();
    return node ? node->Caption : QString();
}

TNodeFormatController::TNodeFormatController(INodeFormatHost& host)
    : m_host(host)
{ }

TNodeFormatController::~TNodeFormatController() = default;

// A data item takes precedence, and the settings plate is asked for only without one. On failure
// m_current and m_standard keep the values of the previous selection, so callers have to go by the
// result or m_available before using them.
bool TNodeFormatController::LoadSelection()
{
    m_available = false;
    m_item = m_host.SelectedDataItem();
    m_plate = nullptr;
    m_kind = sfNone;
    if (!m_item) {
        int kind = sfNone;
        TPlate* plate = m_host.SelectedSettingsPlate(kind);
        if (plate && kind >= sfDilutions && kind <= sfVolumes) {
            m_plate = plate;
            m_kind = kind;
        }
    }
    TNumberFormatRec* own = SelectedRecord();
    if (!own)
        return false;
    // The standard is needed first: a record that is not explicit holds only placeholder values (0
    // digits, general), and the node then shows the standard instead.
    m_standard = StandardRecord().Def();
    m_current = own->Explicit ? own->Def() : m_standard;
    m_available = true;
    return true;
}

// Points into the item or plate itself, so writing through the result changes the node's stored
// format. It is valid only as long as that owner lives.
TNumberFormatRec* TNodeFormatController::SelectedRecord() const
{
    if (m_item)
        return &m_item->NumberFormat;
    return m_plate ? settingsKindRecord(m_plate, m_kind) : nullptr;
}

TValueClass TNodeFormatController::SelectedClass() const
{
    return m_item ? m_item->NumberFormat.ValueClass : settingsKindClass(m_kind);
}

// The process type refines the standard only for data items; settings plates use tpUnknown.
TNumberFormatRec TNodeFormatController::StandardRecord() const
{
    return InitNumberFormat(SelectedClass(), m_item ? m_host.SelectedProcessType() : tpUnknown);
}

TNumberFormatRec TNodeFormatController::CurrentRecord() const
{
    TNumberFormatRec record = formatRecordOf(SelectedClass(), m_current);
    // Worked out by comparison instead of copied from the node's record, which gives the same rule
    // by which ApplyNodeNumberFormat stores a format.
    record.Explicit = !SameNumberFormat(m_current, m_standard);
    return record;
}

void TNodeFormatController::LoadNodeNumberFormat()
{
    LoadSelection();
    // The open dialog follows the selection, and goes when nothing selected carries a format.
    if (m_dialog && m_dialog->IsShown()) {
        if (m_available)
            ShowSelectionInDialog();
        else
            CloseDialog();
    }
    UpdateFormatButtons();
}

void TNodeFormatController::UpdateFormatButtons()
{
    // Starts with everything disabled and up, which is what the buttons show when no format is
    // available.
    TFormatButtonStates states;
    if (m_available) {
        const bool science = m_current.Format == tnScience;
        states.FloatEnabled = true;
        states.ScienceEnabled = true;
        // Scientific format switches off both digit buttons. Otherwise 0 digits disables only
        // ReduceDot and 17 digits only AddDot.
        states.ReduceDotEnabled = m_current.Digits > 0 && !science;
        states.AddDotEnabled = m_current.Digits < MaxNodeFormatDigits && !science;
        states.FixDigitsEnabled = !science;
        states.ScienceDown = science;
        states.FloatDown = !science;
        states.FixDigitsDown = m_current.Fixed;
    }
    m_host.SetFormatButtons(states);
}

void TNodeFormatController::FormatButtonClicked(TFormatButton sender, bool fixDigitsDown)
{
    // The selection is read again: the pointers kept from an earlier selection may be gone with their run.
    if (!LoadSelection()) {
        UpdateFormatButtons();
        return;
    }
    // A copy is changed, because m_current is to follow only once ApplyNodeNumberFormat has found
    // a record to write to.
    TNumberFormatDef format = m_current;
    switch (sender) {
    case TFormatButton::AddDot:
        // The limits hold even if a click arrives while its button should be disabled: 17 + 1
        // stays 17, and below 0 - 1 stays 0.
        format.Digits = std::min(format.Digits + 1, MaxNodeFormatDigits);
        break;
    case TFormatButton::ReduceDot:
        format.Digits = std::max(format.Digits - 1, 0);
        break;
    case TFormatButton::Science:
        format.Format = tnScience;
        break;
    case TFormatButton::Float:
        // Only scientific format is replaced. Another format that is already not scientific is
        // kept as it is.
        if (format.Format == tnScience)
            format.Format = tnGeneral;
        break;
    case TFormatButton::FixDigits:
        break;
    }
    // Taken over for every button, not just FixDigits, whose own case therefore has nothing to do.
    format.Fixed = fixDigitsDown;
    ApplyNodeNumberFormat(true, format);
}

void TNodeFormatController::ApplyNodeNumberFormat(bool keep, const TNumberFormatDef& format)
{
    if (keep) {
        if (TNumberFormatRec* own = SelectedRecord()) {
            // Example: with a standard of 2 digits, AddDot stores an explicit record with 3.
            // ReduceDot brings it back to 2, and if format and fixed flag match as well, the
            // record turns into the placeholder again, which LoadSelection reads as the standard.
            m_current = format;
            // Equal to the standard: not explicit, so that a later change of the standard reaches the node.
            *own = SameNumberFormat(format, m_standard)
                ? TNumberFormatRec {SelectedClass(), false, 0, tnGeneral, false}
                : TNumberFormatRec {SelectedClass(), true, format.Digits, format.Format, format.Fixed};
        }
    } else {
        // The dialog stays for its next use; only the selection is forgotten.
        m_item = nullptr;
        m_plate = nullptr;
        m_kind = sfNone;
        m_available = false;
    }
    // Reached on both paths, so the views are also refreshed when the dialog has closed and
    // nothing was written.
    m_host.ResetPlateView();
    m_host.ShowSelectedData();
    UpdateFormatButtons();
}

void TNodeFormatController::ChangeFormatSettingsClick()
{
    // Besides finding the selection, this brings an already open dialog up to date or closes it if
    // no format is available.
    LoadNodeNumberFormat();
    if (!m_available)
        return;
    if (!m_dialog) {
        m_dialog = GetChartsFactory()->CreateNumberSettingsDialog();
        if (!m_dialog)
            return;
    }
    // Set again at each opening, also for a dialog kept from an earlier use. The first callback
    // takes a format or the closing, the second supplies the standard of the node selected at that
    // moment.
    m_dialog->SetCallbacks(
        [this](const TNumberFormatRec& format, bool keep) {
            // The window stays usable meanwhile: the format goes to the node selected now, which the dialog
            // shows (LoadNodeNumberFormat); pointers kept from before may be gone with their run.
            if (keep && !LoadSelection()) {
                UpdateFormatButtons();
                return;
            }
            // When keep is off the format is passed along but not used.
            ApplyNodeNumberFormat(keep, format.Def());
        },
        [this] {
            if (LoadSelection())
                m_dialog->SetStandardFormat(formatRecordOf(SelectedClass(), m_standard));
        });
    ShowSelectionInDialog();
    m_dialog->ShowDialog();
}

void TNodeFormatController::ShowSelectionInDialog()
{
    m_dialog->SetFormat(CurrentRecord(), formatRecordOf(SelectedClass(), m_standard),
        m_host.SelectedNodeText() + QStringLiteral(" Format Settings"));
}

// Destroys the dialog, so the next ChangeFormatSettingsClick has to create a new one.
void TNodeFormatController::CloseDialog()
{
    // Without its callbacks: closing it this way forgets nothing of the selection.
    m_dialog.reset();
}

void TNodeFormatController::NumberFormatSettingsClick()
{
    IFormatSettingsDialog* dialog = GetChartsFactory()->GetFormatSettingsDialog();
    if (!dialog)
        return;
    // Detached only once a dialog is certain to exist, because its first callback is what attaches
    // the drawing again. Detaching before the null check would leave the plate grid undrawn.
    m_host.SetPlateDrawing(false);
    dialog->ShowModalDialog([this] { RestorePlateDrawing(); }, [this] { m_host.FormatSettingsChanged(); });
}

void TNodeFormatController::RestorePlateDrawing()
{
    m_host.SetPlateDrawing(true);
}

void TNodeFormatController::DecimalSeparatorChange(int index)
{
    // Without a valid choice the box is set back to the item of the separator in force, and the
    // mode stays unchanged.
    if (index < 0 || index > 1) {
        m_host.SelectDecimalSeparatorItem(decimalSeparatorItem());
        return;
    }
    // The resulting characters are compared, not the modes, so a choice that leaves the separator
    // the same does not refresh the views.
    const QChar before = CurrentDecimalSeparator();
    SetDecimalSeparatorMode(uint16_t(index));
    if (CurrentDecimalSeparator() != before)
        m_host.FormatSettingsChanged();
}

bool TNodeFormatController::DecimalSeparatorBoxVisible()
{
    return SystemFormatSettings().DecimalSeparator != QLatin1Char('.');
}

} // namespace kivo
