/*
 * Plays the two ways in which the program's user can change: a message from the reader software,
 * and the command to change the user, which the auto-lock uses too. Each test but the first starts
 * an installation and builds the main window fixture on it. Message box buttons, credentials and
 * the reader's registry values are put in place before the call, since the handler finds its
 * answers there while it runs. What is checked afterwards is the user and the rights, the open
 * runs, the run monitor and the boxes shown.
 */
#include "app/mainwindow/UserSwitch.h"

#include "core/ProgramServices.h"
#include "core/ReaderRegistry.h"
#include "core/errors/Termination.h"
#include "data/testruns/TestRunManager.h"
#include "data/testruns/TestRunMonitor.h"
#include "platform/WindowMessages.h"
#include "settings/KivoMainSettings.h"
#include "settings/UserSettingsGroups.h"
#include "tests/app/mainwindow/MainWindowFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>

#include <cstring>

#include <pugixml.hpp>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Lets the event loop run until the condition holds or five seconds passed.
template <class F> bool waitFor(F condition)
{
    QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so that a condition that came true in the last pass still
    // counts although the time is up.
    return condition();
}

bool monitorRunning()
{
    // The cast gives null if there is no manager or one of another kind, and that counts as not
    // running.
    auto* runs = dynamic_cast<TTestRunManager*>(GetTestRunManager());
    return runs && runs->Monitor().Running();
}

// Looked up again at each call, as a switch may put another user object in place; do not keep the
// reference across one. There is no check for null, so the program must have been started.
const TUser& user()
{
    return *GetUserManager()->GetUser();
}

} // namespace

TEST(UserSwitch, TheMessageIsForThisReaderOnlyByTypeAndNumber)
{
    // The upper byte is the reader type and the lower byte its number: 0x0801 is type 8, number 1,
    // and fits HA1, while 0x0802 differs in the number and 0x0601 in the type. 0x10801 would look
    // like 0x0801 if it were cut to 16 bits, so the full width has to be checked. Without a short
    // id no message fits.
    const struct {
        quint64 wParam;
        const char* shortId;
        int instance;
        bool match;
    } cases[] = {
        {0x0801, "HA1", 1, true},
        {0x0802, "HA1", 1, false},
        {0x0601, "HA1", 1, false},
        {0x0802, "HA2", 2, true},
        {0x10801, "HA1", 1, false}, // wider than 16 bits
        {0x0001, "HA1", 1, false}, // no reader type 0
        {0x0801, "", 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TUserSwitch::IsForThisReader(c.wParam, QString::fromLatin1(c.shortId), c.instance), c.match)
            << std::hex << c.wParam << " " << c.shortId;
}

TEST(UserSwitch, BroadcastReachesTheWindowOnlyForThisReader)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    // The window has to listen before anything is broadcast, or the messages would pass it by.
    window.users->Listen(*TMessagePort::instance());
    ASSERT_TRUE(TMessagePort::instance()->isOpen());
    // The registry's user is Nobody2: the question comes and is declined.
    program.Boxes.EnqueueButton(2);
    // The value meant for this reader goes last. When the window comes to the front, the two for
    // other readers are already sent, so a count of 1 shows that they had no effect.
    for (const quint64 wParam : {0x0802ULL, 0x0601ULL, 0x0801ULL})
        ASSERT_GE(BroadcastWindowMessage(BringToFrontMessage(), wParam), 1);
    ASSERT_TRUE(waitFor([&] { return window.views.Foreground > 0; }));
    // One more pass gives a surplus message the chance to raise the count before it is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.views.Foreground, 1);
}

