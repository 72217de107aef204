#pragma once
// The fit-based pages (standard curve, concentrations, kinetic curve fitting, enzyme kinetics) in the page table.

#include "calcdialogs/CalculationController.h"

namespace kivo {

void AddFitPageMakers(std::array<TPageMaker, CalculationPageCount>& makers);

} // namespace kivo
