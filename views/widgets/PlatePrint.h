#pragma once
// The printout of the microplate view: the plate in 1, 4 or 16 parts, optionally one table per data row, drawn
// cell by cell as the screen draws them, with headers, grid lines, the legend and the note on deactivated wells.

#include <cstdint>

class QWidget;

namespace kivo {

class IPlateViewController;
class TPlateViewController;
class TZEPPrinter;

struct TPlatePrintRequest {
    int Target = 0; // the printer layer's output target
    bool NewPage = false; // the last part closes its page
    const QWidget* LegendBox = nullptr; // the main window's legend panel; nil or hidden: no legend
    int32_t Parts = 1; // 1, 4 or 16
    int32_t ViewMode = 0;
    int32_t Cycle = 0;
    bool WellScan = false;
    bool TablePerRow = false; // value mode only
    bool BlackAndWhite = false; // always in kinetic and spectrum mode
};

// prNothingToPrint without grid or printer, prPageLimit when the printer refused a page (printing stops there),
// else the answer to the last part.
int PrintPlateView(TPlateViewController& view, TZEPPrinter* printer, const TPlatePrintRequest& request);
// The view as the main window holds it: prNothingToPrint unless it is the microplate view's controller.
int PrintPlateView(IPlateViewController& view, TZEPPrinter* printer, const TPlatePrintRequest& request);

} // namespace kivo
