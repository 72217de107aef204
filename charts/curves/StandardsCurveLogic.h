#pragma once
// The state of the standard-curve and enzyme-kinetic charts that needs no widget (TStandardsCurveLogic): the index of
// the shown standards by process, chromatic, channel and group, the pairs of fitted (or marker) curve and its data
// curve with the fits they own, the clicked standard, what a process or the crosshair selects, the concentration
// axis' texts and the settings names the axes and series register under. It works on the curves of the chart's
// logic and its series port, so it runs without a chart.

#include "charts/ChartContracts.h"
#include "charts/curves/CurveRecords.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kivo {

class TAxisReference;
class TChartCurveLogic;
class TChartSeries;
class TEvaluationData;
class TEvaluationProcess;
class TStdCurveData;

// The chart's settings scope: the standards chart registers under its prefix; an enzyme-kinetic chart under its
// title besides, its series under its component name.
struct TStandardsSettingsScope {
    QString Prefix;
    bool Saturation = false;
    QString ChartTitle;
    QString ChartName;
};

class TStandardsCurveLogic {
public:
    explicit TStandardsCurveLogic(TChartCurveLogic& chart);
    virtual ~TStandardsCurveLogic();
    TStandardsCurveLogic(const TStandardsCurveLogic&) = delete;
    TStandardsCurveLogic& operator=(const TStandardsCurveLogic&) = delete;

    // The group of standards shown for process, chromatic, channel and group; nil when none.
    const TCurveRecordGroup* FindCurveRecordGroup(
        int32_t processId, const QString& chromatic, const QString& channel, const QString& group) const;
    // Files the data curve of that index under its process, chromatic, channel and group.
    void AddToIndex(
        int32_t processId, const QString& chromatic, const QString& channel, const QString& group, int32_t index);
    // The fitted or marker curve of a data curve; the fit goes with the curves.
    void AddFit(int32_t curve, int32_t dataCurve, std::unique_ptr<TStdCurveData> fit);
    // The data curve of a curve: itself for a data curve, through the fit pairs for the others; -1 none.
    int32_t DataCurve(int32_t index) const;

    // The clicked curve and, for a click on a point of a data curve drawn as points only, the point (else -1).
    void StandardsPointClick(TChartSeries* series, int32_t pointIndex);
    // The fitted curve of the process for the data's chromatic and channel, else the last curve of the data; -1 none.
    int32_t ProcessCurveIndex(const TEvaluationData* data, const TEvaluationProcess* process) const;
    // A fitted curve or marker line answers with its fit, a data curve with its data; nothing else.
    TSelectedCurveData SelectedCurveData() const;
    // Where the crosshair goes for a value on the axis (horizontal: x) when it is locked to the standards: their
    // nearest point, on the selected fitted curve at that point's x (or y); false when there is none.
    bool CrosshairTarget(bool horizontal, double value, const std::function<double(int32_t, double)>& yAtX,
        const std::function<double(int32_t, double)>& xAtY, double& x, double& y) const;

    // The logarithmic states of the concentration axis and of the signal axis (nil: none); false without both.
    bool LogScales(const TAxisReference* signal, bool& xLog, bool& yLog) const;
    // Switches an axis' scale; when it changed, the axis is rebuilt through the callback, which may ask for the
    // other state.
    void SwitchLogScale(TAxisReference* axis, bool log) const;
    // The concentrations shown; false without the axis or when the range is empty.
    bool ConcentrationRange(double& minimum, double& maximum) const;

    // Before the curves go: they own no data and name no wells any more; index, pairs and click are forgotten.
    void ForgetStandards();
    // After the curves went: the fits they drew.
    void DropFits();

    TStandardsIndex Concentrations;
    std::vector<std::pair<int32_t, int32_t>> FitPairs; // (fitted or marker curve, its data curve)
    QString Prefix = QStringLiteral("StandardsCurve");
    int32_t ClickedCurve = -1;
    int32_t ClickedPoint = -1;

private:
    TChartCurveLogic& m_chart;
    std::vector<std::unique_ptr<TStdCurveData>> m_fitData; // one per fit pair
};

// The concentration axis of a standards chart without its unit: "Concentrations" in the concentration format.
void InitConcentrationAxis(TAxisReference& axis, const QString& unit);
// The concentration axis of an enzyme-kinetic chart: titled with the name of its value.
void InitNamedConcentrationAxis(TAxisReference& axis, const QString& name);

// The chart settings of the axes and series of a standards chart; nothing without a registry, axis or series.
void RegisterStandardsAxisSettings(const TStandardsSettingsScope& scope, TAxisReference* axis, bool isXAxis);
void UnregisterStandardsAxisSettings(const TStandardsSettingsScope& scope, TAxisReference* axis, bool isXAxis);
// A series by its title (trimmed) under its process (the process id of its tag).
void RegisterStandardsSeriesSettings(
    const TStandardsSettingsScope& scope, TChartSeries* series, const QString& title, int32_t processId);
void UnregisterStandardsSeriesSettings(
    const TStandardsSettingsScope& scope, TChartSeries* series, const QString& title, int32_t processId);

} // namespace kivo
