/*
 * Holds the state behind a plate layout editor and turns clicks, keys and box values into changes
 * of the manager's current layout. Input ends in a fill, a setter or a page change; steps that
 * alter the layout as an undoable edit first call PushUndo, which stores the editor settings in
 * the layout and has the manager record it. ShowLayoutInDialog runs the other way and reloads
 * settings, grid cells and table from the current layout, as after an undo. The grid is a cache of
 * cell properties with headers in row and column 0, so a well at 0-based position r, c sits in
 * cell c + 1, r + 1. Notify tells the view to read again.
 */
#include "settings/layouts/LayoutEditorState.h"

#include "core/GlobalGui.h"
#include "core/PlateGeometry.h"
#include "core/StringUtils.h"
#include "core/formats/NumberFormats.h"
#include "engine/ProcessChain.h"
#include "settings/layouts/LayoutManager.h"
#include "views/protocol/ProtocolLabels.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// The face colour of the grid's header cells.
constexpr quint32 HeaderColor = 0xF0F0F0;

// Indexed by the number of a TContentButton, as is ButtonKeys below, so both tables must keep the
// order of that enumeration. Key 'S' stands at index 2 and so leads to CONTID_STANDARD.
constexpr TContentID ButtonKinds[ContentButtonCount] = {
    CONTID_SAMPLE, CONTID_BLANK, CONTID_STANDARD, CONTID_CONTROL, CONTID_POSCONTROL, CONTID_NEGCONTROL, CONTID_UNDEF};
constexpr char ButtonKeys[ContentButtonCount] = {'X', 'B', 'S', 'T', 'P', 'N', '-'};

bool hasHatch(TBrushStyle style)
{
    return style != bsSolid && style != bsClear;
}

// The kinds whose wells carry a running number; for the others the start and replicate boxes drop
// to 0.
bool numberedKind(TContentButton button)
{
    return button == TContentButton::Sample || button == TContentButton::Standard || button == TContentButton::Control;
}

// "X12" shows as "12" where only digits fit.
QString digitsOf(const QString& name)
{
    // A name without digits gives an empty text.
    QString digits;
    for (QChar c : name)
        if (c.isDigit())
            digits += c;
    return digits;
}

} // namespace

TContentID ContentButtonKind(TContentButton button)
{
    return ButtonKinds[int(button)];
}

// Case does not matter: 'x' and 'X' both give the first button. A key that is not in the table
// gives nullopt, so the caller can leave it to others.
std::optional<TContentButton> ContentButtonForKey(QChar key)
{
    for (int i = 0; i < ContentButtonCount; ++i)
        if (key.toUpper() == QLatin1Char(ButtonKeys[i]))
            return TContentButton(i);
    return std::nullopt;
}

bool PathLengthPageAllowed(const TProcessChain* chain, const TLayoutContainer& layout)
{
    // A negative width means unknown, and the path length is worked out from the well width, so
    // the page has nothing to compute with.
    if (!chain || layout.WellWidth < 0)
        return false;
    const TMessTypID type = chain->GetMeasurementType();
    return (type == MESSID_ABSORP || type == MESSID_SPECTRO)
        && GetReaderTypeCode(chain->GetParameters()) != QLatin1String("CN");
}

TEditorGeometry EditorGeometry(int32_t shownSize)
{
    if (shownSize == 384)
        return {21, 50, 19, 22};
    if (shownSize == 1536)
        return {21, 35, 9, 11};
    // The set for every other size, 96 included.
    return {37, 50, 37, 45};
}

// The low byte is red and the third byte blue. Dark backgrounds get white hatching, light ones
// their own colour at half strength: 0x00FFFF (red and green full) has brightness 225 and gives
// 0x007F7F.
quint32 GroupHatchColor(quint32 background)
{
    const int red = int(background & 0xFF);
    const int green = int((background >> 8) & 0xFF);
    const int blue = int((background >> 16) & 0xFF);
    // Perceived brightness (ITU-R BT.601 weights) on 0-255.
    if ((299 * red + 587 * green + 114 * blue) / 1000 < 180)
        return 0xFFFFFF;
    return quint32(red / 2) | quint32(green / 2) << 8 | quint32(blue / 2) << 16;
}

