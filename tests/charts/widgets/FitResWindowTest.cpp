// The fit results window on fake fit results: pages built, rebuilt and removed, the tabs, the size limit, the
// colours of the curves, closing both windows, and printing on a recording page sink and through the print job to
// PDF.
#include "charts/widgets/FitResWindow.h"

#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/ProgramState.h"
#include "core/StringUtils.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/ZEPGuiComponents.h"
#include "output/widgets/PrintJob.h"
#include "tests/charts/FitResultsFakes.h"
#include "tests/support/FakePageSink.h"
#include "tests/support/gui/Wait.h"
#include "tools/harness/PrintTestSupport.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace kivo;
using namespace kivo::test;

namespace {

// Fit results of n groups at one wavelength, each with its own linear table; the page keeps pointers into it.
struct Groups {
    // Parameter i of group g has the value 0.25 * (g + i), so the third parameter of the second
    // group is 0.25 * (1 + 2) = 0.75. Quarters are exact in binary. The number of parameters is
    // also the number of rows in each table.
    explicit Groups(int n, int parameters = 3)
    {
        for (int g = 0; g < n; ++g) {
            std::vector<std::pair<QString, double>> p;
            for (int i = 0; i < parameters; ++i)
                p.emplace_back(QStringLiteral("P%1").arg(i), 0.25 * (g + i));
            // The tables live on the heap, so their addresses stay the same when the vector grows
            // and the raw pointers put into Results below remain good.
            Tables.push_back(std::make_unique<FakeFitTable>(ftLinReg, p));
        }
        for (int g = 0; g < n; ++g)
            Results.push_back(FitResult(NumberToLettersOrA(g + 1), Tables[size_t(g)].get()));
    }
    std::vector<std::unique_ptr<FakeFitTable>> Tables;
    TGuiFitResArray Results;
};

class FitResultsWindow : public ::testing::Test {
protected:
    // The form is a member and already exists when SetUp runs, so the measurement type is in place
    // for the first page but not for the form's constructor.
    void SetUp() override { ProgramState().CurrentMeasType = MESSID_ABSORP; }
    void TearDown() override { ResetProgramState(); }

    // The window has no parent and belongs to the fixture, so every test starts with a fresh one
    // that has not been shown.
    TFitResWindow form {TFitResultsKind::Standards, {}, nullptr};
};

QTabWidget::TabPosition tabPosition(const TFitResWindow& form)
{
    return form.PCFitResults->tabPosition();
}

} // namespace

TEST_F(FitResultsWindow, StartsEmptyWithItsTexts)
{
    EXPECT_EQ(form.windowTitle(), "Standards Curve Fit Results");
    EXPECT_EQ(form.HelpContext(), 610);
    EXPECT_EQ(form.BClose->text(), "&Close");
    EXPECT_EQ(form.BHelp->text(), "&Help");
    EXPECT_EQ(form.BExcelExportButton->toolTip(), "Export displayed microplate data to Excel");
    EXPECT_EQ(form.LEmptyText->text(), "No standard calculation selected");
    // isHidden() tells whether the label itself was hidden. isVisible() would be false for all
    // children here because the form is not on screen.
    EXPECT_FALSE(form.LEmptyText->isHidden());
    // isVisibleTo() answers whether the bar would be seen if the form were shown, which makes it
    // usable before show().
    EXPECT_FALSE(form.ScrollBarHor->isVisibleTo(&form));
    EXPECT_FALSE(form.ScrollBarVert->isVisibleTo(&form));
    TFitResWindow enzyme(TFitResultsKind::EnzymeKinetic, {}, nullptr);
    EXPECT_EQ(enzyme.windowTitle(), "Enzyme Kinetic Fit Results");
    EXPECT_EQ(enzyme.HelpContext(), 660);

    form.AddFitPage(1, "Fit", true, {}); // nothing for no results
    EXPECT_TRUE(form.Pages.empty());
}

