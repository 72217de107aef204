#include "app/widgets/startup/StartupWidgets.h"

#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/widgets/GuiWidgets.h"
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/startup/FSelReaderDialog.h"
#include "app/widgets/startup/KivoStartImageWindow.h"
#include "core/widgets/WidgetServices.h"

#include <QApplication>

namespace kivo {

namespace {

// The main window as the starter hands over to it: shown, the start window closed, then its first show (the
// empty window with the test-run manager window); the runs go to its lifecycle.
class TStarterMainWindow : public IStarterMainWindow {
public:
    explicit TStarterMainWindow(TKivoMainWindow& form)
        : m_form(form)
    { }
    void ShowMainWindow() override
    {
        m_form.show();
        CloseStartImageForm();
        m_form.FirstShow();
    }
    void LoadTestRun(int32_t testRunNo, bool silent) override { Lifecycle().LoadTestRun(testRunNo, silent); }
    bool OpenFirstRecentTestRun() override { return Lifecycle().OpenFirstRecentTestRun(); }
    void SetStarterHooks(std::function<void()> stopAutoLock, std::function<void()> startAutoLock) override
    {
        Lifecycle().SetStarterHooks(std::move(stopAutoLock), std::move(startAutoLock));
    }

private:
    TTestRunLifecycle& Lifecycle() const { return m_form.Controller().Lifecycle(); }
    TKivoMainWindow& m_form;
};

} // namespace

TStartupWidgets::TStartupWidgets() = default;

TStartupWidgets::~TStartupWidgets()
{
    ReleaseWindows();
    UninstallHandlers();
}

void TStartupWidgets::InstallHandlers()
{
    if (!m_handlers)
        m_handlers = std::make_unique<TWidgetHandlers>();
    InstallGuiWidgets();
    // Boxes and the selection window close while no other window is shown; only the started program ends when
    // its last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TStartupWidgets::UninstallHandlers()
{
    m_handlers.reset();
}

void TStartupWidgets::SetApplicationTitle(const QString& title)
{
    QApplication::setApplicationDisplayName(title);
}

IStarterMainWindow* TStartupWidgets::CreateMainWindow()
{
    m_form = std::make_unique<TKivoMainWindow>();
    m_form->SetProgramWindow(true);
    SetMainForm(m_form.get());
    m_main = std::make_unique<TStarterMainWindow>(*m_form);
    return m_main.get();
}

void TStartupWidgets::ShowReaderSelection(TReaderListModel& readers, std::function<void()> closed)
{
    m_selection = std::make_unique<TFSelReaderDialog>(readers, std::move(closed));
    m_selection->show();
    ForceForegroundWindow(m_selection.get());
}

void TStartupWidgets::HideReaderSelection()
{
    if (m_selection)
        m_selection->hide();
}

void TStartupWidgets::ShowStartWindow()
{
    ShowStartImageForm();
}

void TStartupWidgets::StartupFinished()
{
    // The start-up suffix leaves every title: the windows name the program themselves. The platform formats a
    // title when it is set, so the windows that show take theirs anew.
    QApplication::setApplicationDisplayName(QString());
    for (QWidget* window : QApplication::topLevelWidgets())
        if (const QString title = window->windowTitle(); !title.isEmpty()) {
            window->setWindowTitle(title + QLatin1Char(' '));
            window->setWindowTitle(title);
        }
    QApplication::setQuitOnLastWindowClosed(true);
}

void TStartupWidgets::ReleaseWindows()
{
    CloseStartImageForm();
    m_selection.reset();
    SetMainForm(nullptr);
    m_main.reset();
    m_form.reset();
}

} // namespace kivo
