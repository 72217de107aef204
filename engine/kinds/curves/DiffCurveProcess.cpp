/*
 * Differentiates curves by handing the values of a cycle range to DifferentiateArray. Both
 * constructors end in Calculate, whose loop in the base class calls PrepareItem for the unit of a
 * data item and TransformRange for its groups. The order in the settings drives the values, the
 * unit text, the settings text and the comparison of processes, so a new order needs a
 * recalculation.
 */
#include "engine/kinds/curves/DiffCurveProcess.h"

#include "core/XmlValues.h"
#include "engine/kinds/KindSupport.h"
#include "engine/kinds/curves/ScalingProcess.h"
#include "model/CurveRoutines.h"

namespace kivo {

namespace {

// Unit kind 16 shows the item's own unit text.
constexpr uint8_t TextUnitKind = 16;

TDiffCurveObj readDiffCurveSettings(pugi::xml_node node, TRange* range)
{
    TDiffCurveObj settings;
    settings.Order = ReadXMLNodeInt(node, QStringLiteral("Order"), 1, false);
    settings.Range = range;
    return settings;
}

} // namespace

TDiffCurveProcess::TDiffCurveProcess(TProcessChain* chain, int32_t basedOnProcID, const TDiffCurveObj& settings)
    : TSettingsRangeCurveProcess(chain, tpDiffCurve, basedOnProcID, settings)
{
    // Called here and not in a base constructor, where virtual calls would not yet reach the
    // overrides of this class.
    Calculate();
}

TDiffCurveProcess::TDiffCurveProcess(pugi::xml_node node, TProcessChain* chain)
    : TDiffCurveProcess(chain, ReadSourceID(node, chain), readDiffCurveSettings(node, ReadRangeFromXML(node, chain)))
{ }

void TDiffCurveProcess::PrepareItem(TEvaluationData& result, const TEvaluationData& source) const
{
    // A difference per cycle: per second only where a cycle lasts one second.
    result.UnitKind = TextUnitKind;
    result.UnitText
        = m_settings.Order > 1 ? QStringLiteral("Units/cycle^%1").arg(m_settings.Order) : QStringLiteral("Units/cycle");
    result.NumberFormat = GetResultNumberFormat(this, &result, source.NumberFormat.ValueClass);
}

bool TDiffCurveProcess::TransformRange(std::span<const double> values, TDArray& out, double&) const
{
    // A single value has no neighbour to subtract, so false is returned and the base fills the
    // whole well with NaN.
    return values.size() >= 2 && DifferentiateArray(values, m_settings.Order, out);
}

QString TDiffCurveProcess::GetSettingsText() const
{
    return QStringLiteral("Differentiation") + TRangeBasedProcess::GetSettingsText()
        + QString::number(m_settings.Order);
}

bool TDiffCurveProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    const auto* other = std::get_if<const TDiffCurveObj*>(&settings);
    return type == tpDiffCurve && other && *other && (*other)->Order == m_settings.Order
        && SameRangeBounds((*other)->Range, m_range);
}

bool TDiffCurveProcess::SaveToXML(pugi::xml_node node) const
{
    // A null node skips the elements written here, yet the base still runs and supplies the return
    // value.
    if (node)
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), m_basedOnProcID, false);
    const bool saved = TRangeBasedProcess::SaveToXML(node);
    if (node)
        WriteXMLNodeInt(node, QStringLiteral("Order"), m_settings.Order, false);
    return saved;
}

} // namespace kivo
