// A fit results page without widgets: its grids' texts and delete buttons, ECx values added and removed, the
// refresh that lines the grids up again, and the print of its pages into parts.
#include "charts/fits/FitPageModel.h"
#include "charts/fits/FitResultsExport.h"
#include "charts/fits/FitResultsPrint.h"

#include "core/PrintTargets.h"
#include "data/testruns/TestRun.h"
#include "tests/charts/FitResultsFakes.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kivo;
using namespace kivo::test;

namespace {

// A signed run for the length of a test.
class FitModelSignedRun {
public:
    // The old value is saved in the initializer list, before the body overwrites the global, and
    // the destructor puts it back. A run that was already signed therefore stays signed
    // afterwards, and a test left early by a failed ASSERT still restores it.
    FitModelSignedRun()
        : m_old(TestRunSigned)
    {
        TestRunSigned = true;
    }
    ~FitModelSignedRun() { TestRunSigned = m_old; }
    // Not copyable, since a second object would write the saved value back a second time, at the
    // wrong moment.
    FitModelSignedRun(const FitModelSignedRun&) = delete;
    FitModelSignedRun& operator=(const FitModelSignedRun&) = delete;

private:
    bool m_old;
};

// Two dose-response groups and a linear one at one wavelength.
struct FitModelPage {
    FakeDoseResponse A;
    FakeDoseResponse B;
    FakeFitTable Linear {ftLinReg, {{"Slope", 2.0}, {"Intercept", 0.5}}};
    // The page is given the addresses of the three tables above, so it is declared after them:
    // members are destroyed in reverse order, and the tables outlive the page.
    TFitPageModel Page {7};

    FitModelPage()
    {
        Page.Build(true, {FitResult("A", &A.Table), FitResult("B", &B.Table), FitResult("C", &Linear)}, MESSID_ABSORP);
    }
    // First-column texts of one grid from top to bottom. The index is not checked, so callers make
    // sure that the grid exists.
    QStringList names(size_t grid) const
    {
        QStringList texts;
        for (const TFitGridRow& row : Page.GridStates[grid].Rows)
            texts << row.Name;
        return texts;
    }
};

} // namespace

TEST(FitPageModel, BuildFillsTheGridsAndMarksRemovableRowsOfDoseResponseFits)
{
    FitModelPage f;
    const TFitPageModel& page = f.Page;
    // The longest table sets the row count for the whole page: four parameters for A and B against
    // two for the linear fit.
    EXPECT_EQ(page.RowCount, 4);
    EXPECT_TRUE(page.HasECBox);
    EXPECT_EQ(page.Tables.size(), 3u);
    ASSERT_EQ(page.GridStates.size(), 3u);
    EXPECT_EQ(f.names(0), (QStringList {"Bottom", "Top", "EC50", "Slope"}));
    // The column comes first, then the row, both from zero: column 1, row 2 is the value beside
    // "EC50".
    EXPECT_EQ(page.GridStates[0].Cell(1, 2), "12.5");
    EXPECT_EQ(page.GridStates[2].Cell(0, 3), ""); // below a shorter table the cells are blank
    EXPECT_EQ(page.GridStates[2].Cell(2, 0), ""); // no third column
    EXPECT_TRUE(page.GridStates[0].Deletable);
    EXPECT_FALSE(page.GridStates[2].Deletable);
    EXPECT_TRUE(page.GridStates[0].DeleteRows.empty()); // EC50 stays
}

TEST(FitPageModel, AddedAndRemovedECxValuesGoThroughEveryDoseResponseGrid)
{
    FitModelPage f;
    TFitPageModel& page = f.Page;
    // Noted before the grids grow, to show below that the first grid extends downwards and its top
    // stays put.
    const int firstTop = page.GridStates[0].Rect.top();

    // The change goes to the fits first; the grids are compared only after Refresh, which brings
    // their rows and rectangles in line with the tables.
    EXPECT_TRUE(page.AddECValue(30));
    page.Refresh();
    EXPECT_EQ(page.RowCount, 5);
    for (size_t grid : {0u, 1u}) {
        SCOPED_TRACE(grid);
        EXPECT_EQ(f.names(grid).last(), "EC30");
        // Rows 0 to 3 are the fit's own parameters, so the added EC30 is row 4 and the only one
        // that can be deleted.
        EXPECT_EQ(page.GridStates[grid].DeleteRows, std::vector<int> {4});
        EXPECT_EQ(page.GridStates[grid].Rect.height(), FitGridHeight(5));
        // QRect's bottom is the last pixel row inside the rectangle, so an offset of 3 leaves two
        // free rows between grid and label.
        EXPECT_EQ(page.GridStates[grid].ColourLabel.top(), page.GridStates[grid].Rect.bottom() + 3);
    }
    EXPECT_EQ(page.GridStates[0].Rect.top(), firstTop);
    // The linear fit takes no ECx value, though the page's common row count has grown to five.
    EXPECT_EQ(f.names(2), (QStringList {"Slope", "Intercept"}));

    EXPECT_TRUE(page.RemoveECValue("EC30"));
    page.Refresh();
    EXPECT_EQ(page.RowCount, 4);
    EXPECT_EQ(f.names(0).size(), 4);
    EXPECT_EQ(f.names(1).size(), 4);
}

