/*
 * Fills the signal chart: first the curves of the checked wells, then the kinetic lines, the
 * injection markers and the ranges. ShowSignalCurves runs the whole fill, while the free functions
 * turn rows and lines into points and decide on markers and range commands. The curves must come
 * first because the lines are computed on the time grid of one of them and cut to their value
 * range. A lock held during the fill turns away nested calls, which can arise when pending events
 * are processed.
 */
#include "app/mainwindow/SignalCurveComposer.h"

#include "app/mainwindow/ChartPageControls.h"
#include "core/ProgressBoxes.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Null for an empty entry as well as for an empty first pointer, so callers need one check only.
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
    // Unit, caption, format and group index come from the first row alone; without a value there
    // the result stays empty.
    if (rows.empty() || !FirstValue(rows.front()))
        return values;
    const TValue& first = *FirstValue(rows.front());
    values.ValueKind = first.UnitId;
    values.KindName = first.UnitText;
    values.NumberFormat = first.NumberFormat;
    values.GroupIndex = first.Row;
    values.Data = DataOf(first);
    // The getter writes straight into values.Points; when it returns true the measured rows are
    // not used at all.
    if (group && fitted && fitted(process, group, values.Points)) {
        values.IsFit = true;
        return values;
    }
    // A getter that returned false may have left points behind.
    values.Points.clear();
    for (const TValueEntry& row : rows)
        if (const TValue* value = FirstValue(row))
            values.Points.emplace_back(NumberOf(value->XValue), NumberOf(value->Value));
    return values;
}