// Drops characters from the left so that the end of a name, where its number stands, survives.
// With a measure of one unit per character and width 3, "SMP12" becomes "P12". When not even one
// character fits, the result is empty.
QString CutTextFromFront(const QString& text, int width, const std::function<int(const QString&)>& measure)
{
    QString shown = text;
    while (!shown.isEmpty() && measure(shown) > width)
        shown.remove(0, 1);
    return shown;
}

// Alignment 0 puts the text at the start, 1 at the end, anything else in the middle. An extent of
// 45 and a text of 20 give 12.5, rounded to 13. A text larger than the extent gives a negative
// offset when centred or at the end.
int AlignOffset(int alignment, int extent, int textSize)
{
    switch (alignment) {
    case 0:
        return 0;
    case 1:
        return extent - textSize;
    default:
        return int(std::lround((extent - textSize) / 2.0));
    }
}

TLayoutEditorState::TLayoutEditorState(TLayoutManager& manager)
    : m_manager(manager)
    , m_table(manager)
{
    // Lets the table record an undo step with this object's settings in it. The callback holds
    // this, so the object must stay in place for as long as the table can call it.
    m_table.SetPushUndo([this] { PushUndo(); });
}

TLayoutContainer* TLayoutEditorState::Layout() const
{
    return m_manager.CurrentLayout();
}

void TLayoutEditorState::Notify()
{
    if (m_changed)
        m_changed();
}

// Without a current layout only the mode flags are set and the view is not notified. The layout's
// GroupsOn is derived from its groups before the reload, which reads it from there.
void TLayoutEditorState::Open(bool savedLayoutMode, bool pathLengthPageAllowed)
{
    m_savedLayoutMode = savedLayoutMode;
    m_plcAllowed = pathLengthPageAllowed;
    m_undoEnabled = false;
    m_zoomed = false;
    TLayoutContainer* current = Layout();
    if (!current)
        return;
    m_realSize = current->PlateSize;
    current->GroupsOn = current->HasGroups();
    m_showing = true;
    // Needed here because ShowLayoutInDialog rebuilds only when the plate size differs, and
    // m_realSize has just been made equal.
    RebuildGrid();
    ShowLayoutInDialog();
    if (!m_plcAllowed && m_page == PLCPage)
        m_page = LayoutPage;
    m_showing = false;
    Notify();
}

QString TLayoutEditorState::Caption() const
{
    if (!m_savedLayoutMode)
        return QStringLiteral("Change Test Run Layout");
    const QString& name = m_manager.EditedLayoutName();
    return name.isEmpty() ? QStringLiteral("Create New Layout") : QStringLiteral("Change Layout ") + name;
}

// ---------------------------------------------------------------------------------------------------------------
// The grid

TCellPropertyObject& TLayoutEditorState::CellRef(int column, int row)
{
    // Row-major index without a range check; callers must pass a cell inside the grid. Use Cell
    // for positions that may lie outside.
    auto& cell = m_cells[size_t(row) * size_t(GridColumns()) + size_t(column)];
    if (!cell) {
        cell.emplace();
        // The font height is fixed when the cell is created, so a zoom change has to empty the
        // cells before it shows.
        cell->FontHeight = m_realSize >= 384 && !m_zoomed ? -11 : -13;
    }
    return *cell;
}

// Null for a position outside the grid and also for a cell that has not been filled, such as a
// well without a layout entry.
const TCellPropertyObject* TLayoutEditorState::Cell(int column, int row) const
{
    if (column < 0 || row < 0 || column >= GridColumns() || row >= GridRows())
        return nullptr;
    const auto& cell = m_cells[size_t(row) * size_t(GridColumns()) + size_t(column)];
    return cell ? &*cell : nullptr;
}

int TLayoutEditorState::GridWidth() const
{
    const TEditorGeometry g = Geometry();
    // Sized by the shown plate size, which zooming changes, while m_columns keeps counting the
    // columns of the real plate. Each cell takes one pixel more than its width.
    return g.HeaderColumnWidth + (g.CellWidth + 1) * PlateGeometry(ShownSize()).Columns + 4;
}

