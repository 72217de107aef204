/*
 * Keeps a countdown that starts over with each key or mouse event the application filter sees.
 * StartAutoLock arms the timer through SetupAutoLock and installs the filter; eventFilter hands
 * event types to AutoLockOnMessage, which arms again. When the countdown runs out, AutoLockTimeout
 * stops both, unloads the libraries, calls the shared hook and starts over.
 */
#include "app/startup/AutoLock.h"

#include "core/GlobalPaths.h"
#include "data/ExpImpManager.h"

#include <QCoreApplication>
#include <QTimer>

#include <limits>

namespace kivo {

namespace {

std::function<void()>& changeUserHook()
{
    static std::function<void()> hook;
    return hook;
}

class TQtLockTimer : public ILockTimer {
public:
    explicit TQtLockTimer(std::function<void()> timeout)
    {
        // The timer is also the context object, so the connection ends with it and the callback
        // cannot outlive it.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(timeout));
    }
    void Start(int intervalMs) override { m_timer.start(intervalMs); }
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

void SetChangeUserHook(std::function<void()> hook)
{
    changeUserHook() = std::move(hook);
}

TAutoLock::TAutoLock(std::function<bool()> hasMainWindow, TLockTimerFactory timerFactory)
    : m_hasMainWindow(std::move(hasMainWindow))
    , m_timerFactory(std::move(timerFactory))
{
    if (!m_timerFactory)
        m_timerFactory
            = [](std::function<void()> timeout) { return std::make_unique<TQtLockTimer>(std::move(timeout)); };
}

TAutoLock::~TAutoLock()
{
    StopAutoLock();
}

bool TAutoLock::IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

void TAutoLock::SetupAutoLock()
{
    const int minutes = GetAutoLockInterval();
    if (minutes < 1) {
        m_on = false;
        return;
    }
    m_on = true;
    if (!m_timer)
        m_timer = m_timerFactory([this] { AutoLockTimeout(); });
    // A timer holds an int of milliseconds: some 24 days at most.
    const qint64 ms = qint64(minutes) * 60000;
    // Widening before the multiplication avoids int overflow: 35791 minutes give 2147460000 ms and
    // fit, 35792 would give 2147520000 and are cut to 2147483647.
    m_intervalMs = int(std::min<qint64>(ms, std::numeric_limits<int>::max()));
    m_timer->Start(m_intervalMs);
}

void TAutoLock::StartAutoLock()
{
    SetupAutoLock();
    if (m_on && !m_filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_filterInstalled = true;
    }
}

void TAutoLock::StopAutoLock()
{
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_filterInstalled = false;
    if (m_timer)
        m_timer->Stop();
}

void TAutoLock::AutoLockOnMessage(QEvent::Type type)
{
    if (!IsUserInput(type) || !m_timer)
        return;
    // The interval is read again and runs from zero. The filter stays installed: this runs inside it, while the
    // application walks its filters.
    SetupAutoLock();
    // SetupAutoLock leaves a running timer alone when the interval has dropped below one minute,
    // so timer and filter are stopped here.
    if (!m_on)
        StopAutoLock();
}

void TAutoLock::AutoLockTimeout()
{
    // Stopped first because the timer repeats and the hook may take long: neither a second expiry
    // nor input seen by the filter should interfere meanwhile.
    StopAutoLock();
    if (m_hasMainWindow && m_hasMainWindow()) {
        if (IExpImpManager* libraries = GetExpImpManager()) {
            libraries->UnloadExpImpLibrary();
            libraries->UnloadLoginLibrary();
        }
        if (!AutomaticMode && changeUserHook())
            changeUserHook()();
    }
    // Reached without a main window too; the interval is read afresh, so a value below one leaves
    // the lock off.
    StartAutoLock();
}

bool TAutoLock::eventFilter(QObject* watched, QEvent* event)
{
    AutoLockOnMessage(event->type());
    return QObject::eventFilter(watched, event);
}

} // namespace kivo
