/*
 * Shows a table view controller's data in a QTableView and sends what the user does there back to
 * the controller. The grid model keeps only a list of visible columns and reads rows, texts and
 * styles from the controller whenever Qt asks. Clicks, moves, resizes and menu choices call the
 * controller, which answers through its change callback; ShowController then resets the model and
 * sets widths, spans, sort indicator and filter line again. The m_showing flag is up during that
 * refresh, so that the header's own signals are not taken for user input. Three column numbers are
 * in use: the model column, the controller column and the value index, and they must not be mixed.
 */
#include "views/widgets/TableView.h"

#include "views/widgets/TableCustomFilterDialog.h"

#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivo {

TTableGridModel::TTableGridModel(TTableViewController& controller, QObject* parent)
    : QAbstractTableModel(parent)
    , m_controller(controller)
{
    Reset();
}

// Only the column list is a copy; the rows are read live from the controller. A change of the
// controller's columns therefore needs a Reset before the stored indexes are used again.
void TTableGridModel::Reset()
{
    // Qt must hear of the reset before m_columns changes, because views drop their indexes and
    // selection with it.
    beginResetModel();
    m_columns.clear();
    const auto& columns = m_controller.Columns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].Visible)
            m_columns.push_back(int32_t(i));
    endResetModel();
}

// With four controller columns of which the second is hidden, m_columns holds 0, 2, 3: model
// column 1 gives 2, and model column 3 gives -1.
int32_t TTableGridModel::ControllerColumn(int column) const
{
    return column >= 0 && size_t(column) < m_columns.size() ? m_columns[size_t(column)] : -1;
}

bool TTableGridModel::IsGroupRow(int row) const
{
    const auto& rows = m_controller.DisplayRows().Rows();
    return row >= 0 && size_t(row) < rows.size() && rows[size_t(row)].IsGroup;
}

int32_t TTableGridModel::RecordAt(int row) const
{
    const auto& rows = m_controller.DisplayRows().Rows();
    if (row < 0 || size_t(row) >= rows.size() || rows[size_t(row)].IsGroup)
        return -1;
    return rows[size_t(row)].Record;
}

// A linear search over the display rows, so its cost grows with the table; avoid calling it once
// per record.
int TTableGridModel::RowOfRecord(int32_t record) const
{
    const auto& rows = m_controller.DisplayRows().Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].IsGroup && rows[i].Record == record)
            return int(i);
    return -1;
}

// The value index comes from the header's DataIndex, not from the column's position, so it stays
// with the column when columns are moved.
int32_t TTableGridModel::ItemAt(int column) const
{
    const int32_t controllerColumn = ControllerColumn(column);
    return controllerColumn < 0 ? -1 : m_controller.Columns()[size_t(controllerColumn)].Header.DataIndex;
}

// Group rows and cells outside the table keep the base flags, as the hooks are asked only with a
// valid record and value index. A missing Selectable hook leaves the cell selectable, a missing
// Editable hook leaves it read-only.
Qt::ItemFlags TTableGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    const int32_t record = RecordAt(index.row());
    const int32_t item = ItemAt(index.column());
    if (!index.isValid() || record < 0 || item < 0)
        return result;
    if (m_hooks.Selectable && !m_hooks.Selectable(record, item))
        result &= ~Qt::ItemIsSelectable;
    if (m_hooks.Editable && m_hooks.Editable(record, item))
        result |= Qt::ItemIsEditable;
    return result;
}

// The model stores nothing itself: the text goes to the TextEdited hook and no dataChanged is
// emitted. The edit flag is asked again here, so a direct call cannot write to a cell that the
// Editable hook refuses.
bool TTableGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int32_t record = RecordAt(index.row());
    const int32_t item = ItemAt(index.column());
    if (role != Qt::EditRole || record < 0 || item < 0 || !m_hooks.TextEdited || !(flags(index) & Qt::ItemIsEditable))
        return false;
    m_hooks.TextEdited(record, item, value.toString());
    return true;
}

// A valid parent gives 0 because the table is flat: groups are ordinary rows with a level, not
// tree nodes. Without a list there are no rows, which keeps data from being asked for texts.
int TTableGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_controller.List() ? 0 : int(m_controller.DisplayRows().Rows().size());
}

int TTableGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// A group row is answered first, since it has no record to look up; its caption exists only in
// column 0, which ShowController spans over the whole row. For data rows the list is asked by
// value index, but the content style by controller column.
QVariant TTableGridModel::data(const QModelIndex& index, int role) const
{
    const TTableViewList* list = m_controller.List();
    const auto& rows = m_controller.DisplayRows().Rows();
    if (!list || !index.isValid() || size_t(index.row()) >= rows.size())
        return {};
    const TDisplayRow& row = rows[size_t(index.row())];
    const int32_t column = ControllerColumn(index.column());
    if (column < 0)
        return {};
    if (row.IsGroup) {
        // The indent is four spaces per level, so a level 2 group starts after eight. The triangle
        // points right when collapsed and down when open; the accessible text leaves out both
        // indent and triangle.
        if (role == Qt::DisplayRole && index.column() == 0)
            return QString(row.Level * 4, QLatin1Char(' '))
                + (row.Collapsed ? QStringLiteral("\u25B8 ") : QStringLiteral("\u25BE ")) + row.Caption;
        if (role == Qt::BackgroundRole)
            return QApplication::palette().color(QPalette::Button);
        if (role == Qt::AccessibleTextRole && index.column() == 0)
            return row.Caption;
        return {};
    }
    const THeader& header = m_controller.Columns()[size_t(column)].Header;
    switch (role) {
    // An editor may start with another text than the cell shows, for which the EditText hook
    // exists; without it, editing starts from the display text.
    case Qt::EditRole:
        return m_hooks.EditText ? m_hooks.EditText(row.Record, header.DataIndex)
                                : list->GetDisplayText(row.Record, header.DataIndex);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return list->GetDisplayText(row.Record, header.DataIndex);
    case Qt::BackgroundRole:
        return m_controller.GetContentStyle(row.Record, column).Color;
    case Qt::ForegroundRole:
        return m_controller.GetContentStyle(row.Record, column).TextColor;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::Alignment(header.Alignment == 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TTableGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    const int32_t column = ControllerColumn(section);
    if (column < 0)
        return {};
    const THeader& header = m_controller.Columns()[size_t(column)].Header;
    switch (role) {
    case Qt::DisplayRole:
        return header.Caption;
    case Qt::AccessibleTextRole:
        return SingleLineCaption(header.Caption);
    case Qt::ForegroundRole:
        return header.TextColor.isValid() ? QVariant(header.TextColor) : QVariant();
    // The text colour is chosen for the column's colour (a row's or a wavelength's): the header shows both.
    case Qt::BackgroundRole:
        // The colour is given only together with a valid text colour; otherwise the header keeps
        // its default background.
        return header.Color.isValid() && header.TextColor.isValid() ? QVariant(QBrush(header.Color)) : QVariant();
    default:
        return {};
    }
}

// The controller's callbacks are set after the grid and its model exist, because they use both.
// The last call shows the state the controller already has, without waiting for a change.
TTableView::TTableView(TTableViewController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_model(new TTableGridModel(controller, this))
    , m_grid(new QTableView(this))
    , m_filterLine(new QLineEdit(this))
    , m_clear(new QToolButton(this))
{
    setObjectName(QStringLiteral("TableView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_grid->setObjectName(QStringLiteral("TableGrid"));
    m_grid->setAccessibleName(QStringLiteral("Table View"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setTabKeyNavigation(true);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    QHeaderView* header = m_grid->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_grid, 1);

    auto* filterRow = new QHBoxLayout;
    m_clear->setObjectName(QStringLiteral("TableFilterClear"));
    m_clear->setText(QStringLiteral("X"));
    m_clear->setToolTip(QStringLiteral("Clear filter"));
    m_clear->setAccessibleName(QStringLiteral("Clear filter"));
    m_filterLine->setObjectName(QStringLiteral("TableFilterLine"));
    m_filterLine->setReadOnly(true);
    m_filterLine->setAccessibleName(QStringLiteral("Filter"));
    filterRow->addWidget(m_clear);
    filterRow->addWidget(m_filterLine, 1);
    layout->addLayout(filterRow);

    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        // The owner is asked first, with the model column; when it returns true, the controller
        // does not see the click.
        if (OnHeaderClicked && OnHeaderClicked(section))
            return;
        m_controller.HeaderClicked(
            m_model->ControllerColumn(section), QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
    });
    connect(header, &QHeaderView::sectionMoved, this, &TTableView::SectionMoved);
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Widths set by ShowController raise this signal too; without the check they would go back
        // to the controller as if the user had dragged them.
        if (!m_showing)
            m_controller.ColumnSizeChanged(m_model->ControllerColumn(section), size);
    });
    connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint& pos) {
        // A click beside the last section gives logical index -1, for which CreateColumnMenu
        // returns an empty menu.
        QMenu* menu = CreateColumnMenu(header->logicalIndexAt(pos), this);
        menu->popup(header->mapToGlobal(pos));
    });
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint&) { ShowCurrentColumnMenu(); });
    connect(
        m_grid, &QAbstractItemView::activated, this, [this](const QModelIndex& index) { ToggleGroup(index.row()); });
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // The group caption's span starts in column 0, so a click anywhere on it reports that
        // column.
        if (index.column() == 0)
            ToggleGroup(index.row());
    });
    connect(m_clear, &QToolButton::clicked, this, [this] { m_controller.ClearFilter(); });
    // The filter sees the grid's keys before the grid does, which eventFilter needs to keep Left
    // and Right on group rows from moving the current cell.
    m_grid->installEventFilter(this);

    m_controller.SetTextWidth([this](const QString& text) { return m_grid->fontMetrics().horizontalAdvance(text); });
    m_controller.SetOnChanged([this] { ShowController(); });
    ShowController();
}

