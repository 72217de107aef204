#pragma once
// The main window as the test-run settings groups use it: the states of its view controls, the handlers a restore
// runs, its display rows and the workflow controller's operations. settings/ may not include app/, so the main
// window's controller implements this and installs it (KivoFormHostInstance); tests install a recording host.
// Without a host the groups that live in the window are neither collected nor restored.

#include "core/GlobalGui.h"
#include "core/Manager.h"
#include "core/TypeDefs.h"
#include "views/ViewContracts.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace kivo {

class INodeSettings;
class TEvaluationProcess;

// The view controls kept per test run ("View modes" group), in the main window's terms.
struct TViewModeControls {
    int32_t ViewMode = 0; // FViewMode: 0 values, 1 kinetic curves, 2 colours, 3 spectra
    int32_t CycleNr = 0; // the plate view's cycle
    int32_t TCycleNr = 0; // the table view's cycle
    bool AllCycles = false; // MAllCycles
    std::vector<bool> IntervalGroup; // CBIntervalGroup items from item 0
    std::vector<bool> SpectrumIntervals; // CBSInterval items from item 0
    bool OnlyUsedWells = false; // CBUsedWells
    bool ShowLegendInHeader = false; // CBLegendInHeader
    bool DrawLegendInFirstCol = false; // CBLegendInCol
    bool ShowWellScan = false;
    // CBMSpectrumSelection and CBTSpectrumSelection item indexes; -1 while the box is not shown (a run without
    // spectra), which leaves the run its own stored item.
    int32_t ShowSpectrumMV = 0;
    int32_t ShowSpectrumTV = 0;
    int32_t ZoomFactor = 100; // EZoomValue
};

// The well-scan values of the current run as the workflow controller keeps them.
struct TWellScanState {
    double WellBorder = 10000;
    double Below = std::numeric_limits<double>::quiet_NaN(); // NaN when off, as the others
    double Above = std::numeric_limits<double>::quiet_NaN();
    double BetweenStart = std::numeric_limits<double>::quiet_NaN();
    double BetweenStop = std::numeric_limits<double>::quiet_NaN();
    bool UseBelow = false, UseAbove = false, UseBetween = false;
    uint8_t Method = 0;
};

// The chart pages' option controls kept per test run, in the main window's terms.
struct TChartOptionControls {
    bool ShowRanges = true; // RBRange
    bool ZoomActive = false; // RBZoom
    bool View3D = false; // CB3DView
    bool ShowInjections = false; // CBShowInjections
    int32_t ZoomVal3D = 90; // TBZoom
    int32_t Elevation = 330; // TBElevation
    int32_t Rotation = 340; // TBRot
    bool Show3D = false; // CBS3D
    bool ShowErrorBars = true; // CBErrorBars
};

// One template button of the ribbon as the template buttons dialog lists it.
struct TTemplateButtonItem {
    QString Caption;
    QString TemplateName;
    int32_t LargeImageIndex = -1;
};

// The main window's place ("Width", "Heigth", "Top", "Left", "WindowState": 0 normal, 1 minimised, 2 maximised).
struct TWindowPlacement {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 200;
    int32_t Height = 100;
    int32_t WindowState = 0;
    friend bool operator==(const TWindowPlacement&, const TWindowPlacement&) = default;
};

// The navigation panel over the window's dock: its floating bounds, its dock area (DockType), its index among the
// panels of that area and the name of the dock site it sits in; empty while floating.
struct TDockPanelState {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 200;
    int32_t Height = 100;
    bool AutoHide = false;
    int32_t DockIndex = 0;
    int32_t DockType = 0;
    QString ParentDockControl;
    bool Floating = false;
    friend bool operator==(const TDockPanelState&, const TDockPanelState&) = default;
};

// What the window and user settings groups ask of the main window; a host without a part keeps its values.
class IKivoWindowSettingsHost {
public:
    virtual ~IKivoWindowSettingsHost() = default;
    virtual TWindowPlacement GetWindowPlacement() const { return {}; }
    virtual void SetWindowBounds(int32_t left, int32_t top, int32_t width, int32_t height)
    {
        (void)left, (void)top, (void)width, (void)height;
    }
    virtual void SetWindowState(int32_t state) { (void)state; }
    // After "WorkflowAppendMode", "NumRows" or "NumMRUListEntries" changed.
    virtual void ApplyRowOptions() { }
    // After "ShowQuickCaptions" or "ClassicMenuStyle" changed.
    virtual void ApplyDisplayOptions() { }
    virtual void ApplyMenuStyle() { }
    // Sets the ribbon's scheme and answers the name it shows (its own for an unknown one).
    virtual QString SetColorScheme(const QString& name) { return name; }
    virtual QString GetColorScheme() const { return {}; }
    virtual bool GetFixToolBar() const { return true; }
    virtual void SetFixToolBar(bool down) { (void)down; } // with its click handler

