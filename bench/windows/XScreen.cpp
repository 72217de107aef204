/*
 * Clicks through the X server, tells whether anything was drawn on the screen, and keeps a window
 * manager running for as long as its object lives. A caller opens the screen, clicks, then polls
 * ScreenChanged(), which uses up the events it reports. This needs Qt's xcb platform and a build
 * with KIVO_BENCH_XTEST; otherwise Open() fails with a reason in m_error and the other calls do
 * nothing.
 */
#include "bench/windows/XScreen.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#if defined(KIVO_BENCH_XTEST)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <csignal>

#include <sys/types.h>
#endif

namespace kivo::bench {

namespace {

bool OnXcb()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

#if defined(KIVO_BENCH_XTEST)

struct TXScreen::TConnection {
    Display* X = nullptr;
    Damage RootDamage = 0;
    int DamageEventBase = 0;

    ~TConnection()
    {
        // The damage object is released through the connection, so it must go before the display
        // is closed.
        if (RootDamage)
            XDamageDestroy(X, RootDamage);
        if (X)
            XCloseDisplay(X);
    }
};

TXScreen::TXScreen() = default;
TXScreen::~TXScreen() = default;

bool TXScreen::Open()
{
    if (!OnXcb()) {
        m_error = QStringLiteral("not on an X server");
        return false;
    }
    // Held locally until every check has passed: an early return closes the display and leaves m_x
    // untouched.
    auto x = std::make_unique<TConnection>();
    x->X = XOpenDisplay(nullptr);
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    int eventBase = 0;
    if (!x->X) {
        m_error = QStringLiteral("the X server cannot be reached");
        return false;
    }
    if (!XTestQueryExtension(x->X, &eventBase, &errorBase, &major, &minor)) {
        m_error = QStringLiteral("the X server has no XTest");
        return false;
    }
    if (!XDamageQueryExtension(x->X, &x->DamageEventBase, &errorBase) || !XDamageQueryVersion(x->X, &major, &minor)) {
        m_error = QStringLiteral("the X server has no Damage");
        return false;
    }
    // Every drawing on the screen, whichever window it lands in, reaches the root window's damage.
    x->RootDamage = XDamageCreate(x->X, DefaultRootWindow(x->X), XDamageReportRawRectangles);
    // Waits until the server has handled the request, so drawing from here on is reported; the
    // ScreenChanged() call below then discards what has already queued up.
    XSync(x->X, False);
    m_x = std::move(x);
    ScreenChanged();
    return true;
}

bool TXScreen::IsOpen() const
{
    return m_x != nullptr;
}

void TXScreen::Click(const QPoint& global)
{
    if (!m_x)
        return;
    // Screen -1 means the one the pointer is on. The last argument is a delay in milliseconds, and
    // CurrentTime is 0, so nothing is held back.
    XTestFakeMotionEvent(m_x->X, -1, global.x(), global.y(), CurrentTime);
    XTestFakeButtonEvent(m_x->X, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_x->X, 1, False, CurrentTime);
    XFlush(m_x->X);
}

bool TXScreen::ScreenChanged()
{
    if (!m_x)
        return false;
    bool changed = false;
    // Empties the queue without blocking. Many rectangles count as one change, and the next call
    // returns false until something new is drawn.
    while (XPending(m_x->X) > 0) {
        XEvent event;
        XNextEvent(m_x->X, &event);
        if (event.type == m_x->DamageEventBase + XDamageNotify)
            changed = true;
    }
    return changed;
}

TWindowManager::TWindowManager()
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    Display* x = OnXcb() && !openbox.isEmpty() ? XOpenDisplay(nullptr) : nullptr;
    if (!x)
        return;
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    // A missing property also returns Success, but with no items, so the item count decides.
    const auto managed = [x, check] {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format,
                               &items, &after, &data)
                == Success
            && items == 1;
        if (data)
            XFree(data);
        return found;
    };
    // A window manager that is already running is left alone, and m_pid is set only for one
    // started here.
    if (!managed()) {
        qint64 pid = 0;
        QProcess process;
        process.setProgram(openbox);
        process.setArguments({QStringLiteral("--sm-disable")});
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        if (process.startDetached(&pid)) {
            QElapsedTimer waited;
            waited.start();
            // Checks every 20 ms for up to 10 seconds; a process that hasn't taken over by then is
            // ended.
            while (!managed() && waited.elapsed() < 10000)
                QThread::msleep(20);
            m_pid = managed() ? pid : 0;
            if (!m_pid)
                ::kill(pid_t(pid), SIGTERM);
        }
    }
    XCloseDisplay(x);
}

TWindowManager::~TWindowManager()
{
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGTERM);
}

#else

struct TXScreen::TConnection { };

TXScreen::TXScreen() = default;
TXScreen::~TXScreen() = default;

bool TXScreen::Open()
{
    m_error = OnXcb() ? QStringLiteral("built without XTest and Damage (libxtst-dev, libxdamage-dev)")
                      : QStringLiteral("not on an X server");
    return false;
}

bool TXScreen::IsOpen() const
{
    return false;
}

void TXScreen::Click(const QPoint&) { }

bool TXScreen::ScreenChanged()
{
    return false;
}

TWindowManager::TWindowManager() = default;
TWindowManager::~TWindowManager() = default;

#endif

} // namespace kivo::bench
