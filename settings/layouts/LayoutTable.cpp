/*
 * Shows the manager's current layout as one table row per filled well and writes edited or
 * generated values back to it. TTableDataController turns a well into three values, ReadRows
 * stores them in m_rows, and RebuildView builds the grid from the same layout, so an index into
 * m_rows also serves as the grid's record number. A cell edit first changes table cells, spreads
 * to the rows with the same RowKey and reaches the wells through Fill; an undo copy has to be
 * pushed before Fill runs. ShowEdit then reads the layout again. Selection, focused column and
 * mouse flags persist between grid events, and MouseUp starts the auto fill from them. The layout
 * is fetched anew for each call and may be null.
 */
#include "settings/layouts/LayoutTable.h"

#include "core/PlateGeometry.h"
#include "core/StringUtils.h"
#include "core/formats/NumberFormats.h"
#include "settings/layouts/LayoutManager.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Lies just below the largest double (about 1.797e308), so an infinite input fails the range check
// in readLimited.
constexpr double MaxValue = 1.7e308;
constexpr double MaxStartDilution = 1e99;

// Relies on the order of the TContentID enumerators: a kind placed between CONTID_STANDARD and
// CONTID_POSCONTROL gets an editable concentration without further changes here.
bool isKnownConcentration(TContentID kind)
{
    return kind >= CONTID_STANDARD && kind <= CONTID_POSCONTROL;
}

// A typed "NaN" is a number without a value; anything else must read as a number.
bool readCellNumber(const QString& text, double& value)
{
    if (text.trimmed().compare(QLatin1String("nan"), Qt::CaseInsensitive) == 0) {
        value = std::nan("");
        return true;
    }
    return TryStrToValue(text.trimmed(), value);
}

// Writes the result only after both checks pass, so callers can hand in a layout field directly
// and a refused text leaves it as it was.
bool readLimited(const QString& text, double low, double high, double& value)
{
    double v = 0;
    // The range test is written as a negation so that NaN is refused too: both comparisons are
    // false for it, while a test for v < low or v > high would let it through.
    if (!TryStrToValue(text.trimmed(), v) || !(v >= low && v <= high))
        return false;
    value = v;
    return true;
}

// A data source value as the table keeps it: a number beside its text in the value's format.
TLayoutTableCell cellOf(const TValue& value)
{
    TLayoutTableCell cell;
    cell.Editable = value.Editable;
    // The variant's type decides the cell: a double is shown in its number format, a 64-bit
    // integer as plain digits, and the rest as text without a number. GetValues must therefore
    // store exactly these types.
    if (value.Value.typeId() == QMetaType::Double) {
        cell.HasNumber = true;
        cell.Number = value.Value.toDouble();
        cell.Text = FormatValue(cell.Number, value.NumberFormat, false, tpUnknown);
    } else if (value.Value.typeId() == QMetaType::LongLong) {
        cell.HasNumber = true;
        cell.Number = double(value.Value.toLongLong());
        cell.Text = QString::number(value.Value.toLongLong());
    } else {
        cell.Text = value.Value.toString();
    }
    return cell;
}

} // namespace

// With value 100 and step 0.5, mode 0 gives 50, mode 1 gives 100.5 and mode 2 gives 99.5. A mode
// outside 1 and 2 multiplies. Subtracting may run below zero; Fill then refuses the negative
// concentration and leaves the well's value alone.
double NextSeriesValue(double value, double step, int mode)
{
    switch (mode) {
    case 1:
        return value + step;
    case 2:
        return value - step;
    default:
        return value * step;
    }
}

QString FormatConcentration(double value)
{
    return FormatValue(value, InitNumberFormat(vConcentration, tpUnknown), false, tpUnknown);
}

QString FormatDilution(double value)
{
    return FormatValue(value, InitNumberFormat(vDilution, tpUnknown), false, tpUnknown);
}

// Follows the same rules by content kind as the first line of GetValues, so the two have to change
// together. Kinds without a known concentration get an empty cell that can't be edited.
TLayoutTableCell ConcentrationCell(TContentID kind, double concentration)
{
    if (!isKnownConcentration(kind))
        return {};
    return {FormatConcentration(concentration), true, true, concentration};
}

