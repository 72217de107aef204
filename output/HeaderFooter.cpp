/*
 * Reads, writes, measures and draws the header or footer of a printed page: a table of rows with
 * up to three columns, each a text or a picture, framed by four lines. Loading goes from table to
 * row to column, and a read error raised at any depth ends in the table's CreateFromXML, which
 * drops the partial table and returns null. Drawing measures the columns of a row, lets
 * HFColumnSpans divide the width among them, then fits each text or clips each picture to its
 * span. Sizes are in device pixels derived from the resolution passed in, so measuring and drawing
 * must use the same one.
 */
#include "output/HeaderFooter.h"

#include "core/GlobalGui.h"
#include "core/XmlValues.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

constexpr int kBmpSizeOffset = 2; // the file size in the BMP file header
constexpr int kBmpResolutionOffset = 38; // horizontal pixels per metre; the vertical field follows
// The 14-byte file header plus the 40-byte info header; a declared file size below this is not
// used to cut the data.
constexpr int kBmpHeaderSize = 54;
// Earlier versions wrote only whole words: at most three bytes of a picture are missing.
constexpr int kMaxMissingTail = 3;

// Indexed by column position for both reading and writing.
const char* const kColNames[3] = {"FirstCol", "SecondCol", "ThirdCol"};
// The order must match the pen arrays in the table's CreateFromXML and SaveToXML, otherwise the
// lines swap places in the file.
const char* const kLineNames[4] = {"TopLine", "LeftLine", "RightLine", "BottomLine"};

// A missing attribute raises, but one that is present and empty is returned as an empty string.
QString RequiredAttribute(pugi::xml_node node, const char* name)
{
    const pugi::xml_attribute a = node.attribute(name);
    if (!a)
        throw EHeaderFooterError(QStringLiteral("<%1> has no attribute \"%2\"")
                                     .arg(FromXml(node.name()), QString::fromLatin1(name))
                                     .toStdString());
    return FromXml(a.value());
}

// Surrounding blanks are accepted. Empty text, fractions and values outside the int range fail the
// conversion and raise.
int RequiredInt(pugi::xml_node node, const char* name)
{
    const QString text = RequiredAttribute(node, name);
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw EHeaderFooterError(QStringLiteral("<%1> %2=\"%3\" is no integer")
                                     .arg(FromXml(node.name()), QString::fromLatin1(name), text)
                                     .toStdString());
    return value;
}

bool RequiredBool(pugi::xml_node node, const char* name)
{
    // The result is dropped on purpose: the call raises for a missing attribute, which would
    // otherwise be left to the false passed to the read below.
    RequiredAttribute(node, name);
    // Strict: a value that is no Boolean raises.
    TStrictXmlValues strict;
    return ReadXMLNodeBool(node, QString::fromLatin1(name), false, true);
}

void WriteAttribute(pugi::xml_node node, const char* name, const QString& value)
{
    WriteXMLNodeString(node, QString::fromLatin1(name), value, true);
}

QString BoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// All four attributes are required, so a pen is either read completely or the exception leaves the
// caller's pen as it was.
THFPen ReadPen(pugi::xml_node node)
{
    THFPen pen;
    pen.Color = RequiredInt(node, "Color");
    pen.Mode = RequiredInt(node, "Mode");
    pen.Style = RequiredInt(node, "Style");
    pen.Width = RequiredInt(node, "Width");
    return pen;
}

void WritePen(pugi::xml_node parent, const char* name, const THFPen& pen)
{
    pugi::xml_node node = parent.append_child(name);
    WriteAttribute(node, "Color", QString::number(pen.Color));
    WriteAttribute(node, "Mode", QString::number(pen.Mode));
    WriteAttribute(node, "Style", QString::number(pen.Style));
    WriteAttribute(node, "Width", QString::number(pen.Width));
}

