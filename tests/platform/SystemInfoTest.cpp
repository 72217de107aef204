#include "platform/SystemInfo.h"
#include "platform/FileFailureHook.h"
#include "tools/harness/ScopedEnv.h"
#include "tools/harness/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kivo;

TEST(SystemInfo, UserNameIsTheLoginName)
{
    QString error;
    const QString name = CurrentUserName(&error);
    EXPECT_FALSE(name.isEmpty()) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
}

namespace {

// Sets HOME for one test.
struct ScopedHome : test::ScopedEnv {
    explicit ScopedHome(const QString& home)
        : test::ScopedEnv("HOME", QFile::encodeName(home))
    { }
};

void link(const QString& target, const QString& at)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0)
        << at.toStdString();
}

} // namespace

TEST(SystemInfo, RemoveBelowRefusesEverythingOutsideTheDataFolders)
{
    test::TempDir dir;
    const QString base = QFileInfo(dir.Path()).canonicalFilePath();
    const QString inst = base + QStringLiteral("/inst");
    const QString data = inst + QStringLiteral("/data");
    const QString outside = base + QStringLiteral("/outside");
    const QString home = base + QStringLiteral("/home");
    QStringList untouched = {
        dir.WriteFile(QStringLiteral("outside/keep/me.txt"), "x"),
        dir.WriteFile(QStringLiteral("home/docs/f.txt"), "x"),
        dir.WriteFile(QStringLiteral("inst/other/file"), "x"),
        dir.WriteFile(QStringLiteral("inst/data/in home/x"), "x"),
    };
    dir.WriteFile(QStringLiteral("inst/data/TempDB0/a.tmp"), "x");
    link(outside + QStringLiteral("/keep"), data + QStringLiteral("/link")); // a link in a data folder that points out
    link(outside, inst + QStringLiteral("/linkdata")); // a data folder that is a link out of the installation
    link(home, inst + QStringLiteral("/homedata")); // a data folder that is a link to the home folder
    const QStringList roots = {data, inst + QStringLiteral("/linkdata"), inst + QStringLiteral("/homedata")};

    const struct {
        QString path, home, installation;
    } refused[] = {
        {QString(), home, inst},
        {QStringLiteral("   "), home, inst},
        {QStringLiteral("data/TempDB0"), home, inst},
        {QStringLiteral("/"), home, inst},
        {home, home, inst},
        {base, home, inst}, // holds the home folder
        {data, home, inst}, // the data folder itself
        {inst + QStringLiteral("/other/file"), home, inst},
        {data + QStringLiteral("/../other/file"), home, inst},
        {data + QStringLiteral("/link/me.txt"), home, inst}, // through a link out of the data folder
        {data + QStringLiteral("/missing"), home, inst},
        {inst + QStringLiteral("/linkdata/keep/me.txt"), home, inst},
        {inst + QStringLiteral("/linkdata/keep"), home, inst},
        {inst + QStringLiteral("/homedata/docs/f.txt"), home, inst},
        {inst + QStringLiteral("/linkdata"), home, inst},
        {home + QStringLiteral("/docs/f.txt"), home, inst},
        // The home folder inside a data folder: what is in it stays, unless the installation lies there as well.
        {data + QStringLiteral("/in home/x"), data + QStringLiteral("/in home"), inst},
        {data + QStringLiteral("/in home"), data + QStringLiteral("/in home"), inst},
        // Without an installation folder there is no data folder.
        {data + QStringLiteral("/TempDB0"), home, QString()},
        {data + QStringLiteral("/TempDB0"), home, QStringLiteral("/")},
        {data + QStringLiteral("/TempDB0"), home, QStringLiteral("inst")},
        // Data folders outside the installation do not count.
        {data + QStringLiteral("/TempDB0"), home, inst + QStringLiteral("/other")},
    };
    for (const auto& c : refused) {
        const ScopedHome scopedHome(c.home);
        QString error;
        EXPECT_FALSE(RemoveBelow(c.path, c.installation, roots, &error)) << c.path.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    untouched << data + QStringLiteral("/TempDB0/a.tmp");
    for (const QString& file : untouched)
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();

    const ScopedHome scopedHome(home);
    // A link is removed itself; what it points to stays.
    EXPECT_TRUE(RemoveBelow(data + QStringLiteral("/link"), inst, roots));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/keep/me.txt")));
    // A folder goes with everything in it.
    QString error;
    EXPECT_TRUE(RemoveBelow(data + QStringLiteral("/TempDB0"), inst, roots, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/TempDB0")));
    EXPECT_TRUE(QFileInfo::exists(data));
    // An installation in the home folder deletes in its own data folders.
    const ScopedHome installedAtHome(base);
    EXPECT_TRUE(RemoveBelow(data + QStringLiteral("/in home/x"), inst, roots, &error)) << error.toStdString();
}

TEST(SystemInfo, RemoveBelowReportsWhatCouldNotBeDeleted)
{
    test::TempDir dir;
    const QString inst = QFileInfo(dir.Path()).canonicalFilePath() + QStringLiteral("/inst");
    const QString data = inst + QStringLiteral("/data");
    const QString stuck = dir.WriteFile(QStringLiteral("inst/data/TempDB0/sub/stuck.tmp"), "x");
    const QString other = dir.WriteFile(QStringLiteral("inst/data/TempDB0/other.tmp"), "x");
    const ScopedHome scopedHome(dir.FilePath(QStringLiteral("home")));

    QString error;
    {
        const ScopedFileFailure fails(FileCall::Unlink, 1, EACCES, stuck);
        EXPECT_FALSE(RemoveBelow(data + QStringLiteral("/TempDB0"), inst, {data}, &error));
        EXPECT_TRUE(fails.fired());
    }
    EXPECT_TRUE(error.contains(stuck)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(stuck));
    EXPECT_FALSE(QFile::exists(other));
    {
        const ScopedFileFailure fails(FileCall::Unlink, 1, EACCES, stuck);
        EXPECT_FALSE(RemoveBelow(stuck, inst, {data}, &error));
    }
    EXPECT_TRUE(error.contains(QLatin1String("stuck.tmp"))) << error.toStdString();
    EXPECT_TRUE(RemoveBelow(data + QStringLiteral("/TempDB0"), inst, {data}, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/TempDB0")));
}
