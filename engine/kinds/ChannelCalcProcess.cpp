/*
 * Pairs the items of channels A and B of one chromatic by position, then their data groups, and
 * turns the two values of a cycle into one result. Calculate checks that both channels are there,
 * gathers what the item pairs share in a TChannelPass and hands each pair with equal group counts
 * to AddItemPair, which leaves the arithmetic and the flags to ChannelValues. For delta F a
 * private replicate statistic supplies the control means, from which a control ratio per cycle is
 * made for each plate group. The settings have to be in place before Calculate runs, as the
 * constructors and ChangeSettings see to.
 */
#include "engine/kinds/ChannelCalcProcess.h"

#include "core/XmlValues.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/KindSupport.h"
#include "engine/kinds/ReplStatProcess.h"
#include "engine/kinds/fits/GroupIndex.h"
#include "model/Calculators.h"
#include "model/Statistics.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kivo {

namespace {

// The unit "mP" of polarization results.
constexpr uint8_t MilliPolarizationUnitKind = 5;

// The node names must stay the same as those SaveToXML writes, since stored processes come back
// through here. The fallbacks describe a plain ratio with factor 1 and a control "N" in group "A".
TChannelCalcObj readChannelCalcSettings(pugi::xml_node node)
{
    TChannelCalcObj settings;
    // Counted from 0, while the chromatic's text counts from 1: Calculate asks the source for
    // chromatic "1" when this is 0.
    settings.ChromNr = ReadXMLNodeInt(node, QStringLiteral("ChromNr"), 0, false);
    settings.ChannelCalcTypeID
        = ReadXMLNodeEnum(node, QStringLiteral("ChannelCalcTypeID"), TChannelCalcNames, CHCALCID_RATIO, false);
    settings.RatioFactor = ReadXMLNodeFloat(node, QStringLiteral("RatioFactor"), true, 1.0, false);
    settings.NegControlContent
        = ReadXMLNodeString(node, QStringLiteral("NegControlContent"), QStringLiteral("N"), false);
    settings.NegControlGroup = ReadXMLNodeString(node, QStringLiteral("NegControlGroup"), QStringLiteral("A"), false);
    settings.IgnoreGroups = ReadXMLNodeBool(node, QStringLiteral("IgnoreGroups"), false, false);
    settings.EachGroup = ReadXMLNodeBool(node, QStringLiteral("EachGroup"), false, false);
    return settings;
}

// The replicate means of the negative control in one channel: per plate group (first appearance) its data group.
struct TControlEntry {
    QString Group;
    // Not owned: it points into the statistics item, so the private statistics must live as long
    // as the entries.
    const TDataGroup* Data = nullptr;
};
using TControlEntries = std::vector<TControlEntry>;

// Keeps the first data group of each plate group and drops later ones of the same name: controls
// in groups A, A and B give two entries, A and B. A control well without a group is listed under
// an empty name. No statistics item gives an empty list, which controlRatio answers with NaN.
TControlEntries listControls(const TEvaluationData* statItem, const TChannelCalcObj& settings)
{
    TControlEntries entries;
    if (!statItem)
        return entries;
    const TDataGroupIndex index(*statItem);
    // With both switches off only the control of the named group counts, so at most one entry
    // remains and controlRatio uses it for all plate groups.
    const bool oneGroup = !settings.IgnoreGroups && !settings.EachGroup;
    const std::vector<int>& positions = oneGroup
        ? index.ByContentAndGroup(settings.NegControlContent, settings.NegControlGroup)
        : index.ByContent(settings.NegControlContent);
    for (int position : positions) {
        const TDataGroup* data = statItem->GetAllDataGroup(position);
        const QString group = data->GetWell(0)->Group() ? data->GetWell(0)->Group()->Name() : QString();
        bool listed = false;
        for (const TControlEntry& entry : entries)
            listed |= entry.Group == group;
        if (!listed)
            entries.push_back({group, data});
    }
    return entries;
}

// A missing or unused control becomes NaN instead of a number, so the gap passes through sum and
// ratio and ChannelValues can take the cycle out of use.
double controlValue(const TDataGroup* data, int cycle)
{
    return data && data->IsValueUsed(cycle) ? data->GetValue(cycle) : SharedNaN;
}

// NaN when an entry is NaN or there is none.
double meanOfEntries(const TControlEntries& entries, int cycle)
{
    if (entries.empty())
        return SharedNaN;
    double sum = 0;
    for (const TControlEntry& entry : entries)
        sum += controlValue(entry.Data, cycle);
    // A mean of group means: each group weighs the same, however many control wells stand behind
    // its entry.
    return sum / double(entries.size());
}

// Returns null for a plate group without a control of its own; controlValue turns that into NaN,
// so no other group's control stands in.
const TDataGroup* entryOfGroup(const TControlEntries& entries, const QString& group)
{
    for (const TControlEntry& entry : entries)
        if (entry.Group == group)
            return entry.Data;
    return nullptr;
}

// The ratio N of the negative control at a cycle for the wells of a plate group.
double controlRatio(const TControlEntries& a, const TControlEntries& b, const TChannelCalcObj& settings,
    const QString& plateGroup, int cycle)
{
    if (a.empty() || b.empty())
        return SharedNaN;
    double na;
    double nb;
    // A single control entry serves all plate groups, even with EachGroup set.
    if (a.size() < 2) {
        na = controlValue(a.front().Data, cycle);
        nb = controlValue(b.front().Data, cycle);
    } else if (settings.EachGroup) {
        na = controlValue(entryOfGroup(a, plateGroup), cycle);
        nb = controlValue(entryOfGroup(b, plateGroup), cycle);
    } else {
        // Several entries without EachGroup are averaged per channel before dividing. Control
        // means of 200 and 400 in A and of 100 and 200 in B give 300 / 150 = 2.
        na = meanOfEntries(a, cycle);
        nb = meanOfEntries(b, cycle);
    }
    return SafeDivide(na, nb);
}

// The empty result item of channel A's item: its chromatic joins both channels' filters ("A / B" for a ratio or
// different emissions; the chromatic's number when the run has several).
std::unique_ptr<TEvaluationData> channelResultItem(
    const TEvaluationData& a, const TEvaluationData& b, bool ratio, const QString& chromaticNumber)
{
    const QString excitationA = a.Chromatic() ? a.Chromatic()->ExcitationFilter() : QString();
    const QString excitationB = b.Chromatic() ? b.Chromatic()->ExcitationFilter() : QString();
    const QString emissionA = a.Chromatic() ? a.Chromatic()->EmissionFilter() : QString();
    const QString emissionB = b.Chromatic() ? b.Chromatic()->EmissionFilter() : QString();
    QString emission;
    if (ratio || emissionA != emissionB)
        emission = emissionA + QStringLiteral(" / ") + emissionB;
    // A ratio of the emissions 620 and 665 in chromatic 2 of several is named "620 / 665 [2]".
    if (!chromaticNumber.isEmpty())
        emission += QStringLiteral(" [") + chromaticNumber + QLatin1Char(']');
    return a.CreateEmpty(
        std::make_unique<TChromatic>(0, excitationA == excitationB ? excitationA : QString(), emission),
        std::make_unique<TChannel>(QStringLiteral("A")));
}

} // namespace