int TLayoutEditorState::GridHeight() const
{
    const TEditorGeometry g = Geometry();
    return g.HeaderRowHeight + (g.CellHeight + 1) * PlateGeometry(ShownSize()).Rows + 4;
}

// Empties every cell and puts selection and focus back on the first well. The dimensions must be
// set before BuildHeaders, which walks them; the wells stay blank until ShowLayoutInDialog fills
// them.
void TLayoutEditorState::RebuildGrid()
{
    const TPlateDimensions size = PlateGeometry(m_realSize);
    m_rows = size.Rows;
    m_columns = size.Columns;
    m_cells.assign(size_t(GridRows()) * size_t(GridColumns()), std::nullopt);
    m_selection = {1, 1, 1, 1};
    m_focusColumn = m_focusRow = 1;
    BuildHeaders();
}

void TLayoutEditorState::BuildHeaders()
{
    // Zoomed in, the largest plate's headers have room for their texts again.
    const bool tiny = ShownSize() == 1536;
    // Block counts groups of 12 columns or 8 rows from 0. Columns 1 to 12 are block 0 and
    // lightened, 13 to 24 block 1 and not. The corner passes 1 to keep the plain colour.
    auto header = [&](int column, int row, const QString& text, int block) {
        TCellPropertyObject& cell = CellRef(column, row);
        cell.Color = HeaderColor;
        // Every other block of the largest plate is lighter, since its headers have no text.
        if (tiny && block % 2 == 0)
            LightenColor(cell.Color, 1.5);
        cell.Text = tiny ? QString() : text;
        cell.Bold = true;
    };
    header(0, 0, QString::number(m_realSize), 1);
    CellRef(0, 0).FontColor = clBlue;
    for (int column = 1; column <= m_columns; ++column)
        header(column, 0, QString::number(column), (column - 1) / 12);
    for (int row = 1; row <= m_rows; ++row)
        header(0, row, RowIndexToLetter(row), (row - 1) / 8);
}

void TLayoutEditorState::ShowWellInGrid(const TWellContent& entry)
{
    // m_cells has no room for an entry outside the plate, and CellRef would not notice.
    if (entry.Row < 0 || entry.Column < 0 || entry.Row >= m_rows || entry.Column >= m_columns)
        return;
    TCellPropertyObject& cell = CellRef(entry.Column + 1, entry.Row + 1);
    const int shown = ShownSize();
    cell.Text = entry.ContentName;
    // An empty well belongs to no group worth showing.
    cell.GroupText = entry.ContentID == CONTID_UNDEF ? QString() : entry.Group;
    cell.FontColor = ContentLineColors[std::clamp(int(entry.ContentID), 0, int(CONTID_UNDEF))];
    if (entry.ContentID == CONTID_UNDEF) {
        // Aqua serves as the mark of an empty well; PaintOf tests for it and mostly paints white
        // instead.
        cell.Color = clAqua;
        cell.BrushStyle = bsSolid;
    } else
        cell.Color = GetContentColor(LettersToNumber(entry.Group.trimmed()), cell.BrushStyle);
    // The value 2 is the centred case of AlignOffset.
    cell.HAlign = cell.VAlign = 2;
    cell.Bold = shown <= 96;
    if (shown == 1536) {
        cell.Text.clear();
        cell.GroupText.clear();
    } else if (shown == 384) {
        // "X12" becomes "12", while a one-character name is left alone, since it would otherwise
        // vanish.
        if (cell.Text.size() > 1)
            cell.Text = digitsOf(cell.Text);
        cell.GroupText.clear();
    }
}

