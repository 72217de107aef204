/*
 * Stores the cells of a table compactly and serves them to Qt views and to the export. TWells
 * keeps its cells in one flat vector, row after row; a cell holds a number or an index into the
 * shared text pool, plus an index into the shared format pool. TTableViewList owns the rows and
 * turns an item (a view column) into a data index before it reads or writes a cell, with ValidCell
 * as the range check, because TWells checks no indices itself. The rows are filled first and then
 * moved into the list; later edits go through setData, which emits dataChanged.
 */
#include "views/table/TableViewList.h"

#include "core/StringUtils.h"
#include "views/plate/PlateViewDefs.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace kivo {

TColumnValueType ColumnValueType(uint8_t valueType)
{
    switch (valueType) {
    case cvtDateTime:
    case cvtInteger:
    case cvtFloat:
        return TColumnValueType(valueType);
    default:
        return cvtText;
    }
}

// ---- TTableWellRow

int32_t TTableWellRow::ColumnCount() const
{
    return m_wells ? m_wells->ColumnCount() : 0;
}

QVariant TTableWellRow::Values(int32_t column) const
{
    // The null test covers a cleared row only. Index and column go on unchecked, and a column
    // equal to the count reads the next row's first cell: with 5 columns, row 2 column 5 gives 2 *
    // 5 + 5 = 15, which is row 3 column 0.
    return m_wells ? m_wells->Value(m_index, column) : QVariant();
}

bool TTableWellRow::Used(int32_t column) const
{
    return m_wells && m_wells->Used(m_index, column);
}

TNumberFormatRec TTableWellRow::Formats(int32_t column) const
{
    return m_wells ? m_wells->Format(m_index, column) : TNumberFormatRec();
}

quint32 TTableWellRow::Colors(int32_t column) const
{
    return m_wells ? m_wells->Color(m_index, column) : NoCellColor;
}

int32_t TTableWellRow::Row() const
{
    return m_wells ? m_wells->RowOf(m_index) : -1;
}

int32_t TTableWellRow::Col() const
{
    return m_wells ? m_wells->ColOf(m_index) : -1;
}

bool TTableWellRow::Active() const
{
    return m_wells && m_wells->ActiveOf(m_index);
}

TContentID TTableWellRow::ContentID() const
{
    return m_wells ? m_wells->ContentOf(m_index) : CONTID_UNDEF;
}

int32_t TTableWellRow::GroupColorIndex() const
{
    return m_wells ? m_wells->GroupColorIndexOf(m_index) : 0;
}

// ---- TWells

TWells::TWells(int32_t columnCount)
    : m_columns(std::max(columnCount, 0))
{
    Clear();
}

void TWells::Clear()
{
    m_rows.clear();
    m_cells.clear();
    // Both pools restart with one entry at index 0: the default format and the empty text. Blank
    // cells point at text 0 and FormatIndex falls back on format 0, so neither entry may be
    // missing. The column count stays.
    m_formats.assign(1, TCellFormat());
    m_texts = QStringList {QString()};
    m_textIndex.clear();
    m_textIndex.insert(QString(), 0);
}

int32_t TWells::AddRow(
    int32_t row, int32_t col, bool active, TContentID content, int32_t groupColorIndex, const TNumberFormatRec& format)
{
    m_rows.push_back({row, col, groupColorIndex, uint8_t(content), active});
    TCell blank;
    blank.Text = 0;
    // The format goes in with process tpUnknown and missing kind 1, the defaults of TCellFormat;
    // the new cells of the row share this one index.
    blank.FormatIndex = FormatIndex({format});
    m_cells.resize(m_cells.size() + size_t(m_columns), blank);
    return RowCount() - 1;
}

void TWells::Reserve(int32_t rows)
{
    if (rows <= 0)
        return;
    m_rows.reserve(size_t(rows));
    m_cells.reserve(size_t(rows) * size_t(m_columns));
}

