/*
 * Runs the log manager against a temporary installation and checks each result twice: as raw lines
 * of the text file and as records read back through the data access layer. The log manager is
 * global and reads its setup on creation, so tests free it whenever the installation or the
 * settings under it change. The concurrency tests share one helper that writes numbered entries
 * and one that checks the finished file for them, and both must build the same entry text. The
 * two-process test starts this same executable again with a filter and passes the installation's
 * root through environment variables.
 */
#include "data/LogManager.h"
#include "core/GlobalPaths.h"
#include "core/errors/HandledException.h"
#include "data/ASCIIAdapter.h"
#include "data/DataAccessLayer.h"
#include "platform/InstallationRoot.h"
#include "tests/data/DalFixture.h"
#include "tests/support/ScopedFormatSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using namespace kivo;

namespace {

// Compared byte for byte, CR LF included. Lines split at the LF keep their CR, so a check adds
// only the '\n' back to the first line.
const QByteArray kHeader = "'Type','Entry','Detail','LoggedBy','Time'\r\n";

// Fixes the form of the Time field, so that it can be parsed back with "yyyy-MM-dd HH:mm:ss"
// whatever the machine's locale.
void isoFormats(TFormatSettings& f)
{
    f.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    f.LongTimeFormat = QStringLiteral("HH:mm:ss");
}

// The log manager is created anew for each test, so each reads its own logging switch.
class LogManagerTest : public ::testing::Test {
protected:
    // The body runs after the members are built, and the destructor's body before they are
    // destroyed, so the log manager is freed while the data access layer and the installation
    // still exist.
    LogManagerTest() { FreeLogManager(); }
    ~LogManagerTest() override { FreeLogManager(); }

    QString logFile(const char* table) const
    {
        return inst.Native(QStringLiteral("AppData/Local/KIVO/Log/") + QLatin1String(table) + QStringLiteral(".txt"));
    }
    // Each line keeps its trailing CR. A file that ends in a newline gives an empty last piece,
    // which is dropped: "header\r\nentry\r\n" gives two lines. Empty content gives an empty list.
    QList<QByteArray> fileLines(const char* table) const
    {
        QList<QByteArray> lines = test::ReadAll(logFile(table)).split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // The table's records as the data access layer reads them.
    QList<QStringList> records(const char* table) const
    {
        QList<QStringList> rows;
        std::unique_ptr<TDataSet> ds
            = dal->CreateDataSet(QLatin1String(table), QStringLiteral("Logging"), omOpen, DefaultSessionName, true);
        // A table that cannot be opened counts as one without rows. A test that must tell the two
        // apart has to look for the file as well.
        if (!ds)
            return rows;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList row;
            for (int i = 0; i < ds->FieldCount(); ++i)
                row.append(ds->Fields(i).AsString());
            rows.append(row);
        }
        return rows;
    }

