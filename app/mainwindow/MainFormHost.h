#pragma once
// The main window as the test-run settings groups see it: the view controls' states, the workflow tree's
// operations and the plate and table controllers, over the main controller. Installed while it lives.

#include "settings/KivoFormHost.h"

#include <functional>
#include <memory>

namespace kivo {

class IPlateViewController;
class ITableViewController;
class TMainController;

// The window's chart option controls (the signal and spectrum pages' switches and sliders); without Get the
// stored options stay as they are.
struct TChartOptionHooks {
    std::function<TChartOptionControls()> Get;
    std::function<void(const TChartOptionControls&)> Set;
    // The spectrum chart follows its "3D Chart" box.
    std::function<void()> Show3DChanged;
};

// The window's own view controls that no controller keeps (the cycle boxes, the table's interval groups, the
// spectrum page's intervals) and its protocol page; without a getter the host keeps the value itself.
struct TWindowViewHooks {
    // The chosen item of MCycleEdit (plate) or TCycleEdit (table); -1 none. The setter keeps it across refills.
    std::function<int32_t(bool table)> GetCycleIndex;
    std::function<void(bool table, int32_t index)> SetCycleIndex;
    // CBIntervalGroup's ticks from item 0; the setter runs the box's change handler.
    std::function<std::vector<bool>()> GetIntervalGroups;
    std::function<void(const std::vector<bool>& checks)> SetIntervalGroups;
    // CBSInterval's ticks from item 0; the setter runs the box's change handler.
    std::function<std::vector<bool>()> GetSpectrumIntervals;
    std::function<void(const std::vector<bool>& checks)> SetSpectrumIntervals;
    std::function<void()> ClearProtocolScrollToTop;
    // MAllCycles' check state; the setter runs the box's click handler.
    std::function<bool()> GetAllCycles;
    std::function<void(bool checked)> SetAllCycles;
    // CBLegendInCol's check state; the setter runs the box's click handler.
    std::function<bool()> GetLegendInFirstCol;
    std::function<void(bool checked)> SetLegendInFirstCol;
};

class TMainFormHost : public IKivoFormHost {
public:
    TMainFormHost(TMainController& main, IPlateViewController& plate, ITableViewController& table);
    ~TMainFormHost() override;
    TMainFormHost(const TMainFormHost&) = delete;
    TMainFormHost& operator=(const TMainFormHost&) = delete;

    void SetChartOptionHooks(TChartOptionHooks hooks) { m_chartOptions = std::move(hooks); }
    void SetWindowViewHooks(TWindowViewHooks hooks) { m_windowViews = std::move(hooks); }

    TViewModeControls GetViewModeControls() const override;
    void SetViewMode(int32_t mode) override;
    void ChangeViewClick() override;
    void SetCycleNumbers(bool tableView, int32_t number) override;
    void SetAllCycles(bool checked) override;
    void SetIntervalGroupChecks(const std::vector<bool>& checks, bool fromItem1) override;
    void SetSpectrumIntervalChecks(const std::vector<bool>& checks) override;
    void SetOnlyUsedWells(bool checked) override;
    void SetLegendInHeader(bool checked) override;
    void SetLegendInFirstCol(bool checked) override;
    void SetShowWellScan(bool show) override;
    void BWellScanMClick() override;
    void SetSpectrumSelection(bool plate, int32_t index) override;
    void RGDataOrSpectrumChanged(bool plate) override;
    void SetZoomValue(int32_t value) override;
    void ZoomValueChange() override;
    TRows& DisplayRows() override;
    int32_t FindWellIndex(const TPlate* plate, int32_t row, int32_t column) const override;
    bool BuildWellInfoLine(const TWell* well, const QString& rowCaption, bool withUnits, const TPlate* plate,
        QString& groupName, TContentID& contentId, TValueArray& line) override;

    TPlateColorSettings GetPlateColorSettings() const override;
    void SetPlateColorSettings(const TPlateColorSettings& settings) override;

    QString GetZoomText() const override;
    void SetZoomText(const QString& text) override;
    TCellArray GetCheckedFilterWells() const override;
    void CheckFilterWells(const TCellArray& wells) override;

    QString GetActivePageName() const override;
    bool ShowPageByName(const QString& name) override;
    void ClearProtocolScrollToTop() override;

    TWellScanState GetWellScanState() const override;
    void SetWellBorder(double diameter) override;
    void SetWellScanThresholds(const TWellScanState& thresholds) override;
    void SetWellScanMethod(uint8_t method) override;
    void WellThresholdsChanged() override;
    TWellScanSettingArray GetExcludedScanPoints(TEvaluationProcess* rawData) override;
    void ApplyExcludedScanPoints(TEvaluationProcess* rawData, const TWellScanSettingArray& points) override;

