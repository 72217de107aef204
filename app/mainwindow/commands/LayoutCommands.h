#pragma once
// The layout commands of the main window and the two callbacks it lends the layout manager while a run is
// current: BeforeLayoutChange takes the views, nodes and observers of the run down before a changed layout is
// applied to its chain (which may close processes left without results), AfterLayoutChange rebuilds them from the
// chain. While the calculation dialog shows, Change Test Run Layout and the layout window's "Change Layout" stay off.

#include <QObject>

#include <memory>

namespace kivo {

class IMainWindowViews;
class IMicroplateViewDialog;
class IWorkingPages;
class TCommandStates;
class TTestRunActivation;
class TTestRunLifecycle;
class TTestRunReload;
class TWorkflowGUIController;

namespace LayoutCommand {
inline constexpr const char* ManageLayouts = "actManageLayouts";
} // namespace LayoutCommand

class TLayoutCommands : public QObject {
    Q_OBJECT

public:
    // Installs the two callbacks into the activation, which binds them to the layout manager.
    TLayoutCommands(IWorkingPages& pages, IMainWindowViews& views, TCommandStates& commands,
        TWorkflowGUIController& workflow, TTestRunActivation& activation, TTestRunLifecycle& lifecycle,
        TTestRunReload& reload, QObject* parent = nullptr);
    ~TLayoutCommands() override;

    // "Layout": the layout view window, made on first use.
    void BViewLayoutClick();
    void BChangeLayoutClick();
    void BCreateLayoutClick();
    void BAssignLayoutClick();
    // Opens Manage Layouts also without a run.
    void BManageLayoutsClick();

    void BeforeLayoutChange();
    void AfterLayoutChange();

    // The calculation dialog shows or closed.
    void SetCalculationDialogShown(bool shown);
    // The layout view window goes (another run became current).
    void ReleaseLayoutViewWindow();

private:
    void ApplyChangeLayoutState();
    // Binds the layout manager to the current ready chain; false without one.
    bool BindCurrentChain();

    IWorkingPages& m_pages;
    IMainWindowViews& m_views;
    TCommandStates& m_commands;
    TWorkflowGUIController& m_workflow;
    TTestRunActivation& m_activation;
    TTestRunLifecycle& m_lifecycle;
    TTestRunReload& m_reload;
    std::unique_ptr<IMicroplateViewDialog> m_layoutView;
    bool m_calculationDialogShown = false;
    bool m_changeLayoutWanted = false; // as the command rules set it
    bool m_applying = false;
    // The hourglass from before a layout change until after it: set once, so one restore ends it.
    bool m_hourglass = false;
};

} // namespace kivo
