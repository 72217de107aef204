/*
 * Checks print output by probing pixels: controls, group boxes and chart legends are drawn into
 * images, and the tests count dark or coloured pixels where text, pictures and rules must land.
 * Expected positions are computed from the same metrics and font widths, so they follow the font
 * in use. Single controls and sections are tested first, then the pager that spreads sections over
 * pages, then a whole panel. TFakePageSink stands in for the printer and records the parts, page
 * titles and refusals that the assertions read. It is also the global printer while it lives, so a
 * test that expects none must let it go out of scope first.
 */
#include "core/widgets/PanelPrint.h"
#include "core/widgets/ZEPGuiComponents.h"
#include "tests/support/FakePageSink.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace {

// Splits at half brightness by qGray's weights. Red weighs 255 * 11 / 32 = 87 and counts as dark
// like text, while yellow weighs 215 and does not. The legend tests need this to find text beside
// yellow pictures.
bool IsDark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// The area is clipped to the image, so callers may pass a rectangle that runs past the right edge,
// such as one 1600 wide that starts behind a title. An area wholly outside gives 0.
int DarkPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += IsDark(image, x, y);
    return n;
}

// Counts exact matches only, so a blended or smoothed pixel at a picture's edge would be missed.
// The tests use that to prove a picture's exact size.
int PixelsOf(const QImage& image, const QRect& area, QColor color)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += QColor(image.pixel(x, y)) == color;
    return n;
}

// The leftmost dark pixel in the rows, -1 when there is none.
int FirstDarkColumn(const QImage& image, int top, int bottom, int fromX)
{
    // Columns are the outer loop, so the first hit is the leftmost in any of the rows. bottom is
    // exclusive, and top and bottom must lie within the image because nothing is clipped here.
    for (int x = fromX; x < image.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (IsDark(image, x, y))
                return x;
    return -1;
}

QPixmap SolidPixmap(int w, int h, QColor color)
{
    QPixmap pixmap(w, h);
    pixmap.fill(color);
    return pixmap;
}

// Every row of the section tells its own number through its colour.
QImage NumberedRows(int width, int height)
{
    // Format_RGB32 stores one QRgb per pixel, which is what allows a whole scan line to be filled
    // directly below. Red holds the low byte of the row number, green the high byte, and blue is a
    // fixed 7 as a marker: row 300 becomes (44, 1, 7).
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), width, qRgb(y % 256, y / 256, 7));
    return image;
}

// Reverses NumberedRows from the first pixel of the row: (44, 1, 7) gives 44 + 256 = 300. A row
// without the blue marker, such as white paper with blue 255, gives -1 and so cannot pass for a
// section row.
int RowNumber(const QImage& image, int y)
{
    const QRgb p = image.pixel(0, y);
    return qBlue(p) == 7 ? qRed(p) + 256 * qGreen(p) : -1;
}

// Takes font, resolution and width from the panel itself, so a test can compute the positions a
// print of that panel must use by naming just the target resolution and page width.
TPanelPrintMetrics ScreenMetrics(const QWidget& panel, int targetPpi, int pageWidth)
{
    return PanelPrintMetrics(panel.font(), targetPpi, panel.logicalDpiY(), pageWidth, panel.width(), false);
}

} // namespace

TEST(PanelPrint, WrapsWithARealFont)
{
    // A pixel size keeps the text widths independent of the screen's resolution.
    QFont font("DejaVu Sans");
    font.setPixelSize(13);
    // The width admits "alpha b" but not all of "beta", so the break goes back to the blank. The
    // blank stays at the end of the first line, and a carriage return marks the break.
    EXPECT_EQ(WrapTextToWidth("alpha beta", font, GetTextWidth("alpha b", font)), "alpha \rbeta");

    const QString text = "Measurement of the plate with an overlongwordthatnolinecanhold, then more words.";
    for (int width : {40, 90, 160}) {
        const QStringList lines = SplitTextToLines(text, font, width);
        // Joining the lines without a separator must give the text back, so wrapping may neither
        // drop blanks nor add characters, even where it splits the overlong word.
        EXPECT_EQ(lines.join(QString()), text) << width;
        // No line is more than one character wider than the width.
        for (const QString& line : lines)
            EXPECT_LT(GetTextWidth(line.chopped(1), font), width) << line.toStdString() << " at " << width;
        // A rough lower bound on the line count, half of what the text would need if each
        // character were as wide as an x. The 80 characters with an x of 8 pixels and a width of
        // 160 must give more than 80 * 8 / 160 / 2 = 2 lines.
        EXPECT_GT(lines.size(), text.size() * GetTextWidth("x", font) / width / 2) << width;
    }
}

