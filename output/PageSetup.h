#pragma once
// What part makers and the print job agree on about a page: the resolution and scale factor of each output target,
// the program-wide page settings (margins and the header and footer spaces, in centimetres or inches) with their
// conversion to pixels, the printable area of a page, part images that fit the current page, the check of the
// margins against the printer, and the page frame that the print pages dialog draws and takes back.
//
// The page settings are program-wide and live on the main thread; the main window settings persist SelectedPrinterIdx,
// LastUsedPDFPrintingPath, LastUsedHTMLPrintingPath and the six lengths (the unit flag is not stored).

#include "core/PrintTargets.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

namespace kivo {

class TPrintJobPages;

// The resolution of the PDF writer (and of the pages that HTML pictures are made from).
inline constexpr int PdfWriterResolution = 600;

struct TPageSetup {
    bool UseMetricUnits = true; // centimetres, else inches
    double TopMargin = 2.0;
    double BottomMargin = 2.0;
    double LeftMargin = 2.0;
    double RightMargin = 2.0;
    double HeaderSpace = 0.25; // between the header and the print area
    double FooterSpace = 0.25; // between the print area and the footer
    // Device pixels of the current printer: the paper and the unprintable offsets of its top-left corner; 0 until
    // ReadPrinterPhysicalArea.
    int32_t PhysicalWidth = 0;
    int32_t PhysicalHeight = 0;
    int32_t PhysicalOffsetX = 0;
    int32_t PhysicalOffsetY = 0;
    int32_t SelectedPrinterIdx = -1;
    QString LastUsedPDFPrintingPath;
    QString LastUsedHTMLPrintingPath;
    // Set by the print generator for a PDF of more than 40 pages: its parts are drawn at half the resolution.
    bool ManyPagesPDF = false;

    // The start values: 2 cm margins and 0.25 cm spaces, or 0.8 inch and 0.1 inch.
    static TPageSetup StartValues(bool metric);
};

// The program's page settings, with the start values of the locale's measurement system at first use.
TPageSetup& PageSetup();
bool LocaleUsesMetricUnits();

// Pixels of the six lengths, recomputed by ComputePixelMargins before each use.
struct TPixelMargins {
    int32_t Top = 0;
    int32_t Bottom = 0;
    int32_t Left = 0;
    int32_t Right = 0;
    int32_t HeaderSpace = 0;
    int32_t FooterSpace = 0;
};
TPixelMargins& PixelMargins();

// Pixels of a page drawn for a target.
struct TPageFrame {
    int32_t MarginTop = 0; // y of the top margin line
    int32_t MarginLeft = 0;
    int32_t MarginRight = 0; // x of the right margin line
    int32_t MarginBottom = 0;
    int32_t ContentTop = 0; // where the print area begins
    int32_t ContentBottom = 0;
    int32_t HeaderHeight = 0;
    int32_t FooterHeight = 0;
    friend bool operator==(const TPageFrame&, const TPageFrame&) = default;
};

// The pixels per inch at which parts for the target are drawn: the native resolution divided by the scale factor
// (printer 2, screen 1, HTML 4, PDF 2 or 4 with ManyPagesPDF); any other target counts as the screen.
int TargetPixelsPerInch(int target);
int GetTargetScaleFactor(int target);
// The screen's logical pixels per inch; 96 without a screen.
int ScreenPixelsPerInch();

// trunc(pixelsPerInch x the length in inches); 0 for NaN.
int32_t UnitsToPixels(int pixelsPerInch, double length);
// The length in the page unit; 0 when pixelsPerInch <= 0.
double PixelsToUnits(int pixelsPerInch, int32_t pixels);
void ComputePixelMargins(int pixelsPerInch);

// Reads the current printer's paper and offsets into the page settings (the default page without a printer).
void ReadPrinterPhysicalArea();
// 0 fine, 1 a margin lies in the printer's unprintable strip, 2 lengths too large for the paper, 3 both. With fix
// the offending lengths are corrected instead (to the strip plus one pixel, or both of a pair to 47.5 % of what the
// pair may take) and the answer is 0.
uint8_t CheckMarginsAgainstPrinter(bool fix);

// The size in target pixels that parts may fill on a page: the printer's paper at the target's resolution inside
// the margins, less the job's header and footer tables with their spaces. Never negative.
void GetPrintableAreaSize(const TPrintJobPages* job, int target, int& width, int& height);
// A white part image as wide as the printable area and as high as the rest of the current page when
// 0 <= neededHeight <= that rest (and the page has a rest), else the whole printable height. Null for an empty
// area.
QImage CreatePrintPartImage(const TPrintJobPages* job, int neededHeight, int target);
// An image at the target's resolution to measure text on; nullptr for an unknown target.
std::unique_ptr<QImage> GetTargetCanvas(int target);
// The lines of the printer's paper at screen resolution.
TPageFrame GetPageFrame(const TPrintJobPages* job);
// Takes the six lengths from a frame at screen resolution, then shrinks them by 0.1 unit at a time (top, bottom,
// header, footer; then left, right) until the print area keeps 20 % of the page each way, as far as they allow.
void FitMarginsToPage(const TPrintJobPages* job, const TPageFrame& frame);

} // namespace kivo
