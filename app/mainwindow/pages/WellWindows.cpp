/*
 * Connects the plate grid and the spectrum page to the windows that show one well, and carries
 * changes made there back to the current run. Actions fetch the ready chain afresh instead of
 * keeping it, so without a ready chain no window opens and no wavelength changes. Cell positions
 * come from the plate controller or the double click, the cycle comes from a hook, and the view
 * refresh's display mode decides which window or page answers. Adding and removing a wavelength
 * share the composer's ChromaticChanging flag, which makes both refuse while a change is running.
 * After a successful change the plate layout is updated before the selected data is shown again.
 */
#include "app/mainwindow/pages/WellWindows.h"

#include "app/CommandStates.h"
#include "app/mainwindow/MainController.h"
#include "app/mainwindow/commands/CalculationCommands.h"
#include "app/mainwindow/pages/CalcViewRefresh.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/pages/PlatePage.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "charts/ChartContracts.h"
#include "charts/SpectrumRules.h"
#include "charts/pages/SpectrumCurveComposer.h"
#include "core/ProgramState.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/NumberFormats.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/RawDataProcess.h"
#include "model/PlateLayout.h"
#include "model/SpectraData.h"
#include "views/ViewContracts.h"
#include "views/ViewsFactory.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// FWellScanDisplay holds in colour mode only.
bool wellScanDisplay(const TViewRefresh& refresh)
{
    return refresh.ViewMode() == TPlateViewMode::Colors && refresh.WellScanDisplay();
}

// Only the plate at index 0 is looked at. The result is null without a chain or without its plate
// manager, and callers pass that null on to their own checks.
const TPlate* currentPlate(TProcessChain* chain)
{
    return chain && chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
}

// Folds four cases into one null result: no plate, no well at the position, a well without
// content, and content whose id is CONTID_UNDEF.
const TWell* definedWell(const TPlate* plate, int32_t row, int32_t col)
{
    const TWell* well = plate ? plate->GetWellAt(row, col) : nullptr;
    if (!well || !well->Content() || well->Content()->ContentId() == CONTID_UNDEF)
        return nullptr;
    return well;
}

} // namespace

// The calculation commands receive a raw pointer while this object keeps ownership of the dialog,
// so the destructor has to take it back. The run hook captures nothing and reads the program state
// at each call, so it follows a change of run without being set again.
TWellWindows::TWellWindows(TMainController& main, IPlateViewController& plate, TWellWindowsHooks hooks)
    : m_main(main)
    , m_plate(plate)
    , m_hooks(std::move(hooks))
    , m_statDialog(GetViewsFactory()->CreateWellStatDialog())
{
    WellDetailsRunHook().Get = [] { return CurrentRun(); };
    m_main.Calculations().WellStatDialog = m_statDialog.get();
}

// The body runs before the members are destroyed, so the commands lose their pointer while the
// dialog still exists.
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

