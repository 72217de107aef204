#pragma once
// The controller of the data table: it binds the row model and the plate data source, chooses the cycles a rebuild
// shows, follows the chain's kinetic ranges, keeps the user's column widths, order, grouping and sorting in the
// column settings, colours and compares the cells, offers the replicate filter and writes the CSV export. It is
// the builder's grid as well: the columns in view order, the list and the display rows live here, so that the
// widget over it stays thin and everything is tested headless.

#include "engine/Ranges.h"
#include "views/ViewContracts.h"
#include "views/table/TableBuilder.h"
#include "views/table/TableCustomFilter.h"
#include "views/table/TableDisplayRows.h"
#include "views/table/TableViewState.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kivo {

class TProcessChain;

// One range checked in the interval-group box: its number (baselines negative) and the range.
struct TSelectedRange {
    int32_t ID = 0;
    TRange* Range = nullptr;
};

// One column of the view, in view order.
struct TTableViewColumn {
    THeader Header;
    bool WellColumn = false;
    bool Visible = true;
    int32_t Width = 100;
};

class TTableViewController : public ITableViewController, public IRangeCreationObserver, public ITableGridView {
public:
    TTableViewController();
    ~TTableViewController() override;
    TTableViewController(const TTableViewController&) = delete;
    TTableViewController& operator=(const TTableViewController&) = delete;

    // The chain the table shows; the engine's current chain unless set (tests).
    void SetChainSource(std::function<TProcessChain*()> source) { m_chainSource = std::move(source); }
    // The widget measures captions for the width fit; without it a caption is 7 pixels a character.
    void SetTextWidth(std::function<int32_t(const QString& text)> measure) { m_textWidth = std::move(measure); }
    // Called after the columns, the rows or the filter changed; the widget shows the controller anew.
    void SetOnChanged(std::function<void()> handler) { m_onChanged = std::move(handler); }

    // ITableFilterSettings
    QString GetFilterSettingText() const override { return m_filterState.GetFilterSettingText(); }
    void ApplyFilterSettingText(const QString& text) override;

    // ITableViewController
    void Attach(IPlateDataSource* dataSource, TRows* rows) override;
    void SetRows(TRows* rows) override { m_rows = rows; }
    void SetCycleBoxes(TTableCycleBoxes boxes) override { m_boxes = std::move(boxes); }
    void SetRowTexts(std::function<void()> refresh) override { m_rowTexts = std::move(refresh); }
    IRangeCreationObserver* GetRangeObserver() override { return this; }
    void Rebuild() override;
    // The exports and the print read the table of the current run and selection: a table left from before a change
    // of run or selection while the page was hidden is built anew first.
    void EnsureCurrentTable();
    // The layout editor's table: no chain, no column settings, no ranges; the plate's layout and the row model's
    // items over the attached data source, one cycle. Every call builds anew.
    void BuildLayoutTable(int32_t rows, int32_t columns, bool kinetic, const ITablePlate& plate);
    // What the layout editor sets again after a build: the sort keys and the column filter, by value index.
    void SetSortKeys(std::vector<TSortKey> keys);
    void SetFilter(const TTableFilter& filter);
    void CollectSelectedRanges() override;
    void UpdateIntervalGroups() override;
    void ResetIntervalGroups() override;
    void SetShowUnusedWells(bool value) override;
    bool GetShowUnusedWells() const override { return m_builder.ShowUnusedWells; }
    void SetLegendInHeader(bool value) override;
    bool GetLegendInHeader() const override { return m_builder.LegendInHeader; }
    void SetShowSpectrum(bool value) override;
    bool GetShowSpectrum() const override { return m_builder.ShowSpectrum; }
    void SetFilterEnabled(bool value) override;
    bool ColumnMoved() override;
    int32_t GetColumnRowPosition(int32_t index) const override;
    void FitColumnWidths() override;
    int32_t ExportCSV(const QString& fileName, const THeaderInfo& header, const TProcessList& processes) override;
    // The spectrum table: wavelength columns captioned by their whole wavelength, the header's spectrum line from
    // the first one's caption.
    void CopyToExcel(const TSpectrumHeaderInfo& header) override;
    // The data table after the fit result sheets of the processes: concentration texts without the run's unit,
    // the unit after "Standard Concentrations", the cycle times as a second caption row.
    void ExportToExcel(const QString& sheetName, const TProcessList& processes, const THeaderInfo& header) override;

    // IRangeCreationObserver
    bool NotifyAlways() override { return true; }
    TEvaluationProcess* GetProcess() override { return nullptr; }
    void RangeChanged(int32_t rangeNumber) override;
    void RangeDeleted(int32_t rangeNumber) override;
    void RangeRenumbered(int32_t oldNumber, int32_t newNumber) override;
    void RangeCreated(int32_t rangeNumber) override;

    // ITableGridView: what the builder works.
    void LockAndDisable() override { ++m_locked; }
    void Unlock() override { --m_locked; }
    void BeginUpdate() override { ++m_updating; }
    void EndUpdate() override;
    bool HasDataSource() const override { return m_list != nullptr; }
    void ClearDataSource() override;
    void SetDataSource(std::unique_ptr<TTableViewList> list) override;
    void RemoveColumns() override { m_columns.clear(); }
    void AddColumn(const THeader& header, bool wellColumn) override;
    bool SaveFilter() override;
    void LoadFilter() override;
    bool FilterTextEmpty() const override { return m_display.Filter().IsEmpty(); }
    void TakeUpReplicateFilter() override { m_filterState.TakeUpReplicateFilter(); }

