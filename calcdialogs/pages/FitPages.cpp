/*
 * Enters the makers of four page controllers into the caller's table. The slot comes from
 * PageIndexOfType, so each controller class must stand beside the process type it handles, or a
 * page would open under another type's index.
 */
#include "calcdialogs/pages/FitPages.h"

#include "calcdialogs/pages/ConcentrationPage.h"
#include "calcdialogs/pages/EnzymKinPage.h"
#include "calcdialogs/pages/KineticFitPage.h"
#include "calcdialogs/pages/StdCalcPage.h"

namespace kivo {

void AddFitPageMakers(std::array<TPageMaker, CalculationPageCount>& makers)
{
    makers[size_t(PageIndexOfType(tpStandardsCalculation))] = PageMakerOf<TStdCalcPageController>();
    makers[size_t(PageIndexOfType(tpConcentrations))] = PageMakerOf<TConcentrationCalcPageController>();
    makers[size_t(PageIndexOfType(tpKineticCurveFit))] = PageMakerOf<TKineticFitPageController>();
    makers[size_t(PageIndexOfType(tpEnzymKinetic))] = PageMakerOf<TEnzymKinPageController>();
}

} // namespace kivo
