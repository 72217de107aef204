#include "settings/widgets/SettingsWidgets.h"

namespace kivo {

void InstallSettingsWidgets()
{
    // Nothing is built yet: the null factory stays. A built part sets its factory here, e.g.
    // SettingsFactoryInstance().SetFactory(...).
}

} // namespace kivo
