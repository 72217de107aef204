#include "platform/SystemInfo.h"
#include "tests/support/TempDir.h"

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

TEST(SystemInfo, RemoveBelowRefusesEverythingOutsideTheDataFolders)
{
    test::TempDir dir;
    test::TempDir outside;
    const QString data = dir.FilePath(QStringLiteral("data"));
    const QString victim = outside.WriteFile(QStringLiteral("keep/me.txt"), "x");
    dir.WriteFile(QStringLiteral("data/TempDB0/a.tmp"), "x");
    dir.WriteFile(QStringLiteral("other/file"), "x");
    QDir().mkpath(data);
    ASSERT_EQ(::symlink(QFile::encodeName(outside.FilePath(QStringLiteral("keep"))).constData(),
                  QFile::encodeName(data + QStringLiteral("/link")).constData()),
        0);
    const QStringList roots {data};

    const QString refused[] = {
        QString(),
        QStringLiteral("   "),
        QStringLiteral("data/TempDB0"),
        QStringLiteral("/"),
        QDir::homePath(),
        QFileInfo(QDir::homePath()).absolutePath(), // holds the home folder
        data, // the data folder itself
        dir.FilePath(QStringLiteral("other/file")),
        data + QStringLiteral("/../other/file"),
        data + QStringLiteral("/link/me.txt"), // through a link out of the data folder
        data + QStringLiteral("/missing"),
    };
    for (const QString& path : refused) {
        QString error;
        EXPECT_FALSE(RemoveBelow(path, roots, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(QFile::exists(victim));
    EXPECT_TRUE(QFile::exists(dir.FilePath(QStringLiteral("other/file"))));

    // A link is removed itself; what it points to stays.
    EXPECT_TRUE(RemoveBelow(data + QStringLiteral("/link"), roots));
    EXPECT_TRUE(QFile::exists(victim));
    // A folder goes with everything in it.
    QString error;
    EXPECT_TRUE(RemoveBelow(data + QStringLiteral("/TempDB0"), roots, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/TempDB0")));
    EXPECT_TRUE(QFileInfo::exists(data));
}
