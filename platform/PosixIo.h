#pragma once
// The program's one way to its files: every open, read, write, flush, rename, delete and lock goes through here.
// Each call retries when a signal interrupts it and asks the failure hook first (platform/FileFailureHook.h), so a
// test can make any one call fail. Calls answer false and keep the error number (errno for the free functions,
// error() for a File); errnoText turns it into the system's text.
//
// Locks are open-file-description locks: they belong to one File, so two Files of one process exclude each other
// as two processes do, and they end with the File or the process. A lock wait ends after a total time (lockWait(),
// 10 s unless a test changes it), never after a number of attempts.

#include "platform/FileFailureHook.h"

#include <QByteArray>
#include <QString>

#include <chrono>

#include <sys/stat.h>
#include <sys/types.h>

namespace kivo::io {

// The error() of openRegular for a FIFO, a device, a socket or a folder in place of a file.
inline constexpr int NotARegularFile = -1;

// The system's text for an error number; 0 stands for a file that ended before the bytes asked for,
// NotARegularFile for a file that is none.
QString errnoText(int error);

// How long a lock waits for its holder before it gives up.
std::chrono::milliseconds lockWait();

// Tests shorten (or lengthen) the lock wait while the guard lives.
class ScopedLockWait {
public:
    explicit ScopedLockWait(std::chrono::milliseconds wait);
    ~ScopedLockWait();
    ScopedLockWait(const ScopedLockWait&) = delete;
    ScopedLockWait& operator=(const ScopedLockWait&) = delete;

private:
    std::chrono::milliseconds m_previous;
};

enum class LockResult {
    Locked,
    Busy, // held elsewhere for the whole wait
    Failed, // another error; see error()
};

class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // open(2) flags; O_CLOEXEC is always added.
    bool open(const QString& nativePath, int flags, mode_t mode = 0644);
    // open() of a regular file only: anything else fails with error() NotARegularFile, and a FIFO in its place
    // never holds the open (or a read) waiting for a writer.
    bool openRegular(const QString& nativePath, int flags, mode_t mode = 0644);
    // Creates a new file of a unique name from a pattern ending in "XXXXXX"; path() names it then.
    bool createUnique(const QString& nativePattern);
    // False when the system reports a failure of the last writes on closing.
    bool close();

    bool isOpen() const { return m_fd >= 0; }
    int handle() const { return m_fd; }
    const QString& path() const { return m_path; }
    // The error number of the last failed call on this file.
    int error() const { return m_error; }
    QString errorText() const { return errnoText(m_error); }

    bool stat(struct stat* out);
    bool size(qint64* out);
    // Reads exactly `size` bytes at `offset`; a file that ends before is a failure with error() 0.
    bool readAt(qint64 offset, char* data, qint64 size);
    // Reads from the current position up to `size` bytes or the end of the file; *got counts them.
    bool read(char* data, qint64 size, qint64* got);
    // The whole file from offset 0; a file larger than maxSize (when >= 0) fails with EFBIG.
    bool readAll(QByteArray* out, qint64 maxSize = -1);
    // Writes all bytes at the current position (the end, for a file opened with O_APPEND).
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    bool writeAt(qint64 offset, const char* data, qint64 size);
    bool truncate(qint64 size);
    bool setMode(mode_t mode);
    bool sync();
    bool syncData();

    // A lock on [start, start + length) (length 0: up to any end), shared or exclusive; waits up to `wait`.
    LockResult lock(qint64 start, qint64 length, bool exclusive, std::chrono::milliseconds wait);
    LockResult lock(qint64 start, qint64 length, bool exclusive) { return lock(start, length, exclusive, lockWait()); }
    void unlock(qint64 start, qint64 length);
    // A lock on the whole file or folder (flock), also on a folder opened read-only; it belongs to this File as
    // the byte locks do. Waits up to `wait`.
    LockResult lockWhole(bool exclusive, std::chrono::milliseconds wait);

private:
    bool failed(int error);
    bool injected(FileCall call);

    int m_fd = -1;
    QString m_path;
    int m_error = 0;
};

// The whole regular file; false with *error set ("Cannot read <path>: <reason>") when it cannot be read.
bool readFile(const QString& nativePath, QByteArray* out, QString* error = nullptr, qint64 maxSize = -1);
// These answer false with errno set.
bool renameFile(const QString& from, const QString& to);
bool removeFile(const QString& nativePath);
// Removes an empty folder; counted as a delete by the failure hook.
bool removeFolder(const QString& nativeFolder);
// Makes the names in a folder (a rename, a new or removed file) durable.
bool syncFolder(const QString& nativeFolder);

} // namespace kivo::io