TEST(FitPageModel, RefusedECxChangesLeaveTheFitsAlone)
{
    struct Case {
        const char* name;
        bool signedRun;
        int percent;
        const char* removed;
    };
    // The unsigned cases are refused for their values: neither 0 nor 100 percent can be added, and
    // EC50 and IC50 cannot be removed. The signed case uses 30 and EC30, which the test above
    // accepts, so only the signature can be the cause.
    const Case cases[] = {
        {"0 percent", false, 0, "EC50"},
        {"100 percent", false, 100, "IC50"},
        {"signed run", true, 30, "EC30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitModelPage f;
        if (!c.signedRun)
            f.A.AddECValue(30); // a removable row the signed run must keep
        // Made inside the loop body and after the fixture, so the global is restored at the end of
        // the case, before the fixture goes.
        std::optional<FitModelSignedRun> signedRun;
        if (c.signedRun) {
            f.A.AddECValue(30);
            // The page is built with the extra row while the run is still unsigned. The empty
            // DeleteRows after the later Refresh then shows the effect of signing, not a row that
            // was never there.
            f.Page.Build(true, f.Page.Results, MESSID_ABSORP);
            signedRun.emplace();
        }
        // Counted after the extra row went in, so a removal wrongly let through would show as well
        // as an addition.
        const size_t rows = f.A.Table.Parameters.size();
        EXPECT_FALSE(f.Page.AddECValue(c.percent));
        EXPECT_FALSE(f.Page.RemoveECValue(QString::fromLatin1(c.removed)));
        EXPECT_EQ(f.A.Table.Parameters.size(), rows);
        if (c.signedRun) {
            EXPECT_TRUE(f.Page.ECLocked());
            f.Page.Refresh();
            EXPECT_TRUE(f.Page.GridStates[0].DeleteRows.empty()); // no delete button on a signed run
        }
    }
}

TEST(FitPageModel, RowsOfGridsAndWavelengthLabelsMoveTogether)
{
    FakeDoseResponse a1, a2;
    TFitPageModel page(3);
    // Two results with the same name but different last arguments are stacked, one grid to a row,
    // which is what the GridRows check at the end spells out.
    page.Build(true, {FitResult("A", &a1.Table, "1"), FitResult("A", &a2.Table, "2")}, MESSID_FLUO1);
    ASSERT_EQ(page.WavelengthRects.size(), 2u);
    ASSERT_EQ(page.GridRows().size(), 2u);
    const int secondTop = page.GridStates[1].Rect.top();
    EXPECT_EQ(page.WavelengthRects[1].top(), secondTop + 30);

    // The values go straight into the first fit, past the page, so Refresh has to pick up the
    // change from the table by itself. Two more parameters make 4 + 2 = 6 rows.
    a1.AddECValue(30);
    a1.AddECValue(40);
    page.Refresh();
    EXPECT_EQ(page.RowCount, 6);
    const int movedTop = page.GridStates[1].Rect.top();
    // One past bottom is the first pixel row below the upper grid; 21 more pixels separate the two
    // rows of grids.
    EXPECT_EQ(movedTop, page.GridStates[0].Rect.bottom() + 1 + 21);
    EXPECT_GT(movedTop, secondTop);
    // The label keeps its 30 pixels below the top of its grid, the same distance as before the
    // move.
    EXPECT_EQ(page.WavelengthRects[1].top(), movedTop + 30);
    EXPECT_EQ(page.GridRows(), (std::vector<std::vector<size_t>> {{0}, {1}}));
}

namespace {

// Parts of a printer page of a fixed size that keeps what it was given.
class FitModelParts : public IFitPrintParts {
public:
    FitModelParts(QSize size, int pageLimit)
        : m_size(size)
        , m_pageLimit(pageLimit)
    { }
    // Twice the screen's density for other targets, so the printer's scale comes to 192 / 96 =
    // 2.0, the value expected of each part below.
    int TargetPixelsPerInch(int target) const override { return target == ptScreen ? 96 : 192; }
    // An empty size plays a printer that yields no part. Otherwise the returned image stays owned
    // here and is valid until the next call replaces it; the requested measures are ignored.
    QImage* NewPart(int, int) override
    {
        if (m_size.isEmpty())
            return nullptr;
        m_part = std::make_unique<QImage>(m_size, QImage::Format_RGB32);
        m_part->fill(Qt::white);
        return m_part.get();
    }
    // Needs a NewPart before each call, because the image is moved out of m_part when the part is
    // placed.
    int HandOverPart(const QString& title, double scale, bool closePage, int usedHeight) override
    {
        Titles << title;
        Scales.push_back(scale);
        Closed.push_back(closePage);
        Used.push_back(usedHeight);
        // Checked after recording, so the refused part is counted too. With a limit of 1 the first
        // part is placed and the second returns prPageLimit: two handed over, one kept in Parts.
        if (int(Used.size()) > m_pageLimit)
            return prPageLimit;
        Parts.push_back(std::move(*m_part));
        return prPlaced;
    }

    QStringList Titles;
    std::vector<double> Scales;
    std::vector<bool> Closed;
    std::vector<int> Used;
    std::vector<QImage> Parts;

private:
    QSize m_size;
    int m_pageLimit;
    std::unique_ptr<QImage> m_part;
};

} // namespace

TEST(FitResultsPrint, PagesGoIntoPartsUntilThePrinterStops)
{
    struct Case {
        const char* name;
        QSize part;
        int pageLimit;
        int pages;
        int result;
        // A range instead of an exact number, as the split depends on the layout's heights. Four
        // parts for three pages already prove that at least one page was divided.
        size_t fewestHandedOver;
        size_t mostHandedOver;
    };
    const Case cases[] = {
        {"one page fits one part", {1600, 2000}, 100, 1, prPlaced, 1, 1},
        {"short parts take more than one a page", {1600, 260}, 100, 3, prPlaced, 4, 100},
        {"the page limit stops", {1600, 260}, 1, 3, prPageLimit, 2, 2},
        {"no part at all", {0, 0}, 100, 1, prNothingToPrint, 0, 0},
        {"no page", {1600, 2000}, 100, 0, prNothingToPrint, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitModelPage f;
        FitModelParts parts(c.part, c.pageLimit);
        std::vector<TFitPrintedPage> pages;
        // The same page is printed several times under different titles; with zero pages the list
        // stays empty and nothing may be handed over.
        for (int i = 0; i < c.pages; ++i)
            pages.push_back({&f.Page, QStringLiteral("Page %1").arg(i), {Qt::red, Qt::blue}});
        const int result = PrintFitPages(parts, "Fits", ptPrinter, QFont(), pages, true);
        EXPECT_EQ(result, c.result);
        EXPECT_GE(parts.Used.size(), c.fewestHandedOver);
        EXPECT_LE(parts.Used.size(), c.mostHandedOver);
        for (size_t i = 0; i < parts.Used.size(); ++i) {
            EXPECT_EQ(parts.Titles[int(i)], "Fits");
            EXPECT_DOUBLE_EQ(parts.Scales[i], 2.0);
            // The used height has to lie within the part and above zero, so no blank part is
            // handed over.
            EXPECT_LE(parts.Used[i], c.part.height());
            EXPECT_GT(parts.Used[i], 0);
        }
        // Only a completed print must close its last page. The condition also keeps back() away
        // from an empty vector in the cases without parts.
        if (c.result == prPlaced) {
            EXPECT_TRUE(parts.Closed.back());
        }
    }
}

TEST(FitResultsPrint, AGridImageHasACellPerTextAndTheColourRow)
{
    FitModelPage f;
    const TFitPageModel::TGridState& grid = f.Page.GridStates[0];
    // The row count passed in covers the texts only; the colour row comes on top of it.
    const QImage image = RenderFitGridImage(grid, f.Page.RowCount, Qt::red, 1.0, QFont());
    ASSERT_FALSE(image.isNull());
    // The last row holds the colour in its second cell; lines are grey, text cells white.
    const QColor corner = image.pixelColor(0, 0);
    EXPECT_EQ(corner, QColor(128, 128, 128));
    // Three pixels in from the corner lies inside the last cell, clear of the grey line at the
    // edge.
    EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() - 3), QColor(Qt::red));
    TFitPageModel::TGridState failedGrid;
    // With a single column there is no second cell, so the colour goes into the only cell of the
    // last row.
    failedGrid.Columns = 1;
    const QImage failed = RenderFitGridImage(failedGrid, 1, Qt::blue, 1.0, QFont());
    EXPECT_EQ(failed.pixelColor(failed.width() - 3, failed.height() - 3), QColor(Qt::blue));
}

