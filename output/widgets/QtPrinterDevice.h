#pragma once
// The program's printer over QPrinter: the system's printers (QPrinterInfo) with the default one current, or one
// given QPrinter (a printer writing PDF, say). Without any printer it answers the default page and prints nothing.

#include "output/PrinterDevice.h"

#include <QList>
#include <QPrinterInfo>

#include <memory>

class QPainter;
class QPrinter;

namespace kivo {

class TQtPrinterDevice : public IPrinterDevice {
public:
    TQtPrinterDevice();
    // That printer only, as printer 0.
    explicit TQtPrinterDevice(std::unique_ptr<QPrinter> printer);
    ~TQtPrinterDevice() override;

    QStringList Printers() const override;
    int PrinterIndex() const override { return m_index; }
    void SetPrinterIndex(int index) override;
    int Resolution() const override;
    QSize PageSize() const override;
    QSize PhysicalSize() const override;
    QPoint PhysicalOffset() const override;
    bool Landscape() const override;
    void SetLandscape(bool landscape) override;
    QPainter* BeginDoc(const QString& title, QString* error) override;
    bool NewPage() override;
    bool EndDoc(QString* error) override;
    void Abort() override;
    bool Printing() const override;
    bool ExecuteSetupDialog() override;

    QPrinter* Printer() const { return m_printer.get(); }

private:
    bool HasPrinter() const { return m_index >= 0 && m_printer; }

    QList<QPrinterInfo> m_infos;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    TDefaultPageDevice m_default;
    int m_index = -1;
};

// Installs the printer device over QPrinter as the program's printer.
void InstallQtPrinterDevice();

} // namespace kivo
