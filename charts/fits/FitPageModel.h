#pragma once
// One page of the fit results window without its widgets: the results it shows, the places and texts of its
// parameter grids, the wavelength labels that follow the grids, and the ECx values added to and removed from its
// calculation. The page in charts/widgets makes the controls from the layout Build answers and applies what the
// model holds after each change.

#include "charts/ChartContracts.h"
#include "charts/FitPageLayout.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace kivo {

class TFitPageModel {
public:
    // One parameter grid as the page shows it.
    struct TGridState {
        QRect Rect;
        int Columns = 2; // 1 for a failed result
        int ColumnWidth = 0;
        bool Visible = true;
        QRect ColourLabel; // "Curve Color:"
        QRect ColourBox;
        // A dose-response fit: its removable ECx rows carry delete buttons.
        bool Deletable = false;
        // The rows' texts, at most RowCount of them; the other cells are blank.
        std::vector<TFitGridRow> Rows;
        // Rows that carry a delete button.
        std::vector<int> DeleteRows;
        // The fitted curve whose colour the grid's box shows; none: the page's background.
        TChartSeries* Series = nullptr;

        // The text of a cell as the grid shows it.
        QString Cell(int column, int row) const;
    };

    explicit TFitPageModel(int32_t processId)
        : ProcessId(processId)
    { }

    // Lays the page out for the results and fills its grids; the layout says which controls to make.
    TFitPageLayout Build(bool showGroups, const TGuiFitResArray& results, TMessTypID measType,
        const TFitPageLayout::TTextWidth& textWidth = {});
    // Forgets the grids and tables (the page's controls went).
    void Clear();

    // A signed run keeps its ECx values: no entry, no delete button.
    bool ECLocked() const;
    // The entered percent to every dose-response fit and to the process's fit settings; false (nothing changed)
    // when the run is signed or the percent is not from 1 to 99. The grids are to be refreshed after true.
    bool AddECValue(int percent);
    // The named ECx row leaves the fits whose grids hold it and the process's fit settings; false (nothing
    // changed) for a name that may not be removed or on a signed run.
    bool RemoveECValue(const QString& name);
    // Every grid as high as the largest result, the rows of grids lined up below each other, the wavelength labels
    // after their rows, the texts filled again.
    void Refresh();

    // The rows of grids (distinct tops, ascending) and, for each, the grids in it.
    std::vector<std::vector<size_t>> GridRows() const;
    // The least size of the page's sheet that keeps room for the controls it shows (rectangles in the sheet, true
    // for the formula): the formula counts with the width its text needs, not the width it grew to with the page.
    QSize SheetMinimumSize(const std::vector<std::pair<QRect, bool>>& shown) const;
    // A grid of the page shows the curve.
    bool ShowsSeries(const TChartSeries* series) const;
    // The colour of each grid's curve as colourOf gives it; white for a grid without a curve.
    std::vector<QColor> GridColours(const std::function<QColor(TChartSeries* series)>& colourOf) const;

    int32_t ProcessId;
    TGuiFitResArray Results;
    bool ShowGroups = true;
    bool SeveralWavelengths = false;
    bool FormulaAnchoredRight = false;
    int FormulaWidth = 0; // what the formula's text needs
    int RowCount = 0;
    // The page has its ECx box (made by the first build that needed it; it stays).
    bool HasECBox = false;
    std::vector<IFitParameterTable*> Tables;
    std::vector<TGridState> GridStates;
    std::vector<QRect> WavelengthRects;

private:
    void FillGrid(TGridState& grid, const TGuiFitResults& result) const;
};

} // namespace kivo