TEST(PanelPrint, RendersSingleControls)
{
    QWidget panel;
    panel.resize(400, 300);
    // Page and panel are both 400 wide, so nothing is stretched sideways and the widths in the
    // cases can be compared directly.
    const TPanelPrintMetrics m = ScreenMetrics(panel, 96, 400);
    const int lh = m.LineHeight;
    ASSERT_GT(lh, 0);
    const QFontMetrics fm(m.Font);

    auto* left = new QLabel("Hello", &panel);
    auto* right = new QLabel("Hi", &panel);
    right->setAlignment(Qt::AlignRight);
    auto* blank = new QLabel("  ", &panel);
    auto* centred = new QLineEdit("a b", &panel);
    centred->setAlignment(Qt::AlignHCenter);
    auto* field = new TZEPNumberEntryField(&panel);
    field->SetValue(12);
    auto* button = new QPushButton("OK", &panel);
    auto* wrapped = new QLabel("alpha beta", &panel);
    // The run's comment and audit trail are memos: every line of them prints, long ones wrapped.
    auto* memo = new QPlainTextEdit(QStringLiteral("12.03 Operator1 opened\n12.04 Operator1 signed"), &panel);
    auto* wrappedMemo = new QPlainTextEdit(QStringLiteral("alpha beta"), &panel);
    auto* blankMemo = new QPlainTextEdit(QStringLiteral(" "), &panel);

    // One control with the width it may use and the expected outcome: the x position returned for
    // what follows, and the number of text lines by which y advances.
    struct Case {
        QWidget* control;
        int width;
        int right; // the result
        int lines;
    };
    // All cases start at x = 10. Printed text returns its right end plus the gap; blank text and
    // the button return 10 and take no line. Right-aligned text ends 6 pixels before the width's
    // end. Centred text starts at 10 + (200 - w) / 2 and so ends at 10 + (200 + w) / 2. Wrapped
    // text returns the end of its widest line, with the trailing blank of "alpha " counted.
    const Case cases[] = {
        {left, 200, 10 + fm.horizontalAdvance("Hello") + m.Gap, 1},
        {right, 200, 10 + 200 - 6 + m.Gap, 1},
        {blank, 200, 10, 0},
        {centred, 200, 10 + (200 + fm.horizontalAdvance("a b")) / 2 + m.Gap, 1},
        {field, 200, 10 + fm.horizontalAdvance(field->text()) + m.Gap, 1}, // left, whatever it shows on screen
        {button, 200, 10, 0},
        {wrapped, fm.horizontalAdvance("alpha b"), 10 + fm.horizontalAdvance("alpha ") + m.Gap, 2},
        {memo, 300,
            10
                + std::max(
                    fm.horizontalAdvance("12.03 Operator1 opened"), fm.horizontalAdvance("12.04 Operator1 signed"))
                + m.Gap,
            2},
        {wrappedMemo, fm.horizontalAdvance("alpha b"), 10 + fm.horizontalAdvance("alpha ") + m.Gap, 2},
        {blankMemo, 200, 10, 0},
    };
    for (const Case& c : cases) {
        const QString name = c.control->metaObject()->className();
        // The bitmap is just 5 high and y starts at 4, so any printed line would have to make it
        // grow. In the measuring pass y must still advance by the lines, yet the bitmap keeps its
        // height and stays white.
        TZEPBitmap measured(400, 5);
        measured.fill(Qt::white);
        int y = 4;
        EXPECT_EQ(RenderControlForPrint(measured, 10, y, true, c.control, c.width, m), c.right) << name.toStdString();
        EXPECT_EQ(y, 4 + c.lines * lh) << name.toStdString();
        EXPECT_EQ(measured.height(), 5) << "measuring draws nothing";
        EXPECT_EQ(DarkPixels(measured, measured.rect()), 0);

        // The drawing pass must return the same x as the measuring pass, since a layout measured
        // first would otherwise not match what is drawn. Here the bitmap grows to the end of the
        // last line, 4 + lines * lh, and keeps its 5 rows when nothing prints.
        TZEPBitmap drawn(400, 5);
        drawn.fill(Qt::white);
        y = 4;
        EXPECT_EQ(RenderControlForPrint(drawn, 10, y, false, c.control, c.width, m), c.right) << name.toStdString();
        EXPECT_EQ(drawn.height(), c.lines ? 4 + c.lines * lh : 5) << name.toStdString();
        EXPECT_EQ(DarkPixels(drawn, drawn.rect()) > 0, c.lines > 0) << name.toStdString();
    }
}

