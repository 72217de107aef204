/*
 * Shows ranges as table rows on behalf of a controller and hands clicks, keys and finished cycle
 * edits back to it. An edit does not write its own cell: the delegate reads the spin box,
 * CycleEdited sorts the value into start or stop, and the shown text changes only when SetRow or
 * SetRows is called. Row numbers are the key shared with the controller, so both sides have to
 * keep the same order.
 */
#include "calcdialogs/widgets/DefKinRangeDialog.h"

#include "core/widgets/GuiHelpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kivo {

// The whole-number editor of the cycle columns; a finished edit goes to the controller.
class TCycleDelegate : public QStyledItemDelegate {
public:
    // The form is also the QObject parent, so the delegate dies with it and m_form cannot dangle.
    explicit TCycleDelegate(TDefKinRangeDialog* form)
        : QStyledItemDelegate(form)
        , m_form(form)
    { }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QSpinBox(parent);
        // Both columns share this delegate; the index column decides which name the editor gets,
        // so each can be found by name.
        editor->setObjectName(index.column() == TDefKinRangeDialog::ColStartCycle ? QStringLiteral("StartCycleEdit")
                                                                                  : QStringLiteral("StopCycleEdit"));
        // 0 and numbers above the cycles are taken and clamped by the range.
        editor->setRange(0, 99999);
        editor->setFrame(false);
        return editor;
    }
    // SetRow writes the cycle with QString::number, so a cell "12" comes back as 12. Text that is
    // no number would give 0, which the editor's range allows.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QSpinBox*>(editor)->setValue(index.data().toInt());
    }
    // The model is left alone on purpose: the controller gets the raw value, and the cell keeps
    // its old text until a row is set again.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* spin = static_cast<QSpinBox*>(editor);
        // Takes over text that is still being typed, so that value() matches what the editor
        // shows.
        spin->interpretText();
        m_form->CycleEdited(index.row(), index.column(), spin->value());
    }

private:
    TDefKinRangeDialog* m_form;
};

