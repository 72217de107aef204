/*
 * Builds the well table of the grid from the data rows or a spectrum. TableDataRows and
 * TableSpectrum prepare the inputs, and BuildTable then makes the headers, fills a separate well
 * store with one row per shown well, and hands both to the grid through FillGrid. Headers and
 * cells meet by column number alone, so AddRows must walk rows, cycles and wavelengths exactly as
 * AddDataColumns and AddWavelengthColumns did. ColumnsPerWell has to run before these, because it
 * also chooses the spectrum they read. Scope guards put the grid's state back however the build
 * ends.
 */
#include "views/table/TableBuilder.h"

#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/StringUtils.h"
#include "data/testruns/ViewNames.h"
#include "engine/EvaluationProcess.h"
#include "model/EvaluationData.h"
#include "model/SpectraData.h"
#include "views/plate/PlateViewDefs.h"
#include "views/plate/WellViewController.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Tells whether cycle times were stored, which ReadCycles does for cycle series. A row with
// CycleCount 1 taken from another kind of item has none.
bool HasCycleData(const TTableDataRow& row)
{
    return !row.CycleTimes.empty();
}

double CycleTime(const TTableDataRow& row, int32_t cycle)
{
    // Rows may hold fewer times than the cycle asked for: with 3 times stored, cycle 3 gives NaN.
    // Callers must expect NaN, as the captions do by writing it as 0.
    if (cycle < 0 || cycle >= int32_t(row.CycleTimes.size()))
        return std::numeric_limits<double>::quiet_NaN();
    return row.CycleTimes[size_t(cycle)];
}

// A data or text column's value type: texts for good/bad results and sample IDs, else floating point.
uint8_t DataValueType(const QString& title)
{
    // The match is case-sensitive and may sit anywhere in the title, so a renamed title silently
    // turns its column into a number column.
    return title.contains(QLatin1String("good / bad")) || title.contains(QLatin1String("Sample IDs")) ? cvtText
                                                                                                      : cvtFloat;
}

// Fills a cell from value element of point index of a line: a number as it is, anything else as the text the
// plate shows. A missing number the plate shows stays a number (NaN) that shows the plate's text, so that the
// Excel export leaves its cell empty.
void FillCell(TWells& wells, int32_t row, int32_t column, const TValueArray& points, int32_t index, int32_t element = 0)
{
    // Index, element and pointer are checked in this order, each making the next access valid. A
    // short line or a null entry thus counts as a missing value instead of being read out of
    // bounds.
    const bool exists = index >= 0 && index < int32_t(points.size()) && element >= 0
        && element < int32_t(points[size_t(index)].size()) && points[size_t(index)][size_t(element)];
    const TValue* v = exists ? points[size_t(index)][size_t(element)].get() : nullptr;
    const QVariant& value = v ? v->Value : QVariant();
    // NaN counts as a number when the value is used or unused values are shown. An unused NaN with
    // ShowUnused off falls through to the text branch below.
    const bool number = v && VariantIsNumber(value) && (!std::isnan(value.toDouble()) || v->Used || v->ShowUnused);
    if (number) {
        const double x = value.toDouble();
        wells.SetNumber(row, column, x);
        wells.SetUsed(row, column, v->Used);
        // For NaN the format carries the value's InvalidState, which selects the text shown in
        // place of a number; other numbers pass 1.
        wells.SetFormat(row, column, v->NumberFormat, v->ProcessType, std::isnan(x) ? v->InvalidState : 1);
        wells.SetColor(row, column, v->Color);
        return;
    }
    quint32 color = NoCellColor;
    QString text;
    try {
        if (element == 0) {
            // For element 0 the whole line goes in with its index, even if the entry does not
            // exist, so the plate's own text rule decides what a missing value shows.
            GetValueText(index, points, color, text);
        } else if (exists) {
            // GetValueText is given an entry index but no element, so a later element is wrapped
            // as element 0 of a one-entry line. Without an existing element the text stays empty
            // and the colour NoCellColor.
            const TValueArray single {{points[size_t(index)][size_t(element)]}};
            GetValueText(0, single, color, text);
        }
    } catch (...) {
        // A value that cannot be written shows as an empty cell; the table of every other well still builds.
        text.clear();
    }
    wells.SetText(row, column, text);
    wells.SetColor(row, column, color);
    if (v) {
        wells.SetUsed(row, column, v->Used);
        wells.SetFormat(row, column, v->NumberFormat, v->ProcessType);
    }
}

