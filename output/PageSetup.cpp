/*
 * Converts the page setup's margins and spaces, kept in centimetres or inches, into pixels of a
 * print target, and derives the printable area, part images and the draggable page frame from
 * them. The lengths live in one shared page setup, and their pixel form in one shared record that
 * each ComputePixelMargins call overwrites for a single resolution. Paper sizes come from the
 * printer device and are scaled to the target. ReadPrinterPhysicalArea has to run before
 * CheckMarginsAgainstPrinter, which compares the stored paper size with the device's current page
 * size.
 */
#include "output/PageSetup.h"

#include "output/HeaderFooter.h"
#include "output/PrintJobPages.h"
#include "output/PrinterDevice.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

constexpr double kInchesPerCm = 0.39370078;
// A pair of margins may take 60 % of the paper, the two spaces 40 % of what the margins leave; a fix gives each
// length of a pair 95 % of half of that.
constexpr double kMarginShare = 0.40; // kept free of the margins
constexpr double kSpaceShare = 0.60; // kept free of the spaces
constexpr double kFixShare = 0.95;
// The print area keeps this share of the page each way when margins are dragged.
constexpr double kMinAreaShare = 0.2;
// Counts in the units in force, so a step is a millimetre or a tenth of an inch.
constexpr double kShrinkStep = 0.1;

int roundHalfEven(double value)
{
    // In the default floating-point rounding mode ties go to the even neighbour: 2.5 gives 2, 3.5
    // gives 4.
    return int(std::nearbyint(value));
}

double roundTo2(double value)
{
    return std::nearbyint(value * 100.0) / 100.0;
}

// The printer's paper in device pixels: the margins count from its edges.
QSize PrinterPaper()
{
    return GetPrinterDevice()->PhysicalSize();
}

// Printer device pixels to target pixels.
double DeviceToTarget(int target)
{
    // The scale factor undoes the halving in TargetPixelsPerInch, so the divisor is the full
    // device resolution. With a 600 dpi printer and a 96 dpi screen the factor is 96 / (300 * 2) =
    // 0.16.
    return double(TargetPixelsPerInch(target))
        / (double(TargetPixelsPerInch(ptPrinter)) * GetTargetScaleFactor(ptPrinter));
}

int TableHeight(const THeaderFooterTable* table, int target, int pixelsPerInch)
{
    // The canvas only lends its resolution for measuring and is gone after the call; a missing
    // table counts as height 0.
    const std::unique_ptr<QImage> canvas = GetTargetCanvas(target);
    return table ? table->GetHeight(canvas.get(), pixelsPerInch) : 0;
}

} // namespace

TPageSetup TPageSetup::StartValues(bool metric)
{
    TPageSetup s;
    s.UseMetricUnits = metric;
    // Each unit system has its own round numbers, as the lengths are stored in the chosen unit and
    // not converted.
    const double margin = metric ? 2.0 : 0.8;
    const double space = metric ? 0.25 : 0.1;
    s.TopMargin = s.BottomMargin = s.LeftMargin = s.RightMargin = margin;
    s.HeaderSpace = s.FooterSpace = space;
    return s;
}

bool LocaleUsesMetricUnits()
{
    return QLocale::system().measurementSystem() == QLocale::MetricSystem;
}

TPageSetup& PageSetup()
{
    // The locale is asked once, on the first call; later changes go through the returned reference
    // and are seen by all callers.
    static TPageSetup setup = TPageSetup::StartValues(LocaleUsesMetricUnits());
    return setup;
}

TPixelMargins& PixelMargins()
{
    // Valid only for the resolution of the last ComputePixelMargins call, so callers recompute
    // before reading.
    static TPixelMargins margins;
    return margins;
}

int ScreenPixelsPerInch()
{
    // Without a GUI application or a screen the density falls back to 96.
    const QScreen* screen
        = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? roundHalfEven(screen->logicalDotsPerInchX()) : 96;
}

int GetTargetScaleFactor(int target)
{
    switch (target) {
    case ptPrinter:
        return 2;
    case ptHTML:
        return 4;
    case ptPDF:
        return PageSetup().ManyPagesPDF ? 4 : 2;
    default:
        return 1;
    }
}

