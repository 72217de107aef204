// The automatic mode on a started copy of the generated installation: the real engine, lifecycle, test-run
// manager with its monitor and the message port; the table view is a stand-in that writes the CSV file, or, through
// the main window's controller, the real one with the run's stored evaluation re-created.

#include "app/mainwindow/AutoModeController.h"
#include "app/mainwindow/AutoModeLog.h"
#include "app/mainwindow/commands/CalculationCommands.h"
#include "app/mainwindow/pages/DisplayControls.h"
#include "app/mainwindow/testruns/TestRunCloser.h"
#include "core/ExportNames.h"
#include "core/GlobalPaths.h"
#include "core/users/UserManager.h"
#include "data/testruns/TestRunManager.h"
#include "data/testruns/TestRunMonitor.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "model/CalcObjects.h"
#include "model/FitObj.h"
#include "model/FitTypes.h"
#include "tests/app/mainwindow/AutoModeLogTexts.h"
#include "tests/app/mainwindow/MainControllerFixture.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "views/HeadlessViews.h"
#include "views/table/CsvTableWriter.h"
#include "views/table/TableViewController.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// What is not the automatic mode's own doing (the reader software adding a run, a session of a user with full
// rights) done for the moment by a user with full rights.
struct ScopedFullRights {
    ScopedFullRights()
    {
        const TUser& user = *GetUserManager()->GetUser();
        users.SetUser(user.Name, user.DataPath, user.UserPath, 0);
    }
    TUserManager users;
    TScopedInstall<IUserManager> install {UserManagerInstance(), &users};
};

template <class F> bool waitUntil(F condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Run 1 copied as a new run; the monitor's next poll loads, evaluates, exports and closes it. Gives the copy's
// number once the log says it was closed and the monitor runs again (a failure otherwise).
void copyRun1AndWaitUntilClosed(TTestRunManager& runs, const TAutoModeLog& log, int32_t& copy)
{
    const int32_t before = runs.GetMaxTestRunNo();
    bool aborted = true;
    {
        ScopedFullRights reader;
        runs.ExportOrCopyTestRuns(true, {1}, aborted);
    }
    ASSERT_FALSE(aborted);
    copy = runs.GetMaxTestRunNo();
    ASSERT_EQ(copy, before + 1);
    runs.Monitor().TriggerPoll();
    const QString closed = QStringLiteral("Closing test run No: %1...").arg(copy);
    ASSERT_TRUE(waitUntil([&] { return AutoModeLogTexts(log).contains(closed) && runs.Monitor().Running(); }))
        << AutoModeLogTexts(log).join('\n').toStdString();
    QCoreApplication::processEvents();
}

// The table view's CSV export over a table of the chain's processes, one row each.
class CsvWritingTable : public THeadlessTableViewController {
public:
    int Exports = 0;
    int32_t ExportCSV(const QString& file, const THeaderInfo& header, const TProcessList& processes) override
    {
        ++Exports;
        TTableSnapshot table;
        table.Captions << QStringLiteral("Process");
        for (const TEvaluationProcess* process : processes)
            table.Rows.push_back(QStringList {process->GetFullName()});
        THeaderInfo written = header;
        return ExportCsvTable(file, table, written, {}, {}, false);
    }
};

class StatusView : public IAutoModeView {
public:
    QString Status;
    bool Connected = false;
    void SetCaption(const QString&) override { }
    void SetVersionText(const QString&) override { }
    void SetStatus(const QString& text, bool connected) override
    {
        Status = text;
        Connected = connected;
    }
    void Minimise() override { }
};

// The real table view, noting the chain it writes.
class ExportNotingTable : public TTableViewController {
public:
    int ChainProcesses = -1;
    int32_t ExportCSV(const QString& file, const THeaderInfo& header, const TProcessList& processes) override
    {
        const TProcessChain* chain = GetEngineProcessManager()->GetChain();
        ChainProcesses = chain ? chain->GetProcessCount() : -1;
        return TTableViewController::ExportCSV(file, header, processes);
    }
};

const QStringList kAutoModeStart = {
    QStringLiteral("HA1"), QStringLiteral("OPERATOR1"), QStringLiteral("C:\\Users\\Operator1"), QStringLiteral("-3")};

QString reportFolder()
{
    return NativePath(QStringLiteral("C:\\Users\\Operator1\\Report"));
}

} // namespace