TEST(PanelPrint, PicturesScaleWithThePageAndTaggedOnesCanBeLeftOut)
{
    QWidget panel;
    panel.resize(200, 100);
    auto* picture = new QLabel(&panel);
    picture->setPixmap(SolidPixmap(20, 10, Qt::red));
    picture->setProperty("tag", 1);

    // The width scale is 800 / 200 = 4, so the 20 x 10 picture becomes 80 x 40. Its right end is
    // 30 + 80 plus the gap, y goes from 5 to 45, and the section grows from 10 to 45 rows.
    TPanelPrintMetrics m = ScreenMetrics(panel, 96, 800); // four times as wide as the panel
    TZEPBitmap section(800, 10);
    section.fill(Qt::white);
    int y = 5;
    EXPECT_EQ(RenderControlForPrint(section, 30, y, false, picture, 100, m), 30 + 80 + m.Gap);
    EXPECT_EQ(y, 45);
    EXPECT_EQ(section.height(), 45);
    // The same count over the whole section and over the expected rectangle proves both the size
    // and the place: no red pixel lies outside.
    EXPECT_EQ(PixelsOf(section, section.rect(), Qt::red), 80 * 40);
    EXPECT_EQ(PixelsOf(section, QRect(30, 5, 80, 40), Qt::red), 80 * 40);

    // With the omission on, the tagged picture takes no room at all: x comes back as the 30 passed
    // in and y stays at 5.
    m.OmitTaggedPictures = true;
    y = 5;
    EXPECT_EQ(RenderControlForPrint(section, 30, y, true, picture, 100, m), 30);
    EXPECT_EQ(y, 5);
}

TEST(PanelPrint, PagerStacksSectionsAndStartsNewPages)
{
    TFakePageSink sink(400, 300);
    // The caller makes the first page bitmap and hands it to the pager. Here it is a whole page of
    // 300 rows, as nothing has been placed on the sink yet.
    TPanelPager pager(sink, ptPrinter, "Protocol Information", 2.0, 20, CreatePrintPartBitmap(&sink, 0, ptPrinter));
    QImage a(400, 100, QImage::Format_RGB32), b(400, 50, QImage::Format_RGB32), c(400, 200, QImage::Format_RGB32);
    a.fill(Qt::red);
    b.fill(Qt::blue);
    c.fill(Qt::green);
    EXPECT_EQ(pager.Place(a), prPlaced);
    EXPECT_EQ(pager.Place(b), prPlaced);
    // Two sections are placed but nothing has reached the sink: the pager holds a page back until
    // a section no longer fits or Finish is called.
    EXPECT_TRUE(sink.Parts.empty());
    EXPECT_EQ(pager.Place(c), prPlaced); // 160 + 200 exceeds the page
    EXPECT_EQ(pager.Finish(false), prPlaced);

    ASSERT_EQ(sink.Parts.size(), 2u);
    const auto& first = sink.Parts[0];
    EXPECT_TRUE(first.ClosePage);
    // The page left behind by the overflow counts as used to its full 300 rows, although its
    // sections end at 160. The last page reports just the 200 rows filled, and Finish(false)
    // leaves it open for another print object.
    EXPECT_EQ(first.UsedHeight, 300);
    EXPECT_DOUBLE_EQ(first.Scale, 2.0);
    EXPECT_EQ(PixelsOf(first.Bitmap, QRect(0, 0, 400, 100), Qt::red), 400 * 100);
    // Sections on one page are 10 rows apart: red fills 0 to 99, the gap 100 to 109, and blue 110
    // to 159.
    EXPECT_EQ(PixelsOf(first.Bitmap, QRect(0, 100, 400, 10), Qt::white), 400 * 10);
    EXPECT_EQ(PixelsOf(first.Bitmap, QRect(0, 110, 400, 50), Qt::blue), 400 * 50);
    EXPECT_EQ(PixelsOf(first.Bitmap, QRect(0, 160, 400, 140), Qt::white), 400 * 140);
    const auto& last = sink.Parts[1];
    EXPECT_FALSE(last.ClosePage);
    EXPECT_EQ(last.UsedHeight, 200);
    EXPECT_EQ(last.Page, 1);
    EXPECT_EQ(PixelsOf(last.Bitmap, QRect(0, 0, 400, 200), Qt::green), 400 * 200);
    EXPECT_EQ(sink.PageTitles, QStringList({"Protocol Information", "Protocol Information"}));
}

