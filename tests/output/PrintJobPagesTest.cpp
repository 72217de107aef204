/*
 * Checks how a print job spreads part images over pages and writes them as preview, PDF and HTML.
 * Most tests follow one path: set up page settings and a fake printer, add parts to a
 * TPrintJobPages, render, then measure the pixels, text or files that come out. The page setup and
 * the printer are shared state outside the job, so the guard is declared before the printer and is
 * destroyed after it. Rendering a whole job uses up its pages, so anything a test needs from them,
 * such as the swap folder, must be read first.
 */
#include "output/PrintJobPages.h"

#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "output/PageSetup.h"
#include "platform/FileFailureHook.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/PrintTestSupport.h"
#include "tools/harness/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

QImage Part(int width, int height, QColor colour = Qt::white)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A QImage made from a size has undefined pixels until it is filled, and the colour searches
    // would pick up that noise.
    image.fill(colour);
    return image;
}

// Places a part and answers the result, page and y as "result page y".
QString Add(TPrintJobPages& job, const QImage& part, int used, bool close = false, double scale = 1.0,
    const QString& title = QString())
{
    // The tests read the result as 0 for placed, 1 for refused at the page limit and 2 for a null
    // image; with the last two the page comes back as -1. A part placed on the first page at y 108
    // gives "0 0 108".
    int page = 0;
    int y = 0;
    const int result = job.AddPrintPart(part, title, used, close, scale, page, y);
    return QStringLiteral("%1 %2 %3").arg(result).arg(page).arg(y);
}

// Draws a single page and leaves the job's pages in place, unlike the calls that render the whole
// job, so a test can still inspect or output the job afterwards.
QImage RenderPageImage(TPrintJobPages& job, int index, QSize size, int target)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    job.RenderPage(p, size.width(), size.height(), target, index, 1);
    return image;
}

// A file that can't be opened gives an empty text, the same as an empty file, so a caller that
// must tell them apart has to check for existence too.
QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A chart-like vector part: a frame and a caption, drawn in target pixels.
QPicture ChartPicture(QSize size, const QString& caption)
{
    // A QPicture records the drawing commands instead of pixels, which is why text drawn here can
    // still be found as text in the PDF.
    QPicture picture;
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 3));
    // The frame stays 10 pixels inside the given size on each side; the preview check at the end
    // of the PDF test measures the ink from this distance.
    p.drawRect(QRect(QPoint(10, 10), size - QSize(20, 20)));
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the caption the same height whatever resolution the picture's paint
    // device reports; a point size would depend on it.
    font.setPixelSize(60);
    p.setFont(font);
    p.drawText(QRect(QPoint(), size), Qt::AlignCenter, caption);
    return picture;
}

} // namespace

TEST(PrintJobPages, PlacesPartsOnPagesAsTheyFit)
{
    ScopedPageSetup guard;
    TPrintJobPages job(QStringLiteral("X"), nullptr, nullptr);
    EXPECT_EQ(job.GetCurrentPageY(), 0);
    EXPECT_EQ(Add(job, QImage(), 10), "2 -1 0");
    // The first part gives the page its height, here 1000. The 100 used rows plus a gap of 8 put
    // the next part at 108, and 892 rows are left.
    EXPECT_EQ(Add(job, Part(100, 1000), 100), "0 0 0");
    EXPECT_EQ(job.GetCurrentPageY(), 108);
    // An exact fit stays on the page, one pixel more starts the next.
    EXPECT_EQ(Add(job, Part(100, 892), 892), "0 0 108");
    // The gap is added even when the page is full: 108 + 892 + 8 = 1008, beyond the height of
    // 1000, so even a part using a single row moves on to a new page.
    EXPECT_EQ(job.GetCurrentPageY(), 1008);
    EXPECT_EQ(Add(job, Part(100, 1000), 1), "0 1 0");
    // Page 1 has used 1 row plus the gap of 8, so 1000 - 9 = 991 rows are left.
    EXPECT_EQ(Add(job, Part(100, 992), 992), "0 2 0") << "one pixel more than the 991 left";
    // The new page is as high as the part that opened it, not as high as the pages before it.
    EXPECT_EQ(job.Page(2).Height(), 992);
    // A closed page takes nothing more, though space is left.
    EXPECT_EQ(Add(job, Part(100, 1000), 10, true), "0 3 0");
    EXPECT_EQ(job.GetCurrentPageY(), 0);
    EXPECT_EQ(Add(job, Part(100, 1000), 10), "0 4 0");
    EXPECT_EQ(job.PageCount(), 5);

    // The gap below a part is trunc(scale x 8).
    for (const auto& [scale, gap] : {std::pair {1.0, 8}, {1.99, 15}, {3.125, 25}, {0.1, 0}}) {
        // Each scale starts on an empty job, so the y read below is just the used height plus the
        // gap.
        job.ClearPages();
        Add(job, Part(10, 500), 50, false, scale);
        // The product is cut off, not rounded: 1.99 x 8 = 15.92 gives 15, and 0.1 x 8 = 0.8 gives
        // no gap at all.
        EXPECT_EQ(job.GetCurrentPageY(), 50 + gap) << scale;
    }

    // Titles are joined on one page; an empty first title keeps the page title empty.
    struct Titles {
        QString first, second, page;
    };
    for (const Titles& t : {Titles {"Microplate View", "Table View", "Microplate View / Table View"},
             Titles {"", "Table View", ""}, Titles {"Microplate View", " ", "Microplate View"}}) {
        job.ClearPages();
        Add(job, Part(10, 500), 50, false, 1, t.first);
        // The second part starts at 58 and fits into the 500 rows of the first, so both titles
        // meet on page 0. A title of blanks only is not joined.
        Add(job, Part(10, 100), 50, false, 1, t.second);
        EXPECT_EQ(job.Page(0).Title, t.page);
    }
}

