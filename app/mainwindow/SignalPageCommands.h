#pragma once
// The signal page's commands and the signal chart's callbacks into the main window: new, changed, deleted and
// zoomed ranges (refused on a signed run), a selected curve shown in the trees and the process information, the
// crosshair's read-outs and the axis scaling reported back.

#include "charts/ChartContracts.h"

#include <functional>

namespace kivo {

class TContentFilterTreeController;
class TEvaluationData;
class TProcessChain;
class TWorkflowGUIController;

// What the page shows of the chart's callbacks; any may be nil.
struct TSignalPageHooks {
    std::function<void(double x, double y)> CrosshairMoved;
    // The axis titles changed (a curve on another axis was selected): the crosshair's captions.
    std::function<void()> CaptionsChanged;
    // The chart's comments changed: "Insert Comment" follows the count.
    std::function<void()> CommentsChanged;
    // The scaling of an axis changed: the ribbon's axis group shows it again.
    std::function<void()> AxisChanged;
};

struct TSignalPageParts {
    ISignalCurveController* Chart = nullptr;
    TWorkflowGUIController* Workflow = nullptr;
    TContentFilterTreeController* ContentFilter = nullptr;
    std::function<TProcessChain*()> Chain;
    std::function<void()> ShowProcessInfo;
    // The window's update lock: read-outs stay while it is set.
    const bool* Locked = nullptr;
    // The chart of the active page, for the axis scaling callback.
    std::function<ICurvePlotController*()> ActiveChart;
};

class TSignalPageCommands {
public:
    // Installs the chart's callbacks.
    explicit TSignalPageCommands(TSignalPageParts parts);
    // The chart's callbacks go with it.
    ~TSignalPageCommands();
    TSignalPageCommands(const TSignalPageCommands&) = delete;
    TSignalPageCommands& operator=(const TSignalPageCommands&) = delete;

    TSignalPageHooks Hooks;

    // The run's signature blocks every range command.
    bool Signed() const;
    // A range over all cycles, its ribbon the active one; false without a chain or on a signed run.
    bool AddRange();
    // The kinetic range dialog of the current chain.
    bool ChangeRange();
    // The active ribbon's range goes unless a process uses it (then a box says so); false when nothing went.
    bool DeleteActiveRange();
    void ZoomActiveRange();
    // The chart's curve-selected callback: the data's node focused, its wells selected, the information shown.
    void CurveSelected(const TEvaluationData* data, const TCellArray& wells);

private:
    TSignalPageParts m_parts;
};

} // namespace kivo
