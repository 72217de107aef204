#pragma once
// The windows of the start-up as the program shows them: the Qt boxes and dialogs, the main window, the reader
// selection window and the start window.

#include "app/startup/StartupWindows.h"

#include <memory>

namespace kivo {

class TFSelReaderDialog;
class TKivoMainWindow;
class TWidgetHandlers;

class TStartupWidgets : public IStartupWindows {
public:
    TStartupWidgets();
    ~TStartupWidgets() override;
    TStartupWidgets(const TStartupWidgets&) = delete;
    TStartupWidgets& operator=(const TStartupWidgets&) = delete;

    void InstallHandlers() override;
    void UninstallHandlers() override;
    void SetApplicationTitle(const QString& title) override;
    IStarterMainWindow* CreateMainWindow() override;
    void ShowReaderSelection(TReaderListModel& readers, std::function<void()> closed) override;
    void HideReaderSelection() override;
    void ShowStartWindow() override;
    void StartupFinished() override;
    void ReleaseWindows() override;

    TKivoMainWindow* Form() const { return m_form.get(); }
    TFSelReaderDialog* ReaderSelection() const { return m_selection.get(); }

private:
    std::unique_ptr<TWidgetHandlers> m_handlers;
    std::unique_ptr<TKivoMainWindow> m_form;
    std::unique_ptr<IStarterMainWindow> m_main;
    std::unique_ptr<TFSelReaderDialog> m_selection;
};

} // namespace kivo
