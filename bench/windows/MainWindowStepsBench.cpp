// What the user waits for in the real main window on the large kinetic run (run 9: 1536 wells, two channels, 110
// cycles), as the user does it: the program started as the real one starts on the installation (its registry user,
// no login: the runs open read-only), its window shown and placed by the program itself, and each step timed from
// the click until the screen settles. On an X server (Xvfb, with a window manager where Debian's openbox is
// installed) the clicks go through the server (XTest) and the step ends at the screen's last change (Damage);
// offscreen (the smoke run) the clicks go through Qt and a step ends at the program's last event. The steps:
// start-up to the shown window, run 9 opened from the test-run manager window (its row selected, Open clicked),
// each page switch there and back by a click on the page's tab, a click on a tree node, the signal page with both
// channels at every well (the raw data clicked and the run ticked in the content filter tree: 3,072 curves) shown,
// left and shown again ten times (the peak memory after the first and the tenth return), and Apply of a blank
// correction. The paints of the plate grid and the signal chart are counted per step: a step that paints more
// often than once does work the user never sees. The figures are the medians of the iterations.
// BM_MainWindowRun9Steps runs its passes one after another in this program, where the second pass finds the texts
// and tables of the first; BM_MainWindowRun9StepsStarted runs each pass in a program started anew, offscreen and
// on a real X server (Xvfb), as the user meets the steps after starting the program.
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
#include "app/widgets/ribbon/RibbonBar.h"
#include "app/widgets/trees/WorkflowTreeView.h"
#include "bench/BenchSmoke.h"
#include "bench/windows/XScreen.h"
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
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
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

// Runs the event loop until neither the program nor the screen changes for a while, at most 30 s; the
// milliseconds from `started` until the screen's last change (with a watched screen that changed) or the last
// event handled. A watched screen settles after a second without change, as scripts/real-window.py waits for the
// real program, so a refresh that a timer defers counts alike in both; offscreen 150 ms without an event (longer
// than the 100 ms a progress box or a deferred refresh waits). cpuMs, when given, gets the process's CPU time at
// that moment: unlike the wall time it barely moves with the machine's load, so two builds compare on it.
double RunUntilIdle(
    StepEventTally& tally, const QElapsedTimer& started, kivo::bench::TXScreen* screen, double* cpuMs = nullptr)
{
    const bool watched = screen && screen->IsOpen();
    // The smoke run only needs each step to happen.
    const int quietMs = kivo::bench::SmokeRun() ? 20 : watched ? 1000 : 150;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    double lastEvent = double(started.nsecsElapsed()) / 1e6;
    double lastChange = -1;
    double cpuAtEvent = ProcessCpuMs();
    double cpuAtChange = cpuAtEvent;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < quietMs && started.elapsed() < 30000) {
        const long long before = tally.Events();
        QCoreApplication::sendPostedEvents();
        dispatcher->processEvents(QEventLoop::AllEvents);
        const bool handled = tally.Events() != before;
        if (handled) {
            lastEvent = double(started.nsecsElapsed()) / 1e6;
            cpuAtEvent = ProcessCpuMs();
        }
        const bool changed = watched && screen->ScreenChanged();
        if (changed) {
            lastChange = double(started.nsecsElapsed()) / 1e6;
            cpuAtChange = ProcessCpuMs();
        }
        if (handled || changed)
            quiet.restart();
        else
            QThread::usleep(200);
    }
    const bool byScreen = watched && lastChange >= 0;
    if (cpuMs)
        *cpuMs = byScreen ? cpuAtChange : cpuAtEvent;
    return byScreen ? lastChange : lastEvent;
}

// The loop run until quiet, not timed: what an earlier action left behind does not count to the next step.
void Settle(StepEventTally& tally, kivo::bench::TXScreen* screen = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    RunUntilIdle(tally, clock, screen);
}

// The process's peak resident memory (VmHWM) in MiB; 0 where /proc does not tell.
double PeakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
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

