#pragma once
// The view refresh's window side over the main window's working pages: the tabs, the plate page's grid, cycle box
// and title, the table page's cycle box, the legends' entries and the process information panel. Chart-page work
// (injection markers, the standards and enzyme tabs' rules, the spectrum boxes) goes to hooks the chart pages fill.

#include "app/mainwindow/LegendLabels.h"
#include "app/mainwindow/pages/DisplayControls.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "output/WorkingPageIndex.h"

#include <functional>

class QTabWidget;

namespace kivo {

class IPlateViewController;
class TPlatePageWidget;
class TRows;
class TTablePageWidget;
class TZEPFormatMemo;

struct TWorkingPagesRefreshHooks {
    std::function<void(bool visible)> SetInjectionMarkersVisible;
    std::function<void()> UpdateStandardsPageVisibility;
    std::function<void()> UpdateEnzymeKineticPageVisibility;
    // The plate shows spectra (its legend then holds the one spectrum entry).
    std::function<bool()> PlateShowsSpectra;
    std::function<void(const TViewModeButtons& buttons)> ShowViewModeButtons;
    std::function<void(TPageIndex page, const TPageSwitchDecision& decision)> ApplyPageSwitch;
    std::function<void()> UpdateWellCommands;
    std::function<void()> StopNodeHint;
    std::function<void(TDisplaySettings mode)> ShowAbsorbanceMode;
    // The window's own part of clearing every view (commands, ribbon bars, tool windows).
    std::function<void()> ClearWorkingArea;
    // The cycle boxes were filled: the table's interval-group box follows them.
    std::function<void()> IntervalBoxesFilled;
    // An item of the table's interval-group box is ticked: the table shows those cycles, its cycle box gives way.
    std::function<bool()> IntervalGroupTicked;
    // A hidden tab shows again: its page refills (not forced).
    std::function<void(TPageIndex page)> PageShownAgain;
    // The page's legend entries were built again or cleared.
    std::function<void(TPageIndex page)> LegendChanged;
    // The well-scan mode of the controls for the page; answers whether the plate shows well-scan pictures.
    std::function<bool(TPageIndex page)> ApplyWellScanMode;
    // The process information panel shows a new description.
    std::function<void()> ProcessInfoShown;
};

class TWorkingPagesRefresh : public IViewRefreshWindow {
public:
    TWorkingPagesRefresh(QTabWidget& pages, TPlatePageWidget& plate, TTablePageWidget& table, TZEPFormatMemo& info,
        TWorkingPagesRefreshHooks hooks = {});

    // The display rows the legends read (the workflow tree's); nil: no legend.
    void SetRows(TRows* rows) { m_rows = rows; }
    void SetWellScanDisplay(bool on) { m_wellScanDisplay = on; }
    const TIntervalBoxes& IntervalBoxes() const { return m_boxes; }
    // A stored choice of the plate's or table's cycle box (item index) and of the spectrum page's intervals; the
    // next refill keeps them as it keeps the user's.
    void KeepCycleIndex(bool table, int32_t index);
    void KeepSpectrumChecks(const std::vector<bool>& checks);
    const TLegendEntries& Legend(TPageIndex page) const
    {
        return page == TPageIndex::Table ? m_tableLegend : m_plateLegend;
    }
    // The spectrum selection box of the plate or the table as last shown.
    const TSpectrumSelection& SpectrumSelection(bool plate) const { return plate ? m_plateSpectrum : m_tableSpectrum; }

    TPageIndex ActivePage() const override;
    bool PlatePageVisible() const override;
    void SetChartPageVisible(TPageIndex page, bool visible) override;
    void SetInjectionMarkersVisible(bool visible) override;
    void UpdateStandardsPageVisibility() override;
    void UpdateEnzymeKineticPageVisibility() override;
    void FillIntervalSelection(TProcessChain* chain) override;
    void ShowSpectrumSelections(const TSpectrumSelection& plate, const TSpectrumSelection& table) override;
    void ShowViewModeButtons(const TViewModeButtons& buttons) override;
    void SetPlateGridSize(int32_t columns, int32_t rows) override;
    void BuildLegend(TPageIndex page) override;
    void SetWellScanMode(TPageIndex page) override;
    void ApplyZoom() override;
    IDisplayInfo& ProcessInfoPanel() override;
    void RepaintProcessInfo() override;
    void StopNodeHint() override;
    void ShowAbsorbanceMode(TDisplaySettings mode) override;
    void ApplyPageSwitch(TPageIndex page, const TPageSwitchDecision& decision) override;
    void UpdateWellCommands() override;
    void ClearWorkingArea() override;
    // The one place that enables the cycle boxes: each takes a choice only while it has cycles and its page's
    // spectrum box shows a plain spectrum or the data; the table's also only while no interval group is ticked.
    void EnableCycleBoxes();

private:
    // The single entry of a legend that shows a spectrum.
    TLegendEntries SpectrumEntry() const;

    QTabWidget& m_pages;
    TPlatePageWidget& m_plate;
    TTablePageWidget& m_table;
    TZEPFormatMemo& m_info;
    TWorkingPagesRefreshHooks m_hooks;
    TRows* m_rows = nullptr;
    bool m_wellScanDisplay = false;
    TIntervalBoxes m_boxes;
    TLegendEntries m_plateLegend;
    TLegendEntries m_tableLegend;
    TSpectrumSelection m_plateSpectrum;
    TSpectrumSelection m_tableSpectrum;
};

} // namespace kivo
