/*
 * Ties a microplate grid to its layout, its well painter and the selection state. A grid paint
 * enters through DrawGridCell, which looks up the mark and the view state and hands over to
 * DrawCell; kinetic and spectrum wells then pass through a picture cache, other cells go straight
 * onto the grid, and both ways meet in PaintCell. Changes to data run the other way: they mark
 * pictures dirty, raise the data version that guards the remembered widest text, and ask the grid
 * to repaint. Many methods do nothing until a grid is bound and Attach has made the well view.
 */
#include "views/plate/PlateViewController.h"

#include "core/GlobalGui.h"
#include "core/errors/AuditTrail.h"
#include "model/PlateLayout.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Also fills a row's stripe where the row colours are switched off or the header has a single
// line.
const QColor kHeaderFace(0xF0, 0xF0, 0xF0);
// The column numbers and row letters.
constexpr int32_t kHeaderFontHeight = 11;
// The font height of the widest-text probe.
constexpr int32_t kProbeFontHeight = 24;

QColor legendColor(quint32 color)
{
    const TRGB c = ColorChannels(ColorToRGB(color));
    return QColor(c.R, c.G, c.B);
}

// Qt rejects a pixel size of zero or less, so a tiny or unset height becomes 1.
QFont headerFont(int32_t height)
{
    QFont font(PlateFontName);
    font.setPixelSize(std::max(1, height));
    return font;
}

// Answers an empty grid while none is bound.
class TDetachedGrid : public IPlateGridGeometry {
public:
    int32_t ColumnCount() const override { return 0; }
    int32_t RowCount() const override { return 0; }
    int32_t DefaultColumnWidth() const override { return 0; }
    int32_t DefaultRowHeight() const override { return 0; }
    void SetDefaultCellSize(int32_t, int32_t) override { }
    int32_t ColumnWidth(int32_t) const override { return 0; }
    int32_t RowHeight(int32_t) const override { return 0; }
    void SetHeaderSizes(int32_t, int32_t) override { }
    int32_t GridLineWidth() const override { return 1; }
    int32_t BevelWidth() const override { return 0; }
    QRect PanelRect() const override { return {}; }
    QRect GridRect() const override { return {}; }
    void SetGridRect(const QRect&) override { }
    int32_t ScrollBarExtent() const override { return 0; }
    int32_t VisibleRowCount() const override { return 0; }
    int32_t VisibleColumnCount() const override { return 0; }
    int32_t TopRow() const override { return 1; }
    int32_t LeftColumn() const override { return 1; }
    void SetTopRow(int32_t) override { }
    void SetLeftColumn(int32_t) override { }
    QRect Selection() const override { return {}; }
    bool IsVisible() const override { return false; }
    void Repaint() override { }
};

// One shared instance is enough because the class has no state. It lets m_layout hold a geometry
// at all times, so the layout code needs no null test.
TDetachedGrid& detachedGrid()
{
    static TDetachedGrid grid;
    return grid;
}

// Linear search by value; the index serves for erasing, and -1 means not found. Callers test the
// sign, since 0 is a valid hit.
int32_t findCell(const TCellArray& cells, int32_t row, int32_t col)
{
    const auto it = std::find(cells.begin(), cells.end(), TCell {row, col});
    return it == cells.end() ? -1 : int32_t(it - cells.begin());
}

} // namespace

// Clearing first matters: a plain resize to the same count would keep the old pictures and their
// clean flags. Afterwards each entry is a fresh, dirty one. Negative counts, such as a grid
// without cells minus its header, become 0.
void TPlateCache::Resize(int32_t rows, int32_t columns)
{
    m_entries.clear();
    m_columns = std::max(0, columns);
    m_entries.resize(size_t(std::max(0, rows)) * size_t(m_columns));
}

// The pictures stay in place and are merely distrusted, so the cache keeps its dimensions and the
// next paint refills each entry.
void TPlateCache::Invalidate()
{
    for (TEntry& e : m_entries)
        e.Dirty = true;
}

TPlateCache::TEntry* TPlateCache::Find(int32_t row, int32_t col)
{
    // The column needs its own upper test, because a column too far right would land on a well of
    // the next row. A row too far down is caught below by the index.
    if (row < 1 || col < 1 || col > m_columns)
        return nullptr;
    // Row by row, from 1-based positions: with 12 columns, row 2 and column 3 give 1 * 12 + 2 =
    // 14. In an 8 x 12 cache row 9, column 1 gives 96, which is past the last index 95.
    const size_t index = size_t(row - 1) * size_t(m_columns) + size_t(col - 1);
    return index < m_entries.size() ? &m_entries[index] : nullptr;
}

