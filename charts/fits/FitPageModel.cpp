/*
 * Keeps one fit results page in step with its results, without touching a control. Build takes the
 * places from a TFitPageLayout, copies them into GridStates and lets FillGrid write the texts.
 * AddECValue and RemoveECValue change the fits and the process's settings but leave the grids
 * stale, so Refresh has to follow: it counts the rows anew, lines the grids up and refills them.
 * GridStates and Results are paired by index throughout, and the table and series pointers are
 * borrowed.
 */
#include "charts/fits/FitPageModel.h"

#include "charts/fits/FitResultsExport.h"
#include "model/CurveFitInterface.h"

#include <algorithm>

namespace kivo {

// Rows may hold fewer entries than RowCount, so a caller can walk all RowCount rows and gets
// blanks past the last text. In a grid with Columns 1, column 1 is blank too.
QString TFitPageModel::TGridState::Cell(int column, int row) const
{
    if (row < 0 || row >= int(Rows.size()) || column < 0 || column >= Columns)
        return {};
    return column == 0 ? Rows[size_t(row)].Name : Rows[size_t(row)].Value;
}

TFitPageLayout TFitPageModel::Build(
    bool showGroups, const TGuiFitResArray& results, TMessTypID measType, const TFitPageLayout::TTextWidth& textWidth)
{
    Results = results;
    ShowGroups = showGroups;
    TFitPageLayout layout(results, showGroups, measType, textWidth);
    SeveralWavelengths = layout.SeveralWavelengths;
    FormulaAnchoredRight = layout.FormulaAnchoredRight;
    RowCount = layout.RowCount;
    GridStates.clear();
    for (const TFitPageLayout::TGrid& g : layout.Grids) {
        TGridState grid;
        grid.Rect = g.Rect;
        grid.Columns = g.Columns;
        grid.ColumnWidth = g.ColumnWidth;
        grid.Visible = g.Visible;
        grid.ColourLabel = g.ColourLabel;
        grid.ColourBox = g.ColourBox;
        grid.Deletable = HasDoseResponseFitObject(results[size_t(g.Result)].Table);
        grid.Series = results[size_t(g.Result)].Series;
        GridStates.push_back(grid);
    }
    WavelengthRects.clear();
    for (const TFitPageLayout::TWavelengthLabel& w : layout.WavelengthLabels)
        WavelengthRects.push_back(w.Rect);
    if (layout.HasECBox) {
        HasECBox = true;
        for (const TGuiFitResults& r : results)
            if (r.Table)
                Tables.push_back(r.Table);
    }
    // Has to come after RowCount and HasECBox are set: FillGrid cuts the texts at the first and
    // lists no delete rows without the second. Grid i takes result i here, so the layout must list
    // its grids in the order of the results.
    for (size_t i = 0; i < GridStates.size(); ++i)
        FillGrid(GridStates[i], Results[i]);
    return layout;
}

QSize TFitPageModel::SheetMinimumSize(const std::vector<std::pair<QRect, bool>>& shown) const
{
    std::vector<TFitPageExtent> controls;
    for (auto [rect, formula] : shown) {
        // The pair is a copy, so the caller's rectangle stays as it is. A formula stretched to 600
        // whose text needs 250 counts as 250; with 600 the page could not be made narrower again.
        if (formula)
            rect.setWidth(FormulaWidth);
        controls.push_back({rect, true, false});
    }
    return FitPageMinimumSize(ComputeFitWindowSize({controls}, 0, 0).PageControl);
}

bool TFitPageModel::ShowsSeries(const TChartSeries* series) const
{
    return std::any_of(
        GridStates.begin(), GridStates.end(), [series](const TGridState& grid) { return grid.Series == series; });
}

// Hidden grids get an entry too, so the colours can be looked up by grid index. An empty colourOf
// gives white for every grid.
std::vector<QColor> TFitPageModel::GridColours(const std::function<QColor(TChartSeries* series)>& colourOf) const
{
    std::vector<QColor> colours;
    for (const TGridState& grid : GridStates)
        colours.push_back(grid.Series && colourOf ? colourOf(grid.Series) : QColor(Qt::white));
    return colours;
}

// Results, RowCount and HasECBox stay, so Results can be longer than GridStates afterwards; that
// is why the loops over both test both sizes.
void TFitPageModel::Clear()
{
    GridStates.clear();
    WavelengthRects.clear();
    Tables.clear();
}

bool TFitPageModel::ECLocked() const
{
    return ProcessECValuesLocked(ProcessId);
}

void TFitPageModel::FillGrid(TGridState& grid, const TGuiFitResults& result) const
{
    grid.Rows = FitGridRows(result, RowCount);
    // Delete rows are collected after this cut, so each index in DeleteRows points at a row that
    // exists.
    if (int(grid.Rows.size()) > RowCount)
        grid.Rows.resize(size_t(std::max(0, RowCount)));
    grid.DeleteRows.clear();
    if (!HasECBox || !grid.Deletable || !grid.Visible || ECLocked())
        return;
    for (int i = 0; i < int(grid.Rows.size()); ++i)
        if (IsRemovableECName(grid.Rows[size_t(i)].Name))
            grid.DeleteRows.push_back(i);
}

bool TFitPageModel::AddECValue(int percent)
{
    if (ECLocked() || percent < 1 || percent > 99)
        return false;
    // Tables holds no null entries, as Build leaves them out; a table without a fit object is
    // passed over.
    for (IFitParameterTable* table : Tables)
        if (TCurveFitResult* fit = table->GetFitObject())
            fit->AddECValue(percent);
    AddProcessECValue(ProcessId, percent);
    return true;
}

bool TFitPageModel::RemoveECValue(const QString& name)
{
    if (!IsRemovableECName(name) || ECLocked())
        return false;
    for (size_t i = 0; i < GridStates.size() && i < Results.size(); ++i) {
        IFitParameterTable* table = Results[i].Table;
        if (!table)
            continue;
        const std::vector<TFitGridRow>& rows = GridStates[i].Rows;
        // The name is looked up in the texts as last filled, so a value just added is found in a
        // grid only after Refresh.
        const bool holds
            = std::any_of(rows.begin(), rows.end(), [&name](const TFitGridRow& row) { return row.Name == name; });
        if (TCurveFitResult* fit = holds ? table->GetFitObject() : nullptr)
            fit->RemoveECValue(name);
    }
    RemoveProcessECValue(ProcessId, name);
    return true;
}

void TFitPageModel::Refresh()
{
    RowCount = 0;
    for (const TGuiFitResults& r : Results)
        RowCount = std::max(RowCount, FitResultRowCount(r));
    std::vector<TFitGridPlace> places;
    for (const TGridState& grid : GridStates)
        places.push_back({grid.Rect, grid.ColumnWidth, {}, {}});
    // Changes the rectangles in places and answers each moved row as its old and new top, which
    // the wavelength labels need below.
    const auto moved = LineUpFitGrids(places, RowCount);
    for (size_t i = 0; i < GridStates.size(); ++i) {
        GridStates[i].Rect = places[i].Rect;
        GridStates[i].ColourLabel = places[i].ColourLabel;
        GridStates[i].ColourBox = places[i].ColourBox;
    }
    // A wavelength label stands 30 pixels below its row's top.
    for (QRect& label : WavelengthRects) {
        // The row is worked out from the label's old place before anything moves: a label at 230
        // belongs to the row at 200, and if that row goes to 260 the label goes to 290. Stopping
        // at the first match keeps a label from being moved twice.
        const int rowTop = label.top() - 30;
        for (const auto& [oldTop, newTop] : moved)
            if (oldTop == rowTop) {
                label.moveTop(newTop + 30);
                break;
            }
    }
    for (size_t i = 0; i < GridStates.size() && i < Results.size(); ++i)
        FillGrid(GridStates[i], Results[i]);
}

// Grids with tops 300, 40 and 40 give two rows, {1, 2} and {0}: rows from top to bottom, and
// within a row the order of GridStates. Hidden grids are included.
std::vector<std::vector<size_t>> TFitPageModel::GridRows() const
{
    std::vector<int> tops;
    for (const TGridState& grid : GridStates)
        if (std::find(tops.begin(), tops.end(), grid.Rect.top()) == tops.end())
            tops.push_back(grid.Rect.top());
    std::sort(tops.begin(), tops.end());
    std::vector<std::vector<size_t>> rows(tops.size());
    for (size_t row = 0; row < tops.size(); ++row)
        for (size_t i = 0; i < GridStates.size(); ++i)
            if (GridStates[i].Rect.top() == tops[row])
                rows[row].push_back(i);
    return rows;
}

} // namespace kivo
