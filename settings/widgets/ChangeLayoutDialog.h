#pragma once
// The layout editor window: the painted plate grid, the content buttons, index, replicate, group and plate ID boxes,
// the table of concentrations, dilutions and sample IDs and the path length page. Everything it shows and every
// rule it follows is TLayoutEditorState's; the window only draws it and forwards events.

#include "settings/layouts/LayoutEditorState.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QPointer>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace kivo {

class TLayoutManager;
class TTableView;
class TZEPNumberEntryField;

// The plate grid (SGMicroplate): header row and column stay in place while the wells scroll.
class TLayoutGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TLayoutGrid(TLayoutEditorState& state, QWidget* parent = nullptr);
    // Scroll ranges and the fixed size of the shown plate.
    void Rebuild();
    // Grid cell under a viewport point (the header row and column are 0).
    QPoint CellAt(const QPoint& point) const;
    // The viewport rectangle of a grid cell as drawn now.
    QRect CellRect(int column, int row) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    int ColumnLeft(int column) const;
    int RowTop(int row) const;
    TLayoutEditorState& m_state;
};

class TChangeLayoutDialog : public QDialog {
    Q_OBJECT
public:
    TChangeLayoutDialog(
        TLayoutManager& manager, bool savedLayoutMode, bool pathLengthPageAllowed, QWidget* parent = nullptr);
    ~TChangeLayoutDialog() override;

    TLayoutEditorState& State() { return m_state; }
    // Reads the state into every control (after a change of the state or the manager's layout).
    void Reload();

    QTabWidget* Pages() const { return m_pages; }
    TLayoutGrid* Grid() const { return m_grid; }
    QAbstractButton* ContentButton(TContentButton button) const;
    QCheckBox* GroupsOnBox() const { return m_groupsOn; }
    QComboBox* GroupList() const { return m_group; }
    QSpinBox* StartValueBox() const { return m_startValue; }
    QSpinBox* ReplicatesBox() const { return m_replicates; }
    QRadioButton* HorizontalButton() const { return m_horizontal; }
    QPushButton* OKButton() const { return m_ok; }
    QPushButton* UndoButton() const { return m_undo; }
    QPushButton* CancelButton() const { return m_cancel; }
    QToolButton* ZoomInButton() const { return m_zoomIn; }
    QToolButton* ZoomOutButton() const { return m_zoomOut; }
    QLineEdit* PlateIDEdit(int index) const { return m_ids[index]; }
    // The table page's grid: views' table over the editor's table controller.
    TTableView* Table() const { return m_table; }
    QCheckBox* UsePLCBox() const { return m_usePLC; }
    TZEPNumberEntryField* VolumeEdit() const { return m_volume; }
    QLabel* LengthLabel() const { return m_length; }

signals:
    // F1 or the Help button, with the active page's help context.
    void HelpRequested(int helpContext);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QWidget* BuildLayoutPage();
    QWidget* BuildTablePage();
    // The groups of controls of the two pages, built once.
    QGroupBox* BuildContentButtons(QWidget* page);
    QGroupBox* BuildGroupsBox(QWidget* page);
    void BuildIndexBox(QWidget* page);
    void BuildReplicateBox(QWidget* page);
    void BuildZoomButtons(QWidget* page);
    void BuildPlateIDBox(QWidget* page);
    void BuildTableGrid(QWidget* page);
    void BuildAutoFillBoxes(QWidget* page, QVBoxLayout& boxes);
    QWidget* BuildPLCPage();
    void ReloadTable();
    void TableSelectionChanged();
    // The grid's record under a viewport point; -1 off a data row.
    int TableRecordAt(const QPoint& point);
    bool eventFilter(QObject* watched, QEvent* event) override;

    TLayoutEditorState m_state;
    bool m_reloading = false;
    QTabWidget* m_pages = nullptr;
    TLayoutGrid* m_grid = nullptr;
    QButtonGroup* m_buttons = nullptr;
    QCheckBox* m_groupsOn = nullptr;
    QComboBox* m_group = nullptr;
    QSpinBox* m_startValue = nullptr;
    QRadioButton* m_constant = nullptr;
    QRadioButton* m_increase = nullptr;
    QSpinBox* m_replicates = nullptr;
    QRadioButton* m_horizontal = nullptr;
    QRadioButton* m_vertical = nullptr;
    QGroupBox* m_indexBox = nullptr;
    QGroupBox* m_replicateBox = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_zoomOut = nullptr;
    QGroupBox* m_idBox = nullptr;
    QLineEdit* m_ids[3] = {};
    QLabel* m_idLabels[3] = {};
    QLabel* m_noIDs = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_undo = nullptr;
    QPushButton* m_createLayout = nullptr;
    QPushButton* m_loadLayout = nullptr;
    TTableView* m_table = nullptr;
    TZEPNumberEntryField* m_concStart = nullptr;
    TZEPNumberEntryField* m_concStep = nullptr;
    TZEPNumberEntryField* m_dilStart = nullptr;
    TZEPNumberEntryField* m_dilStep = nullptr;
    QButtonGroup* m_concMode = nullptr;
    QButtonGroup* m_dilMode = nullptr;
    QLineEdit* m_unit = nullptr;
    QCheckBox* m_usePLC = nullptr;
    TZEPNumberEntryField* m_volume = nullptr;
    QLabel* m_length = nullptr;
};

// Fills the editor's layout windows of the registry: the editor opens on a manager's ShowChangeLayoutDialog, shows
// the layout again after loads and undo, and is released by the manager. The other windows stay as they are.
void InstallLayoutEditor();
// The open editor, nil when none.
TChangeLayoutDialog* OpenLayoutEditor();

} // namespace kivo
