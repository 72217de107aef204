#include "charts/pages/SignalCurveComposer.h"

#include "charts/pages/ChartPageControls.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/formats/NumberFormats.h"
#include "engine/Ranges.h"
#include "model/EvaluationData.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <unordered_set>

namespace kivo {

namespace {

const TValue* FirstValue(const TValueEntry& entry)
{
    return entry.empty() ? nullptr : entry.front().get();
}

double NumberOf(const QVariant& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : kNaN;
}

TEvaluationData* DataOf(const TValue& value)
{
    if (const auto* data = std::get_if<const TEvaluationData*>(&value.Source))
        return const_cast<TEvaluationData*>(*data);
    return nullptr;
}

} // namespace

TCurveValues BuildCurveValues(
    TEvaluationProcess* process, const TValueArray& rows, const TDataGroup* group, const TFittedCurveGetter& fitted)
{
    TCurveValues values;
    if (rows.empty() || !FirstValue(rows.front()))
        return values;
    const TValue& first = *FirstValue(rows.front());
    values.ValueKind = first.UnitId;
    values.KindName = first.UnitText;
    values.NumberFormat = first.NumberFormat;
    values.GroupIndex = first.Row;
    values.Data = DataOf(first);
    if (group && fitted && fitted(process, group, values.Points)) {
        values.IsFit = true;
        return values;
    }
    values.Points.clear();
    for (const TValueEntry& row : rows)
        if (const TValue* value = FirstValue(row))
            values.Points.emplace_back(NumberOf(value->XValue), NumberOf(value->Value));
    return values;
}

bool ISignalCurveSource::CurvesForNodes(const TCell& well, std::vector<TNodeCurve>& curves)
{
    TLines lines;
    if (!ValuesForNodes(well, lines))
        return false;
    curves.assign(lines.size(), TNodeCurve());
    for (size_t node = 0; node < lines.size(); ++node) {
        const TValueArray& rows = lines[node];
        if (rows.size() < 2 || !FirstValue(rows.front()))
            continue;
        curves[node].Drawable = true;
        curves[node].Caption = FirstValue(rows.front())->Caption;
        curves[node].Values = BuildCurveValues(nullptr, rows, nullptr);
    }
    return true;
}

TCurveValues BuildKineticLineValues(
    const TKineticLine& line, const std::vector<double>& timeGrid, double minY, double maxY)
{
    TCurveValues values;
    values.ValueKind = line.UnitId;
    values.NumberFormat = line.NumberFormat;
    values.Data = line.Source;
    for (const double x : timeGrid) {
        double y = line.Threshold ? line.Level : line.Slope * x + line.Intercept;
        if (!line.Threshold && !(y > minY && y < maxY))
            y = kNaN;
        values.Points.emplace_back(x, y);
    }
    return values;
}

std::optional<double> MaxSlopeIntercept(double slope, double time, double valueAtTime)
{
    if (std::isnan(time))
        return std::nullopt;
    return valueAtTime - slope * time;
}

std::optional<double> InjectionMarkerTime(
    int32_t startCycle, double volume, double cycleTime, bool plateMode, double startTime)
{
    if (startCycle <= 0 || !(volume > 0))
        return std::nullopt;
    double time = std::isnan(cycleTime) ? 0.0 : cycleTime;
    if (plateMode && !std::isnan(startTime))
        time += startTime;
    return time;
}

TRangeCommandStates RangeCommandStates(bool zoomMode, bool signedRun, bool activeRibbon, bool threeD)
{
    TRangeCommandStates states;
    if (zoomMode)
        return states;
    states.AddRange = !signedRun && !threeD;
    states.ChangeRange = !signedRun;
    states.DeleteRange = activeRibbon && !signedRun;
    states.ZoomRange = activeRibbon;
    return states;
}

namespace {

// Bit for bit, so that NaN equals NaN and a value that changed sign at zero counts as changed.
bool PlanSameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

bool PlanSamePoints(const TDPairArray& a, const TDPairArray& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& p, const auto& q) {
        return PlanSameBits(p.first, q.first) && PlanSameBits(p.second, q.second);
    });
}

