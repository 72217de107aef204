/*
 * Smooths curves within a range by moving average, keeping the source's unit and number class.
 * PrepareRange first fits the window to the number of cycles and writes it back into the settings,
 * so TransformRange, the settings text and the stored XML use the fitted width. Values outside the
 * range pass through unchanged.
 */
#include "engine/kinds/curves/SmoothCurveProcess.h"

#include "core/XmlValues.h"
#include "engine/kinds/KindSupport.h"
#include "model/CurveRoutines.h"

namespace kivo {

namespace {

TSmoothObj readSmoothCurveSettings(pugi::xml_node node, TRange* range)
{
    TSmoothObj settings;
    // A missing type reads as the floating average and a missing width as 3.
    settings.SmoothType = ReadXMLNodeEnum(node, QStringLiteral("SmoothType"), TSmoothTypesNames, ST_FLOATINGAVG, false);
    settings.AvgWidth = ReadXMLNodeInt(node, QStringLiteral("AvgWidth"), 3, false);
    settings.Range = range;
    return settings;
}

} // namespace

TSmoothCurveProcess::TSmoothCurveProcess(TProcessChain* chain, int32_t basedOnProcID, const TSmoothObj& settings)
    : TSettingsRangeCurveProcess(chain, tpSmoothCurve, basedOnProcID, settings)
{
    Calculate();
}

TSmoothCurveProcess::TSmoothCurveProcess(pugi::xml_node node, TProcessChain* chain)
    : TSmoothCurveProcess(
        chain, ReadSourceID(node, chain), readSmoothCurveSettings(node, ReadRangeFromXML(node, chain)))
{ }

void TSmoothCurveProcess::PrepareRange(int32_t cycles)
{
    // The widest odd window the range holds; at least 3 cycles when the range has more than 3.
    int32_t& width = m_settings.AvgWidth;
    // Ten cycles with width 15 give 9 (9 is odd); nine cycles with width 9 give 7 (8 is even, so
    // one less). A width of at most cycles - 1 is left as it is.
    if (cycles - 1 < width)
        width = (cycles - 1) % 2 == 0 ? cycles - 2 : cycles - 1;
    // Three cycles with width 3 end at width 1 and are not raised here; ValuesUsed then marks the
    // values as unused.
    if (width < 3 && cycles > 3)
        width = 3;
}

void TSmoothCurveProcess::PrepareItem(TEvaluationData& result, const TEvaluationData& source) const
{
    result.UnitKind = source.UnitKind;
    result.UnitText = source.UnitText;
    // An average is of the same kind as its inputs, so the source's value class is kept.
    result.NumberFormat = GetResultNumberFormat(this, &result, source.NumberFormat.ValueClass);
}

// The factor stays untouched because OutsideValue ignores it here.
bool TSmoothCurveProcess::TransformRange(std::span<const double> values, TDArray& out, double&) const
{
    // Fewer than three values or a window as wide as the curve cannot be smoothed.
    if (m_settings.SmoothType != ST_FLOATINGAVG || values.size() < 3 || m_settings.AvgWidth >= int32_t(values.size()))
        return false;
    return SmoothMovingAverage(values, m_settings.AvgWidth, out);
}

QString TSmoothCurveProcess::GetSettingsText() const
{
    return QString::fromLatin1(SmoothTypeShortNames[m_settings.SmoothType]) + QLatin1Char('#')
        + QString::number(m_settings.AvgWidth) + TRangeBasedProcess::GetSettingsText();
}

bool TSmoothCurveProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    const auto* other = std::get_if<const TSmoothObj*>(&settings);
    return type == tpSmoothCurve && other && *other && m_settings.IsEqual(*other);
}

bool TSmoothCurveProcess::SaveToXML(pugi::xml_node node) const
{
    if (node) {
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), m_basedOnProcID, false);
        WriteXMLNodeEnum(node, QStringLiteral("SmoothType"), TSmoothTypesNames, m_settings.SmoothType, false);
        WriteXMLNodeInt(node, QStringLiteral("AvgWidth"), m_settings.AvgWidth, false);
    }
    return TRangeBasedProcess::SaveToXML(node);
}

} // namespace kivo
