// The signal page's rows from the tree of data nodes and the checked wells, and its derived lines and injection
// markers from the current chain.

#include "charts/pages/ChartPageTree.h"
#include "charts/pages/SignalCurveComposer.h"
#include "data/rules/ParameterList.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/curves/KineticProcess.h"
#include "model/CalcObjects.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "views/ProcessPresentation.h"

#include <cmath>

namespace kivo {

namespace {

// Gives back the group itself when some node drew it and puts its curve's colour into color; the
// first match wins. Without a match color keeps what the caller put there. A null group comes back
// as null, so it counts as not drawn.
const TDataGroup* FindDrawn(const TDrawnGroups& drawn, const TDataGroup* group, quint32& color)
{
    for (const auto& node : drawn)
        for (const TDrawnGroup& g : node)
            if (g.Group == group) {
                color = g.Color;
                return group;
            }
    return nullptr;
}

// The tree's curves read (true), no rows to be had (false), or values that need their lines (none).
std::optional<bool> Answered(TTreeCurves answer)
{
    switch (answer) {
    case TTreeCurves::Read:
        return true;
    case TTreeCurves::NoRows:
        return false;
    case TTreeCurves::NeedLines:
        break;
    }
    // Only NeedLines gets here. CurvesForNodes takes the missing answer as the cue to read the
    // lines instead, and CurveHeadsForNodes hands it on as a source that cannot tell.
    return std::nullopt;
}

// Joins the tree, which gives nodes, groups and rows, with the current chain, which gives derived
// lines, markers and ranges. The chain is asked for anew in each call that needs it and is never
// kept, so a change of chain needs no notice here. CollectNodes has to run before GroupOf, which
// refuses every index until the nodes are counted.
class TTreeSignalSource : public ISignalCurveSource {
public:
    TTreeSignalSource(std::unique_ptr<IChartPageTree> tree, std::function<TCellArray()> checkedWells,
        std::function<TProcessChain*()> chain)
        : m_tree(std::move(tree))
        , m_checkedWells(std::move(checkedWells))
        , m_chain(std::move(chain))
    { }

    std::vector<TEvaluationProcess*> CollectNodes() override
    {
        std::vector<TEvaluationProcess*> processes = m_tree->CollectCheckedNodes(false, true);
        m_nodeCount = int(processes.size());
        return processes;
    }

    TCellArray CheckedWells() override { return m_checkedWells ? m_checkedWells() : TCellArray(); }

    bool ValuesForNodes(const TCell& well, TLines& lines) override { return m_tree->LinesOfNodes(well, false, lines); }

    bool CurvesForNodes(const TCell& well, std::vector<TNodeCurve>& curves) override
    {
        if (const std::optional<bool> read = Answered(m_tree->CurvesOfNodes(well, curves)))
            return *read;
        return ISignalCurveSource::CurvesForNodes(well, curves);
    }

    std::optional<bool> CurveHeadsForNodes(const TCell& well, std::vector<TNodeCurve>& curves) override
    {
        return Answered(m_tree->CurvesOfNodes(well, curves, false));
    }

    TCurveGroupInfo GroupOf(int nodeIndex, const TCell& well) override
    {
        TCurveGroupInfo info;
        // Without a group the default info goes back, with Group null but Drawable still true, so
        // a caller has to test Group for itself.
        if (nodeIndex < 0 || nodeIndex >= m_nodeCount)
            return info;
        const TDataGroup* group = m_tree->DataGroupOf(nodeIndex, well);
        if (!group)
            return info;
        info.Group = group;
        const TEvaluationData* data = group->Owner();
        info.Temperature = data && data->UnitKind == TemperatureUnitId;
        // The count is tested before value 0 is looked at, so an empty group is never read. Only
        // the first value decides; later unused or invalid ones do not change the answer.
        info.Drawable = data && data->NumberFormat.ValueClass != vNone && group->DataCount() > 0
            && group->IsValueUsed(0) && !group->IsValueInvalid(0);
        return info;
    }

    std::vector<TKineticLine> KineticLines(const TDrawnGroups& drawn) override
    {
        std::vector<TKineticLine> lines;
        TProcessChain* chain = m_chain ? m_chain() : nullptr;
        if (!chain)
            return lines;
        for (int i = 0; i < chain->GetProcessCount(); ++i) {
            auto* kinetic = dynamic_cast<TKineticProcess*>(chain->GetProcessByIndex(i));
            if (!kinetic)
                continue;
            // A threshold line is added whatever is drawn, while slope lines follow the drawn
            // groups; other kinetic calculations give no line.
            if (kinetic->Settings().KineticCalcTypeID == KINID_TIMETOTHRESH)
                lines.push_back(ThresholdLine(*kinetic));
            else if (kinetic->Settings().KineticCalcTypeID == KINID_MAXSLOPE)
                AddMaxSlopeLines(*kinetic, drawn, lines);
        }
        return lines;
    }

