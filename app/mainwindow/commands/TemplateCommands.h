#pragma once
// The template commands of the main window: create a template from the current run, assign one through the
// dialog, the "Templates" drop-down or a template button (the template manager rewrites the run's stored
// settings, then the run is loaded again), the template buttons' add, change and delete flows, and the template
// menu's state. The template dialogs and managers are reached through the settings factory.

#include "app/mainwindow/commands/TemplateButtons.h"
#include "app/mainwindow/pages/PlatePage.h"
#include "output/WorkingPageIndex.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace kivo {

class IManageTemplateButtonsDialog;
class IManageTemplatesDialog;
class ITemplateDialog;
class TCommandStates;
class TTemplateXMLFile;
class TTestRunReload;

namespace TemplateCommand {
inline constexpr const char* TemplateList = "actTemplateList";
inline constexpr const char* ManageTemplates = "actManageTemplates";
inline constexpr const char* ManageTemplateButtons = "actManageTemplateButtons";
} // namespace TemplateCommand
// The command id of the template button of that index (tag).
QString TemplateButtonId(int index);

// The page a template starts with, as the window shows it now.
struct TTemplateStartPage {
    TPageIndex Page = TPageIndex::Plate;
    QString Caption;
    TPlateViewMode PlateMode = TPlateViewMode::Values; // of the microplate page
    bool WellScanMode = false;
};

// Results of SaveSettingsFromTemplate that the commands act on.
enum TTemplateAssignResult : int32_t {
    tarWriteFailed = 0,
    tarException = 1,
    tarMethodNotSupported = 2,
    tarKineticOnEndpoint = 3,
    tarEndpointOnKinetic = 4,
    tarWritten = 5,
    tarWrittenProtocol = 6,
};

class TTemplateCommands : public QObject {
    Q_OBJECT

public:
    TTemplateCommands(TCommandStates& commands, TTestRunReload& reload, QObject* parent = nullptr);
    ~TTemplateCommands() override;

    TTemplateButtons& Buttons() { return m_buttons; }
    // The page the window shows; unset: the microplate page showing values.
    std::function<TTemplateStartPage()> StartPage;

    // ---- the commands
    void SaveTemplateClick();
    void AssignTemplateClick();
    // tag -1: an item of the "Templates" drop-down, its caption the template's name; else a template button's
    // index. Anything else does nothing.
    void AssignTemplateButtonClicked(int tag, const QString& caption = QString());
    void BAddTemplateClick();
    void BEditTButtonClick(int tag);
    void BDeleteTButtonClick(int tag);
    void BManageTemplatesClick();
    void BManageTempButtonsClick();

    // ---- the operations behind them
    // Appends the description of the current ready run's evaluation.
    void GetTemplateDescription(QStringList& lines) const;
    // Writes the run's settings from the template and loads it again; nothing without template or ready run.
    void AssignTemplateToTestRun(TTemplateXMLFile* templateFile);
    // The "Templates" drop-down and every template button follow the templates that fit the current run.
    void UpdateTemplateMenu();
    // The names the "Templates" drop-down lists.
    const QStringList& TemplateListNames() const { return m_listNames; }
    static QString TemplateListHint(const QString& name);

    // The dialog open now (tests confirm it); nil when none.
    ITemplateDialog* OpenDialog() const { return m_dialog.get(); }
    // The template dialog, "Manage Templates" and the template buttons' manager close.
    void CloseDialogs();

signals:
    void TemplateListChanged();

private:
    void SaveTemplateConfirmed(ITemplateDialog& dialog);
    void CreateTemplateButtonConfirmed(ITemplateDialog& dialog);
    void EditTemplateButtonConfirmed(ITemplateDialog& dialog);
    void OpenTemplateDialog(const QString& name, int mode, std::function<void(ITemplateDialog&)> confirmed);
    void ReleaseDialog();
    void SaveTestRunSettings();
    bool RefuseUnstorable(const QString& name, const QString& caption, const QString& boxCaption);
    void ButtonListChanged();
    void WriteButtonStates();

    TCommandStates& m_commands;
    TTestRunReload& m_reload;
    TTemplateButtons m_buttons;
    QStringList m_listNames;
    std::unique_ptr<ITemplateDialog> m_dialog;
    // A dialog released from its own confirm event goes once the event is over.
    std::unique_ptr<ITemplateDialog> m_released;
    int m_editTag = -1; // the button the open change dialog edits
    std::unique_ptr<IManageTemplatesDialog> m_manageTemplates;
    std::unique_ptr<IManageTemplateButtonsDialog> m_manageButtons;
};

} // namespace kivo
