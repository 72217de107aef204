#pragma once
// The axis and curves settings dialogs as the curve controllers reach them: the program has one of each, shared
// by all charts and given the controller that opens it. The hook is the registry's ChartDialogs slot, filled by
// InstallChartsWidgets; without windows a hook that does nothing answers; tests put a recording one in front with
// TScopedGuiSlot on Gui().ChartDialogs.

#include "core/Manager.h"
#include "core/widgets/GuiRegistry.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace kivo {

class IChartCurveController;
class TAxisReference;

// What the axis dialog shows when a controller opens it.
struct TAxisDialogRequest {
    QString Caption = QStringLiteral("Axis settings");
    // One entry per vertical axis, in band order: "Left Axis (1)" ...
    QStringList AxisEntries;
    // The horizontal page (a clicked x axis), else the vertical page with AxisIndex chosen (-1: the first).
    bool HorizontalPage = false;
    int32_t AxisIndex = -1;
};

class IChartDialogHook {
public:
    virtual ~IChartDialogHook() = default;
    // The one axis dialog, created on first use or given this controller; onLoadAxisData(id) is its load event.
    virtual void ShowAxisSettingsDialog(IChartCurveController* controller, const TAxisDialogRequest& request,
        std::function<void(int32_t id)> onLoadAxisData)
        = 0;
    // The one curves dialog ("Curves settings"), with its legend editor when editLegend.
    virtual void ShowCurvesSettingsDialog(IChartCurveController* controller, bool editLegend) = 0;
    // Closes both when open.
    virtual void CloseChartDialogs() = 0;
    // The controller's axes were recreated: an open axis dialog of it lets go of the old ones.
    virtual void ResetAxisDialog(IChartCurveController* controller) = 0;
    // The axis dialog shows that axis (its load event answered).
    virtual void ShowAxisData(IChartCurveController* controller, TAxisReference* axis) = 0;
    // A rebuilt chart gave the axis a new reference: an open axis dialog loads it and applies it again.
    virtual void ReloadAxisDialog(IChartCurveController* controller, TAxisReference* axis) = 0;
    // The controller made a vertical axis: an open axis dialog of it lists the entry ("Left Axis (2)").
    virtual void AddAxisEntry(IChartCurveController* controller, const QString& entry) = 0;
    // The controller's curves or axes changed: an open axis dialog of it shows them again.
    virtual void RefreshAxisDialog(IChartCurveController* controller) = 0;
    // The controller goes: the shared dialogs are released and made again for the next one that needs them.
    virtual void ReleaseChartDialogs(IChartCurveController* controller) = 0;
};

// Never nullptr.
IChartDialogHook* GetChartDialogHook();

} // namespace kivo
