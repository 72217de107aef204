/*
 * Maps Windows paths to native ones and back, on a small folder tree built afresh for each test
 * with C: at its root and D: in a subfolder. The forward tests run tables of path, base and
 * expected result, and a refusal shows as an empty result with a reason in the error text. Later
 * tests limit native input to the mapped drives, turn native paths back into Windows form, and
 * check the purely textual functions. The tree needs a file system that tells upper from lower
 * case.
 */
#include "platform/PathMap.h"
#include "tools/harness/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

class PathMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.IsValid());
        root = QFileInfo(dir.Path()).canonicalFilePath();
        dir.WriteFile(QStringLiteral("Users/Operator1/Data/TESTRUN.DBF"), "x");
        dir.WriteFile(QStringLiteral("Program/KIVO.INI"), "x");
        // Two folders that differ only in case. An exact spelling picks one of them, while Abc
        // matches both and neither exactly, so it must be refused as ambiguous.
        dir.WriteFile(QStringLiteral("Mixed/abc/x"), "x");
        dir.WriteFile(QStringLiteral("Mixed/ABC/x"), "x");
        dir.WriteFile(QStringLiteral("Mixed/\u00e4rger"), "x");
        dir.WriteFile(QStringLiteral("ddrive/file"), "x");
        // The drive letter is given in lower case here but comes back as C: from toWindows. D:
        // lies inside the folder of C:, so a file in ddrive can be reached through either drive.
        map.setDrive(QLatin1Char('c'), root);
        map.setDrive(QLatin1Char('D'), root + QStringLiteral("/ddrive"));
    }

    test::TempDir dir;
    QString root;
    PathMap map;
};

} // namespace

TEST_F(PathMapTest, MapsWindowsPathsToNative)
{
    // Expected results show the spelling found on disk, and a trailing separator is kept only
    // where the input had one. A path that starts with a single backslash and has no base is taken
    // on C:.
    struct Case {
        const char* path;
        const char* base;
        const char* expected; // below the root; "=" the input unchanged
    } cases[] = {
        {"C:\\Users\\Operator1\\Data\\", "", "/Users/Operator1/Data/"},
        {"c:/users/OPERATOR1/data/testrun.dbf", "", "/Users/Operator1/Data/TESTRUN.DBF"},
        {"C:\\\\Users//Operator1\\.\\Data", "", "/Users/Operator1/Data"},
        {"\\Program\\kivo.ini", "", "/Program/KIVO.INI"},
        {"C:\\Users\\..\\Program", "", "/Program"},
        {"C:", "", "/"},
        {"C:\\", "", "/"},
        {"D:\\FILE", "", "/ddrive/file"},
        // Exact spelling wins over the other case variant.
        {"C:\\Mixed\\abc\\x", "", "/Mixed/abc/x"},
        // Unicode case folding.
        {"C:\\Mixed\\\u00c4RGER", "", "/Mixed/\u00e4rger"},
        // New names keep the program's spelling, and so does all below them.
        {"C:\\Users\\Operator1\\NewFolder\\New.txt", "", "/Users/Operator1/NewFolder/New.txt"},
        {"C:\\users\\NEWONE\\data\\", "", "/Users/NEWONE/data/"},
        // Relative paths come from the caller's base.
        {"System\\", "C:\\Program\\", "/Program/System/"},
        {"System\\..\\kivo.ini", "C:\\Program", "/Program/KIVO.INI"},
    };
    for (const auto& c : cases) {
        QString error;
        const QString native = map.toNative(QString::fromUtf8(c.path), QString::fromUtf8(c.base), &error);
        EXPECT_EQ(native, root + QString::fromUtf8(c.expected)) << c.path << " " << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << c.path;
    }
    // Native paths anywhere come back resolved; relative ones on a native base stay below it.
    const struct {
        // A backslash is read by context: in an absolute native path it is an ordinary character,
        // but in a relative path it separates names even on a native base, so sub\x below
        // /opt/base gives /opt/base/sub/x.
        const char* path;
        const char* base;
        const char* expected;
    } native[] = {
        {"/usr/lib/x.so", "", "/usr/lib/x.so"},
        {"/usr//lib/./../lib/", "", "/usr/lib/"},
        {"/a\\..\\b", "", "/a\\..\\b"}, // a backslash is part of a native name
        {"/", "", "/"},
        {"sub\\x", "/opt/base", "/opt/base/sub/x"},
        {"sub/../y/", "/opt/base/", "/opt/base/y/"},
    };
    for (const auto& c : native) {
        QString error;
        EXPECT_EQ(
            map.toNative(QString::fromUtf8(c.path), QString::fromUtf8(c.base), &error), QString::fromUtf8(c.expected))
            << c.path << " " << error.toStdString();
    }
}

