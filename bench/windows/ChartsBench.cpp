// A signal chart of a 1536-well kinetic run: 1,536 curves of 110 points, each with its pointers, added in one update
// (target under 200 ms), its replot at 1000 x 700 pixels (under 150 ms) and its rendering at twice that size in
// 32-bit colour for print (under 400 ms); on the curve controller one zoom step of 125 % and one pan step with
// their replot (under 100 ms each); the signal controller's 3,072 curves of a 1536-well run in two channels (110
// cycles, an axis per channel) added in one update, its axes laid out once at the end (under 300 ms); the spectrum
// chart's surface of 110 cycles x 301 wavelengths drawn offscreen at 1000 x 700 (under 100 ms) and the valleys and
// peaks of a spectrum of 1,000 points (under 50 us). Times are per operation, in milliseconds (microseconds for the
// extremes).
#include "bench/BenchSmoke.h"
#include "bench/windows/BenchChartController.h"
#include "charts/CurveRules.h"
#include "charts/SignalCurveRules.h"
#include "charts/SpectrumRules.h"
#include "charts/widgets/CurveController.h"
#include "charts/widgets/SignalCurveController.h"
#include "charts/widgets/SpectrumCurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "model/EvaluationData.h"
#include "views/ValueContainer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace kivo;

namespace ChartsBench {

constexpr int Curves = 1536;
constexpr int Points = 110;

// The curves of the signal chart, each handed to added (when given) after it was added.
void addSignalCurves(TChartCurveLogic& controller, const std::function<void(int index)>& added)
{
    TDArray x(Points), y(Points);
    for (int i = 0; i < Points; ++i)
        x[size_t(i)] = 30.0 * i;
    for (int curve = 0; curve < Curves; ++curve) {
        for (int i = 0; i < Points; ++i)
            y[size_t(i)] = 1000 + curve + 200 * std::sin(i / 15.0 + curve);
        const int index = controller.AddLineSeries(x, y);
        if (added)
            added(index);
    }
}

struct TSignalChart {
    TSignalChart()
    {
        chart.resize(1000, 700);
        chart.show();
        QCoreApplication::processEvents();
    }
    void AddCurves()
    {
        controller.SetUpdating(true);
        addSignalCurves(controller, nullptr);
        controller.SetUpdating(false);
    }

