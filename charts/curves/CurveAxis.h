#pragma once
// The axes of a curve chart below the widget line. IAxisPort is what the curve logic asks of one chart axis (the
// plot's axis implements it); TCurveAxis holds the settings a controller keeps per axis (limits, number format,
// saved scaling, label widths). The rules below zoom, pan and label an axis through its port, so that they run
// and are tested without a chart.

#include "charts/AxisScale.h"
#include "charts/ChartContracts.h"
#include "core/formats/NumberFormats.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kivo {

class IAxisPort {
public:
    virtual ~IAxisPort() = default;
    // The scaling, with the data range of the active series drawn against the axis.
    virtual TAxisScale Scale() const = 0;
    virtual void SetScale(const TAxisScale& scale) = 0;
    // Both ends manual.
    virtual void SetMinMax(double minimum, double maximum) = 0;
    // The range shown.
    virtual void GetRange(double& minimum, double& maximum) const = 0;
    virtual bool Logarithmic() const = 0;
    // The distance of the labels as last laid out; 0 before the first layout and on a logarithmic axis.
    virtual double LabelIncrement() const = 0;
    // Space kept for the labels; 0: as wide as they are.
    virtual void SetLabelSize(int size) = 0;
    // Band position in percent of the plot's height from its top.
    virtual void SetPositions(double start, double end) = 0;
    // Widget pixels and axis values as the axis was last laid out.
    virtual double PixelToValue(double pixel) const = 0;
    virtual double ValueToPixel(double value) const = 0;
    // The axis' length in pixels as last laid out.
    virtual double PixelLength() const = 0;
};

// The range shown by an axis; NaN without one.
void GetPortRange(const IAxisPort* axis, double& minimum, double& maximum);

class TCurveAxis {
public:
    virtual ~TCurveAxis() = default;

    // The chart's axis; nil before it is made and after the chart went.
    virtual IAxisPort* Port() const = 0;

    bool AutoIncrement = true; // the label increment is computed
    double LowerLimit = -1.7e308; // the smallest manual minimum; NaN: none; above 0: never starts at zero
    double UpperLimit = 1.7e308; // the largest manual maximum; NaN: none
    int32_t ID = -1; // 0 the horizontal axis; vertical axes carry their value kind's id
    uint8_t Position = 0; // 0, 1 vertical; 2, 3 horizontal (3 the x axis); 4 and above the depth axis
    uint8_t ValueKind = 0; // as TCurveValues::ValueKind
    QString UnitText; // shown after the title (" in " and the unit)
    TNumberFormatRec NumberFormat; // of the labels and of limits entered for the axis
    QString Title;
    std::vector<int32_t> SeriesIndices; // the curves drawn against the axis
    uint8_t PointStyle = 9; // the point style of its curves; 9 nothing
    bool SavedAutomatic = true;
    bool SavedAutomaticMinimum = true;
    bool SavedAutomaticMaximum = true;
    long double SavedMinimum = 0;
    long double SavedMaximum = 0;
    int32_t LabelWidth = 0; // MaxLabelWidth remembered while a bitmap is rendered
    int32_t MaxLabelWidth = 0; // the widest inner label seen so far; -1 not measured

    // A new vertical axis of a value kind: automatic increment, no limits, at the left, labels measured anew.
    void InitValueAxis(int32_t id, uint8_t valueKind, const TNumberFormatRec& format, const QString& unitText,
        const QString& title, uint8_t pointStyle);
    // The axis' range and automatic switches into the saved ones, and back.
    void StoreScaling();
    void ApplyScaling();
    TAxisLimits Limits() const { return {LowerLimit, UpperLimit, NumberFormat}; }
    // The label width kept over a rendering, and put back (or forgotten: measured anew).
    void StoreLabelWidth() { LabelWidth = MaxLabelWidth; }
    void RestoreLabelWidth(bool restore) { MaxLabelWidth = restore ? LabelWidth : -1; }
    // The range the saved scaling shows on the axis as it is now.
    void SavedRange(double& minimum, double& maximum) const;
    // A zoomed range that shows less than the saved scaling can be panned.
    bool ShowsLessThanSaved(double minimum, double maximum) const;
    // The scaling as the axis controls show it: automatic, starting at zero, or manual; empty without an axis.
    TAxisScaleState ScaleState() const;
    // The axis holds the value at the pixel within its shown range.
    bool HoldsPixel(double pixel) const;
};

// One step of a zoom on an axis: the range to show and the axis' zoom factor after it.
struct TAxisZoom {
    double Minimum = 0;
    double Maximum = 0;
    double Factor = 1;
    bool ShowsLess = false; // less than the saved scaling: panning becomes possible
};

// The axis' range zoomed by percent around center (NaN: its middle) within its limits; see CalcZoomRange. percent
// receives the step taken. False without an axis or when no step is possible.
bool AxisZoomRange(const TCurveAxis* axis, double& percent, double& newMin, double& newMax, double center);
// Zooming by percent around the value at the pixel (NaN: the middle): the new range and factor times the step.
std::optional<TAxisZoom> ZoomAxisAround(const TCurveAxis& axis, double factor, double percent, double pixel);
// A vertical band zoomed to a rectangle from top to bottom pixel: nothing unless the top lies in its range; a
// bottom that runs on into the next band zooms this one to its end. Nothing when the factor stays or would pass
// MaxZoomFactor.
std::optional<TAxisZoom> ZoomBandToPixels(const TCurveAxis& axis, double factor, double top, double bottom);
// The horizontal axis zoomed from the left to the right pixel; a press outside the range keeps the range. Changed
// is false when the factor stays or would pass MaxZoomFactor.
struct THorizontalZoom {
    TAxisZoom Zoom;
    bool Changed = false;
};
THorizontalZoom ZoomHorizontalToPixels(const TCurveAxis& axis, double factor, double left, double right);
// The axis' range panned by pixels within its limits; false without an axis.
bool PanAxisRange(const TCurveAxis& axis, double pixels, double& minimum, double& maximum);

// The room the labels of a vertical axis take in the left margin at the scale: the wider of the labels of its
// maximum and middle (as the format shows them) while not measured, else its widest inner label scaled, which the
// axis then keeps as its label size; both plus round(scale x 30). 0 without an axis.
int AxisLabelRoom(const TCurveAxis& axis, double scale, const TTextMeasure& measure);
// The text of a label of the axis (see AxisLabelValue); an inner label wider than the widest one so far widens
// the label space.
QString CurveAxisLabel(TCurveAxis& axis, double value, const TTextMeasure& measure);
// The title of a value axis: its unit text for a named value kind, else the kind's caption for the measurement.
QString ValueAxisTitle(uint8_t valueKind, const QString& unitText, const TNumberFormatRec& format, TMessTypID messType);
// The name of an axis in the axis dialog's list: its position's name and its 1-based index.
QString AxisDialogEntry(uint8_t position, size_t index);

} // namespace kivo
