#include "platform/PosixIo.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kivo::io {

namespace {

constexpr std::chrono::milliseconds kDefaultLockWait {10000};
// A waiter polls at most this far apart, so it gets its turn in the short gaps between a writer's lock holds.
constexpr std::chrono::microseconds kLongestPause {2000};

std::atomic<std::chrono::milliseconds::rep> g_lockWaitMs {kDefaultLockWait.count()};

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

bool injectedAt(FileCall call, const QString& path)
{
    int error = 0;
    if (!fileCallFails(call, path, &error))
        return false;
    errno = error;
    return true;
}

// A system call answering -1 on failure, called again while a signal interrupts it.
template <class Call> auto retried(Call&& call)
{
    decltype(call()) rc;
    do
        rc = call();
    while (rc < 0 && errno == EINTR);
    return rc;
}

// Moves `size` bytes by calls of transfer(bytes done so far) (a read or write answering a count), retrying
// interruptions. The bytes moved, fewer at the end of a file; -1 with errno set on a failure.
template <class Transfer> qint64 transferAll(qint64 size, Transfer&& transfer)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = retried([&] { return qint64(transfer(done)); });
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

QString errnoText(int error)
{
    if (error == 0)
        return QStringLiteral("unexpected end of file");
    if (error == NotARegularFile)
        return QStringLiteral("not a regular file");
    return QString::fromLocal8Bit(std::strerror(error));
}

std::chrono::milliseconds lockWait()
{
    return std::chrono::milliseconds(g_lockWaitMs.load());
}

ScopedLockWait::ScopedLockWait(std::chrono::milliseconds wait)
    : m_previous(lockWait())
{
    g_lockWaitMs = wait.count();
}

ScopedLockWait::~ScopedLockWait()
{
    g_lockWaitMs = m_previous.count();
}

// ---- File

File::~File()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

File::File(File&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
    , m_error(other.m_error)
{ }

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_error = other.m_error;
    }
    return *this;
}

bool File::failed(int error)
{
    m_error = error;
    return false;
}

bool File::injected(FileCall call)
{
    int error = 0;
    if (!fileCallFails(call, m_path, &error))
        return false;
    m_error = error;
    return true;
}

bool File::open(const QString& nativePath, int flags, mode_t mode)
{
    if (m_fd >= 0)
        close();
    m_path = nativePath;
    if (injected(FileCall::Open))
        return false;
    const QByteArray name = encoded(nativePath);
    const int fd = retried([&] { return ::open(name.constData(), flags | O_CLOEXEC, mode); });
    if (fd < 0)
        return failed(errno);
    m_fd = fd;
    return true;
}

bool File::openRegular(const QString& nativePath, int flags, mode_t mode)
{
    if (!open(nativePath, flags | O_NONBLOCK, mode))
        return false;
    struct stat st { };
    int error = 0;
    if (!stat(&st))
        error = m_error;
    else if (!S_ISREG(st.st_mode))
        error = NotARegularFile;
    if (error != 0) {
        ::close(std::exchange(m_fd, -1));
        return failed(error);
    }
    if (!(flags & O_NONBLOCK))
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

bool File::createUnique(const QString& nativePattern)
{
    if (m_fd >= 0)
        close();
    m_path = nativePattern;
    if (injected(FileCall::Open))
        return false;
    QByteArray name = encoded(nativePattern);
    const int fd = retried([&] { return ::mkostemp(name.data(), O_CLOEXEC); });
    if (fd < 0)
        return failed(errno);
    m_fd = fd;
    m_path = QFile::decodeName(name);
    return true;
}

bool File::close()
{
    if (m_fd < 0)
        return true;
    // close(2) is not retried: the descriptor is gone whatever it answers.
    const int rc = ::close(std::exchange(m_fd, -1));
    return rc == 0 || errno == EINTR || failed(errno);
}

bool File::stat(struct stat* out)
{
    return ::fstat(m_fd, out) == 0 || failed(errno);
}

bool File::size(qint64* out)
{
    struct stat st { };
    if (!stat(&st))
        return false;
    *out = st.st_size;
    return true;
}

bool File::readAt(qint64 offset, char* data, qint64 size)
{
    if (injected(FileCall::Read))
        return false;
    const qint64 n = transferAll(
        size, [&](qint64 done) { return ::pread(m_fd, data + done, size_t(size - done), off_t(offset + done)); });
    return n == size || failed(n < 0 ? errno : 0);
}

bool File::read(char* data, qint64 size, qint64* got)
{
    *got = 0;
    if (injected(FileCall::Read))
        return false;
    const qint64 n = transferAll(size, [&](qint64 done) { return ::read(m_fd, data + done, size_t(size - done)); });
    if (n < 0)
        return failed(errno);
    *got = n;
    return true;
}

bool File::readAll(QByteArray* out, qint64 maxSize)
{
    out->clear();
    qint64 total = 0;
    if (!size(&total))
        return false;
    if (maxSize >= 0 && total > maxSize)
        return failed(EFBIG);
    if (injected(FileCall::Read))
        return false;
    // The size is a hint: a file that grows or shrinks meanwhile is read to its end.
    QByteArray bytes;
    qint64 done = 0;
    for (qint64 want = total + 1;; want *= 2) {
        bytes.resize(qsizetype(want));
        const qint64 n = transferAll(want - done, [&](qint64 more) {
            return ::pread(m_fd, bytes.data() + done + more, size_t(want - done - more), off_t(done + more));
        });
        if (n < 0)
            return failed(errno);
        done += n;
        if (maxSize >= 0 && done > maxSize)
            return failed(EFBIG);
        if (done < want)
            break;
    }
    bytes.truncate(qsizetype(done));
    *out = std::move(bytes);
    return true;
}

bool File::write(const char* data, qint64 size)
{
    if (injected(FileCall::Write))
        return false;
    const qint64 n = transferAll(size, [&](qint64 done) { return ::write(m_fd, data + done, size_t(size - done)); });
    return n == size || failed(n < 0 ? errno : EIO);
}

bool File::writeAt(qint64 offset, const char* data, qint64 size)
{
    if (injected(FileCall::Write))
        return false;
    const qint64 n = transferAll(
        size, [&](qint64 done) { return ::pwrite(m_fd, data + done, size_t(size - done), off_t(offset + done)); });
    return n == size || failed(n < 0 ? errno : EIO);
}

bool File::truncate(qint64 size)
{
    if (injected(FileCall::Write))
        return false;
    return retried([&] { return ::ftruncate(m_fd, off_t(size)); }) == 0 || failed(errno);
}

bool File::setMode(mode_t mode)
{
    return ::fchmod(m_fd, mode) == 0 || failed(errno);
}

bool File::sync()
{
    if (injected(FileCall::Fsync))
        return false;
    return retried([&] { return ::fsync(m_fd); }) == 0 || failed(errno);
}

bool File::syncData()
{
    if (injected(FileCall::Fsync))
        return false;
    return retried([&] { return ::fdatasync(m_fd); }) == 0 || failed(errno);
}

namespace {

// Tries a lock until it is taken, another error comes, or the wait is over. attempt answers 0 or the errno of a
// failure; `busy` is the errno of a lock held elsewhere.
template <class Attempt> LockResult waitForLock(Attempt attempt, int busy, std::chrono::milliseconds wait, int* error)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + wait;
    auto pause = std::chrono::microseconds(50);
    while (true) {
        const int err = attempt();
        if (err == 0)
            return LockResult::Locked;
        if (err == EINTR)
            continue;
        if (err != busy) {
            *error = err;
            return LockResult::Failed;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            *error = err;
            return LockResult::Busy;
        }
        std::this_thread::sleep_for(
            std::min<Clock::duration>(pause, std::chrono::duration_cast<Clock::duration>(deadline - now)));
        pause = std::min(pause * 2, kLongestPause);
    }
}

} // namespace

