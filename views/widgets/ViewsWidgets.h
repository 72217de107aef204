#pragma once
// Start-up of the views' widgets: fills the registry with the views' factory (views/ViewsFactory.h), their pages
// (views/widgets/ViewPages.h), the well-scan details window and the template-parameter grid. Called once by the
// program before the main window is made, and by widget tests that want the real views.

namespace kivo {

void InstallViewsWidgets();

} // namespace kivo