// The members initialise in the order the class declares them: the flag tests the measure before
// it is moved from, and the layout receives m_measure once that is set. Keep m_programMeasure,
// m_measure and m_layout declared in this order.
TPlateViewController::TPlateViewController(const QString& name, TFontMeasure measure)
    : Name(name)
    , m_programMeasure(!measure)
    , m_measure(measure ? std::move(measure) : PlateFontMeasure())
    , m_layout(detachedGrid(), m_measure)
{ }

// Empties the lists directly instead of through ClearSelection, so no unselect event reaches a
// page while the controller is going away.
TPlateViewController::~TPlateViewController()
{
    m_rows = nullptr;
    m_selected.clear();
    m_marked.clear();
    ClearCache();
}

// The grid is held by plain pointer and not owned, so it has to be detached with null before it is
// destroyed. The layout is switched in the same step to keep both on the same grid.
void TPlateViewController::SetGrid(IPlateGridView* grid)
{
    m_grid = grid;
    if (grid)
        m_layout.SetGeometry(*grid);
    else
        m_layout.SetGeometry(detachedGrid());
}

// Both results are set before the event is asked, so without a handler the view is at cycle 0 and
// mode 0.
void TPlateViewController::ViewState(int32_t& cycle, int32_t& viewMode) const
{
    cycle = 0;
    viewMode = 0;
    if (m_events.OnGetViewState)
        m_events.OnGetViewState(cycle, viewMode);
}

// Starts a new data source on the same controller. The old selection is given up first, with
// events, while the old rows are still in place; then rows, layout, legend options and cache
// return to their starting state. Header sizes reach the grid only if it is bound by now.
void TPlateViewController::Attach(IPlateDataSource* dataSource, TRows* rows)
{
    ClearSelection(true);
    HasDeactivated = false;
    if (m_grid)
        m_grid->SetHeaderSizes(TPlateLayout::FirstColWidth, PlateHeaderSize);
    // The well view is made once and kept over later calls. Its callbacks capture this and its
    // font reference points into m_layout, so neither may outlive the controller.
    if (!m_wellView) {
        m_wellView = std::make_unique<TWellViewController>(Name);
        m_wellView->FontSizeRef = &m_layout.FontSize;
        m_wellView->OnChange = [this] {
            Redraw();
            if (m_events.OnChange)
                m_events.OnChange();
        };
        m_wellView->OnScanPointChanged = [this](int32_t wr, int32_t wc, bool used, int32_t pr, int32_t pc) {
            ScanPointChanged(wr, wc, used, pr, pc);
        };
        // The layout calls back for its text with m_layoutCycle, which is why the methods below
        // set that member before they let the layout work.
        m_layout.WidestText = [this] { return WidestWellText(m_layoutCycle); };
    }
    static const TImageList marks = UnusedMarkImages();
    m_wellView->Attach(dataSource, &marks);
    m_rows = rows;
    m_layout.Rows = rows;
    m_layout.Reset();
    m_selected.clear();
    m_marked.clear();
    m_layout.LegendInFirstColumn = false;
    RowColorsInLegend = true;
    ClearCache();
}

// Passing false makes SetGridSize write the plate's dimensions into the grid; with true it would
// take the grid's cell counts as already right. A null plate leaves the grid at its present size.
void TPlateViewController::SetPlate(const TPlate* plate)
{
    m_layout.ZoomPercent = 0;
    m_plate = plate;
    if (plate)
        SetGridSize(plate->ColumnCount(), plate->RowCount(), false);
}

void TPlateViewController::SetGridSize(int32_t columns, int32_t rows, bool fromPlate)
{
    if (!m_grid)
        return;
    // In this case the numbers passed in are ignored and the grid's own counts are not touched;
    // the plate's size serves for the cache alone.
    if (fromPlate && m_plate) {
        columns = m_plate->ColumnCount();
        rows = m_plate->RowCount();
    } else {
        // The grid has one header row and one header column more than the plate: 12 columns and 8
        // rows make 13 x 9. An emptied cache must not stop here, or it would stay without entries.
        if (m_grid->ColumnCount() == columns + 1 && m_grid->RowCount() == rows + 1 && !m_cache.Empty())
            return;
        m_grid->SetCellCounts(columns + 1, rows + 1);
    }
    ClearCache();
    m_cache.Resize(rows, columns);
}

// Makes room for the pictures again after ClearCache, when a cell is asked for that the cache does
// not hold. All entries start anew. With neither plate nor grid the cache stays as it is.
void TPlateViewController::RebuildCacheForPlate()
{
    // Without a plate the grid's wells serve.
    if (m_plate)
        m_cache.Resize(m_plate->RowCount(), m_plate->ColumnCount());
    else if (m_grid)
        m_cache.Resize(m_grid->RowCount() - 1, m_grid->ColumnCount() - 1);
}

