#pragma once
// "Manage Templates" and "Manage Template Buttons" without their widgets: the template list and its four buttons,
// protocol assignment and removal, delete, export and import of template archives (.KTF) and dropped files; the
// template buttons of the main window with its add, change and delete commands. The forms are in settings/widgets/
// TemplateDialogs.h.

#include "settings/KivoFormHost.h"
#include "settings/templates/TemplateDialog.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kivo {

// Exchange files of templates.
inline const QString TemplateExchangeFolder = QStringLiteral("External");
inline const QString TemplateArchiveFilter = QStringLiteral("ZEP Norimat template files (*.KTF)|*.KTF");
inline const QString TemplateArchiveType = QStringLiteral("ZEP Norimat template files");
inline const QString TemplateArchiveExtension = QStringLiteral("KTF");

// Reads a template archive (asked for when arcName is empty) into a folder of its own and moves only template
// documents (".xml", root "Template", a name that may name a template) into the user store, asking before one
// replaces a template there; every other entry is named in one warning. True when a template moved in.
bool ImportTemplateArchive(const QString& arcName, QObject* owner);

// The protocols ticked in the removal chooser, or none when it was cancelled.
using TProtocolChooser
    = std::function<std::optional<QStringList>(const QString& templateName, const QStringList& protocols)>;

class TManageTemplateController : public QObject {
    Q_OBJECT

public:
    explicit TManageTemplateController(QObject* parent = nullptr);
    ~TManageTemplateController() override;

    // Refused for an execute-only user (false); else cleans up the assignments and lists the templates.
    bool ShowManager();
    void RefreshList();
    // Rebinds the list; the four selection buttons off.
    void FormShow();
    TTemplateManager& Manager() { return m_manager; }
    TTemplateData* Model() const { return m_model; }

    // The templates of the selected rows in row order.
    void SetSelection(const std::vector<TTemplateXMLFile*>& selection);
    const std::vector<TTemplateXMLFile*>& Selection() const { return m_selection; }
    // A filter that leaves no row selected clears the memo.
    void FilterChanged(bool anySelected);
    QString Description() const { return m_description; }
    QStringList MethodItems() const { return m_methodItems; }
    QStringList ProtocolItems() const { return m_protocolItems; }
    bool AssignEnabled() const { return m_selection.size() == 1; }
    bool DeleteEnabled() const { return !m_selection.empty(); }
    bool ExportEnabled() const { return !m_selection.empty(); }
    bool RemoveEnabled() const;

    void BAssignClick();
    // The assign dialog's confirm: the protocols it offers are those of its own manager.
    void AssignSelectedProtocols(const std::vector<TProtocol*>& protocols);
    void BRemoveProtClick();
    void BDeleteTemplateClick();
    void BExportTemplateClick();
    void BImportTemplateClick();
    // Dropped file paths, whole.
    void FilesDropped(const QStringList& paths);

    std::function<void()> OnTemplateListChanged;
    // The form's parts: the protocol-mode template dialog for a template, closing it, the removal chooser and
    // bringing the dialog to the front. Unset: no assign dialog, no removal of several protocols.
    std::function<void(TTemplateXMLFile*)> OpenAssignDialog;
    std::function<void()> CloseAssignDialog;
    TProtocolChooser ChooseProtocols;
    std::function<void()> BringToFront;
    QObject* Owner = nullptr; // of the file dialogs

signals:
    void Changed();
    // The list was bound again (no selection).
    void ListRebound();

private:
    void ToFront();

    TTemplateManager m_manager;
    TTemplateData* m_model = nullptr;
    std::vector<TTemplateXMLFile*> m_selection;
    QString m_description;
    QStringList m_methodItems;
    QStringList m_protocolItems;
};

class TManageTemplateButtonsController : public QObject {
    Q_OBJECT

public:
    // The main window's template buttons and commands; nil: nothing can be done.
    explicit TManageTemplateButtonsController(IKivoFormHost* host, QObject* parent = nullptr);

    void UpdateList();
    QStringList Items() const { return m_items; }
    std::vector<int> ImageIndexes() const { return m_images; }
    int CurrentItem() const { return m_current; }
    void SetCurrentItem(int item);
    // ILButtonsClick
    void UpdateButtonStates();
    bool AddEnabled() const { return m_addEnabled; }
    bool DeleteEnabled() const { return m_deleteEnabled; }
    bool ChangeEnabled() const { return m_changeEnabled; }
    // The main window's button at the list's item; -1 without one.
    int SelectedButton() const;

    void BAddClick();
    void BChangeClick();
    void BDeleteClick();

signals:
    void Changed();

private:
    IKivoFormHost* m_host;
    QStringList m_items;
    std::vector<int> m_images;
    int m_current = -1;
    bool m_addEnabled = false;
    bool m_deleteEnabled = false;
    bool m_changeEnabled = false;
};

} // namespace kivo
