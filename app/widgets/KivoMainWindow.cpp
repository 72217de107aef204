/*
 * Joins the main window to its controller. The constructor builds the pages, the navigation panel
 * and the status parts, hands them to one TMainController, and then lays command bars, shell
 * commands and view windows over it. Adapter classes let the shell, a run's reload and the display
 * controls act on the window through interfaces. A command goes from its action through
 * CommandDispatcher to RunShellCommand and, if not taken there, to the controller. Many page hooks
 * are made before the controller and test it for null. In teardown the controller goes before the
 * pages, and the pages before the view and chart controllers.
 */
#include "app/widgets/KivoMainWindow.h"

#include "app/mainwindow/MainFormHost.h"
#include "app/mainwindow/SignalPageCommands.h"
#include "app/mainwindow/UserSwitch.h"
#include "app/mainwindow/commands/CalcCommandStates.h"
#include "app/mainwindow/commands/CalculationCommands.h"
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/mainwindow/commands/SettingsReset.h"
#include "app/mainwindow/commands/ShellCommands.h"
#include "app/mainwindow/commands/StandardsCommands.h"
#include "app/mainwindow/commands/TemplateCommands.h"
#include "app/mainwindow/pages/DisplayControls.h"
#include "app/mainwindow/pages/NodeDescriptions.h"
#include "app/mainwindow/pages/NodeFormatController.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/pages/ParameterPages.h"
#include "app/mainwindow/pages/ViewExportSelection.h"
#include "app/mainwindow/testruns/TestRunActivation.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/mainwindow/testruns/TestRunManagerController.h"
#include "app/mainwindow/testruns/TestRunReload.h"
#include "app/startup/StartupWindows.h"
#include "app/trees/ContentFilterTree.h"
#include "app/trees/FlatTreeModel.h"
#include "app/widgets/AutoModeClass.h"
#include "app/widgets/OpenTestWindow.h"
#include "app/widgets/PrintMainFormAdapter.h"
#include "app/widgets/ViewWindowsWiring.h"
#include "app/widgets/WindowSettingsPart.h"
#include "app/widgets/pages/ChartPageWidgets.h"
#include "app/widgets/pages/FitChartPages.h"
#include "app/widgets/pages/LegendBox.h"
#include "app/widgets/pages/WorkingPageWidgets.h"
#include "app/widgets/pages/WorkingPagesRefresh.h"
#include "app/widgets/ribbon/AxisRibbonGroup.h"
#include "app/widgets/ribbon/CommandRegistry.h"
#include "app/widgets/ribbon/MainCommandBars.h"
#include "app/widgets/ribbon/RibbonBar.h"
#include "app/widgets/startup/AboutWindow.h"
#include "app/widgets/trees/NavigationAutoHide.h"
#include "app/widgets/trees/TreeNodeImages.h"
#include "app/widgets/trees/TreeViewControl.h"
#include "app/widgets/trees/WorkflowTreeView.h"
#include "calcdialogs/CalcDialogsFactory.h"
#include "charts/ChartsFactory.h"
#include "charts/pages/ChartSupport.h"
#include "charts/widgets/CurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "core/GlobalGui.h"
#include "core/ProgramServices.h"
#include "core/ProgramState.h"
#include "core/settings/ProgramOptions.h"
#include "core/widgets/FormatMemo.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/GuiRegistry.h"
#include "core/widgets/WidgetServices.h"
#include "data/ProcessManagerInterface.h"
#include "data/testruns/TestRun.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "platform/WindowMessages.h"
#include "settings/SettingsFactory.h"
#include "settings/widgets/ChartSettingsGroups.h"
#include "views/ViewsFactory.h"
#include "views/plate/PlateViewController.h"
#include "views/widgets/ViewPages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDockWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kivo {

namespace {

// The five enzyme-kinetic plots.
constexpr int kEnzymeCharts = 5;

// A tab widget lays itself out again and repaints its whole page whenever a widget inside asks for a relayout (a combo
// box fitted to its items, a label's new text). While its size, tab bar and corners stay as they were nothing of it
// moves: the request is passed on to its parent alone, and the widgets repaint what they changed themselves. On the
// plate page a relayout would paint the whole plate again.
class TWorkingPagesRelayoutFilter : public QObject {
public:
    // The tab widget becomes the parent, so the filter is freed with it and BuildPages need not
    // keep a pointer.
    explicit TWorkingPagesRelayoutFilter(QTabWidget* pages)
        : QObject(pages)
        , m_pages(pages)
    { }
    // Answering true swallows the request, so the tab widget never lays itself out for it; false
    // lets it through. For example, a label on the shown page changes its text twice: the first
    // request stores the key and passes, the second finds the same key and is stopped here.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_pages || event->type() != QEvent::LayoutRequest)
            return false;
        if (!m_pages->isVisible()) {
            // Forgetting the key while hidden makes the first request after the next show a full
            // layout, even at an unchanged size.
            m_valid = false;
            return false;
        }
        const auto cornerHint = [this](Qt::Corner corner) {
            const QWidget* widget = m_pages->cornerWidget(corner);
            // A missing or hidden corner widget counts as an invalid size, so showing or hiding
            // one changes the key and the layout runs.
            return widget && widget->isVisible() ? widget->sizeHint() : QSize();
        };
        // The current index and the tab count belong to the key because a page switch or an added
        // tab needs a layout even when all sizes stay the same.
        const TKey key {m_pages->size(), m_pages->tabBar()->sizeHint(), cornerHint(Qt::TopLeftCorner),
            cornerHint(Qt::TopRightCorner), m_pages->currentIndex(), m_pages->count()};
        if (m_valid && key == m_last) {
            // The tab widget's own size hint may have changed with its content, so the parent's
            // layout still has to hear of it although the event stops here.
            m_pages->updateGeometry();
            return true;
        }
        m_last = key;
        m_valid = true;
        return false;
    }

private:
    // What decides where the tab bar, the corners and the page lie. The defaulted comparison takes
    // in every member, so a member added later counts without further code.
    struct TKey {
        QSize Size, TabBar, LeftCorner, RightCorner;
        int Current = -1;
        int Count = 0;
        bool operator==(const TKey&) const = default;
    };
    QTabWidget* m_pages;
    TKey m_last;
    bool m_valid = false;
};

// Asks for the manager's chain on each call and keeps nothing, so an export or a results window
// opened after a change of run gets the new run's header. A missing manager is passed on as a null
// chain.
std::optional<TSpectrumHeaderInfo> currentHeaderInfo()
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    return GetHeaderInfo(manager ? manager->GetChain() : nullptr, ProgramState().CurrentMeasType);
}

// Turns the box's index, counted from 0, into a cycle counted from 1: index 4 gives cycle 5, and
// no choice (index -1) gives 0. Visible is taken from the entries and not from the widget, so a
// box on a page behind another tab still counts. The last flag is the caller's finding whether the
// chosen spectrum lets a single cycle apply.
TPageCycleBoxState cycleBoxState(const QComboBox& box, bool plainSpectrumOrData)
{
    TPageCycleBoxState state;
    state.Visible = box.count() > 0;
    state.Enabled = box.isEnabled();
    state.ChosenCycle = box.currentIndex() + 1;
    state.PlainSpectrumOrData = plainSpectrumOrData;
    return state;
}

// SetInsertCommentEnabled finds the menu item by this exact text. It has to match the text the
// chart pages give the item, otherwise no action is found and nothing is switched.
constexpr const char* InsertCommentText = "Insert &Comment on Mouse Position...";

// A docked navigation panel grows only while the working pages keep their minimum width plus 4 pixels: its
// maximum width follows every resize of the panel and the pages.
class TNavigationWidthLimit : public QObject {
public:
    // Both widgets are watched because a resize of either changes the room left for the panel. The
    // dock is the parent, so the filter goes with the dock.
    TNavigationWidthLimit(QDockWidget& dock, QWidget& pages)
        : QObject(&dock)
        , m_dock(dock)
        , m_pages(pages)
    {
        dock.installEventFilter(this);
        pages.installEventFilter(this);
    }
    // The events are only a prompt to measure again and are always passed on. When a resize event
    // arrives the widget already has its new size, so Update reads current numbers.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
            Update();
        return QObject::eventFilter(watched, event);
    }
    void Update()
    {
        // Before both are laid out on screen their sizes say nothing.
        if (m_dock.isFloating() || !m_dock.isVisible() || !m_pages.isVisible()) {
            // QWIDGETSIZE_MAX is Qt's value for no limit. Without it a panel that is floated or
            // hidden would keep the last docked maximum.
            m_dock.setMaximumWidth(QWIDGETSIZE_MAX);
            return;
        }
        const int pagesMinimum = std::max(m_pages.minimumWidth(), m_pages.minimumSizeHint().width());
        // On a screen too small for both the pages scroll (see ScreenFit): the part of them in view is their room.
        const int pagesShown = std::min(m_pages.width(), m_pages.visibleRegion().boundingRect().width());
        m_dock.setMaximumWidth(NavigationMaximumWidth(m_dock.width(), pagesShown, pagesMinimum,
            std::max(m_dock.minimumWidth(), m_dock.minimumSizeHint().width())));
        // A window made that small takes the room back from a widened panel first, down to its designed width.
        const int missing = pagesMinimum + 4 - pagesShown;
        // The exchange stands last, so the flag is set only when the other conditions hold, and a
        // row of resize events queues one correction instead of many. The work is queued because
        // it changes the dock layout, which may be the very thing that is sending these events.
        if (missing > 0 && m_dock.width() > TKivoMainWindow::NavigationWidth && !std::exchange(m_shrinkPending, true))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the resize, so that a layout change caused by it can queue a
                    // further correction if room is still missing.
                    m_shrinkPending = false;
                    auto* window = qobject_cast<QMainWindow*>(m_dock.parentWidget());
                    // Measured again, since the layout may have moved on between the queueing and
                    // this call.
                    const int pagesMinimum = std::max(m_pages.minimumWidth(), m_pages.minimumSizeHint().width());
                    const int shown = std::min(m_pages.width(), m_pages.visibleRegion().boundingRect().width());
                    // With a panel of 400, a pages' minimum of 600 and 550 in view, 54 pixels are
                    // missing, so the panel goes to 346, or to NavigationWidth if that is larger.
                    // The resize below runs only if this is less than the present width.
                    const int width = std::max(
                        TKivoMainWindow::NavigationWidth, m_dock.width() - std::max(0, pagesMinimum + 4 - shown));
                    if (window && width < m_dock.width())
                        window->resizeDocks({&m_dock}, {width}, Qt::Horizontal);
                },
                Qt::QueuedConnection);
    }

private:
    QDockWidget& m_dock;
    QWidget& m_pages;
    bool m_shrinkPending = false;
};

// The window's side of the shell commands.
class TKivoShellWindow : public IShellWindow {
public:
    explicit TKivoShellWindow(TKivoMainWindow& form)
        : m_form(form)
    { }
    QObject* MainForm() override { return &m_form; }
    IPrintRun* PrintRun() override { return &m_form.PrintRun(); }
    void SetBusy(bool busy) override { m_form.Controller().Lifecycle().SetBusy(busy); }
    void SetHourglass(bool on) override { m_form.SetHourglass(on); }
    void ShowManagerWindow() override { m_form.OpenManagerWindow(); }
    // The namespace prefix is needed: inside the class the bare name finds this method, which
    // takes no argument, and not the free function.
    bool CloseRunningPrograms() override { return kivo::CloseRunningPrograms(true); }
    void ShowSelectedData() override { m_form.Controller().ShowSelectedData(); }
    void ShowLogo() override { m_form.SetWorkingAreaVisible(false); }
    void CloseWindow() override { m_form.close(); }
    void TestRunSigned(const QString& auditTrail) override
    {
        // The controller deals with the signature before the pages read the chain. The chain may
        // be null, and the spectrum page then counts the run as unsigned.
        m_form.Controller().TestRunSigned(auditTrail);
        TProcessChain* chain = CurrentReadyChain();
        // The user-parameter page shows the new trail and signatures; the spectrum page takes no new wavelength.
        m_form.ParameterPages().Fill(chain, m_form.WorkingPages()->isTabVisible(int(TPageIndex::UserParameters)), true);
        m_form.SpectrumPage()->SetSignedRun(chain && chain->IsSigned());
    }
    void ResetTestRunSettings(bool layoutOnly, bool clear) override
    {
        m_form.Controller().SettingsReset().ResetTestRunSettings(layoutOnly, clear);
    }
    void BuildPrintLegends() override
    {
        // The legends are refreshed first because the print form is given whatever entries
        // PagesRefresh holds at that moment.
        m_form.Controller().RefreshLegends();
        // Each print takes the plate page's cycle anew.
        m_form.PrintForm().SetPrintCycle(0);
        m_form.PrintForm().BuildPrintLegends(
            m_form.PagesRefresh().Legend(TPageIndex::Plate), m_form.PagesRefresh().Legend(TPageIndex::Table));
    }
    std::optional<int32_t> PlateCycleToPrint() override
    {
        // Tests visibility relative to the plate page, so the answer is the same when another tab
        // is in front. A hidden or disabled box, or one without a choice, gives no cycle; index 2
        // gives cycle 3.
        const QComboBox* box = m_form.PlatePage()->CycleBox();
        if (!box->isVisibleTo(m_form.PlatePage()) || !box->isEnabled() || box->currentIndex() < 0)
            return std::nullopt;
        return box->currentIndex() + 1;
    }
    void SetPrintCycle(int32_t cycle) override { m_form.PrintForm().SetPrintCycle(cycle); }
    void AlignTableSpectrumSelection() override
    {
        if (TDisplayControls* display = m_form.Controller().DisplayControls())
            display->AlignTableSpectrumSelection();
    }
    void SetPlateDrawing(bool) override { m_form.PlatePage()->update(); }
    void ApplyDisplaySettings() override
    {
        TDisplayControls* display = m_form.Controller().DisplayControls();
        // Without display controls there is nothing to apply the settings to, so the views are
        // simply shown again.
        if (!display) {
            m_form.Controller().ShowSelectedData();
            return;
        }
        const TProgramOptions options = GetProgramOptions();
        // The second value is the negated append option: it is true while WorkflowAppendMode is
        // off.
        display->ApplyDisplaySettings({options.NumRows, !options.WorkflowAppendMode});
    }
    void ApplyBarOptions(bool) override
    {
        m_form.CommandBars().ApplyBarOptions(GetProgramOptions());
        // "ShowQuickCaptions" may have changed with them.
        m_form.Controller().Templates().Buttons().CaptionOptionChanged();
    }
    void SetNavigationPanelVisible(bool visible) override
    {
        // "Show Navigation Tree" docks an auto-hidden panel again and shows it.
        if (m_form.NavigationAutoHide()->AutoHide()) {
            m_form.NavigationAutoHide()->SetAutoHide(false);
            return;
        }
        m_form.Navigation()->setVisible(visible);
    }
    void SetBarDockingLocked(bool locked) override { m_form.CommandBars().SetBarsFixed(locked); }
    void ApplyMenuStyle(bool modern) override
    {
        // The dock site stays out of the way while the bars change.
        const bool docked = m_form.Navigation()->isVisible();
        m_form.Navigation()->hide();
        m_form.CommandBars().ApplyMenuStyle(modern);
        m_form.Navigation()->setVisible(docked);
    }
    QString SetRibbonColorScheme(const QString& name) override
    {
        // The scheme is read back from the bars, so the caller learns the one in force and not
        // just the one it asked for.
        m_form.CommandBars().SetColorScheme(name);
        return m_form.CommandBars().ColorScheme();
    }
    void ShowAboutWindow() override { ShowAboutForm(); }
    bool OpenUrl(const QString& url) override { return QDesktopServices::openUrl(QUrl(url)); }
    // Null on pages without a chart. On the enzyme page PageChart gives the first plot, not the
    // active one.
    ICurvePlotController* ActivePageChart() override { return m_form.PageChart(m_form.ActivePage()); }
    // The chart pages' pop-up item, found by its text on the active page.
    void SetInsertCommentEnabled(bool enabled) override
    {
        QWidget* page = m_form.WorkingPages()->currentWidget();
        if (!page)
            return;
        // The search goes through all levels below the page, so the item is found wherever the
        // chart keeps its menu. On a page without such an item nothing happens.
        for (QAction* action : page->findChildren<QAction*>())
            if (action->text() == QLatin1String(InsertCommentText))
                action->setEnabled(enabled);
    }

private:
    TKivoMainWindow& m_form;
};

