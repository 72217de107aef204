/*
 * Joins the run, the table builder and the grid's display state. Rebuild gathers chain, box and
 * settings state into m_builder, which fills m_columns and m_list through this class as its Grid;
 * m_display then filters, sorts and groups m_list, which it only points to. Changes that need new
 * cells set NeedsRebuild, while changes of the view alone go through RefreshDisplay. Two column
 * numbers must be kept apart: the position in m_columns, which changes when a column is moved, and
 * the item (Header.DataIndex), by which list, filter, sort keys and groups are addressed. The
 * exports bring a stale table up to date before they read it.
 */
#include "views/table/TableViewController.h"

#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/SemaIds.h"
#include "core/StringUtils.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/NumberFormats.h"
#include "core/settings/FormSettings.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/RawDataProcess.h"
#include "engine/kinds/fits/FitCalcProcess.h"
#include "model/PlateLayout.h"
#include "output/excel/ExcelExporters.h"
#include "views/table/CsvTableWriter.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace kivo {

namespace {
// NaN rather than 0 or -1, since 0 is a real time (the first cycle); callers test for it with
// std::isnan, because comparing with == never matches NaN.
constexpr double NoColumnValue = std::numeric_limits<double>::quiet_NaN();

// The first well of every content of the plate's groups; nothing without replicates.
std::optional<std::vector<TReplicateWell>> TableReplicateWells(const TPlate* plate)
{
    if (!plate || !plate->HasReplicates(CONTID_UNDEF))
        return std::nullopt;
    std::vector<TReplicateWell> wells;
    for (int g = 0; g < plate->GroupCount(); ++g) {
        const TGroup* group = plate->GetGroup(g);
        for (int c = 0; c < group->ContentCount(); ++c) {
            const TContent* content = group->GetContent(c);
            // A content without wells has no first well to take, so it adds nothing to the list.
            if (content->WellCount() == 0)
                continue;
            const TWell* well = content->GetWell(0);
            wells.push_back({RowIndexToLetter(well->Row()), QString::number(well->Column())});
        }
    }
    return wells;
}

// Sets the flag for its lifetime.
class TTableBuildFlag {
public:
    explicit TTableBuildFlag(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~TTableBuildFlag() { m_flag = false; }
    // Not copyable: a copy's destructor would clear the flag while the build it guards is still
    // running.
    TTableBuildFlag(const TTableBuildFlag&) = delete;
    TTableBuildFlag& operator=(const TTableBuildFlag&) = delete;

private:
    bool& m_flag;
};

const TPlate* TablePlateOf(const TProcessChain* chain)
{
    return chain && chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
}
} // namespace

TTableViewController::TTableViewController()
{
    // The callbacks set here capture this and read the members at the time of the call, so they
    // follow a later change of list or chain without being set again.
    m_display.SetCompare(
        [this](const QVariant& a, const QVariant& b, int32_t item) { return CompareValues(a, b, item); });
    m_filterState.SetReplicateSource([this]() -> std::optional<std::vector<TReplicateWell>> {
        return ChainReady() ? TableReplicateWells(TablePlateOf(Chain())) : std::nullopt;
    });
    m_builder.Grid = this;
    m_builder.ChainReady = [this] { return ChainReady(); };
    // The builder sees the same flag that Rebuild sets for a request arriving during a build, so
    // it can tell that its result will be replaced.
    m_builder.Superseded = [this] { return m_rebuildAgain; };
}

TTableViewController::~TTableViewController()
{
    // Only a controller that registered itself in RebuildOnce takes the registration back; one
    // that never built a table leaves the entry as it is.
    if (IFormSettings* settings = GetFormSettings(); settings && m_registered)
        settings->RegisterTableFilterSettings(nullptr, stTestrun);
}

TProcessChain* TTableViewController::Chain() const
{
    // A chain source that is set decides alone: when it returns null, the process manager is not
    // asked.
    if (m_chainSource)
        return m_chainSource();
    IEngineProcessManager* manager = GetEngineProcessManager();
    return manager ? dynamic_cast<TProcessChain*>(manager->GetChain(-1)) : nullptr;
}

bool TTableViewController::ChainReady() const
{
    const TProcessChain* c = Chain();
    return c && c->IsReady();
}

void TTableViewController::Changed()
{
    // While an update is open the notice is dropped, not queued; EndUpdate sends a single one when
    // the outermost update closes.
    if (m_onChanged && m_updating == 0)
        m_onChanged();
}

void TTableViewController::ApplyFilterSettingText(const QString& text)
{
    m_filterState.ApplyFilterSettingText(text);
    Changed();
}

void TTableViewController::Attach(IPlateDataSource* dataSource, TRows* rows)
{
    m_dataSource = dataSource;
    m_rows = rows;
    ClearDataSource();
    m_builder.ShowUnusedWells = false;
    m_builder.LegendInHeader = true;
    m_builder.PlateRows = 0;
    m_builder.PlateCols = 0;
    m_builder.HasDeactivated = false;
    m_filterState.SetFilterEnabled(false);
    Changed();
}

void TTableViewController::Rebuild()
{
    // A build lets events run behind its progress box; one asked for meanwhile follows it, from the state then.
    if (m_building) {
        // Only a flag is kept, so any number of requests during one build lead to one further
        // build.
        m_rebuildAgain = true;
        return;
    }
    {
        // The inner block ends the flag's lifetime before the follow-up below; otherwise the
        // recursive Rebuild would find m_building still set and only ask for itself again.
        const TTableBuildFlag building(m_building);
        RebuildOnce();
    }
    if (m_rebuildAgain) {
        // Cleared before the recursion, so that a request made during the follow-up build is
        // noticed anew. NeedsRebuild is forced because the build just finished may have left it
        // false, and RebuildOnce would then keep the old list.
        m_rebuildAgain = false;
        m_builder.NeedsRebuild = true;
        Rebuild();
    }
}

void TTableViewController::RebuildOnce()
{
    const TProgramState& state = ProgramState();
    m_builder.Kinetic = state.IsKineticRun;
    const bool hasIntervalBox = bool(m_boxes.GetIntervalGroups);
    bool allChecked = false;
    if (hasIntervalBox) {
        const TTableIntervalGroups groups = m_boxes.GetIntervalGroups();
        // Entry 0 of the interval box is the "all" entry; the ranges start at entry 1.
        allChecked = !groups.Checks.empty() && groups.Checks.front();
    }
    TCycleBoxState box;
    if (m_boxes.GetCycleBox) {
        const TTableCycleBox cycleBox = m_boxes.GetCycleBox();
        box = {true, cycleBox.Enabled, cycleBox.EntryCount, cycleBox.ChosenCycle};
    }
    const int32_t cycle = ChooseTableCycle(hasIntervalBox, allChecked, box);

    // A table that is not stale keeps its list here and goes into BuildTable with it; only a stale
    // one is dropped first.
    if (HasDataSource() && m_builder.NeedsRebuild)
        ClearDataSource();
    TProcessChain* c = Chain();
    const TPlate* plate = TablePlateOf(c);
    if (ChainReady() && plate && m_rows) {
        m_builder.PlateRows = plate->RowCount();
        m_builder.PlateCols = plate->ColumnCount();
        m_builder.DataSource = m_dataSource;
        // Runs before TableDataRows reads the rows, so that the texts it sets are the ones
        // collected, and only when a rebuild is due.
        if (m_rowTexts && m_builder.NeedsRebuild)
            m_rowTexts();
        m_builder.DataRows = TableDataRows(*m_rows, m_builder.Kinetic || cycle < 0);
        // Taken anew from m_selected for each build, as start and stop index pairs; the builder
        // gets no pointer to a range through them.
        m_builder.SelectedRanges.clear();
        for (const TSelectedRange& range : m_selected)
            if (range.Range)
                m_builder.SelectedRanges.emplace_back(range.Range->GetStartIndex(), range.Range->GetStopIndex());
        m_builder.ReplicatesOnlyOnce = m_filterState.ReplicatesOnlyOnce();
        m_builder.MessType = state.CurrentMeasType;
        m_builder.AdvancedMode = state.CurrentAdvancedMode;
        m_builder.TotalTime = state.CurrentKineticTime;
        if (m_builder.ShowSpectrum) {
            // The spectrum the table page's box chose.
            m_builder.RawSpectrum
                = TableSpectrum(c->GetRawDataProcess(), state.SelectedSpectrumIndex, m_builder.SpectrumLegend);
            m_builder.Spectrum = m_builder.RawSpectrum;
        }
        // Well columns whose place was never stored keep their creation order (all at -1 they came out reversed).
        TColSettingsObj* wellSettings[] = {&TableViewWellRowSettings(), &TableViewWellColSettings(),
            &TableViewContentSettings(), &TableViewGroupSettings()};
        // Only negative positions are replaced, each by its own index: -1, 5, -1, -1 becomes 0, 5,
        // 2, 3.
        for (int32_t i = 0; i < 4; ++i)
            if (wellSettings[i]->Position < 0)
                wellSettings[i]->Position = i;
        const TLayoutTablePlate layout(*plate);
        m_builder.BuildTable(cycle, layout, false);
    } else if (!m_list) {
        // No run to build from: the columns of the run that went would print its captions over no rows until the
        // next build.
        RemoveColumns();
        m_builder.Headers.clear();
        m_builder.NeedsRebuild = true;
    }

    // The layout's own data column stays hidden; "Content" shows the layout.
    for (TTableViewColumn& column : m_columns)
        if (column.Header.IsLayout) {
            // The caption has to be set before the loop below, which hides columns by exactly this
            // text and makes all others visible.
            column.Header.Caption = QStringLiteral("Layout");
            break;
        }
    for (TTableViewColumn& column : m_columns)
        column.Visible = column.Header.Caption != u"Layout";
    if (IFormSettings* settings = GetFormSettings()) {
        settings->RegisterTableFilterSettings(this, stTestrun);
        m_registered = true;
    }
    Changed();
}

void TTableViewController::EnsureCurrentTable()
{
    // Does nothing without a list: there is no table to refresh then, and the exports report
    // missing data themselves.
    if (m_list && m_builder.NeedsRebuild)
        Rebuild();
}

void TTableViewController::BuildLayoutTable(int32_t rows, int32_t columns, bool kinetic, const ITablePlate& plate)
{
    m_builder.Kinetic = kinetic;
    m_builder.PlateRows = rows;
    m_builder.PlateCols = columns;
    // Drops the old list, and with it the display rows, before the builder gets the new plate size
    // and rows.
    ClearDataSource();
    // The editor has no ranges to collect, which is what otherwise asks for the next build.
    m_builder.NeedsRebuild = true;
    m_builder.DataSource = m_dataSource;
    m_builder.DataRows = m_rows ? TableDataRows(*m_rows, kinetic) : std::vector<TTableDataRow> {};
    m_builder.SelectedRanges.clear();
    m_builder.BuildTable(0, plate, true);
    Changed();
}

void TTableViewController::SetSortKeys(std::vector<TSortKey> keys)
{
    m_display.SetSortKeys(std::move(keys));
    RefreshDisplay();
}

void TTableViewController::SetFilter(const TTableFilter& filter)
{
    m_display.Filter() = filter;
    // An empty filter is switched off rather than left enabled, so SaveFilter and the display
    // agree that there is none.
    m_display.SetFilterEnabled(!filter.IsEmpty());
    RefreshDisplay();
}

void TTableViewController::CollectSelectedRanges()
{
    // Set ahead of the early returns: SetBuilderFlag calls this for runs without cycles too and
    // relies on the next build being a full one.
    m_builder.NeedsRebuild = true;
    if (!ProgramState().IsKineticRun || !m_boxes.GetIntervalGroups)
        return;
    m_selected.clear();
    const TProcessChain* c = Chain();
    if (!c)
        return;
    const TTableIntervalGroups groups = m_boxes.GetIntervalGroups();
    // Starts behind the "all" entry and stops at the shorter of the two lists, so a check without
    // a name is not looked up. A name the chain does not know is left out of the selection.
    for (size_t i = 1; i < groups.Checks.size() && i < size_t(groups.Names.size()); ++i) {
        if (!groups.Checks[i])
            continue;
        if (TRange* range = c->Ranges().FindByName(groups.Names[qsizetype(i)]))
            m_selected.push_back({range->GetID(), range});
    }
}

QString TTableViewController::IntervalItemText(const TRange& range) const
{
    const TProgramState& state = ProgramState();
    double factor = 1;
    TValueClass valueClass = vCycleTimeS;
    QString longUnit;
    QString unit = QStringLiteral("s");
    ChooseTimeUnit(state.CurrentMeasType, false, state.CurrentKineticTime, factor, valueClass, longUnit, unit);
    const TNumberFormatRec format = InitNumberFormat(valueClass, tpRawData);
    // Indexes count from 0 and are shown from 1, so index 4 appears as 5. An unknown time (NaN) is
    // shown as 0 instead of being scaled.
    const auto point = [&](int32_t index, double seconds) {
        return QStringLiteral("%1 (%2 %3)")
            .arg(index + 1)
            .arg(FormatValue(std::isnan(seconds) ? 0.0 : seconds * factor, format, true, tpRawData), unit);
    };
    return range.Name() + QLatin1Char(' ') + CycleWord() + QStringLiteral("s: ")
        + point(range.GetStartIndex(), range.StartTime()) + QStringLiteral(" - ")
        + point(range.GetStopIndex(), range.StopTime());
}

void TTableViewController::UpdateIntervalGroups()
{
    if (!m_boxes.GetIntervalGroups || !m_boxes.SetIntervalGroups)
        return;
    const std::vector<TSelectedRange> remembered = m_selected;
    TTableIntervalGroups groups = m_boxes.GetIntervalGroups();
    const bool allChecked = !groups.Checks.empty() && groups.Checks.front();
    // Only the "all" entry survives; the range entries are listed anew from the chain. Texts,
    // Names and Checks share one index and have to stay equally long, hence the padding and the
    // resize, which keeps the check of entry 0.
    groups.Texts = groups.Texts.mid(0, 1);
    groups.Names = groups.Names.mid(0, 1);
    while (groups.Names.size() < groups.Texts.size())
        groups.Names << QString();
    groups.Checks.resize(size_t(groups.Texts.size()));
    const TProcessChain* c = Chain();
    if (c && c->IsReady()) {
        for (int i = 0; i < c->Ranges().Count(); ++i) {
            const TRange* range = c->Ranges().GetItem(i);
            groups.Texts << IntervalItemText(*range);
            groups.Names << range->Name();
            groups.Checks.push_back(false);
        }
        if (allChecked) {
            // "All" and single ranges exclude each other: with "all" checked the remembered
            // selection is given up and every range entry stays unchecked.
            m_selected.clear();
        } else {
            m_selected = remembered;
            for (const TSelectedRange& selected : m_selected) {
                if (!selected.Range)
                    continue;
                // The search starts at 1 so that a range named like entry 0 cannot match the "all"
                // entry; a range no longer listed gives -1 and is not checked.
                const qsizetype item = groups.Names.indexOf(selected.Range->Name(), 1);
                if (item > 0)
                    groups.Checks[size_t(item)] = true;
            }
        }
    }
    m_boxes.SetIntervalGroups(groups);
}

void TTableViewController::ResetIntervalGroups()
{
    // Has to come before UpdateIntervalGroups, which checks the ranges in m_selected again. The
    // box is cleared separately because UpdateIntervalGroups keeps the check of the "all" entry as
    // it finds it.
    m_selected.clear();
    if (m_boxes.GetIntervalGroups && m_boxes.SetIntervalGroups) {
        TTableIntervalGroups groups = m_boxes.GetIntervalGroups();
        std::fill(groups.Checks.begin(), groups.Checks.end(), false);
        m_boxes.SetIntervalGroups(groups);
    }
    UpdateIntervalGroups();
}

void TTableViewController::SetBuilderFlag(bool& flag, bool value)
{
    if (value == flag)
        return;
    flag = value;
    // Besides reading the checked ranges again, this marks the table stale; without that, Rebuild
    // would not drop the list built under the old flag.
    CollectSelectedRanges();
    Rebuild();
}

void TTableViewController::SetShowUnusedWells(bool value)
{
    SetBuilderFlag(m_builder.ShowUnusedWells, value);
}

void TTableViewController::SetLegendInHeader(bool value)
{
    SetBuilderFlag(m_builder.LegendInHeader, value);
}

void TTableViewController::SetShowSpectrum(bool value)
{
    SetBuilderFlag(m_builder.ShowSpectrum, value);
}

void TTableViewController::SetFilterEnabled(bool value)
{
    // This switches the replicate filter of m_filterState, not the column filter of m_display,
    // which has an enabled flag of its own.
    if (value == m_filterState.ReplicatesOnlyOnce())
        return;
    m_filterState.SetFilterEnabled(value);
    Changed();
}

// ---- the range observer

void TTableViewController::RangeChanged(int32_t rangeNumber)
{
    // Only a range the table shows costs a rebuild. The box is refreshed in either case, since its
    // text holds the range's name, cycles and times.
    if (std::any_of(
            m_selected.begin(), m_selected.end(), [&](const TSelectedRange& r) { return r.ID == rangeNumber; })) {
        CollectSelectedRanges();
        Rebuild();
    }
    UpdateIntervalGroups();
}

void TTableViewController::RangeDeleted(int32_t rangeNumber)
{
    const auto it = std::find_if(
        m_selected.begin(), m_selected.end(), [&](const TSelectedRange& r) { return r.ID == rangeNumber; });
    if (it != m_selected.end()) {
        // Goes before anything else: m_selected holds plain pointers, and the Rebuild below would
        // read the start and stop index of a range that is being destroyed.
        m_selected.erase(it);
        // The box still lists the range being destroyed: the remaining selection is taken from here.
        if (m_boxes.GetIntervalGroups && m_boxes.SetIntervalGroups) {
            TTableIntervalGroups groups = m_boxes.GetIntervalGroups();
            // Entry 0 is left alone; each range entry is cleared and then checked again from the
            // remaining selection.
            for (size_t i = 1; i < groups.Checks.size(); ++i)
                groups.Checks[i] = false;
            for (const TSelectedRange& r : m_selected) {
                const qsizetype item = r.Range ? groups.Names.indexOf(r.Range->Name(), 1) : -1;
                if (item > 0 && size_t(item) < groups.Checks.size())
                    groups.Checks[size_t(item)] = true;
            }
            m_boxes.SetIntervalGroups(groups);
        }
        // Marked directly instead of through CollectSelectedRanges, which would look the ranges up
        // by name again although m_selected is already right.
        m_builder.NeedsRebuild = true;
        Rebuild();
    }
    UpdateIntervalGroups();
}

void TTableViewController::RangeRenumbered(int32_t oldNumber, int32_t newNumber)
{
    const auto it = std::find_if(
        m_selected.begin(), m_selected.end(), [&](const TSelectedRange& r) { return r.ID == oldNumber; });
    // Only the number changes; the pointer still names the same range, so the table needs no
    // rebuild. Without the new number, later notices for this range would no longer find it in
    // m_selected.
    if (it != m_selected.end())
        it->ID = newNumber;
    UpdateIntervalGroups();
}

void TTableViewController::RangeCreated(int32_t rangeNumber)
{
    const TProcessChain* c = Chain();
    if (!c || !m_boxes.GetIntervalGroups || !m_boxes.SetIntervalGroups)
        return;
    const TRange* range = c->Ranges().FindByID(rangeNumber);
    if (!range)
        return;
    TTableIntervalGroups groups = m_boxes.GetIntervalGroups();
    while (groups.Names.size() < groups.Texts.size())
        groups.Names << QString();
    // The new range is appended unchecked: the resize fills the missing check with false. The
    // selection stays as it was, so no rebuild follows.
    groups.Texts << IntervalItemText(*range);
    groups.Names << range->Name();
    groups.Checks.resize(size_t(groups.Texts.size()));
    m_boxes.SetIntervalGroups(groups);
}

// ---- the builder's grid

void TTableViewController::EndUpdate()
{
    // Each call must match one earlier increment of m_updating; nested updates send one notice, at
    // the outermost end.
    --m_updating;
    if (m_updating == 0)
        Changed();
}

void TTableViewController::ClearDataSource()
{
    // The display does not own the list, so it lets go of it and empties its rows before the list
    // is destroyed. The columns in m_columns stay.
    m_display.SetList(nullptr);
    m_display.Update();
    m_list.reset();
    Changed();
}

void TTableViewController::SetDataSource(std::unique_ptr<TTableViewList> list)
{
    // Takes over the list and frees the previous one; the display is pointed to the new list at
    // once, as its old pointer is now invalid. The columns must have been added before, because
    // the sort keys and groups are read from them, and both have to be set before RefreshDisplay
    // computes the rows.
    m_list = std::move(list);
    m_display.SetList(m_list.get());
    ApplySortAndGroupSettings();
    RefreshDisplay();
}

void TTableViewController::AddColumn(const THeader& header, bool wellColumn)
{
    TTableViewColumn column;
    column.Header = header;
    column.WellColumn = wellColumn;
    // A stored width of 0 or less means none was stored, and the column keeps its default.
    if (header.Settings && header.Settings->Width > 0)
        column.Width = header.Settings->Width;
    m_columns.push_back(column);
}

bool TTableViewController::SaveFilter()
{
    if (m_display.Filter().IsEmpty() || !m_display.FilterEnabled()) {
        // Also discards a filter saved earlier, so that LoadFilter cannot bring back one the user
        // has since cleared or switched off.
        m_savedFilter.reset();
        return false;
    }
    m_savedFilter = m_display.Filter();
    return true;
}

void TTableViewController::LoadFilter()
{
    if (!m_savedFilter)
        return;
    m_display.Filter() = *m_savedFilter;
    // The saved filter is used up here: a second LoadFilter without a SaveFilter in between
    // changes nothing.
    m_savedFilter.reset();
    m_display.SetFilterEnabled(true);
    RefreshDisplay();
}

void TTableViewController::RefreshDisplay()
{
    m_display.Update();
    Changed();
}

// The well columns take the sorting and grouping their settings keep.
void TTableViewController::ApplySortAndGroupSettings()
{
    std::vector<TSortKey> keys;
    // Ordered by the stored group index, which gives the nesting from outer to inner: with "Group"
    // stored at 0 and "Content" at 1, the rows are grouped by "Group" first, whatever the order of
    // the columns.
    std::map<int32_t, int32_t> groups;
    for (const TTableViewColumn& column : m_columns) {
        const TColSettingsObj* settings = column.Header.Settings;
        if (!column.WellColumn || !settings)
            continue;
        // Several sorted columns become keys in column order, the leftmost being the first key.
        if (settings->SortOrder != soNone)
            keys.push_back({column.Header.DataIndex, settings->SortOrder == soDescending});
        if (settings->Grouped >= 0 && (column.Header.Caption == u"Content" || column.Header.Caption == u"Group"))
            groups[settings->Grouped] = column.Header.DataIndex;
    }
    m_display.SetSortKeys(keys);
    std::vector<int32_t> items;
    for (const auto& [index, item] : groups)
        items.push_back(item);
    m_display.SetGroupItems(items);
}

// ---- queries

TTableCellStyle TTableViewController::GetCellStyle(int32_t record, int32_t valueIndex, const QString& caption) const
{
    if (!m_list || record < 0)
        return {};
    return TableCellStyle(m_list.get(), record, valueIndex, caption == u"Content");
}

TTableCellStyle TTableViewController::GetContentStyle(int32_t record, int32_t column) const
{
    if (column < 0 || size_t(column) >= m_columns.size())
        return {};
    const THeader& header = m_columns[size_t(column)].Header;
    return GetCellStyle(record, header.DataIndex, header.Caption);
}

int TTableViewController::CompareValues(const QVariant& a, const QVariant& b, int32_t item) const
{
    return CompareTableValues(a, b, GetTableItemIndex(m_list.get(), item), m_builder.GroupColumn);
}

int32_t TTableViewController::GetColumnRowPosition(int32_t index) const
{
    const THeaderArray& headers = m_builder.Headers;
    return index >= 0 && size_t(index) < headers.size() ? headers[size_t(index)].RowPosition : -1;
}

double TTableViewController::GetColumnTime(int32_t index) const
{
    const THeaderArray& headers = m_builder.Headers;
    // An index beyond the headers or the current columns has no time, for example after the
    // columns were removed.
    return index >= 0 && size_t(index) < headers.size() && size_t(index) < m_columns.size()
        ? headers[size_t(index)].CycleTime
        : NoColumnValue;
}

double TTableViewController::GetColumnWavelength(int32_t index) const
{
    const THeaderArray& headers = m_builder.Headers;
    return index >= 0 && size_t(index) < headers.size() && size_t(index) < m_columns.size()
        ? headers[size_t(index)].Wavelength
        : NoColumnValue;
}

int32_t TTableViewController::VisibleColumnCount() const
{
    return int32_t(
        std::count_if(m_columns.begin(), m_columns.end(), [](const TTableViewColumn& c) { return c.Visible; }));
}

std::vector<TViewColumn> TTableViewController::ViewColumns() const
{
    // A snapshot in the order of m_columns: widths come from the columns, sorting and grouping
    // from the display. Take it after a change, not before, or the old state is what gets stored.
    std::vector<TViewColumn> columns;
    const auto& keys = m_display.SortKeys();
    const auto& groups = m_display.GroupItems();
    for (const TTableViewColumn& column : m_columns) {
        TViewColumn view;
        view.Item = column.Header.DataIndex;
        view.Width = column.Width;
        const auto key = std::find_if(keys.begin(), keys.end(), [&](const TSortKey& k) { return k.Item == view.Item; });
        if (key != keys.end())
            view.SortOrder = key->Descending ? soDescending : soAscending;
        const auto group = std::find(groups.begin(), groups.end(), view.Item);
        if (group != groups.end())
            view.GroupIndex = int32_t(group - groups.begin());
        columns.push_back(view);
    }
    return columns;
}

int32_t TTableViewController::ColumnOfCaption(const QString& caption) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].Header.Caption == caption)
            return int32_t(i);
    return -1;
}