bool PlanSameValues(const TCurveValues& a, const TCurveValues& b)
{
    return a.IsFit == b.IsFit && a.ValueKind == b.ValueKind && a.KindName == b.KindName
        && a.NumberFormat == b.NumberFormat && a.GroupIndex == b.GroupIndex && a.Data == b.Data
        && PlanSamePoints(a.Points, b.Points);
}

bool PlanSameLine(const TKineticLine& a, const TKineticLine& b)
{
    return a.Threshold == b.Threshold && PlanSameBits(a.Level, b.Level) && PlanSameBits(a.Slope, b.Slope)
        && PlanSameBits(a.Intercept, b.Intercept) && a.UnitId == b.UnitId && a.NumberFormat == b.NumberFormat
        && a.Source == b.Source && a.Caption == b.Caption && a.Color == b.Color;
}

bool PlanSameMarker(const TWellInjectionMarker& a, const TWellInjectionMarker& b)
{
    return a.Pump == b.Pump && a.VolumeFormat == b.VolumeFormat && a.Col == b.Col && a.Row == b.Row
        && PlanSameBits(a.Volume, b.Volume) && PlanSameBits(a.Duration, b.Duration) && PlanSameBits(a.Time, b.Time);
}

// The program-wide options the controller reads while it adds curves (the time unit of the x axis).
bool PlanSameOptions(const TNumberFormatOptions& a, const TNumberFormatOptions& b)
{
    return a.MaxPreDecDigits == b.MaxPreDecDigits && a.MaxAfterDecDigits == b.MaxAfterDecDigits
        && a.KinTimesAllwaysInSec == b.KinTimesAllwaysInSec
        && PlanSameBits(a.KinTimesLowerBorder, b.KinTimesLowerBorder)
        && PlanSameBits(a.KinTimesUpperBorder, b.KinTimesUpperBorder)
        && PlanSameBits(a.KinTimesSecondMilliSecondBorder, b.KinTimesSecondMilliSecondBorder)
        && a.KinTimeFormat == b.KinTimeFormat;
}

template <typename T, typename Same> bool PlanSameList(const std::vector<T>& a, const std::vector<T>& b, Same same)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

} // namespace

// The curves of a refill in drawing order, and what was drawn beside them.
struct TSignalCurveComposer::TPlan {
    struct TCurve {
        size_t Node = 0;
        const TDataGroup* Group = nullptr;
        QString Title;
        TCurveValues Values;
        // What the chart reads of the data beside the values: the used state of each point, the group's wells.
        std::vector<bool> Active;
        std::vector<const TWell*> Wells;

        void ReadDataState()
        {
            // As IsSignalPointActive reads them, with the data's kind found once per curve.
            const auto* cycles = dynamic_cast<const TEvaluationCycleData*>(Values.Data);
            const TDataGroup* group = cycles && Values.GroupIndex >= 0 && Values.GroupIndex < cycles->DataGroupCount()
                ? cycles->GetDataGroup(Values.GroupIndex)
                : nullptr;
            const int cycleCount = group ? cycles->CycleCount() : 0;
            Active.reserve(Values.Points.size());
            for (int i = 0; i < int(Values.Points.size()); ++i)
                Active.push_back(i >= cycleCount || group->IsValueUsed(i));
            if (Values.Data && Values.GroupIndex >= 0 && Values.GroupIndex < Values.Data->DataGroupCount()) {
                const TDataGroupWells& wells = Values.Data->GetDataGroup(Values.GroupIndex)->Wells();
                Wells.assign(wells.begin(), wells.end());
            }
        }
    };
    // A curve's head: all but its points, with the stamp of the points.
    struct THead {
        size_t Node = 0;
        const TDataGroup* Group = nullptr;
        QString Title;
        TCurveValues Values; // without points
        TPointsStamp Stamp;
    };
    std::vector<TCurve> Curves;
    std::vector<THead> Heads; // one per curve
    bool Stamped = true; // every head has a stamp (none is a fitted curve)
    // Heads collected against those of a drawn plan: compared as they come, not kept.
    const std::vector<THead>* Against = nullptr;
    size_t Compared = 0;
    bool Differs = false;
    size_t NodeCount = 0;
    TNumberFormatOptions Options;
    TDrawnGroups Drawn; // with the colours the controller gave
    std::vector<TKineticLine> Lines;
    std::vector<TWellInjectionMarker> Markers;
    bool HasSeries = false;
    // The ranges whose ribbons were shown: the list, and each range with its times.
    TRangeList* Ranges = nullptr;
    std::vector<std::tuple<const TRange*, double, double>> RangeTimes;

