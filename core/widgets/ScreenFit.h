#pragma once
// Every window the program shows stays within the available area of its screen, at any scale: a window larger
// than the area is made smaller, one partly outside it is moved in, and one whose controls need more room than the
// area has shows them in a scroll area, its closing row of buttons kept below it in reach. One application-wide
// filter does this as each window is shown, so saved bounds from a larger screen and dialogs centred on a main
// window beyond the screen's edge come back too.

class QWidget;

namespace kivo {

// Installs the filter on the application once; later calls do nothing.
void InstallScreenFit();
// What the filter does for a window that is shown: true when it changed the window's geometry or content.
bool FitToScreen(QWidget* window);

} // namespace kivo