// The controller is kept by reference and must outlive the dialog.
TDefKinRangeDialog::TDefKinRangeDialog(TRangeDialogController& controller, QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("DefKinRangeForm"));
    setWindowTitle(QStringLiteral("Define kinetic ranges"));
    setModal(false);
    setMinimumSize(444, 188);
    resize(444, 240);

    m_label = new QLabel(QStringLiteral("Kinetik ranges:"), this);
    m_label->setObjectName(QStringLiteral("LKinRange"));
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);

    // The five columns follow the order of enum Column; captions here and the cell texts in SetRow
    // depend on it.
    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(QStringLiteral("RangeTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Range"), QStringLiteral("Start interval"),
        QStringLiteral("Start time"), QStringLiteral("Stop interval"), QStringLiteral("Stop time")});
    // SelectedRows relies on this: Qt's selectedRows() reports only rows in which all columns are
    // selected.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->verticalHeader()->hide();
    // Every caption stays readable; the last column takes what is left.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionsMovable(false);
    // These triggers open an editor only in cells flagged editable, which SetRow grants to the two
    // cycle columns.
    m_table->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    auto* delegate = new TCycleDelegate(this);
    // The table does not take ownership of a column delegate, so one object can serve both
    // columns.
    m_table->setItemDelegateForColumn(ColStartCycle, delegate);
    m_table->setItemDelegateForColumn(ColStopCycle, delegate);

    m_new = new QPushButton(QStringLiteral("&New Range"), this);
    m_new->setObjectName(QStringLiteral("BNewRange"));
    m_delete = new QPushButton(QStringLiteral("&Delete Range"), this);
    m_delete->setObjectName(QStringLiteral("BDelRange"));
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    m_close->setObjectName(QStringLiteral("BClose"));
    m_help = new QPushButton(QStringLiteral("&Help"), this);
    m_help->setObjectName(QStringLiteral("BHelp"));
    // Buttons in a QDialog are auto-default; without this, Enter in the table could press one of
    // them.
    for (QPushButton* button : {m_new, m_delete, m_close, m_help})
        button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_new);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_close);
    buttons->addWidget(m_help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    setTabOrder(m_table, m_new);
    setTabOrder(m_new, m_delete);
    setTabOrder(m_delete, m_close);
    setTabOrder(m_close, m_help);

    connect(m_new, &QPushButton::clicked, this, [this] { m_controller.NewRange(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { m_controller.DeleteRanges(); });
    connect(m_close, &QPushButton::clicked, this, [this] { m_controller.CloseButtonClick(); });
    connect(m_help, &QPushButton::clicked, this, [this] { m_controller.HelpClick(); });
    // Comes last, so the default size set at the top cannot overwrite what is restored.
    RestoreBounds(this, QStringLiteral("DefKinRangeForm"));
}

TDefKinRangeDialog::~TDefKinRangeDialog() = default;

// Escape and the window's close box end here. The base class is not called, so the dialog stays
// open until the controller hides it.
void TDefKinRangeDialog::reject()
{
    m_controller.CloseButtonClick();
}

// Receives keys the focused child did not use. While a cycle editor is open the table itself has
// no focus, so Delete then edits the number and not the range. The enabled state of m_new stands
// for "editable".
void TDefKinRangeDialog::keyPressEvent(QKeyEvent* event)
{
    // The table's own keys: Insert makes a new range, Delete deletes the selected ones.
    if (m_table->hasFocus() && m_new->isEnabled()) {
        if (event->key() == Qt::Key_Insert) {
            m_controller.NewRange();
            return;
        }
        if (event->key() == Qt::Key_Delete) {
            // The key passes true where the button leaves the default argument, so the controller
            // can tell them apart.
            m_controller.DeleteRanges(true);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// Works because the constructor has created the header items; without them horizontalHeaderItem
// returns null.
void TDefKinRangeDialog::SetCycleColumnCaptions(const QString& start, const QString& stop)
{
    m_table->horizontalHeaderItem(ColStartCycle)->setText(start);
    m_table->horizontalHeaderItem(ColStopCycle)->setText(stop);
}

// Dropping all rows also drops their items and the selection; to change one row and keep the
// selection, use SetRow. An empty list leaves an empty table.
void TDefKinRangeDialog::SetRows(const std::vector<TRangeRowText>& rows)
{
    m_table->setRowCount(0);
    for (const TRangeRowText& row : rows)
        AppendRow(row);
}

// A row outside the table is ignored. Items are created on the first call for a row and reused
// later, so an update keeps selection and flags.
void TDefKinRangeDialog::SetRow(int row, const TRangeRowText& text)
{
    if (row < 0 || row >= m_table->rowCount())
        return;
    const QString cells[] = {
        text.Range, QString::number(text.StartCycle), text.StartTime, QString::number(text.StopCycle), text.StopTime};
    for (int column = 0; column < 5; ++column) {
        QTableWidgetItem* item = m_table->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (column == ColStartCycle || column == ColStopCycle)
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            m_table->setItem(row, column, item);
        }
        item->setText(cells[column]);
    }
}

// insertRow adds a row without items, and SetRow then creates them. With 2 rows the new one gets
// index 2, which is rowCount() - 1 after the insert.
void TDefKinRangeDialog::AppendRow(const TRangeRowText& text)
{
    m_table->insertRow(m_table->rowCount());
    SetRow(m_table->rowCount() - 1, text);
}

int TDefKinRangeDialog::RowCount() const
{
    return m_table->rowCount();
}

// The order is that of the selection model; do not count on it being sorted.
std::vector<int> TDefKinRangeDialog::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        rows.push_back(index.row());
    return rows;
}

// The current row is separate from the selection: it is -1 without a current cell and survives
// ClearSelection.
int TDefKinRangeDialog::FocusedRow() const
{
    return m_table->currentRow();
}

void TDefKinRangeDialog::ClearSelection()
{
    m_table->clearSelection();
}

// The row must already be filled, since the editor opens on its item. Focus goes to the table only
// if it is enabled, as a disabled widget cannot take it.
void TDefKinRangeDialog::EditStartCycle(int row)
{
    if (m_table->isEnabled())
        m_table->setFocus();
    m_table->setCurrentCell(row, ColStartCycle);
    m_table->editItem(m_table->item(row, ColStartCycle));
}

// Disabling m_new also turns off the Insert and Delete keys in keyPressEvent. Close and Help stay
// usable.
void TDefKinRangeDialog::SetEditable(bool editable)
{
    m_new->setEnabled(editable);
    m_delete->setEnabled(editable);
    m_table->setEnabled(editable);
}

void TDefKinRangeDialog::ShowForm()
{
    setEnabled(true);
    show();
    // show() does nothing for a dialog that is already visible; these calls bring it to the front.
    raise();
    activateWindow();
}

// Any column but the start counts as stop, which holds because only the two cycle columns have the
// delegate.
void TDefKinRangeDialog::CycleEdited(int row, int column, int32_t value)
{
    if (column == ColStartCycle)
        m_controller.SetStartCycle(row, value);
    else
        m_controller.SetStopCycle(row, value);
}

} // namespace kivo
