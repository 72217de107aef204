/*
 * Supplies page dimensions at kResolution for layout without being able to print: starting a
 * document yields a null painter and an error text.
 */
#include "output/PrinterDevice.h"

#include <QLocale>
#include <QPageSize>

namespace kivo {

// Any measurement system other than metric, UK imperial included, gets Letter.
TDefaultPageDevice::TDefaultPageDevice()
    : TDefaultPageDevice(QLocale::system().measurementSystem() == QLocale::MetricSystem)
{ }

TDefaultPageDevice::TDefaultPageDevice(bool metric)
    : m_portrait(QPageSize(metric ? QPageSize::A4 : QPageSize::Letter).sizePixels(kResolution))
{ }

QSize TDefaultPageDevice::PageSize() const
{
    return m_landscape ? m_portrait.transposed() : m_portrait;
}

QPainter* TDefaultPageDevice::BeginDoc(const QString&, QString* error)
{
    if (error)
        *error = QStringLiteral("No printer is installed");
    return nullptr;
}

IPrinterDevice* GetPrinterDevice()
{
    return Gui().PrinterDevice.GetOr<TDefaultPageDevice>();
}

} // namespace kivo