// The cycle count and times of a row from element 0 of its data: a cycle series gives its cycles, any other item
// one; without items one when the row refers to a process, else none.
void ReadCycles(const ITableRowObject& object, TTableDataRow& row)
{
    // The row's own list takes precedence: if it exists but is empty, the process's data are not
    // consulted and the count depends merely on whether there is a process.
    const TEvaluationDataList* list = object.TableRowData();
    const TEvaluationProcess* process = object.TableRowProcess();
    const TEvaluationData* first = nullptr;
    if (list && list->Count() > 0)
        first = list->GetData(0);
    else if (!list && process && process->GetDataCount() > 0)
        first = process->GetData(0);
    if (!first) {
        row.CycleCount = process ? 1 : 0;
        return;
    }
    const auto* cycles = dynamic_cast<const TEvaluationCycleData*>(first);
    if (!cycles) {
        row.CycleCount = 1;
        return;
    }
    row.CycleCount = cycles->CycleCount();
    // One time per cycle is stored, with NaN where a cycle is missing, so that the index into
    // CycleTimes stays the cycle number.
    row.CycleTimes.resize(size_t(row.CycleCount));
    for (int32_t k = 0; k < row.CycleCount; ++k) {
        const TCycle* c = cycles->GetCycle(k);
        row.CycleTimes[size_t(k)] = c ? c->Time() : std::numeric_limits<double>::quiet_NaN();
    }
}

// Shows the hourglass for its lifetime.
class TTableWaitCursor {
public:
    // The constructor sets the cursor and the destructor resets it, so early returns and
    // exceptions restore it too. With on false neither touches the handler.
    explicit TTableWaitCursor(bool on)
        : m_on(on)
    {
        Set(true);
    }
    ~TTableWaitCursor() { Set(false); }
    TTableWaitCursor(const TTableWaitCursor&) = delete;
    TTableWaitCursor& operator=(const TTableWaitCursor&) = delete;

private:
    void Set(bool value) const
    {
        // The handler is fetched anew at each call and may be null, in which case nothing happens.
        if (IProgressBoxHandler* handler = m_on ? GetProgressBoxHandler() : nullptr)
            handler->SetWaitCursor(value);
    }
    bool m_on;
};

} // namespace

bool TLayoutTablePlate::GetWellLayoutInfo(
    int32_t row, int32_t col, bool& deactivated, QString& groupName, TContentID& content, QString& contentName) const
{
    uint8_t state = 0;
    // Content is preset and the state is evaluated only for a found well, so an unknown well
    // reports as not deactivated.
    content = CONTID_UNDEF;
    const bool found = m_layout.GetWellLayoutInfo(row, col, contentName, content, groupName, state);
    deactivated = found && state != 0;
    return found;
}

std::vector<TTableDataRow> TableDataRows(TRows& rows, bool withCycles)
{
    // Renumbering comes first, since the display order and the positions copied below are read
    // from the rows afterwards.
    rows.Renumber();
    const std::vector<int> order = rows.GetDisplayOrder(true);
    const QStringList titles = rows.GetVisibleTitles();
    std::vector<TTableDataRow> out;
    out.reserve(order.size());
    for (size_t j = 0; j < order.size(); ++j) {
        const int index = order[j];
        TTableDataRow row;
        // Visible titles are indexed by display place j, while the other properties use the row's
        // own index. If display place 0 holds row 4, titles[0] belongs to Title(4), which also
        // serves when the list is too short.
        row.Title = int(j) < titles.size() ? titles[int(j)] : rows.Title(index);
        row.Caption = rows.Caption(index);
        row.Position = rows.Position(index);
        row.Color = rows.Color(index);
        if (auto* object = dynamic_cast<ITableRowObject*>(rows.InfoObject(index))) {
            // Settings is a borrowed pointer into the row object, not a copy: FillGrid writes
            // column positions through it, so the object must outlive the table rows and headers
            // that carry it.
            row.Settings = &object->TableRowSettings();
            if (withCycles)
                ReadCycles(*object, row);
        }
        out.push_back(std::move(row));
    }
    return out;
}

