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
    , TSignalCurveLogic(static_cast<TChartCurveLogic&>(*this))
{
    XFormat = InitNumberFormat(vCycleTimeS, ChartProcessType);
    InitAxes(false);
    if (TChartRenderer* renderer = ChartRendererOf(*this))
        renderer->AfterBitmap
            = [this](TZEPBitmap* bitmap, const TRenderedChart& rendered) { drawMarkersOver(bitmap, rendered); };
}

TSignalCurveController::~TSignalCurveController()
{
    unregisterAxes();
    removeMarkers();
}

void TSignalCurveController::unregisterAxes()
{
    IChartSettingsRegistry* registry = GetChartSettingsRegistry();
    if (!registry)
        return;
    if (XAxis)
        registry->UnregisterAxis(XAxis.get(), true, SignalSettingsPrefix());
    for (TAxisReference* axisRef : Axes)
        registry->UnregisterAxis(axisRef, false, SignalSettingsPrefix());
}

TAxisReference* TSignalCurveController::addValueAxis(const TCurveValues& values)
{
    return AddValueAxis(values.ValueKind, values.KindName, values.NumberFormat, uint8_t(Axes.size() % 6), MeasType());
}

void TSignalCurveController::AddSignalCurve(const TCurveValues& values, const QString& title, quint32& color)
{
    if (!XAxis || values.Points.empty() || !Chart)
        return;
    const int32_t found = FindCurveAxis(Axes, values);
    if (found < 0 && !values.Data)
        return;

    const TSignalCurveSpan span = SignalCurveSpan(values.Points);
    if (ChooseSignalTimeUnit(span.LongestTime))
        UpdateTimeAxisTitle();
    std::vector<double> x, y;
    SignalCurvePoints(values.Points, TimeFactor, x, y);

    const bool newAxis = found < 0;
    TAxisReference* axisRef = newAxis ? addValueAxis(values) : Axes[size_t(found)];
    const int32_t index = AddLineSeries(x, y);
    if (index < 0)
        return;
    // Widening reads no data range: within an update the series need not be asked for theirs per curve.
    TAxisScale scale = newAxis || !Busy ? axisRef->Axis->Scale() : axisRef->Axis->ScaleSettings();
    ScaleForCurve(scale, newAxis, span.Smallest, span.Largest);
    axisRef->Axis->SetScale(scale);
    if (newAxis) {
        axisRef->Axis->SetVisible(true);
        if (IChartSettingsRegistry* registry = GetChartSettingsRegistry())
            registry->RegisterSignalAxis(axisRef, false);
        AddAxisDialogEntry(axisRef);
    }
    axisChanged(axisRef);

    TCurveRecord& rec = Curves[size_t(index)];
    TChartSeries* series = rec.Series;
    series->SetVertAxis(axisRef->Axis);
    if (values.IsFit) {
        rec.Kind = 1;
        if (auto* line = dynamic_cast<TLineSeries*>(series)) {
            line->SetPointerStyle(axisRef->PointStyle);
            line->SetPointerVisible(false);
        }
    }
    if (LayoutNeeded())
        layoutAxes();

    SetCurveData(index, values.Data, SignalCurveWells(values.Data, values.GroupIndex), values.GroupIndex, false);
    series->SetTitle(QLatin1Char(' ') + title + QLatin1Char(' '));
    axisRef->SeriesIndices.push_back(index);

    const TSignalLineLook look = SignalLineLookOf(title, color, int32_t(Curves.size()), DefaultLineWidth);
    if (auto* line = dynamic_cast<TLineSeries*>(series); line && look.HidePoints)
        line->SetPointerVisible(false);
    if (look.OwnPen)
        series->SetLinePen({true, look.PenStyle, look.PenWidth});
    if (look.OwnColor)
        series->SetSeriesColor(look.Color);
    if (look.Registered) {
        if (IChartSettingsRegistry* registry = GetChartSettingsRegistry())
            registry->RegisterSignalSeries(series, title.trimmed());
        color = series->SeriesColor();
    }
    RefreshAxisDialog();
}

void TSignalCurveController::axisChanged(TAxisReference* axisRef)
{
    if (NoteAxisChanged(axisRef->ID))
        return;
    UpdateAxisLabels(axisRef);
    axisRef->StoreScaling();
    UpdateAxisLabels(XAxis.get());
    XAxis->StoreScaling();
}

void TSignalCurveController::layoutAxes()
{
    BeginLayoutPass();
    LayoutAxes();
}

void TSignalCurveController::SetUpdating(bool begin)
{
    TCurveController::SetUpdating(begin);
    if (Busy)
        return;
    // Axes made again within the update are found by their IDs.
    for (const int32_t id : TakeChangedAxes()) {
        if (TAxisReference* axisRef = FindAxisByID(id))
            axisChanged(axisRef);
    }
    if (LayoutPending())
        layoutAxes();
}

