// The simple calculations on a run's raw data computed again, apart from the program, from what kivo-dump maps of
// the run: replicate statistics, blank and negative-control corrections, and the channel figures of a polarisation
// run. The wells' contents and groups and which values are in use are the program's (the layout the user gave);
// the numbers are the dump's.
#include "tools/kivo-walk/Walker.h"

#include "engine/kinds/ChannelCalcProcess.h"
#include "engine/kinds/CorrectionProcess.h"
#include "engine/kinds/ReplStatProcess.h"

#include <algorithm>
#include <numeric>

namespace kivo::walk {

namespace {

// A statistic of the values that are numbers; NaN without any, or for a division by zero.
double Statistic(std::vector<double> values, TStatCalc kind)
{
    std::erase_if(values, [](double v) { return std::isnan(v); });
    const double n = double(values.size());
    if (values.empty())
        return std::nan("");
    const double sum = std::accumulate(values.begin(), values.end(), 0.0);
    const double mean = sum / n;
    double squares = 0;
    for (const double v : values)
        squares += (v - mean) * (v - mean);
    const double sd = n > 1 ? std::sqrt(squares / (n - 1)) : std::nan("");
    const double sdn = std::sqrt(squares / n);
    switch (kind) {
    case CALCID_AVG:
        return mean;
    case CALCID_STDDEV:
        return sd;
    case CALCID_STDDEVN:
        return sdn;
    case CALCID_CV:
        return mean == 0 ? std::nan("") : 100 * sd / mean;
    case CALCID_CVN:
        return mean == 0 ? std::nan("") : 100 * sdn / mean;
    case CALCID_MIN:
        return *std::min_element(values.begin(), values.end());
    case CALCID_MAX:
        return *std::max_element(values.begin(), values.end());
    case CALCID_MEDIAN: {
        // Only an odd number of values has a median every percentile convention agrees on.
        if (values.size() % 2 == 0)
            return std::nan("");
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    case CALCID_SUM:
        return sum;
    }
    return std::nan("");
}

// Whether the program's value is the one computed here, within what the dump's six decimals leave open; a value
// computed here as NaN (no median for an even count, a CV of a mean near 0) is not compared.
bool Agrees(double program, double expected, double scale)
{
    if (std::isnan(expected))
        return true;
    return std::abs(program - expected) <= 1e-5 * std::max({1.0, std::abs(expected), scale});
}

// The well's value at the cycle in a data item of the program, and whether it is in use.
struct TProgramValue {
    double Value = std::nan("");
    bool Used = false;
};

// The program's values of an item by well: cycle by cycle.
std::map<QString, std::vector<TProgramValue>> ValuesByWell(const TEvaluationData& item)
{
    std::map<QString, std::vector<TProgramValue>> wells;
    for (int g = 0; g < item.DataGroupCount(); ++g) {
        const TDataGroup* group = item.GetDataGroup(g);
        std::vector<TProgramValue> values;
        for (int c = 0; c < group->DataCount(); ++c) {
            const TSingleData single = group->GetSingleData(c);
            values.push_back({single.GetValue(), single.IsUsed()});
        }
        for (int w = 0; w < group->WellCount(); ++w)
            wells[WalkWellName(group->GetWell(w)->Name())] = values;
    }
    return wells;
}

// The raw data's list of a channel and chromatic.
const TEvaluationData* RawItem(const TEvaluationProcess& raw, const QString& channel, int chromatic)
{
    for (int i = 0; i < raw.GetDataCount(); ++i) {
        const TEvaluationData* item = raw.GetData(i);
        if (item->GetChannelName() == channel && (item->Chromatic() ? item->Chromatic()->Index() : 0) == chromatic)
            return item;
    }
    return nullptr;
}

// A result list of a calculation on the raw data, with the dump's item of its channel and the program's raw values
// by well (which of them are in use).
struct TResultWithSource {
    const TEvaluationData& Result;
    const TDumpedItem& Item;
    std::map<QString, std::vector<TProgramValue>> Used;
};

// Hands each result list that has a dumped item and a raw list to compare, until compare names a difference.
template <class Compare>
QString CompareResultLists(
    const TEvaluationProcess& process, const TEvaluationProcess& raw, const TDumpedRun& dumped, Compare compare)
{
    for (int i = 0; i < process.GetDataCount(); ++i) {
        const TEvaluationData& result = *process.GetData(i);
        const QString channel = result.GetChannelName();
        const int chromatic = result.Chromatic() ? result.Chromatic()->Index() : 0;
        const TDumpedItem* item = dumped.Item(channel, chromatic);
        const TEvaluationData* source = RawItem(raw, channel, chromatic);
        if (!item || !source)
            continue;
        if (QString difference = compare(TResultWithSource {result, *item, ValuesByWell(*source)});
            !difference.isEmpty())
            return difference;
    }
    return {};
}

// The plate's wells that belong (by the program's layout) and whose first value is in use, by name.
template <class Belongs>
std::vector<QString> UsedWells(
    const TPlate& plate, const std::map<QString, std::vector<TProgramValue>>& used, Belongs belongs)
{
    std::vector<QString> names;
    for (int w = 0; w < plate.WellCount(); ++w) {
        const TWell* well = plate.GetWell(w);
        const QString name = WalkWellName(well->Name());
        if (belongs(*well) && used.contains(name) && !used.at(name).empty() && used.at(name).front().Used)
            names.push_back(name);
    }
    return names;
}

} // namespace

QString TWalker::CheckIndependentResults()
{
    TProcessChain* chain = Chain();
    const TPlate* plate = chain && chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
    if (!plate || !chain->IsReady())
        return {};
    const int32_t run = CurrentRun();
    const TDumpedRun& dumped = Dumped(run);
    TEvaluationProcess* raw = chain->GetRawDataProcess();
    if (dumped.Items.empty() || !raw)
        return {};
    for (int i = 1; i < chain->GetProcessCount(); ++i) {
        TEvaluationProcess* process = chain->GetProcessByIndex(i);
        if (!process || process->GetBasedOnID() != raw->GetID() || process->IsStale())
            continue;
        QString difference;
        if (const auto* stats = dynamic_cast<const TReplStatProcess*>(process))
            difference = CompareReplicateStatistics(*stats, *raw, *plate, dumped);
        else if (const auto* correction = dynamic_cast<const TCorrectionProcess*>(process);
                 correction && correction->GetCalcType() != CORRID_BASELINE)
            difference = CompareCorrection(*correction, *raw, *plate, dumped);
        else if (const auto* channels = dynamic_cast<const TChannelCalcProcess*>(process))
            difference = CompareChannels(*channels, dumped);
        if (!difference.isEmpty())
            return QStringLiteral("independent: run %1, %2: %3")
                .arg(run)
                .arg(GetProcessCaption(process, false), difference);
    }
    return {};
}

QString TWalker::CompareReplicateStatistics(
    const TReplStatProcess& stats, const TEvaluationProcess& raw, const TPlate& plate, const TDumpedRun& dumped)
{
    return CompareResultLists(stats, raw, dumped, [&](const TResultWithSource& list) -> QString {
        const TEvaluationData& result = list.Result;
        const TDumpedItem* item = &list.Item;
        for (int g = 0; g < result.DataGroupCount(); ++g) {
            const TDataGroup* group = result.GetDataGroup(g);
            const TWell* first = group->WellCount() > 0 ? group->GetWell(0) : nullptr;
            if (!first || !first->Content() || !first->Group())
                continue;
            // The replicates: the wells of that content name, of that group unless groups are not relevant, whose
            // first value is in use.
            const std::vector<QString> replicates = UsedWells(plate, list.Used, [&](const TWell& well) {
                return well.Content() && well.Content()->Name() == first->Content()->Name()
                    && (!stats.GetGroupsAreRelevant() || (well.Group() && well.Group() == first->Group()));
            });
            if (stats.GetCalcType() == CALCID_MEDIAN && stats.GetPercentOfMedian() != 50)
                break;
            for (int c = 0; c < group->DataCount(); ++c) {
                std::vector<double> values;
                double scale = 0;
                for (const QString& name : replicates) {
                    const auto it = item->Wells.find(name);
                    const double v = it != item->Wells.end() && size_t(c) < it->second.size() ? it->second[size_t(c)]
                                                                                              : std::nan("");
                    values.push_back(v);
                    scale = std::max(scale, std::isnan(v) ? 0 : std::abs(v));
                }
                const double expected = Statistic(values, stats.GetCalcType());
                // A CV divides by the mean: compared where the mean is well away from the dump's last digit.
                const bool relative = stats.GetCalcType() == CALCID_CV || stats.GetCalcType() == CALCID_CVN;
                const double mean = Statistic(values, CALCID_AVG);
                if (relative && !(std::abs(mean) > 1e-2))
                    continue;
                const double program = group->GetSingleData(c).GetValue();
                ++Figures.IndependentValues;
                if (!Agrees(program, expected, relative ? 100 * scale / std::abs(mean) : scale))
                    return QStringLiteral("%1 of %2 (wells %3) at cycle %4 is %5, computed from the dump %6")
                        .arg(first->Content()->Name(), first->Group()->Name(),
                            QStringList(replicates.begin(), replicates.end()).join(QLatin1Char(' ')))
                        .arg(c + 1)
                        .arg(program, 0, 'g', 10)
                        .arg(expected, 0, 'g', 10);
            }
        }
        return {};
    });
}

QString TWalker::CompareCorrection(
    const TCorrectionProcess& correction, const TEvaluationProcess& raw, const TPlate& plate, const TDumpedRun& dumped)
{
    const TCorrectionCalc type = correction.GetCalcType();
    const bool perGroup = type == CORRID_BLANK || type == CORRID_NEGCONTRL;
    const QString letter
        = type == CORRID_NEGCONTRL || type == CORRID_AVGALLNEGCONTRL ? QStringLiteral("N") : QStringLiteral("B");
    return CompareResultLists(correction, raw, dumped, [&](const TResultWithSource& list) -> QString {
        const TDumpedItem* item = &list.Item;
        const std::map<QString, std::vector<TProgramValue>>& used = list.Used;
        for (const auto& [name, values] : ValuesByWell(list.Result)) {
            const TWell* well = plate.FindWell(name);
            if (!well || !well->Group() || !item->Wells.contains(name) || !used.contains(name))
                continue;
            // The controls: the wells of the content named by the letter, of the well's group when per group,
            // whose first value is in use.
            const std::vector<QString> controls = UsedWells(plate, used, [&](const TWell& control) {
                return control.Content() && control.Content()->Name() == letter
                    && (!perGroup || control.Group() == well->Group());
            });
            for (size_t c = 0; c < values.size() && c < item->Wells.at(name).size(); ++c) {
                if (!used.at(name)[c].Used)
                    continue;
                std::vector<double> controlValues;
                for (const QString& control : controls)
                    if (item->Wells.contains(control) && c < item->Wells.at(control).size())
                        controlValues.push_back(item->Wells.at(control)[c]);
                double control = Statistic(controlValues, correction.GetUseMedian() ? CALCID_MEDIAN : CALCID_AVG);
                if (correction.GetUseMedian() && controlValues.size() % 2 == 0)
                    continue;
                if (std::isnan(control))
                    control = 0;
                const double expected = item->Wells.at(name)[c] - control;
                ++Figures.IndependentValues;
                if (!Agrees(values[c].Value, expected, std::abs(item->Wells.at(name)[c])))
                    return QStringLiteral("well %1 at cycle %2 is %3, computed from the dump %4 (controls %5)")
                        .arg(name)
                        .arg(c + 1)
                        .arg(values[c].Value, 0, 'g', 10)
                        .arg(expected, 0, 'g', 10)
                        .arg(QStringList(controls.begin(), controls.end()).join(QLatin1Char(' ')));
            }
        }
        return {};
    });
}

QString TWalker::CompareChannels(const TChannelCalcProcess& channels, const TDumpedRun& dumped)
{
    const TChannelCalc type = channels.GetCalcType();
    if (type != CHCALCID_POLARIZATION && type != CHCALCID_ANISOTROPY && type != CHCALCID_INTENSITY)
        return {};
    const TDumpedItem* a = dumped.Item(QStringLiteral("A"), channels.GetChromNr());
    const TDumpedItem* b = dumped.Item(QStringLiteral("B"), channels.GetChromNr());
    if (!a || !b)
        return {};
    for (int i = 0; i < channels.GetDataCount(); ++i)
        for (const auto& [name, values] : ValuesByWell(*channels.GetData(i))) {
            if (!a->Wells.contains(name) || !b->Wells.contains(name))
                continue;
            for (size_t c = 0; c < values.size() && c < a->Wells.at(name).size() && c < b->Wells.at(name).size(); ++c) {
                if (!values[c].Used)
                    continue;
                const double x = a->Wells.at(name)[c];
                const double y = b->Wells.at(name)[c];
                const double expected = type == CHCALCID_INTENSITY ? x + 2 * y
                    : type == CHCALCID_POLARIZATION ? (x + y == 0 ? std::nan("") : 1000 * (x - y) / (x + y))
                                                    : (x + 2 * y == 0 ? std::nan("") : 1000 * (x - y) / (x + 2 * y));
                ++Figures.IndependentValues;
                // The figures divide by sums of the channels: the dump's last digit weighs in by 1000 / sum.
                if (!Agrees(values[c].Value, expected,
                        1000 * std::max(std::abs(x), std::abs(y)) / std::max(1.0, std::abs(x + y))))
                    return QStringLiteral("well %1 at cycle %2 is %3, computed from the dump %4 (A %5, B %6)")
                        .arg(name)
                        .arg(c + 1)
                        .arg(values[c].Value, 0, 'g', 10)
                        .arg(expected, 0, 'g', 10)
                        .arg(x)
                        .arg(y);
            }
        }
    return {};
}

} // namespace kivo::walk
