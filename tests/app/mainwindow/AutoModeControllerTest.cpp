/*
 * Runs the automatic mode's controller against fakes for the run table, the main window and the
 * view, with a real log file in a temporary folder. A test starts the mode, wipes the traces of
 * the start, sends the load message and compares log texts, window calls, reported errors and
 * monitor counters. Failures are switched on through the fakes' public fields. Further tests cover
 * the start itself, the end of the controller and the log's line format and failed writes.
 */
#include "app/mainwindow/AutoModeController.h"
#include "app/mainwindow/AutoModeLog.h"

#include "core/GlobalPaths.h"
#include "core/ProgramServices.h"
#include "core/errors/Termination.h"
#include "core/formats/FormatSettings.h"
#include "data/testruns/TestRunMonitor.h"
#include "data/testruns/ViewNames.h"
#include "platform/FileFailureHook.h"
#include "tests/app/mainwindow/AutoModeLogTexts.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kivo;
using namespace kivo::test;

namespace {

// The test-run table as the automatic mode reads it: its highest number, the listing's state, the monitor.
class MonitoredRuns : public InMemoryTestRunManager {
public:
    // The expected texts below name run 5 because of this default; changing it means changing them
    // too.
    int32_t Max = 5;
    bool MaxRaises = false;
    // Handed out as the listing's result code. The start test pairs 0 with connected, 1 with a
    // failed connection and 2 with a connection error.
    uint8_t ListState = 0;
    int Lists = 0;
    int Starts = 0;
    int Stops = 0;
    bool Running = false;
    int Listeners = 0;
    int32_t GetMaxTestRunNo() override
    {
        if (MaxRaises)
            throw std::runtime_error("table damaged");
        return Max;
    }
    // Sets the result code alone; the record and the list stay as the caller passed them.
    void GetTestRunList(TADispDataRecord&, uint8_t& resultCode, TTestRuns&) override
    {
        ++Lists;
        resultCode = ListState;
    }
    void StartMonitor() override
    {
        ++Starts;
        Running = true;
    }
    void StopMonitor() override
    {
        ++Stops;
        Running = false;
    }
    // Counts the listener but does not keep it, so this monitor can't trigger a cycle; the tests
    // send the message themselves.
    void AddChangeListener(TTestRunChangeListener) override { ++Listeners; }
};

// The hidden main window: records the cycle's calls; a load may fail quietly or raise, a run may be written
// meanwhile.
class FakeMain : public IAutoModeMainWindow {
public:
    QStringList Calls;
    std::vector<int32_t> Loads;
    bool LoadFails = false;
    bool LoadRaises = false;
    bool HasHeader = true;
    bool Ready = true;
    int32_t CsvResult = 0;
    QString File = QStringLiteral("/export/Run.csv");
    std::function<void()> OnLoad;
    bool Open = false;

    void TableViewShow() override { Calls << QStringLiteral("show table"); }
    void RegisterSettings() override { Calls << QStringLiteral("register settings"); }
    void LoadTestRunSilent(int32_t n) override
    {
        // Noted before the hook runs, so inside OnLoad the size of Loads already includes the
        // current load. The hook in turn runs before the raise, and a raising load leaves Open as
        // it was.
        Loads.push_back(n);
        Calls << QStringLiteral("load %1").arg(n);
        if (OnLoad)
            OnLoad();
        if (LoadRaises)
            throw std::runtime_error("broken run");
        Open = !LoadFails;
    }
    void CloseTestrun(int32_t n) override
    {
        Calls << QStringLiteral("close %1").arg(n);
        Open = false;
    }
    bool ChainOpen() override { return Open; }
    // Ready alone is not enough: after a quiet failure Open is false and the chain counts as not
    // ready even though Ready is still true.
    bool ChainReady() override { return Open && Ready; }
    void CollectSelectedRanges() override { Calls << QStringLiteral("collect ranges"); }
    void RegisterTableFilterSettings() override { Calls << QStringLiteral("register filter"); }
    std::optional<TSpectrumHeaderInfo> HeaderInfo() override
    {
        if (!HasHeader)
            return std::nullopt;
        TSpectrumHeaderInfo header;
        header.TestName = QStringLiteral("Test");
        return header;
    }
    QString CsvExportFile(QString* error) override
    {
        // An empty File stands for a refused export name: the caller gets an empty path together
        // with the reason.
        if (File.isEmpty() && error)
            *error = QStringLiteral("outside the export folder");
        return File;
    }
    int32_t ExportCsv(const QString& file, const THeaderInfo& header) override
    {
        Calls << "csv " + file + " " + header.TestName;
        return CsvResult;
    }
};

class FakeView : public IAutoModeView {
public:
    QString Caption;
    QString Version;
    QString Status;
    bool Connected = false;
    int Minimised = 0;
    void SetCaption(const QString& caption) override { Caption = caption; }
    void SetVersionText(const QString& text) override { Version = text; }
    void SetStatus(const QString& text, bool connected) override
    {
        Status = text;
        Connected = connected;
    }
    void Minimise() override { ++Minimised; }
};

// Members are destroyed in reverse order, so the controller, declared last, goes first, while the
// window, view and log it refers to still exist. Its destruction also stops the monitor, which
// needs the runs to be alive.
struct AutoModeFixture {
    TempDir dir;
    ScopedRecordingErrors errors;
    MonitoredRuns runs;
    FakeMain main;
    FakeView view;
    TAutoModeLog log {dir.FilePath(QStringLiteral("Log/AutoModeLog.txt"))};
    TAutoModeController controller {main, view, log};