TChannelCalcProcess::TChannelCalcProcess(TProcessChain* chain, int32_t basedOnProcID, const TChannelCalcObj& settings)
    : TBasedOnProcess(chain, tpChannelCalc)
{
    m_basedOnProcID = basedOnProcID;
    m_settings.Assign(&settings);
    // Runs last because it reads the settings and the source ID assigned above.
    Calculate();
}

TChannelCalcProcess::TChannelCalcProcess(pugi::xml_node node, TProcessChain* chain)
    : TChannelCalcProcess(chain, ReadSourceID(node, chain), readChannelCalcSettings(node))
{ }

// Without a process manager or a ready chain the type stays undefined, and the list is the one for
// polarization, anisotropy and intensity.
std::vector<TChannelCalc> TChannelCalcProcess::GetCalcTypes()
{
    TMessTypID type = MESSID_UNDEF;
    if (IProcessManager* manager = GetProcessManager()) {
        const auto* chain = dynamic_cast<const TProcessChain*>(manager->GetChain(-1));
        if (IsChainReady(chain))
            type = chain->GetMeasurementType();
    }
    return GetCalcTypes(type);
}

std::vector<TChannelCalc> TChannelCalcProcess::GetCalcTypes(TMessTypID measurementType)
{
    if (measurementType == MESSID_TRF2)
        return {CHCALCID_RATIO, CHCALCID_DELTAF};
    return {CHCALCID_POLARIZATION, CHCALCID_ANISOTROPY, CHCALCID_INTENSITY};
}