TEST(PrintJobPages, RefusesThe81stPageAndKeepsEighty)
{
    ScopedPageSetup guard;
    FakePrinterDevice printer(600, QSize(600, 600), QSize(600, 600), QPoint());
    // The page is only one inch square, 600 pixels at 600 dpi, so margins of 2.0 units, as the
    // other tests measure them, would leave no room for the parts.
    PageSetup().TopMargin = PageSetup().BottomMargin = PageSetup().LeftMargin = PageSetup().RightMargin = 0;
    TPrintJobPages job(QStringLiteral("X"), nullptr, nullptr);
    // Closing after each part forces one page per part, although several parts of 20 rows would
    // fit on one page.
    for (int i = 0; i < MaxPrintPages; ++i)
        ASSERT_EQ(Add(job, Part(20, 20), 20, true), QStringLiteral("0 %1 0").arg(i));
    // The last page is closed, so this part would need another one. The refusal must leave the
    // pages already built untouched.
    EXPECT_EQ(Add(job, Part(20, 20), 20), "1 -1 0");
    EXPECT_EQ(job.PageCount(), MaxPrintPages);
    EXPECT_EQ(job.RenderPreviewPages().size(), size_t(MaxPrintPages));
    EXPECT_EQ(job.PageCount(), 0) << "rendering frees the pages";
    EXPECT_TRUE(job.RenderPreviewPages().empty());
}

