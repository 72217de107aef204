/*
 * Drives a print job from its parts to its output, twice on a fake printer device and once on a
 * real QPrinter that writes a PDF. Parts are bitmaps made to the job's measure or recorded
 * pictures; the job places them on pages and reports page and position through reference
 * arguments. The pages then leave as preview bitmaps or through the installed printer device, and
 * both ways empty the job. The device therefore has to exist before a job is measured or printed.
 * The PDF test reads the finished file back with command line tools and compares text, page size
 * and colours.
 */
#include "output/widgets/PrintJob.h"
#include "core/widgets/GuiRegistry.h"

#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "output/PageSetup.h"
#include "output/widgets/QtPrinterDevice.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/PrintTestSupport.h"
#include "tools/harness/TempDir.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Three pages: a blue square of one inch at (150, 120) of the first part, then two more parts.
void FillThreePages(TZEPPrintJob& job, int target)
{
    int position = 0;
    int page = 0;
    for (int i = 0; i < 3; ++i) {
        // The page check below holds because a bitmap made with -1 leaves no room for the next
        // one: part 0 goes to page 0, part 1 to page 1, part 2 to page 2.
        std::unique_ptr<TZEPBitmap> part = CreatePrintPartBitmap(&job, -1, target);
        // A failed ASSERT returns from this helper only; the test that called it goes on with the
        // pages placed so far.
        ASSERT_TRUE(part);
        if (i == 0) {
            // The painter lives inside this block so that it has ended before the bitmap is moved
            // into the job.
            QPainter p(part.get());
            p.fillRect(QRect(150, 120, job.TargetPixelsPerInch(target), job.TargetPixelsPerInch(target)), Qt::blue);
        }
        ASSERT_EQ(job.AddPrintPart(std::move(part), QStringLiteral("Part"), position, page, 1, true, 500), prPlaced);
        EXPECT_EQ(page, i);
    }
}

} // namespace

TEST(PrintJob, FaceAnswersFromThePages)
{
    ScopedPageSetup guard;
    FakePrinterDevice printer(600);
    TZEPPrintJob job(QStringLiteral("X"), nullptr, nullptr);
    // The job measures in its own printer target pixels, 300 to the inch, although the device has
    // 600. One target pixel therefore covers two device pixels here.
    EXPECT_EQ(job.TargetPixelsPerInch(ptPrinter), 300);
    EXPECT_EQ(GetTargetPixelsPerInch(ptPrinter), ScreenPixelsPerInch()) << "nothing installed: the screen's";
    {
        // While the job is installed as the printer, the free function answers from it. The block
        // ends the installation before the job itself goes away.
        TScopedInstall<TZEPPrinter> installed(ZEPPrinterInstance(), &job);
        EXPECT_EQ(GetTargetPixelsPerInch(ptPrinter), 300);
    }
    int width = 0;
    int height = 0;
    job.GetPrintableAreaSize(ptPrinter, width, height);
    // Height 0 asks for the space still free on the page. With nothing placed that is the whole
    // printable height; further down, after 108 pixels are used, the same call gives height - 108.
    std::unique_ptr<TZEPBitmap> part = CreatePrintPartBitmap(&job, 0, ptPrinter);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->size(), QSize(width, height));
    EXPECT_EQ(part->DPI(), 300);
    // Start values that no placing would give, so that the -1 below must have been written by the
    // call.
    int position = -5;
    int page = -5;
    EXPECT_EQ(job.AddPrintPart(nullptr, QString(), position, page, 1, false, 10), prNothingToPrint);
    EXPECT_EQ(page, -1);
    EXPECT_EQ(job.AddPrintPart(std::move(part), QStringLiteral("A"), position, page, 1, false, 100), prPlaced);
    // The last argument, 100, moves the position, not the bitmap's height, which fills the page.
    // Another 8 pixels are added, so the next part starts at 108.
    EXPECT_EQ(job.GetCurrentPageY(), 108);
    EXPECT_EQ(CreatePrintPartBitmap(&job, 0, ptPrinter)->height(), height - 108);
    // The picture is complete only once its painter has ended, hence the inner block.
    QPicture picture;
    {
        QPainter p(&picture);
        p.drawLine(0, 0, 10, 10);
    }
    EXPECT_EQ(
        job.AddPrintPicture(picture, QSize(width, 50), QStringLiteral("B"), position, page, 1, true, 50), prPlaced);
    EXPECT_EQ(position, 108);
    // Both parts are on page 0, and the page joins their titles. The vector part is kept as a
    // picture beside the bitmap content.
    EXPECT_EQ(job.Page(0).Title, "A / B");
    EXPECT_EQ(job.Page(0).Pictures.size(), 1u);

    TZepBmpArray previews(1);
    job.RenderPreviewPages(previews);
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].DPI(), ScreenPixelsPerInch());
    // The first rendering took the pages out of the job, so this second call finds none and must
    // leave the two entries alone.
    TZepBmpArray untouched(2);
    job.RenderPreviewPages(untouched);
    EXPECT_EQ(untouched.size(), 2u) << "no pages leave the array as it is";
}

