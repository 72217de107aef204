#include "engine/kinds/QualityProcess.h"

#include "core/XmlValues.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/BaseContent.h"
#include "engine/kinds/KindSupport.h"
#include "model/Calculators.h"
#include "model/Statistics.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace kivo {

namespace {

using TGroupValue = TQualityProcess::TGroupValue;
using TCyclePairs = std::vector<std::vector<TGroupValue>>; // per cycle

TQualityCalcObj readQualitySettings(pugi::xml_node node)
{
    TQualityCalcObj settings;
    settings.QCalcTypeID
        = ReadXMLNodeEnum(node, QStringLiteral("QCalcTypeID"), TQualityCalcNames, QCCALCID_ZPRIME, false);
    settings.Caption = QString::fromUtf8(QualityCalcNames[settings.QCalcTypeID]);
    settings.Base1 = ReadXMLNodeString(node, QStringLiteral("Base1"), {}, false);
    settings.Base2 = ReadXMLNodeString(node, QStringLiteral("Base2"), {}, false);
    settings.Fix100Val = ReadXMLNodeFloat(node, QStringLiteral("Fix100Val"), true, SharedNaN, false);
    settings.Fix0Val = ReadXMLNodeFloat(node, QStringLiteral("Fix0Val"), true, SharedNaN, false);
    settings.IgnoreGroups = ReadXMLNodeBool(node, QStringLiteral("IgnoreGroups"), false, false);
    settings.EachGroup = ReadXMLNodeBool(node, QStringLiteral("EachGroup"), false, false);
    settings.P100Val = ReadXMLNodeInt(node, QStringLiteral("P100Val"), 100, true);
    settings.P0Val = ReadXMLNodeInt(node, QStringLiteral("P0Val"), 100, true);
    return settings;
}

// The values of the selected groups per cycle, each with the group of its first well: NaN unless used and valid.
TCyclePairs baseValues(const TEvaluationData& item, const std::vector<int>& positions)
{
    int cycles = 0;
    for (int position : positions)
        cycles = std::max(cycles, item.GetAllDataGroup(position)->DataCount());
    TCyclePairs values(static_cast<size_t>(cycles));
    for (int position : positions) {
        const TDataGroup* group = item.GetAllDataGroup(position);
        const TWell* well = group->GetWell(0);
        const QString name = well && well->Group() ? well->Group()->Name() : QString();
        for (int k = 0; k < group->DataCount(); ++k) {
            const TSingleData value = group->GetSingleData(k);
            values[size_t(k)].emplace_back(name, value.IsUsed() && !value.IsInvalid() ? value.GetValue() : SharedNaN);
        }
    }
    return values;
}

// Per cycle the mean of the non-NaN values of each group, groups in order of first appearance.
TCyclePairs baseMeans(const TCyclePairs& values)
{
    TCyclePairs means(values.size());
    std::vector<std::pair<double, int>> sums;
    for (size_t k = 0; k < values.size(); ++k) {
        std::vector<TGroupValue>& cycle = means[k];
        sums.clear();
        for (const TGroupValue& pair : values[k]) {
            auto found = std::find_if(
                cycle.begin(), cycle.end(), [&](const TGroupValue& mean) { return mean.first == pair.first; });
            if (found == cycle.end()) {
                cycle.emplace_back(pair.first, SharedNaN);
                sums.emplace_back(0.0, 0);
                found = cycle.end() - 1;
            }
            if (!std::isnan(pair.second)) {
                auto& [sum, count] = sums[size_t(found - cycle.begin())];
                sum += pair.second;
                ++count;
            }
        }
        for (size_t g = 0; g < cycle.size(); ++g)
            if (sums[g].second > 0)
                cycle[g].second = sums[g].first / sums[g].second;
    }
    return means;
}

// The values of a cycle that take part under the group restriction: of that group or of none; all without one.
std::vector<double> restricted(const TCyclePairs& pairs, int cycle, const QString& group)
{
    std::vector<double> values;
    if (cycle < 0 || size_t(cycle) >= pairs.size())
        return values;
    for (const TGroupValue& pair : pairs[size_t(cycle)])
        if (group.isEmpty() || pair.first.isEmpty() || pair.first == group)
            values.push_back(pair.second);
    return values;
}

// The restricted values of each cycle of one population, made once per restriction.
class TRestrictedValues {
public:
    explicit TRestrictedValues(const TCyclePairs& pairs)
        : m_pairs(pairs)
    { }
    const std::vector<double>& At(const QString& group, int cycle)
    {
        std::vector<std::vector<double>>& cycles = m_values[group];
        if (cycles.empty())
            for (int k = 0; k < int(m_pairs.size()); ++k)
                cycles.push_back(restricted(m_pairs, k, group));
        return cycle >= 0 && cycle < int(cycles.size()) ? cycles[size_t(cycle)] : m_none;
    }

private:
    const TCyclePairs& m_pairs;
    std::map<QString, std::vector<std::vector<double>>> m_values;
    std::vector<double> m_none;
};

QString groupOf(const TWell* well)
{
    return well && well->Group() ? well->Group()->Name() : QString();
}

// The figures of one item per key and cycle, each computed on first use: the wells of a group (Z', percentage) or
// the replicates of a content (signal to blank, signal to noise) share them.
template <class Key> class TFigureCache {
public:
    class TFigures {
    public:
        template <class Compute> double Get(int cycle, Compute compute)
        {
            if (size_t(cycle) >= m_done.size()) {
                m_done.resize(size_t(cycle) + 1, false);
                m_values.resize(size_t(cycle) + 1, SharedNaN);
            }
            if (!m_done[size_t(cycle)]) {
                m_values[size_t(cycle)] = compute();
                m_done[size_t(cycle)] = true;
            }
            return m_values[size_t(cycle)];
        }

    private:
        friend class TFigureCache;
        std::vector<double> m_values;
        std::vector<bool> m_done;
    };

    // Room for that many cycles at once; stays valid while the cache lives.
    TFigures& Of(const Key& key, int cycles)
    {
        TFigures& figures = m_figures[key];
        if (figures.m_done.empty() && cycles > 0) {
            figures.m_done.assign(size_t(cycles), false);
            figures.m_values.assign(size_t(cycles), SharedNaN);
        }
        return figures;
    }

private:
    std::map<Key, TFigures> m_figures;
};

} // namespace

