// What the user waits for in the real main window on the large kinetic run (run 9: 1536 wells, two channels, 110
// cycles), as the user does it: each step runs the event loop until nothing more happens, and its time is the
// moment the last event of the step was handled (what the screen shows from then on stays). The steps: start-up to
// the shown window, run 9 opened from the test-run manager window (its row selected, Open clicked), each page
// switch there and back by a click on the page's tab, a click on a tree node, the signal page with both channels at
// every well (the raw data clicked and the run ticked in the content filter tree: 3,072 curves) shown, left and
// shown again, and Apply of a blank correction. The paints of the plate grid and the signal chart are counted per
// step: a step that paints more often than once does work the user never sees. The figures are the medians of the
// iterations. BM_MainWindowRun9Steps runs its passes one after another in this program (offscreen), where the
// second pass finds the texts and tables of the first; BM_MainWindowRun9StepsStarted runs each pass in a program
// started anew, offscreen and on a real X server (Xvfb), as the user meets the steps after starting the program.
#include "app/mainwindow/commands/CalcCommandStates.h"
#include "app/mainwindow/commands/CalculationCommands.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/testruns/TestRunCloser.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/mainwindow/testruns/TestRunManagerController.h"
#include "app/trees/ContentFilterTree.h"
#include "app/trees/FlatTreeModel.h"
#include "app/trees/WorkflowNodes.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "app/widgets/GuiWidgets.h"
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/OpenTestWindow.h"
#include "app/widgets/pages/ChartPageWidgets.h"
#include "app/widgets/pages/WorkingPageWidgets.h"
#include "app/widgets/trees/WorkflowTreeView.h"
#include "bench/BenchSmoke.h"
#include "calcdialogs/CalcDialogsFactory.h"
#include "calcdialogs/CalculationController.h"
#include "calcdialogs/widgets/CalculationsDialog.h"
#include "charts/widgets/CurveController.h"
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
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <qcustomplot.h>

#include <algorithm>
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
    // The chart's replots as well, counted as "<name>_replots".
    void WatchReplots(QCustomPlot* chart, const char* name)
    {
        connect(
            chart, &QCustomPlot::afterReplot, this, [this, key = std::string(name) + "_replots"] { ++m_paints[key]; });
    }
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

// The figures of the iterations, per step: milliseconds to the last event, CPU milliseconds, paints.
struct StepFigures {
    std::map<std::string, std::vector<double>> Ms;
    std::map<std::string, std::vector<double>> CpuMs;
    std::map<std::string, std::vector<double>> Paints;
};

void AddStep(StepFigures& figures, StepEventTally& tally, const std::string& name, double ms, double cpuMs)
{
    figures.Ms[name].push_back(ms);
    figures.CpuMs[name].push_back(cpuMs);
    figures.Paints[name + "_plate_paints"].push_back(tally.Paints("plate"));
    figures.Paints[name + "_chart_paints"].push_back(tally.Paints("chart"));
    figures.Paints[name + "_chart_replots"].push_back(tally.Paints("chart_replots"));
}

// The middle value (the mean of the two middle ones for an even count): one slow iteration on a busy machine moves
// it less than the mean.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The curves the signal page's chart holds.
size_t SignalCurves(TKivoMainWindow& form)
{
    const auto* chart = dynamic_cast<const TCurveController*>(form.PageChart(TPageIndex::Signal));
    return chart ? chart->Curves.size() : 0;
}

// The current run's node of its raw data (the process's node, not one of its data nodes).
TWorkflowNode* RawDataNode(StartedWindow& w)
{
    TWorkflowTreeDataSource& tree = *w.Workflow().GetDataSource();
    const TEvaluationProcess* raw = w.Chain()->GetRawDataProcess();
    for (TSelectableTreeNode* child : tree.Descendants(tree.GetTestRunNode(w.Chain()->GetChainID()))) {
        auto* node = static_cast<TWorkflowNode*>(child);
        if (node->NodeProcess == raw && !node->DataList() && !node->PlateManagerData())
            return node;
    }
    return nullptr;
}

