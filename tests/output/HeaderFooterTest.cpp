/*
 * Exercises header and footer tables from storage to paper: saving and loading as XML, packing
 * pictures into hex text, measuring, sharing a row between three columns and painting. The storage
 * tests push a table through document text and compare what comes back, or feed hand-written XML
 * to the reader. The measuring and drawing tests work on QImage devices, so no printer is needed.
 * Each test builds its own tables and documents, and expected widths are taken from font metrics
 * at run time because they depend on the fonts installed.
 */
#include "output/HeaderFooter.h"

#include "core/XMLDocument.h"
#include "core/XmlValues.h"

#include <QFontMetrics>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// The returned node is only a handle into doc, so the caller must keep doc alive for as long as it
// uses the node.
pugi::xml_node Parse(TXMLDocument& doc, const char* xml)
{
    EXPECT_TRUE(doc.LoadFromText(QByteArray(xml)));
    return doc.DocumentElement();
}

QString Xml(const THeaderFooterTable& table)
{
    TXMLDocument doc;
    pugi::xml_node root = doc.Document().append_child("Header");
    table.SaveToXML(root);
    return QString::fromUtf8(doc.SaveToText());
}

// Goes through text and a second document rather than rereading the same tree, so escaping and
// parsing are covered as well. ASSERT macros need a void function, hence the EXPECT here; a failed
// read returns null and callers must check for it.
std::unique_ptr<THeaderFooterTable> RoundTrip(const THeaderFooterTable& table)
{
    TXMLDocument doc;
    table.SaveToXML(doc.Document().append_child("Header"));
    TXMLDocument again;
    EXPECT_TRUE(again.LoadFromText(doc.SaveToText()));
    QString error;
    // SaveToXML adds the table as a child of the node it is given, so the table's element sits one
    // level below the root.
    auto read = THeaderFooterTable::CreateFromXML(again.DocumentElement().first_child(), {}, &error);
    EXPECT_TRUE(read) << error.toStdString();
    return read;
}

// The hex text as earlier versions wrote it: whole words only, the tail dropped.
QString OldWayHex(const QByteArray& bmp)
{
    QString text;
    // Four bytes become one little-endian word of nine characters: 42 4D 46 00 gives "$00464D42".
    // The loop stops when fewer than four bytes are left, so 70 bytes give 17 words and bytes 68
    // and 69 are lost.
    for (qsizetype i = 0; i + 4 <= bmp.size(); i += 4)
        text += QStringLiteral("$%1")
                    .arg(qFromLittleEndian<quint32>(bmp.constData() + i), 8, 16, QLatin1Char('0'))
                    .toUpper();
    return text;
}

// A 32-bit BMP (no compression) of four pixels in one row at 300 dots per inch: 70 bytes.
QByteArray FourPixelBmp32()
{
    // The zero fill also supplies the header fields not set below, among them compression 0, which
    // means plain pixels.
    QByteArray bmp(70, '\0');
    char* d = bmp.data();
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian<quint32>(70, d + 2);
    // Pixels start at 54, after the 14-byte file header and the 40-byte info header; 4 pixels of 4
    // bytes bring the total to 70.
    qToLittleEndian<quint32>(54, d + 10);
    qToLittleEndian<quint32>(40, d + 14);
    qToLittleEndian<qint32>(4, d + 18);
    qToLittleEndian<qint32>(1, d + 22);
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(32, d + 28);
    qToLittleEndian<quint32>(16, d + 34);
    // BMP stores dots per metre: 300 / 0.0254 is 11811 after rounding.
    qToLittleEndian<qint32>(11811, d + 38); // 300 dpi
    qToLittleEndian<qint32>(11811, d + 42);
    const quint32 pixels[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456}; // BGRA little-endian words
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<quint32>(pixels[i], d + 54 + 4 * i);
    return bmp;
}

} // namespace

