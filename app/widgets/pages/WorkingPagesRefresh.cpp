/*
 * Carries refresh results into the plate and table pages, the tab bar and the info panel, and
 * passes what lies outside them to the window through hooks. The cycle lists, spectrum selections
 * and legends are kept as members next to the widgets that show them, so one method often depends
 * on state another has stored: SetWellScanMode stores the display that BuildLegend reads, and
 * ShowSpectrumSelections stores the selections that EnableCycleBoxes and BuildLegend test. Combo
 * boxes are filled with their signals blocked, so a refresh does not look like a user's choice.
 * ClearWorkingArea resets both the widgets and the stored state.
 */
#include "app/widgets/pages/WorkingPagesRefresh.h"

#include "app/mainwindow/pages/PageSwitch.h"
#include "app/widgets/pages/WorkingPageWidgets.h"
#include "core/GlobalGui.h"
#include "core/ProgramState.h"
#include "core/widgets/FormatMemo.h"
#include "engine/ProcessChain.h"
#include "model/PlateLayout.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QTabWidget>

namespace kivo {

namespace {

// An index of -1 leaves the box without a current item, which is how ClearWorkingArea empties it.
void fillCycleBox(QComboBox& box, const QStringList& items, int32_t index)
{
    const QSignalBlocker block(&box);
    box.clear();
    box.addItems(items);
    box.setCurrentIndex(index);
}

} // namespace

TWorkingPagesRefresh::TWorkingPagesRefresh(QTabWidget& pages, TPlatePageWidget& plate, TTablePageWidget& table,
    TZEPFormatMemo& info, TWorkingPagesRefreshHooks hooks)
    : m_pages(pages)
    , m_plate(plate)
    , m_table(table)
    , m_info(info)
    , m_hooks(std::move(hooks))
{ }

// The tab position is cast straight to the enum, so the tabs must stand in the order of
// TPageIndex. With no current tab Qt gives -1, which the cast passes on.
TPageIndex TWorkingPagesRefresh::ActivePage() const
{
    return TPageIndex(m_pages.currentIndex());
}

// Both tests are needed, since a tab can be current while the others and itself are hidden, as
// after ClearWorkingArea.
bool TWorkingPagesRefresh::PlatePageVisible() const
{
    return TPageIndex(m_pages.currentIndex()) == TPageIndex::Plate && m_pages.isTabVisible(int(TPageIndex::Plate));
}

void TWorkingPagesRefresh::SetChartPageVisible(TPageIndex page, bool visible)
{
    const bool wasVisible = m_pages.isTabVisible(int(page));
    // Hiding the active page shows the plate rather than whichever tab is next.
    if (!visible && wasVisible && TPageIndex(m_pages.currentIndex()) == page && page != TPageIndex::Plate
        && m_pages.isTabVisible(int(TPageIndex::Plate)))
        m_pages.setCurrentIndex(int(TPageIndex::Plate));
    // The switch to the plate above has to come first: once the current tab is hidden, Qt picks
    // the next one itself. The hook below runs only on a change from hidden to visible, so showing
    // a visible page again does nothing more.
    m_pages.setTabVisible(int(page), visible);
    if (visible && !wasVisible)
        CallHook(m_hooks.PageShownAgain, page);
}

void TWorkingPagesRefresh::SetInjectionMarkersVisible(bool visible)
{
    CallHook(m_hooks.SetInjectionMarkersVisible, visible);
}

// The window's hook takes the decision over completely; only without one does the tab follow the
// standards of the current chain.
void TWorkingPagesRefresh::UpdateStandardsPageVisibility()
{
    if (m_hooks.UpdateStandardsPageVisibility)
        m_hooks.UpdateStandardsPageVisibility();
    else
        m_pages.setTabVisible(int(TPageIndex::Standards), ChainHasStandards(CurrentReadyChain()));
}

void TWorkingPagesRefresh::UpdateEnzymeKineticPageVisibility()
{
    if (m_hooks.UpdateEnzymeKineticPageVisibility)
        m_hooks.UpdateEnzymeKineticPageVisibility();
    else
        m_pages.setTabVisible(int(TPageIndex::Enzyme), ChainHasEnzymeKinetics(CurrentReadyChain()));
}

// An index outside the box is ignored, leaving both the stored index and the box as they were.
// Otherwise the two are set together, without an event.
void TWorkingPagesRefresh::KeepCycleIndex(bool table, int32_t index)
{
    QComboBox& box = table ? *m_table.CycleBox() : *m_plate.CycleBox();
    if (index < 0 || index >= box.count())
        return;
    (table ? m_boxes.TableIndex : m_boxes.PlateIndex) = index;
    const QSignalBlocker block(&box);
    box.setCurrentIndex(index);
}

// The stored list keeps its length: missing checks count as cleared and surplus ones are dropped.
// With three stored entries, checks of {true} give {true, false, false}.
void TWorkingPagesRefresh::KeepSpectrumChecks(const std::vector<bool>& checks)
{
    if (m_boxes.SpectrumChecks.empty())
        return;
    for (size_t i = 0; i < m_boxes.SpectrumChecks.size(); ++i)
        m_boxes.SpectrumChecks[i] = i < checks.size() && checks[i];
}

void TWorkingPagesRefresh::FillIntervalSelection(TProcessChain* chain)
{
    // The cycles chosen in the boxes stay chosen.
    if (m_plate.CycleBox()->count() > 0)
        m_boxes.PlateIndex = m_plate.CycleBox()->currentIndex();
    // An empty box reports -1, so its index is read only when it has items; otherwise the stored
    // index stands.
    if (m_table.CycleBox()->count() > 0)
        m_boxes.TableIndex = m_table.CycleBox()->currentIndex();
    // The qualifier is needed because the member of the same name hides the free function. It
    // works on m_boxes before either box is filled from it.
    kivo::FillIntervalSelection(m_boxes, ProgramState().IsKineticRun, CycleTimeTexts(chain), CycleWord());
    fillCycleBox(*m_plate.CycleBox(), m_boxes.Cycles, m_boxes.PlateIndex);
    fillCycleBox(*m_table.CycleBox(), m_boxes.Cycles, m_boxes.TableIndex);
    EnableCycleBoxes();
    CallHook(m_hooks.IntervalBoxesFilled);
}

// Both boxes need at least one cycle and a spectrum selection that shows plain or blank data. The
// table's box is also disabled while an interval group is ticked, and an unset hook counts as none
// ticked.
void TWorkingPagesRefresh::EnableCycleBoxes()
{
    const bool cycles = !m_boxes.Cycles.isEmpty();
    m_plate.CycleBox()->setEnabled(cycles && m_plateSpectrum.ShowsPlainOrBlank());
    const bool ticked = m_hooks.IntervalGroupTicked && m_hooks.IntervalGroupTicked();
    m_table.CycleBox()->setEnabled(cycles && m_tableSpectrum.ShowsPlainOrBlank(true) && !ticked);
}

void TWorkingPagesRefresh::ShowSpectrumSelections(const TSpectrumSelection& plate, const TSpectrumSelection& table)
{
    m_plateSpectrum = plate;
    m_tableSpectrum = table;
    const auto show = [](QComboBox& box, const TSpectrumSelection& selection) {
        const QSignalBlocker block(&box);
        QStringList items;
        for (int i = 0; i < box.count(); ++i)
            items << box.itemText(i);
        // The list is rebuilt only when its texts differ; the index and visibility are applied
        // either way, after the items the index refers to are in place.
        if (items != selection.Items) {
            box.clear();
            box.addItems(selection.Items);
        }
        box.setCurrentIndex(selection.ItemIndex);
        box.setVisible(selection.Visible);
    };
    show(*m_plate.SpectrumBox(), plate);
    show(*m_table.SpectrumBox(), table);
    EnableCycleBoxes();
}

TLegendEntries TWorkingPagesRefresh::SpectrumEntry() const
{
    TProcessChain* chain = CurrentReadyChain();
    const QString text = TLegendBuilder::SpectrumEntry(
        ProgramState().SelectedSpectrumIndex, SpectrumCalcCaptions(chain ? chain->GetRawDataProcess() : nullptr));
    TLegendEntries entries;
    entries.Texts.push_back({text, text, text, false});
    // The one entry names the plate.
    entries.PlateTitle = text;
    return entries;
}

void TWorkingPagesRefresh::ShowViewModeButtons(const TViewModeButtons& buttons)
{
    CallHook(m_hooks.ShowViewModeButtons, buttons);
}

// The passed size is used only when there is no plate or it is already shown; a new plate brings
// its own size through SetPlate.
void TWorkingPagesRefresh::SetPlateGridSize(int32_t columns, int32_t rows)
{
    TProcessChain* chain = CurrentReadyChain();
    const TPlate* plate = chain && chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
    // A new plate takes the grid with it; the same plate keeps its selection.
    if (plate && plate != m_plate.ShownPlate())
        m_plate.SetPlate(plate);
    else
        m_plate.Grid()->SetPlateSize(columns, rows);
}

void TWorkingPagesRefresh::BuildLegend(TPageIndex page)
{
    if (!m_rows)
        return;
    TLegendEntries entries = BuildLegendEntries(*m_rows, ProgramState().CurrentMeasType, m_wellScanDisplay);
    // A legend of spectra holds one entry, without colour square.
    const bool plateSpectra = m_hooks.PlateShowsSpectra && m_hooks.PlateShowsSpectra();
    // The stored table selection counts only while its box is visible, so clearing Visible is
    // enough to return to the ordinary legend.
    const bool tableSpectra = m_tableSpectrum.Visible && m_tableSpectrum.Meaning(true) != SpectrumIndexSelectedData;
    if (page == TPageIndex::Table ? tableSpectra : plateSpectra)
        entries = SpectrumEntry();
    if (page == TPageIndex::Table) {
        // The table page clears the plate title; its box leaves out the entries marked HiddenInTable.
        if (ActivePage() == TPageIndex::Table)
            m_plate.SetPlateTitle(QString());
        m_tableLegend = std::move(entries);
        CallHook(m_hooks.LegendChanged, TPageIndex::Table);
        return;
    }
    // The title is taken before the entries are moved away below, and stays empty while another
    // page is active. The legend itself is stored in either case.
    m_plate.SetPlateTitle(ActivePage() == TPageIndex::Plate ? entries.PlateTitle : QString());
    m_plateLegend = std::move(entries);
    CallHook(m_hooks.LegendChanged, TPageIndex::Plate);
}

// The display returned by the hook is kept for BuildLegend, so a legend built before this call
// still uses the previous one. Without a hook the stored display stays and only the help topic is
// set.
void TWorkingPagesRefresh::SetWellScanMode(TPageIndex page)
{
    if (m_hooks.ApplyWellScanMode)
        m_wellScanDisplay = m_hooks.ApplyWellScanMode(page);
    else
        m_plate.SetHelpContext(PlateHelpContext(TPlateViewMode::Values, m_wellScanDisplay));
    // "&Well Scanning Data..." follows the display.
    CallHook(m_hooks.UpdateWellCommands);
}

void TWorkingPagesRefresh::ApplyZoom()
{
    m_plate.Zoom().ZoomValueChange(TZoomSender::Page);
}

IDisplayInfo& TWorkingPagesRefresh::ProcessInfoPanel()
{
    return m_info;
}

void TWorkingPagesRefresh::RepaintProcessInfo()
{
    // Qt only schedules the repaint here, so the hook can run before the panel is actually drawn.
    m_info.update();
    CallHook(m_hooks.ProcessInfoShown);
}

void TWorkingPagesRefresh::StopNodeHint()
{
    CallHook(m_hooks.StopNodeHint);
}

void TWorkingPagesRefresh::ShowAbsorbanceMode(TDisplaySettings mode)
{
    CallHook(m_hooks.ShowAbsorbanceMode, mode);
}

void TWorkingPagesRefresh::ApplyPageSwitch(TPageIndex page, const TPageSwitchDecision& decision)
{
    CallHook(m_hooks.ApplyPageSwitch, page, decision);
}

void TWorkingPagesRefresh::UpdateWellCommands()
{
    CallHook(m_hooks.UpdateWellCommands);
}

// The hook runs first, while the pages, boxes and legends still hold their contents; the
// LegendChanged calls come last, when both legends are already empty.
void TWorkingPagesRefresh::ClearWorkingArea()
{
    CallHook(m_hooks.ClearWorkingArea);
    // A hidden active tab hands the page on to the next one shown: from the plate, hidden last, to none, so no
    // chart page is switched to (and its check rule given to the tree) on the way.
    if (TPageIndex(m_pages.currentIndex()) != TPageIndex::Plate && m_pages.isTabVisible(int(TPageIndex::Plate)))
        m_pages.setCurrentIndex(int(TPageIndex::Plate));
    for (int page = int(TPageIndex::HiddenParameters); page >= int(TPageIndex::Plate); --page)
        m_pages.setTabVisible(page, false);
    m_pages.hide();
    fillCycleBox(*m_plate.CycleBox(), {}, -1);
    fillCycleBox(*m_table.CycleBox(), {}, -1);
    // With both boxes emptied, the next FillIntervalSelection skips reading their indexes and
    // starts from these defaults, so no cycle choice carries over.
    m_boxes = {};
    m_plate.SetPlateTitle(QString());
    m_plateLegend = {};
    m_tableLegend = {};
    // Only the flag is cleared and the rest of each selection remains until ShowSpectrumSelections
    // replaces it.
    m_plateSpectrum.Visible = false;
    m_tableSpectrum.Visible = false;
    m_plate.SpectrumBox()->hide();
    m_table.SpectrumBox()->hide();
    CallHook(m_hooks.LegendChanged, TPageIndex::Plate);
    CallHook(m_hooks.LegendChanged, TPageIndex::Table);
}

} // namespace kivo
