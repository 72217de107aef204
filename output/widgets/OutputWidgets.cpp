#include "output/widgets/OutputWidgets.h"

#include "output/widgets/QtPrinterDevice.h"

namespace kivo {

void InstallOutputWidgets()
{
    InstallQtPrinterDevice();
    // The exporters, the print run and the settings dialogs are not built yet: their null factory stays. A built
    // one sets its factory here, e.g. OutputFactoryInstance().SetFactory(...).
}

} // namespace kivo
