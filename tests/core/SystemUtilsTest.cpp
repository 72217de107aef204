#include "core/SystemUtils.h"
#include "KivoVersion.h"
#include "core/GlobalPaths.h"
#include "platform/InstallationRoot.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// A 54-byte BMP header with the given horizontal and vertical pixels per metre.
QByteArray bmpHeader(qint32 horizontal, qint32 vertical)
{
    QByteArray b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<qint32>(horizontal, b.data() + 38);
    qToLittleEndian<qint32>(vertical, b.data() + 42);
    return b;
}

class SystemUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.WriteFile(QStringLiteral("kivo-root.ini"), "[Folders]\r\nDocuments=C:\\Users\\Op\\Documents\\\r\n");
        ASSERT_TRUE(InstallationRoot().load(dir.Path()));
        root = InstallationRoot().path();
    }
    void TearDown() override
    {
        ResetGlobalPaths();
        InstallationRoot().clear();
    }
    test::TempDir dir;
    QString root;
    test::ScopedRecordingErrors errors;
};

} // namespace

TEST(RoundToNiceValue, EasyAxisLimits)
{
    struct Case {
        bool up;
        double x;
        double expected;
    } cases[] = {
        {true, 123, 150},
        {false, 123, 100},
        {true, -123, -100},
        {false, -123, -150},
        {true, 0.0123, 0.015},
        {false, 97, 90},
        {true, 97, 100},
        {true, 25, 25},
        {true, 1.2e20, 1.2e20},
        {true, 0, 0},
        {true, 2147483647, 2147483647},
        {false, 15, 15},
        {true, 31, 40},
        {false, 31, 30},
        {false, 26, 25},
        {true, 1234567, 1500000},
        {false, 0.5, 0.5},
        {true, 0.00002, 0.00002},
        // A value with one significant digit is already easy.
        {true, 1, 1},
        {true, 5, 5},
        {true, 100, 100},
        // Powers of ten below one, and a value that shows as 1000 with 15 digits.
        {true, 0.001, 0.001},
        {true, 999.9999999999999, 1000},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundToNiceValue(c.up, c.x), c.expected) << (c.up ? "up " : "down ") << c.x;
    EXPECT_EQ(RoundToNiceValue(true, 0.0123), 0.015); // exactly, not 0.015000000000000001
}

TEST_F(SystemUtilsTest, BitmapResolutionField)
{
    struct Case {
        qint32 field;
        int dpi;
    } cases[] = {{3780, 96}, {0, 96}, {-5, 96}, {11811, 300}, {2835, 72}};
    for (const auto& c : cases) {
        dir.WriteFile(QStringLiteral("p.bmp"), bmpHeader(c.field, 1234));
        bool ok = false;
        EXPECT_EQ(GetBitmapFileDPI(QStringLiteral("C:\\P.BMP"), &ok), c.dpi) << c.field;
        EXPECT_TRUE(ok);
    }
    ASSERT_TRUE(SetBitmapFileDPI(QStringLiteral("C:\\p.bmp"), 300));
    EXPECT_EQ(GetBitmapFileDPI(QStringLiteral("C:\\p.bmp")), 300);
    QFile f(dir.FilePath(QStringLiteral("p.bmp")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 38), 11811);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 42), 1234); // the vertical field stays
    EXPECT_EQ(bytes.size(), 54);

    // Not a BMP, too short, missing: refused, never written; reading reports a handled error.
    const QByteArray text(100, 'x');
    dir.WriteFile(QStringLiteral("t.txt"), text);
    EXPECT_FALSE(SetBitmapFileDPI(QStringLiteral("C:\\t.txt"), 300));
    QFile t(dir.FilePath(QStringLiteral("t.txt")));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), text);
    dir.WriteFile(QStringLiteral("short.bmp"), "BM");
    bool ok = true;
    EXPECT_EQ(GetBitmapFileDPI(QStringLiteral("C:\\short.bmp"), &ok), 96);
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetBitmapFileDPI(QStringLiteral("C:\\missing.bmp"), &ok), 96);
    EXPECT_FALSE(ok);
    EXPECT_EQ(errors.Count(), 2);
    EXPECT_FALSE(SetBitmapFileDPI(QStringLiteral("C:\\missing.bmp"), 96));
}

TEST_F(SystemUtilsTest, SpecialFoldersAreCreated)
{
    EXPECT_EQ(GetSpecialFolderPath(sfMyDocuments), QStringLiteral("C:\\Users\\Op\\Documents"));
    EXPECT_EQ(GetMyDocumentsPath(), QStringLiteral("C:\\Users\\Op\\Documents"));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Users/Op/Documents")).isDir());
    EXPECT_EQ(GetLocalAppDataPath(), QStringLiteral("C:\\AppData\\Local"));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/AppData/Local")).isDir());
    EXPECT_EQ(GetCommonAppDataPath(), QStringLiteral("C:\\ProgramData"));
    EXPECT_TRUE(ForceDirectory(QStringLiteral("C:\\a\\b\\c\\")));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/a/b/c")).isDir());
    EXPECT_TRUE(ForceDirectory(QStringLiteral("c:\\A\\B"))); // exists in another spelling
    EXPECT_FALSE(ForceDirectory(QStringLiteral("Q:\\x")));
    EXPECT_FALSE(ForceDirectory(QStringLiteral("C:\\a|b")));
    dir.WriteFile(QStringLiteral("file"), "x");
    EXPECT_FALSE(ForceDirectory(QStringLiteral("C:\\file\\sub")));

    InstallationRoot().clear();
    EXPECT_TRUE(GetLocalAppDataPath().isEmpty());
}

TEST(SystemUtils, VersionsOfTheProgramAndTheSystem)
{
    EXPECT_EQ(GetWindowsVersion(), 8);
    QString text;
    bool preliminary = false;
    ASSERT_TRUE(GetVersionText(QString(), text, preliminary, false));
    EXPECT_EQ(text, QLatin1String(KIVO_VERSION));
    ASSERT_TRUE(GetVersionText(QStringLiteral("C:\\Program\\KIVO.exe"), text, preliminary, true));
    EXPECT_EQ(text,
        QLatin1String(KIVO_VERSION) + QStringLiteral("\r\t\t         Build: \t") + QLatin1String(KIVO_GIT_DESCRIBE));
    EXPECT_EQ(preliminary, IsPreliminaryBuild(QLatin1String(KIVO_GIT_DESCRIBE), QLatin1String(KIVO_VERSION)));
    EXPECT_FALSE(GetVersionText(QStringLiteral("C:\\Reader\\ExeDLL\\libkivo_expimp.so"), text, preliminary, false));

    EXPECT_FALSE(IsPreliminaryBuild(QStringLiteral("v1.2.0"), QStringLiteral("1.2.0")));
    EXPECT_FALSE(IsPreliminaryBuild(QStringLiteral("1.2.0"), QStringLiteral("1.2.0")));
    EXPECT_TRUE(IsPreliminaryBuild(QStringLiteral("v1.2.0-3-gabc1234"), QStringLiteral("1.2.0")));
    EXPECT_TRUE(IsPreliminaryBuild(QStringLiteral("v1.2.0-dirty"), QStringLiteral("1.2.0")));
    EXPECT_TRUE(IsPreliminaryBuild(QStringLiteral("abc1234"), QStringLiteral("1.2.0")));
    EXPECT_TRUE(IsPreliminaryBuild(QStringLiteral("unknown"), QStringLiteral("1.2.0")));
}