    // The order of these members matters: the data access layer comes last, so it is built on the
    // finished installation and destroyed before it.
    test::TempInstallation inst;
    ScopedScriptedMessageBoxes boxes;
    test::ScopedFormatSettings formats {isoFormats};
    test::ScopedDataAccessLayer dal;
};

// Points this process at an installation another process made.
class AttachedInstallation {
public:
    explicit AttachedInstallation(const QString& root)
    {
        // EXPECT, because the fatal ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(InstallationRoot().load(root));
        ResetGlobalPaths();
        MainDir = QStringLiteral("C:\\Program\\");
        InitGlobalPaths();
        FillPathKeyTable(QStringLiteral("Operator1"), QStringLiteral("C:\\Users\\Operator1\\Data\\"),
            QStringLiteral("C:\\Users\\Operator1\\"));
    }
    // Takes things down from the top: the log manager first, then the data access layer and its
    // repository, and the paths and the root last.
    ~AttachedInstallation()
    {
        FreeLogManager();
        FreeDALInterface();
        SetDALRepository(nullptr);
        ResetGlobalPaths();
        InstallationRoot().clear();
    }
};

// The comma and the quotes in the text make every entry depend on correct quoting in the file.
// ASSERT_NE leaves only this function, so without a log manager the caller goes on and the missing
// entries show up in its own check.
void writeEntries(const QString& writer, int count)
{
    ILogManager* log = GetLogManager();
    ASSERT_NE(log, nullptr);
    for (int i = 0; i < count; ++i)
        log->LogInformation(QStringLiteral("%1 %2, with 'quotes'").arg(writer).arg(i));
}

// Every line whole, every writer's entries each once.
void expectAllEntries(const QList<QByteArray>& lines, const QMap<QString, int>& counts)
{
    // Starts at 1 for the header line: two writers of 200 entries each make 401 lines. As the sum
    // is at least 1, the ASSERT on it also guards the access to the first line.
    int expected = 1;
    for (int n : counts)
        expected += n;
    ASSERT_EQ(lines.size(), expected);
    EXPECT_EQ(lines[0] + '\n', kHeader);
    std::set<QString> seen;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        // The last character is the CR left by the split; it is cut off so that it does not end up
        // in the Time value.
        const QStringList values = SplitQuotedLine(line.chopped(1));
        ASSERT_EQ(values.size(), 5) << line.toStdString();
        EXPECT_EQ(values[1], QStringLiteral("Application information"));
        // Inserting a text that is already there gives false, so an entry written twice fails
        // here.
        EXPECT_TRUE(seen.insert(values[2]).second) << values[2].toStdString();
    }
    // With the line count right and no text repeated, finding each expected text proves that
    // nothing is lost and nothing foreign was added.
    for (auto it = counts.begin(); it != counts.end(); ++it)
        for (int i = 0; i < it.value(); ++i)
            EXPECT_TRUE(seen.count(QStringLiteral("%1 %2, with 'quotes'").arg(it.key()).arg(i)))
                << it.key().toStdString() << i;
}

} // namespace

TEST_F(LogManagerTest, EachOperationWritesItsTableAndReadsBack)
{
    ILogManager* log = GetLogManager();
    ASSERT_NE(log, nullptr);
    // Finding the error log usable created it, with its header line only.
    EXPECT_EQ(test::ReadAll(logFile("errlog")), kHeader);
    // The log keeps whole seconds: an entry made at 12:00:05.7 reads back as 12:00:05, which would
    // lie before an exact start time. The second taken off allows for that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    struct Case {
        std::function<void()> call;
        const char* table;
        QStringList values; // Type, Entry, Detail, LoggedBy
        QByteArray fileDetail = {}; // as the line in the file shows it; empty: as values[2]
    };
    // The cases hold the addresses of these lists and call later, so the lists must outlive the
    // loop.
    const QStringList ab {QStringLiteral("a"), QStringLiteral("b")};
    const QStringList one {QStringLiteral("Table/FileName: 7")};
    // Longer than the Detail field takes: of the 300 characters, 254 are expected back.
    const QString longText(300, QLatin1Char('x'));
    const Case cases[] = {
        {[&] { log->LogError("Disk full", "EDatabaseError", "TDALInterface"); }, "errlog",
            {"0", "EDatabaseError", "Disk full", "TDALInterface"}},
        {[&] { log->LogInformation("Started"); }, "userlog",
            {"1", "Application information", "Started", "TLogManager"}},
        {[&] { log->LogUserAction("TestRunDeleted", &one, "TTestRunManager"); }, "userlog",
            {"2", "TestRunDeleted", "Table/FileName: 7;", "TTestRunManager"}},
        {[&] { log->LogUserAction("Merged", &ab, "TTestRunManager"); }, "userlog",
            {"2", "Merged", "a; b;", "TTestRunManager"}}, // the CR between the lines is written as a blank
        {[&] { log->LogAction("Export", nullptr); }, "userlog",
            {"2", "Export", "no description available", "TLogManager"}},
        {[&] { log->LogError(longText, "E", "T"); }, "errlog", {"0", "E", QString(254, QLatin1Char('x')), "T"}},
        {[&] { log->LogError("it's done, 'twice'", "E'x", "A,B"); }, "errlog",
            {"0", "E'x", "it's done, 'twice'", "A,B"}, "'it''s done, ''twice'''"},
    };
    QMap<QString, QList<QStringList>> expected;
    for (const Case& c : cases) {
        c.call();
        // Entries pile up per table over the cases, so the newest is the last line and the file
        // has one line more than the records so far. After the third case userlog has two entries
        // and three lines.
        expected[QLatin1String(c.table)].append(c.values);
        const QList<QByteArray> lines = fileLines(c.table);
        ASSERT_EQ(lines.size(), expected[QLatin1String(c.table)].size() + 1);
        EXPECT_EQ(lines[0] + '\n', kHeader);
        const QByteArray detail
            = c.fileDetail.isEmpty() ? "'" + c.values[2].toUtf8().replace('\r', ' ') + "'" : c.fileDetail;
        // The commas on both sides make this match a whole field. Without them a Detail that was
        // cut too late or had extra text outside its quotes could pass.
        EXPECT_TRUE(lines.last().contains("," + detail + ",")) << lines.last().toStdString();
    }
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    for (const char* table : {"errlog", "userlog"}) {
        SCOPED_TRACE(table);
        const QList<QStringList> rows = records(table);
        ASSERT_EQ(rows.size(), expected[QLatin1String(table)].size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // The first four fields must match exactly; the fifth is the time, which is only
            // checked against the window around the calls.
            EXPECT_EQ(rows[i].mid(0, 4), expected[QLatin1String(table)][i]);
            const QDateTime time = QDateTime::fromString(rows[i][4], QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            EXPECT_TRUE(time >= before && time <= after) << rows[i][4].toStdString();
        }
    }
    EXPECT_EQ(boxes.Count(), 0);
}