TEST(PanelPrint, SectionTallerThanAPageIsCutBetweenLines)
{
    TFakePageSink sink(50, 300);
    // A page of 300 holds 15 lines of 20, but the cut falls 10 rows higher, at 290, and not at the
    // page's end.
    const int lh = 20, cut = 15 * 20 - 10;
    TPanelPager pager(sink, ptPrinter, "Hidden Parameters", 1.0, lh, CreatePrintPartBitmap(&sink, 0, ptPrinter));
    const QImage tall = NumberedRows(50, 700);
    EXPECT_EQ(pager.Place(tall), prPlaced);
    EXPECT_EQ(pager.Finish(true), prPlaced);

    ASSERT_EQ(sink.Parts.size(), 3u);
    // Two full cuts and the rest: 290 + 290 + 120 = 700.
    const int used[] = {cut, cut, 700 - 2 * cut};
    // Runs on across the three parts, so a row lost or repeated at a page change shows up at the
    // first row after it.
    int expectedRow = 0;
    for (int i = 0; i < 3; ++i) {
        const auto& part = sink.Parts[i];
        EXPECT_EQ(part.Page, i);
        EXPECT_EQ(part.UsedHeight, used[i]);
        EXPECT_TRUE(part.ClosePage);
        // Every row of the section once, in order: nothing lost or repeated at a cut.
        for (int y = 0; y < part.UsedHeight; ++y)
            ASSERT_EQ(RowNumber(part.Bitmap, y), expectedRow++) << "part " << i << " row " << y;
    }
    EXPECT_EQ(expectedRow, 700);
}

TEST(PanelPrint, EmptyRestOfAPageIsNotHandedOver)
{
    TFakePageSink sink(50, 300);
    int position = 0, page = 0;
    // Another print object already used 200 of the first page.
    ASSERT_EQ(
        sink.AddPrintPart(std::make_unique<TZEPBitmap>(50, 200), "Microplate View", position, page, 1, false, 200),
        prPlaced);
    // The first page has 300 - 200 = 100 rows left, and the bitmap is made just that high.
    auto rest = CreatePrintPartBitmap(&sink, 0, ptPrinter);
    ASSERT_EQ(rest->height(), 100);
    TPanelPager pager(sink, ptPrinter, "Protocol Information", 1.0, 20, std::move(rest));
    // 150 rows do not fit into the 100 left, so the section moves to a new page. The unused bitmap
    // is dropped: handing it over would add a third part and put this title on the first page too.
    EXPECT_EQ(pager.Place(NumberedRows(50, 150)), prPlaced);
    EXPECT_EQ(pager.Finish(false), prPlaced);
    ASSERT_EQ(sink.Parts.size(), 2u);
    EXPECT_EQ(sink.Parts[1].Page, 1);
    EXPECT_EQ(sink.Parts[1].UsedHeight, 150);
    EXPECT_EQ(sink.Parts[1].Bitmap.height(), 300);
    EXPECT_EQ(sink.PageTitles, QStringList({"Microplate View", "Protocol Information"}));
}

TEST(PanelPrint, PageLimitStopsTheRendering)
{
    TFakePageSink sink(50, 300);
    sink.PageLimit = 2;
    TPanelPager pager(sink, ptPrinter, "21 CFR Part 11", 1.0, 20, CreatePrintPartBitmap(&sink, 0, ptPrinter));
    // At 290 rows a page, 1000 rows need four pages. The sink takes two and refuses the third, and
    // Place reports that at once instead of going on to the fourth.
    EXPECT_EQ(pager.Place(NumberedRows(50, 1000)), prPageLimit);
    EXPECT_EQ(sink.Parts.size(), 2u);
    EXPECT_EQ(sink.Refused, 1);
    // The first, empty bitmap, then one per page: none after the refusal.
    EXPECT_EQ(sink.BitmapsMade, 4);
}

