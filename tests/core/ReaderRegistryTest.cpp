#include "core/ReaderRegistry.h"
#include "platform/InstallationRoot.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Installations of several reader types: which of them are offered depends on the registered versions.
const char kRegistry[] = R"({ "format": "kivo-registry/1", "keys": {
  "SOFTWARE\\ZEP Norimatics\\Quendo\\1\\ControlApp": { "MainDir": "C:\\Q", "Version": "2.30" },
  "SOFTWARE\\ZEP Norimatics\\Halvar\\1\\ControlApp": {
      "MainDir": "C:\\Reader", "Version": "5.20", "USER": "Operator1",
      "USERPATH": "C:\\Users\\Operator1\\Data", "UserRoot": "C:\\Users\\Operator1",
      "ExecuteOnlyUser": true, "AUTOOPENTESTRUNNO": 7 },
  "SOFTWARE\\ZEP Norimatics\\Halvar2\\Backup\\ControlApp": { "MainDir": "C:\\Wrong", "Version": "9.99" },
  "SOFTWARE\\ZEP Norimatics\\Halvar2\\3\\ControlApp": {
      "MainDir": "C:\\Reader2\\", "Version": "5.00", "USER": "Guest1", "USERPATH": "C:\\G",
      "AUTOOPENTESTRUNNO": "12" },
  "SOFTWARE\\ZEP Norimatics\\Halvar3\\1\\ControlApp": { "MainDir": "C:\\Reader3", "Version": "5.x" },
  "SOFTWARE\\ZEP Norimatics\\Tellan\\1\\ControlApp": { "MainDir": "C:\\T", "Version": "9.00" },
  "SOFTWARE\\ZEP Norimatics\\Corvin\\1\\ControlApp": { "MainDir": "C:\\C1", "Version": "2.1.3" },
  "SOFTWARE\\ZEP Norimatics\\Corvin2\\1\\ControlApp": { "MainDir": "C:\\C2", "Version": "3.05" },
  "SOFTWARE\\ZEP Norimatics\\Corvin3\\1\\ControlApp": { "MainDir": "C:\\C3", "Version": "2.05" },
  "SOFTWARE\\ZEP Norimatics\\Kivo\\1\\RegisteredReaders\\QUENDO VIXA": { "Version": "3.00" },
  "SOFTWARE\\ZEP Norimatics\\Kivo\\1\\RegisteredReaders\\Halvar": { "Version": "5.00" },
  "SOFTWARE\\ZEP Norimatics\\Kivo\\1\\RegisteredReaders\\Quendo": { "Version": "2.00" },
  "SOFTWARE\\ZEP Norimatics\\Kivo\\1\\RegisteredReaders\\Corvin": { "Version": "2.10" },
  "SOFTWARE\\ZEP Norimatics\\Kivo\\1\\EvalApp": { "MainDir": "C:\\Program" } } })";

class ReaderRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.WriteFile(QStringLiteral("registry.json"), kRegistry);
        ASSERT_TRUE(InstallationRoot().load(dir.Path()));
    }
    void TearDown() override { InstallationRoot().clear(); }
    test::TempDir dir;
};

} // namespace

TEST(ReaderTypes, TablesByTypeIndex)
{
    const char* codes[] = {"TD", "CN", "TL", "VP", "QU", "L2", "HA", "QU"};
    for (int i = 2; i <= 9; ++i)
        EXPECT_EQ(GetReaderCodeOfType(i), QLatin1String(codes[i - 2])) << i;
    EXPECT_TRUE(GetReaderCodeOfType(1).isEmpty());
    EXPECT_TRUE(GetReaderCodeOfType(10).isEmpty());
    EXPECT_EQ(ReaderTypeIndexOfCode(QStringLiteral("QU")), 6);
    EXPECT_EQ(ReaderTypeIndexOfCode(QStringLiteral("XX")), 0);
    EXPECT_EQ(GetControlSoftwareName(2), QStringLiteral("Turbiq"));
    EXPECT_EQ(GetRegisteredReaderName(2), QStringLiteral("Turbiq Dunmore"));
    EXPECT_TRUE(GetRegisteredReaderName(7).isEmpty());
    EXPECT_EQ(GetReaderDisplayName(5), QStringLiteral("Pernat"));
    EXPECT_EQ(GetReaderDisplayName(9), QStringLiteral("Quendo"));
    EXPECT_TRUE(IsExtendedReaderType(QStringLiteral("qu")));
    EXPECT_FALSE(IsExtendedReaderType(QStringLiteral("HA")));
    EXPECT_TRUE(IsReaderCodeQUOrHA(QStringLiteral("ha")));
    EXPECT_FALSE(IsReaderCodeQUOrHA(QStringLiteral("TL")));
}

