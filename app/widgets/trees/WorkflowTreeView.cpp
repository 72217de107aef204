/*
 * Shows the workflow tree with a custom-painted name column and a "Row" column edited by combo
 * box, and hands mouse, key and selection input to the objects given to Bind. Painting, measuring
 * and check box hits share TextOffset, so they must change together. Model, expansion and size
 * changes go through ScheduleFit, which gathers them into one queued FitNameColumn. A mouse press
 * can rebuild the tree, so the handlers look nodes up again after it instead of relying on earlier
 * indexes.
 */
#include "app/widgets/trees/WorkflowTreeView.h"

#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/trees/FlatTreeModel.h"
#include "app/trees/WorkflowGUIController.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>

#include <utility>

namespace kivo {

namespace {

// The low byte is red, the reverse of QRgb: 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor fromBgr(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Wide enough for the header's "Row" and a two-digit row.
constexpr int RowColumnWidth = 36;

// The node's name as it is painted and measured: in the font given, rich text where it is, without margins.
void setNameText(QTextDocument& document, const QFont& font, const QModelIndex& index)
{
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (Qt::mightBeRichText(text))
        document.setHtml(text);
    else
        document.setPlainText(text);
}

// The model signals a check box by returning a valid value for the role; an unchecked box is valid
// too, so only the validity is tested and not the state.
bool hasCheckBox(const QModelIndex& index)
{
    return index.column() == 0 && index.data(Qt::CheckStateRole).isValid();
}

} // namespace

// ---- the name delegate

int TWorkflowNameDelegate::TextOffset(const QModelIndex& index)
{
    return hasCheckBox(index) ? TextWithCheckBox : TextWithoutCheckBox;
}

// Paints in layers: the style draws the background and selection, then come the check box, the
// icon and the name as a text document. The style's own text is not used because it would show
// rich text as plain markup.
void TWorkflowNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The background and selection without text, check or icon.
    opt.text.clear();
    opt.features &= ~(QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect cell = option.rect;
    if (hasCheckBox(index)) {
        QStyleOptionViewItem check = option;
        check.rect = QRect(
            cell.left() + CheckBoxLeft, cell.top() + (cell.height() - CheckBoxSize) / 2, CheckBoxSize, CheckBoxSize);
        const auto state = index.data(Qt::CheckStateRole).value<Qt::CheckState>();
        // The three flags exclude one another, so all are cleared before one is set. A state that
        // is neither checked nor unchecked is drawn as the partial one.
        check.state = (check.state & ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange))
            | (state == Qt::Checked          ? QStyle::State_On
                    : state == Qt::Unchecked ? QStyle::State_Off
                                             : QStyle::State_NoChange);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
    }
    const int textLeft = cell.left() + TextOffset(index);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull()) {
        // Without a check box the icon moves to the cell's left edge; TextOffset makes the
        // matching choice for the name.
        const int imageLeft = hasCheckBox(index) ? cell.left() + ImageLeft : cell.left();
        icon.paint(painter, QRect(imageLeft, cell.top() + (cell.height() - ImageSize) / 2, ImageSize, ImageSize));
    }

    QFont font = option.font;
    QColor color
        = option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
    const TTreeNodeStyle look = TreeNodeStyle(index.data(TFlatTreeModel::StyleCodeRole).toInt());
    if (look.Defined) {
        font.setBold(look.Bold);
        // A value with 0xFF in its top byte is not taken as a colour and leaves the palette's text
        // colour. 0x000000FF passes and paints red. A selected node keeps the highlight colour in
        // either case, so it stays readable on the selection.
        if (look.TextColor < 0xFF000000U && !(option.state & QStyle::State_Selected))
            color = fromBgr(look.TextColor);
    }
    QTextDocument document;
    setNameText(document, font, index);
    painter->save();
    // The origin moves to the name's top left corner, centred in height: a name 14 high in a cell
    // of 18 starts 2 below the top.
    painter->translate(textLeft, cell.top() + (cell.height() - document.size().height()) / 2);
    // The clip is in the moved coordinates, where 0 is the start of the name. A name wider than
    // its cell is cut there instead of running into the "Row" column.
    painter->setClipRect(QRectF(0, 0, cell.right() - textLeft, cell.height()));
    QAbstractTextDocumentLayout::PaintContext context;
    // This is the default colour only; text that rich text colours itself keeps its own.
    context.palette.setColor(QPalette::Text, color);
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize TWorkflowNameDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Measured in the font it is painted in: a bold name is wider.
    QFont font = option.font;
    if (const TTreeNodeStyle look = TreeNodeStyle(index.data(TFlatTreeModel::StyleCodeRole).toInt()); look.Defined)
        font.setBold(look.Bold);
    QTextDocument document;
    setNameText(document, font, index);
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    // The base hint serves for the height alone. With a text offset of 20 and a name 100 wide the
    // width is 124; the 4 spare pixels also cover the fraction that int() drops. Rows are at least
    // 18 high.
    return {TextOffset(index) + int(document.idealWidth()) + 4, qMax(base.height(), 18)};
}