    void ReadRanges(TRangeList* ranges)
    {
        Ranges = ranges;
        for (int i = 0; ranges && i < ranges->Count(); ++i)
            if (const TRange* range = ranges->GetItem(i))
                RangeTimes.emplace_back(range, range->StartTime(), range->StopTime());
    }
    bool SameRanges(const TPlan& other) const
    {
        return Ranges == other.Ranges && PlanSameList(RangeTimes, other.RangeTimes, [](const auto& a, const auto& b) {
            return std::get<0>(a) == std::get<0>(b) && PlanSameBits(std::get<1>(a), std::get<1>(b))
                && PlanSameBits(std::get<2>(a), std::get<2>(b));
        });
    }

    // The curve's head, and without `fitted` nothing else; with it the curve too, its fitted curve when the getter
    // gives one.
    void AddCurve(TEvaluationProcess* process, size_t node, const TDataGroup* group, TNodeCurve& curve,
        const TFittedCurveGetter* fitted)
    {
        THead head {node, group, curve.Caption, {}, curve.Stamp};
        head.Values.IsFit = curve.Values.IsFit;
        head.Values.ValueKind = curve.Values.ValueKind;
        head.Values.KindName = curve.Values.KindName;
        head.Values.NumberFormat = curve.Values.NumberFormat;
        head.Values.GroupIndex = curve.Values.GroupIndex;
        head.Values.Data = curve.Values.Data;
        Stamped = Stamped && curve.Stamp.List != 0;
        if (Against) {
            Differs = Differs || Compared >= Against->size() || !SameHead(head, (*Against)[Compared]);
            ++Compared;
            return;
        }
        Heads.push_back(std::move(head));
        if (!fitted)
            return;
        TDPairArray fit;
        if (*fitted && (*fitted)(process, group, fit)) {
            curve.Values.Points = std::move(fit);
            curve.Values.IsFit = true;
            Stamped = false;
        }
        Curves.push_back({node, group, std::move(curve.Caption), std::move(curve.Values), {}, {}});
        Curves.back().ReadDataState();
    }

    static bool SameHead(const THead& a, const THead& b)
    {
        return a.Node == b.Node && a.Group == b.Group && a.Title == b.Title && a.Stamp == b.Stamp
            && PlanSameValues(a.Values, b.Values);
    }

    bool SameCurves(const TPlan& other) const
    {
        return NodeCount == other.NodeCount && PlanSameOptions(Options, other.Options)
            && PlanSameList(Curves, other.Curves, [](const TCurve& a, const TCurve& b) {
                   return a.Node == b.Node && a.Group == b.Group && a.Title == b.Title && a.Active == b.Active
                       && a.Wells == b.Wells && PlanSameValues(a.Values, b.Values);
               });
    }
};

TSignalCurveComposer::TSignalCurveComposer(
    ISignalCurveSource& source, std::function<ISignalCurveController*()> controller)
    : m_source(source)
    , m_controller(std::move(controller))
{ }

TSignalCurveComposer::~TSignalCurveComposer() = default;

void TSignalCurveComposer::Invalidate()
{
    m_drawn.reset();
    m_drawnOn = nullptr;
}

