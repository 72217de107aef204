/*
 * Runs the unattended cycle that loads the newest test run, exports its table and closes it.
 * StartAutoMode sets up window, listener and database connection; from then on a change travels
 * from the monitor through BroadcastLoadTestRun and the message port to MessageReceived and
 * LoadTestRun. The cycle reaches the main window through an interface, which TAutoModeMainWindow
 * serves from the lifecycle, the table view and the hooks. m_busy turns away messages during the
 * start and the working part of a cycle, and m_lastHandled tells whether a newer run still waits.
 */
#include "app/mainwindow/AutoModeController.h"

#include "app/mainwindow/AutoModeLog.h"
#include "app/mainwindow/pages/TablePage.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "core/GlobalPaths.h"
#include "core/ProgramServices.h"
#include "core/SystemUtils.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/HandledException.h"
#include "core/errors/Termination.h"
#include "core/users/UserManager.h"
#include "data/testruns/TestRun.h"
#include "data/testruns/TestRunMonitor.h"
#include "data/testruns/ViewNames.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>

namespace kivo {

namespace {

// Reports carry this name, not the name of the C++ class; TAutoModeLog reports under the same one.
const QString kSender = QStringLiteral("TAutoModeClass");
const QString kCycleMethod = QStringLiteral("TAutoModeClass.LoadTestRun");

QString number(int32_t n)
{
    return QString::number(n);
}

void reportUnshown(const QString& text, const QString& method)
{
    ReportHandledError(kSender, text, HandledKind(), text, method, false);
}

} // namespace

void BroadcastLoadTestRun()
{
    QString error;
    if (BroadcastWindowMessage(LoadTRMessage(), 0, 0, &error) < 0)
        ReportHandledError(
            kSender, error, QStringLiteral("EOSError"), QString(), QStringLiteral("BroadcastLoadTestRun"), false);
}

TAutoModeController::TAutoModeController(IAutoModeMainWindow& main, IAutoModeView& view, TAutoModeLog& log)
    : m_main(main)
    , m_view(view)
    , m_log(log)
{
    ProcessMessages = [] { QCoreApplication::processEvents(); };
    // With this object as the receiver, Qt drops the connection when the controller is destroyed,
    // so no message reaches a dead one.
    connect(TMessagePort::instance(), &TMessagePort::messageReceived, this, &TAutoModeController::MessageReceived);
}

TAutoModeController::~TAutoModeController()
{
    StopMonitor();
}

void TAutoModeController::Log(const QString& text)
{
    m_log.Add(text);
}

// Catches whatever the step throws, so that a failing step costs only itself. The log gets
// failText alone, the error manager userText with the reason: "Error getting test runs." and an
// exception saying "locked" give "Error getting test runs. locked".
bool TAutoModeController::Guarded(
    const std::function<void()>& step, const QString& failText, const QString& userText, const QString& method)
{
    QString why;
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    } catch (...) {
        why = QStringLiteral("Unknown exception");
    }
    Log(failText);
    ReportHandledError(kSender, userText + QStringLiteral(" ") + why, HandledKind(), userText, method, false);
    return false;
}

void TAutoModeController::StartMonitor()
{
    if (ITestRunManager* runs = GetTestRunManager())
        runs->StartMonitor();
}

void TAutoModeController::StopMonitor()
{
    if (ITestRunManager* runs = TestRunManagerInstance().Peek())
        runs->StopMonitor();
}

