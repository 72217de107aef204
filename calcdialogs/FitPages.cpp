/*
 * Fills the slots of four calculation types in the table of page makers and leaves the other slots
 * as they were.
 */
#include "calcdialogs/FitPages.h"

#include "calcdialogs/ConcentrationPage.h"
#include "calcdialogs/EnzymKinPage.h"
#include "calcdialogs/KineticFitPage.h"
#include "calcdialogs/StdCalcPage.h"

namespace kivo {

void AddFitPageMakers(std::array<TPageMaker, CalculationPageCount>& makers)
{
    // PageIndexOfType gives -1 for a type without a page, which as size_t would index far outside
    // the array.
    makers[size_t(PageIndexOfType(tpStandardsCalculation))] = PageMakerOf<TStdCalcPageController>();
    makers[size_t(PageIndexOfType(tpConcentrations))] = PageMakerOf<TConcentrationCalcPageController>();
    makers[size_t(PageIndexOfType(tpKineticCurveFit))] = PageMakerOf<TKineticFitPageController>();
    makers[size_t(PageIndexOfType(tpEnzymKinetic))] = PageMakerOf<TEnzymKinPageController>();
}

} // namespace kivo
