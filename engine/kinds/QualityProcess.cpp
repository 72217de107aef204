/*
 * Computes Z', signal to blank, signal to noise or a percentage for the wells of each source item.
 * Calculate runs once per item: SelectBases first collects the two controls as values and group
 * means per cycle, then a TItemFigures built on them supplies the figure of each well and cycle.
 * Wells that share a group restriction, or a content and group, get the same cached figure. The
 * means stay in the process for GetBase1Value and GetBase2Value, while the raw control values live
 * only as long as the item's turn in the loop.
 */
#include "engine/kinds/QualityProcess.h"

#include "core/XmlValues.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/BaseContent.h"
#include "engine/kinds/KindSupport.h"
#include "engine/kinds/fits/GroupResult.h"
#include "model/Calculators.h"
#include "model/CurveRoutines.h"
#include "model/Statistics.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace kivo {

namespace {

using TGroupValue = TQualityProcess::TGroupValue;
using TCyclePairs = TQualityProcess::TCyclePairs;

// A setting that is absent falls back to the default given here. The caption is not read from the
// node but follows from the type, so the type has to be read first.
TQualityCalcObj readQualitySettings(pugi::xml_node node)
{
    TQualityCalcObj settings;
    settings.QCalcTypeID
        = ReadXMLNodeEnum(node, QStringLiteral("QCalcTypeID"), TQualityCalcNames, QCCALCID_ZPRIME, false);
    settings.Caption = QString::fromUtf8(QualityCalcNames[settings.QCalcTypeID]);
    settings.Base1 = ReadXMLNodeString(node, QStringLiteral("Base1"), {}, false);
    settings.Base2 = ReadXMLNodeString(node, QStringLiteral("Base2"), {}, false);
    // NaN means that the reference is not fixed; SelectBases, BaseValue and GetSettingsText all
    // test for it with isnan and then use the named control instead.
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
    // The longest selected group sets the number of cycles. A shorter one simply adds no pair at
    // the later cycles, so the inner lists can differ in length.
    for (int position : positions)
        cycles = std::max(cycles, item.GetAllDataGroup(position)->DataCount());
    TCyclePairs values(static_cast<size_t>(cycles));
    for (int position : positions) {
        const TDataGroup* group = item.GetAllDataGroup(position);
        const TWell* well = group->GetWell(0);
        const QString name = well && well->Group() ? well->Group()->Name() : QString();
        for (int k = 0; k < group->DataCount(); ++k) {
            const TSingleData value = group->GetSingleData(k);
            // An unused or invalid value stays in as NaN rather than being dropped, so its group
            // still appears in the cycle and baseMeans can list it.
            values[size_t(k)].emplace_back(name, value.IsUsed() && !value.IsInvalid() ? value.GetValue() : SharedNaN);
        }
    }
    return values;
}

// Per cycle the mean of the non-NaN values of each group, groups in order of first appearance.
TCyclePairs baseMeans(const TCyclePairs& values)
{
    TCyclePairs means(values.size());
    // Runs parallel to the cycle's means: entry g holds the sum and count for the group at
    // position g. For (A, 2), (B, NaN), (A, 4) the sums end as (6, 2) and (0, 0), which gives A
    // the mean 3 and leaves B at NaN.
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
                // The append may have moved the vector's storage, so the iterator is taken anew
                // before its position serves as the index into sums.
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
    // With the pairs (A, 1), (no group, 2), (B, 3), the restriction A yields 1 and 2, and an empty
    // restriction yields all three. A fixed reference carries no group and therefore passes every
    // restriction.
    for (const TGroupValue& pair : pairs[size_t(cycle)])
        if (group.isEmpty() || pair.first.isEmpty() || pair.first == group)
            values.push_back(pair.second);
    return values;
}

// The restricted values of each cycle of one population, made once per restriction.
class TRestrictedValues {
public:
    // Only a reference to the pairs is kept, so they must outlive this object and stay unchanged
    // once a restriction has been filled.
    explicit TRestrictedValues(const TCyclePairs& pairs)
        : m_pairs(pairs)
    { }
    const std::vector<double>& At(const QString& group, int cycle)
    {
        // The first request for a restriction fills all its cycles at once. The returned
        // references stay valid afterwards, since map entries do not move and a filled list is not
        // touched again.
        std::vector<std::vector<double>>& cycles = m_values[group];
        if (cycles.empty())
            for (int k = 0; k < int(m_pairs.size()); ++k)
                cycles.push_back(restricted(m_pairs, k, group));
        // A cycle beyond the population gives the shared empty list, not an error.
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
        // Compute runs only on the first request for a cycle. The separate done flag is needed
        // because NaN is a legitimate result: testing the value itself would compute such a figure
        // again for every well. The cycle must not be negative.
        template <class Compute> double Get(int cycle, Compute compute)
        {
            // Needed when a later well with the same key has more cycles than the one for which Of
            // made room.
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
        // A std::map keeps its entries in place when others are inserted, which is what lets
        // callers hold on to the reference.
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

// The figures of one source item, each computed once per restriction (or content and group) and cycle.
class TItemFigures {
public:
    // Apart from its index and caches this object holds references only, so the item, the settings
    // and the four control lists must outlive it. One object serves one item; reusing it for
    // another would return the first item's cached figures.
    TItemFigures(const TQualityCalcObj& settings, TCalculator& calculator, const TEvaluationData& item,
        const TCyclePairs& base1Values, const TCyclePairs& base2Values, const TCyclePairs& base1Means,
        const TCyclePairs& base2Means)
        : m_settings(settings)
        , m_calculator(calculator)
        , m_item(item)
        , m_index(item)
        , m_base1Cycles(int(base1Values.size()))
        , m_base1Means(base1Means)
        , m_base2Means(base2Means)
        , m_blanks(base1Values)
        , m_seconds(base2Values)
    { }

    // Z' of the two controls at the cycle.
    double ZPrime(const QString& restriction, int cycle, int cycles)
    {
        // The restricted raw values go in, not the group means, so the spread within each control
        // reaches the calculator. NaN entries are handed over as well.
        return m_zPrimes.Of(restriction, cycles).Get(cycle, [&] {
            return m_calculator.CalcArrays(m_blanks.At(restriction, cycle), m_seconds.At(restriction, cycle));
        });
    }

    // The value's percentage between the 0 % and the 100 % reference at the cycle.
    double Percent(const QString& restriction, int cycle, int cycles, double value)
    {
        // The reference is a mean of group means, so every group weighs the same however many
        // wells it has. Group means of 10 and 30 give 20, and with P0Val 50 the zero reference
        // becomes 10. A fixed value is scaled in the same way.
        const double zero = m_zeros.Of(restriction, cycles).Get(cycle, [&] {
            return ArrayMean(restricted(m_base2Means, cycle, restriction)) * m_settings.P0Val / 100;
        });
        const double hundred = m_hundreds.Of(restriction, cycles).Get(cycle, [&] {
            return ArrayMean(restricted(m_base1Means, cycle, restriction)) * m_settings.P100Val / 100;
        });
        return m_calculator.CalcValues3(zero, hundred, value);
    }

    // Signal to blank or signal to noise of the replicates of the content in the group against the first control.
    double Signal(const QString& content, const QString& groupName, const QString& restriction, int cycle, int cycles)
    {
        // The restriction is not part of the key because the caller derives it from the group
        // name: within one item, equal content and group imply an equal restriction. A caller that
        // varied it independently would get a stale figure.
        return m_signals.Of({content, groupName}, cycles).Get(cycle, [&] {
            // The replicates of the well's content in its group, each value used and valid at the cycle.
            m_signal.clear();
            for (int position : m_index.ByContentAndGroup(content, groupName)) {
                const TDataGroup* replicate = m_item.GetAllDataGroup(position);
                // A replicate with more cycles than the first control is left out at every cycle,
                // not just at the surplus ones.
                if (replicate->DataCount() > m_base1Cycles)
                    continue;
                const TSingleData value = replicate->GetSingleData(cycle);
                if (value.IsUsed() && !value.IsInvalid())
                    m_signal.push_back(value.GetValue());
            }
            const TBlankFigures blank = Blank(restriction, cycle, cycles);
            return m_settings.QCalcTypeID == QCCALCID_SB ? SignalToBackground(m_signal, blank)
                                                         : SignalToNoise(m_signal, blank);
        });
    }

private:
    // The first control's figures at the cycle, taken once (the deviation only for signal to noise).
    TBlankFigures Blank(const QString& restriction, int cycle, int cycles)
    {
        // The deviation stays NaN for signal to blank, which spares computing it.
        TBlankFigures blank {SharedNaN, SharedNaN};
        blank.Mean = m_blankMeans.Of(restriction, cycles).Get(cycle, [&] {
            return ArrayMean(m_blanks.At(restriction, cycle));
        });
        if (m_settings.QCalcTypeID != QCCALCID_SB)
            blank.Deviation = m_blankDeviations.Of(restriction, cycles).Get(cycle, [&] {
                return ArrayStdDevN(m_blanks.At(restriction, cycle));
            });
        return blank;
    }

    const TQualityCalcObj& m_settings;
    TCalculator& m_calculator;
    const TEvaluationData& m_item;
    const TDataGroupIndex m_index;
    const int m_base1Cycles;
    const TCyclePairs& m_base1Means;
    const TCyclePairs& m_base2Means;
    // Raw values of the two controls, for Z' and the signal figures; the percentage works on the
    // group means above instead.
    TRestrictedValues m_blanks;
    TRestrictedValues m_seconds;
    TFigureCache<QString> m_zPrimes; // by group restriction
    TFigureCache<QString> m_zeros;
    TFigureCache<QString> m_hundreds;
    TFigureCache<std::pair<QString, QString>> m_signals; // by content and group
    TFigureCache<QString> m_blankMeans;
    TFigureCache<QString> m_blankDeviations;
    // Working buffer for Signal, kept as a member so that its memory is reused from one figure to
    // the next.
    std::vector<double> m_signal;
};

} // namespace

// The source ID and the settings must be in place before Calculate runs, as it works from both.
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
    // Equal settings return early, so the existing results stay and no recalculation is started.
    if (m_settings.IsEqual(&settings))
        return;
    m_settings.Assign(settings);
    Recalculate();
}

double TQualityProcess::BaseValue(const TBaseMeans& means, int itemIndex, int cycleIndex, const QString& groupName,
    int32_t percent, double fixedValue) const
{
    if (itemIndex < 0 || size_t(itemIndex) >= means.size() || cycleIndex < 0
        || size_t(cycleIndex) >= means[size_t(itemIndex)].size())
        return 0;
    const std::vector<TGroupValue>& pairs = means[size_t(itemIndex)][size_t(cycleIndex)];
    const bool percentage = m_settings.QCalcTypeID == QCCALCID_PERCENTRATIO;
    double value = SharedNaN;
    // A fixed value counts for the percentage only; the other types ignore it even when it is set.
    // With Fix100Val 80 and P100Val 50 the result is 40.
    if (percentage && !std::isnan(fixedValue)) {
        value = fixedValue; // one reference for every group
    } else if (groupName.isEmpty()) {
        if (!pairs.empty())
            value = pairs.front().second;
    } else {
        for (const TGroupValue& pair : pairs)
            if (pair.first == groupName) {
                value = pair.second;
                break;
            }
    }
    if (percentage)
        value = value * percent / 100;
    return value;
}

double TQualityProcess::GetBase1Value(int itemIndex, int cycleIndex, const QString& groupName) const
{
    return BaseValue(m_base1Means, itemIndex, cycleIndex, groupName, m_settings.P100Val, m_settings.Fix100Val);
}

double TQualityProcess::GetBase2Value(int itemIndex, int cycleIndex, const QString& groupName) const
{
    return BaseValue(m_base2Means, itemIndex, cycleIndex, groupName, m_settings.P0Val, m_settings.Fix0Val);
}

bool TQualityProcess::SelectBases(
    int i, TEvaluationData& item, QSet<QString>& controlWells, TCyclePairs& base1Values, TCyclePairs& base2Values)
{
    const TQualityCalc type = m_settings.QCalcTypeID;
    const bool percentage = type == QCCALCID_PERCENTRATIO;
    const bool zPrime = type == QCCALCID_ZPRIME;
    // The group part of a base name matters only when both flags are off: IgnoreGroups drops it,
    // and EachGroup applies the restriction later, well by well, in Calculate.
    const bool withGroup = !m_settings.IgnoreGroups && !m_settings.EachGroup;
    const TPlate* plate = m_chain && m_chain->PlateManager() ? m_chain->PlateManager()->GetPlate(0) : nullptr;
    const TDataGroupIndex index(item);
    // Wells are remembered by name, and Calculate looks them up by name again, so that the result
    // groups can be told apart as control or not.
    auto addControlWells = [&](const std::vector<int>& positions) {
        for (int position : positions)
            for (const TWell* well : item.GetAllDataGroup(position)->Wells())
                if (well)
                    controlWells.insert(well->Name());
    };
    if (percentage && !std::isnan(m_settings.Fix100Val)) {
        const int cycles = item.AllDataGroupCount() > 0 ? item.GetAllDataGroup(0)->DataCount() : 0;
        // One pair without a group per cycle, so the fixed value takes part under every
        // restriction and is its own mean. The first data group sets the number of cycles, and an
        // item without groups gets none.
        base1Values.assign(size_t(cycles), {TGroupValue(QString(), m_settings.Fix100Val)});
        m_base1Means[size_t(i)] = base1Values;
    } else {
        const std::vector<int> positions
            = SelectBaseContent(item, index, ParseBaseContent(m_settings.Base1, withGroup, plate));
        addControlWells(positions);
        // When nothing is selected, the values have no cycles at all; Calculate recognises a
        // lacking first control by that empty list.
        base1Values = baseValues(item, positions);
        m_base1Means[size_t(i)] = baseMeans(base1Values);
    }
    if (percentage && !std::isnan(m_settings.Fix0Val)) {
        // Takes its number of cycles from the first control's means, so the first control has to
        // be handled before this one.
        base2Values.assign(m_base1Means[size_t(i)].size(), {TGroupValue(QString(), m_settings.Fix0Val)});
        m_base2Means[size_t(i)] = base2Values;
    } else if (zPrime || percentage) {
        const std::vector<int> positions
            = SelectBaseContent(item, index, ParseBaseContent(m_settings.Base2, withGroup, plate));
        if (positions.empty())
            return false;
        // For the percentage the control wells are not recorded, because there each well with
        // content and group gets a figure, the controls included. The signal types skip this whole
        // branch and use no second control.
        if (zPrime)
            addControlWells(positions);
        base2Values = baseValues(item, positions);
        m_base2Means[size_t(i)] = baseMeans(base2Values);
    }
    return true;
}

void TQualityProcess::Calculate()
{
    TBasedOnProcess::Calculate();
    if (!m_ready)
        return;
    const TQualityCalc type = m_settings.QCalcTypeID;
    const std::unique_ptr<TCalculator> calculator = CreateQualityCalculator(type);
    const std::unique_ptr<TEvaluationDataList> items = m_source->GetDataList({}, {});
    // Sized before the loop because SelectBases writes at index i. Items that are skipped keep
    // their places, so the item index of GetBase1Value and GetBase2Value stays that of the source
    // list; where an entry has no cycles, they return 0.
    m_base1Means.assign(size_t(items->Count()), {});
    m_base2Means.assign(size_t(items->Count()), {});
    if (items->Count() == 0 || !calculator) {
        // Stays with the source: results may come with its next calculation.
        m_ready = false;
        return;
    }
    const bool percentage = type == QCCALCID_PERCENTRATIO;
    const bool zPrime = type == QCCALCID_ZPRIME;
    const uint8_t unitKind = percentage ? PercentUnitKind : 0;
    const TValueClass valueClass = percentage ? vPercentCalc : zPrime ? vQualityCalc1 : vQualityCalc2;

    for (int i = 0; i < items->Count(); ++i) {
        TEvaluationData* item = items->GetData(i);
        item->ApplyFilters(false);
        QSet<QString> controlWells;
        TCyclePairs base1Values;
        TCyclePairs base2Values;
        if (!SelectBases(i, *item, controlWells, base1Values, base2Values))
            continue;
        // Without the first control nothing can be judged in this item; the next items still are.
        if (!percentage && base1Values.empty())
            continue;

        TGroupResult result(*item, true);
        result.Item().UnitKind = unitKind;
        result.Item().NumberFormat = GetResultNumberFormat(this, &result.Item(), valueClass);
        // Created anew for each item, which keeps cached figures from passing from one item to the
        // next.
        TItemFigures figures(
            m_settings, *calculator, *item, base1Values, base2Values, m_base1Means[size_t(i)], m_base2Means[size_t(i)]);
        result.AddGroups([&](const TDataGroup& group, TSingleDataList& list, double&) {
            const TWell* well = group.GetWell(0);
            const bool control = well && controlWells.contains(well->Name());
            // The percentage covers every well with content and group. Z' is reported on the
            // control wells only, and the signal figures only on wells outside the first control.
            const bool qualifies
                = well && well->Content() && well->Group() && (percentage || (zPrime ? control : !control));
            const QString groupName = groupOf(well);
            // An empty restriction lets the controls of all groups take part; with EachGroup a
            // well is judged against those of its own group and those without a group.
            const QString restriction = m_settings.EachGroup ? groupName : QString();
            const QString content = qualifies ? well->Content()->Name() : QString();
            const int cycles = group.DataCount();
            for (int k = 0; k < cycles; ++k) {
                const TSingleData source = group.GetSingleData(k);
                const bool used = qualifies && source.IsUsed();
                double figure = SharedNaN;
                if (used && zPrime)
                    figure = figures.ZPrime(restriction, k, cycles);
                else if (used && percentage)
                    figure = figures.Percent(restriction, k, cycles, source.GetValue());
                else if (used)
                    figure = figures.Signal(content, groupName, restriction, k, cycles);
                // A value is added for every cycle, even without a figure, so the result keeps the
                // length of the source group. The used flag follows the well and its source value,
                // not the figure: a used value whose figure is NaN becomes invalid but remains
                // used.
                TSingleData single = list.Add(figure, unitKind);
                if (std::isnan(figure))
                    single.SetValid(false);
                single.SetUsed(used);
            }
        });
        result.KeepIn(*this);
    }
    EndCalculation();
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
        // A base whose name starts with B or b counts as the usual blank and is left out: B1 adds
        // nothing, while N1 adds " N1".
        if (m_settings.Base1.left(1).toUpper() != QLatin1String("B"))
            text += blank + m_settings.Base1;
        break;
    case QCCALCID_PERCENTRATIO:
        // The zero reference comes first, then the hundred. A fixed reference is shown as plain 0
        // or 100 whatever its value, so Fix0Val 5 still gives " 0".
        text += std::isnan(m_settings.Fix0Val) ? blank + m_settings.Base2 + QString::number(m_settings.P0Val)
                                               : QStringLiteral(" 0");
        text += std::isnan(m_settings.Fix100Val) ? blank + m_settings.Base1 + QString::number(m_settings.P100Val)
                                                 : QStringLiteral(" 100");
        break;
    }
    // The first digit after # stands for IgnoreGroups and the second for EachGroup.
    text += m_settings.IgnoreGroups ? QStringLiteral("#1") : QStringLiteral("#0");
    text += m_settings.EachGroup ? QStringLiteral("1") : QStringLiteral("0");
    return text;
}

bool TQualityProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    // get_if gives null when the settings belong to another kind, and the stored pointer may
    // itself be null, so both are checked before the comparison.
    const auto* other = std::get_if<const TQualityCalcObj*>(&settings);
    return type == tpQuality && other && *other && m_settings.IsEqual(*other);
}

bool TQualityProcess::SaveToXML(pugi::xml_node node) const
{
    // Element names and value types must match those in readQualitySettings and ReadSourceID, or a
    // stored process loads with defaults. The caption is not written, since loading derives it
    // from the type. The base class is called even for a null node, and its result is the one
    // returned.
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
