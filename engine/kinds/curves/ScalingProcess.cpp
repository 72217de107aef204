/*
 * Rescales curves so that the largest magnitude within the range reads 100, and labels the results
 * as percentages. TransformRange delivers the scaled values with their factor, and OutsideValue
 * multiplies the values beyond the range by that factor. The range is the one setting, so equality
 * and recalculation both turn on it.
 */
#include "engine/kinds/curves/ScalingProcess.h"

#include "core/XmlValues.h"
#include "engine/kinds/KindSupport.h"
#include "model/CurveRoutines.h"

namespace kivo {

TScalingProcess::TScalingProcess(TProcessChain* chain, int32_t basedOnProcID, TRange* range)
    : TRangeCurveProcess(chain, tpScalingCurve, range)
{
    m_basedOnProcID = basedOnProcID;
    // Called here because a call from a base constructor would not yet reach this class's
    // PrepareItem and TransformRange.
    Calculate();
}

TScalingProcess::TScalingProcess(pugi::xml_node node, TProcessChain* chain)
    : TScalingProcess(chain, ReadSourceID(node, chain), ReadRangeFromXML(node, chain))
{ }

void TScalingProcess::ApplySettings(TRange* range)
{
    // A nil range is ignored; SetRange's result decides whether recalculation is needed.
    if (range && SetRange(range))
        Recalculate();
}

void TScalingProcess::PrepareItem(TEvaluationData& result, const TEvaluationData&) const
{
    result.UnitKind = PercentUnitKind;
    result.UnitText.clear();
    result.NumberFormat = GetResultNumberFormat(this, &result, vPercentCalc);
}

bool TScalingProcess::TransformRange(std::span<const double> values, TDArray& out, double& factor) const
{
    return ScaleToPercentOfMax(values, out, factor);
}

QString TScalingProcess::GetSettingsText() const
{
    return QStringLiteral("PercentScaling") + TRangeBasedProcess::GetSettingsText();
}

bool TScalingProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    const auto* other = std::get_if<const TRange*>(&settings);
    // A process without a range equals nothing, although SameRangeBounds treats two nil ranges as
    // the same.
    return type == tpScalingCurve && other && *other && m_range && SameRangeBounds(*other, m_range);
}

bool TScalingProcess::SaveToXML(pugi::xml_node node) const
{
    if (node)
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), m_basedOnProcID, false);
    return TRangeBasedProcess::SaveToXML(node);
}

bool SameRangeBounds(const TRange* a, const TRange* b)
{
    if (!a || !b)
        return a == b;
    return a->GetStartIndex() == b->GetStartIndex() && a->GetStopIndex() == b->GetStopIndex()
        && a->GetID() == b->GetID();
}

} // namespace kivo