// Curves and Spectra switch the page and return at once. Values, and Colors without well-scan
// display, leave the switch and reach the details window at the end. The content check comes
// first, so an undefined well does nothing in any mode.
TWellOpened TWellWindows::WellDoubleClicked(int32_t row, int32_t col)
{
    TProcessChain* chain = CurrentReadyChain();
    if (!definedWell(currentPlate(chain), row, col))
        return TWellOpened::Nothing;
    const TViewRefresh& refresh = m_main.Refresh();
    switch (refresh.ViewMode()) {
    case TPlateViewMode::Colors:
        if (refresh.WellScanDisplay()) {
            // Without a Cycles hook the defaults apply: a count of 1 and cycle index 0.
            const TPlateCycleChoice cycles = m_hooks.Cycles ? m_hooks.Cycles() : TPlateCycleChoice {};
            if (m_hooks.BeforeWellScan)
                m_hooks.BeforeWellScan();
            // This call takes the column before the row, the reverse of the order used by this
            // class's own methods; swapping them would compile unnoticed because both are int32_t.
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
    return ShowDetails(row, col) ? TWellOpened::Details : TWellOpened::Nothing;
}

bool TWellWindows::ShowDetailsOfSelectedWell()
{
    const TCellArray selected = m_plate.GetSelected();
    return !selected.empty() && ShowDetails(selected.back().Row, selected.back().Col);
}

// Needs both the display state (colour mode with well-scan display on) and a ready chain of a
// well-scan run. With several cells selected, the last entry of the selection counts.
bool TWellWindows::ShowWellScanOfSelectedWell()
{
    const TCellArray selected = m_plate.GetSelected();
    if (selected.empty() || !wellScanDisplay(m_main.Refresh()))
        return false;
    TProcessChain* chain = CurrentReadyChain();
    if (!chain || !chain->IsWellScanRun())
        return false;
    const TPlateCycleChoice cycles = m_hooks.Cycles ? m_hooks.Cycles() : TPlateCycleChoice {};
    if (m_hooks.BeforeWellScan)
        m_hooks.BeforeWellScan();
    m_plate.ShowWellScanDetails(selected.back().Col, selected.back().Row, cycles.Selected);
    return true;
}

void TWellWindows::UpdateWellCommands(TCommandStates& commands, bool platePageActive) const
{
    TProcessChain* chain = CurrentReadyChain();
    const TEvaluationProcess* raw = chain ? chain->GetRawDataProcess() : nullptr;
    TWellCommandFacts facts;
    // Without a ready chain the count is 0 even if cells are still selected in the grid.
    facts.SelectedCells = chain ? int32_t(m_plate.GetSelected().size()) : 0;
    facts.Signed = chain && chain->IsSigned();
    facts.WellScanDisplay = wellScanDisplay(m_main.Refresh());
    facts.RawDataHasData = raw && raw->GetDataCount() > 0;
    facts.PlatePageActive = platePageActive;
    // The namespace qualifier is needed: inside this method the plain name finds the member
    // function, which hides the free one.
    kivo::UpdateWellCommands(commands, facts);
    commands.SetVisible(QLatin1String(PlateCommand::WellScan), chain && chain->IsWellScanRun());
}

// Only a missing well stops the window here. The test for defined content belongs to the double
// click, so a selected well with undefined content passes this point.
bool TWellWindows::ShowDetails(int32_t row, int32_t col)
{
    TProcessChain* chain = CurrentReadyChain();
    const TPlate* plate = currentPlate(chain);
    const TWell* well = plate ? plate->GetWellAt(row, col) : nullptr;
    if (!well)
        return false;
    const TPlateCycleChoice cycles = m_hooks.Cycles ? m_hooks.Cycles() : TPlateCycleChoice {};
    ShowWellDetails(well, &m_main.Rows(), plate, &m_main.Workflow(), cycles.Count, cycles.Selected);
    return true;
}

// The thresholds go into the workflow first, so that the refresh and the recalculation that follow
// come after the new values are stored. Only a well-scan run has its raw data recalculated.
void TWellWindows::WellThresholdsChanged(const TWellScanThresholds& thresholds)
{
    m_main.Workflow().SetWellScanThresholds(thresholds);
    const TPlateCycleChoice cycles = m_hooks.Cycles ? m_hooks.Cycles() : TPlateCycleChoice {};
    m_plate.RefreshWellDetails(cycles.Selected, &m_main.Rows());
    TProcessChain* chain = CurrentReadyChain();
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
    TSpectrumCurveComposer& composer = m_main.SpectrumComposer();
    // Spectra can be non-null only if the chain is, so the chain may be dereferenced in the second
    // test; keep this order.
    if (!spectra || chain->IsSigned() || composer.ChromaticChanging)
        return false;
    std::unique_ptr<IAddWavelengthDialog> dialog = GetViewsFactory()->CreateAddWavelengthDialog();
    if (!dialog)
        return false;
    ISpectrumCurveController* chart = m_hooks.SpectrumChart ? m_hooks.SpectrumChart() : nullptr;
    const double start = spectra->StartWavelength();
    const double end = spectra->EndWavelength();
    dialog->SetRange(start, end);
    // NaN stands for "no crosshair", and a missing chart is treated the same way. The dialog then
    // starts on its maximum choice instead of a typed wavelength.
    const double crosshair = chart ? chart->GetCrosshairX() : kNaN;
    dialog->SetCrosshairLabelVisible(!std::isnan(crosshair));
    if (std::isnan(crosshair))
        dialog->SelectMax();
    else
        dialog->SelectWLEdit(crosshair);
    if (!dialog->Execute())
        return false;
    // The selection is read before the dialog is destroyed; the wavelengths are resolved and added
    // only after it is gone.
    const QString selection = dialog->Selection();
    dialog.reset();
    const TWavelengthChoice choice
        = ResolveWavelengths(selection, SpectrumChartFinder(chart, ChromaticWavelengths(*raw)), start, end);
    const bool added = composer.AddChromatics(
        choice, [raw](double w) { return raw->AddSpectrumWavelength(w); },
        [this, chain] { m_main.Workflow().RebuildTestRunTree(chain, true); });
    if (!added)
        return false;
    m_plate.UpdateLayout();
    m_main.ShowSelectedData();
    return true;
}

bool TWellWindows::RemoveWavelengthClick(double wavelength)
{
    TProcessChain* chain = CurrentReadyChain();
    auto* raw = chain ? dynamic_cast<TRawDataProcess*>(chain->GetRawDataProcess()) : nullptr;
    TSpectrumCurveComposer& composer = m_main.SpectrumComposer();
    if (!raw || chain->IsSigned() || composer.ChromaticChanging || std::isnan(wavelength))
        return false;
    const TDArray chromatics = ChromaticWavelengths(*raw);
    // Chromatics are compared with the rounded wavelength: with 405, 450, 450 and a click at
    // 450.3, the count is 2.
    const int items = int(std::count(chromatics.begin(), chromatics.end(), std::round(wavelength)));
    const int index = raw->FindWavelengthData(wavelength);
    // A wavelength without data ends here before the user is asked anything.
    if (index < 0 || !AskBeforeRemovingWavelength(items))
        return false;
    const QString text = QString::fromLatin1(SpectrumPageText::DeleteQuestion)
        + FormatValue(wavelength, InitNumberFormat(vWavelength, tpRawData), false, tpRawData);
    if (!AskYesNo(text, QString::fromLatin1(SpectrumPageText::DeleteCaption)))
        return false;
    // The chart numbers its lines in the order of the raw data's wavelength chromatics.
    const auto line = std::find(chromatics.begin(), chromatics.end(), std::round(wavelength));
    // This is a position among the chromatics, not the data index found above. With 405, 450, 600
    // and a click at 450.3 it is 1. If nothing matches it equals the list's size, which is why the
    // registry call below also tests for the end.
    const int32_t lineNumber = int32_t(line - chromatics.begin());
    // Stays set through the removal and the tree rebuild, so a nested add or remove is refused. No
    // return may be placed before the reset below, or both commands would stay blocked.
    composer.ChromaticChanging = true;
    const bool removed = raw->RemoveSpectrumWavelength(raw->GetData(index));
    if (removed) {
        if (IChartSettingsRegistry* registry = GetChartSettingsRegistry(); registry && line != chromatics.end())
            registry->RemoveChromaticLineSettings(lineNumber);
        m_main.Workflow().RebuildTestRunTree(chain, true);
    }
    composer.ChromaticChanging = false;
    if (!removed)
        return false;
    // A standards or enzyme calculation over the removed wavelength went with it.
    m_main.CalcViews().UpdateEnzymeKineticPageVisibility();
    m_main.CalcViews().UpdateStandardsPageVisibility();
    m_plate.UpdateLayout();
    m_main.ShowSelectedData();
    m_main.RefillChart(TPageIndex::Spectrum, false);
    // While the workflow is updating, the legend and view refresh is left out; the steps above run
    // regardless.
    if (!m_main.Workflow().IsUpdating())
        m_main.CalcViews().RefreshLegendAndViews(true);
    return true;
}

TDArray ChromaticWavelengths(const TEvaluationProcess& raw)
{
    TDArray wavelengths;
    for (int i = 0; i < raw.GetDataCount(); ++i) {
        // Data items that give NaN are skipped, so positions in the result can differ from data
        // indexes: for items giving NaN, 405, 450, the 450 is at position 1 but data index 2.
        const double wavelength = ChromaticWavelength(raw.GetData(i));
        if (!std::isnan(wavelength))
            wavelengths.push_back(wavelength);
    }
    return wavelengths;
}

} // namespace kivo
