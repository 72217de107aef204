/*
 * Presents a store's flat list of nodes, linked by parent pointers, as a Qt tree model that also
 * holds the selection. An index carries the node's record number as internal id, and Rebuild
 * derives the parent, row and child tables that index and parent read. When the node list changes,
 * NodesAboutToChange saves selection and focus and opens a model reset; NodesChanged rebuilds the
 * tables, closes the reset and restores both. Pure content changes send dataChanged and leave the
 * tables alone. Texts come from the store, check boxes and styles from the presenter, and edits go
 * back to the store.
 */
#include "app/trees/FlatTreeModel.h"

#include "app/trees/TreeDataSource.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QScopedValueRollback>

#include <algorithm>

namespace kivo {

namespace {

// System colours of the styles.
constexpr quint32 SystemMenu = 0xFF000004;
constexpr quint32 SystemWindow = 0xFF000005;
constexpr quint32 SystemMenuText = 0xFF000007;

// The value may be a system colour code, so ColorToRGB resolves it before the channels are split.
QColor toColor(quint32 color)
{
    const TRGB c = ColorChannels(ColorToRGB(color));
    return QColor(c.R, c.G, c.B);
}

} // namespace

TTreeNodeStyle TreeNodeStyle(int styleCode)
{
    // The named codes are handled first, then 1 to 125 as content colours. Any other code, such as
    // the 0 used without a presenter, returns the style as constructed. The initialisers below
    // give, in order, defined, font name, point size, bold, text colour and background.
    TTreeNodeStyle style;
    switch (styleCode) {
    case StyleSelectedCat:
        return {true, QStringLiteral("Tahoma"), 8, true, clNavy, SystemWindow};
    case StyleSelectedRow:
        return {true, QStringLiteral("Tahoma"), 8, true, SystemMenuText, SystemMenu};
    case StyleUnselectedCat:
        return {true, {}, 0, false, clBlack, SystemWindow};
    case StyleUnselectedRow:
        return {true, {}, 0, false, SystemMenuText, SystemWindow};
    default:
        break;
    }
    if (styleCode >= 1 && styleCode <= 125) {
        TBrushStyle brush;
        style.Defined = true;
        // The brush is an output the call demands and is not used here. The text colour is derived
        // from the resolved background so that it contrasts with it.
        style.Background = GetContentColor(styleCode, brush);
        style.TextColor = ContrastTextColor(ColorToRGB(style.Background));
    }
    return style;
}

TFlatTreeModel::TFlatTreeModel(TTreeDataSource* source, QObject* parent)
    : QAbstractItemModel(parent)
    , m_source(source)
    , m_selection(this)
{
    // The store has to send the first two signals as a pair around a change of its node list,
    // because the first opens the model reset that the second closes.
    connect(m_source, &TTreeDataSource::NodesAboutToChange, this, &TFlatTreeModel::NodesAboutToChange);
    connect(m_source, &TTreeDataSource::NodesChanged, this, &TFlatTreeModel::NodesChanged);
    connect(m_source, &TTreeDataSource::ContentChanged, this, &TFlatTreeModel::ContentChanged);
    // The first selected node is asked for every well a plate paint draws: it is kept until the selection or the
    // rows change (a reset clears the selection without a signal).
    const auto forget = [this] { m_firstSelected.reset(); };
    // Connected ahead of ContentChanged below: Qt calls slots in the order of connection, so the
    // kept node is dropped before views ask for styles again.
    connect(&m_selection, &QItemSelectionModel::selectionChanged, this, forget);
    // Dropped at both ends of a reset, since a query in between could store a node that is about
    // to go.
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, forget);
    connect(this, &QAbstractItemModel::modelReset, this, forget);
    connect(this, &QAbstractItemModel::rowsInserted, this, forget);
    connect(this, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(this, &QAbstractItemModel::rowsMoved, this, forget);
    connect(this, &QAbstractItemModel::layoutChanged, this, forget);
    // The styles of other nodes follow the selection.
    connect(&m_selection, &QItemSelectionModel::selectionChanged, this, &TFlatTreeModel::ContentChanged);
    // The store may hold nodes from before the connections were made, so the tables are filled
    // once here.
    Rebuild();
}

TFlatTreeModel::~TFlatTreeModel() = default;

void TFlatTreeModel::SetPresenter(ITreeNodePresenter* presenter)
{
    // Kept as a bare pointer and not freed here, so it must stay valid while set. With null,
    // images come from the store, and there are no check boxes and no styles. The views are told
    // because both depend on it.
    m_presenter = presenter;
    ContentChanged();
}

void TFlatTreeModel::SetImageHook(TImageHook hook)
{
    // The hook turns an image number into the decoration; without one no decoration is given.
    m_imageHook = std::move(hook);
    ContentChanged();
}

void TFlatTreeModel::SetHeaders(const QStringList& headers)
{
    m_headers = headers;
    // With no columns the last section would be -1, which is no valid range to report.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// ---- cache

void TFlatTreeModel::Rebuild()
{
    // Must run after each change of the node list, as the tables hold record numbers and node
    // pointers. For record 0 as root with records 1 and 2 below it, the top list is {0}, the
    // children of 0 are {1, 2}, the parents are -1, 0, 0 and the rows 0, 0, 1.
    const int count = m_source->Count();
    m_top.clear();
    m_parentOf.assign(size_t(count), -1);
    m_rowOf.assign(size_t(count), 0);
    m_children.assign(size_t(count), {});
    m_recordOf.clear();
    // The lookup is completed in a pass of its own, because a child may stand before its parent in
    // the list.
    for (int i = 0; i < count; ++i)
        m_recordOf[m_source->GetNode(i)] = i;
    for (int i = 0; i < count; ++i) {
        const TSelectableTreeNode* parent = m_source->GetNode(i)->Parent;
        auto found = parent ? m_recordOf.find(parent) : m_recordOf.end();
        // A node under an unknown parent shows at the top.
        std::vector<int>& siblings = found == m_recordOf.end() ? m_top : m_children[size_t(found->second)];
        m_parentOf[size_t(i)] = found == m_recordOf.end() ? -1 : found->second;
        // The row is the number of siblings seen so far, so siblings keep the order of the store.
        m_rowOf[size_t(i)] = int(siblings.size());
        siblings.push_back(i);
    }
}

TFlatTreeModel::TSavedNode TFlatTreeModel::Save(const TSelectableTreeNode* node) const
{
    // Taken while the node still exists, since the identity can't be read from it once it is
    // freed.
    return {node, node ? m_source->NodeIdentity(node) : QString()};
}

const TSelectableTreeNode* TFlatTreeModel::Find(const TSavedNode& saved) const
{
    if (!saved.Node)
        return nullptr;
    // The pointer alone could name a new node made where a freed one lay.
    auto same = m_recordOf.find(saved.Node);
    // The lookup comes first so that NodeIdentity is asked just for a node known to be in the
    // store; the saved pointer may be dangling and is otherwise used as a key alone.
    if (same != m_recordOf.end() && m_source->NodeIdentity(saved.Node) == saved.Identity)
        return saved.Node;
    // An empty identity would match the first node that has none either, so such a node counts as
    // gone.
    if (saved.Identity.isEmpty())
        return nullptr;
    for (int i = 0; i < m_source->Count(); ++i)
        if (m_source->NodeIdentity(m_source->GetNode(i)) == saved.Identity)
            return m_source->GetNode(i);
    return nullptr;
}

void TFlatTreeModel::NodesAboutToChange()
{
    // Selection and focus are read before the reset begins, while the tables still fit the
    // records; the reset itself clears the selection.
    m_savedSelection.clear();
    for (const TSelectableTreeNode* node : SelectedNodes())
        m_savedSelection.push_back(Save(node));
    m_savedCurrent = Save(FocusedNode());
    beginResetModel();
}

void TFlatTreeModel::NodesChanged()
{
    // The tables must be new before the reset ends, because views query the model as soon as they
    // hear of it.
    Rebuild();
    endResetModel();
    // Moved to a local list, as the selection signals below can run other code that changes the
    // nodes and saves a selection again.
    const std::vector<TSavedNode> selection = std::move(m_savedSelection);
    m_savedSelection.clear();
    QItemSelection restored;
    // Nodes that can't be found again drop out. The rest is collected and selected in one call, so
    // listeners don't see a string of partial selections.
    for (const TSavedNode& saved : selection)
        if (const TSelectableTreeNode* node = Find(saved))
            restored.select(IndexOf(node), IndexOf(node));
    // NoUpdate moves the focus without touching the selection, which is restored separately.
    if (const TSelectableTreeNode* current = Find(m_savedCurrent))
        m_selection.setCurrentIndex(IndexOf(current), QItemSelectionModel::NoUpdate);
    m_savedCurrent = {};
    if (!restored.isEmpty())
        m_selection.select(restored, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TFlatTreeModel::ContentChanged()
{
    // Sends one signal per parent that has children, since both corners of a dataChanged range
    // must share the same parent. A root with two children gives two signals, one for the top row
    // and one for rows 0 to 1 below it.
    const int columns = columnCount();
    if (columns == 0)
        return;
    auto changed = [&](const QModelIndex& parent, int rows) {
        if (rows > 0)
            emit dataChanged(index(0, 0, parent), index(rows - 1, columns - 1, parent));
    };
    changed({}, int(m_top.size()));
    // The parent index is made in column 0, the column that index and rowCount accept for parents.
    for (size_t record = 0; record < m_children.size(); ++record)
        if (!m_children[record].empty())
            changed(createIndex(m_rowOf[record], 0, quintptr(record)), int(m_children[record].size()));
}

// ---- nodes and indexes

int TFlatTreeModel::RecordOf(const QModelIndex& index) const
{
    // Gives -1 for the invalid root index, for an index of another model and for a record past the
    // end of the tables. Callers must test for it before using it as a subscript.
    if (!index.isValid() || index.model() != this)
        return -1;
    const int record = int(index.internalId());
    return record < int(m_children.size()) ? record : -1;
}

TSelectableTreeNode* TFlatTreeModel::NodeOf(const QModelIndex& index) const
{
    const int record = RecordOf(index);
    return record >= 0 ? m_source->GetNode(record) : nullptr;
}

QModelIndex TFlatTreeModel::IndexOf(const TSelectableTreeNode* node, int column) const
{
    // Null, a node not in the tables and a column out of range give an invalid index, which the
    // selection methods below take as nothing to do.
    auto found = node ? m_recordOf.find(node) : m_recordOf.end();
    if (found == m_recordOf.end() || column < 0 || column >= columnCount())
        return {};
    return createIndex(m_rowOf[size_t(found->second)], column, quintptr(found->second));
}

// ---- selection and focus

std::vector<TSelectableTreeNode*> TFlatTreeModel::SelectedNodes() const
{
    // Walks the rows of the selected ranges and reads column 0, so a node selected in several
    // columns is listed once. The order is that of the ranges, not of the tree.
    std::vector<TSelectableTreeNode*> nodes;
    for (const QItemSelectionRange& range : m_selection.selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            TSelectableTreeNode* node = NodeOf(index(row, 0, range.parent()));
            if (node && std::find(nodes.begin(), nodes.end(), node) == nodes.end())
                nodes.push_back(node);
        }
    }
    return nodes;
}

TSelectableTreeNode* TFlatTreeModel::FirstSelectedNode() const
{
    // Two empty states are kept apart: no value means not yet looked up, a held null means looked
    // up with nothing selected. So an empty selection isn't searched again at each call.
    if (!m_firstSelected) {
        const std::vector<TSelectableTreeNode*> nodes = SelectedNodes();
        m_firstSelected = nodes.empty() ? nullptr : nodes.front();
    }
    return *m_firstSelected;
}

TSelectableTreeNode* TFlatTreeModel::FocusedNode() const
{
    return NodeOf(m_selection.currentIndex());
}

void TFlatTreeModel::FocusNode(const TSelectableTreeNode* node, bool select, bool add)
{
    const QModelIndex index = IndexOf(node);
    if (!index.isValid())
        return;
    // Without select just the focus moves, and add has no effect. With select the whole row is
    // taken, joining the selection if add is set and replacing it otherwise.
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
    if (select)
        flags = (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows;
    m_selection.setCurrentIndex(index, flags);
}

void TFlatTreeModel::SelectNode(const TSelectableTreeNode* node, bool add)
{
    const QModelIndex index = IndexOf(node);
    if (!index.isValid())
        return;
    // Unlike FocusNode this leaves the current index where it is.
    m_selection.select(
        index, (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows);
}

void TFlatTreeModel::DeselectNode(const TSelectableTreeNode* node)
{
    const QModelIndex index = IndexOf(node);
    if (index.isValid())
        m_selection.select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void TFlatTreeModel::ClearSelection()
{
    // Qt keeps the current index here, so FocusedNode still answers afterwards.
    m_selection.clearSelection();
}

// ---- QAbstractItemModel

QModelIndex TFlatTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    // An invalid parent means the top level, and so does record -1. A valid parent without a
    // record must therefore be refused first, or it would be given the top rows as its children.
    const int parentRecord = RecordOf(parent);
    if (parent.isValid() && (parentRecord < 0 || parent.column() != 0))
        return {};
    const std::vector<int>& siblings = parentRecord < 0 ? m_top : m_children[size_t(parentRecord)];
    if (row >= int(siblings.size()))
        return {};
    // The id is the record of the child itself, not of its parent; parent and data go from there
    // through the tables.
    return createIndex(row, column, quintptr(siblings[size_t(row)]));
}

QModelIndex TFlatTreeModel::parent(const QModelIndex& child) const
{
    const int record = RecordOf(child);
    const int parentRecord = record < 0 ? -1 : m_parentOf[size_t(record)];
    if (parentRecord < 0)
        return {};
    // Parents are reported in column 0 whatever column the child is in, to agree with index, which
    // finds children just there.
    return createIndex(m_rowOf[size_t(parentRecord)], 0, quintptr(parentRecord));
}

int TFlatTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_top.size());
    // An index that resolves to no record, or lies in a column other than 0, has no rows.
    const int record = RecordOf(parent);
    return record >= 0 && parent.column() == 0 ? int(m_children[size_t(record)].size()) : 0;
}

int TFlatTreeModel::columnCount(const QModelIndex&) const
{
    return m_source->ColumnCount();
}

bool TFlatTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

int TFlatTreeModel::StateImage(TSelectableTreeNode* node) const
{
    // -1 matches none of the three check images, so without a presenter no check box appears.
    return m_presenter ? m_presenter->GetNodeImage(node, TNodeImageKind::State) : -1;
}

QVariant TFlatTreeModel::data(const QModelIndex& index, int role) const
{
    const int record = RecordOf(index);
    TSelectableTreeNode* node = record >= 0 ? m_source->GetNode(record) : nullptr;
    if (!node)
        return {};
    const int column = index.column();
    auto imageIndex = [&] {
        return m_presenter ? m_presenter->GetNodeImage(node, TNodeImageKind::Image) : m_source->GetImageIndex(node);
    };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        // Column 0 is text for both roles. In the other columns editing gets the raw value while
        // display gets the converted one: 0 shows as "1", 11 as "12", and -1 or a value that is no
        // number as "-".
        const QVariant value = m_source->GetCellValue(record, column);
        if (column == 0 || role == Qt::EditRole)
            return column == 0 ? QVariant(value.toString()) : value;
        // The "Row" column: the data row counted from 1, "-" for none.
        bool isNumber = false;
        const int row = value.toInt(&isNumber);
        return isNumber && row >= 0 ? QVariant(QString::number(row + 1)) : QVariant(QStringLiteral("-"));
    }
    case RowIndexRole:
        // Passes on the stored value, counted from 0, where display adds 1.
        return column == 1 ? m_source->GetCellValue(record, column) : QVariant();
    case ImageIndexRole:
        return column == 0 ? QVariant(imageIndex()) : QVariant();
    case StateImageRole:
        return column == 0 ? QVariant(StateImage(node)) : QVariant();
    case Qt::DecorationRole: {
        // -1 stands for no image, and the hook isn't called for it.
        const int image = column == 0 ? imageIndex() : -1;
        return image >= 0 && m_imageHook ? m_imageHook(image) : QVariant();
    }
    case Qt::CheckStateRole:
        if (column != 0)
            return {};
        // An image other than these three gives an empty value, which Qt views take as no check
        // box.
        switch (StateImage(node)) {
        case StateImageChecked:
            return QVariant::fromValue(Qt::Checked);
        case StateImagePartlyChecked:
            return QVariant::fromValue(Qt::PartiallyChecked);
        case StateImageUnchecked:
            return QVariant::fromValue(Qt::Unchecked);
        default:
            return {};
        }
    case StyleCodeRole:
        return m_presenter ? m_presenter->GetStyleCode(node) : 0;
    case Qt::FontRole:
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        // An undefined style returns nothing, which leaves font and colours to the view.
        const TTreeNodeStyle style = TreeNodeStyle(m_presenter ? m_presenter->GetStyleCode(node) : 0);
        if (!style.Defined)
            return {};
        if (role == Qt::ForegroundRole)
            return QBrush(toColor(style.TextColor));
        if (role == Qt::BackgroundRole)
            return QBrush(toColor(style.Background));
        // The content colours set neither font name nor bold, so they keep the view's font. A
        // point size of 0 likewise leaves the size at its default.
        if (style.FontName.isEmpty() && !style.Bold)
            return {};
        QFont font;
        if (!style.FontName.isEmpty())
            font.setFamily(style.FontName);
        if (style.PointSize > 0)
            font.setPointSizeF(style.PointSize);
        font.setBold(style.Bold);
        return font;
    }
    default:
        return {};
    }
}