void TPlateViewController::SetRows(TRows* rows)
{
    m_rows = rows;
    m_layout.Rows = rows;
}

TPlateColorSettings TPlateViewController::GetColorSettings() const
{
    return m_wellView ? m_wellView->ColorSettings() : TPlateColorSettings {};
}

void TPlateViewController::SetColorSettings(const TPlateColorSettings& settings)
{
    if (m_wellView)
        m_wellView->SetColorSettings(settings);
}

void TPlateViewController::ApplyDialogColorSettings()
{
    if (m_wellView)
        m_wellView->ApplyDialogColorSettings();
}

// Writes the replaced limits back through its arguments, so a caller's variables change too.
TPlateColorSettings TPlateViewController::WithDataRange(double& minimum, double& maximum) const
{
    // The minimum is settled first because the maximum may be reckoned from it: both NaN give 0
    // and 1000, a minimum of 200 with a NaN maximum gives 200 and 1200.
    if (std::isnan(minimum))
        minimum = 0;
    if (std::isnan(maximum))
        maximum = minimum + 1000;
    TPlateColorSettings s = GetColorSettings();
    s.DataMinimum = minimum;
    s.DataMaximum = maximum;
    // Without auto scale the gradient's ends remain where they were set and just the data range
    // moves.
    if (s.AutoScaleG) {
        s.StartValG = minimum;
        s.EndValG = maximum;
    }
    return s;
}

// Leaves the fitting of the settings to FitColorSettingsToRange, whereas UpdateValueRange replaces
// the data range and moves the gradient on auto scale alone.
void TPlateViewController::SetValueRange(double minimum, double maximum)
{
    TPlateColorSettings s = GetColorSettings();
    FitColorSettingsToRange(s, minimum, maximum);
    SetColorSettings(s);
}

void TPlateViewController::UpdateValueRange(double minimum, double maximum)
{
    SetColorSettings(WithDataRange(minimum, maximum));
}

void TPlateViewController::SetDetailsCaption(const QString& text)
{
    if (m_wellView)
        m_wellView->DetailsCaption = text;
}

void TPlateViewController::SetLegendInFirstColumn(bool on)
{
    if (on == m_layout.LegendInFirstColumn)
        return;
    // The flag alone moves nothing on the grid. Applying the present zoom again makes the layout
    // work out its sizes with the new first column.
    m_layout.LegendInFirstColumn = on;
    SetZoomPercent(GetZoomPercent());
}

void TPlateViewController::SetZoomPercent(double percent)
{
    if (!m_grid)
        return;
    // No cell is drawn with half-set sizes.
    m_grid->SetDrawingEnabled(false);
    int32_t viewMode = 0;
    // The cycle goes into the member, not a local, because the widest-text callback reads it while
    // the layout runs. It and FitFontToWells have to be set before the layout call below.
    ViewState(m_layoutCycle, viewMode);
    m_layout.FitFontToWells = viewMode != pvmKinetic && viewMode != pvmSpectra;
    m_layout.SetZoomPercent(percent);
    m_grid->SetDrawingEnabled(true);
    if (m_grid->IsVisible())
        m_grid->Repaint();
}

// The steps are inverse, so zooming in and out again returns to the start: 100 to 125 and back to
// 100.
void TPlateViewController::Zoom(bool zoomIn)
{
    SetZoomPercent(zoomIn ? m_layout.ZoomPercent * 1.25 : m_layout.ZoomPercent / 1.25);
}

void TPlateViewController::UpdateLayout()
{
    if (!m_grid)
        return;
    int32_t viewMode = 0;
    ViewState(m_layoutCycle, viewMode);
    m_layout.FitFontToWells = viewMode != pvmKinetic && viewMode != pvmSpectra;
    m_layout.UpdateLayout();
}

// For changed values on an unchanged plate: pictures are redrawn into the entries they have. The
// raised version makes the remembered widest text miss its key, so it is searched again.
void TPlateViewController::InvalidateCache()
{
    m_cache.Invalidate();
    if (m_wellView)
        m_wellView->ForgetKeptLines();
    ++m_dataVersion;
}

// Goes further than InvalidateCache by giving up the entries themselves; BuildCellBitmap sizes the
// cache anew when it next misses one.
void TPlateViewController::ClearCache()
{
    m_cache.Clear();
    if (m_wellView)
        m_wellView->ForgetKeptLines();
    ++m_dataVersion;
}