TEST(UserSwitch, DecliningTheSwitchSkipsTheRunTheReaderAsksFor)
{
    StartedInstallation program;
    // The reader software names another user and asks for run 2.
    program.SetReaderRegistryValue("AUTOOPENTESTRUNNO", "2");
    ASSERT_TRUE(StartProgram(program, true));
    ASSERT_EQ(user().Name, QStringLiteral("Operator1"));
    // Makes sure that the request for run 2 is really there. Otherwise the zero open runs below
    // could come from a missing request and not from the declined switch.
    ASSERT_EQ(ReadAutoOpenTestRunNo(QStringLiteral("HA"), 1), 2);
    MainWindowFixture window;
    // Drops the boxes of the program start, so that the count below covers the message alone.
    program.Boxes.Clear();
    program.Boxes.EnqueueButton(2);

    window.users->HandleBringToFront(0x0801);

    ASSERT_EQ(program.Boxes.Count(), 1);
    EXPECT_EQ(program.Boxes.Last().Caption, QStringLiteral("Different User"));
    // The window comes to the front even though the switch is declined; only the user and the run
    // are left alone.
    EXPECT_EQ(window.views.Foreground, 1);
    EXPECT_EQ(user().Name, QStringLiteral("Operator1"));
    EXPECT_FALSE(user().IsExecuteOnly());
    EXPECT_EQ(window.OpenRuns(), 0);
}

