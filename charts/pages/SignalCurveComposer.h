#pragma once
// The "Signal Curve" page's chart: for every checked data node and every checked well one curve of the node's
// values over time, the threshold and maximum-slope lines of the chain's kinetic calculations on the time grid of
// the first drawn curve, the injection markers and the chain's ranges as ribbons; the range commands' states.
// The rows come through ISignalCurveSource (the tree of data nodes and the checked wells in the program, a
// scripted source in tests); the chart is reached through its contract.

#include "charts/ChartContracts.h"
#include "views/ValueContainer.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {

class IChartPageTree;
class TDataGroup;
class TEvaluationProcess;
class TProcessChain;
class TRangeList;

namespace SignalPageText {
inline constexpr const char* ProgressTitle = "Display signal curves...";
inline constexpr const char* ProgressText = "Adding signal curves to chart - please wait";
inline constexpr const char* NoSelection = "no well or process selected";
inline constexpr const char* RangeUsed
    = "The range is used and can not be deleted!\rPlease close the associated process first!";
inline constexpr const char* RangeUsedCaption = "Deleting Range Error...";
} // namespace SignalPageText

// From this many well x node combinations on, a refill shows a progress box with Abort.
inline constexpr int32_t ChartProgressThreshold = 8;
// A refill shows its progress (and lets the window repaint) at most this often.
inline constexpr qint64 ProgressIntervalMs = 100;
// The colour a curve is added with when the controller chooses it.
inline constexpr quint32 ChartAutoColor = 0xFFFFFF;
// UnitId of temperature values and of seconds.
inline constexpr uint8_t TemperatureUnitId = 10;
inline constexpr uint8_t SecondsUnitId = 12;

// What a candidate's data group says about drawing it.
struct TCurveGroupInfo {
    const TDataGroup* Group = nullptr; // nil: no group found
    bool Temperature = false; // its data carry the temperature unit
    // Number format of a value class, single data present, first value used and valid.
    bool Drawable = true;
};

// A kinetic calculation's derived line over the time grid: a threshold level, or y = Slope * x + Intercept.
struct TKineticLine {
    bool Threshold = false;
    double Level = kNaN;
    double Slope = kNaN;
    double Intercept = kNaN;
    uint8_t UnitId = 0;
    TNumberFormatRec NumberFormat;
    TEvaluationData* Source = nullptr;
    QString Caption;
    quint32 Color = ChartAutoColor;
};

// One drawn group with the colour the controller gave its curve.
struct TDrawnGroup {
    const TDataGroup* Group = nullptr;
    quint32 Color = ChartAutoColor;
};
// Per collected node, its drawn groups.
using TDrawnGroups = std::vector<std::vector<TDrawnGroup>>;

struct TWellInjectionMarker {
    int32_t Pump = 1; // pump index + 1
    TNumberFormatRec VolumeFormat;
    int32_t Col = 0;
    int32_t Row = 0;
    double Volume = kNaN;
    double Duration = kNaN;
    double Time = kNaN;
};

// What identifies a curve's points without reading them: the list of values they come from (a number no other
// list had), the changes made to it since it was made, and how many points there are. List 0: not known.
struct TPointsStamp {
    uint64_t List = 0;
    uint64_t Changes = 0;
    size_t Count = 0;
    friend bool operator==(const TPointsStamp&, const TPointsStamp&) = default;
};

// One node's curve at a well: drawable when the node's line has two or more rows with a first value; the first
// value's caption and the curve record of the rows (never a fitted curve).
struct TNodeCurve {
    bool Drawable = false;
    QString Caption;
    TCurveValues Values;
    TPointsStamp Stamp; // from a source that can tell
};

class ISignalCurveSource {
public:
    virtual ~ISignalCurveSource() = default;
    // Collects the checked data nodes below the selected ones; returns the process of each (nil allowed).
    virtual std::vector<TEvaluationProcess*> CollectNodes() = 0;
    // The checked wells of the content filter tree, in its order.
    virtual TCellArray CheckedWells() = 0;
    // One line per collected node at the well; false when the rows could not be had.
    virtual bool ValuesForNodes(const TCell& well, TLines& lines) = 0;
    // One curve per collected node at the well, as BuildCurveValues reads the lines of ValuesForNodes (which this
    // default does); false when the rows could not be had.
    virtual bool CurvesForNodes(const TCell& well, std::vector<TNodeCurve>& curves);
    // The same curves without their points, each with the stamp of its points: what tells a chart that already
    // shows them that nothing changed. Empty when the source cannot tell (then the curves are read whole).
    virtual std::optional<bool> CurveHeadsForNodes(const TCell& well, std::vector<TNodeCurve>& curves)
    {
        (void)well;
        (void)curves;
        return std::nullopt;
    }
    virtual TCurveGroupInfo GroupOf(int nodeIndex, const TCell& well) = 0;
    // The chain's derived lines for the drawn groups (threshold levels and maximum slopes); y range of the drawn
    // curves for the caller's use.
    virtual std::vector<TKineticLine> KineticLines(const TDrawnGroups& drawn) = 0;
    virtual std::vector<TWellInjectionMarker> InjectionMarkers() = 0;
    // The current chain's ranges; nil without a ready chain.
    virtual TRangeList* Ranges() = 0;
};

