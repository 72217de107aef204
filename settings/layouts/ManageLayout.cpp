/*
 * Decides what the layout dialog lists, enables and previews, and supplies the table model for its
 * list. Layouts and the run's wells arrive separately and are combined in Fill, which filters
 * m_layouts into m_shown and then clears the selection, because selected rows are plain indexes
 * into m_shown. Each selection change rebuilds the buttons, names and preview from nothing.
 * TLayoutView works on its own copy of the rows and changes a name there only after OnRename has
 * accepted it.
 */
#include "settings/layouts/ManageLayout.h"

#include "core/PlateGeometry.h"
#include "core/errors/AuditTrail.h"

#include <algorithm>

namespace kivo {

TManageLayoutFigures ManageLayoutFigures(TManageLayoutMode mode)
{
    // Flags that a branch doesn't set keep the struct's default of false: Load/Assign has no
    // manage buttons and no name editing, Manage has no OK button.
    TManageLayoutFigures figures;
    if (mode == TManageLayoutMode::LoadAssign) {
        figures.Caption = QStringLiteral("Load/Assign Layout");
        figures.ListLabel = QStringLiteral("Matching Layouts:");
        figures.CloseCaption = QStringLiteral("Cancel");
        figures.FormWidth = 657;
        figures.MinWidth = 600;
        figures.ListLeft = 5;
        figures.HelpContext = 5120;
        figures.OKButton = true;
        return figures;
    }
    figures.Caption = QStringLiteral("Manage Layouts");
    figures.ListLabel = QStringLiteral("Saved Layouts:");
    figures.CloseCaption = QStringLiteral("Close");
    figures.FormWidth = 756;
    figures.MinWidth = 710;
    figures.ListLeft = 104;
    figures.HelpContext = 5100;
    figures.ManageButtons = true;
    figures.NamesEditable = true;
    return figures;
}

std::optional<TLayoutPreviewGeometry> PreviewGeometry(int32_t plateSize, QSize gridSize, int lineWidth)
{
    const TPlateDimensions plate = PlateGeometry(plateSize);
    if (plateSize < 6 || plateSize > 1536 || plate.Rows == 0)
        return std::nullopt;
    TLayoutPreviewGeometry g;
    g.Rows = plate.Rows + 1;
    g.Columns = plate.Columns + 1;
    // The header row and column are 20 pixels; the wells share the rest.
    auto fit = [lineWidth](int extent, int cells) {
        // cells counts the header, so one line per cell and the header are taken off before the
        // other cells share the rest. With an extent of 200, 9 cells and 1 pixel lines: (200 - 9 -
        // 20) / 8 = 21, which uses 197 pixels.
        int size = (extent - cells * lineWidth - TLayoutPreviewGeometry::HeaderSize) / (cells - 1);
        while (size > TLayoutPreviewGeometry::MinCellSize
            && TLayoutPreviewGeometry::HeaderSize + (cells - 1) * size + cells * lineWidth > extent)
            --size;
        // The minimum wins over fitting: an extent of 30 with 9 cells computes 0, becomes 2, and
        // the grid then needs 45 pixels.
        return std::max(size, TLayoutPreviewGeometry::MinCellSize);
    };
    g.CellHeight = fit(gridSize.height(), g.Rows);
    g.CellWidth = fit(gridSize.width(), g.Columns);
    return g;
}

QRectF PreviewWellEllipse(const QRectF& cell)
{
    const qreal dx = cell.width() * 0.05;
    const qreal dy = cell.height() * 0.05;
    // adjusted() adds to each edge, so right and bottom take negative values. A 40 x 20 cell gives
    // an ellipse of 36 x 18.
    return cell.adjusted(dx, dy, -dx, -dy);
}

TManageLayoutController::TManageLayoutController(TManageLayoutMode mode)
    : m_mode(mode)
    , m_figures(ManageLayoutFigures(mode))
{ }

void TManageLayoutController::SetLayouts(TSavedLayoutList layouts)
{
    m_layouts = std::move(layouts);
    // Set for an empty list too: it records that layouts were delivered, not that there are some.
    m_layoutsKnown = true;
    Fill();
}

void TManageLayoutController::SetTestRunWells(int32_t plateSize, std::optional<QStringList> measuredWells)
{
    m_plateSize = plateSize;
    m_measured = std::move(measuredWells);
    // Before the first SetLayouts the values are only stored; the Fill started there picks them
    // up.
    if (m_layoutsKnown)
        Fill();
}

void TManageLayoutController::Fill()
{
    m_shown.clear();
    for (const TSavedLayout& layout : m_layouts) {
        if (m_mode == TManageLayoutMode::LoadAssign) {
            // Without a run plate size (-1) every size passes here, but the measured wells below
            // are still required.
            if (m_plateSize != -1 && layout.PlateSize != m_plateSize)
                continue;
            if (!m_measured || !AllUsedWellsMeasured(m_measured, layout.UsedWells))
                continue;
        }
        m_shown.push_back(layout);
    }
    // Row numbers of an earlier selection would now point at other layouts, so the selection
    // starts again empty.
    LLayoutsTVSelectionChanged({});
}

void TManageLayoutController::ClearPreview()
{
    m_previewWells.clear();
    // PreviewTimerEnded tests this size, so 0 also keeps a running timer from bringing an old
    // preview back.
    m_previewSize = 0;
    m_previewShown = false;
}

void TManageLayoutController::LLayoutsTVSelectionChanged(const std::vector<int>& rows)
{
    ClearPreview();
    m_buttons = {};
    m_selectedNames.clear();
    m_selected = {};
    // Rows outside the list are dropped before counting: {2, 7} with five layouts shown is a
    // single selection. Pass each row once, since a repeated one counts again.
    std::vector<int> valid;
    for (int row : rows)
        if (row >= 0 && row < int(m_shown.size()))
            valid.push_back(row);
    if (valid.size() == 1) {
        m_selected = m_shown[size_t(valid.front())];
        const TPlateDimensions plate = PlateGeometry(m_selected.PlateSize);
        if (!m_selected.Name.isEmpty() && !m_selected.UsedWells.isEmpty() && plate.Rows > 0) {
            // The used wells are one text separated by semicolons; empty parts are skipped, so
            // "A1;A2;" gives two wells.
            m_previewWells = m_selected.UsedWells.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            m_previewSize = m_selected.PlateSize;
            m_previewShown = true;
        }
    }
    for (int row : valid)
        m_selectedNames << m_shown[size_t(row)].Name;
    const size_t n = valid.size();
    // Without a callback the run counts as unsigned.
    const bool signedRun = RunSigned && RunSigned();
    // Size and measured wells are tested again because Manage mode lists layouts without filtering
    // them against the run.
    m_buttons.Assign = n == 1 && !m_selected.Name.isEmpty() && m_plateSize != -1 && m_plateSize == m_selected.PlateSize
        && AllUsedWellsMeasured(m_measured, m_selected.UsedWells) && !signedRun;
    m_buttons.Delete = m_buttons.Export = n >= 1;
    m_buttons.Edit = m_buttons.OK = n == 1;
}

bool TManageLayoutController::PreviewWellUsed(int row, int column) const
{
    // The comparison is by text, so stored names must be spelled as MakeWellName writes them.
    return m_previewWells.contains(MakeWellName(row, column));
}

bool TManageLayoutController::SizeChanged(QSize from, QSize to)
{
    if (from == to)
        return false;
    // Only the visibility goes; wells and size stay, so PreviewTimerEnded can show the same
    // preview without a new selection.
    m_previewShown = false;
    return true;
}

void TManageLayoutController::PreviewTimerEnded()
{
    m_previewShown = m_previewSize > 0;
}

bool TManageLayoutController::TakeFirstClose()
{
    if (m_closing)
        return false;
    // Nothing resets this flag, so a controller serves one closing of its window.
    m_closing = true;
    return true;
}

// ---- TLayoutView

TLayoutView::TLayoutView(TSavedLayoutList layouts, bool namesEditable, QObject* parent)
    : QAbstractTableModel(parent)
    , m_layouts(std::move(layouts))
    , m_editable(namesEditable)
{ }

int TLayoutView::rowCount(const QModelIndex& parent) const
{
    // A valid parent has no children: the table is flat, not a tree.
    return parent.isValid() ? 0 : int(m_layouts.size());
}

int TLayoutView::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TLayoutView::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_layouts.size()))
        return {};
    const TSavedLayout& layout = m_layouts[size_t(index.row())];
    // The sort role gives the plain values: the name as text, the plate size as a number.
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::UserRole)
        return index.column() == 0 ? QVariant(layout.Name) : QVariant(layout.PlateSize);
    return {};
}

QVariant TLayoutView::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Name") : QStringLiteral("Plate Size");
}

Qt::ItemFlags TLayoutView::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0 && m_editable)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TLayoutView::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != 0 || !m_editable
        || index.row() >= int(m_layouts.size()))
        return false;
    TSavedLayout& layout = m_layouts[size_t(index.row())];
    const QString name = value.toString();
    // An unchanged name or a missing callback ends the edit before anything is renamed.
    if (name == layout.Name || !OnRename)
        return false;
    const QString old = layout.Name;
    if (!OnRename(old, name))
        return false;
    // The rename may have reloaded the list already; the copy follows only while it still holds the row.
    if (index.row() < int(m_layouts.size()) && m_layouts[size_t(index.row())].Name == old) {
        m_layouts[size_t(index.row())].Name = name;
        emit dataChanged(index, index);
    }
    return true;
}

} // namespace kivo