// The window's side of a run's reload.
class TKivoReloadWindow : public IRunReloadWindow {
public:
    explicit TKivoReloadWindow(TKivoMainWindow& form)
        : m_form(form)
    { }
    void HideWorkingPanel() override { m_form.WorkingPages()->hide(); }
    // The prefix reaches the free function; the bare name would call this method again without
    // end.
    void CloseKineticRangeDialog() override { kivo::CloseKineticRangeDialog(); }
    void UncheckCrosshairBoxes() override
    {
        // PageChart answers by page, so the crosshairs are cleared whichever page is in front. The
        // enzyme plots are not among the pages listed.
        for (TPageIndex page : {TPageIndex::Signal, TPageIndex::Spectrum, TPageIndex::Standards})
            if (ICurvePlotController* chart = m_form.PageChart(page))
                chart->SetCrosshairActive(false);
    }
    void ClearPlateSelection() override { m_form.GetPlateViewController()->ClearSelection(false); }
    void HoldProcessInfo(bool held) override
    {
        // The text is emptied when the hold begins. Until updates are enabled again the memo may
        // be filled any number of times without painting, and the release brings one repaint of
        // the final text.
        if (held)
            m_form.ProcessInfo()->SetText(QString());
        m_form.ProcessInfo()->setUpdatesEnabled(!held);
    }
    void ReloadManagerWindowIfShown() override
    {
        // The manager window is made on demand, so it may not exist yet; one that exists but is
        // hidden is left alone.
        if (TOpenTestWindow* manager = m_form.ManagerWindow(); manager && manager->isVisible())
            manager->Controller().ReloadTestRuns();
    }
    void RefreshLegendAndViews() override
    {
        m_form.Controller().RefreshLegends();
        m_form.Controller().ShowSelectedData();
    }

private:
    TKivoMainWindow& m_form;
};

// The window's side of the display controls.
class TKivoDisplayWindow : public IDisplayControlsWindow {
public:
    TKivoDisplayWindow(TKivoMainWindow& form, std::function<void(TRows*)> rowsReplaced)
        : m_form(form)
        , m_rowsReplaced(std::move(rowsReplaced))
    { }
    void ChangeView() override
    {
        // The grid is prepared for the new mode before the cached pictures go and the data is
        // shown. The plate legend is built once before that showing and once after it, the second
        // time only while the refresh is not locked.
        m_form.Controller().Refresh().PreparePlateGrid(CurrentReadyChain(), nullptr);
        // The plate's legend and title follow the mode (none under the well-scan pictures); its pictures go.
        m_form.PagesRefresh().BuildLegend(TPageIndex::Plate);
        m_form.GetPlateViewController()->InvalidateCache();
        m_form.Controller().ShowSelectedData();
        // The plate legend names the mode's entries (one spectrum entry in spectra mode).
        if (!m_form.Controller().Refresh().Locked())
            m_form.PagesRefresh().BuildLegend(TPageIndex::Plate);
        CallHook(m_form.Controller().ViewModeApplied);
    }
    int32_t LegendBoxWidth(TPageIndex page) const override { return m_form.LegendBox(page)->width(); }
    std::vector<QRect> LegendSquares(TPageIndex page) const override { return m_form.LegendBox(page)->Squares(); }
    void ShowLegendDragMarker(TPageIndex page, const std::optional<QRect>& target) override
    {
        m_form.LegendBox(page)->SetDragMarker(target);
    }
    void SetWorkflowSelectionVisible(bool visible) override
    {
        m_form.WorkflowTree()->SetSelectionColumnVisible(visible);
    }
    void ReplaceDisplayRows(std::unique_ptr<TRows> rows) override
    {
        // The controller takes over the new rows first, and only then is their address passed on.
        // The pages' refresh works on a bare pointer to the rows and must not keep the one to the
        // rows just replaced.
        m_form.Controller().ReplaceDisplayRows(std::move(rows));
        m_rowsReplaced(&m_form.Controller().Rows());
    }
    void ApplyMruMaximum() override { m_form.Controller().Lifecycle().ApplyMruLength(); }
    void UpdateDecimalSeparators() override
    {
        m_form.Controller().UpdateNumberFormatGlyphs();
        if (QComboBox* box = m_form.CommandBars().Ribbon()->DecimalSeparatorBox()) {
            // Signals are held so that showing the present separator is not taken for a change of
            // it. Index 1 stands for the point, index 0 for any other separator.
            const QSignalBlocker held(box);
            box->setCurrentIndex(CurrentDecimalSeparator() == QLatin1Char('.') ? 1 : 0);
        }
    }
    void RefillParameterPages(TProcessChain* chain) override
    {
        m_form.FillParameterPages(chain, m_form.WorkingPages()->isTabVisible(int(TPageIndex::UserParameters)));
    }
    void ProcessPendingEvents() override { m_form.ProcessEvents(); }
    void ShowChannelBox(const TChannelSelection& box) override { m_form.PlatePage()->ShowChannelBox(box); }
    void ShowWellScanControls(const TWellScanControls& controls) override
    {
        // The selection column and the help context are optional: one without a value leaves the
        // present state as it is. That is why they are tested while the channel box and the legend
        // are set each time.
        TPlatePageWidget* page = m_form.PlatePage();
        page->SetChannelBoxVisible(controls.ChannelVisible);
        m_form.LegendBox(TPageIndex::Plate)->setVisible(controls.LegendVisible);
        if (controls.SelectionColumnVisible)
            m_form.WorkflowTree()->SetSelectionColumnVisible(*controls.SelectionColumnVisible);
        if (controls.HelpContext)
            page->SetHelpContext(*controls.HelpContext);
        // The grid draws the well-scan pictures in colour mode.
        if (auto* plate = dynamic_cast<TPlateViewController*>(m_form.GetPlateViewController()))
            plate->WellScan = controls.On;
        // Comes last because ApplyPlateModeControls reads back the WellScan flag set just above;
        // called earlier it would arrange the page for the former display.
        m_form.ApplyPlateModeControls();
    }
    void ChannelChanged() override
    {
        m_form.Controller().Lifecycle().UpdateTestRunInfo(CurrentReadyChain());
        m_form.GetPlateViewController()->Redraw();
    }

private:
    TKivoMainWindow& m_form;
    std::function<void(TRows*)> m_rowsReplaced;
};

} // namespace

// Gives the widest the docked panel may become. With a panel of 250, pages of 700 and a minimum of
// 600, 96 pixels are spare and the limit is 346. With pages of only 590 nothing is spare and the
// limit is the present 250. It never falls below the panel's own minimum, which would contradict a
// maximum.
int NavigationMaximumWidth(int dockWidth, int pagesWidth, int pagesMinimum, int dockMinimum)
{
    // Growing is refused, never a panel's present width.
    return std::max(dockMinimum, dockWidth + std::max(0, pagesWidth - (pagesMinimum + 4)));
}

// In a window 1500 wide the limit is 600, provided the designed width is less. Content of 700 is
// then held to 600, content of 450 widens a panel of 300 to 450, and a panel already at 650 stays
// at 650.
int NavigationWidthForContent(int dockWidth, int contentWidth, int windowWidth)
{
    // Up to two fifths of the window, never below the designed width; the user's wider panel stays.
    const int limit = std::max(TKivoMainWindow::NavigationWidth, windowWidth * 2 / 5);
    return std::max(dockWidth, std::min(contentWidth, limit));
}

QString ProgramName()
{
    return QStringLiteral("Kivo");
}

// The order of the steps is fixed by what each one uses. BuildNavigation and BuildInformationGroup
// place the memo and the tab widget made in BuildPages, and BuildController hands all these parts
// on by pointer. The command bars, the shell commands and the view windows work on the controller
// and so come after it. The settings store is installed before any of them, in the initialiser
// list.
TKivoMainWindow::TKivoMainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_registry(std::make_unique<TCommandRegistry>(m_commands))
    , m_settings(GetSettingsFactory()->CreateFormSettings())
    , m_settingsInstall(std::make_unique<TScopedInstall<IFormSettings>>(FormSettingsInstance(), m_settings.get()))
{
    setObjectName(QStringLiteral("KivoForm"));
    setWindowTitle(ProgramName());
    resize(DesignedWidth, DesignedHeight);
    BuildPages();
    BuildNavigation();
    BuildInformationGroup();
    BuildStatusPanels();
    // Hints, the information panel and exports describe nodes; percentage qualities read the shown cycle.
    m_descriptions = std::make_unique<TNodeDescriptionInstall>(nullptr);
    // The lambda can be called from here on, before BuildController has run, which is why
    // SelectedCycle tests the controller for null. The former hook is kept for the destructor to
    // put back.
    m_previousCycleHook = SetSelectedCycleHook([this] { return SelectedCycle(); });
    BuildController();
    InstallCommandBars();
    InstallTestRunCloseButton();
    m_keys = std::make_unique<TShellKeys>(*this);
    InstallShellCommands();
    m_viewWindows = std::make_unique<TViewWindowsWiring>(*this);
    InstallHelpKey();
    // Dialogs and tool windows made without a parent still open in front of the window they serve.
    m_windowOwners = std::make_unique<TWindowOwnerFilter>();
    // Installed on the application object so that it also sees windows with no tie to this one.
    // The destructor frees it first, and Qt drops a destroyed filter from the object it watched.
    QApplication::instance()->installEventFilter(m_windowOwners.get());
    InstallPageKeys();
}

