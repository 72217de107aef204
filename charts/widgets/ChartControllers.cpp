/*
 * Turns calculated standards and fitted curves into chart series and keeps curve records, axes and
 * settings registrations in step with them. For a group, BuildAxes has to run first: it creates
 * the first vertical axis if needed, adds the data series and enters it in the index, where
 * AddGroupCurve then looks for it. A click is recorded by HandleSeriesClick and acted on by
 * ToggleClickedPoint. Settings names draw on the virtual SettingsScope, so a scope has to give the
 * same names at unregistering as at registering.
 */
#include "charts/widgets/ChartControllers.h"

#include "charts/SignalCurveRules.h"
#include "charts/curves/CurveCrosshair.h"
#include "charts/curves/StandardsCurves.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/errors/AuditTrail.h"
#include "data/ProcessManagerInterface.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/SettingsObjects.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "model/Statistics.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

constexpr uint8_t CircleStyle = 1;
constexpr uint8_t RectangleStyle = 0;

} // namespace

// TCurveController stands first in the base list, so its curve logic already exists when
// TStandardsCurveLogic receives it by reference.
TStandardsCurveController::TStandardsCurveController(TChart* chart)
    : TCurveController(chart)
    , TStandardsCurveLogic(static_cast<TChartCurveLogic&>(*this))
{
    XFormat = InitNumberFormat(vConcentration, ChartProcessType);
    RangeMode = false;
    if (Chart)
        Chart->SetAllowZoom(true);
    // Virtual calls in a constructor stay at this class, so InitAxes uses this SetXAxisUnit and
    // SettingsScope even while a saturation chart is being built.
    InitAxes(false);
}

TStandardsCurveController::~TStandardsCurveController()
{
    if (!m_axesDetached)
        DetachAxes();
}

// Sets the flag that keeps the base destructor from detaching a second time when a derived
// destructor has already done it under its own scope.
void TStandardsCurveController::DetachAxes()
{
    UnregisterAxisSettings(XAxis.get(), true);
    for (TAxisReference* axisRef : Axes)
        UnregisterAxisSettings(axisRef, false);
    m_axesDetached = true;
}

TStandardsSettingsScope TStandardsCurveController::SettingsScope() const
{
    return {Prefix, false, QString(), QString()};
}

