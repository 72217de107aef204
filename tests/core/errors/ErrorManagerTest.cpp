/*
 * Checks how the error manager turns an exception into a report text, a log entry and, where
 * needed, a message box. HandleError is called directly on the fixture's manager and is also
 * reached through a stop box and through ReportHandledError. The fixture records both ends, with a
 * scripted box handler and its own log, and fixes the address and the logging switch so that
 * reports can be compared word for word. The installed log and error manager, the address source,
 * the switch and the INI file are program-wide, so what a test replaces has to be put back.
 */
#include "core/errors/ErrorManager.h"
#include "core/GlobalPaths.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/errors/LogInterface.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kivo {
// A foreign exception as a conversion routine would throw it.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
} // namespace kivo

using namespace kivo;

namespace {

struct LogEntry {
    QString Detail, Entry, LoggedBy;
};

// Log that keeps the error entries and ignores the other calls. With reportWhileLogging set it
// plays a log whose own write fails, which would loop without end if the error manager did not
// guard against it.
class ErrorRecordingLog : public ILogManager {
public:
    void LogInformation(const QString&) override { }
    void LogError(const QString& detail, const QString& entry, const QString& loggedBy) override
    {
        // Stored before the nested report, so that errors.size() counts the calls that arrived
        // even while one is still running.
        errors.push_back({detail, entry, loggedBy});
        if (reportWhileLogging) // a log whose storage fails reports that to the error manager
            ReportHandledError(
                "TLogManager", "write failed", "EHandledException", "log broken", "TLogManager.Post", false);
    }
    void LogUserAction(const QString&, const QStringList*, const QString&) override { }
    void LogAction(const QString&, const QStringList*) override { }
    std::vector<LogEntry> errors;
    bool reportWhileLogging = false;
};

class ErrorManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetErrorAddressSource([] { return quint64(0x40A1F3); });
        // The query captures this, so TearDown has to drop it before the fixture is gone; a later
        // report would otherwise read a destroyed member.
        SetLoggingSwitchQuery([this] { return loggingOn; });
    }
    void TearDown() override
    {
        SetErrorAddressSource({});
        SetLoggingSwitchQuery({});
    }
    ScopedScriptedMessageBoxes boxes;
    ErrorRecordingLog log;
    // Declared after log, so that the installation ends before log is destroyed.
    TScopedInstall<ILogManager> logInstalled {LogManagerInstance(), &log};
    bool loggingOn = true;
    TErrorManager manager;
};

const QChar CR(13);

} // namespace

TEST_F(ErrorManagerTest, ReportTextIsExact)
{
    EHandledException h("Default setting: file format error", "EHandledException",
        "The default setting file is of the wrong format. Please contact support", "TSettingsManager.LoadDefaults",
        false);
    // The lines are joined by CR alone. The first holds class and user text, the second the
    // technical message, and the address is padded to eight hex digits, 40A1F3 becoming 0040A1F3.
    EXPECT_EQ(TErrorManager::ComposeReport("TSettingsManager", h),
        QString("handled exception (EHandledException: The default setting file is of the wrong format. Please "
                "contact support): ")
            + CR + "Default setting: file format error" + CR + "raised by: TSettingsManager" + CR
            + "at Address: 0040A1F3" + CR + "in Method: TSettingsManager.LoadDefaults");

    EConvertError c("'abc' is not a valid floating point value");
    // Without a source the address reads as zero. A foreign exception has no user text and no
    // method, so those parts are missing, and an empty sender becomes ErrorManager.
    SetErrorAddressSource({});
    EXPECT_EQ(TErrorManager::ComposeReport(QString(), c),
        QString("unhandled exception (EConvertError): ") + CR + "'abc' is not a valid floating point value" + CR
            + "raised by: ErrorManager" + CR + "at Address: 00000000");
    EXPECT_EQ(ErrorAddressText(0xABCDEF12), "ABCDEF12");
}