int TargetPixelsPerInch(int target)
{
    switch (target) {
    case ptPrinter:
        // Half the device resolution, matched by the factor 2 in GetTargetScaleFactor; change both
        // together or DeviceToTarget goes wrong.
        return roundHalfEven(GetPrinterDevice()->Resolution() / 2.0);
    case ptHTML:
    case ptPDF:
        return roundHalfEven(double(PdfWriterResolution) / GetTargetScaleFactor(target));
    default:
        return ScreenPixelsPerInch();
    }
}

int32_t UnitsToPixels(int pixelsPerInch, double length)
{
    // A length that is not a number counts as no margin, because converting NaN to an integer is
    // undefined.
    if (std::isnan(length))
        return 0;
    const double inches = PageSetup().UseMetricUnits ? length * kInchesPerCm : length;
    // Cuts the fraction off: 2.0 cm at 600 pixels per inch is 472.44 and gives 472.
    return int32_t(std::trunc(pixelsPerInch * inches));
}

double PixelsToUnits(int pixelsPerInch, int32_t pixels)
{
    if (pixelsPerInch <= 0)
        return 0;
    // Not rounded here; callers round to hundredths, which turns the 472 pixels of a 2.0 cm
    // margin, 1.998 cm, back into 2.0.
    const double inches = double(pixels) / pixelsPerInch;
    return PageSetup().UseMetricUnits ? inches / kInchesPerCm : inches;
}

void ComputePixelMargins(int pixelsPerInch)
{
    const TPageSetup& s = PageSetup();
    TPixelMargins& m = PixelMargins();
    m.Top = UnitsToPixels(pixelsPerInch, s.TopMargin);
    m.Bottom = UnitsToPixels(pixelsPerInch, s.BottomMargin);
    m.Left = UnitsToPixels(pixelsPerInch, s.LeftMargin);
    m.Right = UnitsToPixels(pixelsPerInch, s.RightMargin);
    m.HeaderSpace = UnitsToPixels(pixelsPerInch, s.HeaderSpace);
    m.FooterSpace = UnitsToPixels(pixelsPerInch, s.FooterSpace);
}

void ReadPrinterPhysicalArea()
{
    const IPrinterDevice* printer = GetPrinterDevice();
    TPageSetup& s = PageSetup();
    s.PhysicalWidth = printer->PhysicalSize().width();
    s.PhysicalHeight = printer->PhysicalSize().height();
    s.PhysicalOffsetX = printer->PhysicalOffset().x();
    s.PhysicalOffsetY = printer->PhysicalOffset().y();
}

