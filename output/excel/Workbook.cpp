/*
 * Keeps a workbook in memory as sheets of sparse rows and turns it into an xlsx file in one go at
 * the end. CellRange setters reach cells through Touch, which creates them on demand in column
 * order; Store puts a number or an index into the shared text table there, and the format setters
 * change bit fields of the cell's format word. Save reads this model, makes one libxlsxwriter
 * format per distinct word, writes into a temporary folder and hands the finished bytes to
 * WriteFileAtomically. A sheet has to be added first, since Range gives an invalid range without
 * one.
 */
#include "output/excel/Workbook.h"

#include "core/StringUtils.h"
#include "platform/AtomicFile.h"
#include "platform/ErrorOut.h"
#include "platform/PosixIo.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <locale.h>
#include <map>
#include <unordered_map>

namespace kivo {

namespace {

// A cell's format in one word: bit 0 bold, bits 1-2 alignment, bit 3 wrapping, two bits per edge (left, top,
// right, bottom) from bit 4, bit 12 the light-up pattern, the font's index from bit 16.
constexpr quint32 BoldBit = 1u << 0;
constexpr int AlignShift = 1;
constexpr quint32 WrapBit = 1u << 3;
constexpr int EdgeShift = 4;
constexpr quint32 LightUpBit = 1u << 12;
constexpr int FontShift = 16;

// Clears the field before filling it and masks the value, so neither the old content nor a value
// too large disturbs other fields. Alignment 2 put into the word 0x3 (bold, alignment 1): 0x3 &
// ~0x6 leaves 0x1, and 2 << 1 adds 0x4, giving 0x5.
quint32 withField(quint32 format, int shift, quint32 mask, quint32 value)
{
    return (format & ~(mask << shift)) | ((value & mask) << shift);
}

quint32 field(quint32 format, int shift, quint32 mask)
{
    return (format >> shift) & mask;
}

// Sides 0 to 3 give the shifts 4, 6, 8 and 10, so the last field ends at bit 11; a side of 4 would
// already hit LightUpBit.
int edgeShift(int side)
{
    return EdgeShift + 2 * side;
}

// The lines libxlsxwriter draws for ours.
uint8_t lxwLine(quint32 line)
{
    return line == Workbook::LineMedium ? LXW_BORDER_MEDIUM : line == Workbook::LineThin ? LXW_BORDER_THIN : 0;
}

// The file format reads "_xHHHH_" as the character HHHH (libxlsxwriter writes control characters so); a text that
// holds such a sequence itself keeps it by an escaped underscore.
QByteArray fileText(const QString& text)
{
    static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    // Without these two characters the expression cannot match, so such texts skip it.
    if (!text.contains(QLatin1String("_x")))
        return text.toUtf8();
    QString escaped = text;
    escaped.replace(escapeLike, QStringLiteral("_x005F_\\1"));
    return escaped.toUtf8();
}

} // namespace

enum : quint8 { CellEmpty, CellNumber, CellText };

// kind tells which union member is valid: number for CellNumber, text (an index into m_texts) for
// CellText. The column is stored because rows are sparse. 8 + 4 + 2 + 1 bytes are padded to 16.
struct Workbook::Cell {
    union {
        double number = 0;
        quint32 text;
    };
    quint32 format = 0;
    quint16 column = 0;
    quint8 kind = CellEmpty;
};

// rows is indexed by row number and may contain empty rows. Within a row only touched cells exist,
// ascending by column and without duplicates; the binary searches in Touch and Find depend on
// that. widths has entries only for columns whose width was set.
struct Workbook::Sheet {
    QString name;
    std::vector<std::vector<Cell>> rows;
    std::map<int, double> widths;
};

Workbook::Workbook()
{
    static_assert(sizeof(Cell) == 16, "the cell's size is the model's memory per cell");
    // Font 0 is the empty name and stands for the default font, so the format word 0 of a new cell
    // needs no font of its own.
    m_fonts.emplace_back();
}

Workbook::~Workbook() = default;

// The limit is checked when cells are touched or widths set. Lowering it leaves cells already
// stored beyond it in place, and Save still writes them.
void Workbook::SetColumnLimit(int columns)
{
    m_columnLimit = std::clamp(columns, 1, MaxColumns);
}

QString Workbook::SheetName(int index) const
{
    const Sheet* sheet = SheetAt(index);
    return sheet ? sheet->name : QString();
}

// Case is ignored because spreadsheets treat "Data" and "data" as the same sheet name.
int Workbook::IndexOfSheet(const QString& name) const
{
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i]->name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Searched by pointer each time, since inserting a sheet before the current one would make a
// remembered index wrong.
int Workbook::CurrentSheet() const
{
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].get() == m_current)
            return int(i);
    return -1;
}