void TKivoMainWindow::InstallPageKeys()
{
    // Ctrl+PgDown and Ctrl+PgUp step through the shown working pages from anywhere in the window, as tabbed
    // desktop programs do; the pages' own tab bar only takes them while it has the focus.
    const auto step = [this](const char* name, const QString& text, QKeySequence keys, int direction) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, [this, direction] {
            // While the pages are hidden, as behind the logo, the keys do nothing.
            if (!m_pages || !m_pages->isVisible())
                return;
            const int count = m_pages->count();
            for (int i = 1; i < count; ++i) {
                // Adding count keeps the dividend from going negative, since i stays below count.
                // With 9 tabs, page 0 and direction -1 the first candidate is (0 - 1 + 9) % 9 = 8;
                // if that tab is hidden, i = 2 gives 7. When no other page is shown the loop ends
                // and the page stays.
                const int page = (m_pages->currentIndex() + direction * i + count) % count;
                if (m_pages->isTabVisible(int(page)) && m_pages->isTabEnabled(page)) {
                    m_pages->setCurrentIndex(int(page));
                    return;
                }
            }
        });
    };
    step("actNextPage", QStringLiteral("Next Page"), QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
    step("actPreviousPage", QStringLiteral("Previous Page"), QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
}

void TKivoMainWindow::InstallHelpKey()
{
    // ShowHelp is read at each press of F1, so a handler assigned later takes over, and an empty
    // one turns the key off.
    ShowHelp = [](int context) { ShowHelpTopic(context); };
    auto* help = new QAction(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("actContextHelp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    addAction(help);
    connect(help, &QAction::triggered, this, [this] {
        if (ShowHelp)
            ShowHelp(FocusedHelpContext());
    });
}

int TKivoMainWindow::FocusedHelpContext() const
{
    // The focused control or the nearest of its parents that has a context; the active page's otherwise.
    const QWidget* focus = QApplication::focusWidget();
    // Contexts are kept as decimal numbers in whatsThis, written by SetHelpContexts. An empty or
    // ordinary text fails the conversion and the search goes on to the parent. A focus that lies
    // in another window is not followed, so the active page decides.
    for (const QWidget* w = focus && isAncestorOf(focus) ? focus : nullptr; w && w != this; w = w->parentWidget()) {
        bool ok = false;
        const int context = w->whatsThis().toInt(&ok);
        if (ok)
            return context;
    }
    bool ok = false;
    const QWidget* page = m_pages->currentWidget();
    // Without a page, or while the pages are hidden, ok stays false and the general contents topic
    // is given.
    const int context = page && m_pages->isVisible() ? page->whatsThis().toInt(&ok) : 0;
    return ok ? context : THelpContext::Content;
}

// Runs after BuildController and InstallCommandBars: the shell commands take the controller's
// closer and lifecycle, and two handlers set earlier, CommandDispatcher and ColorSchemeChosen, are
// replaced here.
void TKivoMainWindow::InstallShellCommands()
{
    m_shellWindow = std::make_unique<TKivoShellWindow>(*this);
    m_shell = std::make_unique<TShellCommands>(*m_shellWindow, m_controller->Closer(), m_controller->Lifecycle());
    m_windowSettings = std::make_unique<TKivoWindowSettingsPart>(*this, *m_shellWindow);
    // Only a TMainFormHost can take the window's part of the settings; with any other host the
    // part is made but not handed over.
    if (auto* host = dynamic_cast<TMainFormHost*>(&m_controller->FormHost()))
        host->SetWindowPart(m_windowSettings.get());
    // Replaces the dispatcher from BuildController. The shell gets each id first, and the
    // controller sees only those that RunShellCommand answers with false. Actions already
    // connected follow at once, because they read this member when triggered.
    CommandDispatcher = [this](const QString& id) {
        if (!RunShellCommand(id))
            m_controller->RunCommand(id);
    };
    // Takes the place of the handler from InstallCommandBars, so a chosen scheme now goes through
    // the shell commands instead of straight into the program options.
    m_commandBars->ColorSchemeChosen = [this](const QString& scheme) { m_shell->ColorSchemeChange(scheme); };
}

// Answers whether the id was taken, not whether the command succeeded: a command the user cancels
// still gives true. An id given false here is run by the controller, so a branch that does the
// work must not fall through to false, or the id would be handled twice. The well commands are
// asked last, after all fixed ids.
bool TKivoMainWindow::RunShellCommand(const QString& id)
{
    namespace S = ShellCommand;
    namespace T = TestRunCommand;
    const auto is = [&id](const char* one) { return id == QLatin1String(one); };
    const auto checked = [this, &id] {
        // Qt switches a checkable action before it sends triggered, so this reads the state the
        // user has just asked for. An id without an action counts as unchecked.
        QAction* action = m_registry->Action(id);
        return action && action->isChecked();
    };
    if (is(CalcCommand::CloseAll))
        m_shell->CloseAllTestRunsClick();
    else if (is(S::Exit))
        m_shell->ExitClick();
    else if (is(T::SaveTestRunSettings))
        m_shell->SaveTestRunSettingsClick(true);
    else if (is(T::ExportTestRun) || is(T::Export))
        m_shell->ExportTestRunClick();
    else if (is(T::SignCurrentTestRun) || is(T::SignTestRun))
        m_shell->SignTestRunClick();
    else if (is(T::Print) || is(T::PrintPages))
        m_shell->PrintClick();
    else if (is(T::ResetTestRunSettings))
        m_shell->ResetTestRunSettingsClick();
    else if (is(T::ClearTestRunSettings))
        m_shell->ClearTestRunSettingsClick();
    else if (is(T::ResetLayout))
        m_shell->ResetLayoutClick();
    else if (is(S::PrintSettings))
        m_shell->PrintSettingsClick();
    else if (is(S::KivoSettings))
        m_shell->ProgramSettingsClick();
    else if (is(S::FileExportSettings))
        m_shell->FileExportSettingsClick();
    else if (is(S::ExcelExportSettings))
        m_shell->ExcelExportSettingsClick();
    else if (is(S::SpectrumSettings))
        SpectrumSettingsClick();
    else if (is(S::ModernMenu))
        m_shell->MenuStyleClick(true);
    else if (is(S::ClassicMenu))
        m_shell->MenuStyleClick(false);
    else if (is(S::ShowNavTree))
        m_shell->ShowNavigationTreeClick(checked());
    else if (is(S::FixToolBar))
        m_shell->FixToolBarMenuClick(checked());
    else if (is(S::HelpContent))
        m_shell->ContentClick();
    else if (is(S::ContactAddresses))
        m_shell->ContactAddressesClick();
    else if (is(S::WebPage))
        m_shell->WebPageClick();
    else if (is(S::About))
        m_shell->AboutClick();
    else if (is(S::ColorSettings))
        m_viewWindows->ShowColorSettings();
    else if (is(S::ShowKmAndVmax)) {
        // This command flips its own state in the command table. The state is then read again, so
        // the page follows what the table really holds.
        m_commands.SetChecked(id, !m_commands.State(id).Checked);
        m_enzymePage->SetShowKmAndVmax(m_commands.State(id).Checked);
    } else if (!m_viewWindows || !m_viewWindows->RunWellCommand(id))
        return false;
    return true;
}

// First everything that could call back into the window is cut: the application filter, the
// automatic mode's hooks, the template commands, the Delete binding and the cycle hook. Then the
// controller goes, then the pages' refresh and the pages. The view and chart controllers follow as
// members after this body. Moving a step up or down risks a callback into something already freed.
TKivoMainWindow::~TKivoMainWindow()
{
    m_windowOwners.reset();
    Gui().AutoModeWindow = nullptr;
    // The controller is tested for null here, as in the later steps that use it.
    if (m_controller)
        m_controller->Users().RestoreHook = nullptr;
    if (m_commandBars)
        m_commandBars->SetTemplateCommands(nullptr);
    // The Delete action's lambda holds the controller's calculation commands as a bare pointer, so
    // it is cut before the controller is freed.
    BindCalculationCommands(nullptr);
    m_manager.reset();
    m_viewWindows.reset();
    // The hook's lambda reads the cycle boxes and the controller, so it is taken out while both
    // still exist.
    SetSelectedCycleHook(std::move(m_previousCycleHook));
    // The calculation dialog and the wizard are widgets held by program-wide factories: they go with the window,
    // not at the process's end after the application.
    if (m_controller)
        m_controller->FreeCalculationHelpers();
    // The controller lets go of the trees and views before they go.
    m_controller.reset();
    m_pagesRefresh.reset();
    // The pages go before the controllers they show.
    delete m_pages;
    // The tab widget is a child of the window and would otherwise be freed by the base class,
    // after the members its pages refer to. The null keeps later calls that test m_pages, such as
    // the page keys, from using it.
    m_pages = nullptr;
    // Only the window marked as the program's own frees the process manager, and only once the
    // controller and the pages that read its chains are gone.
    if (m_programWindow)
        FreeProcessManager();
}

// Gathers bare pointers to the window's parts for the TMainController and then ties the pages to
// its composers and commands. The window keeps ownership, so these parts have to outlive the
// controller; the destructor sees to that by freeing the controller before them.
void TKivoMainWindow::BuildController()
{
    m_fitSink = std::make_unique<TFitChartSink>();
    TMainControllerParts parts;
    parts.Frame = this;
    parts.RefreshWindow = m_pagesRefresh.get();
    parts.Plate = m_plate.get();
    parts.Table = m_table.get();
    parts.Commands = &m_commands;
    parts.Charts.Signal = m_signal.get();
    parts.Charts.Spectrum = m_spectrum.get();
    parts.Charts.Standards = m_standards.get();
    for (const auto& chart : m_enzymeCharts)
        parts.Charts.Enzyme.push_back(chart.get());
    parts.WorkflowTree = m_treeControl.get();
    parts.ContentFilterTree = m_filterControl.get();
    parts.FitSink = m_fitSink.get();
    parts.PlateHasFocus = [this] { return PlateHasFocus(); };
    parts.SetContentFilterVisible = [this](bool visible) { m_filterTree->setVisible(visible); };
    parts.SetEnzymeNavigationVisible = [this](bool visible) {
        m_enzymePage->Previous->setVisible(visible);
        m_enzymePage->Next->setVisible(visible);
    };
    // This adapter and the display adapter keep only a reference to the window and ask for the
    // controller when called, so they can be made before it exists.
    m_reloadWindow = std::make_unique<TKivoReloadWindow>(*this);
    parts.ReloadWindow = m_reloadWindow.get();
    m_displayWindow
        = std::make_unique<TKivoDisplayWindow>(*this, [this](TRows* rows) { m_pagesRefresh->SetRows(rows); });
    parts.DisplayWindow = m_displayWindow.get();
    parts.SelectDecimalSeparatorItem = [this](int index) {
        QComboBox* box = m_commandBars ? m_commandBars->Ribbon()->DecimalSeparatorBox() : nullptr;
        if (box) {
            // Signals are held so that a change of the box made by the program is not heard as the
            // user's choice.
            const QSignalBlocker held(box);
            box->setCurrentIndex(index);
        }
    };
    m_controller = std::make_unique<TMainController>(std::move(parts));
    // The refresh can get the rows only now, because the controller owns them. Whenever they are
    // replaced, TKivoDisplayWindow passes on the new address.
    m_pagesRefresh->SetRows(&m_controller->Rows());
    // The page switch sets the tree's chart mode, the ribbon's mode items and the well-scan mode for the new page;
    // a page the run cannot show gives way to the one before. Connected before the pages' refills: a chart page
    // collects the nodes checkable in its own mode (a run whose nodes hold no display rows drew nothing).
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        const TPageIndex page = TPageIndex(index);
        const TPageIndex previous = m_shownPage;
        // PageChanging answers false for a page the run cannot show. Setting the former index
        // calls this handler again, but m_shownPage still holds that page, so previous equals page
        // and the going back ends after one step. If the former tab has been hidden meanwhile,
        // there is nothing to return to and the new page stays.
        if (!m_controller->Refresh().PageChanging(page, m_controller->Refresh().CurrentPageSwitchFacts())
            && previous != page && m_pages->isTabVisible(int(previous))) {
            m_pages->setCurrentIndex(int(previous));
            return;
        }
        m_shownPage = page;
        // Qt showed the table page before this switch: its own rule for the column holds.
        if (page == TPageIndex::Table)
            m_tree->SetSelectionColumnVisible(!m_table->GetShowSpectrum());
    });
    BindSpectrumPage();
    BindFitChartPages();
    BindSignalPage();
    BindWindowViewSettings();
    // The reader software's "bring to front" reaches the window's user switch.
    m_controller->Users().Listen(*TMessagePort::instance());
    // The table reads the chosen cycle from its page and keeps its interval groups here.
    TTableCycleBoxes cycleBoxes;
    cycleBoxes.GetIntervalGroups = [this] { return m_intervalGroups; };
    // Groups set by the table go into the window's copy first, then to the page, and last the
    // box's visibility is worked out, because UpdateIntervalGroupBox reads that copy.
    cycleBoxes.SetIntervalGroups = [this](const TTableIntervalGroups& groups) {
        m_intervalGroups = groups;
        m_tablePage->SetIntervalGroups(groups.Texts, groups.Checks);
        UpdateIntervalGroupBox();
    };
    cycleBoxes.GetCycleBox = [this] {
        const QComboBox& box = *m_tablePage->CycleBox();
        TTableCycleBox state;
        state.Enabled = box.isEnabled();
        state.EntryCount = box.count();
        state.ChosenCycle = box.currentIndex() + 1;
        return state;
    };
    m_table->SetCycleBoxes(std::move(cycleBoxes));
    // A tick in the table's interval groups: the cycle box gives way while any is ticked, the table shows them.
    m_tablePage->IntervalGroupsClicked = [this](const std::vector<bool>& checks) {
        ApplyIntervalGroups(checks);
        m_controller->Refresh().ShowProcessInfo();
    };
    m_tree->Bind(m_controller->Workflow(), m_controller->Activation(), m_controller->TreeEvents());
    BindCalculationCommands(&m_controller->Calculations());
    // Holds until InstallShellCommands puts the shell commands in front. InstallCommandBars
    // connects the actions in between, and they work because they look up this member when
    // triggered.
    CommandDispatcher = [this](const QString& id) { m_controller->RunCommand(id); };

    // The automatic mode's window drives this hidden window; a message to come to the front restores it instead.
    Gui().AutoModeWindow = [this]() -> std::unique_ptr<IAutoModeWindow> {
        std::unique_ptr<TAutoModeClass> window = TAutoModeClass::Create(m_controller->AutoModeMainWindow());
        m_controller->Lifecycle().AutomaticMode = true;
        // The caller gets the ownership of the window, so the hook keeps a QPointer, which turns
        // null when the window is destroyed. A request to come to the front after that does
        // nothing.
        QPointer<TAutoModeClass> shown = window.get();
        m_controller->Users().RestoreHook = [shown] {
            if (shown)
                shown->RestoreWindow();
        };
        return window;
    };
}

// Makes the bars and connects their commands, then sets the handlers, and applies options and the
// stored layout last. By then the style handler and the axis group are in place.
void TKivoMainWindow::InstallCommandBars()
{
    m_commandBars = new TMainCommandBars(*this, *m_registry);
    // Every command of the bars runs through the dispatcher.
    for (const TCommandDef& def : MainCommandLayout().Commands)
        CommandAction(def.Id);
    // The template buttons have ids by position, from 0 to MaxButtons - 1, and are connected
    // separately from the layout's commands. The returned action is not needed; the call is made
    // for the connection.
    for (int i = 0; i < TTemplateButtons::MaxButtons; ++i)
        CommandAction(TemplateButtonId(i));
    m_commandBars->SetTemplateCommands(&m_controller->Templates());
    m_controller->UpdateNumberFormatGlyphs();
    InstallDecimalSeparatorBox();
    // Serves until InstallShellCommands assigns its own handler. It reads the options, changes the
    // scheme alone and writes the whole set back, so the other options keep their values.
    m_commandBars->ColorSchemeChosen = [](const QString& scheme) {
        TProgramOptions options = GetProgramOptions();
        options.ColorScheme = scheme;
        SetProgramOptions(options);
    };
    // The axis group is made by InstallAxisRibbon just below, so it is tested for null here; once
    // it exists it is updated with each change of style, since it asks the window which style is
    // in use.
    m_commandBars->MenuStyleApplied = [this](const TMenuStyleState& state) {
        // One status bar holds the reader and user panels in either style.
        statusBar()->setVisible(state.ClassicStatusBar || state.RibbonStatusBar);
        m_modernStyle = state.Modern;
        if (m_axisRibbon)
            m_axisRibbon->Update();
    };
    InstallAxisRibbon();
    m_commandBars->OpenRecentRun = [this](const QString& entry) { m_controller->Lifecycle().OpenRecentEntry(entry); };
    m_commandBars->ApplyBarOptions(GetProgramOptions());
    m_commandBars->RestoreLayout();
    // FillMruMenu may have been called before the bars existed. It keeps the list in m_mru, which
    // is handed over here.
    m_commandBars->SetRecentRuns(m_mru);
}

void TKivoMainWindow::InstallDecimalSeparatorBox()
{
    QComboBox* box = m_commandBars->Ribbon()->DecimalSeparatorBox();
    if (!box)
        return;
    // Offered only where the locale's separator is not ".".
    if (QWidget* slot = box->parentWidget())
        slot->setVisible(TNodeFormatController::DecimalSeparatorBoxVisible());
    {
        const QSignalBlocker held(box);
        box->setCurrentIndex(CurrentDecimalSeparator() == QLatin1Char('.') ? 1 : 0);
    }
    // Qt sends activated only for a choice by the user and not for setCurrentIndex, so filling the
    // box never changes the number format.
    connect(box, &QComboBox::activated, this,
        [this](int index) { m_controller->NodeFormats().DecimalSeparatorChange(index); });
}

void TKivoMainWindow::FillMruMenu(const QStringList& entries)
{
    // Kept even when there are no bars yet, so that InstallCommandBars can show the entries later.
    m_mru = entries;
    if (m_commandBars)
        m_commandBars->SetRecentRuns(entries);
}

// Gives the action of a command and, on the first request, connects it to the dispatcher. Callers
// may ask for the same id as often as they like. An id unknown to the registry gives null, which
// InstallTestRunCloseButton tests for.
QAction* TKivoMainWindow::CommandAction(const QString& id)
{
    QAction* action = m_registry->Action(id);
    // "&Delete Node" runs the bound calculation commands' Delete itself; dispatching it too would delete twice.
    if (action && action != m_deleteNode && !action->property("kivoDispatched").toBool()) {
        // The mark on the action itself is what prevents a second connection, which would run the
        // command twice for one click.
        action->setProperty("kivoDispatched", true);
        connect(action, &QAction::triggered, this, [this, id] {
            if (CommandDispatcher)
                CommandDispatcher(id);
        });
    }
    return action;
}

void TKivoMainWindow::FirstShow()
{
    // The flag is set only while ShowMainWindow runs. The help contexts are set before it, so F1
    // finds them from the first moment.
    m_inFirstShow = true;
    SetHelpContexts();
    m_controller->Lifecycle().ShowMainWindow();
    m_inFirstShow = false;
}

void TKivoMainWindow::SetHelpContexts()
{
    // The number is stored as text in whatsThis, where FocusedHelpContext looks for it. A null
    // widget is passed over.
    const auto set = [](QWidget* widget, int context) {
        if (widget)
            widget->setWhatsThis(QString::number(context));
    };
    // The hidden parameters page gets no number here. The plate page's number is only its first
    // one, as SetHelpContext can change it with the display mode.
    static constexpr std::pair<TPageIndex, int> pageContexts[] = {{TPageIndex::Plate, 100}, {TPageIndex::Table, 200},
        {TPageIndex::Signal, 400}, {TPageIndex::Spectrum, 500}, {TPageIndex::Standards, 600}, {TPageIndex::Enzyme, 650},
        {TPageIndex::Protocol, 900}, {TPageIndex::UserParameters, 950}};
    for (const auto& [page, context] : pageContexts)
        set(m_pages->widget(int(page)), context);
    set(m_filterTree, 700);
    set(m_navigation, 800);
    // The bars' context, as the first show leaves it: the classic bars 24, the ribbon 22.
    set(m_commandBars->MenuBar(), 24);
    // Takes in tool bars at every level below the window. The ribbon is set after this loop, so
    // its own number stands in any case.
    for (QToolBar* bar : findChildren<QToolBar*>())
        set(bar, 24);
    set(m_commandBars->Ribbon(), 22);
}

// A close event arrives already accepted, so a refusal by CloseQuery has to ignore it expressly,
// or Qt would close the window. The layout is saved only when the closing goes ahead.
void TKivoMainWindow::closeEvent(QCloseEvent* event)
{
    if (m_controller->CloseQuery()) {
        // The runs are closed: the bars' layout is kept for the next start.
        m_commandBars->SaveLayout();
        event->accept();
    } else
        event->ignore();
}

void TKivoMainWindow::keyReleaseEvent(QKeyEvent* event)
{
    // A held key sends repeated releases marked as auto-repeat. They are left to the base class,
    // so a key's action runs once, when the key is really let go.
    if (!event->isAutoRepeat() && m_keys->KeyReleased(event->key(), event->modifiers()))
        event->accept();
    else
        QMainWindow::keyReleaseEvent(event);
}

void TKivoMainWindow::ZoomPlate(bool zoomIn)
{
    if (zoomIn)
        m_platePage->Zoom().ZoomIn();
    else
        m_platePage->Zoom().ZoomOut();
}

// The equation counts from 0 and is the plot's place in m_enzymeCharts. A number outside the list,
// negative ones included, gives null, so callers can pass an unchecked choice.
ICurvePlotController* TKivoMainWindow::EnzymeChart(int equation) const
{
    return equation >= 0 && equation < int(m_enzymeCharts.size()) ? m_enzymeCharts[size_t(equation)].get() : nullptr;
}

TPrintMainFormAdapter& TKivoMainWindow::PrintForm()
{
    // Made at the first need and then kept. Most of its parts are functions rather than values, so
    // each print asks for the page, the display mode and the row count as they are at that time.
    if (!m_printForm) {
        // The braces fill the structure by position, so these entries have to keep the order of
        // its members; the ones assigned by name below do not depend on it.
        TPrintWindowParts parts {this, m_pages, m_plate.get(), m_table.get(), [this] { return ActivePage(); },
            [this] { return HiddenPageShown(); }, [this](TPageIndex page) { return PageChart(page); },
            [this](int equation) { return EnzymeChart(equation); }};
        parts.FillChart = [this](TPageIndex page) { m_controller->FillChartForPrint(page); };
        parts.ActiveEnzymePlot = [this] { return m_controller->ActiveEnzymeChart(); };
        parts.SelectEnzymePlot = [this](int32_t plot) { m_controller->SetActiveEnzymeChart(plot); };
        parts.DisplayMode = [this] { return int(m_controller->Refresh().ViewMode()); };
        parts.VisibleDataRows = [this] { return m_controller->Rows().VisibleCount(); };
        m_printForm = std::make_unique<TPrintMainFormAdapter>(std::move(parts));
    }
    return *m_printForm;
}

IPrintRun& TKivoMainWindow::PrintRun()
{
    // Asking for the run also makes the print form if there is none yet, so callers need not
    // observe an order between the two.
    if (!m_printRun)
        m_printRun = CreateWindowPrintRun(PrintForm());
    return *m_printRun;
}

// One chart stands for each chart page. The enzyme page has several plots and is represented by
// the first; code that needs the active plot, such as InstallAxisRibbon and ShowFitResults,
// searches m_enzymeCharts itself. Pages without a chart give null.
ICurvePlotController* TKivoMainWindow::PageChart(TPageIndex page)
{
    switch (page) {
    case TPageIndex::Signal:
        return m_signal.get();
    case TPageIndex::Spectrum:
        return m_spectrum.get();
    case TPageIndex::Standards:
        return m_standards.get();
    case TPageIndex::Enzyme:
        return m_enzymeCharts.empty() ? nullptr : m_enzymeCharts.front().get();
    default:
        return nullptr;
    }
}

bool TKivoMainWindow::HiddenPageShown() const
{
    return m_pages->isTabVisible(int(TPageIndex::HiddenParameters));
}

void TKivoMainWindow::SetHiddenPageShown(bool shown)
{
    m_pages->setTabVisible(int(TPageIndex::HiddenParameters), shown);
}

int TKivoMainWindow::OpenTestRunCount() const
{
    return m_controller->Lifecycle().OpenChainCount();
}

void TKivoMainWindow::FocusWindow()
{
    activateWindow();
    setFocus();
}

void TKivoMainWindow::BindCalculationCommands(TCalculationCommands* commands)
{
    // The former binding goes first, so binding again never leaves two connections that would
    // delete twice; for an unset connection this does nothing. Passing null therefore only
    // unbinds, as the destructor does.
    disconnect(m_deleteBinding);
    if (commands)
        m_deleteBinding = connect(m_deleteNode, &QAction::triggered, this, [commands] { commands->Delete(); });
}

bool TKivoMainWindow::PlateHasFocus() const
{
    return m_platePage->Grid()->hasFocus();
}

int32_t TKivoMainWindow::SelectedCycle() const
{
    // Decides between the two cycle boxes by the page in front. The controller may still be null,
    // because the cycle hook is installed before BuildController; the plate then counts as not
    // showing curves.
    return GetSelectedCycle(TPageIndex(m_pages->currentIndex()) == TPageIndex::Table,
        cycleBoxState(*m_tablePage->CycleBox(), SpectrumBoxAllowsCycle(false)),
        cycleBoxState(*m_platePage->CycleBox(), SpectrumBoxAllowsCycle(true)),
        m_controller && m_controller->Refresh().ViewMode() == TPlateViewMode::Curves);
}

// The dialog belongs to this method and is freed at its end, so ShowSpectrumSettings gets only a
// borrowed pointer and the hooks are needed no longer than the call.
void TKivoMainWindow::SpectrumSettingsClick()
{
    std::unique_ptr<IOptionsForm> dialog = GetSettingsFactory()->CreateSpectrumSettingsDialog();
    TSpectrumSettingsHooks hooks;
    // Switching the drawing off needs no action here; switching it on again redraws the plate
    // once.
    hooks.SetPlateDrawing = [this](bool attached) {
        if (attached)
            m_plate->Redraw();
    };
    hooks.SpectrumBarChanged = [this] {
        // The plate's cached pictures were made with the former colour bar, so they are dropped
        // before the redraw, which could otherwise show them again.
        m_plate->InvalidateCache();
        m_plate->Redraw();
    };
    ShowSpectrumSettings(dialog.get(), m_controller->SpectrumComposer(), hooks);
}

// Ties the spectrum page to its composer in both directions: the page asks for a refill through
// OnRefill, and the hook reports each finished fill back to it.
void TKivoMainWindow::BindSpectrumPage()
{
    m_spectrumPage->Bind(&m_controller->SpectrumComposer());
    // The intervals come from the pages' refresh, which holds them for the current run whether or
    // not the spectrum page has been shown.
    m_spectrumPage->OnSyncIntervals = [this] {
        const TIntervalBoxes& boxes = m_pagesRefresh->IntervalBoxes();
        m_spectrumPage->SetIntervals(boxes.SpectrumIntervals, boxes.SpectrumChecks);
    };
    m_spectrumPage->OnRefill = [this] { m_controller->RefillChart(TPageIndex::Spectrum, false); };
    m_controller->SetSpectrumFilledHook([this](const TSpectrumFillResult& result) {
        // The signed state is set before Filled, so the page takes in the result already knowing
        // whether the run is signed.
        m_spectrumPage->SetSignedRun(CurrentReadyChain() && CurrentReadyChain()->IsSigned());
        m_spectrumPage->Filled(result);
    });
    // The signal and spectrum pages refill when shown (the fit pages refill themselves, BindFitChartPages).
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        const TPageIndex page = TPageIndex(index);
        if (page == TPageIndex::Signal || page == TPageIndex::Spectrum)
            m_controller->RefillChart(page, false);
    });
}

