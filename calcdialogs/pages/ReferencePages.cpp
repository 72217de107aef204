#include "calcdialogs/pages/ReferencePages.h"

#include "calcdialogs/pages/DataCalcPage.h"
#include "calcdialogs/pages/GoodBadCalcPage.h"
#include "calcdialogs/pages/QualityPage.h"

namespace kivo {

void AddReferencePageMakers(std::array<TPageMaker, CalculationPageCount>& makers)
{
    makers[size_t(PageIndexOfType(tpQuality))] = PageMakerOf<TQualityPageController>();
    makers[size_t(PageIndexOfType(tpGoodBad))] = PageMakerOf<TGoodBadCalcPageController>();
    makers[size_t(PageIndexOfType(tpTableCalculation))] = PageMakerOf<TDataCalcPageController>();
}

} // namespace kivo
