#include "output/widgets/OutputWidgets.h"

namespace kivo {

void InstallOutputWidgets()
{
    // Nothing is built yet: the null factory stays. A built part sets its factory here, e.g.
    // OutputFactoryInstance().SetFactory(...).
}

} // namespace kivo
