/*
 * Holds the rules of a signal chart that need no widget: line looks, time unit, axis matching,
 * click toggling and injection markers. TSignalCurveLogic works on the curves, axes and TimeFactor
 * of the TChartCurveLogic handed to it. While that chart is Busy, changed axes and layout requests
 * are only noted; TakeChangedAxes and BeginLayoutPass later hand them out once and clear them.
 * Times multiplied by TimeFactor become axis values, so the time unit has to be chosen before
 * markers are placed.
 */
#include "charts/curves/SignalCurveLogic.h"

#include "charts/curves/ChartCurveLogic.h"
#include "charts/curves/CurveAxis.h"
#include "charts/curves/SignalCurves.h"
#include "core/GlobalGui.h"
#include "core/ProgramState.h"
#include "data/testruns/TestRun.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "model/EvaluationData.h"
#include "model/Statistics.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace kivo {

QString SignalSettingsPrefix()
{
    return QStringLiteral("SignalCurve");
}

QString SignalTimeAxisTitle(const QString& unit)
{
    return QStringLiteral("Time in ") + unit;
}

TSignalLineLook SignalLineLookOf(const QString& title, quint32 color, int curveCount, int defaultLineWidth)
{
    TSignalLineLook look;
    // Threshold and slope lines hide their points and get a pen one wider than the default, so 1
    // becomes 2. A slope line takes its own colour only when one is given; NoLineColor leaves
    // OwnColor false. An ordinary line is registered while curveCount is below the limit, not at
    // it.
    switch (SignalLineKind(title)) {
    case TSignalLineKind::Threshold:
        look.HidePoints = true;
        look.OwnPen = true;
        look.PenStyle = 0;
        look.PenWidth = defaultLineWidth + 1;
        look.OwnColor = true;
        look.Color = clRed;
        break;
    case TSignalLineKind::MaxSlope:
        look.HidePoints = true;
        look.OwnPen = true;
        look.PenStyle = 1;
        look.PenWidth = defaultLineWidth + 1;
        look.OwnColor = color != NoLineColor;
        look.Color = color;
        break;
    case TSignalLineKind::Ordinary:
        look.Registered = curveCount < SignalSettingsCurveLimit;
        break;
    }
    return look;
}

void DrawRenderedMarkers(QImage& rendering, const std::vector<QPoint>& markers, int chartLeftMargin, QSize chart,
    int renderedLeftMargin, QSize rendered, const QImage& screen, const QImage* print)
{
    if (markers.empty())
        return;
    const bool hasPrint = print && !print->isNull();
    QPainter painter(&rendering);
    // The raster operation ANDs marker and picture bits: white marker pixels leave the chart as it
    // is, black ones come out black.
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    for (const QPoint& topLeft : markers) {
        // hasPrint tells RenderedMarkerPlace whether there is a print picture to choose; *print is
        // read only where the place asks for it.
        const TRenderedMarker place = RenderedMarkerPlace(topLeft, chartLeftMargin, chart.width(), chart.height(),
            renderedLeftMargin, rendered.width(), rendered.height(), hasPrint);
        painter.drawImage(place.Position, place.Print ? *print : screen);
    }
}

TEvaluationProcess* ProcessOfSignalData(const TEvaluationData* data)
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    TProcessChain* chain = manager && data ? manager->GetChain() : nullptr;
    if (!chain)
        return nullptr;
    // The owner is found by the address of the data, not by its contents, and the first process
    // holding it wins. Null processes are passed over.
    for (int i = 0; i < chain->GetProcessCount(); ++i) {
        TEvaluationProcess* process = chain->GetProcessByIndex(i);
        for (int j = 0; process && j < process->GetDataCount(); ++j) {
            if (process->GetData(j) == data)
                return process;
        }
    }
    return nullptr;
}

TSignalCurveLogic::TSignalCurveLogic(TChartCurveLogic& chart)
    : m_chart(chart)
{ }

TSignalCurveLogic::~TSignalCurveLogic() = default;

TMessTypID TSignalCurveLogic::MeasType() const
{
    return MessType != MESSID_UNDEF ? MessType : ProgramState().CurrentMeasType;
}

// Time axis.

void TSignalCurveLogic::ResetTimeAxis(const TNumberFormatRec& format)
{
    m_longestTime = 0;
    TAxisReference* axis = m_chart.GetXAxisReference();
    if (!axis)
        return;
    axis->UnitText = QStringLiteral("s");
    axis->NumberFormat = format;
    axis->MaxLabelWidth = -1;
    axis->LabelWidth = -1;
}

bool TSignalCurveLogic::ChooseSignalTimeUnit(double totalSeconds)
{
    TAxisReference* axis = m_chart.GetXAxisReference();
    if (!axis)
        return false;
    // The longest time only grows until ResetTimeAxis, so a curve of 120 s added after one of 600
    // s keeps the unit chosen for 600, and the curves share one factor.
    m_longestTime = std::max(m_longestTime, totalSeconds);
    double factor = 1;
    TValueClass valueClass = vCycleTimeS;
    QString longUnit;
    QString shortUnit = QStringLiteral("s");
    ChooseTimeUnit(MeasType(), false, m_longestTime, factor, valueClass, longUnit, shortUnit);
    m_chart.TimeFactor = factor;
    axis->NumberFormat = InitNumberFormat(valueClass, ChartProcessType);
    axis->UnitText = valueClass == vCycleTimeM || valueClass == vCycleTimeH ? longUnit : shortUnit;
    return true;
}

// Vertical axes.

