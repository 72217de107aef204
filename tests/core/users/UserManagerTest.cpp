// The user manager on a fake login service: who gets full rights, and what leaves the current user in place.
#include "core/users/UserManager.h"
#include "core/GlobalPaths.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/users/LoginService.h"
#include "platform/InstallationRoot.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

#include <map>

using namespace kivo;

namespace {

// The reader software's registry entry names Operator1, who is marked as having full rights there.
const char kUserRegistry[] = R"({ "format": "kivo-registry/1", "keys": {
  "SOFTWARE\\ZEP Norimatics\\Halvar\\1\\ControlApp": {
      "MainDir": "C:\\Reader", "Version": "5.20", "USER": "Operator1%B5PQ",
      "USERPATH": "C:\\Users\\Operator1\\Data", "UserRoot": "C:\\Users\\Operator1", "ExecuteOnlyUser": false },
  "SOFTWARE\\ZEP Norimatics\\Halvar\\2\\ControlApp": { "MainDir": "C:\\Reader", "Version": "5.20" } } })";

// Login service with answers set by the test. It records the reader numbers and user names it is
// asked about, and fills the output arguments even when it reports failure, so a caller that
// ignores the return value would take a user it must refuse.
class FakeLoginService : public ILoginService {
public:
    bool LoginUser(QString& userName, QString& userPath, int readerNumber) override
    {
        readers.push_back(readerNumber);
        userName = loginName;
        userPath = loginPath;
        return loginRuns;
    }
    bool UserExists(const QString& name, bool& exists, bool& manage) override
    {
        asked.push_back(name);
        const auto it = store.find(name);
        // An entry can be present and still count as missing: Disabled1 has false as its first
        // value. manage is true only for a user who exists.
        exists = it != store.end() && it->second.first;
        manage = exists && it->second.second;
        return storeReachable;
    }
    QString LastError() const override { return QStringLiteral("Login Dll not found or wrong!"); }

    QString loginName, loginPath;
    bool loginRuns = true;
    bool storeReachable = true;
    std::map<QString, std::pair<bool, bool>> store {{QStringLiteral("Operator1"), {true, true}},
        {QStringLiteral("Guest1"), {true, false}}, {QStringLiteral("Disabled1"), {false, false}}};
    std::vector<int> readers;
    QStringList asked;
};

// Fixture with a registry file in a temporary folder, a fake login service and recorded message
// boxes and errors. The installation root and the global paths outlive a test, so SetUp prepares
// them afresh and TearDown resets them before the folder goes.
class UserManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.WriteFile(QStringLiteral("registry.json"), kUserRegistry);
        ASSERT_TRUE(InstallationRoot().load(dir.Path()));
        ResetGlobalPaths();
    }
    void TearDown() override
    {
        ResetGlobalPaths();
        InstallationRoot().clear();
    }
    // The current user as "name|data path|user path|x" (x: execute-only) or "…|full".
    QString current() const
    {
        const TUser* u = users.GetUser();
        return u->Name + '|' + u->DataPath + '|' + u->UserPath + '|'
            + (u->IsExecuteOnly() ? QStringLiteral("x") : QStringLiteral("full"));
    }

    test::TempDir dir;
    FakeLoginService login;
    // Declared after login because members are destroyed in reverse order: the service is
    // uninstalled while the object it points to still exists.
    TScopedInstall<ILoginService> installed {LoginServiceInstance(), &login};
    ScopedScriptedMessageBoxes boxes;
    test::ScopedRecordingErrors errors;
    TUserManager users;
};

const QString kData = QStringLiteral("C:\\Users\\Operator1\\Data");
const QString kUser = QStringLiteral("C:\\Users\\Operator1");

} // namespace

