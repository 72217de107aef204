/*
 * Adapts the bitmap calls of the printer layer to the QImage pages kept by TPrintJobPages and
 * sends those pages to a printer or to preview bitmaps. A part from NewPrintPartBitmap is drawn by
 * the caller and handed back through AddPrintPart, which moves its image into the job. PrintPages
 * reads the paper of the current printer, opens a document, renders page after page on its painter
 * and then ends or aborts it.
 */
#include "output/widgets/PrintJob.h"

#include "core/boxes/ProgressBoxes.h"
#include "output/PageSetup.h"
#include "output/PrinterDevice.h"

#include <QPainter>

#include <cmath>

namespace kivo {

TZEPPrintJob::TZEPPrintJob(const QString& jobName, const THeaderFooterTable* header, const THeaderFooterTable* footer)
    : TPrintJobPages(jobName, header, footer)
{ }

TZEPPrintJob::~TZEPPrintJob()
{
    IPrinterDevice* printer = GetPrinterDevice();
    if (printer->Printing())
        printer->Abort();
}

int TZEPPrintJob::AddPrintPart(std::unique_ptr<TZEPBitmap> bitmap, const QString& title, int& position, int& pageIndex,
    double scale, bool closePage, int usedHeight)
{
    // A null bitmap, which is also what NewPrintPartBitmap returns when no image could be made,
    // still leaves both outputs defined: page -1 and position 0.
    if (!bitmap) {
        pageIndex = -1;
        position = 0;
        return prNothingToPrint;
    }
    // The image leaves the bitmap unshared, so placing it copies nothing.
    QImage part = std::move(static_cast<QImage&>(*bitmap));
    bitmap.reset();
    return TPrintJobPages::AddPrintPart(std::move(part), title, usedHeight, closePage, scale, pageIndex, position);
}

int TZEPPrintJob::AddPrintPicture(const QPicture& picture, QSize size, const QString& title, int& position,
    int& pageIndex, double scale, bool closePage, int usedHeight)
{
    return TPrintJobPages::AddPrintPicture(picture, size, title, usedHeight, closePage, scale, pageIndex, position);
}

int TZEPPrintJob::TargetPixelsPerInch(int target) const
{
    return kivo::TargetPixelsPerInch(target);
}

std::unique_ptr<TZEPBitmap> TZEPPrintJob::NewPrintPartBitmap(int neededHeight, int target)
{
    QImage part = CreatePrintPartImage(this, neededHeight, target);
    if (part.isNull())
        return nullptr;
    auto bitmap = std::make_unique<TZEPBitmap>();
    // The move replaces the whole image base of the bitmap, so the resolution is set after it.
    static_cast<QImage&>(*bitmap) = std::move(part);
    bitmap->SetDPI(kivo::TargetPixelsPerInch(target));
    return bitmap;
}

void TZEPPrintJob::GetPrintableAreaSize(int target, int& width, int& height)
{
    kivo::GetPrintableAreaSize(this, target, width, height);
}

bool TZEPPrintJob::PrintPages(TProgressBox* waitWindow, QString* error)
{
    if (PageCount() == 0)
        return true;
    IPrinterDevice* printer = GetPrinterDevice();
    // The margins are placed on the paper of the printer printed on.
    ReadPrinterPhysicalArea();
    QPainter* canvas = printer->BeginDoc(JobName() + QStringLiteral(" print job"), error);
    // A refused document frees the pages as well, so the job is empty after either outcome.
    if (!canvas) {
        ClearPages();
        return false;
    }
    QFont font = canvas->font();
    font.setPointSize(10);
    canvas->setFont(font);
    canvas->setPen(Qt::black);
    SetResolution(kivo::TargetPixelsPerInch(ptPrinter) * GetTargetScaleFactor(ptPrinter));
    const QSize page = printer->PageSize();
    const bool rendered = ForEachPage(waitWindow, error, [&](int i, int count) {
        // BeginDoc has already opened the first page, so three pages need two calls of NewPage.
        if (i > 0)
            printer->NewPage();
        RenderPage(*canvas, page.width(), page.height(), ptPrinter, i, count);
    });
    if (!rendered)
        printer->Abort();
    // EndDoc is skipped when rendering stopped, since the document was aborted above, and *error
    // then keeps what ForEachPage left in it.
    const bool ok = rendered && printer->EndDoc(error);
    ClearPages();
    return ok;
}

void TZEPPrintJob::RenderPreviewPages(TZepBmpArray& bitmaps)
{
    std::vector<QImage> pages = TPrintJobPages::RenderPreviewPages();
    if (pages.empty())
        return;
    bitmaps.clear();
    const int dpi = kivo::TargetPixelsPerInch(ptScreen);
    for (QImage& page : pages) {
        TZEPBitmap bitmap;
        static_cast<QImage&>(bitmap) = std::move(page);
        bitmap.SetDPI(dpi);
        bitmaps.push_back(std::move(bitmap));
    }
}

} // namespace kivo