// ---- the "Row" delegate

QWidget* TRowComboDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Setup is filled by the view's mousePressEvent from the node pressed. Returning no editor is
    // what keeps the cell from being edited.
    if (Setup.ReadOnly)
        return nullptr;
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("RowComboBox"));
    combo->addItem(QStringLiteral("-"), -1);
    // DropDownRows counts the "-" entry as well: 9 gives "-" and the rows 1 to 8. The data is
    // zero-based, so "1" stores 0 and "-" stores -1. A value of 1 or less leaves "-" alone.
    for (int row = 0; row + 1 < Setup.DropDownRows; ++row)
        combo->addItem(QString::number(row + 1), row);
    combo->setMaxVisibleItems(5);
    // The row counts when it is chosen, not when the editor closes.
    connect(combo, &QComboBox::activated, this,
        [delegate = const_cast<TRowComboDelegate*>(this), combo] { emit delegate->commitData(combo); });
    return combo;
}

void TRowComboDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A row that the list does not hold, such as one beyond DropDownRows, falls back to the
        // first entry, "-".
        const int found = combo->findData(index.data(TFlatTreeModel::RowIndexRole).toInt());
        combo->setCurrentIndex(found >= 0 ? found : 0);
    }
}

void TRowComboDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    // Read before the write, so RowChanged reports real changes only. The choice commits at once
    // and closing the editor may commit the same row again; the second time the value is equal and
    // nothing is reported.
    const QVariant before = index.data(TFlatTreeModel::RowIndexRole);
    if (model->setData(index, combo->currentData(), Qt::EditRole) && RowChanged
        && index.data(TFlatTreeModel::RowIndexRole) != before)
        RowChanged();
}

// ---- the view

TWorkflowTreeView::TWorkflowTreeView(QWidget* parent)
    : QTreeView(parent)
{
    setObjectName(QStringLiteral("WorkflowTree"));
    setItemDelegateForColumn(0, new TWorkflowNameDelegate(this));
    m_rowDelegate = new TRowComboDelegate(this);
    setItemDelegateForColumn(1, m_rowDelegate);
    // A double click is passed to DoubleClick of the events object, so the view must not expand or
    // collapse the node as well.
    setExpandsOnDoubleClick(false);
    setSortingEnabled(false);
    // The view then takes one row's height for all rows, which spares measuring each of them;
    // names must therefore not differ in height.
    setUniformRowHeights(true);
    // Without tracking, mouseMoveEvent would come only while a button is held.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked);
    auto* toggle = new QAction(QStringLiteral("Select/Deselect &Node"), this);
    toggle->setObjectName(QStringLiteral("BDeselectNodes"));
    toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // The shortcut also works while a child of the tree, such as the open row combo box, has the
    // focus.
    toggle->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(toggle, &QAction::triggered, this, [this] {
        if (m_events)
            m_events->DoubleClick();
    });
    addAction(toggle);
}

