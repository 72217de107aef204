// What the user waits for in the real main window, offscreen, on the large kinetic run (run 9: 1536 wells, two
// channels, 110 cycles): each step runs the event loop until nothing more happens, and its time is the moment the
// last event of the step was handled (what the screen shows from then on stays). The steps: start-up to the shown
// window, opening run 9, each page switch there and back, a click on a tree node, the signal page with all wells
// (first and again with nothing changed) and Apply of a blank correction. The paints of the plate grid and the
// signal chart are counted per step: a step that paints more often than once does work the user never sees.
#include "app/mainwindow/commands/CalcCommandStates.h"
#include "app/mainwindow/commands/CalculationCommands.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/testruns/TestRunCloser.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/trees/WorkflowNodes.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "app/widgets/GuiWidgets.h"
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/pages/ChartPageWidgets.h"
#include "app/widgets/pages/WorkingPageWidgets.h"
#include "app/widgets/trees/WorkflowTreeView.h"
#include "bench/BenchSmoke.h"
#include "calcdialogs/CalcDialogsFactory.h"
#include "calcdialogs/CalculationController.h"
#include "calcdialogs/widgets/CalculationsDialog.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/widgets/SmallMessage.h"
#include "data/testruns/TestRun.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "model/PlateLayout.h"
#include "tools/harness/StartedInstallation.h"
#include "tools/harness/WorkflowTreeIndex.h"
#include "views/ViewsFactory.h"
#include "views/widgets/ViewPages.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kivo;

namespace MainWindowStepsBench {

namespace {

// Every event the application delivers, and the paints of the watched widgets.
class StepEventTally : public QObject {
public:
    StepEventTally() { qApp->installEventFilter(this); }
    ~StepEventTally() override { qApp->removeEventFilter(this); }
    StepEventTally(const StepEventTally&) = delete;
    StepEventTally& operator=(const StepEventTally&) = delete;

    void Watch(QObject* widget, const char* name) { m_watched[widget] = name; }
    int Paints(const char* name) const
    {
        auto found = m_paints.find(name);
        return found == m_paints.end() ? 0 : found->second;
    }
    void ResetPaints() { m_paints.clear(); }
    long long Events() const { return m_events; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A repeating timer alone (a caret's blink) is no work of the step; what it changes posts or paints.
        if (event->type() != QEvent::Timer)
            ++m_events;
        if (event->type() == QEvent::Paint)
            if (auto found = m_watched.find(watched); found != m_watched.end())
                ++m_paints[found->second];
        return false;
    }

private:
    std::map<QObject*, std::string> m_watched;
    std::map<std::string, int> m_paints;
    long long m_events = 0;
};

double ProcessCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs the event loop until it stays quiet for 150 ms (longer than the 100 ms a progress box or a deferred
// refresh waits), at most 30 s; the milliseconds from `started` until the last event was handled. cpuMs, when
// given, gets the process's CPU time at that last event: unlike the wall time it barely moves with the machine's
// load, so two builds compare on it.
double RunUntilIdle(StepEventTally& tally, const QElapsedTimer& started, double* cpuMs = nullptr)
{
    // The smoke run only needs each step to happen.
    const int quietMs = kivo::bench::SmokeRun() ? 20 : 150;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    double last = double(started.nsecsElapsed()) / 1e6;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < quietMs && started.elapsed() < 30000) {
        const long long before = tally.Events();
        QCoreApplication::sendPostedEvents();
        dispatcher->processEvents(QEventLoop::AllEvents);
        if (tally.Events() != before) {
            last = double(started.nsecsElapsed()) / 1e6;
            if (cpuMs)
                *cpuMs = ProcessCpuMs();
            quiet.restart();
        } else {
            QThread::usleep(200);
        }
    }
    return last;
}

// The loop run until quiet, not timed: what an earlier action left behind does not count to the next step.
void Settle(StepEventTally& tally)
{
    QElapsedTimer clock;
    clock.start();
    RunUntilIdle(tally, clock);
}

// KIVO_BENCH_STEP_MARKS set: each step's start and end on the monotonic clock go to stderr, to line a profile
// (perf record -k CLOCK_MONOTONIC) up with the steps.
bool StepMarks()
{
    static const bool marks = qEnvironmentVariableIsSet("KIVO_BENCH_STEP_MARKS");
    return marks;
}

double MonotonicSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The program started on the generated installation with Operator1 logged in, its main window shown.
struct StartedWindow {
    StartedWindow()
    {
        InstallGuiWidgets();
        Gui().Views.Renew();
        Gui().ViewPages.Renew();
        program.SetReaderRegistryValue("USER", "\"Nobody2\"");
        program.Credentials.EnqueueCredentials("Operator1", test::StartedInstallation::Operator1Password);
    }
    ~StartedWindow()
    {
        FreeCalculationController();
        form.reset();
        Gui().CalcDialogs.Renew();
    }
    // Start-up through the shown window; false when the program did not start.
    bool Start()
    {
        if (!program.IsValid() || !program.Start() || !GetEngineProcessManager() || !GetTestRunManager())
            return false;
        form = std::make_unique<TKivoMainWindow>();
        form->resize(1280, 900);
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }
    TProcessChain* Chain() const { return GetEngineProcessManager()->GetChain(); }
    TWorkflowGUIController& Workflow() const { return form->Controller().Workflow(); }