TEST(PrintJob, PrintsOnTheDeviceWithProgressAndAbortsWhenFreed)
{
    ScopedPageSetup guard;
    FakePrinterDevice printer(150);
    ScopedScriptedProgressBoxes boxes;
    // Two pages print without a page text in the progress box, three pages name each page and then
    // put the first text back. The device is shared by both rounds, and Printed must hold the last
    // document alone: 3 pages in the second round, not 5.
    for (int count : {2, 3}) {
        TZEPPrintJob job(QStringLiteral("X"), nullptr, nullptr);
        int position = 0;
        int page = 0;
        for (int i = 0; i < count; ++i)
            job.AddPrintPart(CreatePrintPartBitmap(&job, -1, ptPrinter), QString(), position, page, 1, true, 10);
        TProgressBoxPtr box = ShowWaitMessage(QStringLiteral("Print"), QStringLiteral("Printing"));
        ASSERT_TRUE(job.PrintPages(box.get()));
        EXPECT_EQ(printer.Title, "X print job");
        EXPECT_EQ(printer.Printed.size(), size_t(count));
        EXPECT_EQ(job.PageCount(), 0);
        const QStringList expected = count == 2
            ? QStringList()
            : QStringList {"Printing (page 1 of 3)", "Printing (page 2 of 3)", "Printing (page 3 of 3)", "Printing"};
        EXPECT_EQ(boxes.Last().Texts, expected);
    }
    // A device that refuses to begin makes PrintPages fail and hand its reason on; a null progress
    // box is allowed.
    printer.Refuse = true;
    {
        TZEPPrintJob job(QStringLiteral("X"), nullptr, nullptr);
        int position = 0;
        int page = 0;
        job.AddPrintPart(CreatePrintPartBitmap(&job, -1, ptPrinter), QString(), position, page, 1, true, 10);
        QString error;
        EXPECT_FALSE(job.PrintPages(nullptr, &error));
        EXPECT_EQ(error, "refused");
        // The device has to accept again before a document can be begun on it directly. The job
        // did not start this document, yet its destructor, run at the end of the block, must abort
        // whatever is running.
        printer.Refuse = false;
        QString none;
        ASSERT_TRUE(printer.BeginDoc(QStringLiteral("running"), &none));
    }
    EXPECT_TRUE(printer.Aborted) << "freeing a job aborts the running document";
}

