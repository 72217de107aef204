/*
 * Fills the chart with the fitted curves of the checked standards calculations and gathers the fit
 * results into pages of the results window. A refill runs from ShowStandardCurves through Fill,
 * which walks the processes and hands each displayed group to AddGroup; that draws points and
 * curve through the sink and passes a results record to the page collector. The collector groups
 * records by process, so a process's groups must arrive one after another. The free functions
 * beside this path work out the page geometry, the group selection, EC/IC percentages and levels,
 * and the reaction to a selected curve.
 */
#include "charts/pages/StandardCurveComposer.h"

#include "charts/pages/ChartPageControls.h"
#include "core/StringUtils.h"
#include "data/rules/ParameterList.h"
#include "engine/ProcessChain.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "model/CurveFitInterface.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"

#include <cmath>

namespace kivo {

namespace {
constexpr int32_t BoxColumnWidth = 50;
constexpr int32_t BoxRowHeight = 15;
constexpr int32_t BoxLeft = 10;

} // namespace

// Two or more groups with results need a selection strip, which pushes everything below it down by
// 50. The chart's lower edge stays put: 140 + height - 193 and 90 + height - 143 both end 53 above
// the page bottom, so tops and heights must be changed together.
TFitPageGeometry LayoutFitPage(int32_t groupsWithResults, int32_t pageWidth, int32_t pageHeight)
{
    TFitPageGeometry layout;
    layout.GroupSelection = groupsWithResults >= 2;
    layout.ChartTop = layout.GroupSelection ? 140 : 90;
    layout.ChartHeight = pageHeight - (layout.GroupSelection ? 193 : 143);
    layout.ButtonsTop = layout.GroupSelection ? 110 : 60;
    layout.CheckBoxesTop = layout.GroupSelection ? 112 : 62;
    layout.ChartWidth = pageWidth - 39;
    layout.ResultsLeft = pageWidth - 102;
    return layout;
}

// Yields a combo list from MaxGroupCheckBoxes groups upwards, check boxes for fewer, and an empty
// selection for none or one, where there is nothing to choose. Groups without results are left
// out, so a box or item position is not a group index; BoxGroupIndex and ItemGroups carry that.
TGroupSelection BuildGroupSelection(const IFitGroups& groups, int32_t scrollWidth)
{
    TGroupSelection selection;
    std::vector<int32_t> withResults;
    for (int i = 0; i < groups.GetGroupCount(); ++i)
        if (groups.GroupHasResults(i))
            withResults.push_back(i);
    const int32_t n = int32_t(withResults.size());
    if (n >= MaxGroupCheckBoxes) {
        selection.Combo = true;
        selection.Items << QString::fromLatin1(StandardsPageText::AllGroups);
        selection.ShortTexts << QString::fromLatin1(StandardsPageText::AllGroupsShort);
        selection.Checked.push_back(false);
        bool all = true;
        for (const int32_t group : withResults) {
            const QString name = groups.GetGroupName(group);
            selection.Items << QStringLiteral("Group ") + name;
            selection.ShortTexts << name;
            // The "all" entry has no counterpart here, so item k of the combo belongs to
            // ItemGroups[k - 1].
            selection.ItemGroups.push_back(group);
            selection.Checked.push_back(groups.IsGroupDisplayed(group));
            all = all && groups.IsGroupDisplayed(group);
        }
        // Every group displayed: "All Groups" alone stands for them.
        if (all)
            std::fill(selection.Checked.begin(), selection.Checked.end(), false), selection.Checked[0] = true;
        return selection;
    }
    if (n <= 1)
        return selection;
    // A single row starts at 4; otherwise the first row starts at -3 so that a second one fits at
    // -3 + 15 = 12.
    const bool oneRow = scrollWidth >= n * BoxColumnWidth - 40;
    int32_t left = BoxLeft;
    int32_t top = oneRow ? 4 : -3;
    bool wrapped = false;
    for (const int32_t group : withResults) {
        // Wraps once at most, and never before the first box, however narrow the area. With width
        // 120 and four groups the boxes stand at 10 and 60, the third would reach 160 and drops to
        // 10 in the second row, the fourth follows at 60. Further boxes run on to the right in
        // that row.
        if (left + BoxColumnWidth > scrollWidth && !wrapped && left > BoxLeft) {
            wrapped = true;
            left = BoxLeft;
            top += BoxRowHeight;
        }
        TGroupCheckBox box;
        box.GroupIndex = group;
        box.Caption = groups.GetGroupName(group);
        box.Checked = groups.IsGroupDisplayed(group);
        box.Left = left;
        box.Top = top;
        selection.Boxes.push_back(box);
        left += BoxColumnWidth;
    }
    return selection;
}

// Call it after the click has changed the check. Only a newly checked item clears others: the
// first item clears the rest, another item clears the first. Unchecking changes nothing else, so
// the list can end up with no check at all.
void ApplyExclusiveFirstItem(std::vector<bool>& checks, int clicked)
{
    if (clicked < 0 || clicked >= int(checks.size()) || !checks[size_t(clicked)])
        return;
    if (clicked == 0)
        std::fill(checks.begin() + 1, checks.end(), false);
    else
        checks[0] = false;
}

// Places y between bottom (0 %) and top (100 %). From 10 to 110, y = 60 gives 50; on a log axis
// from 10 to 1000, y = 100 gives (2 - 1) / (3 - 1), also 50. Values outside the span give results
// below 0 or above 100.
std::optional<double> EcIcPercent(double top, double bottom, double y, bool logAxis)
{
    if (logAxis) {
        top = std::log10(top);
        bottom = std::log10(bottom);
        y = std::log10(y);
    }
    // Checked after the logarithms, because log10 of a negative number is NaN and must also end
    // without a result. Equal ends would divide by zero.
    if (std::isnan(top) || std::isnan(bottom) || std::isnan(y) || top == bottom)
        return std::nullopt;
    return 100.0 / (top - bottom) * (y - bottom);
}

// The inverse of EcIcPercent: 50 % between 10 and 1000 is 55 halfway up from 10 to 100 on neither
// axis but 505 linearly and 100 on a log axis, where the interpolation runs on the exponents 1 and
// 3.
double EcIcLevel(double percent, double top, double bottom, bool logAxis)
{
    if (!logAxis)
        return bottom + (top - bottom) * percent / 100.0;
    const double level = std::log10(bottom) + (std::log10(top) - std::log10(bottom)) * percent / 100.0;
    return std::pow(10.0, level);
}

bool EcIcAvailable(const TStdCurveData* curve, TFitType fitType)
{
    return curve && fitType == ftDoseResp && !std::isnan(curve->Top) && !std::isnan(curve->Bottom);
}

// For these fit types the curve reaches beyond the standards: x from 2 to 100 is drawn from 1 to
// 150. The first and last x are taken as the ends, so x must be ascending. Other types, or an
// empty x, leave the caller's range as it is.
void FitCurveRange(TFitType fitType, const TDArray& x, double& minimum, double& maximum)
{
    if ((fitType == ftDoseResp || fitType == ftPolynom2 || fitType == ftPolynom3) && !x.empty()) {
        minimum = 0.5 * x.front();
        maximum = 1.5 * x.back();
    }
}

// Parameters that the table lacks keep the value already in the curve, and so does everything when
// there is no table.
void ReadStdCurveParameters(const IFitParameterTable* table, TStdCurveData& curve)
{
    if (!table)
        return;
    for (int i = 0; i < table->GetCount(); ++i) {
        const QString name = table->GetName(i);
        if (IsECOrICName(name, QStringLiteral("50")))
            curve.EC50 = table->GetValue(i);
        else if (name.compare(QLatin1String("Top"), Qt::CaseInsensitive) == 0)
            curve.Top = table->GetValue(i);
        else if (name.compare(QLatin1String("Bottom"), Qt::CaseInsensitive) == 0)
            curve.Bottom = table->GetValue(i);
    }
}

std::vector<TFitTypeItem> FitTypeItems(const TFitTypesArray& available, const QString& processFitName)
{
    std::vector<TFitTypeItem> items;
    // The item's number is its position plus 2, so the first available type gets 2; the last field
    // marks the type whose name is the process's current fit.
    for (size_t i = 0; i < available.size(); ++i)
        items.push_back({available[i].Caption, int32_t(i) + 2, available[i].Name == processFitName});
    return items;
}

// Called for every group; only a change of process closes the previous page, so repeated calls for
// one process keep collecting into the same page.
void TFitPageCollector::Begin(
    const TEvaluationProcess* process, const std::function<QString(const TEvaluationProcess*)>& caption)
{
    if (process == m_process)
        return;
    Flush();
    m_process = process;
    m_caption = caption ? caption(process) : QString();
}

// Begin writes out a page only when the next process arrives, so the last one needs a call of its
// own. Without a window the collected results are simply dropped.
void TFitPageCollector::Flush()
{
    if (m_window && m_process)
        m_window->AddFitPage(m_process->GetID(), m_caption, m_severalGroups, m_results);
    m_results.clear();
}

TStandardCurveComposer::TStandardCurveComposer(
    IFitChartSink& sink, std::function<IStandardsCurveController*()> controller)
    : m_sink(sink)
    , m_controller(std::move(controller))
{ }

TFitFillResult TStandardCurveComposer::ShowStandardCurves(bool force)
{
    const TFitFillResult result = Fill(force);
    // Runs after Fill has returned and its lock object is gone. A chart that was merely cleared
    // counts as refilled too, so listeners also learn of an empty one.
    if (result.Refilled && Filled)
        Filled(result);
    return result;
}

// A curve's node takes precedence over its process, which is used when the node or its hook is
// absent. The process info hook runs last for every selection, even one holding a null pointer.
void StandardCurveSelected(const TSelectedCurveData& selected, const TFitCurveSelectionHooks& hooks)
{
    if (const auto* curve = std::get_if<const TCurveData*>(&selected); curve && *curve) {
        if ((*curve)->Node && hooks.FocusNode)
            hooks.FocusNode((*curve)->Node);
        else if ((*curve)->Process && hooks.FocusProcess)
            hooks.FocusProcess((*curve)->Process);
    } else if (const auto* data = std::get_if<const TEvaluationData*>(&selected); data && *data && hooks.FocusData) {
        hooks.FocusData(*data);
    }
    if (hooks.ShowProcessInfo)
        hooks.ShowProcessInfo();
}

// One displayed group of a standards calculation: its points, its fitted curve and its fit results record.
void TStandardCurveComposer::AddGroup(
    const TStandardsPass& pass, int group, TFitPageCollector& pages, TFitFillResult& result)
{
    TStandardsCalcProcess* standards = pass.Standards;
    IStandardsCurveController* chart = pass.Chart;
    const QString& channel = pass.Channel;
    const QString& chromatic = pass.Chromatic;
    TGroupPointsRequest points;
    if (!ReadGroupPoints(*standards, channel, chromatic, group, points))
        return;
    const QString& groupName = points.GroupName;
    points.XLog = standards->GetXValuesLog();
    points.YLog = standards->GetYValuesLog();
    points.ValueKind = pass.Reference ? pass.Reference->UnitKind : 1;
    points.UnitText = pass.Reference ? pass.Reference->UnitText : QString();
    points.MessType = pass.MeasType;
    points.Title = QString::fromLatin1(StandardsPageText::StandardsCaption);
    // The points go in first: their colour is reused for the fitted curve, and the axis range is
    // read afterwards.
    const quint32 color = m_sink.AddGroupPoints(chart, points);
    double minimum = kNaN;
    double maximum = kNaN;
    if (!chart->GetXAxisRange(minimum, maximum))
        minimum = maximum = kNaN;
    FitCurveRange(standards->GetFitType(), points.X, minimum, maximum);
    TGroupCurveRequest curve;
    standards->GetFitCurve(channel, chromatic, group, minimum, maximum, curve.X, curve.Y);
    // Reached only once the group's points could be read, so a process without any such group
    // opens no page.
    pages.Begin(standards, ProcessCaption);
    TGuiFitResults record;
    // The chromatic's text counts from 1 and the filter lookup from 0: "3" asks for index 2.
    record.ChromaticText = standards->GetChromaticFilterText(channel, chromatic.toInt() - 1);
    record.ChromaticNo = chromatic;
    record.Channel = channel;
    IFitParameterTable* table = nullptr;
    QString name;
    standards->GetFitResult(channel, chromatic, group, table, record.Formula, name);
    record.GroupName = groupName;
    record.Table = table;
    record.EnzymeDilutionFactor = kNaN;
    record.ExtinctionCoefficient = kNaN;
    // A group without a fitted curve still gets its results record, just without a series.
    if (!curve.X.empty()) {
        auto data = std::make_unique<TStdCurveData>();
        data->Process = standards;
        data->ChromaticName = chromatic;
        data->ChannelName = channel;
        data->GroupName = groupName;
        ReadStdCurveParameters(table, *data);
        // One curve with an EC50 is enough for the whole fill. It has to be read before the data
        // moves into the request.
        result.EcIcVisible = result.EcIcVisible || !std::isnan(data->EC50);
        curve.Data = std::move(data);
        curve.Color = color;
        curve.ProcessID = standards->GetID();
        curve.GroupCount = standards->GetGroupCount();
        curve.Title = standards->GetFitName();
        record.Series = m_sink.AddGroupCurve(chart, std::move(curve));
        ++result.Curves;
    }
    pages.Add(record);
}

TFitFillResult TStandardCurveComposer::Fill(bool force)
{
    TFitFillResult result;
    // A reference, so the lock taken below is seen by everyone sharing the tree's flag. A call
    // arriving during a fill finds it set and returns an untouched result.
    bool& locked = TreeEventsLocked ? *TreeEventsLocked : m_ownLock;
    if (locked)
        return result;
    TChartRefillLock lock(locked);
    IStandardsCurveController* chart = m_controller ? m_controller() : nullptr;
    const bool active = PageActive && PageActive();
    if ((!force && !active) || !chart) {
        if (SyncTreeMode)
            SyncTreeMode();
        return result;
    }
    if (SyncTreeMode)
        SyncTreeMode();
    // Cleared before the processes are looked up, so unchecking the last one empties the chart.
    chart->ClearSeries(true);
    result.Refilled = true;
    const std::vector<TEvaluationProcess*> processes
        = CheckedProcesses ? CheckedProcesses() : std::vector<TEvaluationProcess*>();
    if (processes.empty())
        return result;
    result.Ran = true;
    IFitResultsWindow* window = ResultsWindow ? ResultsWindow() : nullptr;
    if (window)
        window->RemoveAllPages();
    TProcessChain* chain = Chain ? Chain() : nullptr;
    if (!chain || !chain->IsReady())
        return result;
    const TPlate* plate = chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
    const bool severalGroups = plate && plate->GroupCount() > 1;
    chart->ShowChart(false);
    chart->SetUpdating(true);

    TMessTypID measType = MESSID_UNDEF;
    if (chain->GetParameters())
        chain->GetParameters()->GetMessTypIdValue(SP_MeasTyp, 0, measType);

    TFitPageCollector pages(window, severalGroups);
    for (TEvaluationProcess* process : processes) {
        auto* standards = dynamic_cast<TStandardsCalcProcess*>(process);
        if (!standards || standards->GetDataCount() == 0)
            continue;
        const TEvaluationData* first = standards->GetData(0);
        const TEvaluationProcess* source = standards->Source();
        const TStandardsPass pass {chart, standards, first->GetChannelName(), first->GetChromaticName(),
            source && source->GetDataCount() > 0 ? source->GetData(0) : first, measType};
        // Set anew for each standards process, so the last one with data decides the page's
        // layout.
        result.Layout = LayoutFitPage(standards->GetValidGroupCount(), PageWidth, PageHeight);
        if (result.Layout.GroupSelection)
            result.Selection = BuildGroupSelection(*standards, ScrollWidth);
        for (int group = 0; group < standards->GetGroupCount(); ++group)
            if (standards->IsGroupDisplayed(group))
                AddGroup(pass, group, pages, result);
    }
    chart->SetUpdating(false);
    result.HasSeries = chart->HasSeries();
    if (result.HasSeries) {
        pages.Flush();
        // A forced refill of an inactive page leaves its chart hidden, as does a fill that
        // produced no series.
        if (active)
            chart->ShowChart(true);
        chart->SelectCurve(1);
        chart->ChartRedrawn();
        QString unit;
        if (chain->GetParameters())
            chain->GetParameters()->GetStringValue(SP_ConcUnit, 0, unit);
        chart->SetXAxisUnit(unit, false);
    } else {
        result.EcIcVisible = false;
    }
    if (SyncTreeMode)
        SyncTreeMode();
    return result;
}

} // namespace kivo