// Logging is on by default, and the value is compared with regard to case: "off" and "OFF" leave
// it on.
TEST_F(LogManagerTest, OnlyOffSwitchesLoggingOffAndErrorsAreAlwaysLogged)
{
    struct Case {
        const char* value; // nullptr: no key
        bool on;
    };
    for (const Case& c :
        {Case {nullptr, true}, Case {"On", true}, Case {"off", true}, Case {"OFF", true}, Case {"Off", false}}) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        // The old log manager must go first, as it keeps the switch it read in the previous pass.
        // The files are removed so that the counts below belong to this pass alone.
        FreeLogManager();
        QFile::remove(logFile("errlog"));
        QFile::remove(logFile("userlog"));
        // A new settings file also drops the previous value, which the case without a key depends
        // on.
        IniFile = std::make_unique<TMemIniFile>();
        if (c.value)
            IniFile->writeString(QStringLiteral("LogManager"), QStringLiteral("Logging"), QLatin1String(c.value));
        ILogManager* log = GetLogManager();
        ASSERT_NE(log, nullptr);
        const QStringList lines {QStringLiteral("x")};
        log->LogInformation(QStringLiteral("info"));
        log->LogUserAction(QStringLiteral("action"), &lines, QStringLiteral("Me"));
        log->LogAction(QStringLiteral("action"), nullptr);
        log->LogError(QStringLiteral("error"), QStringLiteral("E"), QStringLiteral("Me"));
        // Three of the four calls write to userlog. The fourth, LogError, goes to errlog and is
        // expected there with either setting.
        EXPECT_EQ(records("userlog").size(), c.on ? 3 : 0);
        EXPECT_EQ(QFile::exists(logFile("userlog")), c.on);
        EXPECT_EQ(records("errlog").size(), 1);
    }
    // The switch is read when the log manager is created, not for each entry.
    IniFile->writeString(QStringLiteral("LogManager"), QStringLiteral("Logging"), QStringLiteral("On"));
    GetLogManager()->LogInformation(QStringLiteral("info"));
    // The last case was "Off" and left no userlog file, so a file here would mean that the changed
    // setting had been read again.
    EXPECT_FALSE(QFile::exists(logFile("userlog")));
}