void TChannelCalcProcess::ChangeSettings(const TChannelCalcObj& settings)
{
    // AddItemPair and ChannelValues read m_settings for every item and group, so a change in the
    // middle of a calculation would mix two settings in one result.
    if (RefuseDuringCalculation(
            QStringLiteral("TChannelCalcProcess"), QStringLiteral("TChannelCalcProcess.ChangeSettings")))
        return;
    if (m_settings.IsEqual(&settings))
        return;
    m_settings.Assign(&settings);
    Recalculate();
}

void TChannelCalcProcess::ChannelValues(const TCalculator& calculator, double factor, const TDataGroup& groupA,
    const TDataGroup& groupB, const std::vector<double>* ratioN, uint8_t unitKind, TSingleDataList& list) const
{
    // Three forms of arithmetic: delta F takes both values, the factor and the control ratio; the
    // ratio takes both values and the factor; the other types take the two values alone, so
    // RatioFactor has no effect on them.
    const TChannelCalc type = m_settings.ChannelCalcTypeID;
    for (int cycle = 0; cycle < groupA.DataCount(); ++cycle) {
        // A null handle beyond B's values reads as NaN and not used.
        const TSingleData valueA = groupA.GetSingleData(cycle);
        const TSingleData valueB = groupB.GetSingleData(cycle);
        double value;
        // The vector needs an entry for each cycle of group A; AddItemPair sizes it by the longest
        // group of A's item.
        const double ratio = ratioN ? (*ratioN)[size_t(cycle)] : SharedNaN;
        if (ratioN)
            value = calculator.CalcValues4(valueA.GetValue(), valueB.GetValue(), factor, ratio);
        else if (type == CHCALCID_RATIO)
            value = calculator.CalcValues3(valueA.GetValue(), valueB.GetValue(), factor);
        else
            value = calculator.CalcValues2(valueA.GetValue(), valueB.GetValue());
        // Added for unused cycles too, so that cycle k of the result stays at position k.
        TSingleData single = list.Add(value, unitKind);
        // A value missing in either channel makes the result invalid and unused. A gap in the
        // control alone only takes it out of use: the wells were measured, but there is nothing to
        // relate them to at this cycle.
        if (!valueA.IsUsed() || !valueB.IsUsed()) {
            single.SetValid(false);
            single.SetUsed(false);
        } else if (ratioN && std::isnan(ratio)) {
            single.SetUsed(false);
        }
    }
}

// What the item pairs of one calculation share.
struct TChannelCalcProcess::TChannelPass {
    // Owned by Calculate, as are the two statistics lists below; the pass must not outlive that
    // call.
    const TCalculator& calculator;
    double factor;
    uint8_t unitKind;
    bool deltaF;
    QString chromatic; // the chromatic's number in the result's name; empty when the run has one
    // Position p here is also the p of TPairPositions::Of, so the order must not change once the
    // look-ups are built.
    std::vector<TGroupContent> pairs;
    TPairPositions positionsOfA;
    // Empty until the first item pair, which fills it with a copy of A's look-ups.
    std::optional<TPairPositions> positionsOfB;
    // Delta F: the replicate means of both channels, item by item.
    const TEvaluationDataList* statsA = nullptr;
    const TEvaluationDataList* statsB = nullptr;
};

