#pragma once
// The program's one axis dialog and one curves dialog behind the curve controllers' dialog hook
// (charts/ChartDialogHook.h): made on first use, re-targeted by each controller that opens them, released when a
// controller goes. InstallChartsWidgets installs it.

#include "charts/ChartDialogHook.h"

#include <QPointer>

namespace kivo {

class TAxisSettingsDialog;
class TCurvesSettingsDialog;

class TChartDialogs : public IChartDialogHook {
public:
    ~TChartDialogs() override;

    void ShowAxisSettingsDialog(IChartCurveController* controller, const TAxisDialogRequest& request,
        std::function<void(int32_t id)> onLoadAxisData) override;
    void ShowCurvesSettingsDialog(IChartCurveController* controller, bool editLegend) override;
    void CloseChartDialogs() override;
    void ResetAxisDialog(IChartCurveController* controller) override;
    void ShowAxisData(IChartCurveController* controller, TAxisReference* axis) override;
    void ReloadAxisDialog(IChartCurveController* controller, TAxisReference* axis) override;
    void AddAxisEntry(IChartCurveController* controller, const QString& entry) override;
    void RefreshAxisDialog(IChartCurveController* controller) override;
    void ReleaseChartDialogs(IChartCurveController* controller) override;

    TAxisSettingsDialog* AxisDialog() const { return m_axis; }
    TCurvesSettingsDialog* CurvesDialog() const { return m_curves; }

private:
    TAxisSettingsDialog* AxisOf(IChartCurveController* controller) const;

    QPointer<TAxisSettingsDialog> m_axis;
    QPointer<TCurvesSettingsDialog> m_curves;
};

// The installed dialogs when they are the real ones, else nullptr.
TChartDialogs* InstalledChartDialogs();

} // namespace kivo
