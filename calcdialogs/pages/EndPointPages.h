#pragma once
// The pages of the end-point calculations (corrections, replicate statistics, channel and spectrum
// calculations), made for the controller when no other maker is set.

#include "calcdialogs/pages/PageController.h"

#include <memory>

namespace kivo {

// nil for a type of another page.
std::unique_ptr<TProcessPageController> MakeEndPointPage(
    TProcessType type, ICalculationsView* form, TCalculationController* controller);

} // namespace kivo
