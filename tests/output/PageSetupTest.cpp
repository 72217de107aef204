/*
 * Checks page lengths and what is computed from them: unit conversion, target resolutions, margins
 * against a printer's unprintable strip, the printable area, and the page frame with draggable
 * lines. The tests change the setup reached through PageSetup(), which the functions under test
 * read and write as well, so each starts with a ScopedPageSetup and the order of assignments
 * matters. A FakePrinterDevice supplies resolution and paper size. Most expected values are
 * derived in pixels and converted back.
 */
#include "output/PageSetup.h"

#include "output/PrintJobPages.h"
#include "tools/harness/FakePrinterDevice.h"
#include "tools/harness/PrintTestSupport.h"

#include <QPageSize>

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// Fitted lengths are kept to two decimals, so expected values must be rounded likewise; nearbyint
// takes halves to the even neighbour by default.
double roundTo2(double value)
{
    return std::nearbyint(value * 100) / 100;
}

} // namespace

TEST(PageSetup, StartValuesResolutionsAndUnits)
{
    ScopedPageSetup guard;
    struct Case {
        bool metric;
        double margin;
        double space;
    };
    for (const Case c : {Case {true, 2.0, 0.25}, Case {false, 0.8, 0.1}}) {
        const TPageSetup s = TPageSetup::StartValues(c.metric);
        EXPECT_EQ(s.UseMetricUnits, c.metric);
        for (double margin : {s.TopMargin, s.BottomMargin, s.LeftMargin, s.RightMargin})
            EXPECT_EQ(margin, c.margin);
        EXPECT_EQ(s.HeaderSpace, c.space);
        EXPECT_EQ(s.FooterSpace, c.space);
        EXPECT_EQ(s.SelectedPrinterIdx, -1);
        EXPECT_TRUE(s.LastUsedPDFPrintingPath.isEmpty() && s.LastUsedHTMLPrintingPath.isEmpty());
        EXPECT_FALSE(s.ManyPagesPDF);
        EXPECT_EQ(s.PhysicalWidth, 0);
    }

    FakePrinterDevice printer(600);
    // The 600 dpi printer is addressed at half its resolution.
    EXPECT_EQ(TargetPixelsPerInch(ptPrinter), 300);
    // 600 / 2.54 is 236.2, rounded to 236. Going back, 236 * 2.54 / 600 gives 0.99907, so a round
    // trip is not exact.
    EXPECT_EQ(UnitsToPixels(600, 1.0), 236) << "1 cm on 600 dpi";
    EXPECT_EQ(UnitsToPixels(600, std::nan("")), 0);
    EXPECT_EQ(PixelsToUnits(0, 100), 0);
    EXPECT_NEAR(PixelsToUnits(600, 236), 0.99907, 1e-4);
    EXPECT_EQ(TargetPixelsPerInch(ptPDF), 300);
    EXPECT_EQ(TargetPixelsPerInch(ptHTML), 150);
    EXPECT_EQ(TargetPixelsPerInch(ptScreen), ScreenPixelsPerInch());
    // An unknown target is treated like the screen.
    EXPECT_EQ(TargetPixelsPerInch(9), ScreenPixelsPerInch());
    EXPECT_EQ(GetTargetScaleFactor(9), 1);
    // This setting raises the PDF scale factor to 4 and so halves the PDF resolution from 300 to
    // 150.
    PageSetup().ManyPagesPDF = true;
    EXPECT_EQ(GetTargetScaleFactor(ptPDF), 4);
    EXPECT_EQ(TargetPixelsPerInch(ptPDF), 150);
    // Replacing the setup also switches the unit to inches, which the conversions read from it:
    // 0.8 * 600 = 480.
    PageSetup() = TPageSetup::StartValues(false);
    EXPECT_EQ(UnitsToPixels(600, 0.8), 480);
    EXPECT_EQ(PixelsToUnits(600, 480), 0.8);
}