// The program started on the generated installation as the real program starts there (its registry user, no
// login), its main window shown and placed by its own first show.
struct StartedWindow {
    StartedWindow()
    {
        InstallGuiWidgets();
        Gui().Views.Renew();
        Gui().ViewPages.Renew();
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
        // On an X server the screen is watched, or the figures would not be the screen's.
        if (QGuiApplication::platformName() == QLatin1String("xcb") && !screen.Open()) {
            std::fprintf(stderr, "%s\n", qPrintable(screen.Error()));
            return false;
        }
        if (!ClickPlan.fileName().isEmpty())
            ClickPlan.open(QIODevice::WriteOnly | QIODevice::Truncate);
        form = std::make_unique<TKivoMainWindow>();
        form->show();
        form->FirstShow();
        return QTest::qWaitForWindowExposed(form.get());
    }
    // A left click at a point of the widget, as the user makes it: through the X server where the screen is
    // watched, else through Qt. KIVO_BENCH_CLICK_PLAN names a file that gets each click (the step it times or
    // "-", the window's title, the point within the window), for scripts/real-window.py to click the real program.
    void Click(QWidget* widget, QPoint at)
    {
        if (ClickPlan.isOpen()) {
            const QWidget* window = widget->window();
            const QPoint inWindow = widget->mapTo(window, at);
            ClickPlan.write(QStringLiteral("%1\t%2\t%3\t%4\n")
                                .arg(QString::fromStdString(TimedStep.empty() ? std::string("-") : TimedStep),
                                    window->windowTitle())
                                .arg(inWindow.x())
                                .arg(inWindow.y())
                                .toUtf8());
            ClickPlan.flush();
        }
        if (screen.IsOpen())
            screen.Click(widget->mapToGlobal(at));
        else
            QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    }
    std::string TimedStep;
    QFile ClickPlan {qEnvironmentVariable("KIVO_BENCH_CLICK_PLAN")};
    TProcessChain* Chain() const { return GetEngineProcessManager()->GetChain(); }
    TWorkflowGUIController& Workflow() const { return form->Controller().Workflow(); }

    // The real progress boxes, as the program shows them: their repaints are part of what the user waits for.
    TQtProgressBoxHandler progressBoxes;
    TScopedInstall<IProgressBoxHandler> progressInstalled {ProgressBoxHandlerInstance(), &progressBoxes};
    test::StartedInstallation program;
    // On an X server: a window manager where there is one to start, and the screen watched.
    kivo::bench::TWindowManager windowManager;
    kivo::bench::TXScreen screen;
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

// The test-run manager window (the first show opens it, else the window's open command), run 9's row selected;
// its Open button, nil when the window or the row is not there.
QPushButton* ManagerOpenButton(StartedWindow& w)
{
    TKivoMainWindow& form = *w.form;
    if (!form.ManagerWindow() || !form.ManagerWindow()->isVisible()) {
        QAction* command = form.CommandAction(QString::fromLatin1(CalcCommand::OpenMeasurement));
        if (!command || !command->isEnabled())
            return nullptr;
        command->trigger();
    }
    TOpenTestWindow* window = form.ManagerWindow();
    TTestRunManagerController* manager = window ? &window->Controller() : nullptr;
    if (!manager || !QTest::qWaitForWindowExposed(window)
        || !QTest::qWaitFor([manager] { return manager->Model().RowOfTestRun(9) >= 0; }, 10000))
        return nullptr;
    QTableView* grid = window->Grid();
    const int row = manager->Model().RowOfTestRun(9);
    grid->scrollTo(grid->model()->index(row, 0));
    QApplication::processEvents();
    w.Click(grid->viewport(), grid->visualRect(grid->model()->index(row, 0)).center());
    QPushButton* open = window->Button(ManagerCommand::Open);
    return open && QTest::qWaitFor([open] { return open->isEnabled(); }, 5000) ? open : nullptr;
}

// One pass of the steps on run 9: each step a click timed until the screen settles; Error says what could not be
// done.
class StepRunner {
public:
    StepRunner(StartedWindow& w, StepFigures& figures)
        : m_w(w)
        , m_form(*w.form)
        , m_figures(figures)
    { }

