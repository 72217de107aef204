#pragma once
// The texts of the well details window, built headless: the layout group's lines, the injection rows with their
// time units and the data lines with the plate cells' texts and colours. TFWellDetailsWindow only places them.

#include "core/Enumerations.h"
#include "views/ViewContracts.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <vector>

namespace kivo {

class TPlate;
class TRows;
class TWell;

// What the window needs of the current run besides the plate.
struct TWellDetailsRun {
    bool UsesInjectors = true;
    TMessTypID MessType = MESSID_UNDEF;
    bool AdvancedMode = false;
};

struct TWellDetailsLayout {
    QString WellName; // with " (not used)" for a switched-off well
    bool ShowGroup = false; // the plate has more than one group
    QString Group;
    QString SampleId; // trimmed; empty: no line
    QString Content;
    QString Concentration; // empty: no line
    QString Dilution; // empty: no line
};

struct TWellDetailsDataLine {
    QString Title;
    QString Value;
    quint32 Color = 0xFFFFFF; // $FFFFFF: transparent with black text
    quint32 TextColor = 0;
};

struct TWellDetailsText {
    QString Caption;
    TWellDetailsLayout Layout;
    // One row of six cells per injection with volume above 0; no rows: the group is hidden.
    std::vector<QStringList> Injections;
    QString CycleTitle; // empty for a single cycle
    QString CycleValue;
    std::vector<TWellDetailsDataLine> Data;

    static TWellDetailsText Build(const TWell& well, const TPlate* plate, const TRows* rows,
        IPlateDataSource* dataSource, int32_t cycleCount, int32_t cycleIndex, const TWellDetailsRun& run);
};

// The injection grid's header row and column widths.
QStringList WellDetailsInjectionHeader();
inline constexpr int32_t WellDetailsInjectionWidths[] = {62, 64, 80, 70, 75, 36};

// The layout group's lines; the plate gives the group count and the number formats.
struct TLayoutGroupController {
    static TWellDetailsLayout Build(const TWell& well, const TPlate* plate);
};
// The injection group's rows; seconds are shown in the unit ChooseTimeUnit picks.
struct TInjectionGroupController {
    static std::vector<QStringList> Build(const TWell& well, const TPlate* plate, const TWellDetailsRun& run);
};
// The data group's cycle line and data lines (TWellDetailsText::Build fills them through it).
struct TDataGroupController {
    static void Build(TWellDetailsText& text, const TWell& well, const TRows* rows, IPlateDataSource* dataSource,
        int32_t cycleCount, int32_t cycleIndex);
};

// The run's details window as the main window opens it, set at start-up; the views factory shows it.
struct TWellDetailsRunHook {
    std::function<TWellDetailsRun()> Get;
};
TWellDetailsRunHook& WellDetailsRunHook();

} // namespace kivo
