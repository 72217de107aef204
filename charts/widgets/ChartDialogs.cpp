/*
 * Keeps one axis dialog and one curves dialog, shared by the chart controllers and created when
 * first shown. Showing a dialog binds it to the controller passed in. Later updates to the axis
 * dialog go through AxisOf, which drops calls from a controller the dialog isn't serving, so one
 * chart can't overwrite the settings displayed for another.
 */
#include "charts/widgets/ChartDialogs.h"

#include "charts/ChartContracts.h"
#include "charts/widgets/AxisSettingsDialog.h"
#include "charts/widgets/CurvesSettingsDialog.h"
#include "charts/widgets/FormatSettingsDialogs.h"
#include "core/widgets/WidgetServices.h"

namespace kivo {

TChartDialogs::~TChartDialogs()
{
    delete m_axis.data();
    delete m_curves.data();
}

void TChartDialogs::ShowAxisSettingsDialog(IChartCurveController* controller, const TAxisDialogRequest& request,
    std::function<void(int32_t id)> onLoadAxisData)
{
    if (!controller)
        return;
    // An existing dialog may still serve another chart, so ShowFor gets the controller again even
    // right after construction.
    if (!m_axis)
        m_axis = new TAxisSettingsDialog(controller);
    m_axis->ShowFor(controller, request, std::move(onLoadAxisData));
}

void TChartDialogs::ShowCurvesSettingsDialog(IChartCurveController* controller, bool editLegend)
{
    if (!controller)
        return;
    if (!m_curves)
        m_curves = new TCurvesSettingsDialog(MainForm());
    // Rebinding comes before the branch because legend editing also works on the dialog's current
    // controller.
    m_curves->SetController(controller);
    if (editLegend) {
        m_curves->BEditLegend();
        return;
    }
    m_curves->show();
    m_curves->raise();
    m_curves->activateWindow();
}

void TChartDialogs::CloseChartDialogs()
{
    // Unlike the updates below, closing ignores which controller a dialog serves.
    if (m_axis)
        m_axis->close();
    if (m_curves)
        m_curves->close();
}

TAxisSettingsDialog* TChartDialogs::AxisOf(IChartCurveController* controller) const
{
    return m_axis && m_axis->Controller() == controller ? m_axis.data() : nullptr;
}

void TChartDialogs::ResetAxisDialog(IChartCurveController* controller)
{
    if (TAxisSettingsDialog* dialog = AxisOf(controller))
        dialog->ForgetAxis();
}

void TChartDialogs::ShowAxisData(IChartCurveController* controller, TAxisReference* axis)
{
    if (TAxisSettingsDialog* dialog = AxisOf(controller))
        dialog->LoadAxis(axis);
}

void TChartDialogs::ReloadAxisDialog(IChartCurveController* controller, TAxisReference* axis)
{
    TAxisSettingsDialog* dialog = AxisOf(controller);
    // A hidden dialog is left as it is; a visible one loads the axis before DataChanged runs, so
    // that call sees the new axis.
    if (!dialog || !dialog->isVisible())
        return;
    dialog->LoadAxis(axis);
    dialog->DataChanged();
}

void TChartDialogs::AddAxisEntry(IChartCurveController* controller, const QString& entry)
{
    if (TAxisSettingsDialog* dialog = AxisOf(controller))
        dialog->AddVerticalAxis(entry);
}

void TChartDialogs::RefreshAxisDialog(IChartCurveController* controller)
{
    TAxisSettingsDialog* dialog = AxisOf(controller);
    if (dialog && dialog->isVisible())
        dialog->FormShow();
}

void TChartDialogs::ReleaseChartDialogs(IChartCurveController* controller)
{
    // A dialog of another controller stays; one that works on the controller that goes is made again when needed.
    if (m_axis && m_axis->Controller() == controller)
        delete m_axis.data();
    // The cast makes both sides the same base pointer type for the identity test.
    if (m_curves && m_curves->Controller() == static_cast<ICurveController*>(controller))
        delete m_curves.data();
}

TChartDialogs* InstalledChartDialogs()
{
    // Null when no hook is set or the hook is a different implementation, so callers must check.
    return dynamic_cast<TChartDialogs*>(GetChartDialogHook());
}

} // namespace kivo
