/*
 * Puts the makers of the quality, good/bad and table calculation pages into the slots of their
 * process types, leaving the other slots as they are.
 */
#include "calcdialogs/ReferencePages.h"

#include "calcdialogs/DataCalcPage.h"
#include "calcdialogs/GoodBadCalcPage.h"
#include "calcdialogs/QualityPage.h"

namespace kivo {

void AddReferencePageMakers(std::array<TPageMaker, CalculationPageCount>& makers)
{
    makers[size_t(PageIndexOfType(tpQuality))] = PageMakerOf<TQualityPageController>();
    makers[size_t(PageIndexOfType(tpGoodBad))] = PageMakerOf<TGoodBadCalcPageController>();
    makers[size_t(PageIndexOfType(tpTableCalculation))] = PageMakerOf<TDataCalcPageController>();
}

} // namespace kivo
