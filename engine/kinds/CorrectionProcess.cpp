/*
 * Subtracts from each data group, cycle by cycle, the mean or median of the control wells.
 * Calculate derives the control content and the grouping from the correction type, lets a private
 * replicate statistic reduce the controls, and looks the matching control up for each group while
 * it fills one result per source item. The baseline type leaves Calculate right after the base
 * class part. The settings must be assigned before Calculate runs.
 */
#include "engine/kinds/CorrectionProcess.h"

#include "core/XmlValues.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/KindSupport.h"
#include "engine/kinds/ReplStatProcess.h"
#include "engine/kinds/fits/GroupIndex.h"
#include "engine/kinds/fits/GroupResult.h"

#include <optional>

namespace kivo {

namespace {

// The node names have to match those in SaveToXML. The fallbacks describe a blank correction by
// the mean.
TCorrectionObj readCorrectionSettings(pugi::xml_node node)
{
    TCorrectionObj settings;
    settings.CorrTypeID
        = ReadXMLNodeEnum(node, QStringLiteral("CorrTypeID"), TCorrectionCalcNames, CORRID_BLANK, false);
    settings.UseMedian = ReadXMLNodeBool(node, QStringLiteral("UseMedian"), false, false);
    return settings;
}

// These types use the controls of the well's own group; for the others Calculate pools the
// controls of all groups.
bool isPerGroup(TCorrectionCalc type)
{
    return type == CORRID_BLANK || type == CORRID_NEGCONTRL;
}

} // namespace

TCorrectionProcess::TCorrectionProcess(TProcessChain* chain, int32_t basedOnProcID, const TCorrectionObj& settings)
    : TBasedOnProcess(chain, tpCorrections)
{
    m_basedOnProcID = basedOnProcID;
    m_settings.Assign(&settings);
    // A virtual call in a constructor reaches this class's version, not that of a derived class.
    // For a baseline correction it therefore stops early, and the derived class has to start its
    // own calculation.
    Calculate();
}

TCorrectionProcess::TCorrectionProcess(pugi::xml_node node, TProcessChain* chain)
    : TCorrectionProcess(chain, ReadSourceID(node, chain), readCorrectionSettings(node))
{ }

void TCorrectionProcess::ChangeSettings(const TCorrectionObj& settings)
{
    if (RefuseDuringCalculation(
            QStringLiteral("TCorrectionProcess"), QStringLiteral("TCorrectionProcess.ChangeSettings")))
        return;
    if (m_settings.IsEqual(&settings))
        return;
    m_settings.Assign(&settings);
    Recalculate();
}

void TCorrectionProcess::Calculate()
{
    TBasedOnProcess::Calculate();
    if (!m_ready || m_settings.CorrTypeID == CORRID_BASELINE)
        return;
    const bool perGroup = isPerGroup(m_settings.CorrTypeID);
    // Both negative-control types use the negative controls; the remaining types that get here use
    // the blanks.
    const TContentID controlType
        = m_settings.CorrTypeID == CORRID_NEGCONTRL || m_settings.CorrTypeID == CORRID_AVGALLNEGCONTRL
        ? CONTID_NEGCONTROL
        : CONTID_BLANK;
    // The same letter selects the wells for the statistics, finds their results and keeps the
    // controls out of the result, so the three uses must stay in step.
    const QString letter = ContentIdToLetter(controlType);
    const TPlate* plate = GetPlate();
    if (!plate || !plate->HasContentType(controlType)) {
        // No controls: no results, but a later change of the source (a new layout) may bring some.
        m_ready = false;
        return;
    }

    TReplStatObj statSettings;
    statSettings.CalcTypeID = m_settings.UseMedian ? CALCID_MEDIAN : CALCID_AVG;
    statSettings.PercentOfMedian = 50;
    // Must agree with the look-up below: separate groups are found by content and group, pooled
    // controls by content alone.
    statSettings.GroupsAreRelevant = perGroup;
    const std::unique_ptr<TReplStatProcess> stats
        = TReplStatProcess::CreatePrivate(m_chain, m_source, statSettings, letter);

    const std::unique_ptr<TEvaluationDataList> items = m_source->GetDataList({}, {});
    for (int i = 0; i < items->Count(); ++i) {
        const TEvaluationData* item = items->GetData(i);
        // Matched by channel and chromatic instead of position, since an item without control
        // wells may have no counterpart in the statistics.
        const std::unique_ptr<TEvaluationDataList> statItems
            = stats->GetDataList(item->GetChannelName(), item->GetChromaticName());
        // An item without statistics holds no control well: its groups have no controls.
        const TEvaluationData* statItem = statItems->Count() > 0 ? statItems->GetData(0) : nullptr;
        std::optional<TDataGroupIndex> statIndex;
        if (statItem)
            statIndex.emplace(*statItem);

        TGroupResult result(*item, true);
        // Unit and number format follow the statistics the values are corrected with; an item
        // without them keeps its own.
        const TEvaluationData* model = statItem ? statItem : item;
        result.Item().UnitKind = model->UnitKind;
        result.Item().UnitText = model->UnitText;
        result.Item().NumberFormat = GetResultNumberFormat(this, &result.Item(), model->NumberFormat.ValueClass);
        result.AddGroups([&](const TDataGroup& group, TSingleDataList& list, double&) {
            const TWell* well = group.GetWell(0);
            // Returning false leaves the group out: the controls themselves, and wells without a
            // content or group to look up.
            if (!well || !well->Content() || !well->Group() || well->Content()->Name() == letter)
                return false;
            const TDataGroup* control = nullptr;
            if (statIndex) {
                const std::vector<int>& found = perGroup ? statIndex->ByContentAndGroup(letter, well->Group()->Name())
                                                         : statIndex->ByContent(letter);
                if (!found.empty())
                    control = statItem->GetAllDataGroup(found.front());
            }
            // A value of 1000 with a control mean of 150 gives 850, and without controls it stays
            // 1000. If the control ends before this cycle, the offset and so the result are NaN.
            for (int cycle = 0; cycle < group.DataCount(); ++cycle) {
                const bool used = group.IsValueUsed(cycle);
                double value = SharedNaN;
                if (used) {
                    // A group without controls is corrected by 0; controls without a usable value at the cycle
                    // leave nothing to correct by.
                    const double offset
                        = control ? (cycle < control->DataCount() ? control->GetValue(cycle) : SharedNaN) : 0.0;
                    value = group.GetValue(cycle) - offset;
                }
                // Unused cycles are added as NaN, so later cycles keep their positions.
                list.Add(value, model->UnitKind).SetUsed(used);
            }
            return true;
        });
        result.KeepIn(*this);
    }
    EndCalculation();
}

QString TCorrectionProcess::GetSettingsText() const
{
    static const char* const names[] = {"B", "BG", "N", "NG", "BLC"};
    // Guards the number of names, not their order, which must follow the enum: the fourth type
    // with the median reads "NG#1".
    static_assert(std::size(names) == CORRID_BASELINE + 1);
    const int type = m_settings.CorrTypeID;
    const QString name = type >= 0 && type <= CORRID_BASELINE ? QString::fromLatin1(names[type]) : QString();
    return name + (m_settings.UseMedian ? QStringLiteral("#1") : QStringLiteral("#0"));
}

bool TCorrectionProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    const auto* other = std::get_if<const TCorrectionObj*>(&settings);
    return type == tpCorrections && other && *other && m_settings.IsEqual(*other);
}

bool TCorrectionProcess::SaveToXML(pugi::xml_node node) const
{
    if (node) {
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), m_basedOnProcID, false);
        WriteXMLNodeEnum(node, QStringLiteral("CorrTypeID"), TCorrectionCalcNames, m_settings.CorrTypeID, false);
        WriteXMLNodeBool(node, QStringLiteral("UseMedian"), m_settings.UseMedian, false);
    }
    return TBasedOnProcess::SaveToXML(node);
}

} // namespace kivo