TQualityProcess::TQualityProcess(TProcessChain* chain, int32_t basedOnProcID, const TQualityCalcObj& settings)
    : TBasedOnProcess(chain, tpQuality)
{
    m_basedOnProcID = basedOnProcID;
    m_settings.Assign(settings);
    Calculate();
}

TQualityProcess::TQualityProcess(pugi::xml_node node, TProcessChain* chain)
    : TQualityProcess(chain, ReadSourceID(node, chain), readQualitySettings(node))
{ }

QStringList TQualityProcess::GetCalcNames()
{
    return CalcNameList(QualityCalcNames);
}

void TQualityProcess::ChangeSettings(const TQualityCalcObj& settings)
{
    if (RefuseDuringCalculation(QStringLiteral("TQualityProcess"), QStringLiteral("TQualityProcess.ChangeSettings")))
        return;
    if (m_settings.IsEqual(&settings))
        return;
    m_settings.Assign(settings);
    Recalculate();
}

double TQualityProcess::BaseValue(
    const TBaseMeans& means, int itemIndex, int cycleIndex, const QString& groupName, int32_t percent) const
{
    if (itemIndex < 0 || size_t(itemIndex) >= means.size() || cycleIndex < 0
        || size_t(cycleIndex) >= means[size_t(itemIndex)].size())
        return 0;
    const std::vector<TGroupValue>& pairs = means[size_t(itemIndex)][size_t(cycleIndex)];
    double value = SharedNaN;
    if (groupName.isEmpty()) {
        if (!pairs.empty())
            value = pairs.front().second;
    } else {
        for (const TGroupValue& pair : pairs)
            if (pair.first == groupName) {
                value = pair.second;
                break;
            }
    }
    if (m_settings.QCalcTypeID == QCCALCID_PERCENTRATIO)
        value = value * percent / 100;
    return value;
}

