/*
 * Lets code that works with plain QImage parts draw on a TZEPPrinter, by wrapping images into
 * bitmaps and back and by reordering the arguments.
 */
#include "output/widgets/PrintPartSink.h"

namespace kivo {

QSize TPrinterPartSink::PartSize(int neededHeight, int target)
{
    // Measuring creates a real part and frees it on return, so it costs as much as NewPart.
    const std::unique_ptr<TZEPBitmap> part = m_printer.NewPrintPartBitmap(neededHeight, target);
    return part ? part->size() : QSize();
}

QImage TPrinterPartSink::NewPart(int neededHeight, int target)
{
    const std::unique_ptr<TZEPBitmap> part = m_printer.NewPrintPartBitmap(neededHeight, target);
    // The copy shares the pixels with the bitmap, which is freed on return, so the caller ends up
    // as their sole owner.
    return part ? QImage(*part) : QImage();
}

int TPrinterPartSink::AddPart(
    QImage part, const QString& title, int usedHeight, bool closePage, double scale, int& position, int& pageIndex)
{
    // Position and pageIndex stay as the caller set them on this path.
    if (part.isNull())
        return prNothingToPrint;
    auto bitmap = std::make_unique<TZEPBitmap>();
    static_cast<QImage&>(*bitmap) = std::move(part);
    return m_printer.AddPrintPart(std::move(bitmap), title, position, pageIndex, scale, closePage, usedHeight);
}

int TPrinterPartSink::AddPicture(const QPicture& picture, QSize size, const QString& title, int usedHeight,
    bool closePage, double scale, int& position, int& pageIndex)
{
    return m_printer.AddPrintPicture(picture, size, title, position, pageIndex, scale, closePage, usedHeight);
}

void InstallPrinterPartSink()
{
    Gui().PrintPartSink = [](TZEPPrinter* printer) -> std::unique_ptr<IPrintPartSink> {
        // The sink keeps a reference, so the printer must outlive it; a null printer gives no
        // sink.
        return printer ? std::make_unique<TPrinterPartSink>(*printer) : nullptr;
    };
}

} // namespace kivo
