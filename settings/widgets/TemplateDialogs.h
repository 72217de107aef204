/*
 * Declares three dialogs that each own a controller, and a factory that hands such windows out
 * behind interfaces. The template dialog is given its controller through a unique_ptr, while the
 * two managing dialogs hold theirs by value; either way it lives and ends with its window. Widgets
 * are kept as raw pointers with read accessors, so code outside can drive the controls a user
 * would. Windows that can vanish on their own are referred to through QPointer, which turns null
 * when the dialog is deleted.
 */
#pragma once
// The template windows: the template dialog (create, assign, protocol and button modes), "Manage Templates" and
// "Manage Template Buttons". Each draws its controller's state (settings/templates/TemplateDialog.h,
// ManageTemplates.h) and forwards the user's actions; the factory installed at start-up makes them.

#include "settings/HeadlessSettings.h"
#include "settings/templates/ManageTemplates.h"
#include "settings/templates/TemplateDialog.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

// Forward declarations are enough here because the widgets appear as pointers only; a source file
// that calls into them has to include the Qt headers itself.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace kivo {

// "Verify Attributes:": 3 rows by 4 columns, a "no" filled red and framed.
class TAttributesGrid : public QWidget {
    Q_OBJECT

public:
    explicit TAttributesGrid(const TTemplateDialogController& controller, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Public, unlike ColumnLeft, so code outside the widget can ask where a cell lies without
    // repeating the geometry.
    QRect CellRect(int row, int column) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Takes no row, so a column starts at the same x in all rows.
    int ColumnLeft(int column) const;
    // Borrowed, not owned. The template dialog's members are destroyed before QWidget's destructor
    // deletes the children, so a grid still parented to that dialog briefly outlives the
    // controller, and code running during its destruction must not use this reference.
    const TTemplateDialogController& m_controller;
};

class TOpenOrSaveTemplateDialog : public QDialog {
    Q_OBJECT

public:
    // Taking the unique_ptr by value makes the caller give up the controller. It must not be null,
    // since Controller() dereferences it unchecked.
    TOpenOrSaveTemplateDialog(std::unique_ptr<TTemplateDialogController> controller, QWidget* parent = nullptr);
    ~TOpenOrSaveTemplateDialog() override;

    // Const, yet it gives a modifiable controller, because constness of a unique_ptr does not
    // extend to the object it points to. The managing dialogs hold theirs by value, so their
    // Controller() has to be non-const.
    TTemplateDialogController& Controller() const { return *m_controller; }
    QTableView* TemplateGrid() const { return m_templates; }
    QTableView* ProtocolGrid() const { return m_protocols; }
    QLineEdit* NameEdit() const { return m_name; }
    QPlainTextEdit* DescriptionMemo() const { return m_description; }
    TAttributesGrid* AttributesGrid() const { return m_attributes; }
    QLineEdit* ButtonNameEdit() const { return m_buttonName; }
    QCheckBox* ProtocolCheck() const { return m_protocolCheck; }
    QLabel* AssignedLabel() const { return m_assignedLabel; }
    QPushButton* ConfirmButton() const { return m_confirm; }
    QPushButton* CloseButton() const { return m_close; }
    QPushButton* HelpButton() const { return m_help; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The parts of the constructor.
    void LayOut();
    void ShowLayoutParts();
    void ConnectControls();
    void Refresh();
    void TemplateSelectionChanged();
    void ProtocolSelectionChanged();
    void FocusSelectedTemplate();
    void Confirm();

    std::unique_ptr<TTemplateDialogController> m_controller;
    // The widget pointers start null, so an accessor used before the widget has been made gives
    // null and not an indeterminate address.
    QLabel* m_header = nullptr;
    QLabel* m_gridLabel = nullptr;
    QTableView* m_templates = nullptr;
    QTableView* m_protocols = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLabel* m_attributesLabel = nullptr;
    TAttributesGrid* m_attributes = nullptr;
    QLabel* m_assignedLabel = nullptr;
    QLabel* m_buttonNameLabel = nullptr;
    QLineEdit* m_buttonName = nullptr;
    QLabel* m_protocolLabel = nullptr;
    QCheckBox* m_protocolCheck = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_help = nullptr;
    bool m_closing = false;
};

// The main window's references to the open template dialogs: the create mode's and the others'.
QPointer<TOpenOrSaveTemplateDialog>& OpenOrSaveTemplateDialog();
// Both functions return the QPointer itself by reference, so a caller can read it and also assign
// it. It turns null when the dialog is deleted; test it before each use and don't keep the raw
// pointer across a return to the event loop.
QPointer<TOpenOrSaveTemplateDialog>& AssignTemplateDialog();

class TManageTemplateDialog : public QDialog {
    Q_OBJECT

public:
    explicit TManageTemplateDialog(QWidget* parent = nullptr);
    ~TManageTemplateDialog() override;