    void FillSpectrumSelection() override;
    void SetTableFilterEnabled(bool enabled) override;
    void SetRowAssignMode(int32_t mode) override;
    int32_t GetRowAssignMode() const override;
    void RebuildTestRunTree(bool reuse) override;
    void SetNewNodeFlag(bool set) override;
    void InvalidatePlateCache() override;
    void AddProcessNode(TEvaluationProcess* process) override;
    void AddImportedProcessNode(TEvaluationProcess* process) override;
    void ShowPlateValues() override;
    void UpdateStandardsPage() override;
    void UpdateEnzymKinPage() override;
    void WarnRangeOverlapsBaseline() override;
    void KineticFitResultsCreated(TEvaluationProcess* process) override;
    void SetNodeSettingsRegistered(bool registered) override;
    void AssignNodeRow(INodeSettings* node, int32_t row) override;

    std::optional<TChartOptionControls> GetChartOptionControls() const override;
    void SetChartOptionControls(const TChartOptionControls& controls) override;
    void CBS3DChanged() override;

    std::vector<TTemplateButtonItem> GetTemplateButtons() const override;
    void AddTemplateButton() override;
    void EditTemplateButton(int32_t index) override;
    void DeleteTemplateButton(int32_t index) override;

    // ---- window and user settings: the template buttons and the last opened runs are the controller's; the
    // window's own place, panel, bars and print parts are asked of the part the main form sets (none: defaults).
    void SetWindowPart(IKivoWindowSettingsHost* part) { m_windowPart = part; }
    void CollectTemplateButtons(QString& names, QString& captions) const override;
    void RecreateTemplateButtons(const QString& names, const QString& captions) override;
    QStringList GetMRUList() const override;
    void SetMRUList(const QStringList& newestFirst) override;
    TWindowPlacement GetWindowPlacement() const override { return Part().GetWindowPlacement(); }
    void SetWindowBounds(int32_t left, int32_t top, int32_t width, int32_t height) override
    {
        Part().SetWindowBounds(left, top, width, height);
    }
    void SetWindowState(int32_t state) override { Part().SetWindowState(state); }
    void ApplyRowOptions() override { Part().ApplyRowOptions(); }
    void ApplyDisplayOptions() override { Part().ApplyDisplayOptions(); }
    void ApplyMenuStyle() override { Part().ApplyMenuStyle(); }
    QString SetColorScheme(const QString& name) override { return Part().SetColorScheme(name); }
    QString GetColorScheme() const override { return Part().GetColorScheme(); }
    bool GetFixToolBar() const override { return Part().GetFixToolBar(); }
    void SetFixToolBar(bool down) override { Part().SetFixToolBar(down); }
    bool GetNavigationPanel(TDockPanelState& state) const override { return Part().GetNavigationPanel(state); }
    void SetNavigationPanelVisible(bool visible) override { Part().SetNavigationPanelVisible(visible); }
    bool DockNavigationPanel(const QString& parent, int32_t type, int32_t index) override
    {
        return Part().DockNavigationPanel(parent, type, index);
    }
    void FloatNavigationPanel() override { Part().FloatNavigationPanel(); }
    void SetNavigationPanelBounds(int32_t left, int32_t top, int32_t width, int32_t height) override
    {
        Part().SetNavigationPanelBounds(left, top, width, height);
    }
    void SetNavigationPanelAutoHide(bool autoHide) override { Part().SetNavigationPanelAutoHide(autoHide); }
    bool GetShowKMandVmax() const override { return Part().GetShowKMandVmax(); }
    void SetShowKMandVmax(bool show) override { Part().SetShowKMandVmax(show); }
    void DecimalSeparatorChanged() override { Part().DecimalSeparatorChanged(); }
    void UpdateEntryFieldSeparators() override { Part().UpdateEntryFieldSeparators(); }
    QString SaveHeaderFooter(bool header) const override { return Part().SaveHeaderFooter(header); }
    void LoadHeaderFooter(bool header, const QString& xmlText) override { Part().LoadHeaderFooter(header, xmlText); }
    bool GetShowMarginLines() const override { return Part().GetShowMarginLines(); }
    void SetShowMarginLines(bool show) override { Part().SetShowMarginLines(show); }

private:
    IKivoWindowSettingsHost& Part() const { return m_windowPart ? *m_windowPart : m_noWindowPart; }

    TMainController& m_main;
    IPlateViewController& m_plate;
    ITableViewController& m_table;
    // What the window's boxes hold that no controller keeps.
    TViewModeControls m_controls;
    TChartOptionHooks m_chartOptions;
    TWindowViewHooks m_windowViews;
    IKivoWindowSettingsHost* m_windowPart = nullptr;
    mutable IKivoWindowSettingsHost m_noWindowPart;
    std::unique_ptr<TScopedInstall<IKivoFormHost>> m_install;
};

} // namespace kivo
