#pragma once
// The crosshair of a curve chart and the lines between its bands (TCrosshairCurveController): two guide lines on
// the selected curve's axes that follow the curve (or, locked to the data, its points), are moved to an x or a y
// value and keep their place when the chart is drawn again; a separator line between every two vertical bands,
// drawn on hidden helper axes so that it spans the plot whatever the axes show. The lines are the chart port's
// guide lines, kept as handles; they go with the chart.

#include "charts/curves/AxesCurveController.h"
#include "charts/curves/CurveCrosshair.h"
#include "core/GlobalGui.h"

#include <memory>
#include <vector>

namespace kivo {

class TCrosshairCurveController : public TAxesCurveController {
public:
    // A port that is not Alive: a controller without chart, and without crosshair lines.
    explicit TCrosshairCurveController(std::unique_ptr<IChartPort> port);
    ~TCrosshairCurveController() override;

    // -1: the selected curve; the crosshair goes to its point nearest to the middle of the x range.
    void PutCrosshairOnCurve(int32_t index = -1) override;
    void MoveCrosshairToX(double x) override;
    void MoveCrosshairToY(double y) override;
    // The chart's after-draw handler: crosshair lines and margins, unless busy.
    void Rescale() override;
    // The crosshair follows the new labels; a vertical axis lays the chart out again.
    void UpdateAxisLabels(TAxisReference* axisRef) override;

    void SetCrosshairActive(bool active) override;
    void SetCrosshairLockToData(bool toData) override { CrosshairOnCurve = !toData; }
    // Only with a selected curve: the lines on its axes through (x, y).
    void SetCrosshairPosition(double x, double y) override;
    void ResetCrosshair() override;
    void RestoreCrosshair() override;
    double GetCrosshairX() const override;

    // Bands for the vertical axes, their separators and the margin.
    void LayoutAxes();
    void BuildSeparators();
    double InterpolateYAtX(int32_t curve, double x) const;
    double InterpolateXAtY(int32_t curve, double y) const;
    // The crosshair lines hold a position.
    bool CrosshairPlaced() const;

    // State.
    quint32 CrosshairColor = clGray;
    TChartSeries* CrosshairHLine = nullptr; // the chart's; nil once it went
    TChartSeries* CrosshairVLine = nullptr;
    bool CrosshairActive = false;
    bool CrosshairOnCurve = false; // false: locked to the data points
    std::vector<TChartSeries*> Separators; // the chart's
    TChartAxis* CrosshairAxis = nullptr; // hidden, 0 .. 200; the chart's

protected:
    // The crosshair lines through (x, y) on the curve's axes; only what differs is changed.
    void PlaceCrosshair(int32_t curve, double x, double y);
    void CrosshairMoved(double x, double y);
    // The crosshair line a press at the pixel grabs; only while the crosshair is placed.
    TCrosshairGrab CrosshairGrabAt(int32_t x, int32_t y) const;
    // The lines and their axis went with the chart: the handles are let go.
    void ForgetCrosshair();
    // The axes a series is drawn on: its own, else the chart's bottom and left ones.
    TChartAxis* HorizAxisOf(const TChartSeries* series) const;
    TChartAxis* VertAxisOf(const TChartSeries* series) const;
    bool Logarithmic(TChartAxis* axis) const;

private:
    // The two points of a guide line unless it holds them already, so that a redraw handler changes nothing twice.
    void SetLine(TChartSeries* line, double x0, double y0, double x1, double y1);
    void RemoveSeparators();
};

} // namespace kivo
