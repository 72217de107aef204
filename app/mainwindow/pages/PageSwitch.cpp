/*
 * Decides from plain facts whether a working page may be shown and how panels and ribbon are set
 * for it. DecidePageSwitch changes nothing itself but returns a decision for the caller to apply;
 * the chain functions supply answers about a ready chain.
 */
#include "app/mainwindow/pages/PageSwitch.h"

#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"

namespace kivo {

TPageSwitchDecision DecidePageSwitch(TPageIndex newPage, const TPageSwitchFacts& facts)
{
    TPageSwitchDecision d;
    // A refusal leaves all other fields at their defaults, so Accepted has to be checked before
    // they are applied.
    if (!facts.WindowVisible || !facts.PagesVisible)
        return d;
    switch (newPage) {
    case TPageIndex::Signal:
        if (!facts.KineticRun)
            return d;
        d.ChartMode = 0;
        break;
    case TPageIndex::Spectrum:
        if (!facts.HasSpectra)
            return d;
        d.ChartMode = 3;
        break;
    case TPageIndex::Standards:
        if (!facts.HasStandards)
            return d;
        d.ChartMode = 1;
        break;
    case TPageIndex::Enzyme:
        if (!facts.HasEnzymeInfo)
            return d;
        d.ChartMode = 4;
        break;
    default:
        break;
    }
    d.Accepted = true;
    // Tests whether a mode is present, not its value: the signal curve has mode 0 and must still
    // be treated as a chart page.
    if (d.ChartMode) {
        d.SelectionColumnVisible = false;
        d.ColorSettingsEnabled = false;
        d.ZoomEditEnabled = false;
    } else {
        d.SelectionColumnVisible = !facts.SpectraMode;
        d.ZoomEditEnabled = newPage == TPageIndex::Plate;
    }
    d.PlateModeItemsEnabled = newPage == TPageIndex::Plate;
    d.CurveModeItemEnabled = newPage == TPageIndex::Plate && facts.CurveModeEnabled;
    d.ShowKmAndVmaxVisible = newPage == TPageIndex::Enzyme;
    return d;
}

bool ChainHasStandards(const TProcessChain* chain)
{
    return chain && chain->IsReady() && chain->FindStandardsProcesses(false, false, nullptr);
}

bool ChainHasEnzymeKinetics(const TProcessChain* chain)
{
    if (!chain || !chain->IsReady())
        return false;
    for (int i = 0; i < chain->GetProcessCount(); ++i)
        if (chain->GetProcessByIndex(i)->GetProcessType() == tpEnzymKinetic)
            return true;
    return false;
}

} // namespace kivo
