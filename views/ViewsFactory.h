#pragma once
// The one entry to the plate, table and protocol views for the layers above: it makes the view controllers and
// dialogs and keeps the single well details window. It is the registry's Views slot, filled by InstallViewsWidgets;
// without widgets the headless factory answers (views/HeadlessViews.h); tests put recording fakes in front with
// TScopedGuiSlot on Gui().Views. The routines below are the program-wide ones.

#include "core/Manager.h"
#include "core/widgets/GuiRegistry.h"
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
