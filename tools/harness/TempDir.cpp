/*
 * Gives tests their files: a scratch folder, paths to fixtures, a copy of a generated installation
 * that a test may change, and digests to compare files before and after a call.
 */
#include "tools/harness/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace kivo::test {

TempDir::TempDir()
    : m_dir(QDir::tempPath() + QStringLiteral("/kivo-test-XXXXXX"))
{ }

QString TempDir::WriteFile(const QString& relative, const QByteArray& content) const
{
    const QString path = FilePath(relative);
    // QFile does not create missing folders, so opening a file in a new subfolder would fail
    // without this.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

QProcessEnvironment ChildEnvironment(const QString& folder)
{
    QDir().mkpath(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // On Unix, Qt and many other programs take their temporary folder from TMPDIR and expect it to
    // exist, so it is made first.
    env.insert(QStringLiteral("TMPDIR"), folder);
    return env;
}

QString FixturePath(const QString& relative)
{
    return QStringLiteral(KIVO_SOURCE_DIR "/tests/fixtures/") + relative;
}

QString GeneratedInstallation(const QString& variant)
{
    return QStringLiteral(KIVO_BINARY_DIR "/fixtures/") + variant;
}

bool CopyGeneratedInstallation(const QString& target, const QString& variant)
{
    namespace fs = std::filesystem;
    const fs::path source = GeneratedInstallation(variant).toStdString();
    // With an error code the filesystem calls report failures here instead of throwing, so they
    // become a false result.
    std::error_code ec;
    if (!fs::is_directory(source, ec))
        return false;
    // copy_file takes the source's permission bits along.
    fs::copy(
        source, fs::path(target.toStdString()), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

QByteArray FileDigest(const QString& path)
{
    QFile file(path);
    // An empty file still has a 32-byte digest, so an empty result can only mean that the file did
    // not open.
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

} // namespace kivo::test
