#pragma once
// The main window's view refresh: what follows a change of the active run, the selected nodes, the display rows
// or the display settings, in a fixed order (data, tabs, plate grid, table, legends, process info), the reset of
// every view, the display-mode buttons, the row combo, the absorbance unit and page changes. The widgets are
// reached through IViewRefreshWindow; the rules that need no window stand alone below.

#include "app/mainwindow/LegendBuilder.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/pages/PlatePage.h"
#include "core/Enumerations.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kivo {

class IDisplayInfo;
class IInfoObject;
class IPlateViewController;
class ITableViewController;
class TCommandStates;
class TEvaluationData;
class TEvaluationProcess;
class TPlateManager;
class TProcessChain;
class TRows;
class TWorkflowGUIController;

// What GetSelectedCycle reads of the cycle boxes and spectrum boxes.
struct TPageCycleBoxState {
    bool Visible = false;
    bool Enabled = false;
    int32_t ChosenCycle = 0; // the chosen item's cycle number, counted from 1; 0 without choice
    // The page's spectrum box shows "Spectrum", "Spectrum blank corrected" (or, on the table, "Selected data"),
    // or is hidden.
    bool PlainSpectrumOrData = true;
};
// The cycle index (0-based) of the page's data; -1: all cycles (the box disabled); 0 by default.
int32_t GetSelectedCycle(
    bool tablePage, const TPageCycleBoxState& table, const TPageCycleBoxState& plate, bool curveMode);

// The current chain when it is ready; nil otherwise.
TProcessChain* CurrentReadyChain();

// Calls a hook that may be empty.
template <class F, class... A> void CallHook(const F& hook, A&&... args)
{
    if (hook)
        hook(std::forward<A>(args)...);
}

// The top of each of the extra display-mode buttons; -1 when hidden. Values at 90, colours at 132.
struct TModeButtonTops {
    int32_t WellScan = -1;
    int32_t Curves = -1;
    int32_t Spectra = -1;
    friend bool operator==(const TModeButtonTops&, const TModeButtonTops&) = default;
};
TModeButtonTops ModeButtonTops(bool wellScanVisible, bool curvesVisible, bool spectraVisible);

// Kinetic-curve mode needs a visible display row whose node holds cycle data.
bool RowsHoldCycleData(const std::vector<IInfoObject*>& visibleRows);

// The spectrum selection list of the raw data: its blank-corrected spectra and its spectral kinetic calculations.
void SetSpectrumViewState(const TEvaluationProcess* rawData);

// The display-mode buttons of the plate page and their ribbon items.
struct TViewModeButtons {
    bool CurveVisible = false; // BCurveMode
    bool CurveEnabled = false;
    bool CurveItemVisible = false; // BCMode
    bool CurveItemEnabled = false;
    bool ValueColorItemsEnabled = false; // BVMode, BColMode
    bool WellScanVisible = false; // BWellScanMode, BWSMode, BWellScan
    bool SpectrumVisible = false; // BSpectrumMode, BSMode
    bool WellScanSpectrumItemsEnabled = false;
    TModeButtonTops Tops;
    friend bool operator==(const TViewModeButtons&, const TViewModeButtons&) = default;
};
struct TViewModeFacts {
    bool KineticRun = false;
    bool RawDataHasData = false;
    bool WellScanRun = false; // of a ready chain
    bool HasSpectra = false;
    bool PlatePage = false;
};
TViewModeButtons ViewModeButtons(const TViewModeFacts& facts);

// What the view refresh asks of the window's widgets; the window implements it, the tests record it.
class IViewRefreshWindow {
public:
    virtual ~IViewRefreshWindow() = default;
    virtual TPageIndex ActivePage() const = 0;
    virtual bool PlatePageVisible() const = 0;
    // A chart page's tab (signal, spectrum).
    virtual void SetChartPageVisible(TPageIndex page, bool visible) = 0;
    virtual void SetInjectionMarkersVisible(bool visible) = 0;
    virtual void UpdateStandardsPageVisibility() = 0;
    virtual void UpdateEnzymeKineticPageVisibility() = 0;
    // The cycle boxes of plate and table, the spectrum page's intervals and the table's interval groups.
    virtual void FillIntervalSelection(TProcessChain* chain) = 0;
    // The spectrum selection boxes of plate (CBMSpectrumSelection) and table (CBTSpectrumSelection) as they stand.
    virtual void ShowSpectrumSelections(const TSpectrumSelection& plate, const TSpectrumSelection& table) = 0;
    virtual void ShowViewModeButtons(const TViewModeButtons& buttons) = 0;
    virtual void SetPlateGridSize(int32_t columns, int32_t rows) = 0;
    // The legend of the plate or the table page.
    virtual void BuildLegend(TPageIndex page) = 0;
    // The well-scan mode of the controls for the page.
    virtual void SetWellScanMode(TPageIndex page) = 0;
    virtual void ApplyZoom() = 0;
    virtual IDisplayInfo& ProcessInfoPanel() = 0;
    virtual void RepaintProcessInfo() = 0;
    virtual void StopNodeHint() = 0;
    // The ribbon's absorbance unit after a change.
    virtual void ShowAbsorbanceMode(TDisplaySettings mode) = 0;
    // A page change's panels and ribbon (the tree's chart mode is the refresh's).
    virtual void ApplyPageSwitch(TPageIndex page, const TPageSwitchDecision& decision) = 0;
    virtual void UpdateWellCommands() = 0;
    // ClearViews' widget side: test-run commands off, the working pages and chart pages hidden and their charts
    // emptied, the page tabs hidden, the cycle and interval boxes empty, the content filter and the ribbon bars
    // hidden, "Ranges" off, the fit result and well detail windows closed.
    virtual void ClearWorkingArea() = 0;
};

