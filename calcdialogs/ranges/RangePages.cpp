/*
 * Fills four slots of the page table, each at the index PageIndexOfType gives for its process
 * type, and leaves the other slots as the caller passed them.
 */
#include "calcdialogs/ranges/CurveSmoothPageController.h"
#include "calcdialogs/ranges/KineticPageController.h"
#include "calcdialogs/ranges/RangePageController.h"

namespace kivo {

void AddRangePageMakers(std::array<TPageMaker, CalculationPageCount>& makers)
{
    makers[size_t(PageIndexOfType(tpKineticCalculation))] = PageMakerOf<TKineticPageController>();
    makers[size_t(PageIndexOfType(tpSmoothCurve))] = PageMakerOf<TCurveSmoothPageController>();
    makers[size_t(PageIndexOfType(tpScalingCurve))] = PageMakerOf<TCurveScalingPageController>();
    makers[size_t(PageIndexOfType(tpDiffCurve))] = PageMakerOf<TCurveDiffPageController>();
}

} // namespace kivo
