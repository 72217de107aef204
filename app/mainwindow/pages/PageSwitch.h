#pragma once
// Which working page may be shown and what the window's panels and ribbon do for it: the chart pages need data of
// their kind, and each sets the workflow tree's chart mode.

#include "output/WorkingPageIndex.h"

#include <cstdint>
#include <iterator>
#include <optional>

namespace kivo {

class TProcessChain;

// The pages' captions by index; the active page is stored by its caption.
inline constexpr const char* const WorkingPageCaptions[] = {"Microplate View", "Table View", "Signal Curve", "Spectrum",
    "Standard Curve", "Enzyme Kinetic Fit(s)", "Protocol Information", "21 CFR part 11", "Hidden Parameters"};
static_assert(std::size(WorkingPageCaptions) == PageCount);
inline const char* WorkingPageCaption(TPageIndex page)
{
    return WorkingPageCaptions[size_t(page)];
}

// What a page change depends on.
struct TPageSwitchFacts {
    bool WindowVisible = true;
    bool PagesVisible = true;
    bool KineticRun = false;
    bool HasSpectra = false;
    // The ready current chain holds a standards calculation.
    bool HasStandards = false;
    // The ready current chain yields its enzyme-kinetic equation information (chart 0 selected).
    bool HasEnzymeInfo = false;
    // The plate shows spectra (FViewMode 3): the tree's selection column stays hidden.
    bool SpectraMode = false;
    bool CurveModeEnabled = false; // the kinetic-curve button of the plate is enabled
};

// The panels and ribbon after an accepted change.
struct TPageSwitchDecision {
    bool Accepted = false;
    // The workflow tree's chart mode and option flag; none for pages without chart.
    std::optional<int32_t> ChartMode;
    bool SelectionColumnVisible = true;
    bool ZoomEditEnabled = false;
    bool ColorSettingsEnabled = true;
    // BVMode, BColMode, BSMode, BWSMode
    bool PlateModeItemsEnabled = false;
    bool CurveModeItemEnabled = false;
    bool ShowKmAndVmaxVisible = false;
    friend bool operator==(const TPageSwitchDecision&, const TPageSwitchDecision&) = default;
};

TPageSwitchDecision DecidePageSwitch(TPageIndex newPage, const TPageSwitchFacts& facts);

// The chain-dependent facts: standards of a ready chain. The rest comes from the program state and the window.
bool ChainHasStandards(const TProcessChain* chain);
// The "Enzyme Kinetic Fit(s)" tab shows while the ready chain holds an enzyme kinetics calculation.
bool ChainHasEnzymeKinetics(const TProcessChain* chain);

} // namespace kivo
