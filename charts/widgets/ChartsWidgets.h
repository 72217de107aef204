#pragma once
// Start-up of the widgets of the charts (charts/ChartsFactory.h): installs the factories whose products are built.
// Called once by the program before the main window is made, and by widget tests that want the real ones.

namespace kivo {

void InstallChartsWidgets();

} // namespace kivo
