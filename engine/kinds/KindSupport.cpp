/*
 * Gives the calculation kinds a shared set of small helpers that name a statistic, compute it,
 * choose its unit kind and read a stored process's source ID.
 */
#include "engine/kinds/KindSupport.h"

#include "core/XmlValues.h"
#include "engine/ProcessChain.h"
#include "model/Calculators.h"

namespace kivo {

QString StatCalcShortName(TStatCalc id)
{
    // Indexed directly by the enum value, so the order must follow TStatCalc; the assertion checks
    // only the count.
    static const char* const names[] = {"AVG", "SD", "SDn", "CV", "CVn", "Min", "Max", "M", "SUM"};
    static_assert(std::size(names) == CALCID_SUM + 1);
    return id >= CALCID_AVG && id <= CALCID_SUM ? QString::fromLatin1(names[id]) : QString();
}

double CalcStatistic(const TCalculator& calculator, TStatCalc id, std::span<const double> values, int32_t percent)
{
    return id == CALCID_MEDIAN ? calculator.CalcArrayValue(values, percent) : calculator.CalcArray(values);
}

uint8_t StatUnitKind(TStatCalc id, uint8_t sourceUnitKind)
{
    return id == CALCID_CV || id == CALCID_CVN ? PercentUnitKind : sourceUnitKind;
}

int32_t ReadSourceID(pugi::xml_node node, TProcessChain* chain)
{
    int32_t id = ReadXMLNodeInt(node, QStringLiteral("BasedOnProcID"), 0, false);
    if (chain)
        chain->ResolveMissingSource(id);
    return id;
}

} // namespace kivo
