/*
 * Decides what a view refresh shows from values passed in, without touching the window. The cycle,
 * button and row functions only compute a result, while the spectrum one writes view state shared
 * with the rest of the program.
 */
#include "app/mainwindow/ViewRefresh.h"

#include "app/trees/WorkflowNodes.h"
#include "data/testruns/ViewNames.h"
#include "engine/EvaluationProcess.h"
#include "model/EvaluationData.h"

#include <algorithm>

namespace kivo {

int32_t GetSelectedCycle(bool tablePage, const TCycleBoxState& table, const TCycleBoxState& plate, bool curveMode)
{
    if (tablePage) {
        if (!table.Visible || !table.PlainSpectrumOrData)
            return 0;
        // A disabled box means all cycles. An enabled one counts from 1, so chosen cycle 3 becomes
        // index 2 and no choice falls back to index 0.
        if (!table.Enabled)
            return -1;
        return table.ChosenCycle > 0 ? table.ChosenCycle - 1 : 0;
    }
    if ((!plate.Visible && !curveMode) || !plate.PlainSpectrumOrData)
        return 0;
    // Curve mode skips this branch even with an enabled box, because curves run over all cycles.
    if (plate.Enabled && !curveMode)
        return plate.ChosenCycle > 0 ? plate.ChosenCycle - 1 : 0;
    return -1;
}

TModeButtonTops ModeButtonTops(bool wellScanVisible, bool curvesVisible, bool spectraVisible)
{
    TModeButtonTops tops;
    // Visible buttons stack without gaps in steps of 42: all three give well scan 174, spectra
    // 216, curves 258. Curves and spectra alone give spectra 174, curves 216.
    const int visible = int(wellScanVisible) + int(curvesVisible) + int(spectraVisible);
    if (wellScanVisible)
        tops.WellScan = 174;
    if (visible == 1) {
        if (curvesVisible)
            tops.Curves = 174;
        if (spectraVisible)
            tops.Spectra = 174;
    } else if (visible == 2) {
        if (curvesVisible)
            tops.Curves = 216;
        if (spectraVisible)
            tops.Spectra = wellScanVisible ? 216 : 174;
    } else if (visible == 3) {
        tops.Spectra = 216;
        tops.Curves = 258;
    }
    return tops;
}

bool RowsHoldCycleData(const std::vector<IInfoObject*>& visibleRows)
{
    return std::any_of(visibleRows.begin(), visibleRows.end(), [](IInfoObject* row) {
        const auto* node = dynamic_cast<const TWorkflowNode*>(row);
        const TEvaluationDataList* list = node ? node->DataList() : nullptr;
        // Only the first data item is tested. Rows that are no workflow node, or have a missing or
        // empty list, do not count.
        return list && list->Count() > 0 && dynamic_cast<const TEvaluationCycleData*>(list->GetData(0));
    });
}

void SetSpectrumViewState(const TEvaluationProcess* rawData)
{
    BlankCorrectedSpectraAvailable = rawData && rawData->BlankCorrectedSpectra();
    SetViewStateFromProcess(rawData ? rawData->GetSpectrumKineticCalcCount() : 0);
}

} // namespace kivo