// Call this once, after the model is set: the connections go to the model and selection model the
// view has at this moment, and a second call would add them again. The three objects are kept by
// pointer and must outlive their use here.
void TWorkflowTreeView::Bind(
    TWorkflowGUIController& workflow, TTestRunActivation& activation, TWorkflowTreeEvents& events)
{
    m_workflow = &workflow;
    m_activation = &activation;
    m_events = &events;
    // The cursor is read at the time of the call, so the answer is right even if the tree has
    // scrolled since the last mouse event.
    events.NodeUnderMouse = [this] { return NodeAt(viewport()->mapFromGlobal(QCursor::pos())); };
    m_rowDelegate->RowChanged = [&events] { events.RowsChanged(); };
    // The captions take the width; "Row" keeps a narrow fixed column at the right.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Fixed);
    header()->setSectionResizeMode(1, QHeaderView::Fixed);
    header()->resizeSection(1, RowColumnWidth);
    if (QAbstractItemModel* names = model()) {
        connect(names, &QAbstractItemModel::modelReset, this, &TWorkflowTreeView::ScheduleFit);
        connect(names, &QAbstractItemModel::rowsInserted, this, &TWorkflowTreeView::ScheduleFit);
        connect(names, &QAbstractItemModel::rowsRemoved, this, &TWorkflowTreeView::ScheduleFit);
        connect(names, &QAbstractItemModel::dataChanged, this, &TWorkflowTreeView::ScheduleFit);
    }
    connect(this, &QTreeView::expanded, this, &TWorkflowTreeView::ScheduleFit);
    connect(this, &QTreeView::collapsed, this, &TWorkflowTreeView::ScheduleFit);
    FitNameColumn();
    if (QItemSelectionModel* selection = selectionModel()) {
        // Qt passes the current index first, while the activation takes the previous node first.
        connect(selection, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (m_attached && m_activation)
                    m_activation->WorkflowTreeFocusedNodeChanged(true, NodeOf(previous), NodeOf(current));
            });
        connect(selection, &QItemSelectionModel::selectionChanged, this, [this] {
            if (m_attached && m_events)
                m_events->SelectionChanged();
        });
    }
}

void TWorkflowTreeView::SetSelectionColumnVisible(bool visible)
{
    if (isColumnHidden(1) == !visible)
        return;
    setColumnHidden(1, !visible);
    // A hidden section has the size 0, so the next fit gives the freed width to the names, or
    // takes it back.
    ScheduleFit();
}

void TWorkflowTreeView::ScheduleFit()
{
    if (m_fitPending)
        return;
    m_fitPending = true;
    // Queued, so the fit runs once the model change or layout in progress is over; a burst of
    // signals meanwhile ends in a single fit.
    QMetaObject::invokeMethod(this, &TWorkflowTreeView::FitNameColumn, Qt::QueuedConnection);
}

void TWorkflowTreeView::FitNameColumn()
{
    // Cleared before the work, so a change that comes during the fit can schedule another one.
    m_fitPending = false;
    if (!model() || header()->count() == 0)
        return;
    const int rowColumn = header()->count() > 1 ? header()->sectionSize(1) : 0;
    const int names = sizeHintForColumn(0);
    // The names fill what "Row" leaves, but never get less than they need. With a viewport of 300
    // and "Row" at 36, names 200 wide get 264; names 400 wide get 400 and the view scrolls
    // sideways.
    const int width = qMax(viewport()->width() - rowColumn, names);
    if (header()->sectionSize(0) != width)
        header()->resizeSection(0, width);
    // exchange stores the new width and returns the old one, so the signal tells of a change in
    // the names' own width and not of a mere resize of the window.
    if (std::exchange(m_namesWidth, names) != names)
        Q_EMIT NamesWidthChanged();
}

// Adds up the width at which nothing is cut: names of 200, "Row" at 36, a frame of 1 on both sides
// and a scroll bar of 17 make 255. The bar counts only while it is visible.
int TWorkflowTreeView::ContentWidth() const
{
    if (!model() || header()->count() == 0)
        return 0;
    const int rowColumn = header()->count() > 1 && !isColumnHidden(1) ? header()->sectionSize(1) : 0;
    const int bar = verticalScrollBar()->isVisible() ? verticalScrollBar()->sizeHint().width() : 0;
    return sizeHintForColumn(0) + rowColumn + 2 * frameWidth() + bar;
}

bool TWorkflowTreeView::viewportEvent(QEvent* event)
{
    // Only scheduled here, so the fit measures the viewport after the base class has handled the
    // resize.
    if (event->type() == QEvent::Resize)
        ScheduleFit();
    return QTreeView::viewportEvent(event);
}

// Gives null for an invalid index, for an index of another kind of model and before Bind, so
// callers may pass whatever indexAt returns.
TWorkflowNode* TWorkflowTreeView::NodeOf(const QModelIndex& index) const
{
    const auto* model = qobject_cast<const TFlatTreeModel*>(index.model());
    return model && m_workflow ? m_workflow->AsNode(model->NodeOf(index)) : nullptr;
}

TWorkflowNode* TWorkflowTreeView::NodeAt(const QPoint& viewportPoint) const
{
    return NodeOf(indexAt(viewportPoint));
}

// Result in viewport coordinates with the tree's indentation included, so it can be compared with
// a mouse position. An index of the "Row" column is taken to its name first.
int TWorkflowTreeView::TextLeft(const QModelIndex& index) const
{
    const QModelIndex name = index.siblingAtColumn(0);
    return visualRect(name).left() + TWorkflowNameDelegate::TextOffset(name);
}