TEST_F(LogManagerTest, TheErrorManagerReportsThroughTheLog)
{
    ReportHandledError(QStringLiteral("TSettingsManager"), QStringLiteral("Default setting: file format error"),
        QStringLiteral("EHandledException"), QStringLiteral("The default setting file is of the wrong format."),
        QStringLiteral("TSettingsManager.LoadDefaults"), false);
    const QList<QStringList> rows = records("errlog");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0], QStringLiteral("0"));
    EXPECT_EQ(rows[0][1], QStringLiteral("EHandledException"));
    // Only the start of the text is compared: the exception's class and message come first, then
    // the reported message.
    EXPECT_TRUE(rows[0][2].startsWith(QLatin1String("handled exception (EHandledException: The default setting file "
                                                    "is of the wrong format.):  Default setting")))
        << rows[0][2].toStdString();
    EXPECT_EQ(rows[0][3], QStringLiteral("TSettingsManager"));
    EXPECT_EQ(boxes.Count(), 0); // logged, so no "no logging possible" warning
}

// Does not use the fixture, because each case has to change the repository or the error log before
// the data access layer is set up.
TEST(LogManagerSetupTest, NoLogManagerWithoutAUsableErrorLog)
{
    struct Case {
        const char* name;
        const char* loggingRow; // replaces the repository's "Logging" row; "" drops it
        QByteArray errlog; // written before; empty: none
    };
    const Case cases[] = {
        {"no Logging database", "", {}},
        {"an XML database", R"(DBNAME="Logging" DBTYPE="atXML" PATH="@WinUserApp@Log" USERDB="0")", {}},
        {"an error log with other fields", nullptr, "'Type','Entry','Text','LoggedBy','Time'\r\n"},
        {"an error log with four fields", nullptr, "'Type','Entry','Detail','Time'\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeLogManager();
        test::TempInstallation inst;
        ScopedScriptedMessageBoxes boxes;
        QByteArray packet = test::TempInstallation::RepositoryPacket();
        const QByteArray row = R"(<ROW DBNAME="Logging" DBTYPE="atText" PATH="@WinUserApp@Log" USERDB="0"/>)";
        // Replacing a row that is not there would silently change nothing, and the case would then
        // test an ordinary installation.
        ASSERT_TRUE(packet.contains(row));
        // Three meanings: nullptr keeps the row, an empty text removes it, and other text becomes
        // the attributes of a new row.
        if (c.loggingRow)
            packet.replace(row, *c.loggingRow ? "<ROW " + QByteArray(c.loggingRow) + "/>" : QByteArray());
        inst.WriteRepository(packet);
        const QString errlog = inst.Native(QStringLiteral("AppData/Local/KIVO/Log/errlog.txt"));
        if (!c.errlog.isEmpty()) {
            QDir().mkpath(QFileInfo(errlog).path());
            // The file is closed at the end of this block, so its content is on disk before the
            // data access layer opens it.
            QFile f(errlog);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.errlog);
        }
        test::ScopedDataAccessLayer dal;
        EXPECT_EQ(GetLogManager(), nullptr);
        // The error manager then shows the report itself.
        ReportHandledError(QStringLiteral("TX"), QStringLiteral("m"), QStringLiteral("EHandledException"),
            QStringLiteral("u"), QStringLiteral("TX.Do"), false);
        ASSERT_GE(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Warning: no logging possible"));
        // Where no error log was written before, this expects empty content, so the failed attempt
        // must not leave a header behind either.
        EXPECT_EQ(test::ReadAll(errlog), c.errlog); // a foreign error log is left as it is
    }
    FreeLogManager();
}

TEST_F(LogManagerTest, BusyFlagWaitsForAnotherThreadButNotForItself)
{
    ILogManager* log = GetLogManager();
    ASSERT_NE(log, nullptr);

    // An entry posted while this thread's own entry is being written cannot wait: it is lost, and said so.
    ASSERT_TRUE(TLogDataSet::SetBusy());
    // This thread holds the flag itself, so waiting for it could never succeed; the call has to
    // give up and report the timeout.
    log->LogError(QStringLiteral("nested"), QStringLiteral("E"), QStringLiteral("T"));
    TLogDataSet::ClearBusy();
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Writing Logfile Error..."));
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Logging failed (timeout)!\rPlease contact support!"));
    EXPECT_EQ(boxes.Last().Icon, ICON_WARNING);
    EXPECT_TRUE(records("errlog").isEmpty());

    // Another thread's entry is waited for.
    std::atomic<bool> held {false};
    std::thread other([&] {
        ASSERT_TRUE(TLogDataSet::SetBusy());
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        TLogDataSet::ClearBusy();
    });
    // Goes on only once the other thread holds the flag; otherwise the entry could be written
    // without any waiting and the test would prove nothing.
    while (!held)
        std::this_thread::yield();
    log->LogError(QStringLiteral("waited"), QStringLiteral("E"), QStringLiteral("T"));
    other.join();
    // Still the one box from the first half: waiting for the other thread raised no new warning.
    EXPECT_EQ(boxes.Count(), 1);
    ASSERT_EQ(records("errlog").size(), 1);
    EXPECT_EQ(records("errlog")[0][2], QStringLiteral("waited"));
    EXPECT_FALSE(TLogDataSet::IsBusy());
}

TEST_F(LogManagerTest, TwoThreadsAppendingLoseNothing)
{
    // Both start on an empty log folder: creating the log manager and the tables races too.
    constexpr int kEntries = 200;
    // Holds both threads back until both exist, so that their first calls come as close together
    // as possible.
    std::atomic<bool> go {false};
    auto writer = [&](const QString& name) {
        while (!go)
            std::this_thread::yield();
        writeEntries(name, kEntries);
    };
    std::thread a(writer, QStringLiteral("A"));
    std::thread b(writer, QStringLiteral("B"));
    go = true;
    a.join();
    b.join();
    expectAllEntries(fileLines("userlog"), {{QStringLiteral("A"), kEntries}, {QStringLiteral("B"), kEntries}});
    EXPECT_EQ(boxes.Count(), 0);
}

// Runs only as a child process of TwoProcessesAppendingLoseNothing.
TEST(LogManagerChild, Writes)
{
    // In an ordinary run of all tests the variable is not set, and the test skips itself.
    const QString root = qEnvironmentVariable("KIVO_LOG_TEST_ROOT");
    if (root.isEmpty())
        GTEST_SKIP() << "child of LogManagerTest.TwoProcessesAppendingLoseNothing";
    ScopedScriptedMessageBoxes boxes;
    test::ScopedRecordingErrors errors;
    // Must come before the data access layer, which works on the paths set here and is destroyed
    // before they are reset.
    AttachedInstallation installation(root);
    test::ScopedDataAccessLayer dal;
    writeEntries(qEnvironmentVariable("KIVO_LOG_TEST_WRITER"), qEnvironmentVariableIntValue("KIVO_LOG_TEST_COUNT"));
    EXPECT_EQ(errors.Count(), 0);
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(LogManagerTest, TwoProcessesAppendingLoseNothing)
{
    constexpr int kChildEntries = 150;
    ILogManager* log = GetLogManager();
    ASSERT_NE(log, nullptr);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIVO_LOG_TEST_ROOT"), inst.Root());
    env.insert(QStringLiteral("KIVO_LOG_TEST_WRITER"), QStringLiteral("child"));
    env.insert(QStringLiteral("KIVO_LOG_TEST_COUNT"), QString::number(kChildEntries));
    child.setProcessEnvironment(env);
    // Puts the child's error output into the same stream, so that a failure message below shows
    // all it printed.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=LogManagerChild.Writes")});
    ASSERT_TRUE(child.waitForStarted());

    // This process writes for as long as the child does.
    int written = 0;
    // A wait of 0 only asks whether the child has ended. The limit of 20000 entries ends the loop
    // even if the child hangs.
    while (!child.waitForFinished(0) && written < 20000) {
        log->LogInformation(QStringLiteral("parent %1, with 'quotes'").arg(written));
        ++written;
    }
    // The state is asked first because waitForFinished returns false for a process that has
    // already ended.
    ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code alone is not enough: a child that skipped its test also returns 0, but reports
    // 0 tests as passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    expectAllEntries(
        fileLines("userlog"), {{QStringLiteral("parent"), written}, {QStringLiteral("child"), kChildEntries}});
}