void TChannelCalcProcess::Calculate()
{
    TBasedOnProcess::Calculate();
    // The source is used only after this check.
    if (!m_ready)
        return;
    const TPlate* plate = GetPlate();
    const std::unique_ptr<TCalculator> calculator = CreateChannelCalculator(m_settings.ChannelCalcTypeID);
    if (m_chain->GetChannelCount() <= 1 || !plate || !calculator) {
        m_ready = false;
        return;
    }
    const TChannelCalc type = m_settings.ChannelCalcTypeID;
    const bool deltaF = type == CHCALCID_DELTAF;
    const QString chromatic = QString::number(m_settings.ChromNr + 1);
    const QString channelA = QStringLiteral("A");
    const QString channelB = QStringLiteral("B");
    const std::unique_ptr<TEvaluationDataList> itemsA = m_source->GetDataList(channelA, chromatic);
    const std::unique_ptr<TEvaluationDataList> itemsB = m_source->GetDataList(channelB, chromatic);
    // Items are matched by position from here on, so lists of different length have no reliable
    // partners. The test on A is enough for empty lists, as B must have the same count.
    if (itemsA->Count() == 0 || itemsA->Count() != itemsB->Count()) {
        // Stays with the source: a later change may bring the channels.
        m_ready = false;
        return;
    }
    // Declared outside the block below because the control entries point into this data during the
    // whole item loop.
    std::unique_ptr<TReplStatProcess> stats;
    std::unique_ptr<TEvaluationDataList> statsA;
    std::unique_ptr<TEvaluationDataList> statsB;
    if (deltaF) {
        stats = TReplStatProcess::CreatePrivate(m_chain, m_source, TReplStatObj(), m_settings.NegControlContent);
        statsA = stats->GetDataList(channelA, chromatic);
        statsB = stats->GetDataList(channelB, chromatic);
    }
    // A factor of 0 or none is no factor.
    const double factor
        = std::isnan(m_settings.RatioFactor) || m_settings.RatioFactor == 0 ? 1.0 : m_settings.RatioFactor;
    const uint8_t unitKind = type == CHCALCID_POLARIZATION ? MilliPolarizationUnitKind : 0;
    std::vector<TGroupContent> pairs = ListGroupContents(*plate);
    // Built before the pairs are moved into the pass; afterwards the local vector no longer holds
    // them.
    TPairPositions positionsOfA(pairs, true);
    TChannelPass pass {*calculator, factor, unitKind, deltaF, m_source->GetChromaticCount() > 1 ? chromatic : QString(),
        std::move(pairs), std::move(positionsOfA), std::nullopt, statsA.get(), statsB.get()};

    for (int i = 0; i < itemsA->Count(); ++i) {
        const TEvaluationData* a = itemsA->GetData(i);
        const TEvaluationData* b = itemsB->GetData(i);
        // Data groups are matched by their place within a pair of group and content, so an item
        // pair with different group counts gives no result, while the other pairs are still
        // calculated.
        if (a->AllDataGroupCount() == b->AllDataGroupCount())
            AddItemPair(pass, i, *a, *b);
    }
    EndCalculation();
}

void TChannelCalcProcess::AddItemPair(TChannelPass& pass, int i, const TEvaluationData& a, const TEvaluationData& b)
{
    const bool deltaF = pass.deltaF;
    std::unique_ptr<TEvaluationData> result
        = channelResultItem(a, b, m_settings.ChannelCalcTypeID == CHCALCID_RATIO, pass.chromatic);
    result->UnitKind = pass.unitKind;
    result->NumberFormat = GetResultNumberFormat(this, result.get(), a.NumberFormat.ValueClass);

    TControlEntries controlsA;
    TControlEntries controlsB;
    if (deltaF) {
        // Statistics items are taken at the same position as the source items. Beyond the end of
        // the list there are no controls: the ratio becomes NaN and the item's delta F values are
        // not used.
        controlsA = listControls(i < pass.statsA->Count() ? pass.statsA->GetData(i) : nullptr, m_settings);
        controlsB = listControls(i < pass.statsB->Count() ? pass.statsB->GetData(i) : nullptr, m_settings);
        if (controlsB.empty())
            controlsA.clear();
    }
    TPairPositions& positionsOfA = pass.positionsOfA;
    positionsOfA.Assign(a);
    // Channel B's groups are of the same wells: it starts from the look-ups A has made.
    if (!pass.positionsOfB)
        pass.positionsOfB.emplace(positionsOfA);
    TPairPositions& positionsOfB = *pass.positionsOfB;
    positionsOfB.Assign(b);
    // The longest group of A's item sets the length of ratioN, so ChannelValues finds an entry for
    // each cycle it asks for.
    int cycles = 0;
    for (int g = 0; g < a.AllDataGroupCount(); ++g)
        cycles = std::max(cycles, a.GetAllDataGroup(g)->DataCount());
    // N of the plate group at each cycle, computed once per plate group.
    std::vector<double> ratioN;
    const TGroup* ratioGroup = nullptr;
    bool added = false;
    for (size_t p = 0; p < pass.pairs.size(); ++p) {
        const TGroupContent& pair = pass.pairs[p];
        const QString& content = pair.Content->Name();
        const QString& group = pair.Group->Name();
        if (pair.Content->ContentId() == CONTID_BLANK)
            continue;
        // The controls that serve as reference get no delta F of their own. With both switches off
        // and the control in group A, wells of the same content in group B are not the reference
        // and still get a result.
        if (deltaF && content == m_settings.NegControlContent
            && (m_settings.IgnoreGroups || m_settings.EachGroup || group == m_settings.NegControlGroup))
            continue;
        // The ratio is kept while consecutive pairs belong to the same plate group and made anew
        // when the group changes. Pairs in another order would cost repeated work but give the
        // same values.
        if (deltaF && ratioGroup != pair.Group) {
            ratioGroup = pair.Group;
            ratioN.resize(size_t(cycles));
            for (int cycle = 0; cycle < cycles; ++cycle)
                ratioN[size_t(cycle)] = controlRatio(controlsA, controlsB, m_settings, group, cycle);
        }
        const std::span<const int> positionsA = positionsOfA.Of(p);
        const std::span<const int> positionsB = positionsOfB.Of(p);
        positionsOfA.Prefetch(a, p + 1);
        positionsOfB.Prefetch(b, p + 1);
        // Stops at the shorter list: three data groups in A and two in B give two results, and the
        // third has no partner.
        for (size_t j = 0; j < positionsA.size() && j < positionsB.size(); ++j) {
            const TDataGroup* groupA = a.GetAllDataGroup(positionsA[j]);
            const TDataGroup* groupB = b.GetAllDataGroup(positionsB[j]);
            auto list = std::make_unique<TSingleDataList>();
            list->Reserve(groupA->DataCount());
            ChannelValues(
                pass.calculator, pass.factor, *groupA, *groupB, deltaF ? &ratioN : nullptr, pass.unitKind, *list);
            // Wells, time and temperature come from channel A's group. The |= calls AddDataGroup
            // each time; a short-circuiting || would stop adding after the first success.
            added
                |= result->AddDataGroup(ListGroupWells(groupA), std::move(list), groupA->Time(), groupA->Temperature());
        }
    }
    // An item whose pairs were all skipped or refused is dropped instead of being kept empty.
    if (added)
        AddData(std::move(result));
}