TEST(PrintJobPages, RendersThePictureInsideMarginsWithHeaderAndFooter)
{
    ScopedPageSetup guard;
    FakePrinterDevice printer(600);
    const int ppi = ScreenPixelsPerInch();
    TPrintJobPages job(QStringLiteral("X"), nullptr, nullptr);
    int width = 0;
    int height = 0;
    GetPrintableAreaSize(&job, ptScreen, width, height);
    // The part is as large as the printable area, so the edges of the red box in the preview show
    // where the margins lie.
    Add(job, Part(width, height, Qt::red), height);
    const std::vector<QImage> preview = job.RenderPreviewPages();
    ASSERT_EQ(preview.size(), 1u);
    const QImage& page = preview[0];
    const int margin = UnitsToPixels(ppi, 2.0);
    EXPECT_EQ(page.format(), QImage::Format_RGB16);
    // Without tables the picture fills the area inside the margins.
    const QRect red = ColourBox(page, Qt::red, 10);
    // A QRect built from two points includes both of them, hence the - 1 at the right and bottom.
    EXPECT_EQ(red, QRect(QPoint(margin, margin), QPoint(page.width() - margin - 1, page.height() - margin - 1)));

    // Header with borders: the lines lie 3 pixels beside and 2 pixels above and below the table.
    auto header = PageNumberTable(QStringLiteral("#PageNo#"));
    // The third column gets the page number as well, so one rendered page shows both the centred
    // and the right-aligned placement.
    static_cast<THeaderFooterTextCol*>(header->GetRow(0)->ThirdCol.get())->SetText(QStringLiteral("#PageNo#"));
    // The pen colour holds red in its low byte, so 0xFF0000 comes out blue and the search for
    // Qt::blue below finds the lines.
    for (THFPen* pen : {&header->TopLine, &header->LeftLine, &header->RightLine, &header->BottomLine})
        *pen = {int32_t(0xFF0000), pmCopy, psSolid, 1};
    TPrintJobPages framed(QStringLiteral("X"), header.get(), nullptr);
    // The area must be measured again for this job, because the header and its space take height
    // away from the picture.
    GetPrintableAreaSize(&framed, ptScreen, width, height);
    Add(framed, Part(width, height, Qt::red), height);
    const QImage image = framed.RenderPreviewPages().at(0);
    const QImage probe(1, 1, QImage::Format_RGB32);
    const int tableHeight = header->GetHeight(&probe, ppi);
    const int right = image.width() - margin;
    const QRect blue = ColourBox(image, Qt::blue, 10);
    EXPECT_EQ(blue, QRect(QPoint(margin - 3, margin - 2), QPoint(right + 3, margin + tableHeight + 2)));
    // The picture starts below the header and its space.
    EXPECT_EQ(ColourBox(image, Qt::red, 10).top(), margin + tableHeight + UnitsToPixels(ppi, 0.25));

    // Centred and right texts are placed for page 99 of 99: "1" sits where "99" would begin.
    QFont font(QStringLiteral("Tahoma"));
    // Turns 10 points into pixels; the 36, half of 72, makes the integer division round to the
    // nearest. At 96 pixels per inch this is (960 + 36) / 72 = 13.
    font.setPixelSize((10 * ppi + 36) / 72);
    const int wide = QFontMetrics(font, &probe).horizontalAdvance(QStringLiteral("99"));
    // Cropping to the table makes x count from the left margin. The box spans both numbers, so its
    // left edge belongs to the centred one and its right edge to the right-aligned one.
    const QRect ink = ColourBox(image.copy(QRect(margin, margin, right - margin, tableHeight)), Qt::black, 120);
    ASSERT_TRUE(ink.isValid());
    const int centreStart = int(std::nearbyint((right - margin - wide) / 2.0));
    EXPECT_GE(ink.left(), centreStart);
    // The "1" must lie in the first digit's half of the space kept for "99"; centring the single
    // digit by its own width would move it further right.
    EXPECT_LE(ink.left(), centreStart + wide / 2);
    EXPECT_LE(ink.right(), right - margin - wide / 2) << "the right text leaves room for a second digit";
    EXPECT_GE(ink.right(), right - margin - wide);
}

