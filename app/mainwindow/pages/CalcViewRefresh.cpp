/*
 * Carries out the refreshes that the calculation commands ask for by passing each one to the view
 * refresh, the window, the plate controller or a hook. Most methods are a single forward; a few
 * add a condition on the view mode, the active page or the run's state first. Nothing is cached
 * here: run flags come from the program state at the moment of the call, so a command has to
 * update that state before it asks for a refresh.
 */
#include "app/mainwindow/pages/CalcViewRefresh.h"

#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "app/trees/WorkflowGUIController.h"
#include "core/ProgramState.h"

namespace kivo {

TCalcViewRefresh::TCalcViewRefresh(TViewRefresh& refresh, IViewRefreshWindow& window, IPlateViewController& plate,
    TWorkflowGUIController& workflow, TCalcViewHooks hooks)
    : m_refresh(refresh)
    , m_window(window)
    , m_plate(plate)
    , m_workflow(workflow)
    , m_hooks(std::move(hooks))
{ }

void TCalcViewRefresh::RefreshLegendAndViews(bool invalidatePlateCells)
{
    m_refresh.RefreshLegendAndViews(invalidatePlateCells);
}

void TCalcViewRefresh::ShowProcessInfo()
{
    m_refresh.ShowProcessInfo();
}

void TCalcViewRefresh::UpdateStandardsPageVisibility()
{
    m_window.UpdateStandardsPageVisibility();
}

void TCalcViewRefresh::UpdateSignalPageVisibility()
{
    // The flag is read here, not handed in by the caller, so the tab follows the run kind the
    // program state holds right now.
    m_refresh.UpdateSignalPageVisibility(ProgramState().IsKineticRun);
}

void TCalcViewRefresh::UpdateEnzymeKineticPageVisibility()
{
    m_window.UpdateEnzymeKineticPageVisibility();
}

void TCalcViewRefresh::UpdateSpectrumPageVisibility()
{
    m_refresh.UpdateSpectrumPageVisibility(ProgramState().HasSpectra);
}

void TCalcViewRefresh::ShowEnzymeNavigation(bool visible, TEvaluationProcess* process)
{
    CallHook(m_hooks.ShowEnzymeNavigation, visible, process);
}

void TCalcViewRefresh::SyncTreeModeWithPage()
{
    m_refresh.SyncTreeModeWithPage();
    CallHook(m_hooks.RefreshActivePageControls);
}

void TCalcViewRefresh::RefillSignalCurves()
{
    CallHook(m_hooks.RefillSignalCurves);
}

void TCalcViewRefresh::RefillSpectrumSelections()
{
    m_refresh.RefillSpectrumSelections();
}

void TCalcViewRefresh::SetWorkingPagesSuspended(bool suspended)
{
    CallHook(m_hooks.SetWorkingPagesSuspended, suspended);
}

void TCalcViewRefresh::RepaintPlateInCurveMode()
{
    // In the other view modes the call does nothing, so a command may ask for the repaint without
    // knowing the mode.
    if (m_refresh.ViewMode() == TPlateViewMode::Curves)
        m_plate.Redraw();
}

void TCalcViewRefresh::AttachRangeCallback(TEvaluationProcess* process)
{
    CallHook(m_hooks.AttachRangeCallback, process);
}

void TCalcViewRefresh::AttachKineticFitCallback(TEvaluationProcess* process)
{
    CallHook(m_hooks.AttachKineticFitCallback, process);
}

void TCalcViewRefresh::SetWizardBusy(bool busy)
{
    CallHook(m_hooks.SetWizardBusy, busy);
    // Only the end of the busy phase renews the process info; entering it leaves the text as it
    // was.
    if (!busy)
        m_refresh.ShowProcessInfo();
}

void TCalcViewRefresh::ShowStandardCurvePage()
{
    CallHook(m_hooks.ShowStandardCurvePage);
}

void TCalcViewRefresh::RestorePlateDrawing()
{
    if (m_window.ActivePage() == TPageIndex::Plate)
        m_plate.Redraw();
}

void TCalcViewRefresh::RefreshStandardsChart(bool rescale)
{
    CallHook(m_hooks.RefreshStandardsChart, rescale);
}

void TCalcViewRefresh::RefreshActivePageControls()
{
    CallHook(m_hooks.RefreshActivePageControls);
}

void TCalcViewRefresh::UpdateFitResultColors()
{
    CallHook(m_hooks.UpdateFitResultColors);
}

bool TCalcViewRefresh::IsCommentEdited() const
{
    // An unset hook counts as "not edited". The test comes first because calling an empty
    // std::function throws.
    return m_hooks.IsCommentEdited && m_hooks.IsCommentEdited();
}

bool TCalcViewRefresh::PlateHasFocus() const
{
    return m_hooks.PlateHasFocus && m_hooks.PlateHasFocus();
}

TCellArray TCalcViewRefresh::SelectedWells() const
{
    return m_plate.GetSelected();
}

// Brings the views in line after a deletion. Spectrum choices are refilled before the spectrum
// curves, then plate, table and legend, then the tabs' visibility, then the signal curves and
// enzyme fits, with the process info last. With the tree's check boxes shown, the legend and view
// refresh is skipped and only the other steps run.
void TCalcViewRefresh::AfterDelete()
{
    m_refresh.RefillSpectrumSelections();
    CallHook(m_hooks.RefillSpectrumCurves);
    // With the tree's check boxes the chart pages show; their refills follow.
    if (!m_workflow.ShowCheckBoxes())
        m_refresh.RefreshLegendAndViews(true);
    m_refresh.UpdateSignalPageVisibility(ProgramState().IsKineticRun);
    m_window.UpdateStandardsPageVisibility();
    m_window.UpdateEnzymeKineticPageVisibility();
    CallHook(m_hooks.RefillSignalCurves);
    CallHook(m_hooks.RefillEnzymeFits);
    m_refresh.ShowProcessInfo();
}

void TCalcViewRefresh::SetLayoutChangeEnabled(bool enabled)
{
    CallHook(m_hooks.SetLayoutChangeEnabled, enabled);
}

void TCalcViewRefresh::SetWorkflowPopupAuto(bool automatic)
{
    CallHook(m_hooks.SetWorkflowPopupAuto, automatic);
}

} // namespace kivo
