/*
 * Checks how the starter chooses a reader, takes the instance mutex, sets the user and hands over
 * to the main window. The tests write a JSON registry, create a starter on top of fake windows,
 * users and data layer, and begin either with SelectReader or with StartWithReader and a reader
 * ID. Results are read from the call lists of the fakes, the last message box, the count of start
 * callbacks and program-wide variables such as ReaderInstance. Those variables outlive a starter,
 * so TearDown resets program state, and loops over several cases must clear the flags and lists
 * they compare.
 */
#include "app/startup/AppStarter.h"
#include "app/startup/ReaderListModel.h"
#include "core/DALInterface.h"
#include "core/ProgramState.h"
#include "core/errors/Termination.h"
#include "core/settings/SettingsManager.h"
#include "core/users/UserManager.h"
#include "data/testruns/ViewNames.h"
#include "platform/NamedMutex.h"
#include "tests/support/FakeDALInterface.h"
#include "tests/support/ProgramInstallationFixture.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/ScopedEnv.h"
#include "tools/harness/StartupFakes.h"

#include <QFile>

#include <cerrno>
#include <optional>

using namespace kivo;
using namespace kivo::test;

namespace {

struct Install {
    const char* control; // the control software's key name
    // Starts at 1. The first instance has no number in its registry key, later ones do.
    int instance;
    const char* version;
};

// The registry of the installed readers, each with the user Operator1 and AUTOOPENTESTRUNNO.
QByteArray readerRegistry(const std::vector<Install>& installs, int autoOpen = 0)
{
    QByteArray keys;
    QByteArrayList registered;
    for (const Install& i : installs) {
        const QByteArray number = QByteArray::number(i.instance);
        // An entry {"Halvar", 2, "5.30"} gives the key part Halvar2 and the folder C:\Reader2,
        // while instance 1 gives plain Halvar and C:\Reader1. Backslashes are escaped twice, once
        // for C++ and once for JSON.
        keys += QByteArray("\"SOFTWARE\\\\ZEP Norimatics\\\\") + i.control + (i.instance > 1 ? number : "")
            + "\\\\1\\\\ControlApp\": { \"MainDir\": \"C:\\\\Reader" + number + "\", \"Version\": \"" + i.version
            + "\", \"USER\": \"Operator1\", \"USERPATH\": \"C:\\\\Users\\\\Operator1\\\\Data\", "
              "\"UserRoot\": \"C:\\\\Users\\\\Operator1\", \"AUTOOPENTESTRUNNO\": "
            + QByteArray::number(autoOpen) + " },\n";
        // Registration is per control name, not per instance: two Halvar entries must give one
        // registered key, as a JSON object should not repeat a name.
        if (!registered.contains(i.control))
            registered << i.control;
    }
    // These entries all end in a comma. The EvalApp key that follows closes the list without one,
    // so the JSON stays valid even with no readers at all.
    for (const QByteArray& control : registered)
        keys += "\"SOFTWARE\\\\ZEP Norimatics\\\\Kivo\\\\1\\\\RegisteredReaders\\\\" + control
            + "\": { \"Version\": \"5.00\" },\n";
    return "{ \"format\": \"kivo-registry/1\", \"keys\": {\n" + keys
        + "\"SOFTWARE\\\\ZEP Norimatics\\\\Kivo\\\\1\\\\EvalApp\": { \"MainDir\": \"C:\\\\Program\" } } }";
}

// The user store of the reader software as the starter meets it: these names exist, every user execute-only.
class KnownUsers : public IUserManager {
public:
    // Names must be in capitals here, because the lookup converts the requested name to capitals
    // first.
    QStringList Known {QStringLiteral("OPERATOR1")};
    QStringList Calls;
    TUser User;

