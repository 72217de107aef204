#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo {

namespace {

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool WriteFileAtomically(const QString& nativePath, const QByteArray& data, QString* error, int newFileMode)
{
    const QFileInfo info(nativePath);
    const QString folder = info.absolutePath();
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));

    mode_t mode = mode_t(newFileMode);
    struct stat st;
    if (::stat(target.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return fail(error, QStringLiteral("%1 is not a regular file").arg(nativePath));
        mode = st.st_mode & 07777;
    }

    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(error, QStringLiteral("Cannot create a temporary file in %1: %2").arg(folder, errnoText(errno)));

    auto abandon = [&](const QString& what) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.constData());
        return fail(error, QStringLiteral("Cannot write %1 (%2): %3").arg(nativePath, what, errnoText(err)));
    };

    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(QStringLiteral("write"));
        }
        p += n;
        left -= n;
    }
    if (::fchmod(fd, mode) != 0)
        return abandon(QStringLiteral("permissions"));
    if (::fsync(fd) != 0)
        return abandon(QStringLiteral("fsync"));
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(nativePath, errnoText(err)));
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(error, QStringLiteral("Cannot replace %1: %2").arg(nativePath, errnoText(err)));
    }
    // The rename itself must reach the disk too.
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool AppendToFile(const QString& nativePath, const QByteArray& data, QString* error, int newFileMode)
{
    const int fd = ::open(
        QFile::encodeName(nativePath).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode_t(newFileMode));
    if (fd < 0)
        return fail(error, errnoText(errno));
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            return fail(error, errnoText(err));
        }
        p += n;
        left -= n;
    }
    if (::close(fd) != 0)
        return fail(error, errnoText(errno));
    return true;
}

} // namespace kivo
