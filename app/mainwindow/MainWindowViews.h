#pragma once
// What activating, closing and switching users ask of the main window beyond its working pages: the tree's
// enabled state, the tool windows, the chart refills, the hint, the panels and the window itself. The widget layer
// implements it; the tests record the calls. The chart controllers are reached through TMainCharts.

#include "output/WorkingPageIndex.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kivo {

class ICurvePlotController;
class ISaturationCurveController;
class ISignalCurveController;
class ISpectrumCurveController;
class IStandardsCurveController;
class TProcessChain;

// The window's chart controllers; any may be missing (not yet created).
struct TMainCharts {
    ISignalCurveController* Signal = nullptr;
    ISpectrumCurveController* Spectrum = nullptr;
    IStandardsCurveController* Standards = nullptr;
    std::vector<ISaturationCurveController*> Enzyme; // the five enzyme-kinetic charts
    // The enzyme-kinetic chart that is shown; nil when none is active.
    ISaturationCurveController* ActiveEnzyme() const;
    // Spectrum, standards, active enzyme kinetic, signal: the order they are hidden and locked in.
    std::vector<ICurvePlotController*> InLockOrder() const;
    // Removes the comments (and the spectrum's wavelength lines) of every chart that exists; with curves also
    // every series.
    void ClearComments(bool withCurves) const;
};

class IMainWindowViews {
public:
    virtual ~IMainWindowViews() = default;

    // ---- the workflow tree and the panels
    virtual bool IsTreeEnabled() const = 0;
    virtual void SetTreeEnabled(bool enabled) = 0;
    // The tree's focus, selection and image events; detached while "Save None" closes every run.
    virtual void SetTreeEventsAttached(bool attached) = 0;
    // Lets pending window events run (paints, queued clicks).
    virtual void ProcessPendingEvents() = 0;
    // The navigation panel slides back (a click on empty tree space).
    virtual void HideNavigationPanel() = 0;
    // The docked navigation and working panels with the calculation, user and template bars.
    virtual void SetApplicationAreaVisible(bool visible) = 0;
    virtual void ResetContentFilter() = 0;

    // ---- pages and charts
    virtual TPageIndex ActivePage() const = 0;
    virtual bool WorkingPanelVisible() const = 0;
    // Runs the page's show handler again (the microplate page's, or shows the page's chart).
    virtual void ShowActivePage(TPageIndex page) = 0;
    // Signal, spectrum (plain), standard curves and enzyme-kinetic fits of the chain.
    virtual void FillCharts(TProcessChain* chain) = 0;
    // The chart of a chart page (2-5) after a check changed; the spectrum blank-corrected or plain.
    virtual void RefillChart(TPageIndex page, bool blankCorrectedSpectrum) = 0;
    // The plate or table page's legend.
    virtual void BuildLegend(TPageIndex page) = 0;
    virtual bool PlateInSpectrumMode() const = 0;
    virtual void ReleaseDataRows() = 0;
    virtual void FreePlateCells() = 0;
    // Every view empty: no run open.
    virtual void ClearViews() = 0;

    // ---- tool windows
    virtual void CloseManageLayoutsWindow() = 0;
    virtual void ReleaseLayoutViewWindow() = 0;
    // "Manage Templates", the template dialogs, the kinetic range, well statistic, colour gradient, well border
    // and well-scan threshold dialogs, the node's format dialog, the calculation dialog and the wizard.
    virtual void CloseToolDialogs() = 0;

    // ---- the tree's helpers
    virtual void SetProcessInfo(const QString& text) = 0;
    virtual void ShowNodeHint(const QString& text) = 0;
    virtual void HideNodeHint() = 0;
    virtual void RowSelectionChanged() = 0;
    // The Change Calculation command.
    virtual void ChangeCalculation() = 0;

    // ---- the window
    virtual bool IsWindowVisible() const = 0;
    // During the window's first show (the start window still up).
    virtual bool InFirstShow() const = 0;
    // Best effort: the desktop may refuse.
    virtual void BringToForeground() = 0;
    virtual void SetWindowEnabled(bool enabled) = 0;
    // The colour settings window and the test-run manager window go.
    virtual void ReleaseUserWindows() = 0;
    // The chart, plate, table and tree controllers of the user that leaves are freed and made anew.
    virtual void RecreateControllers() = 0;
};

} // namespace kivo