    // The navigation panel; false when the window has none.
    virtual bool GetNavigationPanel(TDockPanelState& state) const
    {
        (void)state;
        return false;
    }
    virtual void SetNavigationPanelVisible(bool visible) { (void)visible; }
    // Docks the panel to the named dock site; false when there is none of that name (the panel is left as it is).
    virtual bool DockNavigationPanel(const QString& parent, int32_t type, int32_t index)
    {
        (void)parent, (void)type, (void)index;
        return false;
    }
    virtual void FloatNavigationPanel() { }
    virtual void SetNavigationPanelBounds(int32_t left, int32_t top, int32_t width, int32_t height)
    {
        (void)left, (void)top, (void)width, (void)height;
    }
    virtual void SetNavigationPanelAutoHide(bool autoHide) { (void)autoHide; }

    // The template buttons as the two ";" texts, and their rebuild (RecreateTemplateButtons).
    virtual void CollectTemplateButtons(QString& names, QString& captions) const { (void)names, (void)captions; }
    virtual void RecreateTemplateButtons(const QString& names, const QString& captions) { (void)names, (void)captions; }
    // The last opened test runs, newest first; the setter also updates the menu.
    virtual QStringList GetMRUList() const { return {}; }
    virtual void SetMRUList(const QStringList& newestFirst) { (void)newestFirst; }
    // The Km/Vmax option of the enzyme-kinetic plots, with BShowKMAndVMaxClick.
    virtual bool GetShowKMandVmax() const { return true; }
    virtual void SetShowKMandVmax(bool show) { (void)show; }
    // The decimal separator mode changed (DecimalSeparatorChanged) or stayed (UpdateEntryFieldSeparators).
    virtual void DecimalSeparatorChanged() { }
    virtual void UpdateEntryFieldSeparators() { }

    // The print generator's header or footer as XML text (empty without one) and its load.
    virtual QString SaveHeaderFooter(bool header) const
    {
        (void)header;
        return {};
    }
    virtual void LoadHeaderFooter(bool header, const QString& xmlText) { (void)header, (void)xmlText; }
    // The print pages dialog draws its margin lines over the preview.
    virtual bool GetShowMarginLines() const { return true; }
    virtual void SetShowMarginLines(bool show) { (void)show; }
};

class IKivoFormHost : public IKivoWindowSettingsHost {
public:
    virtual ~IKivoFormHost() = default;

    // ---- view modes: the setters change the control; the handlers are run by the named calls
    virtual TViewModeControls GetViewModeControls() const = 0;
    virtual void SetViewMode(int32_t mode) = 0;
    virtual void ChangeViewClick() = 0;
    // index -1 is cleared first, then the number set.
    virtual void SetCycleNumbers(bool tableView, int32_t number) = 0;
    virtual void SetAllCycles(bool checked) = 0; // runs MAllCycles' click handler
    virtual void SetIntervalGroupChecks(const std::vector<bool>& checks, bool fromItem1) = 0; // then the change handler
    virtual void SetSpectrumIntervalChecks(const std::vector<bool>& checks) = 0; // then the change handler
    virtual void SetOnlyUsedWells(bool checked) = 0;
    virtual void SetLegendInHeader(bool checked) = 0;
    virtual void SetLegendInFirstCol(bool checked) = 0; // runs its click handler
    virtual void SetShowWellScan(bool show) = 0;
    virtual void BWellScanMClick() = 0;
    // Index and text of CBMSpectrumSelection (plate) or CBTSpectrumSelection.
    virtual void SetSpectrumSelection(bool plate, int32_t index) = 0;
    virtual void RGDataOrSpectrumChanged(bool plate) = 0;
    virtual void SetZoomValue(int32_t value) = 0;
    virtual void ZoomValueChange() = 0;
    // The main window's display rows.
    virtual TRows& DisplayRows() = 0;

    // ---- the main window's well information builder (the layout view window reads through it)
    // The index of the plate's well at (row, column), 1-based; -1 when none.
    virtual int32_t FindWellIndex(const TPlate* /*plate*/, int32_t /*row*/, int32_t /*column*/) const { return -1; }
    // The line of one layout row ("Layout", "Standard Concentrations", "Dilutions", "Sample IDs", "Volume <n>") for
    // the well, with the well's content kind and group name; false when the window builds none.
    virtual bool BuildWellInfoLine(const TWell* /*well*/, const QString& /*rowCaption*/, bool /*withUnits*/,
        const TPlate* /*plate*/, QString& /*groupName*/, TContentID& /*contentId*/, TValueArray& /*line*/)
    {
        return false;
    }