TEST(AutoModeInstallation, ACopiedRunIsLoadedWrittenAsCsvAndClosedUnattended)
{
    StartedInstallation program;
    ASSERT_TRUE(program.Start({QStringLiteral("HA1"), QStringLiteral("OPERATOR1"),
        QStringLiteral("C:\\Users\\Operator1"), QStringLiteral("-3")}));
    ASSERT_TRUE(AutomaticMode);
    EXPECT_FALSE(program.Windows.Main()->Calls.contains(QStringLiteral("show"))) << "the main window stays hidden";
    auto* runs = dynamic_cast<TTestRunManager*>(GetTestRunManager());
    ASSERT_NE(runs, nullptr);
    MainWindowFixture window;
    window.lifecycle->AutomaticMode = true;
    CsvWritingTable table;
    TAutoModeMainWindowHooks hooks;
    hooks.HeaderInfo = [] {
        const TProcessChain* chain = GetEngineProcessManager()->GetChain();
        return GetHeaderInfo(chain, chain ? chain->GetMeasurementType() : MESSID_UNDEF);
    };
    TAutoModeMainWindow main(*window.lifecycle, table, hooks);
    StatusView view;
    TAutoModeLog log;
    TAutoModeController controller(main, view, log);
    ExportNamePattern.clear();

    controller.StartAutoMode();
    ASSERT_TRUE(view.Connected) << view.Status.toStdString();
    EXPECT_EQ(view.Status, "Connected to User: OPERATOR1 Path: C:\\Users\\Operator1\\Data\\");
    ASSERT_TRUE(runs->Monitor().Running());
    program.Boxes.Clear();

    int32_t copy = 0;
    ASSERT_NO_FATAL_FAILURE(copyRun1AndWaitUntilClosed(*runs, log, copy));

    const QStringList texts = AutoModeLogTexts(log);
    EXPECT_EQ(texts.count(QStringLiteral("Found last test run No: %1").arg(copy)), 1) << texts.join('\n').toStdString();
    EXPECT_EQ(table.Exports, 1);
    EXPECT_EQ(window.Engine().GetChainCount(), 0) << "the run is closed again";
    EXPECT_EQ(program.Boxes.Count(), 0) << program.Boxes.Last().Text.toStdString();
    EXPECT_EQ(program.Errors.Count(), 0);

    // The file lies in the user's Report folder under the default pattern's name.
    const QStringList csv = QDir(NativePath(QStringLiteral("C:\\Users\\Operator1\\Report"))).entryList(QDir::Files);
    ASSERT_EQ(csv.size(), 1) << csv.join(',').toStdString() << ExportDir.toStdString() << "\n"
                             << texts.join('\n').toStdString();
    const int created = texts.indexOf(
        QRegularExpression(QStringLiteral("^Creating CSV \\(.*\\) file for test run No: %1\\.\\.\\.$").arg(copy)));
    ASSERT_GE(created, 0) << texts.join('\n').toStdString();
    EXPECT_EQ(texts.value(created + 1), "Done!");
    EXPECT_TRUE(texts[created].contains(csv.front(), Qt::CaseInsensitive));
    EXPECT_EQ(csv.front().toUpper(), QStringLiteral("TRNO%1.").arg(copy) + ExportFormat.toUpper())
        << "the default pattern's name";
    QFile file(QDir(NativePath(QStringLiteral("C:\\Users\\Operator1\\Report"))).filePath(csv.front()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    // The copy's own number in the header, then the table of the chain's processes (a copy without settings: the
    // raw data alone).
    const QString sep = CsvSeparator;
    EXPECT_TRUE(content.startsWith("User: OPERATOR1" + sep + "Path: C:\\Users\\Operator1\\Data\\" + sep
        + QStringLiteral("Test run no.: %1\r\n").arg(copy)))
        << content.toStdString();
    EXPECT_TRUE(content.endsWith("\r\nProcess" + sep + "\r\nRD" + sep + "\r\n")) << content.toStdString();
}

TEST(AutoModeInstallation, ACopiedRunGetsItsStoredEvaluationBackAndTheRealTableWritesIt)
{
    ExportNotingTable table;
    ControllerOnInstallation f(false, &table, kAutoModeStart);
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(AutomaticMode);
    auto* runs = dynamic_cast<TTestRunManager*>(GetTestRunManager());
    ASSERT_NE(runs, nullptr);

    // Run 1 gets a blank correction and a standard curve on it, saved with the run.
    ASSERT_TRUE(f.Open(1));
    TProcessChain* chain = f.Current();
    f.main->Calculations().CreateCorrection(chain->GetRawDataProcess(), TCorrectionObj {});
    ASSERT_EQ(chain->GetProcessCount(), 2);
    TStdCalcObj linear;
    const QString fit = QStringLiteral("Linear regression fit");
    linear.SetFitTypeClass(TFitTypeClass(FitTypeFromName(fit), fit, fit));
    f.main->Calculations().CreateStandardsCalc(chain->GetProcessByIndex(1), linear);
    ASSERT_EQ(chain->GetProcessCount(), 3);
    QStringList processes;
    for (int i = 0; i < chain->GetProcessCount(); ++i)
        processes << chain->GetProcessByIndex(i)->GetFullName();
    // Started with "-3" the user may only execute, so closing discards; the settings are stored as a session with
    // Operator1 logged in had saved them.
    ASSERT_TRUE(GetKivoFormSettings());
    GetKivoFormSettings()->CollectTestRunSettings();
    {
        ScopedFullRights session;
        GetKivoFormSettings()->SaveTestRunSettings(QString());
    }
    ASSERT_TRUE(f.main->Closer().SaveChangedSettings(cmSave));
    ASSERT_EQ(f.OpenRuns(), 0);

    f.main->Lifecycle().AutomaticMode = true;
    StatusView view;
    TAutoModeLog log;
    TAutoModeController controller(f.main->AutoModeMainWindow(), view, log);
    ExportNamePattern.clear();
    controller.StartAutoMode();
    ASSERT_TRUE(view.Connected) << view.Status.toStdString();
    f.program.Boxes.Clear();

    int32_t copy = 0;
    ASSERT_NO_FATAL_FAILURE(copyRun1AndWaitUntilClosed(*runs, log, copy));
    const QStringList texts = AutoModeLogTexts(log);
    EXPECT_EQ(f.OpenRuns(), 0) << "the run is closed again";
    EXPECT_EQ(f.program.Boxes.Count(), 0) << f.program.Boxes.Last().Text.toStdString();
    EXPECT_EQ(f.program.Errors.Count(), 0);

    const QStringList csv = QDir(reportFolder()).entryList(QDir::Files);
    ASSERT_EQ(csv.size(), 1) << texts.join('\n').toStdString();
    EXPECT_EQ(csv.front().toUpper(), QStringLiteral("TRNO%1.").arg(copy) + ExportFormat.toUpper());
    QFile file(QDir(reportFolder()).filePath(csv.front()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    const QString sep = CsvSeparator;
    EXPECT_TRUE(content.startsWith("User: OPERATOR1" + sep + "Path: C:\\Users\\Operator1\\Data\\" + sep
        + QStringLiteral("Test run no.: %1\r\n").arg(copy)))
        << content.toStdString();
    // The copy's evaluation came back from its stored settings before the table was written.
    EXPECT_EQ(table.ChainProcesses, processes.size());
    EXPECT_TRUE(content.contains("\r\nWell Row" + sep + "Well Col" + sep + "Content" + sep)) << content.toStdString();
    EXPECT_TRUE(content.contains("A" + sep + "1" + sep + "Blank B" + sep)) << content.toStdString();
}
