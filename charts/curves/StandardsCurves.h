#pragma once
// The standard-curve charts below the widget line: the standards and fitted curves the main window hands in,
// whether a standard point is in use (its wells in the raw data of the ready chain) and switching it, the titles of the
// standards and their fitted curves, and the small rules that keep the axes where they were when a fitted curve or
// marker line is added.

#include "charts/AxisScale.h"
#include "charts/curves/CurveRecords.h"
#include "core/Enumerations.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace kivo {

class TEvaluationProcess;
class TProcessChain;
class TStdCurveData;

// The standards of one group as the main window hands them to BuildAxes.
struct TStandardPoints {
    TDArray X; // concentrations
    TDArray Y; // signals
    bool YLog = false;
    bool XLog = false;
    int32_t GroupCount = 1; // of the process
    int32_t GroupIndex = 0;
    TEvaluationData* Data = nullptr; // the points' data, not owned; may be nil
    QString GroupName;
    QString ChannelName;
    QString ChromaticName;
    int32_t ProcessID = -1;
    QString Title;
    QString UnitText; // the name of a value kind 16
    uint8_t ValueKind = 0;
    TMessTypID MessType = MESSID_UNDEF; // the run's measurement: the signal axis is named after it
    QString YAxisTitle; // given: the signal axis's title as it is (the enzyme plots)
    TCellArrayArray Wells; // per point
    QStringList PointLabels;
    TDArray Errors; // per point, for the error bars
};

// The fitted curve or a marker line of a group, for AddGroupCurve.
struct TGroupCurve {
    TDArray X;
    TDArray Y;
    quint32 Color = 0; // marker line only
    int32_t LabelLeft = 0; // marker line only: where its label sits next to its second point
    int32_t LabelTop = 0;
    bool Marker = false;
    std::unique_ptr<TStdCurveData> Data; // names process, chromatic, channel and group; owned by the curve
    int32_t GroupCount = 1;
    int32_t ProcessID = -1;
    QString Title;
};

// The current chain when it is ready; nil otherwise.
TProcessChain* ReadyStandardsChain();
// The process of that id in the ready chain; nil when none.
TEvaluationProcess* StandardsChainProcess(int32_t processId);
// A standard point is in use while one of its wells is used on the plate of the ready chain; every point is in use
// without a ready chain, none of a curve without wells; a point past the curve's wells is.
bool IsStandardPointActive(const TCurveRecord& rec, int32_t index);
// Excludes (or includes again) the point's wells in the raw data of the ready chain, whose observers recalculate.
void SetStandardPointActive(const TCurveRecord& rec, int32_t index, bool active);
// " " + title (+ " (" chromatic filter text ")" for a process of several data) (+ " for group: " + group) + " ".
QString StandardsCurveTitle(const QString& title, int32_t processId, const QString& chromatic, const QString& channel,
    const QString& group, int32_t groupCount);
// The full name of the process of that id; empty when there is none.
QString StandardsProcessName(int32_t processId);
// An axis title with its unit: the title up to " in ", then " in " and the unit when there is one.
QString AxisTitleWithUnit(const QString& title, const QString& unit);
// New standards on an axis that starts at zero turn it automatic when they lie on the other side of zero.
bool StandardsTurnAxisAutomatic(const TAxisScale& scale, double smallest, double largest);
// The automatic switches of from, the ends of scale.
void KeepAutomaticSwitches(TAxisScale& scale, const TAxisScale& from);
// A fitted curve's points in chart units: times the time factor; a single point gets the origin as a second one.
void GroupCurvePoints(TDArray& x, TDArray& y, double timeFactor);
// The labels of a marker line: its title at its second point, nothing at the others.
QStringList MarkerPointLabels(int count, const QString& title);

} // namespace kivo
