/*
 * Computes one number per group of values from the used cycles of a range. Calculate gathers the
 * values and, for types that depend on time, the cycle times into two parallel arrays and passes
 * them to the calculator of the chosen type; slopes and times of maxima are then multiplied by
 * ConversionFactor. The settings and the base class both hold the range, so m_settings.Range is
 * set back to m_range whenever the settings are assigned or the range is replaced.
 */
#include "engine/kinds/curves/KineticProcess.h"
#include "engine/kinds/fits/GroupResult.h"

#include "core/XmlValues.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/KindSupport.h"
#include "model/Calculators.h"

#include <vector>

namespace kivo {

namespace {

// The unit kinds of slopes ("Units per second") and of times ("s").
constexpr uint8_t SlopeUnitKind = 14;
constexpr uint8_t TimeUnitKind = 12;

bool isSlopeType(TKineticCalc type)
{
    return type == KINID_SLOPE || type == KINID_MAXSLOPE;
}

// For the other types the times stay NaN, which does no harm because their calculators are given
// no times.
bool needsTimes(TKineticCalc type)
{
    return type == KINID_SLOPE || type == KINID_TIMETOTHRESH || type == KINID_TIMETOMAX || type == KINID_MAXSLOPE
        || type == KINID_TIMETOMAXSLOPE;
}

// Slopes and the times of maxima are converted; the time to a threshold is not.
bool isConverted(TKineticCalc type)
{
    return type == KINID_SLOPE || type == KINID_TIMETOMAX || type == KINID_MAXSLOPE || type == KINID_TIMETOMAXSLOPE;
}

uint8_t resultUnitKind(TKineticCalc type, uint8_t sourceUnitKind)
{
    switch (type) {
    case KINID_SLOPE:
    case KINID_MAXSLOPE:
        return SlopeUnitKind;
    case KINID_TIMETOTHRESH:
    case KINID_TIMETOMAX:
    case KINID_TIMETOMAXSLOPE:
        return TimeUnitKind;
    case KINID_SDN:
    case KINID_SD:
    case KINID_CVN:
    case KINID_CV:
        return 0;
    default:
        return sourceUnitKind;
    }
}

TKinCalcObj readKineticSettings(pugi::xml_node node)
{
    TKinCalcObj settings;
    settings.SetCalcType(
        ReadXMLNodeEnum(node, QStringLiteral("KineticCalcTypeID"), TKineticCalcNames, KINID_AVERAGE, false));
    settings.SlopeType = isSlopeType(settings.KineticCalcTypeID)
        ? ReadXMLNodeEnum(node, QStringLiteral("SlopeType"), TSlopeTypeNames, stSec, false)
        : stSec;
    // "NAN" keeps a threshold that was never set apart from a threshold of 0.
    settings.ThresholdValue = ReadXMLNodeFloat(node, QStringLiteral("ThresholdValue"), true, 0, false);
    settings.SlopeWidthValue = ReadXMLNodeInt(node, QStringLiteral("SlopeWidthValue"), 4, false);
    settings.RisingValue = ReadXMLNodeBool(node, QStringLiteral("RisingValue"), true, false);
    settings.QuantilePercent = ReadXMLNodeInt(node, QStringLiteral("QuantilePercent"), 50, false);
    return settings;
}

TKinCalcObj withRange(TKinCalcObj settings, TRange* range)
{
    settings.Range = range;
    return settings;
}

} // namespace

TKineticProcess::TKineticProcess(TProcessChain* chain, int32_t basedOnProcID, const TKinCalcObj& settings)
    : TRangeBasedProcess(chain, tpKineticCalculation, settings.Range)
{
    m_basedOnProcID = basedOnProcID;
    m_settings.Assign(&settings);
    // The base makes a new range when the settings have none, so the settings must take m_range
    // and not keep their own pointer. Calculate comes last because it reads these settings.
    m_settings.Range = m_range;
    Calculate();
}

TKineticProcess::TKineticProcess(pugi::xml_node node, TProcessChain* chain)
    : TKineticProcess(
        chain, ReadSourceID(node, chain), withRange(readKineticSettings(node), ReadRangeFromXML(node, chain)))
{ }

TKineticProcess::TKineticProcess(TProcessChain* chain, TEvaluationProcess* source, const TKinCalcObj& settings)
    : TRangeBasedProcess(chain, tpKineticCalculation, settings.Range)
{
    m_source = source;
    m_basedOnProcID = source ? source->GetID() : -1;
    m_settings.Assign(&settings);
    m_settings.Range = m_range;
    Calculate();
}

std::unique_ptr<TKineticProcess> TKineticProcess::CreatePrivate(
    TProcessChain* chain, TEvaluationProcess* source, const TKinCalcObj& settings)
{
    // Without a range the base would add one to the chain.
    if (!settings.Range)
        return nullptr;
    std::unique_ptr<TKineticProcess> process(new TKineticProcess(chain, source, settings));
    // The constructor has already computed the result, so the process can leave the observer lists
    // now; otherwise they could still point to the caller's short-lived object after it is gone.
    if (source)
        source->RemoveObserver(process.get());
    settings.Range->RemoveObserver(process.get());
    return process;
}

TKineticCalcArray TKineticProcess::GetCalcTypes()
{
    return {KINID_SLOPE, KINID_TIMETOTHRESH, KINID_TIMETOMAX, KINID_SUM, KINID_AVERAGE, KINID_MAXIMUM, KINID_MINIMUM};
}

QStringList TKineticProcess::GetCalcNames()
{
    return CalcNameList(KineticCalcNames);
}

void TKineticProcess::ChangeSettings(const TKinCalcObj& settings)
{
    if (!settings.Range)
        return;
    // Equal settings bring a recalculation only when SetRange reports a move. Differing ones are
    // recalculated in any case, so the result of SetRange does not matter there.
    if (m_settings.IsEqual(settings)) {
        if (!SetRange(settings.Range))
            return;
    } else if (settings.Range != m_range) {
        // Settings naming another range move the process to it, so the calculation is on the range they show.
        SetRange(settings.Range);
    }
    m_settings.Assign(&settings);
    m_settings.Range = m_range;
    Recalculate();
}

void TKineticProcess::RangeDeleted(int32_t rangeNumber)
{
    // The base goes first, as it binds m_range to the replacement that the settings then copy.
    TRangeBasedProcess::RangeDeleted(rangeNumber);
    m_settings.Range = m_range;
}

// A slope per second times 60 is a slope per minute, so with stMin 0.5 becomes 30. In a
// time-resolved run the factors combine: stMin gives 1e6 * 60 = 6e7, stmSec gives 1e6 / 1000 =
// 1000.
double TKineticProcess::ConversionFactor() const
{
    double factor = 1;
    if (m_chain) {
        const TMessTypID measurement = m_chain->GetMeasurementType();
        if (measurement == MESSID_TRF2 || measurement == MESSID_TRF)
            factor = 1e6;
    }
    switch (m_settings.SlopeType) {
    case stHour:
        return factor * 3600;
    case stMin:
        return factor * 60;
    case stSec:
        return factor;
    case stmSec:
        return factor / 1000;
    case stmySec:
        return factor / 1e6;
    }
    return factor;
}

void TKineticProcess::Calculate()
{
    TBasedOnProcess::Calculate();
    if (!m_ready)
        return;
    const TKineticCalc type = m_settings.KineticCalcTypeID;
    const int32_t start = m_range ? m_range->GetStartIndex() : 0;
    // Both ends belong to the range: start 2 and stop 5 give 4 cycles. Without a range, or with a
    // negative start, count is 0, no value is gathered and each result becomes NaN.
    const int32_t count = m_range && start >= 0 ? m_range->GetStopIndex() - start + 1 : 0;
    const std::unique_ptr<TCalculator> calculator = CreateKineticCalculator(type);
    // The maximum slope also reports when it occurs, through the time of the group, so this type
    // needs a second calculator; for the others windowTime stays nil.
    const std::unique_ptr<TCalculator> windowTime
        = type == KINID_MAXSLOPE ? CreateKineticCalculator(KINID_TIMETOMAXSLOPE) : nullptr;
    const std::unique_ptr<TEvaluationDataList> items = m_source->GetDataList({}, {});
    const double factor = isConverted(type) ? ConversionFactor() : 1;

    // The cycle times of the range, from the first item.
    std::vector<double> times(size_t(std::max(count, 0)), SharedNaN);
    // The times of the first item serve all items. They are filled by position in the range, so a
    // missing cycle leaves a NaN at its place and does not shift later times.
    if (needsTimes(type) && items->Count() > 0)
        if (const auto* cycles = dynamic_cast<const TEvaluationCycleData*>(items->GetData(0)))
            for (int32_t j = 0; j < count; ++j)
                if (const TCycle* cycle = cycles->GetCycle(start + j))
                    times[size_t(j)] = cycle->Time();

    // One scratch pair for the whole calculation.
    std::vector<double> x;
    std::vector<double> y;
    x.reserve(times.size());
    y.reserve(times.size());
    // Without a calculator for the type no item is produced, yet EndCalculation still runs.
    for (int i = 0; i < items->Count() && calculator; ++i) {
        const TEvaluationData* item = items->GetData(i);
        TGroupResult result(*item, false);
        TEvaluationData& resultItem = result.Item();
        resultItem.UnitKind = resultUnitKind(type, item->UnitKind);
        // The text describes the unit of the source and would not fit a result of another kind,
        // such as a slope.
        if (resultItem.UnitKind == item->UnitKind)
            resultItem.UnitText = item->UnitText;
        const TValueClass defaultClass = isSlopeType(type) ? vKinCalc : item->NumberFormat.ValueClass;
        resultItem.NumberFormat = GetResultNumberFormat(this, &resultItem, defaultClass);
        result.AddGroups([&](const TDataGroup& group, TSingleDataList& list, double& time) {
            x.clear();
            y.clear();
            for (int32_t j = 0; j < count; ++j) {
                const int cycle = start + j;
                // Time and value are skipped together, which keeps x and y paired. With cycles 2
                // to 5 and cycle 4 unused both hold three entries, for 2, 3 and 5, and the
                // calculator sees no gap.
                if (cycle < group.DataCount() && group.IsValueUsed(cycle)) {
                    x.push_back(times[size_t(j)]);
                    y.push_back(group.GetValue(cycle));
                }
            }
            double value = SharedNaN;
            // Calculators are spared empty input; the value then stays NaN, and so does the time
            // reported for a maximum slope.
            if (!y.empty()) {
                switch (type) {
                case KINID_SLOPE:
                case KINID_TIMETOMAX:
                    value = calculator->CalcArrays(x, y);
                    break;
                case KINID_TIMETOTHRESH:
                    value = calculator->CalcArraysValue(x, y, m_settings.ThresholdValue);
                    break;
                case KINID_MAXSLOPE:
                case KINID_TIMETOMAXSLOPE:
                    // Width and direction go to both calculators alike, so that the reported time
                    // belongs to the same slope as the value.
                    value = calculator->CalcArraysWindow(x, y, m_settings.SlopeWidthValue, m_settings.RisingValue);
                    if (windowTime)
                        time = windowTime->CalcArraysWindow(x, y, m_settings.SlopeWidthValue, m_settings.RisingValue);
                    break;
                case KINID_MEDIAN:
                    value = calculator->CalcArrayValue(y, m_settings.QuantilePercent);
                    break;
                default:
                    value = calculator->CalcArray(y);
                    break;
                }
                value *= factor;
            } else if (windowTime) {
                time = SharedNaN;
            }
            // The flag comes from cycle 0 of the group, not from the start of the range.
            const bool used = group.DataCount() > 0 && group.IsValueUsed(0);
            list.Add(value, resultItem.UnitKind).SetUsed(used);
        });
        result.KeepIn(*this);
    }
    EndCalculation();
}

QString TKineticProcess::GetSettingsText() const
{
    const int slope = m_settings.SlopeType;
    // Both name tables are indexed by the enum value, so their order has to match that of the
    // enums.
    return QString::fromUtf8(KineticCalcShortNames[m_settings.KineticCalcTypeID])
        + FloatToXMLString(m_settings.ThresholdValue) + QLatin1Char('#') + QString::number(m_settings.SlopeWidthValue)
        + QLatin1Char('#') + (m_settings.RisingValue ? QLatin1Char('1') : QLatin1Char('0'))
        + QString::fromUtf8(SlopeUnitNames[slope]) + TRangeBasedProcess::GetSettingsText();
}

bool TKineticProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    // get_if returns nil when the variant holds the settings of another kind, and the pointer
    // inside may be nil too, so both are tested before IsEqual gets the object.
    const auto* other = std::get_if<const TKinCalcObj*>(&settings);
    return type == tpKineticCalculation && other && *other && m_settings.IsEqual(**other);
}

bool TKineticProcess::SaveToXML(pugi::xml_node node) const
{
    if (node) {
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), m_basedOnProcID, false);
        WriteXMLNodeEnum(
            node, QStringLiteral("KineticCalcTypeID"), TKineticCalcNames, m_settings.KineticCalcTypeID, false);
        if (isSlopeType(m_settings.KineticCalcTypeID))
            WriteXMLNodeEnum(node, QStringLiteral("SlopeType"), TSlopeTypeNames, m_settings.SlopeType, false);
        WriteXMLNodeFloat(node, QStringLiteral("ThresholdValue"), true, m_settings.ThresholdValue, false);
        WriteXMLNodeInt(node, QStringLiteral("SlopeWidthValue"), m_settings.SlopeWidthValue, false);
        WriteXMLNodeBool(node, QStringLiteral("RisingValue"), m_settings.RisingValue, false);
        WriteXMLNodeInt(node, QStringLiteral("QuantilePercent"), m_settings.QuantilePercent, false);
    }
    return TRangeBasedProcess::SaveToXML(node);
}

} // namespace kivo