// Checked when the sheet is added, so that a bad name fails there and not in Save, after all cells
// were filled.
bool Workbook::IsValidSheetName(const QString& name)
{
    if (name.isEmpty() || name.size() > MaxSheetNameLength || name.startsWith(QLatin1Char('\''))
        || name.endsWith(QLatin1Char('\'')))
        return false;
    for (QChar c : name)
        if (QStringView(u"[]:*?/\\").contains(c))
            return false;
    return true;
}

// Nothing changes on failure: the current sheet stays current. On success the new one becomes
// current, so sheets A and B added in turn stand as A, B with afterCurrent and as B, A without.
bool Workbook::AddSheet(const QString& name, bool afterCurrent)
{
    if (!IsValidSheetName(name) || IndexOfSheet(name) >= 0)
        return false;
    auto sheet = std::make_unique<Sheet>();
    sheet->name = name;
    Sheet* added = sheet.get();
    const int current = CurrentSheet();
    // With the current sheet at index 1 the new one goes to 2, or takes 1 and pushes the current
    // one to 2. The first sheet goes to 0.
    const int at = current < 0 ? 0 : afterCurrent ? current + 1 : current;
    m_sheets.insert(m_sheets.begin() + at, std::move(sheet));
    m_current = added;
    return true;
}

const Workbook::Sheet* Workbook::SheetAt(int index) const
{
    return index >= 0 && size_t(index) < m_sheets.size() ? m_sheets[size_t(index)].get() : nullptr;
}

// The corners may come in either order. They are not clipped here; the setters leave out what lies
// outside the sheet.
CellRange Workbook::Range(int row1, int col1, int row2, int col2)
{
    if (!m_current)
        return {};
    return CellRange(
        this, m_current, std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2));
}

CellRange Workbook::CellAt(int row, int col)
{
    return Range(row, col, row, col);
}

// Finds or creates the cell, null outside the sheet's limits. The pointer holds only until another
// cell is added to the same row, because the row's vector may then move its cells.
Workbook::Cell* Workbook::Touch(Sheet* sheet, int row, int col)
{
    if (row < 0 || row >= MaxRows || col < 0 || col >= m_columnLimit)
        return nullptr;
    if (sheet->rows.size() <= size_t(row))
        sheet->rows.resize(size_t(row) + 1);
    std::vector<Cell>& cells = sheet->rows[size_t(row)];
    // Filling a row from left to right ends here, with an append instead of a search and an
    // insertion.
    if (cells.empty() || cells.back().column < col) {
        cells.emplace_back().column = quint16(col);
        return &cells.back();
    }
    auto it = std::lower_bound(
        cells.begin(), cells.end(), col, [](const Cell& c, int column) { return c.column < column; });
    if (it != cells.end() && it->column == col)
        return &*it;
    // The iterator stands at the first cell with a higher column, so the order is kept: column 3
    // added to 0, 2, 5 goes before 5.
    it = cells.insert(it, Cell());
    it->column = quint16(col);
    return &*it;
}

// Looks without creating, so reading adds no cells to the sheet.
const Workbook::Cell* Workbook::Find(const Sheet* sheet, int row, int col) const
{
    if (!sheet || row < 0 || size_t(row) >= sheet->rows.size())
        return nullptr;
    const std::vector<Cell>& cells = sheet->rows[size_t(row)];
    auto it = std::lower_bound(
        cells.begin(), cells.end(), col, [](const Cell& c, int column) { return c.column < column; });
    return it != cells.end() && it->column == col ? &*it : nullptr;
}

