#pragma once
// The idle auto-lock: after [AppSettings] AutoLockInterval minutes (default 10, below 1 off) without keyboard or
// mouse input the reader libraries are unloaded and the user has to log in again. An event filter on the
// application sees every key and mouse event before it is delivered and restarts the full interval; it consumes
// none. Main thread only.

#include <QEvent>
#include <QObject>

#include <functional>
#include <memory>

namespace kivo {

// The lock timer; the program's runs on a QTimer, tests fire theirs by hand.
class ILockTimer {
public:
    virtual ~ILockTimer() = default;
    // Starts the timer anew with the interval; it fires once per interval until stopped.
    virtual void Start(int intervalMs) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};
using TLockTimerFactory = std::function<std::unique_ptr<ILockTimer>(std::function<void()> timeout)>;

// The main window's Change User command without a sender; until it is filled, expiry only unloads the libraries.
void SetChangeUserHook(std::function<void()> hook);

class TAutoLock : public QObject {
    Q_OBJECT

public:
    // hasMainWindow: whether the main window exists (expiry does nothing else without it). An empty timer factory
    // makes QTimers.
    explicit TAutoLock(std::function<bool()> hasMainWindow, TLockTimerFactory timerFactory = {});
    ~TAutoLock() override;
    TAutoLock(const TAutoLock&) = delete;
    TAutoLock& operator=(const TAutoLock&) = delete;

    // Reads the interval; from one minute on, arms the timer (created on first arming).
    void SetupAutoLock();
    // SetupAutoLock, and the event filter while the auto-lock is on.
    void StartAutoLock();
    // Removes the event filter and stops the timer.
    void StopAutoLock();
    // Key and mouse input restarts the full interval, read again; anything else is left alone.
    void AutoLockOnMessage(QEvent::Type type);
    // Expiry: unloads the export/import and the login library, then the main window's Change User (not in the
    // automatic mode, whose hidden main window has no login to show), then arms again.
    void AutoLockTimeout();

    bool AutoLockOn() const { return m_on; }
    bool FilterInstalled() const { return m_filterInstalled; }
    ILockTimer* LockTimer() const { return m_timer.get(); }
    // The interval of the last arming, in milliseconds.
    int IntervalMs() const { return m_intervalMs; }

    // The event types that count as input.
    static bool IsUserInput(QEvent::Type type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> m_hasMainWindow;
    TLockTimerFactory m_timerFactory;
    std::unique_ptr<ILockTimer> m_timer;
    bool m_on = false;
    bool m_filterInstalled = false;
    int m_intervalMs = 0;
};

} // namespace kivo
