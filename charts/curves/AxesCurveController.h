#pragma once
// The axes of a curve chart (TAxesCurveController): the horizontal axis and the vertical ones stacked in bands from
// the top, found by id or chart axis, listed for the axis dialog; their label widths kept around a rendering; zooming
// by rectangle and by percentage around a point, panning and resetting, each within its axis' limits and a total
// zoom factor of 10000; the left margin that the widest vertical labels need. It works through the chart port and
// the axes' ports only, so it runs without a chart.

#include "charts/curves/RangedCurveController.h"

#include <QPointF>
#include <QRect>

#include <memory>

namespace kivo {

class TAxesCurveController : public TRangedCurveController {
public:
    // A port that is not Alive: a controller without chart.
    explicit TAxesCurveController(std::unique_ptr<IChartPort> port);
    ~TAxesCurveController() override;

    // Every comment at the pixel of its axis values; there are none here.
    virtual void PlaceComments() { }
    // Every axis back to its saved scaling, zoom factors 1.0, panning off.
    void ResetAxes() override;
    // The chart's zoom by a rectangle dragged from its top left (the press) to its bottom right.
    virtual void ZoomToRectangle(const QRect& rect);
    // point: a screen point, used when fromMouse.
    void ZoomByPercent(bool fromMouse, QPointF point, double percent) override;

    // Wide enough a left margin for the widest vertical labels, then the comments placed; 3-D charts as the base.
    void UpdateChartLayout(bool force, double scale) override;
    void FormatAxisLabel(TChartAxis* axis, double value, QString& text) override;
    TAxisReference* FindAxisByID(int32_t id) override;
    TAxisReference* GetXAxisReference() override { return XAxis.get(); }
    TAxisReference* GetDepthAxisReference() override { return nullptr; }
    void ScrollX(int32_t pixels) override;
    // The vertical axes whose band holds the pan's start.
    void ScrollY(int32_t pixels) override;
    void StoreLabelWidths() override;
    void RestoreLabelWidths(bool restore) override;

    int32_t GetAxisCount() const override { return int32_t(Axes.size()); }
    TAxisReference* GetAxis(int32_t index) const override;
    // The vertical axes' titles; index (made 0 when out of range) picks the one whose state is told.
    QStringList GetAxisList(int32_t& index, TAxisScaleState& state) const override;
    TAxisScaleState GetXAxisInfo() const override;

    TAxisScaleState GetAxisScaleState(const TAxisReference* axisRef) const;
    // The reference's range zoomed by percent around center (NaN: its middle); see charts/CurveRules.h.
    bool CalcZoomRange(
        double& percent, const TAxisReference* axisRef, double& newMin, double& newMax, double center) const;
    void ZoomAroundPoint(bool fromMouse, QPointF point, double percent);
    void PanAxis(TAxisReference* axisRef, int32_t pixels);

    // State.
    TAxisRefList Axes; // vertical, in band order from the top; owned
    std::unique_ptr<TAxisReference> XAxis;

protected:
    // The reference of a chart axis: XAxis or a vertical one; nil for others.
    TAxisReference* ReferenceOf(const TChartAxis* axis) const;
    void SetAxisRange(TAxisReference* axisRef, double minimum, double maximum);
    // Frees the vertical references; their chart axes stay.
    void DeleteAxes();
};

} // namespace kivo