TEST(PageSetup, MarginsAgainstThePrinter)
{
    ScopedPageSetup guard;
    // A4 at 600 dpi with a 50-pixel strip on every side.
    const QSize paper = QPageSize(QPageSize::A4).sizePixels(600);
    FakePrinterDevice printer(600, paper, paper - QSize(100, 100), QPoint(50, 50));
    ReadPrinterPhysicalArea();
    EXPECT_EQ(PageSetup().PhysicalWidth, paper.width());
    EXPECT_EQ(PageSetup().PhysicalOffsetY, 50);

    struct Case {
        const char* name;
        double left, right, top, header;
        // The result is a sum of flags: 1 for a margin inside the unprintable strip, 2 for margins
        // leaving too little of the page, 3 for both.
        int result;
        double fixedLeft, fixedRight, fixedHeader;
    };
    // One pixel beyond the strip of 50. 51 pixels are 0.2159 cm, kept as 0.22, which converts back
    // to 52 and so still clears the strip.
    const double inStrip = roundTo2(PixelsToUnits(600, 51));
    // Margins may take 60 % of the width together. Each gets half of that less 5 %, so 28.5 % of
    // the width, about 6 cm of 21.
    const double pairShare = roundTo2(PixelsToUnits(
        600, std::lround(std::nearbyint((paper.width() - std::nearbyint(0.4 * paper.width())) / 2.0 * 0.95))));
    const Case cases[] = {
        {"fine", 2, 2, 2, 0.25, 0, 2, 2, 0.25},
        {"left in the strip", 0, 2, 2, 0.25, 1, inStrip, 2, 0.25},
        {"12 + 12 cm on 21 cm", 12, 12, 2, 0.25, 2, pairShare, pairShare, 0.25},
        {"both", 0, 25, 2, 0.25, 3, pairShare, pairShare, 0.25},
    };
    for (const Case& c : cases) {
        for (bool fix : {false, true}) {
            PageSetup() = TPageSetup::StartValues(true);
            // Start values carry a physical width of 0, so the printer's area must be read again
            // after each reset.
            ReadPrinterPhysicalArea();
            TPageSetup& s = PageSetup();
            s.LeftMargin = c.left;
            s.RightMargin = c.right;
            s.TopMargin = c.top;
            s.HeaderSpace = c.header;
            EXPECT_EQ(CheckMarginsAgainstPrinter(fix), fix ? 0 : c.result) << c.name << fix;
            if (fix) {
                EXPECT_DOUBLE_EQ(s.LeftMargin, c.fixedLeft) << c.name;
                EXPECT_DOUBLE_EQ(s.RightMargin, c.fixedRight) << c.name;
                EXPECT_DOUBLE_EQ(s.HeaderSpace, c.fixedHeader) << c.name;
                EXPECT_EQ(CheckMarginsAgainstPrinter(false), 0) << c.name << ": fixed lengths pass";
            } else {
                EXPECT_EQ(s.LeftMargin, c.left) << "reporting changes nothing";
            }
        }
    }
    EXPECT_NEAR(pairShare, 0.475 * 0.6 * 21, 0.01) << "47.5 % of 60 % of the width";

    // Spaces that take more than 40 % of what the margins leave are fixed to 47.5 % of it each.
    PageSetup() = TPageSetup::StartValues(true);
    ReadPrinterPhysicalArea();
    // 16 cm of spaces exceed 40 % of the 25.7 cm left between the margins, which is about 10.3 cm;
    // each is fixed to 19 % of 25.7, about 4.9 cm.
    PageSetup().HeaderSpace = PageSetup().FooterSpace = 8;
    EXPECT_EQ(CheckMarginsAgainstPrinter(false), 2);
    EXPECT_EQ(CheckMarginsAgainstPrinter(true), 0);
    const int h = paper.height() - 2 * UnitsToPixels(600, 2.0);
    EXPECT_DOUBLE_EQ(PageSetup().FooterSpace,
        roundTo2(PixelsToUnits(600, std::lround(std::nearbyint((h - std::nearbyint(0.6 * h)) / 2.0 * 0.95)))));
}

TEST(PageSetup, PrintableAreaPartImagesAndTables)
{
    ScopedPageSetup guard;
    FakePrinterDevice printer(600);
    const QSize page = QPageSize(QPageSize::A4).sizePixels(600);
    const int margin = UnitsToPixels(300, 2.0);
    int width = 0;
    int height = 0;
    GetPrintableAreaSize(nullptr, ptPrinter, width, height);
    EXPECT_EQ(width, int(std::nearbyint(page.width() / 2.0)) - 2 * margin);
    EXPECT_EQ(height, int(std::nearbyint(page.height() / 2.0)) - 2 * margin);
    const int plain = height;

    // No header table against one of height 0: only the table brings its space.
    TPrintJobPages job(QStringLiteral("X"), nullptr, nullptr);
    GetPrintableAreaSize(&job, ptPrinter, width, height);
    EXPECT_EQ(height, plain);
    // The empty table measures 0, yet its presence alone costs the header space.
    job.SetHeader(std::make_unique<THeaderFooterTable>());
    GetPrintableAreaSize(&job, ptPrinter, width, height);
    EXPECT_EQ(height, plain - UnitsToPixels(300, 0.25));
    // A footer of one text line takes its height at the target's resolution, not half of it.
    auto footer = PageNumberTable(QStringLiteral("Page #PageNo#"));
    const std::unique_ptr<QImage> canvas = GetTargetCanvas(ptPrinter);
    // Measured before the move below, after which footer no longer owns the table.
    const int footerHeight = footer->GetHeight(canvas.get(), 300);
    job.SetFooter(std::move(footer));
    GetPrintableAreaSize(&job, ptPrinter, width, height);
    EXPECT_EQ(height, plain - 2 * UnitsToPixels(300, 0.25) - footerHeight);
    EXPECT_EQ(GetTargetCanvas(7), nullptr);

    // Part images: the whole page on a new page, the rest of it below parts, the whole page when it does not fit.
    struct Case {
        int usedBefore; // -1: no part yet
        bool closed;
        int needed;
        int expectedHeight; // -1: the whole printable height
    };
    // Parts on a page are kept 8 pixels apart, so this is what remains below a part of 1000. The
    // cases for rest and rest + 1 mark the exact boundary between fitting and needing a new page.
    const int rest = height - 1000 - 8;
    const Case cases[] = {
        {-1, false, 0, -1},
        {1000, false, 0, rest},
        {1000, false, rest, rest},
        {1000, false, rest + 1, -1},
        {1000, false, -1, -1},
        {1000, true, 0, -1},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty job, so pages placed by an earlier case cannot affect the
        // remaining room.
        job.ClearPages();
        if (c.usedBefore >= 0) {
            int index = 0;
            int y = 0;
            // Only the height given as used counts; a closed page takes no further part however
            // much room is left.
            ASSERT_EQ(job.AddPrintPart(
                          CreatePrintPartImage(&job, 0, ptPrinter), QString(), c.usedBefore, c.closed, 1.0, index, y),
                prPlaced);
        }
        const QImage part = CreatePrintPartImage(&job, c.needed, ptPrinter);
        EXPECT_EQ(part.width(), width);
        EXPECT_EQ(part.height(), c.expectedHeight < 0 ? height : c.expectedHeight)
            << c.usedBefore << " " << c.closed << " " << c.needed;
        EXPECT_EQ(part.pixel(0, 0), qRgb(255, 255, 255));
    }
}

