// Benchmarks run with a QCoreApplication so code that needs Qt's event loop or locale works as in the program;
// built with KIVO_BENCH_QTGUI, with a QGuiApplication for benchmarks that draw text, with KIVO_BENCH_GUI, a
// QApplication for those of widgets; both on the offscreen platform unless another is asked for.
#if defined(KIVO_BENCH_GUI)
#include <QApplication>
using BenchApp = QApplication;
#elif defined(KIVO_BENCH_QTGUI)
#include <QGuiApplication>
using BenchApp = QGuiApplication;
#else
#include <QCoreApplication>
using BenchApp = QCoreApplication;
#endif
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
#if defined(KIVO_BENCH_GUI) || defined(KIVO_BENCH_QTGUI)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    BenchApp app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
