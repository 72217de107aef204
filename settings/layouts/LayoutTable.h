#pragma once
// The layout editor's table of concentrations, dilutions and sample IDs: one row per well with a content, the
// values typed into cells, copied to the replicates of a content and generated as series by the auto fill. Every
// edit goes into the layout manager's current layout (read again at each call). The dialog shows the rows in a grid
// and forwards its events here.

#include "core/Enumerations.h"
#include "views/ViewContracts.h"
#include "views/table/TableViewController.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kivo {

class TLayoutManager;
class TLayoutContainer;

enum class TTableFillKind { SampleIDs, Concentrations, Dilutions, Unit };

// A cell's text as shown; a value the table wrote itself keeps its full number beside the rounded text.
struct TLayoutTableCell {
    QString Text;
    bool Editable = false;
    bool HasNumber = false;
    double Number = 0;
};

struct TLayoutTableRow {
    int32_t Row = 0; // 0-based well position
    int32_t Column = 0;
    QString Content;
    QString Group;
    TContentID Kind = CONTID_UNDEF;
    TLayoutTableCell Values[3]; // concentration, dilution, sample ID
};

// The series of an auto fill: mode 0 multiplies by the step, 1 adds it, 2 subtracts it.
double NextSeriesValue(double value, double step, int mode);
// The cell texts of the data source for one well: the value formats and editable flags by content kind.
TLayoutTableCell ConcentrationCell(TContentID kind, double concentration);
TLayoutTableCell DilutionCell(TContentID kind, double dilution);
QString FormatConcentration(double value);
QString FormatDilution(double value);

// The table's data source: per well of the manager's current layout (read again at each call) its concentration,
// dilution and sample ID as three lines, each one value marked editable or not.
class TTableDataController : public IPlateDataSource {
public:
    explicit TTableDataController(TLayoutManager& manager)
        : m_manager(manager)
    { }
    // col and row 1-based; the well's content kind in every element of rowContent, its group number, at most three
    // lines. False without a layout or an entry at the position.
    bool GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex, TRowContent& rowContent,
        double& minValue, double& maxValue, bool& deactivated, bool spectrumMode, bool withUnits, bool useSelMode,
        uint8_t selMode, int32_t plateIndex) override;
    std::optional<QStringList> GetWellInfos(int32_t, int32_t, int32_t) override { return std::nullopt; }
    void IgnoreSelMode(bool) override { }
    void SetValue(TWellScanningValue*, TStatCalc) override { }

private:
    TLayoutManager& m_manager;
};

class TLayoutTable {
public:
    explicit TLayoutTable(TLayoutManager& manager);
    // The editor's undo copy (it stores the editor's settings with the layout first).
    void SetPushUndo(std::function<void()> pushUndo) { m_pushUndo = std::move(pushUndo); }
    // The grid's controller: the table of the current layout in layout mode over the manager's row model. Its
    // records are the rows here (the wells with a content in plate order); its value indexes are the columns.
    TTableViewController& View() { return m_view; }

    // Rebuilds the rows and the grid from the current layout, keeping the focused column and the
    // grid's filter and sort order (found again by caption when the group column comes or goes).
    void Refresh();
    int RowCount() const { return int(m_rows.size()); }
    const TLayoutTableRow& RowAt(int row) const { return m_rows[size_t(row)]; }
    bool HasGroupColumn() const { return m_groups; }
    int ColumnCount() const { return FirstDataColumn() + 3; }
    int FirstDataColumn() const { return m_groups ? 4 : 3; }
    QStringList Captions() const;
    QString CellText(int row, int column) const;
    bool IsDataColumn(int column) const { return column >= FirstDataColumn() && column < ColumnCount(); }

    // ---- selection: rows in the order they were selected (the grid's order for a drag), one focused data column
    const std::vector<int>& SelectedRows() const { return m_selectedRows; }
    void SelectRows(std::vector<int> rows) { m_selectedRows = std::move(rows); }
    int FocusedColumn() const { return m_focusedColumn; }
    // The columns the grid has selected; a selection never spans two columns. Returns the ones kept.
    std::vector<int> SelectionChanged(const std::vector<int>& columns);

    // ---- grid events
    bool CanEdit(int row, int column) const;
    QString InitEditValue(int row, int column) const;
    // A cell was changed: the value goes to the well and to the replicates of its content.
    void CellChanged(int row, int column, const QString& text);
    // Delete empties the selected cells of the focused column.
    void DeletePressed();
    void MouseDown(int row);
    // Left button without modifiers; true when the auto fill ran. Upwards is by the grid's order of the rows.
    bool MouseUp(int row);
    // Selects the column and every row the grid shows.
    void HeaderClick(int column);
    // True when values were written.
    bool AutoFillColumn(int column, bool keepValues, bool pushUndo);
    // After a content change in the grid: every replicate takes the first row's value of its content.
    void PropagateValues();

    // ---- the auto fill boxes and the unit (stored with the layout)
    QString ConcStartText() const;
    QString ConcStepText() const;
    QString DilStartText() const;
    QString DilStepText() const;
    // A refused text (no number or outside the limits) changes nothing and returns false.
    bool SetConcStart(const QString& text);
    bool SetConcStep(const QString& text);
    bool SetDilStart(const QString& text);
    bool SetDilStep(const QString& text);
    void SetConcFillMode(int mode);
    void SetDilFillMode(int mode);
    int ConcFillMode() const;
    int DilFillMode() const;
    QString Unit() const;
    void SetUnit(const QString& text);

private:
    TLayoutContainer* Layout() const;
    // The rows from the current layout in plate order, as the grid's records.
    void ReadRows();
    // The grid built anew for the current layout with the filter and sort order it had.
    void RebuildView();
    // After an edit: rows and grid show the layout again; the selection and the focused column stay.
    void ShowEdit();
    bool AutoFill(int column, bool keepValues, bool pushUndo);
    // The place of the row in the grid's order; the row itself without a grid.
    int DisplayPosition(int row) const;
    QString RowKey(int row) const;
    // The rows with the same key get the row's cell value; the row itself comes first.
    std::vector<int> CollectReplicateCells(int row, int column);
    void Fill(TTableFillKind kind, int column, const std::vector<int>& rows);
    void SetCell(int row, int column, const QString& text);
    void SetCellNumber(int row, int column, double value);
    // The replicate's cell takes the value, keeping its own editable flag.
    void CopyCell(const TLayoutTableCell& source, int row, int column);
    TLayoutTableCell& Cell(int row, int column) { return m_rows[size_t(row)].Values[column - FirstDataColumn()]; }
    TTableFillKind KindOf(int column) const;

    TLayoutManager& m_manager;
    TTableDataController m_data {m_manager};
    TTableViewController m_view;
    std::function<void()> m_pushUndo;
    std::vector<TLayoutTableRow> m_rows;
    bool m_groups = false;
    std::vector<int> m_selectedRows;
    int m_focusedColumn = -1;
    int m_pressedRow = -1;
    bool m_headerClicked = false;
    bool m_upwards = false;
};

} // namespace kivo