    bool Run()
    {
        // The runs listed, as the open window lists them before the user opens one: the test-run monitor compares
        // the table with the last listing, and without one it tells the window of a change every second and a
        // half, a wake-up that would land in a random step.
        TADispDataRecord columns;
        uint8_t listed = 2;
        TTestRuns runs;
        GetTestRunManager()->GetTestRunList(columns, listed, runs);
        if (listed != 0)
            return Fail("the test runs could not be listed");
        m_tally.Watch(m_form.PlatePage()->Grid()->viewport(), "plate");
        for (auto* chart : m_form.SignalPage()->findChildren<QCustomPlot*>()) {
            m_tally.Watch(chart, "chart");
            m_tally.WatchReplots(chart, "chart");
        }
        return Open() && PageSwitches() && TreeClicks() && SignalReturns() && ApplyBlankCorrection();
    }

    std::string Error;

private:
    bool Fail(const std::string& what)
    {
        Error = what;
        return false;
    }

    // A step: the action (a click) timed until the screen settles, then its check.
    bool Step(const std::string& name, const std::function<bool()>& action, const std::function<bool()>& check = {})
    {
        m_tally.ResetPaints();
        const double startedAt = MonotonicSeconds();
        const double cpuAtStart = ProcessCpuMs();
        QElapsedTimer clock;
        clock.start();
        m_w.TimedStep = name;
        const bool done = action();
        m_w.TimedStep.clear();
        if (!done)
            return Fail(name + " could not be done");
        double cpuAtEnd = cpuAtStart;
        const double ms = RunUntilIdle(m_tally, clock, &m_w.screen, &cpuAtEnd);
        if (check && !check())
            return Fail(name + " did not do what it should");
        AddStep(m_figures, m_tally, name, ms, cpuAtEnd - cpuAtStart);
        if (StepMarks())
            std::fprintf(stderr, "step %s %.6f %.6f\n", name.c_str(), startedAt, startedAt + ms / 1000.0);
        return true;
    }

    void Settle() { MainWindowStepsBench::Settle(m_tally, &m_w.screen); }

    // The command's ribbon button clicked, its tab first; the command triggered where the window shows no button
    // for it (the plan then says so).
    void ClickCommand(QAction* command)
    {
        const auto shows = [command](const QWidget* widget) {
            const auto buttons = widget->findChildren<QToolButton*>();
            return std::find_if(buttons.begin(), buttons.end(), [command](const QToolButton* button) {
                return button->defaultAction() == command;
            }) != buttons.end();
        };
        TRibbonBar* ribbon = m_form.findChild<TRibbonBar*>();
        for (int tab = 0; ribbon && ribbon->isVisible() && tab < ribbon->Tabs()->count(); ++tab)
            if (ribbon->Page(tab) && shows(ribbon->Page(tab))) {
                if (ribbon->Tabs()->currentIndex() != tab) {
                    m_w.Click(ribbon->Tabs(), ribbon->Tabs()->tabRect(tab).center());
                    Settle();
                }
                break;
            }
        for (QToolButton* button : m_form.findChildren<QToolButton*>())
            if (button->defaultAction() == command && button->isVisible()) {
                m_w.Click(button, button->rect().center());
                return;
            }
        if (m_w.ClickPlan.isOpen())
            m_w.ClickPlan.write(QStringLiteral("-\ttrigger\t%1\n").arg(command->text()).toUtf8());
        command->trigger();
    }

    // A click on the page's tab, then the page shown.
    bool ToPage(const std::string& name, TPageIndex page)
    {
        QTabWidget* pages = m_form.WorkingPages();
        QTabBar* bar = pages->tabBar();
        return Step(
            name,
            [&] {
                m_w.Click(bar, bar->tabRect(int(page)).center());
                return true;
            },
            [pages, page] { return TPageIndex(pages->currentIndex()) == page; });
    }