    // Started and connected, with the log and the calls of the start cleared.
    void Start()
    {
        controller.StartAutoMode();
        QFile::remove(log.NativeFile());
        main.Calls.clear();
        // Running and Listeners keep their values, since the mode stays started. With the counters
        // at zero, a later Stops of 1 belongs to the cycle and not to the start.
        runs.Starts = runs.Stops = runs.Lists = 0;
    }
    void Message() { controller.MessageReceived(LoadTRMessage(), 0, 0); }
};

// Ends with the "Done!" of a load that returned, so it also fits a load that failed quietly; the
// cases where the load raises spell out their own lines.
const QStringList kCycleStart = {"Received Windows Message LoadTestRun!", "Finding last test run...",
    "Found last test run No: 5", "Loading test run No:5...", "Done!"};
// The refresh after the run is handled. It is expected after failed cycles too.
const QStringList kCycleEnd = {"Getting test runs...", "Done!"};

} // namespace

// Each case changes one condition and expects a run that was opened to be closed again, whether or
// not its file was written. With CsvResult -2 the log gets the error line in place of "Done!",
// then the closing lines, and no error is reported; with an empty file name there is no csv call,
// but one error is reported.
TEST(AutoModeController, CyclesLogEveryStepAndEndMonitoring)
{
    struct Case {
        const char* name;
        std::function<void(AutoModeFixture&)> arrange;
        QStringList middle; // the log between the load and the refresh
        QStringList calls; // of the window after the load
        int errors;
    };
    const QStringList closing = {"Closing test run No: 5...", "Done!"};
    const QStringList written = QStringList {"Creating CSV (/export/Run.csv) file for test run No: 5...", "Done!"};
    // These come before the header and the file name are looked at, so they are expected even in
    // the cases that write no file.
    const QStringList tableSteps = {"collect ranges", "show table", "register filter"};
    const Case cases[] = {
        {"written and closed", [](AutoModeFixture&) {}, written + closing,
            tableSteps + QStringList {"csv /export/Run.csv Test", "close 5"}, 0},
        {"export failed", [](AutoModeFixture& f) { f.main.CsvResult = -2; },
            QStringList {"Creating CSV (/export/Run.csv) file for test run No: 5...",
                "Error creating CSV file for test run No: 5!"}
                + closing,
            tableSteps + QStringList {"csv /export/Run.csv Test", "close 5"}, 0},
        {"no header: closed all the same", [](AutoModeFixture& f) { f.main.HasHeader = false; }, closing,
            tableSteps + QStringList {"close 5"}, 0},
        {"chain not ready", [](AutoModeFixture& f) { f.main.Ready = false; }, closing,
            tableSteps + QStringList {"close 5"}, 0},
        {"name leaves the export folder", [](AutoModeFixture& f) { f.main.File.clear(); },
            QStringList {"Error creating CSV file for test run No: 5!"} + closing, tableSteps + QStringList {"close 5"},
            1},
        {"load failed quietly", [](AutoModeFixture& f) { f.main.LoadFails = true; }, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoModeFixture f;
        f.Start();
        // Arranged after Start(), so the start itself runs under the default conditions and the
        // change affects the message's cycle alone.
        c.arrange(f);

        f.Message();

        EXPECT_EQ(AutoModeLogTexts(f.log), kCycleStart + c.middle + kCycleEnd);
        // The table is shown before the load. After a quiet failure the chain is not open, so
        // nothing follows "load 5", not even a close.
        EXPECT_EQ(f.main.Calls, (QStringList {"show table", "load 5"} + c.calls));
        EXPECT_EQ(f.errors.Count(), c.errors);
        for (const auto& e : f.errors.Entries())
            EXPECT_FALSE(e.Show);
        EXPECT_TRUE(f.runs.Running);
        // Monitoring is halted once for the cycle and is running again afterwards. The number of
        // starts is checked as a minimum only, so a repeated start would pass.
        EXPECT_EQ(f.runs.Stops, 1);
        EXPECT_GE(f.runs.Starts, 1);
        EXPECT_EQ(f.runs.Lists, 1);
        EXPECT_FALSE(f.controller.AutoModeBusy());
    }
}

// A highest number of 0 is expected to end exactly like an unreadable table, with the same log
// line and the same error text. In all cases the refresh still follows, the monitor runs again and
// the controller is no longer busy, which is what lets the second message through.
TEST(AutoModeController, FailuresAreLoggedReportedUnshownAndTheNextCycleRuns)
{
    struct Case {
        const char* name;
        std::function<void(AutoModeFixture&)> arrange;
        QStringList log;
        QString userText;
    };
    const Case cases[] = {
        {"highest number unreadable", [](AutoModeFixture& f) { f.runs.MaxRaises = true; },
            {"Received Windows Message LoadTestRun!", "Finding last test run...", "Error getting last test run!"},
            "Error getting last test run No."},
        {"no run at all", [](AutoModeFixture& f) { f.runs.Max = 0; },
            {"Received Windows Message LoadTestRun!", "Finding last test run...", "Error getting last test run!"},
            "Error getting last test run No."},
        {"load raised", [](AutoModeFixture& f) { f.main.LoadRaises = true; },
            {"Received Windows Message LoadTestRun!", "Finding last test run...", "Found last test run No: 5",
                "Loading test run No:5...", "Error loading test run No:5!"},
            "Error loading test run no.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoModeFixture f;
        f.Start();
        c.arrange(f);

        f.Message();

        EXPECT_EQ(AutoModeLogTexts(f.log), c.log + kCycleEnd);
        ASSERT_EQ(f.errors.Count(), 1);
        EXPECT_EQ(f.errors.Last().UserText, c.userText);
        EXPECT_EQ(f.errors.Last().MethodName, "TAutoModeClass.LoadTestRun");
        EXPECT_FALSE(f.errors.Last().Show);
        EXPECT_TRUE(f.runs.Running);
        EXPECT_FALSE(f.controller.AutoModeBusy());

        // The mode goes on: the next change is handled.
        f.runs.MaxRaises = false;
        f.runs.Max = 6;
        f.main.LoadRaises = false;
        f.Message();
        // The calls were not cleared in between, so this also shows that the failed cycle closed
        // nothing; run 6 comes from the second message.
        EXPECT_EQ(f.main.Calls.filter(QStringLiteral("close")), QStringList {"close 6"});
    }
}

TEST(AutoModeController, MessagesDuringACycleAreDroppedButARunWrittenMeanwhileGetsOneMoreCycle)
{
    AutoModeFixture f;
    f.Start();
    int during = 0;
    f.main.OnLoad = [&] {
        // Another change notification while the run loads: ignored.
        if (f.main.Loads.size() == 1) {
            // Sent from inside the load, while the controller is busy. The size check above keeps
            // the test finite: were the message handled, the nested load would make the size 2 and
            // send no further one.
            f.Message();
            ++during;
        }
    };
    f.Message();
    EXPECT_EQ(during, 1);
    EXPECT_EQ(f.main.Loads, (std::vector<int32_t> {5}));

    // The reader software writes run 6 while run 5 is handled; the monitor misses it, one more cycle does not.
    f.main.OnLoad = [&] { f.runs.Max = 6; };
    f.runs.Max = 5;
    f.Message();
    // Gives a further cycle that waits in the event loop the chance to run, and would also bring
    // out one cycle too many.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // The first 5 is from the opening message, the second from the next one. During that load the
    // highest number rises to 6, which leads to the extra cycle; its own load sets 6 again, so
    // nothing newer is found and no fourth load follows.
    EXPECT_EQ(f.main.Loads, (std::vector<int32_t> {5, 5, 6}));
    EXPECT_EQ(f.main.Calls.filter(QStringLiteral("close")), (QStringList {"close 5", "close 5", "close 6"}));
    EXPECT_TRUE(f.runs.Running);
}

// The name, path and user are empty here, which is why the expected texts have two blanks after
// "User:". A failed connection still registers the listener and prepares the window, but does not
// start the monitor.
TEST(AutoModeController, StartShowsTheConnectionStateAndMonitorsOnlyWhenConnected)
{
    const struct {
        uint8_t state;
        QString log;
        QString status;
        bool connected;
    } cases[] = {
        {0, "Connected to database User:  Path: !", "Connected to User:  Path: ", true},
        {1, "Connecting to database User:  Path:  failed!", "Connection failed! (User:  Path: )", false},
        {2, "Error: connecting to database User:  Path:  - not connected!", "Connection error! (User:  Path: )", false},
    };
    // Program-wide values, saved here and put back after the loop so that other tests don't see
    // the changed ones.
    const QString displayName = ReaderDisplayName;
    const int instance = ReaderInstance;
    ReaderDisplayName = QStringLiteral("Halvar");
    ReaderInstance = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        AutoModeFixture f;
        // A log of an earlier run goes.
        f.log.Add(QStringLiteral("old line"));
        f.runs.ListState = c.state;
        // Set anew for each case, so the 100 checked below must come from this start and not from
        // the previous case.
        MonitorInterval = 1000;

        f.controller.StartAutoMode();

        QStringList expected = {"Initialize application!", "Getting application version.",
            "Connection to database User:  Path:  ...", c.log};
        // The list has four entries at this point, so index 4 puts the line at the end, after the
        // connection result.
        if (c.connected)
            expected.insert(4, QStringLiteral("Start test run monitoring..."));
        EXPECT_EQ(AutoModeLogTexts(f.log), expected);
        EXPECT_EQ(f.view.Caption, "Halvar (2) - KIVO - automatic mode! ZEP NORIMAT");
        EXPECT_TRUE(f.view.Version.startsWith("Program version: \t")) << f.view.Version.toStdString();
        EXPECT_EQ(f.view.Status, c.status);
        EXPECT_EQ(f.view.Connected, c.connected);
        EXPECT_EQ(f.runs.Starts, c.connected ? 1 : 0);
        EXPECT_EQ(f.runs.Listeners, 1);
        EXPECT_EQ(MonitorInterval.load(), 100);
        EXPECT_EQ(f.main.Calls, (QStringList {"show table", "register settings"}));
        EXPECT_FALSE(f.controller.AutoModeBusy());
    }
    ReaderDisplayName = displayName;
    ReaderInstance = instance;
    MonitorInterval = 1000;
}

TEST(AutoModeController, TheMonitorStopsWithTheWindowAndOtherMessagesAreNotTheModes)
{
    AutoModeFixture f;
    f.Start();
    f.controller.MessageReceived(BringToFrontMessage(), 0, 0);
    EXPECT_TRUE(f.main.Loads.empty());
    EXPECT_TRUE(AutoModeLogTexts(f.log).isEmpty());
    ASSERT_TRUE(f.runs.Running);
    {
        FakeView view;
        // A second controller on the same window and log, never started. Its destruction at the
        // end of the block is enough to stop the monitor that the first one started.
        TAutoModeController second(f.main, view, f.log);
    }
    EXPECT_FALSE(f.runs.Running);
}

TEST(AutoModeLog, LinesCarryTheSystemDateAndTimeAndAFailedWriteKeepsEarlierLines)
{
    TempDir dir;
    ScopedRecordingErrors errors;
    TFormatSettings formats = GetFormatSettings();
    const TFormatSettings saved = formats;
    formats.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    formats.LongTimeFormat = QStringLiteral("HH-mm-ss");
    // The dashes in the time format make the line's use of the program's settings visible: a fixed
    // format with colons would not match the pattern. The saved settings return as soon as the
    // line is made, before anything is checked.
    SetFormatSettings(formats);
    const QString line = TAutoModeLog::Line(QStringLiteral("text"));
    SetFormatSettings(saved);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}; \\d\\d-\\d\\d-\\d\\d: text$"))
                    .match(line)
                    .hasMatch())
        << line.toStdString();

    TAutoModeLog log(dir.FilePath(QStringLiteral("Log/AutoModeLog.txt")));
    EXPECT_FALSE(log.Exists());
    ASSERT_TRUE(log.Add(QStringLiteral("one")));
    ASSERT_TRUE(log.Add(QStringLiteral("two")));
    {
        // Makes the first write in this block fail. The failure ends with the block, so "four" is
        // written normally.
        ScopedFileFailure failure(FileCall::Write, 1);
        EXPECT_FALSE(log.Add(QStringLiteral("three")));
        EXPECT_TRUE(failure.fired());
    }
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_FALSE(errors.Last().Show);
    ASSERT_TRUE(log.Add(QStringLiteral("four")));
    // The failed line is missing as a whole, and the two written before it are still there.
    EXPECT_EQ(AutoModeLogTexts(log), (QStringList {"one", "two", "four"}));
    log.Delete();
    EXPECT_FALSE(log.Exists());
}