TEST_F(FitResultsWindow, TabsStandOnTopForOnePageAndOnTheLeftFromTwo)
{
    Groups groups(2);
    form.AddFitPage(1, "Linear", true, groups.Results);
    // One page keeps its tab on top. The switch to the left is checked after the third page, and
    // the removal test below shows that two pages keep it there.
    EXPECT_EQ(tabPosition(form), QTabWidget::North);
    EXPECT_TRUE(form.LEmptyText->isHidden());
    form.AddFitPage(2, "Second", true, groups.Results);
    form.AddFitPage(3, "Third", true, groups.Results);
    EXPECT_EQ(tabPosition(form), QTabWidget::West);
    EXPECT_EQ(form.PCFitResults->count(), 3);
    // The sheet's object name is "P" and the process ID, not the tab's position: index 1 holds
    // process 2. Later tests use this name to tell which page is current.
    EXPECT_EQ(form.PCFitResults->widget(1)->objectName(), "P2");
    EXPECT_EQ(form.PCFitResults->tabToolTip(1), "Second");
    EXPECT_EQ(form.ProcessIds, (std::vector<int32_t> {1, 2, 3}));
}

TEST_F(FitResultsWindow, RebuildingKeepsFormulaNoteAndECxBoxAndMakesNewGrids)
{
    FakeDoseResponse a, b;
    // The results point at the tables inside a and b, so a value added to a table later reaches
    // the page when it is rebuilt with the same array.
    TGuiFitResArray results = {FitResult("A", &a.Table), FitResult("B", &b.Table)};
    form.AddFitPage(4, "4-Parameter fit", true, results);
    TFitPage* page = form.FindPage(4);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->FormulaLabel, nullptr);
    ASSERT_NE(page->ODNoteLabel, nullptr);
    ASSERT_NE(page->ECBox, nullptr);
    EXPECT_EQ(page->ODNoteLabel->text(), "Fit results are based on OD values");
    EXPECT_EQ(page->ECBox->title(), " EC/IC% Value ");
    EXPECT_EQ(page->ECEntry->text(), "20");
    EXPECT_EQ(page->Tables.size(), 2u);
    ASSERT_EQ(page->Grids.size(), 2u);
    EXPECT_EQ(page->Grids[0]->Cell(0, 2), "EC50");
    EXPECT_EQ(page->Grids[0]->CellObject(0, 2), nullptr); // EC50 stays
    // The addresses are remembered to prove that the rebuild reuses these widgets instead of
    // making new ones with the same text.
    const QLabel* formula = page->FormulaLabel;
    const QLabel* note = page->ODNoteLabel;
    const QGroupBox* box = page->ECBox;

    // Only the first table grows. It then has rows 0 to 4 with EC30 in the last one, and the
    // second grid must follow to five rows although its own table did not change.
    a.AddECValue(30);
    // The same process ID rebuilds the page in place: there is still one page, and the pointer
    // found above stays usable.
    form.AddFitPage(4, "4-Parameter fit", true, results);
    EXPECT_EQ(form.Pages.size(), 1u);
    EXPECT_EQ(page->FormulaLabel, formula);
    EXPECT_EQ(page->ODNoteLabel, note);
    EXPECT_EQ(page->ECBox, box);
    ASSERT_EQ(page->Grids.size(), 2u);
    EXPECT_EQ(page->Grids[0]->rowCount(), 5);
    EXPECT_EQ(page->Grids[1]->rowCount(), 5); // all grids as high as the largest table
    // Five rows of 16 pixels and 2 more give 82. The height is waited for because the layout may
    // settle later.
    KIVO_WAIT_EQ(page->Grids[0]->height(), 16 * 5 + 2);
    EXPECT_EQ(page->Grids[0]->Cell(0, 4), "EC30");
    EXPECT_NE(page->Grids[0]->CellObject(0, 4), nullptr);
    EXPECT_EQ(page->Tables.size(), 2u); // not doubled
}

