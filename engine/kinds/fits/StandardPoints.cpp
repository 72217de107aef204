/*
 * Turns the standards on a plate into sorted per-group records that a curve can be fitted to.
 * TStandardStatistics runs two private replicate statistics over the same source, one for means
 * and one for deviations. BuildGroupRecords walks the mean items, pairs each with the deviation
 * item of the same index in a TStandardPointSource and calls the caller's fill for each plate
 * group. A fill gets its points from Collect and can pass them to FillGroupRecord, which moves the
 * cells out of them.
 */
#include "engine/kinds/fits/StandardPoints.h"

#include "core/StringUtils.h"
#include "engine/ProcessManager.h"
#include "engine/kinds/ReplStatProcess.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// The start values of a group's x range.
constexpr double NoXMinimum = 1.7e308;

TCellArray cellsOf(const TDataGroup& group)
{
    TCellArray cells;
    cells.reserve(size_t(group.WellCount()));
    // Null wells are skipped, so the list can be shorter than WellCount.
    for (const TWell* well : group.Wells())
        if (well)
            cells.push_back({well->Row(), well->Column()});
    return cells;
}

// The one data group of the content in the group, nil when there is not exactly one.
const TDataGroup* contentGroup(
    const TEvaluationData& item, const TDataGroupIndex& index, const QString& content, const QString& group)
{
    // Two data groups for the same content and group count as no match, since neither could be
    // preferred as the mean.
    const std::vector<int>& found = index.ByContentAndGroup(content, group);
    return found.size() == 1 ? item.GetAllDataGroup(found.front()) : nullptr;
}

} // namespace

ICurveFitManager* CurrentCurveFitManager()
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    return manager ? manager->GetCurveFitMgr() : nullptr;
}

// ---- TStandardStatistics

TStandardStatistics::TStandardStatistics(TProcessChain* chain, TEvaluationProcess* source)
{
    TReplStatObj meanSettings;
    TReplStatObj deviationSettings;
    deviationSettings.CalcTypeID = CALCID_STDDEVN;
    m_meanProcess = TReplStatProcess::CreatePrivate(chain, source, meanSettings);
    m_deviationProcess = TReplStatProcess::CreatePrivate(chain, source, deviationSettings);
    m_means = m_meanProcess->GetDataList({}, {});
    m_deviations = m_deviationProcess->GetDataList({}, {});
}

// Defined here because the header only forward-declares TReplStatProcess, and unique_ptr needs the
// complete type to delete it.
TStandardStatistics::~TStandardStatistics() = default;

const TEvaluationData* TStandardStatistics::Deviation(int index) const
{
    // Only the upper bound is checked; the index must not be negative.
    return index < m_deviations->Count() ? m_deviations->GetData(index) : nullptr;
}

// ---- TStandardPointSource

TStandardPointSource::TStandardPointSource(const TEvaluationData& mean, const TEvaluationData* deviation)
    : m_mean(mean)
    , m_deviation(deviation)
    , m_meanIndex(mean)
{
    // m_deviationIndex is filled exactly when m_deviation is set, so Collect may dereference it
    // after testing the pointer alone.
    if (deviation)
        m_deviationIndex.emplace(*deviation);
}

bool TStandardPointSource::IsKinetic() const
{
    // The first data group stands for the whole item.
    return m_mean.AllDataGroupCount() > 0 && m_mean.GetAllDataGroup(0)->DataCount() > 1;
}

std::vector<TStandardPoint> TStandardPointSource::Collect(const TGroup& group, bool positiveOnly) const
{
    std::vector<TStandardPoint> points;
    for (int c = 0; c < group.ContentCount(); ++c) {
        const TContent* content = group.GetContent(c);
        if (content->ContentId() != CONTID_STANDARD)
            continue;
        const TDataGroup* values = contentGroup(m_mean, m_meanIndex, content->Name(), group.Name());
        if (!values || values->WellCount() < 1 || !values->IsValueUsed(0) || !values->GetWell(0)
            || !values->GetWell(0)->Content())
            continue;
        const double concentration = values->GetWell(0)->Content()->Concentration;
        // Written as a negated comparison so that a NaN concentration is dropped too, not just
        // zero and negative ones.
        if (positiveOnly && !(concentration > 0))
            continue;
        TStandardPoint point;
        point.X = concentration;
        point.Y = values->GetValue(0);
        const TDataGroup* spread
            = m_deviation ? contentGroup(*m_deviation, *m_deviationIndex, content->Name(), group.Name()) : nullptr;
        point.Deviation = spread ? spread->GetValue(0) : SharedNaN;
        // A missing deviation group arrives here as NaN as well, so both cases end as a deviation
        // of 0.
        if (std::isnan(point.Deviation))
            point.Deviation = 0;
        point.Name = content->Name();
        point.Cells = cellsOf(*values);
        points.push_back(std::move(point));
    }
    return points;
}

void BuildGroupRecords(const TStandardStatistics& statistics, const TPlate& plate, TResultRecChromArray& records,
    const TFillGroupRecord& fill)
{
    const TEvaluationDataList& means = statistics.Means();
    records.resize(size_t(means.Count()));
    for (int r = 0; r < means.Count(); ++r) {
        const TEvaluationData* mean = means.GetData(r);
        TResultRecChrom& record = records[size_t(r)];
        record.channel = mean->GetChannelName();
        record.chromatic = mean->GetChromaticName();
        // The source lives for one pass of the loop and refers to the mean item, so fill must not
        // keep it.
        const TStandardPointSource source(*mean, statistics.Deviation(r));
        // A kinetic item keeps its channel and chromatic names, which leaves the records in step
        // with the mean items by index.
        if (source.IsKinetic())
            continue;
        record.groups.resize(size_t(plate.GroupCount()));
        for (int g = 0; g < plate.GroupCount(); ++g)
            fill(record.groups[size_t(g)], *plate.GetGroup(g), source);
    }
}

void FillGroupRecord(TResultRecGrp& record, const TGroup& group, std::vector<TStandardPoint>& points)
{
    // X must not be NaN here: the comparison would no longer be a valid ordering for the sort.
    // FitStandards replaces NaN beforehand.
    std::stable_sort(
        points.begin(), points.end(), [](const TStandardPoint& a, const TStandardPoint& b) { return a.X < b.X; });
    record.name = group.Name();
    record.number = LettersToNumber(group.Name());
    // Without points the range stays inverted, with xMin far above xMax. Points at 2 and 8 give 2
    // to 8.
    record.xMin = NoXMinimum;
    record.xMax = 0;
    record.x.resize(points.size());
    record.y.resize(points.size());
    record.deviations.resize(points.size());
    record.cells.resize(points.size());
    record.names.clear();
    for (size_t i = 0; i < points.size(); ++i) {
        record.x[i] = points[i].X;
        record.y[i] = points[i].Y;
        record.deviations[i] = points[i].Deviation;
        record.names << points[i].Name;
        record.cells[i] = std::move(points[i].Cells);
        record.xMin = std::min(record.xMin, points[i].X);
        record.xMax = std::max(record.xMax, points[i].X);
    }
}

} // namespace kivo