// Equal texts share one entry. Entries are not removed when a cell is overwritten, so the indexes
// held by other cells stay right.
quint32 Workbook::TextIndex(const QString& text)
{
    auto it = m_textIndex.constFind(text);
    if (it != m_textIndex.cend())
        return *it;
    const quint32 index = quint32(m_texts.size());
    m_texts.push_back(text);
    m_textIndex.insert(text, index);
    return index;
}

quint32 Workbook::FontIndex(const QString& name)
{
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i] == name)
            return quint32(i);
    // Beyond what the format word holds the default font serves.
    if (m_fonts.size() > 0xFFFF)
        return 0;
    m_fonts.push_back(name);
    return quint32(m_fonts.size() - 1);
}

// Reduces a value to an invalid variant (empty cell), a double or a non-empty text. Integers
// become doubles too and are exact only up to 2^53. NaN and infinity become empty, as the file
// format has no number for them. A converted value passes through again unchanged, which SetValue
// relies on when it converts before Store does.
QVariant Workbook::CellValueOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    const TVarType type = VarTypeOf(value);
    if (IsIntegerVarType(type) || IsFloatVarType(type)) {
        const double number = value.toDouble();
        return std::isfinite(number) ? QVariant(number) : QVariant();
    }
    const QString text = value.toString().left(MaxTextLength);
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Changes only the value: the format word stays, so an emptied cell keeps its frame and font.
void Workbook::Store(Cell* cell, const QVariant& value)
{
    const QVariant stored = CellValueOf(value);
    if (!stored.isValid()) {
        cell->kind = CellEmpty;
        cell->number = 0;
    } else if (stored.typeId() == QMetaType::Double) {
        cell->kind = CellNumber;
        cell->number = stored.toDouble();
    } else {
        cell->kind = CellText;
        cell->text = TextIndex(stored.toString());
    }
}

// An untouched cell and one that holds only a format both give an invalid variant.
QVariant Workbook::Value(int sheet, int row, int col) const
{
    const Cell* cell = Find(SheetAt(sheet), row, col);
    if (!cell || cell->kind == CellEmpty)
        return {};
    if (cell->kind == CellNumber)
        return cell->number;
    return m_texts[cell->text];
}

// Unpacks the word with the same shifts the CellRange setters use. A new format field needs its
// place here, in a setter and in TXlsxFormats::Of, or it is lost on reading or saving.
Workbook::Format Workbook::FormatAt(int sheet, int row, int col) const
{
    Format f;
    const Cell* cell = Find(SheetAt(sheet), row, col);
    if (!cell)
        return f;
    const quint32 w = cell->format;
    f.bold = w & BoldBit;
    f.fontName = m_fonts[field(w, FontShift, 0xFFFF)];
    f.alignment = int(field(w, AlignShift, 3));
    f.wrapText = w & WrapBit;
    f.left = int(field(w, edgeShift(EdgeLeft), 3));
    f.top = int(field(w, edgeShift(EdgeTop), 3));
    f.right = int(field(w, edgeShift(EdgeRight), 3));
    f.bottom = int(field(w, edgeShift(EdgeBottom), 3));
    f.lightUpPattern = w & LightUpBit;
    return f;
}

// -1 means that there is no such sheet or that the column's width was never set.
double Workbook::ColumnWidth(int sheet, int col) const
{
    const Sheet* s = SheetAt(sheet);
    if (!s)
        return -1;
    auto it = s->widths.find(col);
    return it == s->widths.end() ? -1 : it->second;
}

// Trailing rows without cells are left out, but a row whose cells hold only a format counts.
int Workbook::RowCount(int sheet) const
{
    const Sheet* s = SheetAt(sheet);
    if (!s)
        return 0;
    size_t rows = s->rows.size();
    while (rows > 0 && s->rows[rows - 1].empty())
        --rows;
    return int(rows);
}

std::vector<int> Workbook::CellColumns(int sheet, int row) const
{
    std::vector<int> columns;
    const Sheet* s = SheetAt(sheet);
    if (!s || row < 0 || size_t(row) >= s->rows.size())
        return columns;
    for (const Cell& cell : s->rows[size_t(row)])
        columns.push_back(cell.column);
    return columns;
}

