/*
 * Reads the range, scaling and pixel mapping of a chart axis through its port and works out zoomed
 * and panned ranges, label widths and label texts. The zoom and pan functions hand their range
 * back and leave the axis alone, so the caller has to set it; ApplyScaling and AxisLabelRoom do
 * write to the port. StoreScaling fills the saved fields that ApplyScaling, SavedRange and
 * ShowsLessThanSaved work from, so it has to run first for them to reflect an earlier view.
 * CurveAxisLabel and AxisLabelRoom share MaxLabelWidth: the first widens it, the second turns it
 * into margin space.
 */
#include "charts/curves/CurveAxis.h"

#include "charts/ChartRules.h"
#include "charts/CurveRules.h"
#include "charts/SignalCurveRules.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kivo {

namespace {

// The names of axis positions in the axis dialog's list.
const char* const CurveAxisPositionNames[] = {"Left", "Right", "Top", "Bottom", "LeftBottom", "RightTop"};

// A NaN pixel stays NaN instead of being converted, because AxisZoomRange takes a NaN center as
// the middle of the range.
double portValueAt(const IAxisPort* axis, double pixel)
{
    return axis && !std::isnan(pixel) ? axis->PixelToValue(pixel) : kNaN;
}

} // namespace

void GetPortRange(const IAxisPort* axis, double& minimum, double& maximum)
{
    if (!axis) {
        // With NaN ends every range comparison a caller makes is false.
        minimum = maximum = kNaN;
        return;
    }
    axis->GetRange(minimum, maximum);
}

void TCurveAxis::InitValueAxis(int32_t id, uint8_t valueKind, const TNumberFormatRec& format, const QString& unitText,
    const QString& title, uint8_t pointStyle)
{
    AutoIncrement = true;
    // NaN stands for no limit here, and comparisons such as LowerLimit > 0 in ScaleState are then
    // false.
    LowerLimit = kNaN;
    UpperLimit = kNaN;
    ID = id;
    PointStyle = pointStyle;
    ValueKind = valueKind;
    NumberFormat = format;
    // -1 makes AxisLabelRoom measure labels itself until CurveAxisLabel has recorded an inner one;
    // 0 would count as a measured width.
    MaxLabelWidth = -1;
    LabelWidth = -1;
    UnitText = unitText;
    Title = title;
    Position = 0;
}

void TCurveAxis::StoreScaling()
{
    const IAxisPort* axis = Port();
    if (!axis)
        return;
    const TAxisScale scale = axis->Scale();
    double minimum, maximum;
    // The ends come from GetRange and not from the Minimum and Maximum fields, so the range is
    // kept together with the switches that go with it.
    scale.GetRange(minimum, maximum);
    SavedMinimum = minimum;
    SavedMaximum = maximum;
    SavedAutomatic = scale.Automatic;
    SavedAutomaticMinimum = scale.AutomaticMinimum;
    SavedAutomaticMaximum = scale.AutomaticMaximum;
}

void TCurveAxis::ApplyScaling()
{
    IAxisPort* axis = Port();
    if (!axis)
        return;
    // Starting from the axis' present scale keeps what the saved fields don't cover, such as
    // Logarithmic. Nothing reaches the axis until SetScale, so it gets ends and switches in one
    // step.
    TAxisScale scale = axis->Scale();
    scale.Minimum = double(SavedMinimum);
    scale.Maximum = double(SavedMaximum);
    scale.Automatic = SavedAutomatic;
    scale.AutomaticMinimum = SavedAutomaticMinimum;
    scale.AutomaticMaximum = SavedAutomaticMaximum;
    axis->SetScale(scale);
}

void TCurveAxis::SavedRange(double& minimum, double& maximum) const
{
    const IAxisPort* axis = Port();
    if (!axis) {
        minimum = maximum = kNaN;
        return;
    }
    // The saved settings go into a copy, which resolves them with the data the axis has now; the
    // axis itself doesn't change. With automatic ends the result can therefore differ from the
    // stored numbers.
    TAxisScale saved = axis->Scale();
    saved.Minimum = double(SavedMinimum);
    saved.Maximum = double(SavedMaximum);
    saved.Automatic = SavedAutomatic;
    saved.AutomaticMinimum = SavedAutomaticMinimum;
    saved.AutomaticMaximum = SavedAutomaticMaximum;
    saved.GetRange(minimum, maximum);
}

