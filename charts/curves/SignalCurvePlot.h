#pragma once
// The signal chart's curves put on the chart through its ports (TSignalCurvePlot): a curve on the vertical axis of
// its value kind (made on first use and scaled for it), in the time unit that suits the longest curve, with the
// look of its kind; the labels and layout an update owes; the time axis' title and settings; a click on a cycle's
// point marker that switches the cycle. It sits beside TCurveController in the signal chart's controller, whose
// value axes and axis dialog it asks for through IValueAxisHost; it runs without a chart widget.

#include "charts/ChartContracts.h"
#include "charts/curves/SignalCurveLogic.h"
#include "charts/curves/ValueAxisHost.h"

#include <QString>

#include <cstdint>

namespace kivo {

class TCrosshairCurveController;

class TSignalCurvePlot : public TSignalCurveLogic,
                         public virtual IValueAxisHost,
                         public virtual ISignalCurveController {
public:
    explicit TSignalCurvePlot(TCrosshairCurveController& chart);
    ~TSignalCurvePlot() override;

    // Adds one curve; nothing without points, or without data when no axis of its kind exists yet. color: the
    // colour of a maximum-slope line (NoLineColor: its own) in, the colour of an ordinary curve out.
    void AddSignalCurve(const TCurveValues& values, const QString& title, quint32& color) override;
    // The bottom axis title: its text before " in ", then " in " and the time unit.
    void UpdateTimeAxisTitle() override;
    // Selects the first curve of that data.
    void SelectCurveOfData(const TEvaluationData* data) override;
    void SetShowInjections(bool show) override;
    // Switches the clicked cycle's used flag; nothing on a signed run or without a clicked cycle point. The process
    // whose results hold the data tells its dependants.
    void ToggleClickedPoint();

    // The time axis back to seconds and titled so; with register its settings are registered again.
    void InitTimeAxis(bool reg);
    void UnregisterSignalAxes();
    // An update ended: the axes it changed get their labels and stored scaling, and the layout it owes is done.
    void FinishSignalUpdate();
    // A click at pixel (x, y) on the point marker of a cycle-data curve switches that cycle: true then. The click
    // before is forgotten either way.
    bool ClickCyclePoint(TChartSeries* series, double x, double y);

private:
    // The labels and stored scaling of the axis (and of the time axis) after its curves changed; within an
    // update once, when it ends.
    void AxisChanged(TAxisReference* axisRef);
    void LayoutAxes();

    TCrosshairCurveController& m_host;
};

} // namespace kivo
