/*
 * Drives a QPrinter as the program's printer and falls back to a default page device when there is
 * none. The printer is chosen at construction or by index, and size and resolution queries read
 * its current state. A document lives as long as its painter: BeginDoc creates it, NewPage needs
 * it active, and EndDoc or Abort destroys it.
 */
#include "output/widgets/QtPrinterDevice.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace kivo {

TQtPrinterDevice::TQtPrinterDevice()
    : m_infos(QPrinterInfo::availablePrinters())
{
    // Leaves m_printer null and m_index at -1, so HasPrinter is false and the queries go to
    // m_default.
    if (m_infos.isEmpty())
        return;
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QString current = QPrinterInfo::defaultPrinterName();
    // The first printer is used if the system names no default or one that is not in the list.
    int index = 0;
    for (int i = 0; i < m_infos.size(); ++i)
        if (m_infos[i].printerName() == current)
            index = i;
    SetPrinterIndex(index);
}

// The list of printers stays empty, so SetPrinterIndex has no effect and the index remains 0. The
// index tests the member, which is declared earlier and already holds the printer.
TQtPrinterDevice::TQtPrinterDevice(std::unique_ptr<QPrinter> printer)
    : m_printer(std::move(printer))
    , m_index(m_printer ? 0 : -1)
{ }

TQtPrinterDevice::~TQtPrinterDevice()
{
    // The painter has to end while its printer still exists; without an open document this does
    // nothing.
    Abort();
}

QStringList TQtPrinterDevice::Printers() const
{
    // A given printer that writes to a file may have no name, and its output file name is listed
    // instead.
    if (m_infos.isEmpty())
        return m_printer
            ? QStringList {m_printer->printerName().isEmpty() ? m_printer->outputFileName() : m_printer->printerName()}
            : QStringList();
    QStringList names;
    for (const QPrinterInfo& info : m_infos)
        names << info.printerName();
    return names;
}

void TQtPrinterDevice::SetPrinterIndex(int index)
{
    if (m_infos.isEmpty() || index < 0 || index >= m_infos.size())
        return;
    m_index = index;
    m_printer->setPrinterName(m_infos[index].printerName());
}

int TQtPrinterDevice::Resolution() const
{
    return HasPrinter() ? m_printer->resolution() : m_default.Resolution();
}

QSize TQtPrinterDevice::PageSize() const
{
    return HasPrinter() ? m_printer->pageRect(QPrinter::DevicePixel).size().toSize() : m_default.PageSize();
}

QSize TQtPrinterDevice::PhysicalSize() const
{
    return HasPrinter() ? m_printer->paperRect(QPrinter::DevicePixel).size().toSize() : m_default.PhysicalSize();
}

QPoint TQtPrinterDevice::PhysicalOffset() const
{
    if (!HasPrinter())
        return m_default.PhysicalOffset();
    // The distance between the two corners is the unprintable edge: a page area starting at (100,
    // 120) on paper starting at (0, 0) gives (100, 120).
    return (
        m_printer->pageRect(QPrinter::DevicePixel).topLeft() - m_printer->paperRect(QPrinter::DevicePixel).topLeft())
        .toPoint();
}

bool TQtPrinterDevice::Landscape() const
{
    return HasPrinter() ? m_printer->pageLayout().orientation() == QPageLayout::Landscape : m_default.Landscape();
}

void TQtPrinterDevice::SetLandscape(bool landscape)
{
    if (HasPrinter())
        m_printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    else
        m_default.SetLandscape(landscape);
}

QPainter* TQtPrinterDevice::BeginDoc(const QString& title, QString* error)
{
    if (!HasPrinter())
        return m_default.BeginDoc(title, error);
    // A paint device takes one painter at a time, so a document still open is ended before the
    // next begins.
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_printer->setDocName(title);
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get())) {
        // Without the reset a dead painter would remain after the failed start.
        m_painter.reset();
        if (error)
            *error = QStringLiteral("The printer %1 cannot print").arg(m_printer->printerName());
        return nullptr;
    }
    return m_painter.get();
}

bool TQtPrinterDevice::NewPage()
{
    return m_painter && m_painter->isActive() && m_printer->newPage();
}

bool TQtPrinterDevice::EndDoc(QString* error)
{
    // A missing or inactive painter counts as failure, and the painter is released in either case.
    const bool ok = m_painter && m_painter->end();
    m_painter.reset();
    if (!ok && error)
        *error = QStringLiteral("The print job could not be finished");
    return ok;
}

void TQtPrinterDevice::Abort()
{
    if (!m_painter || !m_painter->isActive())
        return;
    // The printer is aborted before the painter ends, because ending it first would complete the
    // document as a normal job.
    m_printer->abort();
    m_painter->end();
    m_painter.reset();
}

bool TQtPrinterDevice::Printing() const
{
    return m_painter && m_painter->isActive();
}

bool TQtPrinterDevice::ExecuteSetupDialog()
{
    if (!HasPrinter())
        return false;
    QPrintDialog dialog(m_printer.get());
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog"));
    return dialog.exec() == QDialog::Accepted;
}

void InstallQtPrinterDevice()
{
    Gui().PrinterDevice.Fill<TQtPrinterDevice>();
}

} // namespace kivo