    // The registry route ends in SetExternalUser and so leaves two entries in Calls, "registry
    // HA1" and then "external ...". A user from the command line leaves only the second kind,
    // which is how a test tells the routes apart. If the settings cannot be read, SetExternalUser
    // is not called.
    bool LoadUserFromRegistry(const QString& code, int instance) override
    {
        Calls << QStringLiteral("registry %1%2").arg(code).arg(instance);
        QString user, path, root;
        bool executeOnly = false;
        return ReadReaderUserSettings(code, instance, user, path, root, executeOnly)
            && SetExternalUser(user, path, root);
    }
    const TUser* GetUser() const override { return &User; }
    // Login and SetUser refuse, so a start can succeed only through the registry or an external
    // user.
    bool Login() override { return false; }
    bool SetUser(const QString&, const QString&, const QString&, int) override { return false; }
    bool SetExternalUser(const QString& name, const QString& dataPath, const QString& userPath) override
    {
        Calls << QStringLiteral("external ") + name + QLatin1Char(' ') + dataPath;
        // The call is already recorded at this point; an unknown name leaves the current user
        // untouched.
        if (!Known.contains(name.toUpper()))
            return false;
        User.SetUserData(name, dataPath, userPath, true);
        return true;
    }
};

// Holds the fakes and all starters of a test. Windows and main window are shared by these
// starters, so their call lists add up until a test clears them.
class AppStarterTest : public ProgramInstallationFixture {
protected:
    void SetUp() override
    {
        ProgramInstallationFixture::SetUp();
        // Gives the folder owner-only rights before a starter creates its mutex there.
        QFile::setPermissions(runtime.Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        InstallDALInterface(&dal);
        // The cast relies on the fake window factory creating a RecordingMainWindow. The list is
        // cleared afterwards so that this creation does not show up in what the tests compare.
        main = static_cast<RecordingMainWindow*>(windows.CreateMainWindow());
        windows.Calls.clear();
    }
    void TearDown() override
    {
        // The starters go first, since they refer to the windows and hold the mutexes. Only then
        // are the global data layer and the settings taken away.
        starters.clear();
        // The fake is a member of the fixture, so the global pointer must be cleared before the
        // fixture is destroyed.
        InstallDALInterface(nullptr);
        SettingsManagerInstance().Release();
        ResetApplicationTerminating();
        ResetProgramState();
        ReaderDisplayName.clear();
        ProgramInstallationFixture::TearDown();
    }
    // The installed readers; the registry is read again.
    void writeRegistry(const QByteArray& json)
    {
        dir.WriteFile(QStringLiteral("registry.json"), json);
        // Loading has to succeed even for the cut-off JSON of the "unreadable list" case; that
        // error shows only when the starter reads the readers. A failed assertion leaves only this
        // helper, and the test goes on.
        ASSERT_TRUE(InstallationRoot().load(dir.Path()));
        // The closing backslash is part of the value: the tests expect ConfigDir to be
        // C:\Program\Config\Halvar\.
        MainDir = QStringLiteral("C:\\Program\\");
    }
    // The fixture owns the starter. The vector holds pointers, so a returned reference stays valid
    // when more starters are added, until starters is cleared. Several can live side by side and
    // keep their mutexes.
    TAppStarter& newStarter()
    {
        starters.push_back(std::make_unique<TAppStarter>(
            windows, main, [this] { ++started; }, ManualLockTimers(nullptr)));
        return *starters.back();
    }
    // Gives an empty text when no box was shown, so a failed comparison prints a difference
    // instead of reading a box that does not exist.
    QString lastBox() const { return boxes.Count() ? boxes.Last().Caption + " | " + boxes.Last().Text : QString(); }

    TempDir runtime;
    // Declared after the folder whose path it uses, so the variable is set back before the folder
    // is removed.
    ScopedEnv runtimeEnv {"KIVO_RUNTIME_DIR", QFile::encodeName(runtime.Path())};
    FakeDALInterface dal;
    KnownUsers users;
    TScopedInstall<IUserManager> usersInstall {UserManagerInstance(), &users};
    RecordingStartupWindows windows;
    RecordingMainWindow* main = nullptr;
    std::vector<std::unique_ptr<TAppStarter>> starters;
    // Counts the start callback over all starters of a test, so a loop has to set it back or allow
    // for earlier starts.
    int started = 0;
};

// The closing sentence shared by the boxes for a reader that is not registered or has a bad ID in
// the list.
const QString kSetupHint = QStringLiteral("Please run setup to install and register the reader");

} // namespace

TEST_F(AppStarterTest, TheOneInstalledReaderStartsWithoutAWindow)
{
    writeRegistry(readerRegistry({{"Halvar", 1, "5.20"}}));
    TAppStarter& starter = newStarter();
    EXPECT_TRUE(starter.SelectReader());
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(ApplicationTerminating());
    // There is no "selection" entry: with one reader the choice is made without showing the
    // window.
    EXPECT_EQ(windows.Calls, QStringList({"start window", "hide selection"}));
    EXPECT_EQ(main->Calls, QStringList({"hooks", "show"}));
    EXPECT_EQ(users.Calls, QStringList({"registry HA1", "external Operator1 C:\\Users\\Operator1\\Data"}));
    EXPECT_EQ(boxes.Count(), 0) << lastBox().toStdString();

    EXPECT_EQ(ReaderDisplayName, "Halvar");
    EXPECT_EQ(ReaderShortId, "HA");
    EXPECT_EQ(ReaderInstance, 1);
    EXPECT_EQ(ReaderVersionText, "5.20");
    // The configuration folder comes from the program's MainDir and the reader's name, while the
    // control software folder below comes from the reader's own registry entry, with a backslash
    // added.
    EXPECT_EQ(ConfigDir, "C:\\Program\\Config\\Halvar\\");
    EXPECT_EQ(ControlSoftwareDir, "C:\\Reader1\\");
    EXPECT_EQ(GetReaderLibraryDir(), "C:\\Reader1\\ExeDLL\\");
    ASSERT_NE(starter.InstanceMutex(), nullptr);
    // The name is a fixed beginning followed by the short ID and the instance, here HA and 1.
    EXPECT_EQ(starter.InstanceMutex()->name(), "AlreadyRunKIVOHA1");
    EXPECT_TRUE(starter.AutoLock().AutoLockOn());
}

// A reader of version 4.90 must end in the same box as an empty list, because it is left out of
// the choice. A list that cannot be read has a box of its own.
TEST_F(AppStarterTest, WithoutAReaderToChooseTheStartEndsAfterABox)
{
    const struct {
        const char* what;
        QByteArray registry;
        QString box;
    } cases[] = {
        {"no reader", readerRegistry({}),
            "Finding Reader Error | No ZEP Reader registered! Please run setup to install and register a reader"},
        {"too old a reader", readerRegistry({{"Halvar", 1, "4.90"}}),
            "Finding Reader Error | No ZEP Reader registered! Please run setup to install and register a reader"},
        {"unreadable list", "{ \"format\": \"kivo-registry/1\", \"keys\": { ",
            "Finding Reader Error | Error reading ZEP Reader list! Please run setup to install and register a reader "
            "or call support"},
    };
    for (const auto& c : cases) {
        writeRegistry(c.registry);
        TAppStarter& starter = newStarter();
        EXPECT_FALSE(starter.SelectReader()) << c.what;
        EXPECT_EQ(lastBox(), c.box) << c.what;
        EXPECT_EQ(boxes.Last().Icon, ICON_STOP) << c.what;
        EXPECT_TRUE(ApplicationTerminating()) << c.what;
        // The start ends before either the start window or the selection window is asked for.
        EXPECT_EQ(windows.Calls, QStringList()) << c.what;
        EXPECT_EQ(started, 0) << c.what;
        // The flag is global. Left set, it would let the next case pass its termination check
        // without the starter having done anything.
        ResetApplicationTerminating();
    }
}

TEST_F(AppStarterTest, TwoReadersWaitForTheSelectionWindow)
{
    writeRegistry(readerRegistry({{"Halvar", 1, "5.20"}, {"Halvar", 2, "5.30"}}));
    // Row 1 is the second reader, as rows count from 0; -1 stands for closing the window without a
    // choice.
    for (const int row : {1, -1}) {
        SCOPED_TRACE(row);
        windows.Calls.clear();
        main->Calls.clear();
        started = 0;
        TAppStarter& starter = newStarter();
        // True although no reader runs yet: the start goes on later, when the selection window
        // closes.
        EXPECT_TRUE(starter.SelectReader());
        EXPECT_EQ(windows.Calls, QStringList({"selection"}));
        ASSERT_NE(windows.Selection(), nullptr);
        EXPECT_EQ(windows.Selection()->GetReaderCount(), 2);
        EXPECT_EQ(started, 0);

        windows.CloseSelection(row);
        if (row == 1) {
            EXPECT_EQ(started, 1);
            // Row 1 leads to the second entry, so both the instance and the version must come from
            // it.
            EXPECT_EQ(ReaderInstance, 2);
            EXPECT_EQ(ReaderVersionText, "5.30");
            EXPECT_EQ(main->Calls, QStringList({"hooks", "show"}));
        } else {
            // Cancel, however the window was closed: no reader starts.
            EXPECT_EQ(started, 0);
            EXPECT_TRUE(ApplicationTerminating());
            EXPECT_EQ(windows.Calls, QStringList({"selection", "hide selection"}));
            EXPECT_EQ(main->Calls, QStringList());
        }
        // Ends this pass's starter, and with it any mutex it took, before the next one is made.
        starters.clear();
    }
}

TEST_F(AppStarterTest, CommandLineReaderIdsThatNameNoInstalledReader)
{
    writeRegistry(readerRegistry({{"Halvar", 1, "5.20"}}));
    // The first two IDs are well formed but match no installed reader, so their box adds the setup
    // hint. The others break the pattern of letters followed by a number that fits in a byte, and
    // are called invalid.
    const struct {
        const char* id;
        QString box;
    } cases[] = {
        {"HA9", "Reading registered Readers... | Reader with shortID \"HA9\" not registered!\r" + kSetupHint},
        {"QU1", "Reading registered Readers... | Reader with shortID \"QU1\" not registered!\r" + kSetupHint},
        {"1HA", "Reading registered Readers... | Reader shortID \"1HA\" invalid!"},
        {"HA1x", "Reading registered Readers... | Reader shortID \"HA1x\" invalid!"},
        // One byte holds the reader number; 257 would otherwise wrap round to reader 1.
        {"HA256", "Reading registered Readers... | Reader shortID \"HA256\" invalid!"},
        {"HA257", "Reading registered Readers... | Reader shortID \"HA257\" invalid!"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(newStarter().StartWithReader(c.id, QString(), QString(), QString())) << c.id;
        EXPECT_EQ(lastBox(), c.box) << c.id;
        EXPECT_TRUE(ApplicationTerminating()) << c.id;
        EXPECT_EQ(started, 0) << c.id;
        EXPECT_EQ(main->Calls, QStringList()) << c.id;
        ResetApplicationTerminating();
    }
    // Letters in any case name the reader.
    EXPECT_TRUE(newStarter().StartWithReader("ha1", QString(), QString(), QString()));
    // The short ID is kept in capitals even when it was typed as "ha1".
    EXPECT_EQ(ReaderShortId, "HA");
}

TEST_F(AppStarterTest, AListedReaderWhoseNumberDoesNotFitAByteIsASyntaxError)
{
    writeRegistry(readerRegistry({{"Halvar", 1, "5.20"}}));
    TAppStarter& starter = newStarter();
    // The list is already filled once the starter exists, so its one reader can be copied, given a
    // number too large and put back. SelectReader must work on this changed list; reading the
    // registry again would bring back instance 1.
    TReaderType reader = starter.Readers().Readers().front();
    reader.Instance = 256;
    starter.Readers().SetReaders({reader});
    // SelectReader returns true even though the start fails, so here the failure can be seen only
    // in the box, the termination flag and the start count.
    EXPECT_TRUE(starter.SelectReader());
    EXPECT_EQ(lastBox(), "Searching Reader... | Reader ShortID \"HA256\" syntax error!\r" + kSetupHint);
    EXPECT_TRUE(ApplicationTerminating());
    // The number is checked before the configuration folder is set and before a mutex is taken.
    EXPECT_EQ(ConfigDir, QString());
    EXPECT_EQ(starter.InstanceMutex(), nullptr);
    EXPECT_EQ(started, 0);
}

// Both starters stay alive, so the first still holds its mutex when the second starts. The second
// adds 1 to the taken name, turning HA1 into HA11, and starts all the same.
TEST_F(AppStarterTest, ASecondInstanceOfTheReaderTakesTheNextMutexName)
{
    writeRegistry(readerRegistry({{"Halvar", 1, "5.20"}}));
    TAppStarter& first = newStarter();
    TAppStarter& second = newStarter();
    ASSERT_TRUE(first.StartWithReader("HA1", QString(), QString(), QString()));
    ASSERT_TRUE(second.StartWithReader("HA1", QString(), QString(), QString()));
    EXPECT_EQ(first.InstanceMutex()->name(), "AlreadyRunKIVOHA1");
    EXPECT_EQ(second.InstanceMutex()->name(), "AlreadyRunKIVOHA11");
    EXPECT_EQ(started, 2);
}

TEST_F(AppStarterTest, TheInstanceMutexFailsAfterItsLastNameOrWithoutARuntimeFolder)
{
    std::vector<std::unique_ptr<TNamedMutex>> held;
    QString name;
    int error = 0;
    // With a limit of three names, the rounds take the endings HA1, HA11 and HA12. The vector
    // keeps all of them held.
    for (int i = 0; i < 3; ++i) {
        held.push_back(TakeInstanceMutex("HA", 1, 3, &name, &error));
        ASSERT_NE(held.back(), nullptr);
    }
    EXPECT_EQ(held.back()->name(), "AlreadyRunKIVOHA12");
    // All three names are taken, so the fourth call gives null. It still reports the last name it
    // tried and the error, which a caller needs for its message.
    EXPECT_EQ(TakeInstanceMutex("HA", 1, 3, &name, &error), nullptr);
    EXPECT_EQ(name, "AlreadyRunKIVOHA12");
    EXPECT_EQ(error, EEXIST);

    // A runtime folder that is a file: no mutex can be made, the start stops with the box.
    writeRegistry(readerRegistry({{"Halvar", 1, "5.20"}}));
    const QString notAFolder = runtime.FilePath(QStringLiteral("not-a-folder"));
    runtime.WriteFile(QStringLiteral("not-a-folder"), "x");
    // Replaces the fixture's folder until the end of this test, when the former value comes back.
    ScopedEnv brokenRuntime {"KIVO_RUNTIME_DIR", QFile::encodeName(notAFolder)};
    EXPECT_FALSE(newStarter().StartWithReader("HA1", QString(), QString(), QString()));
    EXPECT_EQ(boxes.Last().Caption, "Creating Mutex...");
    // The error number in the middle is left out of the comparison; only the text before and after
    // it is fixed.
    EXPECT_TRUE(boxes.Last().Text.startsWith("Unknown error starting Kivo!\rMutex creation failed! Error No.: "))
        << boxes.Last().Text.toStdString();
    // The first name is reported, so this error stops the search at once. Only a name that is
    // already taken leads on to the next one.
    EXPECT_TRUE(boxes.Last().Text.endsWith("\rMutexName: AlreadyRunKIVOHA1")) << boxes.Last().Text.toStdString();
    EXPECT_TRUE(ApplicationTerminating());
    EXPECT_EQ(ConfigDir, QString());
    EXPECT_EQ(main->Calls, QStringList());
}

TEST_F(AppStarterTest, TheTestRunToOpenComesFromTheCommandLineElseFromTheRegistry)
{
    // Holds runs 3 and 12 so that "-1", the highest number, has the definite answer 12.
    InMemoryTestRunManager runs;
    TScopedInstall<ITestRunManager> runsInstall {TestRunManagerInstance(), &runs};
    runs.Add(3, TestRunBuilder(6).Build());
    runs.Add(12, TestRunBuilder(6).Build());
    const QString path = QStringLiteral("C:\\Users\\Operator1");
    // A number from the registry counts only when the command line gives no test run text. Any
    // text, even "abc" or "0", switches it off. Runs 4 and 7 do not exist in the manager, yet
    // "load 4" and "load 7" are expected, so the starter passes a number on without looking it up.
    const struct {
        const char* what;
        int registry; // AUTOOPENTESTRUNNO
        QString user;
        QString testRun;
        bool recent;
        QStringList calls;
    } cases[] = {
        {"registry", 4, {}, {}, false, {"hooks", "show", "load 4"}},
        {"registry with a command-line user", 4, "OPERATOR1", {}, false, {"hooks", "show", "load 4"}},
        {"registry 0", 0, {}, {}, false, {"hooks", "show"}},
        {"command line", 4, "OPERATOR1", "7", false, {"hooks", "show", "load 7"}},
        {"highest number", 4, "OPERATOR1", "-1", false, {"hooks", "show", "load 12"}},
        {"first recent run", 4, "OPERATOR1", "-2", true, {"hooks", "show", "recent"}},
        {"no recent run", 4, "OPERATOR1", "-2", false, {"hooks", "show", "recent (none)"}},
        {"text suppresses the registry", 4, "OPERATOR1", "abc", false, {"hooks", "show"}},
        {"0 suppresses the registry", 4, "OPERATOR1", "0", false, {"hooks", "show"}},
        {"-5 opens nothing", 4, "OPERATOR1", "-5", false, {"hooks", "show"}},
    };
    for (const auto& c : cases) {
        writeRegistry(readerRegistry({{"Halvar", 1, "5.20"}}, c.registry));
        main->Calls.clear();
        main->HasRecentTestRuns = c.recent;
        // Cleared for each case because the check below looks at the first entry only.
        users.Calls.clear();
        EXPECT_TRUE(newStarter().StartWithReader("HA1", c.user, c.user.isEmpty() ? QString() : path, c.testRun))
            << c.what;
        EXPECT_EQ(main->Calls, c.calls) << c.what;
        // A command-line user is taken without the registry's.
        EXPECT_EQ(users.Calls.first().startsWith("registry"), c.user.isEmpty()) << c.what;
        // Frees the instance mutex. Otherwise each case would leave one more name taken and the
        // next starter would have to move on to another.
        starters.clear();
    }
}
