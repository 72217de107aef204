/*
 * Connects the plate's wells to their detail windows and to the pages that show their data. A
 * double click picks its target from the current view mode, and the selection command goes
 * straight to the details. Changed thresholds and borders are stored in the workflow first and
 * then shown in the detail window. Each command fetches the current ready chain anew, and the
 * cycle choice comes from an optional hook.
 */
#include "app/mainwindow/WellWindows.h"

#include "app/mainwindow/CalculationCommands.h"
#include "app/mainwindow/MainController.h"
#include "app/mainwindow/PageSwitch.h"
#include "app/mainwindow/PlatePage.h"
#include "app/mainwindow/SpectrumCurveComposer.h"
#include "app/mainwindow/ViewRefresh.h"
#include "core/ProgramState.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/RawDataProcess.h"
#include "model/PlateLayout.h"
#include "model/SpectraData.h"
#include "views/ViewContracts.h"
#include "views/ViewsFactory.h"

namespace kivo {

namespace {

const TPlate* currentPlate(TProcessChain* chain)
{
    return chain && chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
}

const TWell* definedWell(const TPlate* plate, int32_t row, int32_t col)
{
    // A well without content, or with undefined content, counts as no well at all.
    const TWell* well = plate ? plate->GetWellAt(row, col) : nullptr;
    if (!well || !well->Content() || well->Content()->ContentId() == CONTID_UNDEF)
        return nullptr;
    return well;
}

} // namespace

TWellWindows::TWellWindows(TMainController& main, IPlateViewController& plate, TWellWindowsHooks hooks)
    : m_main(main)
    , m_plate(plate)
    , m_hooks(std::move(hooks))
    , m_statDialog(GetViewsFactory()->CreateWellStatDialog())
{
    // The hook captures nothing: CurrentRun is static and reads the program state on each call, so
    // the details follow a change of run.
    WellDetailsRunHook().Get = [] { return CurrentRun(); };
    // The calculation commands get a plain pointer, while this object owns the dialog. The
    // destructor must therefore clear it before the dialog member goes.
    m_main.Calculations().WellStatDialog = m_statDialog.get();
}

TWellWindows::~TWellWindows()
{
    m_main.Calculations().WellStatDialog = nullptr;
    WellDetailsRunHook().Get = nullptr;
    CloseWellDetails();
}

TWellDetailsRun TWellWindows::CurrentRun()
{
    const TProgramState& state = ProgramState();
    TWellDetailsRun run;
    run.UsesInjectors = state.CurrentUsesInjectors;
    run.MessType = state.CurrentMeasType;
    run.AdvancedMode = state.CurrentAdvancedMode;
    return run;
}

TWellOpened TWellWindows::WellDoubleClicked(int32_t row, int32_t col)
{
    TProcessChain* chain = CurrentReadyChain();
    // Stricter than showDetails, which takes any existing well: a double click on an undefined
    // well does nothing in every view mode.
    if (!definedWell(currentPlate(chain), row, col))
        return TWellOpened::Nothing;
    const TViewRefresh& refresh = m_main.Refresh();
    switch (refresh.ViewMode()) {
    case TPlateViewMode::Colors:
        // In colour mode only a well-scan display opens the scan details. Otherwise the click
        // falls through to the ordinary details, as it does in values mode.
        if (refresh.WellScanDisplay()) {
            const TPlateCycleChoice cycles = m_hooks.Cycles ? m_hooks.Cycles() : TPlateCycleChoice {};
            // This call takes the column before the row, unlike the other calls here.
            m_plate.ShowWellScanDetails(col, row, cycles.Selected);
            return TWellOpened::WellScan;
        }
        break;
    case TPlateViewMode::Curves:
        if (m_hooks.SetActivePage)
            m_hooks.SetActivePage(TPageIndex::Signal);
        return TWellOpened::SignalPage;
    case TPlateViewMode::Spectra:
        if (m_hooks.SetActivePage)
            m_hooks.SetActivePage(TPageIndex::Spectrum);
        return TWellOpened::SpectrumPage;
    case TPlateViewMode::Values:
        break;
    }
    return showDetails(row, col) ? TWellOpened::Details : TWellOpened::Nothing;
}

bool TWellWindows::ShowDetailsOfSelectedWell()
{
    const TCellArray selected = m_plate.GetSelected();
    // With several wells selected, the last entry of the selection is shown.
    return !selected.empty() && showDetails(selected.back().Row, selected.back().Col);
}

bool TWellWindows::showDetails(int32_t row, int32_t col)
{
    TProcessChain* chain = CurrentReadyChain();
    const TPlate* plate = currentPlate(chain);
    const TWell* well = plate ? plate->GetWellAt(row, col) : nullptr;
    if (!well)
        return false;
    // Without a cycle hook the default choice applies.
    const TPlateCycleChoice cycles = m_hooks.Cycles ? m_hooks.Cycles() : TPlateCycleChoice {};
    ShowWellDetails(well, &m_main.Rows(), plate, &m_main.Workflow(), cycles.Count, cycles.Selected);
    return true;
}

void TWellWindows::WellThresholdsChanged(const TWellScanThresholds& thresholds)
{
    // The workflow must hold the new thresholds before the open details are refreshed and the raw
    // data is calculated again.
    m_main.Workflow().SetWellScanThresholds(thresholds);
    const TPlateCycleChoice cycles = m_hooks.Cycles ? m_hooks.Cycles() : TPlateCycleChoice {};
    m_plate.RefreshWellDetails(cycles.Selected, &m_main.Rows());
    TProcessChain* chain = CurrentReadyChain();
    // Only a well-scan run has its raw data recalculated; for other runs the change ends with the
    // refresh.
    if (chain && chain->IsWellScanRun())
        if (TEvaluationProcess* raw = chain->GetRawDataProcess())
            raw->Recalculate();
}

void TWellWindows::WellBorderChanged(double diameter)
{
    m_main.Workflow().SetWellBorder(false, diameter);
    const TPlateCycleChoice cycles = m_hooks.Cycles ? m_hooks.Cycles() : TPlateCycleChoice {};
    m_plate.RefreshWellDetails(cycles.Selected, &m_main.Rows());
}

bool TWellWindows::AddWavelengthClick()
{
    TProcessChain* chain = CurrentReadyChain();
    auto* raw = chain ? dynamic_cast<TRawDataProcess*>(chain->GetRawDataProcess()) : nullptr;
    const TSpectraDataGroup* spectra = raw ? raw->Spectra() : nullptr;
    // A signed run takes no new wavelengths, nor does one whose raw data process is of another
    // type or has no spectra.
    if (!spectra || chain->IsSigned())
        return false;
    std::unique_ptr<IAddWavelengthDialog> dialog = GetViewsFactory()->CreateAddWavelengthDialog();
    if (!dialog)
        return false;
    const double start = spectra->StartWavelength();
    const double end = spectra->EndWavelength();
    dialog->SetRange(start, end);
    // Without the spectrum chart's crosshair the maximum is proposed.
    dialog->SetCrosshairLabelVisible(false);
    dialog->SelectMax();
    if (!dialog->Execute())
        return false;
    // The empty argument stands for the missing crosshair position. The choice is resolved against
    // the same start and end that the dialog was given.
    const TWavelengthChoice choice = ResolveWavelengths(dialog->Selection(), {}, start, end);
    // The choice is already copied out, so the dialog can go before the wavelengths are added and
    // the tree is rebuilt.
    dialog.reset();
    const TAddWavelengthOutcome outcome = AddChosenWavelengths(
        choice, [raw](double w) { return raw->AddSpectrumWavelength(w); },
        [this, chain] { m_main.Workflow().RebuildTestRunTree(chain, true); });
    // When no wavelength was added, the layout and the shown data stay untouched and the caller
    // gets false, as after a cancelled dialog.
    if (outcome.Added == 0)
        return false;
    m_plate.UpdateLayout();
    m_main.ShowSelectedData();
    return true;
}

} // namespace kivo
