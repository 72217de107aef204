/*
 * Runs each GUI folder's installer in turn, output, views, charts, calculation dialogs and
 * settings, then the screen fit last, and keeps no state itself.
 */
#include "app/widgets/GuiWidgets.h"

#include "calcdialogs/widgets/CalcDialogsWidgets.h"
#include "charts/widgets/ChartsWidgets.h"
#include "core/widgets/ScreenFit.h"
#include "output/widgets/OutputWidgets.h"
#include "settings/widgets/SettingsWidgets.h"
#include "views/widgets/ViewsWidgets.h"

namespace kivo {

void InstallGuiWidgets()
{
    InstallOutputWidgets();
    InstallViewsWidgets();
    InstallChartsWidgets();
    InstallCalcDialogsWidgets();
    InstallSettingsWidgets();
    InstallScreenFit();
}

} // namespace kivo