    TChart chart;
    TBenchController controller {&chart};
};

void BM_AddCurvesInOneUpdate(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto signal = std::make_unique<TSignalChart>();
        state.ResumeTiming();
        signal->AddCurves();
        state.PauseTiming();
        signal.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddCurvesInOneUpdate)->Unit(benchmark::kMillisecond)->Iterations(kivo::bench::Iterations(5));

// Both channels of every well: values of OD and RFU, so two value axes.
void BM_SignalCurvesOfRunNine(benchmark::State& state)
{
    std::vector<TCurveValues> curves(2 * Curves);
    for (int curve = 0; curve < 2 * Curves; ++curve) {
        TCurveValues& values = curves[size_t(curve)];
        const bool od = curve % 2 == 0;
        values.ValueKind = od ? 2 : 6;
        values.NumberFormat = InitNumberFormat(od ? vOd : vRawData, ChartProcessType);
        values.Data = nullptr;
        for (int i = 0; i < Points; ++i)
            values.Points.emplace_back(30.0 * i, 1000 + curve + 200 * std::sin(i / 15.0 + curve));
    }
    TEvaluationData data;
    for (auto _ : state) {
        state.PauseTiming();
        auto chart = std::make_unique<TChart>();
        chart->resize(1000, 700);
        chart->show();
        QCoreApplication::processEvents();
        auto controller = std::make_unique<TSignalCurveController>(chart.get());
        state.ResumeTiming();
        controller->SetUpdating(true);
        quint32 color = NoLineColor;
        for (int curve = 0; curve < 2 * Curves; ++curve) {
            // The first curve of each kind brings data so its axis is made.
            TCurveValues& values = curves[size_t(curve)];
            values.Data = curve < 2 ? &data : nullptr;
            controller->AddSignalCurve(values, QStringLiteral("W%1").arg(curve), color);
        }
        controller->SetUpdating(false);
        state.PauseTiming();
        state.counters["layouts"] = controller->LayoutPasses;
        controller.reset();
        chart.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SignalCurvesOfRunNine)->Unit(benchmark::kMillisecond)->Iterations(kivo::bench::Iterations(3));

void BM_Replot(benchmark::State& state)
{
    TSignalChart signal;
    signal.AddCurves();
    signal.chart.replot();
    for (auto _ : state)
        signal.chart.replot();
}
BENCHMARK(BM_Replot)->Unit(benchmark::kMillisecond);

void BM_HighResolutionRender(benchmark::State& state)
{
    TSignalChart signal;
    signal.AddCurves();
    signal.chart.replot();
    int leftMargin = 0;
    for (auto _ : state) {
        auto bitmap = ChartRendererOf(signal.controller)->RenderBitmap(2000, 1400, 2, {}, {}, leftMargin, true, true);
        benchmark::DoNotOptimize(bitmap);
    }
}
BENCHMARK(BM_HighResolutionRender)->Unit(benchmark::kMillisecond);

// The curve controller with the curves on a vertical axis of its own, as the signal chart draws them.
class TBenchCurveController : public TCurveController {
public:
    using TCurveController::TCurveController;
    bool IsPointActive(const TCurveRecord&, int32_t) override { return true; }
};

struct TCurveChart {
    TCurveChart()
    {
        chart.resize(1000, 700);
        chart.show();
        QCoreApplication::processEvents();
        controller.SetUpdating(true);
        auto* axisRef = new TAxisReference(&controller);
        axisRef->ID = 1;
        axisRef->Axis = CreateCustomAxis(&chart, 0, QStringLiteral("Signal"));
        controller.Axes.push_back(axisRef);
        controller.AxisZoomFactors.push_back(1.0);
        addSignalCurves(controller, [this, axisRef](int index) {
            controller.GetSeries(index)->SetVertAxis(axisRef->Axis);
            axisRef->SeriesIndices.push_back(index);
        });
        controller.LayoutAxes();
        controller.SetUpdating(false);
        chart.BottomAxis()->SetMinMax(0, 30.0 * (Points - 1));
        axisRef->Axis->SetMinMax(700, 2800);
        controller.XAxis->StoreScaling();
        axisRef->StoreScaling();
        chart.replot();
        QCoreApplication::processEvents();
    }

    TChart chart;
    TBenchCurveController controller {&chart};
};

// One zoom step and the replot it queued; the unzoomed chart comes back outside the timing.
void BM_ZoomStep(benchmark::State& state)
{
    TCurveChart curves;
    for (auto _ : state) {
        curves.controller.ZoomByPercent(false, QPointF(), ZoomInPercent);
        QCoreApplication::processEvents();
        state.PauseTiming();
        curves.controller.ResetAxes();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

// One pan step of 40 pixels on a zoomed chart, back and forth, with the replot it queued.
void BM_PanStep(benchmark::State& state)
{
    TCurveChart curves;
    curves.controller.ZoomByPercent(false, QPointF(), 200);
    QCoreApplication::processEvents();
    int pixels = 40;
    for (auto _ : state) {
        curves.controller.ScrollX(pixels);
        QCoreApplication::processEvents();
        pixels = -pixels;
    }
}
BENCHMARK(BM_PanStep)->Unit(benchmark::kMillisecond);

void BM_SpectrumSurface(benchmark::State& state)
{
    TChart chart;
    chart.resize(1000, 700);
    TSpectrumCurveController controller(&chart);
    controller.Set3DView(true);
    TValueArray rows(110);
    for (int c = 0; c < 110; ++c) {
        for (int k = 0; k <= 300; ++k) {
            auto cell = std::make_shared<TValue>();
            cell->XValue = 400.0 + k;
            cell->Value = 1 + 0.01 * c + 0.5 * std::sin(k / 20.0);
            cell->UnitId = 2;
            cell->NumberFormat = InitNumberFormat(vOd, ChartProcessType);
            rows[size_t(c)].push_back(cell);
        }
    }
    controller.AddSpectrumCurve(rows, QStringLiteral("A1"), 0, 0, 0);
    for (auto _ : state) {
        QImage image = chart.RenderImage(QSize(1000, 700), QImage::Format_RGB32);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_SpectrumSurface)->Unit(benchmark::kMillisecond);

void BM_SpectrumExtremes(benchmark::State& state)
{
    TDArray values(1000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(double(i) / 40) + 0.01 * std::sin(double(i) * 3);
    std::vector<int32_t> valleys, peaks;
    for (auto _ : state) {
        FindSpectrumExtremes(values, valleys, peaks, SpectrumExtremesPercent);
        benchmark::DoNotOptimize(peaks.data());
    }
}
BENCHMARK(BM_SpectrumExtremes)->Unit(benchmark::kMicrosecond);

} // namespace ChartsBench
