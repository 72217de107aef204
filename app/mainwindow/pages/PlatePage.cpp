/*
 * Works out what the plate page offers in a given state and runs its Excel export. The mode,
 * control and caption functions turn the facts they are given into values and touch nothing else,
 * while UpdateWellCommands writes to the command states and ExportPlateToExcel drives the plate
 * controller. Nothing is kept between calls, so a caller has to ask again after the mode,
 * selection or run changes.
 */
#include "app/mainwindow/pages/PlatePage.h"

#include "app/CommandStates.h"

namespace kivo {

int32_t PlateHelpContext(TPlateViewMode mode, bool wellScanDisplay)
{
    switch (mode) {
    case TPlateViewMode::Curves:
        return 130;
    case TPlateViewMode::Colors:
        // The well scan flag counts in colour mode alone: Values with the flag set still answers
        // 100.
        return wellScanDisplay ? 150 : 120;
    case TPlateViewMode::Spectra:
        return 140;
    default:
        return 100;
    }
}

bool ColorSettingsEnabled(TPlateViewMode mode, bool platePageActive, bool readyChain)
{
    return readyChain && platePageActive && mode == TPlateViewMode::Colors;
}

TPlateModeControls PlateModeControls(const TPlateModeFacts& facts)
{
    TPlateModeControls c;
    const TPlateViewMode mode = facts.Mode;
    c.CycleVisible = facts.Intervals && mode != TPlateViewMode::Curves;
    // Must be set before CycleEnabled reads it. With intervals, a plain spectrum and all cycles
    // ticked, Colors outside a well scan shows this box and so disables the cycle box; Values
    // hides it, so the same tick has no effect there.
    c.AllCyclesVisible = facts.Intervals
        && ((mode == TPlateViewMode::Colors && !facts.WellScan) || mode == TPlateViewMode::Spectra)
        && facts.PlainSpectrum;
    // Ticked "All intervals" gives every cycle; otherwise a plain spectrum (or none) lets one be chosen.
    c.CycleEnabled = facts.Intervals && !(c.AllCyclesVisible && facts.AllCyclesTicked) && facts.PlainSpectrum;
    c.LegendInColumnVisible = !facts.WellScan;
    c.LegendInColumnEnabled = mode == TPlateViewMode::Values || mode == TPlateViewMode::Colors;
    c.LegendInColumnUnchecked = mode == TPlateViewMode::Spectra;
    c.LegendInColumnOn = c.LegendInColumnEnabled && !facts.WellScan;
    c.ExcelEnabled = mode == TPlateViewMode::Values || mode == TPlateViewMode::Colors;
    return c;
}

QStringList PlateExcelCaptions(const QStringList& cycleItems, const QString& cycleWord, bool wellScanDisplay)
{
    if (cycleItems.isEmpty())
        return {wellScanDisplay ? QStringLiteral("Well scanning") : QStringLiteral("End point")};
    QStringList captions;
    for (const QString& item : cycleItems) {
        // For the word "Cycle" and the item "3 (12 s )" this builds "Cycle 3 (12 s )", and the
        // replacement below closes the gap to "Cycle 3 (12 s)".
        QString caption = cycleWord + QLatin1Char(' ') + item;
        captions << caption.replace(QStringLiteral(" )"), QStringLiteral(")"));
    }
    return captions;
}

void UpdateWellCommands(TCommandStates& commands, const TWellCommandFacts& facts)
{
    using namespace PlateCommand;
    // Missing rows are added first, so that each SetEnabled below meets an existing row.
    for (const char* id : {ToggleWell, ToggleWellRibbon, WellStatistic, WellStatisticRibbon, WellScan, WellDetails})
        if (!commands.Contains(QLatin1String(id)))
            commands.Add(QLatin1String(id));
    const auto enable = [&commands](const char* id, bool on) { commands.SetEnabled(QLatin1String(id), on); };
    const bool any = facts.SelectedCells > 0;
    enable(ToggleWell, any && !facts.Signed);
    enable(ToggleWellRibbon, any && !facts.Signed);
    enable(WellScan, any && facts.WellScanDisplay);
    enable(WellDetails, any);
    // A statistic needs at least two wells; one selected cell enables just the toggle, details and
    // scan commands.
    const bool statistic = facts.SelectedCells > 1 && facts.RawDataHasData && !facts.Signed;
    enable(WellStatistic, statistic);
    enable(WellStatisticRibbon, statistic && facts.PlatePageActive);
}

bool ExportPlateToExcel(IPlateViewController& plate, const TPlateExportHooks& hooks, const QStringList& cycleItems,
    const QString& cycleWord, bool wellScanDisplay)
{
    if (!hooks.HeaderInfo)
        return false;
    const std::optional<TSpectrumHeaderInfo> header = hooks.HeaderInfo();
    if (!header)
        return false;
    if (hooks.SetHourglass)
        hooks.SetHourglass(true);
    // A missing count hook is treated like a wrong count: nothing is exported and the answer is
    // false.
    const bool one = hooks.SelectedNodeCount && hooks.SelectedNodeCount() == 1;
    if (one)
        plate.ExportToExcel(PlateExcelCaptions(cycleItems, cycleWord, wellScanDisplay), *header, wellScanDisplay,
            hooks.SelectedProcesses ? hooks.SelectedProcesses() : TProcessList {});
    if (hooks.SetHourglass)
        hooks.SetHourglass(false);
    return one;
}

} // namespace kivo
