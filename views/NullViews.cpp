#include "views/NullViews.h"

#include "model/PlateLayout.h"

namespace kivo {

void TNullPlateViewController::Attach(IPlateDataSource* dataSource, TRows* rows)
{
    m_dataSource = dataSource;
    m_rows = rows;
    Redraw();
}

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
    m_columns = std::max(columns, 0);
    m_gridRows = std::max(rows, 0);
    Redraw();
}

void TNullPlateViewController::Redraw()
{
    if (OnRedraw)
        OnRedraw();
}

std::unique_ptr<IPlateViewController> TNullViewsFactory::CreatePlateViewController(const QString&)
{
    return std::make_unique<TNullPlateViewController>();
}

std::unique_ptr<ITableViewController> TNullViewsFactory::CreateTableViewController()
{
    return std::make_unique<TNullTableViewController>();
}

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