TEST(PrintJobPages, SwappedPagesRenderAsInMemoryAndLeaveNoFiles)
{
    ScopedPageSetup guard;
    FakePrinterDevice printer(600);
    QImage part = CreatePrintPartImage(nullptr, -1, ptPrinter);
    // The swap checks below rest on a large part, so the test stops here if the page settings
    // yield a small one.
    ASSERT_GT(qint64(part.width()) * part.height(), 1000000);
    {
        // The block ends the painter before pixels are set directly and the image is handed to the
        // jobs.
        QPainter p(&part);
        p.fillRect(QRect(100, 200, 300, 400), Qt::darkGreen);
        p.fillRect(QRect(part.width() - 50, part.height() - 50, 50, 50), Qt::magenta);
    }
    // Pixels without runs beside runs of two.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            part.setPixel(500 + x, 700 + y, x % 8 < 2 ? 0x102030 : quint32(x * 7919 + y * 104729) & 0xFFFFFF);
    auto footer = PageNumberTable(QStringLiteral("Page: #PageNo# of #NoPages#"));
    TPrintJobPages kept(QStringLiteral("X"), nullptr, footer.get());
    TPrintJobPages swapped(QStringLiteral("X"), nullptr, footer.get());
    Add(kept, part, 600);
    // Closing the page is the only difference from the job above, and it is what sends the page to
    // disk at once.
    Add(swapped, part, 600, true);
    EXPECT_FALSE(kept.Page(0).Swapped()) << "the open page stays in memory";
    ASSERT_TRUE(swapped.Page(0).Swapped());
    EXPECT_EQ(swapped.Page(0).GetBitmap(), part) << "read back as it was";
    const QString folder = swapped.SwapFolder();
    EXPECT_TRUE(QFileInfo::exists(swapped.Page(0).FileName()));
    // A part on a new page retires the page before it.
    Add(kept, Part(part.width(), part.height()), part.height());
    EXPECT_TRUE(kept.Page(0).Swapped());
    // This is A4 at 150 dpi, matching the resolution set on both jobs below.
    const QSize size(1240, 1754);
    kept.SetResolution(150);
    swapped.SetResolution(150);
    const QImage fromMemory = RenderPageImage(kept, 0, size, ptHTML);
    const QImage fromDisk = RenderPageImage(swapped, 0, size, ptHTML);
    EXPECT_EQ(fromMemory, fromDisk);

    EXPECT_EQ(swapped.RenderPreviewPages().size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(folder)) << "no file remains after output";
    // The folder name has to be read before the pages are cleared, since the check afterwards
    // needs it.
    const QString keptFolder = kept.SwapFolder();
    kept.ClearPages();
    EXPECT_FALSE(QFileInfo::exists(keptFolder));
    // Declared outside the block so that the name outlives the job, whose destructor has to remove
    // the folder.
    QString freedFolder;
    {
        TPrintJobPages freed(QStringLiteral("X"), nullptr, nullptr);
        Add(freed, part, 600, true);
        ASSERT_TRUE(freed.Page(0).Swapped());
        freedFolder = freed.SwapFolder();
        EXPECT_TRUE(QFileInfo::exists(freedFolder));
    }
    EXPECT_FALSE(QFileInfo::exists(freedFolder)) << "nor after freeing a job";
}