namespace {

// Two group boxes as the protocol panel shows them.
class ProtocolPanel : public ::testing::Test {
protected:
    // Labels at x = 10 and values at x = 150 with the same y form one printed row. The panel is
    // never shown, so isVisible() is false for all its controls; just an explicit hide() sets
    // apart those to be left out.
    void SetUp() override
    {
        panel.resize(400, 400);
        // The blanks around the title must not be printed: the test below expects "Measurement:"
        // with a colon added.
        measurement = new QGroupBox(" Measurement ", &panel);
        measurement->setGeometry(0, 0, 400, 150);
        label(measurement, "Plate name:", 10, 20);
        label(measurement, "Plate 1", 150, 20);
        label(measurement, "Cycles:", 10, 50);
        auto* cycles = new TZEPNumberEntryField(measurement);
        cycles->SetAllowFloat(false);
        cycles->SetValue(12);
        cycles->move(150, 50);
        label(measurement, "Picture:", 10, 80);
        picture = new QLabel(measurement);
        picture->setPixmap(SolidPixmap(40, 20, Qt::red));
        picture->move(150, 80);
        picture->setProperty("tag", 1);
        // Hidden controls are left out.
        label(measurement, "Hidden", 150, 120)->hide();

        optics = new QGroupBox("Optic settings", &panel);
        optics->setGeometry(0, 160, 400, 200);
        grid = new QTableWidget(3, 2, optics);
        grid->move(10, 20);
        // On a grid this tag selects the column alignment, whereas on a picture it marks one that
        // may be omitted.
        grid->setProperty("tag", 1);
        const char* cells[3][2] = {{"Filter", "Gain"}, {"485", "80"}, {"520", "95"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                grid->setItem(r, c, new QTableWidgetItem(cells[r][c]));
        label(optics, "Flashes:", 10, 150);
        label(optics, "20", 150, 150);

        // Empty group boxes and hidden ones print nothing.
        new QGroupBox("Empty", &panel);
        (new QGroupBox("Hidden", &panel))->hide();
    }

    // Returns the label so that a caller can go on with it, as SetUp does to hide one. The parent
    // owns it.
    static QLabel* label(QWidget* parent, const QString& text, int x, int y)
    {
        auto* l = new QLabel(text, parent);
        l->move(x, y);
        return l;
    }

    // Owns the controls that the pointers below refer to, through Qt's parent and child relation,
    // so there is nothing to delete.
    QWidget panel;
    QGroupBox* measurement = nullptr;
    QGroupBox* optics = nullptr;
    QLabel* picture = nullptr;
    QTableWidget* grid = nullptr;
};

} // namespace

TEST_F(ProtocolPanel, RendersGroupBoxesInReadingOrderOntoOnePage)
{
    TFakePageSink sink(1600, 4000);
    ASSERT_EQ(PrintGroupBoxPanel(&sink, &panel, false, ptPrinter, "Protocol Information", true), prPlaced);
    ASSERT_EQ(sink.Parts.size(), 1u);
    const auto& part = sink.Parts[0];
    EXPECT_EQ(part.Title, "Protocol Information");
    EXPECT_TRUE(part.ClosePage);

    // These metrics must equal the ones the print used, with 300 pixels per inch and a page width
    // of 1600. The sections rendered from them are then compared pixel by pixel with the printed
    // page.
    const TPanelPrintMetrics m = ScreenMetrics(panel, 300, 1600);
    EXPECT_DOUBLE_EQ(part.Scale, m.Scale);
    const TZEPBitmap first = RenderGroupBoxSection(measurement, m, 1600);
    const TZEPBitmap second = RenderGroupBoxSection(optics, m, 1600);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(part.UsedHeight, first.height() + 10 + second.height());
    // QImage compares unequal when the formats differ, so the section is converted to the page's
    // format first.
    EXPECT_EQ(part.Bitmap.copy(0, 0, 1600, first.height()), first.convertToFormat(part.Bitmap.format()));
    EXPECT_EQ(
        part.Bitmap.copy(0, first.height() + 10, 1600, second.height()), second.convertToFormat(part.Bitmap.format()));

    // The bold title alone on the first line.
    const int lh = m.LineHeight;
    QFont bold = m.Font;
    bold.setBold(true);
    const int titleWidth = GetTextWidth("Measurement:", bold);
    EXPECT_GT(DarkPixels(first, QRect(0, 0, titleWidth, lh)), titleWidth);
    EXPECT_EQ(DarkPixels(first, QRect(titleWidth + 2, 0, 1600, lh)), 0);
    EXPECT_GT(titleWidth, GetTextWidth("Measurement:", m.Font));

    // Three rows beside the label column; the picture stretched by the page's width scale in the third.
    const int valueLeft = GetTextWidth("Plate name:", m.Font) + m.Gap;
    // "Plate name:" is the widest label, so it sets where the value column starts. Rows begin at
    // this height below the title and are one line high unless a picture needs more.
    const int row = PanelFirstRowTop(lh);
    // 1600 / 400 = 4 stretches the 40 x 20 picture to 160 x 80. It makes the third row 80 high,
    // which is why the section ends at row + 2 * lh + 80.
    EXPECT_EQ(PixelsOf(first, first.rect(), Qt::red), 160 * 80);
    EXPECT_EQ(PixelsOf(first, QRect(valueLeft, row + 2 * lh, 160, 80), Qt::red), 160 * 80);
    EXPECT_EQ(first.height(), row + 2 * lh + 80);
    EXPECT_GT(DarkPixels(first, QRect(valueLeft, row + lh, 200, lh)), 0) << "the entry field's number";
    EXPECT_EQ(DarkPixels(first, QRect(valueLeft - m.Gap, row, m.Gap, 3 * lh)), 0);

    // The grid faces an empty value; its rules are grey between the rows and columns.
    const QFontMetrics fm(m.Font);
    auto widest = [&fm](std::initializer_list<const char*> texts) {
        int w = 0;
        for (const char* t : texts)
            w = std::max(w, fm.horizontalAdvance(t));
        return w;
    };
    // A column is as wide as its widest cell plus the margin, and a rule takes the first pixel of
    // the next column or row. So the vertical rule stands at x = w0, and none may appear at w0 +
    // w1, where the grid ends.
    const int w0 = widest({"Filter", "485", "520"}) + m.CellMargin;
    const int w1 = widest({"Gain", "80", "95"}) + m.CellMargin;
    const int rowHeight = lh + m.CellMargin;
    const QColor grey = ToQColor(clGray);
    EXPECT_EQ(PixelsOf(second, QRect(w0, row, 1, 3 * rowHeight), grey), 3 * rowHeight);
    EXPECT_EQ(PixelsOf(second, QRect(0, row + rowHeight, w0 + w1, 1), grey), w0 + w1);
    EXPECT_EQ(PixelsOf(second, QRect(0, row + 2 * rowHeight, w0 + w1, 1), grey), w0 + w1);
    EXPECT_EQ(PixelsOf(second, QRect(w0 + w1, row, 1, 3 * rowHeight), grey), 0) << "no outer rule";
    EXPECT_GT(DarkPixels(second, QRect(0, row, w0 + w1, 3 * rowHeight)), 0);
    // The first column of a grid tagged 1 is left-aligned, the others centred.
    const int inset = m.CellMargin / 2;
    // The search starts one row below the rule so that the rule cannot be taken for text. The 3
    // pixels of tolerance allow for the blank edge inside the first glyph.
    const int first485 = FirstDarkColumn(second, row + rowHeight + 1, row + 2 * rowHeight, 0);
    EXPECT_GE(first485, inset);
    EXPECT_LE(first485, inset + 3);
    const int first80 = FirstDarkColumn(second, row + rowHeight + 1, row + 2 * rowHeight, w0 + 1);
    // Centring splits the free room in two: a column 60 wide with a text of 20 starts it 20 pixels
    // after w0.
    const int centred80 = w0 + (w1 - fm.horizontalAdvance("80")) / 2;
    EXPECT_GE(first80, centred80);
    EXPECT_LE(first80, centred80 + 3);
    // The flashes row follows below the grid.
    EXPECT_EQ(second.height(), row + 3 * rowHeight + lh);
    EXPECT_GT(DarkPixels(second, QRect(0, row + 3 * rowHeight, 1600, lh)), 0);
}

TEST_F(ProtocolPanel, OmitsTaggedPicturesAndStopsAtThePageLimit)
{
    {
        TFakePageSink sink(1600, 4000);
        // The third argument leaves out tagged pictures, so no red may remain. The last one keeps
        // the page open, as Finish(false) does for the pager.
        ASSERT_EQ(PrintGroupBoxPanel(&sink, &panel, true, ptPrinter, "Protocol Information", false), prPlaced);
        ASSERT_EQ(sink.Parts.size(), 1u);
        EXPECT_EQ(PixelsOf(sink.Parts[0].Bitmap, sink.Parts[0].Bitmap.rect(), Qt::red), 0);
        EXPECT_FALSE(sink.Parts[0].ClosePage);
    }
    {
        // A page that holds one section: the second one needs a page that the printer refuses.
        const TPanelPrintMetrics m = ScreenMetrics(panel, 300, 1600);
        // After the first section and the gap of 10 rows, 10 rows remain, too few for the second
        // section. It asks for a second page, which the limit of 1 refuses, and the first page
        // stays printed.
        TFakePageSink sink(1600, RenderGroupBoxSection(measurement, m, 1600).height() + 20);
        sink.PageLimit = 1;
        EXPECT_EQ(PrintGroupBoxPanel(&sink, &panel, false, ptPrinter, "Protocol Information", true), prPageLimit);
        EXPECT_EQ(sink.Parts.size(), 1u);
        EXPECT_EQ(sink.Refused, 1);
    }
    {
        TFakePageSink sink(1600, 4000);
        // Both sections fit on one page, so the refusal comes just when that page is handed over
        // at the end. The result must still be prPageLimit.
        sink.PageLimit = 0;
        EXPECT_EQ(PrintGroupBoxPanel(&sink, &panel, false, ptPrinter, "Protocol Information", true), prPageLimit);
        EXPECT_EQ(sink.Refused, 1) << "the last page was refused";
    }
    TFakePageSink noArea(0, 0);
    EXPECT_EQ(PrintGroupBoxPanel(&noArea, &panel, false, ptPrinter, "Protocol Information", true), prNothingToPrint);
    EXPECT_EQ(PrintGroupBoxPanel(nullptr, &panel, false, ptPrinter, "Protocol Information", true), prNothingToPrint);
}

TEST(PrinterLayer, GlobalGetterAndTargets)
{
    // Holds only while no sink is alive. The inner scope below ends the sink's life, and the last
    // check shows that the global pointer is cleared with it.
    EXPECT_EQ(GetZEPPrinter(), nullptr);
    EXPECT_GT(GetTargetPixelsPerInch(ptPrinter), 0) << "the screen's without a printer layer";
    EXPECT_EQ(CreatePrintPartBitmap(nullptr, 0, ptPrinter), nullptr);
    {
        TFakePageSink sink(100, 200);
        EXPECT_EQ(GetZEPPrinter(), &sink);
        EXPECT_EQ(GetTargetPixelsPerInch(ptPDF), 300);
        EXPECT_EQ(GetTargetPixelsPerInch(7), 96) << "any other target counts as the screen";
        int position = 0, page = 0;
        EXPECT_EQ(sink.AddPrintPart(nullptr, "x", position, page, 1, false, 0), prNothingToPrint);
        // Titles of parts on one page are joined; a closed page sends the next part to a new one.
        EXPECT_EQ(
            sink.AddPrintPart(CreatePrintPartBitmap(&sink, 0, ptPrinter), "A", position, page, 1, false, 50), prPlaced);
        // 50 of 200 rows are used, so 150 remain. The second argument is the height needed: 151 is
        // one row too many, and the bitmap for a whole new page comes back instead.
        EXPECT_EQ(CreatePrintPartBitmap(&sink, 0, ptPrinter)->height(), 150);
        EXPECT_EQ(CreatePrintPartBitmap(&sink, 151, ptPrinter)->height(), 200);
        EXPECT_EQ(sink.AddPrintPart(std::make_unique<TZEPBitmap>(100, 60), "B", position, page, 1, true, 60), prPlaced);
        // position is set by the call to the row where the part was put: B follows the 50 rows
        // used by A.
        EXPECT_EQ(position, 50);
        EXPECT_EQ(
            sink.AddPrintPart(std::make_unique<TZEPBitmap>(100, 10), "C", position, page, 1, false, 10), prPlaced);
        EXPECT_EQ(page, 1);
        EXPECT_EQ(sink.PageTitles, QStringList({"A / B", "C"}));
    }
    EXPECT_EQ(GetZEPPrinter(), nullptr);
}

namespace {

// Three legend entries, each a yellow picture at x = 5 with its caption at x = 30 on the same
// height. Yellow does not count as dark, so a search for dark pixels finds the text and the frame
// but not the pictures.
class LegendPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel.resize(300, 100);
        const char* captions[] = {"Raw data", "Blank corrected", "Mean"};
        for (int i = 0; i < 3; ++i) {
            auto* l = new QLabel(captions[i], &panel);
            QFont f("DejaVu Sans");
            f.setPointSize(9);
            l->setFont(f);
            l->move(30, 10 + 20 * i);
            auto* p = new QLabel(&panel);
            p->setPixmap(SolidPixmap(16, 16, Qt::yellow));
            p->move(5, 10 + 20 * i);
        }
        // 9 points at scale 1.5 give 14 points, at the screen's resolution.
        font = QFont("DejaVu Sans");
        // Converts points to pixels, as there are 72 points to an inch: at 96 dots per inch, 14 *
        // 96 / 72 = 18.67 rounds to 19.
        font.setPixelSize(int(std::nearbyint(14 * panel.logicalDpiY() / 72.0)));
        h = QFontMetrics(font).height();
    }

