/*
 * Manages the user's templates and the main window's template buttons without any widgets. The
 * template controller lists what its manager holds, acts on the selected files, and after a change
 * rebuilds the list through RefreshList, which ends in a new model and an empty selection.
 * Template pointers belong to the list being shown, so none may be used after a rebuild. Imports
 * unpack into a temporary folder, and accepted documents move from there to the user's store. The
 * button controller mirrors the host's buttons by position and hands each command back to the
 * host.
 */
#include "settings/templates/ManageTemplates.h"

#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "core/NameRules.h"
#include "core/XMLDocument.h"
#include "core/XmlValues.h"
#include "core/boxes/UserMessages.h"
#include "data/ExpImpManager.h"
#include "platform/AtomicFile.h"
#include "settings/ExchangeDocuments.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace kivo {

namespace {

// Far above any template; a larger entry is no template of ours.
constexpr qint64 MaxTemplateDocumentSize = 64 * 1024 * 1024;

// The names a template document holds for showing: its own and its protocols'.
QString templateNameRefusal(pugi::xml_node root)
{
    // A missing attribute or protocol list yields empty text or no children, so incomplete
    // documents pass through here without a special case.
    QStringList names {FromXml(root.attribute("Name").value())};
    for (pugi::xml_node protocol : root.child("AssignedProtocols").children())
        names << FromXml(protocol.text().get());
    // Empty names are not refused here; the first bad one found is reported, and an empty result
    // means no objection.
    for (const QString& name : names)
        if (!IsShownName(name) && !name.isEmpty())
            return QStringLiteral("the name \"%1\" it holds has a control, text direction or invisible character")
                .arg(ReportedName(name));
    return {};
}

} // namespace

bool ImportTemplateArchive(const QString& arcName, QObject* owner)
{
    const TExchangeDocumentKind kind {QStringLiteral("Template"), MaxTemplateDocumentSize, QStringLiteral("templates"),
        QStringLiteral("A template with this name already exists! Overwrite?"), QStringLiteral("Template file exists"),
        QStringLiteral("Import Templates!"), templateNameRefusal, nullptr};
    const QString store = NativePath(TTemplateManager::GetUserTemplateDir());
    // Entries land in a folder of their own first; only template documents with valid names move on.
    QTemporaryDir temporary;
    // The temporary folder has to outlive both steps below. QTemporaryDir deletes it on return,
    // along with whatever was not moved to the store.
    if (!ExchangeImportReady(store, temporary, kind))
        return false;
    if (!ImportFilesFromZip(temporary.path(), TemplateExchangeFolder, TemplateArchiveFilter, TemplateArchiveExtension,
            TemplateArchiveType, false, owner, arcName))
        return false;
    return StoreExtractedDocuments(temporary.path(), store, kind);
}

// ---- TManageTemplateController

TManageTemplateController::TManageTemplateController(QObject* parent)
    : QObject(parent)
{ }

TManageTemplateController::~TManageTemplateController()
{
    // An open assign dialog still points at a template of this controller's manager, so it has to
    // go first.
    if (CloseAssignDialog)
        CloseAssignDialog();
}

bool TManageTemplateController::ShowManager()
{
    if (RefuseTemplateManagement(QStringLiteral("managing templates")))
        return false;
    // The manager is brought up to date before FormShow, which only copies the template pointers
    // it finds there.
    m_manager.Reset();
    m_manager.CleanUpAssignedProtocols();
    FormShow();
    return true;
}

void TManageTemplateController::RefreshList()
{
    // The assign dialog holds a template of the list about to go.
    if (CloseAssignDialog)
        CloseAssignDialog();
    // From here until FormShow clears it, m_selection still holds pointers from the old list and
    // must not be followed.
    m_manager.Reset();
    m_manager.LoadTemplates(MESSID_UNDEF, false, false);
    FormShow();
}

void TManageTemplateController::FormShow()
{
    std::vector<TTemplateXMLFile*> templates;
    for (int i = 0; i < m_manager.TemplateCount(); ++i)
        templates.push_back(m_manager.GetTemplate(i));
    // The old model is kept until ListRebound has let the views switch to the new one; deleteLater
    // then removes it once control is back in the event loop. The selection is cleared before the
    // signals, so listeners already see the buttons as disabled.
    TTemplateData* old = m_model;
    m_model = new TTemplateData(std::move(templates), true, this);
    m_selection.clear();
    emit ListRebound();
    emit Changed();
    if (old)
        old->deleteLater();
}