// Works out the look from the stored cell plus selection, focus and group mode, without changing
// the cell, so moving the selection needs no refill of the grid.
TCellPaint TLayoutEditorState::PaintOf(int column, int row) const
{
    TCellPaint paint;
    const TCellPropertyObject* cell = Cell(column, row);
    if (!cell)
        return paint;
    paint.HasProperties = true;
    const bool header = column == 0 || row == 0;
    const bool selected = !header && m_selection.Contains(column, row);
    const bool focused = column == m_focusColumn && row == m_focusRow;
    quint32 color = m_groupsOn || header ? cell->Color : clWhite;
    // Wells of the largest plate have no text when shown at that size, so the colour of their
    // content kind fills the cell instead of the group colour.
    if (!header && ShownSize() == 1536 && !focused && cell->Color != clAqua)
        color = cell->FontColor;
    if (selected && !focused) {
        // The focus cell is left out of the fading and the frame, which keeps it distinct inside
        // the selection. With groups on, an empty well shows aqua only while selected away from
        // the focus; otherwise it turns white.
        if (color == clBlack)
            LightenColor(color, 1.5);
        else if (color != clAqua)
            FadeColor(color, 20, 2);
    } else if (color == clAqua)
        color = clWhite;
    paint.Background = color;
    paint.Hatch = hasHatch(cell->BrushStyle) ? cell->BrushStyle : bsSolid;
    paint.Text = cell->Text + (m_groupsOn ? cell->GroupText : QString());
    paint.FontColor = cell->FontColor;
    paint.Bold = cell->Bold;
    paint.FontHeight = cell->FontHeight;
    paint.HAlign = cell->HAlign;
    paint.VAlign = cell->VAlign;
    paint.Frame = selected && !focused;
    return paint;
}

void TLayoutEditorState::ZoomIn()
{
    if (!ZoomAvailable() || m_zoomed)
        return;
    // The reload below takes button, numbering and group settings from the layout, so they have to
    // be stored there first or the zoom would set them back to older values. ZoomOut does the
    // same.
    if (TLayoutContainer* current = Layout())
        StoreSettings(*current);
    m_zoomed = true;
    RebuildGrid();
    ShowLayoutInDialog();
}

void TLayoutEditorState::ZoomOut()
{
    if (!m_zoomed)
        return;
    if (TLayoutContainer* current = Layout())
        StoreSettings(*current);
    m_zoomed = false;
    RebuildGrid();
    ShowLayoutInDialog();
}

// ---------------------------------------------------------------------------------------------------------------
// Selection and the mouse

void TLayoutEditorState::SelectCells(const TGridRect& rect, int focusColumn, int focusRow)
{
    // Clamping to 1 and above keeps header cells out of the selection. The edges are not swapped,
    // so callers pass left before right and top before bottom.
    m_selection = {std::clamp(rect.Left, 1, m_columns), std::clamp(rect.Top, 1, m_rows),
        std::clamp(rect.Right, 1, m_columns), std::clamp(rect.Bottom, 1, m_rows)};
    m_focusColumn = std::clamp(focusColumn, 1, m_columns);
    m_focusRow = std::clamp(focusRow, 1, m_rows);
    Notify();
}

void TLayoutEditorState::MouseDown(int column, int row)
{
    if (column < 0 || row < 0 || column >= GridColumns() || row >= GridRows())
        return;
    // Remembers a header press: row 0 with a column above 0 lets MouseMove extend whole columns,
    // column 0 with a row above 0 whole rows. The corner has both at 0 and matches neither, so its
    // full selection stays while the mouse moves.
    m_pressedColumn = column;
    m_pressedRow = row;
    m_dragging = false;
    if (column == 0 && row == 0)
        SelectCells({1, 1, m_columns, m_rows}, 1, 1);
    else if (row == 0)
        SelectCells({column, 1, column, m_rows}, column, 1);
    else if (column == 0)
        SelectCells({1, row, m_columns, row}, 1, row);
    else {
        // A press on a well uses the anchor and the drag flag instead, so the header branches of
        // MouseMove must not match.
        m_pressedColumn = m_pressedRow = -1;
        m_dragging = true;
        m_anchorColumn = column;
        m_anchorRow = row;
        SelectCells({column, row, column, row}, column, row);
    }
}

