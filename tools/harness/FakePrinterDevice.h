#pragma once
// A printer for tests, the program's printer while it lives: a resolution, a printable page on a paper, an
// orientation, and documents painted into images that it keeps (one per page).

#include "output/PrinterDevice.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>

#include <memory>
#include <vector>

namespace kivo::test {

class FakePrinterDevice : public IPrinterDevice {
public:
    // A printer of that resolution whose printable page starts at offset on the paper.
    FakePrinterDevice(int resolution, QSize paper, QSize page, QPoint offset)
        : m_resolution(resolution)
        , m_paper(paper)
        , m_page(page)
        , m_offset(offset)
    { }
    // A4 at that resolution, printable to its edges.
    explicit FakePrinterDevice(int resolution = 600)
        : FakePrinterDevice(resolution, QPageSize(QPageSize::A4).sizePixels(resolution),
            QPageSize(QPageSize::A4).sizePixels(resolution), QPoint())
    { }

    QStringList Names {QStringLiteral("Fake printer")};
    int Index = 0;
    bool Refuse = false; // BeginDoc fails
    bool SetupAnswer = false;
    int SetupCalls = 0;
    // The last document: its title and pages.
    QString Title;
    std::vector<QImage> Printed;
    bool Aborted = false;

    QStringList Printers() const override { return Names; }
    int PrinterIndex() const override { return Index; }
    void SetPrinterIndex(int index) override { Index = index; }
    int Resolution() const override { return m_resolution; }
    QSize PageSize() const override { return m_landscape ? m_page.transposed() : m_page; }
    QSize PhysicalSize() const override { return m_landscape ? m_paper.transposed() : m_paper; }
    QPoint PhysicalOffset() const override { return m_landscape ? m_offset.transposed() : m_offset; }
    bool Landscape() const override { return m_landscape; }
    void SetLandscape(bool landscape) override { m_landscape = landscape; }

    QPainter* BeginDoc(const QString& title, QString* error) override
    {
        if (Refuse) {
            if (error)
                *error = QStringLiteral("refused");
            return nullptr;
        }
        Title = title;
        Printed.clear();
        Aborted = false;
        StartPage();
        return &m_painter;
    }
    bool NewPage() override
    {
        if (!m_painter.isActive())
            return false;
        m_painter.end();
        StartPage();
        return true;
    }
    bool EndDoc(QString*) override
    {
        if (m_painter.isActive())
            m_painter.end();
        return true;
    }
    void Abort() override
    {
        if (m_painter.isActive())
            m_painter.end();
        Aborted = true;
    }
    bool Printing() const override { return m_painter.isActive(); }
    bool ExecuteSetupDialog() override
    {
        ++SetupCalls;
        return SetupAnswer;
    }

private:
    void StartPage()
    {
        QImage page(PageSize(), QImage::Format_RGB32);
        page.fill(Qt::white);
        Printed.push_back(std::move(page));
        m_painter.begin(&Printed.back());
    }

    int m_resolution;
    QSize m_paper;
    QSize m_page;
    QPoint m_offset;
    bool m_landscape = false;
    QPainter m_painter;
    TScopedGuiSlot<IPrinterDevice> m_install {Gui().PrinterDevice, this};
};

} // namespace kivo::test