TEST_F(FitResultsWindow, AFailedResultAndAMissingFormulaAreSaid)
{
    ProgramState().CurrentMeasType = MESSID_ABSORP;
    // No result on this page has a table, so there are no parameter rows to size the grid by. The
    // formula line says so, and neither the OD note nor the entry box is made, even though the
    // measurement type is absorbance.
    TGuiFitResults failed = FitResult("A", nullptr, "1", "A", "No Concentrations");
    form.AddFitPage(1, "Fit", true, {failed});
    TFitPage* page = form.FindPage(1);
    EXPECT_EQ(page->FormulaLabel->text(), "Formula:  no formula available! ");
    EXPECT_EQ(page->ODNoteLabel, nullptr);
    EXPECT_EQ(page->ECBox, nullptr);
    EXPECT_TRUE(page->Grids[0]->isHidden()); // no row to show

    // The good result beside the failed one has two parameters, so the grids have two rows, just
    // enough for the two lines of the failure text in the second grid.
    Groups groups(1, 2);
    // With luminescence there is no OD note even though one of the results has a table.
    ProgramState().CurrentMeasType = MESSID_LUMI;
    form.AddFitPage(2, "Fit", true, {groups.Results[0], FitResult("B", nullptr)});
    page = form.FindPage(2);
    EXPECT_EQ(page->ODNoteLabel, nullptr);
    EXPECT_EQ(page->Grids[1]->columnCount(), 1);
    EXPECT_EQ(page->Grids[1]->Cell(0, 0), "parameter calculation");
    EXPECT_EQ(page->Grids[1]->Cell(0, 1), "failed");
}

TEST_F(FitResultsWindow, RemovingAPageKeepsAnotherActivePage)
{
    Groups groups(1);
    for (int id : {1, 2, 3})
        form.AddFitPage(id, QStringLiteral("Fit %1").arg(id), true, groups.Results);
    form.PCFitResults->setCurrentWidget(form.FindPage(3)->Sheet);
    // Page 1 stood first and its removal gives 0. The second call finds no page for the process
    // and gives -1.
    EXPECT_EQ(form.RemoveProcessPage(1), 0);
    EXPECT_EQ(form.RemoveProcessPage(1), -1);
    // The current page is followed by its widget, not by its index: process 3 moved from index 2
    // to index 1 and must still be the one shown.
    EXPECT_EQ(form.PCFitResults->currentWidget()->objectName(), "P3");
    EXPECT_EQ(form.Pages.size(), 2u);
    EXPECT_EQ(tabPosition(form), QTabWidget::West);
    form.RemoveAllPages();
    EXPECT_TRUE(form.Pages.empty());
    EXPECT_EQ(form.PCFitResults->count(), 0);
    // The text for the empty window comes back once the last page is gone.
    EXPECT_FALSE(form.LEmptyText->isHidden());
}

TEST_F(FitResultsWindow, TheCurvesPageAndColoursFollowTheChart)
{
    TChart chart;
    auto* first = new TLineSeries(&chart);
    auto* second = new TLineSeries(&chart);
    // Series colours hold blue in the high byte and red in the low one, so 0x0000FF is red and
    // 0xFF0000 is blue, the reverse of the usual web notation.
    first->SetSeriesColor(0x0000FF); // red
    second->SetSeriesColor(0x00FF00);
    Groups one(1), two(1);
    // The link between a page and a curve is the series pointer in the result. ShowSeriesPage
    // finds the page by it, and the colour box takes its colour from it.
    one.Results[0].Series = first;
    two.Results[0].Series = second;
    form.AddFitPage(1, "First", true, one.Results);
    form.AddFitPage(2, "Second", true, two.Results);
    // Starting from the first page makes the jump to the second one a real change.
    form.PCFitResults->setCurrentIndex(0);
    form.ShowSeriesPage(second);
    EXPECT_EQ(form.PCFitResults->currentWidget()->objectName(), "P2");
    form.ShowSeriesPage(first);
    EXPECT_EQ(form.PCFitResults->currentWidget()->objectName(), "P1");

    // The box is fetched once and checked again after UpdateCurveColors, so it is this same widget
    // that has to change its colour, without a rebuild of the page.
    QLabel* box = form.FindPage(1)->ColourBoxes[0];
    EXPECT_EQ(box->property("colour").value<QColor>(), QColor(Qt::red));
    first->SetSeriesColor(0xFF0000); // blue
    form.UpdateCurveColors();
    EXPECT_EQ(box->property("colour").value<QColor>(), QColor(Qt::blue));
    form.show();
    // The property alone would not show that the box paints its colour, so the pixel in the middle
    // of a picture of it is read too.
    const QImage picture = box->grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::blue));
}

