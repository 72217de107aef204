/*
 * Each command to the window is logged as a short line, and where the line cannot carry the whole
 * argument, the latest value is also kept in a field. Queries are answered from Page and
 * PlateVisible, which only the test changes. The info panel is one object handed out by reference,
 * so its text is read from Panel and not from Calls.
 */
#pragma once
// The window side of the view refresh, one line per call; the process info panel collects plain text.

#include "app/mainwindow/pages/ViewRefresh.h"
#include "core/settings/DisplayInfo.h"

#include <QStringList>

#include <optional>

namespace kivo::test {

class RecordingViewRefreshWindow : public IViewRefreshWindow {
public:
    QStringList Calls;
    TPageIndex Page = TPageIndex::Plate;
    bool PlateVisible = true;
    TSpectrumSelection PlateSpectrum;
    TSpectrumSelection TableSpectrum;
    TViewModeButtons Buttons;
    TTextInfo Panel;

    TPageIndex ActivePage() const override { return Page; }
    bool PlatePageVisible() const override { return PlateVisible; }
    // PlateVisible is left alone, whichever page is named. Page value 2 made visible gives "tab 2
    // shown".
    void SetChartPageVisible(TPageIndex page, bool visible) override
    {
        Calls << QStringLiteral("tab %1 %2").arg(int(page)).arg(visible ? "shown" : "hidden");
    }
    void SetInjectionMarkersVisible(bool visible) override
    {
        Calls << QStringLiteral("markers %1").arg(visible ? "shown" : "hidden");
    }
    void UpdateStandardsPageVisibility() override { Calls << QStringLiteral("standards tab"); }
    void UpdateEnzymeKineticPageVisibility() override { Calls << QStringLiteral("enzyme tab"); }
    // Only the presence of a chain is recorded, not which run it belongs to.
    void FillIntervalSelection(TProcessChain* chain) override
    {
        Calls << (chain ? QStringLiteral("intervals") : QStringLiteral("intervals none"));
    }
    // The line tells the plate box's visibility only; the table's has to be read from
    // TableSpectrum.
    void ShowSpectrumSelections(const TSpectrumSelection& plate, const TSpectrumSelection& table) override
    {
        PlateSpectrum = plate;
        TableSpectrum = table;
        Calls << QStringLiteral("spectrum boxes %1").arg(plate.Visible ? "plate shown" : "plate hidden");
    }
    // The line shows just that the call came and when; the button states are in Buttons, as last
    // given.
    void ShowViewModeButtons(const TViewModeButtons& buttons) override
    {
        Buttons = buttons;
        Calls << QStringLiteral("mode buttons");
    }
    // Columns come first: 12 columns by 8 rows give "grid 12x8".
    void SetPlateGridSize(int32_t columns, int32_t rows) override
    {
        Calls << QStringLiteral("grid %1x%2").arg(columns).arg(rows);
    }
    void BuildLegend(TPageIndex page) override { Calls << QStringLiteral("legend %1").arg(int(page)); }
    void SetWellScanMode(TPageIndex page) override { Calls << QStringLiteral("well scan mode %1").arg(int(page)); }
    void ApplyZoom() override { Calls << QStringLiteral("zoom"); }
    // The same Panel is returned each time and is not cleared here; RepaintProcessInfo only leaves
    // a line.
    IDisplayInfo& ProcessInfoPanel() override { return Panel; }
    void RepaintProcessInfo() override { Calls << QStringLiteral("info"); }
    void StopNodeHint() override { Calls << QStringLiteral("hint stopped"); }
    void ShowAbsorbanceMode(TDisplaySettings mode) override { Calls << QStringLiteral("absorbance %1").arg(int(mode)); }
    // The decision is dropped and Page does not follow, so ActivePage still answers the earlier
    // page afterwards.
    void ApplyPageSwitch(TPageIndex page, const TPageSwitchDecision&) override
    {
        Calls << QStringLiteral("page %1").arg(int(page));
    }
    void UpdateWellCommands() override { Calls << QStringLiteral("well commands"); }
    void ClearWorkingArea() override { Calls << QStringLiteral("working area cleared"); }
};

} // namespace kivo::test
