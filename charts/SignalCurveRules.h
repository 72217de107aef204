#pragma once
// The rules of the signal chart that need no chart: which vertical axis a curve of a value kind goes to, how a new
// or shared axis is scaled by a curve's values, the chart points of stored times, the special lines by title,
// where injection markers stand and what their hints say, and whether a point of a well record is used.

#include "charts/AxisScale.h"
#include "core/BaseClasses.h"
#include "core/formats/NumberFormats.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

namespace kivo {

class TEvaluationData;

// The value kind whose name a curve brings along (e.g. a formula result).
inline constexpr uint8_t NamedValueKind = 16;
// The name of value kinds 1 .. 15; empty for 0, 16 and unknown kinds.
QString SignalValueKindName(uint8_t kind);

// What identifies the vertical axis of a value kind.
struct TSignalAxisKey {
    uint8_t ValueKind = 0;
    TValueClass ValueClass = vNone; // compared for every kind but the named one
    QString UnitText; // compared for the named kind
};
// The index of the last axis that matches the kind: the same kind and, for the named kind, the same unit text,
// else the same value class. -1 when none does.
int FindSignalAxis(
    const std::vector<TSignalAxisKey>& axes, uint8_t valueKind, TValueClass valueClass, const QString& kindName);
// The unit text of a new axis of the kind.
QString SignalAxisUnitText(uint8_t valueKind, const QString& kindName);

// A new axis scaled by the smallest and largest value of its first curve (NaN when it has none): equal values
// give a manual range of one either side; a linear axis from 0 or above runs from 0 with automatic maximum; a
// logarithmic axis is automatic; a linear axis with negative values is automatic, or runs up to 0 with automatic
// minimum when all values are negative.
void ScaleNewSignalAxis(TAxisScale& scale, double smallest, double largest);
// A shared axis given another curve: an automatic maximum becomes fully automatic for a negative smallest value,
// an automatic minimum for a positive largest value.
void WidenSignalAxis(TAxisScale& scale, double smallest, double largest);

// The chart points of (seconds, value) pairs: x = time x factor; a NaN value makes the point's x NaN (a gap) and
// its y 0.
void SignalCurvePoints(const TDPairArray& points, double timeFactor, std::vector<double>& x, std::vector<double>& y);

// The lines that a title marks as special.
enum class TSignalLineKind : uint8_t { Ordinary, Threshold, MaxSlope };
TSignalLineKind SignalLineKind(const QString& title);
// Ordinary curves get their own settings group and report their colour while the chart holds fewer curves
// (counting the new one) than this.
inline constexpr int SignalSettingsCurveLimit = 20;
// The colour argument that gives a maximum-slope line no colour of its own.
inline constexpr uint32_t NoLineColor = 0xFFFFFF;

// The three hint lines of an injection marker.
QString InjectionMarkerHint(int volumeGroup, double duration, double volume, const TNumberFormatRec& volumeFormat);

// Where a marker stands: its right edge at the injection time's pixel, its top 2 below the time axis line; shown
// only when markers are on and its left lies within the time axis' pixels.
struct TMarkerPlace {
    int Left = 0;
    int Top = 0;
    bool Visible = false;
};
TMarkerPlace PlaceInjectionMarker(
    double timePixel, int markerWidth, int axisLinePixel, int axisStart, int axisEnd, bool show);

// A marker drawn into a rendered bitmap: scaled horizontally from the chart's plot to the bitmap's, vertically by
// the heights. Print: the print picture is drawn (there is one and the factor does not round to 1).
struct TRenderedMarker {
    QPoint Position;
    bool Print = false;
};
TRenderedMarker RenderedMarkerPlace(QPoint markerTopLeft, int chartLeftMargin, int chartWidth, int chartHeight,
    int bitmapLeftMargin, int bitmapWidth, int bitmapHeight, bool hasPrintPicture);

// Whether value index of well record groupIndex counts: its used flag for kinetic cycle data within its cycles,
// true otherwise.
bool IsSignalPointActive(const TEvaluationData* data, int groupIndex, int index);
// Sets that flag; false (nothing changed) where IsSignalPointActive has no flag to read.
bool SetSignalPointActive(TEvaluationData* data, int groupIndex, int index, bool active);

} // namespace kivo