TEST_F(FitResultsWindow, WideContentIsLimitedWithAScrollBar)
{
    Groups seven(7); // 7 columns of 181 pixels and the caption: more than 1200 pixels
    form.AddFitPage(1, "Wide", true, seven.Results);
    // The limit already holds after AddFitPage, before the window is shown. The sheet keeps its
    // full minimum width, and the scroll bar makes up the difference.
    EXPECT_LE(form.width(), 1024);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QWidget* sheet = form.FindPage(1)->Sheet;
    EXPECT_GT(sheet->minimumWidth(), 1200);
    // The bar may appear only after the layout has run, so the test waits for it for up to five
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.ScrollBarHor->isVisibleTo(&form); }, 5000));
    EXPECT_FALSE(form.ScrollBarVert->isVisibleTo(&form));
    EXPECT_GT(form.ScrollBarHor->maximum(), 0);
    form.ScrollBarHor->setValue(50);
    // Scrolling moves the panel the other way: a bar value of 50 puts its left edge at -50.
    KIVO_WAIT_EQ(form.Panel1->x(), -50);

    // A page that fits shows whole, without a scroll bar, and follows the window when it grows.
    Groups narrow(1);
    TFitResWindow small(TFitResultsKind::Standards, {}, nullptr);
    small.AddFitPage(1, "Narrow", true, narrow.Results);
    EXPECT_LT(small.width(), 1024);
    small.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&small));
    // The checks for absent scroll bars would pass too early on a layout that is still pending, so
    // the waiting events are handled first.
    QApplication::processEvents();
    EXPECT_FALSE(small.ScrollBarHor->isVisibleTo(&small));
    EXPECT_FALSE(small.ScrollBarVert->isVisibleTo(&small));
    const QWidget* page = small.FindPage(1)->Sheet;
    EXPECT_GE(page->width(), page->minimumWidth());
    EXPECT_GE(page->height(), page->minimumHeight());
    const int before = page->width();
    small.resize(small.width() + 100, small.height() + 50);
    // The window grows by 100 pixels and the page has to gain at least 90, which leaves a little
    // room for the layout.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->width() >= before + 90; }, 5000));
}

TEST(FitResultWindows, CloseFitResultWindowsSkipsTheCloseHandlers)
{
    TFitResultsChartsFactory factory;
    int closed = 0;
    IFitResultsWindow* standards = factory.GetFitResultsWindow(TFitResultsKind::Standards, {}, nullptr);
    IFitResultsWindow* enzyme = factory.GetFitResultsWindow(TFitResultsKind::EnzymeKinetic, {}, nullptr);
    ASSERT_NE(standards, nullptr);
    // Each kind has its own window, and asking again for the same kind returns the existing one.
    EXPECT_NE(standards, enzyme);
    EXPECT_EQ(factory.GetFitResultsWindow(TFitResultsKind::Standards, {}, nullptr), standards); // made once
    standards->SetOnClose([&] { ++closed; });
    enzyme->SetOnClose([&] { ++closed; });
    standards->Show();
    enzyme->Show();
    factory.CloseFitResultWindows();
    // Closing through the factory bypasses the handlers. The two pointers from above are not used
    // after this point.
    EXPECT_EQ(closed, 0);
    // Forgotten: the next use makes a new one, whose Close button runs its handler.
    IFitResultsWindow* again = factory.GetFitResultsWindow(TFitResultsKind::Standards, {}, nullptr);
    again->SetOnClose([&] { ++closed; });
    again->Show();
    auto* form = dynamic_cast<TFitResWindow*>(again);
    ASSERT_NE(form, nullptr);
    form->BClose->click();
    EXPECT_EQ(closed, 1);
}

// ---- printing

namespace {

bool hasDarkPixel(const QImage& image, int top, int bottom)
{
    // The band runs from top up to but not including bottom and is cut to the image. Dark means a
    // grey value below 100, where qGray weighs the colours: pure red gives 87 and counts, pure
    // green gives 127 and does not.
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                return true;
    return false;
}

} // namespace

