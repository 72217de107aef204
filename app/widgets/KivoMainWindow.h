#pragma once
// The program's main window: its settings store, the working pages over the controllers of their views and charts,
// the "Navigation" dock (workflow tree, content filter, process information), the test-run information group and
// the status panels. Its controller (TMainController) owns the window's logic; the window is its IMainFrame.

#include "app/CommandStates.h"
#include "app/mainwindow/MainController.h"
#include "app/mainwindow/commands/ShellKeys.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/pages/PlatePage.h"
#include "charts/ChartContracts.h"
#include "charts/pages/ChartSupport.h"
#include "core/Manager.h"
#include "output/WorkingPageIndex.h"
#include "settings/SettingsContracts.h"
#include "views/ProcessDescription.h"
#include "views/ViewContracts.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class QAction;
class QDockWidget;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeView;

namespace kivo {

class IDisplayControlsWindow;
class TLegendBox;
class IRunReloadWindow;
class IPrintRun;
class TAutoModeClass;
class TAxisRibbonGroup;
class TPrintMainFormAdapter;
class TCalculationCommands;
class TChartSettingsGroups;
class TCommandRegistry;
class TMainCommandBars;
class IShellWindow;
class TKivoWindowSettingsPart;
class TShellCommands;
class TFitChartSink;
class TOpenTestWindow;
class TWindowOwnerFilter;
class TSignalCurvePage;
class TSpectrumCurvePage;
class TStandardCurvePage;
class TEnzymeCurvePage;
class TTreeViewControl;
class TViewWindowsWiring;
class TWorkflowTreeView;
class TNodeDescriptionInstall;
class TParameterPages;
class TPlatePageWidget;
class TTablePageWidget;
class TWorkingPagesRefresh;
struct TWorkingPagesRefreshHooks;
class TNavigationAutoHide;
class TZEPFormatMemo;

// The widest a docked navigation panel may grow: the working pages keep their minimum width plus 4 pixels; never
// below the panel's present width or its own minimum.
int NavigationMaximumWidth(int dockWidth, int pagesWidth, int pagesMinimum, int dockMinimum);
// The width a docked navigation panel takes to show content that needs contentWidth: at most two fifths of the
// window (never below the designed width), never narrower than it is.
int NavigationWidthForContent(int dockWidth, int contentWidth, int windowWidth);

class TKivoMainWindow : public QMainWindow, public IMainFrame, public IShellKeysHost {
    Q_OBJECT

public:
    // The navigation dock's width.
    static constexpr int NavigationWidth = 200;
    // The size the window is laid out for; on a smaller screen its working area scrolls.
    static constexpr int DesignedWidth = 1024;
    static constexpr int DesignedHeight = 720;

    explicit TKivoMainWindow(QWidget* parent = nullptr);
    ~TKivoMainWindow() override;

    TMainController& Controller() const { return *m_controller; }
    TCommandStates& CommandStates() { return m_commands; }
    TCommandRegistry& Commands() const { return *m_registry; }
    TMainCommandBars& CommandBars() const { return *m_commandBars; }
    TShellCommands& Shell() const { return *m_shell; }
    // The well windows and view dialogs beside the window.
    TViewWindowsWiring& ViewWindows() const { return *m_viewWindows; }
    // Runs when an action of the registry triggers, with the action's command id; default: the controller's.
    std::function<void(const QString& id)> CommandDispatcher;
    // The registry's action of the id, bound to the dispatcher on first use; nil for an id without a row.
    QAction* CommandAction(const QString& id);
    // The program's own window: its end frees the process manager.
    void SetProgramWindow(bool programWindow) { m_programWindow = programWindow; }

    QDockWidget* Navigation() const { return m_navigation; }
    TNavigationAutoHide* NavigationAutoHide() const { return m_autoHide; }
    TWorkflowTreeView* WorkflowTree() const { return m_tree; }
    QTreeView* ContentFilterTree() const { return m_filterTree; }
    QGroupBox* TestRunInfoGroup() const { return m_infoGroup; }
    // The information bar's close button ("Close Test Run").
    QToolButton* TestRunCloseButton() const { return m_infoClose; }
    // The workflow tree's pop-up menu at the point of the tree's viewport, shown without an event loop of its own.
    QMenu* ShowWorkflowPopup(const QPoint& viewportPoint);
    QLabel* ReaderPanel() const { return m_readerPanel; }
    QPushButton* UserPanel() const { return m_userPanel; }
    TOpenTestWindow* ManagerWindow() const { return m_manager.get(); }
    const QStringList& MruEntries() const { return m_mru; }