bool TCurveAxis::ShowsLessThanSaved(double minimum, double maximum) const
{
    if (!Port())
        return false;
    double savedMin, savedMax;
    SavedRange(savedMin, savedMax);
    // Only a range that covers the saved one on both sides gives false. With 0 to 100 saved, 0 to
    // 50 and 50 to 150 both show less, while -10 to 110 does not. A NaN end also counts as showing
    // less.
    return !(minimum <= savedMin && maximum >= savedMax);
}

TAxisScaleState TCurveAxis::ScaleState() const
{
    TAxisScaleState state;
    const IAxisPort* axis = Port();
    if (!axis)
        return state;
    const TAxisScale scale = axis->Scale();
    state.Log = scale.Logarithmic;
    // One automatic end without full automatic is read as starting at zero; the fixed end's value
    // isn't checked. A lower limit above 0 rules this out, as the axis could not reach zero, and
    // the state is then manual.
    state.ZeroBased = !scale.Automatic && (scale.AutomaticMinimum || scale.AutomaticMaximum) && !(LowerLimit > 0);
    state.AutoScale = scale.Automatic || state.ZeroBased;
    scale.GetRange(state.Min, state.Max);
    state.Format = NumberFormat;
    state.Title = Title;
    return state;
}

bool TCurveAxis::HoldsPixel(double pixel) const
{
    const IAxisPort* axis = Port();
    if (!axis)
        return false;
    double minimum, maximum;
    axis->GetRange(minimum, maximum);
    const double value = axis->PixelToValue(pixel);
    // Both ends belong to the range, and a NaN value fails both comparisons, so it is not held.
    return value >= minimum && value <= maximum;
}

bool AxisZoomRange(const TCurveAxis* axis, double& percent, double& newMin, double& newMax, double center)
{
    const IAxisPort* port = axis ? axis->Port() : nullptr;
    if (!port)
        return false;
    double minimum, maximum;
    port->GetRange(minimum, maximum);
    return CalcZoomRange(
        percent, minimum, maximum, port->Logarithmic(), axis->LowerLimit, axis->UpperLimit, center, newMin, newMax);
}

std::optional<TAxisZoom> ZoomAxisAround(const TCurveAxis& axis, double factor, double percent, double pixel)
{
    TAxisZoom zoom;
    // AxisZoomRange overwrites its percent with the step taken, so a copy goes in and the factor
    // below uses the real step, not the requested one.
    double step = percent;
    if (!AxisZoomRange(&axis, step, zoom.Minimum, zoom.Maximum, portValueAt(axis.Port(), pixel)))
        return std::nullopt;
    // The step is a percentage: factor 2 with a step of 150 becomes 3, with a step of 50 it
    // becomes 1.
    zoom.Factor = factor * (step / 100);
    // Asked before the new range is set: the saved range follows the data the axis shows now.
    zoom.ShowsLess = axis.ShowsLessThanSaved(zoom.Minimum, zoom.Maximum);
    return zoom;
}

std::optional<TAxisZoom> ZoomBandToPixels(const TCurveAxis& axis, double factor, double top, double bottom)
{
    const IAxisPort* port = axis.Port();
    if (!port)
        return std::nullopt;
    double minimum, maximum;
    port->GetRange(minimum, maximum);
    const double press = port->PixelToValue(top);
    // Written as a negated test so that a NaN press is turned away too. Passing it also proves
    // minimum <= maximum, which std::clamp below needs.
    if (!(press >= minimum && press <= maximum))
        return std::nullopt;
    // On a band showing 0 to 100, a press at 80 and a bottom pixel that maps to -30 give a release
    // of 0, so the band zooms to 0 to 80.
    const double release = std::clamp(port->PixelToValue(bottom), minimum, maximum);
    TAxisZoom zoom;
    // Pixels grow downwards while values usually grow upwards, so the ends are sorted rather than
    // taken in drag order.
    zoom.Minimum = std::min(press, release);
    zoom.Maximum = std::max(press, release);
    zoom.Factor = ZoomFactor(port->Logarithmic(), factor, maximum, minimum, zoom.Maximum, zoom.Minimum);
    if (zoom.Factor == factor || zoom.Factor > MaxZoomFactor)
        return std::nullopt;
    return zoom;
}

