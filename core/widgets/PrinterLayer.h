#pragma once
// What the windows need of the printer layer: the print job that collects page parts, the resolution of each
// output target and the bitmaps that parts are drawn on. The printing subsystem derives its job from TZEPPrinter
// and installs it; tests install a page sink that records the parts.

#include "core/Manager.h"
#include "core/PrintTargets.h"
#include "core/widgets/GuiHelpers.h"

#include <QPicture>
#include <QSize>
#include <QString>

#include <memory>

namespace kivo {

class TZEPPrinter {
public:
    virtual ~TZEPPrinter() = default;

    // Takes the part over (keeps it on a page or frees it, also when it is refused), adds the title to the
    // page's title (joined with " / ") and answers where it went: the top of the part on its page and the page
    // index. usedHeight is the part's height that holds content; with closePage the next part starts a new page.
    virtual int AddPrintPart(std::unique_ptr<TZEPBitmap> bitmap, const QString& title, int& position, int& pageIndex,
        double scale, bool closePage, int usedHeight)
        = 0;
    // The target's pixels per inch, by which a rendering scales against the screen.
    virtual int TargetPixelsPerInch(int target) const = 0;
    // A white bitmap as wide as the target's printable area and as high as the rest of the current page, or as
    // the whole printable height when the rest is empty or lower than neededHeight (0: no need, -1: always
    // the whole page); nullptr when the target has no printable area.
    virtual std::unique_ptr<TZEPBitmap> NewPrintPartBitmap(int neededHeight, int target) = 0;
    // A vector part (a chart's picture, drawn in target pixels from its top-left corner) with the size of the
    // part bitmap it stands for, placed and answered as that bitmap would be. PDF pages play it as vectors; the
    // printer, the preview and HTML get it rasterised at their resolution.
    virtual int AddPrintPicture(const QPicture& picture, QSize size, const QString& title, int& position,
        int& pageIndex, double scale, bool closePage, int usedHeight)
        = 0;
    // The y at which the next part goes on the current page; 0 without pages or when the page is closed.
    virtual int GetCurrentPageY() const = 0;
    // The size in target pixels that parts may fill on one page: inside the margins, without header and footer.
    virtual void GetPrintableAreaSize(int target, int& width, int& height) = 0;
};

// The program's printer layer; none until the printing subsystem installs its job or factory.
TManagerInstance<TZEPPrinter>& ZEPPrinterInstance();
TZEPPrinter* GetZEPPrinter();

// The target's pixels per inch from the program's printer layer; without one, the screen's.
int GetTargetPixelsPerInch(int target);
// The printer's part bitmap for the target (see NewPrintPartBitmap); nullptr without a printer.
std::unique_ptr<TZEPBitmap> CreatePrintPartBitmap(TZEPPrinter* printer, int neededHeight, int target);

} // namespace kivo