uint16_t TWells::FormatIndex(const TCellFormat& format)
{
    // Tables meet a handful of formats; the last one found is the likeliest.
    for (size_t i = m_formats.size(); i-- > 0;) {
        if (m_formats[i] == format)
            return uint16_t(i);
    }
    // An index has 16 bits. With 65535 entries one more still fits, as index 65535; from 65536
    // entries on, a new format gets index 0, the default one.
    if (m_formats.size() > std::numeric_limits<uint16_t>::max())
        return 0;
    m_formats.push_back(format);
    return uint16_t(m_formats.size() - 1);
}

// Equal texts share one entry. An entry stays until Clear even when no cell uses it any more,
// because cells hold bare indices that a removal would shift.
uint32_t TWells::TextIndex(const QString& text)
{
    const auto found = m_textIndex.constFind(text);
    if (found != m_textIndex.cend())
        return found.value();
    const auto index = uint32_t(m_texts.size());
    m_texts.append(text);
    m_textIndex.insert(text, index);
    return index;
}

QVariant TWells::Value(int32_t row, int32_t column) const
{
    const TCell& c = Cell(row, column);
    // Kind tells which union member is live, so it has to be read first. Integers are kept as
    // double, exact up to 2^53, and come back as qint64.
    switch (c.Kind) {
    case ckDouble:
        return c.Number;
    case ckInteger:
        return qint64(c.Number);
    case ckDateTime:
        return DayNumberToDateTime(c.Number);
    case ckText:
        break;
    }
    return m_texts[qsizetype(c.Text)];
}

void TWells::SetNumber(int32_t row, int32_t column, double value)
{
    TCell& c = Cell(row, column);
    c.Kind = ckDouble;
    c.Number = value;
}

void TWells::SetText(int32_t row, int32_t column, const QString& text)
{
    const uint32_t index = TextIndex(text);
    TCell& c = Cell(row, column);
    c.Kind = ckText;
    c.Text = index;
}

void TWells::SetValue(int32_t row, int32_t column, const QVariant& value)
{
    // The variant's type decides, not its content: the text "12" stays a text, the int 12 becomes
    // an integer cell.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        SetNumber(row, column, value.toDouble());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        TCell& c = Cell(row, column);
        c.Kind = ckInteger;
        c.Number = double(value.toLongLong());
        return;
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDateTime moment = value.typeId() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
        // An invalid date leaves the switch and is stored as a text below, so that no ckDateTime
        // cell is made from it.
        if (moment.isValid()) {
            TCell& c = Cell(row, column);
            c.Kind = ckDateTime;
            c.Number = DateTimeToDayNumber(moment);
            return;
        }
        break;
    }
    default:
        break;
    }
    SetText(row, column, value.isNull() ? QString() : value.toString());
}

void TWells::SetFormat(
    int32_t row, int32_t column, const TNumberFormatRec& format, TProcessType processType, uint8_t missingKind)
{
    // Record, process and missing kind form one pool entry, so two cells that differ only in the
    // missing kind take two entries.
    const uint16_t index = FormatIndex({format, processType, missingKind});
    Cell(row, column).FormatIndex = index;
}

size_t TWells::ByteSize() const
{
    size_t bytes = m_rows.capacity() * sizeof(TRowFields) + m_cells.capacity() * sizeof(TCell)
        + m_formats.capacity() * sizeof(TCellFormat);
    for (const QString& text : m_texts)
        bytes += sizeof(QString) + size_t(text.capacity()) * sizeof(QChar) + sizeof(uint32_t) * 2;
    return bytes;
}

// ---- TTableViewList

namespace {

bool IsText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}

// A text as a date (the program's date format); no value when it does not read.
QVariant TextAsDate(const QString& text)
{
    QDate date;
    if (!TryStrToDate(text.trimmed(), date))
        return {};
    return date.startOfDay();
}