    // The table.
    const THeaderArray& Headers() const { return m_builder.Headers; }
    const TTableViewList* List() const { return m_list.get(); }
    const TTableDisplayRows& DisplayRows() const { return m_display; }
    const std::vector<TTableViewColumn>& Columns() const { return m_columns; }
    const std::vector<TSelectedRange>& SelectedRanges() const { return m_selected; }
    bool Kinetic() const { return m_builder.Kinetic; }
    bool HasDeactivated() const { return m_builder.HasDeactivated; }
    bool GroupColumn() const { return m_builder.GroupColumn; }
    bool ReplicatesOnlyOnce() const { return m_filterState.ReplicatesOnlyOnce(); }
    bool NeedsRebuild() const { return m_builder.NeedsRebuild; }
    int32_t TextHeight() const { return m_textHeight; }
    void SetTextHeight(int32_t height) { m_textHeight = height; }
    // The well columns shown before the data columns: 3, 4 with "Group".
    int32_t FixedCount() const { return m_builder.GroupColumn ? 4 : 3; }

    // Grid queries: the style of a cell (record, view column), the sort comparison of two values of an item.
    TTableCellStyle GetContentStyle(int32_t record, int32_t column) const;
    TTableCellStyle GetCellStyle(int32_t record, int32_t valueIndex, const QString& caption) const;
    int CompareValues(const QVariant& a, const QVariant& b, int32_t item) const;
    // CycleTime and Wavelength of Headers[index]; NaN outside.
    double GetColumnTime(int32_t index) const;
    double GetColumnWavelength(int32_t index) const;
    int32_t VisibleColumnCount() const;
    // The records of the data rows in display order (group rows left out).
    std::vector<int32_t> GetDataRows() const { return m_display.DataRecords(); }

    // What the widget forwards of the user's work on the grid; view columns as in Columns().
    void HeaderClicked(int32_t column, bool addKey);
    // Groups by the column (an outer group first); only "Content" and "Group" group. An empty list ungroups.
    void GroupByColumns(const std::vector<int32_t>& columns);
    void SetGroupCollapsed(int32_t displayRow, bool collapsed);
    // Moves a view column to another place; answers whether the table must be rebuilt.
    bool MoveColumn(int32_t from, int32_t to);
    void ColumnSizeChanged(int32_t column, int32_t width);
    // The column's filter list: its distinct display texts, sorted, after the replicate entry for "Content" when
    // the plate has replicates.
    QStringList GetFilterValues(int32_t column) const;
    // A pick in the column's filter list; a null text is the list's "all" entry. The replicate entry and the
    // "all" entry of "Content" go through UserFiltering.
    void PickFilterValue(int32_t column, const QString& displayText);
    // The "(Custom...)" dialog's result for the column.
    void SetColumnFilter(int32_t column, const TColumnFilter& filter);
    // What the "(Custom...)" dialog starts with for the column: its caption on one line and its filter.
    TCustomFilterChoice CustomFilterChoice(int32_t column) const;
    // The dialog's OK: the choices become the column's filter.
    void ApplyCustomFilter(int32_t column, const TCustomFilterChoice& choice);
    void UserFiltering(const QString& value);
    // The filter line's clear button.
    void ClearFilter();
    QString FilterLineText() const { return m_filterState.FilterLineText(); }
    int32_t AutoFitColumn(int32_t column) const;

private:
    // A flag of the table's builder: a change keeps the selected ranges and rebuilds the table.
    void SetBuilderFlag(bool& flag, bool value);
    TProcessChain* Chain() const;
    bool ChainReady() const;
    void RebuildOnce();
    void Changed();
    void RefreshDisplay();
    void ApplySortAndGroupSettings();
    std::vector<TViewColumn> ViewColumns() const;
    int32_t ColumnOfCaption(const QString& caption) const;
    QString IntervalItemText(const TRange& range) const;
    // The current table's data rows in display order by the visible columns, with alignments and the wells' used
    // flags; values are left to the caller. False without a table, and after the box when there is no row or no
    // column.
    bool FillExcelBlock(TListInfo& block, std::vector<int32_t>& records, std::vector<int32_t>& items);

    TTableBuilder m_builder;
    IPlateDataSource* m_dataSource = nullptr;
    TRows* m_rows = nullptr;
    TTableCycleBoxes m_boxes;
    std::vector<TSelectedRange> m_selected;
    std::unique_ptr<TTableViewList> m_list;
    TTableDisplayRows m_display;
    TTableFilterState m_filterState {m_display};
    std::vector<TTableViewColumn> m_columns;
    std::optional<TTableFilter> m_savedFilter;
    std::function<TProcessChain*()> m_chainSource;
    std::function<int32_t(const QString&)> m_textWidth;
    std::function<void()> m_onChanged;
    std::function<void()> m_rowTexts;
    int32_t m_textHeight = 12;
    bool m_registered = false; // the settings store holds this controller's filter
    bool m_building = false; // a Rebuild runs
    bool m_rebuildAgain = false; // a Rebuild was asked for while one ran
    int32_t m_locked = 0;
    int32_t m_updating = 0;
};

} // namespace kivo
