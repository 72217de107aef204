#pragma once
// Texts and a little state that the main window, the chart windows and the table windows share: the names of the
// views (also the titles of their print objects), the texts of the two spectrum calculations, the chosen reader's
// display name, the caption of a run's process chain, the state of the spectrum selection list, and the start-up
// step that brings the business layer up for the windows. No widget: the windows read these.

#include "core/Enumerations.h"

#include <QString>

#include <array>

namespace kivo {

class IBusinessLayer;
class IProcessChain;

inline constexpr std::array<const char*, 12> ViewNames = {"Microplate View", "Table View", "Protocol Information",
    "21 CFR part 11", "Hidden Parameter", "Signal Curve(s)", "Spectrum Curve(s)", "Standard Fit Curve(s)",
    "Enzyme Kinentic(s)", "Std. Fit Result(s)", "Enzyme Kin. Result(s)", "Comment"};

// By TSpectrumDataCalcType.
inline constexpr std::array<const char*, 2> SpectrumCalcNames = {"Difference", "Ratio"};
inline constexpr std::array<const char*, 2> SpectrumCalcSymbols = {"-", "/"};
inline constexpr std::array<const char*, 2> SpectrumCalcWords = {"minus", "divided by"};
static_assert(SpectrumCalcNames.size() == scRatio + 1);

// The display name of the chosen reader, set at start-up; used in captions.
extern QString ReaderDisplayName;

// The test name of the chain's parameters, " (", the number of the run its raw-data process shows and ")"; empty
// unless the chain is ready.
QString GetProcessNumberCaption(const IProcessChain* chain);

// The spectrum selection list: the spectrum is item 0, the second spectra entry (the blank-corrected spectra)
// follows when the run has them, then the spectral kinetic calculations.
struct TSpectrumSelectionState {
    bool HasSpectralKinetics = false;
    int SecondSpectraIndex = -1; // -1 without that entry
    int NextIndex = 1; // the index after the last spectral kinetic calculation
};
// Set by the main window from the raw-data process just before SetViewStateFromProcess.
extern bool BlankCorrectedSpectraAvailable;
const TSpectrumSelectionState& SpectrumSelectionState();
// From the number of spectral kinetic calculations of the raw-data process (0 without a process): the data layer
// sees no process class.
void SetViewStateFromProcess(int spectralKineticCalcCount);

// Creates the business layer (its INI file: empty for KIVO.INI in the program folder) and fills the path key table;
// called once at start. Answers the business layer.
IBusinessLayer* InitGuiBusinessLayer(const QString& iniFileName = QString());

} // namespace kivo
