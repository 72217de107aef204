#include "views/NullViews.h"

#include "model/PlateLayout.h"
#include "views/table/TableViewController.h"

namespace kivo {

void TNullPlateViewController::Attach(IPlateDataSource* dataSource, TRows* rows)
{
    m_dataSource = dataSource;
    m_rows = rows;
    Redraw();
}

// Stores the plate first, because SetGridSize reads it. A plate of 12 columns and 8 rows gives a
// grid of 12 by 8; null gives 0 by 0.
void TNullPlateViewController::SetPlate(const TPlate* plate)
{
    m_plate = plate;
    SetGridSize(0, 0, true);
}

void TNullPlateViewController::SetGridSize(int32_t columns, int32_t rows, bool fromPlate)
{
    if (fromPlate) {
        columns = m_plate ? m_plate->ColumnCount() : 0;
        rows = m_plate ? m_plate->RowCount() : 0;
    }
    // Both sizes are cut off at 0 and stored before Redraw, so the callback never sees a negative
    // or half-updated grid.
    m_columns = std::max(columns, 0);
    m_gridRows = std::max(rows, 0);
    Redraw();
}

void TNullPlateViewController::Redraw()
{
    // The callback is optional; without one the new state is just kept.
    if (OnRedraw)
        OnRedraw();
}

namespace {
// Gives the position of the first match, or -1, which the callers test before they erase.
int32_t IndexOf(const TCellArray& cells, int32_t row, int32_t col)
{
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].Row == row && cells[i].Col == col)
            return int32_t(i);
    return -1;
}
} // namespace

int32_t TNullPlateViewController::FindSelectedCell(int32_t row, int32_t col) const
{
    return IndexOf(m_selected, row, col);
}

int32_t TNullPlateViewController::FindMarkedCell(int32_t row, int32_t col) const
{
    return IndexOf(m_marked, row, col);
}

// The flag picks the list: true selects, false only marks. Repeating a call changes nothing.
void TNullPlateViewController::SelectCell(int32_t row, int32_t col, bool addToSelection)
{
    TCellArray& cells = addToSelection ? m_selected : m_marked;
    if (IndexOf(cells, row, col) < 0)
        cells.push_back(TCell {row, col});
    // A cell that becomes selected stops being marked, so ending a drag by selecting its cells
    // empties them from the marked list one by one.
    if (addToSelection) {
        const int32_t marked = IndexOf(m_marked, row, col);
        if (marked >= 0)
            m_marked.erase(m_marked.begin() + marked);
    }
}

// Touches only the list the flag names; a cell that is not in it is ignored.
void TNullPlateViewController::UnselectCell(int32_t row, int32_t col, bool removeFromSelection)
{
    TCellArray& cells = removeFromSelection ? m_selected : m_marked;
    const int32_t index = IndexOf(cells, row, col);
    if (index >= 0)
        cells.erase(cells.begin() + index);
}

void TNullPlateViewController::ClearSelection(bool)
{
    m_selected.clear();
    m_marked.clear();
}

// Shrinks the marked cells to a rectangle whose edges belong to it. It adds none, so a growing
// rectangle needs SelectCell for the new cells.
void TNullPlateViewController::UnmarkCellsOutsideRange(
    int32_t topRow, int32_t bottomRow, int32_t leftCol, int32_t rightCol)
{
    std::erase_if(m_marked,
        [&](const TCell& c) { return c.Row < topRow || c.Row > bottomRow || c.Col < leftCol || c.Col > rightCol; });
}

std::unique_ptr<IPlateViewController> TNullViewsFactory::CreatePlateViewController(const QString&)
{
    return std::make_unique<TNullPlateViewController>();
}

std::unique_ptr<ITableViewController> TNullViewsFactory::CreateTableViewController()
{
    return std::make_unique<TTableViewController>();
}

// The three parameter views share one class but are separate objects.
std::unique_ptr<IParamViewController> TNullViewsFactory::CreateProtocolViewController()
{
    return std::make_unique<TNullParamViewController>();
}

std::unique_ptr<IParamViewController> TNullViewsFactory::CreateTechParamViewController()
{
    return std::make_unique<TNullParamViewController>();
}

std::unique_ptr<IParamViewController> TNullViewsFactory::CreateUserParamViewController()
{
    return std::make_unique<TNullParamViewController>();
}

std::unique_ptr<IWellStatDialog> TNullViewsFactory::CreateWellStatDialog()
{
    return std::make_unique<TNullWellStatDialog>();
}

std::unique_ptr<IAddWavelengthDialog> TNullViewsFactory::CreateAddWavelengthDialog()
{
    return std::make_unique<TNullAddWavelengthDialog>();
}

std::unique_ptr<IColorSettingsDialog> TNullViewsFactory::CreateColorSettingsDialog(const std::vector<int32_t>&)
{
    return std::make_unique<TNullColorSettingsDialog>();
}

// The static is built on the first call, so it does not depend on the order in which globals of
// other source files are set up. The lambda tells the holder how to make the default factory.
// Returning a reference lets all callers work on the same holder.
TManagerInstance<IViewsFactory>& ViewsFactoryInstance()
{
    static TManagerInstance<IViewsFactory> instance([] { return std::make_unique<TNullViewsFactory>(); });
    return instance;
}

IViewsFactory* GetViewsFactory()
{
    return ViewsFactoryInstance().Get();
}

} // namespace kivo