// Joins the standards and enzyme pages to their composers, charts, results windows and commands.
// Either composer may be null, which is why the results window and the Km/Vmax state are set only
// after a test.
void TKivoMainWindow::BindFitChartPages()
{
    TStandardCurveComposer* standards = m_controller->StandardsComposer();
    TEnzymeCurveComposer* enzyme = m_controller->EnzymeComposer();
    m_standardsPage->Bind(standards);
    m_enzymePage->Bind(enzyme);
    const auto kind
        = [](bool enzymePage) { return enzymePage ? TFitResultsKind::EnzymeKinetic : TFitResultsKind::Standards; };
    for (TFitChartPage* page : std::initializer_list<TFitChartPage*> {m_standardsPage, m_enzymePage}) {
        // Both pages share this loop through their base class. The flag is copied into the
        // callbacks, since the loop variable itself is gone by the time they run.
        const bool enzymePage = page == m_enzymePage;
        // The chain is looked up at each call and not stored, so the page follows a change of run.
        page->Groups->Chain = [] { return CurrentReadyChain(); };
        page->SignedRun = [] { return CurrentReadyChain() && CurrentReadyChain()->IsSigned(); };
        page->OnShowResults = [this, enzymePage] { ShowFitResults(enzymePage); };
        // The composers fill the pages of the fit results windows on every refill.
        std::function<IFitResultsWindow*()> window = [this, kind, enzymePage] {
            // The factory is asked on every refill, so the composer never holds on to a results
            // window that has been closed in the meantime.
            return GetChartsFactory()->GetFitResultsWindow(kind(enzymePage), FitChangedHandler(), this);
        };
        if (enzymePage && enzyme)
            enzyme->ResultsWindow = window;
        else if (!enzymePage && standards)
            standards->ResultsWindow = window;
    }
    m_standardsPage->OnFitType = [this](int tag) { m_controller->Standards().StandardFitTypeClick(tag); };
    // A curve chosen on a fit chart focuses its node; a refill's own choice (under the lock) does not.
    const auto curveSelected = [this](const IStandardsCurveController* chart) {
        // While the program itself fills trees and charts the lock is set. Without this test each
        // refill would move the focus in the tree, and the user's chosen node would be lost.
        if (m_controller->Activation().TreeEventsLockedFlag())
            return;
        TWorkflowGUIController& workflow = m_controller->Workflow();
        TFitCurveSelectionHooks hooks;
        // The cast is not checked at run time, so the nodes handed to this hook have to be
        // workflow nodes.
        hooks.FocusNode = [&workflow](TSelectableTreeNode* node) {
            workflow.FocusNodeOfCurrentRun(static_cast<TWorkflowNode*>(node));
        };
        // A fitted curve chosen for a fit's wavelength node clicked in the tree leaves that node selected.
        hooks.FocusProcess
            = [&workflow](const TEvaluationProcess* process) { workflow.FocusProcessNode(process, true); };
        hooks.FocusData = [&workflow](const TEvaluationData* data) { workflow.FocusNodeOfData(data); };
        hooks.ShowProcessInfo = [this] { m_controller->Refresh().ShowProcessInfo(); };
        StandardCurveSelected(chart->GetSelectedCurveData(), hooks);
    };
    TChartCallbacks callbacks;
    callbacks.OnCrosshairMoved = [this](double x, double y) { m_standardsPage->CrosshairMoved(x, y); };
    callbacks.OnStandardsChanged = [this] { m_controller->Standards().RefreshFitResults(); };
    callbacks.OnCurveIndexSelected = [this, curveSelected](int32_t) { curveSelected(m_standards.get()); };
    m_standards->SetCallbacks(callbacks);
    // The same set of callbacks goes on to the enzyme plots: the crosshair handler is replaced
    // here and the selection handler for each plot below, while the rest carries over from the
    // standards chart.
    callbacks.OnCrosshairMoved = [this](double x, double y) { m_enzymePage->CrosshairMoved(x, y); };
    for (const auto& chart : m_enzymeCharts) {
        // The chart's bare pointer is copied into the lambda, so each plot reports its own
        // selection and nothing refers to the loop variable.
        callbacks.OnCurveIndexSelected = [curveSelected, c = chart.get()](int32_t) { curveSelected(c); };
        chart->SetCallbacks(callbacks);
    }

    // "Show Error Bars" of the standards page and its command row (a logarithmic signal axis clears it).
    const QString bars = QString::fromLatin1(ErrorBarsCommand);
    // The box gives the command its first state; after that each follows the other through the two
    // connections below.
    m_commands.SetChecked(bars, m_standardsPage->ErrorBars->isChecked());
    connect(m_standardsPage->ErrorBars, &QCheckBox::toggled, this,
        [this, bars](bool on) { m_commands.SetChecked(bars, on); });
    // The way back from the command to the box. The two do not chase each other, because a check
    // box sends toggled only when its state really changes.
    connect(
        &m_commands, &TCommandStates::StateChanged, this, [this, bars](const QString& id, const TCommandState& state) {
            if (id != bars)
                return;
            m_standardsPage->ErrorBars->setChecked(state.Checked);
            m_standardsPage->ErrorBars->setEnabled(state.Enabled);
        });
    // "Show Km and Vmax": on at the start, offered on the Michaelis-Menten plot only.
    const QString kmVmax = QString::fromLatin1(ShellCommand::ShowKmAndVmax);
    // Without an enzyme composer the command starts as checked. Whether it can be used is settled
    // after each fill, by AfterFill below, from the active plot.
    m_commands.SetChecked(kmVmax, enzyme ? enzyme->ShowKmAndVmax : true);
    m_enzymePage->AfterFill = [this, enzyme, kmVmax] {
        const std::optional<int32_t> plot = enzyme ? enzyme->GetActiveEnzymeChart() : std::nullopt;
        m_commands.SetEnabled(kmVmax, plot && KmVmaxEnabled(*plot));
    };
    // A page refills when it is shown.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        const TPageIndex page = TPageIndex(index);
        if (page != TPageIndex::Standards && page != TPageIndex::Enzyme)
            return;
        // What a page selects as it refills is the program's doing.
        AsProgramViewChange([this, page] {
            if (page == TPageIndex::Standards)
                m_standardsPage->Refill(false);
            else
                m_enzymePage->Shown();
        });
    });
}