TEST_F(FitResultsWindow, PrintedPartsCarryTheTitleAndStartAnewWhenAPageDoesNotFit)
{
    Groups groups(2);
    for (int id : {1, 2, 3})
        form.AddFitPage(id, QStringLiteral("Fit %1").arg(id), true, groups.Results);

    {
        TFakePageSink roomy(2400, 3200);
        EXPECT_EQ(form.PrintFitResults(&roomy, {1, 2, 3}, "Fit results", true, ptPrinter), prPlaced);
        ASSERT_EQ(roomy.Parts.size(), 1u);
        const auto& part = roomy.Parts[0];
        EXPECT_EQ(part.Title, "Fit results");
        EXPECT_TRUE(part.ClosePage); // the caller's flag on the last part
        // 300 / 96 is 3.125, so what takes 16 pixels on the screen takes 50 in the part.
        EXPECT_DOUBLE_EQ(part.Scale, 300.0 / 96.0);
        EXPECT_TRUE(hasDarkPixel(part.Bitmap, 0, 40)); // the title at the top
        // The part reports less than its full height as used when everything fits.
        EXPECT_LT(part.UsedHeight, part.Bitmap.height());
    }
    {
        // Room for about one page: each further page starts a part of its own with the title.
        TFakePageSink tight(2400, 700);
        EXPECT_EQ(form.PrintFitResults(&tight, {1, 2, 3}, "Fit results", false, ptPrinter), prPlaced);
        ASSERT_EQ(tight.Parts.size(), 3u);
        for (const auto& part : tight.Parts) {
            EXPECT_EQ(part.Title, "Fit results");
            EXPECT_TRUE(hasDarkPixel(part.Bitmap, 0, 40));
        }
        // The caller passed false, yet the first part closes its page because another part
        // follows. The caller's flag applies to the last part alone, as Parts[2] shows.
        EXPECT_TRUE(tight.Parts[0].ClosePage);
        // A part that closes its page early claims the whole bitmap height, not just the rows it
        // has drawn.
        EXPECT_EQ(tight.Parts[0].UsedHeight, tight.Parts[0].Bitmap.height());
        EXPECT_FALSE(tight.Parts[2].ClosePage);
    }
    {
        TFakePageSink limited(2400, 700);
        limited.PageLimit = 1;
        EXPECT_EQ(form.PrintFitResults(&limited, {1, 2, 3}, "Fit results", false, ptPrinter), prPageLimit);
        EXPECT_EQ(limited.Parts.size(), 1u);
        // One refusal ends the printing: with three pages asked for, going on after it would have
        // raised the count to 2.
        EXPECT_EQ(limited.Refused, 1); // and nothing after it
    }
    {
        TFakePageSink sink(2400, 3200);
        // Processes without a page and an empty list give the same answer, and it is found before
        // a bitmap is asked for.
        EXPECT_EQ(form.PrintFitResults(&sink, {7, 8}, "Fit results", true, ptPrinter), prNothingToPrint);
        EXPECT_EQ(form.PrintFitResults(&sink, {}, "Fit results", true, ptPrinter), prNothingToPrint);
        EXPECT_TRUE(sink.Parts.empty());
        EXPECT_EQ(sink.BitmapsMade, 0);
    }
}

namespace {

// Pages of the fake sink, but no part bitmap after the first.
class OneBitmapSink : public TFakePageSink {
public:
    using TFakePageSink::TFakePageSink;
    std::unique_ptr<TZEPBitmap> NewPrintPartBitmap(int neededHeight, int target) override
    {
        // The base class does the work and the counting for the first bitmap. After that the null
        // comes without touching the count of refusals, which is how the test below tells it from
        // a page limit.
        return BitmapsMade >= 1 ? nullptr : TFakePageSink::NewPrintPartBitmap(neededHeight, target);
    }
};

} // namespace

