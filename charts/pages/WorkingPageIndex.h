#pragma once
// The main window's working pages by index, which the chart pages' rules take as their page numbers.

#include <cstdint>

namespace kivo {

// The working pages' indexes in tab order.
struct TPageIndex {
    static constexpr int32_t Plate = 0;
    static constexpr int32_t Table = 1;
    static constexpr int32_t Signal = 2;
    static constexpr int32_t Spectrum = 3;
    static constexpr int32_t Standards = 4;
    static constexpr int32_t Enzyme = 5;
    static constexpr int32_t Protocol = 6;
    static constexpr int32_t UserParameters = 7;
    static constexpr int32_t HiddenParameters = 8;
};

} // namespace kivo