std::function<void()> TKivoMainWindow::FitChangedHandler()
{
    // An ECx value added or removed in a fit results window changes the fit's description.
    return [this] { m_controller->Refresh().ShowProcessInfo(); };
}

// Shows the results window for the standard curve or for the active enzyme plot. For the standards
// the tree, Delete and the run commands are locked first, and two ways of ending, the close
// handler and the window's destruction, take that lock off again.
void TKivoMainWindow::ShowFitResults(bool enzyme)
{
    IFitResultsWindow* window = GetChartsFactory()->GetFitResultsWindow(
        enzyme ? TFitResultsKind::EnzymeKinetic : TFitResultsKind::Standards, FitChangedHandler(), this);
    ICurvePlotController* chart = enzyme ? nullptr : m_standards.get();
    // Of the enzyme plots the active one is taken. If none is active the chart stays null and the
    // method ends below without showing or locking anything.
    for (const auto& plot : m_enzymeCharts)
        if (enzyme && plot->IsActiveChart())
            chart = plot.get();
    if (!window || !chart)
        return;
    // The header is fetched when the window asks for it. Without one the callback answers false
    // and leaves the pointer it was given untouched.
    window->SetOnGetHeaderInfo([](std::unique_ptr<THeaderInfo>& header) {
        const std::optional<TSpectrumHeaderInfo> info = currentHeaderInfo();
        if (info)
            header = std::make_unique<TSpectrumHeaderInfo>(*info);
        return info.has_value();
    });
    if (!enzyme) {
        // The run stays as it is while the standards' results show.
        m_controller->Lifecycle().EnableTestRunCommands(false, false);
        m_deleteNode->setEnabled(false);
        SetTreeEnabled(false);
        // Undoes the lock set just above. Keep the two in step: whatever is switched off before
        // the window shows has to be switched on again here.
        const auto release = [this] {
            SetTreeEnabled(true);
            m_deleteNode->setEnabled(true);
            m_controller->Lifecycle().EnableTestRunCommands(true, false);
            m_controller->Lifecycle().EnableTreeCommands();
        };
        window->SetOnClose(release);
        // Another run made current closes the window without its handler: the tree and the commands come back
        // once that change is over.
        if (auto* widget = dynamic_cast<QWidget*>(window))
            connect(
                widget, &QObject::destroyed, this,
                [this, release] {
                    // The call is queued, so the change of run is over when it arrives. Without a
                    // ready run the commands must stay off, and only the tree is enabled.
                    if (CurrentReadyChain())
                        release();
                    else
                        SetTreeEnabled(true);
                },
                Qt::QueuedConnection);
    }
    if (auto* widget = dynamic_cast<QWidget*>(window))
        widget->setWindowTitle(
            QString::fromLatin1(enzyme ? "Enzyme Kinetic Fit Results" : StandardsPageText::FitResultsCaption));
    window->Show();
    // Follows Show, and opens the page that belongs to the series selected on the chart.
    window->ShowSeriesPage(chart->GetSelectedLineSeries());
}