TEST(HeaderFooterTable, NewTableWritesClearPensAndNoRows)
{
    const QString xml = Xml(THeaderFooterTable());
    // The search is for one plain substring, so the order of the attributes is checked along with
    // their values.
    const QString line = QStringLiteral("Color=\"536870912\" Mode=\"4\" Style=\"5\" Width=\"0\"");
    for (const char* name : {"TopLine", "LeftLine", "RightLine", "BottomLine"})
        EXPECT_TRUE(xml.contains(QStringLiteral("<%1 %2").arg(QLatin1String(name), line))) << name << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<HFRows/>"))) << xml.toStdString();
    // indexOf gives -1 for an absent name, so this order check relies on the presence checks above
    // it.
    EXPECT_LT(xml.indexOf(QStringLiteral("BottomLine")), xml.indexOf(QStringLiteral("HFRows")));
}

TEST(HeaderFooterTable, TextColumnsPensAndEmptyColumnsRoundTrip)
{
    THeaderFooterTable table {THFGetTextEvent()};
    table.TopLine = {0x0000FF, 4, psSolid, 2};
    table.BottomLine = {clWindowText, 6, psDash, 1};
    auto* row = table.AddRow();
    // The cast relies on AddRow filling a new row with text columns. The pointer stays usable
    // after another row is pushed, because Rows holds pointers and the row itself does not move.
    auto* text = static_cast<THeaderFooterTextCol*>(row->FirstCol.get());
    // Angle brackets, an ampersand and quotes would break the document if they were written
    // unescaped.
    text->SetText(QStringLiteral("Run <#TestRunNo#> & \"more\""));
    text->Font = {QStringLiteral("DejaVu Serif"), 12, true, false, true, false, 0x00FF00};
    // An emptied column must come back empty, not as the text column a new row starts with.
    row->SetThirdCol(nullptr);
    // A row made directly, without AddRow, has no columns; it must still be stored so that the row
    // count survives.
    table.Rows.push_back(std::make_unique<THeaderFooterTableRow>());

    const auto read = RoundTrip(table);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->TopLine, table.TopLine);
    EXPECT_EQ(read->BottomLine, table.BottomLine);
    EXPECT_EQ(read->LeftLine, THFPen());
    ASSERT_EQ(read->RowCount(), 2);
    const auto* readText = dynamic_cast<const THeaderFooterTextCol*>(read->GetRow(0)->FirstCol.get());
    ASSERT_TRUE(readText);
    EXPECT_EQ(readText->Text, text->Text);
    EXPECT_EQ(readText->Font, text->Font);
    EXPECT_TRUE(dynamic_cast<const THeaderFooterTextCol*>(read->GetRow(0)->SecondCol.get()));
    EXPECT_FALSE(read->GetRow(0)->ThirdCol);
    EXPECT_FALSE(read->GetRow(1)->FirstCol || read->GetRow(1)->SecondCol || read->GetRow(1)->ThirdCol);
    // An index past the last row yields null instead of failing.
    EXPECT_EQ(read->GetRow(2), nullptr);

    const THeaderFooterTextCol fresh;
    EXPECT_EQ(fresh.Font.Name, "Tahoma");
    EXPECT_EQ(fresh.Font.PointSize, 10);
    EXPECT_EQ(int32_t(fresh.Font.Color), clWindowText);
}

TEST(HeaderFooterTable, ReadsColumnKindsAndKeepsRowPlaces)
{
    TXMLDocument doc;
    // Here the root is itself the table's element, so it goes to the reader directly, unlike in
    // RoundTrip.
    const pugi::xml_node node = Parse(doc,
        "<HeaderFooterTable><HFRows>"
        "<HFRowSettings><FirstCol ColType=\"Text\"><Text>A</Text></FirstCol><SecondCol ColType=\"Picture\"/>"
        "<ThirdCol/></HFRowSettings>"
        "<Other/><HFRowSettings/></HFRows></HeaderFooterTable>");
    QString error;
    const auto table = THeaderFooterTable::CreateFromXML(node, {}, &error);
    ASSERT_TRUE(table) << error.toStdString();
    ASSERT_EQ(table->RowCount(), 3) << "a child that is no row keeps its place";
    const THeaderFooterTableRow* row = table->GetRow(0);
    EXPECT_TRUE(dynamic_cast<const THeaderFooterTextCol*>(row->FirstCol.get()));
    EXPECT_TRUE(dynamic_cast<const THeaderFooterBmpCol*>(row->SecondCol.get())) << "any other type is a picture";
    EXPECT_TRUE(dynamic_cast<const THeaderFooterBmpCol*>(row->ThirdCol.get())) << "so is a missing type";
    // A picture column without a Bitmap element is valid and holds a null image, whereas an empty
    // Bitmap element is an error, as the damaged cases below show.
    EXPECT_TRUE(static_cast<const THeaderFooterBmpCol*>(row->ThirdCol.get())->Bitmap.isNull());
    // Row 1 stands for the foreign element: it counts as a row but has no columns.
    EXPECT_FALSE(table->GetRow(1)->FirstCol);
    EXPECT_EQ(table->TopLine, THFPen()) << "a missing line keeps the default pen";

    TXMLDocument other;
    // Neither the element's name nor a missing HFRows is an error; the result is a table without
    // rows.
    const auto empty = THeaderFooterTable::CreateFromXML(Parse(other, "<Header/>"), {}, &error);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->RowCount(), 0);
}