// Each row tries to replace a former user. Mode 0 gives full rights; mode 1 gives execute-only and
// keeps the name as passed, code included. Mode -1 strips the code and judges it: 5ADU is right
// for Reviewer1, a wrong, short or overlong code gives execute-only, and a name without a code
// gets full rights.
TEST_F(UserManagerTest, SetUserStoresPathsWithOneDelimiterAndDecidesRightsByMode)
{
    struct Case {
        const char* name;
        QString dataPath;
        int mode;
        const char* expected; // empty: refused, the former user stays
    };
    // 5ADUX fails although its first four characters are right, and 5ADU fails for reviewer1, so
    // the case of the name counts. A name that is only a code and a data path that is only a
    // delimiter are refused.
    const Case cases[] = {
        {"Operator1", kData, 0, "Operator1|C:\\Users\\Operator1\\Data\\|C:\\Users\\Operator1\\|full"},
        {"Operator1", kData + '\\', 0, "Operator1|C:\\Users\\Operator1\\Data\\|C:\\Users\\Operator1\\|full"},
        {"Guest1%ZZZZ", kData, 1, "Guest1%ZZZZ|C:\\Users\\Operator1\\Data\\|C:\\Users\\Operator1\\|x"},
        {"Reviewer1%5ADU", kData, 1, "Reviewer1%5ADU|C:\\Users\\Operator1\\Data\\|C:\\Users\\Operator1\\|x"},
        {"Reviewer1%5ADU", kData, -1, "Reviewer1|C:\\Users\\Operator1\\Data\\|C:\\Users\\Operator1\\|full"},
        {"Reviewer1%5ADX", kData, -1, "Reviewer1|C:\\Users\\Operator1\\Data\\|C:\\Users\\Operator1\\|x"},
        {"Reviewer1%5AD", kData, -1, "Reviewer1|C:\\Users\\Operator1\\Data\\|C:\\Users\\Operator1\\|x"},
        {"Reviewer1%5ADUX", kData, -1, "Reviewer1|C:\\Users\\Operator1\\Data\\|C:\\Users\\Operator1\\|x"},
        {"reviewer1%5ADU", kData, -1, "reviewer1|C:\\Users\\Operator1\\Data\\|C:\\Users\\Operator1\\|x"},
        {"Reviewer1", kData, -1, "Reviewer1|C:\\Users\\Operator1\\Data\\|C:\\Users\\Operator1\\|full"},
        {"", kData, 0, ""},
        {"%5ADU", kData, -1, ""},
        {"Operator1", QStringLiteral("\\"), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" mode ") + std::to_string(c.mode));
        ResetGlobalPaths();
        ASSERT_TRUE(users.SetUser(QStringLiteral("Former"), QStringLiteral("C:\\F\\Data"), QStringLiteral("C:\\F"), 1));
        const QString before = current();
        // Set only now, because the SetUser call for Former fills an unset ExportDir itself.
        ExportDir = QStringLiteral("C:\\Export");
        const bool set = users.SetUser(QLatin1String(c.name), c.dataPath, kUser, c.mode);
        EXPECT_EQ(set, *c.expected != 0);
        EXPECT_EQ(current(), set ? QLatin1String(c.expected) : before);
        EXPECT_EQ(ExportDir, QStringLiteral("C:\\Export")); // an export folder once set stays
    }
    // With the global paths reset, ExportDir is unset again and SetUser fills it with the user
    // path plus Report.
    ResetGlobalPaths();
    ASSERT_TRUE(users.SetUser(QStringLiteral("Operator1"), kData, kUser + '\\', 0));
    EXPECT_EQ(ExportDir, QStringLiteral("C:\\Users\\Operator1\\Report"));
    EXPECT_EQ(GetPathByKey(QStringLiteral("User")), kData + '\\');
    EXPECT_EQ(GetPathByKey(QStringLiteral("UserName")), QStringLiteral("Operator1"));
    EXPECT_EQ(GetPathByKey(QStringLiteral("OrgUser")), kUser + '\\');
}

// SplitUserCode returns at most four characters after the percent sign, StripUserCode cuts the
// name at the first one, and AccessCode computes the code that fits a name. IsAccessCodeValid
// wants the whole rest to match: B5PQ% fails for Operator1 although its first four characters are
// right.
TEST(UserCodes, SplitStripAndCheckTheAccessCode)
{
    EXPECT_EQ(TUserManager::SplitUserCode(QStringLiteral("Reviewer1%5ADUXY")), QStringLiteral("5ADU"));
    EXPECT_EQ(TUserManager::SplitUserCode(QStringLiteral("Reviewer1%5A")), QStringLiteral("5A"));
    EXPECT_EQ(TUserManager::SplitUserCode(QStringLiteral("Reviewer1")), QString());
    EXPECT_EQ(TUserManager::StripUserCode(QStringLiteral("Reviewer1%5ADU%X")), QStringLiteral("Reviewer1"));
    EXPECT_EQ(TUserManager::StripUserCode(QStringLiteral("Reviewer1")), QStringLiteral("Reviewer1"));
    EXPECT_EQ(TUserManager::AccessCode(QStringLiteral("Reviewer1")), QStringLiteral("5ADU"));
    EXPECT_TRUE(TUserManager::IsAccessCodeValid(QStringLiteral("Operator1%B5PQ")));
    EXPECT_FALSE(TUserManager::IsAccessCodeValid(QStringLiteral("Operator1%B5PQ%")));
    EXPECT_FALSE(TUserManager::IsAccessCodeValid(QStringLiteral("Operator1")));
}

