#pragma once
// Changing the program's user: the Change User command (also the auto-lock's, without a sender) and the
// "ZEPM_BringToFront" message, with which the reader software brings this instance to the front, announces a
// user change of its own and may ask for a test run. Every change closes all runs first. A message or an
// auto-lock that arrives while a load, a refill or a modal box runs its event loop waits until the window is idle.

#include <QObject>
#include <QString>

#include <functional>

namespace kivo {

class IMainWindowViews;
class TMessagePort;
class TTestRunActivation;
class TTestRunCloser;
class TTestRunLifecycle;

class TUserSwitch : public QObject {
    Q_OBJECT

public:
    // Fills the auto-lock's Change User hook while it lives.
    TUserSwitch(
        IMainWindowViews& views, TTestRunCloser& closer, TTestRunActivation& activation, TTestRunLifecycle& lifecycle);
    ~TUserSwitch() override;

    // Follows the port's "ZEPM_BringToFront".
    void Listen(TMessagePort& port);
    // The message's wParam: high byte the reader type index, low byte the reader number.
    void HandleBringToFront(quint64 wParam);
    // A name: the user the registry holds for this reader, set as at start (execute-only until a login); none: the
    // login, where a failure keeps the previous user as it was. fromMenu: closing the runs may ask. True when a
    // user is logged in afterwards.
    bool SwitchUser(const QString& userName, bool fromMenu);
    // fromUser: the command or the status bar; false: the auto-lock, whose failed login ends the program.
    void ChangeUserClick(bool fromUser);

    // The automatic mode restores its window instead (filled by the automatic mode).
    std::function<void()> RestoreHook;

    // Whether the message is meant for this instance.
    static bool IsForThisReader(quint64 wParam, const QString& readerShortId, int readerInstance);

private:
    IMainWindowViews& m_views;
    TTestRunCloser& m_closer;
    TTestRunActivation& m_activation;
    TTestRunLifecycle& m_lifecycle;
};

} // namespace kivo