TEST(PrintJobPages, PdfShowsPagesPartsTextsAndVectors)
{
    const QString pdfinfo = PopplerTool(QStringLiteral("pdfinfo"));
    const QString pdftoppm = PopplerTool(QStringLiteral("pdftoppm"));
    const QString pdftotext = PopplerTool(QStringLiteral("pdftotext"));
    if (pdfinfo.isEmpty() || pdftoppm.isEmpty() || pdftotext.isEmpty())
        GTEST_SKIP() << "SKIPPED: pdfinfo, pdftoppm or pdftotext is missing (Debian's poppler-utils)";
    TempDir dir;
    for (bool landscape : {false, true}) {
        // Guard and printer are made anew for each orientation, so the landscape setting doesn't
        // carry over from one pass to the next.
        ScopedPageSetup guard;
        FakePrinterDevice printer(600);
        printer.SetLandscape(landscape);
        auto header = PageNumberTable(QStringLiteral("Report"));
        auto footer = PageNumberTable(QStringLiteral("Page: #PageNo# of #NoPages#"));
        TPrintJobPages job(QStringLiteral("X"), header.get(), footer.get());
        // Page 1: a blue square of 300 target pixels (one inch) at (150, 120) of the part.
        QImage first = CreatePrintPartImage(&job, -1, ptPDF);
        {
            QPainter p(&first);
            p.fillRect(QRect(150, 120, 300, 300), Qt::blue);
        }
        Add(job, first, 500, true);
        // Page 2: a vector part; page 3: an empty part.
        const QSize pictureSize = CreatePrintPartImage(&job, 600, ptPDF).size();
        int page = 0;
        int y = 0;
        ASSERT_EQ(job.AddPrintPicture(ChartPicture(pictureSize, QStringLiteral("Signal chart")), pictureSize, "Chart",
                      600, true, 1, page, y),
            prPlaced);
        Add(job, CreatePrintPartImage(&job, -1, ptPDF), 10);
        ASSERT_EQ(job.PageCount(), 3);

        const QString file = dir.Path() + (landscape ? "/landscape.pdf" : "/portrait.pdf");
        QString error;
        ASSERT_TRUE(job.RenderPDF(file, nullptr, &error)) << error.toStdString();
        EXPECT_EQ(job.PageCount(), 0);

        const QString info = RunTool(pdfinfo, {file});
        EXPECT_EQ(PdfInfoValue(info, "Pages"), "3");
        EXPECT_EQ(PdfInfoValue(info, "Title"), "X");
        const QSizeF size = PdfPageSize(info);
        // A4 is 210 mm wide, and 210 / 25.4 x 72 = 595.3 points. In landscape the two sides change
        // places.
        EXPECT_NEAR(landscape ? size.height() : size.width(), 595.3, 1.0);
        EXPECT_NEAR(landscape ? size.width() : size.height(), 841.9, 1.0);

        const QString text = RunTool(pdftotext, {"-layout", file, "-"});
        EXPECT_TRUE(text.contains("Page: 2 of 3")) << text.toStdString();
        EXPECT_TRUE(text.contains("Report"));
        EXPECT_TRUE(text.contains("Signal chart")) << "the vector part keeps its text";

        // At 50 dpi one target pixel is a sixth of a pixel: the square is 50 pixels wide in place.
        RunTool(pdftoppm, {"-r", "50", "-f", "1", "-l", "1", "-png", file, dir.Path() + "/page"});
        const QImage rendered(dir.Path() + "/page-1.png");
        ASSERT_FALSE(rendered.isNull());
        const int margin = UnitsToPixels(300, 2.0);
        const QImage measure(1, 1, QImage::Format_RGB32);
        const int top = margin + header->GetHeight(&measure, 300) + UnitsToPixels(300, 0.25);
        const QRect square = ColourBox(rendered, Qt::blue, 60);
        // The PDF target has 300 pixels per inch and the rendering 50, hence the division by 6.
        // The square's 300 pixels become 50.
        EXPECT_NEAR(square.left(), (margin + 150) / 6.0, 1.0);
        EXPECT_NEAR(square.top(), (top + 120) / 6.0, 1.0);
        EXPECT_NEAR(square.width(), 50, 1.0);
        EXPECT_LE(std::abs(square.width() - square.height()), 1) << "square within a pixel";
        // Every seventh row is enough to find stray ink, and stopping a pixel short of the
        // margin's edge leaves room for smoothed edges of the content.
        for (int yy = 0; yy < rendered.height(); yy += 7)
            for (int xx = 0; xx < margin / 6 - 1; ++xx)
                ASSERT_EQ(rendered.pixel(xx, yy), qRgb(255, 255, 255)) << "margins stay white";
    }

    // The preview gets the vector part rasterised in place: its frame 10 target pixels inside the part.
    ScopedPageSetup guard;
    FakePrinterDevice printer(600);
    TPrintJobPages job(QStringLiteral("X"), nullptr, nullptr);
    const QSize size = CreatePrintPartImage(&job, -1, ptScreen).size();
    int page = 0;
    int y = 0;
    ASSERT_EQ(job.AddPrintPicture(ChartPicture(size, QStringLiteral("Signal chart")), size, "", 100, false, 1, page, y),
        prPlaced);
    const QImage preview = job.RenderPreviewPages().at(0);
    const int margin = UnitsToPixels(ScreenPixelsPerInch(), 2.0);
    const QRect ink = ColourBox(preview, Qt::black, 60);
    // The frame's pen is 3 pixels wide and centred on its line, so ink starts one pixel before the
    // line at 10.
    EXPECT_NEAR(ink.left(), margin + 10 - 1, 1);
    EXPECT_NEAR(ink.top(), margin + 10 - 1, 1);
    EXPECT_NEAR(ink.right(), margin + size.width() - 10, 1);
}

TEST(PrintJobPages, HtmlIsOneFileWithAPicturePerPage)
{
    ScopedPageSetup guard;
    FakePrinterDevice printer(600);
    auto footer = PageNumberTable(QStringLiteral("Page: #PageNo# of #NoPages#"));
    // The angle brackets are there to show that the job name is escaped in the HTML title.
    TPrintJobPages job(QStringLiteral("HTML <job>"), nullptr, footer.get());
    for (int i = 0; i < 3; ++i)
        Add(job, CreatePrintPartImage(&job, -1, ptHTML), 100, true);
    TempDir dir;
    const QString file = dir.Path() + "/report.html";
    QString error;
    ASSERT_TRUE(job.RenderHTML(file, nullptr, &error)) << error.toStdString();
    // Hidden files are listed too, so neither separate page images nor a leftover temporary file
    // would go unnoticed.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList {"report.html"});
    const QString html = ReadText(file);
    EXPECT_TRUE(html.contains("<title>HTML &lt;job&gt;</title>"));
    const QSize a4 = QPageSize(QPageSize::A4).sizePixels(600);
    const QRegularExpression png(QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]+)"));
    int pages = 0;
    for (auto it = png.globalMatch(html); it.hasNext(); ++pages) {
        const QImage page = QImage::fromData(QByteArray::fromBase64(it.next().captured(1).toLatin1()), "PNG");
        // The pictures are a quarter of the 600 dpi page in each direction, which is 150 dpi.
        EXPECT_EQ(page.size(), QSize(int(std::nearbyint(a4.width() / 4.0)), int(std::nearbyint(a4.height() / 4.0))));
    }
    EXPECT_EQ(pages, 3);
}