    // The real progress boxes, as the program shows them: their repaints are part of what the user waits for.
    TQtProgressBoxHandler progressBoxes;
    TScopedInstall<IProgressBoxHandler> progressInstalled {ProgressBoxHandlerInstance(), &progressBoxes};
    test::StartedInstallation program;
    std::unique_ptr<TKivoMainWindow> form;
};

// The data nodes of the current run that hold values (a data list of one item), in tree order.
std::vector<TWorkflowNode*> StepDataNodes(StartedWindow& w)
{
    std::vector<TWorkflowNode*> nodes;
    TWorkflowTreeDataSource& tree = *w.Workflow().GetDataSource();
    for (TSelectableTreeNode* child : tree.Descendants(tree.GetTestRunNode(w.Chain()->GetChainID()))) {
        auto* node = static_cast<TWorkflowNode*>(child);
        if (node->DataList() && !node->DataList()->Temperature && node->Checkable)
            nodes.push_back(node);
    }
    return nodes;
}

struct StepFigures {
    std::map<std::string, double> Ms;
    std::map<std::string, double> CpuMs;
    std::map<std::string, double> Paints;
};

void AddStep(StepFigures& figures, StepEventTally& tally, const std::string& name, double ms, double cpuMs)
{
    figures.Ms[name] += ms;
    figures.CpuMs[name] += cpuMs;
    figures.Paints[name + "_plate_paints"] += tally.Paints("plate");
    figures.Paints[name + "_chart_paints"] += tally.Paints("chart");
}

// One pass of the steps on run 9; false with `error` set when a step could not be done.
bool RunSteps(StartedWindow& w, StepFigures& figures, std::string& error)
{
    TKivoMainWindow& form = *w.form;
    // The runs listed, as the open window lists them before the user opens one: the test-run monitor compares the
    // table with the last listing, and without one it tells the window of a change every second and a half, a
    // wake-up that would land in a random step.
    TADispDataRecord columns;
    uint8_t listed = 2;
    TTestRuns runs;
    GetTestRunManager()->GetTestRunList(columns, listed, runs);
    if (listed != 0) {
        error = "the test runs could not be listed";
        return false;
    }
    StepEventTally tally;
    tally.Watch(form.PlatePage()->Grid()->viewport(), "plate");
    for (QWidget* child : form.SignalPage()->findChildren<QWidget*>())
        if (child->inherits("QCustomPlot"))
            tally.Watch(child, "chart");
    Settle(tally);
    const auto fail = [&error](const std::string& what) {
        error = what;
        return false;
    };
    QElapsedTimer clock;
    const auto step = [&](const std::string& name, const std::function<bool()>& action) {
        tally.ResetPaints();
        const double startedAt = MonotonicSeconds();
        const double cpuAtStart = ProcessCpuMs();
        clock.start();
        if (!action()) {
            error = name + " could not be done";
            return false;
        }
        double cpuAtEnd = cpuAtStart;
        const double ms = RunUntilIdle(tally, clock, &cpuAtEnd);
        AddStep(figures, tally, name, ms, cpuAtEnd - cpuAtStart);
        if (StepMarks())
            std::fprintf(stderr, "step %s %.6f %.6f\n", name.c_str(), startedAt, startedAt + ms / 1000.0);
        return true;
    };

    QTabWidget* pages = form.WorkingPages();
    if (!step("open",
            [&] { return form.Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {9}, false).Loaded == 1; }))
        return false;
    const TPlate* plate = w.Chain() ? w.Chain()->PlateManager()->GetPlate(0) : nullptr;
    if (!plate || plate->WellCount() != 1536 || form.PlatePage()->ShownPlate() != plate
        || pages->currentIndex() != TPageIndex::Plate) {
        return fail("the plate page does not show run 9");
    }
    const std::pair<int, const char*> switches[]
        = {{TPageIndex::Table, "table"}, {TPageIndex::Protocol, "protocol"}, {TPageIndex::UserParameters, "user"}};
    for (const auto& [page, name] : switches) {
        if (!step(std::string("to_") + name,
                [&] {
                    pages->setCurrentIndex(page);
                    return pages->currentIndex() == page;
                })
            || !step(std::string("back_from_") + name, [&] {
                   pages->setCurrentIndex(TPageIndex::Plate);
                   return pages->currentIndex() == TPageIndex::Plate;
               }))
            return false;
    }