// ---- the user's work on the grid

void TTableViewController::HeaderClicked(int32_t column, bool addKey)
{
    if (column < 0 || size_t(column) >= m_columns.size() || !m_list)
        return;
    m_display.SortByHeaderClick(m_columns[size_t(column)].Header.DataIndex, addKey);
    // Stored as well as applied, because the next build sets the sort keys from these settings in
    // ApplySortAndGroupSettings and would otherwise lose the click.
    StoreWellColumnSettings(m_builder.Headers, ViewColumns(), FixedCount());
    RefreshDisplay();
}

void TTableViewController::GroupByColumns(const std::vector<int32_t>& columns)
{
    std::vector<int32_t> items;
    for (const int32_t column : columns) {
        if (column < 0 || size_t(column) >= m_columns.size())
            continue;
        const QString& caption = m_columns[size_t(column)].Header.Caption;
        // Grouping is limited to these two columns, the same ones ApplySortAndGroupSettings
        // restores; others and invalid positions are skipped. The order of the argument becomes
        // the nesting, outer first.
        if (caption == u"Content" || caption == u"Group")
            items.push_back(m_columns[size_t(column)].Header.DataIndex);
    }
    m_display.SetGroupItems(items);
    StoreWellColumnSettings(m_builder.Headers, ViewColumns(), FixedCount());
    RefreshDisplay();
}