// Adds one group's circles. The first group creates the vertical axis from its own data range;
// later groups share Axes[0]. A group already in the index only reports its colour.
void TStandardsCurveController::BuildAxes(const TStandardPoints& points, quint32& color)
{
    if (!XAxis || !Chart)
        return;
    TChartAxis* xAxis = XAxis->Axis;
    xAxis->SetLogarithmic(points.XLog);
    // A logarithmic axis cannot show negative ends, so a fixed end below zero becomes automatic.
    // With a range of -5 to 100 only the minimum is switched and 100 stays.
    if (points.XLog && !xAxis->Scale().Automatic) {
        double minimum = 0, maximum = 0;
        xAxis->GetRange(minimum, maximum);
        if (maximum < 0)
            xAxis->SetAutomaticMaximum(true);
        if (minimum < 0)
            xAxis->SetAutomaticMinimum(true);
    }
    if (const TCurveRecordGroup* known
        = FindCurveRecordGroup(points.ProcessID, points.ChromaticName, points.ChannelName, points.GroupName)) {
        if (known->Record.Series)
            color = known->Record.Series->SeriesColor();
        return;
    }
    // Scaled in a copy; the caller's points keep their own unit.
    TDArray x = points.X;
    for (double& value : x)
        value *= TimeFactor;
    const TNumberFormatRec format
        = points.Data ? points.Data->NumberFormat : InitNumberFormat(vRawData, ChartProcessType);
    const double smallest = ArrayMin(points.Y);
    const double largest = ArrayMax(points.Y);

    int32_t index = -1;
    if (!Axes.empty()) {
        index = AddLineSeries(x, points.Y);
        if (index < 0)
            return;
        TChartAxis* axis = Axes[0]->Axis;
        // The shared axis keeps its scale unless the rule finds that the new smallest and largest
        // values call for automatic scaling.
        if (StandardsTurnAxisAutomatic(axis->Scale(), smallest, largest))
            axis->SetAutomatic(true);
    } else {
        auto* axisRef = new TAxisReference(this);
        const QString unitText = SignalAxisUnitText(points.ValueKind, points.UnitText);
        axisRef->InitValueAxis(1, points.ValueKind, format, unitText,
            !points.YAxisTitle.isEmpty() ? points.YAxisTitle
                                         : ValueAxisTitle(points.ValueKind, unitText, format, points.MessType),
            RectangleStyle);
        axisRef->Axis = CreateCustomAxis(Chart.data(), 0, axisRef->Title);
        axisRef->Axis->SetVisible(true);
        // A new axis starts with a fixed scale, which ScaleNewStandardsAxis fills from the data
        // once the series exists.
        axisRef->Axis->SetAutomatic(false);
        axisRef->Axis->SetLogarithmic(points.YLog);
        Axes.push_back(axisRef);
        // Pushed together with the axis so that both lists keep the same length; 1.0 means not
        // zoomed.
        AxisZoomFactors.push_back(1.0);
        index = AddLineSeries(x, points.Y);
        if (index < 0)
            return;
        TAxisScale scale = axisRef->Axis->Scale();
        ScaleNewStandardsAxis(scale, smallest, largest);
        axisRef->Axis->SetScale(scale);
        RegisterAxisSettings(axisRef, false);
        AddAxisDialogEntry(axisRef);
    }
    TAxisReference* yRef = Axes[0];
    UpdateAxisLabels(yRef);
    UpdateAxisLabels(XAxis.get());
    yRef->StoreScaling();
    XAxis->StoreScaling();

    AddErrorBars(x, points.Y, points.Errors, yRef, index);
    LayoutAxes();
    TChartSeries* series = Curves[size_t(index)].Series;
    series->SetVertAxis(yRef->Axis);
    SetCurveData(index, points.Data, points.Wells, points.GroupIndex, false);
    if (auto* line = qobject_cast<TLineSeries*>(series)) {
        line->SetPointerStyle(CircleStyle);
        line->SetPointerVisible(true);
    }
    // Without a line only the circles are drawn. SelectClickedSeries also passes over series whose
    // pen is invisible.
    TSeriesPen pen = series->LinePen();
    pen.Visible = false;
    series->SetLinePen(pen);
    series->SetTitle(StandardsCurveTitle(
        points.Title, points.ProcessID, points.ChromaticName, points.ChannelName, points.GroupName, points.GroupCount));
    // Title and tag have to be set before RegisterSeriesSettings, which passes both on to identify
    // the series.
    series->Tag = points.ProcessID;
    PointLabels[size_t(index)] = std::make_unique<QStringList>(points.PointLabels);
    ApplyPointStates(index);

    // From here on FindCurveRecordGroup finds the group, which AddGroupCurve depends on.
    AddToIndex(points.ProcessID, points.ChromaticName, points.ChannelName, points.GroupName, index);
    yRef->SeriesIndices.push_back(index);
    RegisterSeriesSettings(series);
    // Read after registering, so the caller gets the colour the series ends up with.
    color = series->SeriesColor();
    RefreshAxisDialog();
}