void TSignalCurveController::UpdateTimeAxisTitle()
{
    if (!XAxis)
        return;
    const QString caption = AxisTitleWithUnit(XAxis->Axis ? XAxis->Axis->Title() : XAxis->Title, XAxis->UnitText);
    XAxis->Title = caption;
    if (XAxis->Axis)
        XAxis->Axis->SetTitle(caption);
}

void TSignalCurveController::SelectCurveOfData(const TEvaluationData* data)
{
    if (const int32_t index = CurveOfData(data); index >= 0)
        SelectCurve(index);
}

bool TSignalCurveController::IsPointActive(const TCurveRecord& rec, int32_t index)
{
    return IsSignalPointActive(rec.Data, rec.GroupIndex, index);
}

void TSignalCurveController::SetPointActive(const TCurveRecord& rec, int32_t index, bool active)
{
    SetSignalPointActive(rec.Data, rec.GroupIndex, index, active);
    TCurveController::SetPointActive(rec, index, active);
}

void TSignalCurveController::InitAxes(bool reg)
{
    unregisterAxes();
    TCurveController::InitAxes(reg);
    ResetTimeAxis(XFormat);
    if (XAxis->Axis) {
        XAxis->Axis->SetTitle(SignalTimeAxisTitle(XAxis->UnitText));
        XAxis->Title = XAxis->Axis->Title();
    } else {
        XAxis->Title = SignalTimeAxisTitle(XAxis->UnitText);
    }
    if (reg) {
        if (IChartSettingsRegistry* registry = GetChartSettingsRegistry())
            registry->RegisterSignalAxis(XAxis.get(), true);
    }
}

void TSignalCurveController::HandleSeriesClick(TChartSeries* series, double x, double y)
{
    ForgetClick();
    const auto* line = qobject_cast<const TLineSeries*>(series);
    for (int32_t i = 0; line && i < int32_t(Curves.size()); ++i) {
        const TCurveRecord& rec = Curves[size_t(i)];
        if (rec.Series != series || !IsCycleCurve(rec) || !line->PointsShown())
            continue;
        const QPoint pixel(int(std::lround(x)), int(std::lround(y)));
        const int32_t point = series->Clicked(pixel);
        const TChartAxis* horizontal = series->HorizAxis() ? series->HorizAxis() : Chart->BottomAxis();
        const TChartAxis* vertical = series->VertAxis() ? series->VertAxis() : Chart->LeftAxis();
        if (point < 0)
            break;
        // Only a hit on the point's marker switches it; the line between selects.
        const double px = horizontal->Axis()->coordToPixel(series->XValue(point));
        const double py = vertical->Axis()->coordToPixel(series->YValue(point));
        if (!PointMarkerHit(px, py, x, y, line->PointerSize()))
            break;
        ClickedCurve = i;
        ClickedPoint = point;
        ToggleClickedPoint();
        return;
    }
    TCurveController::HandleSeriesClick(series, x, y);
}

void TSignalCurveController::ToggleClickedPoint()
{
    ToggleClickedCycle();
}

// Injection markers.

void TSignalCurveController::AddInjectionMarker(int32_t volumeGroup, const TNumberFormatRec& volumeFormat, int32_t,
    int32_t, double volume, double duration, double startTime)
{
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

void TSignalCurveController::SetShowInjections(bool show)
{
    if (SwitchInjections(show))
        UpdateInjectionMarkers();
}

void TSignalCurveController::UpdateInjectionMarkers()
{
    if (Busy || InjectionMarkers.empty() || !Chart || !XAxis || !XAxis->Axis)
        return;
    const int width = InjectionMarkers.front().Image ? InjectionMarkers.front().Image->width() : 0;
    const QRect rect = XAxis->Axis->Axis()->axisRect()->rect();
    const std::vector<TMarkerPlace> places
        = PlaceInjections(XAxis->Port(), width, rect.bottom(), rect.left(), rect.right());
    for (size_t i = 0; i < InjectionMarkers.size() && i < places.size(); ++i) {
        TInjectionMarker& marker = InjectionMarkers[i];
        if (!marker.Image)
            continue;
        const TMarkerPlace& place = places[i];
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
    if (!picture->isNull())
        RotateBitmap(*picture, 3);
    if (forPrint) {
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

void TSignalCurveController::removeMarkers()
{
    for (TInjectionMarker& marker : InjectionMarkers)
        delete marker.Image.data();
    InjectionMarkers.clear();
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
    removeMarkers();
    ForgetClick();
    TCurveController::ClearSeries(unregisterSettings);
}

void TSignalCurveController::drawMarkersOver(TZEPBitmap* bitmap, const TRenderedChart& rendered)
{
    if (!bitmap || !ShowInjections || !Chart || !MarkerBitmap)
        return;
    std::vector<QPoint> shown;
    for (const TInjectionMarker& marker : InjectionMarkers) {
        if (marker.Image && !marker.Image->isHidden())
            shown.push_back(marker.Image->pos());
    }
    DrawRenderedMarkers(*bitmap, shown, Chart->Margins().left(), Chart->size(), rendered.LeftMargin, rendered.Size,
        *MarkerBitmap, PrintMarkerBitmap.get());
}

} // namespace kivo