    QWidget panel;
    QFont font; // the legend's font at scale 1.5
    int h = 0; // its line height
};

} // namespace

TEST_F(LegendPanel, HeightsTextStartAndFrame)
{
    const int width = 400;
    // Index -1 asks for all entries. The height is the title line and three entries of h + 1 each,
    // plus half a line below: with h = 20 that is 84 + 10 = 94. Index 1 gives the title and one
    // entry, 42 + 10 = 52.
    auto all = CreateLegendBitmap(&panel, width, false, {}, -1, 1.5);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->format(), QImage::Format_RGB16);
    EXPECT_EQ(all->width(), width);
    EXPECT_EQ(all->height(), (h + 1) * 4 + h / 2);
    EXPECT_EQ(CreateLegendBitmap(&panel, width, false, {}, 1, 1.5)->height(), 2 * h + 2 + h / 2);

    // Pictures fill (5, y + 1) to (H + 3, y + H - 1) of each line; the text starts behind them.
    const int y = h + 2;
    EXPECT_EQ(PixelsOf(*all, QRect(5, y + 1, h - 2, h - 2), Qt::yellow), (h - 2) * (h - 2));
    EXPECT_EQ(PixelsOf(*all, all->rect(), Qt::yellow), 3 * (h - 2) * (h - 2));
    // The search starts at x = 3 to step over the frame's left edge at x = 1, which is dark in
    // these rows too.
    const int withPictures = FirstDarkColumn(*all, y, y + h, 3);
    EXPECT_GE(withPictures, h + 5);
    EXPECT_LE(withPictures, h + 8);

    // Without pictures their column is given up, and the text moves left to x = 5.
    auto textOnly = CreateLegendBitmap(&panel, width, true, {}, -1, 1.5);
    EXPECT_EQ(PixelsOf(*textOnly, textOnly->rect(), Qt::yellow), 0);
    const int withoutPictures = FirstDarkColumn(*textOnly, y, y + h, 3);
    EXPECT_GE(withoutPictures, 5);
    EXPECT_LE(withoutPictures, 8);

    // The frame runs from (1, H / 2) to the last pixel; " Legend: " interrupts its top edge.
    const int H2 = h / 2, bottom = all->height() - 1;
    for (const QPoint& p : {QPoint(1, H2), QPoint(width - 1, bottom), QPoint(1, bottom), QPoint(width - 1, H2),
             QPoint(1, bottom / 2), QPoint(width - 1, bottom / 2), QPoint(width / 2, bottom)})
        EXPECT_TRUE(IsDark(*all, p.x(), p.y())) << p.x() << "," << p.y();
    EXPECT_FALSE(IsDark(*all, 0, bottom));
    const int legendEnd = 5 + GetTextWidth(" Legend: ", font);
    // The title's glyphs may themselves darken this row, so the test asks for fewer dark pixels
    // than a full line and not for none. Right of the title the line must be unbroken.
    EXPECT_LT(DarkPixels(*all, QRect(5, H2, legendEnd - 5, 1)), legendEnd - 5);
    EXPECT_EQ(DarkPixels(*all, QRect(legendEnd + 1, H2, width - 2 - legendEnd, 1)), width - 2 - legendEnd);
    EXPECT_GT(DarkPixels(*all, QRect(5, 0, legendEnd - 5, h)), 0);

    EXPECT_EQ(CreateLegendBitmap(&panel, 0, false, {}, -1, 1.5), nullptr);
}

