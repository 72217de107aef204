#include "calcdialogs/ReferencePages.h"

#include "calcdialogs/DataCalcPage.h"
#include "calcdialogs/GoodBadCalcPage.h"
#include "calcdialogs/QualityPage.h"
#include "core/GlobalPaths.h"
#include "core/ReaderRegistry.h"
#include "engine/EvaluationProcess.h"

namespace kivo {

namespace {

template <class Page> TPageMaker ReferenceMakerOf()
{
    return [](ICalculationsView* form, TCalculationController* controller) -> std::unique_ptr<TProcessPageController> {
        return std::make_unique<Page>(form, controller);
    };
}

} // namespace

void AddReferencePageMakers(std::array<TPageMaker, CalculationPageCount>& makers)
{
    makers[size_t(PageIndexOfType(tpQuality))] = ReferenceMakerOf<TQualityPageController>();
    makers[size_t(PageIndexOfType(tpGoodBad))] = ReferenceMakerOf<TGoodBadCalcPageController>();
    makers[size_t(PageIndexOfType(tpTableCalculation))] = ReferenceMakerOf<TDataCalcPageController>();
}

TNumberFormatRec InputValueFormat(const TEvaluationProcess* input)
{
    TNumberFormatRec format = InitNumberFormat(vRawData, tpRawData);
    const std::unique_ptr<TEvaluationDataList> list = input ? input->GetDataList({}, {}) : nullptr;
    if (const TEvaluationData* data = list && list->Count() > 0 ? list->GetData(0) : nullptr) {
        format.Digits = data->NumberFormat.Digits;
        format.Format = data->NumberFormat.Format;
        format.Fixed = data->NumberFormat.Fixed;
    }
    return format;
}

} // namespace kivo