    TManageTemplateController& Controller() { return m_controller; }
    QTableView* Grid() const { return m_grid; }
    QPlainTextEdit* DescriptionMemo() const { return m_description; }
    QComboBox* MethodList() const { return m_methods; }
    QComboBox* ProtocolList() const { return m_protocolsList; }
    QPushButton* AssignButton() const { return m_assign; }
    QPushButton* RemoveButton() const { return m_remove; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* ExportButton() const { return m_export; }
    QPushButton* ImportButton() const { return m_import; }
    QPushButton* CloseButton() const { return m_close; }
    // Null when no assign dialog is set or when the last one has been deleted.
    TOpenOrSaveTemplateDialog* AssignDialog() const { return m_assignDialog; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    // Qt delivers a drop only to a widget that accepts drops and has accepted the preceding drag,
    // so what dragEnterEvent lets through decides what can arrive here.
    void dropEvent(QDropEvent* event) override;

private:
    void Rebind();
    void Refresh();
    void SelectionChanged();
    void OpenAssignDialog(TTemplateXMLFile* templateFile);
    void CloseAssignDialog();

    // A value member, so it is fully built before the constructor's body runs and can already be
    // read while the widgets are set up.
    TManageTemplateController m_controller;
    QTableView* m_grid = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QComboBox* m_methods = nullptr;
    QComboBox* m_protocolsList = nullptr;
    QPushButton* m_assign = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_close = nullptr;
    // A QPointer because the dialog can be deleted without this window taking part; a raw pointer
    // would then dangle.
    QPointer<TOpenOrSaveTemplateDialog> m_assignDialog;
};

class TManageTemplateButtonsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TManageTemplateButtonsDialog(IKivoFormHost* host, QWidget* parent = nullptr);
    ~TManageTemplateButtonsDialog() override;

    TManageTemplateButtonsController& Controller() { return m_controller; }
    QListWidget* List() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* ChangeButton() const { return m_change; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Refresh();

    TManageTemplateButtonsController m_controller;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_close = nullptr;
};

// The settings factory with the real template and option windows; the form settings, the layout and template
// managers, the microplate view dialog and the evaluation from the protocol are the headless factory's.
class TSettingsWidgetsFactory : public ISettingsFactory {
public:
    // The Create functions pass ownership to the caller through the unique_ptr, while the two Get
    // functions below return references that the caller must not delete.
    std::unique_ptr<IKivoFormSettings> CreateFormSettings() override;
    ILayoutManager& GetLayoutManager() override;
    ITemplateManager& GetTemplateManager() override;
    std::unique_ptr<IMicroplateViewDialog> CreateMicroplateViewDialog() override;
    bool BuildEvaluationFromProtocol(QObject* mainForm, TProcessChain* chain) override;
    std::unique_ptr<ITemplateDialog> CreateTemplateDialog(
        const QString& name, bool hasCycles, TMessTypID messTyp, TTemplateDialogMode mode) override;
    std::unique_ptr<IManageTemplatesDialog> CreateManageTemplatesDialog() override;
    std::unique_ptr<IManageTemplateButtonsDialog> CreateManageTemplateButtonsDialog(QObject* mainForm) override;
    // The option dialogs (settings/widgets/OptionsDialogs).
    std::unique_ptr<IOptionsForm> CreateProgramOptionsDialog() override;
    std::unique_ptr<IOptionsForm> CreateSpectrumSettingsDialog() override;
    std::unique_ptr<IOptionsForm> CreateCSVSettingsDialog() override;
    std::unique_ptr<IOptionsDialog> CreateExcelSettingsDialog() override;

private:
    // One instance kept for the factory's whole life, so the calls passed on to it share whatever
    // state it holds.
    THeadlessSettingsFactory m_headless;
};

// Makes TSettingsWidgetsFactory the program's settings factory (start-up; an installed one stays in front).
void InstallTemplateWindows();

} // namespace kivo