double TQualityProcess::GetBase1Value(int itemIndex, int cycleIndex, const QString& groupName) const
{
    return BaseValue(m_base1Means, itemIndex, cycleIndex, groupName, m_settings.P100Val);
}

double TQualityProcess::GetBase2Value(int itemIndex, int cycleIndex, const QString& groupName) const
{
    return BaseValue(m_base2Means, itemIndex, cycleIndex, groupName, m_settings.P0Val);
}

void TQualityProcess::Calculate()
{
    TBasedOnProcess::Calculate();
    if (!m_ready)
        return;
    const TQualityCalc type = m_settings.QCalcTypeID;
    const std::unique_ptr<TCalculator> calculator = CreateQualityCalculator(type);
    const std::unique_ptr<TEvaluationDataList> items = m_source->GetDataList({}, {});
    m_base1Means.assign(size_t(items->Count()), {});
    m_base2Means.assign(size_t(items->Count()), {});
    if (items->Count() == 0 || !calculator) {
        // Stays with the source: results may come with its next calculation.
        m_ready = false;
        return;
    }
    const bool percentage = type == QCCALCID_PERCENTRATIO;
    const bool zPrime = type == QCCALCID_ZPRIME;
    const bool fixed100 = percentage && !std::isnan(m_settings.Fix100Val);
    const bool fixed0 = percentage && !std::isnan(m_settings.Fix0Val);
    const bool withGroup = !m_settings.IgnoreGroups && !m_settings.EachGroup;
    const TPlate* plate = m_chain && m_chain->PlateManager() ? m_chain->PlateManager()->GetPlate(0) : nullptr;
    const TBaseContent base1 = ParseBaseContent(m_settings.Base1, withGroup, plate);
    const TBaseContent base2 = ParseBaseContent(m_settings.Base2, withGroup, plate);
    const uint8_t unitKind = percentage ? PercentUnitKind : 0;
    const TValueClass valueClass = percentage ? vPercentCalc : zPrime ? vQualityCalc1 : vQualityCalc2;

    for (int i = 0; i < items->Count(); ++i) {
        TEvaluationData* item = items->GetData(i);
        item->ApplyFilters(false);
        const TDataGroupIndex index(*item);
        QSet<QString> controlWells;
        auto addControlWells = [&](const std::vector<int>& positions) {
            for (int position : positions)
                for (const TWell* well : item->GetAllDataGroup(position)->Wells())
                    if (well)
                        controlWells.insert(well->Name());
        };

        TCyclePairs base1Values;
        if (fixed100) {
            const int cycles = item->AllDataGroupCount() > 0 ? item->GetAllDataGroup(0)->DataCount() : 0;
            base1Values.assign(size_t(cycles), {TGroupValue(QString(), m_settings.Fix100Val)});
            m_base1Means[size_t(i)] = base1Values;
        } else {
            const std::vector<int> positions = SelectBaseContent(*item, index, base1);
            addControlWells(positions);
            base1Values = baseValues(*item, positions);
            m_base1Means[size_t(i)] = baseMeans(base1Values);
        }
        TCyclePairs base2Values;
        if (fixed0) {
            base2Values.assign(m_base1Means[size_t(i)].size(), {TGroupValue(QString(), m_settings.Fix0Val)});
            m_base2Means[size_t(i)] = base2Values;
        } else if (zPrime || percentage) {
            const std::vector<int> positions = SelectBaseContent(*item, index, base2);
            if (positions.empty())
                continue;
            if (zPrime)
                addControlWells(positions);
            base2Values = baseValues(*item, positions);
            m_base2Means[size_t(i)] = baseMeans(base2Values);
        }
        // Without the first control nothing can be judged in this item; the next items still are.
        if (!percentage && base1Values.empty())
            continue;

        std::unique_ptr<TEvaluationData> result = item->CreateEmptyCopy(true);
        result->UnitKind = unitKind;
        result->NumberFormat = GetResultNumberFormat(this, result.get(), valueClass);
        const int base1Cycles = int(base1Values.size());
        TFigureCache<QString> zPrimes; // by group restriction
        TFigureCache<QString> zeros;
        TFigureCache<QString> hundreds;
        TFigureCache<std::pair<QString, QString>> signalFigures; // by content and group
        TFigureCache<QString> blankMeanFigures;
        TFigureCache<QString> blankDeviationFigures;
        TRestrictedValues blanks(base1Values);
        TRestrictedValues seconds(base2Values);
        const std::vector<int> noReplicates;
        std::vector<double> signal;
        bool added = false;
        for (int g = 0; g < item->AllDataGroupCount(); ++g) {
            const TDataGroup* group = item->GetAllDataGroup(g);
            const TWell* well = group->GetWell(0);
            const bool control = well && controlWells.contains(well->Name());
            const bool qualifies
                = well && well->Content() && well->Group() && (percentage || (zPrime ? control : !control));
            const QString groupName = groupOf(well);
            const QString restriction = m_settings.EachGroup ? groupName : QString();
            const QString content = qualifies ? well->Content()->Name() : QString();
            const int cycles = group->DataCount();
            auto& zPrimeOf = zPrimes.Of(restriction, zPrime ? cycles : 0);
            auto& zeroOf = zeros.Of(restriction, percentage ? cycles : 0);
            auto& hundredOf = hundreds.Of(restriction, percentage ? cycles : 0);
            auto& signalOf = signalFigures.Of({content, groupName}, qualifies && !zPrime && !percentage ? cycles : 0);
            auto& blankMeans = blankMeanFigures.Of(restriction, cycles);
            auto& blankDeviations = blankDeviationFigures.Of(restriction, cycles);
            const std::vector<int>& replicates
                = qualifies && !zPrime && !percentage ? index.ByContentAndGroup(content, groupName) : noReplicates;
            auto list = std::make_unique<TSingleDataList>();
            list->Reserve(group->DataCount());
            for (int k = 0; k < group->DataCount(); ++k) {
                const TSingleData source = group->GetSingleData(k);
                const bool used = qualifies && source.IsUsed();
                double figure = SharedNaN;
                if (used && zPrime) {
                    figure = zPrimeOf.Get(k,
                        [&] { return calculator->CalcArrays(blanks.At(restriction, k), seconds.At(restriction, k)); });
                } else if (used && percentage) {
                    const double zero = zeroOf.Get(k, [&] {
                        return ArrayMean(restricted(m_base2Means[size_t(i)], k, restriction)) * m_settings.P0Val / 100;
                    });
                    const double hundred = hundredOf.Get(k, [&] {
                        return ArrayMean(restricted(m_base1Means[size_t(i)], k, restriction)) * m_settings.P100Val
                            / 100;
                    });
                    figure = calculator->CalcValues3(zero, hundred, source.GetValue());
                } else if (used) {
                    // The replicates of the well's content in its group, each value used and valid at the cycle.
                    figure = signalOf.Get(k, [&] {
                        signal.clear();
                        for (int position : replicates) {
                            const TDataGroup* replicate = item->GetAllDataGroup(position);
                            if (replicate->DataCount() > base1Cycles)
                                continue;
                            const TSingleData value = replicate->GetSingleData(k);
                            if (value.IsUsed() && !value.IsInvalid())
                                signal.push_back(value.GetValue());
                        }
                        // SignalToBackground and SignalToNoise with the blank's figures taken once per cycle.
                        const double blankMean
                            = blankMeans.Get(k, [&] { return ArrayMean(blanks.At(restriction, k)); });
                        if (type == QCCALCID_SB)
                            return SafeDivide(ArrayMean(signal), blankMean);
                        const double blankDeviation
                            = blankDeviations.Get(k, [&] { return ArrayStdDevN(blanks.At(restriction, k)); });
                        const double deviation = ArrayStdDevN(signal);
                        return SafeDivide(std::fabs(ArrayMean(signal) - blankMean),
                            std::sqrt(deviation * deviation + blankDeviation * blankDeviation));
                    });
                }
                TSingleData single = list->Add(figure, unitKind);
                if (std::isnan(figure))
                    single.SetValid(false);
                single.SetUsed(used);
            }
            added |= result->AddDataGroup(ListGroupWells(group), std::move(list), group->Time(), group->Temperature());
        }
        if (added)
            AddData(std::move(result));
    }
    AdoptValueTransformer(m_basedOnProcID);
    m_ready = false;
}

