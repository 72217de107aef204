#pragma once
// The main window's controller: it owns the workflow and content filter trees and every controller of the window
// (activation, lifecycle, closer, tree events, user switch, view refresh, calculation and standards commands, the
// chart refills) and wires them together. It is the window's pages and views as those controllers see them
// (IWorkingPages, IMainWindowViews) and the host of the test-run settings groups (IKivoFormHost); what only the
// widgets can do goes to IMainFrame, which the window implements and tests record.

#include "app/CommandStates.h"
#include "app/mainwindow/MainWindowViews.h"
#include "app/mainwindow/WorkflowTreeEvents.h"
#include "app/mainwindow/WorkingPages.h"
#include "app/trees/ContentFilterTree.h"
#include "app/trees/WorkflowGUIController.h"
#include "core/GlobalGui.h"
#include "output/WorkingPageIndex.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace kivo {

class IFitChartSink;
class IDisplayControlsWindow;
class IKivoFormHost;
class IRunReloadWindow;
class IPlateViewController;
class ISignalCurveSource;
class ISpectrumChartSink;
class ISpectrumCurveSource;
class ITableViewController;
class ITreeView;
class IViewRefreshWindow;
class TAutoModeMainWindow;
class TCalcViewRefresh;
class TCalculationCommands;
class TDisplayControls;
class TEnzymeCurveComposer;
class TLayoutCommands;
class TMainFormHost;
class TMainNodeFormatHost;
class TNodeFormatController;
class TRangeChainFollower;
class TSettingsReset;
class TSignalCurveComposer;
class TSignalPageCommands;
class TSpectrumCurveComposer;
struct TSpectrumFillResult;
class TStandardCurveComposer;
class TStandardsCommands;
class TTemplateCommands;
class TTestRunActivation;
class TTestRunCloser;
class TTestRunLifecycle;
class TTestRunManagerController;
class TTestRunReload;
class TUserSwitch;
class TViewRefresh;

// What the controller asks of the window's widgets alone.
class IMainFrame {
public:
    virtual ~IMainFrame() = default;

    // ---- texts
    virtual void SetCaption(const QString& caption) = 0;
    virtual void SetStatusPanels(const QString& reader, const QString& user) = 0;
    virtual void SetTestRunInfo(const TTestRunInfoView& info) = 0;
    virtual void FillMruMenu(const QStringList& entries) = 0;
    virtual void SetProcessInfo(const QString& text) = 0;
    virtual void ShowNodeHint(const QString& text) = 0;
    virtual void HideNodeHint() = 0;

    // ---- the window
    virtual void SetHourglass(bool on) = 0;
    virtual void ProcessEvents() = 0;
    // A modal box or dialog runs its own event loop.
    virtual bool ModalRunning() const = 0;
    virtual bool IsWindowVisible() const = 0;
    virtual bool InFirstShow() const = 0;
    virtual void BringToForeground() = 0;
    virtual void SetWindowEnabled(bool enabled) = 0;

    // ---- the test-run manager window (made on first use, kept)
    virtual TTestRunManagerController* OpenManagerWindow() = 0;
    virtual void CloseManagerWindow() = 0;
    // The manager and colour settings windows go.
    virtual void ReleaseUserWindows() = 0;
    // The view dialogs that follow the main window close: "Color Settings" and the well-scan threshold and well
    // border dialogs.
    virtual void CloseToolWindows() = 0;

    // ---- areas and pages
    // The working pages with the test-run information group.
    virtual void SetWorkingAreaVisible(bool visible) = 0;
    virtual bool WorkingAreaVisible() const = 0;
    virtual void SetApplicationAreaVisible(bool visible) = 0;
    virtual bool IsTreeEnabled() const = 0;
    virtual void SetTreeEnabled(bool enabled) = 0;
    virtual void SetTreeEventsAttached(bool attached) = 0;
    virtual void HideNavigationPanel() = 0;
    virtual TPageIndex ActivePage() const = 0;
    virtual void SetActivePage(TPageIndex page) = 0;
    // The protocol, hidden-parameter and user-parameter pages of the chain.
    virtual void FillParameterPages(TProcessChain* chain, bool userParameters) = 0;
    virtual QString ZoomText() const = 0;
    virtual void SetZoomText(const QString& text) = 0;
};

