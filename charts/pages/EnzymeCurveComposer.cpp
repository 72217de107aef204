/*
 * Fills the active one of five enzyme-kinetics charts and moves between them. Selecting a plot
 * sets the active flag on its controller; Fill then finds that controller through the flag, clears
 * it, and draws the checked processes whose equation equals the plot's index. Per displayed group
 * the points go in first, then the fitted curve over the resulting axis range, then the Km and
 * Vmax lines, while the result records are gathered and flushed once at the end. A lock flag,
 * shared with the owner when one is supplied, makes a nested refill return without touching the
 * chart.
 */
#include "charts/pages/EnzymeCurveComposer.h"

#include "charts/pages/ChartPageControls.h"
#include "core/formats/NumberFormats.h"
#include "engine/ProcessChain.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/fits/EnzymKinProcess.h"
#include "model/CalcObjects.h"
#include "model/CurveFitInterface.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"

#include <cmath>

namespace kivo {

namespace {

// Takes the text after the first " in ": for "Vmax in OD/min" the match is at 4, so the unit
// starts at 8 and is "OD/min". A name without " in " gives an empty unit.
QString UnitAfterIn(const QString& name)
{
    const int at = name.indexOf(QLatin1String(" in "));
    return at < 0 ? QString() : name.mid(at + 4);
}

} // namespace

std::optional<int32_t> StepEnzymePlot(std::optional<int32_t> active, bool forward, const std::array<bool, 5>& used)
{
    // The search moves before it tests, so the start is one step away from the first candidate:
    // from 4 forward (4 + 1) % 5 is 0, from 1 backward (1 + 4) % 5 is 0.
    const int32_t start = active.value_or(forward ? EnzymePlotCount - 1 : 1);
    int32_t plot = start;
    // Five steps go once round the plots and end on the start itself, so an active plot that is
    // the only one in use is returned again. Adding EnzymePlotCount - 1 instead of subtracting 1
    // keeps the remainder from going negative at plot 0.
    for (int32_t i = 0; i < EnzymePlotCount; ++i) {
        plot = forward ? (plot + 1) % EnzymePlotCount : (plot + EnzymePlotCount - 1) % EnzymePlotCount;
        if (used[size_t(plot)])
            return plot;
    }
    return std::nullopt;
}

TEnzymeGroupFactors EnzymeGroupFactors(const TEnzymKinObj& settings, int group)
{
    TEnzymeGroupFactors factors;
    const TDArray& dilutions = settings.EnzymeDilutions;
    // The sign is tested before the cast to size_t; a negative group also falls through to the
    // first dilution.
    if (group >= 0 && size_t(group) < dilutions.size())
        factors.Dilution = dilutions[size_t(group)];
    else if (!dilutions.empty())
        factors.Dilution = dilutions.front();
    factors.Coefficient = settings.GetCoeffFactor(group);
    return factors;
}

double EnzymeLinesStart(double km, double firstX)
{
    // With Km 2 and a first point at 5 the start is 0; with Km 8 it is 5. The NaN test keeps a
    // missing Km on firstX.
    return !std::isnan(km) && km < firstX ? 0.0 : firstX;
}

// Each line has three points. For Km 2, Vmax 10, x from 5 to 25 and axis minimum 0, Vmax runs
// through x 0, 12.5 and 25 at height 10, the Km line rises at x 2 from 0 to 5, and the Vmax/2 line
// goes from x 0 to 2 at height 5. A NaN Vmax drops only its own line; a NaN Km drops both the Km
// and the Vmax/2 line.
std::vector<TEnzymeMarkerLine> KmVmaxLines(const TKmVmax& values, double firstX, double lastX, double axisMinimum)
{
    std::vector<TEnzymeMarkerLine> lines;
    const double x0 = EnzymeLinesStart(values.Km, firstX);
    if (!std::isnan(values.Vmax)) {
        lines.push_back({QStringLiteral("Vmax (") + FormatFloatGeneral(values.Vmax) + QLatin1Char(' ') + values.VmaxUnit
                + QLatin1Char(')'),
            {x0, (lastX - x0) / 2 + x0, lastX}, {values.Vmax, values.Vmax, values.Vmax}});
    }
    if (!std::isnan(values.Km)) {
        const double half = std::isnan(values.Vmax) ? 0.0 : values.Vmax / 2;
        lines.push_back({QStringLiteral("Km (") + FormatFloatGeneral(values.Km) + QLatin1Char(' ') + values.KmUnit
                + QLatin1Char(')'),
            {values.Km, values.Km, values.Km}, {axisMinimum, axisMinimum, half}});
        lines.push_back({QStringLiteral("Vmax/2"), {x0, values.Km, values.Km}, {half, half, half}});
    }
    return lines;
}

// The first row with a number wins for each prefix: a NaN row leaves the value open, so a later
// row can still replace both value and unit. A null table leaves both values NaN, which
// KmVmaxLines turns into no lines.
TKmVmax ReadKmVmax(const IFitParameterTable* table)
{
    TKmVmax values;
    for (int i = 0; table && i < table->GetCount(); ++i) {
        const QString name = table->GetName(i);
        if (name.startsWith(QLatin1String("Vmax")) && std::isnan(values.Vmax)) {
            values.Vmax = table->GetValue(i);
            values.VmaxUnit = UnitAfterIn(name);
        } else if (name.startsWith(QLatin1String("Km")) && std::isnan(values.Km)) {
            values.Km = table->GetValue(i);
            values.KmUnit = UnitAfterIn(name);
        }
    }
    return values;
}

TEnzymeCurveComposer::TEnzymeCurveComposer(
    IFitChartSink& sink, std::function<ISaturationCurveController*(int32_t plot)> controller)
    : m_sink(sink)
    , m_controller(std::move(controller))
{ }

// Should several controllers carry the flag, the lowest plot wins. Plots without a controller are
// passed over.
std::optional<int32_t> TEnzymeCurveComposer::GetActiveEnzymeChart() const
{
    for (int32_t plot = 0; plot < EnzymePlotCount; ++plot)
        if (ISaturationCurveController* chart = m_controller(plot); chart && chart->IsActiveChart())
            return plot;
    return std::nullopt;
}

void TEnzymeCurveComposer::SelectEnzymeChart(int32_t plot, bool forceRefill, bool hideOnly)
{
    // A plot that is already active is left as it is; hideOnly must get past this test to hide it.
    if (!hideOnly && GetActiveEnzymeChart() == plot)
        return;
    // All flags are cleared before one is set, which keeps at most one chart active. This also
    // happens for a plot out of range, which then leaves none active.
    for (int32_t i = 0; i < EnzymePlotCount; ++i)
        if (ISaturationCurveController* chart = m_controller(i)) {
            chart->SetActiveChart(false);
            chart->ShowChart(false);
        }
    if (hideOnly || plot < 0 || plot >= EnzymePlotCount)
        return;
    ISaturationCurveController* chart = m_controller(plot);
    if (!chart)
        return;
    // The flag has to be set before the refill, because Fill looks up its chart through
    // GetActiveEnzymeChart. The refill is forced so that it also runs while the page is not the
    // active one.
    chart->SetActiveChart(true);
    if (!chart->HasSeries() || forceRefill)
        ShowEnzymeKineticFits(true);
    else
        chart->ShowChart(true);
}

std::array<bool, 5> TEnzymeCurveComposer::UsedPlots() const
{
    std::array<bool, 5> used {};
    TProcessChain* chain = Chain ? Chain() : nullptr;
    // The plot index doubles as the equation value, so the order of the plots must match
    // TEnzymEquations. Without a chain every entry stays false and StepEnzymePlot finds nothing.
    for (int32_t plot = 0; chain && plot < EnzymePlotCount; ++plot)
        used[size_t(plot)] = chain->FindEnzymKinProcesses(TEnzymEquations(plot), nullptr);
    return used;
}

void TEnzymeCurveComposer::StepPlot(bool forward)
{
    TProcessChain* chain = Chain ? Chain() : nullptr;
    if (!chain || !chain->IsReady())
        return;
    if (const std::optional<int32_t> plot = StepEnzymePlot(GetActiveEnzymeChart(), forward, UsedPlots()))
        SelectEnzymeChart(*plot, true, false);
}

TFitFillResult TEnzymeCurveComposer::ShowEnzymeKineticFits(bool force)
{
    const TFitFillResult result = Fill(force);
    // Filled runs after Fill has returned and its lock object is gone. Refilled is also set when
    // the chart was only emptied, so the listener hears of that too.
    if (result.Refilled && Filled)
        Filled(result);
    return result;
}

// One displayed group of an enzyme kinetics process: its points, its fitted curve, its Km and Vmax lines and its
// fit results record.
void TEnzymeCurveComposer::AddGroup(
    const TEnzymePass& pass, int group, TFitPageCollector& pages, TFitFillResult& result)
{
    TEnzymKinProcess* enzyme = pass.Enzyme;
    ISaturationCurveController* chart = pass.Chart;
    const QString& channel = pass.Channel;
    const QString& chromatic = pass.Chromatic;
    TGroupPointsRequest points;
    if (!ReadGroupPoints(*enzyme, channel, chromatic, group, points))
        return;
    const QString& groupName = points.GroupName;
    const std::unique_ptr<TEnzymKinResult> table = enzyme->CreateEnzymKinResult(channel, chromatic, group);
    const TKmVmax kmVmax = ReadKmVmax(table.get());
    points.Title = QString::fromLatin1(StandardsPageText::StandardsCaption);
    points.YAxisTitle = pass.YTitle;
    // The points go in before the axis range is read below, and the colour returned here is reused
    // for the group's curve and lines.
    const quint32 color = m_sink.AddGroupPoints(chart, points);
    double minimum = kNaN;
    double maximum = kNaN;
    if (!chart->GetXAxisRange(minimum, maximum))
        minimum = maximum = kNaN;
    // Extends the curve down to 0 when Km lies left of the axis, matching EnzymeLinesStart. If the
    // range is NaN the comparison is false and NaN is passed on to GetFitCurve.
    if (!std::isnan(kmVmax.Km) && kmVmax.Km < minimum)
        minimum = 0;
    bool xLog = false;
    bool yLog = false;
    chart->GetLogScales(xLog, yLog);
    TGroupCurveRequest curve;
    enzyme->GetFitCurve(channel, chromatic, group, minimum, maximum, xLog, curve.X, curve.Y);
    pages.Begin(enzyme, ProcessCaption);
    TGuiFitResults record;
    record.ChromaticNo = chromatic;
    record.Channel = channel;
    record.GroupName = groupName;
    record.HasEnzymeFactors = true;
    const TEnzymeGroupFactors factors = EnzymeGroupFactors(enzyme->Settings(), group);
    record.EnzymeDilutionFactor = factors.Dilution;
    record.ExtinctionCoefficient = factors.Coefficient;
    IFitParameterTable* fitTable = nullptr;
    QString name;
    enzyme->GetFitResult(channel, chromatic, group, fitTable, record.Formula, name);
    record.Table = fitTable;
    // Remembered now because the curve is moved into the sink below, after which its X can no
    // longer be asked.
    const bool drawn = !curve.X.empty();
    if (drawn) {
        curve.Data = GroupData(pass, groupName);
        curve.Color = color;
        curve.ProcessID = enzyme->GetID();
        curve.GroupCount = enzyme->GetGroupCount();
        curve.Title = TEnzymKinProcess::EquationFitName(TEnzymEquations(pass.Plot));
        record.Series = m_sink.AddGroupCurve(chart, std::move(curve));
        ++result.Curves;
    }
    // Added after the curve so that the record carries its Series; a group without a fitted curve
    // still gets its record.
    pages.Add(record);
    if (ShowKmAndVmax && KmVmaxEnabled(pass.Plot) && points.X.size() >= 2 && drawn)
        AddKmVmaxLines(pass, groupName, kmVmax, points.X, color);
}

// The group's record: the chart finds the group's points through it, from its curve and its lines.
std::unique_ptr<TCurveData> TEnzymeCurveComposer::GroupData(const TEnzymePass& pass, const QString& groupName)
{
    auto data = std::make_unique<TCurveData>();
    data->Process = pass.Enzyme;
    data->ChromaticName = pass.Chromatic;
    data->ChannelName = pass.Channel;
    data->GroupName = groupName;
    return data;
}

void TEnzymeCurveComposer::AddKmVmaxLines(
    const TEnzymePass& pass, const QString& groupName, const TKmVmax& kmVmax, const TDArray& x, quint32 color)
{
    // Read once before the first line is added, so all lines share the same foot. The x values are
    // taken as ascending, since the first and last serve as the ends.
    const double axisMinimum = pass.Chart->GetMinYValue(nullptr, true);
    for (TEnzymeMarkerLine& line :
        KmVmaxLines(kmVmax, x.front(), x.back(), std::isnan(axisMinimum) ? 0 : axisMinimum)) {
        TGroupCurveRequest marker;
        marker.X = std::move(line.X);
        marker.Y = std::move(line.Y);
        marker.Title = line.Title;
        marker.Color = color;
        marker.Marker = true;
        marker.Data = GroupData(pass, groupName);
        marker.ProcessID = pass.Enzyme->GetID();
        marker.GroupCount = pass.Enzyme->GetGroupCount();
        m_sink.AddGroupCurve(pass.Chart, std::move(marker));
    }
}

TFitFillResult TEnzymeCurveComposer::Fill(bool force)
{
    TFitFillResult result;
    // The flag is held by reference, so the owner's own flag is the one tested and locked. A call
    // arriving while it is set, for example from a callback below, gets a default result with
    // Refilled false.
    bool& locked = TreeEventsLocked ? *TreeEventsLocked : m_ownLock;
    if (locked)
        return result;
    TChartRefillLock lock(locked);
    const bool active = PageActive && PageActive();
    const std::optional<int32_t> plot = GetActiveEnzymeChart();
    if ((!force && !active) || !plot) {
        if (SyncTreeMode && !force && !active)
            SyncTreeMode();
        return result;
    }
    ISaturationCurveController* chart = m_controller(*plot);
    if (SyncTreeMode)
        SyncTreeMode();
    // Cleared before the processes are looked at, so that unchecking the last one empties the
    // chart. Refilled is set from here on, Ran only once the chain is ready.
    chart->ClearSeries(true);
    result.Refilled = true;
    const std::vector<TEvaluationProcess*> processes
        = CheckedProcesses ? CheckedProcesses() : std::vector<TEvaluationProcess*>();
    if (processes.empty())
        return result;
    IFitResultsWindow* window = ResultsWindow ? ResultsWindow() : nullptr;
    TProcessChain* chain = Chain ? Chain() : nullptr;
    if (!chain || !chain->IsReady())
        return result;
    result.Ran = true;
    const TPlate* plate = chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
    const bool severalGroups = plate && plate->GroupCount() > 1;
    chart->ShowChart(false);
    // Updating stays on while the groups are added and is switched off after the loop; a return
    // added in between would have to switch it off as well.
    chart->SetUpdating(true);
    TFitPageCollector pages(window, severalGroups);
    QString xTitle;
    QString yTitle;
    for (TEvaluationProcess* process : processes) {
        auto* enzyme = dynamic_cast<TEnzymKinProcess*>(process);
        // The data count is tested here because channel and chromatic are read from data 0 just
        // below.
        if (!enzyme || enzyme->Settings().EnzymEquation != *plot || enzyme->GetDataCount() == 0)
            continue;
        const QString channel = enzyme->GetData(0)->GetChannelName();
        const QString chromatic = enzyme->GetData(0)->GetChromaticName();
        if (window)
            window->RemoveProcessPage(enzyme->GetID());
        // The plot's axes are named from the process's concentration unit and slope time.
        GetEnzymeAxisCaptions(
            TEnzymEquations(*plot), enzyme->Settings().SlopeType, enzyme->Settings().UnitString, false, xTitle, yTitle);
        // Layout, Selection and the axis titles are overwritten by each matching process, so with
        // several of them the last one decides.
        result.Layout = LayoutFitPage(enzyme->GetValidGroupCount(), PageWidth, PageHeight);
        if (result.Layout.GroupSelection)
            result.Selection = BuildGroupSelection(*enzyme, ScrollWidth);
        const TEnzymePass pass {chart, enzyme, *plot, channel, chromatic, yTitle};
        for (int group = 0; group < enzyme->GetGroupCount(); ++group)
            if (enzyme->IsGroupDisplayed(group))
                AddGroup(pass, group, pages, result);
    }
    chart->SetUpdating(false);
    result.HasSeries = chart->HasSeries();
    // Without series the chart stays hidden and the collected pages are not flushed. A forced
    // refill of an inactive page fills the chart but leaves it hidden too.
    if (result.HasSeries) {
        pages.Flush();
        if (active)
            chart->ShowChart(true);
        chart->ChartRedrawn();
        chart->SelectCurve(1);
        chart->SetXAxisUnit(xTitle, false);
    }
    if (SyncTreeMode)
        SyncTreeMode();
    return result;
}

} // namespace kivo