qint64 Workbook::CellCount() const
{
    qint64 count = 0;
    for (const auto& sheet : m_sheets)
        for (const std::vector<Cell>& row : sheet->rows)
            count += qint64(row.size());
    return count;
}

// An estimate based on capacities, because space reserved but not yet filled takes memory too.
// Column widths and font names are not included.
qint64 Workbook::MemoryUse() const
{
    qint64 bytes = qint64(m_sheets.capacity() * sizeof(void*));
    for (const auto& sheet : m_sheets) {
        bytes += qint64(sizeof(Sheet) + sheet->rows.capacity() * sizeof(std::vector<Cell>));
        for (const std::vector<Cell>& row : sheet->rows)
            bytes += qint64(row.capacity() * sizeof(Cell));
    }
    // Each text once, and its entry in the look-up table (key, value and about one pointer of bucket).
    bytes += qint64(m_texts.capacity() * sizeof(QString));
    // The list and the look-up key share one character buffer through QString's implicit sharing,
    // so the characters count once and the objects twice. With a QString of 24 bytes, a text of
    // capacity 10 adds 2 * (24 + 16) + 20 = 100 bytes.
    for (const QString& text : m_texts)
        bytes += 2 * qint64(sizeof(QString) + 16) + qint64(text.capacity()) * 2;
    return bytes;
}

namespace {

// The workbook's cell formats, each made once from its format word when a cell first uses it.
class TXlsxFormats {
public:
    TXlsxFormats(lxw_workbook* book, const std::vector<QString>& fonts)
        : m_book(book)
        , m_fonts(fonts)
    { }

    // Null for the word 0 makes libxlsxwriter use its default format. The formats belong to the
    // workbook and are freed with it, so none may be used after it is closed or freed.
    lxw_format* Of(quint32 word)
    {
        if (word == 0)
            return nullptr;
        auto it = m_made.find(word);
        if (it != m_made.end())
            return it->second;
        lxw_format* f = workbook_add_format(m_book);
        if (word & BoldBit)
            format_set_bold(f);
        const quint32 font = field(word, FontShift, 0xFFFF);
        if (font != 0)
            format_set_font_name(f, m_fonts[font].toUtf8().constData());
        switch (field(word, AlignShift, 3)) {
        case Workbook::AlignLeft:
            format_set_align(f, LXW_ALIGN_LEFT);
            break;
        case Workbook::AlignCenter:
            format_set_align(f, LXW_ALIGN_CENTER);
            break;
        case Workbook::AlignRight:
            format_set_align(f, LXW_ALIGN_RIGHT);
            break;
        default:
            break;
        }
        if (word & WrapBit)
            format_set_text_wrap(f);
        // lxwLine gives 0 for an edge without a line, and the condition then leaves that edge
        // unset.
        if (const uint8_t line = lxwLine(field(word, edgeShift(Workbook::EdgeLeft), 3)))
            format_set_left(f, line);
        if (const uint8_t line = lxwLine(field(word, edgeShift(Workbook::EdgeTop), 3)))
            format_set_top(f, line);
        if (const uint8_t line = lxwLine(field(word, edgeShift(Workbook::EdgeRight), 3)))
            format_set_right(f, line);
        if (const uint8_t line = lxwLine(field(word, edgeShift(Workbook::EdgeBottom), 3)))
            format_set_bottom(f, line);
        if (word & LightUpBit)
            format_set_pattern(f, LXW_PATTERN_LIGHT_UP);
        m_made.emplace(word, f);
        return f;
    }

private:
    lxw_workbook* m_book;
    const std::vector<QString>& m_fonts;
    std::unordered_map<quint32, lxw_format*> m_made;
};

// libxlsxwriter writes numbers (cell values, column widths) with the C library's printf, which follows LC_NUMERIC:
// under a locale with a decimal comma the sheet would hold "0,0498", which spreadsheets refuse or cut. The saving
// thread alone takes the "C" numbers for the save; uselocale is per thread, so other threads keep theirs.
class TCNumbersOnThisThread {
public:
    TCNumbersOnThisThread()
    {
        const locale_t current = uselocale(locale_t(nullptr));
        // newlocale may change or take over the locale it is given, so it gets a copy and not the
        // one in use. The copy also keeps the categories other than the numbers as they were.
        const locale_t copy = duplocale(current);
        if (copy == locale_t(nullptr))
            return;
        m_numbers = newlocale(LC_NUMERIC_MASK, "C", copy);
        // After a failure newlocale has not taken over the copy, so it is freed here; after
        // success it belongs to m_numbers.
        if (m_numbers == locale_t(nullptr)) {
            freelocale(copy);
            return;
        }
        m_previous = uselocale(m_numbers);
    }
    ~TCNumbersOnThisThread()
    {
        if (m_numbers == locale_t(nullptr))
            return;
        // The previous locale must be back in use before ours is freed, since a thread may not go
        // on using a freed locale.
        uselocale(m_previous);
        freelocale(m_numbers);
    }
    TCNumbersOnThisThread(const TCNumbersOnThisThread&) = delete;
    TCNumbersOnThisThread& operator=(const TCNumbersOnThisThread&) = delete;
    // False when the C library could not make the locale; the save must not go on then.
    bool Active() const { return m_numbers != locale_t(nullptr); }

private:
    locale_t m_numbers = locale_t(nullptr);
    locale_t m_previous = locale_t(nullptr);
};

} // namespace