TEST(UserSwitch, AcceptingTheSwitchSetsTheAnnouncedUserUntilALoginAndOpensTheRun)
{
    // The question is accepted in each case. In the second row the name is the same, but the other
    // folder makes it a different user, and run 2 is not found there. In the third row the
    // announced user cannot be set, so Operator1 stays with full rights, and run 2 is opened all
    // the same.
    const struct {
        const char* what;
        // Registry values are JSON, so a name carries its own quotes and a backslash in a path is
        // doubled once for JSON and once more for C++.
        const char* announced;
        const char* userPath; // JSON; nullptr: the installation's
        const char* expectedUser;
        bool executeOnly;
        int openRuns; // run 2 is only in the installation's folder
    } cases[] = {
        {"a user of the store", "\"Guest1\"", nullptr, "Guest1", true, 1},
        {"the same user in another folder", "\"Operator1\"", "\"C:\\\\Users\\\\Shared\\\\Data\"", "Operator1", true, 0},
        {"a user the store does not know", "\"Nobody3\"", nullptr, "Operator1", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartedInstallation program;
        ASSERT_TRUE(StartProgram(program, true));
        MainWindowFixture window;
        ASSERT_TRUE(window.Load({3}));
        // The reader software changes its user and asks for run 2 while the program runs.
        program.SetReaderRegistryValue("USER", c.announced);
        if (c.userPath)
            program.SetReaderRegistryValue("USERPATH", c.userPath);
        program.SetReaderRegistryValue("AUTOOPENTESTRUNNO", "2");
        program.Boxes.Clear();
        program.Boxes.EnqueueButton(1);

        window.users->HandleBringToFront(0x0801);

        // Only the first box is fixed; further ones may follow it, so the count is a lower bound.
        ASSERT_GE(program.Boxes.Count(), 1);
        EXPECT_EQ(program.Boxes.Records().front().Caption, QStringLiteral("Different User"));
        EXPECT_EQ(user().Name, QString::fromLatin1(c.expectedUser));
        EXPECT_EQ(user().IsExecuteOnly(), c.executeOnly);
        if (c.userPath) {
            // The announced path has no backslash at its end, but the user's path is kept with
            // one.
            EXPECT_EQ(user().DataPath, QStringLiteral("C:\\Users\\Shared\\Data\\"));
        }
        EXPECT_TRUE(window.pages.Calls.contains(QStringLiteral("user scope ") + QString::fromLatin1(c.expectedUser)));
        EXPECT_TRUE(monitorRunning());
        // Run 3 was open before the message. A count of 1 with run 2 current means that run 3 was
        // closed and run 2 opened; 0 means that run 3 was closed and nothing took its place.
        EXPECT_EQ(window.OpenRuns(), c.openRuns);
        EXPECT_EQ(window.CurrentRun(), c.openRuns > 0 ? 2 : -1);
    }
}

TEST(UserSwitch, TheSameUserLosingRightsInTheReaderSoftwareIsSwitchedWithoutAQuestion)
{
    // Losing rights is a switch: run 3 is closed, and only run 2 is open afterwards. With the
    // rights kept there is no switch, so run 3 stays and run 2 joins it, which makes two.
    const struct {
        const char* what;
        const char* executeOnly; // the reader software's flag, as JSON
        int boxes;
        bool executeOnlyAfter;
        int openRuns;
    } cases[] = {
        {"rights lost", "1", 2, true, 1},
        {"rights kept", "0", 0, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartedInstallation program;
        ASSERT_TRUE(StartProgram(program, true));
        MainWindowFixture window;
        ASSERT_TRUE(window.Load({3}));
        // The registry is set to the user already logged in, so that the flag below is the only
        // difference between the two sides.
        program.SetReaderRegistryValue("USER", "\"Operator1\"");
        program.SetReaderRegistryValue("ExecuteOnlyUser", c.executeOnly);
        program.SetReaderRegistryValue("AUTOOPENTESTRUNNO", "2");
        // No button is queued after this, as neither case asks a question.
        program.Boxes.Clear();

        window.users->HandleBringToFront(0x0801);

        ASSERT_EQ(program.Boxes.Count(), c.boxes);
        if (c.boxes > 0) {
            // The change is announced, then the user with the rights now limited is told why.
            EXPECT_EQ(program.Boxes.Records().front().Caption, QStringLiteral("Read Only Setting of User changed"));
            EXPECT_EQ(program.Boxes.Last().Caption, QStringLiteral("Limited rights: read only"));
        }
        EXPECT_EQ(user().Name, QStringLiteral("Operator1"));
        EXPECT_EQ(user().IsExecuteOnly(), c.executeOnlyAfter);
        EXPECT_EQ(window.OpenRuns(), c.openRuns);
        EXPECT_EQ(window.CurrentRun(), 2);
    }
}

TEST(UserSwitch, ChangeUserKeepsThePreviousUserOnACancelledLoginAndGivesRightsOnALogin)
{
    // A cancelled login ends the program only if the auto-lock asked for it; if the user asked,
    // the work goes on with the previous rights. A login gives Operator1 full rights either way,
    // also when the program started without one.
    const struct {
        const char* what;
        bool startLoggedIn;
        bool login; // Operator1 logs in, else the login is cancelled
        bool fromUser;
        bool executeOnlyAfter;
        bool terminates;
    } cases[] = {
        {"cancelled by the user", true, false, true, false, false},
        {"cancelled after the auto-lock", true, false, false, false, true},
        {"login from execute-only", false, true, true, false, false},
        {"login after the auto-lock", false, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag is shared by the whole process. It is reset before and after each case, so that
        // the one that terminates does not spoil the next case or a later test.
        ResetApplicationTerminating();
        StartedInstallation program;
        ASSERT_TRUE(StartProgram(program, c.startLoggedIn));
        MainWindowFixture window;
        ASSERT_TRUE(window.Load({2}));
        int stops = 0;
        int starts = 0;
        // Counts how often the starter is stopped and started. Each change stops it once, and it
        // is started again once unless the program is about to end.
        window.lifecycle->SetStarterHooks([&stops] { ++stops; }, [&starts] { ++starts; });
        if (c.login)
            program.Credentials.EnqueueCredentials("Operator1", StartedInstallation::Operator1Password);
        else
            program.Credentials.EnqueueCancel();

        // True stands for the user's own command, false for the auto-lock.
        window.users->ChangeUserClick(c.fromUser);

        EXPECT_EQ(user().Name, QStringLiteral("Operator1"));
        EXPECT_EQ(user().IsExecuteOnly(), c.executeOnlyAfter);
        // Run 2 is closed even if the login is cancelled and the user stays the same.
        EXPECT_EQ(window.OpenRuns(), 0);
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(starts, c.terminates ? 0 : 1);
        EXPECT_EQ(ApplicationTerminating(), c.terminates);
        EXPECT_TRUE(monitorRunning());
        // The window must accept input after the change, a cancelled login included.
        EXPECT_TRUE(window.views.WindowEnabled);
        EXPECT_TRUE(window.pages.Calls.contains("user scope Operator1"));
        ResetApplicationTerminating();
    }
}

TEST(UserSwitch, HiddenWindowIgnoresTheAutoLockAndBusyWindowDefersTheMessage)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    window.views.Visible = false;
    // Removes the entries of the set-up, so that an empty list after the call proves that the
    // change was not even begun.
    window.pages.Calls.clear();
    window.users->ChangeUserClick(false);
    EXPECT_TRUE(window.pages.Calls.isEmpty());
    EXPECT_FALSE(ApplicationTerminating());

    // A message during a load runs once after it.
    program.SetReaderRegistryValue("USER", "\"Operator1\"");
    bool loading = true;
    // The check stands for a load in progress. It reads the flag by reference at each call, so
    // setting the flag to false below is enough to let the held message through.
    window.activation->SetModalCheck([&loading] { return loading; });
    window.users->HandleBringToFront(0x0801);
    EXPECT_EQ(window.views.Foreground, 0);
    loading = false;
    // The held message is carried out from the event loop, not by the change of the flag, so the
    // loop has to run. The count of 1 after a further pass shows that it is not repeated.
    EXPECT_TRUE(waitFor([&] { return window.views.Foreground > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.views.Foreground, 1);

    // During the first show nothing happens.
    window.views.FirstShow = true;
    window.users->HandleBringToFront(0x0801);
    EXPECT_EQ(window.views.Foreground, 1);
}

// The settings manager is made anew on a user change: the Windows user's groups are saved in the old one and
// registered in the new one under the same Windows user, the program user's for the user logged in.
TEST(UserSwitch, ALoginRegistersTheWindowAndUserGroupsInTheNewSettingsManager)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    TKivoFormSettings registry;
    // Makes the local registry the program's form settings for this test. It is declared after the
    // registry and so is destroyed before it.
    TScopedInstall<IFormSettings> install {FormSettingsInstance(), &registry};
    // Kept from the old manager to compare with the new one. It must not be empty, or the
    // comparison below could hold without any user having been carried over.
    const QString windowsUser = GetSettingsManager()->GetScopeId(stWinUser).ID1;
    ASSERT_FALSE(windowsUser.isEmpty());
    registry.RegisterWindowSettings();
    registry.RegisterUserSettings();
    // The group is known to the old manager, so finding it after the login means that it was
    // registered a second time.
    ASSERT_TRUE(GetSettingsManager()->IsObjectRegistered(MainFormGroupId, QString()));
    program.Boxes.Clear();
    program.Credentials.EnqueueCredentials("Operator1", StartedInstallation::Operator1Password);

    window.users->ChangeUserClick(true);

    // Fetched after the change, since a pointer taken before it would belong to the old manager.
    ISettingsManager* settings = GetSettingsManager();
    EXPECT_EQ(settings->GetScopeId(stWinUser).ID1, windowsUser);
    EXPECT_EQ(settings->GetScopeId(stZEPUser).ID1, QStringLiteral("Operator1"));
    EXPECT_FALSE(settings->GetScopeId(stCommon).ID1.isEmpty());
    for (const QString& id : {MainFormGroupId, TemplateButtonsGroupId, CSVSettingsGroupId})
        EXPECT_TRUE(settings->IsObjectRegistered(id, QString())) << id.toStdString();
    EXPECT_EQ(program.Boxes.Count(), 0) << "saved without asking";

    // The old manager saved the window's group before it went.
    bool saved = false;
    // Searches the whole installation folder, so the test does not depend on where below it the
    // Windows user's file is written.
    QDirIterator it(program.Root(), {QStringLiteral("WinUserProp*")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        pugi::xml_document xml;
        ASSERT_TRUE(xml.load_file(it.next().toLocal8Bit().constData()));
        // find_node gives a null node, which counts as false, if a file has no Object with the ID
        // "KivoForm". One file that has it is enough, and the search is skipped for the rest.
        saved = saved || xml.find_node([](pugi::xml_node n) {
            return std::strcmp(n.name(), "Object") == 0 && std::strcmp(n.attribute("ID").value(), "KivoForm") == 0;
        });
    }
    EXPECT_TRUE(saved);
    // The groups call into this registry: they go with it.
    registry.SaveAndCloseAll();
    // Comes after the closing, so that the manager left for later tests is a new one without the
    // groups of this local registry.
    RecreateSettingsManager();
}