TEST_F(FitResultsWindow, APartBitmapThatCannotBeMadeIsNoPageLimit)
{
    Groups groups(2);
    for (int id : {1, 2, 3})
        form.AddFitPage(id, QStringLiteral("Fit %1").arg(id), true, groups.Results);
    OneBitmapSink sink(2400, 700);
    // The first part has already been handed over when the second bitmap fails, so this result
    // does not mean that the sink is empty.
    EXPECT_EQ(form.PrintFitResults(&sink, {1, 2, 3}, "Fit results", false, ptPrinter), prNothingToPrint);
    EXPECT_EQ(sink.Parts.size(), 1u);
    EXPECT_EQ(sink.Refused, 0);
}

TEST(FitResultWindows, AFitChangeReachesTheCallbackGivenLast)
{
    // The print job may make a window before the main window hands over its callback.
    TFitResultsChartsFactory factory;
    IFitResultsWindow* window = factory.GetFitResultsWindow(TFitResultsKind::Standards, {}, nullptr);
    auto* form = dynamic_cast<TFitResWindow*>(window);
    ASSERT_NE(form, nullptr);
    Groups groups(1);
    // The page is made while the window has no callback yet, so the change below must reach one
    // that was set after the page was built.
    form->AddFitPage(1, QStringLiteral("Fit"), false, groups.Results);
    int changes = 0;
    EXPECT_EQ(factory.GetFitResultsWindow(
                  TFitResultsKind::Standards, [&] { ++changes; }, nullptr),
        window);
    // RefreshGrids is what reports the change here, one call for one refresh.
    form->FindPage(1)->RefreshGrids();
    EXPECT_EQ(changes, 1);
    // A later caller without a callback keeps it.
    factory.GetFitResultsWindow(TFitResultsKind::Standards, {}, nullptr);
    form->FindPage(1)->RefreshGrids();
    EXPECT_EQ(changes, 2);
    // Closed while the counter that the callback refers to still exists, because locals are
    // destroyed in reverse order and the counter goes before the factory.
    factory.CloseFitResultWindows();
}

TEST_F(FitResultsWindow, PrintedToPdfWithGreyLinesAndTheCurveColour)
{
    const QString pdfinfo = PopplerTool(QStringLiteral("pdfinfo"));
    const QString pdftoppm = PopplerTool(QStringLiteral("pdftoppm"));
    if (pdfinfo.isEmpty() || pdftoppm.isEmpty())
        GTEST_SKIP() << "SKIPPED: pdfinfo or pdftoppm is missing (Debian's poppler-utils)";
    ScopedPageSetup setup;
    TChart chart;
    auto* series = new TLineSeries(&chart);
    series->SetSeriesColor(0x00C000); // green
    Groups groups(2);
    // Just the first group gets a curve, so the green found on the page below comes from its
    // colour box.
    groups.Results[0].Series = series;
    form.AddFitPage(1, "Linear", true, groups.Results);
    TempDir dir;
    const QString file = dir.FilePath("fits.pdf");
    {
        // The job ends with this block, before the PDF is examined.
        TZEPPrintJob job(QStringLiteral("Fits"), nullptr, nullptr);
        EXPECT_EQ(form.PrintFitResults(&job, {1}, "Fit results", true, ptPDF), prPlaced);
        // Both calls close their page, so the second print starts on a new one and the PDF has two
        // pages.
        EXPECT_EQ(form.PrintFitResults(&job, {1}, "Again", true, ptPDF), prPlaced);
        ASSERT_TRUE(job.RenderPDF(file, nullptr));
    }
    EXPECT_EQ(PdfInfoValue(RunTool(pdfinfo, {file}), "Pages"), "2");
    // Renders the first page alone. pdftoppm pads the number in the file name to the digits of the
    // page count, so a document of two pages gives page-1.png, while ten pages would give
    // page-01.png.
    RunTool(pdftoppm, {"-r", "100", "-f", "1", "-l", "1", "-png", file, dir.Path() + "/page"});
    QImage page(dir.Path() + "/page-1.png");
    ASSERT_FALSE(page.isNull());
    // A box that is not empty means that pixels near this colour were found: first the green of
    // the curve, then the middle grey of the lines.
    EXPECT_FALSE(ColourBox(page, QColor(0, 0xC0, 0), 30).isEmpty());
    EXPECT_FALSE(ColourBox(page, QColor(128, 128, 128), 24).isEmpty());
}