TEST_F(UserManagerTest, UsersFromTheRegistryOrTheCommandLineAreExecuteOnlyUntilTheyLogIn)
{
    // The registry marks Operator1 as a user with full rights and adds the right access code: neither counts.
    ASSERT_TRUE(users.LoadUserFromRegistry(QStringLiteral("HA"), 1));
    // The registry value is Operator1%B5PQ; the code is cut off before the store is asked and
    // gives no full rights.
    EXPECT_EQ(current(), QStringLiteral("Operator1|C:\\Users\\Operator1\\Data\\|C:\\Users\\Operator1\\|x"));
    EXPECT_EQ(login.asked, QStringList {QStringLiteral("Operator1")});
    EXPECT_FALSE(users.LoadUserFromRegistry(QStringLiteral("HA"), 2)); // no user stored there
    EXPECT_EQ(login.asked.size(), 1);

    struct Case {
        const char* name;
        bool set;
    };
    for (const Case c :
        {Case {"Operator1%B5PQ", true}, {"Guest1", true}, {"Disabled1", false}, {"Nobody", false}, {"%B5PQ", false}}) {
        SCOPED_TRACE(c.name);
        // Former is execute-only too, so the check of rights below holds for taken and refused
        // names alike.
        ASSERT_TRUE(users.SetUser(QStringLiteral("Former"), QStringLiteral("C:\\F\\Data"), QStringLiteral("C:\\F"), 1));
        EXPECT_EQ(users.SetExternalUser(QLatin1String(c.name), kData, kUser), c.set);
        EXPECT_EQ(users.GetUser()->Name, c.set ? TUserManager::StripUserCode(QLatin1String(c.name)) : "Former");
        EXPECT_TRUE(users.GetUser()->IsExecuteOnly());
    }

    // Without an answer of the user store (no library, no routine, a failing one) nobody is taken.
    login.storeReachable = false;
    // The fake still reports Operator1 as existing here; only the return value says that the
    // answer doesn't count.
    EXPECT_FALSE(users.SetExternalUser(QStringLiteral("Operator1"), kData, kUser));
    {
        TScopedInstall<ILoginService> none(LoginServiceInstance(), nullptr);
        EXPECT_FALSE(users.LoadUserFromRegistry(QStringLiteral("HA"), 1));
    }
    EXPECT_EQ(users.GetUser()->Name, QStringLiteral("Former"));

    // Full rights come through the login.
    login.loginName = QStringLiteral("Operator1%B5PQ");
    login.loginPath = kUser;
    // Login passes ReaderInstance on as the reader number, which the fake records.
    ReaderInstance = 3;
    EXPECT_TRUE(users.Login());
    EXPECT_EQ(current(), QStringLiteral("Operator1|C:\\Users\\Operator1\\Data\\|C:\\Users\\Operator1\\|full"));
    EXPECT_EQ(login.readers, std::vector<int> {3});
}

// Login takes name and folder from the service and derives the data path by adding Data. Rights
// depend on the access code: Reviewer1 with the right code gets full rights without being in the
// fake's store, while Guest1 with a wrong code or none is execute-only. An empty name or folder
// keeps the former user without a message; a failing service shows a box.
TEST_F(UserManagerTest, LoginSetsTheLibrarysUserAndAFailedOneKeepsTheFormer)
{
    struct Case {
        const char* name;
        QString path;
        bool runs;
        const char* expected; // empty: refused, the former user stays
    };
    const Case cases[] = {
        {"Reviewer1%5ADU", kUser, true, "Reviewer1|C:\\Users\\Operator1\\Data\\|C:\\Users\\Operator1\\|full"},
        {"Guest1", kUser + '\\', true, "Guest1|C:\\Users\\Operator1\\Data\\|C:\\Users\\Operator1\\|x"},
        {"Guest1%ZZZZ", kUser, true, "Guest1|C:\\Users\\Operator1\\Data\\|C:\\Users\\Operator1\\|x"},
        {"", "", true, ""}, // cancelled or refused
        {"Guest1", "", true, ""}, // no folder: never "\Data"
        {"", "", false, ""}, // the library failed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        // Former has full rights here, so a failed login that lowered them would show up in the
        // comparison.
        ASSERT_TRUE(users.SetUser(QStringLiteral("Former"), QStringLiteral("C:\\F\\Data"), QStringLiteral("C:\\F"), 0));
        const QString before = current();
        login.loginName = QLatin1String(c.name);
        login.loginPath = c.path;
        login.loginRuns = c.runs;
        EXPECT_EQ(users.Login(), *c.expected != 0);
        EXPECT_EQ(current(), *c.expected ? QLatin1String(c.expected) : before);
        EXPECT_EQ(boxes.Count(), c.runs ? 0 : 1);
    }
    // This box comes from the last row, the only one with a failing library. Clear runs at the
    // start of each row, so a row added after it would remove the box.
    const ScriptedMessageBoxHandler::Record box = boxes.Last();
    EXPECT_EQ(box.Caption, QStringLiteral("User login"));
    EXPECT_EQ(box.Text, QStringLiteral("Login Dll not found or wrong!\rPlease contact support!"));
    EXPECT_EQ(box.Icon, ICON_STOP);

    TScopedInstall<ILoginService> none(LoginServiceInstance(), nullptr);
    EXPECT_FALSE(users.Login());
    // One box from the last row and one for the missing service.
    EXPECT_EQ(boxes.Count(), 2);
    EXPECT_EQ(users.GetUser()->Name, QStringLiteral("Former"));
}