// Unknown styles are drawn solid.
Qt::PenStyle QtPenStyle(int style)
{
    switch (style) {
    case psDash:
        return Qt::DashLine;
    case psDot:
        return Qt::DotLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    case psClear:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

void DrawLine(QPainter& canvas, const THFPen& pen, int x1, int y1, int x2, int y2)
{
    if (pen.Style == psClear)
        return;
    canvas.save();
    canvas.setBrush(Qt::white);
    QPen qpen(DrawColor(pen.Color));
    // Qt draws a pen of width 0 as a line one pixel wide at any scale, so 0 and negative widths
    // still give a visible line.
    qpen.setWidth(std::max(0, pen.Width));
    qpen.setStyle(QtPenStyle(pen.Style));
    // Square caps extend each end by half the pen width, which closes the corners where the frame
    // lines meet.
    qpen.setCapStyle(Qt::SquareCap);
    canvas.setPen(qpen);
    canvas.drawLine(x1, y1, x2, y2);
    canvas.restore();
}

std::unique_ptr<THeaderFooterCol> CopyCol(const std::unique_ptr<THeaderFooterCol>& col)
{
    return col ? col->Clone() : nullptr;
}

// A missing element gives a null column, the state SaveToXML expresses by leaving the element out.
// Any ColType other than "Text", including none, is read as a picture.
std::unique_ptr<THeaderFooterCol> ReadCol(pugi::xml_node node, const THFGetTextEvent& onGetText)
{
    if (!node)
        return nullptr;
    if (FromXml(node.attribute("ColType").value()) == QLatin1String("Text"))
        return THeaderFooterTextCol::CreateFromXML(node, onGetText);
    return THeaderFooterBmpCol::CreateFromXML(node);
}

} // namespace

// The point size is rounded to whole points and then converted to pixels for the resolution.
// Adding 36, half of 72, rounds to the nearest pixel: 10 points at 96 per inch give (960 + 36) /
// 72 = 13. The result is at least 1, because Qt rejects a pixel size of 0. FitHFText depends on
// the size being set in pixels.
QFont FontAt(const TFontRec& rec, int pixelsPerInch)
{
    QFont font(rec.Name);
    const long size = std::lround(rec.PointSize);
    font.setPixelSize(int(std::max(1L, (size * pixelsPerInch + 36) / 72)));
    font.setBold(rec.Bold);
    font.setItalic(rec.Italic);
    font.setUnderline(rec.Underline);
    font.setStrikeOut(rec.StrikeOut);
    return font;
}

// The stored number goes through ColorToRGB first, since it may name a system colour such as the
// default clWindowText instead of holding channels.
QColor DrawColor(int32_t stored)
{
    const TRGB c = ColorChannels(ColorToRGB(quint32(stored)));
    return QColor(c.R, c.G, c.B);
}

// The base column takes no room; the text and picture columns override both measurements.
int THeaderFooterCol::GetHeight(const QPaintDevice*, int) const
{
    return 0;
}

int THeaderFooterCol::GetWidth(const QPaintDevice*, int, const QString&) const
{
    return 0;
}

// Text column.

THeaderFooterTextCol::THeaderFooterTextCol(THFGetTextEvent onGetText)
    : OnGetText(std::move(onGetText))
{
    Font.Name = QStringLiteral("Tahoma");
    Font.PointSize = 10;
    Font.Color = quint32(clWindowText);
}

// The member-wise copy also takes the OnGetText handler, so the copy resolves its text through the
// same callback.
std::unique_ptr<THeaderFooterTextCol> THeaderFooterTextCol::CreateCopy(const THeaderFooterTextCol& source)
{
    return std::make_unique<THeaderFooterTextCol>(source);
}

std::unique_ptr<THeaderFooterTextCol> THeaderFooterTextCol::CreateFromXML(
    pugi::xml_node node, THFGetTextEvent onGetText)
{
    auto col = std::make_unique<THeaderFooterTextCol>(std::move(onGetText));
    col->Text = ReadXMLNodeString(node, QStringLiteral("Text"), QString(), false);
    // Without a Font element the constructor's defaults stay. Once Font is present its size, name
    // and colour are required; Style may be absent, but if present it needs all four flags.
    if (pugi::xml_node font = node.child("Font")) {
        col->Font.PointSize = RequiredInt(font, "Size");
        col->Font.Name = RequiredAttribute(font, "Name");
        col->Font.Color = quint32(RequiredInt(font, "Color"));
        if (pugi::xml_node style = font.child("Style")) {
            col->Font.Bold = RequiredBool(style, "Bold");
            col->Font.Italic = RequiredBool(style, "Italic");
            col->Font.Underline = RequiredBool(style, "Underline");
            col->Font.StrikeOut = RequiredBool(style, "StrikeOut");
        }
    }
    return col;
}

QString THeaderFooterTextCol::GetText(int32_t pageNo, int32_t noPages, const QString& title) const
{
    if (!OnGetText)
        return Text;
    // Preset with the stored text, so a handler that leaves the result alone yields the text
    // unchanged.
    QString result = Text;
    OnGetText(pageNo, noPages, title, Text, result);
    return result;
}

int THeaderFooterTextCol::GetHeight(const QPaintDevice* canvas, int pixelsPerInch) const
{
    if (!canvas)
        return 0;
    // One line of text is one height, whatever the text (measured for page 1 of 1 titled "X").
    return QFontMetrics(FontAt(Font, pixelsPerInch), canvas).height();
}

int THeaderFooterTextCol::GetWidth(const QPaintDevice* canvas, int pixelsPerInch, const QString& title) const
{
    if (!canvas)
        return 0;
    const QFontMetrics metrics(FontAt(Font, pixelsPerInch), canvas);
    // Measured as page 99 of 99, so the width does not vary with the page being printed.
    // DrawColumnIn relies on this to keep a page number from shifting between pages.
    return metrics.horizontalAdvance(GetText(99, 99, title));
}

void THeaderFooterTextCol::SaveToXML(pugi::xml_node node) const
{
    WriteAttribute(node, "ColType", QStringLiteral("Text"));
    WriteXMLNodeString(node, QStringLiteral("Text"), Text, false);
    pugi::xml_node font = node.append_child("Font");
    // Written as a whole number because reading accepts only integers; a fractional size is
    // rounded here.
    WriteAttribute(font, "Size", QString::number(std::lround(Font.PointSize)));
    WriteAttribute(font, "Name", Font.Name);
    // Written as a signed number to stay in the range RequiredInt can read. A colour of 0x80000000
    // becomes -2147483648, and the cast on loading restores the same bits.
    WriteAttribute(font, "Color", QString::number(int32_t(Font.Color)));
    pugi::xml_node style = font.append_child("Style");
    WriteAttribute(style, "Bold", BoolText(Font.Bold));
    WriteAttribute(style, "Italic", BoolText(Font.Italic));
    WriteAttribute(style, "Underline", BoolText(Font.Underline));
    WriteAttribute(style, "StrikeOut", BoolText(Font.StrikeOut));
}

std::unique_ptr<THeaderFooterCol> THeaderFooterTextCol::Clone() const
{
    return CreateCopy(*this);
}

void THeaderFooterTextCol::Draw(
    QPainter& canvas, int x, int y, int pixelsPerInch, int32_t pageNo, int32_t noPages, const QString& title) const
{
    const QFont font = FontAt(Font, pixelsPerInch);
    canvas.save();
    canvas.setFont(font);
    canvas.setPen(DrawColor(int32_t(Font.Color)));
    const QFontMetrics metrics(font, canvas.device());
    // drawText places the baseline, so the ascent is added to make y the top of the line.
    canvas.drawText(QPoint(x, y + metrics.ascent()), GetText(pageNo, noPages, title));
    canvas.restore();
}

// Picture column.

std::unique_ptr<THeaderFooterBmpCol> THeaderFooterBmpCol::CreateCopy(const THeaderFooterBmpCol& source)
{
    auto col = std::make_unique<THeaderFooterBmpCol>();
    col->SetBitmap(source.Bitmap, source.Resolution);
    return col;
}

std::unique_ptr<THeaderFooterBmpCol> THeaderFooterBmpCol::CreateFromXML(pugi::xml_node node)
{
    auto col = std::make_unique<THeaderFooterBmpCol>();
    // Without a Bitmap element the column stays valid with a null picture, which measures as 0 and
    // draws nothing. Data that cannot be decoded raises.
    if (node.child("Bitmap")) {
        int resolution = 96;
        col->Bitmap = DecodeHFBitmap(ReadXMLNodeString(node, QStringLiteral("Bitmap"), QString(), false), resolution);
        col->Resolution = resolution;
    }
    return col;
}

void THeaderFooterBmpCol::SetBitmap(const QImage& picture, int pictureResolution)
{
    // The deep copy detaches the column from the caller's pixel data, so later changes to or
    // release of that buffer do not reach it.
    Bitmap = picture.copy();
    Resolution = pictureResolution;
}

int THeaderFooterBmpCol::GetHeight(const QPaintDevice*, int pixelsPerInch) const
{
    if (Bitmap.isNull() || Resolution <= 0)
        return 0;
    // Scales from the picture's own resolution to the device's: 300 pixels at 150 per inch become
    // 1200 on a 600 per inch printer. The check above also keeps a resolution of 0 out of the
    // division.
    return int(std::nearbyint(double(Bitmap.height()) * pixelsPerInch / Resolution));
}

int THeaderFooterBmpCol::GetWidth(const QPaintDevice*, int pixelsPerInch, const QString&) const
{
    if (Bitmap.isNull() || Resolution <= 0)
        return 0;
    return int(std::nearbyint(double(Bitmap.width()) * pixelsPerInch / Resolution));
}

void THeaderFooterBmpCol::SaveToXML(pugi::xml_node node) const
{
    WriteAttribute(node, "ColType", QStringLiteral("Bitmap"));
    if (!Bitmap.isNull())
        WriteXMLNodeString(node, QStringLiteral("Bitmap"), EncodeHFBitmap(Bitmap, Resolution), false);
}

std::unique_ptr<THeaderFooterCol> THeaderFooterBmpCol::Clone() const
{
    return CreateCopy(*this);
}

void THeaderFooterBmpCol::Draw(
    QPainter& canvas, int x, int y, int pixelsPerInch, int32_t, int32_t, const QString& title) const
{
    if (Bitmap.isNull())
        return;
    // Both measurements ignore the device, so null is enough here. drawImage stretches the picture
    // to the computed rectangle.
    canvas.drawImage(QRect(x, y, GetWidth(nullptr, pixelsPerInch, title), GetHeight(nullptr, pixelsPerInch)), Bitmap);
}

// Row.

std::unique_ptr<THeaderFooterTableRow> THeaderFooterTableRow::CreateCopy(const THeaderFooterTableRow& source)
{
    auto row = std::make_unique<THeaderFooterTableRow>();
    row->FirstCol = CopyCol(source.FirstCol);
    row->SecondCol = CopyCol(source.SecondCol);
    row->ThirdCol = CopyCol(source.ThirdCol);
    return row;
}

std::unique_ptr<THeaderFooterTableRow> THeaderFooterTableRow::CreateFromXML(
    pugi::xml_node node, THFGetTextEvent onGetText)
{
    auto row = std::make_unique<THeaderFooterTableRow>();
    row->FirstCol = ReadCol(node.child(kColNames[0]), onGetText);
    row->SecondCol = ReadCol(node.child(kColNames[1]), onGetText);
    row->ThirdCol = ReadCol(node.child(kColNames[2]), onGetText);
    return row;
}

// The tallest column sets the row height; a row without columns is 0 high.
int THeaderFooterTableRow::GetHeight(const QPaintDevice* canvas, int pixelsPerInch) const
{
    int height = 0;
    for (const auto* col : {FirstCol.get(), SecondCol.get(), ThirdCol.get()})
        if (col)
            height = std::max(height, col->GetHeight(canvas, pixelsPerInch));
    return height;
}

void THeaderFooterTableRow::SaveToXML(pugi::xml_node node) const
{
    const THeaderFooterCol* cols[3] = {FirstCol.get(), SecondCol.get(), ThirdCol.get()};
    // An empty column is left out, so it reads back empty.
    for (int i = 0; i < 3; ++i)
        if (cols[i])
            cols[i]->SaveToXML(node.append_child(kColNames[i]));
}

// Table.

THeaderFooterTable::THeaderFooterTable(THFGetTextEvent onGetText)
    : OnGetText(std::move(onGetText))
{ }

std::unique_ptr<THeaderFooterTable> THeaderFooterTable::CreateCopy(const THeaderFooterTable& source)
{
    auto table = std::make_unique<THeaderFooterTable>(source.OnGetText);
    // The rows are dereferenced without a check: each place here that adds one creates a row
    // object, so code filling Rows must not add null.
    for (const auto& row : source.Rows)
        table->Rows.push_back(THeaderFooterTableRow::CreateCopy(*row));
    table->TopLine = source.TopLine;
    table->LeftLine = source.LeftLine;
    table->RightLine = source.RightLine;
    table->BottomLine = source.BottomLine;
    return table;
}

std::unique_ptr<THeaderFooterTable> THeaderFooterTable::CreateFromXML(
    pugi::xml_node node, THFGetTextEvent onGetText, QString* error)
{
    auto table = std::make_unique<THeaderFooterTable>(onGetText);
    // A missing or differently named node is no error: it yields an empty table, and null is
    // returned only for a failed read. Callers have to tell the two apart.
    if (!node || FromXml(node.name()) != QLatin1String("HeaderFooterTable"))
        return table;
    try {
        if (pugi::xml_node rows = node.child("HFRows")) {
            for (pugi::xml_node child : rows.children()) {
                if (child.type() != pugi::node_element)
                    continue;
                // Any other child keeps its place as an empty row.
                table->Rows.push_back(FromXml(child.name()) == QLatin1String("HFRowSettings")
                        ? THeaderFooterTableRow::CreateFromXML(child, onGetText)
                        : std::make_unique<THeaderFooterTableRow>());
            }
        }
        // The pens point into the table and follow the order of kLineNames. A line without an
        // element keeps its default pen.
        THFPen* pens[4] = {&table->TopLine, &table->LeftLine, &table->RightLine, &table->BottomLine};
        for (int i = 0; i < 4; ++i)
            if (pugi::xml_node line = node.child(kLineNames[i]))
                *pens[i] = ReadPen(line);
    } catch (const std::exception& e) {
        // The error text is optional; the null return alone reports the failure, and the rows read
        // so far go with the table.
        if (error)
            *error
                = QStringLiteral("The header or footer table cannot be read: %1").arg(QString::fromStdString(e.what()));
        return nullptr;
    }
    return table;
}

// The table keeps ownership; an index out of range gives null.
THeaderFooterTableRow* THeaderFooterTable::GetRow(int index) const
{
    return index >= 0 && index < RowCount() ? Rows[size_t(index)].get() : nullptr;
}

// A new row starts with three empty text columns that share the table's handler. The returned
// pointer stays valid while other rows are added or removed, because the vector holds pointers to
// the rows and not the rows themselves.
THeaderFooterTableRow* THeaderFooterTable::AddRow()
{
    auto row = std::make_unique<THeaderFooterTableRow>();
    row->FirstCol = std::make_unique<THeaderFooterTextCol>(OnGetText);
    row->SecondCol = std::make_unique<THeaderFooterTextCol>(OnGetText);
    row->ThirdCol = std::make_unique<THeaderFooterTextCol>(OnGetText);
    Rows.push_back(std::move(row));
    return Rows.back().get();
}

void THeaderFooterTable::DeleteRow(const THeaderFooterTableRow* row)
{
    // Matches by address, not content, so null or a row of another table removes nothing. Erasing
    // destroys the row, and pointers to it become invalid.
    const auto it = std::find_if(Rows.begin(), Rows.end(), [row](const auto& r) { return r.get() == row; });
    if (it != Rows.end())
        Rows.erase(it);
}

int THeaderFooterTable::GetHeight(const QPaintDevice* canvas, int pixelsPerInch) const
{
    // Without a device the whole table counts as 0 high, even if it holds only pictures, which
    // could be measured without one.
    if (!canvas)
        return 0;
    int height = 0;
    for (const auto& row : Rows)
        height += row->GetHeight(canvas, pixelsPerInch);
    return height;
}

void THeaderFooterTable::SaveToXML(pugi::xml_node parentNode) const
{
    pugi::xml_node node = parentNode.append_child("HeaderFooterTable");
    const THFPen* pens[4] = {&TopLine, &LeftLine, &RightLine, &BottomLine};
    // All four lines are written, including those left at their defaults.
    for (int i = 0; i < 4; ++i)
        WritePen(node, kLineNames[i], *pens[i]);
    pugi::xml_node rows = node.append_child("HFRows");
    for (const auto& row : Rows)
        row->SaveToXML(rows.append_child("HFRowSettings"));
}

// Divides a row among its columns, with x positions relative to the row's left edge. The arguments
// are the natural widths, and a centre width of 0 selects the two-column layout, in which a side
// may use more than half. Negative inputs count as 0.
std::array<THFColumnSpan, 3> HFColumnSpans(int width, int gap, int left, int center, int right)
{
    width = std::max(0, width);
    gap = std::max(0, gap);
    left = std::max(0, left);
    center = std::max(0, center);
    right = std::max(0, right);
    std::array<THFColumnSpan, 3> spans;
    if (center == 0) {
        // Two columns share the row; the shorter keeps its width when it takes no more than half.
        const int half = std::max(0, (width - gap) / 2);
        int l = left;
        int r = right;
        // With width 100, gap 10, left 30 and right 80, the sum 120 is too wide. Half is 45, so
        // the left keeps 30 and the right gets 100 - 10 - 30 = 60, from 40 to 100. If both exceed
        // 45, each gets 45.
        if (left + gap + right > width) {
            if (left <= half)
                r = std::max(0, width - gap - left);
            else if (right <= half)
                l = std::max(0, width - gap - right);
            else {
                l = half;
                r = half;
            }
        }
        spans[0] = {0, l};
        spans[1] = {width / 2, 0};
        spans[2] = {width - r, r};
        return spans;
    }
    // The centre column stays centred, so both sides get the same room.
    const int side = std::max(left, right) + gap;
    int c = center;
    // With width 300, gap 10, left 50, centre 200 and right 70, side is 80 and the sum 360 is too
    // wide. Since 80 is within a third, the sides stay whole and the centre shrinks to 300 - 160 =
    // 140, from 80 to 220.
    if (center + 2 * side > width) {
        const int third = width / 3;
        if (side <= third)
            c = width - 2 * side;
        else if (center > third)
            c = std::max(0, width - 2 * std::max(third, 0));
        c = std::max(0, std::min(c, width));
    }
    // What is left on each side of the centred column, less the gap. If nothing had to shrink,
    // this is at least the wider side, so the limits below change nothing.
    const int room = std::max(0, (width - c) / 2 - gap);
    spans[0] = {0, std::min(left, room)};
    spans[1] = {int(std::nearbyint((width - c) / 2.0)), c};
    spans[2] = {width - std::min(right, room), std::min(right, room)};
    return spans;
}

// Shrinks the font first, to no less than three quarters of its size, and shortens the text with
// an ellipsis only if that is not enough. The returned font and text belong together and must be
// drawn as a pair.
THFFittedText FitHFText(const QFont& font, const QString& text, int width, const QPaintDevice* device)
{
    THFFittedText fitted {font, text};
    // Captures by reference, so each call measures the full text in the current, possibly reduced,
    // font.
    const auto advance = [&] { return QFontMetrics(fitted.Font, device).horizontalAdvance(text); };
    if (advance() <= width)
        return fitted;
    const int pixels = font.pixelSize();
    // Qt reports -1 for a font sized in points; such a font is not shrunk and the text goes
    // straight to shortening.
    if (pixels > 0) {
        // The size in proportion first, then a pixel at a time: a text's width is not quite linear in its size.
        const int smallest = std::max(1, pixels * 3 / 4);
        // For 16 pixels, a text 100 wide and a room of 90, the guess is 14. The search starts one
        // higher, at 15, so a size that just fits is not missed, and stops at 12 at the latest.
        const int guess = int(std::floor(pixels * double(std::max(width, 0)) / std::max(advance(), 1)));
        fitted.Font.setPixelSize(std::clamp(guess + 1, smallest, pixels));
        while (advance() > width && fitted.Font.pixelSize() > smallest)
            fitted.Font.setPixelSize(fitted.Font.pixelSize() - 1);
    }
    if (advance() > width)
        fitted.Shown = QFontMetrics(fitted.Font, device).elidedText(text, Qt::ElideRight, std::max(width, 0));
    return fitted;
}

namespace {

// Draws a column within its span: a text fitted to it, a picture clipped.
void DrawColumnIn(QPainter& canvas, const THeaderFooterCol& col, const THFColumnSpan& span, int natural, int align,
    int x, int y, int height, int resolution, int32_t pageNo, int32_t pageCount, const QString& title)
{
    if (span.Width <= 0)
        return;
    // Texts are drawn here and not through the column's Draw, which would use the unfitted font
    // and the full text.
    if (const auto* text = dynamic_cast<const THeaderFooterTextCol*>(&col)) {
        const THFFittedText fitted = FitHFText(
            FontAt(text->Font, resolution), text->GetText(pageNo, pageCount, title), span.Width, canvas.device());
        const QFont& font = fitted.Font;
        const QFontMetrics metrics(font, canvas.device());
        const QString& shown = fitted.Shown;
        // Placed by its width for page 99 of 99, so it stands in one place on every page.
        const int w = std::min(span.Width, std::max(natural, metrics.horizontalAdvance(shown)));
        int left = x + span.X;
        // align is the column index: 0 stays at the left edge of the span, 1 is centred and 2 ends
        // at the right edge.
        if (align == 1)
            left += (span.Width - w) / 2;
        else if (align == 2)
            left += span.Width - w;
        canvas.save();
        canvas.setFont(font);
        canvas.setPen(DrawColor(int32_t(text->Font.Color)));
        canvas.drawText(QPoint(left, y + metrics.ascent()), shown);
        canvas.restore();
        return;
    }
    int left = x + span.X;
    // A picture wider than its span starts at the left edge, whatever its alignment, and loses its
    // right part to the clip.
    if (natural <= span.Width) {
        if (align == 1)
            left += (span.Width - natural) / 2;
        else if (align == 2)
            left += span.Width - natural;
    }
    canvas.save();
    // Intersecting keeps a clip the caller has already set; replacing it could let the picture
    // paint outside that area.
    canvas.setClipRect(QRect(x + span.X, y, span.Width, std::max(height, 1)), Qt::IntersectClip);
    col.Draw(canvas, left, y, resolution, pageNo, pageCount, title);
    canvas.restore();
}

} // namespace

void DrawHeaderFooter(QPainter& canvas, const THeaderFooterTable* table, int x, int y, int width, int32_t pageNo,
    int32_t pageCount, const QString& title, int resolution)
{
    if (!table)
        return;
    const QPaintDevice* device = canvas.device();
    // A tenth of an inch between columns that would touch.
    const int gap = std::max(2, resolution / 10);
    int rowY = y;
    for (const auto& row : table->Rows) {
        const THeaderFooterCol* cols[3] = {row->FirstCol.get(), row->SecondCol.get(), row->ThirdCol.get()};
        int widths[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
            if (cols[i])
                widths[i] = cols[i]->GetWidth(device, resolution, title);
        // All three widths must be known first, because each span depends on the other columns. A
        // missing column counts as 0, so a row without a centre gets the two-column layout.
        const auto spans = HFColumnSpans(width, gap, widths[0], widths[1], widths[2]);
        const int height = row->GetHeight(device, resolution);
        for (int i = 0; i < 3; ++i)
            if (cols[i])
                DrawColumnIn(canvas, *cols[i], spans[size_t(i)], widths[i], i, x, rowY, height, resolution, pageNo,
                    pageCount, title);
        rowY += height;
    }
    // The sum of the same row heights used above, so the bottom line lies just below the last row.
    const int bottom = y + table->GetHeight(device, resolution);
    // The frame stands 3 pixels outside the content at the sides and 2 above and below. It
    // therefore reaches beyond the x, y and width passed in, and the caller has to leave that
    // room.
    DrawLine(canvas, table->TopLine, x - 3, y - 2, x + width + 3, y - 2);
    DrawLine(canvas, table->BottomLine, x - 3, bottom + 2, x + width + 3, bottom + 2);
    DrawLine(canvas, table->LeftLine, x - 3, y - 2, x - 3, bottom + 2);
    DrawLine(canvas, table->RightLine, x + width + 3, y - 2, x + width + 3, bottom + 2);
}

// Writes the picture as BMP bytes and turns each four of them into "$" and eight hexadecimal
// digits, lowest byte last. The bytes 42 4D 36 00 become $00364D42.
QString EncodeHFBitmap(const QImage& picture, int resolution)
{
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    if (bmp.size() >= kBmpResolutionOffset + 8) {
        // The header counts pixels per metre: 96 per inch is 3779.5, stored as 3780, which
        // DecodeHFBitmap turns back into 96. A value that does not fit the field is stored as 0,
        // which reads back as the default of 96.
        const double perMetre = std::nearbyint(resolution * 100.0 / 2.54);
        const qint32 value = perMetre >= 0 && perMetre <= 2147483647.0 ? qint32(perMetre) : 0;
        qToLittleEndian<qint32>(value, bmp.data() + kBmpResolutionOffset);
        qToLittleEndian<qint32>(value, bmp.data() + kBmpResolutionOffset + 4);
    }
    // The last word is padded: a BMP is rarely a whole number of words long.
    while (bmp.size() % 4 != 0)
        bmp.append('\0');
    QString text;
    text.reserve(bmp.size() / 4 * 9);
    for (qsizetype i = 0; i < bmp.size(); i += 4)
        text += QLatin1Char('$')
            + QStringLiteral("%1")
                  .arg(qFromLittleEndian<quint32>(bmp.constData() + i), 8, 16, QLatin1Char('0'))
                  .toUpper();
    return text;
}

QImage DecodeHFBitmap(const QString& text, int& resolution)
{
    QStringList pieces = text.trimmed().split(QLatin1Char('$'));
    // The leading "$" produces an empty first piece. It is dropped only when others follow, so an
    // empty text still fails below as not hexadecimal.
    if (pieces.size() > 1 && pieces.first().isEmpty())
        pieces.removeFirst();
    QByteArray bmp;
    bmp.reserve(pieces.size() * 4);
    for (const QString& piece : std::as_const(pieces)) {
        // Up to 16 digits are accepted, but only the low 32 bits enter the picture.
        bool ok = piece.size() <= 16;
        const quint64 value = ok ? piece.toULongLong(&ok, 16) : 0;
        if (!ok || piece.isEmpty())
            throw EHeaderFooterError(
                QStringLiteral("the picture piece \"%1\" is not hexadecimal").arg(piece.left(20)).toStdString());
        char word[4];
        qToLittleEndian<quint32>(quint32(value), word);
        bmp.append(word, 4);
    }
    if (bmp.size() >= kBmpSizeOffset + 4) {
        const quint32 declared = qFromLittleEndian<quint32>(bmp.constData() + kBmpSizeOffset);
        // Removes the padding added on encoding: with 58 declared and 60 bytes present, the last
        // two go. The branch below fills a shortfall of up to three bytes with zeros; a larger one
        // is left for the image reader to judge.
        if (declared >= kBmpHeaderSize && declared < quint32(bmp.size()))
            bmp.truncate(qsizetype(declared));
        else if (declared > quint32(bmp.size()) && declared - quint32(bmp.size()) <= kMaxMissingTail)
            bmp.append(QByteArray(qsizetype(declared) - bmp.size(), '\0'));
    }
    QImage picture;
    if (!picture.loadFromData(bmp, "BMP"))
        throw EHeaderFooterError("the picture is no BMP image");
    resolution = 96;
    if (bmp.size() >= kBmpResolutionOffset + 4) {
        const qint32 perMetre = qFromLittleEndian<qint32>(bmp.constData() + kBmpResolutionOffset);
        // A header without a positive resolution leaves the 96 set above.
        if (perMetre > 0)
            resolution = int(std::nearbyint(perMetre / 100.0 * 2.54));
    }
    return picture;
}

} // namespace kivo