void TLayoutEditorState::MouseMove(int column, int row)
{
    column = std::clamp(column, 1, std::max(1, m_columns));
    row = std::clamp(row, 1, std::max(1, m_rows));
    if (m_pressedRow == 0 && m_pressedColumn > 0)
        SelectCells({std::min(m_pressedColumn, column), 1, std::max(m_pressedColumn, column), m_rows}, column, 1);
    else if (m_pressedColumn == 0 && m_pressedRow > 0)
        SelectCells({1, std::min(m_pressedRow, row), m_columns, std::max(m_pressedRow, row)}, 1, row);
    else if (m_dragging)
        SelectCells({std::min(m_anchorColumn, column), std::min(m_anchorRow, row), std::max(m_anchorColumn, column),
                        std::max(m_anchorRow, row)},
            column, row);
}

void TLayoutEditorState::MouseUp(int column, int row)
{
    // Taken before the press state is cleared, so that a release without a press in the grid fills
    // nothing. A single selected cell is not filled here either; that takes a double click.
    const bool pressed = m_dragging || m_pressedColumn >= 0;
    m_pressedColumn = m_pressedRow = -1;
    m_dragging = false;
    if (!pressed || m_selection.Width() * m_selection.Height() <= 1 || !SelectionHasWells())
        return;
    PushUndo();
    // The release point sets the direction: a drag that ends at the left edge of the selection is
    // numbered from right to left, one that ends at the top from bottom to top.
    FillSelection(column != m_selection.Left, row != m_selection.Top);
}

void TLayoutEditorState::DoubleClick()
{
    if (!SelectionHasWells())
        return;
    // The fill changes the current layout in place, so the undo step has to be taken first.
    PushUndo();
    FillSelection(true, true);
}

void TLayoutEditorState::DeletePressed()
{
    const TContentButton pressed = m_button;
    // Borrows the Empty button for one fill, which turns the selected wells into empty ones, then
    // puts the pressed button back.
    m_button = TContentButton::Empty;
    DoubleClick();
    m_button = pressed;
    Notify();
}

// True as soon as one entry lies in the selection, even an empty well, since those can be filled.
bool TLayoutEditorState::SelectionHasWells() const
{
    const TLayoutContainer* current = Layout();
    if (!current)
        return false;
    for (const auto& entry : current->Wells)
        if (m_selection.Contains(entry->Column + 1, entry->Row + 1))
            return true;
    return false;
}

