/*
 * Loads an installation root from temporary folders and checks the drives, special folders and
 * registry files that follow from it, with and without kivo-root.ini. The root is one object
 * shared by the whole process, so the tests that load it clear it again at their end. The last two
 * tests cover how the root is chosen: an option taken off the argument list, or else the KIVO_ROOT
 * environment variable.
 */
#include "platform/InstallationRoot.h"
#include "tools/harness/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Clears the shared root on every way out of a test, including a failed ASSERT. It is declared
// after the TempDir, so it is destroyed first and the root is dropped before its folder goes.
struct RootGuard {
    ~RootGuard() { InstallationRoot().clear(); }
};

} // namespace

TEST(InstallationRoot, ReadsDrivesFoldersAndRegistryFiles)
{
    test::TempDir dir;
    RootGuard guard;
    // Drive folders are relative to the root, so "." makes C: the root itself. The lower-case d
    // must come out as D, and the slashes in c:/Local/ as backslashes without the trailing one.
    dir.WriteFile(QStringLiteral("kivo-root.ini"),
        "[Drives]\r\nC=.\r\nd=data/d\r\n"
        "[Folders]\r\nLocalAppData=c:/Local/\r\n"
        "[Registry]\r\nMachine=reg/machine.json\r\n");
    dir.WriteFile(
        QStringLiteral("reg/machine.json"), R"({"format": "kivo-registry/1", "keys": {"SOFTWARE\\X": {"A": "b"}}})");
    QString error;
    ASSERT_TRUE(InstallationRoot().load(dir.Path(), &error)) << error.toStdString();
    // The root is stored in canonical form; comparing with the raw temporary path would fail where
    // that path runs through a symbolic link.
    const QString root = QFileInfo(dir.Path()).canonicalFilePath();
    EXPECT_EQ(InstallationRoot().path(), root);
    EXPECT_EQ(InstallationRoot().pathMap().driveFolder(QLatin1Char('D')), root + QStringLiteral("/data/d"));
    EXPECT_EQ(InstallationRoot().pathMap().driveLetters(), (QList<QChar> {QLatin1Char('C'), QLatin1Char('D')}));
    EXPECT_EQ(InstallationRoot().specialFolder(TSpecialFolder::LocalAppData), QStringLiteral("C:\\Local"));
    // Keys that are not given take the documented layout.
    EXPECT_EQ(InstallationRoot().specialFolder(TSpecialFolder::CommonAppData), QStringLiteral("C:\\ProgramData"));
    EXPECT_EQ(
        InstallationRoot().specialFolder(TSpecialFolder::Documents), QStringLiteral("C:\\Users\\Operator1\\Documents"));
    EXPECT_TRUE(RegistryStore(TRootKey::LocalMachine).keyExists(QStringLiteral("software\\x")));
    // Only Machine is given under [Registry], so the user's file falls back to its default name
    // below the root.
    EXPECT_EQ(RegistryStore(TRootKey::CurrentUser).fileName(), root + QStringLiteral("/registry-user.json"));
}