TEST(PageSetup, PageFrameAndMarginsDraggedBack)
{
    ScopedPageSetup guard;
    FakePrinterDevice printer(600);
    const int ppi = ScreenPixelsPerInch();
    const QSize a4 = QPageSize(QPageSize::A4).sizePixels(600);
    const int w = int(std::nearbyint(a4.width() * ppi / 600.0));
    const int h = int(std::nearbyint(a4.height() * ppi / 600.0));
    TPrintJobPages job(QStringLiteral("X"), nullptr, nullptr);
    const TPageFrame frame = GetPageFrame(&job);
    const int margin = UnitsToPixels(ppi, 2.0);
    const int space = UnitsToPixels(ppi, 0.25);
    // The frame lists top, left, right, bottom, header line and footer line. These are positions
    // measured from the page's top left corner, not lengths, hence w - margin and h - margin.
    EXPECT_EQ(frame, (TPageFrame {margin, margin, w - margin, h - margin, margin + space, h - margin - space, 0, 0}));

    // The frame taken back gives the lengths again (to two decimals).
    FitMarginsToPage(&job, frame);
    // The tolerance covers pixel rounding: at 96 pixels per inch one pixel is about 0.026 cm.
    EXPECT_NEAR(PageSetup().LeftMargin, 2.0, 0.03);
    EXPECT_NEAR(PageSetup().HeaderSpace, 0.25, 0.02);

    // Lines dragged to the page edges leave no lengths.
    FitMarginsToPage(&job, TPageFrame {0, 0, w, h, 0, h, 0, 0});
    // A reference to the live setup, so the checks further down see what later calls change.
    const TPageSetup& s = PageSetup();
    for (double length : {s.TopMargin, s.BottomMargin, s.LeftMargin, s.RightMargin, s.HeaderSpace, s.FooterSpace})
        EXPECT_EQ(length, 0);

    // Too little print area: top first (here under one step, so bottom), then left, in steps of 0.1, until 20 %.
    const int top = UnitsToPixels(ppi, 0.05);
    // This leaves about 15 % of the height, and the two side margins about 10 % of the width, both
    // under the required 20 %. Top is smaller than one step of 0.1 and cannot give anything.
    const int bottom = int(0.85 * h);
    const int left = int(0.45 * w);
    FitMarginsToPage(&job, TPageFrame {top, left, w - left, h - bottom, top, h - bottom, 0, 0});
    const double bottomTaken = roundTo2(PixelsToUnits(ppi, bottom));
    const double leftTaken = roundTo2(PixelsToUnits(ppi, left));
    EXPECT_EQ(s.TopMargin, roundTo2(PixelsToUnits(ppi, top)));
    EXPECT_LT(s.BottomMargin, bottomTaken);
    EXPECT_LT(s.LeftMargin, leftTaken);
    EXPECT_EQ(s.RightMargin, leftTaken) << "right only after left has nothing left to give";
    int areaWidth = 0;
    int areaHeight = 0;
    GetPrintableAreaSize(&job, ptScreen, areaWidth, areaHeight);
    EXPECT_GE(areaHeight, 0.2 * h);
    EXPECT_GE(areaWidth, 0.2 * w);
    // One step less would not have been enough.
    PageSetup().BottomMargin = roundTo2(s.BottomMargin + 0.1);
    // s refers to this same setup, so the statement puts back one step of 0.1; the area then falls
    // under 20 %, showing that the reduction stopped as early as it could.
    PageSetup().LeftMargin = roundTo2(s.LeftMargin + 0.1);
    GetPrintableAreaSize(&job, ptScreen, areaWidth, areaHeight);
    EXPECT_LT(areaHeight, 0.2 * h);
    EXPECT_LT(areaWidth, 0.2 * w);
}
