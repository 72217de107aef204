#pragma once
// The plate page of the main window beyond the selection: the display modes and their help contexts, the well
// commands, the quadrant lines of large plates, the captions of the Excel export and the export itself.

#include "output/HeaderInfo.h"
#include "views/ViewContracts.h"
#include "views/plate/PlateGridLayout.h" // QuadrantLines, for the page

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kivo {

class TCommandStates;

// FViewMode
enum class TPlateViewMode : int32_t { Values = 0, Curves = 1, Colors = 2, Spectra = 3 };

// The page's help context: values 100, kinetic curves 130, colours 120, well scan 150, spectra 140.
int32_t PlateHelpContext(TPlateViewMode mode, bool wellScanDisplay);

// The colour settings command: offered on the plate page of a ready run in colour mode only.
bool ColorSettingsEnabled(TPlateViewMode mode, bool platePageActive, bool readyChain);

// The plate page's controls in a display mode (ChangeViewClick, UpdateIntervalControls, SetWellScanMode).
struct TPlateModeFacts {
    TPlateViewMode Mode = TPlateViewMode::Values;
    bool WellScan = false; // the well-scan pictures show
    bool Intervals = false; // the cycle box has items
    bool AllCyclesTicked = false;
    // The plate's spectrum box is hidden or shows "Spectrum" or "Spectrum blank corrected".
    bool PlainSpectrum = true;
};
struct TPlateModeControls {
    bool CycleVisible = false; // MCycle, MCycleEdit
    bool CycleEnabled = false;
    bool AllCyclesVisible = false; // MAllCycles
    bool LegendInColumnVisible = true; // CBLegendInCol
    bool LegendInColumnEnabled = true;
    bool LegendInColumnUnchecked = false; // spectra clear the check
    bool LegendInColumnOn = true; // the plate draws the legend column when checked
    bool ExcelEnabled = true; // MExcelExportButton
    friend bool operator==(const TPlateModeControls&, const TPlateModeControls&) = default;
};
TPlateModeControls PlateModeControls(const TPlateModeFacts& facts);

// The sheet captions of the plate's Excel export: one per cycle item, CycleWord + " " + the item; without cycles
// "Well scanning" or "End point".
QStringList PlateExcelCaptions(const QStringList& cycleItems, const QString& cycleWord, bool wellScanDisplay);

// The ids of the well commands in the command states.
namespace PlateCommand {
inline constexpr const char* ToggleWell = "BDelWell"; // popup "&Toggle Use Well(s) / Don't Use Well(s)"
inline constexpr const char* ToggleWellRibbon = "BToggleWell";
inline constexpr const char* WellStatistic = "BWellStatistic"; // popup "&Statistic over Selected Wells..."
inline constexpr const char* WellStatisticRibbon = "WellStatistic";
inline constexpr const char* WellScan = "BWellScan"; // "&Well Scanning Data..."
inline constexpr const char* WellDetails = "BWellDetails"; // "Well &Details..."
} // namespace PlateCommand

struct TWellCommandFacts {
    int32_t SelectedCells = 0;
    bool Signed = false; // TestRunSigned
    bool WellScanDisplay = false;
    bool RawDataHasData = false; // of a ready chain
    bool PlatePageActive = false;
};
// UpdateWellCommands; the rows are added when missing.
void UpdateWellCommands(TCommandStates& commands, const TWellCommandFacts& facts);

struct TPlateExportHooks {
    std::function<std::optional<TSpectrumHeaderInfo>()> HeaderInfo;
    std::function<int32_t()> SelectedNodeCount;
    std::function<TProcessList()> SelectedProcesses;
    std::function<void(bool on)> SetHourglass;
};
// The plate's Excel export: only with exactly one workflow node selected and a header. Answers whether it exported.
bool ExportPlateToExcel(IPlateViewController& plate, const TPlateExportHooks& hooks, const QStringList& cycleItems,
    const QString& cycleWord, bool wellScanDisplay);

} // namespace kivo