// Draws a fitted curve or marker line for a group and links it to the group's data series, leaving
// the axis scales as they were. The argument is taken by value because its points are converted
// and its data is moved away.
TChartSeries* TStandardsCurveController::AddGroupCurve(TGroupCurve curve)
{
    if (!curve.Data || !XAxis || !Chart)
        return nullptr;
    const TCurveRecordGroup* group = FindCurveRecordGroup(
        curve.ProcessID, curve.Data->ChromaticName, curve.Data->ChannelName, curve.Data->GroupName);
    // Needs the group's data series, a vertical axis and X and Y of equal, non-zero length;
    // otherwise nothing is added.
    if (!group || group->CurveIndex < 0 || Axes.empty() || curve.X.empty() || curve.X.size() != curve.Y.size())
        return nullptr;
    const int32_t dataIndex = group->CurveIndex;
    GroupCurvePoints(curve.X, curve.Y, TimeFactor);
    const int32_t index = AddLineSeries(curve.X, curve.Y);
    if (index < 0)
        return nullptr;
    TAxisReference* yRef = Axes[0];
    UpdateAxisLabels(yRef);
    UpdateAxisLabels(XAxis.get());

    // The new series must not rescale the axes.
    const TAxisScale xScale = XAxis->Axis->Scale();
    const TAxisScale yScale = yRef->Axis->Scale();
    double minimum = 0, maximum = 0;
    yRef->Axis->GetRange(minimum, maximum);
    // The concentration axis only loses its automatic scaling here, since its whole saved scale
    // returns at the end. The vertical axis is pinned at its current ends and later gets back just
    // its automatic switches.
    XAxis->Axis->SetAutomatic(false);
    yRef->Axis->SetMinMax(minimum, maximum);
    yRef->Axis->SetAutomatic(false);

    // Taken after AddLineSeries, because its push_back can move the records and leave an earlier
    // reference dangling.
    const TCurveRecord& dataRec = Curves[size_t(dataIndex)];
    TChartSeries* series = Curves[size_t(index)].Series;
    series->SetVertAxis(yRef->Axis);
    auto* line = qobject_cast<TLineSeries*>(series);
    if (line)
        line->SetPointerStyle(yRef->PointStyle);
    if (curve.Marker)
        series->SetLinePen({true, 1, series->LinePen().Width});
    const TCellArrayArray wells = dataRec.Wells;
    const quint32 dataColor = dataRec.Series ? dataRec.Series->SeriesColor() : series->SeriesColor();
    Curves[size_t(index)].GroupIndex = -1;
    Curves[size_t(index)].Wells = wells;
    // Copied before AddFit receives curve.Data by move; the title further down still needs the
    // names.
    const QString chromatic = curve.Data->ChromaticName;
    const QString channel = curve.Data->ChannelName;
    const QString groupName = curve.Data->GroupName;

    // Swaps the places of the two series in the chart's list. Their indices in Curves do not
    // change.
    Chart->ExchangeSeries(Chart->SeriesIndex(series), Chart->SeriesIndex(dataRec.Series));
    // Kind 1 is a fit and 2 a marker line. GetActiveFitSeries collects kind 1, so marker lines do
    // not count as fits.
    Curves[size_t(index)].Kind = curve.Marker ? 2 : 1;
    if (curve.Marker)
        series->SetShowInLegend(false);
    AddFit(index, dataIndex, std::move(curve.Data));

    series->SetTitle(
        StandardsCurveTitle(curve.Title, curve.ProcessID, chromatic, channel, groupName, curve.GroupCount));
    yRef->SeriesIndices.push_back(index);
    if (line)
        line->SetPointerVisible(false);
    // A fit takes the colour of its standards, while a marker line brings its own.
    series->SetSeriesColor(curve.Marker ? curve.Color : dataColor);
    series->Tag = curve.ProcessID;
    RegisterSeriesSettings(series);

    if (curve.Marker && series->Count() > 1) {
        // The label at the second point: the series title, bold, in the line's colour.
        QFont font = series->MarksFont();
        font.setBold(true);
        series->SetMarksFont(font);
        PointLabels[size_t(index)]
            = std::make_unique<QStringList>(MarkerPointLabels(series->Count(), series->Title().trimmed()));
    }

    XAxis->Axis->SetScale(xScale);
    // Starts from the pinned scale and takes over only the automatic switches saved before.
    TAxisScale restored = yRef->Axis->Scale();
    KeepAutomaticSwitches(restored, yScale);
    yRef->Axis->SetScale(restored);
    return series;
}

// The position is rounded to whole pixels, so 10.6 becomes 11. Without a series the point is -1.
// The point is recorded before the base class handles the click.
void TStandardsCurveController::HandleSeriesClick(TChartSeries* series, double x, double y)
{
    StandardsPointClick(series, series ? series->Clicked(QPoint(int(std::lround(x)), int(std::lround(y)))) : -1);
    TCurveController::HandleSeriesClick(series, x, y);
}

void TStandardsCurveController::ToggleClickedPoint()
{
    if (ClickedCurve < 0 || ClickedCurve >= int32_t(Curves.size()) || ClickedPoint < 0 || !ReadyStandardsChain())
        return;
    // A copy: the observers of the raw data may rebuild the chart under the call.
    const TCurveRecord rec = Curves[size_t(ClickedCurve)];
    // Copied like the record, so that reading and switching use the same point whatever the
    // observers do.
    const int32_t point = ClickedPoint;
    SetPointActive(rec, point, !IsPointActive(rec, point));
    if (Callbacks.OnStandardsChanged)
        Callbacks.OnStandardsChanged();
}

