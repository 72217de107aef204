#pragma once
// For tests of code that must never wait on a FIFO put in place of a file: while the watchdog lives, a thread of
// its own opens the FIFO for writing once the deadline has passed (and again every few milliseconds), which lets a
// reader blocked on it go on to the FIFO's end. Such a test then fails on Fired() instead of hanging.

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace kivo::test {

class FifoWatchdog {
public:
    FifoWatchdog(const QString& fifo, std::chrono::milliseconds deadline)
        : m_fifo(QFile::encodeName(fifo))
        , m_thread([this, deadline] { watch(deadline); })
    { }
    ~FifoWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    // Whether the deadline passed while the watchdog lived.
    bool Fired() const { return m_fired; }

private:
    void watch(std::chrono::milliseconds deadline)
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, deadline, [this] { return m_stopped; }))
            return;
        m_fired = true;
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_stopped; })) {
            const int fd = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }

    QByteArray m_fifo;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    std::atomic<bool> m_fired {false};
    std::thread m_thread;
};

} // namespace kivo::test
