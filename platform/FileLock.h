#pragma once
// An exclusive lock on a file shared by threads and program instances: an flock on a lock file beside the data it
// guards. Each lock opens the lock file anew, so two threads of one process exclude each other as two processes
// do; the lock ends with the object or with the process.

#include <QString>

namespace kivo {

class TFileLock {
public:
    // Waits up to timeoutMs for the lock on the native lock file, creating the file when missing.
    explicit TFileLock(const QString& nativeLockPath, int timeoutMs = 10000);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool isLocked() const { return m_fd >= 0; }
    // Why the lock was not taken.
    QString errorText() const { return m_errorText; }

    // The lock file that guards a data file: its name with ".lock" appended.
    static QString lockPathFor(const QString& nativeDataPath);

private:
    int m_fd = -1;
    QString m_errorText;
};

} // namespace kivo
