#pragma once
// Start-up of every GUI folder's widgets: each installs the factories whose products are built, so the program
// runs on the null factories and placeholder pages of what is not built yet. Called once before the main window
// is made.

namespace kivo {

void InstallGuiWidgets();

} // namespace kivo
