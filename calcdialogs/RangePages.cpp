/*
 * Registers the page makers for the kinetic, smoothing, scaling and differentiation calculations.
 */
#include "calcdialogs/CurveSmoothPageController.h"
#include "calcdialogs/KineticPageController.h"
#include "calcdialogs/RangePageController.h"

namespace kivo {

void AddRangePageMakers(std::array<TPageMaker, CalculationPageCount>& makers)
{
    // Each maker goes to the slot of its process type; the other slots keep what they held.
    makers[size_t(PageIndexOfType(tpKineticCalculation))] = PageMakerOf<TKineticPageController>();
    makers[size_t(PageIndexOfType(tpSmoothCurve))] = PageMakerOf<TCurveSmoothPageController>();
    makers[size_t(PageIndexOfType(tpScalingCurve))] = PageMakerOf<TCurveScalingPageController>();
    makers[size_t(PageIndexOfType(tpDiffCurve))] = PageMakerOf<TCurveDiffPageController>();
}

} // namespace kivo