TEST(PrintJobPages, WithoutAPrinterTheDefaultPageAndProgressTexts)
{
    const QString pdfinfo = PopplerTool(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty())
        GTEST_SKIP() << "SKIPPED: pdfinfo is missing (Debian's poppler-utils)";
    ScopedPageSetup guard;
    ASSERT_EQ(GetPrinterDevice()->PrinterIndex(), -1);
    ScopedScriptedProgressBoxes boxes;
    TempDir dir;
    // Two and three pages lie on either side of the point where page progress starts to be shown.
    for (int count : {2, 3}) {
        TPrintJobPages job(QStringLiteral("X"), nullptr, nullptr);
        for (int i = 0; i < count; ++i)
            Add(job, CreatePrintPartImage(&job, -1, ptPDF), 10, true);
        TProgressBoxPtr box = ShowWaitMessage(QStringLiteral("Print"), QStringLiteral("Writing"));
        const QString file = dir.Path() + QStringLiteral("/default%1.pdf").arg(count);
        ASSERT_TRUE(job.RenderPDF(file, box.get()));
        // Two pages leave the box's text alone. With three, each page announces itself and the
        // base text is put back at the end.
        const QStringList expected = count == 2
            ? QStringList()
            : QStringList {"Writing (page 1 of 3)", "Writing (page 2 of 3)", "Writing (page 3 of 3)", "Writing"};
        EXPECT_EQ(boxes.Last().Texts, expected);
        // Without a printer the paper follows the locale: A4 where metric units are used, Letter
        // elsewhere.
        const QSizeF page
            = QPageSize(LocaleUsesMetricUnits() ? QPageSize::A4 : QPageSize::Letter).size(QPageSize::Point);
        const QSizeF written = PdfPageSize(RunTool(pdfinfo, {file}));
        EXPECT_NEAR(written.width(), page.width(), 1.0);
        EXPECT_NEAR(written.height(), page.height(), 1.0);
    }
}

TEST(PrintJobPages, AFailedWriteKeepsTheOldFile)
{
    ScopedPageSetup guard;
    FakePrinterDevice printer(600);
    TempDir dir;
    for (const bool html : {false, true}) {
        const QString file = dir.Path() + (html ? "/old.html" : "/old.pdf");
        {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        TPrintJobPages job(QStringLiteral("X"), nullptr, nullptr);
        Add(job, CreatePrintPartImage(&job, -1, html ? ptHTML : ptPDF), 10);
        QString error;
        {
            // The failure is limited to this block, so it hits the rename that puts the finished
            // output in place of the old file and not the file access of later steps.
            ScopedFileFailure failure(FileCall::Rename, 1);
            EXPECT_FALSE(html ? job.RenderHTML(file, nullptr, &error) : job.RenderPDF(file, nullptr, &error));
            // Without this check the test could pass because output failed for some other reason,
            // before the rename was reached.
            EXPECT_TRUE(failure.fired());
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(ReadText(file), "old");
        // The pages are freed after a failed output as well, so a caller that wants to try again
        // has to build them anew.
        EXPECT_EQ(job.PageCount(), 0);
    }
    // The two files are the old PDF and the old HTML file; hidden files count as well.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";
    TPrintJobPages empty(QStringLiteral("X"), nullptr, nullptr);
    QString error;
    // A job without pages is refused before a file appears under the target name.
    EXPECT_FALSE(empty.RenderPDF(dir.Path() + "/none.pdf", nullptr, &error));
    EXPECT_FALSE(QFileInfo::exists(dir.Path() + "/none.pdf"));
}