LockResult File::lock(qint64 start, qint64 length, bool exclusive, std::chrono::milliseconds wait)
{
    if (injected(FileCall::Lock))
        return m_error == EAGAIN || m_error == EACCES ? LockResult::Busy : LockResult::Failed;
    return waitForLock(
        [&] {
            struct flock fl { };
            fl.l_type = short(exclusive ? F_WRLCK : F_RDLCK);
            fl.l_whence = SEEK_SET;
            fl.l_start = off_t(start);
            fl.l_len = off_t(length);
            if (::fcntl(m_fd, F_OFD_SETLK, &fl) == 0)
                return 0;
            // Both answers mean "held elsewhere".
            return errno == EACCES ? EAGAIN : errno;
        },
        EAGAIN, wait, &m_error);
}

LockResult File::lockWhole(bool exclusive, std::chrono::milliseconds wait)
{
    if (injected(FileCall::Lock))
        return m_error == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
    return waitForLock([&] { return ::flock(m_fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0 ? 0 : errno; },
        EWOULDBLOCK, wait, &m_error);
}

void File::unlock(qint64 start, qint64 length)
{
    struct flock fl { };
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
    ::fcntl(m_fd, F_OFD_SETLK, &fl);
}

// ---- paths

bool readFile(const QString& nativePath, QByteArray* out, QString* error, qint64 maxSize)
{
    File f;
    if (f.openRegular(nativePath, O_RDONLY) && f.readAll(out, maxSize))
        return true;
    out->clear();
    if (error)
        *error = QStringLiteral("Cannot read %1: %2").arg(nativePath, f.errorText());
    return false;
}

bool renameFile(const QString& from, const QString& to)
{
    if (injectedAt(FileCall::Rename, from))
        return false;
    return std::rename(encoded(from).constData(), encoded(to).constData()) == 0;
}

bool removeFile(const QString& nativePath)
{
    if (injectedAt(FileCall::Unlink, nativePath))
        return false;
    return ::unlink(encoded(nativePath).constData()) == 0;
}

bool removeFolder(const QString& nativeFolder)
{
    if (injectedAt(FileCall::Unlink, nativeFolder))
        return false;
    return ::rmdir(encoded(nativeFolder).constData()) == 0;
}

bool syncFolder(const QString& nativeFolder)
{
    if (injectedAt(FileCall::Fsync, nativeFolder))
        return false;
    const QByteArray name = encoded(nativeFolder);
    const int fd = retried([&] { return ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0)
        return false;
    const int rc = retried([&] { return ::fsync(fd); });
    const int err = errno;
    ::close(fd);
    errno = err;
    return rc == 0;
}

} // namespace kivo::io