void TPlateViewController::Redraw()
{
    // Reset before the repaint, because DrawCell raises the flag again as soon as a deactivated
    // well is drawn.
    HasDeactivated = false;
    if (!m_grid)
        return;
    int32_t viewMode = 0;
    ViewState(m_layoutCycle, viewMode);
    m_layout.FitFontToWells = viewMode != pvmKinetic && viewMode != pvmSpectra;
    m_layout.UpdateFontSize();
    m_grid->Repaint();
}

void TPlateViewController::RefreshWellDetails(int32_t cycle, TRows* rows)
{
    Redraw();
    if (m_wellView)
        m_wellView->RefreshDetails(cycle, rows);
}

void TPlateViewController::SetWellScanPrintTables(THeaderFooterTable* header, THeaderFooterTable* footer)
{
    if (!m_wellView)
        return;
    m_wellView->HeaderTable = header;
    m_wellView->FooterTable = footer;
}

void TPlateViewController::ShowWellScanDetails(int32_t col, int32_t row, int32_t cycle)
{
    if (m_wellView)
        m_wellView->ShowWellScanDetails(col, row, false, m_rows, cycle);
}

void TPlateViewController::ToggleMarkedWells()
{
    HasDeactivated = false;
    if (m_events.OnToggleWells)
        m_events.OnToggleWells(m_marked);
}

int32_t TPlateViewController::FindSelectedCell(int32_t row, int32_t col) const
{
    return findCell(m_selected, row, col);
}

int32_t TPlateViewController::FindMarkedCell(int32_t row, int32_t col) const
{
    return findCell(m_marked, row, col);
}

void TPlateViewController::RedrawCell(int32_t row, int32_t col)
{
    if (m_grid && m_grid->IsVisible())
        m_grid->RepaintCell(col, row);
}

// Selected and marked are separate lists: a selected well is reported to the page, a marked one
// merely wears the frame. With addToSelection false the cell is marked without an event. Each list
// is searched first, so repeated calls add no duplicate and fire no second event.
void TPlateViewController::SelectCell(int32_t row, int32_t col, bool addToSelection)
{
    if (addToSelection && FindSelectedCell(row, col) < 0) {
        m_selected.push_back({row, col});
        if (m_events.OnSelectWell)
            m_events.OnSelectWell(row, col);
    }
    if (FindMarkedCell(row, col) < 0) {
        m_marked.push_back({row, col});
        RedrawCell(row, col);
    }
}

// Returns before the redraw when the cell was not marked, which spares a needless repaint.
void TPlateViewController::Unmark(int32_t row, int32_t col)
{
    const int32_t index = FindMarkedCell(row, col);
    if (index < 0)
        return;
    m_marked.erase(m_marked.begin() + index);
    RedrawCell(row, col);
}

// With removeFromSelection false the cell loses its frame but stays selected, and no event is
// sent.
void TPlateViewController::UnselectCell(int32_t row, int32_t col, bool removeFromSelection)
{
    const int32_t index = FindSelectedCell(row, col);
    if (removeFromSelection && index >= 0) {
        m_selected.erase(m_selected.begin() + index);
        if (m_events.OnUnselectWell)
            m_events.OnUnselectWell(row, col);
    }
    Unmark(row, col);
}

void TPlateViewController::ClearSelection(bool withEvents)
{
    while (!m_selected.empty()) {
        // The cell is copied and taken off the list before the event, so a handler that looks it
        // up finds it already unselected.
        const TCell cell = m_selected.back();
        m_selected.pop_back();
        if (withEvents && m_events.OnUnselectWell)
            m_events.OnUnselectWell(cell.Row, cell.Col);
    }
    // The list is emptied before the cells are repainted, since DrawGridCell looks there to decide
    // on the frame; the copy says which cells to repaint.
    const TCellArray marked = std::exchange(m_marked, {});
    for (const TCell& cell : marked)
        RedrawCell(cell.Row, cell.Col);
}

void TPlateViewController::UnmarkCellsOutsideRange(int32_t topRow, int32_t bottomRow, int32_t leftCol, int32_t rightCol)
{
    // Only marked cells can change; the copy survives the removals.
    const TCellArray marked = m_marked;
    for (const TCell& cell : marked) {
        // The limits belong to the range. With rows 1 to 2 and columns 1 to 2, a marked cell at
        // row 3, column 1 loses its mark unless it is also selected.
        const bool inside = cell.Row >= topRow && cell.Row <= bottomRow && cell.Col >= leftCol && cell.Col <= rightCol;
        if (!inside && FindSelectedCell(cell.Row, cell.Col) < 0)
            UnselectCell(cell.Row, cell.Col, false);
    }
}

