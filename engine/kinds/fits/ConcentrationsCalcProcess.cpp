/*
 * Compares the calculated concentrations of the source with the known concentration of the well's
 * content, cycle by cycle, and keeps the outcome as new evaluation items. Calculate picks unit and
 * number format by calculation type, then passes the values through compare. Changing the settings
 * recalculates, unless they are equal or a calculation is running.
 */
#include "engine/kinds/fits/ConcentrationsCalcProcess.h"

#include "core/XmlValues.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/KindSupport.h"
#include "engine/kinds/fits/GroupResult.h"
#include "model/CurveRoutines.h"
#include "model/Statistics.h"

#include <QStringList>

#include <cmath>

namespace kivo {

namespace {

TConcentrCalcObj readConcentrationsCalcSettings(pugi::xml_node node)
{
    TConcentrCalcObj settings;
    settings.ConcentrCalcTypeID
        = ReadXMLNodeEnum(node, QStringLiteral("ConcentrCalcTypeID"), TConcentrCalcNames, CCCALCID_DIV_K_C, false);
    // A missing factor reads as 1, which leaves the ratio unchanged.
    settings.RatioFactor = ReadXMLNodeFloat(node, QStringLiteral("RatioFactor"), true, 1.0, false);
    return settings;
}

// The two ratio types are the ones that take the factor and whose results have no unit.
bool isRatio(TConcentrCalc type)
{
    return type == CCCALCID_DIV_K_C || type == CCCALCID_DIV_C_K;
}

// The compared value of a calculated concentration c and a known one k. A factor of 0 or NaN is no factor: old
// documents stored a missing factor as 0.
double compare(TConcentrCalc type, double c, double k, double factor)
{
    // With c = 20, k = 10 and factor 2, known/calculated gives 0.5 * 2 = 1 and calculated/known
    // gives 2 * 2 = 4. Difference and deviation ignore the factor.
    const bool scaled = std::isfinite(factor) && factor != 0;
    switch (type) {
    case CCCALCID_MINUS:
        // Calculated minus known: a positive difference means that the calculation came out too
        // high.
        return SafeMinus(c, k);
    case CCCALCID_DIV_K_C:
        return scaled ? SafeMultiply(SafeDivide(k, c), factor) : SafeDivide(k, c);
    case CCCALCID_DIV_C_K:
        return scaled ? SafeMultiply(SafeDivide(c, k), factor) : SafeDivide(c, k);
    case CCCALCID_PERCENTDEV:
        // The known concentration goes first, the reverse of the difference above; swapping the
        // arguments would change the reference of the percentage.
        return PercentDeviation(k, c);
    }
    return std::nan("");
}

} // namespace

TConcentrationsCalcProcess::TConcentrationsCalcProcess(
    TProcessChain* chain, int32_t basedOnProcID, const TConcentrCalcObj& settings)
    : TBasedOnProcess(chain, tpConcentrations)
{
    m_basedOnProcID = basedOnProcID;
    m_settings.Assign(&settings);
    Calculate();
}

TConcentrationsCalcProcess::TConcentrationsCalcProcess(pugi::xml_node node, TProcessChain* chain)
    : TConcentrationsCalcProcess(chain, ReadSourceID(node, chain), readConcentrationsCalcSettings(node))
{ }

QStringList TConcentrationsCalcProcess::GetCalcNames()
{
    return CalcNameList(ConcentrCalcNames);
}

void TConcentrationsCalcProcess::ChangeSettings(const TConcentrCalcObj& settings)
{
    if (RefuseDuringCalculation(
            QStringLiteral("TConcentrationsCalcProcess"), QStringLiteral("TConcentrationsCalcProcess.ChangeSettings")))
        return;
    // Equal settings return early, which saves a recalculation that would give the same values.
    if (m_settings.IsEqual(&settings))
        return;
    m_settings.Assign(&settings);
    Recalculate();
}

void TConcentrationsCalcProcess::Calculate()
{
    TBasedOnProcess::Calculate();
    // The base calculation decides readiness; without it m_source must not be read below.
    if (!m_ready)
        return;
    const TConcentrCalc type = m_settings.ConcentrCalcTypeID;
    // Empty filters: the items of the source are taken whatever their channel or chromatic.
    const std::unique_ptr<TEvaluationDataList> items = m_source->GetDataList({}, {});
    for (int i = 0; i < items->Count(); ++i) {
        const TEvaluationData* item = items->GetData(i);
        TGroupResult result(*item, true);
        result.WithoutTimes();
        TEvaluationData& resultItem = result.Item();
        // A difference of concentrations is still a concentration, so it keeps the source's unit.
        // Ratios get unit kind 0 and deviations get percent.
        if (type == CCCALCID_MINUS) {
            resultItem.UnitKind = item->UnitKind;
            resultItem.UnitText = item->UnitText;
            TNumberFormatRec format;
            // A format found by GetTempSetting wins over the one inherited from the source item.
            resultItem.NumberFormat = GetTempSetting(resultItem, format) ? format : item->NumberFormat;
        } else {
            resultItem.UnitKind = isRatio(type) ? 0 : PercentUnitKind;
            resultItem.NumberFormat
                = GetResultNumberFormat(this, &resultItem, isRatio(type) ? vRatioCalc : vPercentCalc);
        }
        result.AddGroups([&](const TDataGroup& group, TSingleDataList& list, double&) {
            const TWell* well = group.GetWell(0);
            // Without a first well or its content there is no known concentration, so the group is
            // turned down.
            if (!well || !well->Content())
                return false;
            // The first well stands for the whole group, so one known concentration serves all its
            // cycles.
            const double known = well->Content()->Concentration;
            for (int cycle = 0; cycle < group.DataCount(); ++cycle) {
                const bool used = group.IsValueUsed(cycle) && !std::isnan(known);
                // An unused cycle, or a group whose known concentration is NaN, still adds an
                // entry, as NaN and flagged unused. The list thus stays aligned with the source's
                // cycles.
                const double value
                    = used ? compare(type, group.GetValue(cycle), known, m_settings.RatioFactor) : std::nan("");
                list.Add(value, resultItem.UnitKind).SetUsed(used);
            }
            return true;
        });
        result.KeepIn(*this);
    }
    EndCalculation();
}

QString TConcentrationsCalcProcess::GetSettingsText() const
{
    return TableText(ConcentrCalcShortNames, m_settings.ConcentrCalcTypeID);
}

bool TConcentrationsCalcProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    const auto* other = std::get_if<const TConcentrCalcObj*>(&settings);
    return type == tpConcentrations && other && *other && m_settings.IsEqual(*other);
}

bool TConcentrationsCalcProcess::SaveToXML(pugi::xml_node node) const
{
    if (node) {
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), m_basedOnProcID, false);
        WriteXMLNodeEnum(
            node, QStringLiteral("ConcentrCalcTypeID"), TConcentrCalcNames, m_settings.ConcentrCalcTypeID, false);
        // NaN stays NaN: a written 0 would read back as a factor of 0.
        WriteXMLNodeFloat(node, QStringLiteral("RatioFactor"), true, m_settings.RatioFactor, false);
    }
    return TBasedOnProcess::SaveToXML(node);
}

} // namespace kivo