// Picks the spectrum for a selection and the caption start that goes with it. The result is
// borrowed from rawData and may be null; without raw data or for an unknown calculation the legend
// start is empty as well.
const TSpectraDataGroup* TableSpectrum(const TEvaluationProcess* rawData, int32_t selected, QString& legendStart)
{
    legendStart.clear();
    if (!rawData)
        return nullptr;
    // The blank-corrected index is compared before the general negative test, so it keeps its own
    // branch whatever its sign. Other negative values mean the plain spectrum, and the rest are
    // kinetic calculation indices.
    if (selected == SpectrumIndexBlankCorrected) {
        legendStart = SpectrumLegendStart(selected, {});
        return rawData->BlankCorrectedSpectra();
    }
    if (selected < 0) {
        legendStart = SpectrumLegendStart(SpectrumIndexPlain, {});
        return rawData->Spectra();
    }
    const TKinCalcSpectraDataGroup* calc = rawData->GetSpectrumKineticCalc(selected);
    if (!calc)
        return nullptr;
    legendStart = SpectrumLegendStart(selected, QString::fromUtf8(SpectrumCalcNames[size_t(calc->CalcType())]));
    return calc;
}

void TTableBuilder::BuildTable(int32_t cycle, const ITablePlate& plate, bool layoutMode)
{
    // The returns from here to the chain check leave NeedsRebuild set, so a later call can still
    // build the table, for example once the chain is ready.
    if (!NeedsRebuild || !Grid)
        return;
    GroupColumn = plate.GroupCount() >= 2;
    HasDeactivated = false;
    const int32_t fixedCount = GroupColumn ? 4 : 3;
    // A spectrum takes its columns from wavelengths and can do without data rows; any other table
    // has nothing to show without them. The data source goes before the columns it fills.
    if (!ShowSpectrum && DataRows.empty()) {
        Grid->ClearDataSource();
        Grid->RemoveColumns();
        Headers.clear();
        return;
    }
    if (!layoutMode && ChainReady && !ChainReady())
        return;
    // Layout mode counts no wells, which selects the hourglass below instead of a progress box.
    const int32_t wellCount = layoutMode ? 0 : PlateRows * PlateCols;

    Grid->LockAndDisable();
    if (DataSource)
        DataSource->IgnoreSelMode(true);
    const bool filterSaved = Grid->SaveFilter();

    // The box counts the columns each well adds (wavelengths, or the cycles of the longest row) per well and once
    // for the columns.
    const int32_t perWell = ColumnsPerWell(layoutMode);
    // A table of one cycle or of the layout gets the hourglass. A table of all cycles gets the
    // box, unless an automatic mode suppresses it; while runs are loading neither appears.
    const bool hourglass = !RunsLoading && (wellCount == 0 || cycle >= 0);
    TTableWaitCursor waitCursor(hourglass);
    TProgressBoxPtr box;
    if (!RunsLoading && !hourglass && !AutoMode && !AutomaticMode) {
        const QString text = ShowSpectrum
            ? QStringLiteral("Adding new wavelength columns...")
            : QStringLiteral("Adding new ") + CycleWord().toLower() + QStringLiteral(" columns...");
        // The maximum is one share per well plus one for the columns: 10 cycles on 96 wells give
        // 10 * 96 + 10 = 970.
        box = ShowProgressMessage(
            QStringLiteral("Updating table - please wait"), text, 1, perWell * wellCount + perWell, ShowSpectrum);
    }
    int32_t position = 0;

    // Whether the build completes or fails, the grid comes back usable and the next rebuild starts afresh.
    const auto restore = qScopeGuard([&] {
        // The saved filter is loaded after FillGrid has run, so it applies to the new rows, and
        // the grid is unlocked after that.
        if (filterSaved)
            Grid->LoadFilter();
        CloseProgressMessage(box);
        NeedsRebuild = false;
        Grid->Unlock();
        if (DataSource)
            DataSource->IgnoreSelMode(false);
    });
    // A grid that still has a data source keeps its table, so the source must be cleared before a
    // rebuild. The guard above still clears NeedsRebuild and unlocks the grid.
    if (Grid->HasDataSource())
        return;

    // A build that fails leaves no columns behind that lost their rows.
    bool built = false;
    // Declared after the restoring guard, this one runs before it, so the columns are removed
    // while the grid is still locked.
    const auto emptyOnFailure = qScopeGuard([&] {
        if (built)
            return;
        Grid->BeginUpdate();
        Grid->RemoveColumns();
        Headers.clear();
        Grid->EndUpdate();
    });
    // The table is built aside and handed to the grid whole: the progress box lets events run, and a paint or a
    // click meanwhile must find the grid's columns and rows as they were. The inputs are copied, since a rebuild
    // asked for meanwhile may replace them.
    std::vector<TTableDataRow> dataRows = DataRows;
    if (layoutMode) {
        // Without settings the layout table cannot overwrite the stored column positions of the
        // data rows in FillGrid.
        for (TTableDataRow& row : dataRows)
            row.Settings = nullptr;
    }
    THeaderArray headers = WellHeaders(GroupColumn, layoutMode, FixedColor);
    const TCycleSelection selection {cycle, SelectedRanges};
    if (!ShowSpectrum)
        AddDataColumns(headers, dataRows, cycle, selection, fixedCount, box.get(), position);
    else
        AddWavelengthColumns(headers);

    // The store's width is fixed from the finished headers, so every column must have been added
    // by now.
    TWells wells(int32_t(headers.size()));
    wells.Reserve(PlateRows * PlateCols);
    AddRows(dataRows, cycle, selection, plate, fixedCount, wells, box.get(), position, perWell);
    // A table asked for meanwhile replaces this one, whose rows may belong to a run closed since.
    if (Superseded && Superseded()) {
        // Marks the build as done although nothing was handed over, which keeps the failure guard
        // from removing the columns now in the grid.
        built = true;
        return;
    }

    Grid->BeginUpdate();
    bool updating = true;
    // If FillGrid throws, this guard ends the update before the failure guard opens its own, so
    // begin and end stay paired.
    const auto endUpdate = qScopeGuard([&] {
        if (updating)
            Grid->EndUpdate();
    });
    FillGrid(std::move(headers), std::move(wells), cycle, fixedCount);
    // Both flags change before EndUpdate: should that call throw, the guards neither end the
    // update twice nor remove the filled table.
    updating = false;
    built = true;
    Grid->EndUpdate();
}