// One refill's progress: the box (opened once the work takes long), whether the chart was hidden for it, and the
// plan being drawn.
struct TSignalCurveComposer::TRefill {
    ISignalCurveController* Controller = nullptr;
    std::unique_ptr<TPlan> Plan;
    TProgressBoxPtr Box;
    bool Boxed = false; // enough combinations for a box
    int32_t Combinations = 0;
    bool ChartHidden = false;
    int32_t Position = 0;
    QElapsedTimer SinceStart;
    qint64 ShownAt = 0;

    bool Aborted() const { return Box && Box->Aborted(); }
};

// Work that ends within ProgressIntervalMs shows no box and keeps the chart on the screen; longer work hides the
// chart, opens the box and brings the box and the window up to date at most every ProgressIntervalMs: repainting
// them for each of thousands of curves costs more than adding the curves. Abort is seen as soon.
void TSignalCurveComposer::ShowProgress(TRefill& run)
{
    if (run.SinceStart.elapsed() - run.ShownAt < ProgressIntervalMs)
        return;
    run.ShownAt = run.SinceStart.elapsed();
    if (!run.ChartHidden) {
        run.ChartHidden = true;
        run.Controller->ShowChart(false);
    }
    if (run.Boxed && !run.Box) {
        if (SetPagesBusy)
            SetPagesBusy(true);
        run.Box = ShowProgressMessage(QString::fromLatin1(SignalPageText::ProgressTitle),
            QString::fromLatin1(SignalPageText::ProgressText), 1, run.Combinations, true);
    }
    if (ProcessEvents)
        ProcessEvents();
    SetProgressPosition(run.Box.get(), run.Position);
}

// The curves to draw, in the order of the wells and nodes: one per node and data group, the temperature once, a
// kinetic fit's fitted curve instead of its rows. Each curve's head (all but its points) and stamp are kept beside
// it; with heads only those are collected.
bool TSignalCurveComposer::CollectCurves(TRefill& run, const std::vector<TEvaluationProcess*>& processes,
    const TCellArray& wells, TSignalFillResult& result, bool heads)
{
    TPlan& plan = *run.Plan;
    // The groups planned per node: a set, since every well of a large plate looks its group up.
    std::vector<std::unordered_set<const TDataGroup*>> planned(processes.size());
    for (auto& groups : planned)
        groups.reserve(wells.size());
    bool temperatureTaken = false;
    std::vector<TNodeCurve> curves;
    for (const TCell& well : wells) {
        bool read = false;
        if (heads) {
            const std::optional<bool> given = m_source.CurveHeadsForNodes(well, curves);
            if (!given)
                return false;
            read = *given;
        } else {
            read = m_source.CurvesForNodes(well, curves);
        }
        for (size_t node = 0; read && node < processes.size() && node < curves.size(); ++node) {
            ++run.Position;
            ShowProgress(run);
            TNodeCurve& curve = curves[node];
            if (curve.Drawable) {
                const TCurveGroupInfo info = m_source.GroupOf(int(node), well);
                const bool drop = !info.Group || (info.Temperature && temperatureTaken)
                    || (!info.Temperature && !info.Drawable) || planned[node].contains(info.Group);
                if (!drop) {
                    temperatureTaken = temperatureTaken || info.Temperature;
                    planned[node].insert(info.Group);
                    plan.AddCurve(processes[node], node, info.Group, curve, heads ? nullptr : &FittedCurve);
                }
            }
            if ((heads && plan.Differs) || (!heads && run.Aborted()))
                break;
        }
        if (heads && plan.Differs)
            break;
        if (!heads && run.Aborted()) {
            result.Aborted = true;
            break;
        }
    }
    return true;
}