// Blanks, standards and undefined wells show a fixed 1 whatever factor is passed in: a standard
// with dilution 20 still gives "1", not editable. GetValues applies the same rule to its second
// line.
TLayoutTableCell DilutionCell(TContentID kind, double dilution)
{
    if (kind == CONTID_BLANK || kind == CONTID_STANDARD || kind == CONTID_UNDEF)
        return {QStringLiteral("1"), false, true, 1.0};
    return {FormatDilution(dilution), true, true, dilution};
}

bool TTableDataController::GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex,
    TRowContent& rowContent, double& minValue, double& maxValue, bool& deactivated, bool, bool, bool, uint8_t, int32_t)
{
    // The outputs are reset before the lookup, so a caller that gets false finds empty lines and a
    // deactivated well instead of the values of the previous one.
    deactivated = true;
    minValue = 0;
    maxValue = 0;
    groupColorIndex = 0;
    for (TValueArray& line : lines)
        line.clear();
    const TLayoutContainer* layout = m_manager.CurrentLayout();
    // Positions come in 1-based and the layout counts from 0, so column 1, row 1 reads the well at
    // 0, 0.
    const TWellContent* entry = layout ? layout->FindWell(row - 1, col - 1) : nullptr;
    if (!entry)
        return false;
    deactivated = false;
    std::fill(rowContent.begin(), rowContent.end(), entry->ContentID);
    groupColorIndex = LettersToNumber(entry->Group);
    const TContentID kind = entry->ContentID;
    // Fills no more lines than the caller supplied: index 0 is the concentration, 1 the dilution,
    // 2 the sample ID. The order must match TLayoutTableRow::Values and KindOf.
    for (size_t i = 0; i < lines.size() && i < 3; ++i) {
        auto value = std::make_shared<TValue>();
        value->Row = row;
        value->Col = 0;
        value->Used = true;
        if (i == 0 && isKnownConcentration(kind)) {
            value->Value = entry->Concentration;
            value->NumberFormat = InitNumberFormat(vConcentration, tpUnknown);
            value->Editable = true;
        } else if (i == 0) {
            value->Value = QString();
        } else if (i == 1 && (kind == CONTID_BLANK || kind == CONTID_STANDARD || kind == CONTID_UNDEF)) {
            // Stored as a 64-bit integer so that cellOf shows a plain "1" and not a factor in the
            // dilution format.
            value->Value = qint64(1);
        } else if (i == 1) {
            value->Value = entry->DilutionFactor;
            value->NumberFormat = InitNumberFormat(vDilution, tpUnknown);
            value->Editable = true;
        } else {
            value->Value = entry->SampleID;
            value->Editable = true;
        }
        // Wraps the value twice, as a line with one group of one value; ReadRows reads it back
        // with [0][0].
        lines[i] = {{std::move(value)}};
    }
    return true;
}

TLayoutTable::TLayoutTable(TLayoutManager& manager)
    : m_manager(manager)
{
    // The edited layout is not the open run's plate: no chain stands behind this grid.
    m_view.SetChainSource([] { return nullptr; });
    // The view is given the address of m_data. That member is declared before m_view and is
    // therefore destroyed after it.
    m_view.Attach(&m_data, &m_manager.RowModel());
}

TLayoutContainer* TLayoutTable::Layout() const
{
    return m_manager.CurrentLayout();
}

void TLayoutTable::Refresh()
{
    // The focus is kept as an offset from the first data column, taken before ReadRows may change
    // m_groups. With a group column, focus 5 is offset 1 (dilutions); if the group column goes, it
    // becomes 3 + 1 = 4, still dilutions. A focus left of the data columns becomes -1.
    const int focusedData = m_focusedColumn >= 0 ? m_focusedColumn - FirstDataColumn() : -1;
    ReadRows();
    RebuildView();
    m_selectedRows.clear();
    m_focusedColumn = focusedData >= 0 ? FirstDataColumn() + focusedData : -1;
}

