#pragma once
// Rows and columns of the standard microplates by their number of wells.

#include <cstdint>

namespace kivo {

struct TPlateDimensions {
    int32_t Rows = 0;
    int32_t Columns = 0;
    friend bool operator==(const TPlateDimensions&, const TPlateDimensions&) = default;
};

// 6, 12, 24, 48, 96, 384 and 1536 wells; any other count has 0 rows and 0 columns.
constexpr TPlateDimensions PlateGeometry(int32_t wellCount)
{
    switch (wellCount) {
    case 6:
        return {2, 3};
    case 12:
        return {3, 4};
    case 24:
        return {4, 6};
    case 48:
        return {6, 8};
    case 96:
        return {8, 12};
    case 384:
        return {16, 24};
    case 1536:
        return {32, 48};
    default:
        return {0, 0};
    }
}

// The out-parameter form that callers holding row and column fields use.
constexpr void PlateGeometry(int32_t wellCount, int32_t& rows, int32_t& columns)
{
    const TPlateDimensions d = PlateGeometry(wellCount);
    rows = d.Rows;
    columns = d.Columns;
}

} // namespace kivo