// Writes group, kind and name to each selected well that has an entry, in the chosen direction,
// and leaves the next free number in m_startValue. It takes no undo step itself; callers do that
// before.
void TLayoutEditorState::FillSelection(bool leftToRight, bool topToBottom)
{
    TLayoutContainer* current = Layout();
    if (m_updating || !current)
        return;
    current->ContentChanged = true;
    QString group = QStringLiteral("A");
    if (m_groupsOn && m_groupIndex >= 0 && m_groupIndex < 125)
        group = NumberToLettersOrA(m_groupIndex + 1);
    const TContentID kind = ContentButtonKind(m_button);
    int index = m_startValue;
    // A replicate number of 0, as set for kinds without numbering, counts as 1.
    const int count = std::max(1, m_replicates);
    int countdown = count - 1;

    // Entries by position, so the walk over the selection finds each in one step.
    std::vector<TWellContent*> byPosition(size_t(m_rows) * size_t(m_columns), nullptr);
    for (const auto& entry : current->Wells)
        if (entry->Row >= 0 && entry->Row < m_rows && entry->Column >= 0 && entry->Column < m_columns)
            byPosition[size_t(entry->Row) * size_t(m_columns) + size_t(entry->Column)] = entry.get();

    auto visit = [&](int column, int row) {
        TWellContent* entry = byPosition[size_t(row - 1) * size_t(m_columns) + size_t(column - 1)];
        // A position without an entry is skipped and uses up neither a number nor a replicate.
        if (!entry)
            return;
        entry->Group = group;
        entry->ContentID = kind;
        // An index of 0 gives the bare letter without a number.
        entry->ContentName = kind == CONTID_UNDEF
            ? QString()
            : ContentIdToLetter(kind) + (index > 0 ? QString::number(index) : QString());
        // Relies on the order of the CONTID values: kinds outside STANDARD to POSCONTROL lose
        // their concentration, and below, anything but a sample loses its dilution. Reordering the
        // enumeration would change what is kept.
        if (kind < CONTID_STANDARD || kind > CONTID_POSCONTROL)
            entry->Concentration = 1.0;
        if (kind != CONTID_SAMPLE)
            entry->DilutionFactor = 1.0;
        // The number moves on after the last replicate. Start 1 with 3 replicates numbers six
        // wells 1, 1, 1, 2, 2, 2 and leaves 3; with one replicate countdown stays 0 and every well
        // advances. An index of 0 stays 0, and the maximum is repeated rather than passed.
        if (m_increase && countdown == 0 && index > 0)
            index = std::min(index + 1, IndexMaximum());
        if (count > 1 && --countdown < 0)
            countdown = count - 1;
        ShowWellInGrid(*entry);
    };
    const TGridRect& s = m_selection;
    auto columnAt = [&](int i) { return leftToRight ? s.Left + i : s.Right - i; };
    auto rowAt = [&](int i) { return topToBottom ? s.Top + i : s.Bottom - i; };
    // Horizontal replicates run along a row before the next row starts, vertical ones down a
    // column first.
    if (m_horizontal) {
        for (int r = 0; r < s.Height(); ++r)
            for (int c = 0; c < s.Width(); ++c)
                visit(columnAt(c), rowAt(r));
    } else {
        for (int c = 0; c < s.Width(); ++c)
            for (int r = 0; r < s.Height(); ++r)
                visit(columnAt(c), rowAt(r));
    }
    m_startValue = index;
    // Every replicate takes the values of its content's first well.
    m_table.Refresh();
    // Runs after the table has been refreshed, so it works on the contents just written.
    m_table.PropagateValues();
    Notify();
}

// ---------------------------------------------------------------------------------------------------------------
// Buttons, boxes, groups, plate IDs and pages

void TLayoutEditorState::ApplyButtonBoxes()
{
    m_indexEnabled = numberedKind(m_button);
    m_startValue = m_replicates = m_indexEnabled ? 1 : 0;
}

void TLayoutEditorState::ButtonClicked(TContentButton button, bool doubleClick)
{
    m_button = button;
    // A single click on Empty leaves the start and replicate values alone; a double click resets
    // them.
    if (button != TContentButton::Empty || doubleClick)
        ApplyButtonBoxes();
    Notify();
}

bool TLayoutEditorState::HiddenKey(QChar key)
{
    const std::optional<TContentButton> button = ContentButtonForKey(key);
    if (!button || m_page != LayoutPage)
        return false;
    // Passed as a double click, so the key for Empty resets the boxes too.
    ButtonClicked(*button, true);
    return true;
}

void TLayoutEditorState::SetStartValue(int value)
{
    m_startValue = std::clamp(value, StartMinimum(), IndexMaximum());
}

void TLayoutEditorState::SetReplicateNumber(int value)
{
    m_replicates = std::clamp(value, StartMinimum(), IndexMaximum());
}

QStringList TLayoutEditorState::GroupNames()
{
    QStringList names;
    for (int i = 1; i <= 125; ++i)
        names << NumberToLettersOrA(i);
    return names;
}

void TLayoutEditorState::GroupsOnClicked(bool checked)
{
    // Only switching off a layout with more than one group changes the wells and takes an undo
    // step; every other click just changes the display mode.
    TLayoutContainer* current = Layout();
    if (!m_updating && current && !checked && current->HasGroups()) {
        // Comes before m_groupsOn changes, so the recorded settings still have groups on and undo
        // brings back both the groups and their display.
        PushUndo();
        current->ResetGroups();
        current->ContentChanged = true;
        // Set in the layout because ShowLayoutInDialog reads the group settings from there.
        current->GroupsOn = false;
        current->GroupIndex = 0;
        ShowLayoutInDialog();
        m_table.PropagateValues();
    }
    m_groupsOn = checked;
    m_groupIndex = 0;
    m_table.Refresh();
    Notify();
}

