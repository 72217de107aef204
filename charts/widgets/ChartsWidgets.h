#pragma once
// Start-up of the widgets of the charts: fills the registry with the charts' factory (charts/ChartsFactory.h) and the
// chart dialogs, new ones at each call. Called once by the program before the main window is made, and by widget
// tests that want the real ones.

namespace kivo {

void InstallChartsWidgets();

} // namespace kivo
