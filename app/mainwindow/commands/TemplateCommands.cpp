/*
 * Carries out the template commands: saving the run as a template, assigning one to the run, and
 * managing the quick buttons. One template dialog is held at a time; the click opens it with a
 * confirm handler, and that handler does the work and releases it. The button model reports
 * changes by signal, and WriteButtonStates copies them into the command rows the bars read.
 * UpdateTemplateMenu reloads the template list and derives from it what is enabled. Saving and
 * assigning first store the current run's settings, because the template manager works on them by
 * run id.
 */
#include "app/mainwindow/commands/TemplateCommands.h"

#include "app/CommandStates.h"
#include "app/mainwindow/ChainParameters.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/mainwindow/testruns/TestRunReload.h"
#include "core/NameRules.h"
#include "core/ProgramState.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/UserMessages.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/TestRun.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/Ranges.h"
#include "output/WorkingPageIndex.h"
#include "settings/KivoMainSettings.h"
#include "settings/SettingsFactory.h"
#include "views/ProcessPresentation.h"

#include <pugixml.hpp>

namespace kivo {

namespace {

const QString AssignErrorCaption = QStringLiteral("Assigning Template to test run error");
const QString SavingTemplateCaption = QStringLiteral("Saving Template...");
const QString AlreadyAssigned = QStringLiteral("Template already assigned to a template button!");

TIDString testRunId(int32_t testRunNo)
{
    return TKivoFormSettings::TestRunId(QString::number(testRunNo));
}

// The box of a result code that refuses or fails; empty text for the codes that write.
void showAssignResult(int32_t code, int32_t testRunNo)
{
    const QString number = QString::number(testRunNo);
    const QString refused
        = QStringLiteral("The template can not be assigned to the test run ") + number + QStringLiteral(".\n");
    QString text;
    // Refusals keep the default icon; only the two failures turn it into the stop sign.
    int icon = ICON_DEFAULT;
    switch (code) {
    case tarWriteFailed:
        text = QStringLiteral("Error saving setting file of test run ") + number
            + QStringLiteral(".\nPlease contact support!");
        icon = ICON_STOP;
        break;
    case tarException:
        text = QStringLiteral("Unknown error generating setting file of test run ") + number
            + QStringLiteral(".\nPlease contact support!");
        icon = ICON_STOP;
        break;
    case tarMethodNotSupported:
        text = refused + QStringLiteral("The test run method is not part of the supported Methods of the template!");
        break;
    case tarKineticOnEndpoint:
        text = refused + QStringLiteral("The test run has no kinetik data but the template is a kinetik template!");
        break;
    case tarEndpointOnKinetic:
        text = refused + QStringLiteral("The test run has kinetik data but the template is an endpoint template!");
        break;
    default:
        return;
    }
    Tell(text, AssignErrorCaption, icon);
}

// Modes without a case of their own are described as values. The leading blanks set the line under
// the start page line of GetTemplateDescription.
QString plateModeLine(TPlateViewMode mode)
{
    switch (mode) {
    case TPlateViewMode::Curves:
        return QStringLiteral("  Display signal curves");
    case TPlateViewMode::Colors:
        return QStringLiteral("  Display values as colors");
    case TPlateViewMode::Spectra:
        return QStringLiteral("  Display spectrum");
    default:
        return QStringLiteral("  Display values");
    }
}

} // namespace

// Built from the button's place in the list, not its image slot, so after a deletion the same id
// stands for the next button.
QString TemplateButtonId(int index)
{
    return QStringLiteral("actTemplateButton%1").arg(index);
}

TTemplateCommands::TTemplateCommands(TCommandStates& commands, TTestRunReload& reload, QObject* parent)
    : QObject(parent)
    , m_commands(commands)
    , m_reload(reload)
{
    // Rows that already exist are kept. The template list starts disabled until UpdateTemplateMenu
    // has found templates for a run that is not signed.
    for (const char* id :
        {TemplateCommand::TemplateList, TemplateCommand::ManageTemplates, TemplateCommand::ManageTemplateButtons})
        if (!m_commands.Contains(QString::fromLatin1(id)))
            m_commands.Add(QString::fromLatin1(id));
    m_commands.SetEnabled(QString::fromLatin1(TemplateCommand::TemplateList), false);
    // All six rows exist from the start but hidden; WriteButtonStates changes rows and never adds
    // one.
    for (int i = 0; i < TTemplateButtons::MaxButtons; ++i)
        if (!m_commands.Contains(TemplateButtonId(i)))
            m_commands.Add(TemplateButtonId(i), {.Visible = false});
    // The hook captures this object, which is why the destructor takes it out again.
    m_commands.SetUpdateTemplateMenuHook([this] { UpdateTemplateMenu(); });
    connect(&m_buttons, &TTemplateButtons::Changed, this, &TTemplateCommands::WriteButtonStates);
}

TTemplateCommands::~TTemplateCommands()
{
    // The command states are only referenced here and can live longer; a hook left behind would
    // call into a destroyed object.
    m_commands.SetUpdateTemplateMenuHook({});
}

QString TTemplateCommands::TemplateListHint(const QString& name)
{
    return QStringLiteral("Assign template ") + name + QStringLiteral(" to current test run.");
}

// ---- the commands

void TTemplateCommands::SaveTestRunSettings()
{
    if (IKivoFormSettings* settings = GetKivoFormSettings())
        settings->SaveTestRunSettings(QString());
}

void TTemplateCommands::OpenTemplateDialog(
    const QString& name, int mode, std::function<void(ITemplateDialog&)> confirmed)
{
    // ReleaseDialog only parks the former dialog, and the next line destroys it at once. This
    // method must therefore not be called from a dialog's own confirm event.
    ReleaseDialog();
    m_released.reset();
    const TProgramState& state = ProgramState();
    m_dialog = GetSettingsFactory()->CreateTemplateDialog(
        name, state.IsKineticRun, state.CurrentMeasType, TTemplateDialogMode(mode));
    // The factory may give no dialog. Callers see this by testing m_dialog after the call, before
    // they fill or show it.
    if (!m_dialog)
        return;
    m_dialog->SetOnConfirm(std::move(confirmed));
}

void TTemplateCommands::ReleaseDialog()
{
    if (m_dialog) {
        // From here on m_dialog tests as empty although the object still lives. A confirm handler
        // can thus open the way for a new dialog while its own caller is still on the stack.
        m_released = std::move(m_dialog);
        // Released from its own confirm event: it goes once the event is over.
        QMetaObject::invokeMethod(
            this, [this] { m_released.reset(); }, Qt::QueuedConnection);
    }
    // Runs without a dialog too, so each OpenTemplateDialog clears the tag.
    m_editTag = -1;
}

void TTemplateCommands::SaveTemplateClick()
{
    // The template is later created from the settings stored under the run's id, so what is on
    // screen has to be stored first.
    SaveTestRunSettings();
    TProcessChain* chain = CurrentReadyChain();
    OpenTemplateDialog(ChainStringParameter(chain, SP_TestName), tdmSave,
        [this](ITemplateDialog& dialog) { SaveTemplateConfirmed(dialog); });
    if (!m_dialog)
        return;
    // Only a proposal: SaveTemplateConfirmed takes the text back from the dialog.
    QStringList lines;
    GetTemplateDescription(lines);
    m_dialog->SetDescriptionLines(lines);
    m_dialog->Show();
}

void TTemplateCommands::SaveTemplateConfirmed(ITemplateDialog& dialog)
{
    // Both texts are copied before the release. A message box further down can run the event loop,
    // and the queued reset then destroys the dialog.
    const QString name = dialog.GetTemplateName();
    const QString description = dialog.GetDescription();
    ReleaseDialog();
    // Fetched again and not kept from the click, since the current run can have changed while the
    // dialog was open.
    if (TProcessChain* chain = CurrentReadyChain()) {
        const TProgramState& state = ProgramState();
        ITemplateManager& templates = GetSettingsFactory()->GetTemplateManager();
        // Two steps can fail with different messages: a null result means the run's settings gave
        // no template, while a failed save takes its text from the created file object.
        std::unique_ptr<TTemplateXMLFile> created = templates.CreateTemplateFromTestRun(
            stTestrun, testRunId(chain->GetRawDataTestRunID()), ttProtocol, state.IsKineticRun, state.CurrentMeasType);
        if (!created)
            StopUnreported(
                QStringLiteral("The template %1 could not be saved!\rThe settings of the test run can not be "
                               "read.")
                    .arg(name),
                SavingTemplateCaption);
        else if (!templates.SaveTemplateAs(created.get(), name, description, false))
            StopUnreported(created->NotSavedText(), SavingTemplateCaption);
    }
    // List and menu are refreshed after a failure as well.
    if (m_manageTemplates && m_manageTemplates->IsVisible())
        m_manageTemplates->RefreshList();
    UpdateTemplateMenu();
}

void TTemplateCommands::AssignTemplateClick()
{
    SaveTestRunSettings();
    TProcessChain* chain = CurrentReadyChain();
    // Assigning needs a target, so without a ready run no dialog opens.
    if (!chain)
        return;
    OpenTemplateDialog(ChainStringParameter(chain, SP_TestName), tdmAssign, [this](ITemplateDialog& dialog) {
        // The template pointer comes from the dialog, so the assignment runs first and the release
        // last, the reverse of the order used when saving.
        TTemplateXMLFile* chosen = dialog.GetSelectedTemplate();
        AssignTemplateToTestRun(chosen);
        ReleaseDialog();
    });
    if (m_dialog)
        m_dialog->Show();
}

// A tag of -1 stands for an entry of the template list, whose caption is the template name itself.
// Other tags are button indexes, and one outside the list does nothing.
void TTemplateCommands::AssignTemplateButtonClicked(int tag, const QString& caption)
{
    QString name;
    if (tag == -1)
        name = caption;
    else if (m_buttons.IsValidIndex(tag))
        name = m_buttons.At(tag).TemplateName;
    else
        return;
    ITemplateManager& templates = GetSettingsFactory()->GetTemplateManager();
    std::unique_ptr<TTemplateXMLFile> opened;
    if (templates.TemplateExists(name, false))
        opened = templates.LoadTemplateFile(name, true, false);
    // A template that can not be read is as good as missing.
    if (!opened) {
        StopUnreported(QStringLiteral("Templatefile does not exist"), QStringLiteral("Error opening Template"));
        return;
    }
    // Stored only once the template has been opened, so a missing file leaves the run's settings
    // untouched.
    SaveTestRunSettings();
    // The file object is owned by this method and lent for the duration of the call.
    AssignTemplateToTestRun(opened.get());
}

// True means refused, with the user already told; the caller then leaves its dialog open for
// another try.
bool TTemplateCommands::RefuseUnstorable(const QString& name, const QString& caption, const QString& boxCaption)
{
    // The stored list joins names and captions with ";": one more would shift every later button.
    const QString hidden = QStringLiteral(" holds a control, text direction or invisible character");
    QString text;
    // The order carries meaning: once a ';' is ruled out, a text that is not storable can only
    // have failed IsShownName. Such a text goes through ReportedName before it is put into the
    // message. The name is judged before the caption, so one message appears at a time.
    if (name.contains(QLatin1Char(';')))
        text = QStringLiteral("The template name '") + name
            + QStringLiteral("' contains a ';' and can not be assigned to a template button!");
    else if (!TTemplateButtons::IsStorableText(name))
        text = QStringLiteral("The template name '") + ReportedName(name) + QLatin1Char('\'') + hidden
            + QStringLiteral(" and can not be assigned to a template button!");
    else if (caption.contains(QLatin1Char(';')))
        text = QStringLiteral("The button caption '") + caption + QStringLiteral("' must not contain a ';'!");
    else if (!TTemplateButtons::IsStorableText(caption))
        text = QStringLiteral("The button caption '") + ReportedName(caption) + QLatin1Char('\'') + hidden
            + QLatin1Char('!');
    else
        return false;
    Inform(text, boxCaption);
    return true;
}

void TTemplateCommands::BAddTemplateClick()
{
    // Asked before the dialog opens, so the user does not fill it in for nothing.
    if (!m_buttons.HasFreeSlot()) {
        Inform(
            QStringLiteral("Maximum number of user defined template buttons reached!\rPlease delete a template button "
                           "first."),
            QStringLiteral("Assigning Template Button"));
        return;
    }
    OpenTemplateDialog(
        QString(), tdmNewButton, [this](ITemplateDialog& dialog) { CreateTemplateButtonConfirmed(dialog); });
    if (m_dialog)
        m_dialog->Show();
}

void TTemplateCommands::CreateTemplateButtonConfirmed(ITemplateDialog& dialog)
{
    const TTemplateXMLFile* chosen = dialog.GetSelectedTemplate();
    // The selected template's own name goes before the name field, which counts only when nothing
    // is selected.
    const QString name = chosen ? chosen->Name : dialog.GetTemplateName();
    const QString caption = dialog.GetButtonName();
    const QString boxCaption = QStringLiteral("Creating template button...");
    // Both refusals return without releasing the dialog, so the user can choose again; it closes
    // only after the button exists.
    if (m_buttons.IndexOfTemplate(name) >= 0) {
        Inform(AlreadyAssigned, boxCaption);
        return;
    }
    if (RefuseUnstorable(name, caption, boxCaption))
        return;
    m_buttons.AddTemplateButton(name, caption);
    ReleaseDialog();
    ButtonListChanged();
}

void TTemplateCommands::BEditTButtonClick(int tag)
{
    if (!m_buttons.IsValidIndex(tag))
        return;
    const TTemplateButton button = m_buttons.At(tag);
    OpenTemplateDialog(
        button.Caption, tdmChangeButton, [this](ITemplateDialog& dialog) { EditTemplateButtonConfirmed(dialog); });
    if (!m_dialog)
        return;
    // Must follow OpenTemplateDialog, which resets the tag to -1 through ReleaseDialog.
    m_editTag = tag;
    // A missing template is reported but the dialog still opens, so another one can be assigned to
    // the button.
    if (GetSettingsFactory()->GetTemplateManager().TemplateExists(button.TemplateName, false))
        m_dialog->SelectTemplateByName(button.TemplateName);
    else
        StopUnreported(QStringLiteral("Templatefile assigned to the button does not exist"),
            QStringLiteral("Error finding Template"));
    m_dialog->Show();
}

void TTemplateCommands::EditTemplateButtonConfirmed(ITemplateDialog& dialog)
{
    const int tag = m_editTag;
    const TTemplateXMLFile* chosen = dialog.GetSelectedTemplate();
    const QString name = chosen ? chosen->Name : dialog.GetTemplateName();
    const QString caption = dialog.GetButtonName();
    const QString boxCaption = QStringLiteral("Edit template button settings...");
    // Finding the template on the edited button itself is allowed, for instance when only the
    // caption changes. If button 2 holds the template, confirming for tag 2 passes and confirming
    // for tag 0 is refused.
    const int user = m_buttons.IndexOfTemplate(name);
    if (m_buttons.IsValidIndex(tag)) {
        if (user >= 0 && user != tag) {
            Inform(AlreadyAssigned, boxCaption);
        } else if (!RefuseUnstorable(name, caption, boxCaption)) {
            m_buttons.ChangeTemplateButton(tag, name, caption);
            ReleaseDialog();
            ButtonListChanged();
        }
    }
    UpdateTemplateMenu();
}

void TTemplateCommands::BDeleteTButtonClick(int tag)
{
    if (!m_buttons.IsValidIndex(tag))
        return;
    // A change dialog open for a button follows it to its new tag, or goes with it.
    if (m_editTag == tag)
        ReleaseDialog();
    else if (m_editTag > tag)
        --m_editTag;
    // The tag of the open dialog is settled before the list moves: with a dialog on button 3,
    // deleting button 1 has already made it 2, the place that button takes now. The rows follow
    // through the Changed signal.
    m_buttons.DeleteTemplateButton(tag);
}

void TTemplateCommands::BManageTemplatesClick()
{
    // The old manager is destroyed before the new one is made, so two never exist side by side.
    m_manageTemplates.reset();
    m_manageTemplates = GetSettingsFactory()->CreateManageTemplatesDialog();
    if (!m_manageTemplates)
        return;
    m_manageTemplates->SetOnTemplateListChanged([this] { UpdateTemplateMenu(); });
    m_manageTemplates->ShowManager();
}

// The template dialog goes through ReleaseDialog and is destroyed later from the event queue; the
// two managers are destroyed at once.
void TTemplateCommands::CloseDialogs()
{
    ReleaseDialog();
    m_manageTemplates.reset();
    m_manageButtons.reset();
}

void TTemplateCommands::BManageTempButtonsClick()
{
    // Created once and then kept, unlike the template manager above, so ButtonListChanged can
    // update its list between two showings.
    if (!m_manageButtons)
        m_manageButtons = GetSettingsFactory()->CreateManageTemplateButtonsDialog(parent());
    if (m_manageButtons)
        m_manageButtons->Show();
}

void TTemplateCommands::ButtonListChanged()
{
    if (m_manageButtons)
        m_manageButtons->UpdateList();
    UpdateTemplateMenu();
}

// ---- the operations

void TTemplateCommands::GetTemplateDescription(QStringList& lines) const
{
    // Appends to the caller's list without clearing it, and adds nothing when no run is ready.
    const TProcessChain* chain = CurrentReadyChain();
    if (!chain)
        return;
    const TEvaluationProcess* raw = chain->GetRawDataProcess();
    // 1
    if (raw && raw->Spectra()) {
        const TChromaticTexts filters = raw->GetChromaticFilterTexts(QString());
        // The heading appears only if there is at least one filter; the names then share a single
        // line, each led by a blank.
        if (!filters.empty()) {
            lines << QStringLiteral("- Created Wavelengths:");
            QString line;
            for (const auto& filter : filters)
                line += u' ' + filter.first;
            lines << line;
        }
    }
    // 2
    if (ProgramState().IsKineticRun) {
        const TRangeList& ranges = chain->Ranges();
        const int cycles = ChainIntParameter(chain, SP_NoOfCycles);
        // A single range is worth a line only if it cuts something off. With 20 cycles, 0 to 19 is
        // left out, while 0 to 9 gives "Range from 1 to 10", as indexes count from zero and the
        // text from one.
        if (ranges.Count() == 1) {
            const TRange* range = ranges.GetItem(0);
            if (range->GetStartIndex() > 0 || range->GetStopIndex() < cycles - 1)
                lines << QStringLiteral("- Range from %1 to %2")
                             .arg(range->GetStartIndex() + 1)
                             .arg(range->GetStopIndex() + 1);
        } else if (ranges.Count() > 1) {
            lines << QStringLiteral("- Ranges and Baselines:");
            // Baselines and ranges share one numbering, so a baseline in first place is followed
            // by range 2.
            for (int i = 0; i < ranges.Count(); ++i) {
                const TRange* range = ranges.GetItem(i);
                lines << (range->IsBaseline() ? QStringLiteral("   BaseLine ") : QStringLiteral("   Range "))
                        + QStringLiteral("%1 from %2 to %3")
                              .arg(i + 1)
                              .arg(range->GetStartIndex() + 1)
                              .arg(range->GetStopIndex() + 1);
            }
        }
    }
    // 3
    if (chain->GetProcessCount() > 1) {
        lines << QStringLiteral("- Performed actions:");
        // Counted apart from i, because the raw data process and missing entries are skipped: with
        // the raw data at index 0, the processes at 1 and 2 are numbered 1 and 2.
        int number = 0;
        for (int i = 0; i < chain->GetProcessCount(); ++i) {
            const TEvaluationProcess* process = chain->GetProcessByIndex(i);
            if (!process || process == raw)
                continue;
            lines << QStringLiteral("    %1. ").arg(++number) + GetGroupCaption(process) + QStringLiteral(": ")
                    + GetProcessCaption(process, true);
        }
    }
    // 4
    const TTemplateStartPage page = StartPage ? StartPage() : TTemplateStartPage {};
    lines << QStringLiteral("- Start with page: ") + page.Caption;
    if (page.Page == TPageIndex::Plate) {
        lines << plateModeLine(page.PlateMode);
        // Well scanning is mentioned only together with the colour view.
        if (page.PlateMode == TPlateViewMode::Colors && page.WellScanMode)
            lines << QStringLiteral("  Display well scanning data");
    }
}

// Writes the template's settings under the run's id, then drops the held settings, records the
// assignment and loads the run again. The order matters: the reload has to find the new settings,
// and a refusal must leave before anything of the run is let go.
void TTemplateCommands::AssignTemplateToTestRun(TTemplateXMLFile* templateFile)
{
    TProcessChain* chain = CurrentReadyChain();
    if (!templateFile || !chain)
        return;
    // Read before the reload, since the messages and the audit entry need the number of the run as
    // it was chosen.
    const int32_t testRunNo = chain->GetRawDataTestRunID();
    ILayoutManager& layouts = GetSettingsFactory()->GetLayoutManager();
    const bool userLayout = layouts.IsUserLayout();
    // The node is only a handle into this document, so both are declared outside the branch and
    // live until the settings are written. Without a user layout the node stays empty.
    pugi::xml_document tmpLayout;
    pugi::xml_node layoutNode;
    if (userLayout) {
        pugi::xml_node root = tmpLayout.append_child("ROOTNODE");
        layouts.SaveLayoutToNode(root, false, false, false);
        layoutNode = root.child("Layout");
    }
    const TProgramState& state = ProgramState();
    const TEvaluationProcess* raw = chain->GetRawDataProcess();
    // The mask keeps the low seven bits of the answer, so a result of 0x82 is judged as code 2.
    const int32_t code = GetSettingsFactory()->GetTemplateManager().SaveSettingsFromTemplate(templateFile, stTestrun,
                             testRunId(testRunNo), state.CurrentMeasType, state.IsKineticRun,
                             raw ? raw->GetInactiveWells() : TCellArray {}, userLayout, layoutNode)
        & 0x7F;
    if (code != tarWritten && code != tarWrittenProtocol) {
        showAssignResult(code, testRunNo);
        return;
    }
    // Only a run that takes the template lets the layout manager go; a refused one stays as it was.
    if (userLayout)
        layouts.Clear();

    const QString name = templateFile->Name;
    TProgressBoxPtr wait = ShowWaitMessage(QStringLiteral("Assign Template"),
        QStringLiteral("Assign template \r") + name + QStringLiteral("\r")
            + QStringLiteral(" to test run - please wait..."));
    // The settings held for the run are older than those just written, so they are unloaded before
    // the reload.
    if (IKivoFormSettings* settings = GetKivoFormSettings())
        settings->UnloadTestRunScope();
    // Recorded only after the template was written, and while the chain has not yet been handed to
    // the reload.
    if (IBusinessLayer* business = GetBusinessLayer())
        business->WriteAuditTrail(QStringLiteral("User assigned template ") + name, testRunNo, chain);
    TTestRunReload::THooks hooks;
    // The template manager must not give the run a template of its own while it is loaded again.
    hooks.BeforeLoad = [] { SetReloadingTestRun(true); };
    hooks.AfterLoad = [](int32_t) { SetReloadingTestRun(false); };
    m_reload.Reload(chain, hooks);
    // Stores the state the reloaded run has now, with the template applied.
    SaveTestRunSettings();
}

// Brings list, commands and buttons in line with the current run: only templates for its
// measurement type and kinetic mode are loaded, and a signed run disables assigning altogether.
void TTemplateCommands::UpdateTemplateMenu()
{
    const TProgramState& state = ProgramState();
    ITemplateManager& templates = GetSettingsFactory()->GetTemplateManager();
    templates.LoadTemplates(state.CurrentMeasType, state.IsKineticRun, false);
    const QStringList names = templates.GetTemplateNames();
    const bool runSigned = TestRunSigned;
    // Observers are told only if the names differ, so repeated updates do not rebuild their lists.
    if (names != m_listNames) {
        m_listNames = names;
        emit TemplateListChanged();
    }
    m_commands.SetEnabled(QString::fromLatin1(TemplateCommand::TemplateList), !names.isEmpty() && !runSigned);
    m_buttons.SetEnabledStates(names, runSigned);
    // Called directly as well, because SetEnabledStates stays silent when no button switched and
    // the rows still have to be written.
    WriteButtonStates();
}

void TTemplateCommands::WriteButtonStates()
{
    for (int i = 0; i < TTemplateButtons::MaxButtons; ++i) {
        // The row is read, changed and written back, so fields not set here keep their values.
        // Rows past the last button are hidden.
        TCommandState row = m_commands.State(TemplateButtonId(i));
        row.Visible = m_buttons.IsValidIndex(i);
        // Visible has to be tested first: At throws for a row that has no button.
        row.Enabled = row.Visible && m_buttons.At(i).Enabled;
        // The caption is the user's text: a "&" in it is no accelerator.
        row.Caption = m_buttons.ShownCaption(i).replace(QLatin1Char('&'), QStringLiteral("&&"));
        row.ImageIndex = row.Visible ? m_buttons.ImageIndex(i) : -1;
        m_commands.SetState(TemplateButtonId(i), row);
    }
}

} // namespace kivo