bool TKivoMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed in BuildNavigation, before the controller exists, so events that
    // come earlier go straight to the base class.
    if (m_filterTree && m_controller) {
        // A click left of a node's text, in its check area, or Space on the current node toggles its check.
        if (watched == m_filterTree->viewport() && event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The click is handled and then still passed on, so the tree goes on with its own
            // selection. The position is in viewport coordinates, the same as those of indexAt and
            // visualRect.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            FilterTreeClicked(m_filterTree->indexAt(at), at.x());
        } else if (watched == m_filterTree && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            // The check belongs to the first column, whichever column is current. Space is
            // consumed below, so that the tree does not act on it as well.
            const QModelIndex current = m_filterTree->currentIndex().siblingAtColumn(0);
            FilterTreeClicked(current, -1);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Serves both ways of toggling. A mouse click gives its x position, while Space gives -1, which is
// turned below into a position inside the check area, so that both go through the same click
// rules.
void TKivoMainWindow::FilterTreeClicked(const QModelIndex& index, int x)
{
    // A click on empty space gives an invalid index, which has no model; the node is then null and
    // the method ends.
    auto* model = qobject_cast<const TFlatTreeModel*>(index.model());
    TContentFilterTreeDataSource* filter = m_controller->ContentFilter().GetDataSource();
    TSelectableTreeNode* node = model ? model->NodeOf(index) : nullptr;
    if (!node || !filter)
        return;
    // Every node of the content filter carries a check state; its check area lies left of the node.
    TFilterTreeHit hit;
    hit.OnNode = true;
    hit.HasCheckBox = true;
    // The node's image area starts right of its painted check box.
    hit.NodeLeft = m_filterTree->visualRect(index).left()
        + (index.data(Qt::CheckStateRole).isValid() ? TWorkflowNameDelegate::ImageLeft : 0);
    // Whether there is an image is asked from the model, since the hit rules need it to tell the
    // parts of the node apart.
    hit.HasImage = index.data(Qt::DecorationRole).isValid();
    if (auto* well = dynamic_cast<TWellTreeNode*>(node); well && well->Well) {
        hit.WellNode = true;
        hit.WellCol = well->Well->Column();
        hit.WellRow = well->Well->Row();
    }
    TFilterTreeActions actions;
    // The node's key is looked up when the toggle happens. The new value is the opposite of the
    // present check, and AnnounceChange then makes the change known.
    actions.ToggleCheck = [filter, node] {
        filter->SetCellValue(filter->FindKeyOfNode(node), 0, QVariant(!node->Checked));
        filter->AnnounceChange();
    };
    // Both charts are refilled, not only the one in front, because the filter applies to the
    // signal and the spectrum page alike.
    actions.RefillCharts = [this] {
        m_controller->RefillChart(TPageIndex::Signal, false);
        m_controller->RefillChart(TPageIndex::Spectrum, false);
    };
    // A well's label selects its curve on the signal or spectrum page, without refill.
    actions.SelectWellCurve = [this](int32_t col, int32_t row) {
        // On any other page a click on a well's label selects no curve. The well is passed on as
        // row and then column, the reverse of this callback's own order.
        if (ActivePage() == TPageIndex::Signal || ActivePage() == TPageIndex::Spectrum)
            if (auto* curves = dynamic_cast<TCurveController*>(PageChart(ActivePage())))
                curves->SelectCurveOfWell({row, col});
    };
    // For Space the position is made up: a node starting at 60 gives 59, one pixel left of it and
    // so inside its check area.
    m_filterClick.Click(x < 0 ? hit.NodeLeft - 1 : x, hit, actions);
}

// Ties the ribbon's axis controls to the chart in front. The group is a child of the window and
// works through functions, so it follows page, style and chart without being told each one.
void TKivoMainWindow::InstallAxisRibbon()
{
    TAxisRibbonGroup::TParts parts;
    parts.Controls = m_commandBars->Ribbon() ? m_commandBars->Ribbon()->AxisControls() : nullptr;
    parts.ActiveChart = [this]() -> ICurvePlotController* {
        // On the enzyme page the active plot is searched for, since PageChart would give the first
        // one. Without an active plot there is no chart to control.
        if (ActivePage() != TPageIndex::Enzyme)
            return PageChart(ActivePage());
        for (const auto& chart : m_enzymeCharts)
            if (chart->IsActiveChart())
                return chart.get();
        return nullptr;
    };
    parts.ActivePage = [this] { return ActivePage(); };
    parts.ModernStyle = [this] { return m_modernStyle; };
    // The address of the flag is passed, not its value, so the group always sees whether the tree
    // events are locked at that moment.
    parts.Locked = &m_controller->Activation().TreeEventsLockedFlag();
    m_axisRibbon = new TAxisRibbonGroup(std::move(parts), this);
    connect(m_pages, &QTabWidget::currentChanged, m_axisRibbon, &TAxisRibbonGroup::Update);
    m_controller->SignalPage().Hooks.AxisChanged = [this] { m_axisRibbon->Update(); };
    // No page change has been sent yet, so the controls are set once by hand for the page now in
    // front.
    m_axisRibbon->Update();
}

// Connects the signal page's buttons to the controller's signal commands and reports fills,
// crosshair and captions back to the page. The lambdas refer to the commands inside the
// controller, so they may be called only while the controller lives.
void TKivoMainWindow::BindSignalPage()
{
    TSignalPageCommands& commands = m_controller->SignalPage();
    m_signalPage->Bind(&m_controller->SignalComposer());
    m_signalPage->OnAddRange = [&commands] { commands.AddRange(); };
    m_signalPage->OnChangeRange = [&commands] { commands.ChangeRange(); };
    m_signalPage->OnDeleteRange = [&commands] { commands.DeleteActiveRange(); };
    m_signalPage->OnZoomRange = [&commands] { commands.ZoomActiveRange(); };
    m_controller->SignalComposer().Filled = [this, &commands](const TSignalFillResult& result) {
        // The signed state goes to the page before the result, so that Filled already works with
        // it. The axis group is tested because it is made later, in InstallAxisRibbon.
        m_signalPage->SetSignedRun(commands.Signed());
        m_signalPage->Filled(result);
        if (m_axisRibbon)
            m_axisRibbon->Update();
    };
    commands.Hooks.CrosshairMoved = [this](double x, double y) { m_signalPage->CrosshairMoved(x, y); };
    commands.Hooks.CaptionsChanged = [this] { m_signalPage->CaptionsChanged(); };
    commands.Hooks.CommentsChanged = [this] { m_signalPage->UpdateCommentCommand(); };
    // The test-run settings keep the chart pages' option controls.
    TChartOptionPages options;
    options.Signal = m_signalPage;
    options.Spectrum = m_spectrumPage;
    options.GetShowErrorBars = [this] { return m_standardsPage->ErrorBars->isChecked(); };
    options.SetShowErrorBars = [this](bool show) { m_standardsPage->ErrorBars->setChecked(show); };
    // The cast is unchecked, so the controller's form host has to be a TMainFormHost here;
    // BindWindowViewSettings tests for the same type instead.
    static_cast<TMainFormHost&>(m_controller->FormHost()).SetChartOptionHooks(ChartOptionHooks(options));
}

// The controllers come first because the pages take references to them, and the refresh last
// because it takes references to the pages. Plate and table are built before the charts so that
// the tab indices come out right.
void TKivoMainWindow::BuildPages()
{
    const std::vector<ISaturationCurveController*> enzyme = BuildPageControllers();
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("WorkingPages"));
    m_pages->installEventFilter(new TWorkingPagesRelayoutFilter(m_pages));
    BuildPlatePage();
    BuildTablePage();
    BuildChartAndParameterPages(enzyme);
    BuildPagesRefresh();
}

// The view windows are made near the end of the constructor. Until then the pages may call this
// updater and it does nothing.
std::function<void()> TKivoMainWindow::WellCommandsUpdater()
{
    return [this] {
        if (m_viewWindows)
            m_viewWindows->UpdateWellCommands();
    };
}

// The controllers of the views and charts and the parameter pages' hooks; answers the enzyme-kinetic charts.
std::vector<ISaturationCurveController*> TKivoMainWindow::BuildPageControllers()
{
    IViewsFactory* views = GetViewsFactory();
    m_plate = views->CreatePlateViewController(QStringLiteral("Microplate"));
    m_table = views->CreateTableViewController();
    // The table's captions are made from the rows' data items as they are when it is built.
    m_table->SetRowTexts([this] {
        // The refresh does not exist when this callback is set, so a table built before
        // BuildPagesRefresh keeps the captions it has.
        if (m_pagesRefresh)
            m_pagesRefresh->BuildLegend(TPageIndex::Table);
    });
    m_deleteNode = new QAction(QStringLiteral("&Delete Node"), this);
    m_deleteNode->setObjectName(QStringLiteral("actDeleteNode"));
    m_deleteNode->setShortcut(QKeySequence(Qt::Key_Delete));
    addAction(m_deleteNode);
    TParameterPagesHooks parameterHooks;
    // Del is a shortcut for the whole window. The parameter pages get a switch over it, so that a
    // field being edited can have the key for itself.
    parameterHooks.SetDeleteShortcuts = DeleteShortcutSwitch({m_deleteNode});
    // A comment typed into the protocol page goes to the current run.
    parameterHooks.CurrentChain = [] {
        IEngineProcessManager* manager = GetEngineProcessManager();
        return manager ? manager->GetChain(-1) : nullptr;
    };
    parameterHooks.BringToFront = [this] { BringToForeground(); };
    parameterHooks.SetActivePage = [this](TPageIndex page) { SetActivePage(page); };
    // The page's scroll box takes the keyboard, so its tables scroll with the keys at once.
    parameterHooks.FocusScrollBox = [this](TPageIndex page) {
        // Takes the first scroll area found below the page. If there is no such page, or none on
        // it, the focus stays where it is.
        QWidget* shown = m_pages ? m_pages->widget(int(page)) : nullptr;
        if (auto* box = shown ? shown->findChild<QScrollArea*>() : nullptr)
            box->setFocus(Qt::OtherFocusReason);
    };
    parameterHooks.ViewsLocked = [this] { return m_viewsLocked; };
    parameterHooks.SetViewsLocked = [this](bool locked) { m_viewsLocked = locked; };
    parameterHooks.ProcessPendingEvents = [this] { ProcessEvents(); };
    parameterHooks.HeaderInfo = currentHeaderInfo;
    parameterHooks.SetHourglass = [this](bool on) { SetHourglass(on); };
    m_parameters = std::make_unique<TParameterPages>(std::move(parameterHooks));
    IChartsFactory* charts = GetChartsFactory();
    m_signal = charts->CreateSignalCurveController();
    m_spectrum = charts->CreateSpectrumCurveController();
    m_standards = charts->CreateStandardsCurveController();
    std::vector<ISaturationCurveController*> enzyme;
    for (int i = 0; i < kEnzymeCharts; ++i) {
        m_enzymeCharts.push_back(charts->CreateSaturationCurveController(i));
        // The list holds bare pointers for the enzyme page and the settings groups; the charts
        // stay owned by m_enzymeCharts. Growing that vector moves the unique_ptrs and not the
        // charts, so the pointers remain good.
        enzyme.push_back(m_enzymeCharts.back().get());
    }
    m_chartSettings = std::make_unique<TChartSettingsGroups>(
        TChartSettingsCharts {m_signal.get(), m_spectrum.get(), m_standards.get(), enzyme});

    return enzyme;
}

void TKivoMainWindow::BuildPlatePage()
{
    auto caption = [](TPageIndex page) { return QString::fromLatin1(WorkingPageCaption(page)); };
    TPlatePageWidgetHooks plateHooks;
    plateHooks.UpdateWellCommands = WellCommandsUpdater();
    plateHooks.ExportExcel = [this] {
        // A fresh copy for each export: hooks assigned to the window since the page was built are
        // included, and the header function is set only in the copy.
        TPlateExportHooks hooks = PlateExportHooks;
        hooks.HeaderInfo = currentHeaderInfo;
        QStringList cycles;
        for (int i = 0; i < m_platePage->CycleBox()->count(); ++i)
            cycles << m_platePage->CycleBox()->itemText(i);
        // Sheets of a well-scan display are named for it.
        const bool wellScan = m_controller && m_controller->Refresh().ViewMode() == TPlateViewMode::Colors
            && m_controller->Refresh().WellScanDisplay();
        ExportPlateToExcel(*m_plate, hooks, cycles, CycleWord(), wellScan);
    };
    // The cycle box redraws the plate; the channel box chooses the well-scan pictures' channel.
    plateHooks.CycleChosen = [this](int32_t) {
        // These page hooks are set before BuildController, and even a controller may have no
        // display controls, so both are tested and a choice made too early has no effect.
        if (TDisplayControls* display = m_controller ? m_controller->DisplayControls() : nullptr)
            display->PlateCycleChanged();
    };
    plateHooks.AllCyclesClicked = [this] { AllCyclesClicked(); };
    plateHooks.ChannelChosen = [this](int32_t index) {
        if (TDisplayControls* display = m_controller ? m_controller->DisplayControls() : nullptr)
            display->ChannelChosen(index);
    };
    plateHooks.SpectrumChosen = [this](int32_t index) {
        if (TDisplayControls* display = m_controller ? m_controller->DisplayControls() : nullptr)
            display->SpectrumBoxChosen(true, index);
    };
    m_platePage = new TPlatePageWidget(*m_plate, std::move(plateHooks), m_pages);
    // The grid draws in the window's display mode at the cycle chosen (every cycle while the box is off).
    TPlateViewEvents plateEvents;
    plateEvents.OnGetViewState = [this](int32_t& cycle, int32_t& mode) {
        // Until the controller exists the grid draws plain values, the same mode for which the
        // help context is set below.
        const TPlateViewMode viewMode = m_controller ? m_controller->Refresh().ViewMode() : TPlateViewMode::Values;
        mode = int32_t(viewMode);
        // The table's box is passed empty and the table flag false: the plate is drawn at its own
        // cycle, whichever page is in front.
        cycle = GetSelectedCycle(false, {}, cycleBoxState(*m_platePage->CycleBox(), SpectrumBoxAllowsCycle(true)),
            viewMode == TPlateViewMode::Curves);
    };
    m_plate->SetEvents(plateEvents);
    m_platePage->SetHelpContext(PlateHelpContext(TPlateViewMode::Values, false));
    m_pages->addTab(m_platePage, caption(TPageIndex::Plate));
}

void TKivoMainWindow::BuildTablePage()
{
    auto caption = [](TPageIndex page) { return QString::fromLatin1(WorkingPageCaption(page)); };
    TTablePageHooks tableHooks;
    tableHooks.HeaderInfo = currentHeaderInfo;
    tableHooks.SelectedProcesses = [this] { return SelectedRunProcesses(m_controller->Workflow()); };
    tableHooks.SetHourglass = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    // A moved value column moves its display row; the table side follows with its legend.
    tableHooks.RefreshTableView = [this] {
        // With a controller the table is refreshed together with its legend; before that only the
        // table itself can be built again.
        if (m_controller)
            m_controller->Refresh().RefreshTableView();
        else
            m_table->Rebuild();
    };
    tableHooks.MoveDisplayRow = [this](int32_t from, int32_t to) {
        // The display rows belong to the controller, so without one there is nothing to move.
        if (m_controller)
            LegendRowDropped(m_controller->Rows(), from, to);
    };
    tableHooks.RefreshLegendAndViews = [this] {
        if (m_controller)
            m_controller->Refresh().RefreshLegendAndViews();
    };
    tableHooks.VisibleDisplayRows = [this] { return m_controller ? m_controller->Rows().VisibleCount() : 0; };
    // The first argument tells whose cycle is kept: true for the table, false for the plate.
    tableHooks.StoreCycleIndex = [this](int32_t index) { m_pagesRefresh->KeepCycleIndex(true, index); };
    tableHooks.ShowProcessInfo = [this] {
        if (m_controller)
            m_controller->Refresh().ShowProcessInfo();
    };
    // Until the window holds the current run the page shows the table as it stands; its legend follows the rows.
    const auto showTable = [this] {
        if (TDisplayControls* display = m_controller ? m_controller->DisplayControls() : nullptr) {
            display->TableViewShow();
            return;
        }
        // Reached only without display controls. The legend is built before the table because the
        // table's captions are made from the same rows as they are at that moment.
        if (m_pagesRefresh)
            m_pagesRefresh->BuildLegend(TPageIndex::Table);
        m_table->Rebuild();
    };
    // "Export CSV..." writes the current run's table.
    const auto currentChain = []() -> const TProcessChain* {
        IEngineProcessManager* manager = GetEngineProcessManager();
        return manager ? manager->GetChain() : nullptr;
    };
    m_tablePage = new TTablePageWidget(*m_table, tableHooks, showTable, currentChain, m_pages);
    m_tablePage->CycleChosen = [this](int32_t index) {
        // The page decides what to do with the choice, so it is told whether the workflow tree is
        // being updated and whether the table is the page in front.
        m_tablePage->Page().CycleChosen(index, m_controller && m_controller->Workflow().IsUpdating(),
            TPageIndex(m_pages->currentIndex()) == TPageIndex::Table);
    };
    m_tablePage->SpectrumChosen = [this](int32_t index) {
        if (TDisplayControls* display = m_controller ? m_controller->DisplayControls() : nullptr)
            display->SpectrumBoxChosen(false, index);
    };
    m_pages->addTab(m_tablePage, caption(TPageIndex::Table));
}

// The chart pages, then the protocol, user and hidden parameter pages.
void TKivoMainWindow::BuildChartAndParameterPages(const std::vector<ISaturationCurveController*>& enzyme)
{
    IViewPages* viewPages = GetViewPages();
    auto caption = [](TPageIndex page) { return QString::fromLatin1(WorkingPageCaption(page)); };
    // Tabs are numbered in the order they are added, and the page enumeration is cast to those
    // numbers throughout. Plate and table are already 0 and 1, so the signal page gets 2; a page
    // put in between would shift every later one.
    m_signalPage = new TSignalCurvePage(*m_signal, nullptr, m_pages);
    m_pages->addTab(m_signalPage, caption(TPageIndex::Signal));
    m_spectrumPage = new TSpectrumCurvePage(*m_spectrum, m_pages);
    m_pages->addTab(m_spectrumPage, caption(TPageIndex::Spectrum));
    m_standardsPage = new TStandardCurvePage(*m_standards, m_pages);
    m_pages->addTab(m_standardsPage, caption(TPageIndex::Standards));
    m_enzymePage = new TEnzymeCurvePage(enzyme, m_pages);
    m_pages->addTab(m_enzymePage, caption(TPageIndex::Enzyme));
    m_pages->addTab(viewPages->CreateParamPage(m_parameters->Protocol(), caption(TPageIndex::Protocol), m_pages),
        caption(TPageIndex::Protocol));
    m_pages->addTab(
        viewPages->CreateParamPage(m_parameters->UserParameters(), caption(TPageIndex::UserParameters), m_pages),
        caption(TPageIndex::UserParameters));
    m_pages->addTab(
        viewPages->CreateParamPage(m_parameters->HiddenParameters(), caption(TPageIndex::HiddenParameters), m_pages),
        caption(TPageIndex::HiddenParameters));
    // Runs when all the pages have been added, since it is given just the tab widget and the
    // parameter pages to work on.
    BindParameterPages(*m_pages, *m_parameters);
    // Ctrl+Shift+H shows it.
    m_pages->setTabVisible(int(TPageIndex::HiddenParameters), false);
}

// The process information memo and the refresh of the pages with its hooks.
void TKivoMainWindow::BuildPagesRefresh()
{
    // The window is only the first parent. The memo is needed now for the refresh, and
    // BuildNavigation moves it into the navigation panel.
    m_processInfo = new TZEPFormatMemo(this);
    m_processInfo->setObjectName(QStringLiteral("ProcessInfoMemo"));
    TWorkingPagesRefreshHooks refreshHooks;
    refreshHooks.ProcessInfoShown = [this] { ScheduleNavigationFit(); };
    refreshHooks.UpdateWellCommands = WellCommandsUpdater();
    refreshHooks.SetInjectionMarkersVisible
        = [this](bool visible) { m_signalPage->ShowInjections->setVisible(visible); };
    // The first interval group is every interval ("All " + CycleWord + "s"); the table controller adds the ranges.
    refreshHooks.IntervalBoxesFilled = [this] {
        const QString all = m_pagesRefresh->IntervalBoxes().AllCyclesCaption;
        // Ranges listed before the first fill (a run being opened) come after the first item.
        if (m_intervalGroups.Texts.isEmpty() || !m_intervalGroups.Names.value(0).isEmpty()) {
            m_intervalGroups.Texts.prepend(all);
            m_intervalGroups.Names.prepend(QString());
            m_intervalGroups.Checks.insert(m_intervalGroups.Checks.begin(), false);
        } else {
            m_intervalGroups.Texts[0] = all;
        }
        m_tablePage->SetIntervalGroups(m_intervalGroups.Texts, m_intervalGroups.Checks);
        UpdateIntervalGroupBox();
        const TIntervalBoxes& boxes = m_pagesRefresh->IntervalBoxes();
        // An empty caption leaves the plate page with the captions it had.
        if (!boxes.CycleCaption.isEmpty())
            m_platePage->SetCycleCaptions(boxes.CycleCaption, boxes.AllCyclesCaption);
        // The spectrum page's list goes with the run at once (the same items keep their ticks): a run without
        // cycles must not keep, nor be saved with, the intervals of the run shown before.
        if (m_spectrumPage)
            m_spectrumPage->SetIntervals(boxes.SpectrumIntervals, boxes.SpectrumChecks);
        ApplyPlateModeControls();
    };
    refreshHooks.PlateShowsSpectra
        = [this] { return m_controller && m_controller->Refresh().ViewMode() == TPlateViewMode::Spectra; };
    refreshHooks.IntervalGroupTicked = [this] {
        // One ticked group is enough. The refresh asks this while it works out the cycle boxes, so
        // m_intervalGroups.Checks has to be up to date before EnableCycleBoxes is called.
        return std::find(m_intervalGroups.Checks.begin(), m_intervalGroups.Checks.end(), true)
            != m_intervalGroups.Checks.end();
    };
    refreshHooks.PageShownAgain = [this](TPageIndex page) {
        // The range test relies on signal, spectrum, standards and enzyme following each other in
        // the enumeration. A page put between them would be refilled as a chart.
        if (m_controller && page >= TPageIndex::Signal && page <= TPageIndex::Enzyme)
            m_controller->RefillChart(page, false);
    };
    refreshHooks.ApplyPageSwitch = [this](TPageIndex page, const TPageSwitchDecision& decision) {
        if (!m_controller)
            return;
        // A page switch decides more than the page: whether the tree shows its selection column,
        // which mode buttons apply and whether the Km/Vmax command is offered. Before the
        // controller exists none of this is touched.
        m_tree->SetSelectionColumnVisible(decision.SelectionColumnVisible);
        m_controller->Refresh().UpdateViewModeButtons();
        m_commands.SetVisible(QString::fromLatin1(ShellCommand::ShowKmAndVmax), decision.ShowKmAndVmaxVisible);
    };
    refreshHooks.ApplyWellScanMode = [this](TPageIndex page) {
        TDisplayControls* display = m_controller ? m_controller->DisplayControls() : nullptr;
        // Without display controls there is no well-scan mode to apply, and the answer is false.
        return display && display->ApplyWellScanMode(page);
    };
    // Adds the last two hooks, so it has to run before the hooks are moved into the refresh below.
    BuildLegendBoxes(refreshHooks);
    m_pagesRefresh = std::make_unique<TWorkingPagesRefresh>(
        *m_pages, *m_platePage, *m_tablePage, *m_processInfo, std::move(refreshHooks));
}

void TKivoMainWindow::BuildLegendBoxes(TWorkingPagesRefreshHooks& hooks)
{
    // The boxes are children of their pages and go with them; the window keeps only bare pointers
    // to find them by page.
    m_plateLegendBox = new TLegendBox(QStringLiteral("GBMLegend"), false, m_platePage);
    m_tableLegendBox = new TLegendBox(QStringLiteral("GBTLegend"), true, m_tablePage);
    for (TPageIndex page : {TPageIndex::Plate, TPageIndex::Table}) {
        TLegendBox* box = LegendBox(page);
        // Inserted only when the page's layout is a box layout, at its end and so below what the
        // page already holds.
        if (auto* column = qobject_cast<QBoxLayout*>(box->parentWidget()->layout()))
            column->addWidget(box);
        // A drag over the entries moves display rows; the display controls decide.
        box->MouseDown = [this, page](int x, int y, bool left, bool shift, bool ctrl) {
            // The page is copied into each of the three mouse handlers, so one set of display
            // controls can tell a drag on the plate's legend from one on the table's.
            if (TDisplayControls* display = m_controller ? m_controller->DisplayControls() : nullptr)
                display->LegendMouseDown(page, x, y, left, shift, ctrl);
        };
        box->MouseMove = [this, page](int x, int y) {
            if (TDisplayControls* display = m_controller ? m_controller->DisplayControls() : nullptr)
                display->LegendMouseMove(page, x, y);
        };
        box->MouseUp = [this, page](int x, int y) {
            if (TDisplayControls* display = m_controller ? m_controller->DisplayControls() : nullptr)
                display->LegendMouseUp(page, x, y, false);
        };
    }
    // The entries are fetched from the refresh at the time of the change. The lambda is made
    // before m_pagesRefresh exists and must not run until it does.
    hooks.LegendChanged = [this](TPageIndex page) { LegendBox(page)->SetEntries(m_pagesRefresh->Legend(page)); };
    // The ribbon's display-mode buttons follow the run and the page.
    hooks.ShowViewModeButtons = [this](const TViewModeButtons& buttons) {
        namespace S = ShellCommand;
        const QString curve = QString::fromLatin1(S::CurveMode);
        const QString spectrum = QString::fromLatin1(S::SpectrumMode);
        // The commands are the ribbon's mode items: enabled on the plate page only.
        m_commands.SetVisible(curve, buttons.CurveItemVisible);
        m_commands.SetEnabled(curve, buttons.CurveItemEnabled);
        const QString colors = QString::fromLatin1(S::ColorMode);
        const QString wellScan = QString::fromLatin1(S::WellScanMode);
        m_commands.SetVisible(spectrum, buttons.SpectrumVisible);
        // A mode that is not visible is disabled as well, because the command's state may be
        // tested elsewhere than in the ribbon.
        m_commands.SetEnabled(spectrum, buttons.SpectrumVisible && buttons.WellScanSpectrumItemsEnabled);
        m_commands.SetEnabled(QString::fromLatin1(S::ValueMode), buttons.ValueColorItemsEnabled);
        m_commands.SetEnabled(colors, buttons.ValueColorItemsEnabled);
        m_commands.SetVisible(wellScan, buttons.WellScanVisible);
        m_commands.SetEnabled(wellScan, buttons.WellScanVisible && buttons.WellScanSpectrumItemsEnabled);
        // The ticks depend on the display mode, which only the controller knows, while visibility
        // and enabling come from the argument alone.
        if (!m_controller)
            return;
        const TPlateViewMode mode = m_controller->Refresh().ViewMode();
        // The well-scan display is the colour mode with a flag on top. It therefore takes the tick
        // from the colour command, and at most one of the mode commands is ticked.
        const bool wellScanShown = mode == TPlateViewMode::Colors && m_controller->Refresh().WellScanDisplay();
        m_commands.SetChecked(colors, mode == TPlateViewMode::Colors && !wellScanShown);
        m_commands.SetChecked(wellScan, wellScanShown);
        m_commands.SetChecked(QString::fromLatin1(S::ValueMode), mode == TPlateViewMode::Values);
        m_commands.SetChecked(curve, mode == TPlateViewMode::Curves);
        m_commands.SetChecked(spectrum, mode == TPlateViewMode::Spectra);
    };
}

// Collects the facts afresh from the controller, the plate and the page's boxes at each call and
// applies the result. Callers simply call it after changing any of them, and nothing has to be
// passed or remembered.
void TKivoMainWindow::ApplyPlateModeControls()
{
    if (!m_controller || !m_platePage)
        return;
    TPlateModeFacts facts;
    facts.Mode = m_controller->Refresh().ViewMode();
    const auto* plate = dynamic_cast<const TPlateViewController*>(m_plate.get());
    // A plate controller of another class has no such flag and counts as not showing a well scan.
    facts.WellScan = plate && plate->WellScan;
    facts.Intervals = m_platePage->CycleBox()->count() > 0;
    facts.AllCyclesTicked = m_platePage->AllCyclesBox()->isChecked();
    // Outside the spectra mode this is always true. Within it, only a negative spectrum index
    // counts as plain: -1 gives true, 0 gives false.
    facts.PlainSpectrum = facts.Mode != TPlateViewMode::Spectra || ProgramState().SelectedSpectrumIndex < 0;
    m_platePage->ApplyModeControls(PlateModeControls(facts));
}

void TKivoMainWindow::AllCyclesClicked()
{
    // The box's effect on the other controls is applied first, so that the redraw below already
    // takes the cycle from a box in its new state.
    ApplyPlateModeControls();
    if (!m_controller)
        return;
    // Only in the spectra mode are the pictures thrown away as well; in the other modes a redraw
    // is enough.
    if (m_controller->Refresh().ViewMode() == TPlateViewMode::Spectra)
        m_plate->InvalidateCache();
    m_plate->Redraw();
    m_controller->Refresh().ShowProcessInfo();
}

bool TKivoMainWindow::SpectrumBoxAllowsCycle(bool plate) const
{
    // The plate's cycle serves the plain and blank-corrected spectra; the table's also the selected data.
    return !m_pagesRefresh || m_pagesRefresh->SpectrumSelection(plate).ShowsPlainOrBlank(!plate);
}

void TKivoMainWindow::ApplyIntervalGroups(const std::vector<bool>& checks)
{
    // The cycle box gives way while any group is ticked; the table shows the groups.
    m_intervalGroups.Checks = checks;
    UpdateIntervalGroupBox();
    m_table->CollectSelectedRanges();
    m_table->Rebuild();
}

void TKivoMainWindow::UpdateIntervalGroupBox()
{
    if (!m_tablePage || !m_table)
        return;
    const bool intervals = m_tablePage->CycleBox()->count() > 0;
    // The box needs a run with cycles and at least one group, and it is hidden for a well-scan
    // display and for a table that shows spectra. The cycle boxes are worked out again afterwards
    // in either case.
    m_tablePage->IntervalGroupBox()->setVisible(intervals && !m_intervalGroups.Texts.isEmpty()
        && !(m_controller && m_controller->Refresh().WellScanDisplay()) && !m_table->GetShowSpectrum());
    if (m_pagesRefresh)
        m_pagesRefresh->EnableCycleBoxes();
}

// Builds the docked panel with the workflow tree, the filter tree and the process memo one above
// the other, and then the rules for its width. Needs the memo and the tab widget from BuildPages.
void TKivoMainWindow::BuildNavigation()
{
    m_navigation = new QDockWidget(QStringLiteral("Navigation"), this);
    m_navigation->setObjectName(QStringLiteral("Navigation"));
    // The closable feature is left out, so the panel has no close button and is hidden only by
    // commands, which keeps their ticks right.
    m_navigation->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* splitter = new QSplitter(Qt::Vertical, m_navigation);
    splitter->setObjectName(QStringLiteral("NavigationSplitter"));
    m_tree = new TWorkflowTreeView(splitter);
    m_tree->setObjectName(QStringLiteral("WorkflowTree"));
    m_treeControl = std::make_unique<TTreeViewControl>(m_tree, WorkflowNodeDecoration);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the point in its viewport's coordinates.
    connect(m_tree, &QWidget::customContextMenuRequested, this, &TKivoMainWindow::ShowWorkflowPopup);
    m_filterTree = new QTreeView(splitter);
    m_filterTree->setObjectName(QStringLiteral("ContentFilterTree"));
    m_filterTree->setHeaderHidden(true);
    // The check boxes painted left of the image, where a click toggles them (filterTreeClicked).
    m_filterTree->setItemDelegateForColumn(0, new TWorkflowNameDelegate(m_filterTree));
    // Long names scroll sideways instead of being cut at the panel's edge.
    m_filterTree->header()->setStretchLastSection(false);
    m_filterTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_filterControl = std::make_unique<TTreeViewControl>(m_filterTree, ContentNodeDecoration);
    // A well checked or unchecked by mouse or key refills the signal or spectrum page (not forced).
    m_filterTree->viewport()->installEventFilter(this);
    m_filterTree->installEventFilter(this);
    m_processInfo->setParent(splitter);
    // The order gives the parts the numbers 0, 1 and 2, which the stretch factors below and the
    // handler for a floating panel rely on.
    splitter->addWidget(m_tree);
    splitter->addWidget(m_filterTree);
    splitter->addWidget(m_processInfo);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 1);
    m_navigation->setWidget(splitter);
    MoveWithoutAnimation(m_navigation);
    addDockWidget(Qt::LeftDockWidgetArea, m_navigation);
    resizeDocks({m_navigation}, {NavigationWidth}, Qt::Horizontal);
    // With the two lines below this makes Tab go from the workflow tree to the filter, the memo
    // and then the pages, instead of the order in which the widgets were made.
    setTabOrder(m_tree, m_filterTree);
    setTabOrder(m_filterTree, m_processInfo);
    setTabOrder(m_processInfo, m_pages);
    // "Show Navigation Tree" follows the panel (not while it slides in and out); docked again it takes its width,
    // floating its lower parts fit. Auto-hide switched off shows the panel.
    m_autoHide = new TNavigationAutoHide(*this, *m_navigation);
    m_autoHide->AutoHideChanged = [this](bool on) {
        if (!on)
            m_commands.SetChecked(QString::fromLatin1(ShellCommand::ShowNavTree), true);
    };
    connect(m_navigation, &QDockWidget::visibilityChanged, this, [this] {
        // The panel also reports a change when the whole window is hidden or minimised. That is
        // not the user's choice, so the command keeps its tick.
        if (isVisible() && !isMinimized() && !m_autoHide->AutoHide())
            m_commands.SetChecked(QString::fromLatin1(ShellCommand::ShowNavTree), m_navigation->isVisible());
    });
    // Long names and description lines widen the panel within limits instead of being cut.
    connect(m_tree, &TWorkflowTreeView::NamesWidthChanged, this, &TKivoMainWindow::ScheduleNavigationFit);
    connect(m_filterTree->header(), &QHeaderView::sectionResized, this, &TKivoMainWindow::ScheduleNavigationFit);
    auto* limit = new TNavigationWidthLimit(*m_navigation, *m_pages);
    connect(m_navigation, &QDockWidget::topLevelChanged, this, [this, splitter, limit](bool floating) {
        // The width limit is brought up to date first, so that a maximum left from the former
        // state does not stand against the resize below.
        limit->Update();
        if (!floating) {
            resizeDocks({m_navigation}, {NavigationWidth}, Qt::Horizontal);
            return;
        }
        QList<int> sizes = splitter->sizes();
        // This limit is a height and has nothing to do with the width limiter of the same name
        // captured above. In a floating panel 600 high, the filter tree or the memo at 580 would
        // be cut to 550, which leaves room for the workflow tree.
        const int limit = std::max(0, m_navigation->widget()->height() - 50);
        for (int part : {1, 2})
            if (part < sizes.size() && sizes[part] > limit)
                sizes[part] = limit;
        splitter->setSizes(sizes);
    });
}

