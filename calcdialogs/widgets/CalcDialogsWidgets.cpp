#include "calcdialogs/widgets/CalcDialogsWidgets.h"

namespace kivo {

void InstallCalcDialogsWidgets()
{
    // Nothing is built yet: the null factory stays. A built part sets its factory here, e.g.
    // CalcDialogsFactoryInstance().SetFactory(...).
}

} // namespace kivo
