/*
 * Hands the curve controllers the dialog hook installed in the Gui() registry, or one whose
 * methods do nothing when none is installed, so callers need no check for a program without
 * windows.
 */
#include "charts/ChartDialogHook.h"

namespace kivo {

namespace {

class THeadlessChartDialogHook : public IChartDialogHook {
public:
    // The load callback is dropped uncalled, so a controller can't count on onLoadAxisData running
    // after this call.
    void ShowAxisSettingsDialog(
        IChartCurveController*, const TAxisDialogRequest&, std::function<void(int32_t)>) override
    { }
    void ShowCurvesSettingsDialog(IChartCurveController*, bool) override { }
    void CloseChartDialogs() override { }
    void ResetAxisDialog(IChartCurveController*) override { }
    void ShowAxisData(IChartCurveController*, TAxisReference*) override { }
    void ReloadAxisDialog(IChartCurveController*, TAxisReference*) override { }
    void AddAxisEntry(IChartCurveController*, const QString&) override { }
    void RefreshAxisDialog(IChartCurveController*) override { }
    void ReleaseChartDialogs(IChartCurveController*) override { }
};

} // namespace

IChartDialogHook* GetChartDialogHook()
{
    return Gui().ChartDialogs.GetOr<THeadlessChartDialogHook>();
}

} // namespace kivo
