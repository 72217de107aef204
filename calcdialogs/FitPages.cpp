#include "calcdialogs/FitPages.h"

#include "calcdialogs/ConcentrationPage.h"
#include "calcdialogs/EnzymKinPage.h"
#include "calcdialogs/KineticFitPage.h"
#include "calcdialogs/StdCalcPage.h"

namespace kivo {

namespace {

template <class Page> TPageMaker MakerOf()
{
    return [](ICalculationsView* form, TCalculationController* controller) -> std::unique_ptr<TProcessPageController> {
        return std::make_unique<Page>(form, controller);
    };
}

} // namespace

void AddFitPageMakers(std::array<TPageMaker, CalculationPageCount>& makers)
{
    makers[size_t(PageIndexOfType(tpStandardsCalculation))] = MakerOf<TStdCalcPageController>();
    makers[size_t(PageIndexOfType(tpConcentrations))] = MakerOf<TConcentrationCalcPageController>();
    makers[size_t(PageIndexOfType(tpKineticCurveFit))] = MakerOf<TKineticFitPageController>();
    makers[size_t(PageIndexOfType(tpEnzymKinetic))] = MakerOf<TEnzymKinPageController>();
}

} // namespace kivo
