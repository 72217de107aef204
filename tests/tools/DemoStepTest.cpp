// The demo step of ./run.sh: writes the demo installation once, reuses it afterwards and refreshes only the reader
// libraries; a folder without its manifest is written anew.

#include "tools/harness/TempDir.h"
#include "tools/mkreaderfix/Generator.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

using namespace kivo;

namespace {

// Runs scripts/demo.sh on the folder with this build; its exit code (-1 when it did not finish).
int RunDemoStep(const QString& demo, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/bin/bash"),
        {QStringLiteral(KIVO_SOURCE_DIR "/scripts/demo.sh"), demo, QStringLiteral(KIVO_BINARY_DIR)});
    const bool finished = process.waitForFinished(120000);
    *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QByteArray Sha256Hex(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()
                                       : QByteArray();
}

// Every file below root with its inode and modification time: a rewritten file gets another.
std::map<QString, std::pair<ino_t, long long>> FileStamps(const QString& root)
{
    std::map<QString, std::pair<ino_t, long long>> stamps;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st { };
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            stamps[path.mid(root.size() + 1)]
                = {st.st_ino, static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
    }
    return stamps;
}

// The manifest lists every file but itself and the libraries, each with its content's hash.
void ExpectManifestHolds(const QString& root)
{
    QFile manifest(root + QStringLiteral("/MANIFEST.sha256"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    size_t listed = 0;
    for (const QByteArray& line : manifest.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QString relative = QString::fromUtf8(line.mid(66));
        EXPECT_EQ(line.left(64), Sha256Hex(root + QLatin1Char('/') + relative)) << relative.toStdString();
        ++listed;
    }
    EXPECT_EQ(listed + 3, FileStamps(root).size()); // the manifest and the two libraries
}

} // namespace

TEST(DemoStep, WritesOnceReusesAfterwardsAndRewritesAFolderWithoutManifest)
{
    test::TempDir dir;
    const QString demo = dir.FilePath(QStringLiteral("demo"));
    QString output;
    ASSERT_EQ(RunDemoStep(demo, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("writing the demo installation"))) << output.toStdString();
    ExpectManifestHolds(demo);
    const QString exeDll = demo + QStringLiteral("/Reader/ExeDLL/");
    for (const char* lib : {"libkivo_expimp.so", "libkivo_login.so"})
        EXPECT_EQ(Sha256Hex(exeDll + QLatin1String(lib)),
            Sha256Hex(QStringLiteral(KIVO_BINARY_DIR "/lib/kivo/") + QLatin1String(lib)))
            << lib;
    // The demo's own settings and the runs it shows.
    QFile ini(demo + QStringLiteral("/Program/KIVO.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("AutoLockInterval=10\r\n"));
    EXPECT_TRUE(QFile::exists(demo + QStringLiteral("/Users/Operator1/Data/12.DBF")));
    EXPECT_FALSE(QFile::exists(demo + QStringLiteral("/Users/Operator1/Data/9.DBF")));
    QFile readme(demo + QStringLiteral("/README.txt"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QByteArray readmeText = readme.readAll();
    EXPECT_TRUE(readmeText.contains("Kivo demo installation"));
    EXPECT_TRUE(readmeText.contains("PUBLIC"));
    for (const fix::FixtureUser& user : fix::kFixtureUsers)
        EXPECT_TRUE(readmeText.contains(user.password)) << user.name;

    // A second call changes nothing but the copied libraries.
    const auto before = FileStamps(demo);
    ASSERT_EQ(RunDemoStep(demo, &output), 0) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("writing"))) << output.toStdString();
    auto after = FileStamps(demo);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [relative, stamp] : before) {
        if (relative.endsWith(QLatin1String(".so")))
            continue;
        EXPECT_EQ(after[relative], stamp) << relative.toStdString();
    }

    // Without its manifest a folder is no installation: written anew, leftovers gone.
    ASSERT_TRUE(QFile::remove(demo + QStringLiteral("/MANIFEST.sha256")));
    dir.WriteFile(QStringLiteral("demo/left-over.txt"), "half written");
    ASSERT_EQ(RunDemoStep(demo, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("writing the demo installation"))) << output.toStdString();
    EXPECT_FALSE(QFile::exists(demo + QStringLiteral("/left-over.txt")));
    ExpectManifestHolds(demo);
}