void TLayoutEditorState::SetGroupIndex(int index)
{
    m_groupIndex = std::clamp(index, 0, 124);
    // Choosing a group starts the numbering again at 1 for numbered kinds.
    ApplyButtonBoxes();
    Notify();
}

QString TLayoutEditorState::PlateID(int index) const
{
    return index >= 0 && index < 3 ? m_plateIDs[size_t(index)] : QString();
}

void TLayoutEditorState::SetPlateID(int index, const QString& text)
{
    if (index < 0 || index >= 3)
        return;
    m_plateIDs[size_t(index)] = text.left(PlateIDMaxLength);
    TLayoutContainer* current = Layout();
    // For a saved layout the text stays in the editor and is not written to the layout.
    if (m_updating || !current || m_savedLayoutMode)
        return;
    // The layout may hold fewer than three IDs; further ones beyond three are kept.
    current->PlateIDs.resize(std::max<size_t>(current->PlateIDs.size(), 3));
    bool differs = false;
    for (size_t i = 0; i < 3; ++i)
        differs = differs || current->PlateIDs[i] != m_plateIDs[i];
    // Retyping the same text, or one that is equal after the cut to the maximum length, must not
    // set the change flag.
    if (!differs)
        return;
    for (size_t i = 0; i < 3; ++i)
        current->PlateIDs[i] = m_plateIDs[i];
    current->PlateIDsChanged = true;
}

void TLayoutEditorState::SetActivePage(int page)
{
    if (page < LayoutPage || page > PLCPage || page == m_page || (page == PLCPage && !m_plcAllowed))
        return;
    // The copy keeps the page left, so that undo goes back to it.
    if (!m_updating && !m_showing)
        PushUndo();
    m_page = page;
    if (page == ConcentrationPage)
        m_table.Refresh();
    Notify();
}

// ---------------------------------------------------------------------------------------------------------------
// Undo, show and close

void TLayoutEditorState::StoreSettings(TLayoutContainer& target) const
{
    target.ActivePage = m_page;
    target.ContentButton = int(m_button);
    target.GroupIndex = m_groupIndex;
    target.GroupsOn = m_groupsOn;
    target.IndexStart = m_startValue;
    target.IndexIncrease = m_increase;
    target.ReplicateCount = m_replicates;
    target.ReplicatesHorizontal = m_horizontal;
}

void TLayoutEditorState::PushUndo()
{
    TLayoutContainer* current = Layout();
    if (!current)
        return;
    // Written into the layout first, so that the step recorded by the manager carries the settings
    // of this moment.
    StoreSettings(*current);
    m_manager.PushUndo();
    m_undoEnabled = true;
}

void TLayoutEditorState::Undo()
{
    m_manager.Undo();
    m_undoEnabled = m_manager.UndoCount() > 0;
    // The manager's current layout may now be another one, so everything shown is read again,
    // plate size included.
    ShowLayoutInDialog();
}

void TLayoutEditorState::ShowLayoutInDialog()
{
    TLayoutContainer* current = Layout();
    if (!current || m_updating)
        return;
    // While this is set, fills, page changes and path length input that come back from the view
    // return early or skip their undo step, so a reload cannot count as an edit.
    m_updating = true;
    // A layout of another size needs a new grid before its wells are shown, and the zoom is given
    // up.
    if (current->PlateSize != m_realSize) {
        m_realSize = current->PlateSize;
        m_zoomed = false;
        RebuildGrid();
    }
    // The stored page may be the path length page although it is not allowed here; it then falls
    // back to the concentration page.
    m_page = std::clamp(current->ActivePage, int(LayoutPage), m_plcAllowed ? int(PLCPage) : int(ConcentrationPage));
    m_button = TContentButton(std::clamp(current->ContentButton, 0, ContentButtonCount - 1));
    m_groupsOn = current->GroupsOn;
    m_groupIndex = std::clamp(current->GroupIndex, 0, 124);
    m_indexEnabled = numberedKind(m_button);
    m_startValue = std::clamp(current->IndexStart, m_indexEnabled ? 1 : 0, IndexMaximum());
    m_increase = current->IndexIncrease;
    m_replicates = std::clamp(current->ReplicateCount, m_indexEnabled ? 1 : 0, IndexMaximum());
    m_horizontal = current->ReplicatesHorizontal;
    for (size_t i = 0; i < 3; ++i)
        m_plateIDs[i] = i < current->PlateIDs.size() ? current->PlateIDs[i] : QString();
    // Clears the wells but not the headers, so positions without an entry do not keep the look of
    // the previous layout.
    for (int row = 1; row <= m_rows; ++row)
        for (int column = 1; column <= m_columns; ++column)
            m_cells[size_t(row) * size_t(GridColumns()) + size_t(column)].reset();
    for (const auto& entry : current->Wells)
        ShowWellInGrid(*entry);
    m_table.Refresh();
    m_plcChecked = current->PLCUsed;
    // Released before Notify, so that what the view does in response counts as real input again.
    m_updating = false;
    Notify();
}