QString TPlateViewController::HintText(int32_t row, int32_t col)
{
    QString text = QStringLiteral("Well ") + MakeWellName(row, col);
    if (m_wellView) {
        if (const std::optional<QStringList> infos = m_wellView->GetWellInfos(col, row))
            for (const QString& line : *infos)
                text += QLatin1Char('\r') + line;
    }
    return text;
}

void TPlateViewController::ShowHint(int32_t row, int32_t col)
{
    if (m_grid)
        m_grid->ShowHintText(HintText(row, col));
}

void TPlateViewController::HideHint()
{
    if (m_grid)
        m_grid->ShowHintText({});
}

// The point is changed in the source first, then that one well's picture is made dirty and
// redrawn; the other wells keep theirs. The page hears of it last, when the new state is in place.
void TPlateViewController::ScanPointChanged(
    int32_t wellRow, int32_t wellCol, bool used, int32_t pointRow, int32_t pointCol)
{
    int32_t cycle = 0;
    int32_t viewMode = 0;
    ViewState(cycle, viewMode);
    if (m_wellView)
        m_wellView->SetScanPointUsed(wellRow, wellCol, m_rows, cycle, used, pointRow, pointCol);
    if (auto* entry = m_cache.Find(wellRow, wellCol))
        entry->Dirty = true;
    RedrawCell(wellRow, wellCol);
    if (m_events.OnChange)
        m_events.OnChange();
}

// Finds the text the layout fits its font to by going through all wells, which is costly, so the
// result is kept until cycle, mode, rows or data version differ.
QString TPlateViewController::WidestWellText(int32_t cycle)
{
    if (!m_wellView)
        return {};
    int32_t c = 0;
    int32_t viewMode = 0;
    // Just the mode is wanted here. The cycle to search is the argument, which may differ from the
    // one on view.
    ViewState(c, viewMode);
    const TWidestKey key {cycle, viewMode, m_rows, m_dataVersion};
    if (m_widestValid && key == m_widestKey)
        return m_widestText;
    const int32_t rows = m_plate ? m_plate->RowCount() : (m_grid ? m_grid->RowCount() - 1 : 0);
    const int32_t cols = m_plate ? m_plate->ColumnCount() : (m_grid ? m_grid->ColumnCount() - 1 : 0);
    QString widest;
    // Starting below zero lets the first well win even if its text has no width. On equal widths
    // the earlier well stays.
    int32_t widestWidth = -1;
    QString text;
    // Each text is measured once, at the probe's height, number texts through the layout the paint draws them with
    // (no shaping): new values after a calculation are shaped only for the paint, where at all.
    const TTextMeasure probe = [this](const QString& t) {
        // The shortcut is right for the program's own measure alone; a measure passed to the
        // constructor must be asked for each text, or widths would come from two sources.
        if (m_programMeasure)
            if (const std::optional<int32_t> width = NumberTextWidth(t, kProbeFontHeight))
                return *width;
        return m_measure(t, kProbeFontHeight).width();
    };
    // The wells' lines are kept as a grid paint keeps them, for the paint that follows the font fit.
    m_wellView->BeginGridPaint(cols, rows, m_rows, cycle);
    for (int32_t row = 1; row <= rows; ++row)
        for (int32_t col = 1; col <= cols; ++col) {
            // Positions without a well are never asked for a text, as DrawCell does not ask for
            // them either.
            if (m_plate && !m_plate->GetWellAt(row, col))
                continue;
            const int32_t width = m_wellView->GetWidestText(col, row, text, cycle, m_rows, probe);
            if (width > widestWidth) {
                widestWidth = width;
                widest = text;
            }
        }
    m_wellView->EndGridPaint();
    m_widestKey = key;
    m_widestText = widest;
    m_widestValid = true;
    return widest;
}

int32_t TPlateViewController::FitFontSize(int32_t width, int32_t height, const QString& text, int32_t cycle)
{
    // Without a well view there is no text to fit: an empty cell gets -1, any other the plain size
    // of 11 pixels. Negative sizes are heights in pixels.
    if (!m_wellView)
        return width <= 0 || height <= 0 ? -1 : -11;
    m_layoutCycle = cycle;
    return m_layout.FitFontSize(width, height, text);
}

// Lets the well view prepare the wells' lines once for the whole paint. EndGridPaint has to follow
// when the cells are done; it is called without asking for the mode.
void TPlateViewController::BeginGridPaint()
{
    if (!m_wellView)
        return;
    int32_t cycle = 0;
    int32_t viewMode = 0;
    ViewState(cycle, viewMode);
    // Only the value mode keeps its wells' lines.
    if (viewMode != pvmValues)
        return;
    const int32_t rows = m_plate ? m_plate->RowCount() : (m_grid ? m_grid->RowCount() - 1 : 0);
    const int32_t cols = m_plate ? m_plate->ColumnCount() : (m_grid ? m_grid->ColumnCount() - 1 : 0);
    m_wellView->BeginGridPaint(cols, rows, m_rows, cycle);
}

