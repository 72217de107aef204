#pragma once
// The printer as printing sees it: the installed printers, the current one with its page, paper and resolution,
// the orientation, a document to paint pages into, and its setup dialog. The widgets library installs the
// implementation over QPrinter; tests install a scripted one. Without either, and on a system without printers,
// a default page stands in: the locale's paper (A4 in metric locales, Letter otherwise) at 600 dots per inch,
// printable to its edges, on which nothing can be printed.

#include "core/Manager.h"
#include "core/widgets/GuiRegistry.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

namespace kivo {

class IPrinterDevice {
public:
    virtual ~IPrinterDevice() = default;
    // The installed printers' names; empty when there is none.
    virtual QStringList Printers() const = 0;
    // The current printer's index in Printers(); -1 when there is none (the default page answers then).
    virtual int PrinterIndex() const = 0;
    virtual void SetPrinterIndex(int index) = 0;
    // Device pixels per inch.
    virtual int Resolution() const = 0;
    // The printable page in device pixels: the area a page's painter covers.
    virtual QSize PageSize() const = 0;
    // The paper in device pixels and the top-left corner of the printable page on it.
    virtual QSize PhysicalSize() const = 0;
    virtual QPoint PhysicalOffset() const = 0;
    virtual bool Landscape() const = 0;
    virtual void SetLandscape(bool landscape) = 0;
    // Starts a document and answers the painter of its first page (the device keeps it); nullptr with *error
    // when it cannot print.
    virtual QPainter* BeginDoc(const QString& title, QString* error) = 0;
    virtual bool NewPage() = 0;
    // Ends the document; false with *error when it could not be finished.
    virtual bool EndDoc(QString* error) = 0;
    // Abandons a running document.
    virtual void Abort() = 0;
    virtual bool Printing() const = 0;
    // The printer's setup dialog; true when the user confirmed it.
    virtual bool ExecuteSetupDialog() = 0;
};

// The default page of a system without printers: no printer, nothing printed.
class TDefaultPageDevice : public IPrinterDevice {
public:
    // Paper of the locale's measurement system, portrait.
    TDefaultPageDevice();
    explicit TDefaultPageDevice(bool metric);

    QStringList Printers() const override { return {}; }
    int PrinterIndex() const override { return -1; }
    void SetPrinterIndex(int) override { }
    int Resolution() const override { return kResolution; }
    QSize PageSize() const override;
    QSize PhysicalSize() const override { return PageSize(); }
    QPoint PhysicalOffset() const override { return {}; }
    bool Landscape() const override { return m_landscape; }
    void SetLandscape(bool landscape) override { m_landscape = landscape; }
    QPainter* BeginDoc(const QString& title, QString* error) override;
    bool NewPage() override { return false; }
    bool EndDoc(QString*) override { return true; }
    void Abort() override { }
    bool Printing() const override { return false; }
    bool ExecuteSetupDialog() override { return false; }

    static constexpr int kResolution = 600;

private:
    QSize m_portrait;
    bool m_landscape = false;
};

// The program's printer: the registry's PrinterDevice slot (InstallOutputWidgets fills it), else the default page.
// Never nullptr.
IPrinterDevice* GetPrinterDevice();

} // namespace kivo