// The integer part of a typed number; no value for a text that is no number.
QVariant TextAsInteger(const QString& text)
{
    const double x = StrToValue(text);
    // The bound lies just below 2^63, about 9.22e18, so the cast to qint64 cannot overflow. trunc
    // cuts towards zero: 12.9 gives 12 and -3.7 gives -3.
    if (!std::isfinite(x) || std::fabs(x) >= 9.2e18)
        return {};
    return qint64(std::trunc(x));
}

// A text read by the column's value type; floating-point columns read it as a number only when asked.
QVariant ConvertText(const QString& text, TColumnValueType type, bool readNumbers)
{
    // Dates and integers that do not read come back as an invalid variant, which the callers
    // handle: GetValue passes it on, GetTableCellValue turns it into the empty text.
    switch (type) {
    case cvtDateTime:
        return TextAsDate(text);
    case cvtInteger:
        return TextAsInteger(text);
    case cvtFloat:
        return readNumbers ? QVariant(StrToValue(text)) : QVariant(text);
    case cvtText:
        break;
    }
    return text;
}

} // namespace

TTableViewList::TTableViewList(TWells rows, const THeaderArray& headers, QObject* parent)
    : QAbstractTableModel(parent)
    , m_rows(std::move(rows))
{
    // Only the four fields the model needs are copied, so the header array need not outlive the
    // list.
    m_columns.reserve(headers.size());
    for (const THeader& header : headers) {
        m_columns.push_back({header.DataIndex, ColumnValueType(header.ValueType), header.Alignment, header.Caption});
    }
}

TColumnValueType TTableViewList::ItemValueType(int32_t item) const
{
    if (item < 0 || item >= ItemCount())
        return cvtText;
    return m_columns[size_t(item)].ValueType;
}

int32_t TTableViewList::GetItemHandle(int32_t item) const
{
    if (item < 0 || item >= ItemCount())
        return -1;
    return m_columns[size_t(item)].DataIndex;
}

bool TTableViewList::ValidCell(int32_t record, int32_t item) const
{
    if (record < 0 || record >= m_rows.RowCount())
        return false;
    // The data index from the header is checked too: a header that points past the stored columns
    // yields no cell instead of a read in another row.
    const int32_t k = GetItemHandle(item);
    return k >= 0 && k < m_rows.ColumnCount();
}

QString TTableViewList::GetDisplayText(int32_t record, int32_t item) const
{
    if (!ValidCell(record, item))
        return {};
    const int32_t k = GetItemHandle(item);
    return WellValueText(m_rows.Value(record, k), m_rows.Format(record, k), m_rows.ProcessType(record, k),
        m_rows.MissingKind(record, k));
}

QVariant TTableViewList::GetValue(int32_t record, int32_t item) const
{
    if (!ValidCell(record, item))
        return {};
    QVariant value = m_rows.Value(record, GetItemHandle(item));
    // Only texts are converted: in an integer column the text "7" becomes qint64 7, while a stored
    // 7.5 stays 7.5. A NaN then becomes no value, since NaN has no place in an order.
    if (IsText(value))
        value = ConvertText(value.toString(), m_columns[size_t(item)].ValueType, true);
    if (value.typeId() == QMetaType::Double && std::isnan(value.toDouble()))
        return {};
    return value;
}

bool TTableViewList::GetInfoForCompare(int32_t record, int32_t item, QVariant& value) const
{
    if (!ValidCell(record, item))
        return false;
    value = m_rows.Value(record, GetItemHandle(item));
    return true;
}

