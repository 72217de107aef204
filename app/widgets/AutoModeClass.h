#pragma once
// The automatic-mode window: what the mode does, the program version, the connection state in the status bar, and
// Continue, Close Application, Help and Show Log. Created minimised; the work is its controller's.

#include "app/mainwindow/AutoModeController.h"
#include "app/mainwindow/AutoModeLog.h"
#include "app/startup/StartupWindows.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QStatusBar;

namespace kivo {

class TAutoModeClass : public QWidget, public IAutoModeView, public IAutoModeWindow {
    Q_OBJECT

public:
    // The window over the hidden main window; logFile empty: the user's log file.
    explicit TAutoModeClass(IAutoModeMainWindow& main, const QString& logFile = QString(), QWidget* parent = nullptr);
    // As the start-up makes it: minimised and shown, with the application minimised.
    static std::unique_ptr<TAutoModeClass> Create(IAutoModeMainWindow& main);
    // The monitor stops before the window goes.
    ~TAutoModeClass() override;

    TAutoModeController& Controller() { return *m_controller; }
    // Restored, activated and brought to the front with the application.
    void RestoreWindow();

    // IAutoModeWindow
    void StartAutoMode() override { m_controller->StartAutoMode(); }
    // IAutoModeView
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    void SetVersionText(const QString& text) override;
    void SetStatus(const QString& text, bool connected) override;
    void Minimise() override;

    QLabel* VersionLabel() const { return m_version; }
    QLabel* StatusLabel() const { return m_status; }

private:
    TAutoModeLog m_log;
    std::unique_ptr<TAutoModeController> m_controller;
    QLabel* m_version = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace kivo