TEST(ReaderTypes, VersionsAndShortIds)
{
    struct V {
        const char* text;
        bool ok;
        int major, minor;
    } versions[] = {
        {"5.20", true, 5, 20},
        {"5.2", true, 5, 2},
        {"10.05", true, 10, 5},
        {"2.1.3", false, 0, 0},
        {".5", false, 0, 0},
        {"5", false, 0, 0},
        {"x.10", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& v : versions) {
        int major = -1, minor = -1;
        EXPECT_EQ(ParseMajorMinorVersion(QLatin1String(v.text), major, minor), v.ok) << v.text;
        if (v.ok) {
            EXPECT_EQ(major, v.major) << v.text;
            EXPECT_EQ(minor, v.minor) << v.text;
        }
    }
    // (registered major, minor, major, minor): compared as one version, not number by number.
    EXPECT_FALSE(VersionAtLeast(2, 20, 2, 10));
    EXPECT_TRUE(VersionAtLeast(2, 10, 3, 5));
    EXPECT_TRUE(VersionAtLeast(2, 10, 3, 10));
    EXPECT_TRUE(VersionAtLeast(5, 0, 5, 0));
    EXPECT_FALSE(VersionAtLeast(5, 20, 4, 99));

    struct S {
        const char* id;
        bool ok;
        const char* letters;
        int number;
    } ids[] = {
        {"QU12", true, "QU", 12},
        {"QU01", true, "QU0", 1},
        {"QU", true, "QU", 1},
        {"HA1", true, "HA", 1},
        {"1QU", false, "", 0},
        {"QU1X", false, "", 0},
    };
    for (const auto& s : ids) {
        QString letters;
        int number = -1;
        EXPECT_EQ(SplitReaderShortId(QLatin1String(s.id), letters, number), s.ok) << s.id;
        if (s.ok) {
            EXPECT_EQ(letters, QLatin1String(s.letters)) << s.id;
            EXPECT_EQ(number, s.number) << s.id;
        }
    }
}

TEST_F(ReaderRegistryTest, InstalledReadersInTheirOrder)
{
    // Left out: Quendo for the type registered at 3.00 (its installation is 2.30), Halvar 3 ("5.x"), Corvin 1
    // ("2.1.3"), Corvin 3 (2.05 below 2.10), Tellan (not registered).
    const TReaderTypes readers = GetInstalledReaders();
    struct Expected {
        const char* code;
        int typeIndex;
        int instance;
        const char* name;
        const char* mainDir;
        int major, minor;
    } expected[] = {
        {"HA", 8, 1, "Halvar", "C:\\Reader\\", 5, 20}, {"HA", 8, 2, "Halvar", "C:\\Reader2\\", 5, 0},
        {"QU", 6, 1, "Quendo", "C:\\Q\\", 2, 30}, {"CN", 3, 2, "Corvin", "C:\\C2\\", 3, 5}, // 3.05 is newer than 2.10
    };
    ASSERT_EQ(readers.size(), std::size(expected));
    for (size_t i = 0; i < readers.size(); ++i) {
        const auto& r = readers[i];
        const auto& e = expected[i];
        EXPECT_EQ(r.Code, QLatin1String(e.code)) << i;
        EXPECT_EQ(r.TypeIndex, e.typeIndex) << i;
        EXPECT_EQ(r.Instance, e.instance) << i;
        EXPECT_EQ(r.Name, QLatin1String(e.name)) << i;
        EXPECT_EQ(r.DisplayName, QLatin1String(e.name)) << i;
        EXPECT_EQ(r.MainDir, QLatin1String(e.mainDir)) << i;
        EXPECT_EQ(r.MajorVersion, e.major) << i;
        EXPECT_EQ(r.MinorVersion, e.minor) << i;
    }
}

TEST_F(ReaderRegistryTest, InstancesAndTheirKeys)
{
    // Instance 1 is listed without a look at its version; others need one that parses.
    EXPECT_EQ(GetReaderInstances(QStringLiteral("HA")), (TIArray {1, 2}));
    EXPECT_EQ(GetReaderInstances(QStringLiteral("CN")), (TIArray {1, 2, 3}));
    EXPECT_TRUE(GetReaderInstances(QStringLiteral("L2")).empty());

    QString path;
    auto key = OpenControlAppKey(QStringLiteral("HA"), 2, &path);
    ASSERT_TRUE(key);
    EXPECT_EQ(path, QStringLiteral("\\SOFTWARE\\ZEP Norimatics\\Halvar2\\3\\ControlApp")); // not "Backup"
    EXPECT_FALSE(OpenControlAppKey(QStringLiteral("HA"), 4));
    EXPECT_FALSE(OpenControlAppKey(QStringLiteral("HA"), 0));
    EXPECT_FALSE(OpenControlAppKey(QStringLiteral("ZZ"), 1));

    int major = 0, minor = 0;
    EXPECT_TRUE(GetRegisteredReaderVersion(9, major, minor)); // name matched without regard to case
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 0);
    EXPECT_FALSE(GetRegisteredReaderVersion(4, major, minor));
    EXPECT_FALSE(GetRegisteredReaderVersion(7, major, minor));
}

