#pragma once
// The data table's widget: a filter line and a QTableView over the table view controller's display rows. A header
// click sorts (Shift adds a key), the header's menu groups by "Content" and "Group" and filters a column, group
// rows span the row and collapse; moved and resized columns go to the controller. Everything it shows is the
// controller's.

#include "views/table/TableViewController.h"
#include "views/widgets/TableCustomFilterDialog.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QMenu;
class QTableView;
class QToolButton;

namespace kivo {

// The controller's display rows and visible columns as an item model; rebuilt by Reset.
class TTableGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTableGridModel(TTableViewController& controller, QObject* parent = nullptr);

    // The layout editor's table: which cells (record, value index) may be selected and edited, the text an editor
    // starts with and where a typed text goes. Without hooks every cell is selectable and none editable.
    struct TEditHooks {
        std::function<bool(int32_t record, int32_t item)> Selectable;
        std::function<bool(int32_t record, int32_t item)> Editable;
        std::function<QString(int32_t record, int32_t item)> EditText;
        std::function<void(int32_t record, int32_t item, const QString& text)> TextEdited;
    };
    void SetEditHooks(TEditHooks hooks) { m_hooks = std::move(hooks); }

    void Reset();
    // The controller's column of a model column; -1 outside.
    int32_t ControllerColumn(int column) const;
    bool IsGroupRow(int row) const;
    // The record of a data row; -1 for a group row or outside.
    int32_t RecordAt(int row) const;
    // The model row showing the record; -1 when it is filtered out or inside a collapsed group.
    int RowOfRecord(int32_t record) const;
    // The value index of a model column; -1 outside.
    int32_t ItemAt(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    TTableViewController& m_controller;
    TEditHooks m_hooks;
    std::vector<int32_t> m_columns; // the visible controller columns in view order
};

class TTableView : public QWidget {
    Q_OBJECT
public:
    explicit TTableView(TTableViewController& controller, QWidget* parent = nullptr);
    ~TTableView() override;

    QTableView* Grid() const { return m_grid; }
    QLineEdit* FilterLine() const { return m_filterLine; }
    QToolButton* ClearButton() const { return m_clear; }
    TTableGridModel* Model() const { return m_model; }
    // The header menu of the model column: grouping and the filter list. The caller runs or inspects it.
    QMenu* CreateColumnMenu(int column, QWidget* parent);
    // "(Custom...)": opens the custom filter dialog of the model column (window-modal); OK filters the column. While
    // one is open, a second request raises it.
    void ShowCustomFilter(int column);
    // The open custom filter dialog; nil when none.
    TTableCustomFilterDialog* CustomFilterDialog() const { return m_customFilter; }

    // A header click on the model column; true when the owner took it (the controller does not sort then).
    std::function<bool(int column)> OnHeaderClicked;
    // A column was moved: its model column and its neighbours' (-1 when none), after the controller took it.
    std::function<void(int column, int left, int right)> OnColumnMoved;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowController();
    void SectionMoved(int logical, int oldVisual, int newVisual);
    void ToggleGroup(int row);
    void ShowCurrentColumnMenu();

    TTableViewController& m_controller;
    TTableGridModel* m_model;
    QTableView* m_grid;
    QLineEdit* m_filterLine;
    QToolButton* m_clear;
    QPointer<TTableCustomFilterDialog> m_customFilter;
    bool m_showing = false;
};

} // namespace kivo
