#pragma once
// The standard-curve charts below the widget line: whether a standard point is in use (its wells in the raw data
// of the ready chain) and switching it, the titles of the standards and their fitted curves, and the small rules
// that keep the axes where they were when a fitted curve or marker line is added.

#include "charts/AxisScale.h"
#include "charts/curves/CurveRecords.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kivo {

class TEvaluationProcess;
class TProcessChain;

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