void TTableViewController::SetGroupCollapsed(int32_t displayRow, bool collapsed)
{
    m_display.SetCollapsed(displayRow, collapsed);
    Changed();
}

bool TTableViewController::ColumnMoved()
{
    if (StoreWellColumnSettings(m_builder.Headers, ViewColumns(), FixedCount()))
        m_builder.NeedsRebuild = true;
    // Also true when an earlier change left the table stale, not just when this move did.
    return m_builder.NeedsRebuild;
}

bool TTableViewController::MoveColumn(int32_t from, int32_t to)
{
    const int32_t count = int32_t(m_columns.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return false;
    // Copied out because the erase destroys the element. Since the insert follows the erase, "to"
    // is the final position: moving 0 to 2 in A B C D gives B C D, then B C A D.
    TTableViewColumn moved = m_columns[size_t(from)];
    m_columns.erase(m_columns.begin() + from);
    m_columns.insert(m_columns.begin() + to, moved);
    const bool rebuild = ColumnMoved();
    Changed();
    return rebuild;
}

void TTableViewController::ColumnSizeChanged(int32_t column, int32_t width)
{
    if (column < 0 || size_t(column) >= m_columns.size())
        return;
    // Set before ViewColumns is called, so that the new width is in the snapshot. The function
    // called below is the free one; without kivo:: the name would find this method. The columns it
    // returns take the same width.
    m_columns[size_t(column)].Width = width;
    for (const int32_t other : kivo::ColumnSizeChanged(m_builder.Headers, ViewColumns(), column, FixedCount()))
        m_columns[size_t(other)].Width = width;
    Changed();
}

int32_t TTableViewController::AutoFitColumn(int32_t column) const
{
    if (column < 0 || size_t(column) >= m_columns.size())
        return 0;
    const THeader& header = m_columns[size_t(column)].Header;
    const auto& keys = m_display.SortKeys();
    const bool sorted
        = std::any_of(keys.begin(), keys.end(), [&](const TSortKey& k) { return k.Item == header.DataIndex; });
    int32_t captionWidth = 0;
    // A caption counts with its widest line only. Without a text measure a character is taken as 7
    // wide, so "Well\nRow" gives 4 * 7 = 28.
    for (const QString& line : header.Caption.split(QLatin1Char('\n')))
        captionWidth = std::max(captionWidth, m_textWidth ? m_textWidth(line) : int32_t(line.size()) * 7);
    return AutoFitColumnWidth(column, header.Caption, sorted, captionWidth);
}

void TTableViewController::FitColumnWidths()
{
    const std::vector<int32_t> widths = kivo::FitColumnWidths(
        m_builder.Headers, ViewColumns(), [this](int32_t column) { return AutoFitColumn(column); });
    for (size_t i = 0; i < widths.size() && i < m_columns.size(); ++i)
        m_columns[i].Width = widths[i];
    Changed();
}

QStringList TTableViewController::GetFilterValues(int32_t column) const
{
    QStringList values;
    if (!m_list || column < 0 || size_t(column) >= m_columns.size())
        return values;
    const int32_t item = m_columns[size_t(column)].Header.DataIndex;
    std::set<QString> seen;
    std::vector<std::pair<QVariant, QString>> distinct;
    // Goes through all records of the list, not just the displayed rows, so values hidden by the
    // current filter can still be picked.
    for (int32_t record = 0; record < m_list->GetRecordCount(); ++record) {
        const QString text = m_list->GetDisplayText(record, item);
        // Records with the same display text make one entry; the value of the first of them stands
        // for the entry in the sort below, which compares values, not texts.
        if (seen.insert(text).second)
            distinct.emplace_back(m_list->GetValue(record, item), text);
    }
    std::stable_sort(distinct.begin(), distinct.end(),
        [&](const auto& a, const auto& b) { return CompareValues(a.first, b.first, item) < 0; });
    if (m_columns[size_t(column)].Header.Caption == u"Content" && m_filterState.OffersReplicateEntry())
        values << ReplicateFilterEntry;
    for (const auto& [value, text] : distinct)
        values << text;
    return values;
}

void TTableViewController::PickFilterValue(int32_t column, const QString& displayText)
{
    if (column < 0 || size_t(column) >= m_columns.size() || !m_list)
        return;
    const THeader& header = m_columns[size_t(column)].Header;
    // A null text stands for the "all" entry, while an empty text that is not null is an ordinary
    // value to filter by. Callers must keep the two apart.
    if (displayText == ReplicateFilterEntry || (displayText.isNull() && header.Caption == u"Content")) {
        // The replicate entry and the "Content" list's "all" entry are the user entries.
        UserFiltering(displayText.isNull() ? QString() : ReplicateFilterValue);
        return;
    }
    if (displayText.isNull()) {
        // Removes this column's condition only; the conditions of other columns keep filtering.
        m_display.Filter().ClearColumn(header.DataIndex);
        m_filterState.FilterChanged();
        RefreshDisplay();
        return;
    }
    m_display.Filter().PickValue(header.DataIndex, header.Caption, displayText);
    m_display.SetFilterEnabled(true);
    m_filterState.FilterChanged();
    RefreshDisplay();
}

void TTableViewController::SetColumnFilter(int32_t column, const TColumnFilter& filter)
{
    if (column < 0 || size_t(column) >= m_columns.size() || !m_list)
        return;
    TColumnFilter f = filter;
    // Item and caption always come from the column, whatever the caller put in: the filter ignores
    // an invalid item, and the caption is how the stored form finds the column again.
    f.Item = m_columns[size_t(column)].Header.DataIndex;
    f.Caption = m_columns[size_t(column)].Header.Caption;
    m_display.Filter().SetColumnFilter(f);
    m_display.SetFilterEnabled(true);
    m_filterState.FilterChanged();
    RefreshDisplay();
}

TCustomFilterChoice TTableViewController::CustomFilterChoice(int32_t column) const
{
    if (column < 0 || size_t(column) >= m_columns.size())
        return {};
    const THeader& header = m_columns[size_t(column)].Header;
    return CustomFilterChoiceOf(header.Caption, m_display.Filter().ColumnFilter(header.DataIndex));
}

void TTableViewController::ApplyCustomFilter(int32_t column, const TCustomFilterChoice& choice)
{
    if (const auto filter = CustomFilterFromChoice(choice))
        SetColumnFilter(column, *filter);
}

void TTableViewController::UserFiltering(const QString& value)
{
    m_filterState.UserFiltering(value);
    Changed();
}

void TTableViewController::ClearFilter()
{
    m_display.Filter().Clear();
    m_filterState.FilterChanged();
    RefreshDisplay();
}

// ---- the CSV export

int32_t TTableViewController::ExportCSV(
    const QString& fileName, const THeaderInfo& header, const TProcessList& processes)
{
    // Comes before the columns are read, because a rebuild may replace them.
    EnsureCurrentTable();
    // Without a table the export says there is no data.
    std::vector<int32_t> items;
    // Items are collected in the order of m_columns, so the file follows the order on screen and
    // leaves hidden columns out.
    for (const TTableViewColumn& column : m_columns)
        if (m_list && column.Visible)
            items.push_back(column.Header.DataIndex);
    std::vector<int32_t> rangeIds;
    for (const TSelectedRange& range : m_selected)
        rangeIds.push_back(range.ID);
    std::vector<TCsvFitBlock> fitBlocks;
    if (CsvWithHeader) {
        std::vector<TEvaluationProcess*> fits;
        for (TEvaluationProcess* process : processes)
            if (process && process->GetProcessType() == tpStandardsCalculation)
                fits.push_back(process);
        // Gets the whole list of fits before the first name is asked for, which is why they are
        // collected in a loop of their own.
        TNameMaker names(fits);
        for (TEvaluationProcess* process : fits) {
            const auto* fit = dynamic_cast<const TFitCalcProcess*>(process);
            if (!fit)
                continue;
            TCsvFitBlock block;
            block.Name = names.GetSheetName(process);
            AppendFitResults(*CsvFitResults(*fit), CsvSeparator, block.Lines);
            fitBlocks.push_back(block);
        }
    }
    THeaderInfo info = header;
    return ExportCsvTable(fileName, m_display, items, info, rangeIds, fitBlocks, m_builder.ShowSpectrum);
}

bool TTableViewController::FillExcelBlock(TListInfo& block, std::vector<int32_t>& records, std::vector<int32_t>& items)
{
    // Prepares what both Excel exports share: the block's size, alignments and used flags, with
    // records as rows and items as columns. Captions and values are left to the caller. On false
    // the user has already been told, and the caller just returns.
    EnsureCurrentTable();
    // Without a table the export says there is no data, as the CSV export does.
    records = m_list ? GetDataRows() : std::vector<int32_t> {};
    items.clear();
    for (const TTableViewColumn& column : m_columns)
        if (m_list && column.Visible)
            items.push_back(column.Header.DataIndex);
    if (records.empty() || items.empty()) {
        Inform(QStringLiteral("No data available for export"), QStringLiteral("Copy to Excel!"));
        return false;
    }
    block.SetSize(int32_t(records.size()), int32_t(items.size()));
    block.ColumnAlignments.assign(items.size(), 0);
    for (size_t c = 0; c < items.size(); ++c) {
        const int32_t item = items[c];
        block.ColumnAlignments[c]
            = item >= 0 && item < int32_t(Headers().size()) ? Headers()[size_t(item)].Alignment : 0;
    }
    // Cells of deactivated wells go out marked unused; their values are set by the caller with the same flag.
    for (size_t r = 0; r < records.size(); ++r) {
        // One well decides for its whole record, so the flag is read once per row and given to
        // each of its cells.
        const bool active = GetTableWellRow(m_list.get(), records[r]).Active();
        for (size_t c = 0; c < items.size(); ++c)
            block.SetCell(int32_t(r), int32_t(c), active, QVariant());
    }
    return true;
}

void TTableViewController::CopyToExcel(const TSpectrumHeaderInfo& header)
{
    TListInfo block(0, 0);
    std::vector<int32_t> records;
    std::vector<int32_t> items;
    if (!FillExcelBlock(block, records, items))
        return;
    TSpectrumHeaderInfo info = header;
    info.Col = 0;
    info.Row = 2;
    for (size_t c = 0; c < items.size(); ++c) {
        const int32_t item = items[c];
        // SetCell writes flag and value together, so the flag set by FillExcelBlock is read back
        // and passed on; a fixed true would make deactivated wells count as used.
        for (size_t r = 0; r < records.size(); ++r)
            block.SetCell(int32_t(r), int32_t(c), block.IsCellUsed(int32_t(r), int32_t(c)),
                GetTableCellValue(m_list.get(), records[r], item, QString()));
        const double wavelength = GetColumnWavelength(item);
        const QString caption
            = item >= 0 && item < int32_t(Headers().size()) ? Headers()[size_t(item)].Caption : QString();
        // A column without a wavelength, such as a well column, keeps its own caption.
        if (std::isnan(wavelength)) {
            block.ColumnCaptions[c] = caption;
            continue;
        }
        // The decimals are cut off, not rounded: 450.7 becomes "450".
        block.ColumnCaptions[c] = QString::number(static_cast<qint64>(std::trunc(wavelength)));
        // A spectrum caption given by the caller stays. Otherwise it comes from a wavelength
        // column, as the text in front of "Lambda" or, without that word, the whole caption.
        if (info.SpectrumCaption.isEmpty()) {
            const qsizetype at = caption.indexOf(QStringLiteral("Lambda"));
            info.SetSpectrumCaption(at >= 0 ? caption.left(at) : caption);
        }
    }
    TExcelTableExporter exporter(GroupColumn());
    exporter.ExportList(block, info);
}

void TTableViewController::ExportToExcel(
    const QString& sheetName, const TProcessList& processes, const THeaderInfo& header)
{
    TListInfo block(0, 0);
    std::vector<int32_t> records;
    std::vector<int32_t> items;
    if (!FillExcelBlock(block, records, items))
        return;
    // Stays empty without a chain or its parameters; the caption below then gets no unit, and the
    // cell values are asked for with an empty one.
    QString unit;
    if (const TProcessChain* c = Chain(); c && c->GetParameters())
        c->GetParameters()->GetStringValue(SP_ConcUnit, 0, unit);
    THeaderInfo info = header;
    std::vector<int32_t> rangeIds;
    for (const TSelectedRange& range : m_selected)
        rangeIds.push_back(range.ID);
    info.RangesNote = UsedRangesText(rangeIds, QStringLiteral("; "));
    if (m_rows)
        block.RowObjects = m_rows->GetVisibleInfoObjects();

    TExcelTableExporter exporter(GroupColumn());
    // The same info carries the start position of both exports, so it is set before each: the fit
    // results start in row 0, the table in row 2.
    info.Col = 0;
    info.Row = 0;
    exporter.ExportFitResults(info, processes);
    info.Col = 0;
    info.Row = 2;
    block.Caption = sheetName;
    for (size_t c = 0; c < items.size(); ++c) {
        const int32_t item = items[c];
        QString caption = item >= 0 && item < int32_t(Headers().size()) ? Headers()[size_t(item)].Caption : QString();
        // Only this exact caption gets the unit, giving for example "Standard Concentrations
        // [nM]"; a blank unit adds no empty brackets.
        if (caption == QStringLiteral("Standard Concentrations") && !unit.trimmed().isEmpty())
            caption += QStringLiteral(" [") + unit + QStringLiteral("]");
        block.ColumnCaptions[c] = caption;
        // The times tell the columns of several cycles apart; a table of one cycle has its time in the captions,
        // and a row of the same time under them would read as a row of data (zeros in the first cycle).
        const double time = m_builder.ShownCycle < 0 ? GetColumnTime(item) : NoColumnValue;
        // NaN becomes an invalid QVariant, which leaves the second caption empty instead of
        // writing a number.
        block.SecondCaptions[c] = std::isnan(time) ? QVariant() : QVariant(time);
        for (size_t r = 0; r < records.size(); ++r)
            block.SetCell(int32_t(r), int32_t(c), block.IsCellUsed(int32_t(r), int32_t(c)),
                GetTableCellValue(m_list.get(), records[r], item, unit));
    }
    exporter.ExportTable(block, info);
}

} // namespace kivo