void TManageTemplateController::SetSelection(const std::vector<TTemplateXMLFile*>& selection)
{
    m_selection = selection;
    // The last selected template fills the memo and the lists.
    for (const TTemplateXMLFile* file : m_selection) {
        // Each pass overwrites the one before, so with three templates selected the third one's
        // details remain. An empty selection leaves the former details standing.
        m_description = file->Description;
        m_methodItems.clear();
        // A method number above MESSID_UNDEF is shown under the name at MESSID_UNDEF, which keeps
        // the index inside the name table.
        for (TMessTypID messTyp : file->AllowedMethods)
            m_methodItems << QString::fromLatin1(MessTypeLongNames[std::min<int>(messTyp, MESSID_UNDEF)]);
        m_protocolItems = file->AssignedProtocols;
    }
    emit Changed();
}

void TManageTemplateController::FilterChanged(bool anySelected)
{
    if (anySelected)
        return;
    m_description.clear();
    emit Changed();
}

bool TManageTemplateController::RemoveEnabled() const
{
    return m_selection.size() == 1 && !m_selection.front()->AssignedProtocols.isEmpty();
}

void TManageTemplateController::ToFront()
{
    if (BringToFront)
        BringToFront();
}

void TManageTemplateController::BAssignClick()
{
    // A dialog opened for an earlier selection is closed even when no new one follows, as with two
    // templates selected.
    if (CloseAssignDialog)
        CloseAssignDialog();
    if (m_selection.size() == 1 && OpenAssignDialog)
        OpenAssignDialog(m_selection.front());
}

void TManageTemplateController::AssignSelectedProtocols(const std::vector<TProtocol*>& protocols)
{
    if (m_selection.size() == 1 && !protocols.empty()) {
        TTemplateXMLFile* file = m_selection.front();
        // The template is loaded before it is changed, because the same object is then written
        // back by SaveTemplateAs.
        if (!file->Loaded)
            file->Load();
        for (TProtocol* protocol : protocols) {
            const int32_t code = m_manager.AssignProtocolToTemplate(file, protocol);
            // Only the codes 5, 6 and 7 lead to a save; for any other the protocol is skipped and
            // the loop goes on.
            if (code < 5 || code > 7)
                continue;
            // Saved after each protocol, so a failure ends the loop but keeps the assignments
            // written before it. The protocol is linked to the template only after its save
            // succeeded.
            if (!m_manager.SaveTemplateAs(file, file->Name, file->Description, true)) {
                Stop(file->NotSavedText(), QStringLiteral("Assigning to protocol..."), Owner);
                break;
            }
            protocol->AssignedTemplate = file;
        }
        RefreshList();
    }
    ToFront();
}

void TManageTemplateController::BRemoveProtClick()
{
    if (m_selection.size() != 1)
        return;
    TTemplateXMLFile* file = m_selection.front();
    if (!file->Loaded)
        file->Load();
    QStringList removed;
    // A single protocol is removed without asking; with several the user ticks them in the
    // chooser, and without a chooser nothing happens.
    if (file->AssignedProtocols.size() == 1) {
        removed = file->AssignedProtocols;
    } else if (file->AssignedProtocols.size() > 1 && ChooseProtocols) {
        const std::optional<QStringList> ticked = ChooseProtocols(file->Name, file->AssignedProtocols);
        ToFront();
        if (ticked)
            removed = *ticked;
    }
    // Runs over a separate list, so RemoveProtocol can shrink the template's own list meanwhile.
    for (const QString& protocol : removed)
        file->RemoveProtocol(protocol);
    // Covers a cancelled chooser as well as one confirmed with nothing ticked: no save and no
    // rebuild.
    if (removed.isEmpty())
        return;
    if (!m_manager.SaveTemplateAs(file, file->Name, file->Description, true))
        Stop(file->NotSavedText(), QStringLiteral("Remove Protocols from Template"), Owner);
    RefreshList();
}

void TManageTemplateController::BDeleteTemplateClick()
{
    if (m_selection.empty()) {
        Inform(QStringLiteral("Please select a template first!"), QStringLiteral("Delete Template..."), Owner);
        return;
    }
    const QString question = m_selection.size() == 1
        ? QStringLiteral("Do you really want to delete template ") + m_selection.front()->Name + u'?'
        : QStringLiteral("Do you really want to delete selected templates?");
    if (!AskYesNo(question, QStringLiteral("Delete Templates..."), ICON_QUESTION, Owner))
        return;
    // The selected pointers are used for the last time here; the rebuild below replaces the list
    // they came from.
    for (TTemplateXMLFile* file : m_selection)
        file->DeleteTemplate();
    // FormShow clears the selection but not the description, so the deleted template's text has to
    // be removed here.
    m_description.clear();
    m_selection.clear();
    RefreshList();
    if (OnTemplateListChanged)
        OnTemplateListChanged();
}