int32_t TSignalCurveLogic::FindCurveAxis(const std::vector<TAxisReference*>& axes, const TCurveValues& values) const
{
    // Keys are built in the order of axes, so the index found is also the index in axes. The
    // entries of axes must not be null.
    std::vector<TSignalAxisKey> keys;
    keys.reserve(axes.size());
    for (const TAxisReference* axisRef : axes)
        keys.push_back({axisRef->ValueKind, axisRef->NumberFormat.ValueClass, axisRef->UnitText});
    return FindSignalAxis(keys, values.ValueKind, values.NumberFormat.ValueClass, values.KindName);
}

void TSignalCurveLogic::ScaleForCurve(TAxisScale& scale, bool newAxis, double smallest, double largest)
{
    if (newAxis)
        ScaleNewSignalAxis(scale, smallest, largest);
    else
        WidenSignalAxis(scale, smallest, largest);
}

// Updates.

bool TSignalCurveLogic::NoteAxisChanged(int32_t id)
{
    if (!m_chart.Busy)
        return false;
    NoteChangedAxis(m_changedAxes, id);
    return true;
}

std::vector<int32_t> TSignalCurveLogic::TakeChangedAxes()
{
    return std::exchange(m_changedAxes, {});
}

bool TSignalCurveLogic::LayoutNeeded()
{
    if (m_chart.Busy) {
        m_layoutPending = true;
        return false;
    }
    return true;
}

bool TSignalCurveLogic::BeginLayoutPass()
{
    ++LayoutPasses;
    return std::exchange(m_layoutPending, false);
}

// Curves and cycles.

int32_t TSignalCurveLogic::CurveOfData(const TEvaluationData* data) const
{
    // Compares addresses; a null data finds the first curve that has none.
    for (size_t i = 0; i < m_chart.Curves.size(); ++i) {
        if (m_chart.Curves[i].Data == data)
            return int32_t(i);
    }
    return -1;
}

bool TSignalCurveLogic::IsCycleCurve(const TCurveRecord& rec)
{
    // The cast of a null Data gives null, so a curve without data is no cycle curve.
    return rec.Kind == 0 && dynamic_cast<const TEvaluationCycleData*>(rec.Data);
}

bool TSignalCurveLogic::ToggleClickedCycle()
{
    if (TestRunSigned || ClickedCurve < 0 || ClickedCurve >= int32_t(m_chart.Curves.size()) || ClickedPoint < 0)
        return false;
    // A copy: the dependants told below may rebuild the chart.
    const TCurveRecord rec = m_chart.Curves[size_t(ClickedCurve)];
    const int32_t point = ClickedPoint;
    if (!SetSignalPointActive(rec.Data, rec.GroupIndex, point, !IsSignalPointActive(rec.Data, rec.GroupIndex, point)))
        return false;
    // The state is read back instead of assumed, and the point is coloured before the process is
    // told, because rec.Series may be gone once the dependants have rebuilt the chart.
    m_chart.SetPointColor(rec.Series, point, IsSignalPointActive(rec.Data, rec.GroupIndex, point));
    if (TEvaluationProcess* process = ProcessOfSignalData(rec.Data))
        process->UsedValuesChanged();
    return true;
}

void TSignalCurveLogic::ForgetClick()
{
    ClickedCurve = -1;
    ClickedPoint = -1;
}

// Injection markers.

bool TSignalCurveLogic::AddInjection(
    int32_t volumeGroup, const TNumberFormatRec& volumeFormat, double volume, double duration, double startTime)
{
    // A volume group has one marker: a second call for the same group is refused, and the first
    // times and volume stay.
    for (const TInjectionMark& injection : Injections) {
        if (injection.VolumeGroup == volumeGroup)
            return false;
    }
    TInjectionMark injection;
    injection.StartTime = startTime;
    injection.EndTime = startTime + duration;
    injection.VolumeGroup = volumeGroup;
    injection.Volume = volume;
    injection.Hint = InjectionMarkerHint(volumeGroup, duration, volume, volumeFormat);
    Injections.push_back(std::move(injection));
    return true;
}

std::vector<TMarkerPlace> TSignalCurveLogic::PlaceInjections(
    const IAxisPort* timeAxis, int markerWidth, int axisLine, int axisStart, int axisEnd) const
{
    std::vector<TMarkerPlace> places;
    if (!timeAxis)
        return places;
    places.reserve(Injections.size());
    // Each injection gets a place, in the order of the list, also while they are hidden, as
    // ShowInjections is only handed on. A start of 120 with TimeFactor 0.5 is placed at axis value
    // 60.
    for (const TInjectionMark& injection : Injections) {
        places.push_back(PlaceInjectionMarker(timeAxis->ValueToPixel(injection.StartTime * m_chart.TimeFactor),
            markerWidth, axisLine, axisStart, axisEnd, ShowInjections));
    }
    return places;
}

bool TSignalCurveLogic::SwitchInjections(bool show)
{
    if (show == ShowInjections)
        return false;
    ShowInjections = show;
    return true;
}

bool TSignalCurveLogic::HideInjectionsForDrag(bool legendDragged)
{
    if (!legendDragged || !ShowInjections)
        return false;
    // ShowInjections stays as it is, so it still tells what to show after the drag;
    // EndInjectionDrag returns true once if markers were hidden and clears the flag.
    MarkersHiddenForDrag = true;
    return true;
}

bool TSignalCurveLogic::EndInjectionDrag()
{
    return std::exchange(MarkersHiddenForDrag, false);
}

} // namespace kivo