// The test-run manager window shown by the window's open command, run 9's row selected; its Open button, nil when
// the window or the row is not there.
QPushButton* ManagerOpenButton(TKivoMainWindow& form)
{
    QAction* command = form.CommandAction(QString::fromLatin1(CalcCommand::OpenMeasurement));
    if (!command || !command->isEnabled())
        return nullptr;
    command->trigger();
    TOpenTestWindow* window = form.ManagerWindow();
    TTestRunManagerController* manager = window ? &window->Controller() : nullptr;
    if (!manager || !QTest::qWaitForWindowExposed(window)
        || !QTest::qWaitFor([manager] { return manager->Model().RowOfTestRun(9) >= 0; }, 10000))
        return nullptr;
    window->SelectRows({manager->Model().RowOfTestRun(9)});
    QPushButton* open = window->Button(ManagerCommand::Open);
    return open && QTest::qWaitFor([open] { return open->isEnabled(); }, 5000) ? open : nullptr;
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
    for (auto* chart : form.SignalPage()->findChildren<QCustomPlot*>()) {
        tally.Watch(chart, "chart");
        tally.WatchReplots(chart, "chart");
    }
    const auto fail = [&error](const std::string& what) {
        error = what;
        return false;
    };
    QPushButton* open = ManagerOpenButton(form);
    if (!open)
        return fail("run 9 cannot be opened from the test-run manager window");
    Settle(tally);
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

    if (!step("open", [&] {
            QTest::mouseClick(open, Qt::LeftButton);
            return true;
        }))
        return false;
    QTabWidget* pages = form.WorkingPages();
    const TPlate* plate = w.Chain() ? w.Chain()->PlateManager()->GetPlate(0) : nullptr;
    if (!plate || plate->WellCount() != 1536 || form.PlatePage()->ShownPlate() != plate
        || pages->currentIndex() != TPageIndex::Plate) {
        return fail("the plate page does not show run 9");
    }
    // A click on the page's tab.
    const auto toPage = [pages](int page) {
        return [pages, page] {
            QTabBar* bar = pages->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
            return pages->currentIndex() == page;
        };
    };
    const std::pair<int, const char*> switches[]
        = {{TPageIndex::Table, "table"}, {TPageIndex::Protocol, "protocol"}, {TPageIndex::UserParameters, "user"}};
    for (const auto& [page, name] : switches) {
        if (!step(std::string("to_") + name, toPage(page))
            || !step(std::string("back_from_") + name, toPage(TPageIndex::Plate)))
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

    // The raw data clicked and the run ticked in the content filter tree (its check box): both channels at every
    // well, a curve each on the signal page.
    if (!click(RawDataNode(w)))
        return fail("the raw data node was not selected");
    QTreeView* filter = form.ContentFilterTree();
    TContentFilterTreeController& filterTree = form.Controller().ContentFilter();
    const QModelIndex root = static_cast<TFlatTreeModel*>(filter->model())->IndexOf(filterTree.CurrentRoot());
    if (!root.isValid())
        return fail("the content filter tree shows no run");
    filter->scrollTo(root);
    const QRect cell = filter->visualRect(root);
    const int box = TWorkflowNameDelegate::CheckBoxSize;
    QTest::mouseClick(filter->viewport(), Qt::LeftButton, {},
        QPoint(cell.left() + TWorkflowNameDelegate::CheckBoxLeft + box / 2, cell.top() + cell.height() / 2));
    Settle(tally);
    if (filterTree.GetDataSource()->GetCheckedWells().size() != 1536)
        return fail("ticking the run in the content filter tree did not check every well");
    // The curves each show drew: 3,072 both times, unless the page lost a channel on the way.
    const auto toSignal = [&](const char* name) {
        if (!step(name, toPage(TPageIndex::Signal)))
            return false;
        figures.Paints[std::string(name) + "_curves"].push_back(double(SignalCurves(form)));
        return true;
    };
    if (!toSignal("signal_all_wells") || !step("back_from_signal", toPage(TPageIndex::Plate))
        || !toSignal("signal_all_wells_again") || !step("back_from_signal_again", toPage(TPageIndex::Plate)))
        return false;
    if (figures.Paints["signal_all_wells_curves"].back() != 3072)
        return fail("the signal page did not draw both channels' 3,072 curves");
    IPlateViewController* grid = form.GetPlateViewController();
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
        state.counters[name + "_ms"] = Median(ms);
    for (const auto& [name, ms] : figures.CpuMs)
        state.counters[name + "_cpu_ms"] = Median(ms);
    for (const auto& [name, counts] : figures.Paints)
        if (Median(counts) > 0)
            state.counters[name] = Median(counts);
}

} // namespace