class TViewRefresh {
public:
    TViewRefresh(IViewRefreshWindow& window, IPlateViewController& plate, ITableViewController& table,
        TWorkflowGUIController& workflow, TCommandStates& commands);

    // While a lock is held, cell drawing, legends, grid preparation, table refresh and ShowSelectedData
    // do nothing.
    class TLock {
    public:
        explicit TLock(TViewRefresh& refresh);
        ~TLock();
        TLock(const TLock&) = delete;
        TLock& operator=(const TLock&) = delete;

    private:
        TViewRefresh& m_refresh;
    };
    bool Locked() const { return m_locks > 0 || (m_lockFlag && *m_lockFlag); }
    // The activation's TreeEventsLocked flag locks the views too.
    void SetLockFlag(const bool* flag) { m_lockFlag = flag; }

    TPlateViewMode ViewMode() const { return m_viewMode; }
    // The plate's display mode; kinetic curves fall back to values when no row holds cycle data.
    void SetViewMode(TPlateViewMode mode) { m_viewMode = mode; }
    bool WellScanDisplay() const { return m_wellScanDisplay; }
    void SetWellScanDisplay(bool on) { m_wellScanDisplay = on; }
    // The spectrum tab follows the run's spectra.
    void SetSpectrumEnabled(bool on) { m_spectrumEnabled = on; }

    // The current chain when it is ready; nil otherwise.
    TProcessChain* ReadyChain() const;
    IViewRefreshWindow& Window() const { return m_window; }

    void ShowSelectedData(TEvaluationProcess* process = nullptr);
    void PreparePlateGrid(TProcessChain* chain, const TEvaluationData* firstItem);
    void RefreshTableView();
    void RefreshLegendAndViews(bool invalidatePlateCells = false);
    void UpdateViewModeButtons();
    void UpdateSignalPageVisibility(bool kinetic);
    void UpdateSpectrumPageVisibility(bool hasSpectra);
    void ClearViews();
    void ShowProcessInfo();
    // The row combo of the workflow tree.
    void RowSelectionChanged();
    // An absorbance unit button: answers whether the unit changed (the same unit changes nothing).
    bool AbsorbanceUnitClicked(TDisplaySettings mode);
    // Before the working pages switch: answers whether the page may show; a refused change touches nothing.
    bool PageChanging(TPageIndex newPage, const TPageSwitchFacts& facts);
    // What a page change depends on for the run that shows (window and pages taken as visible).
    TPageSwitchFacts CurrentPageSwitchFacts() const;
    // The tree's check-box mode and chart mode for the page that shows (after a calculation changed the chain).
    void SyncTreeModeWithPage();
    // The spectrum selection boxes of plate and table from the raw data of the ready chain; the plate's shows only
    // in spectra mode. Nothing while the views are locked or without raw data.
    void RefillSpectrumSelections();
    const TSpectrumSelection& SpectrumBox(bool plate) const { return plate ? m_plateSpectrum : m_tableSpectrum; }
    // The box's item chosen (by the user or the stored settings); the window shows it.
    void SetSpectrumBoxIndex(bool plate, int32_t index);
    // GetSpectrumSelectionIndex of the plate's box when it shows; none when hidden.
    std::optional<int32_t> PlateSpectrumIndex() const;
    // The table's box shows "Selected data" (or an item past its end).
    bool TableBoxShowsSelectedData() const;

private:
    // The plate's data range from the process; the colour range with it when it follows the data.
    void ApplyValueRange(const TEvaluationProcess* process);
    void ApplyTreeMode(const std::optional<int32_t>& chartMode);

    IViewRefreshWindow& m_window;
    IPlateViewController& m_plate;
    ITableViewController& m_table;
    TWorkflowGUIController& m_workflow;
    TCommandStates& m_commands;
    int m_locks = 0;
    const bool* m_lockFlag = nullptr;
    TPlateViewMode m_viewMode = TPlateViewMode::Values;
    bool m_wellScanDisplay = false;
    bool m_spectrumEnabled = true;
    TSpectrumSelection m_plateSpectrum;
    TSpectrumSelection m_tableSpectrum;
};

} // namespace kivo
