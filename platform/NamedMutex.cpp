#include "platform/NamedMutex.h"

#include "platform/RuntimeFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kivo {

namespace {

// Any name gives a plain file name: letters, digits, "_" and "-" stay, everything else is %XX of its UTF-8 bytes.
QString lockFileName(const QString& name)
{
    QString out = QStringLiteral("mutex-");
    for (char c : name.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-')
            out += QLatin1Char(char(u));
        else
            out += QStringLiteral("%%1").arg(uint(u), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out + QStringLiteral(".lock");
}

} // namespace

TNamedMutex::TNamedMutex(const QString& name)
    : m_name(name)
{
    if (name.isEmpty() || name.toUtf8().size() > 200) {
        m_errorCode = EINVAL;
        m_errorText = QStringLiteral("Invalid mutex name");
        return;
    }
    QString folderError;
    const QString folder = RuntimeFolder(&folderError);
    if (folder.isEmpty()) {
        m_errorCode = EACCES;
        m_errorText = folderError;
        return;
    }
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + lockFileName(name));
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        m_errorCode = errno;
        m_errorText = QString::fromLocal8Bit(std::strerror(m_errorCode));
        return;
    }
    int rc;
    do
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_status = Created;
        return;
    }
    const int err = errno;
    ::close(m_fd);
    m_fd = -1;
    if (err == EWOULDBLOCK) {
        m_status = AlreadyExists;
        return;
    }
    m_errorCode = err;
    m_errorText = QString::fromLocal8Bit(std::strerror(err));
}

TNamedMutex::~TNamedMutex()
{
    // The file stays: removing it would let a second holder lock a fresh file while a first still holds the old.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace kivo
