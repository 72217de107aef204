/*
 * Keeps the state of a plate view without drawing anything, and makes the view objects for a run
 * without widgets. Attach, SetPlate and SetGridSize store their input and end in Redraw, which
 * hands over to the OnRedraw callback. Selected and marked cells are two separate lists searched
 * by one helper; changing them does not call Redraw. The factory methods return a new object on
 * each call, owned by the caller.
 */
#include "views/HeadlessViews.h"

#include "model/PlateLayout.h"
#include "views/table/TableViewController.h"

namespace kivo {

// Both pointers are set before Redraw, so a callback that reads them back sees the new pair.
void THeadlessPlateViewController::Attach(IPlateDataSource* dataSource, TRows* rows)
{
    m_dataSource = dataSource;
    m_rows = rows;
    Redraw();
}

// The zeros are placeholders: fromPlate makes SetGridSize read the size from the plate. A null
// plate gives a 0 by 0 grid.
void THeadlessPlateViewController::SetPlate(const TPlate* plate)
{
    m_plate = plate;
    SetGridSize(0, 0, true);
}

// With fromPlate the two numbers passed in are ignored. The stored plate is read again on each
// such call, so it must still be alive then.
void THeadlessPlateViewController::SetGridSize(int32_t columns, int32_t rows, bool fromPlate)
{
    if (fromPlate) {
        columns = m_plate ? m_plate->ColumnCount() : 0;
        rows = m_plate ? m_plate->RowCount() : 0;
    }
    // A negative size becomes 0, so -3 columns are kept as 0.
    m_columns = std::max(columns, 0);
    m_gridRows = std::max(rows, 0);
    Redraw();
}

void THeadlessPlateViewController::Redraw()
{
    // Calling an empty std::function throws, so a view without a listener skips the call.
    if (OnRedraw)
        OnRedraw();
}

namespace {
// Linear search by row and column; -1 means the cell is not in the list.
int32_t IndexOf(const TCellArray& cells, int32_t row, int32_t col)
{
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].Row == row && cells[i].Col == col)
            return int32_t(i);
    return -1;
}
} // namespace

int32_t THeadlessPlateViewController::FindSelectedCell(int32_t row, int32_t col) const
{
    return IndexOf(m_selected, row, col);
}

int32_t THeadlessPlateViewController::FindMarkedCell(int32_t row, int32_t col) const
{
    return IndexOf(m_marked, row, col);
}

// Adding to the selection also takes the cell out of the marked list. Marking (2, 3) and then
// selecting it leaves it in m_selected only. A cell already in the target list is not added twice.
void THeadlessPlateViewController::SelectCell(int32_t row, int32_t col, bool addToSelection)
{
    TCellArray& cells = addToSelection ? m_selected : m_marked;
    if (IndexOf(cells, row, col) < 0)
        cells.push_back(TCell {row, col});
    if (addToSelection) {
        const int32_t marked = IndexOf(m_marked, row, col);
        if (marked >= 0)
            m_marked.erase(m_marked.begin() + marked);
    }
}

void THeadlessPlateViewController::UnselectCell(int32_t row, int32_t col, bool removeFromSelection)
{
    TCellArray& cells = removeFromSelection ? m_selected : m_marked;
    const int32_t index = IndexOf(cells, row, col);
    if (index >= 0)
        cells.erase(cells.begin() + index);
}

void THeadlessPlateViewController::ClearSelection(bool)
{
    m_selected.clear();
    m_marked.clear();
}

// The bounds are inclusive: with rows 1 to 2 and columns 1 to 3, cell (2, 3) stays and (3, 1)
// goes. Selected cells are not touched.
void THeadlessPlateViewController::UnmarkCellsOutsideRange(
    int32_t topRow, int32_t bottomRow, int32_t leftCol, int32_t rightCol)
{
    std::erase_if(m_marked,
        [&](const TCell& c) { return c.Row < topRow || c.Row > bottomRow || c.Col < leftCol || c.Col > rightCol; });
}

std::unique_ptr<IPlateViewController> THeadlessViewsFactory::CreatePlateViewController(const QString&)
{
    return std::make_unique<THeadlessPlateViewController>();
}

// The table controller is the full one, not a stub.
std::unique_ptr<ITableViewController> THeadlessViewsFactory::CreateTableViewController()
{
    return std::make_unique<TTableViewController>();
}

std::unique_ptr<IParamViewController> THeadlessViewsFactory::CreateProtocolViewController()
{
    return std::make_unique<THeadlessParamViewController>();
}

std::unique_ptr<IParamViewController> THeadlessViewsFactory::CreateTechParamViewController()
{
    return std::make_unique<THeadlessParamViewController>();
}

std::unique_ptr<IParamViewController> THeadlessViewsFactory::CreateUserParamViewController()
{
    return std::make_unique<THeadlessParamViewController>();
}

std::unique_ptr<IWellStatDialog> THeadlessViewsFactory::CreateWellStatDialog()
{
    return std::make_unique<THeadlessWellStatDialog>();
}

std::unique_ptr<IAddWavelengthDialog> THeadlessViewsFactory::CreateAddWavelengthDialog()
{
    return std::make_unique<THeadlessAddWavelengthDialog>();
}

std::unique_ptr<IColorSettingsDialog> THeadlessViewsFactory::CreateColorSettingsDialog(const std::vector<int32_t>&)
{
    return std::make_unique<THeadlessColorSettingsDialog>();
}

IViewsFactory* GetViewsFactory()
{
    return Gui().Views.GetOr<THeadlessViewsFactory>();
}

} // namespace kivo
