#pragma once
// The scaling of a chart axis as plain values: which ends are computed from the data, the manual ends, the
// logarithmic switch and the label increment. The chart layer (charts/widgets/plot) keeps one per axis and shows
// the range it gives; the rules below check and change it without a chart.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "core/GlobalGui.h"
#include "core/formats/NumberFormats.h"

#include <QString>

#include <functional>

namespace kivo {

struct TAxisScale {
    // Automatic stands for both ends; the setters keep it equal to AutomaticMinimum && AutomaticMaximum.
    bool Automatic = true;
    bool AutomaticMinimum = true;
    bool AutomaticMaximum = true;
    // The manual ends; an end that is switched to manual keeps the value it showed.
    double Minimum = 0;
    double Maximum = 0;
    bool Logarithmic = false;
    double DesiredIncrement = 0; // 0: the chart chooses
    // The range of the active series drawn against the axis (NaN gaps left out); NaN when there is none.
    double DataMinimum = kNaN;
    double DataMaximum = kNaN;
    double DataPositiveMinimum = kNaN; // the smallest value above 0, where a logarithmic axis starts

    bool MinimumIsAutomatic() const { return Automatic || AutomaticMinimum; }
    bool MaximumIsAutomatic() const { return Automatic || AutomaticMaximum; }
    void SetAutomatic(bool on);
    void SetAutomaticMinimum(bool on);
    void SetAutomaticMaximum(bool on);
    // Both ends manual.
    void SetMinMax(double minimum, double maximum);

    // What the data give: the data range (from the smallest positive value on a logarithmic axis), the manual
    // ends while there are no data.
    void GetComputedRange(double& minimum, double& maximum) const;
    // The same without the logarithmic start: the data's own smallest value.
    void GetLinearComputedRange(double& minimum, double& maximum) const;
    // The range shown: the computed range with each manual end in its place.
    void GetRange(double& minimum, double& maximum) const;

    friend bool operator==(const TAxisScale&, const TAxisScale&) = default;
};

// What the scaling check needs of an axis reference besides its scale.
struct TAxisLimits {
    double LowerLimit = -1.7e308; // NaN: no limit
    double UpperLimit = 1.7e308;
    TNumberFormatRec NumberFormat;
};

// The process type under which charts ask for their default and effective number formats.
inline constexpr TProcessType ChartProcessType = tpQuality;

// The scaling that an axis dialog or the axis controls ask for: automatic, starting at zero, or the manual range
// (rounded to the displayed precision and checked against the limits), then the logarithmic switch. Findings are
// appended to msg, each followed by a carriage return; log is cleared when logarithmic scaling is impossible.
// True when the logarithmic state of the scale changed.
bool CheckAxisScaling(TAxisScale& scale, const TAxisLimits& limits, bool autoScale, bool zeroBased, bool& log,
    double minimum, double maximum, QString& msg);

// Switches the logarithmic state; an axis that starts at zero (manual minimum, automatic maximum) gets a range
// that suits the new state. False when the state is already the asked one.
bool SetAxisLogarithmic(TAxisScale& scale, bool log);

// The label increment of an axis whose increment is computed: 0 (the chart chooses) on a logarithmic axis, for a
// zero range and for scientific labels; otherwise a power of ten that suits the range and the format's decimals
// (at least two steps across the range, at most a hundred), doubled until the labels, each as wide as the label of
// the maximum, fit the available width.
double ComputeLabelIncrement(
    const TAxisScale& scale, const TNumberFormatRec& format, int availableWidth, const TTextMeasure& measure);
// The same rule over a linear range as the chart lays it out.
double LabelIncrementForRange(
    double minimum, double maximum, const TNumberFormatRec& format, int availableWidth, const TTextMeasure& measure);
// The next coarser of the steps 1, 2 and 5 times a power of ten: where the chart has to thin out labels that would
// overlap, it goes on in round steps (4000 becomes 5000, then 10000).
double NextLabelStep(double step);

} // namespace kivo
