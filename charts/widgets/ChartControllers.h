#pragma once
// The standard-curve chart (TStandardsCurveController) and the enzyme-kinetic charts (TSaturationCurveController):
// per standards process and group its measured standards as circles with error bars, and the fitted curve (or a
// labelled marker line) through them, drawn on the chart. Their index, fit pairs, clicks and settings names are
// TStandardsCurveLogic's; switching a standard off excludes its wells in the raw data, whose dependants then
// recalculate.

#include "charts/ChartContracts.h"
#include "charts/curves/StandardsCurveLogic.h"
#include "charts/curves/StandardsCurves.h"
#include "charts/widgets/CurveController.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kivo {

class TStandardsCurveController : public TCurveController,
                                  public TStandardsCurveLogic,
                                  public virtual IStandardsCurveController {
public:
    explicit TStandardsCurveController(TChart* chart);
    ~TStandardsCurveController() override;

    // Adds the standards of one group; color receives the data curve's colour (that of the curve already shown
    // for the same process, chromatic, channel and group, which then adds nothing).
    virtual void BuildAxes(const TStandardPoints& points, quint32& color);
    // The fitted curve or marker line of a group whose standards are shown; nil when nothing was added.
    TChartSeries* AddGroupCurve(TGroupCurve curve);

    // IStandardsCurveController.
    bool GetLogScales(bool& xLog, bool& yLog) const override;
    void SetLogScales(bool xLog, bool yLog) override;
    bool GetXAxisRange(double& minimum, double& maximum) const override;
    void SetXAxisUnit(const QString& unit, bool reregister) override;
    void SelectProcessCurve(const TEvaluationData* data, const TEvaluationProcess* process) override;
    TSelectedCurveData GetSelectedCurveData() const override;
    // Switches the clicked standard; nothing without one or while the chain is not ready. The standards-changed
    // callback follows.
    void ToggleClickedPoint() override;

    // Overrides.
    void UnregisterSeriesSettings(TChartSeries* series) override;
    bool IsPointActive(const TCurveRecord& rec, int32_t index) override;
    void SetPointActive(const TCurveRecord& rec, int32_t index, bool active) override;
    void ApplyAxisSettings(TAxisReference*& axisRef, bool fromDialog) override;
    void ClearSeries(bool unregisterSettings = true) override;
    void InitAxes(bool unregister) override;
    void MoveCrosshairToX(double x) override;
    void MoveCrosshairToY(double y) override;
    void HandleSeriesClick(TChartSeries* series, double x, double y) override;

    virtual void UnregisterAxisSettings(TAxisReference* axisRef, bool isXAxis);
    virtual void RegisterAxisSettings(TAxisReference* axisRef, bool isXAxis);
    virtual void RegisterSeriesSettings(TChartSeries* series);

protected:
    // Where this chart's axes and series register their settings.
    virtual TStandardsSettingsScope SettingsScope() const;
    // Detaches the settings of the concentration axis and every vertical axis (once, when the controller goes).
    void DetachAxes();
    bool m_axesDetached = false;

private:
    void MoveCrosshairToPoint(bool horizontal, double value);

    bool m_settingLogScales = false;
};

// One of the five enzyme-kinetic charts; its title text keeps its axis settings apart from the others'.
class TSaturationCurveController : public TStandardsCurveController, public virtual ISaturationCurveController {
public:
    explicit TSaturationCurveController(TChart* chart, const QString& chartName = QString());
    ~TSaturationCurveController() override;

    // BuildAxes on the current logarithmic states of the axes.
    void BuildAxesWithCurrentScales(const TStandardPoints& points, quint32& color);
    void SetXAxisUnit(const QString& name, bool reregister) override;

    void SetActiveChart(bool active) override { m_active = active; }
    bool IsActiveChart() const override { return m_active; }

    // The chart component's name ("MichaelisChart" ...), part of its series' settings names.
    QString ChartName;

protected:
    TStandardsSettingsScope SettingsScope() const override;

private:
    bool m_active = false;
};

} // namespace kivo