// Whether the chart drawn last shows what the current nodes and wells would draw, decided on the curves' heads and
// stamps without reading their points; the drawn curves then pass on to the new plan.
bool TSignalCurveComposer::SameHeadsAsDrawn(
    TRefill& run, const std::vector<TEvaluationProcess*>& processes, const TCellArray& wells)
{
    TPlan& plan = *run.Plan;
    if (FittedCurve || !m_drawn || !m_drawn->Stamped || m_drawnOn != run.Controller
        || plan.NodeCount != m_drawn->NodeCount || !PlanSameOptions(plan.Options, m_drawn->Options))
        return false;
    TSignalFillResult ignored;
    plan.Against = &m_drawn->Heads;
    const bool same = CollectCurves(run, processes, wells, ignored, true) && plan.Stamped && !plan.Differs
        && plan.Compared == m_drawn->Heads.size();
    plan.Against = nullptr;
    plan.Compared = 0;
    plan.Differs = false;
    plan.Stamped = true;
    run.Position = 0;
    if (!same)
        return false;
    plan.Heads = std::move(m_drawn->Heads);
    plan.Curves = std::move(m_drawn->Curves);
    m_drawn->Heads.clear();
    m_drawn->Curves.clear();
    return true;
}

// The same curves on the chart they were drawn on, still there: the derived lines and markers decide.
bool TSignalCurveComposer::CanKeepDrawn(
    TRefill& run, bool force, TRangeList* ranges, const TSignalFillResult& result, bool sameHeads)
{
    TPlan& plan = *run.Plan;
    if (force || result.Aborted || !m_drawn || m_drawnOn != run.Controller || !m_drawn->HasSeries
        || !run.Controller->HasSeries() || !(sameHeads || plan.SameCurves(*m_drawn)))
        return false;
    plan.Drawn = m_drawn->Drawn;
    if (ranges && !m_timeGrid.empty())
        plan.Lines = m_source.KineticLines(plan.Drawn);
    plan.Markers = m_source.InjectionMarkers();
    return PlanSameList(plan.Lines, m_drawn->Lines, PlanSameLine)
        && PlanSameList(plan.Markers, m_drawn->Markers, PlanSameMarker);
}

// The planned curves drawn anew, then the derived lines on the time grid of the first curve and the markers.
void TSignalCurveComposer::DrawPlan(
    TRefill& run, size_t nodeCount, TRangeList* ranges, bool active, TSignalFillResult& result)
{
    ISignalCurveController* controller = run.Controller;
    TPlan& plan = *run.Plan;
    if (!run.ChartHidden)
        controller->ShowChart(false);
    run.ChartHidden = true;
    controller->ClearSeries(true);
    m_timeGrid.clear();
    plan.Drawn.assign(nodeCount, {});
    plan.Lines.clear();
    plan.Markers.clear();
    controller->SetUpdating(true);
    bool gridTaken = false;
    // An Abort while the curves were collected leaves those collected so far to draw.
    const bool abortedBefore = result.Aborted;
    for (const TPlan::TCurve& curve : plan.Curves) {
        ShowProgress(run);
        if (!abortedBefore && run.Aborted()) {
            result.Aborted = true;
            break;
        }
        quint32 color = ChartAutoColor;
        controller->AddSignalCurve(curve.Values, curve.Title, color);
        plan.Drawn[curve.Node].push_back({curve.Group, color});
        ++result.Curves;
        if (!gridTaken && curve.Values.ValueKind != SecondsUnitId) {
            gridTaken = true;
            for (const auto& point : curve.Values.Points)
                m_timeGrid.push_back(point.first);
        }
    }
    result.HasSeries = controller->HasSeries();
    plan.HasSeries = result.HasSeries;
    if (SeriesKnown)
        SeriesKnown(result.HasSeries);
    if (!result.HasSeries) {
        controller->SetUpdating(false);
        return;
    }
    controller->ApplyAxisPointStyles(true);
    controller->ChartRedrawn();
    const double maxY = controller->GetMaxYValue(nullptr, true);
    const double minY = controller->GetMinYValue(nullptr, true);
    if (ranges && gridTaken)
        AddKineticLines(run, minY, maxY, result);
    plan.Markers = m_source.InjectionMarkers();
    for (const TWellInjectionMarker& marker : plan.Markers) {
        controller->AddInjectionMarker(
            marker.Pump, marker.VolumeFormat, marker.Col, marker.Row, marker.Volume, marker.Duration, marker.Time);
        ++result.Markers;
    }
    controller->SetUpdating(false);
    if (active)
        controller->ShowChart(true);
    controller->SelectCurve(0);
}