bool Workbook::Save(
    const QString& nativePath, QString* error, const std::function<void(int done, int total)>& progress) const
{
    if (m_sheets.empty())
        return failWith(error, QStringLiteral("The workbook has no sheet."));
    // libxlsxwriter writes the file and its own temporary files in a folder of ours.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kivo-xlsx-XXXXXX"));
    if (!folder.isValid())
        return failWith(error, QStringLiteral("Cannot create a temporary folder: ") + folder.errorString());
    QByteArray tmpdir = QFile::encodeName(folder.path());
    // Lives until Save returns, because libxlsxwriter prints the numbers in workbook_close and not
    // when a cell is handed over.
    const TCNumbersOnThisThread numbers;
    if (!numbers.Active())
        return failWith(error, QStringLiteral("Cannot switch the number format to write the workbook."));
    const QString written = folder.filePath(QStringLiteral("workbook.xlsx"));
    lxw_workbook_options options {};
    options.tmpdir = tmpdir.data();
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(written).constData(), &options);
    if (!book)
        return failWith(error, QStringLiteral("Cannot start the workbook in ") + folder.path());

    TXlsxFormats formats(book, m_fonts);

    // Each text is converted once, when a cell first needs it.
    std::vector<QByteArray> utf8(m_texts.size());
    lxw_error failed = LXW_NO_ERROR;
    const int total = int(m_sheets.size());
    for (int i = 0; i < total && failed == LXW_NO_ERROR; ++i) {
        const Sheet& sheet = *m_sheets[size_t(i)];
        lxw_worksheet* ws = workbook_add_worksheet(book, sheet.name.toUtf8().constData());
        if (!ws) {
            // The workbook is released without being closed, so no file is assembled; the
            // temporary folder removes itself on return.
            lxw_workbook_free(book);
            return failWith(error, QStringLiteral("The sheet name \"%1\" is not accepted.").arg(sheet.name));
        }
        for (const auto& [col, width] : sheet.widths)
            worksheet_set_column(ws, lxw_col_t(col), lxw_col_t(col), width, nullptr);
        for (size_t r = 0; r < sheet.rows.size() && failed == LXW_NO_ERROR; ++r) {
            for (const Cell& cell : sheet.rows[r]) {
                lxw_format* f = formats.Of(cell.format);
                lxw_error result = LXW_NO_ERROR;
                if (cell.kind == CellNumber) {
                    result = worksheet_write_number(ws, lxw_row_t(r), cell.column, cell.number, f);
                } else if (cell.kind == CellText) {
                    QByteArray& text = utf8[cell.text];
                    // Null marks a text not converted yet. Stored texts are never empty, so a
                    // converted one cannot be mistaken for it.
                    if (text.isNull())
                        text = fileText(m_texts[cell.text]);
                    result = worksheet_write_string(ws, lxw_row_t(r), cell.column, text.constData(), f);
                } else if (f) {
                    // An empty cell is written only for the sake of its format; without one there
                    // is nothing to write.
                    result = worksheet_write_blank(ws, lxw_row_t(r), cell.column, f);
                }
                if (result != LXW_NO_ERROR) {
                    failed = result;
                    // Leaves the cell loop only; the conditions on failed end the loops over rows
                    // and sheets.
                    break;
                }
            }
        }
        if (&sheet == m_current)
            worksheet_activate(ws);
        // The last call, with done equal to total, comes before workbook_close, which still has
        // the file itself to write.
        if (progress)
            progress(i + 1, total);
    }
    if (failed != LXW_NO_ERROR) {
        // Closing would write the file as well as free the workbook; after an error only the
        // freeing is wanted.
        lxw_workbook_free(book);
        return failWith(error, QStringLiteral("Cannot write the workbook: ") + QString::fromUtf8(lxw_strerror(failed)));
    }
    // Frees the workbook even when it fails, so the error path below must not free it again.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR)
        return failWith(error, QStringLiteral("Cannot write the workbook: ") + QString::fromUtf8(lxw_strerror(closed)));

    // The file is read back while the temporary folder still exists. The target path is not
    // touched before this point, so an earlier failure leaves a file already there as it was.
    QByteArray data;
    QString readError;
    if (!io::readFile(written, &data, &readError))
        return failWith(error, readError);
    return WriteFileAtomically(nativePath, data, error);
}

