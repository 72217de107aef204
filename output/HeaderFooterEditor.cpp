/*
 * Keeps the working state behind a header and footer dialog: two tables, which cell is selected,
 * and the open cell's text cut into plain and placeholder pieces. Selecting a text cell copies its
 * text and font into the edit state; ending the selection joins the pieces into a new column, so a
 * change reaches the tables by way of SelectCell. Cells are named by table, row index and tag,
 * which is why edits are committed or dropped before rows or tables are replaced. Rebuild then
 * derives the border boxes and disabled flags afresh and notifies the view. Ok hands out copies,
 * and the exchange functions turn the tables into XML and back.
 */
#include "output/HeaderFooterEditor.h"

#include "core/XMLDocument.h"
#include "core/boxes/UserMessages.h"
#include "data/ExpImpManager.h"
#include "output/KivoPrintGenerator.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kivo {

namespace {

const QString kFolder = QStringLiteral("External");
const QString kFilter = QStringLiteral("ZEP Norimat header and footer file (*.KHF)|*.KHF");
const QString kTitle = QStringLiteral("ZEP Norimat header and footer file");
const QString kExtension = QStringLiteral("KHF");
constexpr int kDefaultResolution = 96;
constexpr int kPictureHeadSize = 54; // file header and the info header up to its resolution fields
constexpr int kBmpPixelsPerMetreOffset = 38;

// Collects the serialised document in memory; pugixml may call write several times for one save,
// so each chunk is appended.
struct ByteWriter : pugi::xml_writer {
    QByteArray out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

std::unique_ptr<THeaderFooterTable> copyOf(const THeaderFooterTable* table)
{
    return table ? THeaderFooterTable::CreateCopy(*table) : nullptr;
}

// A BMP's horizontal pixels per metre as dots per inch; 0 when the file holds none.
int bmpResolution(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // A file shorter than the full head, or without the "BM" signature, counts as having no
    // resolution.
    const QByteArray head = file.read(kPictureHeadSize);
    if (head.size() < kPictureHeadSize || !head.startsWith("BM"))
        return 0;
    const qint32 perMetre = qFromLittleEndian<qint32>(head.constData() + kBmpPixelsPerMetreOffset);
    // An inch is 0.0254 m: 3780 pixels per metre give 96.012, so 96, and 2835 give 72. A very
    // small value can round to 0, which the caller treats like a missing one.
    return perMetre > 0 ? int(std::nearbyint(perMetre * 0.0254)) : 0;
}

} // namespace

// Plain pieces and placeholders alternate, beginning and ending with a plain one, so the result is
// never empty. "Page #n# of" gives "Page ", "#n#", " of"; "#n#" alone gives an empty piece, "#n#",
// and another empty piece, which leaves room to type on both sides. For "a#b" the result is "a"
// and an empty piece.
std::vector<THFPiece> CutHFText(const QString& text)
{
    std::vector<THFPiece> pieces;
    QString current;
    bool inPlaceholder = false;
    for (const QChar c : text) {
        if (c != QLatin1Char('#')) {
            current += c;
        } else if (!inPlaceholder) {
            pieces.push_back({false, current});
            current = QStringLiteral("#");
            inPlaceholder = true;
        } else {
            pieces.push_back({true, current + c});
            current.clear();
            inPlaceholder = false;
        }
    }
    if (inPlaceholder)
        current.clear(); // the unclosed placeholder is dropped
    pieces.push_back({false, current});
    return pieces;
}

// Undoes CutHFText, except that the tail from an unclosed "#" is already gone.
QString JoinHFPieces(const std::vector<THFPiece>& pieces)
{
    QString text;
    for (const THFPiece& piece : pieces)
        text += piece.Text;
    return text;
}

const std::array<int, 16> HFFontSizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

int ShownHFFontSize(double pointSize)
{
    // The comparison is exact, so 10.5 is not matched to a neighbour but falls back to 9.
    const auto it = std::find_if(
        HFFontSizes.begin(), HFFontSizes.end(), [pointSize](int size) { return double(size) == pointSize; });
    return it == HFFontSizes.end() ? 9 : *it;
}

// The output parameters are written only on success; after false the caller's picture and
// resolution are as before.
bool LoadHFPicture(const QString& path, QImage& picture, int& resolution)
{
    QImageReader reader(path);
    const QByteArray format = reader.format();
    const QImage read = reader.read();
    if (read.isNull())
        return false;
    // Drawn onto a bitmap of its own: the column keeps no reference to the file's decoder state.
    QImage drawn(read.size(), QImage::Format_RGB32);
    // RGB32 has no transparency and a new QImage is uninitialised, so the white ground is what
    // shows through transparent parts of the picture.
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    painter.drawImage(0, 0, read);
    painter.end();
    const int bmp = format == "bmp" && read.width() > 0 ? bmpResolution(path) : 0;
    resolution = bmp > 0 ? bmp : kDefaultResolution;
    picture = drawn;
    return true;
}

THeaderFooterEditor::THeaderFooterEditor(THFGetTextEvent onGetText)
    : OnGetText(std::move(onGetText))
{ }

// The copies are complete before TakeTables replaces anything, so the arguments may even be the
// editor's own tables.
void THeaderFooterEditor::SetTables(const THeaderFooterTable* header, const THeaderFooterTable* footer)
{
    TakeTables(copyOf(header), copyOf(footer));
}

void THeaderFooterEditor::TakeTables(
    std::unique_ptr<THeaderFooterTable> header, std::unique_ptr<THeaderFooterTable> footer)
{
    // The selection names a cell of the outgoing tables, so it is dropped without a commit. If it
    // were kept, the next SelectCell would write the old pieces into the same position of the new
    // tables.
    m_selected.reset();
    m_pieces.clear();
    m_header = std::move(header);
    m_footer = std::move(footer);
    Rebuild();
}

// Brings what is derived from the tables back in step after they were replaced or a row or column
// changed. It does not touch the selection, so callers settle that first.
void THeaderFooterEditor::Rebuild()
{
    // The marks are keyed by row index, which may now mean another row.
    m_editedCells.clear();
    for (bool footer : {false, true}) {
        const THeaderFooterTable* table = Table(footer);
        // Being enabled follows from the table's existence here; a missing table starts out
        // disabled.
        m_disabled[footer] = !table;
        THFBorderBoxes boxes;
        if (table) {
            // The order must match THFBorder (left, top, bottom, right), here and in ApplyBorders.
            // A box is checked for a solid line only, so a dashed line shows unchecked. Four solid
            // lines count as the frame and lock the single boxes.
            const THFPen* pens[4] = {&table->LeftLine, &table->TopLine, &table->BottomLine, &table->RightLine};
            for (int i = 0; i < 4; ++i)
                boxes.Checked[size_t(i)] = pens[i]->Style == psSolid;
            boxes.Framed = boxes.Locked
                = std::all_of(boxes.Checked.begin(), boxes.Checked.end(), [](bool on) { return on; });
        }
        m_borders[footer] = boxes;
    }
    if (OnRebuild)
        OnRebuild();
}

int THeaderFooterEditor::RowCount(bool footer) const
{
    const THeaderFooterTable* table = Table(footer);
    return table ? table->RowCount() : 0;
}

// Disabling keeps the table, so enabling it again brings the same rows back; the flag matters in
// Ok, which then passes nullptr.
void THeaderFooterEditor::SetDisabled(bool footer, bool disabled)
{
    SelectCell(std::nullopt);
    m_disabled[footer] = disabled;
    if (!disabled && !Table(footer)) {
        (footer ? m_footer : m_header) = std::make_unique<THeaderFooterTable>(OnGetText);
        // The pens of a new table are clear by default, which matches four unchecked boxes.
        m_borders[footer] = {};
        if (OnRebuild)
            OnRebuild();
    }
}

// Checking the fourth box turns the frame on and locks the four; from then on they change through
// SetFramed.
void THeaderFooterEditor::SetBorder(bool footer, int border, bool checked)
{
    THFBorderBoxes& boxes = m_borders[footer];
    if (border < 0 || border > 3 || boxes.Locked)
        return;
    boxes.Checked[size_t(border)] = checked;
    if (std::all_of(boxes.Checked.begin(), boxes.Checked.end(), [](bool on) { return on; }))
        boxes.Framed = boxes.Locked = true;
    ApplyBorders(footer);
}

// Unchecking the frame clears the four lines too; the choice made before framing is not restored.
void THeaderFooterEditor::SetFramed(bool footer, bool checked)
{
    THFBorderBoxes& boxes = m_borders[footer];
    boxes.Framed = boxes.Locked = checked;
    boxes.Checked.fill(checked);
    ApplyBorders(footer);
}

// Only the pen styles are written; colour, mode and width stay as stored.
void THeaderFooterEditor::ApplyBorders(bool footer)
{
    THeaderFooterTable* table = Table(footer);
    if (!table)
        return;
    const THFBorderBoxes& boxes = m_borders[footer];
    THFPen* pens[4] = {&table->LeftLine, &table->TopLine, &table->BottomLine, &table->RightLine};
    for (int i = 0; i < 4; ++i)
        pens[i]->Style = boxes.Checked[size_t(i)] ? psSolid : psClear;
}

// Gives the address of the owning pointer so that callers can swap a column for one of another
// kind. It is valid only as long as the row exists. The tags do not run from left to right: 1 is
// the right column and 2 the centre. The row button's tag has no slot.
std::unique_ptr<THeaderFooterCol>* THeaderFooterEditor::ColumnSlot(const THFCell& cell) const
{
    const THeaderFooterTable* table = Table(cell.Footer);
    THeaderFooterTableRow* row = table ? table->GetRow(cell.Row) : nullptr;
    if (!row)
        return nullptr;
    switch (cell.Tag) {
    case HFTagLeft:
        return &row->FirstCol;
    case HFTagCenter:
        return &row->SecondCol;
    case HFTagRight:
        return &row->ThirdCol;
    default:
        return nullptr;
    }
}

THeaderFooterCol* THeaderFooterEditor::Column(const THFCell& cell) const
{
    std::unique_ptr<THeaderFooterCol>* slot = ColumnSlot(cell);
    return slot ? slot->get() : nullptr;
}

// An empty slot or a cell outside the tables is no picture, since the cast of a null pointer gives
// null.
bool THeaderFooterEditor::IsPicture(const THFCell& cell) const
{
    return dynamic_cast<THeaderFooterBmpCol*>(Column(cell)) != nullptr;
}

QString THeaderFooterEditor::CellCaption(const THFCell& cell) const
{
    const auto* text = dynamic_cast<const THeaderFooterTextCol*>(Column(cell));
    if (!text)
        return {};
    const QString title = m_editedCells.count(cell) ? QStringLiteral("Page Titel") : QStringLiteral("Page Title");
    return text->GetText(1, 5, title);
}

TFontRec THeaderFooterEditor::CellFont(const THFCell& cell) const
{
    const auto* text = dynamic_cast<const THeaderFooterTextCol*>(Column(cell));
    return text ? text->Font : TFontRec();
}

THFCellState THeaderFooterEditor::State(const THFCell& cell) const
{
    // With nothing selected the empty optional differs from any cell, so this answers Idle.
    if (m_selected != cell)
        return THFCellState::Idle;
    return IsPicture(cell) ? THFCellState::Selected : THFCellState::Edited;
}

// The cell comes by value, so passing the current selection works although m_selected is reset on
// the way. Selecting the same cell again commits its text and cuts it anew, which InsertField
// relies on.
void THeaderFooterEditor::SelectCell(std::optional<THFCell> cell)
{
    if (m_selected) {
        // Must run while m_selected and m_pieces are still set, because FinishEdit takes its
        // target and its text from them.
        if (EditorOpen())
            FinishEdit();
        m_selected.reset();
        m_pieces.clear();
        m_selectedPlaceholder = -1;
        m_currentPiece = -1;
    }
    // An empty slot or a cell outside the tables leaves nothing selected.
    if (!cell || !Column(*cell))
        return;
    m_selected = cell;
    // A picture has no pieces; it is just marked as selected.
    if (!IsPicture(*cell)) {
        m_editFont = CellFont(*cell);
        StartEdit();
    }
}

void THeaderFooterEditor::StartEdit()
{
    const auto* text = dynamic_cast<const THeaderFooterTextCol*>(Column(*m_selected));
    m_pieces = CutHFText(text ? text->Text : QString());
    m_selectedPlaceholder = -1;
    // The last plain piece takes the keyboard, its caret at the end.
    m_currentPiece = int(m_pieces.size()) - 1;
    // back() is valid because CutHFText gives at least one piece.
    m_caretStart = m_caretEnd = int(m_pieces.back().Text.size());
}

// Puts a new column object into the slot, so pointers obtained from Column before are dangling
// afterwards. The old column's callback is carried over. The cell counts as edited even when its
// text did not change.
void THeaderFooterEditor::FinishEdit()
{
    std::unique_ptr<THeaderFooterCol>* slot = ColumnSlot(*m_selected);
    if (slot) {
        auto column = std::make_unique<THeaderFooterTextCol>(OnGetText);
        if (const auto* old = dynamic_cast<const THeaderFooterTextCol*>(slot->get()))
            column->OnGetText = old->OnGetText;
        column->Text = JoinHFPieces(m_pieces);
        column->Font = m_editFont;
        *slot = std::move(column);
        m_editedCells.insert(*m_selected);
    }
}

// Takes the ends in either order and clamps them: 7 and 2 on a piece of five characters become 2
// and 5. Placeholders take no caret, so such a call changes nothing.
void THeaderFooterEditor::SetCaret(int piece, int start, int end)
{
    if (piece < 0 || piece >= int(m_pieces.size()) || m_pieces[size_t(piece)].Placeholder)
        return;
    const int length = int(m_pieces[size_t(piece)].Text.size());
    m_currentPiece = piece;
    m_caretStart = std::clamp(std::min(start, end), 0, length);
    m_caretEnd = std::clamp(std::max(start, end), 0, length);
}

// The caret is left alone; SetCaret has to follow when the typing moved it. A "#" typed here is
// plain text until the cell is committed and cut again, when it starts or ends a placeholder.
void THeaderFooterEditor::SetPieceText(int piece, const QString& text)
{
    if (piece >= 0 && piece < int(m_pieces.size()) && !m_pieces[size_t(piece)].Placeholder)
        m_pieces[size_t(piece)].Text = text;
}

void THeaderFooterEditor::ClickPiece(int piece)
{
    if (piece < 0 || piece >= int(m_pieces.size()))
        return;
    if (m_pieces[size_t(piece)].Placeholder) {
        // The current text piece is remembered, but InsertField now replaces this placeholder
        // instead.
        m_selectedPlaceholder = piece;
        return;
    }
    m_selectedPlaceholder = -1;
    // A piece that is already current keeps its selection; another one starts with the caret at 0.
    SetCaret(piece, m_currentPiece == piece ? m_caretStart : 0, m_currentPiece == piece ? m_caretEnd : 0);
}

bool THeaderFooterEditor::DeleteSelectedPlaceholder()
{
    if (m_selectedPlaceholder < 0 || m_selectedPlaceholder >= int(m_pieces.size()))
        return false;
    // The plain pieces on either side stay separate until the text is joined and cut again. Later
    // indices move down by one: with placeholder 1 removed, current piece 2 becomes 1.
    m_pieces.erase(m_pieces.begin() + m_selectedPlaceholder);
    if (m_currentPiece > m_selectedPlaceholder)
        --m_currentPiece;
    else if (m_currentPiece == m_selectedPlaceholder)
        m_currentPiece = -1;
    m_selectedPlaceholder = -1;
    return true;
}

QStringList THeaderFooterEditor::FieldDescriptions()
{
    QStringList list;
    for (const TTextField& field : TextFields)
        list << QString::fromLatin1(field.Description);
    return list;
}

QString THeaderFooterEditor::FieldCode(const QString& description)
{
    for (const TTextField& field : TextFields)
        if (description == QLatin1String(field.Description))
            return QString::fromLatin1(field.Placeholder);
    return description;
}

// A selected placeholder is replaced first of all; otherwise the code goes in at the caret, and
// without a current piece it goes to the end.
void THeaderFooterEditor::InsertField(const QString& description)
{
    if (!m_selected)
        return;
    const THFCell cell = *m_selected;
    const QString code = FieldCode(description);
    if (IsPicture(cell)) {
        auto column = std::make_unique<THeaderFooterTextCol>(OnGetText);
        column->Text = code;
        *ColumnSlot(cell) = std::move(column);
        // Resetting directly keeps SelectCell from committing: the slot already holds a text
        // column, so it would count as an open edit, and the empty pieces would overwrite the code
        // just set.
        m_selected.reset();
        SelectCell(cell);
        return;
    }
    if (m_selectedPlaceholder >= 0) {
        m_pieces[size_t(m_selectedPlaceholder)].Text = code;
    } else if (m_currentPiece >= 0 && m_currentPiece < int(m_pieces.size())) {
        const QString text = m_pieces[size_t(m_currentPiece)].Text;
        // The selected characters are replaced: "abcdef" with selection 2 to 4 becomes "ab", the
        // code, "ef". Offsets beyond the end do no harm, as left() then gives the whole text and
        // mid() an empty one.
        const THFPiece parts[3] = {{false, text.left(m_caretStart)}, {true, code}, {false, text.mid(m_caretEnd)}};
        m_pieces.erase(m_pieces.begin() + m_currentPiece);
        m_pieces.insert(m_pieces.begin() + m_currentPiece, std::begin(parts), std::end(parts));
    } else {
        m_pieces.push_back({true, code});
    }
    // Clicking the cell again commits the text and reopens the editor on it.
    SelectCell(cell);
}

// Replaces the selected column, text or picture. An open edit is discarded, since its text would
// otherwise be committed over the new picture.
void THeaderFooterEditor::InsertPicture(const QImage& picture, int resolution)
{
    if (!m_selected || picture.isNull())
        return;
    const THFCell cell = *m_selected;
    m_selected.reset();
    m_pieces.clear();
    auto column = std::make_unique<THeaderFooterBmpCol>();
    column->SetBitmap(picture.copy(), resolution);
    *ColumnSlot(cell) = std::move(column);
    Rebuild();
    // Comes after Rebuild so that a view notified by OnRebuild already has its new row controls
    // when the cell is selected.
    SelectCell(cell);
}

// Handles both buttons: tag 3 deletes the row, a column tag puts an empty text column in its
// place.
void THeaderFooterEditor::RowButtonClick(const THFCell& cell)
{
    if (m_selected && m_selected->Footer == cell.Footer && m_selected->Row == cell.Row) {
        m_selected.reset(); // the row's edit is dropped uncommitted
        m_pieces.clear();
    } else {
        // An edit in another row is committed before the deletion, because the rows below then
        // move up: after row 1 goes, cell row 2 would name a different row.
        SelectCell(std::nullopt);
    }
    THeaderFooterTable* table = Table(cell.Footer);
    if (!table || !table->GetRow(cell.Row))
        return;
    if (cell.Tag == HFTagRow)
        table->DeleteRow(table->GetRow(cell.Row));
    else if (std::unique_ptr<THeaderFooterCol>* slot = ColumnSlot(cell))
        *slot = std::make_unique<THeaderFooterTextCol>(OnGetText);
    Rebuild();
}

// The row goes to the end, so the indices in the selection and the edited marks still fit. Nothing
// happens without a table, and OnRebuild is not called.
void THeaderFooterEditor::AddRow(bool footer)
{
    if (THeaderFooterTable* table = Table(footer))
        table->AddRow();
}

// Without DefaultTables both tables end up missing and therefore disabled.
void THeaderFooterEditor::CreateDefaults()
{
    SelectCell(std::nullopt);
    if (DefaultTables)
        TakeTables(DefaultTables(false), DefaultTables(true));
    else
        TakeTables(nullptr, nullptr);
}

void THeaderFooterEditor::Ok()
{
    // Commits first so that the copies contain the text being edited.
    SelectCell(std::nullopt);
    if (OnApply)
        OnApply(m_disabled[0] ? nullptr : copyOf(m_header.get()), m_disabled[1] ? nullptr : copyOf(m_footer.get()));
}

// OnApply is not called, so the changes stay within the editor.
void THeaderFooterEditor::Cancel()
{
    SelectCell(std::nullopt);
}

// The first call closes an open text editor and keeps the dialog; the next one closes it. A
// selected picture is no open edit, so the dialog closes at once.
bool THeaderFooterEditor::Escape()
{
    if (EditorOpen()) {
        SelectCell(std::nullopt);
        return false;
    }
    Cancel();
    return true;
}

// Reads the two tables only; text being edited gets there through SelectCell. A missing table
// still gets its empty "Header" or "Footer" element.
QByteArray THeaderFooterEditor::ExchangeDocument() const
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    pugi::xml_node root = doc.append_child("HeaderAndFooterDefinition");
    pugi::xml_node header = root.append_child("Header");
    if (m_header)
        m_header->SaveToXML(header);
    pugi::xml_node footer = root.append_child("Footer");
    if (m_footer)
        m_footer->SaveToXML(footer);
    ByteWriter w;
    doc.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
    return w.out;
}