// The window's parts the controller works on; the frame, the refresh window, plate, table and command states must
// outlive it. A missing tree control leaves that tree without a view.
struct TMainControllerParts {
    IMainFrame* Frame = nullptr;
    IViewRefreshWindow* RefreshWindow = nullptr;
    IPlateViewController* Plate = nullptr;
    ITableViewController* Table = nullptr;
    TCommandStates* Commands = nullptr;
    TMainCharts Charts;
    ITreeView* WorkflowTree = nullptr;
    ITreeView* ContentFilterTree = nullptr;
    // The standards and enzyme charts' sink; nil: those charts are not refilled.
    IFitChartSink* FitSink = nullptr;
    // Default: Qt timers.
    TTreeTimerFactory Timers;
    // The plate grid has the focus (its Del is its own).
    std::function<bool()> PlateHasFocus;
    // What a run's reload asks of the window beyond its pages; nil: nothing beyond them.
    IRunReloadWindow* ReloadWindow = nullptr;
    // The decimal-separator box shows item 0 (",") or 1 (".").
    std::function<void(int index)> SelectDecimalSeparatorItem;
    // The display controls' side of the window; nil: no display controls.
    IDisplayControlsWindow* DisplayWindow = nullptr;
    // The content filter tree shown or hidden (hidden while the standard-curve wizard calculates).
    std::function<void(bool visible)> SetContentFilterVisible;
    // The enzyme page's Previous and Next shown or hidden.
    std::function<void(bool visible)> SetEnzymeNavigationVisible;
};

// The window's own commands beside the test-run and calculation commands.
namespace MainCommand {
inline constexpr const char* ChangeUser = "actChangeUser";
} // namespace MainCommand

class TMainController : public IWorkingPages, public IMainWindowViews {
public:
    // Installs itself as the settings groups' host and the table's and plate's data source.
    explicit TMainController(TMainControllerParts parts);
    ~TMainController() override;
    TMainController(const TMainController&) = delete;
    TMainController& operator=(const TMainController&) = delete;

    TWorkflowGUIController& Workflow() { return m_workflow; }
    TContentFilterTreeController& ContentFilter() { return m_filter; }
    TRows& Rows() { return *m_rows; }
    // The tree, the plate and the table show the new display rows; the old ones go after.
    void ReplaceDisplayRows(std::unique_ptr<TRows> rows);
    // Nil without a display window.
    TDisplayControls* DisplayControls() const { return m_displayControls.get(); }
    TCommandStates& Commands() { return *m_parts.Commands; }
    TTestRunLifecycle& Lifecycle() { return *m_lifecycle; }
    TTestRunActivation& Activation() { return *m_activation; }
    TWorkflowTreeEvents& TreeEvents() { return *m_events; }
    TTestRunCloser& Closer() { return *m_closer; }
    TUserSwitch& Users() { return *m_users; }
    TViewRefresh& Refresh() { return *m_refresh; }
    TCalcViewRefresh& CalcViews() { return *m_calcViews; }
    TCalculationCommands& Calculations() { return *m_calculations; }
    TStandardsCommands& Standards() { return *m_standards; }
    TSignalCurveComposer& SignalComposer() { return *m_signalComposer; }
    // The signal page's range commands and its chart's callbacks.
    TSignalPageCommands& SignalPage() { return *m_signalPage; }
    TSpectrumCurveComposer& SpectrumComposer() { return *m_spectrumComposer; }
    // Nil without a fit chart sink.
    TStandardCurveComposer* StandardsComposer() { return m_standardsComposer.get(); }
    TEnzymeCurveComposer* EnzymeComposer() { return m_enzymeComposer.get(); }
    // The spectrum page's controls follow each refill that ran (its empty text, its buttons).
    void SetSpectrumFilledHook(std::function<void(const TSpectrumFillResult&)> hook)
    {
        m_spectrumFilled = std::move(hook);
    }
    // After the plate's display mode was applied (ChangeViewClick); the window's mode-bound commands follow.
    std::function<void()> ViewModeApplied;
    TTestRunReload& Reload() { return *m_reload; }
    TSettingsReset& SettingsReset() { return *m_settingsReset; }
    TTemplateCommands& Templates() { return *m_templates; }
    TLayoutCommands& Layouts() { return *m_layouts; }
    TNodeFormatController& NodeFormats() { return *m_nodeFormats; }
    // The number-format commands show the glyphs of the decimal separator in force.
    void UpdateNumberFormatGlyphs();
    IKivoFormHost& FormHost();
    IMainFrame& Frame() const { return *m_parts.Frame; }
    // The hidden main window as the automatic mode drives it.
    TAutoModeMainWindow& AutoModeMainWindow() { return *m_autoMode; }