TEST_F(PathMapTest, RefusesPathsItCannotMapSafely)
{
    // The field reason is a fragment of the expected message, so a path refused for the wrong
    // cause fails as well.
    struct Case {
        const char* path;
        const char* base;
        const char* reason;
    } cases[] = {
        {"C:\\..", "", "climbs above"},
        {"C:\\Users\\..\\..\\x", "", "climbs above"},
        {"..\\..\\x", "C:\\Program", "climbs above"},
        // A relative path stays below its base, Windows or native.
        {"..\\users", "C:\\Program", "climbs above its base"},
        {"a\\..\\..\\Program\\x", "C:\\Program\\", "climbs above its base"},
        {"..", "/opt/base", "climbs above its base"},
        {"x/../../etc/passwd", "/opt/base", "climbs above its base"},
        {"..\\x", "/", "climbs above"},
        {"a<b", "/opt/base", "invalid character"},
        // Native paths resolve ".." too, but never above "/".
        {"/..", "", "climbs above its file system root"},
        {"/usr/../../etc", "", "climbs above"},
        {"Z:\\x", "", "not mapped"},
        {"\\\\server\\share\\x", "", "UNC"},
        {"//server/share/x", "", "UNC"},
        {"C:\\a<b", "", "invalid character"},
        {"C:\\x\\a?b", "", "invalid character"},
        {"C:\\a\tb", "", "invalid character"},
        {"C:\\dir\\name:stream", "", "invalid character"},
        {"C:\\Mixed\\Abc\\x", "", "ambiguous name"},
        {"Data\\x", "", "relative"},
        {"", "", "Empty"},
    };
    // The base is a limit at each step and not only for the result. From C:\Program,
    // a\..\..\Program\x would end below the base again, but it leaves the base on the way and is
    // refused.
    for (const auto& c : cases) {
        QString error;
        EXPECT_TRUE(map.toNative(QString::fromUtf8(c.path), QString::fromUtf8(c.base), &error).isEmpty()) << c.path;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.path << ": " << error.toStdString();
    }
    // Character 0 ends a name at the system's edge: refused wherever it stands, in the path or in its base.
    const QString nul(QChar(0));
    // These are QStrings because a plain C string would end at the very character under test.
    const QString withNul[][2] = {
        {QStringLiteral("C:\\Users") + nul + QStringLiteral("\\x"), QString()},
        {QStringLiteral("/etc/passwd") + nul + QStringLiteral(".dbf"), QString()},
        {QStringLiteral("x") + nul, QStringLiteral("C:\\Program")},
        {QStringLiteral("x"), QStringLiteral("C:\\Pro") + nul},
        {QStringLiteral("x"), QStringLiteral("/opt") + nul},
        {nul, QString()},
    };
    for (const auto& c : withNul) {
        QString error;
        EXPECT_TRUE(map.toNative(c[0], c[1], &error).isEmpty());
        EXPECT_TRUE(error.contains(QLatin1String("character 0"))) << error.toStdString();
        // normalize has no error text to give, so an empty result is its only sign of refusal.
        EXPECT_TRUE(PathMap::normalize(c[0], c[1]).isEmpty());
        // The error pointer may be null, and the narrower scope refuses these paths too.
        EXPECT_TRUE(map.toNative(c[0], c[1], nullptr, PathScope::Installation).isEmpty());
    }
}

