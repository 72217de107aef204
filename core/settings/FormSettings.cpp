/*
 * Holds the slot for the installed settings store in a function-local static, which is created on
 * first use.
 */
#include "core/settings/FormSettings.h"

namespace kivo {

TManagerInstance<IFormSettings>& FormSettingsInstance()
{
    static TManagerInstance<IFormSettings> instance;
    return instance;
}

IFormSettings* GetFormSettings()
{
    return FormSettingsInstance().Get();
}

} // namespace kivo
