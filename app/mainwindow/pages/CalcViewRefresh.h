/*
 * Connects the calculation commands' view interface to the main window's parts. A command calls
 * the interface, and the class either forwards to the objects it refers to or runs one of the
 * hooks handed over at construction. The hooks cover what those objects do not offer, which keeps
 * the commands free of any knowledge of the window.
 */
#pragma once
// The calculation commands' refreshes, done by the window's view refresh: plate, table, legend, process info,
// tab visibility, the tree's page mode and what a deletion refreshes. The chart refills and the window-only
// states stay hooks the window fills.

#include "app/mainwindow/commands/CalculationCommands.h"

#include <functional>

namespace kivo {

class IViewRefreshWindow;
class TViewRefresh;

// Filled by the window before the refresh object is built. The two hooks returning bool are
// questions; the others are orders without an answer.
struct TCalcViewHooks {
    std::function<void()> RefillSignalCurves;
    std::function<void()> RefillSpectrumCurves;
    // After a deletion: the enzyme page's plot and its fits.
    std::function<void()> RefillEnzymeFits;
    std::function<void(bool visible, TEvaluationProcess* process)> ShowEnzymeNavigation;
    std::function<void(bool suspended)> SetWorkingPagesSuspended;
    std::function<void(bool busy)> SetWizardBusy;
    std::function<void()> ShowStandardCurvePage;
    std::function<void(bool rescale)> RefreshStandardsChart;
    std::function<void()> RefreshActivePageControls;
    std::function<void()> UpdateFitResultColors;
    std::function<void(TEvaluationProcess* process)> AttachRangeCallback;
    std::function<void(TEvaluationProcess* process)> AttachKineticFitCallback;
    // Left unset, this and PlateHasFocus are answered with false.
    std::function<bool()> IsCommentEdited;
    std::function<bool()> PlateHasFocus;
    std::function<void(bool enabled)> SetLayoutChangeEnabled;
    std::function<void(bool automatic)> SetWorkflowPopupAuto;
};

// Holds references, not ownership: the view refresh, window, plate controller and workflow
// controller must outlive it.
class TCalcViewRefresh : public ICalcCommandViews {
public:
    TCalcViewRefresh(TViewRefresh& refresh, IViewRefreshWindow& window, IPlateViewController& plate,
        TWorkflowGUIController& workflow, TCalcViewHooks hooks);

    void RefreshLegendAndViews(bool invalidatePlateCells) override;
    void ShowProcessInfo() override;
    void UpdateStandardsPageVisibility() override;
    void UpdateSignalPageVisibility() override;
    void UpdateEnzymeKineticPageVisibility() override;
    void UpdateSpectrumPageVisibility() override;
    void ShowEnzymeNavigation(bool visible, TEvaluationProcess* process) override;
    void SyncTreeModeWithPage() override;
    void RefillSignalCurves() override;
    void RefillSpectrumSelections() override;
    void SetWorkingPagesSuspended(bool suspended) override;
    void RepaintPlateInCurveMode() override;
    void AttachRangeCallback(TEvaluationProcess* process) override;
    void AttachKineticFitCallback(TEvaluationProcess* process) override;
    void SetWizardBusy(bool busy) override;
    void ShowStandardCurvePage() override;
    void RestorePlateDrawing() override;
    void RefreshStandardsChart(bool rescale) override;
    void RefreshActivePageControls() override;
    void UpdateFitResultColors() override;
    bool IsCommentEdited() const override;
    bool PlateHasFocus() const override;
    TCellArray SelectedWells() const override;
    void AfterDelete() override;
    void SetLayoutChangeEnabled(bool enabled) override;
    void SetWorkflowPopupAuto(bool automatic) override;

private:
    TViewRefresh& m_refresh;
    IViewRefreshWindow& m_window;
    IPlateViewController& m_plate;
    TWorkflowGUIController& m_workflow;
    // Taken by value and moved in, so hooks that the caller changes in its own struct after
    // construction have no effect here.
    TCalcViewHooks m_hooks;
};

} // namespace kivo
