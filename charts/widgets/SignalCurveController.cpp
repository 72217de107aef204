#include "charts/widgets/SignalCurveController.h"

#include "charts/SignalCurveRules.h"
#include "charts/curves/SignalCurves.h"
#include "charts/curves/StandardsCurves.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "data/testruns/TestRun.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "model/EvaluationData.h"
#include "model/Statistics.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <utility>

namespace kivo {

namespace {

const QString SignalPrefix = QStringLiteral("SignalCurve");

// The process of the current chain whose results hold the data; nil when none does.
TEvaluationProcess* processOfData(const TEvaluationData* data)
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    TProcessChain* chain = manager && data ? manager->GetChain() : nullptr;
    if (!chain)
        return nullptr;
    for (int i = 0; i < chain->GetProcessCount(); ++i) {
        TEvaluationProcess* process = chain->GetProcessByIndex(i);
        for (int j = 0; process && j < process->GetDataCount(); ++j) {
            if (process->GetData(j) == data)
                return process;
        }
    }
    return nullptr;
}

} // namespace

TSignalCurveController::TSignalCurveController(TChart* chart)
    : TCurveController(chart)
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
        registry->UnregisterAxis(XAxis.get(), true, SignalPrefix);
    for (TAxisReference* axisRef : Axes)
        registry->UnregisterAxis(axisRef, false, SignalPrefix);
}

TMessTypID TSignalCurveController::measType() const
{
    return MessType != MESSID_UNDEF ? MessType : ProgramState().CurrentMeasType;
}

void TSignalCurveController::chooseTimeUnit(double totalSeconds)
{
    m_longestTime = std::max(m_longestTime, totalSeconds);
    double factor = 1;
    TValueClass valueClass = vCycleTimeS;
    QString longUnit;
    QString shortUnit = QStringLiteral("s");
    ChooseTimeUnit(measType(), false, m_longestTime, factor, valueClass, longUnit, shortUnit);
    TimeFactor = factor;
    XAxis->NumberFormat = InitNumberFormat(valueClass, ChartProcessType);
    XAxis->UnitText = valueClass == vCycleTimeM || valueClass == vCycleTimeH ? longUnit : shortUnit;
    UpdateTimeAxisTitle();
}

TAxisReference* TSignalCurveController::addValueAxis(const TCurveValues& values)
{
    return AddValueAxis(values.ValueKind, values.KindName, values.NumberFormat, uint8_t(Axes.size() % 6), measType());
}

void TSignalCurveController::AddSignalCurve(const TCurveValues& values, const QString& title, quint32& color)
{
    if (!XAxis || values.Points.empty() || !Chart)
        return;
    std::vector<TSignalAxisKey> keys;
    keys.reserve(Axes.size());
    for (const TAxisReference* axisRef : Axes)
        keys.push_back({axisRef->ValueKind, axisRef->NumberFormat.ValueClass, axisRef->UnitText});
    const int found = FindSignalAxis(keys, values.ValueKind, values.NumberFormat.ValueClass, values.KindName);
    if (found < 0 && !values.Data)
        return;

    const TSignalCurveSpan span = SignalCurveSpan(values.Points);
    chooseTimeUnit(span.LongestTime);
    std::vector<double> x, y;
    SignalCurvePoints(values.Points, TimeFactor, x, y);
    const double smallest = span.Smallest;
    const double largest = span.Largest;

    const bool newAxis = found < 0;
    TAxisReference* axisRef = newAxis ? addValueAxis(values) : Axes[size_t(found)];
    const int32_t index = AddLineSeries(x, y);
    if (index < 0)
        return;
    // Widening reads no data range: within an update the series need not be asked for theirs per curve.
    TAxisScale scale = newAxis || !Busy ? axisRef->Axis->Scale() : axisRef->Axis->ScaleSettings();
    if (newAxis)
        ScaleNewSignalAxis(scale, smallest, largest);
    else
        WidenSignalAxis(scale, smallest, largest);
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
    if (Busy)
        m_layoutPending = true;
    else
        layoutAxes();

    SetCurveData(index, values.Data, SignalCurveWells(values.Data, values.GroupIndex), values.GroupIndex, false);
    series->SetTitle(QLatin1Char(' ') + title + QLatin1Char(' '));
    axisRef->SeriesIndices.push_back(index);

    auto* line = dynamic_cast<TLineSeries*>(series);
    switch (SignalLineKind(title)) {
    case TSignalLineKind::Threshold:
        if (line)
            line->SetPointerVisible(false);
        series->SetLinePen({true, 0, DefaultLineWidth + 1});
        series->SetSeriesColor(clRed);
        break;
    case TSignalLineKind::MaxSlope:
        if (line)
            line->SetPointerVisible(false);
        series->SetLinePen({true, 1, DefaultLineWidth + 1});
        if (color != NoLineColor)
            series->SetSeriesColor(color);
        break;
    case TSignalLineKind::Ordinary:
        if (int32_t(Curves.size()) < SignalSettingsCurveLimit) {
            if (IChartSettingsRegistry* registry = GetChartSettingsRegistry())
                registry->RegisterSignalSeries(series, title.trimmed());
            color = series->SeriesColor();
        }
        break;
    }
    RefreshAxisDialog();
}