void TKivoMainWindow::ScheduleNavigationFit()
{
    // While a fit is waiting, further requests are dropped, so many changed names cause one
    // measurement. It is queued, so the widths are read after the change that asked for it is
    // complete.
    if (std::exchange(m_navigationFitPending, true))
        return;
    QMetaObject::invokeMethod(this, &TKivoMainWindow::FitNavigationToContent, Qt::QueuedConnection);
}

// Gives the panel width at which no part has to cut its content. For parts of 320, 250 and 280 in
// a panel of 300 whose inner widget is 292 wide, it is 320 + 8 = 328.
int TKivoMainWindow::NavigationContentWidth() const
{
    // The memo's texts start 2 pixels in; as much room after the widest one.
    const int memoBar = m_processInfo->VertBar()->isVisible() ? m_processInfo->VertBar()->sizeHint().width() : 0;
    // A memo hidden on purpose asks for no room. Otherwise its frame counts on both sides, and its
    // scroll bar only while it shows.
    const int memo
        = m_processInfo->isHidden() ? 0 : m_processInfo->ContentWidth() + 2 + 2 * m_processInfo->frameWidth() + memoBar;
    const int filterBar
        = m_filterTree->verticalScrollBar()->isVisible() ? m_filterTree->verticalScrollBar()->sizeHint().width() : 0;
    const int filter = m_filterTree->header()->count() > 0
        ? m_filterTree->header()->sectionSize(0) + 2 * m_filterTree->frameWidth() + filterBar
        : 0;
    const int content = std::max({m_tree->ContentWidth(), filter, memo});
    // The panel's own frame and margins around its parts.
    return content + m_navigation->width() - m_navigation->widget()->width();
}