void TSignalCurveComposer::AddKineticLines(TRefill& run, double minY, double maxY, TSignalFillResult& result)
{
    ISignalCurveController* controller = run.Controller;
    run.Plan->Lines = m_source.KineticLines(run.Plan->Drawn);
    for (const TKineticLine& line : run.Plan->Lines) {
        const TCurveValues values = BuildKineticLineValues(line, m_timeGrid, minY, maxY);
        quint32 color = line.Color;
        controller->AddSignalCurve(values, line.Caption, color);
        ++result.Lines;
    }
}

TSignalFillResult TSignalCurveComposer::ShowSignalCurves(bool force)
{
    TSignalFillResult result;
    bool& locked = TreeEventsLocked ? *TreeEventsLocked : m_ownLock;
    if (locked)
        return result;
    TChartRefillLock lock(locked);
    ISignalCurveController* controller = m_controller ? m_controller() : nullptr;
    const bool active = PageActive && PageActive();
    if ((!force && !active) || !controller) {
        if (SyncTreeMode)
            SyncTreeMode();
        return result;
    }
    result.Ran = true;

    const std::vector<TEvaluationProcess*> processes = m_source.CollectNodes();
    const TCellArray wells = m_source.CheckedWells();
    TRefill run;
    run.Controller = controller;
    run.Plan = std::make_unique<TPlan>();
    run.Plan->NodeCount = processes.size();
    run.Plan->Options = GetNumberFormatOptions();
    run.Combinations = int32_t(wells.size() * processes.size());
    run.Boxed = run.Combinations >= ChartProgressThreshold;
    run.SinceStart.start();
    const bool sameHeads = !force && SameHeadsAsDrawn(run, processes, wells);
    if (!sameHeads)
        CollectCurves(run, processes, wells, result, false);

    TRangeList* ranges = m_source.Ranges();
    const bool reuse = CanKeepDrawn(run, force, ranges, result, sameHeads);
    if (reuse) {
        run.Plan->HasSeries = true;
        result.HasSeries = true;
        result.Curves = int32_t(run.Plan->Curves.size());
        result.Lines = int32_t(run.Plan->Lines.size());
        result.Markers = int32_t(run.Plan->Markers.size());
        if (run.ChartHidden && active)
            controller->ShowChart(true);
    } else {
        DrawPlan(run, processes.size(), ranges, active, result);
    }
    FinishRefill(run, ranges, reuse, result);
    return result;
}

// The ribbons of the ranges, one redraw, the markers placed; the plan kept for the next refill.
void TSignalCurveComposer::FinishRefill(TRefill& run, TRangeList* ranges, bool reuse, TSignalFillResult& result)
{
    ISignalCurveController* controller = run.Controller;
    run.Plan->ReadRanges(ranges);
    // The ribbons follow changes of the shown ranges themselves; kept curves keep them unless the ranges changed.
    const bool ribbons = ranges && !(reuse && run.Plan->SameRanges(*m_drawn));
    if (ribbons)
        controller->ShowRanges(ranges);
    // One redraw of the new curves and ribbons together (each of the changes only asked for one), so the markers
    // are placed on the laid-out axis.
    if ((!reuse && result.HasSeries) || ribbons) {
        if (ProcessEvents)
            ProcessEvents();
    }
    if (ribbons)
        controller->UpdateInjectionMarkers();
    // An aborted refill drew part of the curves: the next one draws anew.
    if (result.Aborted) {
        Invalidate();
    } else {
        m_drawn = std::move(run.Plan);
        m_drawnOn = controller;
    }
    CloseProgressMessage(run.Box);
    if (SetPagesBusy && run.Box)
        SetPagesBusy(false);
    if (SyncTreeMode)
        SyncTreeMode();
    if (Filled)
        Filled(result);
}

} // namespace kivo