void TTableViewList::SetValue(int32_t record, int32_t item, const QVariant& value)
{
    if (!ValidCell(record, item))
        return;
    const int32_t k = GetItemHandle(item);
    if (!m_rows.Used(record, k))
        return;
    const TColumnValueType type = m_columns[size_t(item)].ValueType;
    // These columns take the variant as it comes, and TWells::SetValue chooses the cell kind. The
    // numeric columns below end up with plain doubles, integer columns included.
    if (type == cvtText || type == cvtDateTime) {
        m_rows.SetValue(record, k, value);
        return;
    }
    double x = std::numeric_limits<double>::quiet_NaN();
    if (VariantIsNumber(value))
        x = value.toDouble();
    else if (IsText(value))
        x = StrToValue(value.toString());
    // A text that is no number leaves the cell as it was instead of turning it into 0.
    if (std::isnan(x))
        return;
    m_rows.SetNumber(record, k, x);
}

int TTableViewList::rowCount(const QModelIndex& parent) const
{
    // Only the root has rows; a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : GetRecordCount();
}

int TTableViewList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ItemCount();
}

QVariant TTableViewList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !ValidCell(index.row(), index.column()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return GetDisplayText(index.row(), index.column());
    case Qt::EditRole:
    case RawValueRole: {
        QVariant value;
        GetInfoForCompare(index.row(), index.column(), value);
        return value;
    }
    case SortValueRole:
        return GetValue(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::AlignVCenter | (m_columns[size_t(index.column())].Alignment == 1 ? Qt::AlignRight : Qt::AlignLeft));
    case UsedRole:
        return m_rows.Used(index.row(), GetItemHandle(index.column()));
    case CellColorRole:
        return m_rows.Color(index.row(), GetItemHandle(index.column()));
    default:
        return {};
    }
}

bool TTableViewList::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // SetValue returns nothing, so a change is found by reading the cell before and after. The
    // types are compared too, since QVariant treats integer 5 and double 5.0 as equal although the
    // cell's kind has changed.
    QVariant before;
    GetInfoForCompare(index.row(), index.column(), before);
    SetValue(index.row(), index.column(), value);
    QVariant after;
    GetInfoForCompare(index.row(), index.column(), after);
    if (before == after && before.typeId() == after.typeId())
        return false;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TTableViewList::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !ValidCell(index.row(), index.column()))
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // setData asks for this flag, so SetEditable and the used flag together decide about writing
    // through the model.
    if (m_editable && m_rows.Used(index.row(), GetItemHandle(index.column())))
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant TTableViewList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ItemCount() || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The caption goes out unchanged, line breaks included, because TTableFilterState::ItemOf
    // finds columns by exact caption.
    return m_columns[size_t(section)].Caption;
}

// ---- unit routines

TTableWellRow GetTableWellRow(const TTableViewList* list, int32_t index)
{
    if (!list || index < 0 || index >= list->GetRecordCount())
        return {};
    // The row refers to the list's own storage, so it must not outlive the list.
    return list->Rows()[index];
}

int32_t GetTableItemIndex(const TTableViewList* list, int32_t item)
{
    return list ? list->GetItemHandle(item) : -1;
}

QVariant GetTableCellValue(const TTableViewList* list, int32_t record, int32_t item, const QString& cutText)
{
    const QVariant empty = QString();
    QVariant raw;
    if (!list || !list->GetInfoForCompare(record, item, raw))
        return empty;
    const int32_t k = list->GetItemHandle(item);
    // A blank cutText cuts nothing, but the search uses it untrimmed: with " (" the text "12.5
    // (low)" is cut at position 4 to "12.5". The cut comes before the conversion, so that what
    // remains can still be read as an integer or a date.
    if (IsText(raw) && !cutText.trimmed().isEmpty() && list->Rows().Format(record, k).ValueClass == vConcentration) {
        const QString text = raw.toString();
        const qsizetype at = text.indexOf(cutText);
        if (at >= 0)
            raw = text.left(at);
    }
    // Excel reads number texts itself; floating-point texts go as they stand.
    if (IsText(raw))
        raw = ConvertText(raw.toString(), list->ItemValueType(item), false);
    if (!raw.isValid() || (raw.typeId() == QMetaType::Double && std::isnan(raw.toDouble())))
        return empty;
    return raw;
}

} // namespace kivo