TEST_F(ReaderRegistryTest, UserSettingsAutoOpenAndProgramFolder)
{
    QString user, path, root;
    bool executeOnly = false;
    ASSERT_TRUE(ReadReaderUserSettings(QStringLiteral("HA"), 1, user, path, root, executeOnly));
    EXPECT_EQ(user, QStringLiteral("Operator1"));
    EXPECT_EQ(path, QStringLiteral("C:\\Users\\Operator1\\Data"));
    EXPECT_EQ(root, QStringLiteral("C:\\Users\\Operator1"));
    EXPECT_TRUE(executeOnly);
    // Instance 2 lacks UserRoot: nothing is taken.
    EXPECT_FALSE(ReadReaderUserSettings(QStringLiteral("HA"), 2, user, path, root, executeOnly));
    EXPECT_TRUE(user.isEmpty() && path.isEmpty() && root.isEmpty());
    EXPECT_FALSE(executeOnly);

    EXPECT_EQ(ReadAutoOpenTestRunNo(QStringLiteral("HA"), 1), 7);
    EXPECT_EQ(ReadAutoOpenTestRunNo(QStringLiteral("HA"), 2), 0); // a text, not an integer
    EXPECT_EQ(ReadAutoOpenTestRunNo(QStringLiteral("TL"), 1), 0);

    EXPECT_EQ(GetEvalAppMainDir(QStringLiteral("D:\\x\\")), QStringLiteral("C:\\Program\\"));
    InstallationRoot().clear();
    EXPECT_EQ(GetEvalAppMainDir(QStringLiteral("D:\\x\\")), QStringLiteral("D:\\x\\"));
    EXPECT_TRUE(GetInstalledReaders().empty());
}

TEST_F(ReaderRegistryTest, UserAndAutoOpenRunAreReadAsTheReaderSoftwareChangedThem)
{
    QString user, path, root;
    bool executeOnly = false;
    ASSERT_TRUE(ReadReaderUserSettings(QStringLiteral("HA"), 1, user, path, root, executeOnly));
    QByteArray changed(kRegistry);
    changed.replace(R"("USER": "Operator1")", R"("USER": "Guest1")");
    changed.replace(R"("ExecuteOnlyUser": true, "AUTOOPENTESTRUNNO": 7)", R"("AUTOOPENTESTRUNNO": 9)");
    dir.WriteFile(QStringLiteral("registry.json"), changed);

    ASSERT_TRUE(ReadReaderUserSettings(QStringLiteral("HA"), 1, user, path, root, executeOnly));
    EXPECT_EQ(user, QStringLiteral("Guest1"));
    EXPECT_FALSE(executeOnly);
    EXPECT_EQ(ReadAutoOpenTestRunNo(QStringLiteral("HA"), 1), 9);
}