QString TQualityProcess::GetSettingsText() const
{
    const int type = m_settings.QCalcTypeID;
    QString text
        = type >= 0 && type <= QCCALCID_PERCENTRATIO ? QString::fromLatin1(QualityCalcShortNames[type]) : QString();
    const QString blank = QStringLiteral(" ");
    switch (m_settings.QCalcTypeID) {
    case QCCALCID_ZPRIME:
        text += blank + m_settings.Base1 + blank + m_settings.Base2;
        break;
    case QCCALCID_SN:
        text += blank + m_settings.Base1;
        break;
    case QCCALCID_SB:
        if (m_settings.Base1.left(1).toUpper() != QLatin1String("B"))
            text += blank + m_settings.Base1;
        break;
    case QCCALCID_PERCENTRATIO:
        text += std::isnan(m_settings.Fix0Val) ? blank + m_settings.Base2 + QString::number(m_settings.P0Val)
                                               : QStringLiteral(" 0");
        text += std::isnan(m_settings.Fix100Val) ? blank + m_settings.Base1 + QString::number(m_settings.P100Val)
                                                 : QStringLiteral(" 100");
        break;
    }
    text += m_settings.IgnoreGroups ? QStringLiteral("#1") : QStringLiteral("#0");
    text += m_settings.EachGroup ? QStringLiteral("1") : QStringLiteral("0");
    return text;
}

