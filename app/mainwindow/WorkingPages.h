#pragma once
// What the test-run lifecycle asks of the main window's pages, charts and ribbon: the working area lives in the
// widget layer, the lifecycle's rules stay here and are tested against a recording stand-in.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kivo {

class TProcessChain;

// The information group and status bar of the current run, as the window shows them.
struct TTestRunInfoView {
    QString TestNameLine;
    QString DateTimeLine;
    QString IdNumbers;
    bool SignedLabel = false;
    bool ManipulatedLabel = false;
    QString PlateExportName;
};

class IWorkingPages {
public:
    virtual ~IWorkingPages() = default;

    // ---- the load loop
    virtual void CloseManagerWindow() = 0;
    virtual void OpenManagerWindow() = 0;
    // The fit results windows and the well detail window.
    virtual void CloseDetailWindows() = 0;
    // The standard-curve wizard and the calculation controller of the run that was current.
    virtual void FreeCalculationHelpers() = 0;
    // Repaints and lets the box's Abort act; nothing else runs meanwhile.
    virtual void ProcessBoxEvents() = 0;
    virtual void SetHourglass(bool on) = 0;

    // ---- the views
    // Hides the working area and the chart tabs, selects the first page, resets the charts and clears the table
    // and the cycle boxes.
    virtual void ResetViews() = 0;
    // The empty window: no template buttons, pages hidden, zoom 100, "Data Nodes".
    virtual void ShowEmptyState(bool executeOnly) = 0;
    virtual void ClearChartComments() = 0;
    virtual void ShowTemplateGroup() = 0;
    // The interval selection and the table's interval groups.
    virtual void FillIntervalSelection(TProcessChain* chain) = 0;
    virtual void FillChannelSelection(TProcessChain* chain) = 0;
    // The plate view on the chain's first plate and its raw data, with the value range; the microplate and table
    // tabs shown; the table view watches the chain's new ranges.
    virtual void ShowRunPages(TProcessChain* chain) = 0;
    virtual void BuildContentFilter(TProcessChain* chain) = 0;
    virtual void SetZoom(int position) = 0;
    virtual void ShowSpectrumDisplay() = 0;
    // The first enzyme-kinetics process selects its chart.
    virtual void SelectEnzymeChart(int32_t processId) = 0;
    // Legends of the charts, the comment commands and the template menu.
    virtual void RefreshLegends() = 0;
    // The protocol, hidden-parameter and (unless hidden) user-parameter pages.
    virtual void ShowProtocolPages(TProcessChain* chain, bool userParameters) = 0;
    // After a fit was computed again: spectrum selections, charts, legends, enzyme chart selection.
    virtual void RefreshAfterFitChange() = 0;
    // After the load loop: the working area, then the selected data of the current run.
    virtual void ShowWorkingArea() = 0;
    virtual void ReleaseFloatingPlate() = 0;
    virtual void ShowSelectedData() = 0;
    virtual void SwitchWellScanModeOn() = 0;

    // ---- texts
    virtual void SetCaption(const QString& caption) = 0;
    virtual void SetStatusPanels(const QString& reader, const QString& user) = 0;
    virtual void SetTestRunInfo(const TTestRunInfoView& info) = 0;
    virtual void FillMruMenu(const QStringList& entries) = 0;
};

} // namespace kivo
