#pragma once
// The one entry to the plate, table and protocol views for the layers above: it makes the view controllers and
// dialogs and keeps the single well details window. Until the subsystem is built the null factory answers
// (views/NullViews.h); views/widgets installs the real one at start-up (InstallViewsWidgets), tests install
// recording fakes with TScopedInstall on ViewsFactoryInstance(). The routines below are the program-wide ones.

#include "core/Manager.h"
#include "views/ViewContracts.h"

#include <memory>

namespace kivo {

class IViewsFactory {
public:
    virtual ~IViewsFactory() = default;
    virtual std::unique_ptr<IPlateViewController> CreatePlateViewController(const QString& name) = 0;
    virtual std::unique_ptr<ITableViewController> CreateTableViewController() = 0;
    virtual std::unique_ptr<IParamViewController> CreateProtocolViewController() = 0;
    virtual std::unique_ptr<IParamViewController> CreateTechParamViewController() = 0;
    virtual std::unique_ptr<IParamViewController> CreateUserParamViewController() = 0;
    virtual std::unique_ptr<IWellStatDialog> CreateWellStatDialog() = 0;
    virtual std::unique_ptr<IAddWavelengthDialog> CreateAddWavelengthDialog() = 0;
    // One help context per page of the dialog.
    virtual std::unique_ptr<IColorSettingsDialog> CreateColorSettingsDialog(const std::vector<int32_t>& helpContexts)
        = 0;
    // Replaces an open well details window by one for the well; the cycle index from 0.
    virtual void ShowWellDetails(const TWell* well, TRows* rows, const TPlate* plate, IPlateDataSource* dataSource,
        int32_t cycleCount, int32_t cycle)
        = 0;
    virtual void CloseWellDetails() = 0;
};

// Its factory makes the null factory until another one is set or installed.
TManagerInstance<IViewsFactory>& ViewsFactoryInstance();
// Never nullptr.
IViewsFactory* GetViewsFactory();

inline void ShowWellDetails(const TWell* well, TRows* rows, const TPlate* plate, IPlateDataSource* dataSource,
    int32_t cycleCount, int32_t cycle)
{
    GetViewsFactory()->ShowWellDetails(well, rows, plate, dataSource, cycleCount, cycle);
}
inline void CloseWellDetails()
{
    GetViewsFactory()->CloseWellDetails();
}

} // namespace kivo