void TSignalCurveController::axisChanged(TAxisReference* axisRef)
{
    if (Busy) {
        NoteChangedAxis(m_changedAxes, axisRef->ID);
        return;
    }
    UpdateAxisLabels(axisRef);
    axisRef->StoreScaling();
    UpdateAxisLabels(XAxis.get());
    XAxis->StoreScaling();
}

void TSignalCurveController::layoutAxes()
{
    m_layoutPending = false;
    ++LayoutPasses;
    LayoutAxes();
}

void TSignalCurveController::SetUpdating(bool begin)
{
    TCurveController::SetUpdating(begin);
    if (Busy)
        return;
    // Axes made again within the update are found by their IDs.
    const std::vector<int32_t> changed = std::exchange(m_changedAxes, {});
    for (const int32_t id : changed) {
        if (TAxisReference* axisRef = FindAxisByID(id))
            axisChanged(axisRef);
    }
    if (m_layoutPending)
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
    for (size_t i = 0; i < Curves.size(); ++i) {
        if (Curves[i].Data == data) {
            SelectCurve(int32_t(i));
            return;
        }
    }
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
    m_longestTime = 0;
    XAxis->UnitText = QStringLiteral("s");
    XAxis->NumberFormat = XFormat;
    XAxis->MaxLabelWidth = -1;
    XAxis->LabelWidth = -1;
    if (XAxis->Axis) {
        XAxis->Axis->SetTitle(QStringLiteral("Time in ") + XAxis->UnitText);
        XAxis->Title = XAxis->Axis->Title();
    } else {
        XAxis->Title = QStringLiteral("Time in ") + XAxis->UnitText;
    }
    if (reg) {
        if (IChartSettingsRegistry* registry = GetChartSettingsRegistry())
            registry->RegisterSignalAxis(XAxis.get(), true);
    }
}