bool TFlatTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int record = RecordOf(index);
    TSelectableTreeNode* node = record >= 0 ? m_source->GetNode(record) : nullptr;
    if (!node)
        return false;
    if (role == Qt::CheckStateRole && index.column() == 0) {
        // Goes by the same flags the views see, so a node without a check image can't be checked
        // through a direct call either.
        if (!(flags(index) & Qt::ItemIsUserCheckable))
            return false;
        // A partly checked value counts as unchecked, since just Qt::Checked gives true.
        const bool checked = value.value<Qt::CheckState>() == Qt::Checked;
        // No dataChanged is sent here for the edited cell. The store announces the change instead,
        // which suits a check that also alters nodes above and below.
        m_source->SetCellValue(record, 0, QVariant(checked));
        m_source->AnnounceChange();
        return true;
    }
    if (role == Qt::EditRole && m_source->IsCellEditable(record, index.column())) {
        m_source->SetCellValue(record, index.column(), value);
        m_source->AnnounceChange();
        return true;
    }
    return false;
}

Qt::ItemFlags TFlatTreeModel::flags(const QModelIndex& index) const
{
    const int record = RecordOf(index);
    TSelectableTreeNode* node = record >= 0 ? m_source->GetNode(record) : nullptr;
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Asking the presenter for the state image can lead back into flags for the same model. The
    // nested call then answers without the check box flag instead of recursing without end, and
    // the rollback resets the marker on leaving the block.
    if (index.column() == 0 && node->Checkable && !m_inFlags) {
        const QScopedValueRollback<bool> inFlags(m_inFlags, true);
        const int state = StateImage(node);
        if (state == StateImageChecked || state == StateImagePartlyChecked || state == StateImageUnchecked)
            flags |= Qt::ItemIsUserCheckable;
    }
    if (m_source->IsCellEditable(record, index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TFlatTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    // A column without a header text gets an empty string, so fewer headers than columns are
    // allowed.
    return section < m_headers.size() ? m_headers[section] : QString();
}

} // namespace kivo
