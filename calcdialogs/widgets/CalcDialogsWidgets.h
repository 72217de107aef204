#pragma once
// Start-up of the widgets of the calculation dialogs (calcdialogs/CalcDialogsFactory.h): installs the factories whose
// products are built. Called once by the program before the main window is made, and by widget tests that want the real
// ones.

namespace kivo {

void InstallCalcDialogsWidgets();

} // namespace kivo
