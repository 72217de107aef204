#pragma once
// The Manage Layouts dialog (Manage and Load/Assign modes) with its preview of the used wells, and the Create
// Layout dialog that asks for a layout's name. TManageLayoutController decides what they show; the layout manager
// runs their buttons.

#include "settings/layouts/ManageLayout.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;

namespace kivo {

class TLayoutManager;

// GPreview: the plate of the selected layout, used wells as orange ellipses.
class TLayoutPreview : public QWidget {
    Q_OBJECT
public:
    TLayoutPreview(const TManageLayoutController& controller, QWidget* parent);
    // The cell rectangle (row, column; 0 the headers) as drawn now; empty without a preview.
    QRect CellRect(int row, int column) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TManageLayoutController& m_controller;
};

class TManageLayoutDialog : public QDialog {
    Q_OBJECT
public:
    TManageLayoutDialog(TLayoutManager& manager, TManageLayoutMode mode, QWidget* parent = nullptr);
    ~TManageLayoutDialog() override;

    TManageLayoutController& Controller() { return m_controller; }
    // Reads the saved layouts again into the list.
    void ReloadLayouts();
    void SetTestRunWells(int32_t plateSize, std::optional<QStringList> measuredWells);

    QTableView* List() const { return m_list; }
    TLayoutView* Model() const { return m_model; }
    TLayoutPreview* Preview() const { return m_preview; }
    QTimer* PreviewTimer() const { return m_timer; }
    QPushButton* Button(const char* name) const;

    // Close by the manager (no question, no Cancel/Close click).
    void CloseByManager();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The parts of the constructor.
    void BuildLayoutList();
    void ConnectButtons();
    void PlaceControls();
    void SelectionChanged();
    void ApplyState();
    void CancelOrClose();
    QStringList DroppedFiles(const QMimeData* data) const;

    TLayoutManager& m_manager;
    TManageLayoutController m_controller;
    QLabel* m_listLabel = nullptr;
    QTableView* m_list = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    TLayoutView* m_model = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_assign = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_help = nullptr;
    QFrame* m_bevel = nullptr;
    QLabel* m_usedWells = nullptr;
    TLayoutPreview* m_preview = nullptr;
    QTimer* m_timer = nullptr;
    bool m_managerClose = false;
};

// "Create Layout": the name for a saved layout, the names already used beside it.
class TCreateLayoutTmplDialog : public QDialog {
    Q_OBJECT
public:
    explicit TCreateLayoutTmplDialog(QWidget* parent = nullptr);

    // Fills the names, empties the name, binds OK to the operation and shows the dialog in front.
    void Open(const QStringList& savedNames, std::function<bool(const QString&)> check,
        std::function<void(const QString&)> accepted);
    void LBSavedLayoutsClick();

    QLineEdit* NameEdit() const { return m_name; }
    QListWidget* SavedList() const { return m_saved; }
    QPushButton* OKButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    static constexpr int HelpContext = 5110;

protected:
    void reject() override;

private:
    void OkClick();

    QLineEdit* m_name = nullptr;
    QListWidget* m_saved = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    std::function<bool(const QString&)> m_check;
    std::function<void(const QString&)> m_accepted;
};

// Fills the Manage Layouts and Create Layout windows of the registry. The other windows stay as they are.
void InstallLayoutDialogs();
// The open Manage Layouts dialog and the Create Layout dialog (kept hidden between uses); nil when none.
TManageLayoutDialog* OpenManageLayouts();
TCreateLayoutTmplDialog* CreateLayoutDialog();
// Forgets the bounds the Manage and Load/Assign dialogs kept while the program ran (its start state).
void ForgetManageLayoutBounds();

} // namespace kivo