void TWorkflowTreeView::mousePressEvent(QMouseEvent* event)
{
    m_pressPos = event->position().toPoint();
    m_pressedNode = NodeAt(m_pressPos);
    // Done before the base class handles the press, because createEditor reads Setup when the
    // editor opens.
    if (m_events && m_rowDelegate)
        m_rowDelegate->Setup = m_events->MouseDown(event->button() == Qt::LeftButton, NodeAt(m_pressPos));
    // A plain press on a node not selected selects that node alone; on a selected one the view selects at the
    // release, so a drag keeps the selection.
    QItemSelectionModel* selection = selectionModel();
    const QModelIndex pressedIndex = indexAt(m_pressPos);
    const TSelectableTreeNode* pressed = NodeAt(m_pressPos);
    // Presses with Ctrl or Shift change a selection of several nodes, which the single selection
    // made below would destroy.
    const bool plain = selection && pressed && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
        && !selection->isRowSelected(pressedIndex.row(), pressedIndex.parent());
    // Remembered before the base class runs, to tell afterwards whether the press moved the
    // current node.
    const TWorkflowNode* currentBefore = NodeOf(currentIndex());
    QTreeView::mousePressEvent(event);
    // The press makes the node current before it selects: a switch to another run rebuilds and scrolls the tree
    // meanwhile, and the selection the view then makes at the pressed point falls on whatever row lies there now,
    // often of a third run, or on none. A selection over no row clears the current node too, and the page shown
    // may have made a node of its own current. The pressed node is the one current and selected, as without the
    // switch.
    const auto* names = qobject_cast<const TFlatTreeModel*>(model());
    // With A current and B pressed, A still being current means that no switch took place, and
    // nothing is corrected. If B, another node or none is current, the steps below check the
    // result.
    if (!plain || !names || (currentIndex().isValid() && NodeOf(currentIndex()) == currentBefore))
        return;
    // Looked up by address only: a rebuild may have freed it.
    const QModelIndex now = names->IndexOf(pressed);
    if (!now.isValid())
        return;
    // Compared by row: after a press in the "Row" column the current index lies in column 1 but
    // still belongs to the pressed node. Then only the selection may need repair, and the current
    // index stays in its column.
    if (currentIndex().siblingAtColumn(0) != now)
        selection->setCurrentIndex(now, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else if (selection->selectedRows().size() != 1 || !selection->isRowSelected(now.row(), now.parent()))
        selection->select(now, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TWorkflowTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (!m_events)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    TWorkflowNode* node = NodeOf(index);
    // Asked after the base class has handled the release, so state() already tells whether that
    // release left an editor open.
    if (m_events->MouseUp(event->button() == Qt::LeftButton, node, state() == QAbstractItemView::EditingState))
        closePersistentEditor(currentIndex());
    // The press may have rebuilt and scrolled the tree (a switch to another run, a page refilled): a release that
    // lands on another node's check box does not toggle it.
    const bool pressedHere = node && node == m_pressedNode;
    // Emptied after use, so a release without a press of its own cannot toggle a check box.
    m_pressedNode = nullptr;
    // The second argument marks a click on the empty area. TextLeft is evaluated only if
    // pressedHere holds, which requires a node and so a valid index.
    if (event->button() == Qt::LeftButton)
        m_events->Click(
            node, !index.isValid(), pressedHere && TWorkflowTreeEvents::IsCheckBoxHit(pos.x(), TextLeft(index)));
}

void TWorkflowTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
    // Qt sends a double click in place of the second press, so m_pressedNode is normally still
    // null at the release that follows, and that release reports no check box hit.
    if (m_events && event->button() == Qt::LeftButton)
        m_events->DoubleClick();
}

void TWorkflowTreeView::mouseMoveEvent(QMouseEvent* event)
{
    QTreeView::mouseMoveEvent(event);
    if (m_events) {
        const QPoint pos = event->position().toPoint();
        m_events->MouseMove(pos.x(), pos.y());
    }
}

void TWorkflowTreeView::keyPressEvent(QKeyEvent* event)
{
    // Space on a node with a check box toggles it by the click's rules.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && m_events) {
        // Taken from column 0, so Space also works while the current cell is in the "Row" column.
        const QModelIndex index = currentIndex().siblingAtColumn(0);
        if (hasCheckBox(index)) {
            // Reported as a click on a node, not on the empty area, that hit the check box. The
            // return below keeps the base class from also using Space for selecting or editing.
            m_events->Click(NodeOf(index), false, true);
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

} // namespace kivo
