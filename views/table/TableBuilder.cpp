#include "views/table/TableBuilder.h"

#include "core/StringUtils.h"
#include "views/plate/PlateViewDefs.h"
#include "views/plate/WellViewController.h"

#include <QScopeGuard>

#include <cmath>

namespace kivo {

namespace {

bool HasCycleData(const TTableDataRow& row)
{
    return !row.CycleTimes.empty();
}

double CycleTime(const TTableDataRow& row, int32_t cycle)
{
    if (cycle < 0 || cycle >= int32_t(row.CycleTimes.size()))
        return std::numeric_limits<double>::quiet_NaN();
    return row.CycleTimes[size_t(cycle)];
}

// A data or text column's value type: texts for good/bad results and sample IDs, else floating point.
uint8_t DataValueType(const QString& title)
{
    return title.contains(QLatin1String("good / bad")) || title.contains(QLatin1String("Sample IDs")) ? cvtText
                                                                                                      : cvtFloat;
}

// Fills a cell from point index of a line: a number as it is, anything else as the text the plate shows.
void FillCell(TWells& wells, int32_t row, int32_t column, const TValueArray& points, int32_t index)
{
    const bool exists
        = index >= 0 && index < int32_t(points.size()) && !points[size_t(index)].empty() && points[size_t(index)][0];
    const TValue* v = exists ? points[size_t(index)][0].get() : nullptr;
    const QVariant& value = v ? v->Value : QVariant();
    const bool number = v && VariantIsNumber(value) && !std::isnan(value.toDouble());
    if (number) {
        wells.SetNumber(row, column, value.toDouble());
        wells.SetUsed(row, column, v->Used);
        wells.SetFormat(row, column, v->NumberFormat);
        wells.SetColor(row, column, v->Color);
        return;
    }
    quint32 color = NoCellColor;
    QString text;
    try {
        GetValueText(index, points, color, text);
    } catch (...) {
        text.clear();
    }
    wells.SetText(row, column, text);
    wells.SetColor(row, column, color);
    if (v) {
        wells.SetUsed(row, column, v->Used);
        wells.SetFormat(row, column, v->NumberFormat);
    }
}

} // namespace

void TTableBuilder::BuildTable(int32_t cycle, const ITablePlate& plate, bool layoutMode)
{
    if (!NeedsRebuild || !Grid)
        return;
    GroupColumn = plate.GroupCount() >= 2;
    HasDeactivated = false;
    const int32_t fixedCount = GroupColumn ? 4 : 3;
    if (DataRows.empty()) {
        Grid->ClearDataSource();
        Grid->RemoveColumns();
        return;
    }
    if (!layoutMode && ChainReady && !ChainReady())
        return;

    Grid->LockAndDisable();
    if (DataSource)
        DataSource->IgnoreSelMode(true);
    const bool filterSaved = Grid->SaveFilter();
    // Whether the build completes or fails, the grid comes back usable and the next rebuild starts afresh.
    const auto restore = qScopeGuard([&] {
        if (filterSaved)
            Grid->LoadFilter();
        NeedsRebuild = false;
        Grid->Unlock();
        if (DataSource)
            DataSource->IgnoreSelMode(false);
    });
    if (Grid->HasDataSource())
        return;

    Grid->BeginUpdate();
    bool updating = true;
    const auto endUpdate = qScopeGuard([&] {
        if (updating)
            Grid->EndUpdate();
    });
    Grid->RemoveColumns();
    Headers = WellHeaders(GroupColumn, layoutMode, FixedColor);
    if (layoutMode) {
        for (TTableDataRow& row : DataRows)
            row.Settings = nullptr;
    }
    const TCycleSelection selection {cycle, SelectedRanges};
    addDataColumns(cycle, selection, fixedCount);

    TWells wells(int32_t(Headers.size()));
    addRows(cycle, selection, plate, fixedCount, wells);

    for (const int32_t index : WellColumnOrder(Headers, fixedCount))
        Grid->AddColumn(Headers[size_t(index)], true);
    for (size_t i = size_t(fixedCount); i < Headers.size(); ++i)
        Grid->AddColumn(Headers[i], false);
    // The data columns' stored positions are their places in the view.
    for (size_t i = size_t(fixedCount); i < Headers.size(); ++i) {
        if (Headers[i].Settings)
            Headers[i].Settings->Position = int32_t(i);
    }
    Grid->SetDataSource(std::make_unique<TTableViewList>(std::move(wells), Headers, ProcessType));
    if (cycle >= 0)
        Grid->FitColumnWidths();
    if (ReplicatesOnlyOnce && Grid->FilterTextEmpty())
        Grid->TakeUpReplicateFilter();
    updating = false;
    Grid->EndUpdate();
}

void TTableBuilder::addDataColumns(int32_t cycle, const TCycleSelection& selection, int32_t fixedCount)
{
    double factor = 1;
    TValueClass timeClass = vCycleTimeS;
    QString longUnit;
    QString unit;
    ChooseTimeUnit(MessType, AdvancedMode, TotalTime, factor, timeClass, longUnit, unit);
    const TNumberFormatRec timeFormat = InitNumberFormat(timeClass, ProcessType);
    const auto timeText = [&](double seconds) {
        return FormatValue(std::isnan(seconds) ? 0.0 : seconds * factor, timeFormat, true, ProcessType);
    };
    const TTableDataRow* firstWithCycles = nullptr;
    for (const TTableDataRow& row : DataRows) {
        if (HasCycleData(row)) {
            firstWithCycles = &row;
            break;
        }
    }

    int32_t widthGroup = fixedCount;
    for (size_t j = 0; j < DataRows.size(); ++j) {
        const TTableDataRow& row = DataRows[j];
        const TCaptionParts parts = DataCaptionParts(LegendInHeader, int32_t(j), row.Title);
        THeader h;
        h.Color = ColorFromBgr(row.Color);
        h.TextColor = Qt::black;
        h.Alignment = 1;
        h.RowPosition = row.Position;
        h.IsLayout = row.Caption.contains(QLatin1String("Layout"));
        h.ValueType = DataValueType(row.Title);
        h.Settings = row.Settings;
        if (cycle >= 0) {
            h.Caption = parts.Start;
            if (Kinetic && row.CycleCount >= 2) {
                const double seconds = CycleTime(row, cycle);
                h.Caption = CycleCaption(parts, cycle, timeText(seconds), unit);
                h.CycleTime = seconds * factor;
            }
            h.DataIndex = int32_t(Headers.size());
            h.WidthGroup = widthGroup++;
            Headers.push_back(h);
            continue;
        }
        for (int32_t k = 0; k < row.CycleCount; ++k) {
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
            column.DataIndex = int32_t(Headers.size());
            column.WidthGroup = widthGroup;
            Headers.push_back(column);
        }
        ++widthGroup;
    }
}

void TTableBuilder::addRows(
    int32_t cycle, const TCycleSelection& selection, const ITablePlate& plate, int32_t fixedCount, TWells& wells)
{
    const auto lineCount = DataRows.size();
    TLines lines;
    TRowContent contents;
    const TNumberFormatRec standard = InitNumberFormat(vRawData, ProcessType);
    for (int32_t r = 1; r <= PlateRows; ++r) {
        for (int32_t c = 1; c <= PlateCols; ++c) {
            lines.assign(lineCount, {});
            contents.assign(lineCount, CONTID_UNDEF);
            int32_t groupColorIndex = 0;
            double minValue = 0;
            double maxValue = 0;
            bool sourceDeactivated = false;
            if (DataSource) {
                DataSource->GetValues(c, r, lines, groupColorIndex, contents, minValue, maxValue, sourceDeactivated,
                    false, true, true, 0, 0);
            }
            bool deactivated = false;
            QString groupName;
            TContentID content = CONTID_UNDEF;
            QString contentName;
            if (!plate.GetWellLayoutInfo(r, c, deactivated, groupName, content, contentName)) {
                deactivated = false;
                content = CONTID_UNDEF;
            }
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
            for (size_t j = 0; j < lineCount; ++j) {
                static const TValueArray none;
                const TValueArray& points = j < lines.size() ? lines[j] : none;
                if (cycle >= 0) {
                    FillCell(wells, row, fixedCount + int32_t(j), points, cycle);
                    continue;
                }
                const int32_t count = DataRows[j].CycleCount;
                for (int32_t k = 0; k < count; ++k) {
                    if (selection.IsCycleSelected(k) || count == 1)
                        FillCell(wells, row, x++, points, k);
                }
            }
        }
    }
}

} // namespace kivo