void TSignalCurveController::HandleSeriesClick(TChartSeries* series, double x, double y)
{
    ClickedCurve = -1;
    ClickedPoint = -1;
    const auto* line = qobject_cast<const TLineSeries*>(series);
    for (int32_t i = 0; line && i < int32_t(Curves.size()); ++i) {
        const TCurveRecord& rec = Curves[size_t(i)];
        if (rec.Series != series || rec.Kind != 0 || !dynamic_cast<const TEvaluationCycleData*>(rec.Data)
            || !line->PointsShown())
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
    if (TestRunSigned || ClickedCurve < 0 || ClickedCurve >= int32_t(Curves.size()) || ClickedPoint < 0)
        return;
    // A copy: the dependants told below may rebuild the chart.
    const TCurveRecord rec = Curves[size_t(ClickedCurve)];
    const int32_t point = ClickedPoint;
    if (!SetSignalPointActive(rec.Data, rec.GroupIndex, point, !IsPointActive(rec, point)))
        return;
    SetPointColor(rec.Series, point, IsPointActive(rec, point));
    if (TEvaluationProcess* process = processOfData(rec.Data))
        process->UsedValuesChanged();
}

// Injection markers.

void TSignalCurveController::AddInjectionMarker(int32_t volumeGroup, const TNumberFormatRec& volumeFormat, int32_t,
    int32_t, double volume, double duration, double startTime)
{
    if (!Chart)
        return;
    for (const TInjectionMarker& marker : InjectionMarkers) {
        if (marker.VolumeGroup == volumeGroup)
            return;
    }
    TInjectionMarker marker;
    marker.StartTime = startTime;
    marker.EndTime = startTime + duration;
    marker.VolumeGroup = volumeGroup;
    marker.Volume = volume;
    auto* image = new QLabel(Chart.data());
    image->setObjectName(QStringLiteral("InjectionMarker") + QString::number(volumeGroup));
    image->setAttribute(Qt::WA_TranslucentBackground);
    image->setAttribute(Qt::WA_NoSystemBackground);
    if (MarkerBitmap && !MarkerBitmap->isNull()) {
        image->setPixmap(QPixmap::fromImage(*MarkerBitmap));
        image->resize(MarkerBitmap->size());
    }
    image->move(0, 0);
    image->setToolTip(InjectionMarkerHint(volumeGroup, duration, volume, volumeFormat));
    image->hide();
    marker.Image = image;
    InjectionMarkers.push_back(std::move(marker));
}

void TSignalCurveController::SetShowInjections(bool show)
{
    if (show == ShowInjections)
        return;
    ShowInjections = show;
    UpdateInjectionMarkers();
}

void TSignalCurveController::UpdateInjectionMarkers()
{
    if (Busy || InjectionMarkers.empty() || !Chart || !XAxis || !XAxis->Axis)
        return;
    const QCPAxis* axis = XAxis->Axis->Axis();
    const int width = InjectionMarkers.front().Image ? InjectionMarkers.front().Image->width() : 0;
    const QRect rect = axis->axisRect()->rect();
    for (TInjectionMarker& marker : InjectionMarkers) {
        if (!marker.Image)
            continue;
        const TMarkerPlace place = PlaceInjectionMarker(axis->coordToPixel(marker.StartTime * TimeFactor), width,
            rect.bottom(), rect.left(), rect.right(), ShowInjections);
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
}

void TSignalCurveController::PlaceComments()
{
    TCurveController::PlaceComments();
    UpdateInjectionMarkers();
}

void TSignalCurveController::ChartMouseDown(int32_t x, int32_t y, Qt::KeyboardModifiers shift)
{
    TCurveController::ChartMouseDown(x, y, shift);
    if (LegendDragStart.x() >= 0 && ShowInjections) {
        SetShowInjections(false);
        MarkersHiddenForDrag = true;
    }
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
    if (MarkersHiddenForDrag) {
        MarkersHiddenForDrag = false;
        SetShowInjections(true);
    }
}

void TSignalCurveController::ClearSeries(bool unregisterSettings)
{
    removeMarkers();
    ClickedCurve = -1;
    ClickedPoint = -1;
    TCurveController::ClearSeries(unregisterSettings);
}

void TSignalCurveController::drawMarkersOver(TZEPBitmap* bitmap, const TRenderedChart& rendered)
{
    if (!bitmap || !ShowInjections || !Chart || !MarkerBitmap)
        return;
    QPainter painter(bitmap);
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    for (const TInjectionMarker& marker : InjectionMarkers) {
        if (!marker.Image || marker.Image->isHidden())
            continue;
        const TRenderedMarker place = RenderedMarkerPlace(marker.Image->pos(), Chart->Margins().left(), Chart->width(),
            Chart->height(), rendered.LeftMargin, rendered.Size.width(), rendered.Size.height(),
            PrintMarkerBitmap && !PrintMarkerBitmap->isNull());
        painter.drawImage(place.Position, place.Print ? *PrintMarkerBitmap : *MarkerBitmap);
    }
}

} // namespace kivo