// Holds the workbook and the sheet by plain pointers, so a range must not outlive them. It keeps
// no pointers to cells, which may move as rows grow, and stays on its sheet when another becomes
// current. The corners must come in order, as Range sorts them.
CellRange::CellRange(Workbook* book, Workbook::Sheet* sheet, int row1, int col1, int row2, int col2)
    : m_book(book)
    , m_sheet(sheet)
    , m_row1(row1)
    , m_col1(col1)
    , m_row2(row2)
    , m_col2(col2)
{ }

// The offsets count from the top left corner and may be negative or lead out of the range: from
// row 4, column 3, the offsets -1 and 2 give row 3, column 5.
CellRange CellRange::Cell(int rowOffset, int columnOffset) const
{
    if (!IsValid())
        return {};
    const int row = m_row1 + rowOffset;
    const int col = m_col1 + columnOffset;
    return CellRange(m_book, m_sheet, row, col, row, col);
}

// The size replaces the range's own and both ends are inclusive, hence the - 1: 2 rows and 3
// columns from row 4, column 1 cover rows 4 to 5 and columns 1 to 3.
CellRange CellRange::Span(int rowCount, int columnCount) const
{
    if (!IsValid() || rowCount < 1 || columnCount < 1)
        return {};
    return CellRange(m_book, m_sheet, m_row1, m_col1, m_row1 + rowCount - 1, m_col1 + columnCount - 1);
}

// Clips to the sheet first, so Touch cannot return null and may be dereferenced. Each cell in the
// area is created, so even formatting a large empty range takes memory for all of it.
template <class F> void CellRange::ForEachCell(F change) const
{
    if (!IsValid())
        return;
    const int lastRow = std::min(m_row2, Workbook::MaxRows - 1);
    const int lastCol = std::min(m_col2, m_book->ColumnLimit() - 1);
    for (int r = std::max(m_row1, 0); r <= lastRow; ++r)
        for (int c = std::max(m_col1, 0); c <= lastCol; ++c)
            change(*m_book->Touch(m_sheet, r, c), r, c);
}

void CellRange::SetValue(const QVariant& value) const
{
    const QVariant stored = Workbook::CellValueOf(value);
    ForEachCell([&](Workbook::Cell& cell, int, int) { m_book->Store(&cell, stored); });
}