TEST(HeaderFooterTable, DamagedElementsGiveAnErrorAndNoTable)
{
    // In order: a pen without a width, a pen colour that is no number, a font lacking colour and
    // style, a style flag that is no boolean, broken hex digits, an empty picture, and well-formed
    // hex whose bytes are no BMP.
    const char* cases[] = {
        "<HeaderFooterTable><TopLine Color=\"0\" Mode=\"4\" Style=\"5\"/></HeaderFooterTable>",
        "<HeaderFooterTable><LeftLine Color=\"x\" Mode=\"4\" Style=\"5\" Width=\"0\"/></HeaderFooterTable>",
        "<HeaderFooterTable><HFRows><HFRowSettings><FirstCol ColType=\"Text\"><Font Size=\"10\" Name=\"A\"/>"
        "</FirstCol></HFRowSettings></HFRows></HeaderFooterTable>",
        "<HeaderFooterTable><HFRows><HFRowSettings><FirstCol ColType=\"Text\"><Font Size=\"10\" Name=\"A\" "
        "Color=\"0\"><Style Bold=\"maybe\" Italic=\"False\" Underline=\"False\" StrikeOut=\"False\"/></Font>"
        "</FirstCol></HFRowSettings></HFRows></HeaderFooterTable>",
        "<HeaderFooterTable><HFRows><HFRowSettings><FirstCol ColType=\"Bitmap\"><Bitmap>$424DXY</Bitmap>"
        "</FirstCol></HFRowSettings></HFRows></HeaderFooterTable>",
        "<HeaderFooterTable><HFRows><HFRowSettings><FirstCol ColType=\"Bitmap\"><Bitmap/>"
        "</FirstCol></HFRowSettings></HFRows></HeaderFooterTable>",
        "<HeaderFooterTable><HFRows><HFRowSettings><FirstCol ColType=\"Bitmap\"><Bitmap>$00000000</Bitmap>"
        "</FirstCol></HFRowSettings></HFRows></HeaderFooterTable>",
    };
    for (const char* xml : cases) {
        // Document and error text are new for each case, so a message left by one case cannot
        // satisfy the check of the next.
        TXMLDocument doc;
        QString error;
        EXPECT_FALSE(THeaderFooterTable::CreateFromXML(Parse(doc, xml), {}, &error)) << xml;
        EXPECT_FALSE(error.isEmpty()) << xml;
    }
}