void TPlateViewController::EndGridPaint()
{
    if (m_wellView)
        m_wellView->EndGridPaint();
}

void TPlateViewController::DrawGridCell(
    QPainter& painter, int32_t col, int32_t row, const QRect& rect, qreal devicePixelRatio)
{
    int32_t cycle = 0;
    int32_t viewMode = 0;
    ViewState(cycle, viewMode);
    DrawCell(painter, col, row, rect, FindMarkedCell(row, col) >= 0, viewMode, cycle, WellScan, devicePixelRatio);
}

void TPlateViewController::DrawCell(QPainter& painter, int32_t col, int32_t row, const QRect& rect, bool marked,
    int32_t viewMode, int32_t cycle, bool wellScan, qreal devicePixelRatio)
{
    if (!m_grid || !m_grid->IsVisible())
        return;
    bool active = true;
    if (row > 0 && col > 0) {
        const TWell* well = m_plate ? m_plate->GetWellAt(row, col) : nullptr;
        if (m_plate && !well) {
            // A brush set on the painter decides the colour of the gap, so the caller can match
            // its surroundings; without one it is white.
            painter.fillRect(rect, painter.brush().style() == Qt::NoBrush ? QBrush(Qt::white) : painter.brush());
            return;
        }
        // With no plate to ask, a cell counts as active. A well is inactive as soon as its state
        // is other than 0.
        active = !well || well->State() == 0;
    }
    const int32_t frame = marked ? PlateFrameMarked : 0;
    if (row > 0 && col > 0 && (viewMode == pvmKinetic || viewMode == pvmSpectra)) {
        const QImage image = BuildCellBitmap(
            col, row, rect, frame, viewMode, cycle, wellScan, active, 0, 0, -1, false, devicePixelRatio);
        if (!image.isNull())
            painter.drawImage(rect.topLeft(), image);
    } else if (!rect.isEmpty()) {
        // Cells that are not cached paint straight onto the grid: no picture to allocate and copy.
        painter.save();
        // PaintCell draws from 0, 0, so the origin moves to the cell's corner. The clip keeps long
        // texts and stripes off the neighbours, and the white ground matches the one
        // BuildCellBitmap starts from.
        painter.translate(rect.topLeft());
        painter.setClipRect(QRect(QPoint(0, 0), rect.size()));
        painter.fillRect(QRect(QPoint(0, 0), rect.size()), Qt::white);
        PaintCell(painter, rect.size(), col, row, frame, viewMode, cycle, wellScan, active, 0, 0, -1, false);
        painter.restore();
    }
    if (m_wellView && m_wellView->DeactivatedDrawn)
        HasDeactivated = true;
}

QImage TPlateViewController::BuildCellBitmap(int32_t col, int32_t row, const QRect& rect, int32_t frameFlags,
    int32_t viewMode, int32_t cycle, bool wellScan, bool active, int32_t fontSize, int32_t headerWidth,
    int32_t lineIndex, bool blackText, qreal devicePixelRatio)
{
    const int32_t w = rect.width();
    const int32_t h = rect.height();
    if (w <= 0 || h <= 0)
        return {};
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // A 61 x 17 cell at ratio 1.5 needs 91.5 x 25.5 and gets 92 x 26 device pixels. The same
    // rounded size is compared with the cached picture, so a cell resized by zoom is drawn anew.
    const QSize deviceSize(int(std::lround(w * ratio)), int(std::lround(h * ratio)));
    const bool wellCell = row > 0 && col > 0;
    TPlateCache::TEntry* entry = nullptr;
    if (wellCell && (viewMode == pvmKinetic || viewMode == pvmSpectra)) {
        entry = m_cache.Find(row, col);
        // If the position is still outside the cache after rebuilding, entry stays null and the
        // picture is drawn without being kept. The pointer leads into the cache's own vector, so
        // nothing may resize or clear the cache between here and the store at the end.
        if (!entry) {
            RebuildCacheForPlate();
            entry = m_cache.Find(row, col);
        }
        if (entry && !entry->Dirty && entry->Image.size() == deviceSize)
            return entry->Image;
    }
    QImage image(deviceSize, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that the drawing below can reckon in w x h while the
    // pixels are finer.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is shared with the cache entry; Qt
        // shares the pixels, so storing it copies none.
        QPainter painter(&image);
        PaintCell(painter, QSize(w, h), col, row, frameFlags, viewMode, cycle, wellScan, active, fontSize, headerWidth,
            lineIndex, blackText);
    }
    if (entry) {
        entry->Image = image;
        entry->Dirty = false;
    }
    return image;
}

