/*
 * Keeps track of how the curves of a standards chart belong together and answers clicks, selection
 * and crosshair requests from that. FitPairs links a fitted curve's index to its data curve, and
 * m_fitData holds the matching fit record at the same position, so the two lists have to be filled
 * and emptied in step. Curve indices refer to the chart's own curve list. The free functions at
 * the end set up concentration axes and register or unregister axes and series with the settings
 * registry, choosing by the scope between saturation and standards charts.
 */
#include "charts/curves/StandardsCurveLogic.h"

#include "charts/AxisScale.h"
#include "charts/SignalCurveRules.h"
#include "charts/curves/ChartCurveLogic.h"
#include "charts/curves/CurveCrosshair.h"
#include "charts/curves/StandardsCurves.h"
#include "engine/SettingsObjects.h"
#include "model/EvaluationData.h"

#include <cmath>

namespace kivo {

TStandardsCurveLogic::TStandardsCurveLogic(TChartCurveLogic& chart)
    : m_chart(chart)
{ }

TStandardsCurveLogic::~TStandardsCurveLogic() = default;

const TCurveRecordGroup* TStandardsCurveLogic::FindCurveRecordGroup(
    int32_t processId, const QString& chromatic, const QString& channel, const QString& group) const
{
    return kivo::FindCurveRecordGroup(Concentrations, processId, chromatic, channel, group);
}

// An index outside the curve list is ignored, as the curve's record is read by it.
void TStandardsCurveLogic::AddToIndex(
    int32_t processId, const QString& chromatic, const QString& channel, const QString& group, int32_t index)
{
    if (index < 0 || index >= int32_t(m_chart.Curves.size()))
        return;
    AddToStandardsIndex(Concentrations, processId, chromatic, channel, group, index, m_chart.Curves[size_t(index)]);
}

// Takes ownership of the fit. Both lists grow by one entry, so position k names the same fit in
// each; adding to one alone would give later curves the wrong record.
void TStandardsCurveLogic::AddFit(int32_t curve, int32_t dataCurve, std::unique_ptr<TStdCurveData> fit)
{
    m_fitData.push_back(std::move(fit));
    FitPairs.emplace_back(curve, dataCurve);
}

int32_t TStandardsCurveLogic::DataCurve(int32_t index) const
{
    return DataCurveOf(m_chart.Curves, FitPairs, index);
}

void TStandardsCurveLogic::StandardsPointClick(TChartSeries* series, int32_t pointIndex)
{
    // Both are reset first, so a click on a series not in the list leaves -1 in each, and a click
    // on a fitted curve sets the curve but no point.
    ClickedCurve = -1;
    ClickedPoint = -1;
    const std::vector<TCurveRecord>& curves = m_chart.Curves;
    for (int32_t i = 0; i < int32_t(curves.size()); ++i) {
        if (curves[size_t(i)].Series != series)
            continue;
        ClickedCurve = i;
        const ISeriesPort& port = m_chart.ChartPort().Series();
        // Only the standards themselves (points without a line) can be switched.
        if (curves[size_t(i)].Kind == 0 && series && port.IsLine(series) && !port.LineVisible(series)
            && port.PointsShown(series))
            ClickedPoint = pointIndex;
        return;
    }
}

// Fits are searched first, by process, chromatic and channel name, so a fitted curve wins over the
// curve holding the data itself. The second search runs backwards: if curves 2 and 5 hold the same
// data, 5 is returned.
int32_t TStandardsCurveLogic::ProcessCurveIndex(const TEvaluationData* data, const TEvaluationProcess* process) const
{
    if (!data)
        return -1;
    for (size_t k = 0; k < FitPairs.size() && k < m_fitData.size(); ++k) {
        const TStdCurveData* fit = m_fitData[k].get();
        if (fit && fit->Process == process && fit->ChromaticName == data->GetChromaticName()
            && fit->ChannelName == data->GetChannelName())
            return FitPairs[k].first;
    }
    const std::vector<TCurveRecord>& curves = m_chart.Curves;
    for (int32_t i = int32_t(curves.size()) - 1; i >= 0; --i) {
        if (curves[size_t(i)].Data == data)
            return i;
    }
    return -1;
}

// The fit's own record comes first; otherwise the answer is the evaluation data of the curve's
// data curve, and an empty result when there is none. The casts settle which pointer type the
// result is built from.
TSelectedCurveData TStandardsCurveLogic::SelectedCurveData() const
{
    const int32_t selected = m_chart.SelectedIndex;
    // A fitted curve or marker line answers with its fit's record (EC/IC read-out, the popup's fit types).
    for (size_t k = 0; k < FitPairs.size() && k < m_fitData.size(); ++k)
        if (FitPairs[k].first == selected && m_fitData[k])
            return static_cast<const TCurveData*>(m_fitData[k].get());
    const int32_t data = DataCurve(selected);
    if (data < 0 || !m_chart.Curves[size_t(data)].Data)
        return {};
    return static_cast<const TEvaluationData*>(m_chart.Curves[size_t(data)].Data);
}

// Snaps to the standard nearest to the value, then reads the other coordinate from the selected
// curve. With standards at x = 1, 10 and 100, a horizontal value of 12 gives x = 10 and y =
// yAtX(selected, 10). A missing function or a NaN answer returns false, although x and y have been
// written by then.
bool TStandardsCurveLogic::CrosshairTarget(bool horizontal, double value,
    const std::function<double(int32_t, double)>& yAtX, const std::function<double(int32_t, double)>& xAtY, double& x,
    double& y) const
{
    const int32_t selected = m_chart.SelectedIndex;
    const int32_t data = DataCurve(selected);
    const TChartSeries* standards = m_chart.GetSeries(data);
    if (!standards || !m_chart.GetSeries(selected))
        return false;
    const ISeriesPort& port = m_chart.ChartPort().Series();
    const std::vector<double>& xs = port.XValues(standards);
    const std::vector<double>& ys = port.YValues(standards);
    const std::vector<double>& values = horizontal ? xs : ys;
    const int32_t nearest = NearestFiniteValue(values.data(), port.Count(standards), value);
    if (nearest < 0)
        return false;
    // When the data curve itself is selected, the point's own coordinates are the target and
    // neither function is needed.
    if (data == selected) {
        x = xs[size_t(nearest)];
        y = ys[size_t(nearest)];
        return true;
    }
    if (horizontal) {
        x = xs[size_t(nearest)];
        y = yAtX ? yAtX(selected, x) : std::nan("");
        return !std::isnan(y);
    }
    y = ys[size_t(nearest)];
    x = xAtY ? xAtY(selected, y) : std::nan("");
    return !std::isnan(x);
}

// Returns true only when both axes have a port. On false xLog may already be set, as the
// concentration axis is read first.
bool TStandardsCurveLogic::LogScales(const TAxisReference* signal, bool& xLog, bool& yLog) const
{
    xLog = false;
    yLog = false;
    const TAxisReference* concentration = m_chart.GetXAxisReference();
    const IAxisPort* x = concentration ? concentration->Port() : nullptr;
    if (!x)
        return false;
    xLog = x->Logarithmic();
    const IAxisPort* y = signal ? signal->Port() : nullptr;
    if (!y)
        return false;
    yLog = y->Logarithmic();
    return true;
}

// The callback may overrule the switch: asked for log = true, it can set wanted to false, and the
// axis is then put back to linear. Without a callback, or when SetPortLogarithmic returns false,
// nothing more happens.
void TStandardsCurveLogic::SwitchLogScale(TAxisReference* axis, bool log) const
{
    IAxisPort* port = axis ? axis->Port() : nullptr;
    if (!SetPortLogarithmic(port, log) || !m_chart.Callbacks.OnAxisRebuild)
        return;
    bool rebuilt = false;
    bool wanted = log;
    double minimum = 0, maximum = 0;
    GetPortRange(port, minimum, maximum);
    // The maximum is passed before the minimum, the reverse of GetPortRange.
    m_chart.Callbacks.OnAxisRebuild(axis->Position, log, rebuilt, wanted, maximum, minimum);
    // The port is asked for again, because the callback may have rebuilt the axis and the earlier
    // pointer would then be stale.
    if (wanted != log)
        SetPortLogarithmic(axis->Port(), wanted);
}

// An empty or reversed range also gives false, but the two outputs are written all the same.
bool TStandardsCurveLogic::ConcentrationRange(double& minimum, double& maximum) const
{
    const TAxisReference* concentration = m_chart.GetXAxisReference();
    const IAxisPort* x = concentration ? concentration->Port() : nullptr;
    if (!x)
        return false;
    GetPortRange(x, minimum, maximum);
    return minimum < maximum;
}

// The curve records stay in the chart's list and lose only their wells and ownership mark. The fit
// records stay until DropFits, which has to run before the next AddFit: with two old fits left, a
// new pair at position 0 would meet the first old fit.
void TStandardsCurveLogic::ForgetStandards()
{
    for (TCurveRecord& rec : m_chart.Curves) {
        rec.OwnsData = false;
        rec.Wells.clear();
    }
    Concentrations.clear();
    FitPairs.clear();
    ClickedCurve = -1;
    ClickedPoint = -1;
}

// Frees the fit records, so pointers handed out by SelectedCurveData for a fit are invalid
// afterwards.
void TStandardsCurveLogic::DropFits()
{
    m_fitData.clear();
}

// Axis texts.

void InitConcentrationAxis(TAxisReference& axis, const QString& unit)
{
    axis.UnitText = unit;
    axis.NumberFormat = InitNumberFormat(vConcentration, ChartProcessType);
    axis.ValueKind = 13;
    axis.Title = QStringLiteral("Concentrations");
}

// The name serves as both unit text and title, whereas InitConcentrationAxis keeps a fixed title
// beside the unit.
void InitNamedConcentrationAxis(TAxisReference& axis, const QString& name)
{
    axis.UnitText = name;
    axis.Title = name;
    axis.NumberFormat = InitNumberFormat(vConcentration, ChartProcessType);
    axis.ValueKind = NamedValueKind;
}

// Settings.

void RegisterStandardsAxisSettings(const TStandardsSettingsScope& scope, TAxisReference* axis, bool isXAxis)
{
    IChartSettingsRegistry* registry = GetChartSettingsRegistry();
    if (!registry || !axis)
        return;
    if (scope.Saturation)
        registry->RegisterSaturationAxis(axis, isXAxis, scope.ChartTitle);
    else
        registry->RegisterStandardsAxis(axis, isXAxis);
}

// One call covers both kinds of chart: a saturation chart passes its title, a standards chart an
// empty string.
void UnregisterStandardsAxisSettings(const TStandardsSettingsScope& scope, TAxisReference* axis, bool isXAxis)
{
    if (IChartSettingsRegistry* registry = GetChartSettingsRegistry(); registry && axis)
        registry->UnregisterGroupAxis(axis, isXAxis, scope.Saturation ? scope.ChartTitle : QString(), scope.Prefix);
}

namespace {

// Registering and unregistering both build the group here, so the two texts agree as long as the
// scope and process are the same. A saturation chart adds its name to the process name.
QString standardsGroupText(const TStandardsSettingsScope& scope, int32_t processId)
{
    const QString process = StandardsProcessName(processId);
    return scope.Saturation ? process + scope.ChartName : process;
}

} // namespace

void RegisterStandardsSeriesSettings(
    const TStandardsSettingsScope& scope, TChartSeries* series, const QString& title, int32_t processId)
{
    IChartSettingsRegistry* registry = GetChartSettingsRegistry();
    if (!registry || !series)
        return;
    const QString group = standardsGroupText(scope, processId);
    if (scope.Saturation)
        registry->RegisterSaturationSeries(series, title.trimmed(), group);
    else
        registry->RegisterStandardsSeries(series, title.trimmed(), group);
}

void UnregisterStandardsSeriesSettings(
    const TStandardsSettingsScope& scope, TChartSeries* series, const QString& title, int32_t processId)
{
    // The title is trimmed just as on registration, so that padding round a title makes no
    // difference to the entry named.
    if (IChartSettingsRegistry* registry = GetChartSettingsRegistry(); registry && series)
        registry->UnregisterGroupSeries(series, title.trimmed(), standardsGroupText(scope, processId));
}

} // namespace kivo
