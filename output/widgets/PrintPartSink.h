#pragma once
// The parts of the printer layer as the print pages generator draws charts and comments on them.

#include "core/widgets/PrinterLayer.h"
#include "output/PrintContracts.h"

namespace kivo {

class TPrinterPartSink : public IPrintPartSink {
public:
    explicit TPrinterPartSink(TZEPPrinter& printer)
        : m_printer(printer)
    { }

    int TargetPixelsPerInch(int target) const override { return m_printer.TargetPixelsPerInch(target); }
    void GetPrintableAreaSize(int target, int& width, int& height) override
    {
        m_printer.GetPrintableAreaSize(target, width, height);
    }
    QSize PartSize(int neededHeight, int target) override;
    QImage NewPart(int neededHeight, int target) override;
    int AddPart(QImage part, const QString& title, int usedHeight, bool closePage, double scale, int& position,
        int& pageIndex) override;
    int AddPicture(const QPicture& picture, QSize size, const QString& title, int usedHeight, bool closePage,
        double scale, int& position, int& pageIndex) override;

private:
    TZEPPrinter& m_printer;
};

// Installs the sink over the printer layer as the generator's (PrintPartSinkFactory).
void InstallPrinterPartSink();

} // namespace kivo