    QTabWidget* WorkingPages() const { return m_pages; }
    IPlateViewController* GetPlateViewController() const { return m_plate.get(); }
    ITableViewController* GetTableViewController() const { return m_table.get(); }
    IKivoFormSettings* GetFormSettings() const { return m_settings.get(); }
    TParameterPages& ParameterPages() const { return *m_parameters; }
    // "&Delete Node": Del while no parameter page's fields need it.
    QAction* DeleteNodeAction() const { return m_deleteNode; }
    TPlatePageWidget* PlatePage() const { return m_platePage; }
    TTablePageWidget* TablePage() const { return m_tablePage; }
    // The legend box of the plate or table page.
    TLegendBox* LegendBox(TPageIndex page) const
    {
        return page == TPageIndex::Table ? m_tableLegendBox : m_plateLegendBox;
    }
    // The table's interval groups (item 0 all cycles, then the chain's ranges) with their checks.
    const TTableIntervalGroups& TableIntervalGroups() const { return m_intervalGroups; }
    TSignalCurvePage* SignalPage() const { return m_signalPage; }
    TSpectrumCurvePage* SpectrumPage() const { return m_spectrumPage; }
    TStandardCurvePage* StandardCurvePage() const { return m_standardsPage; }
    TEnzymeCurvePage* EnzymeCurvePage() const { return m_enzymePage; }
    TZEPFormatMemo* ProcessInfo() const { return m_processInfo; }
    // The enzyme kinetic chart of the equation (0 to 4); nil outside that range.
    ICurvePlotController* EnzymeChart(int equation) const;
    // The print pages generator, one for the window's lifetime: headers and footers survive between print runs.
    IPrintRun& PrintRun();
    // The window as the print sees it, with the legend boxes it prints.
    TPrintMainFormAdapter& PrintForm();
    // F1 shows the help topic of the focused control, else of the active page; the help file by default.
    std::function<void(int context)> ShowHelp;
    int FocusedHelpContext() const;
    // None until the first print.
    IPrintRun* MadePrintRun() const { return m_printRun.get(); }
    // The view refresh's side of the working pages.
    TWorkingPagesRefresh& PagesRefresh() const { return *m_pagesRefresh; }
    // The plate's Excel export asks the workflow tree's selection here (empty: nothing is exported).
    TPlateExportHooks PlateExportHooks;
    // "&Delete Node" (Del) runs the commands' Delete; nil unbinds it.
    void BindCalculationCommands(TCalculationCommands* commands);
    // The plate grid has the focus: its Del is its own.
    bool PlateHasFocus() const;

    // IMainFrame
    void SetCaption(const QString& caption) override;
    void SetStatusPanels(const QString& reader, const QString& user) override;
    void SetTestRunInfo(const TTestRunInfoView& info) override;
    void FillMruMenu(const QStringList& entries) override;
    void SetProcessInfo(const QString& text) override;
    void ShowNodeHint(const QString& text) override;
    void HideNodeHint() override;
    void SetHourglass(bool on) override;
    void ProcessEvents() override;
    bool ModalRunning() const override;
    bool IsWindowVisible() const override { return isVisible(); }
    bool InFirstShow() const override { return m_inFirstShow; }
    void BringToForeground() override;
    void SetWindowEnabled(bool enabled) override { setEnabled(enabled); }
    TTestRunManagerController* OpenManagerWindow() override;
    void CloseManagerWindow() override;
    void ReleaseUserWindows() override;
    void CloseToolWindows() override;
    void SetWorkingAreaVisible(bool visible) override;
    bool WorkingAreaVisible() const override;
    void SetApplicationAreaVisible(bool visible) override;
    bool IsTreeEnabled() const override;
    void SetTreeEnabled(bool enabled) override;
    void SetTreeEventsAttached(bool attached) override;
    // A click in the tree's empty space: the panel goes to auto-hide and slides in.
    void HideNavigationPanel() override;
    // The docked panel's width that shows the trees' names and the process description whole.
    int NavigationContentWidth() const;
    // The docked panel widens to content wider than it showed before (NavigationWidthForContent).
    void FitNavigationToContent();
    TPageIndex ActivePage() const override;
    void SetActivePage(TPageIndex page) override;
    // The plate page's cycle, "All intervals", legend column and Excel controls for the display mode.
    void ApplyPlateModeControls();
    // IShellKeysHost (ActivePage, SetActivePage and CloseManagerWindow as above)
    void ZoomPlate(bool zoomIn) override;
    ICurvePlotController* PageChart(TPageIndex page) override;
    bool HiddenPageShown() const override;
    void SetHiddenPageShown(bool shown) override;
    int OpenTestRunCount() const override;
    void FocusWindow() override;
    void CloseWindow() override { close(); }
    void FillParameterPages(TProcessChain* chain, bool userParameters) override;
    // The plate zoom's value as its ribbon edit shows it ("150%"); a text that is no zoom changes nothing.
    QString ZoomText() const override;
    void SetZoomText(const QString& text) override;

