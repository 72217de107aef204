#include "calcdialogs/CurveSmoothPageController.h"
#include "calcdialogs/KineticPageController.h"
#include "calcdialogs/RangePageController.h"

namespace kivo {

namespace {

template <class Page> TPageMaker MakerOf()
{
    return [](ICalculationsView* form, TCalculationController* controller) -> std::unique_ptr<TProcessPageController> {
        return std::make_unique<Page>(form, controller);
    };
}

} // namespace

void AddRangePageMakers(std::array<TPageMaker, CalculationPageCount>& makers)
{
    makers[size_t(PageIndexOfType(tpKineticCalculation))] = MakerOf<TKineticPageController>();
    makers[size_t(PageIndexOfType(tpSmoothCurve))] = MakerOf<TCurveSmoothPageController>();
    makers[size_t(PageIndexOfType(tpScalingCurve))] = MakerOf<TCurveScalingPageController>();
    makers[size_t(PageIndexOfType(tpDiffCurve))] = MakerOf<TCurveDiffPageController>();
}

} // namespace kivo