void TAutoModeController::StartAutoMode()
{
    m_busy = true;
    QString caption = ReaderDisplayName;
    // Instance 2 of a reader shown as "R" gives "R (2)"; instance 1 gets no number.
    if (ReaderInstance > 1)
        caption += QStringLiteral(" (") + number(ReaderInstance) + QLatin1Char(')');
    m_view.SetCaption(caption + QStringLiteral(" - KIVO - automatic mode! ZEP NORIMAT"));

    // The old log has to go before the first Log call, or the opening lines of this session would
    // be deleted with it.
    m_log.Delete();
    Log(QStringLiteral("Initialize application!"));
    Log(QStringLiteral("Getting application version."));
    QString version;
    bool preliminary = false;
    if (GetVersionText(QString(), version, preliminary, false))
        m_view.SetVersionText(QStringLiteral("Program version: \t") + version);

    MonitorInterval = 100;
    m_main.TableViewShow();
    m_main.RegisterSettings();

    ITestRunManager* runs = GetTestRunManager();
    // Listeners are never removed: the broadcast holds nothing of this window.
    if (runs && !m_listening) {
        // m_listening keeps a second StartAutoMode from adding another listener, with which each
        // change would be broadcast twice.
        runs->AddChangeListener([](ITestRunManager*) { BroadcastLoadTestRun(); });
        m_listening = true;
    }

    const TUser* user = GetUserManager() ? GetUserManager()->GetUser() : nullptr;
    const QString text = QStringLiteral("User: ") + (user ? user->Name : QString()) + QStringLiteral(" Path: ")
        + (user ? user->DataPath : QString());
    Log(QStringLiteral("Connection to database ") + text + QStringLiteral(" ..."));
    // Starts as an error, so a missing manager, or a call that throws before setting the state,
    // ends in the default branch below and not as connected.
    uint8_t state = 2;
    if (runs) {
        TADispDataRecord columns;
        TTestRuns rows;
        Guarded([&] { runs->GetTestRunList(columns, state, rows); }, QStringLiteral("Error getting test runs!"),
            QStringLiteral("Error getting test runs."), QStringLiteral("TAutoModeClass.StartAutoMode"));
    }
    switch (state) {
    case 0:
        Log(QStringLiteral("Connected to database ") + text + QLatin1Char('!'));
        Log(QStringLiteral("Start test run monitoring..."));
        // runs cannot be null here: without a manager the state stays 2 and this case is not
        // reached.
        runs->StartMonitor();
        m_view.SetStatus(QStringLiteral("Connected to ") + text, true);
        break;
    case 1:
        Log(QStringLiteral("Connecting to database ") + text + QStringLiteral(" failed!"));
        m_view.SetStatus(QStringLiteral("Connection failed! (") + text + QLatin1Char(')'), false);
        break;
    default:
        Log(QStringLiteral("Error: connecting to database ") + text + QStringLiteral(" - not connected!"));
        m_view.SetStatus(QStringLiteral("Connection error! (") + text + QLatin1Char(')'), false);
        break;
    }
    m_busy = false;
}

void TAutoModeController::MessageReceived(quint32 message, quint64, qint64)
{
    if (message != LoadTRMessage())
        return;
    Log(QStringLiteral("Received Windows Message LoadTestRun!"));
    LoadTestRun();
}