    // The first show: the empty window and the test-run manager window.
    void FirstShow();
    // The help contexts of the pages, the trees, the navigation panel and the bars (kept as "What's This").
    void SetHelpContexts();

protected:
    // Other programs, every run (asking), the settings; then the program is closing.
    void closeEvent(QCloseEvent* event) override;
    // The window's keys act when released.
    void keyReleaseEvent(QKeyEvent* event) override;
    // Mouse and key releases on the content filter tree.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPages();
    // The groups of the pages, built once by BuildPages.
    std::vector<ISaturationCurveController*> BuildPageControllers();
    void BuildPlatePage();
    void BuildTablePage();
    void BuildChartAndParameterPages(const std::vector<ISaturationCurveController*>& enzyme);
    void BuildPagesRefresh();
    // Updates the well commands of the view windows (none yet: nothing).
    std::function<void()> WellCommandsUpdater();
    void BuildLegendBoxes(TWorkingPagesRefreshHooks& hooks);
    void BuildNavigation();
    // FitNavigationToContent once the event loop turns.
    void ScheduleNavigationFit();
    // CBIntervalGroup shows with intervals outside well-scan and spectrum display; TCycleEdit gives way to ticks.
    // The spectrum box of the plate or table shows what that page's cycle box chooses from.
    bool SpectrumBoxAllowsCycle(bool plate) const;
    void ApplyIntervalGroups(const std::vector<bool>& checks);
    // MAllCycles' click: every cycle or the chosen one, drawn again.
    void AllCyclesClicked();
    void UpdateIntervalGroupBox();
    void BuildInformationGroup();
    // The close button runs "Close Test Run" through its command row, once the rows exist.
    void InstallTestRunCloseButton();
    void BuildStatusPanels();
    void BuildController();
    // The command bars (ribbon or classic menus and tool bars) over the registry's actions.
    void InstallCommandBars();
    // The shell commands over the window; the dispatcher sends them theirs, the controller the rest.
    void InstallShellCommands();
    void InstallHelpKey();
    void InstallPageKeys();
    // The decimal-separator box of the ribbon over the node formats.
    void InstallDecimalSeparatorBox();
    // The spectrum page over the controller's composer: its interval box, refills and the page switch.
    void BindSpectrumPage();
    // "&Spectrum Display Settings...".
    void SpectrumSettingsClick();
    // The standard-curve and enzyme-kinetic pages over the controller's composers, their chart callbacks, the fit
    // results windows and "Show Km and Vmax".
    void BindFitChartPages();
    // "Show fit Results..." of either page.
    void ShowFitResults(bool enzyme);
    std::function<void()> FitChangedHandler();
    // The signal page over the controller's composer and range commands; the chart pages' option controls.
    void BindSignalPage();
    // The test-run settings reach the cycle boxes, interval boxes and protocol page through the form host.
    void BindWindowViewSettings();
    // The ribbon's axis controls over the active chart page.
    void InstallAxisRibbon();
    // A click on the content filter tree at x of its viewport; -1: on the node's check box (Space).
    void FilterTreeClicked(const QModelIndex& index, int x);
    bool RunShellCommand(const QString& id);
    // The cycle the pages show (the descriptions' selected cycle).
    int32_t SelectedCycle() const;