bool TStandardsCurveController::IsPointActive(const TCurveRecord& rec, int32_t index)
{
    return IsStandardPointActive(rec, index);
}

void TStandardsCurveController::SetPointActive(const TCurveRecord& rec, int32_t index, bool active)
{
    // Its observers may have rebuilt the chart: no record is touched here.
    SetStandardPointActive(rec, index, active);
}

TSelectedCurveData TStandardsCurveController::GetSelectedCurveData() const
{
    return SelectedCurveData();
}

void TStandardsCurveController::SelectProcessCurve(const TEvaluationData* data, const TEvaluationProcess* process)
{
    const int32_t index = ProcessCurveIndex(data, process);
    if (index >= 0)
        SelectCurve(index);
}

bool TStandardsCurveController::GetLogScales(bool& xLog, bool& yLog) const
{
    return LogScales(Axes.empty() ? nullptr : Axes[0], xLog, yLog);
}

void TStandardsCurveController::SetLogScales(bool xLog, bool yLog)
{
    if (!XAxis)
        return;
    // While the flag is set, ApplyAxisSettings returns at once, so changing the two scales does
    // not pass through it as a separate axis change.
    m_settingLogScales = true;
    SwitchLogScale(XAxis.get(), xLog);
    SwitchLogScale(Axes.empty() ? nullptr : Axes[0], yLog);
    m_settingLogScales = false;
}

bool TStandardsCurveController::GetXAxisRange(double& minimum, double& maximum) const
{
    return ConcentrationRange(minimum, maximum);
}

// With reregister the axis is detached under its old state before InitConcentrationAxis changes
// it. Registration then sees the plain title, and the unit is appended afterwards.
void TStandardsCurveController::SetXAxisUnit(const QString& unit, bool reregister)
{
    if (!XAxis)
        return;
    if (reregister)
        UnregisterAxisSettings(XAxis.get(), true);
    InitConcentrationAxis(*XAxis, unit);
    if (XAxis->Axis)
        XAxis->Axis->SetTitle(XAxis->Title);
    if (reregister)
        RegisterAxisSettings(XAxis.get(), true);
    const QString title = AxisTitleWithUnit(XAxis->Title, unit);
    XAxis->Title = title;
    if (XAxis->Axis)
        XAxis->Axis->SetTitle(title);
    if (Callbacks.OnAxisTitles)
        Callbacks.OnAxisTitles();
}

void TStandardsCurveController::ApplyAxisSettings(TAxisReference*& axisRef, bool fromDialog)
{
    if (m_settingLogScales || !axisRef || !axisRef->Axis)
        return;
    // Remembered before the base call, which may put another axis into axisRef or clear it.
    const bool logBefore = axisRef->Axis->Logarithmic();
    TCurveController::ApplyAxisSettings(axisRef, fromDialog);
    if (fromDialog && axisRef && axisRef->Axis && axisRef->Axis->Logarithmic() == logBefore
        && Callbacks.OnAxisRebuild) {
        bool rebuilt = false;
        bool log = logBefore;
        double minimum = 0, maximum = 0;
        GetAxisRange(axisRef->Axis, minimum, maximum);
        // The callback takes the maximum before the minimum, the reverse of GetAxisRange.
        Callbacks.OnAxisRebuild(axisRef->Position, logBefore, rebuilt, log, maximum, minimum);
    }
}

void TStandardsCurveController::ClearSeries(bool unregisterSettings)
{
    // The index refers to positions in Curves, so it is emptied before the base class clears them.
    // The fits follow once their series are gone.
    ForgetStandards();
    TCurveController::ClearSeries(unregisterSettings);
    DropFits();
}

// The old axes are unregistered whatever the argument is, before the base class sets up new ones.
// The argument decides here only whether the new concentration axis is registered.
void TStandardsCurveController::InitAxes(bool unregister)
{
    for (TAxisReference* axisRef : Axes)
        UnregisterAxisSettings(axisRef, false);
    UnregisterAxisSettings(XAxis.get(), true);
    TCurveController::InitAxes(unregister);
    SetXAxisUnit(QString(), false);
    if (unregister)
        RegisterAxisSettings(XAxis.get(), true);
}

