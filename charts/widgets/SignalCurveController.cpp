/*
 * Places injection markers on a signal chart as picture labels and links the shared curve
 * controller with the plot logic of TSignalCurvePlot. InjectionMarkers runs parallel to the plot's
 * Injections: both grow together in AddInjectionMarker and are emptied together in RemoveMarkers,
 * so an index means the same injection in both. Mouse, axis and update events pass through
 * TCurveController and are extended here with marker or time-axis work. For bitmap output the
 * renderer calls DrawMarkersOver, which paints the markers that are not hidden over the finished
 * picture.
 */
#include "charts/widgets/SignalCurveController.h"

#include "charts/SignalCurveRules.h"
#include "charts/curves/SignalCurves.h"
#include "charts/curves/StandardsCurves.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/GlobalPaths.h"
#include "model/EvaluationData.h"

#include <QLabel>
#include <QPixmap>

#include <cmath>
#include <utility>

namespace kivo {

TSignalCurveController::TSignalCurveController(TChart* chart)
    : TCurveController(chart)
    , TSignalCurvePlot(static_cast<TCrosshairCurveController&>(*this))
{
    XFormat = InitNumberFormat(vCycleTimeS, ChartProcessType);
    // A virtual call in a constructor runs this class's own version, so the time axis is set up
    // here too.
    InitAxes(false);
    if (TChartRenderer* renderer = ChartRendererOf(*this))
        renderer->AfterBitmap
            = [this](TZEPBitmap* bitmap, const TRenderedChart& rendered) { DrawMarkersOver(bitmap, rendered); };
}

TSignalCurveController::~TSignalCurveController()
{
    UnregisterSignalAxes();
    // The labels are children of the chart. If the chart went first, Qt has already deleted them
    // and each QPointer reads null, which delete accepts.
    RemoveMarkers();
}

void TSignalCurveController::SetUpdating(bool begin)
{
    TCurveController::SetUpdating(begin);
    // If Busy is still set after the base call, another update is running, and the finishing work
    // is left to the call that clears it.
    if (!Busy)
        FinishSignalUpdate();
}

bool TSignalCurveController::IsPointActive(const TCurveRecord& rec, int32_t index)
{
    return IsSignalPointActive(rec.Data, rec.GroupIndex, index);
}

void TSignalCurveController::SetPointActive(const TCurveRecord& rec, int32_t index, bool active)
{
    // The flag is written first, so the base method already meets the new state.
    SetSignalPointActive(rec.Data, rec.GroupIndex, index, active);
    TCurveController::SetPointActive(rec, index, active);
}

void TSignalCurveController::InitAxes(bool reg)
{
    UnregisterSignalAxes();
    TCurveController::InitAxes(reg);
    InitTimeAxis(reg);
}

void TSignalCurveController::HandleSeriesClick(TChartSeries* series, double x, double y)
{
    // The base selection runs only when the click did not belong to a cycle point.
    if (!ClickCyclePoint(series, x, y))
        TCurveController::HandleSeriesClick(series, x, y);
}

// Injection markers.

void TSignalCurveController::AddInjectionMarker(int32_t volumeGroup, const TNumberFormatRec& volumeFormat, int32_t,
    int32_t, double volume, double duration, double startTime)
{
    // When AddInjection refuses, no label is made either. A label without its injection would
    // shift every later index.
    if (!Chart || !AddInjection(volumeGroup, volumeFormat, volume, duration, startTime))
        return;
    TInjectionMarker marker;
    auto* image = new QLabel(Chart.data());
    image->setObjectName(QStringLiteral("InjectionMarker") + QString::number(volumeGroup));
    image->setAttribute(Qt::WA_TranslucentBackground);
    image->setAttribute(Qt::WA_NoSystemBackground);
    if (MarkerBitmap && !MarkerBitmap->isNull()) {
        image->setPixmap(QPixmap::fromImage(*MarkerBitmap));
        image->resize(MarkerBitmap->size());
    }
    image->move(0, 0);
    image->setToolTip(Injections.back().Hint);
    image->hide();
    marker.Image = image;
    InjectionMarkers.push_back(std::move(marker));
}

void TSignalCurveController::UpdateInjectionMarkers()
{
    if (Busy || InjectionMarkers.empty() || !Chart || !XAxis || !XAxis->Axis)
        return;
    // The first marker's width stands for all, since they share one bitmap; it is 0 when that
    // label is gone.
    const int width = InjectionMarkers.front().Image ? InjectionMarkers.front().Image->width() : 0;
    const QRect rect = XAxis->Axis->Axis()->axisRect()->rect();
    const std::vector<TMarkerPlace> places
        = PlaceInjections(XAxis->Port(), width, rect.bottom(), rect.left(), rect.right());
    for (size_t i = 0; i < InjectionMarkers.size() && i < places.size(); ++i) {
        TInjectionMarker& marker = InjectionMarkers[i];
        if (!marker.Image)
            continue;
        const TMarkerPlace& place = places[i];
        // Coordinates are relative to the chart, the parent of the label.
        marker.Image->move(place.Left, place.Top);
        marker.Image->setVisible(place.Visible);
        if (place.Visible)
            marker.Image->raise();
    }
}

void TSignalCurveController::SetMarkerBitmap(const TZEPBitmap& bitmap, bool forPrint)
{
    auto picture = std::make_unique<TZEPBitmap>();
    static_cast<QImage&>(*picture) = bitmap;
    // The turned picture is what both the screen labels and the print output use; a null picture
    // stays null.
    if (!picture->isNull())
        RotateBitmap(*picture, 3);
    if (forPrint) {
        // The print picture never reaches the labels, it only waits for DrawMarkersOver.
        PrintMarkerBitmap = std::move(picture);
        return;
    }
    MarkerBitmap = std::move(picture);
    for (TInjectionMarker& marker : InjectionMarkers) {
        if (!marker.Image)
            continue;
        marker.Image->setPixmap(QPixmap::fromImage(*MarkerBitmap));
        marker.Image->resize(MarkerBitmap->size());
    }
}

void TSignalCurveController::RemoveMarkers()
{
    for (TInjectionMarker& marker : InjectionMarkers)
        delete marker.Image.data();
    InjectionMarkers.clear();
    // Leaving the injections behind would pair old entries with the markers added next.
    ForgetInjections();
}

void TSignalCurveController::PlaceComments()
{
    TCurveController::PlaceComments();
    UpdateInjectionMarkers();
}

void TSignalCurveController::ChartMouseDown(int32_t x, int32_t y, Qt::KeyboardModifiers shift)
{
    TCurveController::ChartMouseDown(x, y, shift);
    // The base handles the press first, so LegendDragStart tells whether it began a legend drag;
    // an x of 0 or more means it did. ChartMouseUp shows the markers again.
    if (HideInjectionsForDrag(LegendDragStart.x() >= 0))
        SetShowInjections(false);
}

void TSignalCurveController::ChartMouseMove(int32_t x, int32_t y)
{
    // Work the redraws ask for waits until the move is handled.
    SetUpdating(true);
    TCurveController::ChartMouseMove(x, y);
    SetUpdating(false);
}

void TSignalCurveController::ChartMouseUp()
{
    TCurveController::ChartMouseUp();
    if (EndInjectionDrag())
        SetShowInjections(true);
}

void TSignalCurveController::ClearSeries(bool unregisterSettings)
{
    RemoveMarkers();
    ForgetClick();
    TCurveController::ClearSeries(unregisterSettings);
}

void TSignalCurveController::DrawMarkersOver(TZEPBitmap* bitmap, const TRenderedChart& rendered)
{
    if (!bitmap || !ShowInjections || !Chart || !MarkerBitmap)
        return;
    std::vector<QPoint> shown;
    for (const TInjectionMarker& marker : InjectionMarkers) {
        // Qt's isHidden asks for the label's own state. With isVisible, markers would be missing
        // from a picture made while the chart's window is not on screen.
        if (marker.Image && !marker.Image->isHidden())
            shown.push_back(marker.Image->pos());
    }
    DrawRenderedMarkers(*bitmap, shown, Chart->Margins().left(), Chart->size(), rendered.LeftMargin, rendered.Size,
        *MarkerBitmap, PrintMarkerBitmap.get());
}

} // namespace kivo
