#pragma once
// The main window's side of the well windows: the run's facts for the well details window, the plate's double click
// (details, well-scan window or the curve pages), "Well &Details..." and the well-scan dialogs' events applied to
// the current run. The widgets (the threshold and border dialogs, the plate grid) are the window's; this class
// holds what they do.

#include "core/GlobalGui.h"
#include "output/WorkingPageIndex.h"
#include "views/wells/WellDetailsText.h"

#include <functional>
#include <memory>

namespace kivo {

class IPlateViewController;
class TCommandStates;
class ISpectrumCurveController;
class IWellStatDialog;
class TEvaluationProcess;
class TMainController;

// The wavelengths of the raw data's chromatics (their names read as numbers).
TDArray ChromaticWavelengths(const TEvaluationProcess& raw);

// The plate's cycle box as the well windows read it.
struct TPlateCycleChoice {
    // 1 when the box is hidden, disabled or empty.
    int32_t Count = 1;
    // From 0.
    int32_t Selected = 0;
};

struct TWellWindowsHooks {
    std::function<TPlateCycleChoice()> Cycles;
    std::function<void(TPageIndex page)> SetActivePage;
    // Run before the well-scan window shows (it prints with the print run's header and footer).
    std::function<void()> BeforeWellScan;
    // The spectrum chart whose curves "Add Wavelength" searches; nil: the dialog's min/max fall back to the
    // middle of the range.
    std::function<ISpectrumCurveController*()> SpectrumChart;
};

// What a double click on a well opened.
enum class TWellOpened { Nothing, Details, WellScan, SignalPage, SpectrumPage };

class TWellWindows {
public:
    // Sets the details window's run hook and gives the calculation commands the one statistics dialog; both are
    // taken back at the end.
    TWellWindows(TMainController& main, IPlateViewController& plate, TWellWindowsHooks hooks);
    ~TWellWindows();
    TWellWindows(const TWellWindows&) = delete;
    TWellWindows& operator=(const TWellWindows&) = delete;

    // The current run's injector use, measurement type and advanced mode.
    static TWellDetailsRun CurrentRun();

    // A double click on the plate's well (rows and columns from 1), with a ready chain and a well of defined
    // content there.
    TWellOpened WellDoubleClicked(int32_t row, int32_t col);
    // "Well &Details...": the details window of the last selected well; false without one.
    bool ShowDetailsOfSelectedWell();
    // "&Well Scanning Data...": the well-scan window of the last selected well, in well-scan display; false
    // without one.
    bool ShowWellScanOfSelectedWell();
    // The well commands after a selection, a display mode or a page changed: "&Well Scanning Data..." shows for
    // well-scanning runs only.
    void UpdateWellCommands(TCommandStates& commands, bool platePageActive) const;

    // The threshold dialog's OK: the thresholds hold for every scanned well of the current run; the open well-scan
    // window and the plate follow, the raw data is calculated again.
    void WellThresholdsChanged(const TWellScanThresholds& thresholds);
    // The border dialog's change: the used diameter of the current run's scanned wells.
    void WellBorderChanged(double diameter);

    // "Add Wavelength" of the spectrum page: the dialog over the spectra's range (the crosshair's wavelength
    // proposed while it is on); its minimum and maximum choices search the chart's selected curve in view, the
    // existing chromatics skipped. Each wavelength becomes a chromatic of the raw data, the run's tree is built
    // again and the wavelength lines renewed. True when one was added.
    bool AddWavelengthClick();
    // "&Remove Wavelength" on a line: asks, then the raw data drop that chromatic (only when one item holds it);
    // the tree and the spectrum chart are built again. True when removed.
    bool RemoveWavelengthClick(double wavelength);

    IWellStatDialog* StatDialog() const { return m_statDialog.get(); }

private:
    bool ShowDetails(int32_t row, int32_t col);

    TMainController& m_main;
    IPlateViewController& m_plate;
    TWellWindowsHooks m_hooks;
    std::unique_ptr<IWellStatDialog> m_statDialog;
};

} // namespace kivo
