#pragma once
// The table page of the main window: the "Only used wells" switch, moving columns (which reorders the display
// rows), the cycle box, and the Excel and CSV exports as started from the page. The table itself is the table view
// controller's.

#include "output/HeaderInfo.h"
#include "views/ViewContracts.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kivo {

class TProcessChain;
class TRows;

// The display row a moved column's row goes to: the row of the column now left of it, or, when the moved row's
// index is not smaller than that, the row of the column right of it; clamped to the visible rows. Neighbours
// without display row (key columns, none) are -1.
int32_t TableColumnMoveTarget(int32_t movedRow, int32_t leftRow, int32_t rightRow, int32_t visibleRows);

// The interval caption of the table's Excel export: no group ticked: CycleWord and the chosen cycle ("End point"
// without cycles); the first (all intervals): "All <CycleWord>s"; one other: its text; several: "Range
// <CycleWord>s".
QString TableExcelCaption(const QString& cycleWord, const QStringList& groupItems, const std::vector<bool>& checks,
    const QString& chosenCycleText);

// The CSV file of the chain in the export folder, which is created when missing: the chain's export name from the
// export pattern (an empty pattern becomes the default) and the CSV extension. Empty with *error when that name
// would leave the export folder; *name gets the name as built.
QString TableCsvExportFile(const TProcessChain& chain, QString* name = nullptr, QString* error = nullptr);

struct TTablePageHooks {
    // The header information of the current run; none without a ready chain.
    std::function<std::optional<TSpectrumHeaderInfo>()> HeaderInfo;
    // The processes of the current chain selected in the workflow tree.
    std::function<TProcessList()> SelectedProcesses;
    std::function<void(bool on)> SetHourglass;
    // RefreshTableView: recollect, interval boxes, table legend, rebuild on the table page.
    std::function<void()> RefreshTableView;
    std::function<void(int32_t from, int32_t to)> MoveDisplayRow;
    // After a display row moved: legends, tree, plate and table follow.
    std::function<void()> RefreshLegendAndViews;
    std::function<int32_t()> VisibleDisplayRows;
    // The cycle box's item kept for the next fill of the boxes.
    std::function<void(int32_t index)> StoreCycleIndex;
    std::function<void()> ShowProcessInfo;
};

class TTablePage {
public:
    static constexpr const char* CsvCaption = "Create CSV File";

    TTablePage(ITableViewController& table, TTablePageHooks hooks);

    // "Only used wells": nothing unless the controller's flag changes.
    void OnlyUsedWellsClicked(bool checked);
    bool OnlyUsedWells() const { return !m_table.GetShowUnusedWells(); }
    // A column was moved in the grid: its index and its neighbours' indexes now (-1 when none).
    void ColumnMoved(int32_t column, int32_t leftColumn, int32_t rightColumn, bool showsSpectra);
    // A cycle chosen in the box: the ranges collected again; on the table page, unless the tree is updating, the
    // choice is kept and the table rebuilt.
    void CycleChosen(int32_t index, bool treeUpdating, bool tablePageActive);
    // The CSV file of the current chain's table in the export folder; answers the file written or empty. The
    // export tells the user how it went; a name that leaves the export folder is refused with the page's error box
    // before it starts.
    QString ExportCsv(const TProcessChain* chain);
    // The Excel export: spectra are copied, otherwise exported with the caption.
    void ExportExcel(bool showsSpectra, const QString& caption);

private:
    ITableViewController& m_table;
    TTablePageHooks m_hooks;
};

} // namespace kivo