    // A click on the second data node's text (the other channel), then on the first again.
    const std::vector<TWorkflowNode*> nodes = StepDataNodes(w);
    TWorkflowTreeView* view = form.WorkflowTree();
    view->expandAll();
    Settle(tally);
    const auto click = [&](const TWorkflowNode* node) {
        const QModelIndex index = test::WorkflowTreeIndexOf(view, node);
        if (!index.isValid())
            return false;
        view->scrollTo(index);
        QApplication::processEvents();
        const QRect rect = view->visualRect(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(view->TextLeft(index) + 4, rect.center().y()));
        return w.Workflow().FirstSelected() == node;
    };
    if (nodes.size() < 2)
        return fail("run 9 shows fewer than two data nodes");
    if (!step("tree_click", [&] { return click(nodes[1]); })
        || !step("tree_click_back", [&] { return click(nodes[0]); }))
        return false;

    // Every well of the plate selected, the first data node checked: the signal page draws a curve per well.
    for (TWorkflowNode* node : nodes)
        node->Checked = node == nodes[0];
    IPlateViewController* grid = form.GetPlateViewController();
    for (int row = 1; row <= plate->RowCount(); ++row)
        for (int col = 1; col <= plate->ColumnCount(); ++col)
            grid->SelectCell(row, col, true);
    Settle(tally);
    const auto toSignal = [&] {
        pages->setCurrentIndex(TPageIndex::Signal);
        return pages->currentIndex() == TPageIndex::Signal;
    };
    const auto toPlate = [&] {
        pages->setCurrentIndex(TPageIndex::Plate);
        return pages->currentIndex() == TPageIndex::Plate;
    };
    if (!step("signal_all_wells", toSignal) || !step("back_from_signal", toPlate)
        || !step("signal_all_wells_again", toSignal) || !step("back_from_signal_again", toPlate))
        return false;
    grid->SelectCell(1, 1, false);
    Settle(tally);