// Restores the selection by row index and the focus by column index. This holds as long as the
// edit changed values, and neither the set of wells with a content nor the presence of the group
// column; after such a change Refresh is the one to call.
void TLayoutTable::ShowEdit()
{
    const std::vector<int> selected = m_selectedRows;
    const int focused = m_focusedColumn;
    ReadRows();
    RebuildView();
    m_selectedRows = selected;
    m_focusedColumn = focused;
}

void TLayoutTable::ReadRows()
{
    // Cleared before the layout is looked up, so that without a layout the table has no rows and
    // no group column.
    m_rows.clear();
    m_groups = false;
    TLayoutContainer* current = Layout();
    if (!current)
        return;
    // The grid shows a group column from two groups on, and its records are the wells with a content row by row.
    m_groups = current->GroupCount() >= 2;
    const TPlateDimensions size = PlateGeometry(current->PlateSize);
    TLines lines;
    TRowContent contents;
    for (int32_t r = 0; r < size.Rows; ++r)
        for (int32_t c = 0; c < size.Columns; ++c) {
            const TWellContent* entry = current->FindWell(r, c);
            // Wells without a content get no row, which is why a row index isn't a well position;
            // Row and Column in the record lead back to the well.
            if (!entry || entry->ContentID == CONTID_UNDEF)
                continue;
            // Three empty lines must be supplied for each well, because GetValues fills just as
            // many as it finds and the loop below reads three.
            lines.assign(3, {});
            contents.assign(3, CONTID_UNDEF);
            int32_t group = 0;
            double low = 0, high = 0;
            bool notInLayout = true;
            if (!m_data.GetValues(
                    c + 1, r + 1, lines, group, contents, low, high, notInLayout, false, true, false, 0, 0))
                continue;
            TLayoutTableRow row;
            row.Row = r;
            row.Column = c;
            row.Content = entry->ContentName;
            row.Group = entry->Group;
            row.Kind = entry->ContentID;
            for (int i = 0; i < 3; ++i)
                row.Values[i] = cellOf(*lines[size_t(i)][0][0]);
            m_rows.push_back(std::move(row));
        }
}

void TLayoutTable::RebuildView()
{
    // The filter and the sort keys by caption: the group column coming or going moves the value indexes.
    QStringList captions;
    for (const THeader& header : m_view.Headers())
        captions << header.Caption;
    std::vector<std::pair<QString, bool>> sortKeys;
    for (const TSortKey& key : m_view.DisplayRows().SortKeys())
        if (key.Item >= 0 && key.Item < captions.size())
            sortKeys.emplace_back(captions[key.Item], key.Descending);
    // Filter and sort keys are taken before BuildLayoutTable, while their item numbers still match
    // the captions gathered above.
    const QString filter = m_view.List() ? m_view.DisplayRows().Filter().ToSettingText() : QString();

    TLayoutContainer* current = Layout();
    if (!current) {
        m_view.RemoveColumns();
        m_view.ClearDataSource();
        return;
    }
    const TPlateDimensions size = PlateGeometry(current->PlateSize);
    m_view.BuildLayoutTable(size.Rows, size.Columns, false, TLayoutTablePlate(*current));

    captions.clear();
    for (const THeader& header : m_view.Headers())
        captions << header.Caption;
    std::vector<TSortKey> keys;
    // A sort key whose column no longer exists is dropped; the others keep their order of priority
    // and get their new item number.
    for (const auto& [caption, descending] : sortKeys)
        if (const qsizetype item = captions.indexOf(caption); item >= 0)
            keys.push_back({int32_t(item), descending});
    m_view.SetSortKeys(std::move(keys));
    std::optional<TTableFilter> restored;
    if (!filter.isEmpty())
        restored = TTableFilter::FromSettingText(filter, captions);
    // A filter on a column that is gone goes with it.
    m_view.SetFilter(restored ? *restored : TTableFilter {});
}

// Returns -1 for a row that the grid doesn't show, for example one hidden by the filter.
int TLayoutTable::DisplayPosition(int row) const
{
    if (!m_view.List())
        return row;
    const std::vector<int32_t> records = m_view.GetDataRows();
    const auto it = std::find(records.begin(), records.end(), row);
    return it == records.end() ? -1 : int(it - records.begin());
}