// A program of its own for one pass of the steps: it runs BM_MainWindowRun9Steps once.
bool OnePassProgram()
{
    return qEnvironmentVariableIsSet("KIVO_BENCH_ONE_PASS");
}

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
            figures.Ms[name].push_back(ms.front());
            total += ms.front();
        }
        for (const auto& [name, ms] : pass.CpuMs)
            figures.CpuMs[name].push_back(ms.front());
        for (const auto& [name, count] : pass.Paints)
            figures.Paints[name].push_back(count.front());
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
    ->Iterations(OnePassProgram() ? 1 : kivo::bench::Iterations(3))
    ->UseManualTime();

// The steps as the user meets them after starting the program, each pass in this program started anew (no text
// shaped, no table read before): Arg 0 offscreen, Arg 1 on a real X server (Xvfb through xvfb-run, the xcb
// platform). The figures are the medians of the passes, beside those of the passes within one program.
void BM_MainWindowRun9StepsStarted(benchmark::State& state)
{
    const bool onX = state.range(0) == 1;
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (onX && xvfbRun.isEmpty()) {
        state.SkipWithError("xvfb-run is missing (Debian's xvfb)");
        return;
    }
    QTemporaryDir out;
    const QString report = out.filePath(QStringLiteral("pass.json"));
    std::map<std::string, std::vector<double>> figures;
    for (auto _ : state) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(
            QStringLiteral("QT_QPA_PLATFORM"), onX ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("KIVO_BENCH_ONE_PASS"), QStringLiteral("1"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        QStringList arguments {QCoreApplication::applicationFilePath(),
            QStringLiteral("--benchmark_filter=^BM_MainWindowRun9Steps/"), QStringLiteral("--benchmark_out=") + report,
            QStringLiteral("--benchmark_out_format=json")};
        if (onX)
            arguments
                = QStringList {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1000x24")}
                + arguments;
        else
            arguments.removeFirst();
        program.start(onX ? xvfbRun : QCoreApplication::applicationFilePath(), arguments);
        if (!program.waitForFinished(30 * 60 * 1000) || program.exitStatus() != QProcess::NormalExit
            || program.exitCode() != 0) {
            state.SkipWithError("the steps' own program did not run through");
            break;
        }
        QFile file(report);
        const QJsonObject steps = file.open(QIODevice::ReadOnly)
            ? QJsonDocument::fromJson(file.readAll())[QStringLiteral("benchmarks")][0].toObject()
            : QJsonObject();
        if (steps.isEmpty() || steps.contains(QStringLiteral("error_message"))) {
            state.SkipWithError("the steps' own program reported no figures");
            break;
        }
        double total = 0;
        for (auto it = steps.begin(); it != steps.end(); ++it) {
            const std::string name = it.key().toStdString();
            if (name.ends_with("_ms") || name.ends_with("_paints") || name.ends_with("_replots")
                || name.ends_with("_curves"))
                figures[name].push_back(it.value().toDouble());
            if (name.ends_with("_ms") && !name.ends_with("_cpu_ms"))
                total += it.value().toDouble();
        }
        state.SetIterationTime(total / 1000.0);
    }
    for (const auto& [name, values] : figures)
        state.counters[name] = Median(values);
}
BENCHMARK(BM_MainWindowRun9StepsStarted)
    ->ArgName("x")
    ->Arg(0)
    ->Arg(1)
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