// The columns each well adds: the wavelengths of the spectrum shown, or the cycles of the longest row.
int32_t TTableBuilder::ColumnsPerWell(bool layoutMode)
{
    int32_t perWell = 1;
    // Also sets the member that AddWavelengthColumns and AddRows read. It is null in layout mode,
    // so a spectrum table then has its well columns alone and a share of 0 per well.
    m_spectrum = ShowSpectrum && !layoutMode ? Spectrum : nullptr;
    if (ShowSpectrum) {
        perWell = m_spectrum ? m_spectrum->WavelengthCount() : 0;
    } else {
        for (const TTableDataRow& row : DataRows)
            perWell = std::max(perWell, row.CycleCount);
    }
    return perWell;
}

// The built headers and wells into the grid, the well columns first.
void TTableBuilder::FillGrid(THeaderArray headers, TWells wells, int32_t cycle, int32_t fixedCount)
{
    Grid->RemoveColumns();
    Headers = std::move(headers);
    ShownCycle = cycle;
    // WellColumnOrder changes only the order in which the well columns are added to the grid;
    // Headers keeps them at 0 to fixedCount - 1, where AddRows writes letter, number, content and
    // group.
    for (const int32_t index : WellColumnOrder(Headers, fixedCount))
        Grid->AddColumn(Headers[size_t(index)], true);
    for (size_t i = size_t(fixedCount); i < Headers.size(); ++i)
        Grid->AddColumn(Headers[i], false);
    // The data columns' stored positions are their places in the view.
    for (size_t i = size_t(fixedCount); i < Headers.size(); ++i) {
        // The position counts the well columns too: with 3 of them the first data column gets 3.
        // Headers without settings, such as wavelengths, are passed over.
        if (Headers[i].Settings)
            Headers[i].Settings->Position = int32_t(i);
    }
    Grid->SetDataSource(std::make_unique<TTableViewList>(std::move(wells), Headers));
    if (!ShowSpectrum && cycle >= 0)
        Grid->FitColumnWidths();
    // A filter text already in the grid takes precedence over the replicate filter.
    if (ReplicatesOnlyOnce && Grid->FilterTextEmpty())
        Grid->TakeUpReplicateFilter();
}