QStringList TLayoutTable::Captions() const
{
    QStringList captions {QStringLiteral("Row"), QStringLiteral("Column"), QStringLiteral("Content")};
    if (m_groups)
        captions << QStringLiteral("Group");
    captions << QStringLiteral("Concentrations") << QStringLiteral("Dilutions") << QStringLiteral("Sample IDs");
    return captions;
}

QString TLayoutTable::CellText(int row, int column) const
{
    if (row < 0 || row >= RowCount())
        return {};
    const TLayoutTableRow& r = m_rows[size_t(row)];
    if (IsDataColumn(column))
        return r.Values[column - FirstDataColumn()].Text;
    switch (column) {
    case 0:
        return RowIndexToLetter(r.Row + 1);
    case 1:
        return QString::number(r.Column + 1);
    case 2:
        return r.Content;
    case 3:
        return m_groups ? r.Group : QString();
    default:
        return {};
    }
}

// Columns that aren't data columns also come out as Concentrations, so callers check IsDataColumn
// first.
TTableFillKind TLayoutTable::KindOf(int column) const
{
    switch (column - FirstDataColumn()) {
    case 1:
        return TTableFillKind::Dilutions;
    case 2:
        return TTableFillKind::SampleIDs;
    default:
        return TTableFillKind::Concentrations;
    }
}

// Two rows with equal keys are replicates and share their values. With a group column, content "A"
// in group 1 and content "A" in group 2 are different keys; without one the content alone decides.
// The tab keeps the two parts apart, and spaces around the group don't count. The row must be
// valid.
QString TLayoutTable::RowKey(int row) const
{
    const TLayoutTableRow& r = m_rows[size_t(row)];
    return m_groups ? r.Content + QLatin1Char('\t') + r.Group.trimmed() : r.Content;
}

std::vector<int> TLayoutTable::SelectionChanged(const std::vector<int>& columns)
{
    if (columns.empty()) {
        m_focusedColumn = -1;
        return {};
    }
    // The focused column stays if it is among several selected ones, otherwise the first takes
    // over: with focus 4, columns 3 and 4 keep 4, while columns 5 and 6 move it to 5.
    if (columns.size() == 1 || std::find(columns.begin(), columns.end(), m_focusedColumn) == columns.end())
        m_focusedColumn = columns.front();
    return {m_focusedColumn};
}

bool TLayoutTable::CanEdit(int row, int column) const
{
    // Editing needs exactly one selected row, so a selection dragged for the auto fill doesn't
    // open an editor.
    return m_selectedRows.size() == 1 && IsDataColumn(column) && row >= 0 && row < RowCount()
        && m_rows[size_t(row)].Values[column - FirstDataColumn()].Editable;
}

QString TLayoutTable::InitEditValue(int row, int column) const
{
    return CellText(row, column);
}

void TLayoutTable::SetCell(int row, int column, const QString& text)
{
    TLayoutTableCell& target = Cell(row, column);
    target.Text = text;
    // The old number no longer belongs to the text. Without this reset Fill would take the stale
    // number and ignore what was typed.
    target.HasNumber = false;
}

// Keeps the full number beside the rounded text. Fill prefers the number, so generated values
// reach the layout without the rounding of the display.
void TLayoutTable::SetCellNumber(int row, int column, double value)
{
    TLayoutTableCell& target = Cell(row, column);
    target.Text = KindOf(column) == TTableFillKind::Dilutions ? FormatDilution(value) : FormatConcentration(value);
    target.HasNumber = true;
    target.Number = value;
}

void TLayoutTable::CopyCell(const TLayoutTableCell& source, int row, int column)
{
    TLayoutTableCell& target = Cell(row, column);
    target.Text = source.Text;
    target.HasNumber = source.HasNumber;
    target.Number = source.Number;
}

