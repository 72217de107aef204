/*
 * Keeps the plate, the table, the tree and the window's controls in step with the current run, the
 * selected process and the active page. ShowSelectedData is the full refresh; RefreshTableView and
 * RefreshLegendAndViews do smaller parts, and all three return at once while a TLock is held. The
 * free functions derive cycles, button places and visibility from facts, and the class collects
 * those facts and passes the results to the window. View mode, well scan display and both spectrum
 * boxes are members that these paths share, so the order of the steps matters.
 */
#include "app/mainwindow/pages/ViewRefresh.h"

#include "app/CommandStates.h"
#include "app/mainwindow/pages/NodeDescriptions.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/trees/WorkflowGUIController.h"
#include "app/trees/WorkflowNodes.h"
#include "core/GlobalGui.h"
#include "core/ProgramState.h"
#include "core/formats/NumberFormats.h"
#include "core/settings/DisplayInfo.h"
#include "data/ProcessManagerInterface.h"
#include "data/testruns/ViewNames.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/RawDataProcess.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "settings/SettingsContracts.h"
#include "views/ViewContracts.h"

#include <algorithm>

namespace kivo {

// The answer counts from 0 while the boxes count from 1: a chosen 5 gives 4, and 0 or less gives
// 0. A disabled box that is visible with plain data gives -1, meaning that no single cycle is
// picked.
int32_t GetSelectedCycle(
    bool tablePage, const TPageCycleBoxState& table, const TPageCycleBoxState& plate, bool curveMode)
{
    if (tablePage) {
        if (!table.Visible || !table.PlainSpectrumOrData)
            return 0;
        if (!table.Enabled)
            return -1;
        return table.ChosenCycle > 0 ? table.ChosenCycle - 1 : 0;
    }
    // Curve mode counts even when the box is hidden, and then ends in -1 below whether or not the
    // box is enabled.
    if ((!plate.Visible && !curveMode) || !plate.PlainSpectrumOrData)
        return 0;
    if (plate.Enabled && !curveMode)
        return plate.ChosenCycle > 0 ? plate.ChosenCycle - 1 : 0;
    return -1;
}

// Visible buttons fill the places 174, 216 and 258 without a gap, in the order well scan, spectra,
// curves. Curves with spectra gives spectra 174 and curves 216; without spectra, curves follow the
// well scan at 216. Hidden buttons keep their default tops.
TModeButtonTops ModeButtonTops(bool wellScanVisible, bool curvesVisible, bool spectraVisible)
{
    TModeButtonTops tops;
    const int visible = int(wellScanVisible) + int(curvesVisible) + int(spectraVisible);
    if (wellScanVisible)
        tops.WellScan = 174;
    if (visible == 1) {
        if (curvesVisible)
            tops.Curves = 174;
        if (spectraVisible)
            tops.Spectra = 174;
    } else if (visible == 2) {
        if (curvesVisible)
            tops.Curves = 216;
        if (spectraVisible)
            tops.Spectra = wellScanVisible ? 216 : 174;
    } else if (visible == 3) {
        tops.Spectra = 216;
        tops.Curves = 258;
    }
    return tops;
}

bool RowsHoldCycleData(const std::vector<IInfoObject*>& visibleRows)
{
    // The first item of a row's data list decides for the whole list. Rows that aren't workflow
    // nodes and empty lists count as holding no cycle data, and no rows at all give false.
    return std::any_of(visibleRows.begin(), visibleRows.end(), [](IInfoObject* row) {
        const auto* node = dynamic_cast<const TWorkflowNode*>(row);
        const TEvaluationDataList* list = node ? node->DataList() : nullptr;
        return list && list->Count() > 0 && dynamic_cast<const TEvaluationCycleData*>(list->GetData(0));
    });
}

void SetSpectrumViewState(const TEvaluationProcess* rawData)
{
    // Both calls write program-wide state. Without raw data they reset it, to no blank corrected
    // spectra and a count of 0, so nothing of an earlier run stays.
    BlankCorrectedSpectraAvailable = rawData && rawData->BlankCorrectedSpectra();
    SetViewStateFromProcess(rawData ? rawData->GetSpectrumKineticCalcCount() : 0);
}

TViewModeButtons ViewModeButtons(const TViewModeFacts& facts)
{
    TViewModeButtons b;
    b.CurveVisible = facts.KineticRun;
    b.CurveEnabled = facts.RawDataHasData;
    b.CurveItemVisible = b.CurveVisible;
    // The menu item needs the plate page as well, while the button's own state doesn't depend on
    // the page.
    b.CurveItemEnabled = facts.PlatePage && b.CurveVisible && b.CurveEnabled;
    b.ValueColorItemsEnabled = facts.PlatePage;
    b.WellScanVisible = facts.WellScanRun;
    b.SpectrumVisible = facts.HasSpectra;
    b.WellScanSpectrumItemsEnabled = facts.PlatePage;
    // Computed last, as the places depend on the three visibilities set above.
    b.Tops = ModeButtonTops(b.WellScanVisible, b.CurveVisible, b.SpectrumVisible);
    return b;
}

// ---- TViewRefresh

TViewRefresh::TLock::TLock(TViewRefresh& refresh)
    : m_refresh(refresh)
{
    // A count instead of a flag lets locks nest: the end of an inner one takes back its own step
    // alone.
    ++m_refresh.m_locks;
}

TViewRefresh::TLock::~TLock()
{
    --m_refresh.m_locks;
}

TViewRefresh::TViewRefresh(IViewRefreshWindow& window, IPlateViewController& plate, ITableViewController& table,
    TWorkflowGUIController& workflow, TCommandStates& commands)
    : m_window(window)
    , m_plate(plate)
    , m_table(table)
    , m_workflow(workflow)
    , m_commands(commands)
{ }

TProcessChain* CurrentReadyChain()
{
    // No manager, no chain and a chain that isn't ready all come back as null, so callers have one
    // case to test.
    IEngineProcessManager* manager = GetEngineProcessManager();
    TProcessChain* chain = manager ? manager->GetChain() : nullptr;
    return chain && chain->IsReady() ? chain : nullptr;
}

TProcessChain* TViewRefresh::ReadyChain() const
{
    return CurrentReadyChain();
}

void TViewRefresh::ApplyValueRange(const TEvaluationProcess* process)
{
    const double minimum = process->GetMinValue(m_wellScanDisplay);
    const double maximum = process->GetMaxValue(m_wellScanDisplay);
    // The settings are read whole and written back, so that fields not touched here survive. The
    // gradient's ends follow the data just with automatic scaling; otherwise the chosen ones stay.
    TPlateColorSettings colors = m_plate.GetColorSettings();
    colors.DataMinimum = minimum;
    colors.DataMaximum = maximum;
    if (colors.AutoScaleG) {
        colors.StartValG = minimum;
        colors.EndValG = maximum;
    }
    m_plate.SetColorSettings(colors);
}

void TViewRefresh::ShowSelectedData(TEvaluationProcess* process)
{
    if (Locked())
        return;
    // A given process brings its own chain, which isn't tested for readiness here. Without a
    // process the ready chain's raw data stands in, and without that nothing is refreshed.
    TProcessChain* chain = process ? process->Chain() : ReadyChain();
    if (!process && chain)
        process = chain->GetRawDataProcess();
    if (!process)
        return;
    m_commands.EnableCalculationCommands();
    EnableRangesCommand(m_commands, chain != nullptr);
    const TEvaluationData* first = process->GetDataCount() > 0 ? process->GetData(0) : nullptr;
    UpdateSignalPageVisibility(ProgramState().IsKineticRun);
    if (m_spectrumEnabled)
        UpdateSpectrumPageVisibility(ProgramState().HasSpectra);
    m_window.UpdateStandardsPageVisibility();
    m_window.UpdateEnzymeKineticPageVisibility();
    // The range is set before the grid is prepared, so the redraw there already has the new colour
    // limits.
    ApplyValueRange(process);
    // The tree comes before both legends, since its refresh can change which rows are visible.
    m_workflow.Refresh();
    if (m_window.PlatePageVisible() && chain)
        PreparePlateGrid(chain, first);
    // The tree's refresh may have shown rows again (those a template's row order left out): the plate's legend
    // follows them as the table's does.
    m_window.BuildLegend(TPageIndex::Plate);
    RefreshTableView();
    ShowProcessInfo();
}

void TViewRefresh::PreparePlateGrid(TProcessChain* chain, const TEvaluationData* firstItem)
{
    Q_UNUSED(firstItem);
    if (Locked() || !chain)
        return;
    m_window.FillIntervalSelection(chain);
    UpdateViewModeButtons();
    // Has to follow UpdateViewModeButtons, which refills the plate's spectrum box and decides
    // whether it shows. A hidden box gives no index and leaves the program's selected one
    // unchanged.
    if (const std::optional<int32_t> index = PlateSpectrumIndex())
        ProgramState().SelectedSpectrumIndex = *index;
    const TPlate* plate = chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
    // Without a plate the grid keeps its size, but the redraw, well scan mode and zoom below still
    // run.
    if (plate)
        m_window.SetPlateGridSize(plate->ColumnCount(), plate->RowCount());
    m_plate.Redraw();
    m_window.SetWellScanMode(m_window.ActivePage());
    m_window.ApplyZoom();
}

void TViewRefresh::RefreshTableView()
{
    if (Locked())
        return;
    // The ranges, interval boxes and legend are renewed on whatever page is active; the costlier
    // rebuild waits until the table shows.
    m_table.CollectSelectedRanges();
    m_window.FillIntervalSelection(ReadyChain());
    m_window.BuildLegend(TPageIndex::Table);
    if (m_window.ActivePage() == TPageIndex::Table)
        m_table.Rebuild();
}

void TViewRefresh::RefreshLegendAndViews(bool invalidatePlateCells)
{
    if (Locked())
        return;
    if (invalidatePlateCells)
        m_plate.InvalidateCache();
    TRows* rows = m_workflow.Rows();
    // Curves need cycle data in a visible row. When the last such row goes, the mode falls back to
    // Values, before the layout below is updated.
    if (m_viewMode == TPlateViewMode::Curves && (!rows || !RowsHoldCycleData(rows->GetVisibleInfoObjects())))
        m_viewMode = TPlateViewMode::Values;
    m_table.CollectSelectedRanges();
    // Both legends and the tree's row numbers follow the rows, whichever page shows: a page shown later is not built
    // anew.
    m_window.BuildLegend(TPageIndex::Plate);
    m_window.BuildLegend(TPageIndex::Table);
    if (m_window.ActivePage() == TPageIndex::Table)
        m_table.Rebuild();
    // The tree may have no data source yet, and then there is no one to tell.
    if (TWorkflowTreeDataSource* source = m_workflow.GetDataSource())
        source->AnnounceChange();
    m_plate.UpdateLayout();
}

void TViewRefresh::UpdateViewModeButtons()
{
    // A missing chain gives false for the facts taken from it, but the kinetic and spectra facts
    // come from the program state and may still be true.
    TProcessChain* chain = ReadyChain();
    const TEvaluationProcess* raw = chain ? chain->GetRawDataProcess() : nullptr;
    TViewModeFacts facts;
    facts.KineticRun = ProgramState().IsKineticRun;
    facts.RawDataHasData = raw && raw->GetDataCount() > 0;
    facts.WellScanRun = chain && chain->IsWellScanRun();
    facts.HasSpectra = ProgramState().HasSpectra;
    facts.PlatePage = m_window.ActivePage() == TPageIndex::Plate;
    m_window.ShowViewModeButtons(ViewModeButtons(facts));
    // The refill returns by itself under a lock or without raw data, so the buttons can change
    // while the boxes keep their contents.
    RefillSpectrumSelections();
}

void TViewRefresh::UpdateSignalPageVisibility(bool kinetic)
{
    TProcessChain* chain = ReadyChain();
    const TEvaluationProcess* raw = chain ? chain->GetRawDataProcess() : nullptr;
    // The markers need injectors, the signal page needs raw data; each also needs a kinetic run,
    // so one can show without the other.
    m_window.SetInjectionMarkersVisible(kinetic && chain && chain->UsesInjectors());
    m_window.SetChartPageVisible(TPageIndex::Signal, kinetic && raw && raw->GetDataCount() > 0);
}

void TViewRefresh::UpdateSpectrumPageVisibility(bool hasSpectra)
{
    m_window.SetChartPageVisible(TPageIndex::Spectrum, hasSpectra);
}

void TViewRefresh::ClearViews()
{
    // This doesn't ask for a lock, so the views are emptied even while refreshes are held back.
    m_window.ClearWorkingArea();
    m_window.ProcessInfoPanel().Clear();
    m_window.RepaintProcessInfo();
    // The run shown next ticks its own interval groups: one that has none must not name its sheet by another's.
    m_table.ResetIntervalGroups();
    m_plate.InvalidateCache();
    // The plate shown may belong to a run that was just closed: nothing paints it any more.
    if (!ReadyChain())
        m_plate.SetPlate(nullptr);
    m_plate.SetGridSize(1, 1, false);
    m_plate.ClearSelection(false);
    UpdateViewModeButtons();
    // The chart pages are hidden outright, without asking the program state, which may still
    // describe the run just shown.
    m_window.SetChartPageVisible(TPageIndex::Signal, false);
    m_window.SetChartPageVisible(TPageIndex::Spectrum, false);
    m_window.UpdateStandardsPageVisibility();
    m_window.UpdateEnzymeKineticPageVisibility();
    m_commands.EnableCalculationCommands();
    // Given as false even when a ready chain exists, unlike in ShowSelectedData.
    EnableRangesCommand(m_commands, false);
}

void TViewRefresh::ShowProcessInfo()
{
    std::vector<TWorkflowNode*> selected;
    for (TSelectableTreeNode* node : m_workflow.SelectedNodes())
        selected.push_back(m_workflow.AsNode(node));
    // The kivo:: is needed: inside the class the bare name finds this method, which hides the free
    // function.
    kivo::ShowProcessInfo(selected, m_window.ProcessInfoPanel());
    m_window.RepaintProcessInfo();
}

void TViewRefresh::RowSelectionChanged()
{
    m_window.StopNodeHint();
    m_workflow.Refresh();
    // Under a lock, or for a run that isn't kinetic, the cached cells are kept.
    if (ProgramState().IsKineticRun && !Locked())
        m_plate.InvalidateCache();
    TProcessChain* chain = ReadyChain();
    TEvaluationProcess* process = chain ? m_workflow.GetSelectedProcess() : nullptr;
    // A selected process of another chain must not set the value range of the plate shown; the
    // legends and views are refreshed all the same.
    if (process && process->Chain() == chain) {
        m_plate.SetValueRange(process->GetMinValue(m_wellScanDisplay), process->GetMaxValue(m_wellScanDisplay));
        // In colour mode on the plate page the range alone isn't enough: ShowSelectedData also
        // writes it to the colour settings and redraws.
        if (m_viewMode == TPlateViewMode::Colors && m_window.ActivePage() == TPageIndex::Plate)
            ShowSelectedData(process);
    }
    RefreshLegendAndViews();
    m_window.SetWellScanMode(m_window.ActivePage());
}

bool TViewRefresh::AbsorbanceUnitClicked(TDisplaySettings mode)
{
    if (mode == GetAbsorbanceDisplayMode())
        return false;
    m_plate.InvalidateCache();
    TProcessChain* chain = ReadyChain();
    auto* raw = chain ? dynamic_cast<TRawDataProcess*>(chain->GetRawDataProcess()) : nullptr;
    if (raw) {
        {
            // The lock holds back refreshes that the changing raw data might set off halfway. Its
            // block must close before ShowSelectedData, which would otherwise return without doing
            // anything.
            const TLock lock(*this);
            raw->SetAbsDisplayType(mode);
        }
        m_plate.Redraw();
        ShowSelectedData();
    } else {
        // Without raw data there is nothing to convert, so just the program-wide mode is set.
        SetAbsorbanceDisplayMode(mode);
    }
    m_window.ShowAbsorbanceMode(mode);
    return true;
}

bool TViewRefresh::PageChanging(TPageIndex newPage, const TPageSwitchFacts& facts)
{
    // The decision is made before anything changes, so a refused switch leaves the tree and window
    // as they were.
    const TPageSwitchDecision decision = DecidePageSwitch(newPage, facts);
    if (!decision.Accepted)
        return false;
    // What the page's modes select in the tree is the program's doing: the user only changed the page.
    const auto apply = [&] {
        // The tree gets its mode before the window switches, and the process information comes
        // last because the new mode can change the selection. SetWellScanMode is given the new
        // page, so it doesn't depend on which one the window reports as active.
        ApplyTreeMode(decision.ChartMode);
        m_window.ApplyPageSwitch(newPage, decision);
        m_window.SetWellScanMode(newPage);
        m_window.UpdateWellCommands();
        ShowProcessInfo();
    };
    AsProgramViewChange(apply);
    return true;
}

TPageSwitchFacts TViewRefresh::CurrentPageSwitchFacts() const
{
    TPageSwitchFacts facts;
    // May be null and is handed on as such to the two chain checks.
    const TProcessChain* chain = CurrentReadyChain();
    facts.KineticRun = ProgramState().IsKineticRun;
    facts.HasSpectra = ProgramState().HasSpectra;
    facts.HasStandards = ChainHasStandards(chain);
    facts.HasEnzymeInfo = ChainHasEnzymeKinetics(chain);
    facts.SpectraMode = m_viewMode == TPlateViewMode::Spectra;
    return facts;
}

void TViewRefresh::ApplyTreeMode(const std::optional<int32_t>& chartMode)
{
    // Whether a mode is given matters, not its value: 0 is a mode and shows the check boxes.
    // Without one they are hidden and the display mode stays as it was.
    m_workflow.SetShowCheckBoxes(chartMode.has_value());
    if (chartMode)
        m_workflow.SetDisplayMode(uint8_t(*chartMode));
}

void TViewRefresh::SyncTreeModeWithPage()
{
    // Gives the tree the mode of the page that is already active, without a page switch. Pages not
    // named here, such as plate and table, need no check boxes.
    switch (m_window.ActivePage()) {
    case TPageIndex::Signal:
        ApplyTreeMode(0);
        break;
    case TPageIndex::Spectrum:
        ApplyTreeMode(3);
        break;
    case TPageIndex::Standards:
        ApplyTreeMode(1);
        break;
    case TPageIndex::Enzyme:
        ApplyTreeMode(4);
        break;
    default:
        ApplyTreeMode(std::nullopt);
    }
}

void TViewRefresh::RefillSpectrumSelections()
{
    TProcessChain* chain = ReadyChain();
    const TEvaluationProcess* raw = chain ? chain->GetRawDataProcess() : nullptr;
    if (Locked() || !raw)
        return;
    SetSpectrumViewState(raw);
    const bool spectra = raw->Spectra() != nullptr;
    const bool blank = raw->BlankCorrectedSpectra() != nullptr;
    const QStringList calcs = SpectrumCalcCaptions(raw);
    FillSpectrumSelection(m_plateSpectrum, spectra, blank, calcs, false);
    // Visible also demands Spectra mode, on top of what the filling decided; the table's box has
    // no such condition. PlateSpectrumIndex relies on this and gives no index in other modes.
    m_plateSpectrum.Visible = m_plateSpectrum.Visible && m_viewMode == TPlateViewMode::Spectra;
    FillSpectrumSelection(m_tableSpectrum, spectra, blank, calcs, true);
    m_window.ShowSpectrumSelections(m_plateSpectrum, m_tableSpectrum);
}

// The index is stored without a check against the items, and both boxes are shown again though one
// changed.
void TViewRefresh::SetSpectrumBoxIndex(bool plate, int32_t index)
{
    (plate ? m_plateSpectrum : m_tableSpectrum).ItemIndex = index;
    m_window.ShowSpectrumSelections(m_plateSpectrum, m_tableSpectrum);
}

std::optional<int32_t> TViewRefresh::PlateSpectrumIndex() const
{
    if (!m_plateSpectrum.Visible)
        return std::nullopt;
    // The false matches the flag the plate's box was filled with.
    return m_plateSpectrum.Meaning(false);
}

bool TViewRefresh::TableBoxShowsSelectedData() const
{
    const TSpectrumSelection& box = m_tableSpectrum;
    // The order matters: the bounds are tested before the item is read. An empty list or an index
    // outside it counts as selected data, for example index 0 with no items.
    return box.ItemIndex < 0 || box.ItemIndex >= box.Items.size()
        || box.Items[box.ItemIndex] == QLatin1String(TSpectrumSelection::SelectedData);
}

} // namespace kivo
