/*
 * Puts the makers of three page controllers into the controller's table, each at the slot
 * PageIndexOfType gives for its process type, leaving all other slots untouched.
 */
#include "calcdialogs/pages/ReferencePages.h"

#include "calcdialogs/pages/GoodBadCalcPage.h"
#include "calcdialogs/pages/QualityPage.h"
#include "calcdialogs/pages/TableCalcPage.h"

namespace kivo {

void AddReferencePageMakers(std::array<TPageMaker, CalculationPageCount>& makers)
{
    makers[size_t(PageIndexOfType(tpQuality))] = PageMakerOf<TQualityPageController>();
    makers[size_t(PageIndexOfType(tpGoodBad))] = PageMakerOf<TGoodBadCalcPageController>();
    makers[size_t(PageIndexOfType(tpTableCalculation))] = PageMakerOf<TTableCalcPageController>();
}

} // namespace kivo
