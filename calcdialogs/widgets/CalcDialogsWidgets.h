#pragma once
// Start-up of the widgets of the calculation dialogs (calcdialogs/CalcDialogsFactory.h): installs the factory whose
// controllers drive the real forms. Called once by the program before the main window is made, and by widget tests
// that want the real ones.

#include "calcdialogs/CalculationController.h"

namespace kivo {

// The makers of the calculation dialog, the kinetic range dialog and the standard-curve wizard's form.
TCalcDialogsFactory::TViewMakers CalcDialogsViewMakers();
void InstallCalcDialogsWidgets();

} // namespace kivo