    // ---- the plate view's colours (its controller's record, handed back whole)
    virtual TPlateColorSettings GetPlateColorSettings() const = 0;
    virtual void SetPlateColorSettings(const TPlateColorSettings& settings) = 0;

    // ---- zoom edit (BMZoomValue) and content filter tree
    virtual QString GetZoomText() const = 0;
    virtual void SetZoomText(const QString& text) = 0;
    // The ticked wells of the current run, not the entries merely selected: the ticks choose the curves drawn.
    virtual TCellArray GetCheckedFilterWells() const = 0;
    // Ticks the wells through the data source, then refreshes it.
    virtual void CheckFilterWells(const TCellArray& wells) = 0;

    // ---- active page (WorkingPageControl)
    virtual QString GetActivePageName() const = 0;
    // The page-changing check, then the page shown; a refused change shows page 0. False for an unknown name.
    virtual bool ShowPageByName(const QString& name) = 0;
    // The protocol page's wait for its first memo focus (to stay at its top) ends.
    virtual void ClearProtocolScrollToTop() { }

    // ---- well scans (the workflow controller of the current run)
    virtual TWellScanState GetWellScanState() const = 0;
    virtual void SetWellBorder(double diameter) = 0; // with recalculation
    virtual void SetWellScanThresholds(const TWellScanState& thresholds) = 0;
    virtual void SetWellScanMethod(uint8_t method) = 0;
    virtual void WellThresholdsChanged() = 0;
    virtual TWellScanSettingArray GetExcludedScanPoints(TEvaluationProcess* rawData) = 0;
    virtual void ApplyExcludedScanPoints(TEvaluationProcess* rawData, const TWellScanSettingArray& points) = 0;

    // ---- the process chain group
    virtual void FillSpectrumSelection() = 0;
    virtual void SetTableFilterEnabled(bool enabled) = 0;
    virtual void SetRowAssignMode(int32_t mode) = 0;
    virtual int32_t GetRowAssignMode() const = 0;
    virtual void RebuildTestRunTree(bool reuse) = 0;
    // While set, the workflow tree's new nodes register and apply their stored settings.
    virtual void SetNewNodeFlag(bool set) { (void)set; }
    // The plate view draws its wells anew (a rebuilt chain changed what they show).
    virtual void InvalidatePlateCache() { }
    virtual void AddProcessNode(TEvaluationProcess* process) = 0;
    // A process the reader evaluation's import made: added with the tree controller's new-node flag set, so its
    // nodes register and apply their stored settings. A host without that flag adds it plainly.
    virtual void AddImportedProcessNode(TEvaluationProcess* process) { AddProcessNode(process); }
    // After an import that made anything: the plate view refreshed and switched to value display.
    virtual void ShowPlateValues() { }
    virtual void UpdateStandardsPage() = 0;
    virtual void UpdateEnzymKinPage() = 0;
    virtual void WarnRangeOverlapsBaseline() = 0;
    virtual void KineticFitResultsCreated(TEvaluationProcess* process) = 0;
    // Registers (or detaches) the groups of every workflow node of the current run.
    virtual void SetNodeSettingsRegistered(bool registered) = 0;
    // A stored "RowValue": the row leaves the run's other nodes (but those of spectra), is hidden when it lies
    // within the rows, then the node takes it (-2 for a spectrum node) and the row shows the node (TRows.SetRow).
    virtual void AssignNodeRow(INodeSettings* node, int32_t row) = 0;

    // ---- the chart pages' option controls; none: the window keeps none, and their values stay as stored
    virtual std::optional<TChartOptionControls> GetChartOptionControls() const { return std::nullopt; }
    virtual void SetChartOptionControls(const TChartOptionControls& controls) { (void)controls; }
    // The spectrum chart switches between its 2-D and 3-D view as CBS3D says.
    virtual void CBS3DChanged() { }

    // ---- the ribbon's template buttons (the template buttons dialog); a host without them lists none
    virtual std::vector<TTemplateButtonItem> GetTemplateButtons() const { return {}; }
    virtual void AddTemplateButton() { }
    virtual void EditTemplateButton(int32_t index) { Q_UNUSED(index); }
    virtual void DeleteTemplateButton(int32_t index) { Q_UNUSED(index); }
};

// Installed by the main window's controller while it lives.
TManagerInstance<IKivoFormHost>& KivoFormHostInstance();
IKivoFormHost* GetKivoFormHost();

} // namespace kivo