TEST(HeaderFooterTable, PicturesRoundTripWithResolutionAndOldTablesRead)
{
    QImage rgb(2, 2, QImage::Format_RGB32);
    rgb.setPixel(0, 0, qRgb(255, 0, 0));
    rgb.setPixel(1, 0, qRgb(0, 255, 0));
    rgb.setPixel(0, 1, qRgb(0, 0, 255));
    rgb.setPixel(1, 1, qRgb(10, 20, 30));
    const QString hex = EncodeHFBitmap(rgb, 300);
    EXPECT_TRUE(hex.startsWith(QStringLiteral("$")));
    EXPECT_EQ(hex.size() % 9, 0);
    // Two 24-bit pixels take 6 bytes, padded to 8 per row, so two rows and the 54 header bytes
    // make 70. Each word takes nine characters, "$" and eight digits, so the text is 162 long.
    EXPECT_EQ(hex.size() / 9, 18) << "a 70-byte 24-bit BMP is 17.5 words: the last one is padded";

    THeaderFooterTable table {THFGetTextEvent()};
    auto* row = table.AddRow();
    auto bmp = std::make_unique<THeaderFooterBmpCol>();
    bmp->SetBitmap(rgb, 300);
    // The row takes ownership, so bmp is null from here on and the picture is reached through the
    // table.
    row->SetSecondCol(std::move(bmp));
    const auto read = RoundTrip(table);
    ASSERT_TRUE(read);
    const auto* col = dynamic_cast<const THeaderFooterBmpCol*>(read->GetRow(0)->SecondCol.get());
    ASSERT_TRUE(col);
    EXPECT_EQ(col->Resolution, 300);
    ASSERT_EQ(col->Bitmap.size(), QSize(2, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(col->Bitmap.pixel(x, y), rgb.pixel(x, y)) << x << "," << y;

    // A 32-bit picture as earlier versions stored it, without its last two bytes, reads whole.
    const QByteArray bmp32 = FourPixelBmp32();
    // Filled by DecodeHFBitmap from the picture's header; the start value is not an input.
    int resolution = 0;
    const QImage old = DecodeHFBitmap(OldWayHex(bmp32), resolution);
    // 11811 dots per metre are 299.9994 per inch, so 300 comes out only if the conversion rounds.
    EXPECT_EQ(resolution, 300);
    ASSERT_EQ(old.size(), QSize(4, 1));
    // The mask leaves out the alpha byte, so only the colours are compared.
    EXPECT_EQ(old.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    // The last pixel is stored as 56 34 12 00. OldWayHex drops the final 12 00, and zeros in their
    // place turn 0x123456 into 0x003456.
    EXPECT_EQ(old.pixel(3, 0) & 0xFFFFFF, 0x003456u) << "the two lost bytes read as zeros";
    // And written anew it round-trips too.
    const QImage again = DecodeHFBitmap(EncodeHFBitmap(old, resolution), resolution);
    EXPECT_EQ(resolution, 300);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(again.pixel(x, 0) & 0xFFFFFF, old.pixel(x, 0) & 0xFFFFFF);
    // Longer data than the header states is cut.
    EXPECT_EQ(DecodeHFBitmap(OldWayHex(bmp32 + QByteArray(8, '\x7f')), resolution).size(), QSize(4, 1));
}

TEST(HeaderFooterTable, MeasuresTextsPicturesAndEmptyColumns)
{
    // One pixel is enough, since the canvas serves only as the device that fonts are measured for.
    QImage canvas(1, 1, QImage::Format_RGB32);
    THeaderFooterTextCol raw;
    raw.SetText(QStringLiteral("#PageNo# of #NoPages#"));
    EXPECT_EQ(raw.GetText(3, 7, QStringLiteral("T")), "#PageNo# of #NoPages#") << "without callback: raw";
    raw.OnGetText = [](int32_t page, int32_t pages, const QString& title, const QString& text, QString& result) {
        result = QString(text)
                     .replace(QStringLiteral("#PageNo#"), QString::number(page))
                     .replace(QStringLiteral("#NoPages#"), QString::number(pages))
            + title;
    };
    EXPECT_EQ(raw.GetText(3, 7, QStringLiteral("!")), "3 of 7!");
    // Text cannot be measured without a device and then counts as 0 high.
    EXPECT_EQ(raw.GetHeight(nullptr, 300), 0);
    EXPECT_GT(raw.GetHeight(&canvas, 300), raw.GetHeight(&canvas, 96));
    QFont font(QStringLiteral("Tahoma"));
    // 10 points at 300 dots per inch are 41.67 pixels. Adding 36, half of 72, makes the integer
    // division round: 3036 / 72 gives 42.
    font.setPixelSize((10 * 300 + 36) / 72);
    // Measuring with fixed page numbers keeps the width the same on every page, whatever number is
    // printed there.
    EXPECT_EQ(raw.GetWidth(&canvas, 300, QStringLiteral("T")),
        QFontMetrics(font, &canvas).horizontalAdvance(QStringLiteral("99 of 99T")))
        << "widths are those of page 99 of 99";

    THeaderFooterBmpCol picture;
    EXPECT_EQ(picture.GetHeight(&canvas, 300), 0);
    QImage image(40, 20, QImage::Format_RGB32);
    picture.SetBitmap(image, 96);
    // Pictures scale by target over own resolution and need no device: 40 * 300 / 96 = 125 and 20
    // * 300 / 96 = 62.5.
    EXPECT_EQ(picture.GetWidth(nullptr, 300, QString()), 125);
    EXPECT_EQ(picture.GetHeight(nullptr, 300), 62) << "62.5 rounds to even";

    THeaderFooterTable table {THFGetTextEvent()};
    table.Rows.push_back(std::make_unique<THeaderFooterTableRow>());
    EXPECT_EQ(table.GetHeight(&canvas, 300), 0) << "empty columns measure 0";
    table.GetRow(0)->SetSecondCol(THeaderFooterBmpCol::CreateCopy(picture));
    table.AddRow();
    // Row heights add up: the picture row gives 62 and the new row the height of one default text
    // line.
    EXPECT_EQ(table.GetHeight(&canvas, 300), 62 + THeaderFooterTextCol().GetHeight(&canvas, 300));
    // Without a canvas the whole table measures 0, even though its picture alone would measure 62.
    EXPECT_EQ(table.GetHeight(nullptr, 300), 0);

    const auto copy = THeaderFooterTable::CreateCopy(table);
    EXPECT_EQ(copy->GetHeight(&canvas, 300), table.GetHeight(&canvas, 300));
    // Rows are matched by identity, not by content: the copy's first row equals the table's but is
    // another object.
    table.DeleteRow(copy->GetRow(0));
    EXPECT_EQ(table.RowCount(), 2) << "a row of another table is not deleted";
    table.DeleteRow(table.GetRow(0));
    ASSERT_EQ(table.RowCount(), 1);
    // With the picture row gone, the text row has moved up to index 0.
    EXPECT_TRUE(dynamic_cast<const THeaderFooterTextCol*>(table.GetRow(0)->FirstCol.get()));
}

namespace kivo {
namespace {

TEST(HeaderFooterTable, ColumnsShareTheirRowWithoutOverlapping)
{
    // Natural widths go in and one span per column comes out, each as start and width, in the
    // order left, centre, right. A width of 0 means an absent column; an absent centre is still
    // reported at the middle, 150.
    struct Case {
        int Left, Center, Right;
        std::array<THFColumnSpan, 3> Expected;
    };
    // A row 300 wide with 10 between columns.
    const Case cases[] = {
        // Everything fits: natural places.
        {50, 60, 40, {{{0, 50}, {120, 60}, {260, 40}}}},
        // Two columns: the short one keeps its width, the long one takes the rest.
        {250, 0, 80, {{{0, 210}, {150, 0}, {220, 80}}}},
        {80, 0, 250, {{{0, 80}, {150, 0}, {90, 210}}}},
        {200, 0, 200, {{{0, 145}, {150, 0}, {155, 145}}}},
        // A long centre between short sides stays centred between them.
        {40, 280, 30, {{{0, 40}, {50, 200}, {270, 30}}}},
        // Long sides around a short centre: the centre keeps its width.
        {200, 60, 200, {{{0, 110}, {120, 60}, {190, 110}}}},
        // All long: thirds.
        {200, 200, 200, {{{0, 90}, {100, 100}, {210, 90}}}},
    };
    for (const Case& c : cases) {
        // The results follow from 300 and 10. Beside a right column of 80, the left gets 300 - 80
        // - 10 = 210; two long ones get (300 - 10) / 2 = 145. A long centre reaches equally far
        // both ways from 150, so the wider side, ending at 40, limits it to 2 * (150 - 50) = 200.
        const auto spans = HFColumnSpans(300, 10, c.Left, c.Center, c.Right);
        EXPECT_EQ(spans, c.Expected) << c.Left << " " << c.Center << " " << c.Right;
        EXPECT_LE(spans[0].X + spans[0].Width, spans[2].X);
        // An absent centre at 150 may lie inside a long side column, such as one from 0 to 210, so
        // its position is compared only when it has a width.
        if (c.Center > 0) {
            EXPECT_LE(spans[0].X + spans[0].Width, spans[1].X);
            EXPECT_LE(spans[1].X + spans[1].Width, spans[2].X);
        }
    }
}

// A text a little too wide for its column is set smaller and stays whole; a far too wide one is cut short at three
// quarters of its size.
TEST(HeaderFooterTable, ATooWideTextIsSetSmallerBeforeItIsCutShort)
{
    QImage device(10, 10, QImage::Format_RGB32);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    const QString text
        = QStringLiteral("ZEP NORIMAT KIVO 0.1.0  Test run: 1  (ABS Standard)   printing date: 16.12.2026");
    // Case widths are fractions of the measured width, so they hold for whichever font is really
    // used.
    const int natural = QFontMetrics(font, &device).horizontalAdvance(text);
    struct Case {
        const char* Name;
        int Width;
        bool Whole;
        int MaxPixels;
        int MinPixels;
    };
    // Scaling 20 pixels by nine tenths gives 18 and by four fifths 16; the upper bounds leave one
    // pixel for rounding. Half would need 10, below the floor of 15, so that text is cut.
    const Case cases[] = {
        {"fits", natural, true, 20, 20},
        {"a tenth too wide", natural * 9 / 10, true, 19, 15},
        {"a fifth too wide", natural * 4 / 5, true, 17, 15},
        {"twice too wide", natural / 2, false, 15, 15},
        {"no room", 0, false, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const THFFittedText fitted = FitHFText(font, text, c.Width, &device);
        EXPECT_EQ(fitted.Shown == text, c.Whole) << fitted.Shown.toStdString();
        EXPECT_LE(fitted.Font.pixelSize(), c.MaxPixels);
        EXPECT_GE(fitted.Font.pixelSize(), c.MinPixels);
        EXPECT_LE(QFontMetrics(fitted.Font, &device).horizontalAdvance(fitted.Shown), c.Width);
        // With no width at all even the ellipsis has no room, so its presence is checked only for
        // a positive width.
        if (!c.Whole && c.Width > 0) {
            EXPECT_TRUE(fitted.Shown.endsWith(QChar(0x2026)));
        }
    }
}

// The printed footer: a long date column never runs into "Page: x of y".
TEST(HeaderFooterTable, ALongLeftTextIsElidedBeforeThePageNumber)
{
    THeaderFooterTable table {THFGetTextEvent()};
    THeaderFooterTableRow* row = table.AddRow();
    auto* left = dynamic_cast<THeaderFooterTextCol*>(row->FirstCol.get());
    auto* right = dynamic_cast<THeaderFooterTextCol*>(row->ThirdCol.get());
    left->Text = QStringLiteral("Printed on Tuesday, 15 December 2026 at 17:10:08 by Operator1 in the laboratory");
    right->Text = QStringLiteral("Page: 1 of 1");
    QImage page(400, 40, QImage::Format_RGB32);
    // A new QImage has undefined pixels; without the fill the two pictures could differ by chance.
    page.fill(Qt::white);
    QImage rightOnly = page;
    {
        // The block ends the painter before the image is read or copied.
        QPainter painter(&page);
        DrawHeaderFooter(painter, &table, 0, 5, 400, 1, 1, QString(), 96);
    }
    // left points into the table, so clearing its text changes what the second drawing shows.
    left->Text.clear();
    {
        QPainter painter(&rightOnly);
        DrawHeaderFooter(painter, &table, 0, 5, 400, 1, 1, QString(), 96);
    }
    // Where the page number stands, the full footer looks as the page number alone; the left text shows too.
    const int rightWidth = right->GetWidth(&page, 96, QString());
    // The strip compared is the page number plus 4 pixels to its left, so a left text running
    // close up to it would show as well.
    EXPECT_EQ(page.copy(400 - rightWidth - 4, 0, rightWidth + 4, 40),
        rightOnly.copy(400 - rightWidth - 4, 0, rightWidth + 4, 40));
    // The comparison above would also pass if the left text were not drawn at all, so some dark
    // pixel must appear in the first 50 columns.
    bool leftInk = false;
    for (int x = 0; x < 50 && !leftInk; ++x)
        for (int y = 0; y < 40 && !leftInk; ++y)
            leftInk = qGray(page.pixel(x, y)) < 128;
    EXPECT_TRUE(leftInk);
}

} // namespace
} // namespace kivo
