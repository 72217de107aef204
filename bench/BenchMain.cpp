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
#include "platform/HeapPolicy.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#include <unistd.h>

namespace {

// The console report that also counts the benchmarks that stopped with an error: the program then fails, so a
// broken benchmark does not pass the smoke run unnoticed.
class CountingReporter : public benchmark::ConsoleReporter {
public:
    // Colours on a terminal only, as the library's own report does.
    CountingReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular)
    { }

    int Errors = 0;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred)
                ++Errors;
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The heap as the program keeps it: recalculations reuse the memory their last results freed.
    kivo::KeepFreedHeapForReuse();
#if defined(KIVO_BENCH_GUI) || defined(KIVO_BENCH_QTGUI)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    BenchApp app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.Errors > 0) {
        std::fprintf(stderr, "%d benchmark(s) stopped with an error\n", reporter.Errors);
        return 1;
    }
    return 0;
}
