#pragma once
// A protocol parameter of a chain as the main window reads it: empty text or the fallback when the chain, its
// list or the value is missing.

#include "core/SemaIds.h"
#include "data/rules/ParameterList.h"
#include "engine/ProcessChain.h"

#include <QString>

#include <cstdint>

namespace kivo {

inline QString ChainStringParameter(const TProcessChain* chain, TSemaId id)
{
    QString value;
    if (chain && chain->GetParameters())
        chain->GetParameters()->GetStringValue(id, 0, value);
    return value;
}

inline int32_t ChainIntParameter(const TProcessChain* chain, TSemaId id, int32_t fallback = 0)
{
    int32_t value = fallback;
    if (chain && chain->GetParameters() && !chain->GetParameters()->GetIntValue(id, 0, value))
        value = fallback;
    return value;
}

} // namespace kivo
