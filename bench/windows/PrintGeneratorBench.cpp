// The print pages generator rebuilding a preview of six entries (plate, table and comment parts, and a signal, a
// standard and an enzyme kinetic chart of 96 curves of 60 points each) on the screen target into the print job's
// pages: the first build of a run renders each chart once, the rebuilds that follow every change in the dialog
// reuse the cached pictures (target under 150 ms), measured without and with the preview pages' rendering. Charts
// drawn are counted.
#include "bench/windows/BenchChartController.h"
#include "charts/widgets/plot/Chart.h"
#include "output/KivoPrintGenerator.h"
#include "output/PageSetup.h"
#include "output/PrinterDevice.h"
#include "output/widgets/PrintJob.h"
#include "output/widgets/PrintPartSink.h"
#include "tests/support/RecordingPrintMainForm.h"

#include <QCoreApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace kivo;

namespace PrintGeneratorBench {

constexpr int Curves = 96;
constexpr int Points = 60;

// A chart of the window as the generator prints it, its renderings counted.
class TBenchChart : public IPrintableChart {
public:
    explicit TBenchChart(int phase)
    {
        chart.resize(1000, 700);
        controller.SetUpdating(true);
        TDArray x(Points), y(Points);
        for (int i = 0; i < Points; ++i)
            x[size_t(i)] = 30.0 * i;
        for (int curve = 0; curve < Curves; ++curve) {
            for (int i = 0; i < Points; ++i)
                y[size_t(i)] = 1000 + curve + 200 * std::sin(i / 15.0 + curve + phase);
            controller.AddLineSeries(x, y);
        }
        controller.SetUpdating(false);
    }
    bool HasSeries() const override { return controller.HasSeries(); }
    QString CopyToBitmap(QImage&, const QString&, const QString&, double) override { return {}; }
    QString CopyToPicture(QPicture& picture, QSize size, const QString& x, const QString& y, double) override
    {
        ++Renderings;
        picture = controller.Renderer().CopyToPicture(size, x, y);
        return QStringLiteral("Chart");
    }
    int ScreenHeight() const override { return chart.height(); }

    TChart chart;
    TBenchController controller {&chart};
    int Renderings = 0;
};

// The window: its plate and table parts are drawn by their views, here a grid of cells.
class TBenchForm : public test::RecordingPrintMainForm {
public:
    TBenchChart Signal {0}, Standards {1}, Enzyme {2};
    IPrintableChart* SignalChart() override { return &Signal; }
    IPrintableChart* StandardsChart() override { return &Standards; }
    IPrintableChart* EnzymeChart(int) override { return &Enzyme; }
    int PrintPlateView(TZEPPrinter* printer, const TPlatePrintArgs& args, TPrintObjSize&) override
    {
        return Grid(printer, args.Target, 8);
    }
    int PrintTableView(TZEPPrinter* printer, int target, bool) override { return Grid(printer, target, 20); }

private:
    static int Grid(TZEPPrinter* printer, int target, int rows)
    {
        std::unique_ptr<TZEPBitmap> part = CreatePrintPartBitmap(printer, rows * 20, target);
        {
            QPainter p(part.get());
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < 12; ++c)
                    p.drawText(QRect(c * 50, r * 20, 50, 20), Qt::AlignCenter, QString::number(r * 12 + c));
        }
        int position = 0, page = 0;
        return printer->AddPrintPart(std::move(part), QString(), position, page, 1, false, rows * 20);
    }
};

struct TBenchRun {
    TBenchRun()
    {
        InstallPrinterPartSink();
        ReadPrinterPhysicalArea();
        comment = CreatePrintObject(&commentKind, QString(), -1, -1, -1, -1, -1, &commentText);
    }

    // One preview build: every entry printed for the screen; with pages, the preview pages rendered as well.
    void Build(bool withPages)
    {
        TZEPPrintJob job(QStringLiteral("Bench"), nullptr, nullptr);
        TPrintObjSize size;
        printer.PrintMicroplateView(&job, false, ptScreen, size);
        printer.PrintTableView(&job, false, ptScreen);
        printer.PrintSignalCurves(&job, false, ptScreen, size);
        printer.PrintStandardCurves(&job, false, ptScreen, size);
        printer.PrintEnzymeKineticChart(&job, false, ptScreen, size, 0);
        comment->OnPrint(&job, false, ptScreen, size, -1);
        if (!withPages)
            return;
        TZepBmpArray pages;
        job.RenderPreviewPages(pages);
        benchmark::DoNotOptimize(pages.size());
    }
    int Renderings() const { return form.Signal.Renderings + form.Standards.Renderings + form.Enzyme.Renderings; }

    TDefaultPageDevice device {true};
    TScopedGuiSlot<IPrinterDevice> install {Gui().PrinterDevice, &device};
    TBenchForm form;
    TKivoPrinter printer {&form};
    TPrintObjSetting commentKind {pkComment, QStringLiteral("Comment"), true, true, false, false};
    TCommentSettings commentText {QStringLiteral("Checked against the reference plate; the standards passed."), {}, 0};
    std::unique_ptr<TPrintObj> comment;
};

void BM_FirstPreviewOfARun(benchmark::State& state)
{
    TBenchRun run;
    for (auto _ : state) {
        PrintGeneratorFlags().ChartCacheStale = true;
        run.Build(true);
    }
    state.counters["charts_drawn_per_build"] = double(run.Renderings()) / double(state.iterations());
}
BENCHMARK(BM_FirstPreviewOfARun)->Unit(benchmark::kMillisecond);

// Argument 0: the entries' parts only; 1: also the preview pages (the print job's rendering).
void BM_PreviewRebuild(benchmark::State& state)
{
    TBenchRun run;
    PrintGeneratorFlags().ChartCacheStale = true;
    run.Build(false);
    for (auto _ : state)
        run.Build(state.range(0) == 1);
    state.counters["charts_drawn_per_run"] = run.Renderings();
}
BENCHMARK(BM_PreviewRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace PrintGeneratorBench