TCurveValues BuildKineticLineValues(
    const TKineticLine& line, const std::vector<double>& timeGrid, double minY, double maxY)
{
    TCurveValues values;
    values.ValueKind = line.UnitId;
    values.NumberFormat = line.NumberFormat;
    values.Data = line.Source;
    for (const double x : timeGrid) {
        // With slope 2, intercept 1 and bounds 0 to 4, the grid 0, 1, 2 gives 1, 3 and 5; the 5
        // becomes NaN. The point itself stays, so a line has as many points as the grid. The
        // negated test also catches a NaN result, and a threshold line is not cut.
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
    // The line through the point of steepest slope: slope 2 at time 3 with value 10 gives 10 - 2 *
    // 3 = 4.
    return valueAtTime - slope * time;
}

std::optional<double> InjectionMarkerTime(
    int32_t startCycle, double volume, double cycleTime, bool plateMode, double startTime)
{
    // Written as a negation so that a NaN volume gives no marker either.
    if (startCycle <= 0 || !(volume > 0))
        return std::nullopt;
    // Cycle time 30 and start time 5 give 35 in plate mode and 30 otherwise; a NaN cycle time
    // counts as 0.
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
    // A signed run leaves only zooming, and that needs an active ribbon; the 3D view blocks adding
    // alone.
    states.AddRange = !signedRun && !threeD;
    states.ChangeRange = !signedRun;
    states.DeleteRange = activeRibbon && !signedRun;
    states.ZoomRange = activeRibbon;
    return states;
}

TSignalCurveComposer::TSignalCurveComposer(
    ISignalCurveSource& source, std::function<ISignalCurveController*()> controller)
    : m_source(source)
    , m_controller(std::move(controller))
{ }

TSignalFillResult TSignalCurveComposer::ShowSignalCurves(bool force)
{
    TSignalFillResult result;
    // A reference, because the lock has to change the shared flag itself; without a shared flag
    // the composer's own one still stops nested fills.
    bool& locked = TreeEventsLocked ? *TreeEventsLocked : m_ownLock;
    if (locked)
        return result;
    TChartRefillLock lock(locked);
    ISignalCurveController* controller = m_controller ? m_controller() : nullptr;
    const bool active = PageActive && PageActive();
    // A hidden page is filled only when forced; otherwise the chart keeps its contents and just
    // the tree mode is brought in line.
    if ((!force && !active) || !controller) {
        if (SyncTreeMode)
            SyncTreeMode();
        return result;
    }
    result.Ran = true;
    m_timeGrid.clear();

    controller->ShowChart(false);
    controller->ClearSeries(true);

    const std::vector<TEvaluationProcess*> processes = m_source.CollectNodes();
    const TCellArray wells = m_source.CheckedWells();
    // One list per node, so a group can be drawn once under each node.
    TDrawnGroups drawn(processes.size());
    const int32_t combinations = int32_t(wells.size() * processes.size());
    TProgressBoxPtr box;
    // 96 wells and 3 nodes make 288 combinations. Below the threshold box stays null, which the
    // abort check reads as not aborted.
    if (combinations >= ChartProgressThreshold) {
        if (SetPagesBusy)
            SetPagesBusy(true);
        box = ShowProgressMessage(QString::fromLatin1(SignalPageText::ProgressTitle),
            QString::fromLatin1(SignalPageText::ProgressText), 1, combinations, true);
    }
    controller->SetUpdating(true);
    bool temperatureDrawn = false;
    bool gridTaken = false;
    int32_t position = 0;
    const auto aborted = [&box] { return box && box->Aborted(); };
    // The box and the window are brought up to date at most every ProgressIntervalMs: repainting them for each of
    // thousands of curves costs more than adding the curves. Abort is seen as soon.
    QElapsedTimer sinceShown;
    sinceShown.start();
    // Starting one interval back lets the very first call through: 0 - (-interval) is not less
    // than the interval.
    qint64 shownAt = -ProgressIntervalMs;
    const auto showProgress = [&] {
        if (sinceShown.elapsed() - shownAt < ProgressIntervalMs)
            return;
        shownAt = sinceShown.elapsed();
        if (ProcessEvents)
            ProcessEvents();
        SetProgressPosition(box.get(), position);
    };
    for (const TCell& well : wells) {
        TLines lines;
        if (m_source.ValuesForNodes(well, lines)) {
            for (size_t node = 0; node < processes.size() && node < lines.size(); ++node) {
                ++position;
                showProgress();
                const TValueArray& rows = lines[node];
                if (rows.size() >= 2 && FirstValue(rows.front())) {
                    const TCurveGroupInfo info = m_source.GroupOf(int(node), well);
                    // If wells A1 and A2 share a group, A1 adds the curve and A2 finds the group
                    // in drawn[node] and is skipped. Temperature is stricter: one curve for the
                    // whole chart, whatever the well or node, and it needs no Drawable flag.
                    const bool drop = !info.Group || (info.Temperature && temperatureDrawn)
                        || (!info.Temperature && !info.Drawable)
                        || std::any_of(drawn[node].begin(), drawn[node].end(),
                            [&info](const TDrawnGroup& g) { return g.Group == info.Group; });
                    if (!drop) {
                        temperatureDrawn = temperatureDrawn || info.Temperature;
                        const TCurveValues values = BuildCurveValues(processes[node], rows, info.Group, FittedCurve);
                        quint32 color = ChartAutoColor;
                        controller->AddSignalCurve(values, FirstValue(rows.front())->Caption, color);
                        // Stored after the call, so that a colour the chart put into the variable
                        // reaches KineticLines with its group.
                        drawn[node].push_back({info.Group, color});
                        ++result.Curves;
                        // The first curve whose unit is not SecondsUnitId supplies the x values
                        // for all kinetic lines.
                        if (!gridTaken && values.ValueKind != SecondsUnitId) {
                            gridTaken = true;
                            for (const auto& point : values.Points)
                                m_timeGrid.push_back(point.first);
                        }
                    }
                }
                if (aborted())
                    break;
            }
        }
        // The inner break leaves only the node loop. After an abort the curves added so far stay,
        // and the steps below still run to end the update and close the box.
        if (aborted()) {
            result.Aborted = true;
            break;
        }
    }

    TRangeList* ranges = m_source.Ranges();
    result.HasSeries = controller->HasSeries();
    if (result.HasSeries) {
        controller->ApplyAxisPointStyles(true);
        controller->ChartRedrawn();
        // Taken before lines and markers are added, so the bounds are those of the curves.
        const double maxY = controller->GetMaxYValue(nullptr, true);
        const double minY = controller->GetMinYValue(nullptr, true);
        if (ranges && gridTaken) {
            for (const TKineticLine& line : m_source.KineticLines(drawn)) {
                const TCurveValues values = BuildKineticLineValues(line, m_timeGrid, minY, maxY);
                quint32 color = line.Color;
                controller->AddSignalCurve(values, line.Caption, color);
                ++result.Lines;
            }
        }
        for (const TWellInjectionMarker& marker : m_source.InjectionMarkers()) {
            controller->AddInjectionMarker(
                marker.Pump, marker.VolumeFormat, marker.Col, marker.Row, marker.Volume, marker.Duration, marker.Time);
            ++result.Markers;
        }
        controller->SetUpdating(false);
        if (active)
            controller->ShowChart(true);
        controller->SelectCurve(0);
        if (ProcessEvents)
            ProcessEvents();
    } else {
        controller->SetUpdating(false);
    }
    // Ranges are shown even when no curve was drawn.
    if (ranges) {
        controller->ShowRanges(ranges);
        if (ProcessEvents)
            ProcessEvents();
        controller->UpdateInjectionMarkers();
    }
    CloseProgressMessage(box);
    // The same condition as at the start, so the busy state is taken back exactly when it was set.
    if (SetPagesBusy && combinations >= ChartProgressThreshold)
        SetPagesBusy(false);
    if (SyncTreeMode)
        SyncTreeMode();
    if (Filled)
        Filled(result);
    return result;
}

} // namespace kivo
