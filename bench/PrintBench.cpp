// The print job's pages at 300 pixels per inch on A4: placing a part on an open page (no copy of the page, no
// disk), and 40 pages from parts to a written PDF with header and footer, with the peak memory of the process.
#include "output/PageSetup.h"
#include "output/PrintJobPages.h"
#include "output/PrinterDevice.h"

#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace kivo;

namespace PrintBench {

double PeakResidentMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A4 at 600 dots per inch, whatever the locale.
struct A4Printer {
    TDefaultPageDevice device {true};
    TScopedGuiSlot<IPrinterDevice> install {Gui().PrinterDevice, &device};
};

std::unique_ptr<THeaderFooterTable> PageNumbers()
{
    auto table = std::make_unique<THeaderFooterTable>(
        [](int32_t page, int32_t pages, const QString&, const QString& raw, QString& result) {
            result = QString(raw)
                         .replace(QStringLiteral("#PageNo#"), QString::number(page))
                         .replace(QStringLiteral("#NoPages#"), QString::number(pages));
        });
    static_cast<THeaderFooterTextCol*>(table->AddRow()->SecondCol.get())
        ->SetText(QStringLiteral("Page: #PageNo# of #NoPages#"));
    return table;
}

// A part as a view draws it: a grid of cells with texts.
void DrawTable(QImage& part, int rows)
{
    QPainter p(&part);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    p.setFont(font);
    const int cell = part.width() / 12;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 12; ++c) {
            const QRect rect(c * cell, r * 60, cell, 60);
            p.drawRect(rect);
            p.drawText(rect, Qt::AlignCenter, QString::number(r * 12 + c));
        }
}

void BM_FortyPdfPagesFromParts(benchmark::State& state)
{
    A4Printer printer;
    auto header = PageNumbers();
    auto footer = PageNumbers();
    QTemporaryDir dir;
    for (auto _ : state) {
        TPrintJobPages job(QStringLiteral("Bench"), header.get(), footer.get());
        for (int i = 0; i < 40; ++i) {
            QImage part = CreatePrintPartImage(&job, -1, ptPDF);
            DrawTable(part, 40);
            int page = 0;
            int y = 0;
            job.AddPrintPart(std::move(part), QStringLiteral("Table View"), 40 * 60, true, 300.0 / 96, page, y);
        }
        QString error;
        if (!job.RenderPDF(dir.filePath(QStringLiteral("bench.pdf")), nullptr, &error))
            state.SkipWithError(error.toUtf8().constData());
    }
    state.counters["peak_rss_MB"] = PeakResidentMB();
}
BENCHMARK(BM_FortyPdfPagesFromParts)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AddA4PartOntoOpenPage(benchmark::State& state)
{
    A4Printer printer;
    for (auto _ : state) {
        state.PauseTiming();
        auto job = std::make_unique<TPrintJobPages>(QStringLiteral("Bench"), nullptr, nullptr);
        int page = 0;
        int y = 0;
        job->AddPrintPart(CreatePrintPartImage(job.get(), -1, ptPrinter), QString(), 100, false, 300.0 / 96, page, y);
        QImage rest = CreatePrintPartImage(job.get(), 0, ptPrinter);
        DrawTable(rest, 10);
        state.ResumeTiming();
        job->AddPrintPart(std::move(rest), QString(), 600, false, 300.0 / 96, page, y);
        state.PauseTiming();
        job.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddA4PartOntoOpenPage)->Unit(benchmark::kMillisecond);

} // namespace PrintBench