void TManageTemplateController::BExportTemplateClick()
{
    if (m_selection.empty())
        return;
    QStringList files;
    for (TTemplateXMLFile* file : m_selection) {
        // The file name may not be known yet, so the header is read to get it; a template that
        // still has none is left out of the archive.
        if (file->FileName.isEmpty())
            file->ReadHeaderOnly();
        if (!file->FileName.isEmpty())
            files << file->FileName;
    }
    ExportFilesToZip(files, TemplateExchangeFolder, TemplateArchiveFilter, TemplateArchiveExtension,
        TemplateArchiveType, Owner, m_selection.front()->Name);
    ToFront();
}

void TManageTemplateController::BImportTemplateClick()
{
    // The refusal is tested first, so a user who may not import is never asked for an archive. The
    // empty name makes the import ask for one.
    if (!RefuseTemplateManagement(QStringLiteral("importing templates")) && ImportTemplateArchive(QString(), Owner)) {
        m_manager.CleanUpAssignedProtocols();
        if (OnTemplateListChanged)
            OnTemplateListChanged();
        RefreshList();
    }
    ToFront();
}

void TManageTemplateController::FilesDropped(const QStringList& paths)
{
    if (RefuseTemplateManagement(QStringLiteral("importing templates")))
        return;
    QStringList archives;
    QStringList rejected;
    // The suffix is compared in upper case, so "a.ktf" and "a.KTF" both count as archives.
    for (const QString& path : paths)
        (QFileInfo(path).suffix().toUpper() == TemplateArchiveExtension ? archives : rejected) << path;
    bool imported = false;
    // The import stands on the left of the || so that it runs for every archive; the other way
    // round, the first success would skip the rest.
    for (const QString& archive : archives)
        imported = ImportTemplateArchive(archive, Owner) || imported;
    if (!rejected.isEmpty())
        Warn(QStringLiteral("Only .KTF files can be imported! These files are not imported: \r") + rejected.join(u'\r'),
            QStringLiteral("Import Templates!"));
    // One successful archive is enough to rebuild the list, and this is done once after all of
    // them rather than after each.
    if (imported) {
        m_manager.CleanUpAssignedProtocols();
        RefreshList();
        if (OnTemplateListChanged)
            OnTemplateListChanged();
    }
    ToFront();
}

// ---- TManageTemplateButtonsController

TManageTemplateButtonsController::TManageTemplateButtonsController(IKivoFormHost* host, QObject* parent)
    : QObject(parent)
    , m_host(host)
{ }

void TManageTemplateButtonsController::UpdateList()
{
    // Items are kept in the host's button order, since the position in this list is later used as
    // the button's index. The current item is lost on every update.
    m_items.clear();
    m_images.clear();
    m_current = -1;
    if (m_host)
        for (const TTemplateButtonItem& button : m_host->GetTemplateButtons()) {
            m_items << button.Caption + QStringLiteral(" (") + button.TemplateName + u')';
            // Image indexes are shifted down by 9, so 9 becomes 0 and 12 becomes 3.
            m_images.push_back(button.LargeImageIndex - 9);
        }
    UpdateButtonStates();
}

void TManageTemplateButtonsController::SetCurrentItem(int item)
{
    // Any position outside the list counts as no selection, which also disables delete and change.
    m_current = item >= 0 && item < m_items.size() ? item : -1;
    UpdateButtonStates();
}

void TManageTemplateButtonsController::UpdateButtonStates()
{
    m_addEnabled = m_host != nullptr;
    m_deleteEnabled = m_changeEnabled = m_addEnabled && m_current >= 0;
    emit Changed();
}

int TManageTemplateButtonsController::SelectedButton() const
{
    // The count is taken from the host again, because its buttons may have changed since the list
    // was filled: item 2 of a list of three gives -1 once only two buttons are left.
    if (!m_host || m_current < 0 || m_current >= int(m_host->GetTemplateButtons().size()))
        return -1;
    return m_current;
}

void TManageTemplateButtonsController::BAddClick()
{
    if (m_host && !RefuseTemplateManagement(QStringLiteral("adding a template button")))
        m_host->AddTemplateButton();
}

void TManageTemplateButtonsController::BChangeClick()
{
    // The refusal is tested last, so it comes up only when there is a button to change.
    if (m_host && SelectedButton() >= 0 && !RefuseTemplateManagement(QStringLiteral("changing a template button")))
        m_host->EditTemplateButton(SelectedButton());
}

void TManageTemplateButtonsController::BDeleteClick()
{
    if (!m_host || RefuseTemplateManagement(QStringLiteral("deleting a template button")))
        return;
    if (SelectedButton() >= 0)
        m_host->DeleteTemplateButton(SelectedButton());
    // The list is read again because the buttons after the deleted one move up by one position.
    UpdateList();
}

} // namespace kivo