TEST(InstallationRoot, WithoutIniFileTakesTheDefaultsAndRefusesBadRoots)
{
    test::TempDir dir;
    RootGuard guard;
    QString error;
    ASSERT_TRUE(InstallationRoot().load(dir.Path(), &error));
    EXPECT_EQ(InstallationRoot().pathMap().driveFolder(QLatin1Char('C')), QFileInfo(dir.Path()).canonicalFilePath());
    EXPECT_EQ(InstallationRoot().specialFolder(TSpecialFolder::LocalAppData), QStringLiteral("C:\\AppData\\Local"));

    // A failed load must not leave the previous root in force: the drives and folders of the
    // successful load above have to be gone.
    EXPECT_FALSE(InstallationRoot().load(dir.FilePath(QStringLiteral("missing")), &error));
    EXPECT_FALSE(InstallationRoot().isLoaded());
    EXPECT_TRUE(InstallationRoot().pathMap().driveLetters().isEmpty());
    EXPECT_TRUE(InstallationRoot().specialFolder(TSpecialFolder::Documents).isEmpty());

    // One bad entry is enough to refuse the whole root: a drive name of two letters, a digit as
    // drive, a folder that climbs above its drive, and folders that lie on no mapped drive.
    for (const char* ini : {"[Drives]\nCC=.\n", "[Drives]\n1=.\n", "[Folders]\nDocuments=C:\\..\\..\n",
             "[Folders]\nDocuments=/etc\n", "[Folders]\nLocalAppData=/r:\\Local\n"}) {
        dir.WriteFile(QStringLiteral("kivo-root.ini"), ini);
        EXPECT_FALSE(InstallationRoot().load(dir.Path(), &error)) << ini;
        EXPECT_FALSE(error.isEmpty());
    }
    // A native folder on a drive is kept in its Windows form.
    const QString root = QFileInfo(dir.Path()).canonicalFilePath();
    // Without a [Drives] section C: is the root, so the native path root/Users/Op/ becomes
    // C:\Users\Op, again without the trailing separator.
    dir.WriteFile(QStringLiteral("kivo-root.ini"), "[Folders]\nDocuments=" + root.toUtf8() + "/Users/Op/\n");
    ASSERT_TRUE(InstallationRoot().load(dir.Path(), &error)) << error.toStdString();
    EXPECT_EQ(InstallationRoot().specialFolder(TSpecialFolder::Documents), QStringLiteral("C:\\Users\\Op"));
}

TEST(InstallationRoot, RootOptionIsTakenOffTheCommandLine)
{
    // The fields root and rest are compared only when ok is true; refused command lines must give
    // an error text instead.
    struct Case {
        QStringList args;
        bool ok;
        QString root;
        QStringList rest;
    } cases[] = {
        {{"kivo", "--root", "/r", "DEBUG"}, true, "/r", {"kivo", "DEBUG"}},
        {{"kivo", "HA1", "--root=/r w", "Operator1", "C:\\Users"}, true, "/r w",
            {"kivo", "HA1", "Operator1", "C:\\Users"}},
        {{"kivo", "DEBUG"}, true, "", {"kivo", "DEBUG"}},
        {{"--root", "kivo"}, true, "", {"--root", "kivo"}}, // the program's own path is never an option
        {{"kivo", "--root"}, false, "", {}},
        {{"kivo", "--root="}, false, "", {}},
        {{"kivo", "--root", "/a", "--root", "/b"}, false, "", {}},
    };
    for (auto& c : cases) {
        // TakeRootOption removes the option from the list it is given, so it works on a copy and
        // c.args stays intact for the failure message.
        QStringList args = c.args;
        QString root, error;
        EXPECT_EQ(TakeRootOption(args, &root, &error), c.ok) << c.args.join(' ').toStdString();
        if (c.ok) {
            EXPECT_EQ(root, c.root);
            EXPECT_EQ(args, c.rest);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST(InstallationRoot, InitFallsBackToTheEnvironment)
{
    test::TempDir dir;
    RootGuard guard;
    // The variable belongs to the whole process, so a value set by the caller is kept and put back
    // at the end.
    const QByteArray saved = qgetenv("KIVO_ROOT");
    qputenv("KIVO_ROOT", QFile::encodeName(dir.Path()));
    QStringList args {QStringLiteral("kivo"), QStringLiteral("HA1")};
    QString error;
    EXPECT_TRUE(InitInstallationRoot(args, &error)) << error.toStdString();
    EXPECT_EQ(InstallationRoot().path(), QFileInfo(dir.Path()).canonicalFilePath());
    // With neither option nor variable there is nothing to load, and the message has to name the
    // option the user can give.
    qunsetenv("KIVO_ROOT");
    EXPECT_FALSE(InitInstallationRoot(args, &error));
    EXPECT_TRUE(error.contains(QLatin1String("--root")));
    // qgetenv returns an empty array for an unset variable, so in that case the variable simply
    // stays unset.
    if (!saved.isEmpty())
        qputenv("KIVO_ROOT", saved);
}