// Both callbacks capture this widget, and the controller is only referenced, not owned. They are
// taken back so that a controller that lives on does not call into a destroyed view.
TTableView::~TTableView()
{
    m_controller.SetOnChanged(nullptr);
    m_controller.SetTextWidth(nullptr);
}

// Runs at construction and on each change the controller reports. The current cell is remembered
// by row and column number, not by record, so after a sort or filter the same position may show
// another record.
void TTableView::ShowController()
{
    m_showing = true;
    const QModelIndex current = m_grid->currentIndex();
    m_model->Reset();
    QHeaderView* header = m_grid->horizontalHeader();
    int lines = 1;
    // Spans belong to the view and refer to row numbers, so the old ones must go before the new
    // group rows get theirs.
    m_grid->clearSpans();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int32_t column = m_model->ControllerColumn(c);
        const TTableViewColumn& view = m_controller.Columns()[size_t(column)];
        header->resizeSection(c, view.Width);
        lines = std::max(lines, int(view.Header.Caption.count(QLatin1Char('\n'))) + 1);
    }
    // The header grows with the caption that has the most lines: one line break makes two lines,
    // and with a font height of 14 that gives 14 * 2 + 8 = 36 pixels.
    header->setMinimumHeight(header->fontMetrics().height() * lines + 8);
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->IsGroupRow(r) && m_model->columnCount() > 1)
            m_grid->setSpan(r, 0, 1, m_model->columnCount());
    // The sort indicator shows the first key.
    const auto& keys = m_controller.DisplayRows().SortKeys();
    header->setSortIndicatorShown(!keys.empty());
    // The sort key holds a value index, so the column showing that item has to be searched. If it
    // is hidden, no section matches and the indicator is not moved.
    for (int c = 0; c < m_model->columnCount() && !keys.empty(); ++c)
        if (m_controller.Columns()[size_t(m_model->ControllerColumn(c))].Header.DataIndex == keys.front().Item)
            header->setSortIndicator(c, keys.front().Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The table may have become smaller, so the position is cut to the last row and column: row 10
    // of a table that now has 5 rows becomes row 4.
    if (current.isValid() && m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(
            std::min(current.row(), m_model->rowCount() - 1), std::min(current.column(), m_model->columnCount() - 1)));
    m_filterLine->setText(m_controller.FilterLineText());
    m_clear->setEnabled(!m_controller.DisplayRows().Filter().IsEmpty());
    m_showing = false;
}

void TTableView::SectionMoved(int logical, int oldVisual, int newVisual)
{
    if (m_showing)
        return;
    // The controller keeps the order: the header goes back and shows the controller's columns.
    QHeaderView* header = m_grid->horizontalHeader();
    {
        // Moving the section back would raise sectionMoved again and enter this method a second
        // time, so the header's signals are blocked for that step.
        const QSignalBlocker block(header);
        header->moveSection(newVisual, oldVisual);
    }
    // With the section back in place, visual and model positions agree again, so the two visual
    // positions can be looked up as model columns. With m_columns 0, 2, 3, a move from 0 to 2
    // becomes controller columns 0 and 3.
    const int32_t from = m_model->ControllerColumn(oldVisual);
    const int32_t to = m_model->ControllerColumn(newVisual);
    Q_UNUSED(logical);
    if (from < 0 || to < 0)
        return;
    m_controller.MoveColumn(from, to);
    // The neighbours are those at the new place: in a table of four columns, a move to position 2
    // reports 2, 1, 3. At position 0 the left one is -1, at the last position the right one is.
    if (OnColumnMoved)
        OnColumnMoved(newVisual, newVisual - 1, newVisual + 1 < m_model->columnCount() ? newVisual + 1 : -1);
}

// The header menu of the current column, under its header.
void TTableView::ShowCurrentColumnMenu()
{
    // Without a current cell the column is -1, and the first column's menu is shown instead.
    const int column = std::max(m_grid->currentIndex().column(), 0);
    QMenu* menu = CreateColumnMenu(column, this);
    const QPoint at(m_grid->columnViewportPosition(column), 0);
    menu->popup(m_grid->horizontalHeader()->mapToGlobal(at));
}

