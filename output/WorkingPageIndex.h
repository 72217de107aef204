#pragma once
// The main window's working pages by index, in tab order: the one name of each page for the window, its commands,
// the chart pages' rules and the print kinds that follow the active page.

#include <cstdint>

namespace kivo {

struct TPageIndex {
    static constexpr int32_t Plate = 0;
    static constexpr int32_t Table = 1;
    static constexpr int32_t Signal = 2;
    static constexpr int32_t Spectrum = 3;
    static constexpr int32_t Standards = 4;
    static constexpr int32_t Enzyme = 5;
    static constexpr int32_t Protocol = 6;
    // The user parameters with the run's signatures (printed as the CFR part 11 panel).
    static constexpr int32_t UserParameters = 7;
    static constexpr int32_t HiddenParameters = 8;
    static constexpr int32_t Count = 9;
};

} // namespace kivo
