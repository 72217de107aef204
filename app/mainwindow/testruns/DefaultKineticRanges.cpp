#include "app/mainwindow/testruns/DefaultKineticRanges.h"

#include <algorithm>

namespace kivo {

namespace {

bool UsesIntegrationWindow(const TDefaultRangeInput& input)
{
    switch (input.MeasType) {
    case MESSID_ALPHA:
    case MESSID_TRF:
    case MESSID_TRF2:
    case MESSID_NEPHEL:
        return true;
    default:
        return input.ReaderCode == QLatin1String("CN");
    }
}

} // namespace

std::vector<std::pair<int32_t, int32_t>> DefaultKineticRanges(const TDefaultRangeInput& input)
{
    std::vector<std::pair<int32_t, int32_t>> ranges;
    if (!input.IsKinetic)
        return ranges;

    if (UsesIntegrationWindow(input) && (input.IntegStart != 0 || input.IntegStop != 0)) {
        // A range holds cycles of the run: a window starting before the first cycle begins there, and one whose
        // stop lies before its start holds its start cycle.
        const int32_t start = std::max(input.IntegStart - 1, 0);
        ranges.emplace_back(start, std::max(input.IntegStop - 1, start));
    }

    if (!input.UsesInjectors)
        return ranges;
    std::vector<int32_t> cycles;
    for (const TInjectionCycle& injection : input.Injections) {
        if (injection.Cycle > 0 && injection.Volume > 0)
            cycles.push_back(injection.Cycle);
    }
    std::sort(cycles.begin(), cycles.end());
    cycles.erase(std::unique(cycles.begin(), cycles.end()), cycles.end());
    if (cycles.empty())
        return ranges;

    // Each injection starts a new range; the stretch before the first one is a range of its own.
    if (cycles.front() > 1)
        ranges.emplace_back(0, cycles.front() - 2);
    for (size_t i = 1; i < cycles.size(); ++i)
        ranges.emplace_back(cycles[i - 1] - 1, cycles[i] - 2);
    if (input.Cycles >= cycles.back())
        ranges.emplace_back(cycles.back() - 1, input.Cycles - 1);
    return ranges;
}

} // namespace kivo