    bool Open()
    {
        QPushButton* open = ManagerOpenButton(m_w);
        if (!open)
            return Fail("run 9 cannot be opened from the test-run manager window");
        Settle();
        const auto shown = [this] {
            const TPlate* plate = m_w.Chain() ? m_w.Chain()->PlateManager()->GetPlate(0) : nullptr;
            return plate && plate->WellCount() == 1536 && m_form.PlatePage()->ShownPlate() == plate
                && TPageIndex(m_form.WorkingPages()->currentIndex()) == TPageIndex::Plate;
        };
        if (!Step(
                "open",
                [&] {
                    m_w.Click(open, open->rect().center());
                    return true;
                },
                shown))
            return Fail("the plate page does not show run 9");
        m_figures.Paints["window_width"].push_back(m_form.width());
        m_figures.Paints["window_height"].push_back(m_form.height());
        m_figures.Paints["window_manager"].push_back(m_w.windowManager.Running() ? 1 : 0);
        return true;
    }

    bool PageSwitches()
    {
        const std::pair<TPageIndex, const char*> switches[]
            = {{TPageIndex::Table, "table"}, {TPageIndex::Protocol, "protocol"}, {TPageIndex::UserParameters, "user"}};
        for (const auto& [page, name] : switches)
            if (!ToPage(std::string("to_") + name, page)
                || !ToPage(std::string("back_from_") + name, TPageIndex::Plate))
                return false;
        return true;
    }

    // A click on the node's text in the workflow tree.
    bool ClickNode(const TWorkflowNode* node)
    {
        TWorkflowTreeView* view = m_form.WorkflowTree();
        const QModelIndex index = test::WorkflowTreeIndexOf(view, node);
        if (!index.isValid())
            return false;
        view->scrollTo(index);
        QApplication::processEvents();
        const QRect rect = view->visualRect(index);
        m_w.Click(view->viewport(), QPoint(view->TextLeft(index) + 4, rect.center().y()));
        return true;
    }
    // The node clicked, untimed.
    bool SelectNode(const TWorkflowNode* node)
    {
        if (!node || !ClickNode(node))
            return false;
        Settle();
        return m_w.Workflow().FirstSelected() == node;
    }

    // A click on the second data node's text (the other channel), then on the first again.
    bool TreeClicks()
    {
        m_nodes = StepDataNodes(m_w);
        m_form.WorkflowTree()->expandAll();
        Settle();
        if (m_nodes.size() < 2)
            return Fail("run 9 shows fewer than two data nodes");
        for (const auto& [name, node] :
            {std::pair {"tree_click", m_nodes[1]}, std::pair {"tree_click_back", m_nodes[0]}})
            if (!Step(
                    name, [&, node = node] { return ClickNode(node); },
                    [&, node = node] { return m_w.Workflow().FirstSelected() == node; }))
                return false;
        return true;
    }

    // The raw data clicked and the run ticked in the content filter tree (its check box): both channels at every
    // well, a curve each on the signal page; the page shown, left and shown again, ten returns in all, each
    // drawing 3,072 curves unless the page lost a channel on the way.
    bool SignalReturns()
    {
        if (!SelectNode(RawDataNode(m_w)))
            return Fail("the raw data node was not selected");
        QTreeView* filter = m_form.ContentFilterTree();
        TContentFilterTreeController& filterTree = m_form.Controller().ContentFilter();
        const QModelIndex root = static_cast<TFlatTreeModel*>(filter->model())->IndexOf(filterTree.CurrentRoot());
        if (!root.isValid())
            return Fail("the content filter tree shows no run");
        filter->scrollTo(root);
        const QRect cell = filter->visualRect(root);
        const int box = TWorkflowNameDelegate::CheckBoxSize;
        m_w.Click(filter->viewport(),
            QPoint(cell.left() + TWorkflowNameDelegate::CheckBoxLeft + box / 2, cell.top() + cell.height() / 2));
        Settle();
        if (filterTree.GetDataSource()->GetCheckedWells().size() != 1536)
            return Fail("ticking the run in the content filter tree did not check every well");
        const int returns = kivo::bench::SmokeRun() ? 2 : 10;
        for (int round = 0; round < returns; ++round) {
            const std::string suffix = round == 0 ? "" : round == 1 ? "_again" : "_more";
            if (!ToPage("signal_all_wells" + suffix, TPageIndex::Signal))
                return false;
            m_figures.Paints["signal_all_wells" + suffix + "_curves"].push_back(double(SignalCurves(m_form)));
            if (SignalCurves(m_form) != 3072)
                return Fail("the signal page did not draw both channels' 3,072 curves");
            if (!ToPage("back_from_signal" + suffix, TPageIndex::Plate))
                return false;
            if (round == 0)
                m_figures.Paints["peak_mib_after_1_return"].push_back(PeakMemoryMiB());
        }
        m_figures.Paints[kivo::bench::SmokeRun() ? "peak_mib_after_2_returns" : "peak_mib_after_10_returns"].push_back(
            PeakMemoryMiB());
        m_form.GetPlateViewController()->SelectCell(1, 1, false);
        Settle();
        return true;
    }