// Ratio of the second chromatic: "R1". Delta F there with EachGroup and control N in group B:
// "DF1#0#1NB"; with IgnoreGroups instead, the group name is left out: "DF1#1#0N".
QString TChannelCalcProcess::GetSettingsText() const
{
    static const char* const names[] = {"R", "P", "A", "I", "DF"};
    // Checks only the number of names: a type added after delta F stops the build, but the order
    // has to be kept in step with the enum by hand.
    static_assert(std::size(names) == CHCALCID_DELTAF + 1);
    const int type = m_settings.ChannelCalcTypeID;
    QString text = type >= 0 && type <= CHCALCID_DELTAF ? QString::fromLatin1(names[type]) : QString();
    text += QString::number(m_settings.ChromNr);
    if (type == CHCALCID_DELTAF) {
        text += m_settings.IgnoreGroups ? QStringLiteral("#1") : QStringLiteral("#0");
        text += m_settings.EachGroup ? QStringLiteral("#1") : QStringLiteral("#0");
        text += m_settings.NegControlContent;
        if (!m_settings.IgnoreGroups)
            text += m_settings.NegControlGroup;
    }
    return text;
}

bool TChannelCalcProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    const auto* other = std::get_if<const TChannelCalcObj*>(&settings);
    // The settings must be of this kind and not null before they are compared.
    return type == tpChannelCalc && other && *other && m_settings.IsEqual(*other);
}

bool TChannelCalcProcess::SaveToXML(pugi::xml_node node) const
{
    if (node) {
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), m_basedOnProcID, false);
        WriteXMLNodeInt(node, QStringLiteral("ChromNr"), m_settings.ChromNr, false);
        WriteXMLNodeEnum(
            node, QStringLiteral("ChannelCalcTypeID"), TChannelCalcNames, m_settings.ChannelCalcTypeID, false);
        // "NAN" keeps a missing factor missing; "0" would read back as a factor of 0.
        WriteXMLNodeFloat(node, QStringLiteral("RatioFactor"), true, m_settings.RatioFactor, false);
        WriteXMLNodeString(node, QStringLiteral("NegControlContent"), m_settings.NegControlContent, false);
        WriteXMLNodeString(node, QStringLiteral("NegControlGroup"), m_settings.NegControlGroup, false);
        WriteXMLNodeBool(node, QStringLiteral("IgnoreGroups"), m_settings.IgnoreGroups, false);
        WriteXMLNodeBool(node, QStringLiteral("EachGroup"), m_settings.EachGroup, false);
    }
    return TBasedOnProcess::SaveToXML(node);
}

} // namespace kivo
