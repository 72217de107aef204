#include "platform/FileLock.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace kivo {

TFileLock::TFileLock(const QString& nativeLockPath, int timeoutMs)
{
    const QByteArray path = QFile::encodeName(nativeLockPath);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_errorText = QStringLiteral("Cannot open the lock file %1: %2")
                          .arg(nativeLockPath, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto pause = std::chrono::microseconds(50);
    while (true) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        const int err = errno;
        if (err == EINTR)
            continue;
        if (err != EWOULDBLOCK || Clock::now() >= deadline) {
            m_errorText = err == EWOULDBLOCK
                ? QStringLiteral("The lock file %1 stayed locked for %2 ms").arg(nativeLockPath).arg(timeoutMs)
                : QStringLiteral("Cannot lock %1: %2").arg(nativeLockPath, QString::fromLocal8Bit(std::strerror(err)));
            ::close(fd);
            return;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
}

TFileLock::~TFileLock()
{
    // The file stays: removing it would let a waiter lock a fresh file while another still holds the old one.
    if (m_fd >= 0)
        ::close(m_fd);
}

QString TFileLock::lockPathFor(const QString& nativeDataPath)
{
    return nativeDataPath + QStringLiteral(".lock");
}

} // namespace kivo
