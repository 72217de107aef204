#include "platform/RuntimeFolder.h"

#include "platform/PosixIo.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo {

namespace {

QString refuse(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return QString();
}

} // namespace

QString RuntimeFolder(QString* error)
{
    QString folder = qEnvironmentVariable("KIVO_RUNTIME_DIR");
    if (folder.isEmpty()) {
        const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
        struct stat st;
        if (!xdg.isEmpty() && ::stat(QFile::encodeName(xdg).constData(), &st) == 0 && S_ISDIR(st.st_mode)
            && st.st_uid == ::geteuid())
            folder = xdg + QStringLiteral("/kivo");
        else
            folder = QStringLiteral("/tmp/kivo-%1").arg(::geteuid());
    }
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(error, QStringLiteral("Cannot create runtime folder %1: %2").arg(folder, io::errnoText(errno)));
    struct stat st;
    if (::lstat(native.constData(), &st) != 0)
        return refuse(error, QStringLiteral("Runtime folder %1: %2").arg(folder, io::errnoText(errno)));
    if (!S_ISDIR(st.st_mode))
        return refuse(error, QStringLiteral("Runtime folder %1 is not a folder").arg(folder));
    if (st.st_uid != ::geteuid())
        return refuse(error, QStringLiteral("Runtime folder %1 belongs to another user").arg(folder));
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return refuse(
            error, QStringLiteral("Runtime folder %1 is open to others: %2").arg(folder, io::errnoText(errno)));
    return folder;
}

} // namespace kivo
