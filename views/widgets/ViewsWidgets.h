#pragma once
// Start-up of the views' widgets: installs the factories whose products are built (views/ViewsFactory.h and the
// pages of views/widgets/ViewPages.h). Called once by the program before the main window is made, and by widget
// tests that want the real views.

namespace kivo {

void InstallViewsWidgets();

} // namespace kivo