// Changes table cells only; the layout still holds the old values until the returned rows go
// through Fill. This scans the whole table once per call, which is why AutoFill uses its own key
// table instead.
std::vector<int> TLayoutTable::CollectReplicateCells(int row, int column)
{
    std::vector<int> rows {row};
    const QString key = RowKey(row);
    const TLayoutTableCell source = Cell(row, column);
    for (int other = 0; other < RowCount(); ++other)
        if (other != row && RowKey(other) == key) {
            CopyCell(source, other, column);
            rows.push_back(other);
        }
    return rows;
}

void TLayoutTable::Fill(TTableFillKind kind, int column, const std::vector<int>& rows)
{
    TLayoutContainer* current = Layout();
    if (!current)
        return;
    for (int row : rows) {
        TWellContent* entry = current->FindWell(m_rows[size_t(row)].Row, m_rows[size_t(row)].Column);
        if (!entry)
            continue;
        const TLayoutTableCell& source = Cell(row, column);
        const QString text = source.Text;
        double value = source.Number;
        // A number the table wrote itself is used as it is; typed text has to be read first. For
        // sample IDs the result isn't used.
        const bool number = source.HasNumber || readCellNumber(text, value);
        switch (kind) {
        case TTableFillKind::SampleIDs:
            // The changed flags are raised on a real difference only, so confirming a cell with
            // its old value doesn't mark the layout as changed.
            if (entry->SampleID != text)
                current->SampleIDsChanged = true;
            entry->SampleID = text;
            break;
        case TTableFillKind::Concentrations:
            // NaN is accepted as a concentration without a value; a negative number or unreadable
            // text is refused. Typing -5 over 20 leaves 20 in the well, and the cell is set back
            // to 20 below.
            if (number && (std::isnan(value) || value >= 0)) {
                // NaN never equals itself, so two NaN values need their own test to count as
                // unchanged.
                if (!(entry->Concentration == value || (std::isnan(value) && std::isnan(entry->Concentration))))
                    current->ConcentrationsChanged = true;
                entry->Concentration = value;
            }
            SetCellNumber(row, column, entry->Concentration);
            break;
        case TTableFillKind::Dilutions:
            // A dilution factor is at least 1, so 0.5 is refused and the well keeps its factor.
            // NaN passes the test but is stored as 1, since a factor can't be left without a
            // value.
            if (number && (std::isnan(value) || value >= 1)) {
                if (std::isnan(value))
                    value = 1.0;
                if (entry->DilutionFactor != value)
                    current->DilutionsChanged = true;
                entry->DilutionFactor = value;
            }
            SetCellNumber(row, column, entry->DilutionFactor);
            break;
        case TTableFillKind::Unit:
            break;
        }
    }
}

void TLayoutTable::CellChanged(int row, int column, const QString& text)
{
    if (row < 0 || row >= RowCount() || !IsDataColumn(column))
        return;
    SetCell(row, column, text);
    const std::vector<int> rows = CollectReplicateCells(row, column);
    // The undo copy has to be taken here: up to now only table cells have changed, and the next
    // step writes to the layout.
    if (m_pushUndo)
        m_pushUndo();
    Fill(KindOf(column), column, rows);
    ShowEdit();
}

void TLayoutTable::DeletePressed()
{
    if (!IsDataColumn(m_focusedColumn) || m_selectedRows.empty())
        return;
    std::vector<int> rows;
    // Selected rows may be replicates of one another. If rows 2 and 5 share a key, row 2 already
    // collects both and row 5 adds nothing, so a well is passed to Fill once.
    QSet<int> seen;
    for (int row : m_selectedRows) {
        if (row < 0 || row >= RowCount())
            continue;
        SetCell(row, m_focusedColumn, QString());
        for (int collected : CollectReplicateCells(row, m_focusedColumn))
            if (!seen.contains(collected)) {
                seen.insert(collected);
                rows.push_back(collected);
            }
    }
    // One undo copy covers the whole deletion, however many rows were selected, and is taken
    // before the layout changes.
    if (m_pushUndo)
        m_pushUndo();
    Fill(KindOf(m_focusedColumn), m_focusedColumn, rows);
    ShowEdit();
}

