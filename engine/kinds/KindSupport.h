#pragma once
// What the calculation kinds share: the short names of the statistics, the source of a stored process, the unit
// of relative results, and the private replicate statistics that several kinds compute on their source.

#include "core/Enumerations.h"

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <span>

namespace kivo {

class TCalculator;
class TProcessChain;

// The unit kind of the unit "%" (coefficients of variation).
inline constexpr uint8_t PercentUnitKind = 11;
// Steps of a drawn fit curve between its bounds.
inline constexpr int CurvePointSteps = 1000;

// "AVG", "SD", "SDn", "CV", "CVn", "Min", "Max", "M", "SUM".
QString StatCalcShortName(TStatCalc id);
// The statistic of the values (NaN entries left out); percent counts for the median only.
double CalcStatistic(const TCalculator& calculator, TStatCalc id, std::span<const double> values, int32_t percent);
// The unit kind of a statistic's result: "%" for the coefficients of variation, else the source's.
uint8_t StatUnitKind(TStatCalc id, uint8_t sourceUnitKind);

// The stored source of a process ("BasedOnProcID", 0 when missing): a process that was left out while the chain
// loads is replaced by its own source.
int32_t ReadSourceID(pugi::xml_node node, TProcessChain* chain);

// The display names of a kind's calculation types, in type order.
template <size_t N> QStringList CalcNameList(const char* const (&names)[N])
{
    QStringList list;
    list.reserve(qsizetype(N));
    for (const char* name : names)
        list << QString::fromUtf8(name);
    return list;
}

} // namespace kivo