    // The current run was signed: its audit-trail parameter takes the stored trail; the test-run commands (the
    // Ranges command keeps its state), the information labels and the template menu follow. The window refills the
    // user-parameter page.
    void TestRunSigned(const QString& auditTrail);
    // The print fills a page's chart (signal, spectrum, standards, the active enzyme plot) whatever page shows.
    void FillChartForPrint(TPageIndex page);
    // The enzyme-kinetic plot whose chart is active; none without one.
    std::optional<int32_t> ActiveEnzymeChart() const;
    void SetActiveEnzymeChart(int32_t plot);

    // An action was triggered: runs the command of that id; false for an id the controller does not own.
    bool RunCommand(const QString& id);
    // The window asks to close: the other programs of the installation, then every run with the question; false
    // when something stays open. Afterwards the program is closing.
    bool CloseQuery();
    // The wells whose signal curves show: the content filter's checked wells, else the plate's selection.
    TCellArray CheckedWells() const;

    // IWorkingPages
    void CloseManagerWindow() override;
    void OpenManagerWindow() override;
    void CloseDetailWindows() override;
    void FreeCalculationHelpers() override;
    void ProcessBoxEvents() override;
    void SetHourglass(bool on) override;
    void ResetViews() override;
    void ShowEmptyState(bool executeOnly) override;
    void ClearChartComments() override;
    void ShowTemplateGroup() override;
    void FillIntervalSelection(TProcessChain* chain) override;
    void FillChannelSelection(TProcessChain* chain) override;
    void ShowRunPages(TProcessChain* chain) override;
    void BuildContentFilter(TProcessChain* chain) override;
    void SetZoom(int position) override;
    void ShowSpectrumDisplay() override;
    void SelectEnzymeChart(int32_t processId) override;
    void RefreshLegends() override;
    void ShowProtocolPages(TProcessChain* chain, bool userParameters) override;
    void RefreshAfterFitChange() override;
    void ShowWorkingArea() override;
    void ReleaseFloatingPlate() override;
    void ShowSelectedData() override;
    void SwitchWellScanModeOn() override;
    void SetCaption(const QString& caption) override;
    void SetStatusPanels(const QString& reader, const QString& user) override;
    void SetTestRunInfo(const TTestRunInfoView& info) override;
    void FillMruMenu(const QStringList& entries) override;