TEST(FitResultsWindow, TextsAndSizeByKind)
{
    EXPECT_EQ(FitResultsWindowTexts(TFitResultsKind::Standards).Title, "Standards Curve Fit Results");
    EXPECT_EQ(FitResultsWindowTexts(TFitResultsKind::Standards).HelpContext, 610);
    EXPECT_EQ(FitResultsWindowTexts(TFitResultsKind::EnzymeKinetic).ObjectName, "FitResFormEnzyme");
    struct Case {
        QSize content;
        QSize expected;
    };
    // With chrome of 10 by 40, a limit of 1024 by 768 and bars of 15: 300 + 10 and 200 + 40 fit as
    // they are. A width of 1110 is cut to 1024 and the height becomes 240 + 15 = 255; a height of
    // 940 is cut to 768 and the width becomes 310 + 15 = 325. When both are cut, the bars add
    // nothing beyond the limit.
    const Case cases[] = {
        {{300, 200}, {310, 240}}, // fits: content and chrome
        {{1100, 200}, {1024, 255}}, // too wide: a horizontal bar below
        {{300, 900}, {325, 768}}, // too high: a vertical bar beside
        {{1100, 900}, {1024, 768}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitResultsWindowSize(c.content, {10, 40}, {1024, 768}, 15), c.expected) << c.content.width();
}

TEST(FitResultsWindow, LimitTabsFormulaAndPageSizes)
{
    // The screen bounds the largest size less the frame; on no screen the largest size holds.
    const QSize small(900, 600);
    const QSize large(1920, 1080);
    EXPECT_EQ(FitResultsWindowLimit(nullptr, {8, 32}), QSize(1024, 768));
    // 900 - 8 and 600 - 32 are below the largest size, so the screen decides. The large screen
    // would leave 1912 by 1048, so there the largest size decides.
    EXPECT_EQ(FitResultsWindowLimit(&small, {8, 32}), QSize(892, 568));
    EXPECT_EQ(FitResultsWindowLimit(&large, {8, 32}), QSize(1024, 768));

    EXPECT_FALSE(FitResultsTabsAtSide(0));
    EXPECT_FALSE(FitResultsTabsAtSide(1));
    EXPECT_TRUE(FitResultsTabsAtSide(2));

    struct {
        const char* Name;
        int Needed;
        int PageWidth;
        int Left;
        // The larger of the needed width and PageWidth - Left - 8: 400 - 20 - 8 = 372 beats 100,
        // while 200 - 20 - 8 = 172 gives way to 300.
        int Width;
    } formulas[] = {
        {"grows to 8 short of the page's edge", 100, 400, 20, 372},
        {"never below what the text needs", 300, 200, 20, 300},
        {"exactly at the edge", 372, 400, 20, 372},
    };
    for (const auto& c : formulas)
        EXPECT_EQ(FollowedFormulaWidth(c.Needed, c.PageWidth, c.Left), c.Width) << c.Name;

    EXPECT_EQ(FitPageMinimumSize({500, 300}), QSize(500, 300 - FitPageTop + 8));
}

TEST(FitPageModel, TheSheetKeepsRoomForItsControlsWithTheFormulaAtTheWidthItsTextNeeds)
{
    TFitPageModel page(1);
    page.FormulaWidth = 200;
    struct Case {
        // The flag marks the formula, whose width is taken from FormulaWidth instead of its
        // rectangle. Otherwise a formula stretched to the page would keep the page from shrinking
        // again.
        std::vector<std::pair<QRect, bool>> shown;
        QSize minimum; // right and bottom, 20 pixels beside and 8 below
    };
    // Edges are left plus width and top plus height: 10 + 100 + 20 = 130 and 10 + 20 + 8 = 38. The
    // formula gives 10 + 200 + 20 = 230; in the last case the other control reaches further, 10 +
    // 400 + 20 = 430, while the formula still sets the height.
    const Case cases[] = {
        {{}, {20, 8}},
        {{{QRect(10, 10, 100, 20), false}}, {130, 38}},
        // A formula grown to 500 pixels counts with 200.
        {{{QRect(10, 10, 100, 20), false}, {QRect(10, 40, 500, 30), true}}, {230, 78}},
        {{{QRect(10, 10, 400, 20), false}, {QRect(10, 40, 500, 30), true}}, {430, 78}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(page.SheetMinimumSize(c.shown), c.minimum) << c.shown.size();
}
