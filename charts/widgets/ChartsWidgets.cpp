#include "charts/widgets/ChartsWidgets.h"

namespace kivo {

void InstallChartsWidgets()
{
    // Nothing is built yet: the null factory stays. A built part sets its factory here, e.g.
    // ChartsFactoryInstance().SetFactory(...).
}

} // namespace kivo