void TTableBuilder::AddWavelengthColumns(THeaderArray& headers) const
{
    if (!m_spectrum)
        return;
    // The raw spectrum is read at the same index k as the one shown, so it must cover at least as
    // many wavelengths. It decides the text colour, while the background follows the shown
    // wavelength.
    const TSpectraDataGroup* raw = RawSpectrum ? RawSpectrum : m_spectrum;
    const QString start = LegendInHeader ? SpectrumLegend : QString();
    const int32_t widthGroup = int32_t(headers.size());
    for (int32_t k = 0; k < m_spectrum->WavelengthCount(); ++k) {
        const double wavelength = m_spectrum->WavelengthAt(k);
        THeader h;
        h.Caption = WavelengthCaption(start, wavelength);
        h.Wavelength = wavelength;
        h.Color = ColorFromBgr(WavelengthToColor(wavelength, 0));
        h.TextColor = WavelengthTextColor(raw->WavelengthAt(k));
        h.Alignment = 1;
        h.DataIndex = int32_t(headers.size());
        h.RowPosition = -1;
        // All wavelength columns share one width group, named after the first of their column
        // numbers.
        h.WidthGroup = widthGroup;
        h.ValueType = cvtFloat;
        headers.push_back(h);
    }
}
void TTableBuilder::AddDataColumns(THeaderArray& headers, const std::vector<TTableDataRow>& dataRows, int32_t cycle,
    const TCycleSelection& selection, int32_t fixedCount, TProgressBox* box, int32_t& position) const
{
    double factor = 1;
    TValueClass timeClass = vCycleTimeS;
    QString longUnit;
    QString unit;
    ChooseTimeUnit(MessType, AdvancedMode, TotalTime, factor, timeClass, longUnit, unit);
    const TNumberFormatRec timeFormat = InitNumberFormat(timeClass, ProcessType);
    const auto timeText = [&](double seconds) {
        // NaN is written as 0, so a cycle without a time still gets a proper caption.
        return FormatValue(std::isnan(seconds) ? 0.0 : seconds * factor, timeFormat, true, ProcessType);
    };
    // In a table of all cycles this row's times label every row's columns, so cycle k carries the
    // same time throughout. Later cycles than it holds show 0.
    const TTableDataRow* firstWithCycles = nullptr;
    for (const TTableDataRow& row : dataRows) {
        if (HasCycleData(row)) {
            firstWithCycles = &row;
            break;
        }
    }

    int32_t widthGroup = fixedCount;
    for (size_t j = 0; j < dataRows.size(); ++j) {
        const TTableDataRow& row = dataRows[j];
        const TCaptionParts parts = DataCaptionParts(LegendInHeader, int32_t(j), row.Title);
        THeader h;
        h.Color = ColorFromBgr(row.Color);
        h.TextColor = Qt::black;
        h.Alignment = 1;
        h.RowPosition = row.Position;
        h.IsLayout = row.Caption.contains(QLatin1String("Layout"));
        h.ValueType = DataValueType(row.Title);
        h.Settings = row.Settings;
        // With one cycle chosen, each data row gives exactly one column, even if it has fewer
        // cycles; AddRows relies on this by writing row j to column fixedCount + j.
        if (cycle >= 0) {
            h.Caption = parts.Start;
            if (Kinetic && row.CycleCount >= 2) {
                const double seconds = CycleTime(row, cycle);
                h.Caption = CycleCaption(parts, cycle, timeText(seconds), unit);
                h.CycleTime = seconds * factor;
            }
            h.DataIndex = int32_t(headers.size());
            h.WidthGroup = widthGroup++;
            headers.push_back(h);
            continue;
        }
        for (int32_t k = 0; k < row.CycleCount; ++k) {
            SetProgressPosition(box, ++position);
            // AddRows repeats this condition to advance its column counter, so both must change
            // together. With 3 well columns and cycles 1 and 3 selected of 5, the first row fills
            // columns 3 and 4 and the next starts at 5.
            if (!(selection.IsCycleSelected(k) || row.CycleCount == 1))
                continue;
            THeader column = h;
            if (row.CycleCount >= 2 && firstWithCycles) {
                const double seconds = CycleTime(*firstWithCycles, k);
                column.Caption = CycleCaption(parts, k, timeText(seconds), unit);
                column.CycleTime = (std::isnan(seconds) ? 0.0 : seconds) * factor;
            } else {
                column.Caption = parts.Start;
            }
            column.DataIndex = int32_t(headers.size());
            column.WidthGroup = widthGroup;
            headers.push_back(column);
        }
        // Cycles of one row share a width group: two rows of 3 cycles after 3 well columns give
        // group 3 to columns 3 to 5 and group 4 to columns 6 to 8.
        ++widthGroup;
    }
}