TEST_F(LegendPanel, CallbackTextsAndLongTextsGrowTheBitmap)
{
    const int width = 400;
    QStringList asked;
    const QString longText = "first line\rthen a text with blanks that is far too long for one line of the "
                             "legend and anendlesswordthatdoesnotfitanywhereatallinthislegend";
    // Covers three kinds of answer: a long text with its own line break, a blank one and a short
    // one. It also records each caption asked for, so asking twice or in another order fails the
    // test.
    auto callback = [&](const QString& caption) {
        asked << caption;
        return caption == "Mean" ? longText : caption == "Raw data" ? QString("  ") : QString("blank wells");
    };
    auto legend = CreateLegendBitmap(&panel, width, false, callback, -1, 1.5);
    ASSERT_TRUE(legend);
    EXPECT_EQ(asked, QStringList({"Raw data", "Blank corrected", "Mean"}));

    // Leaves h + 5 pixels free on both sides; on the left that is the room of the picture.
    const int maxWidth = width - 2 * (h + 5);
    const QStringList mean = BreakLegendText("Mean: " + longText, FontTextMeasure(font), maxWidth);
    ASSERT_GE(mean.size(), 4);
    EXPECT_EQ(mean[0], "Mean: first line");
    // The short text must stay on one line, since the height below adds extra lines for "Mean"
    // alone.
    EXPECT_EQ(BreakLegendText("Blank corrected: blank wells", FontTextMeasure(font), maxWidth).size(), 1);
    EXPECT_EQ(legend->height(), (h + 1) * 4 + h / 2 + (int(mean.size()) - 1) * (h + 1));
    // Every line is drawn: the last one of the long text sits in the last line before the frame's bottom.
    const int lastLine = h + 2 + (2 + int(mean.size()) - 1) * (h + 1);
    // "Mean" is the third entry, so its last line is 2 + size - 1 lines below the first entry's
    // top at h + 2. With h = 20 and 4 lines that is 22 + 5 * 21 = 127, in a bitmap 157 high.
    EXPECT_GT(DarkPixels(*legend, QRect(h + 5, lastLine, width - 2 * (h + 5), h)), 0);
}
