#pragma once
// The "Standard Curve" page's chart: per checked standards calculation and displayed group the standards and the
// fitted curve, the pages of the fit results window, the EC/IC read-out and entry of dose-response fits; the page
// layout for the number of groups, the group selection (check boxes up to five groups, a check combo from six),
// the popup's fit-type items. The group points and curves go to the chart through IFitChartSink, which the widget
// layer lays over the standards controller.

#include "charts/ChartContracts.h"
#include "core/Enumerations.h"
#include "model/FitTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {

class IFitGroups;
class IFitParameterTable;
class IStandardsCurveController;
class TCurveData;
class TEvaluationData;
class TEvaluationProcess;
class TFitCalcProcess;
class TProcessChain;
class TSelectableTreeNode;
class TStandardsCalcProcess;
class TStdCurveData;

namespace StandardsPageText {
inline constexpr const char* NoSelection = "no standard calculation selected";
inline constexpr const char* AllGroups = "All Groups";
inline constexpr const char* AllGroupsShort = "All";
inline constexpr const char* StandardsCaption = "Standards";
inline constexpr const char* FitResultsCaption = "Standards Curve Fit Results";
} // namespace StandardsPageText

// From this many groups with results the selection is a check combo box.
inline constexpr int32_t MaxGroupCheckBoxes = 6;

// The standards of one group for the chart.
struct TGroupPointsRequest {
    TDArray X;
    TDArray Y;
    TDArray Errors;
    QStringList Names;
    TCellArrayArray Wells;
    QString GroupName;
    QString ChannelName;
    QString ChromaticName;
    int32_t ProcessID = -1;
    int32_t GroupIndex = 0;
    int32_t GroupCount = 1;
    bool XLog = false;
    bool YLog = false;
    uint8_t ValueKind = 0;
    QString UnitText;
    TMessTypID MessType = MESSID_UNDEF; // the run's measurement, which names the signal axis
    QString Title;
    QString YAxisTitle; // enzyme plots: the signal axis's title as it is
};
// The group's points as a standards or enzyme-kinetics process gives them, with the names and numbers the chart
// labels them by; false when the group has none.
template <class TProcess>
bool ReadGroupPoints(
    const TProcess& process, const QString& channel, const QString& chromatic, int group, TGroupPointsRequest& points)
{
    if (!process.GetGroupCurveData(
            channel, chromatic, group, points.X, points.Y, points.Names, points.Errors, points.GroupName, points.Wells)
        || points.X.empty())
        return false;
    points.ChannelName = channel;
    points.ChromaticName = chromatic;
    points.ProcessID = process.GetID();
    points.GroupIndex = group;
    points.GroupCount = process.GetGroupCount();
    return true;
}
// The fitted curve (or a marker line) of a group.
struct TGroupCurveRequest {
    TDArray X;
    TDArray Y;
    quint32 Color = 0;
    bool Marker = false;
    std::unique_ptr<TCurveData> Data; // the chart keeps it with the curve
    int32_t ProcessID = -1;
    int32_t GroupCount = 1;
    QString Title;
};
class IFitChartSink {
public:
    virtual ~IFitChartSink() = default;
    // The colour of the group's data curve.
    virtual quint32 AddGroupPoints(IStandardsCurveController* chart, const TGroupPointsRequest& request) = 0;
    // Nil when nothing was added.
    virtual TChartSeries* AddGroupCurve(IStandardsCurveController* chart, TGroupCurveRequest request) = 0;
};

// ---- layout and group selection (shared with the enzyme-kinetic page)
struct TFitPageGeometry {
    bool GroupSelection = false; // scroll box and its label shown
    int32_t ChartTop = 90;
    int32_t ChartHeight = 0;
    int32_t ChartWidth = 0;
    int32_t ButtonsTop = 60;
    int32_t CheckBoxesTop = 62;
    int32_t ResultsLeft = 0;
    friend bool operator==(const TFitPageGeometry&, const TFitPageGeometry&) = default;
};
TFitPageGeometry LayoutFitPage(int32_t groupsWithResults, int32_t pageWidth, int32_t pageHeight);

struct TGroupCheckBox {
    int32_t GroupIndex = 0;
    QString Caption;
    bool Checked = false;
    int32_t Left = 0;
    int32_t Top = 0;
};
struct TGroupSelection {
    bool Combo = false; // else check boxes
    QStringList Items; // combo: "All Groups", then "Group " + name
    QStringList ShortTexts; // combo: "All", then the names
    std::vector<bool> Checked;
    std::vector<int32_t> ItemGroups; // combo: the group of each item after the first
    std::vector<TGroupCheckBox> Boxes;
    bool SelectButtonsVisible() const { return !Combo; }
};
// scrollWidth: the width of the scroll box the check boxes go into.
TGroupSelection BuildGroupSelection(const IFitGroups& groups, int32_t scrollWidth);

