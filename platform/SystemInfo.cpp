#include "platform/SystemInfo.h"

#include "platform/ErrorOut.h"
#include "platform/PosixIo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace kivo {

namespace {

bool isBelowOrSame(const QString& path, const QString& folder)
{
    return path == folder || folder == QLatin1String("/") || path.startsWith(folder + QLatin1Char('/'));
}

// Removes a folder with everything in it through the file layer; links are removed, never followed. Goes on past a
// failure so that as much goes as can, and keeps the first failure.
bool removeTree(const QString& folder, QString* failedPath, int* failedError)
{
    bool ok = true;
    auto failed = [&](const QString& path) {
        if (failedPath->isEmpty()) {
            *failedPath = path;
            *failedError = errno;
        }
        ok = false;
    };
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo entry = it.fileInfo();
        if (entry.isDir() && !entry.isSymLink()) {
            if (!removeTree(path, failedPath, failedError))
                ok = false;
        } else if (!io::removeFile(path)) {
            failed(path);
        }
    }
    if (ok && !io::removeFolder(folder))
        failed(folder);
    return ok;
}

} // namespace

QString CurrentUserName(QString* error)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd pw;
    passwd* result = nullptr;
    int rc;
    while ((rc = ::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &result)) == ERANGE
        && buffer.size() < 1024 * 1024)
        buffer.resize(buffer.size() * 2);
    if (rc != 0 || !result || !result->pw_name || !*result->pw_name) {
        if (error)
            *error = rc != 0
                ? QStringLiteral("The user name cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(rc)))
                : QStringLiteral("The user %1 has no entry in the user database").arg(::geteuid());
        return QString();
    }
    return QString::fromLocal8Bit(result->pw_name);
}

QString HomeFolder()
{
    return QDir::cleanPath(QDir::homePath());
}

bool RemoveBelow(
    const QString& nativePath, const QString& installationFolder, const QStringList& allowedFolders, QString* error)
{
    if (nativePath.trimmed().isEmpty())
        return failWith(error, QStringLiteral("Refused to delete: no path given"));
    if (!nativePath.startsWith(QLatin1Char('/')))
        return failWith(error, QStringLiteral("Refused to delete the relative path \"%1\"").arg(nativePath));
    const QString clean = QDir::cleanPath(nativePath);
    if (clean == QLatin1String("/"))
        return failWith(error, QStringLiteral("Refused to delete the root folder"));

    // Judge the real place: the parent with its links resolved, plus the last name as written.
    const QFileInfo info(clean);
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty() || (!info.exists() && !info.isSymLink()))
        return failWith(error, QStringLiteral("Cannot delete \"%1\": it does not exist").arg(nativePath));
    const QString real
        = parent == QLatin1String("/") ? parent + info.fileName() : parent + QLatin1Char('/') + info.fileName();

    const QString installation = installationFolder.startsWith(QLatin1Char('/'))
        ? QFileInfo(installationFolder).canonicalFilePath()
        : QString();
    if (installation.isEmpty() || installation == QLatin1String("/"))
        return failWith(
            error, QStringLiteral("Refused to delete \"%1\": there is no installation folder").arg(nativePath));

    const QString home = QFileInfo(HomeFolder()).canonicalFilePath();
    if (!home.isEmpty()) {
        if (isBelowOrSame(home, real))
            return failWith(
                error, QStringLiteral("Refused to delete \"%1\": it holds the home folder").arg(nativePath));
        if (isBelowOrSame(real, home) && !isBelowOrSame(installation, home))
            return failWith(
                error, QStringLiteral("Refused to delete \"%1\": it lies in the home folder").arg(nativePath));
    }

    bool allowed = false;
    for (const QString& folder : allowedFolders) {
        if (folder.isEmpty() || !folder.startsWith(QLatin1Char('/')))
            continue;
        const QString root = QFileInfo(folder).canonicalFilePath();
        // A data folder that is a link out of the installation is no data folder.
        if (root.isEmpty() || !root.startsWith(installation + QLatin1Char('/')))
            continue;
        if (real.startsWith(root + QLatin1Char('/'))) {
            allowed = true;
            break;
        }
    }
    if (!allowed)
        return failWith(error,
            QStringLiteral("Refused to delete \"%1\": it is not in a data folder of the program").arg(nativePath));

    const QFileInfo target(real);
    if (target.isDir() && !target.isSymLink()) {
        QString failedPath;
        int failedError = 0;
        if (!removeTree(real, &failedPath, &failedError))
            return failWith(error,
                QStringLiteral("Cannot delete all of \"%1\": \"%2\" stays: %3")
                    .arg(nativePath, failedPath, io::errnoText(failedError)));
        return true;
    }
    if (!io::removeFile(real)) {
        const int failedError = errno;
        return failWith(error, QStringLiteral("Cannot delete \"%1\": %2").arg(nativePath, io::errnoText(failedError)));
    }
    return true;
}

} // namespace kivo
