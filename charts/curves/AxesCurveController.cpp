/*
 * Zooms, pans and resets the axes of a curve chart by working out a new range for an axis
 * reference and writing it through that reference's port. The horizontal axis keeps its total zoom
 * in ZoomFactor and vertical axis i keeps its own in AxisZoomFactors[i], so that list is sized to
 * Axes before it is indexed. A zoom or reset that goes through ends in PlaceComments, because a
 * new range shifts the pixels that comments belong to. PanningAllowed, set here, is what the base
 * class tests before it turns a mouse drag into ScrollX and ScrollY.
 */
#include "charts/curves/AxesCurveController.h"

#include "charts/CurveRules.h"

#include <algorithm>
#include <optional>

namespace kivo {

TAxesCurveController::TAxesCurveController(std::unique_ptr<IChartPort> port)
    : TRangedCurveController(std::move(port))
{ }

TAxesCurveController::~TAxesCurveController()
{
    // Axes holds raw owning pointers and needs this call; XAxis is freed by its unique_ptr.
    DeleteAxes();
}

void TAxesCurveController::DeleteAxes()
{
    for (TAxisReference* axisRef : Axes)
        delete axisRef;
    Axes.clear();
}

TAxisReference* TAxesCurveController::FindAxisByID(int32_t id)
{
    for (TAxisReference* axisRef : Axes) {
        if (axisRef->ID == id)
            return axisRef;
    }
    return nullptr;
}

TAxisReference* TAxesCurveController::GetAxis(int32_t index) const
{
    return index >= 0 && index < int32_t(Axes.size()) ? Axes[size_t(index)] : nullptr;
}

TAxisReference* TAxesCurveController::ReferenceOf(const TChartAxis* axis) const
{
    // A reference may itself hold no chart axis, so a null argument would match it in the
    // comparisons below.
    if (!axis)
        return nullptr;
    if (XAxis && XAxis->Axis == axis)
        return XAxis.get();
    for (TAxisReference* axisRef : Axes) {
        if (axisRef->Axis == axis)
            return axisRef;
    }
    return nullptr;
}

void TAxesCurveController::UpdateChartLayout(bool force, double scale)
{
    if (!ChartAlive() || (Busy && !force))
        return;
    IChartPort& port = ChartPort();
    if (port.View3D()) {
        TChartCurveLogic::UpdateChartLayout(force, scale);
        return;
    }
    int largest = 0;
    for (TAxisReference* axisRef : Axes) {
        const TChartAxis* axis = axisRef->Axis;
        if (axis)
            largest = std::max(largest, AxisLabelRoom(*axisRef, scale, [&port, axis](const QString& text) {
                return port.TextWidth(axis, text);
            }));
    }
    // The margin can grow here but not shrink: with a left margin of 40, labels needing 55 raise
    // it to 55, while labels needing 30 leave it at 40.
    if (largest > port.Margins().left())
        port.SetMarginLeft(largest);
    if (force)
        return;
    PlaceComments();
}

void TAxesCurveController::FormatAxisLabel(TChartAxis* axis, double value, QString& text)
{
    // The base's text stays for an axis without a reference; otherwise CurveAxisLabel replaces it.
    TChartCurveLogic::FormatAxisLabel(axis, value, text);
    TAxisReference* axisRef = ReferenceOf(axis);
    if (!axisRef)
        return;
    const IChartPort& port = ChartPort();
    text = CurveAxisLabel(*axisRef, value, [&port, axis](const QString& s) { return port.TextWidth(axis, s); });
}

TAxisScaleState TAxesCurveController::GetAxisScaleState(const TAxisReference* axisRef) const
{
    return axisRef ? axisRef->ScaleState() : TAxisScaleState();
}

TAxisScaleState TAxesCurveController::GetXAxisInfo() const
{
    return GetAxisScaleState(XAxis.get());
}

QStringList TAxesCurveController::GetAxisList(int32_t& index, TAxisScaleState& state) const
{
    QStringList titles;
    for (const TAxisReference* axisRef : Axes)
        titles << axisRef->Title;
    if (index < 0 || index >= int32_t(Axes.size()))
        index = 0;
    // The lookup counts IDs from 1, so list index 0 asks for ID 1. Without axes it finds null, and
    // the state is a default one.
    state = GetAxisScaleState(const_cast<TAxesCurveController*>(this)->FindAxisByID(index + 1));
    return titles;
}

void TAxesCurveController::StoreLabelWidths()
{
    if (XAxis)
        XAxis->StoreLabelWidth();
    for (TAxisReference* axisRef : Axes)
        axisRef->StoreLabelWidth();
}

void TAxesCurveController::RestoreLabelWidths(bool restore)
{
    if (XAxis)
        XAxis->RestoreLabelWidth(restore);
    for (TAxisReference* axisRef : Axes)
        axisRef->RestoreLabelWidth(restore);
}

// Zoom and pan.

void TAxesCurveController::SetAxisRange(TAxisReference* axisRef, double minimum, double maximum)
{
    // The port is used unchecked, so axisRef must have a chart axis.
    axisRef->Port()->SetMinMax(minimum, maximum);
    UpdateAxisLabels(axisRef);
}

bool TAxesCurveController::CalcZoomRange(
    double& percent, const TAxisReference* axisRef, double& newMin, double& newMax, double center) const
{
    return AxisZoomRange(axisRef, percent, newMin, newMax, center);
}

void TAxesCurveController::ZoomByPercent(bool fromMouse, QPointF point, double percent)
{
    // The limit is tested on the total, not on the step: at a ZoomFactor of 8000, 150 percent
    // would give 12000, above the limit of 10000, and nothing is zoomed.
    if (!ChartAlive() || !XAxis || percent / 100 * ZoomFactor > MaxZoomFactor)
        return;
    // CalcZoomRange may change its percent, so it works on a copy. Its range is dropped: the call
    // just asks whether the horizontal axis can take the step, and a no stops the vertical axes
    // too.
    double p = percent, newMin, newMax;
    if (!CalcZoomRange(p, XAxis.get(), newMin, newMax, kNaN))
        return;
    ZoomAroundPoint(fromMouse, point, percent);
}

void TAxesCurveController::ZoomAroundPoint(bool fromMouse, QPointF point, double percent)
{
    if (!ChartAlive() || !XAxis)
        return;
    // Panning ends up off unless at least one axis reports ShowsLess after its step.
    PanningAllowed = false;
    const QPointF local = fromMouse ? QPointF(ChartPort().FromGlobal(point.toPoint())) : QPointF();
    AxisZoomFactors.resize(Axes.size(), 1.0);
    const auto zoom = [&](TAxisReference* axisRef, double& factor, double pixel) {
        const std::optional<TAxisZoom> step = ZoomAxisAround(*axisRef, factor, percent, fromMouse ? pixel : kNaN);
        // Without a step, factor and range both stay, so the two keep matching.
        if (!step)
            return;
        factor = step->Factor;
        SetAxisRange(axisRef, step->Minimum, step->Maximum);
        PanningAllowed = PanningAllowed || step->ShowsLess;
    };
    for (size_t i = 0; i < Axes.size(); ++i) {
        if (Axes[i]->Axis)
            zoom(Axes[i], AxisZoomFactors[i], local.y());
    }
    zoom(XAxis.get(), ZoomFactor, local.x());
    PlaceComments();
}

void TAxesCurveController::ZoomToRectangle(const QRect& rect)
{
    if (!ChartAlive() || !XAxis || !XAxis->Axis)
        return;
    AxisZoomFactors.resize(Axes.size(), 1.0);
    for (size_t i = 0; i < Axes.size(); ++i) {
        TAxisReference* axisRef = Axes[i];
        if (!axisRef->Axis)
            continue;
        const std::optional<TAxisZoom> zoom = ZoomBandToPixels(*axisRef, AxisZoomFactors[i], rect.top(), rect.bottom());
        if (zoom) {
            AxisZoomFactors[i] = zoom->Factor;
            SetAxisRange(axisRef, zoom->Minimum, zoom->Maximum);
            PanningAllowed = true;
        }
    }
    const THorizontalZoom x = ZoomHorizontalToPixels(*XAxis, ZoomFactor, rect.left(), rect.right());
    if (x.Changed) {
        ZoomFactor = x.Zoom.Factor;
        XAxis->Port()->SetMinMax(x.Zoom.Minimum, x.Zoom.Maximum);
    }
    UpdateAxisLabels(XAxis.get());
    PanningAllowed = true;
    PlaceComments();
}

void TAxesCurveController::PanAxis(TAxisReference* axisRef, int32_t pixels)
{
    if (!ChartAlive() || !axisRef || !axisRef->Axis)
        return;
    double minimum, maximum;
    PanAxisRange(*axisRef, pixels, minimum, maximum);
    axisRef->Port()->SetMinMax(minimum, maximum);
    PlaceComments();
}

void TAxesCurveController::ScrollX(int32_t pixels)
{
    PanAxis(XAxis.get(), pixels);
}

void TAxesCurveController::ScrollY(int32_t pixels)
{
    for (TAxisReference* axisRef : Axes) {
        // ChartMouseMove carries PanStart along with the pointer, so the band is looked up anew at
        // each move.
        if (axisRef->HoldsPixel(PanStart.y()))
            PanAxis(axisRef, pixels);
    }
}

void TAxesCurveController::ResetAxes()
{
    // Unlike the resize in the zoom methods, assign also overwrites the factors already there.
    AxisZoomFactors.assign(Axes.size(), 1.0);
    for (TAxisReference* axisRef : Axes) {
        if (!axisRef->Axis)
            continue;
        axisRef->ApplyScaling();
        UpdateAxisLabels(axisRef);
    }
    if (XAxis && XAxis->Axis) {
        XAxis->ApplyScaling();
        UpdateAxisLabels(XAxis.get());
    }
    ZoomFactor = 1.0;
    PanningAllowed = false;
    PlaceComments();
}

} // namespace kivo