void TAutoModeController::LoadTestRun()
{
    // A message that arrives during a cycle is dropped, not kept. Nothing is lost by that, because
    // the check at the end of LoadTestRun looks for a higher run number itself.
    if (m_busy)
        return;
    // Set before pending messages are let in below; a load message among them would otherwise
    // start a second cycle inside this one. The newest number is read only afterwards, so a run
    // announced by such a message is still found.
    m_busy = true;
    StopMonitor();
    if (ProcessMessages)
        ProcessMessages();

    int32_t n = -1;
    // The steps sit in a lambda so that each early return leaves only the lambda:
    // RefreshAndMonitor follows on every path and the monitor, stopped above, starts again.
    [&] {
        Log(QStringLiteral("Finding last test run..."));
        if (!Guarded(
                [&] {
                    m_main.TableViewShow();
                    ITestRunManager* runs = GetTestRunManager();
                    n = runs ? runs->GetMaxTestRunNo() : 0;
                    // 0: none or unreadable, -1: the table stayed busy.
                    if (n <= 0)
                        throw std::runtime_error("no test run number could be read");
                },
                QStringLiteral("Error getting last test run!"), QStringLiteral("Error getting last test run No."),
                kCycleMethod)) {
            n = -1;
            return;
        }
        Log(QStringLiteral("Found last test run No: ") + number(n));
        // Noted before the load, so a run that cannot be loaded also counts as handled. If run 41
        // fails and is still the highest, the check at the end finds nothing newer and does not
        // try it again and again.
        m_lastHandled = n;

        Log(QStringLiteral("Loading test run No:") + number(n) + QStringLiteral("..."));
        if (!Guarded([&] { m_main.LoadTestRunSilent(n); },
                QStringLiteral("Error loading test run No:") + number(n) + QLatin1Char('!'),
                QStringLiteral("Error loading test run no.") + number(n), kCycleMethod))
            return;
        Log(QStringLiteral("Done!"));

        // A silent load can fail without raising, so the chain itself is asked. Without one there
        // is nothing to export or close.
        if (!m_main.ChainOpen()) {
            m_busy = false;
            StartMonitor();
            return;
        }
        // ExportCsv catches its own failures and returns nothing, so the run is closed even when
        // no file was written.
        ExportCsv(n);

        Log(QStringLiteral("Closing test run No: ") + number(n) + QStringLiteral("..."));
        if (Guarded([&] { m_main.CloseTestrun(n); },
                QStringLiteral("Error closing test run No: ") + number(n) + QLatin1Char('!'),
                QStringLiteral("Error closing test run no.") + number(n), kCycleMethod))
            Log(QStringLiteral("Done!"));
    }();
    RefreshAndMonitor();

    // A run written during the cycle changed the count that RefreshAndMonitor took as current, so the monitor
    // will not report it: one more cycle handles it.
    if (n > 0) {
        ITestRunManager* runs = GetTestRunManager();
        const int32_t highest = runs ? runs->GetMaxTestRunNo() : 0;
        // With 41 handled and 42 written meanwhile, 42 > 41 asks for one more cycle. The
        // comparison uses m_lastHandled and not n, because a cycle nested in RefreshAndMonitor may
        // already have handled 42. The call is queued so that this one returns first instead of
        // recursing.
        if (highest > m_lastHandled)
            QMetaObject::invokeMethod(this, &TAutoModeController::LoadTestRun, Qt::QueuedConnection);
    }
}

// Failures take three ways: an exception is logged and reported by Guarded, an empty file name is
// logged and reported here with its reason, and a nonzero export result is only logged.
void TAutoModeController::ExportCsv(int32_t n)
{
    Guarded(
        [&] {
            m_main.CollectSelectedRanges();
            m_main.TableViewShow();
            m_main.RegisterTableFilterSettings();
            const std::optional<TSpectrumHeaderInfo> header = m_main.HeaderInfo();
            // Without a header or a ready chain the export is skipped quietly: no log line, no
            // report, and Guarded counts the step as done.
            if (!header || !m_main.ChainReady())
                return;
            QString error;
            const QString file = m_main.CsvExportFile(&error);
            const QString failed = QStringLiteral("Error creating CSV file for test run No: ") + number(n) + '!';
            if (file.isEmpty()) {
                Log(failed);
                reportUnshown(QStringLiteral("Error creating CSV file for test run no.") + number(n)
                        + QStringLiteral(": ") + error,
                    kCycleMethod);
                return;
            }
            Log(QStringLiteral("Creating CSV (") + file + QStringLiteral(") file for test run No: ") + number(n)
                + QStringLiteral("..."));
            // The export reports its own failures, without a box in this mode.
            if (m_main.ExportCsv(file, *header) != 0)
                Log(failed);
            else
                Log(QStringLiteral("Done!"));
        },
        QStringLiteral("Error creating CSV file for test run No: ") + number(n) + QLatin1Char('!'),
        QStringLiteral("Error creating CSV file for test run no.") + number(n), kCycleMethod);
}

void TAutoModeController::RefreshAndMonitor()
{
    // Cleared before pending messages are let in, so a load message delivered there runs a whole
    // nested cycle instead of being dropped. That cycle may raise m_lastHandled above the number
    // the outer one worked on.
    m_busy = false;
    if (ProcessMessages)
        ProcessMessages();
    Log(QStringLiteral("Getting test runs..."));
    if (Guarded(
            [] {
                if (ITestRunManager* runs = GetTestRunManager()) {
                    TADispDataRecord columns;
                    TTestRuns rows;
                    // Columns, rows and state are thrown away; the list is read only to bring the
                    // monitor's count up to date.
                    uint8_t state = 0;
                    runs->GetTestRunList(columns, state, rows);
                }
            },
            QStringLiteral("Error getting test runs!"), QStringLiteral("Error getting test runs."),
            QStringLiteral("TAutoModeClass.LoadTestRun.finalize")))
        Log(QStringLiteral("Done!"));
    // Comes after the list was read, so that the monitor starts from the current count, and runs
    // even when reading failed, so that one bad read does not end the monitoring.
    StartMonitor();
}