void TLayoutTable::MouseDown(int row)
{
    m_pressedRow = row >= 0 && row < RowCount() ? row : -1;
}

bool TLayoutTable::MouseUp(int row)
{
    const bool onCell = row >= 0 && row < RowCount();
    // A release outside the rows is ignored unless a header click came before it, because the
    // release of a header click is on no row itself.
    if (!m_headerClicked && !onCell) {
        m_pressedRow = -1;
        return false;
    }
    // The direction comes from the places in the grid, not from the row indexes: in a sorted grid
    // row 7 may stand above row 2, and a drag from 2 to 7 then runs upwards.
    m_upwards = onCell && m_pressedRow >= 0 && DisplayPosition(row) < DisplayPosition(m_pressedRow);
    const bool filled = AutoFillColumn(m_focusedColumn, false, true);
    // Direction and press hold for a single gesture; left set, they would turn the next fill
    // around or start one on a release outside the rows.
    m_upwards = false;
    m_pressedRow = -1;
    m_headerClicked = false;
    return filled;
}

void TLayoutTable::HeaderClick(int column)
{
    if (!IsDataColumn(column))
        return;
    m_focusedColumn = column;
    m_selectedRows.clear();
    // Rows are taken in the order shown, so the series follows the sorting. Rows hidden by the
    // filter aren't selected, yet AutoFill still gives them the value of a selected replicate.
    if (m_view.List()) {
        for (const int32_t record : m_view.GetDataRows())
            if (record >= 0 && record < RowCount())
                m_selectedRows.push_back(record);
    } else {
        for (int row = 0; row < RowCount(); ++row)
            m_selectedRows.push_back(row);
    }
    // The fill itself waits for MouseUp, which reads this flag.
    m_headerClicked = true;
}

bool TLayoutTable::AutoFillColumn(int column, bool keepValues, bool pushUndo)
{
    const bool filled = AutoFill(column, keepValues, pushUndo);
    if (filled)
        ShowEdit();
    return filled;
}

bool TLayoutTable::AutoFill(int column, bool keepValues, bool pushUndo)
{
    TLayoutContainer* current = Layout();
    // Sample IDs can't form a series, and fewer than two selected rows means a plain click, which
    // must not overwrite anything.
    if (!current || !IsDataColumn(column) || KindOf(column) == TTableFillKind::SampleIDs || m_selectedRows.size() < 2)
        return false;
    const TTableFillKind kind = KindOf(column);
    const int data = column - FirstDataColumn();
    std::vector<int> order = m_selectedRows;
    if (m_upwards)
        std::reverse(order.begin(), order.end());

    // Replicates are found through one table of keys instead of a scan of all rows per collected row.
    QHash<QString, std::vector<int>> byKey;
    for (int row = 0; row < RowCount(); ++row)
        byKey[RowKey(row)].push_back(row);
    // The first editable row of a key stands for its replicates and uses up one step. Start 100,
    // step 0.5 and mode 0 over the contents A, A, B, B give A 100 and B 50, and the start becomes
    // 25. Rows that can't be edited are passed over without using a step.
    std::vector<int> collected;
    QSet<QString> keys;
    for (int row : order) {
        if (row < 0 || row >= RowCount() || !m_rows[size_t(row)].Values[data].Editable)
            continue;
        const QString key = RowKey(row);
        if (keys.contains(key))
            continue;
        keys.insert(key);
        collected.push_back(row);
    }
    // Comes before the first Fill and before the start value moves on, so the undo copy is of the
    // layout as it was before the series.
    if (pushUndo && m_pushUndo)
        m_pushUndo();

    const bool dilutions = kind == TTableFillKind::Dilutions;
    double value = dilutions ? current->DilStart : current->ConcStart;
    const double step = dilutions ? current->DilStep : current->ConcStep;
    const int mode = dilutions ? current->DilFillMode : current->ConcFillMode;
    for (int row : collected) {
        // With keepValues no series is generated: the collected row keeps its value and hands it
        // to its replicates, and the start value stays as it is.
        if (!keepValues) {
            SetCellNumber(row, column, value);
            value = NextSeriesValue(value, step, mode);
        }
        const TLayoutTableCell source = Cell(row, column);
        std::vector<int> rows {row};
        // Looks through the whole table, not just the selection, so replicates outside the
        // selected rows follow as well.
        for (int other : byKey.value(RowKey(row)))
            if (other != row) {
                CopyCell(source, other, column);
                rows.push_back(other);
            }
        Fill(kind, column, rows);
    }
    if (!keepValues && !collected.empty()) {
        // The start shows the value after the last one, so that a second fill continues the series.
        if (dilutions)
            current->DilStart = value;
        else
            current->ConcStart = value;
    }
    return !collected.empty();
}

