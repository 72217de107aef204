/*
 * Answers the calls that the settings groups make to the main window and passes them on to the
 * main controller's parts and to the plate and table controllers. Values no controller keeps sit
 * in m_controls, and where the window has installed a hook for one, the hook's value takes
 * precedence when the controls are read back. Several actions come in two steps: one call stores a
 * value and a second applies it, as with SetZoomValue and ZoomValueChange. Calls that need a
 * workflow data source, a ready run or a chain check for it first and otherwise do nothing or
 * return an empty result.
 */
#include "app/mainwindow/MainFormHost.h"

#include "app/mainwindow/MainController.h"
#include "app/mainwindow/commands/TemplateCommands.h"
#include "app/mainwindow/pages/CalcViewRefresh.h"
#include "app/mainwindow/pages/DisplayControls.h"
#include "app/mainwindow/pages/PageSwitch.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/trees/WorkflowNodes.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "core/ProgramState.h"
#include "core/boxes/UserMessages.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"

#include <QScopeGuard>

#include <algorithm>
#include <iterator>

namespace kivo {

namespace {

// The pages' names as the stored "ActivePage" holds them, by page index.
constexpr const char* const WorkingPageNames[] = {"MicroPlateView", "TableView", "SignalCurveView", "SpectrumCurveView",
    "StandardsCurveView", "SaturationCurveView", "ProtocolSettingView", "UserParametersView", "HiddenParametersView"};
// ShowPageByName looks up both arrays with one index, so a page added to only one of them has to
// stop the build. Only the lengths are compared; the order must be kept equal by hand.
static_assert(std::size(WorkingPageNames) == std::size(WorkingPageCaptions));

} // namespace

// The three controllers are held by reference and must outlive the host. m_install is the last
// member declared, so it is built after all other fields and destroyed before them; moving it up
// would leave the host installed while its fields are already being torn down.
TMainFormHost::TMainFormHost(TMainController& main, IPlateViewController& plate, ITableViewController& table)
    : m_main(main)
    , m_plate(plate)
    , m_table(table)
    , m_install(std::make_unique<TScopedInstall<IKivoFormHost>>(KivoFormHostInstance(), this))
{ }

TMainFormHost::~TMainFormHost() = default;

// Starts from a copy of m_controls and overwrites it with what the window and controllers hold
// now. Where a getter hook is missing, the value last given to the matching setter stays in the
// copy. m_controls itself is not changed.
TViewModeControls TMainFormHost::GetViewModeControls() const
{
    TViewModeControls controls = m_controls;
    if (m_windowViews.GetCycleIndex) {
        // The hook gives -1 when no item is chosen, which is reported as the first item: -1
        // becomes 0, 3 stays 3.
        controls.CycleNr = std::max(m_windowViews.GetCycleIndex(false), 0);
        controls.TCycleNr = std::max(m_windowViews.GetCycleIndex(true), 0);
    }
    if (m_windowViews.GetAllCycles)
        controls.AllCycles = m_windowViews.GetAllCycles();
    if (m_windowViews.GetIntervalGroups)
        controls.IntervalGroup = m_windowViews.GetIntervalGroups();
    if (m_windowViews.GetSpectrumIntervals)
        controls.SpectrumIntervals = m_windowViews.GetSpectrumIntervals();
    // Without the hook the plate controller supplies this value, not m_controls as with the boxes
    // above.
    controls.DrawLegendInFirstCol
        = m_windowViews.GetLegendInFirstCol ? m_windowViews.GetLegendInFirstCol() : m_plate.GetLegendInFirstColumn();
    controls.ViewMode = int32_t(m_main.Refresh().ViewMode());
    // The table keeps the opposite sense, "show unused", so the value is negated here and again in
    // SetOnlyUsedWells.
    controls.OnlyUsedWells = !m_table.GetShowUnusedWells();
    controls.ShowLegendInHeader = m_table.GetLegendInHeader();
    controls.ShowWellScan = m_main.Refresh().WellScanDisplay();
    // The boxes' chosen items once they were filled; a box not shown (a run without spectra) has nothing the user
    // chose: the run keeps its stored item, not the one another run's box held.
    for (const bool plate : {true, false}) {
        // -1 means there is no choice to report. A filled, visible box with no item selected has
        // ItemIndex -1 too, but counts as item 0, so the two cases stay apart.
        const TSpectrumSelection& box = m_main.Refresh().SpectrumBox(plate);
        (plate ? controls.ShowSpectrumMV : controls.ShowSpectrumTV)
            = !box.Items.isEmpty() && box.Visible ? std::max(0, box.ItemIndex) : -1;
    }
    bool ok = false;
    // The zoom is taken from the frame's text, not from m_controls.ZoomFactor. "150 %" loses its
    // sign, is trimmed to "150" and gives 150; an empty text or "12.5%" is no whole number and
    // gives 100.
    const int32_t zoom = GetZoomText().remove(QLatin1Char('%')).trimmed().toInt(&ok);
    controls.ZoomFactor = ok ? zoom : 100;
    return controls;
}

void TMainFormHost::SetViewMode(int32_t mode)
{
    // Clamping comes before the cast, so a stored number outside 0 to 3 still gives a mode from
    // that range: -2 becomes 0 and 7 becomes 3.
    m_main.Refresh().SetViewMode(TPlateViewMode(std::clamp(mode, 0, 3)));
}

void TMainFormHost::ChangeViewClick()
{
    // The refresh comes first, so the hook runs after the views were asked to take on the new
    // mode.
    m_main.Refresh().RefreshLegendAndViews(true);
    CallHook(m_main.ViewModeApplied);
}

void TMainFormHost::SetCycleNumbers(bool tableView, int32_t number)
{
    (tableView ? m_controls.TCycleNr : m_controls.CycleNr) = number;
    if (m_windowViews.SetCycleIndex)
        m_windowViews.SetCycleIndex(tableView, number);
}

void TMainFormHost::SetAllCycles(bool checked)
{
    // Stored before the hook runs, because the hook triggers the box's click handler and anything
    // that reads m_controls from there must find the new state.
    m_controls.AllCycles = checked;
    if (m_windowViews.SetAllCycles)
        m_windowViews.SetAllCycles(checked);
}

void TMainFormHost::SetIntervalGroupChecks(const std::vector<bool>& checks, bool fromItem1)
{
    Q_UNUSED(fromItem1);
    m_controls.IntervalGroup = checks;
    if (m_windowViews.SetIntervalGroups)
        m_windowViews.SetIntervalGroups(checks);
}

void TMainFormHost::SetSpectrumIntervalChecks(const std::vector<bool>& checks)
{
    m_controls.SpectrumIntervals = checks;
    if (m_windowViews.SetSpectrumIntervals)
        m_windowViews.SetSpectrumIntervals(checks);
}

void TMainFormHost::SetOnlyUsedWells(bool checked)
{
    m_table.SetShowUnusedWells(!checked);
}

void TMainFormHost::SetLegendInHeader(bool checked)
{
    m_table.SetLegendInHeader(checked);
}

void TMainFormHost::SetLegendInFirstCol(bool checked)
{
    m_controls.DrawLegendInFirstCol = checked;
    // Either the window's box or the plate controller gets the value, never both;
    // GetViewModeControls chooses its source in the same way when getter and setter are installed
    // together.
    if (m_windowViews.SetLegendInFirstCol)
        m_windowViews.SetLegendInFirstCol(checked);
    else
        m_plate.SetLegendInFirstColumn(checked);
}

void TMainFormHost::SetShowWellScan(bool show)
{
    m_main.Refresh().SetWellScanDisplay(show);
}

void TMainFormHost::BWellScanMClick()
{
    // The stored well-scan display comes back as the command gives it: colours, the well-scan pictures, a channel.
    if (TDisplayControls* display = m_main.DisplayControls())
        display->WellScanModeClicked();
    else
        m_main.Refresh().RefreshLegendAndViews(true);
}

void TMainFormHost::SetSpectrumSelection(bool plate, int32_t index)
{
    (plate ? m_controls.ShowSpectrumMV : m_controls.ShowSpectrumTV) = index;
    // The index has to reach the refresh part as well, since GetViewModeControls reads the box
    // there and not the field set above.
    m_main.Refresh().SetSpectrumBoxIndex(plate, index);
}

void TMainFormHost::RGDataOrSpectrumChanged(bool plate)
{
    // Display controls, when present, handle the change themselves. Without them a plate change
    // refreshes the legend and views, while a table change refreshes just the table.
    if (TDisplayControls* display = m_main.DisplayControls())
        display->SpectrumBoxChanged(plate);
    else if (plate)
        m_main.Refresh().RefreshLegendAndViews(true);
    else
        m_main.Refresh().RefreshTableView();
}

void TMainFormHost::SetZoomValue(int32_t value)
{
    m_controls.ZoomFactor = value;
}

void TMainFormHost::ZoomValueChange()
{
    // Applies what SetZoomValue stored, so that call has to come first; otherwise the previous
    // factor is applied again.
    m_main.SetZoom(m_controls.ZoomFactor);
}

TRows& TMainFormHost::DisplayRows()
{
    return m_main.Rows();
}

int32_t TMainFormHost::FindWellIndex(const TPlate* plate, int32_t row, int32_t column) const
{
    return TWorkflowTreeDataSource::FindWellIndex(plate, row, column);
}

bool TMainFormHost::BuildWellInfoLine(const TWell* well, const QString& rowCaption, bool withUnits, const TPlate* plate,
    QString& groupName, TContentID& contentId, TValueArray& line)
{
    TWorkflowTreeDataSource* source = m_main.Workflow().GetDataSource();
    // On false the three output parameters are left untouched, so the caller must check the result
    // before using them.
    if (!source || !well || !plate)
        return false;
    source->BuildSettingsLine(well, rowCaption, withUnits, plate, groupName, contentId, line);
    return true;
}

TPlateColorSettings TMainFormHost::GetPlateColorSettings() const
{
    return m_plate.GetColorSettings();
}

void TMainFormHost::SetPlateColorSettings(const TPlateColorSettings& settings)
{
    m_plate.SetColorSettings(settings);
}

QString TMainFormHost::GetZoomText() const
{
    return m_main.Frame().ZoomText();
}

void TMainFormHost::SetZoomText(const QString& text)
{
    m_main.Frame().SetZoomText(text);
}

TCellArray TMainFormHost::GetCheckedFilterWells() const
{
    TContentFilterTreeDataSource* source = m_main.ContentFilter().GetDataSource();
    // An empty array stands both for no checked wells and for no data source; the caller can't
    // tell them apart.
    return source ? source->GetCheckedWells() : TCellArray {};
}

void TMainFormHost::CheckFilterWells(const TCellArray& wells)
{
    TContentFilterTreeController& filter = m_main.ContentFilter();
    if (TContentFilterTreeDataSource* source = filter.GetDataSource())
        source->CheckWells(wells);
    // Runs even when there is no data source to check wells in.
    filter.Refresh();
}

QString TMainFormHost::GetActivePageName() const
{
    // The page is compared as a number so that a value outside the table gives an empty name
    // instead of reading past the array. Page 2 gives "SignalCurveView".
    const int page = int(m_main.ActivePage());
    return page >= 0 && page < int(std::size(WorkingPageNames)) ? QString::fromLatin1(WorkingPageNames[page])
                                                                : QString();
}

// Returns false only for an unknown name, and then leaves the active page alone. A known page that
// can't be shown now is replaced by the plate and still returns true.
bool TMainFormHost::ShowPageByName(const QString& name)
{
    // Documents of earlier builds hold the tab's caption.
    int index = 0;
    // Stops at the first index whose name or caption matches; with nine pages, index 9 means
    // nothing matched.
    while (index < int(std::size(WorkingPageNames)) && name != QLatin1String(WorkingPageNames[index])
        && name != QLatin1String(WorkingPageCaptions[index]))
        ++index;
    if (index == int(std::size(WorkingPageNames)))
        return false;
    // The position in the arrays is used directly as the page index, so their order must follow
    // TPageIndex.
    TPageIndex page = TPageIndex(index);
    // A chart page shows only while the run has what it draws; otherwise the plate.
    if (!DecidePageSwitch(page, m_main.Refresh().CurrentPageSwitchFacts()).Accepted)
        page = TPageIndex::Plate;
    // The page is made visible before it is activated, so the frame is not told to switch to a
    // page that is still hidden.
    m_main.Refresh().Window().SetChartPageVisible(page, true);
    m_main.Frame().SetActivePage(page);
    return true;
}

void TMainFormHost::ClearProtocolScrollToTop()
{
    CallHook(m_windowViews.ClearProtocolScrollToTop);
}

TWellScanState TMainFormHost::GetWellScanState() const
{
    const TWellScanThresholds thresholds = m_main.Workflow().GetWellScanThresholds();
    TWellScanState state;
    state.WellBorder = m_main.Workflow().GetWellBorder();
    state.Below = thresholds.Below;
    state.Above = thresholds.Above;
    state.BetweenStart = thresholds.BetweenStart;
    state.BetweenStop = thresholds.BetweenStop;
    state.UseBelow = thresholds.UseBelow;
    state.UseAbove = thresholds.UseAbove;
    state.UseBetween = thresholds.UseBetween;
    state.Method = uint8_t(m_main.Workflow().GetScanStatisticOfCurrentRun());
    return state;
}

void TMainFormHost::SetWellBorder(double diameter)
{
    m_main.Workflow().SetWellBorder(true, diameter);
}

// Takes over only the limits and their switches. WellBorder and Method in the state are ignored
// here and have their own setters, so restoring a whole TWellScanState takes three calls.
void TMainFormHost::SetWellScanThresholds(const TWellScanState& state)
{
    TWellScanThresholds thresholds;
    thresholds.Below = state.Below;
    thresholds.Above = state.Above;
    thresholds.BetweenStart = state.BetweenStart;
    thresholds.BetweenStop = state.BetweenStop;
    thresholds.UseBelow = state.UseBelow;
    thresholds.UseAbove = state.UseAbove;
    thresholds.UseBetween = state.UseBetween;
    m_main.Workflow().SetWellScanThresholds(thresholds);
}

void TMainFormHost::SetWellScanMethod(uint8_t method)
{
    // The cast does not check the number; it must be a TStatCalc value, such as the Method that
    // GetWellScanState returns.
    m_main.Workflow().SetScanStatisticOfCurrentRun(TStatCalc(method));
}

void TMainFormHost::WellThresholdsChanged()
{
    m_main.Refresh().RefreshLegendAndViews(true);
}

TWellScanSettingArray TMainFormHost::GetExcludedScanPoints(TEvaluationProcess* rawData)
{
    return m_main.Workflow().GetExcludedScanPoints(rawData);
}

void TMainFormHost::ApplyExcludedScanPoints(TEvaluationProcess* rawData, const TWellScanSettingArray& points)
{
    m_main.Workflow().ApplyExcludedScanPoints(rawData, points);
}

void TMainFormHost::FillSpectrumSelection()
{
    m_main.Refresh().RefillSpectrumSelections();
}

void TMainFormHost::SetTableFilterEnabled(bool enabled)
{
    m_table.SetFilterEnabled(enabled);
}

// The clamp to 0 to 2 comes before the narrowing to eight bits. Without it 257 would wrap around
// to 1; with it the mode becomes 2.
void TMainFormHost::SetRowAssignMode(int32_t mode)
{
    // The workflow tree reads the mode from the display rows when it adds process nodes.
    m_main.Rows().RowMode = uint8_t(std::clamp(mode, 0, 2));
}

int32_t TMainFormHost::GetRowAssignMode() const
{
    return m_main.Rows().RowMode;
}

void TMainFormHost::RebuildTestRunTree(bool reuse)
{
    if (TProcessChain* chain = CurrentReadyChain())
        m_main.Workflow().RebuildTestRunTree(chain, reuse);
}

// The flag stays as set here until someone changes it, unlike in AddImportedProcessNode, which
// sets it for one call.
void TMainFormHost::SetNewNodeFlag(bool set)
{
    m_main.Workflow().NewNodeFlag = set;
}

void TMainFormHost::InvalidatePlateCache()
{
    m_plate.InvalidateCache();
}

void TMainFormHost::AddProcessNode(TEvaluationProcess* process)
{
    if (process && process->Chain())
        m_main.Workflow().AddProcessNode(process->Chain(), process);
}

void TMainFormHost::AddImportedProcessNode(TEvaluationProcess* process)
{
    if (!process || !process->Chain())
        return;
    TWorkflowGUIController& workflow = m_main.Workflow();
    // The earlier value is remembered rather than assuming false, so a flag already set through
    // SetNewNodeFlag survives the import.
    const bool before = workflow.NewNodeFlag;
    workflow.NewNodeFlag = true;
    // The guard restores the flag on every way out, including an exception from AddProcessNode. It
    // captures by reference, so it must stay below the variables it uses.
    const auto restore = qScopeGuard([&] { workflow.NewNodeFlag = before; });
    workflow.AddProcessNode(process->Chain(), process);
}

void TMainFormHost::ShowPlateValues()
{
    if (TDisplayControls* display = m_main.DisplayControls()) {
        display->ValueModeClicked();
        return;
    }
    // The mode is set before the refresh so that the refresh already works with plate values.
    m_main.Refresh().SetViewMode(TPlateViewMode::Values);
    m_main.Refresh().RefreshLegendAndViews(true);
}

void TMainFormHost::UpdateStandardsPage()
{
    m_main.CalcViews().UpdateStandardsPageVisibility();
}

void TMainFormHost::UpdateEnzymKinPage()
{
    m_main.CalcViews().UpdateEnzymeKineticPageVisibility();
}

void TMainFormHost::WarnRangeOverlapsBaseline()
{
    Warn(QStringLiteral("The selected Range overlaps the baseline!"), QStringLiteral("Ranges"));
}

void TMainFormHost::KineticFitResultsCreated(TEvaluationProcess* process)
{
    m_main.CalcViews().AttachKineticFitCallback(process);
}

void TMainFormHost::SetNodeSettingsRegistered(bool registered)
{
    if (TProcessChain* chain = CurrentReadyChain())
        m_main.Workflow().ReRegisterNodeSettings(chain->GetChainID(), registered, true);
}

// Moves a node to a display row and keeps tree and rows in step. If A holds row 3 and B of the
// same run is assigned to it, A's RowIndex becomes -1, row 3 is emptied, B gets 3 and the row is
// filled with B. A negative row only sets the node's value and leaves the display rows alone. The
// node must not be null.
void TMainFormHost::AssignNodeRow(INodeSettings* node, int32_t row)
{
    TRows& rows = m_main.Rows();
    auto* own = dynamic_cast<TWorkflowNode*>(node);
    TWorkflowTreeDataSource* source = m_main.Workflow().GetDataSource();
    // The row leaves the run's other nodes (a spectrum node keeps its mark), so no two nodes claim it.
    if (own && source && row >= 0 && CurrentReadyChain()) {
        // A std::function, because the lambda calls itself by name for the children. The walk
        // starts at the run's node and includes it; the static_cast relies on the source holding
        // nothing but TWorkflowNode objects.
        std::function<void(TSelectableTreeNode*)> release = [&](TSelectableTreeNode* at) {
            auto* n = static_cast<TWorkflowNode*>(at);
            if (n->RowIndex == row && !IsSpectrumCaption(n->Caption))
                n->RowIndex = -1;
            for (TSelectableTreeNode* child : source->Children(at))
                release(child);
        };
        // Only the run with this node's ChainID is searched, so nodes of other runs keep their row
        // numbers.
        if (TWorkflowNode* run = source->GetTestRunNode(own->ChainID))
            release(run);
        if (row > 0 && row < rows.Count())
            rows.SetRow(row, false, nullptr);
    }
    // Must follow the release above: the walk also resets this node if it already held the row,
    // and the value is put back here.
    node->SetRowValue(row);
    auto* info = dynamic_cast<IInfoObject*>(node);
    if (info && row >= 0 && row < rows.Count())
        rows.SetRow(row, true, info);
}

std::vector<TTemplateButtonItem> TMainFormHost::GetTemplateButtons() const
{
    const TTemplateButtons& buttons = m_main.Templates().Buttons();
    std::vector<TTemplateButtonItem> items;
    // The loop ends at the first invalid index, and an item's position in the result equals its
    // index in Buttons().
    for (int i = 0; buttons.IsValidIndex(i); ++i)
        items.push_back({buttons.At(i).Caption, buttons.At(i).TemplateName, buttons.ImageIndex(i)});
    return items;
}

void TMainFormHost::AddTemplateButton()
{
    m_main.Templates().BAddTemplateClick();
}

void TMainFormHost::EditTemplateButton(int32_t index)
{
    m_main.Templates().BEditTButtonClick(index);
}

void TMainFormHost::DeleteTemplateButton(int32_t index)
{
    m_main.Templates().BDeleteTButtonClick(index);
}

std::optional<TChartOptionControls> TMainFormHost::GetChartOptionControls() const
{
    // An empty optional tells the caller that there are no controls to read, which default values
    // could not express.
    if (!m_chartOptions.Get)
        return std::nullopt;
    return m_chartOptions.Get();
}

void TMainFormHost::SetChartOptionControls(const TChartOptionControls& controls)
{
    if (m_chartOptions.Set)
        m_chartOptions.Set(controls);
}

void TMainFormHost::CBS3DChanged()
{
    if (m_chartOptions.Show3DChanged)
        m_chartOptions.Show3DChanged();
}

void TMainFormHost::CollectTemplateButtons(QString& names, QString& captions) const
{
    const TTemplateButtons& buttons = m_main.Templates().Buttons();
    names = buttons.CollectNames();
    captions = buttons.CollectCaptions();
}

void TMainFormHost::RecreateTemplateButtons(const QString& names, const QString& captions)
{
    m_main.Templates().Buttons().RestoreTemplateButtons(names, captions);
}

QStringList TMainFormHost::GetMRUList() const
{
    return m_main.Lifecycle().Mru().Entries();
}

void TMainFormHost::SetMRUList(const QStringList& newestFirst)
{
    TMruList& list = m_main.Lifecycle().Mru();
    list.SetEntries(newestFirst);
    // The menu is filled from the list's own entries after SetEntries, not from the argument, so
    // menu and list show the same runs.
    m_main.FillMruMenu(list.Entries());
}

} // namespace kivo
