// The print pages dialog over run 2 of the generated installation in the real main window, offscreen: six entries
// (plate, table, protocol, the signal chart twice from the generator's cache, a comment). Timed: a preview rebuild
// (RefreshPreview(true); target under 400 ms), turning a page (under 20 ms) and one step of a margin-line drag
// (ApplyMarginLines with FitMarginsToPage; under 5 ms).
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/widgets/GuiWidgets.h"
#include "app/widgets/KivoMainWindow.h"
#include "calcdialogs/CalcDialogsFactory.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "output/KivoPrintGenerator.h"
#include "output/PageSetup.h"
#include "output/widgets/KivoPrintDialog.h"
#include "tools/harness/StartedInstallation.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace kivo;

namespace PrintPagesDialogBench {

// The window on run 2 with the dialog of its print run shown; nullptr dialog when something failed.
struct TDialogOnRun2 {
    // Any step that fails returns early and leaves dialog null, which is what the benchmarks
    // check. The members set before that point stay as they are for the destructor to undo.
    TDialogOnRun2()
    {
        InstallGuiWidgets();
        program.SetReaderRegistryValue("USER", "\"Nobody2\"");
        program.Credentials.EnqueueCredentials("Operator1", test::StartedInstallation::Operator1Password);
        if (!program.IsValid() || !program.Start() || !GetEngineProcessManager())
            return;
        form = std::make_unique<TKivoMainWindow>();
        form->resize(1280, 900);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return;
        if (form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {2}, false).Loaded != 1)
            return;
        QApplication::processEvents();
        printer = dynamic_cast<TKivoPrinter*>(&form->PrintRun());
        TProcessChain* chain = GetEngineProcessManager()->GetChain();
        if (!printer || !chain)
            return;
        printer->SetChain(chain);
        bool hasCharts = false;
        printer->BuildKinds(chain, hasCharts);
        header = printer->CreateDefaultHeader();
        footer = printer->CreateDefaultFooter();
        TPrintDialogArgs args;
        args.Kinds = printer->Settings();
        args.HasCharts = hasCharts;
        args.OnGetText = printer->PlaceholderCallback();
        args.Header = header.get();
        args.Footer = footer.get();
        // Every kind starts deselected, so the entries added below are the ones the count check is
        // about.
        for (const auto& kind : *args.Kinds)
            kind->Selected = false;
        dialog = std::make_unique<TKivoPrintDialog>(args);
        const TPrintObjSettings& kinds = *args.Kinds;
        // The signal chart is listed twice on purpose, giving two entries of one kind. A kind that
        // isn't available is skipped here without an error; with the protocol missing, four
        // entries and the comment make five, and the check for six at the end drops the dialog.
        for (int kind : {pkMicroplateView, pkTableView, pkProtocol, pkSignalCurves, pkSignalCurves})
            if (kinds[size_t(kind)]->Available)
                dialog->AddPrintObject(kinds[size_t(kind)].get(), QString(), -1, -1, -1, -1, -1, nullptr);
        TCommentSettings comment {QStringLiteral("Checked against the reference plate; the standards passed."), {}, 0};
        dialog->AddPrintObject(kinds[pkComment].get(), QString(), -1, -1, -1, -1, -1, &comment);
        dialog->SetDestination(dialog->PDFDestinationIndex());
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()) || dialog->EntryCount() != 6)
            dialog.reset();
    }
    ~TDialogOnRun2()
    {
        // The dialog goes first because its arguments hold plain pointers to the header, the
        // footer and the kinds that FreeKinds() gives up. The printer was reached through the
        // form, so its cleanup has to come before form.reset().
        dialog.reset();
        if (printer) {
            printer->ClearChartCache();
            printer->FreeKinds();
            printer->SetChain(nullptr);
        }
        form.reset();
        FreeCalculationController();
    }

    // Declared first and so destroyed last, after the destructor's body has taken down the dialog
    // and the window.
    test::StartedInstallation program;
    std::unique_ptr<TKivoMainWindow> form;
    // Not owned: it points at what the form's PrintRun() returned, and stays null if the run
    // wasn't loaded.
    TKivoPrinter* printer = nullptr;
    std::unique_ptr<THeaderFooterTable> header;
    std::unique_ptr<THeaderFooterTable> footer;
    std::unique_ptr<TKivoPrintDialog> dialog;
};

void BM_RefreshPreviewOfSixEntries(benchmark::State& state)
{
    TDialogOnRun2 run;
    if (!run.dialog) {
        state.SkipWithError("the dialog was not made on run 2 of the generated installation (build/fixtures/base)");
        return;
    }
    // The charts are drawn into the generator's cache once; each rebuild places them again.
    PrintGeneratorFlags().ChartCacheStale = true;
    run.dialog->RefreshPreview(true);
    for (auto _ : state)
        run.dialog->RefreshPreview(true);
    state.counters["pages"] = run.dialog->PageCount();
    state.counters["cached_charts"] = run.printer->CachedChartCount();
}
// With UseRealTime() the iteration count and the reported rate follow wall-clock time instead of
// the main thread's CPU time.
BENCHMARK(BM_RefreshPreviewOfSixEntries)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TurnAPage(benchmark::State& state)
{
    TDialogOnRun2 run;
    // The pages have to be built before PageCount() is asked for below.
    if (run.dialog)
        run.dialog->RefreshPreview(true);
    if (!run.dialog || run.dialog->PageCount() < 2) {
        state.SkipWithError("no dialog with two pages");
        return;
    }
    for (auto _ : state) {
        // From page 0 it goes forward, from page 1 back again, so each iteration turns one page
        // and two pages are enough for any number of iterations.
        if (run.dialog->CurrentPage() == 0)
            run.dialog->NextClick();
        else
            run.dialog->PrevClick();
    }
}
BENCHMARK(BM_TurnAPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MarginDragStep(benchmark::State& state)
{
    TDialogOnRun2 run;
    if (run.dialog)
        run.dialog->RefreshPreview(true);
    if (!run.dialog || !run.dialog->ShownPage()) {
        state.SkipWithError("no dialog with a page");
        return;
    }
    // PageSetup() gives access to settings shared beyond this function. The copy is put back after
    // the loop so that dragged margins don't carry over into a benchmark that runs later.
    const TPageSetup saved = PageSetup();
    run.dialog->ToggleMarginLines(true);
    TMarginLines lines = run.dialog->Lines();
    const int width = run.dialog->ShownPage()->width();
    // Made once outside the loop, so a timed step covers moving the line and applying it, not
    // building a job.
    TZEPPrintJob job(QStringLiteral("Bench"), run.header.get(), run.footer.get());
    const int top = lines.Pos(mlTop);
    int step = 0;
    for (auto _ : state) {
        // The target is counted from the line's starting position, not its last one, so it can't
        // drift however long the loop runs: steps 0 to 9 go to top + 1 up to top + 10, and step 10
        // returns to top + 1. Two steps in a row never ask for the same position.
        lines.Drag(mlTop, {lines.Image().center().x(), top + 1 + step % 10});
        ApplyMarginLines(lines, width, &job);
        ++step;
    }
    PageSetup() = saved;
    run.dialog->ToggleMarginLines(false);
}
BENCHMARK(BM_MarginDragStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace PrintPagesDialogBench
