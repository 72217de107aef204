#pragma once
// The display controls shared by the plate and table pages: the plate zoom (buttons, edit, ribbon edit, whole
// plate), the cycle and interval boxes, the channel box of well-scanning runs, the absorbance unit's ribbon
// state and the header information of exports.

#include "core/Enumerations.h"
#include "output/HeaderInfo.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kivo {

class IPlateViewController;
class TProcessChain;
class TRows;

// The zoom controls as the window shows them.
struct TZoomState {
    int32_t Percent = 100; // FZoomPercent
    int32_t EditValue = 100; // EZoomValue
    QString RibbonText = QStringLiteral("100%"); // BMZoomValue
    bool ZoomInEnabled = true;
    bool ZoomOutEnabled = false;
    bool WholePlateEnabled = false;
    friend bool operator==(const TZoomState&, const TZoomState&) = default;
};

enum class TZoomSender { Page, Edit, WholePlate, Ribbon };

struct TZoomHooks {
    std::function<bool()> RunOpen;
    std::function<bool()> PlatePageVisible;
    std::function<void()> Beep;
    // The page is hidden while the controller zooms.
    std::function<void(bool visible)> SetPageVisible;
    std::function<void()> BuildPlateLegend;
};

class TZoomControls {
public:
    static constexpr int32_t MinEntry = 100;
    static constexpr int32_t MaxEntry = 3999;

    TZoomControls(IPlateViewController& plate, TZoomHooks hooks);

    void ZoomIn();
    void ZoomOut();
    // The zoom wanted is the edit's value; a page resize zooms again even when the percentage holds.
    void ZoomValueChange(TZoomSender sender);
    // Enter in the ribbon edit.
    void RibbonEntered(const QString& text);
    void EditChanged(int32_t value);
    // "Display legend in first column".
    void LegendInColumnClicked(bool checked);

    const TZoomState& State() const { return m_state; }

private:
    void ShowPercent(int32_t percent);

    IPlateViewController& m_plate;
    TZoomHooks m_hooks;
    TZoomState m_state;
};

// The cycle boxes of plate and table, and the spectrum page's interval check box.
struct TIntervalBoxes {
    QStringList Cycles; // MCycleEdit and TCycleEdit: "n (time unit)"
    int32_t PlateIndex = -1;
    int32_t TableIndex = -1;
    QStringList SpectrumIntervals; // CBSInterval: "All <CycleWord>s" then the cycles
    std::vector<bool> SpectrumChecks;
    QString CycleCaption; // MCycle, TLCycle, LSInterval
    QString AllCyclesCaption; // MAllCycles and the first interval group
    QString IntervalGroupEmptyText;
    QString SpectrumEmptyText;
};

// TKivoForm.FillIntervalSelection over the run's cycle time texts (one per cycle, e.g. "10.0 s"); answers
// whether intervals are available. A kept index past the new cycles goes back to the first item; after a rebuild
// of the spectrum box with nothing checked, interval 1 is checked.
bool FillIntervalSelection(
    TIntervalBoxes& boxes, bool kineticRun, const QStringList& cycleTimes, const QString& cycleWord);

// The table's interval-group box: the first item (every interval) and the others exclude each other; a click
// toggles the item and, when it became checked, unchecks the other side. F2 clears every check.
void IntervalGroupItemClicked(std::vector<bool>& checks, int32_t item);
void ClearIntervalGroups(std::vector<bool>& checks);

// A legend entry dragged onto another moves its display row there; dropped on its own row or outside the rows
// nothing changes. Answers whether the rows changed (then legend and views are refreshed).
bool LegendRowDropped(TRows& rows, int32_t from, int32_t to);

// One channel-chromatic entry of a well-scanning chain.
struct TChannelChromatic {
    int32_t ChannelIndex = 0;
    QString ChannelName;
    int32_t ChromaticNumber = 0;
    QString FilterText;
    int32_t ChromaticsOfChannel = 1;
};
struct TChannelSelection {
    QString Label; // LCHSel
    int32_t Width = 120;
    QStringList Items;
    int32_t ItemIndex = -1;
};
// TKivoForm.FillChannelSelection.
TChannelSelection FillChannelSelection(bool polarisation, const std::vector<TChannelChromatic>& entries);
// "parallel", "perpendicular"; empty beyond.
QString PolarisationChannelName(int32_t channelIndex);

// The ribbon's absorbance unit button: caption and image.
struct TAbsorbanceModeView {
    QString Caption;
    int32_t Image = -1;
    bool MOD = false, OD = false, Trans = false;
    friend bool operator==(const TAbsorbanceModeView&, const TAbsorbanceModeView&) = default;
};
TAbsorbanceModeView ShowAbsorbanceMode(TDisplaySettings mode);
// The header's note on absorbance display; empty for other measurement types.
QString AbsorbanceDisplayNote(TMessTypID measType, TDisplaySettings mode);
// TKivoForm.GetHeaderInfo: the run's header for printing and exports; none without a ready chain. A spectrum
// table gets the spectrum header (its spectrum line is the table's to set).
std::optional<TSpectrumHeaderInfo> GetHeaderInfo(const TProcessChain* chain, TMessTypID measType);

} // namespace kivo