TEST(PrintJob, PrintsThroughAQPrinterWritingPdf)
{
    const QString pdfinfo = PopplerTool(QStringLiteral("pdfinfo"));
    const QString pdftoppm = PopplerTool(QStringLiteral("pdftoppm"));
    const QString pdftotext = PopplerTool(QStringLiteral("pdftotext"));
    // GTEST_SKIP returns from the test here, before a printer or a folder is created.
    if (pdfinfo.isEmpty() || pdftoppm.isEmpty() || pdftotext.isEmpty())
        GTEST_SKIP() << "SKIPPED: pdfinfo, pdftoppm or pdftotext is missing (Debian's poppler-utils)";
    ScopedPageSetup guard;
    TempDir dir;
    // All settings are made before the move, because the pointer is empty afterwards. The
    // resolution of 600 is what the pixel arithmetic at the end relies on.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(dir.Path() + "/printed.pdf");
    printer->setResolution(600);
    printer->setPageSize(QPageSize(QPageSize::A4));
    TQtPrinterDevice device(std::move(printer));
    // Declared after the device, so the slot is given back before the device is destroyed.
    TScopedGuiSlot<IPrinterDevice> installed(Gui().PrinterDevice, &device);
    EXPECT_EQ(device.Resolution(), 600);
    EXPECT_EQ(device.PrinterIndex(), 0);

    auto header = PageNumberTable(QStringLiteral("Report"));
    auto footer = PageNumberTable(QStringLiteral("Page: #PageNo# of #NoPages#"));
    // The job gets plain pointers; the tables stay owned by the test and, declared earlier,
    // outlive the job.
    TZEPPrintJob job(QStringLiteral("X"), header.get(), footer.get());
    ReadPrinterPhysicalArea();
    FillThreePages(job, ptPrinter);
    // A vector part reaches the printer rasterised: its caption is no text there.
    const QSize partSize = CreatePrintPartBitmap(&job, 0, ptPrinter)->size();
    QPicture picture;
    {
        QPainter p(&picture);
        QFont font(QStringLiteral("DejaVu Sans"));
        // A size in pixels keeps the caption independent of the resolution of the paint device.
        font.setPixelSize(100);
        p.setFont(font);
        p.fillRect(QRect(0, 0, 300, 300), Qt::red);
        p.drawText(QRect(QPoint(), partSize), Qt::AlignCenter, QStringLiteral("Rasterised chart"));
    }
    int position = 0;
    int page = 0;
    // The three parts before it fill a page each, so this one starts page 4, the page rendered
    // below.
    ASSERT_EQ(job.AddPrintPicture(picture, partSize, QString(), position, page, 1, true, 300), prPlaced);
    QString error;
    ASSERT_TRUE(job.PrintPages(nullptr, &error)) << error.toStdString();

    const QString file = dir.Path() + "/printed.pdf";
    const QString info = RunTool(pdfinfo, {file});
    EXPECT_EQ(PdfInfoValue(info, "Title"), "X print job");
    EXPECT_EQ(PdfInfoValue(info, "Pages"), "4");
    const QSizeF size = PdfPageSize(info);
    // A4 is 210 by 297 mm; in points of 1/72 inch that is 595.3 by 841.9.
    EXPECT_NEAR(size.width(), 595.3, 1.0);
    EXPECT_NEAR(size.height(), 841.9, 1.0);
    const QString text = RunTool(pdftotext, {"-layout", file, "-"});
    // The footer is written as real text with its codes filled in, so it can be found, while the
    // caption exists only as pixels.
    EXPECT_TRUE(text.contains("Page: 2 of 4"));
    EXPECT_FALSE(text.contains("Rasterised chart"));
    // Renders page 4 alone at 50 dpi; the tool adds the page number to the given prefix, hence
    // chart-4.png.
    RunTool(pdftoppm, {"-r", "50", "-f", "4", "-l", "4", "-png", file, dir.Path() + "/chart"});
    const QRect red = ColourBox(QImage(dir.Path() + "/chart-4.png"), Qt::red, 60);
    EXPECT_NEAR(red.width(), 50, 1.0) << "300 printer target pixels are an inch";

    RunTool(pdftoppm, {"-r", "50", "-f", "1", "-l", "1", "-png", file, dir.Path() + "/page"});
    const QImage rendered(dir.Path() + "/page-1.png");
    // A null image has height 0, and the margin loop at the end would then pass without looking at
    // a pixel.
    ASSERT_FALSE(rendered.isNull());
    const QRect square = ColourBox(rendered, Qt::blue, 60);
    EXPECT_NEAR(square.width(), 50, 1.0) << "one inch at 50 dpi";
    EXPECT_LE(std::abs(square.width() - square.height()), 1) << "square within a pixel";
    const int margin = UnitsToPixels(600, 2.0);
    // Counted in device pixels: 150 target pixels are 300 at 600 dpi, and the margin comes on top.
    // Dividing by 12, which is 600 / 50, gives the pixels of the rendered page.
    EXPECT_NEAR(square.left(), (margin + 300) / 12.0, 1.0);
    // Looks at the strip left of the left margin on every seventh row. The last pixel column
    // before the margin is left out, where rounding could mix in content.
    for (int y = 0; y < rendered.height(); y += 7)
        for (int x = 0; x < margin / 12 - 1; ++x)
            ASSERT_EQ(rendered.pixel(x, y), qRgb(255, 255, 255)) << "margins stay white";
}