// Returns 0 when all fits, 1 for a margin inside the unprintable strip, 2 for a margin pair or the
// spaces too large, 3 for both. With fix it corrects the page setup and returns 0.
uint8_t CheckMarginsAgainstPrinter(bool fix)
{
    TPageSetup& s = PageSetup();
    const QSize page = GetPrinterDevice()->PageSize();
    const int p = TargetPixelsPerInch(ptPrinter) * GetTargetScaleFactor(ptPrinter);
    ComputePixelMargins(p);
    // A copy of the lengths as they came in: the pair checks below judge these, not the margins
    // the strip loop has just moved.
    const TPixelMargins m = PixelMargins();
    uint8_t result = 0;
    // Adds "too large" without losing an earlier strip finding: 0 becomes 2, 1 becomes 3, and 2
    // and 3 stay.
    auto tooLarge = [&result] { result = (result == 1 || result == 3) ? 3 : 2; };
    // A fixed length never goes below 0, also when the paper is not known yet.
    auto fixed = [p](double pixels) { return std::max(0.0, roundTo2(PixelsToUnits(p, roundHalfEven(pixels)))); };
    // A margin moved out of the strip rounds up: rounded to the nearest hundredth an inch could fall back into it.
    auto outside
        = [p](int32_t pixels) { return std::max(0.0, std::ceil(PixelsToUnits(p, pixels) * 100.0 - 1e-9) / 100.0); };

    // The length is a reference, so writing it changes the page setup itself.
    struct Strip {
        double& length;
        int32_t pixels;
        int32_t strip;
    };
    // The right and bottom strips are what the paper leaves after the printable page and the left
    // or top offset: 5100 - 4900 - 100 = 100 pixels.
    const Strip strips[4] = {
        {s.LeftMargin, m.Left, s.PhysicalOffsetX},
        {s.TopMargin, m.Top, s.PhysicalOffsetY},
        {s.RightMargin, m.Right, s.PhysicalWidth - page.width() - s.PhysicalOffsetX},
        {s.BottomMargin, m.Bottom, s.PhysicalHeight - page.height() - s.PhysicalOffsetY},
    };
    for (const Strip& e : strips) {
        // In inches at 600 dpi, a strip of 97 pixels asks for 98, or 0.1633. Rounded up that is
        // 0.17, or 102 pixels; the nearest hundredth, 0.16, would give 96 and lie in the strip
        // again.
        if (e.pixels < e.strip) {
            if (fix)
                e.length = outside(e.strip + 1);
            else
                result = 1;
        }
        // Negative lengths become 0 even when only checking, so a call without fix can still
        // change the page setup.
        e.length = std::max(0.0, e.length);
    }

    // For 6000 pixels of paper a pair may take 3600. A larger pair is replaced by two equal
    // margins of 1710 pixels, 2.85 inches at 600 dpi, which overrides the strip correction.
    auto checkPair = [&](double& a, double& b, int32_t pixels, int32_t paper) {
        const int32_t available = paper - roundHalfEven(kMarginShare * paper);
        if (pixels <= available)
            return;
        if (fix)
            a = b = fixed(available / 2.0 * kFixShare);
        else
            tooLarge();
    };
    checkPair(s.LeftMargin, s.RightMargin, m.Left + m.Right, s.PhysicalWidth);
    checkPair(s.TopMargin, s.BottomMargin, m.Top + m.Bottom, s.PhysicalHeight);

    // The spaces are measured against the height the corrected margins leave, so the pixel form
    // has to be renewed first.
    if (fix)
        ComputePixelMargins(p);
    const TPixelMargins& now = PixelMargins();
    const int32_t h = s.PhysicalHeight - now.Top - now.Bottom;
    // With 5000 pixels between the margins the spaces may take 2000 together; a fix sets each to
    // about 950.
    const int32_t available = h - roundHalfEven(kSpaceShare * h);
    if (now.HeaderSpace + now.FooterSpace > available) {
        if (fix)
            s.HeaderSpace = s.FooterSpace = fixed(available / 2.0 * kFixShare);
        else
            tooLarge();
    }
    return fix ? 0 : result;
}

std::unique_ptr<QImage> GetTargetCanvas(int target)
{
    if (target < ptPrinter || target > ptPDF)
        return nullptr;
    // One pixel is enough, since the image serves for its resolution and not for drawing; 96
    // pixels per inch become 3780 dots per metre.
    auto canvas = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
    const int dotsPerMetre = roundHalfEven(TargetPixelsPerInch(target) / 0.0254);
    canvas->setDotsPerMeterX(dotsPerMetre);
    canvas->setDotsPerMeterY(dotsPerMetre);
    return canvas;
}

void GetPrintableAreaSize(const TPrintJobPages* job, int target, int& width, int& height)
{
    const int p = TargetPixelsPerInch(target);
    const double x = DeviceToTarget(target);
    ComputePixelMargins(p);
    const TPixelMargins m = PixelMargins();
    const QSize page = PrinterPaper();
    // On a 96 dpi screen, 4960 device pixels at 600 dpi become 794; two margins of 2.0 cm take 75
    // each and leave 644.
    width = roundHalfEven(page.width() * x) - m.Left - m.Right;
    height = roundHalfEven(page.height() * x) - m.Top - m.Bottom;
    // The tables are measured at the target's resolution already: their heights are target pixels as they are.
    if (job && job->Header())
        height -= TableHeight(job->Header(), target, p) + m.HeaderSpace;
    if (job && job->Footer())
        height -= TableHeight(job->Footer(), target, p) + m.FooterSpace;
    // Margins and tables larger than the paper give an empty area, not a negative one.
    width = std::max(0, width);
    height = std::max(0, height);
}