void TPlateViewController::PaintCell(QPainter& painter, const QSize& size, int32_t col, int32_t row, int32_t frameFlags,
    int32_t viewMode, int32_t cycle, bool wellScan, bool active, int32_t fontSize, int32_t headerWidth,
    int32_t lineIndex, bool blackText)
{
    const int32_t w = size.width();
    const int32_t h = size.height();
    int32_t givenFont = fontSize;
    const int32_t* fontRef = nullptr;
    // A given size replaces the view's for this one cell by pointing the well view at a local
    // variable. The old reference must be put back before returning, or the well view would keep a
    // pointer to a variable that is gone. Size 0 leaves the layout's font in force.
    if (m_wellView && fontSize != 0) {
        fontRef = m_wellView->FontSizeRef;
        m_wellView->FontSizeRef = &givenFont;
    }
    if (row > 0 && col > 0) {
        if (m_wellView)
            m_wellView->DrawWell(painter, QRect(QPoint(0, 0), size), col, row, active, m_rows, cycle,
                (frameFlags & 3) != 0, viewMode, wellScan, lineIndex, blackText);
    } else {
        // A print gives the header font fitted to its cells (negative, in pixels); the screen keeps its own.
        const int32_t letters = fontSize < 0 ? -fontSize : kHeaderFontHeight;
        // The corner at 0, 0 goes to the column header, which leaves it blank.
        if (col == 0 && row > 0)
            DrawRowHeader(painter, size, row, lineIndex, wellScan || viewMode == pvmKinetic,
                headerWidth > 0 ? headerWidth : PlateHeaderSize, letters);
        else
            DrawColumnHeader(painter, size, col, letters);
    }
    if (fontRef)
        m_wellView->FontSizeRef = fontRef;
    // Drawn last, so that neither the well's colour nor its text covers the frame.
    if (frameFlags & 3)
        DrawMarkFrame(painter, w, h);
}

void DrawMarkFrame(QPainter& painter, int32_t w, int32_t h)
{
    // Two device-independent pixels at every scale.
    const QPen pen(Qt::black, 2);
    // The first point is repeated to close the outline: a cell of 20 x 10 runs from 1, 1 to 19, 9
    // and back.
    const QPolygon frame({QPoint(w - 1, 1), QPoint(1, 1), QPoint(1, h - 1), QPoint(w - 1, h - 1), QPoint(w - 1, 1)});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Aliased and moved by whole pixels only, the stroke sets the same pixels wherever it is drawn: a whole plate
    // of marked cells (the signal page's wells) fills the few rectangles of one stroke per cell size instead of
    // stroking every frame anew. Scaled, the two round apart.
    const QTransform device = painter.deviceTransform();
    // Anything beyond a whole-pixel shift takes the plain stroke: smoothing, scaling, rotation, or
    // an offset such as 10.5.
    if (painter.testRenderHint(QPainter::Antialiasing) || device.type() > QTransform::TxTranslate
        || device.dx() != std::round(device.dx()) || device.dy() != std::round(device.dy())) {
        painter.drawPolyline(frame);
        return;
    }
    // Each thread remembers the rectangles of the last size it drew, so no lock is needed. A new
    // QSize is -1 x -1, which makes the first real cell build them. Cells of alternating sizes
    // rebuild them each time.
    thread_local QSize size;
    thread_local std::vector<QRect> rects;
    if (size != QSize(w, h)) {
        constexpr int kMargin = 4; // the pen reaches a pixel past the corners
        QImage stroke(w + 2 * kMargin, h + 2 * kMargin, QImage::Format_ARGB32_Premultiplied);
        stroke.fill(Qt::transparent);
        {
            QPainter strokePainter(&stroke);
            strokePainter.translate(kMargin, kMargin);
            strokePainter.setPen(pen);
            strokePainter.drawPolyline(frame);
        }
        // The stroke's rows as runs of set pixels; a run that continues the one above grows its rectangle.
        rects.clear();
        // Holds the indexes of the rectangles that reach the row above. Indexes remain good when
        // rects grows and moves its elements; pointers would not.
        std::vector<size_t> open;
        for (int y = 0; y < stroke.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(stroke.constScanLine(y));
            std::vector<size_t> next;
            for (int x = 0; x < stroke.width();) {
                if (qAlpha(line[x]) == 0) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < stroke.width() && qAlpha(line[x]) != 0)
                    ++x;
                // Taking the margin off again turns picture positions into cell positions, so
                // these may be negative.
                const QRect run(start - kMargin, y - kMargin, x - start, 1);
                // Left edge and width must both agree. The long run of the top edge therefore ends
                // its rectangle where the short runs of the two sides begin theirs.
                const auto above = std::find_if(open.begin(), open.end(),
                    [&](size_t i) { return rects[i].left() == run.left() && rects[i].width() == run.width(); });
                if (above != open.end()) {
                    rects[*above].setBottom(run.bottom());
                    next.push_back(*above);
                } else {
                    rects.push_back(run);
                    next.push_back(rects.size() - 1);
                }
            }
            // Rectangles that were not continued in this row drop out here, so a later run of the
            // same shape below a gap starts a new one.
            open = std::move(next);
        }
        size = QSize(w, h);
    }
    // The painter's shift moves the rectangles to the cell. The colour has to match the pen's, or
    // the two ways of drawing would differ.
    for (const QRect& r : rects)
        painter.fillRect(r, Qt::black);
}

