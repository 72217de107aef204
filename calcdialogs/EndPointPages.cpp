/*
 * Picks the page controller class for four of the calculation types and builds it with the form
 * and dialog controller it will work with.
 */
#include "calcdialogs/EndPointPages.h"

#include "calcdialogs/ChannelCalcPage.h"
#include "calcdialogs/CorrectionPage.h"
#include "calcdialogs/ReplStatPage.h"
#include "calcdialogs/SpecCalcPage.h"

namespace kivo {

std::unique_ptr<TProcessPageController> MakeEndPointPage(
    TProcessType type, ICalculationsView* form, TCalculationController* controller)
{
    switch (type) {
    case tpCorrections:
        return std::make_unique<TCorrectionPageController>(form, controller);
    case tpReplicateStat:
        return std::make_unique<TReplStatPageController>(form, controller);
    case tpChannelCalc:
        return std::make_unique<TChannelCalcPageController>(form, controller);
    case tpSpecCalc:
        return std::make_unique<TSpecCalcPageController>(form, controller);
    // Null tells the caller that this function makes no page for the type, so the result needs a
    // check before use.
    default:
        return nullptr;
    }
}

} // namespace kivo
