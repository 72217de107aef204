/*
 * Computes one statistic per group and content of the plate, cycle by cycle, over the replicate
 * wells of each source item. The constructors settle the source and then call Calculate, which
 * lists the pairs of group and content once, finds their data groups in each item and adds one
 * result group per pair. CreatePrivate builds the same calculation for a caller that owns the
 * result, optionally limited to a single content.
 */
#include "engine/kinds/ReplStatProcess.h"

#include "core/StringUtils.h"
#include "core/XmlValues.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/KindSupport.h"
#include "engine/kinds/fits/GroupIndex.h"
#include "model/Calculators.h"

#include <vector>

namespace kivo {

namespace {

TReplStatObj readReplStatSettings(pugi::xml_node node)
{
    TReplStatObj settings;
    // A percent that is missing or no number is the median's.
    int percent = 50;
    if (TryStrToInt(ReadXMLNodeString(node, QStringLiteral("PercentOfMedian"), {}, false).trimmed(), percent))
        settings.PercentOfMedian = percent;
    settings.CalcTypeID = ReadXMLNodeEnum(node, QStringLiteral("CalcTypeID"), TStatCalcNames, CALCID_AVG, false);
    settings.GroupsAreRelevant = ReadXMLNodeBool(node, QStringLiteral("GroupsAreRelevant"), true, false);
    return settings;
}

} // namespace

TReplStatProcess::TReplStatProcess(TProcessChain* chain, int32_t basedOnProcID, const TReplStatObj& settings)
    : TReplStatProcess(chain, chain ? chain->GetProcessByID(basedOnProcID) : nullptr, settings)
{
    // The delegated constructor calculates only when it is given a source. If the ID finds none,
    // it is still kept here and Calculate runs from this place, so construction calculates in both
    // cases.
    if (!m_source) {
        m_basedOnProcID = basedOnProcID;
        Calculate();
    }
}

TReplStatProcess::TReplStatProcess(TProcessChain* chain, TEvaluationProcess* source, const TReplStatObj& settings)
    : TReplStatProcess(chain, source, settings, QString())
{ }

TReplStatProcess::TReplStatProcess(
    TProcessChain* chain, TEvaluationProcess* source, const TReplStatObj& settings, const QString& onlyContent)
    : TBasedOnProcess(chain, tpReplicateStat)
    , m_onlyContent(onlyContent)
{
    m_settings.Assign(&settings);
    // Source and ID are set before Calculate, which reads both. Without a source nothing is
    // calculated here.
    if (source) {
        m_basedOnProcID = source->GetID();
        m_source = source;
        Calculate();
    }
}

TReplStatProcess::TReplStatProcess(pugi::xml_node node, TProcessChain* chain)
    : TReplStatProcess(chain, ReadSourceID(node, chain), readReplStatSettings(node))
{ }

std::unique_ptr<TReplStatProcess> TReplStatProcess::CreatePrivate(
    TProcessChain* chain, TEvaluationProcess* source, const TReplStatObj& settings, const QString& onlyContent)
{
    std::unique_ptr<TReplStatProcess> process(new TReplStatProcess(chain, source, settings, onlyContent));
    // Taken off the source's observers after the calculation in the constructor; the caller holds
    // the only owning pointer and decides how long the process lives.
    if (source)
        source->RemoveObserver(process.get());
    return process;
}

void TReplStatProcess::ChangeSettings(const TReplStatObj& settings)
{
    if (RefuseDuringCalculation(QStringLiteral("TReplStatProcess"), QStringLiteral("TReplStatProcess.ChangeSettings")))
        return;
    if (m_settings.IsEqual(&settings))
        return;
    m_settings.Assign(&settings);
    Recalculate();
}

void TReplStatProcess::Calculate()
{
    TBasedOnProcess::Calculate();
    if (!m_ready)
        return;
    const TPlate* plate = GetPlate();
    const std::unique_ptr<TCalculator> calculator = CreateStatCalculator(m_settings.CalcTypeID);
    // Without a plate or a calculator the process ends up with no new data, but the closing steps
    // below still run.
    if (plate && calculator) {
        std::vector<TGroupContent> pairs = ListGroupContents(*plate);
        // One content's statistics (a delta F's negative controls) need no look-up of the other contents' wells.
        if (!m_onlyContent.isEmpty())
            std::erase_if(pairs, [&](const TGroupContent& pair) { return pair.Content->Name() != m_onlyContent; });
        // Positions are looked up by the index of the pair, so the list must be filtered before
        // this object is built and left unchanged afterwards.
        TPairPositions positionsOf(pairs, m_settings.GroupsAreRelevant);
        const std::unique_ptr<TEvaluationDataList> items = m_source->GetDataList({}, {});
        std::vector<const TDataGroup*> used;
        std::vector<double> values;
        for (int i = 0; i < items->Count(); ++i) {
            const TEvaluationData* item = items->GetData(i);
            // Must come before the calls to Of, which answer for the item assigned last.
            positionsOf.Assign(*item);
            std::unique_ptr<TEvaluationData> result = item->CreateEmptyCopy(true);
            result->UnitKind = StatUnitKind(m_settings.CalcTypeID, item->UnitKind);
            result->UnitText = item->UnitText;
            result->NumberFormat = GetResultNumberFormat(this, result.get(), item->NumberFormat.ValueClass);
            bool added = false;
            for (size_t p = 0; p < pairs.size(); ++p) {
                const TGroupContent& pair = pairs[p];
                const std::span<const int> positions = positionsOf.Of(p);
                if (positions.empty())
                    continue;
                // On the last pair this index equals pairs.size(), so Prefetch has to accept one
                // past the end.
                positionsOf.Prefetch(*item, p + 1);
                used.clear();
                for (int position : positions)
                    if (item->GetAllDataGroup(position)->IsValueUsed(0))
                        used.push_back(item->GetAllDataGroup(position));
                // The first well of the pair sets the length even if it is not used itself; cycles
                // that other wells have beyond it are not evaluated.
                const int cycles = item->GetAllDataGroup(positions.front())->DataCount();
                auto list = std::make_unique<TSingleDataList>();
                list->Reserve(cycles);
                for (int cycle = 0; cycle < cycles; ++cycle) {
                    values.clear();
                    // A shorter group has no value at the later cycles.
                    for (const TDataGroup* group : used)
                        values.push_back(cycle < group->DataCount() ? group->GetValue(cycle) : SharedNaN);
                    TSingleData value = list->Add(
                        CalcStatistic(*calculator, m_settings.CalcTypeID, values, m_settings.PercentOfMedian),
                        result->UnitKind);
                    // With no used well the statistic is taken over an empty list. The value is
                    // still added, marked as not used, so the list keeps its full length.
                    if (used.empty())
                        value.SetUsed(false);
                }
                added |= result->AddDataGroup(pair.Wells, std::move(list), SharedNaN, SharedNaN);
            }
            // An item without any result group is dropped. Limited to one content, it is kept even
            // when empty, so the results line up one to one with the source's items.
            if (added || !m_onlyContent.isEmpty())
                AddData(std::move(result));
        }
    }
    AdoptValueTransformer(m_basedOnProcID);
    m_ready = false;
}

QString TReplStatProcess::GetSettingsText() const
{
    // The digit tells whether groups are relevant, and the median adds its percent: "AVG0" for a
    // mean across groups, "M125" for the median type at 25 percent within groups.
    QString text = StatCalcShortName(m_settings.CalcTypeID) + (m_settings.GroupsAreRelevant ? u'1' : u'0');
    if (m_settings.CalcTypeID == CALCID_MEDIAN)
        text += QString::number(m_settings.PercentOfMedian);
    return text;
}

bool TReplStatProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    const auto* other = std::get_if<const TReplStatObj*>(&settings);
    return type == tpReplicateStat && other && *other && m_settings.IsEqual(*other);
}

bool TReplStatProcess::SaveToXML(pugi::xml_node node) const
{
    // These names must match what readReplStatSettings and ReadSourceID look for. The content
    // limit is not stored, so a loaded process covers all contents.
    if (node) {
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), m_basedOnProcID, false);
        WriteXMLNodeEnum(node, QStringLiteral("CalcTypeID"), TStatCalcNames, m_settings.CalcTypeID, false);
        WriteXMLNodeBool(node, QStringLiteral("GroupsAreRelevant"), m_settings.GroupsAreRelevant, false);
        WriteXMLNodeInt(node, QStringLiteral("PercentOfMedian"), m_settings.PercentOfMedian, false);
    }
    return TBasedOnProcess::SaveToXML(node);
}

} // namespace kivo