    std::vector<TWellInjectionMarker> InjectionMarkers() override
    {
        std::vector<TWellInjectionMarker> markers;
        TProcessChain* chain = m_chain ? m_chain() : nullptr;
        if (!chain || !chain->UsesInjectors() || !chain->PlateManager())
            return markers;
        TPlate* plate = chain->PlateManager()->GetPlate(0);
        if (!plate)
            return markers;
        TMessMode mode = mmWellmode;
        if (chain->GetParameters())
            chain->GetParameters()->GetMessModeValue(SP_MessMode, 0, mode);
        TEvaluationProcess* raw = chain->GetRawDataProcess();
        const auto* cycles = raw ? dynamic_cast<const TEvaluationCycleData*>(raw->GetData(0)) : nullptr;
        for (int w = 0; w < plate->WellCount(); ++w) {
            TWell* well = plate->GetWell(w);
            for (int j = 0; well && j < well->InjectionCount(); ++j) {
                const TInjection* injection = well->GetInjection(j);
                if (!injection)
                    continue;
                // StartCycle counts from 1 and GetCycle from 0, so start cycle 3 reads the time of
                // cycle index 2. Start cycle 0 gives index -1, which the range test keeps away
                // from GetCycle; the time is then 0 and InjectionMarkerTime gives no marker.
                const int32_t cycle = injection->StartCycle - 1;
                const double cycleTime
                    = cycles && cycle >= 0 && cycle < cycles->CycleCount() ? cycles->GetCycle(cycle)->Time() : 0.0;
                const std::optional<double> time = InjectionMarkerTime(
                    injection->StartCycle, injection->Volume, cycleTime, mode == mmPlatemode, injection->StartTime);
                if (!time)
                    continue;
                TWellInjectionMarker marker;
                marker.Pump = injection->PumpIndex + 1;
                marker.VolumeFormat = plate->VolumeFormat;
                marker.Col = well->Column();
                marker.Row = well->Row();
                marker.Volume = injection->Volume;
                marker.Duration = injection->GetDuration();
                marker.Time = *time;
                markers.push_back(marker);
            }
        }
        return markers;
    }

    TRangeList* Ranges() override
    {
        TProcessChain* chain = m_chain ? m_chain() : nullptr;
        // The list belongs to the chain, so the pointer is good only as long as the chain is.
        return chain && chain->IsReady() ? &chain->Ranges() : nullptr;
    }

private:
    TKineticLine ThresholdLine(const TKineticProcess& kinetic) const
    {
        // The level comes straight from the settings, and the unit from the first data of the
        // process the calculation reads, or 0 without one. Color keeps ChartAutoColor, so the line
        // is not tied to a drawn curve's colour.
        TKineticLine line;
        line.Threshold = true;
        line.Level = kinetic.Settings().ThresholdValue;
        const TEvaluationProcess* source = kinetic.Source();
        line.UnitId = source && source->GetData(0) ? source->GetData(0)->UnitKind : 0;
        line.NumberFormat = InitNumberFormat(vRawData, tpQuality);
        line.Caption = QStringLiteral("Threshold (") + GetProcessCaption(&kinetic, false) + QLatin1Char(')');
        return line;
    }

    void AddMaxSlopeLines(const TKineticProcess& kinetic, const TDrawnGroups& drawn, std::vector<TKineticLine>& lines)
    {
        const TEvaluationProcess* source = kinetic.Source();
        // Results and source data are paired by index, item by item and then group by group.
        // Unequal counts would pair a slope with a foreign curve, so such a process, or further
        // down such an item, is passed over.
        if (!source || kinetic.GetDataCount() == 0 || source->GetDataCount() != kinetic.GetDataCount())
            return;
        for (int item = 0; item < kinetic.GetDataCount(); ++item) {
            const auto* result = dynamic_cast<const TEvaluationCycleData*>(kinetic.GetData(item));
            const auto* data = dynamic_cast<const TEvaluationCycleData*>(source->GetData(item));
            if (!result || !data || result->DataGroupCount() != data->DataGroupCount())
                continue;
            for (int position = 0; position < data->DataGroupCount(); ++position) {
                quint32 color = ChartAutoColor;
                if (!FindDrawn(drawn, data->GetDataGroup(position), color))
                    continue;
                const double slope = result->GetTransformedValueAt(position, 0);
                const double time = result->GetDataGroup(position)->Time();
                int cycle = -1;
                // The search compares times exactly, so it relies on the result carrying a cycle's
                // time unchanged; the first equal cycle wins. A NaN time never enters the loop
                // body and leaves cycle at -1, which drops the line.
                for (int c = 0; c < data->CycleCount() && cycle < 0 && !std::isnan(time); ++c)
                    if (data->GetCycle(c)->Time() == time)
                        cycle = c;
                if (cycle < 0)
                    continue;
                // The value at the found cycle fixes the line: slope 2 at time 30 with value 100
                // gives the intercept 100 - 2 * 30 = 40.
                const std::optional<double> intercept
                    = MaxSlopeIntercept(slope, time, data->GetTransformedValueAt(position, cycle));
                if (!intercept)
                    continue;
                TKineticLine line;
                line.Slope = slope;
                line.Intercept = *intercept;
                line.UnitId = data->UnitKind;
                line.NumberFormat = data->NumberFormat;
                // The line only borrows the data, which stay with the source process; the cast is
                // needed because Source is not a pointer to const.
                line.Source = const_cast<TEvaluationCycleData*>(data);
                line.Caption
                    = QStringLiteral("Max Slope Line (") + GetProcessCaption(&kinetic, false) + QLatin1Char(')');
                line.Color = color;
                lines.push_back(line);
            }
        }
    }

    std::unique_ptr<IChartPageTree> m_tree;
    std::function<TCellArray()> m_checkedWells;
    std::function<TProcessChain*()> m_chain;
    int m_nodeCount = 0; // the nodes the tree collected last
};

} // namespace

std::unique_ptr<ISignalCurveSource> CreateSignalCurveSource(std::unique_ptr<IChartPageTree> tree,
    std::function<TCellArray()> checkedWells, std::function<TProcessChain*()> chain)
{
    return std::make_unique<TTreeSignalSource>(std::move(tree), std::move(checkedWells), std::move(chain));
}

} // namespace kivo