void TTableBuilder::AddRows(const std::vector<TTableDataRow>& dataRows, int32_t cycle, const TCycleSelection& selection,
    const ITablePlate& plate, int32_t fixedCount, TWells& wells, TProgressBox* box, int32_t& position, int32_t perWell)
{
    // A spectrum is one line per well whose elements are the wavelengths; otherwise there is one
    // line per data row, with an entry per cycle.
    const size_t lineCount = ShowSpectrum ? 1 : dataRows.size();
    // A negative cycle means all cycles, but a spectrum shows one at a time, so it then reads the
    // first.
    const int32_t spectrumCycle = std::max(cycle, 0);
    bool aborted = false;
    TLines lines;
    TRowContent contents;
    const TNumberFormatRec standard = InitNumberFormat(vRawData, ProcessType);
    for (int32_t r = 1; r <= PlateRows && !aborted; ++r) {
        for (int32_t c = 1; c <= PlateCols && !aborted; ++c) {
            // Both arrays are reset for each well, so without a data source, or where it leaves an
            // entry unfilled, no value of the previous well remains.
            lines.assign(lineCount, {});
            contents.assign(lineCount, CONTID_UNDEF);
            int32_t groupColorIndex = 0;
            double minValue = 0;
            double maxValue = 0;
            bool sourceDeactivated = false;
            // A table of one cycle reads that cycle's entries alone: the others would be built for nothing.
            if (DataSource && cycle >= 0 && !ShowSpectrum) {
                DataSource->GetTableCycleValues(
                    c, r, cycle, lines, groupColorIndex, contents, minValue, maxValue, sourceDeactivated);
            } else if (DataSource) {
                DataSource->GetValues(c, r, lines, groupColorIndex, contents, minValue, maxValue, sourceDeactivated,
                    ShowSpectrum, true, true, 0, 0);
            }
            bool deactivated = false;
            QString groupName;
            TContentID content = CONTID_UNDEF;
            QString contentName;
            if (!plate.GetWellLayoutInfo(r, c, deactivated, groupName, content, contentName)) {
                // The outputs are reset when the layout does not know the well, so it counts as
                // active and without content.
                deactivated = false;
                content = CONTID_UNDEF;
            }
            // Wells without content are dropped before a row is added, so row numbers in the store
            // are not well numbers, and a dropped deactivated well does not set HasDeactivated.
            if (!ShowUnusedWells && content == CONTID_UNDEF)
                continue;
            const int32_t row = wells.AddRow(r, c, !deactivated, content, groupColorIndex, standard);
            if (deactivated)
                HasDeactivated = true;
            wells.SetText(row, 0, RowIndexToLetter(r));
            wells.SetValue(row, 1, qint64(c));
            wells.SetText(row, 2, ContentKindName(content) + QLatin1Char(' ') + contentName);
            if (fixedCount == 4)
                wells.SetText(row, 3, groupName);
            int32_t x = fixedCount;
            if (ShowSpectrum) {
                // An abort keeps the rows made so far, this one included.
                const TValueArray* points = lines.empty() ? nullptr : &lines[0];
                for (int32_t k = 0; m_spectrum && k < m_spectrum->WavelengthCount(); ++k) {
                    if (points)
                        FillCell(wells, row, x + k, *points, spectrumCycle, k);
                    // The abort is polled after each wavelength. The cells of this row not yet
                    // reached stay unfilled, and both well loops stop at their next check.
                    if (box && box->Aborted()) {
                        aborted = true;
                        break;
                    }
                }
            }
            for (size_t j = 0; !ShowSpectrum && j < lineCount; ++j) {
                static const TValueArray none;
                // The data source may have changed the number of lines; a missing one is read as
                // empty, so its cells get the text for a missing value and the columns stay
                // aligned.
                const TValueArray& points = j < lines.size() ? lines[j] : none;
                if (cycle >= 0) {
                    FillCell(wells, row, fixedCount + int32_t(j), points, cycle);
                    continue;
                }
                const int32_t count = dataRows[j].CycleCount;
                for (int32_t k = 0; k < count; ++k) {
                    // The counter x moves only for columns that exist, and it runs on across the
                    // data rows instead of restarting at each.
                    if (selection.IsCycleSelected(k) || count == 1)
                        FillCell(wells, row, x++, points, k);
                }
            }
            // Each row made adds its full share, whatever number of cells it filled, in line with
            // the maximum set in BuildTable.
            position += perWell;
            SetProgressPosition(box, position);
        }
    }
}

} // namespace kivo
