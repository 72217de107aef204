// The plate and table printouts through the print job to a PDF file, read back with poppler's tools (skipped
// visibly without them): the pages placed, the plate's red row headers in place, white margins.
#include "core/errors/AuditTrail.h"
#include "output/widgets/PrintJob.h"
#include "tests/support/gui/ScriptedPlateDataSource.h"
#include "tests/views/plate/FakePlateGrid.h"
#include "tests/views/plate/PlateCells.h"
#include "tests/views/table/TableControllerFixture.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/PrintTestSupport.h"
#include "tools/harness/TempDir.h"
#include "views/plate/PlateViewController.h"
#include "views/widgets/PlatePrint.h"
#include "views/widgets/TablePrint.h"

using namespace kivo;
using namespace kivo::test;

namespace {

class ViewsPdf : public TableControllerFixture {
protected:
    void SetUp() override
    {
        TableControllerFixture::SetUp();
        plate = std::make_unique<TPlate>(QStringLiteral("P"), 96);
        for (int32_t row = 1; row <= 8; ++row)
            for (int32_t col = 1; col <= 12; ++col)
                plate->AddWell(std::make_unique<TWell>(MakeWellName(row, col)));
        plateRows.AddRow(0x0000FF, true); // red
        plateRows.Renumber();
        plateSource.Value = [](int32_t row, int32_t col) { return QVariant(row * 100 + col); };
        view.SetGrid(&grid);
        view.Attach(&plateSource, &plateRows);
        view.SetPlate(plate.get());
        controller.Rebuild();
    }

    FakeGrid grid;
    TRows plateRows;
    ScriptedPlateDataSource plateSource;
    std::unique_ptr<TPlate> plate;
    TPlateViewController view {QStringLiteral("Plate")};
};

} // namespace

TEST_F(ViewsPdf, PlateAndTablePagesInPlace)
{
    const QString pdfinfo = PopplerTool(QStringLiteral("pdfinfo"));
    const QString pdftoppm = PopplerTool(QStringLiteral("pdftoppm"));
    if (pdfinfo.isEmpty() || pdftoppm.isEmpty())
        GTEST_SKIP() << "SKIPPED: pdfinfo or pdftoppm is missing (Debian's poppler-utils)";
    TempDir dir;
    ScopedPageSetup guard;
    FakePrinterDevice printer(600);
    auto header = PageNumberTable(QStringLiteral("Views"));
    auto footer = PageNumberTable(QStringLiteral("Page #PageNo#"));
    TZEPPrintJob job(QStringLiteral("Views"), header.get(), footer.get());

    TPlatePrintRequest request;
    request.Target = ptPDF;
    request.NewPage = true;
    ASSERT_EQ(PrintPlateView(view, &job, request), prPlaced);
    ASSERT_EQ(PrintTableView(controller, &job, true, ptPDF, false), prPlaced);
    ASSERT_EQ(job.PageCount(), 2) << "each view closes its page";

    const QString file = dir.FilePath(QStringLiteral("views.pdf"));
    QString error;
    ASSERT_TRUE(job.RenderPDF(file, nullptr, &error)) << error.toStdString();
    EXPECT_EQ(PdfInfoValue(RunTool(pdfinfo, {file}), "Pages"), "2");

    RunTool(pdftoppm, {"-r", "50", "-png", file, dir.FilePath(QStringLiteral("page"))});
    const QImage platePage(dir.FilePath(QStringLiteral("page-1.png")));
    const QImage tablePage(dir.FilePath(QStringLiteral("page-2.png")));
    ASSERT_FALSE(platePage.isNull());
    ASSERT_FALSE(tablePage.isNull());

    // The row header stripe of rows A to H is red: narrow, eight rows high, left of the centre, below the
    // header and the column header row. A target pixel is a sixth of a rendered one.
    const int margin = UnitsToPixels(300, 2.0) / 6;
    const QRect red = ColourBox(platePage, Qt::red, 60);
    ASSERT_FALSE(red.isEmpty()) << "the row headers";
    EXPECT_LT(red.right(), platePage.width() / 2);
    EXPECT_GT(red.left(), margin);
    EXPECT_GT(red.top(), margin);
    EXPECT_LT(red.width(), 20);
    EXPECT_NEAR(red.height(), 8 * 17 * 300.0 / 96 / 6, 3) << "eight rows of 17 screen pixels each";
    // The table page has no red, and both keep their margins white.
    EXPECT_TRUE(ColourBox(tablePage, Qt::red, 60).isEmpty());
    for (const QImage* page : {&platePage, &tablePage})
        for (int y = 0; y < page->height(); y += 5)
            for (int x = 0; x < margin - 1; ++x)
                ASSERT_EQ(page->pixel(x, y), qRgb(255, 255, 255)) << "margins stay white";
}
