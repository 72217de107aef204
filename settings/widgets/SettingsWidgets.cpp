#include "settings/widgets/SettingsWidgets.h"

#include "settings/layouts/LayoutManager.h"
#include "settings/widgets/ChangeLayoutDialog.h"
#include "settings/widgets/ManageLayoutDialog.h"
#include "settings/widgets/MicroplateViewWindow.h"
#include "settings/widgets/TemplateDialogs.h"

namespace kivo {

void InstallSettingsWidgets()
{
    // The layout manager opens the real layout editor and layout dialogs.
    InstallLayoutEditor();
    InstallLayoutDialogs();
    InstallMicroplateView();
    // The template commands open the real template windows.
    InstallTemplateWindows();
}

} // namespace kivo
