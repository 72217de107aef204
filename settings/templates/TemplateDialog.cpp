/*
 * Decides what the template dialog shows and allows in each mode, and checks a template against a
 * test run, a reader protocol or a toolbar-style button before the owner acts on it. FormShow
 * loads the manager and fills the lists; selections then set the chosen template and the compared
 * target, from which the enabled state and the attributes grid are derived. The click handlers
 * validate, ask where something would be overwritten, and pass control to OnConfirm. The protocol
 * assignment runs before OnConfirm when an existing template is assigned, but after it when a
 * template is created, because the file must exist first.
 */
#include "settings/templates/TemplateDialog.h"

#include "core/GlobalGui.h"
#include "core/NameRules.h"
#include "core/boxes/UserMessages.h"
#include "core/users/UserManager.h"

#include <algorithm>

namespace kivo {

namespace {

const QString ProtocolCaption = QStringLiteral("Assigning to protocol...");
const QString SavingCaption = QStringLiteral("Saving Template...");
const QString ButtonCaption = QStringLiteral("Creating template button...");
const QString SelectTemplate = QStringLiteral("Please select a template!");
// Ends the messages about a failed protocol assignment: such a failure does not stop the click
// handlers, so the assignment to the run still goes on.
const QString OnlyToRun = QStringLiteral("The template will be assigned only to the test run.");
// The characters a template name must not hold, in the order the message lists them.
const QString ForbiddenNameChars = QStringLiteral("\"/<>\\|");

// Both sides of a protocol name comparison must pass through here, so that " Elisa1" and "ELISA1 "
// count as the same protocol.
QString normalisedName(const QString& name)
{
    return name.trimmed().toUpper();
}

QString messTypName(TMessTypID messTyp)
{
    // Values above MESSID_UNDEF are clamped to it, so they show that entry's name instead of
    // reading past it in the table.
    return QString::fromLatin1(MessTypeLongNames[std::min<int>(messTyp, MESSID_UNDEF)]);
}

} // namespace

// Each case changes only what differs from the struct's defaults: description shown and read-only,
// minimum height 500, not finished at start. A control that a case does not name therefore stays
// hidden.
TTemplateDialogLayout TemplateDialogLayout(TTemplateDialogMode mode)
{
    TTemplateDialogLayout layout;
    switch (mode) {
    case tdmAssignProtocols:
        layout.Caption = QStringLiteral("Assign Protocol to Template");
        layout.Header = layout.ProtocolGrid = layout.AttributesGrid = true;
        layout.Description = false;
        layout.ButtonText = QStringLiteral("&Assign");
        // Closing without assigning loses nothing in this mode, so CanClose must not ask; the run
        // assignment below starts the same way.
        layout.FinishedAtStart = true;
        layout.HelpContext = 4310;
        break;
    case tdmAssign:
        layout.Caption = QStringLiteral("Assign Template to current Test Run");
        layout.Header = layout.TemplateGrid = layout.AttributesGrid = layout.ProtocolCheck = true;
        layout.ButtonText = QStringLiteral("&Assign");
        layout.MinHeight = 580;
        layout.FinishedAtStart = true;
        layout.HelpContext = 4100;
        break;
    case tdmSave:
        layout.Caption = QStringLiteral("Create Template from current Test Run");
        layout.NameEdit = layout.ProtocolCheck = true;
        // Create mode is the one case that lets the user edit the description; the others display
        // the chosen template's text.
        layout.DescriptionReadOnly = false;
        layout.ButtonText = QStringLiteral("&Create");
        layout.MinHeight = 300;
        layout.HelpContext = 4200;
        break;
    case tdmNewButton:
        layout.Caption = QStringLiteral("New Template Button");
        layout.TemplateGrid = layout.ButtonName = true;
        layout.ButtonText = QStringLiteral("Create &Button");
        layout.HelpContext = 4410;
        break;
    case tdmChangeButton:
        layout.Caption = QStringLiteral("Change Assigned Template");
        layout.TemplateGrid = layout.AssignedLabel = layout.ButtonName = true;
        layout.ButtonText = QStringLiteral("&Assign");
        layout.HelpContext = 4420;
        break;
    }
    return layout;
}

QString AllowedMethodNames(const TTemplateXMLFile& templateFile)
{
    QStringList names;
    for (TMessTypID messTyp : templateFile.AllowedMethods)
        names << messTypName(messTyp);
    return names.join(QStringLiteral("; "));
}

QString RunKindText(bool hasCycles)
{
    return QString::fromLatin1(hasCycles ? KineticWord : EndPointWord);
}

// Call before a management action and stop when it returns true; the user has then already been
// told. Without a user manager or a current user nothing is refused.
bool RefuseTemplateManagement(const QString& action)
{
    const IUserManager* users = GetUserManager();
    const TUser* user = users ? users->GetUser() : nullptr;
    if (!user || !user->IsExecuteOnly())
        return false;
    LogTemplateInformation(
        QStringLiteral("Templates: ") + action + QStringLiteral(" refused for an execute-only user"));
    Warn(QStringLiteral("You are not allowed to manage templates!"), QStringLiteral("Templates"));
    return true;
}

// ---- TTemplateData, TProtocolData

TTemplateData::TTemplateData(std::vector<TTemplateXMLFile*> templates, bool withProtocols, QObject* parent)
    : TTextRowsModel(std::move(templates),
        withProtocols ? QStringList {"Template Name", "Allowed methods", "Type", "Assigned Protocols"}
                      : QStringList {"Template Name", "Allowed methods", "Type"},
        parent)
{
    // Sorting calls the virtual Text, which is pure in the base class, so it has to happen here
    // and not in the base constructor.
    sort(0);
}

// Also supplies the sort keys, so a changed text changes the row order at the next sort. A row
// outside the list gives an empty text.
QString TTemplateData::Text(int row, int column) const
{
    const TTemplateXMLFile* file = At(row);
    if (!file)
        return {};
    switch (column) {
    case 0:
        return file->Name;
    case 1:
        return AllowedMethodNames(*file);
    case 2:
        return RunKindText(file->HasCycles);
    case 3: {
        const QString joined = file->AssignedProtocols.join(QStringLiteral("; "));
        // An empty list, or a single blank name, shows as an empty cell.
        return joined.trimmed().isEmpty() ? QString() : joined;
    }
    default:
        return {};
    }
}

TProtocolData::TProtocolData(std::vector<TProtocol*> protocols, QObject* parent)
    : TTextRowsModel(std::move(protocols), {"Protocol Name", "Method", "Type", "Assigned Template"}, parent)
{
    sort(0);
}

QString TProtocolData::Text(int row, int column) const
{
    const TProtocol* protocol = At(row);
    if (!protocol)
        return {};
    switch (column) {
    case 0:
        return protocol->Name;
    case 1:
        return protocol->MethodText;
    case 2:
        return RunKindText(protocol->HasCycles);
    case 3:
        // The template is reached through a plain pointer, so it must be cleared before the
        // template it points to is destroyed, as BSaveClick does.
        return protocol->AssignedTemplate ? protocol->AssignedTemplate->Name : QString();
    default:
        return {};
    }
}

// ---- TTemplateDialogController

TTemplateDialogController::TTemplateDialogController(
    const QString& targetName, bool hasCycles, TMessTypID messTyp, TTemplateDialogMode mode, QObject* parent)
    : QObject(parent)
    , m_mode(mode)
    , m_layout(TemplateDialogLayout(mode))
    , m_targetName(targetName)
    , m_hasCycles(hasCycles)
    , m_messTyp(messTyp)
{
    // From here on the flag only turns true: by a confirmed save or by the Close button.
    m_finished = m_layout.FinishedAtStart;
    if (mode == tdmSave)
        m_templateName = targetName;
    // Both names start equal, so that SetButtonNameText can tell an edited name from the existing
    // one.
    if (mode == tdmChangeButton)
        m_buttonName = m_buttonNameText = targetName;
    // The protocol box follows the user: an execute-only user never assigns to a protocol from here.
    m_protocolChecked = m_protocolCheckEnabled = !ExecuteOnly();
}

// No protocol is chosen yet, so the run kind and method passed on are placeholders until
// SetSelectedProtocols copies them from a protocol. The template belongs to the caller and must
// outlive this controller's use of it.
TTemplateDialogController::TTemplateDialogController(TTemplateXMLFile* templateFile, QObject* parent)
    : TTemplateDialogController(
        templateFile ? templateFile->Name : QString(), false, MESSID_UNDEF, tdmAssignProtocols, parent)
{
    m_selected = templateFile;
    if (templateFile)
        m_description = templateFile->Description;
}

TTemplateDialogController::~TTemplateDialogController() = default;

bool TTemplateDialogController::ExecuteOnly() const
{
    const IUserManager* users = GetUserManager();
    const TUser* user = users ? users->GetUser() : nullptr;
    return user && user->IsExecuteOnly();
}

QString TTemplateDialogController::HeaderText() const
{
    if (m_mode == tdmAssignProtocols)
        return m_selected ? QStringLiteral("Assign a test protocol to template ") + m_selected->Name + u'.' : QString();
    if (m_mode == tdmAssign)
        return QStringLiteral("Assign template to test run ") + m_targetName;
    return {};
}

// Can be called repeatedly: manager and models are made once and then kept. Methods that need the
// manager call it themselves when the dialog has not been shown yet.
void TTemplateDialogController::FormShow()
{
    if (!m_manager) {
        m_manager = std::make_unique<TTemplateManager>();
        m_manager->LoadTemplates(MESSID_UNDEF, false, false);
    }
    // The message does not end the method; the protocol list is still built, with no rows.
    if (m_mode == tdmAssignProtocols && m_manager->ProtocolCount() < 1)
        StopUnreported(
            QStringLiteral("No protocol available.\rPlease check the list of protocols for this user with the reader "
                           "control software!"),
            QStringLiteral("Managing Templates..."));
    // The model keeps plain pointers obtained from the manager, so the manager has to be loaded
    // first and must stay alive while the rows are in use.
    if (!m_templateModel) {
        std::vector<TTemplateXMLFile*> templates;
        for (int i = 0; i < m_manager->TemplateCount(); ++i)
            templates.push_back(m_manager->GetTemplate(i));
        m_templateModel = new TTemplateData(std::move(templates), false, this);
    }
    if (!m_protocolModel && m_mode == tdmAssignProtocols) {
        std::vector<TProtocol*> protocols;
        for (int i = 0; i < m_manager->ProtocolCount(); ++i)
            protocols.push_back(m_manager->GetProtocol(i));
        m_protocolModel = new TProtocolData(std::move(protocols), this);
    }
    // Create mode has no chosen template, so the update would disable its protocol box. In
    // protocol mode the Assign button depends on the protocols selected, not on this step.
    if (m_mode != tdmSave && m_mode != tdmAssignProtocols)
        UpdateTemplateState();
    emit Changed();
}

// Only the first entry counts. The assigned label is left alone, so it keeps naming the template
// set by name while the user browses others. SelectionChanged is not emitted here, because the
// choice came from the grid.
void TTemplateDialogController::SetSelectedTemplates(const std::vector<TTemplateXMLFile*>& selected)
{
    if (selected.empty() || !selected.front()) {
        SelectTemplateByName(QString());
        return;
    }
    m_selected = selected.front();
    m_templateName = m_selected->Name;
    m_description = m_selected->Description;
    UpdateTemplateState();
}

// The name must match exactly, including case. An unknown name acts like an empty one: choice,
// label and description are cleared.
void TTemplateDialogController::SelectTemplateByName(const QString& name)
{
    if (!m_manager)
        FormShow();
    TTemplateXMLFile* found = nullptr;
    if (!name.isEmpty())
        for (int i = 0; i < m_manager->TemplateCount() && !found; ++i)
            if (m_manager->GetTemplate(i)->Name == name)
                found = m_manager->GetTemplate(i);
    m_selected = found;
    m_templateName = found ? found->Name : QString();
    m_assignedLabel = found ? QStringLiteral("Actually assigned template: ") + found->Name : QString();
    m_description = found ? found->Description : QString();
    UpdateTemplateState();
    emit SelectionChanged();
}

void TTemplateDialogController::UpdateTemplateState()
{
    if (m_mode == tdmAssignProtocols) {
        emit Changed();
        return;
    }
    // Result 5 is treated as a full match of method and run kind. A button being changed is tied
    // to no run, so there every chosen template fits.
    const bool fits = m_selected
        && (m_mode == tdmChangeButton || TTemplateManager::CheckTemplate(m_selected, m_messTyp, m_hasCycles) == 5);
    m_assignEnabled = fits;
    m_protocolCheckEnabled = fits && !ExecuteOnly();
    // For other users the tick is kept while the box is disabled, and so is still set when a
    // fitting template is chosen next.
    if (ExecuteOnly())
        m_protocolChecked = false;
    emit Changed();
}

// One misfit blocks the whole selection. With protocols A, B and C of which B and C do not fit,
// Assign is off and the attributes grid compares the template with C; if all fit, it shows A. An
// empty selection keeps the last target shown.
void TTemplateDialogController::SetSelectedProtocols(const std::vector<TProtocol*>& selected)
{
    m_assignEnabled = false;
    m_selectedProtocols = selected;
    if (!selected.empty() && m_selected) {
        const TProtocol* shown = selected.front();
        bool allFit = true;
        for (const TProtocol* protocol : selected)
            if (TTemplateManager::CheckTemplate(m_selected, protocol->MessTyp, protocol->HasCycles) != 5) {
                allFit = false;
                shown = protocol; // the last one that does not fit
            }
        m_assignEnabled = allFit;
        m_targetName = shown->Name;
        m_hasCycles = shown->HasCycles;
        m_messTyp = shown->MessTyp;
    }
    emit Changed();
}

void TTemplateDialogController::SetTemplateName(const QString& name)
{
    m_templateName = name;
}

void TTemplateDialogController::SetDescriptionLines(const QStringList& lines)
{
    // Lines are stored with a carriage return between them, the same separator the dialog's
    // messages use.
    m_description = lines.join(u'\r');
    emit Changed();
}

// A changed name alone is enough to enable the button, even with no template chosen; the click
// handlers then ask for the template. Typing the old name back does not disable it again.
void TTemplateDialogController::SetButtonNameText(const QString& text)
{
    m_buttonNameText = text;
    if (text != m_buttonName && !m_assignEnabled) {
        m_assignEnabled = true;
        emit Changed();
    }
}

void TTemplateDialogController::SetProtocolChecked(bool checked)
{
    // Ticking has no effect while the box is disabled; unticking always works.
    m_protocolChecked = checked && m_protocolCheckEnabled;
}

TAttributeCell TTemplateDialogController::AttributeCell(int row, int column) const
{
    const TTemplateXMLFile* file = m_selected;
    // Builds a cell of the match column; a "no" is also flagged as a mismatch so that the form can
    // highlight it.
    const auto match = [](bool yes) {
        return TAttributeCell {yes ? QStringLiteral("yes") : QStringLiteral("no"), false, !yes};
    };
    // Numbers the cells of three rows by four columns: row 1, column 3 gives 7, the method's
    // match. Columns must stay within 0-3, since column 4 of row 0 would read as the first cell of
    // row 1.
    switch (row * 4 + column) {
    case 0:
        return {QStringLiteral("Attribute"), true};
    case 1:
        return {QStringLiteral("Template ") + (file ? file->Name : QString()), true};
    case 2:
        return {
            (m_mode == tdmAssignProtocols ? QStringLiteral("Protocol ") : QStringLiteral("Test run ")) + m_targetName,
            true};
    case 3:
        return {QStringLiteral("match"), true};
    case 4:
        return {QStringLiteral("Method"), true};
    case 5:
        return {file ? AllowedMethodNames(*file) : QString()};
    case 6:
        return {messTypName(m_messTyp)};
    case 7:
        // The template's own run kind is passed in, so that only the method can cause a "no".
        return match(file && TTemplateManager::CheckTemplate(file, m_messTyp, file->HasCycles) == 5);
    case 8:
        return {QStringLiteral("Type"), true};
    case 9:
        return {file ? RunKindText(file->HasCycles) : QString()};
    case 10:
        return {RunKindText(m_hasCycles)};
    case 11: {
        // The reverse of the method check: one of the template's own methods is passed in, so that
        // only the run kind decides. A template without methods falls back to MESSID_UNDEF.
        const TMessTypID first = file && !file->AllowedMethods.empty() ? file->AllowedMethods.front() : MESSID_UNDEF;
        return match(file && TTemplateManager::CheckTemplate(file, first, m_hasCycles) == 5);
    }
    default:
        return {};
    }
}

void TTemplateDialogController::BAssignClick()
{
    QString caption = QStringLiteral("Assigning to test run...");
    if (m_mode == tdmAssignProtocols)
        caption = ProtocolCaption;
    else if (m_mode == tdmChangeButton) {
        caption = QStringLiteral("Assigning to button...");
        // Taken over before OnConfirm, where the owner can read it through ButtonName().
        m_buttonName = m_buttonNameText;
    }
    if (!m_selected) {
        StopUnreported(SelectTemplate, caption);
        return;
    }
    QString question;
    if (m_mode == tdmChangeButton)
        question = QStringLiteral("Assign template to button and overwrite existing button settings?");
    else if (m_mode == tdmAssign)
        question = QStringLiteral("Assign template to test run and overwrite existing settings?\r(The test run will "
                                  "then be closed and reopened again!)");
    // Protocol mode leaves the question empty and goes on without asking.
    if (!question.isEmpty() && !AskYesNo(question, caption))
        return;
    // In protocol mode the owner handles the selected protocols itself. In the others the
    // template's content is loaded first, so that OnConfirm receives a complete template.
    if (m_mode != tdmAssignProtocols) {
        if (!m_selected->Loaded)
            m_selected->Load();
        // The layout has to be tested too: the tick starts set for users who may assign, even in
        // modes that show no box.
        if (m_layout.ProtocolCheck && m_protocolChecked)
            AssignTemplateToRunProtocol();
    }
    if (OnConfirm)
        OnConfirm(*this);
}

void TTemplateDialogController::BCreateClick()
{
    // A name of blanks only is refused, but an accepted name keeps its outer blanks.
    if (m_buttonNameText.trimmed().isEmpty()) {
        StopUnreported(QStringLiteral("Please enter a button name!"), ButtonCaption);
        return;
    }
    m_buttonName = m_buttonNameText;
    if (m_templateName.isEmpty() || !m_selected) {
        StopUnreported(SelectTemplate, ButtonCaption);
        return;
    }
    if (!m_selected->Loaded)
        m_selected->Load();
    if (OnConfirm)
        OnConfirm(*this);
}

void TTemplateDialogController::BSaveClick()
{
    const QString name = m_templateName;
    if (name.isEmpty()) {
        StopUnreported(QStringLiteral("Please enter a name for the template!"), SavingCaption);
        return;
    }
    const QString invalid = QStringLiteral("The name is not a valid Filename!\r");
    if (std::any_of(ForbiddenNameChars.begin(), ForbiddenNameChars.end(), [&](QChar c) { return name.contains(c); })) {
        QString text = invalid + QStringLiteral("The following signs are not allowed: \r");
        for (QChar c : ForbiddenNameChars)
            text += c + QStringLiteral(" ");
        StopUnreported(text, SavingCaption);
        return;
    }
    // Too long, a device name, an invisible character: the name could not become the template's file.
    if (const QString why = FileNameRefusal(name, QStringLiteral("xml")); !why.isEmpty()) {
        StopUnreported(invalid + why, SavingCaption);
        return;
    }
    if (!m_manager)
        FormShow();
    // Stays true when no template has this name, so the question appears only for an existing one.
    bool overwrite = true;
    for (int i = 0; i < m_manager->TemplateCount(); ++i)
        if (m_manager->GetTemplate(i)->Name == name)
            overwrite = AskYesNo(QStringLiteral("Templatename already exists! Overwrite?"), SavingCaption);
    if (!overwrite)
        return;
    // Set before the owner runs and the close is requested, so that CanClose does not warn about
    // an unsaved template.
    m_finished = true;
    if (OnConfirm)
        OnConfirm(*this);
    if (m_layout.ProtocolCheck && m_protocolChecked) {
        // The owner saved the template: it is read back to go with the protocol.
        m_created = TTemplateManager::LoadTemplateFile(name, true, false, UserTemplateDBName);
        // When the saved template cannot be read back, the protocol step is skipped and the dialog
        // still closes.
        if (m_created) {
            // AssignTemplateToRunProtocol works on the selected template, so the new one takes
            // that place for the call and the earlier choice is put back.
            TTemplateXMLFile* chosen = m_selected;
            m_selected = m_created.get();
            AssignTemplateToRunProtocol();
            m_selected = chosen;
            // The template read back is destroyed just below; protocols that now point to it must
            // let go first, or their pointers would dangle.
            for (int i = 0; i < m_manager->ProtocolCount(); ++i)
                if (m_manager->GetProtocol(i)->AssignedTemplate == m_created.get())
                    m_manager->GetProtocol(i)->AssignedTemplate = nullptr;
            m_created.reset();
        }
    }
    emit CloseRequested();
}

void TTemplateDialogController::BCloseClick()
{
    m_finished = true;
    emit CloseRequested();
}

// The question can come up only in create mode: the two assign modes start finished and the button
// modes are let through. There it appears when the dialog is closed without a completed save or
// the Close button.
bool TTemplateDialogController::CanClose()
{
    if (m_finished || m_mode == tdmNewButton || m_mode == tdmChangeButton)
        return true;
    return AskOkCancel(
        QStringLiteral("Template not saved! Close anyway?"), QStringLiteral("Creating Template..."), ICON_WARNING);
}

void TTemplateDialogController::AssignTemplateToRunProtocol()
{
    if (!m_selected)
        return;
    // Checked again here because the method is public and can be called without going through the
    // protocol box.
    if (ExecuteOnly()) {
        LogTemplateInformation(QStringLiteral("Templates: assigning a protocol refused for an execute-only user"));
        return;
    }
    if (!m_manager)
        FormShow();
    // The protocol is looked up by the target's name, that is the test run's, not by the
    // template's name. The first match is used.
    const QString wanted = normalisedName(m_targetName);
    TProtocol* found = nullptr;
    for (int i = 0; i < m_manager->ProtocolCount() && !found; ++i)
        if (normalisedName(m_manager->GetProtocol(i)->Name) == wanted)
            found = m_manager->GetProtocol(i);
    if (!found) {
        Inform(
            QStringLiteral("A protocol ") + wanted + QStringLiteral(" does not exist in the database!\r") + OnlyToRun,
            ProtocolCaption);
        return;
    }
    const int32_t code = m_manager->AssignProtocolToTemplate(m_selected, found);
    // Codes 5 to 7 let the assignment go ahead, 1 to 4 report attributes that do not match. The
    // protocol is linked to the template only once the template has been saved; if saving fails,
    // the message adds the save error when there is one.
    if (code >= 5 && code <= 7) {
        if (m_manager->SaveTemplateAs(m_selected, m_selected->Name, m_selected->Description, true))
            found->AssignedTemplate = m_selected;
        else
            Stop(QStringLiteral("An error occured while assigning the template to the protocol ") + wanted
                    + QStringLiteral("!\r") + OnlyToRun
                    + (m_selected->SaveError.isEmpty() ? QString() : QStringLiteral("\r") + m_selected->SaveError),
                ProtocolCaption);
    } else if (code >= 1 && code <= 4) {
        Warn(QStringLiteral("Template and protocol attributes don't match.\rThe attributes of the protocol ") + wanted
                + QStringLiteral(" where changed!\r") + OnlyToRun,
            ProtocolCaption);
    }
}

} // namespace kivo