    TCommandStates m_commands;
    std::unique_ptr<TCommandRegistry> m_registry;
    TMainCommandBars* m_commandBars = nullptr; // a child of the window
    // The settings store is the program's while the window lives.
    std::unique_ptr<IKivoFormSettings> m_settings;
    std::unique_ptr<TScopedInstall<IFormSettings>> m_settingsInstall;
    std::unique_ptr<IPlateViewController> m_plate;
    std::unique_ptr<ITableViewController> m_table;
    std::unique_ptr<TParameterPages> m_parameters;
    QAction* m_deleteNode = nullptr;
    QMetaObject::Connection m_deleteBinding;
    std::unique_ptr<ISignalCurveController> m_signal;
    std::unique_ptr<ISpectrumCurveController> m_spectrum;
    std::unique_ptr<IStandardsCurveController> m_standards;
    std::vector<std::unique_ptr<ISaturationCurveController>> m_enzymeCharts;
    // Goes before the charts: their destructors then detach nothing through it.
    std::unique_ptr<TChartSettingsGroups> m_chartSettings;
    QTabWidget* m_pages = nullptr;
    TPlatePageWidget* m_platePage = nullptr;
    TTablePageWidget* m_tablePage = nullptr;
    TLegendBox* m_plateLegendBox = nullptr;
    TLegendBox* m_tableLegendBox = nullptr;
    TSignalCurvePage* m_signalPage = nullptr;
    TAxisRibbonGroup* m_axisRibbon = nullptr; // a child of the window
    bool m_modernStyle = true;
    TSpectrumCurvePage* m_spectrumPage = nullptr;
    TStandardCurvePage* m_standardsPage = nullptr;
    TEnzymeCurvePage* m_enzymePage = nullptr;
    TZEPFormatMemo* m_processInfo = nullptr;
    std::unique_ptr<TWorkingPagesRefresh> m_pagesRefresh;
    std::unique_ptr<TNodeDescriptionInstall> m_descriptions;
    TSelectedCycleHook m_previousCycleHook;
    QDockWidget* m_navigation = nullptr;
    TNavigationAutoHide* m_autoHide = nullptr; // a child of the panel
    bool m_navigationFitPending = false;
    int m_navigationContentWidth = 0; // the widest content the panel was fitted to
    TWorkflowTreeView* m_tree = nullptr;
    // The page the last accepted switch showed.
    TPageIndex m_shownPage = TPageIndex::Plate;
    std::unique_ptr<TTreeViewControl> m_treeControl;
    QTreeView* m_filterTree = nullptr;
    TContentFilterClick m_filterClick;
    std::unique_ptr<TTreeViewControl> m_filterControl;
    QGroupBox* m_infoGroup = nullptr;
    QLabel* m_infoName = nullptr;
    QLabel* m_infoDate = nullptr;
    QLabel* m_infoIds = nullptr;
    QLabel* m_infoSigned = nullptr;
    QToolButton* m_infoClose = nullptr;
    QMenu* m_workflowPopup = nullptr;
    QLabel* m_readerPanel = nullptr;
    QPushButton* m_userPanel = nullptr;
    std::unique_ptr<TFitChartSink> m_fitSink;
    std::unique_ptr<IRunReloadWindow> m_reloadWindow;
    std::unique_ptr<IDisplayControlsWindow> m_displayWindow;
    // The table's interval groups; the table page shows no box of them.
    TTableIntervalGroups m_intervalGroups;
    std::unique_ptr<TMainController> m_controller;
    std::unique_ptr<TShellKeys> m_keys;
    std::unique_ptr<IShellWindow> m_shellWindow;
    std::unique_ptr<TKivoWindowSettingsPart> m_windowSettings;
    std::unique_ptr<TShellCommands> m_shell;
    std::unique_ptr<TOpenTestWindow> m_manager;
    std::unique_ptr<TViewWindowsWiring> m_viewWindows;
    std::unique_ptr<TPrintMainFormAdapter> m_printForm;
    std::unique_ptr<IPrintRun> m_printRun;
    std::unique_ptr<TWindowOwnerFilter> m_windowOwners;
    QStringList m_mru;
    bool m_inFirstShow = false;
    bool m_programWindow = false;
    // A parameter page is being laid out again: its resizes wait.
    bool m_viewsLocked = false;
};

// The program's name as windows show it.
QString ProgramName();

} // namespace kivo