// For a given x the curve supplies y, and for a given y it supplies x. The crosshair stays where
// it is when CrosshairTarget finds no target.
void TStandardsCurveController::MoveCrosshairToPoint(bool horizontal, double value)
{
    double x = 0, y = 0;
    if (CrosshairTarget(
            horizontal, value, [this](int32_t curve, double at) { return InterpolateYAtX(curve, at); },
            [this](int32_t curve, double at) { return InterpolateXAtY(curve, at); }, x, y))
        SetCrosshairPosition(x, y);
}

void TStandardsCurveController::MoveCrosshairToX(double x)
{
    if (CrosshairOnCurve)
        TCurveController::MoveCrosshairToX(x);
    else
        MoveCrosshairToPoint(true, x);
}

void TStandardsCurveController::MoveCrosshairToY(double y)
{
    if (CrosshairOnCurve)
        TCurveController::MoveCrosshairToY(y);
    else
        MoveCrosshairToPoint(false, y);
}

void TStandardsCurveController::UnregisterAxisSettings(TAxisReference* axisRef, bool isXAxis)
{
    UnregisterStandardsAxisSettings(SettingsScope(), axisRef, isXAxis);
}

void TStandardsCurveController::RegisterAxisSettings(TAxisReference* axisRef, bool isXAxis)
{
    RegisterStandardsAxisSettings(SettingsScope(), axisRef, isXAxis);
}

void TStandardsCurveController::RegisterSeriesSettings(TChartSeries* series)
{
    if (series)
        RegisterStandardsSeriesSettings(SettingsScope(), series, series->Title(), series->Tag);
}

void TStandardsCurveController::UnregisterSeriesSettings(TChartSeries* series)
{
    if (series)
        UnregisterStandardsSeriesSettings(SettingsScope(), series, series->Title(), series->Tag);
}

// Enzyme kinetics.

TSaturationCurveController::TSaturationCurveController(TChart* chart, const QString& chartName)
    : TStandardsCurveController(chart)
    , ChartName(chartName)
{
    // Set after the base constructor, whose InitAxes(false) skips registering the concentration
    // axis, so that axis is not registered here under the base prefix.
    Prefix = QStringLiteral("SaturationCurve");
}

TSaturationCurveController::~TSaturationCurveController()
{
    // Under this chart's own ids, before the base would detach them under its ones.
    DetachAxes();
}

TStandardsSettingsScope TSaturationCurveController::SettingsScope() const
{
    const QStringList lines = Chart ? Chart->TitleLines() : QStringList();
    // The title lines are joined without a separator, so "A" and "B" give "AB". The scope follows
    // the title shown at the time of the call.
    return {Prefix, true, lines.join(QString()), ChartName};
}

void TSaturationCurveController::BuildAxesWithCurrentScales(const TStandardPoints& points, quint32& color)
{
    TStandardPoints current = points;
    // A missing axis counts as linear. The flags are changed in a copy, so the caller's points
    // stay as they are.
    current.XLog = XAxis && XAxis->Axis && XAxis->Axis->Logarithmic();
    current.YLog = !Axes.empty() && Axes[0]->Axis && Axes[0]->Axis->Logarithmic();
    BuildAxes(current, color);
}

void TSaturationCurveController::SetXAxisUnit(const QString& name, bool reregister)
{
    if (!XAxis)
        return;
    // Decided before the axis is changed, so unregistering and registering happen as a pair or not
    // at all. An axis whose unit text is blank skips both.
    const bool again = reregister && !XAxis->UnitText.trimmed().isEmpty();
    if (again)
        UnregisterAxisSettings(XAxis.get(), true);
    InitNamedConcentrationAxis(*XAxis, name);
    // The name alone is the title here; no unit is appended as on the standard chart.
    if (XAxis->Axis)
        XAxis->Axis->SetTitle(name);
    if (again)
        RegisterAxisSettings(XAxis.get(), true);
    if (Callbacks.OnAxisTitles)
        Callbacks.OnAxisTitles();
}

} // namespace kivo
