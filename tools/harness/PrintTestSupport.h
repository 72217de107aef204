#pragma once
// Small helpers of the printing tests: the page settings put back after a test, the poppler tools (skipped
// visibly when missing), colour probes of rendered pages, and a header/footer with page numbers.

#include "output/HeaderFooter.h"
#include "output/PageSetup.h"
#include "output/PrinterDevice.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace kivo::test {

// The program's page settings and the printer's orientation as the test found them, put back at its end; metric
// start values on a portrait page meanwhile.
class ScopedPageSetup {
public:
    explicit ScopedPageSetup(bool metric = true)
        : m_saved(PageSetup())
        , m_landscape(GetPrinterDevice()->Landscape())
    {
        PageSetup() = TPageSetup::StartValues(metric);
        GetPrinterDevice()->SetLandscape(false);
    }
    ~ScopedPageSetup()
    {
        PageSetup() = m_saved;
        GetPrinterDevice()->SetLandscape(m_landscape);
    }
    ScopedPageSetup(const ScopedPageSetup&) = delete;
    ScopedPageSetup& operator=(const ScopedPageSetup&) = delete;

private:
    TPageSetup m_saved;
    bool m_landscape;
};

// The tool's path; empty when poppler-utils is not installed.
inline QString PopplerTool(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

// Runs a poppler tool and answers its standard output; the test fails when it does not finish.
inline QString RunTool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The value of a "Key: value" line of pdfinfo.
inline QString PdfInfoValue(const QString& info, const QString& key)
{
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    return QString();
}

// The "Page size" of pdfinfo in points; empty when there is none.
inline QSizeF PdfPageSize(const QString& info)
{
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("([0-9.]+) x ([0-9.]+) pts")).match(PdfInfoValue(info, "Page size"));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// The bounding box of the pixels close to the colour (each channel within tolerance).
inline QRect ColourBox(const QImage& image, QColor colour, int tolerance = 40)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance
                && std::abs(c.blue() - colour.blue()) <= tolerance)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// A table of one row whose centre column resolves "#PageNo#" and "#NoPages#".
inline std::unique_ptr<THeaderFooterTable> PageNumberTable(const QString& text)
{
    auto table = std::make_unique<THeaderFooterTable>(
        [](int32_t page, int32_t pages, const QString&, const QString& raw, QString& result) {
            result = QString(raw)
                         .replace(QStringLiteral("#PageNo#"), QString::number(page))
                         .replace(QStringLiteral("#NoPages#"), QString::number(pages));
        });
    THeaderFooterTableRow* row = table->AddRow();
    static_cast<THeaderFooterTextCol*>(row->SecondCol.get())->SetText(text);
    return table;
}

} // namespace kivo::test