void TLayoutTable::PropagateValues()
{
    // Selecting the rows in plate order makes the topmost replicate the source of the value. The
    // selection serves this fill alone and is empty afterwards.
    m_selectedRows.clear();
    for (int row = 0; row < RowCount(); ++row)
        m_selectedRows.push_back(row);
    m_upwards = false;
    // Both results are stored before they are combined; calling the fills inside one || expression
    // would skip the dilutions once concentrations were written. Neither call pushes an undo copy.
    const bool concentrations = AutoFill(FirstDataColumn(), true, false);
    const bool dilutions = AutoFill(FirstDataColumn() + 1, true, false);
    m_selectedRows.clear();
    if (concentrations || dilutions)
        ShowEdit();
}

QString TLayoutTable::ConcStartText() const
{
    return Layout() ? FormatConcentration(Layout()->ConcStart) : QString();
}

QString TLayoutTable::ConcStepText() const
{
    return Layout() ? FormatConcentration(Layout()->ConcStep) : QString();
}

QString TLayoutTable::DilStartText() const
{
    return Layout() ? FormatDilution(Layout()->DilStart) : QString();
}

QString TLayoutTable::DilStepText() const
{
    return Layout() ? FormatDilution(Layout()->DilStep) : QString();
}

bool TLayoutTable::SetConcStart(const QString& text)
{
    return Layout() && readLimited(text, 0, MaxValue, Layout()->ConcStart);
}

bool TLayoutTable::SetConcStep(const QString& text)
{
    return Layout() && readLimited(text, 0, MaxValue, Layout()->ConcStep);
}

bool TLayoutTable::SetDilStart(const QString& text)
{
    // The lower limit is 1 because Fill refuses smaller factors: "0.5" returns false here and the
    // old start stays.
    return Layout() && readLimited(text, 1, MaxStartDilution, Layout()->DilStart);
}

bool TLayoutTable::SetDilStep(const QString& text)
{
    // Unlike the start, the step may lie below 1, for instance 0.5 to halve the factor from
    // content to content.
    return Layout() && readLimited(text, 0, MaxValue, Layout()->DilStep);
}

void TLayoutTable::SetConcFillMode(int mode)
{
    // A mode outside 0 to 2 is ignored and the previous one stays; the numbers are those of
    // NextSeriesValue.
    if (Layout() && mode >= 0 && mode <= 2)
        Layout()->ConcFillMode = mode;
}

void TLayoutTable::SetDilFillMode(int mode)
{
    if (Layout() && mode >= 0 && mode <= 2)
        Layout()->DilFillMode = mode;
}

int TLayoutTable::ConcFillMode() const
{
    return Layout() ? Layout()->ConcFillMode : 0;
}

int TLayoutTable::DilFillMode() const
{
    return Layout() ? Layout()->DilFillMode : 0;
}

QString TLayoutTable::Unit() const
{
    return Layout() ? Layout()->ConcUnit : QString();
}

void TLayoutTable::SetUnit(const QString& text)
{
    TLayoutContainer* current = Layout();
    // Setting the same unit again returns early, so it doesn't mark the layout as changed.
    if (!current || current->ConcUnit == text)
        return;
    current->ConcUnit = text;
    current->ConcUnitChanged = true;
    // A new unit gives the stored concentrations another meaning although their numbers stay, so
    // they are marked as changed along with it.
    current->ConcentrationsChanged = true;
}

} // namespace kivo