bool TQualityProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    const auto* other = std::get_if<const TQualityCalcObj*>(&settings);
    return type == tpQuality && other && *other && m_settings.IsEqual(*other);
}

bool TQualityProcess::SaveToXML(pugi::xml_node node) const
{
    if (node) {
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), m_basedOnProcID, false);
        WriteXMLNodeEnum(node, QStringLiteral("QCalcTypeID"), TQualityCalcNames, m_settings.QCalcTypeID, false);
        WriteXMLNodeString(node, QStringLiteral("Base1"), m_settings.Base1, false);
        WriteXMLNodeString(node, QStringLiteral("Base2"), m_settings.Base2, false);
        WriteXMLNodeFloat(node, QStringLiteral("Fix100Val"), true, m_settings.Fix100Val, false);
        WriteXMLNodeFloat(node, QStringLiteral("Fix0Val"), true, m_settings.Fix0Val, false);
        WriteXMLNodeBool(node, QStringLiteral("IgnoreGroups"), m_settings.IgnoreGroups, false);
        WriteXMLNodeBool(node, QStringLiteral("EachGroup"), m_settings.EachGroup, false);
        WriteXMLNodeInt(node, QStringLiteral("P100Val"), m_settings.P100Val, true);
        WriteXMLNodeInt(node, QStringLiteral("P0Val"), m_settings.P0Val, true);
    }
    return TBasedOnProcess::SaveToXML(node);
}

} // namespace kivo
