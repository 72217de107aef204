#pragma once
// The main window's working pages, in tab order: the one name of each page for the window, its commands, the chart
// pages' rules and the print kinds that follow the active page. A page's tab index is int(page).

#include <cstdint>

namespace kivo {

enum class TPageIndex : int32_t {
    Plate,
    Table,
    Signal,
    Spectrum,
    Standards,
    Enzyme,
    Protocol,
    // The user parameters with the run's signatures (printed as the CFR part 11 panel).
    UserParameters,
    HiddenParameters,
};
inline constexpr int32_t PageCount = int32_t(TPageIndex::HiddenParameters) + 1;

} // namespace kivo
