#pragma once
// Giving the current test run new settings: its views are taken down, its chain and nodes go without saving the
// settings, and the run is loaded again by its number, so that it opens like a run whose settings were just
// written. Assigning a template, resetting and clearing the settings use it; a layout change takes the views
// down the same way but keeps the chain.

#include <cstdint>
#include <functional>

namespace kivo {

class IMainWindowViews;
class IWorkingPages;
class TProcessChain;
class TTestRunActivation;
class TTestRunLifecycle;
enum class TInitialSettings;
class TWorkflowGUIController;
struct TMainCharts;

// What taking a run's views down asks of the window beyond its pages and views.
class IRunReloadWindow {
public:
    virtual ~IRunReloadWindow() = default;
    // The working panel only: the active page stays (shown again by IWorkingPages::ShowWorkingArea).
    virtual void HideWorkingPanel() = 0;
    virtual void CloseKineticRangeDialog() = 0;
    // The crosshair check boxes of the signal, spectrum and standard curve pages.
    virtual void UncheckCrosshairBoxes() = 0;
    virtual void ClearPlateSelection() = 0;
    // "Process Information" emptied with its redraw held, or let redraw again.
    virtual void HoldProcessInfo(bool held) = 0;
    // The test-run manager window reads its list again when it shows.
    virtual void ReloadManagerWindowIfShown() = 0;
    // Plate, table and legend shown again from the current run.
    virtual void RefreshLegendAndViews() = 0;
};

class TTestRunReload {
public:
    TTestRunReload(IWorkingPages& pages, IMainWindowViews& views, IRunReloadWindow& window, const TMainCharts& charts,
        TWorkflowGUIController& workflow, TTestRunActivation& activation, TTestRunLifecycle& lifecycle);

    // Hides the working panel, closes the kinetic range dialog, unchecks the crosshair boxes, clears the plate
    // selection and empties the charts with their crosshairs reset.
    void TakeDownViews();

    // Work of the caller at the points of the reload.
    struct THooks {
        // The old chain is gone, the new one not yet loaded.
        std::function<void()> BeforeLoad;
        // The load is over, whatever it gave (the run's number, -1 when nothing was loaded).
        std::function<void(int32_t testRunNo)> AfterLoad;
    };
    // Drops the chain's settings scope, views, nodes and chain, loads its run again and makes it current; the run's
    // number, or -1 when the load failed (reported by the load).
    int32_t Reload(TProcessChain* chain, const THooks& hooks);

    IRunReloadWindow& Window() { return m_window; }
    TInitialSettings InitialSettings() const;

private:
    IWorkingPages& m_pages;
    IMainWindowViews& m_views;
    IRunReloadWindow& m_window;
    const TMainCharts& m_charts;
    TWorkflowGUIController& m_workflow;
    TTestRunActivation& m_activation;
    TTestRunLifecycle& m_lifecycle;
};

} // namespace kivo
