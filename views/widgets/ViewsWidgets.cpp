#include "views/widgets/ViewsWidgets.h"

namespace kivo {

void InstallViewsWidgets()
{
    // Nothing of the views is built yet: the null factory and the placeholder pages stay. A built view sets its
    // factory here, e.g. ViewsFactoryInstance().SetFactory(...), ViewPagesInstance().SetFactory(...).
}

} // namespace kivo