TEST_F(ErrorManagerTest, BoxesAndLogEntriesPerCase)
{
    // A box with the caption Error appears for a foreign exception or when show is set. The
    // warning box follows only if a handled exception finds no log while logging is switched on,
    // so a handled, shown and unlogged one gives two boxes and a foreign one without a log gives
    // one.
    struct Case {
        const char* name;
        bool handled;
        bool show;
        bool withLog;
        bool loggingOn;
        QString sender;
        QStringList boxCaptions; // boxes shown, in order
        int logEntries;
    } cases[] = {
        {"handled, silent, logged", true, false, true, true, "TDALInterface", {}, 1},
        {"handled, shown, logged", true, true, true, true, "TDALInterface", {"Error"}, 1},
        {"handled, nil sender", true, false, true, true, "", {}, 1},
        {"foreign, logged", false, false, true, true, "TPlate", {"Error"}, 1},
        {"handled, no log", true, false, false, true, "TDALInterface", {"Warning: no logging possible"}, 0},
        {"handled, shown, no log", true, true, false, true, "X", {"Error", "Warning: no logging possible"}, 0},
        {"handled, no log, logging off", true, false, false, false, "TDALInterface", {}, 0},
        {"foreign, no log", false, false, false, true, "TPlate", {"Error"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        log.errors.clear();
        loggingOn = c.loggingOn;
        TScopedInstall<ILogManager> caseLog(LogManagerInstance(), c.withLog ? &log : nullptr);
        EHandledException h("Technical message", "EHandledException", "Something went wrong.", "TX.Do", c.show);
        EConvertError foreign("bad number");
        // Binds to the base class without a copy, so the dynamic type survives and the report can
        // name the class.
        const std::exception& e = c.handled ? static_cast<const std::exception&>(h) : foreign;
        // Composed with the same fixed address that HandleError will see, so the logged or shown
        // text must equal it.
        const QString report = TErrorManager::ComposeReport(c.sender, e);

        manager.HandleError(c.sender, e);

        ASSERT_EQ(boxes.Count(), c.boxCaptions.size());
        for (int i = 0; i < int(c.boxCaptions.size()); ++i) {
            const auto r = boxes.Records()[i];
            EXPECT_EQ(r.Caption, c.boxCaptions[i]);
            EXPECT_EQ(r.Buttons, QStringList {"OK"});
            EXPECT_EQ(r.Icon, ICON_STOP); // icon 0 is shown as the stop picture
            EXPECT_EQ(r.HelpContext, -1);
            // With no log to write to, the warning box carries the whole report, technical message
            // included.
            if (r.Caption == "Warning: no logging possible")
                EXPECT_EQ(r.Text, report);
            else if (c.handled)
                EXPECT_EQ(r.Text, "Something went wrong."); // the user text, not the report
            else
                EXPECT_TRUE(r.Text.startsWith("unhandled exception (EConvertError): "));
        }
        ASSERT_EQ(int(log.errors.size()), c.logEntries);
        if (c.logEntries) {
            EXPECT_EQ(log.errors[0].Detail, report);
            EXPECT_EQ(log.errors[0].Entry, c.handled ? "EHandledException" : "EConvertError");
            EXPECT_EQ(log.errors[0].LoggedBy, c.sender.isEmpty() ? "ErrorManager" : c.sender);
            EXPECT_TRUE(report.contains(QString("raised by: ") + (c.sender.isEmpty() ? "ErrorManager" : c.sender)));
        }
    }
}

TEST_F(ErrorManagerTest, StopBoxIsReportedOnceAndHandleErrorNeverRecurses)
{
    // Makes a stop box report to this manager: ZEPMessageBox shows one box and HandleError logs
    // one entry without opening a second box.
    TScopedInstall<IErrorManager> reporting(MessageErrorManagerInstance(), &manager);
    ZEPMessageBox(nullptr, "Disk full", "Save", MB_OK, ICON_STOP);
    ASSERT_EQ(boxes.Count(), 1);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_TRUE(log.errors[0].Detail.startsWith("handled exception (EHandledException: Disk full): "));
    EXPECT_TRUE(log.errors[0].Detail.endsWith("in Method: ZEPMessageBox"));

    // The error box of a shown report uses icon 0, which the message box does not report back.
    manager.HandleError("TX", EHandledException("m", "EHandledException", "shown", "TX.Do", true));
    EXPECT_EQ(boxes.Count(), 2);
    EXPECT_EQ(log.errors.size(), 2u);

    // A log that reports its own failure while writing is not written to again.
    log.errors.clear();
    log.reportWhileLogging = true;
    manager.HandleError("TX", EHandledException("m", "EHandledException", "u", "TX.Do", false));
    // The nested report arrived while the first was still being handled and was dropped; otherwise
    // the entries would keep growing.
    EXPECT_EQ(log.errors.size(), 1u);
    manager.HandleError("TX", EHandledException("m2", "EHandledException", "u", "TX.Do", false));
    EXPECT_EQ(log.errors.size(), 2u); // the guard is released after each report
}

TEST_F(ErrorManagerTest, GetErrorManagerGivesTheErrorManagerUnlessOneIsInstalled)
{
    EXPECT_NE(dynamic_cast<TErrorManager*>(GetErrorManager()), nullptr);
    {
        test::ScopedRecordingErrors recording;
        EXPECT_EQ(GetErrorManager(), &recording);
        ReportHandledError("TX", "m", "EHandledException", "u", "TX.Do", false);
        EXPECT_EQ(recording.Count(), 1);
        // The recorder took the report, so nothing went on to the fixture's log.
        EXPECT_TRUE(log.errors.empty());
    }
    EXPECT_EQ(GetErrorManager(), DefaultErrorManager());
    ReportHandledError("TX", "m", "EHandledException", "u", "TX.Do", false);
    EXPECT_EQ(log.errors.size(), 1u);
}

TEST_F(ErrorManagerTest, LoggingSwitchComesFromTheIniFile)
{
    // The fixture's query stands in for the INI file, so it has to go before the file's setting
    // can be tested.
    SetLoggingSwitchQuery({});
    // With no log installed, the warning box is the visible sign that logging counts as switched
    // on.
    TScopedInstall<ILogManager> noLog(LogManagerInstance(), nullptr);
    // IniFile is global and owns its object, so the present one is moved aside and given back at
    // the end. The loop uses EXPECT_EQ, which does not leave the test early, so a failed row does
    // not skip the last line.
    std::unique_ptr<TMemIniFile> saved = std::move(IniFile);
    struct Case {
        const char* ini; // nullptr: no INI file
        bool warning;
    } cases[] = {
        {nullptr, true},
        {"[LogManager]\nLogging=Off\n", false},
        {"[LogManager]\nLogging=off\n", true}, // only "Off" switches logging off
        {"[LogManager]\nLogging=On\n", true},
    };
    for (const auto& c : cases) {
        if (c.ini) {
            IniFile = std::make_unique<TMemIniFile>();
            IniFile->setText(c.ini);
        } else {
            IniFile.reset();
        }
        boxes.Clear();
        manager.HandleError("TX", EHandledException("m", "EHandledException", "u", "TX.Do", false));
        EXPECT_EQ(boxes.Count(), c.warning ? 1 : 0) << (c.ini ? c.ini : "no INI");
    }
    IniFile = std::move(saved);
}
