/*
 * Builds the page controller that belongs to a calculation type and hands its ownership to the
 * caller, passing the view and the controller through unchanged.
 */
#include "calcdialogs/pages/EndPointPages.h"

#include "calcdialogs/pages/ChannelCalcPage.h"
#include "calcdialogs/pages/CorrectionPage.h"
#include "calcdialogs/pages/ReplStatPage.h"
#include "calcdialogs/pages/SpecCalcPage.h"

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
    default:
        // The caller must test for null before using the result; this is how it learns to look
        // elsewhere.
        return nullptr;
    }
}

} // namespace kivo