// The fitted curve of a kinetic fit process, for BuildCurveValues.
using TFittedCurveGetter
    = std::function<bool(TEvaluationProcess* process, const TDataGroup* group, TDPairArray& points)>;

// The curve record of one node's rows: the first value's unit, format, row and source; one point per row (x the
// first value's time), or the fitted curve when the getter gives one.
TCurveValues BuildCurveValues(TEvaluationProcess* process, const TValueArray& rows, const TDataGroup* group,
    const TFittedCurveGetter& fitted = {});

// The derived line on the time grid: a threshold at its level everywhere; a slope line NaN (state 1) wherever it
// is not strictly inside (minY, maxY).
TCurveValues BuildKineticLineValues(
    const TKineticLine& line, const std::vector<double>& timeGrid, double minY, double maxY);

// The intercept of a maximum-slope line through the value at the time of the maximum slope; none for a NaN time.
std::optional<double> MaxSlopeIntercept(double slope, double time, double valueAtTime);

// The marker time of an injection: none for start cycle 0 or a volume that is not above 0; the cycle time of
// (start cycle - 1), plus the start time in plate mode.
std::optional<double> InjectionMarkerTime(
    int32_t startCycle, double volume, double cycleTime, bool plateMode, double startTime);

// The range commands of the page.
struct TRangeCommandStates {
    bool AddRange = false; // button and popup item
    bool ChangeRange = false;
    bool DeleteRange = false;
    bool ZoomRange = false;
    friend bool operator==(const TRangeCommandStates&, const TRangeCommandStates&) = default;
};
TRangeCommandStates RangeCommandStates(bool zoomMode, bool signedRun, bool activeRibbon, bool threeD);

struct TSignalFillResult {
    bool Ran = false; // false: locked or another page
    bool HasSeries = false;
    bool Aborted = false;
    int32_t Curves = 0;
    int32_t Lines = 0;
    int32_t Markers = 0;
};

class TSignalCurveComposer {
public:
    TSignalCurveComposer(ISignalCurveSource& source, std::function<ISignalCurveController*()> controller);
    ~TSignalCurveComposer();
    TSignalCurveComposer(const TSignalCurveComposer&) = delete;
    TSignalCurveComposer& operator=(const TSignalCurveComposer&) = delete;

    // The window's update lock (shared with the other refills); nil: a lock of our own.
    bool* TreeEventsLocked = nullptr;
    std::function<bool()> PageActive; // the signal page is the active one
    std::function<void()> ProcessEvents;
    std::function<void()> SyncTreeMode;
    std::function<void(bool busy)> SetPagesBusy; // the working page control disabled while adding
    TFittedCurveGetter FittedCurve;
    // A refill ran: the page's controls follow it (its empty text, its buttons).
    std::function<void(const TSignalFillResult&)> Filled;
    // The curves are added and the chart not yet shown: the page sets its empty text aside first, so that the chart
    // is laid out and drawn once, at its final size.
    std::function<void(bool hasSeries)> SeriesKnown;

    // Refills the chart; unforced only while the page is active. An unforced refill that would draw exactly what
    // the chart shows from the last refill (the same curves, points, titles, derived lines and markers) keeps the
    // chart's curves and only brings its ranges up to date.
    TSignalFillResult ShowSignalCurves(bool force);
    // The next refill draws anew.
    void Invalidate();

    // The time grid of the derived lines of the last refill.
    const std::vector<double>& TimeGrid() const { return m_timeGrid; }

private:
    struct TPlan;
    struct TRefill;

    void ShowProgress(TRefill& run);
    // heads: the curves' heads and stamps only; false when the source cannot give them.
    bool CollectCurves(TRefill& run, const std::vector<TEvaluationProcess*>& processes, const TCellArray& wells,
        TSignalFillResult& result, bool heads);
    bool SameHeadsAsDrawn(TRefill& run, const std::vector<TEvaluationProcess*>& processes, const TCellArray& wells);
    bool CanKeepDrawn(TRefill& run, bool force, TRangeList* ranges, const TSignalFillResult& result, bool sameHeads);
    void DrawPlan(TRefill& run, size_t nodeCount, TRangeList* ranges, bool active, TSignalFillResult& result);
    void AddKineticLines(TRefill& run, double minY, double maxY, TSignalFillResult& result);
    void FinishRefill(TRefill& run, TRangeList* ranges, bool reuse, TSignalFillResult& result);

    ISignalCurveSource& m_source;
    std::function<ISignalCurveController*()> m_controller;
    bool m_ownLock = false;
    std::vector<double> m_timeGrid;
    // What the last refill drew, with the controller it drew on; nil when the chart is to be drawn anew.
    std::unique_ptr<TPlan> m_drawn;
    ISignalCurveController* m_drawnOn = nullptr;
};

// The tree's checked data nodes and the checked wells as the signal page's source, with the derived lines and
// markers of the current chain.
std::unique_ptr<ISignalCurveSource> CreateSignalCurveSource(std::unique_ptr<IChartPageTree> tree,
    std::function<TCellArray()> checkedWells, std::function<TProcessChain*()> chain);

} // namespace kivo