void TAutoModeController::Continue()
{
    m_view.Minimise();
}

void TAutoModeController::CloseApplication()
{
    Log(QStringLiteral("Terminating application!"));
    TerminateApplication();
}

void TAutoModeController::ShowHelp()
{
    ShowHelpTopic(HelpContext);
}

bool TAutoModeController::ShowLog()
{
    if (!m_log.Exists()) {
        Stop(QStringLiteral("Log file not found!"), QStringLiteral("Error opening log file"));
        return false;
    }
    // The editor takes program paths; a log outside the installation's drives goes as it is.
    const QString file = WindowsPath(m_log.NativeFile());
    EditTextFile(file.isEmpty() ? m_log.NativeFile() : file, QString::fromLatin1(LogTitle), false);
    return true;
}

// ---- the hidden main window

TAutoModeMainWindow::TAutoModeMainWindow(
    TTestRunLifecycle& lifecycle, ITableViewController& table, TAutoModeMainWindowHooks hooks)
    : m_lifecycle(lifecycle)
    , m_table(table)
    , m_hooks(std::move(hooks))
{ }

namespace {

// Asked anew on every call and not kept, because loading and closing a run change the chain
// between calls. Null when there is no engine manager or no open chain.
TProcessChain* currentChain()
{
    IEngineProcessManager* engine = GetEngineProcessManager();
    return engine ? engine->GetChain() : nullptr;
}

// Calling an empty std::function throws, so a hook that was not set is skipped.
void run(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

} // namespace

void TAutoModeMainWindow::TableViewShow()
{
    run(m_hooks.TableViewShow);
}

void TAutoModeMainWindow::RegisterSettings()
{
    run(m_hooks.RegisterSettings);
}

void TAutoModeMainWindow::LoadTestRunSilent(int32_t testRunNo)
{
    m_lifecycle.LoadTestRun({testRunNo}, true);
}

void TAutoModeMainWindow::CloseTestrun(int32_t testRunNo)
{
    m_lifecycle.CloseTestrun(testRunNo);
}

bool TAutoModeMainWindow::ChainOpen()
{
    return currentChain() != nullptr;
}

bool TAutoModeMainWindow::ChainReady()
{
    const TProcessChain* chain = currentChain();
    return chain && chain->IsReady();
}

void TAutoModeMainWindow::CollectSelectedRanges()
{
    m_table.CollectSelectedRanges();
}

void TAutoModeMainWindow::RegisterTableFilterSettings()
{
    run(m_hooks.RegisterTableFilterSettings);
}

std::optional<TSpectrumHeaderInfo> TAutoModeMainWindow::HeaderInfo()
{
    // Without the hook there is no header, and the controller's ExportCsv then writes no file.
    return m_hooks.HeaderInfo ? m_hooks.HeaderInfo() : std::nullopt;
}

QString TAutoModeMainWindow::CsvExportFile(QString* error)
{
    const TProcessChain* chain = currentChain();
    if (!chain) {
        if (error)
            *error = QStringLiteral("No test run is open.");
        return {};
    }
    return TableCsvExportFile(*chain, nullptr, error);
}

int32_t TAutoModeMainWindow::ExportCsv(const QString& file, const THeaderInfo& header)
{
    // The processes are passed in the chain's index order. Without a chain the list stays empty
    // and the table view is still called.
    TProcessList processes;
    if (const TProcessChain* chain = currentChain())
        for (int i = 0; i < chain->GetProcessCount(); ++i)
            processes.push_back(chain->GetProcessByIndex(i));
    return m_table.ExportCSV(file, header, processes);
}

} // namespace kivo