void TLayoutEditorState::Cancel()
{
    m_manager.CancelEdit();
}

bool TLayoutEditorState::CloseRequested()
{
    return m_manager.CloseEditDialog(m_savedLayoutMode);
}

void TLayoutEditorState::Confirm()
{
    m_manager.ConfirmEdit(m_savedLayoutMode);
}

// ---------------------------------------------------------------------------------------------------------------
// Path length

bool TLayoutEditorState::PLCUsed() const
{
    return m_plcChecked;
}

// An unreadable or out-of-range volume keeps the stored one, but the check mark is still taken
// over.
void TLayoutEditorState::FillPathLength(bool checked, const QString& volumeText)
{
    TLayoutContainer* current = Layout();
    if (!current)
        return;
    double volume = 0;
    const bool valid
        = TryStrToValue(volumeText.trimmed(), volume) && volume >= PLCVolumeMinimum && volume <= PLCVolumeMaximum;
    // Compared before the fields are overwritten. A new volume sets the change flag only while the
    // correction is on: unchecked, a valid volume is stored without it.
    if (checked != current->PLCUsed || (checked && valid && volume != current->PLCVolume))
        current->PLCChanged = true;
    current->PLCUsed = checked;
    if (valid)
        current->PLCVolume = volume;
}

void TLayoutEditorState::UpdatePLC()
{
    if (TLayoutContainer* current = Layout())
        current->UpdatePathLength();
}

void TLayoutEditorState::UsePLCClicked(bool checked, const QString& volumeText)
{
    if (m_updating || !Layout())
        return;
    // The order matters: undo step first, then the new volume, then the path length, which is
    // computed from that volume.
    PushUndo();
    FillPathLength(checked, volumeText);
    if (checked)
        UpdatePLC();
    m_plcChecked = checked;
    Notify();
}

// True only when the volume was stored. A refused text changes nothing, but the view is notified
// so that it can show the stored value from PLCVolumeText again.
bool TLayoutEditorState::PLCVolumeChanged(const QString& text)
{
    double volume = 0;
    if (m_updating || !Layout() || !TryStrToValue(text.trimmed(), volume) || volume < PLCVolumeMinimum
        || volume > PLCVolumeMaximum) {
        Notify();
        return false;
    }
    PushUndo();
    FillPathLength(m_plcChecked, text);
    // The length follows the volume even while the correction is off, so LengthText matches the
    // value in the box.
    UpdatePLC();
    Notify();
    return true;
}

QString TLayoutEditorState::PLCVolumeText() const
{
    const TLayoutContainer* current = Layout();
    return current ? FormatValue(current->PLCVolume, InitNumberFormat(vVolumes, tpUnknown), false, tpUnknown)
                   : QString();
}

QString TLayoutEditorState::LengthText() const
{
    const TLayoutContainer* current = Layout();
    // Without a layout the text shows a length of 0.
    const double length = current ? current->PathLength : 0;
    return QStringLiteral("Length: ") + FormatValue(length, InitNumberFormat(vTwoDigits, tpUnknown), false, tpUnknown)
        + QStringLiteral(" mm");
}

} // namespace kivo
