#pragma once
// The X server the window is shown on, as the user meets it: clicks sent through the server (XTest), so they
// travel the way a real mouse's do, and the screen's own changes (Damage on the root window), so a step ends
// when what the user sees has settled rather than at the program's last event. Only on the xcb platform with
// both extensions; elsewhere (offscreen) Open answers false and the steps click and settle within Qt.

#include <QPoint>
#include <QString>

#include <memory>

namespace kivo::bench {

class TXScreen {
public:
    TXScreen();
    ~TXScreen();
    TXScreen(const TXScreen&) = delete;
    TXScreen& operator=(const TXScreen&) = delete;

    // Connects to $DISPLAY; false (with Error set) without the server or one of its extensions.
    bool Open();
    bool IsOpen() const;
    const QString& Error() const { return m_error; }

    // A left click at the screen position: pointer moved there, pressed and released.
    void Click(const QPoint& global);
    // Reads what the server sent; true when the screen changed since the last call.
    bool ScreenChanged();

private:
    struct TConnection;
    std::unique_ptr<TConnection> m_x;
    QString m_error;
};

// A window manager (Debian's openbox) on the display the program uses, where one is installed and none runs;
// stopped again at the end.
class TWindowManager {
public:
    TWindowManager();
    ~TWindowManager();
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;
    bool Running() const { return m_pid > 0; }

private:
    long long m_pid = 0;
};

} // namespace kivo::bench