    // IMainWindowViews
    bool IsTreeEnabled() const override;
    void SetTreeEnabled(bool enabled) override;
    void SetTreeEventsAttached(bool attached) override;
    void ProcessPendingEvents() override;
    void HideNavigationPanel() override;
    void SetApplicationAreaVisible(bool visible) override;
    void ResetContentFilter() override;
    TPageIndex ActivePage() const override;
    bool WorkingPanelVisible() const override;
    void ShowActivePage(TPageIndex page) override;
    void FillCharts(TProcessChain* chain) override;
    void RefillChart(TPageIndex page, bool blankCorrectedSpectrum) override;
    void BuildLegend(TPageIndex page) override;
    bool PlateInSpectrumMode() const override;
    void ReleaseDataRows() override;
    void FreePlateCells() override;
    void ClearViews() override;
    void CloseManageLayoutsWindow() override;
    void ReleaseLayoutViewWindow() override;
    void CloseToolDialogs() override;
    void SetProcessInfo(const QString& text) override;
    void ShowNodeHint(const QString& text) override;
    void HideNodeHint() override;
    void RowSelectionChanged() override;
    void ChangeCalculation() override;
    bool IsWindowVisible() const override;
    bool InFirstShow() const override;
    void BringToForeground() override;
    void SetWindowEnabled(bool enabled) override;
    void ReleaseUserWindows() override;
    void RecreateControllers() override;

private:
    // The template and layout commands, the resets and the node formats over the run reload.
    void BuildSettingsCommands();
    // The groups of parts, built once by the constructor.
    void BuildRunParts();
    void BuildSignalPage();
    void BuildFitComposers();
    void BuildCalculationCommands();
    void BuildAutoMode();
    // The spectrum page's composer over the workflow tree and the spectrum chart's line-moved callback.
    void BuildSpectrumComposer();
    // Mode 0 with the run's cycle word; the page hears of the result.
    void RefillSpectrum(bool force);
    // The signal or spectrum page shown for the first time on a run with nothing chosen: the run's first measured
    // data node and the wells of its first content are chosen, so the page opens on curves.
    void ChooseFirstCurves(TPageIndex page);
    void FillChartPage(TPageIndex page, bool blankCorrectedSpectrum);
    bool RunSettingsCommand(const QString& id);
    // "Axis Settings..." or "Curves Settings..." on the chart of the active page.
    void ShowChartSettings(bool axes);

    TMainControllerParts m_parts;
    std::unique_ptr<TRows> m_rows = std::make_unique<TRows>();
    TWorkflowGUIController m_workflow;
    TContentFilterTreeController m_filter;
    std::unique_ptr<TTestRunLifecycle> m_lifecycle;
    std::unique_ptr<TTestRunActivation> m_activation;
    std::unique_ptr<TWorkflowTreeEvents> m_events;
    std::unique_ptr<TTestRunCloser> m_closer;
    std::unique_ptr<TUserSwitch> m_users;
    std::unique_ptr<TViewRefresh> m_refresh;
    std::unique_ptr<TCalcViewRefresh> m_calcViews;
    std::unique_ptr<TCalculationCommands> m_calculations;
    std::unique_ptr<TStandardsCommands> m_standards;
    std::unique_ptr<ISignalCurveSource> m_signalSource;
    std::unique_ptr<TSignalCurveComposer> m_signalComposer;
    std::unique_ptr<TSignalPageCommands> m_signalPage;
    std::unique_ptr<ISpectrumCurveSource> m_spectrumSource;
    std::unique_ptr<ISpectrumChartSink> m_spectrumSink;
    std::unique_ptr<TSpectrumCurveComposer> m_spectrumComposer;
    std::function<void(const TSpectrumFillResult&)> m_spectrumFilled;
    std::set<int32_t> m_firstCurvesChosen[2]; // chain IDs whose signal [0] or spectrum [1] page chose its curves
    std::unique_ptr<TStandardCurveComposer> m_standardsComposer;
    std::unique_ptr<TEnzymeCurveComposer> m_enzymeComposer;
    std::unique_ptr<TAutoModeMainWindow> m_autoMode;
    std::unique_ptr<TMainFormHost> m_host;
    std::unique_ptr<IRunReloadWindow> m_noReloadWindow;
    std::unique_ptr<TTestRunReload> m_reload;
    std::unique_ptr<TSettingsReset> m_settingsReset;
    std::unique_ptr<TTemplateCommands> m_templates;
    std::unique_ptr<TLayoutCommands> m_layouts;
    std::unique_ptr<TMainNodeFormatHost> m_nodeFormatHost;
    std::unique_ptr<TNodeFormatController> m_nodeFormats;
    std::unique_ptr<TDisplayControls> m_displayControls;
    // The table's interval groups hear of the shown chain's ranges as they are made, changed and removed.
    std::unique_ptr<TRangeChainFollower> m_tableRanges;
    bool m_contentFilterShown = true;
};

} // namespace kivo