// The check combos' first item ("All ...") is exclusive: checking it unchecks the others, checking another
// unchecks it.
void ApplyExclusiveFirstItem(std::vector<bool>& checks, int clicked);

// ---- EC/IC
// The percentage at y between Bottom and Top (logarithms of all three on a logarithmic signal axis); none when
// Top equals Bottom or a value is NaN.
std::optional<double> EcIcPercent(double top, double bottom, double y, bool logAxis);
// The signal of an entered percentage, used as entered.
double EcIcLevel(double percent, double top, double bottom, bool logAxis);
// The curve's EC/IC read-out applies: a dose-response fit with Top and Bottom.
bool EcIcAvailable(const TStdCurveData* curve, TFitType fitType);

// The x range of the fitted curve: 0.5 x first to 1.5 x last standard for dose-response and the polynomials,
// else the axis range.
void FitCurveRange(TFitType fitType, const TDArray& x, double& minimum, double& maximum);

// EC50, "Top" and "Bottom" of a fit parameter table (NaN when missing).
void ReadStdCurveParameters(const IFitParameterTable* table, TStdCurveData& curve);

// The popup's fit-type radio items: caption, tag (index + 2), checked.
struct TFitTypeItem {
    QString Caption;
    int32_t Tag = 0;
    bool Checked = false;
};
// Checked: the item whose fitter name is the process's.
std::vector<TFitTypeItem> FitTypeItems(const TFitTypesArray& available, const QString& processFitName);

// "&Don' t Use this Standard for Calculation": a point under the mouse and a run that is not signed.
inline bool DeselectStandardEnabled(bool pointUnderMouse, bool signedRun)
{
    return pointUnderMouse && !signedRun;
}

struct TFitFillResult {
    bool Ran = false;
    bool HasSeries = false;
    bool EcIcVisible = false; // some group had an EC50
    int32_t Curves = 0;
    TFitPageGeometry Layout;
    std::optional<TGroupSelection> Selection; // when the page was laid out with a selection
    bool Refilled = false; // the chart was emptied (and maybe filled again): the page's controls follow
};

// A curve chosen on the standards chart or an enzyme plot: a fitted curve's node (else its process's node) or an
// evaluation data item's node is focused in the workflow tree; then the process description follows.
struct TFitCurveSelectionHooks {
    std::function<void(TSelectableTreeNode* node)> FocusNode;
    std::function<void(const TEvaluationProcess* process)> FocusProcess;
    std::function<void(const TEvaluationData* data)> FocusData;
    std::function<void()> ShowProcessInfo;
};
void StandardCurveSelected(const TSelectedCurveData& selected, const TFitCurveSelectionHooks& hooks);

// The fill of the standards chart.
// The fit results window's pages as a fit chart's refill collects them: one page per process, added when the next
// process starts or at Flush.
class TFitPageCollector {
public:
    TFitPageCollector(IFitResultsWindow* window, bool severalGroups)
        : m_window(window)
        , m_severalGroups(severalGroups)
    { }
    // The process's page, unless it is the one being collected; the caption is asked only for a new page.
    void Begin(const TEvaluationProcess* process, const std::function<QString(const TEvaluationProcess*)>& caption);
    void Add(const TGuiFitResults& record) { m_results.push_back(record); }
    void Flush();

private:
    IFitResultsWindow* m_window;
    bool m_severalGroups;
    const TEvaluationProcess* m_process = nullptr;
    QString m_caption;
    TGuiFitResArray m_results;
};

class TStandardCurveComposer {
public:
    TStandardCurveComposer(IFitChartSink& sink, std::function<IStandardsCurveController*()> controller);

    bool* TreeEventsLocked = nullptr;
    std::function<bool()> PageActive;
    std::function<TProcessChain*()> Chain;
    // The processes of the checked data nodes.
    std::function<std::vector<TEvaluationProcess*>()> CheckedProcesses;
    std::function<IFitResultsWindow*()> ResultsWindow;
    std::function<void()> SyncTreeMode;
    std::function<QString(const TEvaluationProcess*)> ProcessCaption;
    int32_t PageWidth = 800;
    int32_t PageHeight = 600;
    int32_t ScrollWidth = 400;
    // After each refill that emptied the chart.
    std::function<void(const TFitFillResult&)> Filled;

    TFitFillResult ShowStandardCurves(bool force);

private:
    // What the groups of one standards calculation share.
    struct TStandardsPass {
        IStandardsCurveController* Chart = nullptr;
        TStandardsCalcProcess* Standards = nullptr;
        QString Channel;
        QString Chromatic;
        const TEvaluationData* Reference = nullptr; // the source's first data: the unit of the points
        TMessTypID MeasType = MESSID_UNDEF;
    };

    TFitFillResult Fill(bool force);
    void AddGroup(const TStandardsPass& pass, int group, TFitPageCollector& pages, TFitFillResult& result);

    IFitChartSink& m_sink;
    std::function<IStandardsCurveController*()> m_controller;
    bool m_ownLock = false;
};

} // namespace kivo
