#pragma once
// The kinetic ranges a run without stored settings opens with: the reader's integration window for the
// time-resolved kinds, and one range per stretch between injections.

#include "core/Enumerations.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace kivo {

struct TInjectionCycle {
    int32_t Cycle = 0; // 1-based; 0: none
    double Volume = 0;
};

struct TDefaultRangeInput {
    bool IsKinetic = false;
    int MeasType = MESSID_UNDEF;
    QString ReaderCode;
    int32_t IntegStart = 0; // 1-based cycles of the protocol
    int32_t IntegStop = 0;
    bool UsesInjectors = false;
    std::vector<TInjectionCycle> Injections; // of every well of the first plate
    int32_t Cycles = 0;
};

// Zero-based (start, stop) cycle pairs in the order they are added to the chain.
std::vector<std::pair<int32_t, int32_t>> DefaultKineticRanges(const TDefaultRangeInput& input);

} // namespace kivo