    // A blank correction on the raw data: its node clicked, the dialog opened on the corrections page, the box
    // ticked; Apply is timed.
    if (!click(nodes[0]))
        return fail("the raw data node was not selected");
    QAction* corrections = form.CommandAction(QString::fromLatin1(CalcCommand::Corrections));
    if (!corrections || !corrections->isEnabled())
        return fail("the corrections command is disabled");
    corrections->trigger();
    Settle(tally);
    auto* controller
        = dynamic_cast<TCalculationController*>(form.Controller().Calculations().GetCalculationController());
    auto* dialog = controller ? dynamic_cast<TCalculationsDialog*>(&controller->Form()) : nullptr;
    auto* blank = dialog ? dialog->findChild<QCheckBox*>(QStringLiteral("CBBlankCorr")) : nullptr;
    auto* apply = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("BApply")) : nullptr;
    if (!blank || !apply || !blank->isEnabled())
        return fail("the corrections page shows no blank correction");
    // Ticked by the keyboard as the user does, so the page hears of it.
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    blank->setFocus();
    QTest::keyClick(blank, Qt::Key_Space);
    Settle(tally);
    if (!blank->isChecked())
        return fail("the blank correction box was not ticked");
    const int processes = w.Chain()->GetProcessCount();
    if (!step("apply_blank_correction", [&] {
            QTest::mouseClick(apply, Qt::LeftButton);
            return true;
        }))
        return false;
    if (w.Chain()->GetProcessCount() != processes + 1)
        return fail(("Apply made no blank correction: "
            + (w.program.Boxes.Count() ? w.program.Boxes.Last().Text.toStdString() : std::string("no box")))
                        .c_str());
    if (dialog->isVisible())
        if (auto* cancel = dialog->findChild<QAbstractButton*>(QStringLiteral("Cancel")))
            QTest::mouseClick(cancel, Qt::LeftButton);
    Settle(tally);
    return true;
}

void ReportFigures(benchmark::State& state, const StepFigures& figures)
{
    for (const auto& [name, ms] : figures.Ms)
        state.counters[name + "_ms"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
    for (const auto& [name, ms] : figures.CpuMs)
        state.counters[name + "_cpu_ms"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
    for (const auto& [name, count] : figures.Paints)
        if (count > 0)
            state.counters[name] = benchmark::Counter(count, benchmark::Counter::kAvgIterations);
}

} // namespace

// The steps on run 9, each to idle, in a program of their own per iteration (Apply stores the correction with the
// run); the iteration's time is the steps' sum with the waits for quiet left out.
void BM_MainWindowRun9Steps(benchmark::State& state)
{
    StepFigures figures;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<StartedWindow>();
        if (!w->Start()) {
            state.SkipWithError("the program did not start on the generated installation (build/fixtures/base)");
            break;
        }
        state.ResumeTiming();
        std::string error;
        StepFigures pass;
        if (!RunSteps(*w, pass, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        double total = 0;
        for (const auto& [name, ms] : pass.Ms) {
            figures.Ms[name] += ms;
            total += ms;
        }
        for (const auto& [name, ms] : pass.CpuMs)
            figures.CpuMs[name] += ms;
        for (const auto& [name, count] : pass.Paints)
            figures.Paints[name] += count;
        state.SetIterationTime(total / 1000.0);
        state.PauseTiming();
        w->form->Controller().Closer().CloseAllTestRuns(false);
        w.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    ReportFigures(state, figures);
}
BENCHMARK(BM_MainWindowRun9Steps)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kivo::bench::Iterations(3))
    ->UseManualTime();

// Start-up: the program's start on the generated installation through the main window shown and idle.
void BM_MainWindowStartup(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<StartedWindow>();
        StepEventTally tally;
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        if (!w->Start()) {
            state.SkipWithError("the program did not start on the generated installation (build/fixtures/base)");
            break;
        }
        const double ms = RunUntilIdle(tally, clock);
        total += ms;
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        w.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["startup_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MainWindowStartup)->Unit(benchmark::kMillisecond)->Iterations(kivo::bench::Iterations(3))->UseManualTime();

} // namespace MainWindowStepsBench