TEST_F(PathMapTest, PathsAskedInsideTheInstallationStayOnItsDrives)
{
    // The paths are QStrings because most contain the root, which is known only at run time.
    struct Case {
        QString path;
        const char* base;
        const char* expected; // below the root; empty: refused
    } cases[] = {
        {root + QStringLiteral("/users/operator1/DATA/testrun.dbf"), "", "/Users/Operator1/Data/TESTRUN.DBF"},
        {root + QStringLiteral("/Program/../Users/"), "", "/Users/"},
        {root + QStringLiteral("/ddrive/FILE"), "", "/ddrive/file"}, {root, "", "/"},
        {QStringLiteral("C:\\Program\\KIVO.INI"), "", "/Program/KIVO.INI"},
        {QStringLiteral("System\\"), "C:\\Program", "/Program/System/"}, {QStringLiteral("/usr/lib/x.so"), "", ""},
        {root + QStringLiteral("/.."), "", ""},
        {root + QStringLiteral("/../") + QFileInfo(root).fileName() + QStringLiteral("x/y"), "", ""},
        {root + QStringLiteral("x"), "", ""}, // a sibling folder whose name starts like the root
        {root + QStringLiteral("/Users/a:b"), "", ""}, // a name Windows refuses
        {root + QStringLiteral("/Mixed/Abc/x"), "", ""}, // ambiguous, as in the Windows form
        {QStringLiteral("x"), "/usr/lib", ""}, // relative to a base outside
    };
    for (const auto& c : cases) {
        QString error;
        // With this scope a native path below a drive is treated like its Windows form: names are
        // matched without regard to case, and invalid or ambiguous ones are refused. The check
        // uses the resolved path, so root/../ followed by the root's own name plus x counts as
        // outside.
        const QString native = map.toNative(c.path, QString::fromUtf8(c.base), &error, PathScope::Installation);
        // An empty expected string marks a refusal; the root itself is written as "/" and so is
        // not mistaken for one.
        if (*c.expected) {
            EXPECT_EQ(native, root + QString::fromUtf8(c.expected))
                << c.path.toStdString() << " " << error.toStdString();
        } else {
            EXPECT_TRUE(native.isEmpty()) << c.path.toStdString() << " -> " << native.toStdString();
            EXPECT_FALSE(error.isEmpty()) << c.path.toStdString();
        }
    }
}

TEST_F(PathMapTest, MapsNativePathsBackByTheLongestDrive)
{
    EXPECT_EQ(map.toWindows(root + QStringLiteral("/Users/Operator1")), QStringLiteral("C:\\Users\\Operator1"));
    EXPECT_EQ(map.toWindows(root + QStringLiteral("/Users/Data/")), QStringLiteral("C:\\Users\\Data\\"));
    EXPECT_EQ(map.toWindows(root), QStringLiteral("C:\\"));
    // This folder lies on both drives and could also be C:\ddrive\x; the drive with the longer
    // folder wins.
    EXPECT_EQ(map.toWindows(root + QStringLiteral("/ddrive/x")), QStringLiteral("D:\\x"));
    // A match has to end at a separator, otherwise a sibling whose name merely begins like the
    // root would be taken for part of C:.
    EXPECT_EQ(map.toWindows(root + QStringLiteral("x")), root + QStringLiteral("x")); // a sibling, not inside
    EXPECT_EQ(map.toWindows(QStringLiteral("/usr/lib")), QStringLiteral("/usr/lib"));
    // Round trip of an existing file.
    const QString native = map.toNative(QStringLiteral("c:\\program\\kivo.ini"));
    // The way back gives the spelling on disk, not the lower-case input.
    EXPECT_EQ(map.toWindows(native), QStringLiteral("C:\\Program\\KIVO.INI"));
}

TEST_F(PathMapTest, NormalizesLexicallyAndTellsWhatLiesBelow)
{
    // Works on the text alone: the doubled slash and "." vanish, c is cancelled by "..", the drive
    // letter is raised and the trailing separator stays.
    EXPECT_EQ(PathMap::normalize(QStringLiteral("c:/a//b/./c/../d/")), QStringLiteral("C:\\a\\b\\d\\"));
    EXPECT_EQ(PathMap::normalize(QStringLiteral("x\\y"), QStringLiteral("D:\\base")), QStringLiteral("D:\\base\\x\\y"));
    EXPECT_TRUE(PathMap::normalize(QStringLiteral("C:\\..\\x")).isEmpty());

    // The file need not exist, and case is ignored on both sides.
    EXPECT_TRUE(map.isBelow(QStringLiteral("C:\\Users"), QStringLiteral("c:\\USERS\\Operator1\\new.csv")));
    // Below is meant strictly, so a folder is not below itself.
    EXPECT_FALSE(map.isBelow(QStringLiteral("C:\\Users"), QStringLiteral("C:\\Users")));
    // The ".." is resolved before comparing: this is really C:\Program\x, although the text begins
    // with C:\Users.
    EXPECT_FALSE(map.isBelow(QStringLiteral("C:\\Users"), QStringLiteral("C:\\Users\\..\\Program\\x")));
    EXPECT_FALSE(map.isBelow(QStringLiteral("C:\\Users"), QStringLiteral("C:\\UsersX\\y")));
    EXPECT_FALSE(map.isBelow(QStringLiteral("C:\\Users"), QStringLiteral("/etc/passwd")));
}
