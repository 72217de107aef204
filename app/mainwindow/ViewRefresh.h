#pragma once
// The rules of the view refresh that do not need the window: the cycle the pages show, the column of display-mode
// buttons, whether kinetic-curve mode still has curves to show, and the spectrum selection state of the raw data.

#include <cstdint>
#include <vector>

namespace kivo {

class IInfoObject;
class TEvaluationProcess;

// What GetSelectedCycle reads of the cycle boxes and spectrum boxes.
struct TCycleBoxState {
    bool Visible = false;
    bool Enabled = false;
    int32_t ChosenCycle = 0; // the chosen item's cycle number, counted from 1; 0 without choice
    // The page's spectrum box shows "Spectrum", "Spectrum blank corrected" (or, on the table, "Selected data"),
    // or is hidden.
    bool PlainSpectrumOrData = true;
};
// The cycle index (0-based) of the page's data; -1: all cycles (the box disabled); 0 by default.
int32_t GetSelectedCycle(bool tablePage, const TCycleBoxState& table, const TCycleBoxState& plate, bool curveMode);

// The top of each of the extra display-mode buttons; -1 when hidden. Values at 90, colours at 132.
struct TModeButtonTops {
    int32_t WellScan = -1;
    int32_t Curves = -1;
    int32_t Spectra = -1;
    friend bool operator==(const TModeButtonTops&, const TModeButtonTops&) = default;
};
TModeButtonTops ModeButtonTops(bool wellScanVisible, bool curvesVisible, bool spectraVisible);

// Kinetic-curve mode needs a visible display row whose node holds cycle data.
bool RowsHoldCycleData(const std::vector<IInfoObject*>& visibleRows);

// The spectrum selection list of the raw data: its blank-corrected spectra and its spectral kinetic calculations.
void SetSpectrumViewState(const TEvaluationProcess* rawData);

} // namespace kivo