void TTableView::ToggleGroup(int row)
{
    const auto& rows = m_controller.DisplayRows().Rows();
    if (row < 0 || size_t(row) >= rows.size() || !rows[size_t(row)].IsGroup)
        return;
    m_controller.SetGroupCollapsed(row, !rows[size_t(row)].Collapsed);
}

bool TTableView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            ShowCurrentColumnMenu();
            return true;
        }
        const int row = m_grid->currentIndex().row();
        if (m_model->IsGroupRow(row) && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
            const bool collapsed = m_controller.DisplayRows().Rows()[size_t(row)].Collapsed;
            // Right opens a collapsed group and Left closes an open one; the other two
            // combinations change nothing. The key is consumed in all four cases.
            if (collapsed == (key->key() == Qt::Key_Right))
                ToggleGroup(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The menu deletes itself when it is closed, so a caller must not keep the pointer after that. The
// actions capture the controller column found now, not the model column.
QMenu* TTableView::CreateColumnMenu(int column, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("TableColumnMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int32_t controllerColumn = m_model->ControllerColumn(column);
    if (controllerColumn < 0)
        return menu;
    const QString caption = m_controller.Columns()[size_t(controllerColumn)].Header.Caption;
    if (caption == u"Content" || caption == u"Group") {
        menu->addAction(QStringLiteral("Group by this column"), this, [this, controllerColumn] {
            // The controller keeps its groups as value indexes but takes column indexes, so the
            // present groups are translated back first. They come out in column order; the chosen
            // column is added last, unless it is already among them.
            std::vector<int32_t> columns;
            for (size_t i = 0; i < m_controller.Columns().size(); ++i)
                for (const int32_t item : m_controller.DisplayRows().GroupItems())
                    if (m_controller.Columns()[i].Header.DataIndex == item)
                        columns.push_back(int32_t(i));
            if (std::find(columns.begin(), columns.end(), controllerColumn) == columns.end())
                columns.push_back(controllerColumn);
            m_controller.GroupByColumns(columns);
        });
    }
    if (!m_controller.DisplayRows().GroupItems().empty())
        menu->addAction(QStringLiteral("Ungroup"), this, [this] { m_controller.GroupByColumns({}); });
    QMenu* filter = menu->addMenu(QStringLiteral("Filter"));
    filter->setObjectName(QStringLiteral("TableFilterMenu"));
    filter->addAction(QStringLiteral("(All)"), this,
        [this, controllerColumn] { m_controller.PickFilterValue(controllerColumn, {}); });
    filter->addAction(QStringLiteral("(Custom...)"), this, [this, column] { ShowCustomFilter(column); });
    for (const QString& value : m_controller.GetFilterValues(controllerColumn))
        filter->addAction(
            value, this, [this, controllerColumn, value] { m_controller.PickFilterValue(controllerColumn, value); });
    return menu;
}

// m_customFilter is a QPointer and becomes null once the closed dialog is deleted, which is what
// lets the next request open a new one.
void TTableView::ShowCustomFilter(int column)
{
    if (m_customFilter) {
        m_customFilter->raise();
        m_customFilter->activateWindow();
        return;
    }
    const int32_t controllerColumn = m_model->ControllerColumn(column);
    if (controllerColumn < 0)
        return;
    QStringList values = m_controller.GetFilterValues(controllerColumn);
    // The replicate entry is offered in the menu's value list but is no choice for a custom
    // condition.
    values.removeAll(ReplicateFilterEntry);
    m_customFilter = new TTableCustomFilterDialog(m_controller.CustomFilterChoice(controllerColumn), values, this);
    m_customFilter->setAttribute(Qt::WA_DeleteOnClose);
    // A rebuild while the dialog is open may have moved the columns: the caption finds the column again.
    const QString caption = m_controller.Columns()[size_t(controllerColumn)].Header.Caption;
    // The first column with the remembered caption gets the filter; when none has it any more, the
    // choice is dropped. Delete-on-close is deferred to the event loop, so the dialog can still be
    // read here.
    connect(m_customFilter, &QDialog::accepted, this, [this, caption] {
        const auto& columns = m_controller.Columns();
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].Header.Caption == caption) {
                m_controller.ApplyCustomFilter(int32_t(i), m_customFilter->Choice());
                return;
            }
    });
    // The dialog is window-modal over a window that may be non-modal: that window comes back to front after it.
    connect(m_customFilter, &QDialog::finished, this, [this] {
        window()->raise();
        window()->activateWindow();
    });
    m_customFilter->open();
}

} // namespace kivo