void TKivoMainWindow::FitNavigationToContent()
{
    // Cleared at the start, so that a change caused by the widening itself can ask for another
    // fit.
    m_navigationFitPending = false;
    if (!isVisible() || m_navigation->isFloating() || !m_navigation->isVisible() || m_autoHide->AutoHide())
        return;
    // Only wider content than shown before widens the panel: a panel the user narrowed stays so until then.
    const int wanted = NavigationContentWidth();
    // m_navigationContentWidth holds the widest content met so far. After 328, content of 300 or
    // 328 changes nothing and content of 340 widens the panel again. It is not raised while the
    // panel is hidden or floating, so such content is fitted later.
    if (wanted <= m_navigationContentWidth)
        return;
    m_navigationContentWidth = wanted;
    const int width = NavigationWidthForContent(m_navigation->width(), wanted, this->width());
    // The panel only ever grows here. Making it narrower is left to the user and to
    // TNavigationWidthLimit.
    if (width > m_navigation->width())
        resizeDocks({m_navigation}, {width}, Qt::Horizontal);
}

void TKivoMainWindow::HideNavigationPanel()
{
    m_autoHide->SetAutoHide(true);
    m_autoHide->SlideIn();
}

// Builds the line of run information and puts it above the pages in a new central widget, which
// becomes the parent of the tab widget.
void TKivoMainWindow::BuildInformationGroup()
{
    m_infoGroup = new QGroupBox(QStringLiteral("Test Run Information"), this);
    m_infoGroup->setObjectName(QStringLiteral("TestRunInfoGroup"));
    auto* layout = new QHBoxLayout(m_infoGroup);
    // The labels are told apart by object name, and their text can be selected with the mouse so
    // that it can be copied.
    auto label = [this, layout](const char* name) {
        auto* text = new QLabel(m_infoGroup);
        text->setObjectName(QString::fromLatin1(name));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(text);
        return text;
    };
    m_infoName = label("TestRunName");
    m_infoDate = label("TestRunDateTime");
    m_infoIds = label("TestRunIds");
    m_infoSigned = label("TestRunSigned");
    layout->addStretch(1);
    m_infoClose = new QToolButton(m_infoGroup);
    m_infoClose->setObjectName(QStringLiteral("BCloseTestR"));
    m_infoClose->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_infoClose->setAutoRaise(true);
    m_infoClose->setAccessibleName(QStringLiteral("Close Test Run"));
    layout->addWidget(m_infoClose, 0, Qt::AlignTop);
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_infoGroup);
    column->addWidget(m_pages, 1);
    // On a screen smaller than the window is designed for (or at a large scale) the pages scroll rather than push
    // the window beyond the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen to ask, the designed size is assumed and the pages are placed without a
    // scroll area.
    const QSize room = screen ? screen->availableGeometry().size() : QSize(DesignedWidth, DesignedHeight);
    if (room.width() >= DesignedWidth && room.height() >= DesignedHeight) {
        MoveWithoutAnimation(central);
        setCentralWidget(central);
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("WorkingAreaScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        // The content grows with the scroll area, and scroll bars appear only when the area is
        // smaller than the content's minimum.
        scroll->setWidgetResizable(true);
        scroll->setWidget(central);
        MoveWithoutAnimation(scroll);
        setCentralWidget(scroll);
    }
    // Stays hidden until SetTestRunInfo brings a name to show.
    m_infoGroup->hide();
}

void TKivoMainWindow::InstallTestRunCloseButton()
{
    const QString id = QString::fromLatin1(TestRunCommand::PageClose);
    // A caption already set for the command is kept.
    if (m_commands.State(id).Caption.isEmpty())
        m_commands.SetCaption(id, QStringLiteral("Close Test Run"));
    QAction* close = CommandAction(id);
    if (!close)
        return;
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    // As the button's default action the command supplies its icon, text and enabled state and is
    // triggered by the click, so nothing else has to keep the two in step. The icon is therefore
    // set on the action.
    m_infoClose->setDefaultAction(close);
}

QMenu* TKivoMainWindow::ShowWorkflowPopup(const QPoint& viewportPoint)
{
    HideNodeHint();
    // One menu, filled anew for each showing: an item's command may run event loops of its own while the menu's
    // event is still being handled, so the menu never goes away under it.
    if (!m_workflowPopup) {
        m_workflowPopup = new QMenu(m_tree);
        m_workflowPopup->setObjectName(QStringLiteral("WorkflowPopup"));
    }
    QMenu* menu = m_workflowPopup;
    // The menu is emptied and filled again from the command states of this moment, so items follow
    // the run and the selection.
    menu->clear();
    for (const TShownPopupItem& shown : ShownPopupItems(MainCommandLayout().WorkflowPopup, m_commands)) {
        // An item without a caption stands for a separator.
        if (shown.Item.Caption.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(shown.Item.Caption);
        item->setEnabled(shown.Enabled);
        if (!shown.Item.Shortcut.isEmpty()) {
            item->setShortcut(QKeySequence(shown.Item.Shortcut));
            // Limits the shortcut to the menu, where it is mainly shown as a reminder. With a
            // wider context it would compete with the window's own action for the same key, and Qt
            // runs neither when a shortcut is ambiguous.
            item->setShortcutContext(Qt::WidgetShortcut);
        }
        // The id is copied into the lambda, because the list of items is gone by the time one is
        // chosen.
        connect(item, &QAction::triggered, this, [this, id = shown.Item.Runs] {
            // The command's state when the item is chosen, not when the menu opened.
            if (CommandDispatcher && m_commands.State(id).Enabled)
                CommandDispatcher(id);
        });
    }
    // Opens the menu and returns at once, without waiting for a choice as exec would, so the
    // caller gets the menu while it is open.
    menu->popup(m_tree->viewport()->mapToGlobal(viewportPoint));
    return menu;
}

void TKivoMainWindow::BuildStatusPanels()
{
    m_readerPanel = new QLabel(statusBar());
    m_readerPanel->setObjectName(QStringLiteral("ReaderPanel"));
    m_userPanel = new QPushButton(statusBar());
    m_userPanel->setObjectName(QStringLiteral("UserPanel"));
    m_userPanel->setFlat(true);
    m_userPanel->setToolTip(QStringLiteral("Change User"));
    // The user panel is a button, and its click takes the same way through the dispatcher as any
    // menu command.
    connect(m_userPanel, &QPushButton::clicked, this, [this] {
        if (CommandDispatcher)
            CommandDispatcher(QString::fromLatin1(MainCommand::ChangeUser));
    });
    statusBar()->addWidget(m_readerPanel);
    statusBar()->addWidget(m_userPanel);
}

// ---- IMainFrame

void TKivoMainWindow::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void TKivoMainWindow::SetStatusPanels(const QString& reader, const QString& user)
{
    m_readerPanel->setText(reader);
    m_userPanel->setText(user);
}

void TKivoMainWindow::SetTestRunInfo(const TTestRunInfoView& info)
{
    m_infoName->setText(info.TestNameLine);
    m_infoDate->setText(info.DateTimeLine);
    m_infoIds->setText(info.IdNumbers);
    // Signed comes before Manipulated, so a run with both marks shows only the first; without
    // either the label is empty.
    m_infoSigned->setText(info.SignedLabel ? QStringLiteral("Signed")
                                           : (info.ManipulatedLabel ? QStringLiteral("Manipulated") : QString()));
    // An empty name line stands for no run and hides the whole group, its close button included.
    m_infoGroup->setVisible(!info.TestNameLine.isEmpty());
}

void TKivoMainWindow::SetProcessInfo(const QString& text)
{
    m_processInfo->SetText(text);
}

void TKivoMainWindow::ShowNodeHint(const QString& text)
{
    // Qt hides the tip when it is given an empty text, so an empty hint works like HideNodeHint.
    QToolTip::showText(QCursor::pos(), text, m_tree);
}

void TKivoMainWindow::HideNodeHint()
{
    QToolTip::hideText();
}

void TKivoMainWindow::SetHourglass(bool on)
{
    // Override cursors are stacked: two calls with true need two with false before the normal
    // cursor is back. A call with false when none is set does nothing.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TKivoMainWindow::ProcessEvents()
{
    // Handlers for pending input and queued calls run inside this call, so the caller must expect
    // the run, the page or the selection to have changed when it returns.
    QApplication::processEvents();
}

bool TKivoMainWindow::ModalRunning() const
{
    return QApplication::activeModalWidget() != nullptr;
}

void TKivoMainWindow::BringToForeground()
{
    raise();
    activateWindow();
}

TTestRunManagerController* TKivoMainWindow::OpenManagerWindow()
{
    // Without a test run manager there is nothing to list, and callers get null instead of a
    // controller.
    if (!GetTestRunManager())
        return nullptr;
    // Owned by the window and transient for it, so it stays in front of it whatever the main window does (a
    // maximised window raised after Delete or Merge, say).
    if (!m_manager)
        m_manager = std::make_unique<TOpenTestWindow>(nullptr, this);
    m_manager->show();
    m_manager->BringToFront();
    return &m_manager->Controller();
}

void TKivoMainWindow::CloseManagerWindow()
{
    // Only hides the window, so the next opening finds the same one with its controller.
    if (m_manager)
        m_manager->HideWindow();
}

void TKivoMainWindow::ReleaseUserWindows()
{
    // Frees the manager window where CloseManagerWindow only hides it. A controller pointer got
    // from OpenManagerWindow must not be used after this.
    m_manager.reset();
    if (m_viewWindows)
        m_viewWindows->ReleaseColorSettings();
}

void TKivoMainWindow::CloseToolWindows()
{
    if (m_viewWindows)
        m_viewWindows->CloseToolWindows();
}

void TKivoMainWindow::SetWorkingAreaVisible(bool visible)
{
    m_pages->setVisible(visible);
}

bool TKivoMainWindow::WorkingAreaVisible() const
{
    // Asks whether the pages were hidden on purpose. A plain visibility test would also answer no
    // while the window itself is not yet shown or is hidden.
    return !m_pages->isHidden();
}

void TKivoMainWindow::SetApplicationAreaVisible(bool visible)
{
    m_navigation->setVisible(visible);
}

bool TKivoMainWindow::IsTreeEnabled() const
{
    return m_tree->isEnabled();
}

void TKivoMainWindow::SetTreeEnabled(bool enabled)
{
    m_tree->setEnabled(enabled);
}

void TKivoMainWindow::SetTreeEventsAttached(bool attached)
{
    m_tree->SetEventsAttached(attached);
}

TPageIndex TKivoMainWindow::ActivePage() const
{
    return TPageIndex(m_pages->currentIndex());
}

void TKivoMainWindow::SetActivePage(TPageIndex page)
{
    m_pages->setCurrentIndex(int(page));
}

void TKivoMainWindow::FillParameterPages(TProcessChain* chain, bool userParameters)
{
    m_parameters->Fill(chain, userParameters);
}

// Before the plate page exists the text is a fixed 100%.
QString TKivoMainWindow::ZoomText() const
{
    return m_platePage ? QString::number(m_platePage->Zoom().State().EditValue) + QLatin1Char('%')
                       : QStringLiteral("100%");
}

void TKivoMainWindow::SetZoomText(const QString& text)
{
    bool ok = false;
    // Takes what stands before the first percent sign, so "150 %" and "150" both give 150. Text
    // that is no number, or one outside the entry range, is ignored and the zoom stays.
    const int percent = text.section(QLatin1Char('%'), 0, 0).trimmed().toInt(&ok);
    if (ok && m_platePage && percent >= TZoomControls::MinEntry && percent <= TZoomControls::MaxEntry)
        m_platePage->ZoomTo(percent);
}

void TKivoMainWindow::BindWindowViewSettings()
{
    // Only a TMainFormHost can keep these settings; with another host none of the hooks below is
    // installed.
    auto* host = dynamic_cast<TMainFormHost*>(&m_controller->FormHost());
    if (!host)
        return;
    TWindowViewHooks hooks;
    hooks.GetCycleIndex
        = [this](bool table) { return (table ? m_tablePage->CycleBox() : m_platePage->CycleBox())->currentIndex(); };
    hooks.SetCycleIndex = [this](bool table, int32_t index) { m_pagesRefresh->KeepCycleIndex(table, index); };
    hooks.GetIntervalGroups = [this] { return m_intervalGroups.Checks; };
    // As a tick in the box.
    hooks.SetIntervalGroups = [this](const std::vector<bool>& checks) {
        // The stored ticks are fitted to the groups that exist now: five stored ticks for three
        // groups use the first three, and two for four leave the last two unticked.
        std::vector<bool> ticks(m_intervalGroups.Checks.size(), false);
        std::copy_n(checks.begin(), std::min(checks.size(), ticks.size()), ticks.begin());
        // Equal ticks end here, which saves building the table again.
        if (ticks == m_intervalGroups.Checks)
            return;
        m_tablePage->SetIntervalGroups(m_intervalGroups.Texts, ticks);
        ApplyIntervalGroups(ticks);
    };
    hooks.GetSpectrumIntervals = [this] {
        // The page's list is empty until it has been given intervals. The ticks kept by the
        // refresh are answered then, so settings saved before that do not lose them.
        const std::vector<bool> shown = m_spectrumPage->IntervalChecks();
        return shown.empty() ? m_pagesRefresh->IntervalBoxes().SpectrumChecks : shown;
    };
    hooks.SetSpectrumIntervals = [this](const std::vector<bool>& checks) {
        // The ticks are kept in the refresh for the next time the list is filled, and set on the
        // page as well if it already has a list.
        m_pagesRefresh->KeepSpectrumChecks(checks);
        if (!m_spectrumPage->IntervalChecks().empty())
            m_spectrumPage->SetIntervalChecks(checks);
    };
    hooks.ClearProtocolScrollToTop = [this] { m_parameters->Protocol().SetScrollToTopPending(false); };
    hooks.GetAllCycles = [this] { return m_platePage->AllCyclesBox()->isChecked(); };
    hooks.SetAllCycles = [this](bool checked) {
        // An unchanged state ends here and spares the redraw.
        if (checked == m_platePage->AllCyclesBox()->isChecked())
            return;
        m_platePage->AllCyclesBox()->setChecked(checked);
        // Called by hand, because checking a box from code sends no clicked signal and the plate
        // would keep its former cycle.
        AllCyclesClicked();
    };
    hooks.GetLegendInFirstCol = [this] { return m_platePage->LegendInColumnBox()->isChecked(); };
    hooks.SetLegendInFirstCol = [this](bool checked) {
        m_platePage->LegendInColumnBox()->setChecked(checked);
        // The legend option affects the other controls of the plate page, so they are worked out
        // again after it is set.
        ApplyPlateModeControls();
    };
    host->SetWindowViewHooks(std::move(hooks));
}

} // namespace kivo
