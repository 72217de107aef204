/*
 * Works the display controls of the main window: zoom, interval and channel boxes, view modes,
 * spectrum choice, legend dragging and the well scan display. The free functions turn a process
 * chain or settings into plain values such as item lists, texts and rows, and the classes pass
 * these on to the plate, the table, the workflow tree and the window. The chosen spectrum is
 * shared through the program state, while view mode and well scan flag live in the view refresh.
 * They have to be set before a legend, interval box or table is rebuilt, since the rebuild reads
 * them.
 */
#include "app/mainwindow/pages/DisplayControls.h"

#include "app/mainwindow/LegendBuilder.h"
#include "app/mainwindow/pages/PlatePage.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "app/trees/WorkflowGUIController.h"
#include "core/ProgramState.h"
#include "engine/EvaluationProcess.h"
#include "model/EvaluationData.h"
#include "model/SpectraData.h"
#include "settings/SettingsContracts.h"

#include "core/GlobalGui.h"
#include "core/formats/NumberFormats.h"
#include "core/users/UserManager.h"
#include "data/rules/ParameterList.h"
#include "engine/ProcessChain.h"
#include "views/ViewContracts.h"

#include <algorithm>

namespace kivo {

namespace {
// The fallback answers for a hook that was not set. Both uses in this file pass true, so without
// hooks the zoom acts as if a run were open and the plate page visible.
bool Call(const std::function<bool()>& f, bool fallback)
{
    return f ? f() : fallback;
}
} // namespace

TZoomControls::TZoomControls(IPlateViewController& plate, TZoomHooks hooks)
    : m_plate(plate)
    , m_hooks(std::move(hooks))
{ }

// Keeps the percent, the edit value and the ribbon text in step; 150 gives 150, 150 and "150%".
void TZoomControls::ShowPercent(int32_t percent)
{
    m_state.Percent = percent;
    m_state.EditValue = percent;
    m_state.RibbonText = QString::number(percent) + QLatin1Char('%');
}

void TZoomControls::ZoomIn()
{
    if (m_plate.IsZoomBusy() || m_plate.IsMaxZoomReached())
        return;
    // The busy flag brackets the zoom, and each zoom step tests it on entry. A return added
    // between setting and clearing it would leave zooming blocked.
    m_plate.SetZoomBusy(true);
    m_state.ZoomOutEnabled = true;
    m_state.WholePlateEnabled = true;
    m_plate.Zoom(true);
    ShowPercent(m_plate.GetZoomPercent());
    if (m_plate.IsMaxZoomReached())
        m_state.ZoomInEnabled = false;
    m_plate.SetZoomBusy(false);
}

void TZoomControls::ZoomOut()
{
    // 100 percent is the whole plate and the lower end of stepping out, which is why reaching it
    // also switches off the zoom out and whole plate buttons below.
    if (m_plate.IsZoomBusy() || m_plate.GetZoomPercent() == 100)
        return;
    m_plate.SetZoomBusy(true);
    m_state.ZoomInEnabled = true;
    m_plate.Zoom(false);
    ShowPercent(m_plate.GetZoomPercent());
    if (m_state.Percent == 100) {
        m_state.ZoomOutEnabled = false;
        m_state.WholePlateEnabled = false;
    }
    m_plate.SetZoomBusy(false);
}

void TZoomControls::RibbonEntered(const QString& text)
{
    m_state.RibbonText = text;
    ZoomValueChange(TZoomSender::Ribbon);
}

void TZoomControls::EditChanged(int32_t value)
{
    m_state.EditValue = value;
    ZoomValueChange(TZoomSender::Edit);
}

// Applies a zoom value from any of its sources. The sender decides where the value comes from: the
// whole plate button sets 100, the ribbon parses its text, and the others use the edit value as it
// stands. Without an open run, during a running zoom or with the plate page hidden nothing
// happens.
void TZoomControls::ZoomValueChange(TZoomSender sender)
{
    if (!Call(m_hooks.RunOpen, true) || m_plate.IsZoomBusy() || !Call(m_hooks.PlatePageVisible, true))
        return;
    if (sender == TZoomSender::WholePlate)
        m_state.EditValue = 100;
    if (sender == TZoomSender::Ribbon) {
        // Only the part before the first percent sign counts, so "150 %" and "150" both give 150,
        // while "abc" fails the conversion.
        const QString number = m_state.RibbonText.section(QLatin1Char('%'), 0, 0).trimmed();
        bool ok = false;
        const int value = number.toInt(&ok);
        if (!ok || value < MinEntry || value > MaxEntry) {
            if (m_hooks.Beep)
                m_hooks.Beep();
            // A refused entry falls back to the edit value, which the ribbon text has not touched
            // yet, so the last valid number comes back.
            m_state.RibbonText = QString::number(m_state.EditValue) + QLatin1Char('%');
            return;
        }
        m_state.EditValue = value;
        m_state.RibbonText = QString::number(value) + QLatin1Char('%');
    }
    const int32_t wanted = m_state.EditValue;
    // A value equal to the current zoom needs no work, except when the page is the sender: then
    // the zoom is applied again even if the percent is the same.
    if (sender != TZoomSender::Page && m_plate.GetZoomPercent() == wanted)
        return;
    m_plate.SetZoomBusy(true);
    // The page is hidden while the plate changes its size and shown again before the busy flag is
    // cleared.
    if (m_hooks.SetPageVisible)
        m_hooks.SetPageVisible(false);
    m_plate.SetZoomPercent(wanted);
    m_state.ZoomInEnabled = true;
    m_state.ZoomOutEnabled = true;
    m_state.WholePlateEnabled = true;
    // Buttons and texts follow the percent the plate reports afterwards, not the one asked for.
    // All three buttons were enabled just before, so only the limits need handling here.
    const int32_t actual = m_plate.GetZoomPercent();
    if (actual == 100) {
        m_state.ZoomOutEnabled = false;
        m_state.WholePlateEnabled = false;
    }
    if (m_plate.IsMaxZoomReached())
        m_state.ZoomInEnabled = false;
    m_state.Percent = actual;
    if (sender == TZoomSender::Edit || sender == TZoomSender::Ribbon)
        ShowPercent(actual);
    if (m_hooks.SetPageVisible)
        m_hooks.SetPageVisible(true);
    m_plate.SetZoomBusy(false);
    if (m_hooks.BuildPlateLegend)
        m_hooks.BuildPlateLegend();
}

void TZoomControls::LegendInColumnClicked(bool checked)
{
    if (m_plate.GetLegendInFirstColumn() == checked)
        return;
    m_plate.SetLegendInFirstColumn(checked);
    ShowPercent(m_plate.GetZoomPercent());
}

// Toggles one item of the group list, where item 0 excludes all others. From {true, false, false}
// a click on item 2 gives {false, false, true}, and a click on item 0 then gives {true, false,
// false}. Unchecking touches no other item, so the list may end with nothing checked.
void IntervalGroupItemClicked(std::vector<bool>& checks, int32_t item)
{
    if (item < 0 || size_t(item) >= checks.size())
        return;
    checks[size_t(item)] = !checks[size_t(item)];
    if (!checks[size_t(item)])
        return;
    if (item == 0)
        std::fill(checks.begin() + 1, checks.end(), false);
    else
        checks[0] = false;
}

void ClearIntervalGroups(std::vector<bool>& checks)
{
    std::fill(checks.begin(), checks.end(), false);
}

// Moves a legend row to the drop position. Both positions must lie within the visible rows, so a
// negative row from a drop outside the legend is refused. The result tells the caller whether a
// refresh is needed.
bool LegendRowDropped(TRows& rows, int32_t from, int32_t to)
{
    const int32_t visible = rows.VisibleCount();
    if (from == to || from < 0 || to < 0 || from >= visible || to >= visible)
        return false;
    rows.MoveRow(from, to);
    return true;
}

// Fills the cycle boxes for a run and returns whether cycles can be chosen at all. The spectrum
// list holds one item more than there are cycles: three cycles give the "All" item, then "1", "2"
// and "3". Its items and checks are kept when the number of cycles is unchanged, while the plate
// and table items are always built anew because they carry the times.
bool FillIntervalSelection(
    TIntervalBoxes& boxes, bool kineticRun, const QStringList& cycleTimes, const QString& cycleWord)
{
    const int32_t keptPlate = boxes.PlateIndex;
    const int32_t keptTable = boxes.TableIndex;
    // Items of another number of cycles are another run's (runs opened together are not cleared in between): they
    // go, with their checks.
    const bool otherRun = !boxes.SpectrumIntervals.isEmpty() && boxes.SpectrumIntervals.size() != cycleTimes.size() + 1;
    // Copied before the checks are reassigned below. Checks already present while the item list is
    // still empty are taken over into the new list; those of another run are dropped.
    const std::vector<bool> keptChecks = otherRun ? std::vector<bool>() : boxes.SpectrumChecks;
    const bool rebuild = boxes.SpectrumIntervals.isEmpty() || otherRun;
    boxes.Cycles.clear();
    const bool available = kineticRun && !cycleTimes.isEmpty();
    const QString all = QStringLiteral("All ") + cycleWord + QLatin1Char('s');
    if (available) {
        // The first item follows the current cycle word also when the items are kept.
        if (rebuild)
            boxes.SpectrumIntervals = {all};
        else
            boxes.SpectrumIntervals[0] = all;
        for (int n = 1; n <= cycleTimes.size(); ++n) {
            const QString item = QStringLiteral("%1 (%2)").arg(n).arg(cycleTimes[n - 1]);
            boxes.Cycles << item;
            if (rebuild)
                boxes.SpectrumIntervals << QString::number(n);
        }
    } else {
        boxes.SpectrumIntervals.clear();
    }
    // A remembered choice beyond the new list goes back to the first cycle: index 7 with five
    // cycles becomes 0. Without cycles the index is -1, meaning no choice.
    const auto keep = [&](int32_t kept) { return kept >= 0 && kept < boxes.Cycles.size() ? kept : 0; };
    boxes.PlateIndex = boxes.Cycles.isEmpty() ? -1 : keep(keptPlate);
    boxes.TableIndex = boxes.Cycles.isEmpty() ? -1 : keep(keptTable);
    boxes.CycleCaption = cycleWord + QLatin1Char(':');
    boxes.AllCyclesCaption = all;
    boxes.IntervalGroupEmptyText = QStringLiteral("<Select a ") + cycleWord + QStringLiteral(" group>");
    if (available && rebuild) {
        boxes.SpectrumEmptyText = QStringLiteral("<Select ") + cycleWord + QStringLiteral("s>");
        boxes.SpectrumChecks.assign(size_t(boxes.SpectrumIntervals.size()), false);
        bool any = false;
        // The assignment inside copies the check and its result is collected in one go. The loop
        // stops at the shorter list, so surplus old checks are dropped and new items stay
        // unchecked.
        for (size_t i = 0; i < boxes.SpectrumChecks.size() && i < keptChecks.size(); ++i)
            any |= (boxes.SpectrumChecks[i] = keptChecks[i]);
        // With no check taken over, the first cycle is chosen, not the "All" item at index 0.
        // Three cycles then give {false, true, false, false}.
        if (!any && boxes.SpectrumChecks.size() > 1)
            boxes.SpectrumChecks[1] = true;
    } else if (!available) {
        boxes.SpectrumChecks.clear();
    }
    return available;
}

QString PolarisationChannelName(int32_t channelIndex)
{
    switch (channelIndex) {
    case 0:
        return QStringLiteral("parallel");
    case 1:
        return QStringLiteral("perpendicular");
    default:
        return {};
    }
}

// Builds the channel box with one item per entry in the same order, which lets the item index also
// select the matching filter later. In a polarisation run a channel with a single chromatic shows
// only its name, while one with several adds the filter text to tell them apart.
TChannelSelection FillChannelSelection(bool polarisation, const std::vector<TChannelChromatic>& entries)
{
    TChannelSelection box;
    box.Label = QStringLiteral("Wavelength:");
    box.Width = polarisation ? 200 : 120;
    for (const auto& e : entries) {
        if (!polarisation) {
            box.Items << e.FilterText;
        } else if (e.ChromaticsOfChannel < 2) {
            box.Items << PolarisationChannelName(e.ChannelIndex);
            box.Label = QStringLiteral("Polarization:");
        } else {
            box.Items << PolarisationChannelName(e.ChannelIndex) + QStringLiteral(" (") + e.FilterText
                    + QLatin1Char(')');
        }
    }
    box.ItemIndex = box.Items.isEmpty() ? -1 : 0;
    return box;
}

// Lists the chromatics of every channel of a ready well scan run, grouped by channel; anything
// else gives an empty list.
std::vector<TChannelChromatic> ChannelChromatics(const TProcessChain* chain)
{
    std::vector<TChannelChromatic> entries;
    const TEvaluationProcess* raw
        = chain && chain->IsReady() && chain->IsWellScanRun() ? chain->GetRawDataProcess() : nullptr;
    if (!raw)
        return entries;
    const TChannelNames channels = raw->GetChannels();
    for (size_t i = 0; i < channels.size(); ++i) {
        const QString& channel = channels[i].first;
        const size_t first = entries.size();
        // Each chromatic of the channel once, in the items' order.
        std::vector<int32_t> seen;
        for (int item = 0; item < raw->GetDataCount(); ++item) {
            const TEvaluationData* data = raw->GetData(item);
            const TChromatic* chromatic = data ? data->Chromatic() : nullptr;
            if (!chromatic || data->GetChannelName() != channel
                || std::find(seen.begin(), seen.end(), chromatic->Index()) != seen.end())
                continue;
            // Noted before the text is checked, so a chromatic without a filter text is left out
            // and not looked up again for the channel's later items.
            seen.push_back(chromatic->Index());
            const QString text = raw->GetChromaticFilterText(channel, chromatic->Index());
            // The entry carries the chromatic's number counted from 1, so index 0 becomes 1. The
            // last member is a placeholder until the channel is finished.
            if (!text.isEmpty())
                entries.push_back({int32_t(i), channel, chromatic->Index() + 1, text, 0});
        }
        // The count is known only after all items were seen. If the channel began at entry 2 and
        // the list now has 5, each of its three entries gets 3.
        for (size_t e = first; e < entries.size(); ++e)
            entries[e].ChromaticsOfChannel = int32_t(entries.size() - first);
    }
    return entries;
}

TAbsorbanceModeView ShowAbsorbanceMode(TDisplaySettings mode)
{
    switch (mode) {
    case dsAbsAsmOD:
        return {QStringLiteral("Abs in mOD"), 17, true, false, false};
    case dsAbsAsOd:
        return {QStringLiteral("Abs in OD"), 16, false, true, false};
    case dsAbsAsTrans:
        return {QStringLiteral("Trans in %"), 18, false, false, true};
    default:
        return {};
    }
}

// Other measurement types get no note. For absorbance types, any mode besides mOD and transmission
// is reported as OD.
QString AbsorbanceDisplayNote(TMessTypID measType, TDisplaySettings mode)
{
    if (measType != MESSID_ABSORP && measType != MESSID_SPECTRO)
        return {};
    switch (mode) {
    case dsAbsAsmOD:
        return QStringLiteral("Absorbance values are displayed as mOD");
    case dsAbsAsTrans:
        return QStringLiteral("Absorbance values are displayed as transmission in %");
    default:
        return QStringLiteral("Absorbance values are displayed as OD");
    }
}

// Collects the header of a spectrum output, or nothing without a ready chain. Values that cannot
// be found, such as the user when nobody is set, leave their fields at the defaults.
std::optional<TSpectrumHeaderInfo> GetHeaderInfo(const TProcessChain* chain, TMessTypID measType)
{
    if (!chain || !chain->IsReady())
        return std::nullopt;
    TSpectrumHeaderInfo header;
    if (const TUser* user = GetUserManager() ? GetUserManager()->GetUser() : nullptr) {
        header.User = user->Name;
        header.Path = user->DataPath;
    }
    const TParameterList* parameters = chain->GetParameters();
    int32_t number = -1;
    if (parameters->GetIntValue(SP_MeasDBNr, 0, number))
        header.TestRunNo = number;
    parameters->GetStringValue(SP_TestName, 0, header.TestName);
    parameters->GetStringValue(SP_Date, 0, header.Date);
    parameters->GetStringValue(SP_Time, 0, header.Time);
    parameters->GetStringValue(SP_ConcUnit, 0, header.ConcentrationUnit);
    for (int i = 0; i < 3; ++i)
        header.IDs << chain->GetIDText(i);
    // The range check protects the array access; an id outside it leaves the type's text unset.
    if (measType >= 0 && measType <= MESSID_UNDEF)
        header.MeasurementType = QString::fromLatin1(MessTypeNames[measType]);
    header.DisplayModeNote = AbsorbanceDisplayNote(measType, GetAbsorbanceDisplayMode());
    return header;
}

// Gives one text per cycle with its time and unit, or an empty list when there is no ready run or
// no cycle. The first raw data item supplies the cycles if it is cycle data.
QStringList CycleTimeTexts(const TProcessChain* chain)
{
    const TEvaluationProcess* raw = chain && chain->IsReady() ? chain->GetRawDataProcess() : nullptr;
    const auto* data
        = raw && raw->GetDataCount() > 0 ? dynamic_cast<const TEvaluationCycleData*>(raw->GetData(0)) : nullptr;
    // A spectrum run holds no cut-out wavelength until one is added: its spectra carry the cycles.
    const TSpectraDataGroup* spectra = !data && raw ? raw->Spectra() : nullptr;
    const int cycles = data ? data->CycleCount() : spectra ? spectra->CycleCount() : 0;
    if (cycles == 0)
        return {};
    // Called only once the cycle count is known to be above zero, which means that one of the two
    // sources exists.
    const auto cycleAt = [&](int i) -> const TCycle* { return data ? data->GetCycle(i) : spectra->GetCycle(i); };
    // The last cycle's time selects the unit for the whole list, so all texts share one unit
    // instead of changing along the way.
    const TCycle* last = cycleAt(cycles - 1);
    double factor = 1;
    TValueClass valueClass = vCycleTimeS;
    QString longUnit;
    QString shortUnit = QStringLiteral("s");
    ChooseTimeUnit(
        ProgramState().CurrentMeasType, false, last ? last->Time() : 0, factor, valueClass, longUnit, shortUnit);
    const TNumberFormatRec format = InitNumberFormat(valueClass, tpRawData);
    QStringList texts;
    for (int i = 0; i < cycles; ++i) {
        const TCycle* cycle = cycleAt(i);
        // Some time formats pad their text or carry the unit themselves; the box shows neither padding nor a gap.
        texts << (FormatValue((cycle ? cycle->Time() : 0) * factor, format, true, tpRawData) + QLatin1Char(' ')
            + shortUnit)
                     .simplified();
    }
    return texts;
}

// Builds a new set of rows of the wanted size. Enlarging from 5 to 8 copies rows 0 to 4 and leaves
// 5 to 7 as fresh rows; the default colours repeat when there are more rows than colours.
std::unique_ptr<TRows> ResizeDisplayRows(const TRows& old, int32_t count)
{
    auto rows = std::make_unique<TRows>();
    rows->RowMode = old.RowMode;
    for (int32_t i = 0; i < count; ++i) {
        rows->AddRow(DisplayRowColors[size_t(i) % std::size(DisplayRowColors)], false);
        if (i < old.Count())
            rows->CopyRow(i, old, i);
    }
    // Rows cut off take their display positions with them.
    rows->Renumber();
    return rows;
}

// ---- TDisplayControls

TDisplayControls::TDisplayControls(TViewRefresh& refresh, IPlateViewController& plate, ITableViewController& table,
    TWorkflowGUIController& workflow, IDisplayControlsWindow& window)
    : m_refresh(refresh)
    , m_plate(plate)
    , m_table(table)
    , m_workflow(workflow)
    , m_window(window)
{ }

TDisplayControls::~TDisplayControls()
{
    // The tree must not keep a filter that goes with us.
    if (m_workflow.ChannelChromFilter == m_fallbackFilter.get())
        m_workflow.ChannelChromFilter = nullptr;
    // Only a filter owned here is taken back; one set by somebody else stays in the tree.
    for (const auto& filter : m_channelFilters)
        if (m_workflow.ChannelChromFilter == filter.get())
            m_workflow.ChannelChromFilter = nullptr;
}

// Mode and well scan flag are stored before the window is told, so whatever it reads from the view
// refresh while changing is already the new state.
void TDisplayControls::ChangeView(TPlateViewMode mode, bool wellScan)
{
    m_refresh.SetViewMode(mode);
    m_refresh.SetWellScanDisplay(wellScan);
    m_window.ChangeView();
}

void TDisplayControls::ValueModeClicked()
{
    ChangeView(TPlateViewMode::Values, false);
}

void TDisplayControls::CurveModeClicked()
{
    ChangeView(TPlateViewMode::Curves, false);
}

void TDisplayControls::ColorModeClicked()
{
    ChangeView(TPlateViewMode::Colors, false);
}

// Well scan is the colour mode plus a flag, not a mode of its own. Choosing the current channel
// again makes sure that the tree has a filter, the fallback one if the run supplies none.
void TDisplayControls::WellScanModeClicked()
{
    ChangeView(TPlateViewMode::Colors, true);
    ChannelChosen(m_channelBox.ItemIndex);
}

void TDisplayControls::SpectrumModeClicked(int32_t plateSpectrumMeaning)
{
    ProgramState().SelectedSpectrumIndex = plateSpectrumMeaning;
    ChangeView(TPlateViewMode::Spectra, false);
}

void TDisplayControls::LegendInHeaderClicked(bool checked)
{
    m_table.SetLegendInHeader(checked);
}

// Returns the row under the point and, if asked, also the rectangle where the drop marker belongs.
int32_t TDisplayControls::RowAt(TPageIndex page, int32_t x, int32_t y, std::optional<QRect>* target) const
{
    const std::optional<QRect> found
        = TLegendBuilder::FindDropTarget(m_window.LegendBoxWidth(page), m_window.LegendSquares(page), x, y);
    if (target)
        *target = found;
    return TLegendBuilder::DragRow(y, found);
}

// Starts a legend drag with the plain left button. The row is remembered here, the move handler
// records that the mouse moved, and the release handler does the drop.
void TDisplayControls::LegendMouseDown(TPageIndex page, int32_t x, int32_t y, bool left, bool shift, bool ctrl)
{
    if (!left || shift || ctrl)
        return;
    m_window.ShowLegendDragMarker(page, std::nullopt);
    m_dragging = true;
    m_dragMoved = false;
    std::optional<QRect> target;
    m_dragRow = RowAt(page, x, y, &target);
    m_window.ShowLegendDragMarker(page, target);
}

void TDisplayControls::LegendMouseMove(TPageIndex page, int32_t x, int32_t y)
{
    if (!m_dragging) {
        m_window.ShowLegendDragMarker(page, std::nullopt);
        return;
    }
    m_dragMoved = true;
    std::optional<QRect> target;
    RowAt(page, x, y, &target);
    m_window.ShowLegendDragMarker(page, target);
}

bool TDisplayControls::LegendMouseUp(TPageIndex page, int32_t x, int32_t y, bool plateInDoubleClick)
{
    m_window.ShowLegendDragMarker(page, std::nullopt);
    if (plateInDoubleClick || !m_dragging)
        return false;
    m_dragging = false;
    TRows* rows = m_workflow.Rows();
    // A press and release without movement is a click and must not reorder anything. The drop row
    // is worked out only after the cheaper tests have passed.
    if (!m_dragMoved || !rows || !LegendRowDropped(*rows, m_dragRow, RowAt(page, x, y)))
        return false;
    m_refresh.RefreshLegendAndViews();
    return true;
}

void TDisplayControls::PlateSpectrumChanged(int32_t meaning, bool plateBoxVisible)
{
    if (m_refresh.Locked() || !plateBoxVisible || m_refresh.Window().ActivePage() != TPageIndex::Plate)
        return;
    if (meaning == ProgramState().SelectedSpectrumIndex)
        return;
    // Stored before the legend and the intervals are rebuilt, since both follow the chosen
    // spectrum. The cached drawing must also go before the redraw, or the old spectrum would still
    // show.
    ProgramState().SelectedSpectrumIndex = meaning;
    m_refresh.Window().BuildLegend(TPageIndex::Plate);
    m_refresh.Window().FillIntervalSelection(m_refresh.ReadyChain());
    m_plate.InvalidateCache();
    m_plate.Redraw();
}

// Handles three cases: leaving the spectrum display for the selected data, entering it, and
// changing the spectrum within it. In the first two, switching the display rebuilds the table; in
// the last the mode stays the same, so ranges and table are renewed explicitly.
void TDisplayControls::TableSpectrumChanged(int32_t meaning, bool tableBoxVisible)
{
    if (m_refresh.Locked() || !tableBoxVisible)
        return;
    IViewRefreshWindow& window = m_refresh.Window();
    const auto refill = [&] {
        window.FillIntervalSelection(m_refresh.ReadyChain());
        window.BuildLegend(TPageIndex::Table);
    };
    if (meaning == SpectrumIndexSelectedData) {
        m_table.SetShowSpectrum(false);
        refill();
    } else if (!m_table.GetShowSpectrum()) {
        // Set before the display is switched on, because the switch already builds the table from
        // it.
        ProgramState().SelectedSpectrumIndex = meaning;
        m_table.SetShowSpectrum(true);
        refill();
    } else if (meaning != ProgramState().SelectedSpectrumIndex) {
        ProgramState().SelectedSpectrumIndex = meaning;
        refill();
        m_table.CollectSelectedRanges();
        m_table.Rebuild();
    }
    m_window.SetWorkflowSelectionVisible(!m_table.GetShowSpectrum());
}

void TDisplayControls::SpectrumBoxChosen(bool plate, int32_t index)
{
    m_refresh.SetSpectrumBoxIndex(plate, index);
    SpectrumBoxChanged(plate);
}

void TDisplayControls::SpectrumBoxChanged(bool plate)
{
    const TSpectrumSelection& box = m_refresh.SpectrumBox(plate);
    if (plate)
        PlateSpectrumChanged(box.Meaning(false), box.Visible);
    else
        TableSpectrumChanged(box.Meaning(true), box.Visible);
}

// Moves the table's box to its "Selected data" item without running the change handler. If the box
// lacks that item, the search gives -1 and the choice stays.
void TDisplayControls::ChooseSelectedData()
{
    const TSpectrumSelection& box = m_refresh.SpectrumBox(false);
    const int32_t selectedData = int32_t(box.Items.indexOf(QLatin1String(TSpectrumSelection::SelectedData)));
    if (selectedData >= 0 && box.ItemIndex != selectedData)
        m_refresh.SetSpectrumBoxIndex(false, selectedData);
}

void TDisplayControls::AlignTableSpectrumSelection()
{
    if (!m_table.GetShowSpectrum()) {
        ChooseSelectedData();
        return;
    }
    // A table of spectra never has "Selected data" chosen (that item switches them off).
    const int32_t meaning = m_refresh.SpectrumBox(false).Meaning(true);
    if (meaning != SpectrumIndexSelectedData)
        ProgramState().SelectedSpectrumIndex = meaning;
}

void TDisplayControls::TableViewShow()
{
    // The page's own choices as it shows: the user changed nothing by looking.
    AsProgramViewChange([this] { FillTableView(); });
}

void TDisplayControls::FillTableView()
{
    // A run without spectra (or another run's leftover spectrum display) shows the selected data.
    const bool spectra = !m_refresh.TableBoxShowsSelectedData() && ProgramState().HasSpectra;
    if (spectra)
        ProgramState().SelectedSpectrumIndex = m_refresh.SpectrumBox(false).Meaning(true);
    else
        ChooseSelectedData();
    IViewRefreshWindow& window = m_refresh.Window();
    window.FillIntervalSelection(m_refresh.ReadyChain());
    window.BuildLegend(TPageIndex::Table);
    // A changed mode rebuilds the table itself; one rebuild either way.
    if (m_table.GetShowSpectrum() != spectra)
        m_table.SetShowSpectrum(spectra);
    else
        m_table.Rebuild();
    m_window.SetWorkflowSelectionVisible(!spectra);
}

void TDisplayControls::ApplyDisplaySettings(const TDisplayProgramSettings& settings)
{
    TRows* rows = m_workflow.Rows();
    // Keeps the row count between 5 and 10: a setting of 3 gives 5 and 12 gives 10.
    const int32_t count = std::clamp(settings.DataRows, 5, 10);
    if (rows && count != rows->Count()) {
        m_window.ReplaceDisplayRows(ResizeDisplayRows(*rows, count));
        // The old rows may be gone after the replacement, so the pointer is fetched again before
        // the row mode is written.
        rows = m_workflow.Rows();
    }
    // Without "only the last node" new nodes go to the next free rows.
    if (rows)
        rows->RowMode = settings.AutoSelectOnlyLastNode ? 0 : 1;
    m_window.ApplyMruMaximum();
    m_window.ProcessPendingEvents();
    m_refresh.ShowSelectedData();
}

void TDisplayControls::FormatSettingsChanged(bool fromDialog)
{
    m_window.UpdateDecimalSeparators();
    // Plate and parameter pages are renewed only for a ready run; the selected data is shown again
    // in either case. A chain without a plate manager hands the plate view a null plate.
    if (TProcessChain* chain = m_refresh.ReadyChain()) {
        m_plate.SetPlate(chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr);
        m_window.RefillParameterPages(chain);
    }
    m_refresh.ShowSelectedData();
    if (fromDialog && m_refresh.Window().ActivePage() == TPageIndex::Plate)
        m_plate.Redraw();
}

std::optional<TSpectrumHeaderInfo> TDisplayControls::HeaderInfo() const
{
    return GetHeaderInfo(m_refresh.ReadyChain(), ProgramState().CurrentMeasType);
}

// Rebuilds the channel box and its filters from the same entries, so item n of the box always
// belongs to filter n. The tree holds a plain pointer into the filter list, which is why it is
// cleared first.
void TDisplayControls::FillChannelSelection(const TProcessChain* chain)
{
    const std::vector<TChannelChromatic> entries = ChannelChromatics(chain);
    // The tree lets go of the old filters before they go; it takes the first new item.
    m_workflow.ChannelChromFilter = nullptr;
    m_channelFilters.clear();
    for (const TChannelChromatic& entry : entries)
        m_channelFilters.push_back(
            std::make_unique<TChannelChromFilter>(entry.ChannelName, QString::number(entry.ChromaticNumber)));
    // The namespace is needed because the member function of the same name hides the free one.
    m_channelBox = kivo::FillChannelSelection(ProgramState().CurrentMeasType == MESSID_POLAR1, entries);
    if (m_channelBox.ItemIndex >= 0)
        m_workflow.ChannelChromFilter = m_channelFilters[size_t(m_channelBox.ItemIndex)].get();
    m_window.ShowChannelBox(m_channelBox);
}

// A valid index selects its filter. With no filters and none set in the tree, the fallback filter
// is created; otherwise the current filter stays. The window is told in every case.
void TDisplayControls::ChannelChosen(int32_t index)
{
    if (index >= 0 && size_t(index) < m_channelFilters.size()) {
        m_channelBox.ItemIndex = index;
        m_workflow.ChannelChromFilter = m_channelFilters[size_t(index)].get();
    } else if (m_channelFilters.empty() && !m_workflow.ChannelChromFilter) {
        m_fallbackFilter = std::make_unique<TChannelChromFilter>(QString(), QStringLiteral("1"));
        m_workflow.ChannelChromFilter = m_fallbackFilter.get();
    }
    m_window.ChannelChanged();
}

bool TDisplayControls::ApplyWellScanMode(TPageIndex page)
{
    const TPlateViewMode mode = m_refresh.ViewMode();
    const TProcessChain* chain = m_refresh.ReadyChain();
    const bool on = page == TPageIndex::Plate && mode == TPlateViewMode::Colors && m_refresh.WellScanDisplay() && chain
        && chain->IsWellScanRun();
    // The combined display is always left first and entered again below only if well scan is on,
    // so switching it off needs no separate path.
    if (m_workflow.DisplayMode() == dmPlateAndTable)
        m_workflow.SetDisplayMode(dmSignalCurves);
    TWellScanControls controls;
    controls.On = on;
    controls.ChannelVisible = on && !m_channelBox.Items.isEmpty();
    controls.LegendVisible = !on;
    if (on) {
        m_workflow.SetDisplayMode(dmPlateAndTable);
        m_plate.SetLegendInFirstColumn(false);
    }
    // The selection column's state is worked out only for the plate and table pages. On the plate
    // it needs well scan off, no running tree update and a mode other than spectra; the table also
    // shows it whenever it displays no spectra.
    if (page == TPageIndex::Plate || page == TPageIndex::Table)
        controls.SelectionColumnVisible = (!on && !m_workflow.IsUpdating() && mode != TPlateViewMode::Spectra)
            || (page == TPageIndex::Table && !m_table.GetShowSpectrum());
    if (page == TPageIndex::Plate)
        controls.HelpContext = PlateHelpContext(mode, m_refresh.WellScanDisplay());
    m_window.ShowWellScanControls(controls);
    return on;
}

// Follows a change of the plate's cycle. The value range is set from the raw data before the
// redraw, so that the new cycle is drawn with its own limits. While the tree updates or another
// page is active, only the range and the process info are renewed.
void TDisplayControls::PlateCycleChanged()
{
    if (m_workflow.DisplayMode() == dmPlateAndTable)
        m_workflow.SetDisplayMode(dmSignalCurves);
    if (TProcessChain* chain = m_refresh.ReadyChain())
        if (const TEvaluationProcess* raw = chain->GetRawDataProcess())
            m_plate.SetValueRange(
                raw->GetMinValue(m_refresh.WellScanDisplay()), raw->GetMaxValue(m_refresh.WellScanDisplay()));
    if (!m_workflow.IsUpdating() && m_refresh.Window().ActivePage() == TPageIndex::Plate) {
        ApplyWellScanMode(TPageIndex::Plate);
        if (m_refresh.ViewMode() == TPlateViewMode::Spectra)
            m_plate.InvalidateCache();
        m_plate.Redraw();
    }
    m_refresh.ShowProcessInfo();
}

void TDisplayControls::RecalculateRawData()
{
    TProcessChain* chain = m_refresh.ReadyChain();
    // Runs other than well scans are left alone, as is a chain that is not ready.
    if (chain && chain->IsWellScanRun())
        if (TEvaluationProcess* raw = chain->GetRawDataProcess())
            raw->Recalculate();
}

} // namespace kivo