bool THeaderFooterEditor::ReadExchangeDocument(const QByteArray& document, QString* why)
{
    QString reason;
    const auto refuse = [&](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    // Checked before parsing, so an oversized document costs no parse.
    if (document.size() > MaxHeaderFooterXMLSize)
        return refuse(QStringLiteral("The document is larger than %1 bytes.").arg(MaxHeaderFooterXMLSize));
    pugi::xml_document doc;
    if (!ParseXml(doc, document, &reason))
        return refuse(QStringLiteral("The document is no well-formed XML: %1").arg(reason));
    const pugi::xml_node root = doc.child("HeaderAndFooterDefinition");
    // Both tables are read into locals, index 0 the header and 1 the footer, so a bad footer
    // cannot leave a new header behind.
    std::unique_ptr<THeaderFooterTable> tables[2];
    for (bool footer : {false, true}) {
        const pugi::xml_node node = root.child(footer ? "Footer" : "Header");
        // An absent element leaves that table missing, which Rebuild shows as disabled. A present
        // one goes to CreateFromXML, and nullptr from there refuses the whole document.
        if (!node)
            continue;
        tables[footer] = THeaderFooterTable::CreateFromXML(node.child("HeaderFooterTable"), OnGetText, &reason);
        if (!tables[footer])
            return refuse(reason.isEmpty() ? QStringLiteral("Its %1 can not be read.")
                                                 .arg(footer ? QStringLiteral("footer") : QStringLiteral("header"))
                                           : reason);
    }
    TakeTables(std::move(tables[0]), std::move(tables[1]));
    if (why)
        why->clear();
    return true;
}

bool THeaderFooterEditor::Export(QObject* owner) const
{
    return ExportDocumentToZip(QString::fromLatin1(HeaderFooterEntryName), ExchangeDocument(), kFolder, kFilter,
        kExtension, kTitle, owner, QStringLiteral("KivoHeaderFooter"));
}

// False from the archive step returns without a message from here; the box below is for a document
// that was fetched but refused.
bool THeaderFooterEditor::Import(QObject* owner)
{
    QByteArray document;
    if (!ImportDocumentFromZip(QString::fromLatin1(HeaderFooterEntryName), MaxHeaderFooterXMLSize, document, kFolder,
            kFilter, kExtension, kTitle, owner))
        return false;
    QString why;
    if (ReadExchangeDocument(document, &why))
        return true;
    Warn(QStringLiteral("The header and footer file can not be read! The header and footer stay as they are.\r") + why,
        QStringLiteral("Import Header and Footer"));
    return false;
}

} // namespace kivo
