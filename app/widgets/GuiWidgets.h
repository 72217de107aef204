#pragma once
// Start-up of every GUI folder's widgets: each fills its slots of the window factories' registry
// (core/widgets/GuiRegistry.h); without this the program runs on the headless defaults. Called once before the
// main window is made.

namespace kivo {

void InstallGuiWidgets();

} // namespace kivo