// Values beyond the range's last row or column are dropped, and cells for which no value is given
// stay as they are. An invalid value, in contrast, empties its cell. Nothing is clipped
// beforehand, so the null from Touch is checked for each cell.
void CellRange::SetValues(const std::vector<std::vector<QVariant>>& rows) const
{
    if (!IsValid())
        return;
    for (size_t r = 0; r < rows.size() && m_row1 + int(r) <= m_row2; ++r) {
        const std::vector<QVariant>& values = rows[r];
        for (size_t c = 0; c < values.size() && m_col1 + int(c) <= m_col2; ++c)
            if (Workbook::Cell* cell = m_book->Touch(m_sheet, m_row1 + int(r), m_col1 + int(c)))
                m_book->Store(cell, values[c]);
    }
}

void CellRange::SetBold(bool bold) const
{
    ForEachCell(
        [&](Workbook::Cell& cell, int, int) { cell.format = bold ? cell.format | BoldBit : cell.format & ~BoldBit; });
}

void CellRange::SetFontName(const QString& name) const
{
    if (!IsValid())
        return;
    // Looked up once before the loop, because FontIndex searches the list of fonts from its start.
    const quint32 font = m_book->FontIndex(name);
    ForEachCell([&](Workbook::Cell& cell, int, int) { cell.format = withField(cell.format, FontShift, 0xFFFF, font); });
}

void CellRange::SetAlignment(int alignment) const
{
    ForEachCell([&](Workbook::Cell& cell, int, int) {
        cell.format = withField(cell.format, AlignShift, 3, quint32(alignment));
    });
}

void CellRange::SetWrapText(bool wrap) const
{
    ForEachCell(
        [&](Workbook::Cell& cell, int, int) { cell.format = wrap ? cell.format | WrapBit : cell.format & ~WrapBit; });
}

// An outer edge changes only the border row or column of the range, on the cells' own side; the
// neighbours outside it are not touched.
void CellRange::SetEdge(int edge, int line) const
{
    if (!IsValid())
        return;
    const quint32 value = quint32(line) & 3;
    auto draw = [&](CellRange cells, int side) {
        cells.ForEachCell(
            [&](Workbook::Cell& cell, int, int) { cell.format = withField(cell.format, edgeShift(side), 3, value); });
    };
    switch (edge) {
    case Workbook::EdgeLeft:
        draw(CellRange(m_book, m_sheet, m_row1, m_col1, m_row2, m_col1), Workbook::EdgeLeft);
        break;
    case Workbook::EdgeTop:
        draw(CellRange(m_book, m_sheet, m_row1, m_col1, m_row1, m_col2), Workbook::EdgeTop);
        break;
    case Workbook::EdgeRight:
        draw(CellRange(m_book, m_sheet, m_row1, m_col2, m_row2, m_col2), Workbook::EdgeRight);
        break;
    case Workbook::EdgeBottom:
        draw(CellRange(m_book, m_sheet, m_row2, m_col1, m_row2, m_col2), Workbook::EdgeBottom);
        break;
    case Workbook::EdgeInsideVertical:
        // Both cells beside an inner line carry it, as the spreadsheet itself stores it.
        if (m_col2 > m_col1) {
            // For columns 1 to 3 the left edges of 2 and 3 and the right edges of 1 and 2 are set,
            // so the outer edges of the range stay as they were.
            draw(CellRange(m_book, m_sheet, m_row1, m_col1 + 1, m_row2, m_col2), Workbook::EdgeLeft);
            draw(CellRange(m_book, m_sheet, m_row1, m_col1, m_row2, m_col2 - 1), Workbook::EdgeRight);
        }
        break;
    default:
        break;
    }
}

void CellRange::SetLightUpPattern() const
{
    ForEachCell([&](Workbook::Cell& cell, int, int) { cell.format |= LightUpBit; });
}

// Widths belong to the sheet's columns, so the rows of the range do not matter and no cell is
// created. A width that is not finite is ignored, as clamping would let NaN through.
void CellRange::SetColumnWidth(double width) const
{
    if (!IsValid() || !std::isfinite(width))
        return;
    const double w = std::clamp(width, 0.0, 255.0);
    for (int c = std::max(m_col1, 0); c <= std::min(m_col2, m_book->ColumnLimit() - 1); ++c)
        m_sheet->widths[c] = w;
}

} // namespace kivo
