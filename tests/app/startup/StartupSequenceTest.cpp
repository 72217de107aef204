/*
 * Runs the whole start in a prepared installation, with recorders for the windows, message boxes
 * and login requests. A start settles the root folder, then the user from the registry or the
 * command line or by a login, and then shows the main window; Finish undoes what the start set up.
 * Much of the checked state is global, such as the user, the test-run manager and the error
 * manager of the boxes, so the tests build a new installation for each start.
 */
#include "app/startup/AppStarter.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/boxes/MessageBoxes.h"
#include "core/errors/ErrorManager.h"
#include "core/errors/HandledException.h"
#include "core/errors/LogInterface.h"
#include "core/errors/Termination.h"
#include "core/users/UserManager.h"
#include "data/testruns/TestRunManager.h"
#include "data/testruns/TestRunMonitor.h"
#include "platform/NamedMutex.h"
#include "tests/support/ReaderRuns.h"
#include "tests/support/RecordingLog.h"
#include "tools/harness/ScopedEnv.h"
#include "tools/harness/StartedInstallation.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

const QString kUserPath = QStringLiteral("C:\\Users\\Operator1");

} // namespace

// Both sources name a known user and ask for no password, which is why that user gets execute-only
// rights. They differ in the name: the registry's is kept as written, the command line's is
// upper-cased.
TEST(StartupSequence, UsersOfTheRegistryAndTheCommandLineStartExecuteOnly)
{
    const struct {
        const char* what;
        QStringList parameters;
        QString user;
    } cases[] = {
        {"registry user", {}, "Operator1"},
        {"command-line user", {"HA1", "Operator1", kUserPath}, "OPERATOR1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartedInstallation program;
        ASSERT_TRUE(program.IsValid());
        RecordingLog log;
        // In place before Start, which writes the line checked below.
        TScopedInstall<ILogManager> logInstall {LogManagerInstance(), &log};
        EXPECT_TRUE(program.Start(c.parameters));
        EXPECT_FALSE(ApplicationTerminating());
        EXPECT_EQ(program.Boxes.Count(), 0) << program.Boxes.Last().Text.toStdString();
        EXPECT_TRUE(program.Credentials.Requests().empty());
        const TUser* user = GetUserManager()->GetUser();
        EXPECT_EQ(user->Name, c.user);
        EXPECT_TRUE(user->IsExecuteOnly());
        EXPECT_EQ(user->DataPath, "C:\\Users\\Operator1\\Data\\");
        // The hooks have to be set before the window is shown; the list compares the order as
        // well.
        EXPECT_EQ(program.Windows.Main()->Calls, QStringList({"hooks", "show"}));
        // Six entries in exactly this order. The handlers come first, so they are there for
        // everything that follows.
        EXPECT_EQ(program.Windows.Calls,
            QStringList({"handlers", "title KIVO - initializing...", "main window", "start window", "hide selection",
                "finished"}));
        EXPECT_TRUE(log.information.contains("Application startet (WinUser: " + GetWindowsUserName()
            + " Reader: Halvar[C:\\Reader\\] ZEPUser: " + c.user + ")"))
            << log.information.join('\n').toStdString();
        // Stop boxes are logged through the program's error manager while it runs, and no longer once it ends.
        EXPECT_EQ(MessageErrorManagerInstance().Peek(), GetErrorManager());
        program.Sequence().Finish();
        // Skips the six entries of the start checked above and leaves what Finish added. A new
        // step in the start moves this number too.
        EXPECT_EQ(program.Windows.Calls.mid(6), QStringList({"release", "no handlers"}));
        EXPECT_EQ(MessageErrorManagerInstance().Peek(), nullptr);
    }
}

TEST(StartupSequence, AnUnknownUserGetsTheLoginWithTheNamePreset)
{
    // The preset is the name as its source delivers it: upper-cased from the command line,
    // unchanged from the registry. A blank registryUser keeps the user the installation already
    // has.
    const struct {
        const char* what;
        QStringList parameters;
        QByteArray registryUser;
        bool logIn;
        QString preset;
    } cases[] = {
        {"command line, logged in", {"HA1", "Nobody1", kUserPath}, {}, true, "NOBODY1"},
        {"command line, cancelled", {"HA1", "Nobody1", kUserPath}, {}, false, "NOBODY1"},
        {"registry, logged in", {}, "\"Nobody2\"", true, "Nobody2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartedInstallation program;
        // Must be written before Start, which reads it.
        if (!c.registryUser.isEmpty())
            program.SetReaderRegistryValue("USER", c.registryUser);
        // The answer is queued beforehand because the login is asked for inside Start, which does
        // not return until it is answered.
        if (c.logIn)
            program.Credentials.EnqueueCredentials("Operator1", StartedInstallation::Operator1Password);
        else
            program.Credentials.EnqueueCancel();
        program.Start(c.parameters);
        // An assertion and not an expectation, since front() on an empty list would be undefined.
        ASSERT_EQ(program.Credentials.Requests().size(), 1u);
        EXPECT_EQ(program.Credentials.Requests().front().PresetUser, c.preset);
        // Cancelling the login ends the program; there is no start without a user.
        EXPECT_EQ(ApplicationTerminating(), !c.logIn);
        if (c.logIn) {
            // A login gives the user's own rights: full ones for Operator1.
            EXPECT_EQ(GetUserManager()->GetUser()->Name, "Operator1");
            EXPECT_FALSE(GetUserManager()->GetUser()->IsExecuteOnly());
            EXPECT_EQ(program.Windows.Main()->Calls, QStringList({"hooks", "show"}));
        } else {
            // After a cancel the user object still exists but has no name, and the main window got
            // neither its hooks nor a show.
            EXPECT_EQ(GetUserManager()->GetUser()->Name, QString());
            EXPECT_EQ(program.Windows.Main()->Calls, QStringList());
            EXPECT_FALSE(program.Windows.Calls.contains("finished"));
        }
    }
}

TEST(StartupSequence, TheMonitorTellsTheListenersOfARunTheReaderSoftwareAdded)
{
    StartedInstallation program;
    ASSERT_TRUE(program.Start());
    // The monitor is reached through the concrete class, as the test needs its counters; the cast
    // gives null for another manager.
    auto* runs = dynamic_cast<TTestRunManager*>(GetTestRunManager());
    ASSERT_NE(runs, nullptr);
    ASSERT_TRUE(runs->Monitor().Running());
    // Listed as the test-run window lists them: from now on the count agrees.
    TADispDataRecord columns;
    // Starts at a value other than 0, so the 0 checked below must come from the call.
    uint8_t result = 9;
    TTestRuns rows;
    runs->GetTestRunList(columns, result, rows);
    ASSERT_EQ(result, 0);
    // Two checks, each triggered: the second began after the first trigger, whatever check was running then. A
    // notification is posted before its check counts, so it is delivered here.
    const auto pollAndDeliver = [&] {
        const uint64_t checks = runs->Monitor().Stats().Checks;
        // With 4 checks done it waits for the 5th and then the 6th. The 5th may have begun before
        // the trigger and missed a change to the file; the 6th cannot have.
        for (uint64_t n : {checks + 1, checks + 2}) {
            runs->Monitor().TriggerPoll();
            // A failure here leaves only the lambda, which returns nothing as ASSERT_TRUE
            // requires; the 30 seconds are a limit and no fixed wait.
            ASSERT_TRUE(runs->Monitor().WaitForChecks(n, std::chrono::seconds(30)));
        }
        // Posted notifications run here, in the test's own thread, so the plain counter below
        // needs no lock.
        QCoreApplication::processEvents();
    };
    pollAndDeliver(); // what the start's own polls may have posted before the listing
    int told = 0;
    // Added after the first delivery, so older notifications are not counted.
    runs->AddChangeListener([&](ITestRunManager*) { ++told; });
    pollAndDeliver();
    // Checks that find the file unchanged must tell nobody; otherwise the count after the append
    // would prove nothing.
    EXPECT_EQ(told, 0);

    // Adds a record to the user's file behind the manager's back, so that only the monitor can
    // notice it.
    ASSERT_TRUE(AppendCopyOfLastRun(program.Native("Users/Operator1/Data/TESTRUN.DBF")));
    pollAndDeliver();
    // At least one: how many notifications the two checks give is left open.
    EXPECT_GE(told, 1);
}

// DEBUG shows the same main window as a normal start, but the test-run manager's monitor stays
// off, so nothing polls the file in the background.
TEST(StartupSequence, DebugStartsNoMonitor)
{
    StartedInstallation program;
    ASSERT_TRUE(program.Start({"DEBUG"}));
    EXPECT_TRUE(DebugMode);
    EXPECT_EQ(program.Windows.Main()->Calls, QStringList({"hooks", "show"}));
    auto* runs = dynamic_cast<TTestRunManager*>(GetTestRunManager());
    ASSERT_NE(runs, nullptr);
    EXPECT_FALSE(runs->Monitor().Running());
}

// The program's end takes back the error manager its boxes reported to: a box after it must not reach the
// freed one.
TEST(StartupSequence, TheEndTakesTheBoxesErrorManagerBack)
{
    {
        StartedInstallation program;
        ASSERT_TRUE(program.Start());
        // Without this the null after Finish would prove nothing, as the pointer might never have
        // been set.
        ASSERT_NE(MessageErrorManagerInstance().Peek(), nullptr);
        program.Sequence().Finish();
        EXPECT_EQ(MessageErrorManagerInstance().Peek(), nullptr);
    }
    // The installation is destroyed by now; its own clean-up must not bring a manager back.
    EXPECT_EQ(MessageErrorManagerInstance().Peek(), nullptr);
}

// A start without a usable installation ends with one box that says why in a sentence: the real error manager,
// which has no log yet, adds no report of internal names after it.
TEST(StartupSequence, AWrongRootEndsTheStartWithOneSentence)
{
    const struct {
        const char* what;
        // The full list with the program name, because these cases call the sequence directly.
        QStringList arguments;
        QString text;
    } cases[] = {
        {"root without folder", {"kivo", "--root"}, "The option --root needs a folder."},
        {"root twice", {"kivo", "--root=/a", "--root=/b"}, "The option --root is given twice."},
        {"folder missing", {"kivo", "--root", "/nonexistent/kivo-root"},
            "The installation folder \"/nonexistent/kivo-root\" does not exist."},
        {"no root at all", {"kivo"},
            "No installation folder is given: start KIVO with --root FOLDER or set KIVO_ROOT."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartedInstallation program;
        // The folder can also come from this variable, as the last text says, so a value set on
        // the machine must not fill in for the missing option.
        ScopedEnv noRoot("KIVO_ROOT", QByteArray());
        TScopedInstall<IErrorManager> realErrors {ErrorManagerInstance(), DefaultErrorManager()};
        EXPECT_FALSE(program.Sequence().Start(c.arguments));
        ASSERT_EQ(program.Boxes.Count(), 1) << program.Boxes.Last().Text.toStdString();
        EXPECT_EQ(program.Boxes.Last().Text, c.text);
        EXPECT_EQ(program.Boxes.Last().Caption, "Starting KIVO...");
        EXPECT_TRUE(ApplicationTerminating());
        // The start stops right after the handlers: no title, no main window and no start window.
        EXPECT_EQ(program.Windows.Calls, QStringList({"handlers"}));
        // Called after a failed start as well, so Finish has to cope with a program that has only
        // its handlers.
        program.Sequence().Finish();
    }
}