void TPlateViewController::DrawColumnHeader(QPainter& painter, const QSize& size, int32_t col, int32_t fontHeight) const
{
    painter.fillRect(QRect(QPoint(0, 0), size), kHeaderFace);
    if (col <= 0)
        return;
    painter.setFont(headerFont(fontHeight));
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QString::number(col));
}

void TPlateViewController::DrawRowHeader(QPainter& painter, const QSize& size, int32_t row, int32_t lineIndex,
    bool singleLine, int32_t headerWidth, int32_t fontHeight) const
{
    painter.fillRect(QRect(QPoint(0, 0), size), kHeaderFace);
    const std::vector<int> order = m_rows ? m_rows->GetDisplayOrder(true) : std::vector<int> {};
    // A line index asks for one row alone, as a single stripe over the full height. Without rows
    // the count is 0, which the next line keeps out of the division.
    const int32_t k = lineIndex >= 0 ? 1 : int32_t(order.size());
    const double stripe = k > 0 ? double(size.height()) / k : 0;
    int32_t j = 0;
    for (int32_t i = 0; i < int32_t(order.size()); ++i) {
        if (lineIndex >= 0 && i != lineIndex)
            continue;
        // The order holds indexes into the model's rows. It is empty without a model, so m_rows is
        // not touched here when null.
        const TRows::TRowInfo& info = m_rows->Rows()[size_t(order[size_t(i)])];
        const QColor brush = !RowColorsInLegend || singleLine ? kHeaderFace : legendColor(info.Color);
        // The stripes share one rounded height, so they meet without gaps, but their sum can miss
        // the cell's: 50 pixels for 3 rows give 17 each and end at 51, 49 give 16 each and leave
        // one pixel of header face. Counting by j, not i, puts a single requested line at the top.
        const int32_t top = int32_t(std::lround(stripe)) * j;
        const int32_t bottom = int32_t(std::lround(stripe)) * (j + 1);
        // This QRect takes its last pixel, not its size, hence the - 1 on both sides.
        painter.fillRect(QRect(QPoint(0, top), QPoint(headerWidth - 1, bottom - 1)), brush);
        if (m_layout.LegendInFirstColumn && !singleLine) {
            painter.save();
            // The view's font size can be negative, so its absolute value is compared with the
            // limit and the smaller one wins.
            painter.setFont(headerFont(std::min(std::abs(m_layout.FontSize), m_layout.LegendFontLimit)));
            painter.setPen(Qt::black);
            painter.drawText(QRect(headerWidth, top, size.width() - headerWidth, bottom - top),
                Qt::AlignLeft | Qt::AlignVCenter, QLatin1Char(' ') + LegendTitle(info.Title));
            painter.restore();
        }
        ++j;
    }
    // The letter comes after the stripes, which would otherwise paint over it. It is the first
    // character of the name of the row's first well: row 1 gives A01 and so A.
    painter.setFont(headerFont(fontHeight));
    painter.setPen(Qt::black);
    painter.drawText(
        QRect(0, 1, headerWidth, size.height() - 1), Qt::AlignHCenter | Qt::AlignTop, MakeWellName(row, 1).left(1));
}

QString TPlateViewController::GetLegendInfoText(const QString& title) const
{
    // No row model gives the same empty text as a title that matches no caption, so callers cannot
    // tell the two apart.
    if (!m_rows)
        return {};
    for (int i = 0; i < m_rows->Count(); ++i)
        if (m_rows->Caption(i).trimmed() == title.trimmed())
            return m_rows->GetInfoText(i);
    return {};
}

} // namespace kivo