THorizontalZoom ZoomHorizontalToPixels(const TCurveAxis& axis, double factor, double left, double right)
{
    THorizontalZoom result;
    result.Zoom.Factor = factor;
    const IAxisPort* port = axis.Port();
    if (!port)
        return result;
    double minimum, maximum;
    port->GetRange(minimum, maximum);
    const double press = port->PixelToValue(left);
    const double release = port->PixelToValue(right);
    // The shown range is filled in first, so that a press outside it leaves a usable range and the
    // old factor.
    result.Zoom.Minimum = minimum;
    result.Zoom.Maximum = maximum;
    if (press >= minimum && press <= maximum) {
        result.Zoom.Minimum = std::min(press, release);
        result.Zoom.Maximum = std::max(press, release);
        result.Zoom.Factor
            = ZoomFactor(port->Logarithmic(), factor, maximum, minimum, result.Zoom.Maximum, result.Zoom.Minimum);
    }
    result.Changed = result.Zoom.Factor != factor && result.Zoom.Factor <= MaxZoomFactor;
    // The old factor is put back, but Minimum and Maximum may still hold the rectangle when the
    // factor was too high. Callers must look at Changed before they use the range.
    if (!result.Changed)
        result.Zoom.Factor = factor;
    return result;
}

bool PanAxisRange(const TCurveAxis& axis, double pixels, double& minimum, double& maximum)
{
    const IAxisPort* port = axis.Port();
    if (!port)
        return false;
    port->GetRange(minimum, maximum);
    // PanRange shifts the two ends in place; the axis' pixel length relates the pixels to the
    // range. When there is no port, both outputs stay as the caller passed them.
    PanRange(minimum, maximum, pixels, port->PixelLength(), axis.LowerLimit, axis.UpperLimit);
    return true;
}

int AxisLabelRoom(const TCurveAxis& axis, double scale, const TTextMeasure& measure)
{
    IAxisPort* port = axis.Port();
    if (!port)
        return 0;
    const int left = RoundEven(scale * 30);
    // With a width of 40 and scale 1.5 the port gets 60 as label size and the caller 105, the 45
    // on top being the margin part, which the port is not told about.
    if (axis.MaxLabelWidth != -1) {
        const int size = RoundEven(scale * axis.MaxLabelWidth);
        port->SetLabelSize(size);
        return size + left;
    }
    double minimum, maximum;
    port->GetRange(minimum, maximum);
    int widest = 0;
    // The middle is measured as well because it can need more characters than the maximum: on 0 to
    // 1, "0.5" may be wider than "1".
    for (double value : {maximum, (minimum + maximum) / 2}) {
        // The label shows the value as the format rounds it.
        const double shown = StrToValue(FormatValue(value, axis.NumberFormat, true, ChartProcessType));
        widest = std::max(widest, measure(FormatValue(shown, axis.NumberFormat, true, ChartProcessType)));
    }
    return widest + left;
}

QString CurveAxisLabel(TCurveAxis& axis, double value, const TTextMeasure& measure)
{
    const IAxisPort* port = axis.Port();
    double minimum, maximum;
    GetPortRange(port, minimum, maximum);
    // An increment of 0 tells AxisLabelValue that there is no even label distance to go by, as
    // without an axis or on a logarithmic one.
    const double increment = !port || port->Logarithmic() ? 0 : port->LabelIncrement();
    const TAxisLabelValue label
        = AxisLabelValue(value, minimum, maximum, increment, GetFormatDigits(axis.NumberFormat, ChartProcessType));
    const TNumberFormatRec format = label.Fine ? FineLabelFormat(axis.NumberFormat) : axis.NumberFormat;
    const QString text = FormatValue(label.Value, format, true, ChartProcessType);
    // The width only grows here, and the first inner label replaces the -1, after which
    // AxisLabelRoom stops measuring for itself. Labels that aren't inner don't count, so they
    // can't widen the margin.
    if (label.Inner)
        axis.MaxLabelWidth = std::max(axis.MaxLabelWidth, measure(text));
    return text;
}

QString ValueAxisTitle(uint8_t valueKind, const QString& unitText, const TNumberFormatRec& format, TMessTypID messType)
{
    return valueKind == NamedValueKind ? unitText : GetValueAxisCaption(valueKind, format, messType);
}

QString AxisDialogEntry(uint8_t position, size_t index)
{
    // The position indexes the name list, so the order of the names matters. Position 2 with index
    // 0 gives "Top Axis (1)"; a position past the list shows its number, as in "7 Axis (3)".
    const QString name = position < std::size(CurveAxisPositionNames)
        ? QString::fromLatin1(CurveAxisPositionNames[position])
        : QString::number(position);
    return name + QStringLiteral(" Axis (") + QString::number(index + 1) + QLatin1Char(')');
}

} // namespace kivo
