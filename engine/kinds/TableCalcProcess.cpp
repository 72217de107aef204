/*
 * Combines two source processes item by item. Calculate narrows both to lists of equal length, and
 * Combine pairs the lists by position, looks up the groups that share a well and writes one value
 * per cycle. The first source comes from the base calculation; the second is looked up and
 * attached here, so that a change of either leads to a new calculation. Combine runs a second time
 * over the same lists when the results have to be shown as channel "A".
 */
#include "engine/kinds/TableCalcProcess.h"

#include "core/XmlValues.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "model/Calculators.h"

#include <QHash>

#include <cmath>

namespace kivo {

namespace {

// Turns a zero-based chromatic index into the one-based text that GetDataList filters by: 0 gives
// "1", 2 gives "3". A negative index gives an empty text, which sets no filter.
QString chromaticText(int32_t index)
{
    return index < 0 ? QString() : QString::number(index + 1);
}

// A missing element reads as 0. With a chain, the id goes through ResolveMissingSource before it
// is used; without one it is taken as read.
int32_t readSource(pugi::xml_node node, const char* name, TProcessChain* chain)
{
    int32_t id = ReadXMLNodeInt(node, QString::fromLatin1(name), 0, false);
    if (chain)
        chain->ResolveMissingSource(id);
    return id;
}

// Missing elements fall back to a plain division with no channel filters and a factor of 1. Their
// chromatic index is 0, which means the first chromatic and not any.
TTableCalcObj readTableCalcSettings(pugi::xml_node node)
{
    TTableCalcObj settings;
    settings.Channel1Filter = ReadXMLNodeString(node, QStringLiteral("Channel1Filter"), {}, false);
    settings.Channel2Filter = ReadXMLNodeString(node, QStringLiteral("Channel2Filter"), {}, false);
    settings.Chrom1Filter = ReadXMLNodeInt(node, QStringLiteral("Chrom1Filter"), 0, false);
    settings.Chrom2Filter = ReadXMLNodeInt(node, QStringLiteral("Chrom2Filter"), 0, false);
    settings.TableCalcTypeID
        = ReadXMLNodeEnum(node, QStringLiteral("TableCalcTypeID"), TRangeCalcNames, RGCALCID_DIV, false);
    settings.RatioFactor = ReadXMLNodeFloat(node, QStringLiteral("RatioFactor"), true, 1.0, false);
    return settings;
}

// The position of the first data group of the item that holds each well.
QHash<const TWell*, int> firstGroupOfWells(const TEvaluationData& item)
{
    QHash<const TWell*, int> positions;
    positions.reserve(item.AllDataGroupCount());
    for (int g = 0; g < item.AllDataGroupCount(); ++g)
        for (const TWell* well : item.GetAllDataGroup(g)->Wells())
            if (well)
                positions.insert(well, g); // keeps the first
    return positions;
}

} // namespace

// The ids and settings have to be in place before Calculate, which uses them at once.
TTableCalcProcess::TTableCalcProcess(
    TProcessChain* chain, int32_t basedOnProcID, int32_t basedOnProc2ID, const TTableCalcObj& settings)
    : TBasedOnProcess(chain, tpTableCalculation)
    , m_basedOnProc2ID(basedOnProc2ID)
{
    m_basedOnProcID = basedOnProcID;
    m_settings.Assign(&settings);
    Calculate();
}

TTableCalcProcess::TTableCalcProcess(pugi::xml_node node, TProcessChain* chain)
    : TTableCalcProcess(chain, readSource(node, "BasedOnProc1ID", chain), readSource(node, "BasedOnProc2ID", chain),
        readTableCalcSettings(node))
{ }

QStringList TTableCalcProcess::GetCalcNames()
{
    QStringList names;
    for (const char* name : RangeCalcNames)
        names << QString::fromLatin1(name);
    return names;
}

// Without a process manager, or when its current chain is not a TProcessChain, the answer is
// false.
bool TTableCalcProcess::SourcesMatch(int32_t firstId, int32_t secondId, const QString& channel1,
    const QString& channel2, int32_t chrom1, int32_t chrom2, bool equalCounts)
{
    IProcessManager* manager = GetProcessManager();
    const auto* chain = manager ? dynamic_cast<const TProcessChain*>(manager->GetChain(-1)) : nullptr;
    return chain && SourcesMatch(*chain, firstId, secondId, channel1, channel2, chrom1, chrom2, equalCounts);
}

bool TTableCalcProcess::SourcesMatch(const TProcessChain& chain, int32_t firstId, int32_t secondId,
    const QString& channel1, const QString& channel2, int32_t chrom1, int32_t chrom2, bool equalCounts)
{
    const TEvaluationProcess* first = chain.GetProcessByID(firstId);
    const TEvaluationProcess* second = chain.GetProcessByID(secondId);
    if (!first || !second)
        return false;
    // These are the filter texts that Calculate uses too, so the test sees the items that a
    // calculation would pair.
    const auto items1 = first->GetDataList(channel1, chromaticText(chrom1));
    const auto items2 = second->GetDataList(channel2, chromaticText(chrom2));
    // Empty lists have to be ruled out before GetData(0) below.
    if (items1->Count() == 0 || items2->Count() == 0 || (equalCounts && items1->Count() != items2->Count()))
        return false;
    const TEvaluationData* item1 = items1->GetData(0);
    const TEvaluationData* item2 = items2->GetData(0);
    // Only the first groups of the first items are compared. Later ones may still differ in
    // length, which Combine handles cycle by cycle.
    return item1->AllDataGroupCount() > 0 && item2->AllDataGroupCount() > 0
        && item1->GetAllDataGroup(0)->DataCount() == item2->GetAllDataGroup(0)->DataCount();
}

void TTableCalcProcess::ChangeSettings(const TTableCalcObj* settings)
{
    if (RefuseDuringCalculation(
            QStringLiteral("TTableCalcProcess"), QStringLiteral("TTableCalcProcess.ChangeSettings")))
        return;
    if (!settings)
        return;
    // A factor of 0 means no factor; Assign would keep the held one.
    TTableCalcObj changed = *settings;
    // With 2.5 held and 0 given, the factor becomes 1. NaN does not equal 0, so it passes this
    // test unchanged.
    if (changed.RatioFactor == 0)
        changed.RatioFactor = 1.0;
    // Compared after the factor is settled: 0 given against a held 1 is no change and causes no
    // recalculation.
    if (m_settings.IsEqual(&changed))
        return;
    m_settings.Assign(&changed);
    Recalculate();
}

void TTableCalcProcess::Calculate()
{
    // m_ready only lets this run go on. It is false again at every return from here, after success
    // too, so it does not tell whether there are results.
    TBasedOnProcess::Calculate();
    if (!m_ready)
        return;
    TEvaluationProcess* second = m_chain->GetProcessByID(m_basedOnProc2ID);
    if (!second) {
        m_ready = false;
        return;
    }
    // Comes before the lists are compared, so that a mismatch still leaves the second source
    // observed.
    AttachTo(second);
    const std::unique_ptr<TEvaluationDataList> firsts
        = m_source->GetDataList(m_settings.Channel1Filter, chromaticText(m_settings.Chrom1Filter));
    const std::unique_ptr<TEvaluationDataList> seconds
        = second->GetDataList(m_settings.Channel2Filter, chromaticText(m_settings.Chrom2Filter));
    const TRangeCalc type = m_settings.TableCalcTypeID;
    const std::unique_ptr<TCalculator> calculator = CreateRangeCalculator(type);
    if (firsts->Count() == 0 || firsts->Count() != seconds->Count() || !calculator) {
        // Stays with both sources: a change of either may make them fit.
        m_ready = false;
        return;
    }
    Combine(*firsts, *seconds, *calculator, false);
    // Results that show no filters under channel "A" are shown as channel "A" (computed again under that name).
    bool otherChannel = false;
    for (int i = 0; i < GetDataCount(); ++i)
        otherChannel |= GetData(i)->GetChannelName() != QLatin1String("A");
    // Without results otherChannel stays false and nothing is built twice. The first results must
    // be cleared before the second pass, or both sets would be kept.
    if (otherChannel && GetChromaticFilterTexts(QStringLiteral("A")).empty()) {
        ClearResults(true);
        Combine(*firsts, *seconds, *calculator, true);
    }
    AdoptValueTransformer(m_basedOnProcID);
    m_ready = false;
}

void TTableCalcProcess::Combine(const TEvaluationDataList& firsts, const TEvaluationDataList& seconds,
    const TCalculator& calculator, bool asChannelA)
{
    const TRangeCalc type = m_settings.TableCalcTypeID;
    // A factor of 0, or none, leaves the division unscaled.
    const double factor = m_settings.RatioFactor;
    const bool scaled = type == RGCALCID_DIV && factor != 0 && !std::isnan(factor);
    // Chromatics are numbered from 0 in two separate runs: one for items of channel "A" or of no
    // channel, one shared by all other channels. Items on A, A, B, C get 0, 1, 0, 1. The first
    // source's channel decides, even when the result is shown as "A".
    int32_t chromaticsOfA = 0;
    int32_t chromaticsOfOthers = 0;
    for (int i = 0; i < firsts.Count(); ++i) {
        const TEvaluationData* f = firsts.GetData(i);
        const TEvaluationData* s = seconds.GetData(i);
        const QString channel = f->GetChannelName();
        const int32_t chromaticIndex
            = channel.isEmpty() || channel == QLatin1String("A") ? chromaticsOfA++ : chromaticsOfOthers++;
        const QString excitationF = f->Chromatic() ? f->Chromatic()->ExcitationFilter() : QString();
        const QString excitationS = s->Chromatic() ? s->Chromatic()->ExcitationFilter() : QString();
        const QString emissionF = f->Chromatic() ? f->Chromatic()->EmissionFilter() : QString();
        const QString emissionS = s->Chromatic() ? s->Chromatic()->EmissionFilter() : QString();
        // A filter text is kept only when both sides agree on it: 485 with 485 stays, 485 with 520
        // becomes empty. A side without a chromatic counts as empty.
        auto chromatic = std::make_unique<TChromatic>(chromaticIndex,
            excitationF == excitationS ? excitationF : QString(), emissionF == emissionS ? emissionF : QString());
        // The index moves; the name stays F's.
        if (f->Chromatic() && f->Chromatic()->Name() != chromatic->Name())
            chromatic->SetName(f->Chromatic()->Name());
        std::unique_ptr<TEvaluationData> result = f->CreateEmpty(
            std::move(chromatic), asChannelA ? std::make_unique<TChannel>(QStringLiteral("A")) : f->CopyChannel());
        result->NumberFormat = GetResultNumberFormat(this, result.get(), f->NumberFormat.ValueClass);
        // A sum or difference of like units keeps the unit; a ratio, a product or mixed units get
        // 0. The unit text needs a kept unit and equal texts on both sides.
        const bool sameUnit = f->UnitKind == s->UnitKind;
        result->UnitKind = (type == RGCALCID_MINUS || type == RGCALCID_PLUS) && sameUnit ? f->UnitKind : 0;
        if (result->UnitKind != 0 && f->UnitText == s->UnitText)
            result->UnitText = f->UnitText;

        // The item with more groups is walked, the first one on a tie. If the first has one group
        // of three wells and the second has three groups of one well, the result has three groups,
        // each using the values of the shared one.
        const TEvaluationData* walked = f->AllDataGroupCount() < s->AllDataGroupCount() ? s : f;
        const QHash<const TWell*, int> groupsOfF = firstGroupOfWells(*f);
        const QHash<const TWell*, int> groupsOfS = firstGroupOfWells(*s);
        bool added = false;
        for (int g = 0; g < walked->AllDataGroupCount(); ++g) {
            const TDataGroup* group = walked->GetAllDataGroup(g);
            for (const TWell* well : group->Wells()) {
                const int positionF = groupsOfF.value(well, -1);
                const int positionS = groupsOfS.value(well, -1);
                // A position of -1 means that the item lacks the well. A null well was never
                // entered in the tables and reads the same. Either ends the walk of this group.
                if (positionF < 0 || positionS < 0)
                    break;
                const TDataGroup* groupF = f->GetAllDataGroup(positionF);
                const TDataGroup* groupS = s->GetAllDataGroup(positionS);
                auto list = std::make_unique<TSingleDataList>();
                list->Reserve(groupF->DataCount());
                // The first source sets the number of cycles. With 5 values there and 3 in the
                // second, cycles 3 and 4 become NaN and unused; with 3 and 5, the last two are
                // left out.
                for (int k = 0; k < groupF->DataCount(); ++k) {
                    // Beyond the values of a shorter group the handle is null: NaN and not used.
                    const TSingleData valueF = groupF->GetSingleData(k);
                    const TSingleData valueS = groupS->GetSingleData(k);
                    const bool used = valueF.IsUsed() && valueS.IsUsed();
                    double value = SharedNaN;
                    if (used) {
                        // The first source is the left operand, which matters for minus and
                        // division. Dividing 6 by 3 with a factor of 100 gives 200.
                        value = calculator.CalcValues2(valueF.GetValue(), valueS.GetValue());
                        if (scaled)
                            value *= factor;
                    }
                    // The handle refers to the entry in the list, so marks set on it reach the
                    // result. The used mark follows the sources, not the outcome: two used values
                    // that give NaN make an invalid entry that is still used.
                    TSingleData single = list->Add(value, result->UnitKind);
                    if (std::isnan(value))
                        single.SetValid(false);
                    single.SetUsed(used);
                }
                // Wells, time and temperature come from the walked group, whichever source it
                // belongs to.
                added |= result->AddDataGroup(
                    ListGroupWells(group), std::move(list), group->Time(), group->Temperature());
            }
        }
        // A pair that gave no group leaves no item, so there can be fewer results than pairs.
        if (added)
            AddData(std::move(result));
    }
}

// The chromatic indexes appear as held, not raised by one as in chromaticText. A type outside the
// symbol table leaves its place empty. The source ids are not part of the text.
QString TTableCalcProcess::GetSettingsText() const
{
    const int type = m_settings.TableCalcTypeID;
    const QString hash = QStringLiteral("#");
    return hash + (type >= 0 && type <= RGCALCID_MULT ? QString::fromLatin1(RangeCalcSymbols[type]) : QString()) + hash
        + m_settings.Channel1Filter + hash + m_settings.Channel2Filter + hash + QString::number(m_settings.Chrom1Filter)
        + hash + QString::number(m_settings.Chrom2Filter) + hash + FloatToXMLString(m_settings.RatioFactor);
}

// Settings of another kind make get_if return null and the answer false. The source ids are not
// compared.
bool TTableCalcProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    const auto* other = std::get_if<const TTableCalcObj*>(&settings);
    return type == tpTableCalculation && other && *other && m_settings.IsEqual(*other);
}

// A null node skips the writing here but still goes to the base, whose result is returned.
bool TTableCalcProcess::SaveToXML(pugi::xml_node node) const
{
    if (node) {
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProc1ID"), m_basedOnProcID, false);
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProc2ID"), m_basedOnProc2ID, false);
        WriteXMLNodeString(node, QStringLiteral("Channel1Filter"), m_settings.Channel1Filter, false);
        WriteXMLNodeString(node, QStringLiteral("Channel2Filter"), m_settings.Channel2Filter, false);
        WriteXMLNodeInt(node, QStringLiteral("Chrom1Filter"), m_settings.Chrom1Filter, false);
        WriteXMLNodeInt(node, QStringLiteral("Chrom2Filter"), m_settings.Chrom2Filter, false);
        WriteXMLNodeEnum(node, QStringLiteral("TableCalcTypeID"), TRangeCalcNames, m_settings.TableCalcTypeID, false);
        // "NAN" keeps a missing factor missing.
        WriteXMLNodeFloat(node, QStringLiteral("RatioFactor"), true, m_settings.RatioFactor, false);
    }
    return TBasedOnProcess::SaveToXML(node);
}

} // namespace kivo