    // A blank correction on the raw data: its node clicked, the dialog opened on the corrections page, the box
    // ticked; Apply is timed.
    bool ApplyBlankCorrection()
    {
        if (!SelectNode(m_nodes[0]))
            return Fail("the raw data node was not selected");
        QAction* corrections = m_form.CommandAction(QString::fromLatin1(CalcCommand::Corrections));
        if (!corrections || !corrections->isEnabled())
            return Fail("the corrections command is disabled");
        ClickCommand(corrections);
        Settle();
        auto* controller
            = dynamic_cast<TCalculationController*>(m_form.Controller().Calculations().GetCalculationController());
        auto* dialog = controller ? dynamic_cast<TCalculationsDialog*>(&controller->Form()) : nullptr;
        auto* blank = dialog ? dialog->findChild<QCheckBox*>(QStringLiteral("CBBlankCorr")) : nullptr;
        auto* apply = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("BApply")) : nullptr;
        if (!blank || !apply || !blank->isEnabled())
            return Fail("the corrections page shows no blank correction");
        m_w.Click(blank, QPoint(8, blank->height() / 2));
        Settle();
        if (!blank->isChecked())
            return Fail("the blank correction box was not ticked");
        const int processes = m_w.Chain()->GetProcessCount();
        if (!Step("apply_blank_correction", [&] {
                m_w.Click(apply, apply->rect().center());
                return true;
            }))
            return false;
        if (m_w.Chain()->GetProcessCount() != processes + 1)
            return Fail("Apply made no blank correction: "
                + (m_w.program.Boxes.Count() ? m_w.program.Boxes.Last().Text.toStdString() : std::string("no box")));
        if (dialog->isVisible())
            if (auto* cancel = dialog->findChild<QAbstractButton*>(QStringLiteral("Cancel")))
                QTest::mouseClick(cancel, Qt::LeftButton);
        Settle();
        return true;
    }

    StartedWindow& m_w;
    TKivoMainWindow& m_form;
    StepFigures& m_figures;
    StepEventTally m_tally;
    std::vector<TWorkflowNode*> m_nodes;
};

// One pass of the steps on run 9; false with `error` set when a step could not be done.
bool RunSteps(StartedWindow& w, StepFigures& figures, std::string& error)
{
    StepRunner runner(w, figures);
    const bool ran = runner.Run();
    error = runner.Error;
    return ran;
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

// The programs started for the steps: KIVO_BENCH_PASSES, else 3.
int64_t StartedPasses()
{
    const int passes = qEnvironmentVariableIntValue("KIVO_BENCH_PASSES");
    return passes > 0 ? passes : 3;
}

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
            // How it ended, for a failure seen once on a busy machine.
            const std::string how = program.state() != QProcess::NotRunning ? "still running after 30 min"
                : program.exitStatus() != QProcess::NormalExit ? "crashed: " + program.errorString().toStdString()
                                                               : "exit code " + std::to_string(program.exitCode());
            // Kept past the benchmark: the report reads the text later.
            static std::string error;
            error = "the steps' own program did not run through (" + how + ")";
            state.SkipWithError(error.c_str());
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
                || name.ends_with("_curves") || name.starts_with("peak_mib") || name.starts_with("window_"))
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
    ->Iterations(kivo::bench::Iterations(StartedPasses()))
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
        const double ms = RunUntilIdle(tally, clock, &w->screen);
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