QImage CreatePrintPartImage(const TPrintJobPages* job, int neededHeight, int target)
{
    int width = 0;
    int height = 0;
    GetPrintableAreaSize(job, target, width, height);
    const int y = job ? job->GetCurrentPageY() : 0;
    const int rest = std::max(0, height - y);
    // With a page height of 1000 and the position at 700, a needed height of 250 gives an image of
    // 300 and one of 400 a full 1000. A negative height, a fresh page or a full one also gives the
    // whole height.
    const bool restOfPage = neededHeight >= 0 && y != 0 && rest != 0 && neededHeight <= rest;
    QImage part(width, restOfPage ? rest : height, QImage::Format_RGB32);
    // An empty printable area yields a null image, so callers have to test for it before painting.
    if (part.isNull())
        return part;
    // A new QImage holds undefined pixels until it is filled.
    part.fill(Qt::white);
    const int dotsPerMetre = roundHalfEven(TargetPixelsPerInch(target) / 0.0254);
    part.setDotsPerMeterX(dotsPerMetre);
    part.setDotsPerMeterY(dotsPerMetre);
    return part;
}

TPageFrame GetPageFrame(const TPrintJobPages* job)
{
    const int p = TargetPixelsPerInch(ptScreen);
    const double x = DeviceToTarget(ptScreen);
    const QSize page = PrinterPaper();
    const int w = roundHalfEven(page.width() * x);
    const int h = roundHalfEven(page.height() * x);
    ComputePixelMargins(p);
    const TPixelMargins m = PixelMargins();
    TPageFrame f;
    f.HeaderHeight = TableHeight(job ? job->Header() : nullptr, ptScreen, p);
    f.FooterHeight = TableHeight(job ? job->Footer() : nullptr, ptScreen, p);
    f.MarginTop = m.Top;
    f.MarginLeft = m.Left;
    // Right and bottom are positions from the paper's left and top edges, not lengths;
    // FitMarginsToPage turns them back.
    f.MarginRight = w - m.Right;
    f.MarginBottom = h - m.Bottom;
    // The header space counts here even without a header, whereas GetPrintableAreaSize takes it
    // off only when there is a table.
    f.ContentTop = m.Top + f.HeaderHeight + m.HeaderSpace;
    f.ContentBottom = std::max(0, h - m.Bottom - f.FooterHeight - m.FooterSpace);
    return f;
}

void FitMarginsToPage(const TPrintJobPages* job, const TPageFrame& frame)
{
    const int p = TargetPixelsPerInch(ptScreen);
    const double x = DeviceToTarget(ptScreen);
    const QSize page = PrinterPaper();
    const int w = roundHalfEven(page.width() * x);
    const int h = roundHalfEven(page.height() * x);
    TPageSetup& s = PageSetup();
    // Lines dragged past each other or off the paper give negative distances, which become 0.
    auto length = [p](int32_t pixels) { return std::max(0.0, roundTo2(PixelsToUnits(p, pixels))); };
    // The lengths are stored before the area is measured, because GetPrintableAreaSize reads them
    // from the page setup.
    s.TopMargin = length(frame.MarginTop);
    s.LeftMargin = length(frame.MarginLeft);
    s.BottomMargin = length(h - frame.MarginBottom);
    s.RightMargin = length(w - frame.MarginRight);
    s.HeaderSpace = length(frame.ContentTop - frame.MarginTop - frame.HeaderHeight);
    s.FooterSpace = length(frame.MarginBottom - frame.ContentBottom - frame.FooterHeight);

    const double minWidth = kMinAreaShare * w;
    const double minHeight = kMinAreaShare * h;
    int areaWidth = 0;
    int areaHeight = 0;
    GetPrintableAreaSize(job, ptScreen, areaWidth, areaHeight);
    // Reduces the first length that still has a step to give; false when none has.
    auto shrinkFirst = [](std::initializer_list<double*> lengths) {
        for (double* l : lengths) {
            // Takes from one length until less than a step is left, then moves to the next: a top
            // margin of 0.25 goes to 0.15 and 0.05 before the bottom margin shrinks.
            if (*l >= kShrinkStep) {
                *l = std::max(0.0, roundTo2(*l - kShrinkStep));
                return true;
            }
        }
        return false;
    };
    // Measured again after each step; the loop also ends when no length can give more, as tall
    // tables alone may keep the area too small.
    while (areaHeight < minHeight && shrinkFirst({&s.TopMargin, &s.BottomMargin, &s.HeaderSpace, &s.FooterSpace}))
        GetPrintableAreaSize(job, ptScreen, areaWidth, areaHeight);
    while (areaWidth < minWidth && shrinkFirst({&s.LeftMargin, &s.RightMargin}))
        GetPrintableAreaSize(job, ptScreen, areaWidth, areaHeight);
}

} // namespace kivo
